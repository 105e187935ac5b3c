#!/usr/bin/env bash
# Installs what building and testing Quenmar needs on Debian, when missing.
set -euo pipefail

packages=(cmake make g++ clang lld libclang-rt-14-dev googletest libgtest-dev libgmock-dev
          libtinyxml2-dev libbenchmark-dev binutils)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
