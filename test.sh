#!/usr/bin/env bash
# Builds everything and runs every test through CTest; then builds the suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer and runs it
# (without the three-minute upload, the package build and the tests labelled
# "timing", which hold the frames sent to a clean line exactly: the
# sanitizers slow the program several times over, and it then sees clean
# replies late: it reads back or sends again what it doubts), halting on the first
# report; any report fails the run. NAVELO_SKIP_SANITIZERS=1 leaves that second
# run out. Between the two, clang-tidy checks the program's sources (.clang-tidy).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@"
cmake --build build -j"$jobs"
# The end-to-end tests run real lines over this machine's ptys, whose timing a
# busy machine changes; a test that fails is run once more, and fails when it
# fails again (in both runs).
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:2
scripts/clang-tidy.sh build

if [ "${NAVELO_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNAVELO_SANITIZE=ON "$@"
  cmake --build build-sanitize -j"$jobs"
  # The reports go to files, so that a test that passes when run again still
  # fails this run if the sanitizers saw anything the first time.
  reports="$PWD/build-sanitize/sanitizer-reports"
  rm -rf "$reports" && mkdir -p "$reports"
  status=0
  ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE 'slow|package|timing' \
    --repeat until-pass:2 || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/*
    echo "The sanitizers reported the faults above." >&2
    exit 1
  fi
  exit "$status"
fi
