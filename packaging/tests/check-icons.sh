#!/usr/bin/env bash
# The PNG icons kept in the tree must be what the SVG renders to now (someone
# edited the SVG and forgot render-icons.sh otherwise), at their nominal size,
# on a transparent ground.
set -euo pipefail
icons=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for size in 16 32 48 64 128 256; do
  png=$icons/cz.navelo.NaveloCfg-$size.png
  geometry=$(identify -format '%wx%h' "$png")
  if [ "$geometry" != "${size}x$size" ]; then
    echo "FAIL: $png is $geometry, not ${size}x$size"; status=1; continue
  fi
  rsvg-convert -w "$size" -h "$size" "$icons/cz.navelo.NaveloCfg.svg" -o "$work/fresh.png"
  # A little fuzz: another librsvg version may antialias an edge differently.
  differing=$(compare -metric AE -fuzz 6% "$png" "$work/fresh.png" null: 2>&1 || true)
  if [ "$differing" != "0" ]; then
    echo "FAIL: $png differs from the SVG rendered at $size px in $differing pixels"; status=1
  fi
  for corner in 0,0 $((size - 1)),0 0,$((size - 1)) $((size - 1)),$((size - 1)); do
    alpha=$(convert "$png" -format "%[fx:p{$corner}.a]" info:)
    if [ "$alpha" != "0" ]; then
      echo "FAIL: $png is not transparent at $corner (alpha $alpha)"; status=1
    fi
  done
done
[ $status -eq 0 ] && echo "icons match the SVG"
exit $status
