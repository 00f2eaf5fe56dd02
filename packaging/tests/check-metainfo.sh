#!/usr/bin/env bash
# Validates the AppStream data offline and checks that its newest release is
# the version the programs print.
# Slovak readers, to whom the program speaks Czech, find it by a Slovak name
# and description in the software centre and in the menu (DESKTOP_FILE).
# Usage: check-metainfo.sh METAINFO VERSION DESKTOP_FILE
set -euo pipefail
metainfo=$1 version=$2 desktop=$3
status=0
appstreamcli validate --no-net "$metainfo" >"${TMPDIR:-/tmp}/metainfo.$$" 2>&1 || status=1
cat "${TMPDIR:-/tmp}/metainfo.$$"
grep -Eq '^[EW]: ' "${TMPDIR:-/tmp}/metainfo.$$" && { echo "FAIL: errors or warnings above"; status=1; }
rm -f "${TMPDIR:-/tmp}/metainfo.$$"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
if [ "$newest" != "$version" ]; then
  echo "FAIL: newest <release> is \"$newest\", the project is at $version"; status=1
fi
for tag in name summary; do
  grep -q "<$tag xml:lang=\"sk\">[^<]" "$metainfo" || { echo "FAIL: no Slovak <$tag>"; status=1; }
done
for key in 'Name\[sk\]' 'Comment\[sk\]'; do
  grep -q "^$key=." "$desktop" || { echo "FAIL: no $key in $desktop"; status=1; }
done
exit $status
