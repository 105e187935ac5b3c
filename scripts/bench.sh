#!/usr/bin/env bash
# Runs the benchmark suite (bench/) and prints the ratios that the README
# quotes: each request's round trip over the floor, the SMBIOS walk's 100 KB
# over 10 KB, and the share of CPUInitialization + CPURelease that is the
# library's own work (the rest is the OS layer's calls). Each figure is the
# fastest of five repetitions, all in one run, on one processor, so that a
# busy machine disturbs the ratios as little as it can. Extra arguments go to
# the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bench/quenmar_bench
if [[ ! -x $bin ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j4 --target quenmar_bench
fi
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${QUENMAR_BENCH_CPU:-$(($(nproc) - 1))}")
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"${pin[@]}" "$bin" --benchmark_repetitions=5 --benchmark_out="$out" \
    --benchmark_out_format=console --benchmark_color=false "$@"
awk '
    function ns(v, unit) { return unit == "us" ? v * 1000 : unit == "ms" ? v * 1e6 : v }
    $1 !~ /_(mean|median|stddev|cv)$/ && ($3 == "ns" || $3 == "us" || $3 == "ms") {
        v = ns($2, $3)
        if (!($1 in t) || v < t[$1]) t[$1] = v
    }
    function r(a, b) { return (a in t && b in t && t[b] > 0) ? sprintf("%.2f", t[a] / t[b]) : "-" }
    function share(a, b) { return (a in t && b in t && t[a] > 0) ? sprintf("%.0f%%", 100 * t[b] / t[a]) : "-" }
    END {
        printf "request / floor: GetCPUCoreTemp %s, GetCPUMaxMinRatio %s, GetMailBoxData %s, AMD_READ_SMU %s\n",
            r("GetCPUCoreTempRequest", "Floor"), r("GetCPUMaxMinRatioRequest", "Floor"),
            r("GetMailBoxDataRequest", "Floor"), r("AmdReadSmuRequest", "Floor")
        printf "SMBIOS walk: 10 KB / 1 KB %s, 100 KB / 10 KB %s\n",
            r("SmbiosWalk/10", "SmbiosWalk/1"), r("SmbiosWalk/100", "SmbiosWalk/10")
        printf "CPUInitialization + CPURelease, library'"'"'s own work: Intel %s, AMD %s\n",
            share("InitRelease/Intel", "InitReleaseOwnWork/Intel"),
            share("InitRelease/Amd", "InitReleaseOwnWork/Amd")
    }' "$out"
