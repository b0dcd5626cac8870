#!/usr/bin/env bash
# The test command: builds and runs the suites asked for (all five when none is named), each a
# CMake preset built with warnings as errors and run with ctest, and ends with one table. Each
# suite needs only its own Debian packages: run as root, the script installs what is missing;
# otherwise it prints the command that would, and that suite could not run. Every suite asked for
# runs, whatever the others did; the exit status is 0 only when every one ran and passed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

suites=(ci clang asan tsan aarch64)

# The Debian packages of each suite, one line a suite; a suite's new package is one word here.
# Python runs kzmeasure's test and the package test; the package test, which the unsanitized
# builds run, also needs cpack's dpkg-shlibdeps, file and lintian.
base="cmake g++ pkg-config man-db python3 libgtest-dev libgmock-dev libvterm-dev libmpfr-dev
      libgmp-dev"
clang="clang-14 libclang-rt-14-dev lld-14 llvm-14"
package="dpkg-dev file lintian"
# The real-terminal tests (label terminals, not in the cross build): the terminal programs, an X
# server of their own for the X terminals, X key events, and Mesa's software renderer for kitty.
terminals="xvfb xterm xdotool tmux screen kitty libgl1-mesa-dri"
declare -A packages=(
  [ci]="$base $package $terminals libbenchmark-dev"
  [clang]="$base $package $terminals libbenchmark-dev $clang"
  [asan]="$base $terminals $clang"
  [tsan]="$base $terminals $clang"
  # The cross compiler and qemu-user, and the arm64 libraries it links and runs the tests with.
  [aarch64]="cmake pkg-config man-db python3 $package g++-aarch64-linux-gnu qemu-user libc6:arm64
             libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64
             libmpfr-dev:arm64 libgmp-dev:arm64"
)
# What each suite is, for --help and the table; and the folder its sanitizer reports go to.
declare -A about=(
  [ci]="GCC 12, link-time optimised as shipped"
  [clang]="Clang 14, link-time optimised; fuzzes the keyboard decoder for 20 s"
  [asan]="Clang 14 with AddressSanitizer and UndefinedBehaviorSanitizer; fuzzes as clang does"
  [tsan]="Clang 14 with ThreadSanitizer"
  [aarch64]="GCC 12 cross build for aarch64, run under qemu-aarch64 (no x87: the emulator only)"
)
declare -A reports_dir=([asan]=build-asan/sanitizer-reports [tsan]=build-tsan/sanitizer-reports)

usage() {
  cat <<EOF
Usage: ./scripts/test.sh [-v] [SUITE...]

Builds and tests each SUITE (all of them when none is named) and ends with a table of them:

EOF
  for s in "${suites[@]}"; do printf '  %-8s %s\n' "$s" "${about[$s]}"; done
  cat <<EOF

  -v, --verbose  also show every suite's build and test output (it goes to build-*/test.log)
  -h, --help     show this and exit

The suites are built at once (one for every three cores), then tested at once. KZ_JOBS caps each
build's parallel jobs (default: every core, $(nproc) here); the suites' tests share KZ_TEST_JOBS at a time
(default: four times that, as the end-to-end tests mostly wait), at least six a suite.
Run as root, the script installs the Debian packages a suite lacks; otherwise it prints the
command that would and marks that suite "could not run". The exit status is 0 when every suite
asked for passed, 1 otherwise, 2 for a wrong argument.
EOF
}

verbose=0
asked=()
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    -v | --verbose) verbose=1 ;;
    -*) echo "test.sh: unknown option $arg (see --help)" >&2; exit 2 ;;
    *)
      if [ -z "${about[$arg]+set}" ]; then
        echo "test.sh: no suite named '$arg'; the suites are: ${suites[*]}" >&2
        exit 2
      fi
      [[ " ${asked[*]} " == *" $arg "* ]] || asked+=("$arg")
      ;;
  esac
done
[ "${#asked[@]}" -gt 0 ] || asked=("${suites[@]}")

jobs=${KZ_JOBS:-$(nproc)}
total_test_jobs=${KZ_TEST_JOBS:-$((4 * jobs))}

