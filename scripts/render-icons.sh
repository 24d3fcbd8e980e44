#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon from packaging/icons/tankview.svg. The PNGs are kept in
# the repository, so that a build needs no SVG renderer; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || bash ../../scripts/setup.sh librsvg2-bin
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" tankview.svg -o "tankview-$size.png"
done
