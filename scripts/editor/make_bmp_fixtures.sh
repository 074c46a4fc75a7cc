#!/bin/sh
# Writes the BMP fixtures of the editor's picture tests with ImageMagick:
# a 5 x 3 picture whose pixel (x, y) (y from the top) is red 40 x, green
# 60 y, blue 200, as a 24-bit BMP (bottom-up rows padded to four bytes) and
# as a palette BMP (ImageMagick gives the 15 colours 4 bits a pixel).
# Output: editor/tests/data/editor/pattern24.bmp,
# pattern_palette.bmp. Run from the top folder of the checkout.
set -eu
out=editor/tests/data/editor
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  echo "P3"
  echo "5 3"
  echo "255"
  for y in 0 1 2; do
    for x in 0 1 2 3 4; do
      echo "$((40 * x)) $((60 * y)) 200"
    done
  done
} > "$tmp/pattern.ppm"
convert "$tmp/pattern.ppm" -type TrueColor "bmp3:$out/pattern24.bmp"
convert "$tmp/pattern.ppm" -type Palette "bmp3:$out/pattern_palette.bmp"