# missing_packages SUITE: the suite's packages that are not installed, one line.
missing_packages() {
  local p out=()
  for p in ${packages[$1]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
  done
  echo "${out[*]}"
}

# Each suite's state: "" while it may run, or why it cannot.
declare -A blocked=()
declare -A missing=()
all_missing=()
for s in "${asked[@]}"; do
  missing[$s]=$(missing_packages "$s")
  for p in ${missing[$s]}; do
    [[ " ${all_missing[*]} " == *" $p "* ]] || all_missing+=("$p")
  done
done

if [ "${#all_missing[@]}" -gt 0 ]; then
  add_arm64=""
  if printf '%s\n' "${all_missing[@]}" | grep -q ':arm64$' &&
     ! dpkg --print-foreign-architectures | grep -qx arm64; then
    add_arm64=yes
  fi
  if [ "$(id -u)" -ne 0 ]; then
    command="sudo apt-get update && sudo apt-get install -y ${all_missing[*]}"
    [ -z "$add_arm64" ] || command="sudo dpkg --add-architecture arm64 && $command"
    echo "Packages are missing; as root this script installs them. To install them yourself:"
    echo "  $command"
    for s in "${asked[@]}"; do
      [ -z "${missing[$s]}" ] || blocked[$s]="could not run: packages missing"
    done
  else
    # Ask the registry before changing anything: an architecture added without it stays behind.
    if ! apt_out=$(apt-get update -qq 2>&1) ||
       grep -qE "^(W|E): (Failed to fetch|Some index)" <<<"$apt_out"; then
      echo "The Debian package registry cannot be reached (apt-get update failed):" \
           "the suites that lack packages could not run."
      for s in "${asked[@]}"; do
        [ -z "${missing[$s]}" ] || blocked[$s]="could not run: registry unreachable"
      done
    else
      if [ -n "$add_arm64" ]; then
        dpkg --add-architecture arm64 && apt-get update -qq
      fi
      for s in "${asked[@]}"; do
        [ -n "${missing[$s]}" ] || continue
        # shellcheck disable=SC2086
        if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ${missing[$s]}; then
          blocked[$s]="could not run: apt-get install failed"
        fi
      done
    fi
  fi
fi

# The suites' results: result[SUITE], run[SUITE], failed[SUITE], reports[SUITE] and the times.
declare -A result=() run=() failed=() seconds=() build_seconds=() reports=() log=()

# build_suite SUITE: configures and builds one preset, its output in <build>/test.log, and
# writes "passed SECONDS" or "failed SECONDS" into <build>/build.status. It runs in the
# background beside the other suites' builds, so it sets no variable of this shell.
build_suite() {
  local s=$1 start=$SECONDS dir status=passed
  dir=$(preset_dir "$s")
  if ! quiet cmake --preset "$s" || ! quiet cmake --build --preset "$s" -j "$jobs"; then
    status=failed
  fi
  echo "$status $((SECONDS - start))" >"$dir/build.status"
}

# test_suite SUITE: after its build, runs the preset's tests and writes the suite's results into
# <build>/test.status (result, tests run, failed, sanitizer reports, seconds, build seconds, one a
# line). It runs in the background beside the other suites' tests.
test_suite() {
  local s=$1 start=$SECONDS dir rdir status build_time result run=0 failed=0 reports=-
  dir=$(preset_dir "$s")
  rdir=${reports_dir[$s]:-}
  read -r status build_time <"$dir/build.status" || status=failed build_time=0
  if [ "$status" != passed ]; then
    result="build failed"
    tail -n 40 "${log[$s]}" >&2
  else
    if [ -n "$rdir" ]; then
      rm -rf "$rdir" && mkdir -p "$rdir"
    fi
    echo "== $s: testing"
    quiet ctest --preset "$s" -j "$test_jobs"
    local summary
    summary=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "${log[$s]}" | tail -n 1)
    if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
      failed=${BASH_REMATCH[1]} run=${BASH_REMATCH[2]}
    fi
    if [ -n "$rdir" ]; then
      reports=$(find "$rdir" -type f | wc -l)
    fi
    if [ -z "$summary" ]; then
      result="ctest failed"
      tail -n 40 "${log[$s]}" >&2
    elif [ "$failed" -ne 0 ]; then
      result=failed
      sed -n '/The following tests FAILED/,$p' "${log[$s]}" >&2
    elif [ "$reports" != "-" ] && [ "$reports" -ne 0 ]; then
      result="sanitizer reports"
      cat "$rdir"/* >&2
    else
      result=passed
    fi
  fi
  local seconds=$((build_time + SECONDS - start))
  printf '%s\n' "$result" "$run" "$failed" "$reports" "$seconds" "$build_time" >"$dir/test.status"
  echo "== $s: $result ($seconds s)"
}

# read_results SUITE: takes the suite's results from the file test_suite wrote.
read_results() {
  local s=$1 dir lines=()
  dir=$(preset_dir "$s")
  mapfile -t lines <"$dir/test.status" 2>/dev/null
  if [ "${#lines[@]}" -ne 6 ]; then
    lines=("ctest failed" 0 0 - 0 0)
  fi
  result[$s]=${lines[0]} run[$s]=${lines[1]} failed[$s]=${lines[2]} reports[$s]=${lines[3]}
  seconds[$s]=${lines[4]} build_seconds[$s]=${lines[5]}
}

# The build folder of a preset, as CMakePresets.json gives it.
preset_dir() {
  case $1 in
    ci) echo build ;;
    *) echo "build-$1" ;;
  esac
}

# quiet COMMAND...: runs it with its output in the suite's log (and on the screen with -v, each
# line after the suite's name, as the suites run at once).
quiet() {
  if [ "$verbose" -eq 1 ]; then
    "$@" 2>&1 | tee -a "${log[$s]}" | sed -u "s/^/[$s] /"
  else
    "$@" >>"${log[$s]}" 2>&1
  fi
}

# The suites' builds at once, as many as the cores allow (a build's serial steps, its links above
# all, leave cores idle that another's compiles then use), then every suite's tests at once, on a machine that no build loads
# any more: the end-to-end tests run the programs against the clock, but mostly wait on them.
runnable=()
for s in "${asked[@]}"; do
  if [ -n "${blocked[$s]:-}" ]; then
    result[$s]=${blocked[$s]} run[$s]=0 failed[$s]=0 seconds[$s]=0 build_seconds[$s]=0
    reports[$s]=-
    echo "== $s: ${result[$s]} (${missing[$s]})"
    continue
  fi
  dir=$(preset_dir "$s")
  mkdir -p "$dir"
  log[$s]=$dir/test.log
  : >"${log[$s]}"
  rm -f "$dir/build.status" "$dir/test.status"
  runnable+=("$s")
done
# Each suite's share of the test jobs, and never fewer than six: its tests mostly wait.
if [ "${#runnable[@]}" -gt 0 ]; then
  test_jobs=$(((total_test_jobs + ${#runnable[@]} - 1) / ${#runnable[@]}))
  [ "$test_jobs" -ge 6 ] || test_jobs=6
fi
# stage STEP AT_ONCE: runs STEP for every runnable suite, at most AT_ONCE of them at a time.
stage() {
  local running=0 s
  for s in "${runnable[@]}"; do
    if [ "$running" -ge "$2" ]; then
      wait -n
      running=$((running - 1))
    fi
    "$1" "$s" &
    running=$((running + 1))
  done
  wait
}
# A build a third of the cores: on a few cores, builds at once only take turns at them, and
# each one's compilers evict the others' from the caches.
builds_at_once=$((jobs / 3))
[ "$builds_at_once" -ge 1 ] || builds_at_once=1
for s in "${runnable[@]}"; do echo "== $s: building (${log[$s]})"; done
stage build_suite "$builds_at_once"
stage test_suite "${#runnable[@]}"
for s in "${runnable[@]}"; do read_results "$s"; done

# The table, then the line CI reads.
total_run=0 total_failed=0 total_seconds=0 total_build=0 status=0
echo
format='%-8s  %9s  %6s  %7s  %13s  %17s  %s\n'
# shellcheck disable=SC2059
printf "$format" suite "tests run" failed seconds "of them build" "sanitizer reports" result
for s in "${asked[@]}"; do
  # shellcheck disable=SC2059
  printf "$format" "$s" "${run[$s]}" "${failed[$s]}" "${seconds[$s]}" "${build_seconds[$s]}" \
    "${reports[$s]}" "${result[$s]}"
  total_run=$((total_run + run[$s]))
  total_failed=$((total_failed + failed[$s]))
  total_seconds=$((total_seconds + seconds[$s]))
  total_build=$((total_build + build_seconds[$s]))
  [ "${result[$s]}" = passed ] || status=1
done
# shellcheck disable=SC2059
printf "$format" all "$total_run" "$total_failed" "$total_seconds" "$total_build" "" ""
echo "The suites ran at once, so their seconds overlap; the whole run took $SECONDS s."
echo "total: $((total_run - total_failed)) passed, $total_failed failed"
exit "$status"
