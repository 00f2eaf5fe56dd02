#!/usr/bin/env bash
# CTest's emulator for the Windows build (scripts/windows/test.sh): runs one
# test program under Wine. Under Wine QtTest's output reaches a pipe only
# when it is written to a file (-o FILE,txt), so it goes there and is printed
# after the run; the exit code is the program's.
set -uo pipefail
program=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/navelo-wine-test.XXXXXX")
"${WINELOADER:-/usr/lib/wine/wine64}" "$program" -o "Z:$out,txt" "$@"
status=$?
cat "$out"
rm -f "$out"
exit $status
