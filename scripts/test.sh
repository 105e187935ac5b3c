#!/usr/bin/env bash
# Builds and runs the whole test suite: a plain GCC build, a Clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a Clang build with
# ThreadSanitizer. Each build's tests run through ctest and each test program
# also runs whole.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
# GoogleTest reads GTEST_* variables of the caller (a filter, a repeat count, a
# shuffle): the suite runs what it names itself.
while read -r name; do unset "$name"; done < <(compgen -e | grep -E '^GTEST_' || true)

build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

# ctest runs every test in a process of its own; this runs each test program
# of a build whole, three times over in a shuffled order, so that no test
# depends on running alone or on what another test left behind.
whole() { # dir
    local seed=$((RANDOM % 10000 + 1)) program
    for program in "$1"/tests/quenmar_tests "$1"/tests/quenmar_alloc_tests; do
        [[ -x $program ]] || continue # no allocation tests in sanitizer builds
        echo "-- $program whole, shuffled with seed $seed"
        "$program" --gtest_shuffle --gtest_repeat=3 --gtest_random_seed="$seed" --gtest_brief=1
    done
}

echo "== GCC build"
build build
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300
whole build

echo "== Clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENMAR_SANITIZE=address,undefined -DQUENMAR_BUILD_EXAMPLES=OFF
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 300
whole build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== Clang build with ThreadSanitizer (threading tests through ctest, all tests whole)"
build build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENMAR_SANITIZE=thread -DQUENMAR_BUILD_EXAMPLES=OFF
export TSAN_OPTIONS=halt_on_error=1
ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 300 -R 'RequestLock|Thread|Mutex'
whole build-tsan
unset TSAN_OPTIONS

if [[ -x .ci/extra-tests.sh ]]; then
    .ci/extra-tests.sh
fi
echo "== all tests passed"
