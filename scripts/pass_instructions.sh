#!/usr/bin/env bash
# Counts the instructions of one pass of the counting loop on each path, and of the two x87
# reference loops, with callgrind: a deterministic figure where timings are noisy. Runs pass_loop
# from a build tree (scripts/measure.sh's by default), collecting inside its loop only, and prints
# instructions a pass (the loop's own few included).
#
#   scripts/pass_instructions.sh [BUILD_DIR] [PASSES]
#
# Needs valgrind. The emulator's pass is the same under callgrind as on the processor; the
# coprocessor's instructions are counted, not timed (valgrind's x87 computes in double precision).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
passes=${2:-65536}
if ! command -v valgrind >/dev/null; then
  echo "pass_instructions.sh: valgrind is needed" >&2
  exit 2
fi
if [ ! -x "$build/pass_loop" ]; then
  echo "pass_instructions.sh: no $build/pass_loop (scripts/measure.sh builds it)" >&2
  exit 2
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "| one pass                          | instructions |"
echo "| --------------------------------- | ------------ |"
for path in minimal raw coprocessor emulator; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$path" '--toggle-collect=*run_passes*' \
    "$build/pass_loop" "$path" "$passes" >/dev/null 2>"$out/$path.log"
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/$path")
  case $path in
    minimal) name="the minimal x87 sequence" ;;
    raw) name="raw_x87_pass" ;;
    coprocessor) name="the driver's pass, coprocessor" ;;
    emulator) name="the driver's pass, emulator" ;;
  esac
  awk -v name="$name" -v total="$total" -v passes="$passes" \
    'BEGIN { printf "| %-33s | %12.1f |\n", name, total / passes }'
done
