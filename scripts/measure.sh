#!/usr/bin/env bash
# Builds the programs and the reference loops (Release) and prints the table of passes per second:
# each program on each path (the coprocessor, and the emulator through NO87) through a
# pseudo-terminal, beside the minimal x87 sequence that gives the pass's results, raw_x87_pass (the
# program's own instructions, nothing around them) and a libm powl loop, timed in the same rounds.
# Then, where valgrind is installed, the instructions of one pass on each path
# (scripts/pass_instructions.sh). Needs the compiler, CMake and python3.
#
#   scripts/measure.sh [gcc|clang] [--rounds N] [--run-seconds S]
#
# gcc (the default) builds with c++/g++ in build-measure, clang with clang++-14 in
# build-measure-clang. A run stops before the count ceiling (16,777,216 passes: about 0.7 s on the
# coprocessor here), so the rounds are many short runs; raise --rounds for a steadier figure.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=gcc
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  compiler=$1
  shift
fi
case "$compiler" in
  gcc) build=build-measure; cxx=() ;;
  clang) build=build-measure-clang; cxx=(-DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "usage: $0 [gcc|clang] [--rounds N] [--run-seconds S]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKZ_TESTS=OFF -DKZ_BENCH=OFF \
  -DKZ_REFERENCE_LOOPS=ON "${cxx[@]}" >/dev/null
cmake --build "$build" -j "${MEASURE_JOBS:-6}" --target kolvex zandry reference_loops \
  pass_loop >/dev/null
python3 scripts/measure_runs.py "$build" --label "$compiler $(git rev-parse --short HEAD)" "$@"
if command -v valgrind >/dev/null; then
  echo
  scripts/pass_instructions.sh "$build"
fi
