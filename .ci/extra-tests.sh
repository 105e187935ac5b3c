#!/usr/bin/env bash
# Further test steps after the main suite; each step is one line here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/fuzz.sh
bash .ci/windows.sh
