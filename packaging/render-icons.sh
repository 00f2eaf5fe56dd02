#!/usr/bin/env bash
# Renders the PNG icons kept beside the SVG; run it after editing the SVG
# (the icons_current test fails until then).
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" cz.navelo.NaveloCfg.svg -o "cz.navelo.NaveloCfg-$size.png"
done
