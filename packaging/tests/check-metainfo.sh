#!/usr/bin/env bash
# Validates the AppStream data offline and checks that its newest release is
# the version the programs print.
# Usage: check-metainfo.sh METAINFO VERSION
set -euo pipefail
metainfo=$1 version=$2
status=0
appstreamcli validate --no-net "$metainfo" >"${TMPDIR:-/tmp}/metainfo.$$" 2>&1 || status=1
cat "${TMPDIR:-/tmp}/metainfo.$$"
grep -Eq '^[EW]: ' "${TMPDIR:-/tmp}/metainfo.$$" && { echo "FAIL: errors or warnings above"; status=1; }
rm -f "${TMPDIR:-/tmp}/metainfo.$$"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
if [ "$newest" != "$version" ]; then
  echo "FAIL: newest <release> is \"$newest\", the project is at $version"; status=1
fi
exit $status
