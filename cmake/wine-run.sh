#!/usr/bin/env bash
# The test programs' emulator: runs a Windows program under Wine within a time
# limit.
#   wine-run.sh TIMEOUT WINE PROGRAM [ARGUMENTS...]
# Wine now and then fails to start a program at all: the run ends at once,
# without a line of output. Such a start, and only such a start, is tried
# again, up to three runs in all; a program that ran is never run again, so
# that a test that fails now and then still fails.
set -u
timeout_cmd=$1
wine=$2
shift 2
limit=${QUENMAR_WINE_TIMEOUT:-600}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

rc=0
for run in 1 2 3; do
    "$timeout_cmd" --kill-after=10 "$limit" "$wine" "$@" 2>"$err" </dev/null | tee "$out"
    rc=${PIPESTATUS[0]}
    if [[ -s $out ]]; then
        break
    fi
    echo "wine-run: $1 printed nothing (exit code $rc, run $run of 3)" >&2
done
cat "$err" >&2
if [[ ! -s $out ]] && ((rc == 0)); then
    rc=1
fi
exit "$rc"
