#!/usr/bin/env bash
# Builds everything and runs every test through CTest; then runs the suite
# again built under AddressSanitizer and UndefinedBehaviorSanitizer (without
# the three-minute upload, the package build and the tests labelled
# "timing", which hold the frames sent to a clean line exactly: the
# sanitizers slow the program several times over, and it then sees clean
# replies late: it reads back or sends again what it doubts), halting on the
# first report; any report fails the run. clang-tidy checks the program's
# sources (.clang-tidy).
#
# The tests mostly wait on the line's own 70 ms pace and take little of the
# processor (a few seconds in minutes), so CTest runs three of them per
# processor (NAVELO_TEST_JOBS sets how many), and the sanitizer build, then
# clang-tidy, run beside the first pass at idle priority (scripts/idle.sh):
# they take the processor only when the tests leave it. NAVELO_OVERLAP=0
# runs them one after the other instead; NAVELO_SKIP_SANITIZERS=1 leaves the
# sanitizer build and pass out. Each stage prints its time
# ("== stage: M min S s").
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
test_jobs=${NAVELO_TEST_JOBS:-$((3 * jobs))}

# shellcheck source=scripts/took.sh
source scripts/took.sh

# ctest_pass NAME BUILD [CTEST ARGUMENTS...]: one CTest pass. The end-to-end
# tests run real lines over this machine's ptys; a test that fails is run
# once more, and fails when it fails again (in both runs). A test that
# needed its second run is a fault to find all the same: each is named.
ctest_pass() {
  local name=$1 build=$2 began=$SECONDS status=0 again
  shift 2
  # How much of the processor the tests took, beside their time.
  local TIMEFORMAT="== $name: processor %U s user, %S s system"
  time {
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$test_jobs" \
      --repeat until-pass:2 "$@" 2>&1 | tee "$build/ctest-pass.log" || status=$?
  }
  # A run again prints its result without the "n/N" in front.
  again=$(sed -n 's/^ \+Test \+#[0-9]\+: \([^ ]\+\) \.* *Passed.*/\1/p' "$build/ctest-pass.log" | sort -u | tr '\n' ' ')
  took "$name" "$began"
  echo "== $name: needed a second run: ${again:-none}"
  return "$status"
}

began=$SECONDS
scripts/ensure-deps.sh
took "packages" "$began"

began=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@"
cmake --build build -j"$jobs"
took "build" "$began"

sanitize=true
[ "${NAVELO_SKIP_SANITIZERS:-0}" != 1 ] || sanitize=false
# Both return their failure themselves: they also run where errexit does
# not reach (in a "||" list, in a bash of their own).
build_sanitizers() {
  local began=$SECONDS
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNAVELO_SANITIZE=ON "$@" >/dev/null || return
  cmake --build build-sanitize -j"$jobs" || return
  took "sanitizer build" "$began"
}
clang_tidy() {
  local began=$SECONDS
  scripts/clang-tidy.sh build || return
  took "clang-tidy" "$began"
}

logs=$(mktemp -d)
pids=()
# The background jobs end with this script, whichever way it ends.
stop_background() {
  local p
  for p in "${pids[@]}"; do
    kill -- -"$p" 2>/dev/null || true
  done
  rm -rf "$logs"
}
trap stop_background EXIT
if [ "${NAVELO_OVERLAP:-1}" = 1 ]; then
  export -f took build_sanitizers clang_tidy
  export jobs
  # Each in a process group of its own, so that the trap stops all of it.
  if $sanitize; then
    setsid scripts/idle.sh bash -c 'build_sanitizers "$@"' - "$@" >"$logs/sanitize" 2>&1 &
    sanitize_pid=$!
    pids+=("$sanitize_pid")
  fi
  # After the sanitizer build, which the sanitizer pass waits for: the two
  # side by side would only slow that build. tail --pid waits for a process
  # that is not its child.
  setsid scripts/idle.sh bash -c '[ -z "$1" ] || tail --pid="$1" -f /dev/null; clang_tidy' - "${sanitize_pid:-}" \
    >"$logs/tidy" 2>&1 &
  tidy_pid=$!
  pids+=("$tidy_pid")
fi

# A failing pass ends the run at once: the trap stops what runs beside it.
status=0
ctest_pass "first pass" build || exit

# clang-tidy's findings: once it has ended (beside the sanitizer pass when
# that runs), or at once without overlap.
tidy_status=0
finish_tidy() {
  if [ "${NAVELO_OVERLAP:-1}" = 1 ]; then
    wait "$tidy_pid" || tidy_status=$?
    cat "$logs/tidy"
  else
    clang_tidy || tidy_status=$?
  fi
  [ "$tidy_status" = 0 ] || exit "$tidy_status"
}
if ! $sanitize; then
  finish_tidy
  exit 0
fi

if [ "${NAVELO_OVERLAP:-1}" = 1 ]; then
  build_status=0
  wait "$sanitize_pid" || build_status=$?
  # The compiler's lines only when the build failed; its time in any case.
  [ "$build_status" = 0 ] || cat "$logs/sanitize"
  grep '^== ' "$logs/sanitize" || true
  [ "$build_status" = 0 ] || exit "$build_status"
else
  build_sanitizers "$@"
fi

# The reports go to files, so that a test that passes when run again still
# fails this run if the sanitizers saw anything the first time.
reports="$PWD/build-sanitize/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  ctest_pass "sanitizer pass" build-sanitize -LE 'slow|package|timing' || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  echo "The sanitizers reported the faults above." >&2
  exit 1
fi
finish_tidy
exit "$status"
