#!/usr/bin/env bash
# CTest's emulator for the Windows build (scripts/windows/test.sh): runs one
# test program under Wine. Under Wine QtTest's output reaches a pipe only
# when it is written to a file (-o FILE,txt), so it goes there and is printed
# after the run; the exit code is the program's.
set -uo pipefail
program=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/navelo-wine-test.XXXXXX")
# Wine passes no QT_* variable on to Windows programs: the platform the test
# asks for goes on the command line.
platform=()
[ -z "${QT_QPA_PLATFORM:-}" ] || platform=(-platform "$QT_QPA_PLATFORM")
"${WINELOADER:-/usr/lib/wine/wine64}" "$program" "${platform[@]}" -o "Z:$out,txt" "$@"
status=$?
cat "$out"
rm -f "$out"
exit $status
