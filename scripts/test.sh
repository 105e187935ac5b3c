#!/usr/bin/env bash
# Builds and runs the whole test suite: a plain GCC build, a Clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threading tests
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)

build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

echo "== GCC build"
build build
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

echo "== Clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENMAR_SANITIZE=address,undefined -DQUENMAR_BUILD_EXAMPLES=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 300

echo "== Clang build with ThreadSanitizer (threading tests)"
build build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENMAR_SANITIZE=thread -DQUENMAR_BUILD_EXAMPLES=OFF
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j"$jobs" --output-on-failure \
    --timeout 300 -R 'RequestLock|Thread|Mutex'

if [[ -x .ci/extra-tests.sh ]]; then
    .ci/extra-tests.sh
fi
echo "== all tests passed"
