#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and AddressSanitizer and runs each
# for a bounded time (QUENMAR_FUZZ_SECONDS, 60 by default) from its seed
# corpus. Any finding (crash, leak, timeout, out-of-memory) fails the run and
# leaves the input under build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QUENMAR_FUZZ_SECONDS:-60}
jobs=${QUENMAR_JOBS:-$(nproc 2>/dev/null || echo 4)}
dir=build-fuzz

echo "== Fuzzing (${seconds} s per target)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENMAR_BUILD_FUZZERS=ON -DQUENMAR_BUILD_TESTS=OFF -DQUENMAR_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target quenmar_fuzz_smbios quenmar_fuzz_socket_map

run() { # name, extra libFuzzer flags...
    local name=$1; shift
    local work="$dir/corpus/$name" log="$dir/fuzz-$name.log"
    mkdir -p "$work" "$dir/artifacts"
    if ! "$dir/tests/fuzz/quenmar_fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
        "$@" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $name: finding, see $log and $dir/artifacts/"
        return 1
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | sed "s/^/$name: /" || true
}

run smbios
run socket_map -dict=tests/fuzz/socket_map.dict -max_len=16384
echo "== fuzzing found nothing"
