#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's own sources
# with the compile commands of a build tree; exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is not installed; skipped"
  exit 0
fi
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }
findings=$(ls app/*.cpp settings/*.cpp texts/*.cpp link/*.cpp config/*.cpp sound/*.cpp cli/*.cpp system/*.cpp record/*.cpp trace/*.cpp job/*.cpp |
  xargs -P"$(nproc)" -n4 clang-tidy -p "$build" --quiet 2>/dev/null | grep -E 'warning:|error:' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(echo "$findings" | wc -l) finding(s)"
  exit 1
fi
echo "clang-tidy: no findings"
