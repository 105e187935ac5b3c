#!/usr/bin/env bash
# The Windows DLL: cross-builds quenmar.dll and the test programs with
# MinGW-w64, checks the DLL's export table and runs the tests under Wine.
#
#   bash .ci/windows.sh          build, then run every Windows test under Wine
#   bash .ci/windows.sh build    build only: build-win/bin/quenmar.dll (its debug
#                                information in quenmar.dll.debug), build-win/quenmar.lib
#
# Installs what it needs from Debian's packages (without recommends) when it
# is missing. QUENMAR_WIN_BUILD_DIR overrides the build directory, QUENMAR_JOBS
# the number of parallel jobs (at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
case "$mode" in
all | build) ;;
*)
    echo "usage: $0 [all|build]" >&2
    exit 2
    ;;
esac
build_dir=${QUENMAR_WIN_BUILD_DIR:-build-win}
jobs=${QUENMAR_JOBS:-$(nproc 2>/dev/null || echo 4)}
if ((jobs > 6)); then jobs=6; fi

# --- A fixed environment ---
# The DLL and the test results must not depend on the caller's environment.
# The locale decides how Wine turns Windows file names into Unix ones (only a
# UTF-8 one can hold every name) and which code page and formats the Windows
# programs get; the time zone is the programs' local time; GTEST_* variables
# would pick, repeat or shuffle tests; WINE* variables another prefix,
# architecture or server; compiler flags in the environment would change the
# DLL. HOME, the display and the terminal are set for the Wine steps below.
unset_matching() { # unsets every environment variable whose whole name matches the regex
    local name
    while read -r name; do
        unset "$name"
    done < <(compgen -e | grep -E "^($1)\$" || true)
}
unset_matching 'LC_[A-Z_]+|GTEST_[A-Z_]+|WINE[A-Z_]*'
unset LANGUAGE CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
if ! locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then
    echo "the C.UTF-8 locale is missing (it comes with Debian's libc-bin)" >&2
    exit 1
fi
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# --- Packages ---
packages=(cmake make g++-mingw-w64-x86-64-posix googletest llvm dpkg-dev xz-utils)
if [[ $mode == all ]]; then
    packages+=(wine wine64)
