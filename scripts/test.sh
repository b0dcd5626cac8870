#!/usr/bin/env bash
# Installs what the build and the tests need (when root and missing), then builds and runs the whole
# suite five times, each with warnings as errors: GCC, Clang, Clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, Clang with ThreadSanitizer, and GCC's aarch64 cross build under
# qemu-aarch64 (no x87 there: the emulator is the only path). The clang and asan builds also fuzz
# the keyboard decoder for a bounded time from its kept corpus. In the sanitizer builds the
# end-to-end tests run the sanitized programs; a finding ends its process and fails its test, and
# its report (in <build>/sanitizer-reports) fails the run. KZ_JOBS caps the parallel jobs (default:
# nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ clang-14 libclang-rt-14-dev lld-14 llvm-14 pkg-config man-db
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libmpfr-dev libgmp-dev
          # The package test (ci, clang, aarch64) and kzmeasure's: cpack's dpkg-shlibdeps and
          # file, lintian, and Python for both the tests and kzmeasure.
          dpkg-dev file lintian python3
          # The real-terminal tests (label terminals): the terminal programs, an X server of
          # their own for the X terminals, and X key events (the driving script is Python's).
          xvfb xterm xdotool tmux screen kitty
          libgl1-mesa-dri  # kitty under Xvfb: Mesa's software renderer
          # The aarch64 cross build: the compiler, qemu-user, the arm64 libraries it links and
          # the arm64 run-time libraries qemu loads the programs and tests with.
          g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64
          libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64 libmpfr-dev:arm64
          libgmp-dev:arm64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "missing packages (install them as root, after dpkg --add-architecture arm64):" \
         "${missing[*]}" >&2
    exit 1
  fi
fi

jobs=${KZ_JOBS:-$(nproc)}

# run_suite PRESET [REPORTS]: configure, build and test one preset; REPORTS is the folder the
# sanitizers write their reports to, which must stay empty.
run_suite() {
  local preset=$1 reports=${2:-} status=0 start=$SECONDS
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  if [ -n "$reports" ]; then
    rm -rf "$reports"
    mkdir -p "$reports"
  fi
  ctest --preset "$preset" -j "$jobs" || status=1
  if [ -n "$reports" ] && [ -n "$(ls -A "$reports")" ]; then
    echo "sanitizer findings ($reports):" >&2
    cat "$reports"/* >&2
    status=1
  fi
  echo "== $preset: $((SECONDS - start)) s"
  return "$status"
}

run_suite ci
run_suite clang
run_suite asan build-asan/sanitizer-reports
run_suite tsan build-tsan/sanitizer-reports
run_suite aarch64
