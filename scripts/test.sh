#!/usr/bin/env bash
# Installs what the build and the tests need (when root and missing), builds with GCC and Clang with
# warnings as errors, and runs the whole suite with ctest under both.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ clang-14 libclang-rt-14-dev lld-14 llvm-14 pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libmpfr-dev libgmp-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc)
for preset in ci clang; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