fi
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# --- tinyxml2 sources ---
# Debian has no MinGW build of tinyxml2; its source package is compiled into
# the DLL. It is fetched with apt from the source indexes of the machine's own
# package sources, kept apart from the system's apt state.
deps_dir="$PWD/$build_dir/deps"
tinyxml2_dir="$deps_dir/tinyxml2"
if [[ ! -f $tinyxml2_dir/tinyxml2.cpp ]]; then
    echo "== fetching the tinyxml2 source package"
    apt_dir="$deps_dir/apt"
    rm -rf "$apt_dir" "$tinyxml2_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$deps_dir/src"
    : >"$apt_dir/sources.list"
    if [[ -f /etc/apt/sources.list ]]; then
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list \
            >>"$apt_dir/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o "APT::Sandbox::User=root")
    timeout 600 apt-get "${apt_opts[@]}" update -qq
    (cd "$deps_dir/src" && timeout 600 apt-get "${apt_opts[@]}" source -qq --download-only tinyxml2)
    dsc=$(ls "$deps_dir"/src/tinyxml2_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$tinyxml2_dir" >/dev/null
fi

# --- Build ---
# RelWithDebInfo: optimised (-O2 -DNDEBUG), with -g for the debug file that
# the build splits off the DLL.
echo "== MinGW-w64 build of quenmar.dll and the test programs"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DQUENMAR_TINYXML2_SOURCE_DIR="$tinyxml2_dir" >/dev/null
cmake --build "$build_dir" -j"$jobs"

# The export table and the split-off debug information are checked in every
# mode (ctest would need Wine to list the test programs).
readobj=$(command -v llvm-readobj || ls /usr/bin/llvm-readobj-* 2>/dev/null | head -n 1)
cmake -DLIBRARY="$build_dir/bin/quenmar.dll" -DREADOBJ="$readobj" \
    -P tests/CheckDllExports.cmake
cmake -DLIBRARY="$build_dir/bin/quenmar.dll" -DREADOBJ="$readobj" \
    -P tests/win32/CheckSplitDebug.cmake
echo "== built $build_dir/bin/quenmar.dll (debug information in quenmar.dll.debug)" \
    "and $build_dir/quenmar.lib"
if [[ $mode == build ]]; then
    exit 0
fi

# --- Tests under Wine ---
# A fresh prefix per run, with a home of its own (Wine links the user's
# folders into the prefix and writes menu entries and caches under HOME and
# the XDG directories), no display, no terminal (every Wine command reads
# /dev/null and writes to files), no debugger (a crash must not exit 0), no
# Mono or Gecko installers, no menu builder, a persistent server started
# before the prefix is built, a time limit on every Wine command, and the
# server stopped and the prefix removed however the run ends. Wine's output
# goes to files only: its background processes would otherwise hold a pipe
# open.
run_dir=$(mktemp -d)
export WINEPREFIX=$run_dir/prefix HOME=$run_dir/home
mkdir -p "$WINEPREFIX" "$HOME"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe,winemenubuilder.exe=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY TERM
unset_matching 'XDG_[A-Z_]+'
log_dir=$run_dir/logs
mkdir -p "$log_dir"
cleanup() {
    timeout 60 wineserver -k >/dev/null 2>&1 </dev/null || true
    timeout 60 wineserver -w >/dev/null 2>&1 </dev/null || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

echo "== Wine prefix"
timeout 120 wineserver -p >"$log_dir/wineserver.log" 2>&1 </dev/null
if ! timeout 600 wine wineboot.exe -i >"$log_dir/wineboot.log" 2>&1 </dev/null; then
    tr -d '\r' <"$log_dir/wineboot.log"
    echo "wineboot failed" >&2
    exit 1
fi

# Wine's desktop process ends a moment after the last program that used it,
# and every program that initialises COM then waits seconds for a new one: a
# windowless program kept running holds it for the whole run.
timeout 3600 wine notepad.exe >"$log_dir/keeper.log" 2>&1 </dev/null &

echo "== Windows tests under Wine"
set +e
# A test program that Wine fails to start at all is run again by the
# emulator (cmake/wine-run.sh); a test that ran and failed is not repeated.
timeout 3000 ctest --test-dir "$build_dir" -j"$jobs" --timeout 300 --output-on-failure \
    >"$log_dir/ctest.raw" 2>&1 </dev/null
rc=$?
set -e
tr -d '\r' <"$log_dir/ctest.raw" >"$log_dir/ctest.log"
cat "$log_dir/ctest.log"

summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log_dir/ctest.log" |
    tail -n 1 || true)
if [[ $rc -ne 0 ]]; then
    echo "Windows tests failed (ctest exit code $rc)" >&2
    exit 1
fi
if [[ ! $summary =~ ^100%\ tests\ passed,\ 0\ tests\ failed\ out\ of\ ([0-9]+) ]] ||
    ((BASH_REMATCH[1] == 0)); then
    echo "Windows tests: no passing summary from ctest (${summary:-none})" >&2
    exit 1
fi

# Each test program also runs whole in a single process, three times over in
# a shuffled order: its tests leave the process as they found it, so they
# pass together and in any order. One program at a time, after ctest: the
# host programs use the library's own mailbox mutex name.
echo "== each Windows test program run whole, shuffled, three times"
failed=()
for program in "$build_dir"/bin/*_tests.exe; do
    name=$(basename "$program" .exe)
    set +e
    bash cmake/wine-run.sh timeout wine "$program" --gtest_shuffle --gtest_repeat=3 \
        >"$log_dir/$name.raw" 2>&1 </dev/null
    rc=$?
    set -e
    tr -d '\r' <"$log_dir/$name.raw" >"$log_dir/$name.log"
    result=$(grep -E '^\[  PASSED  \] [0-9]+ tests?\.' "$log_dir/$name.log" | tail -n 1 || true)
    if [[ $rc -ne 0 || -z $result ]]; then
        cat "$log_dir/$name.log"
        echo "$name failed when run whole (exit code $rc)" >&2
        failed+=("$name")
    else
        echo "$name: ${result#\[  PASSED  \] }"
    fi
done
if ((${#failed[@]})); then
    echo "Windows test programs that failed when run whole: ${failed[*]}" >&2
    exit 1
fi
echo "== Windows tests passed under Wine"
