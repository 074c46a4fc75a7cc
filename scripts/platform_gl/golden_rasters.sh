#!/usr/bin/env bash
# Writes the golden rasters and the golden call list of the 3-D layer and of
# the contour and chart graphics anew from a build's test programs, and the
# PNG reader's seed files made by ghostscript. Look at every raster before
# committing it (the tests compare against what is committed).
# Usage: scripts/platform_gl/golden_rasters.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
gl_data="$root/platform/gl/tests/data/gl"
plot_data="$root/platform/plot/tests/data/plot"
corpus="$root/platform/gfx/fuzz/corpus/gfx_png"

# The off-screen scenes, the render methods and the cube's call list (not the
# kept model's drawings, which are written there only to be looked at).
GL_GOLDEN_DIR="$gl_data" "$build/platform/gl/tests/gl_tests" \
  --gtest_filter='Scenes/*:Methods/GlRenderMethod.*:GlScene.TheRecordedCallsOfTheCubeEqualTheGoldenList' >/dev/null || true
# Bands and key, surfaces, polar and pie graphs.
PLOT_GOLDEN_DIR="$plot_data" "$build/platform/plot/tests/plot_tests" --gtest_filter='Pictures/*' >/dev/null || true

# PNG files with row filters and other colour types, as ghostscript writes them.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="$corpus/filtered_rgb.png" \
  -c "<< /PageSize [24 16] >> setpagedevice 1 0 0 setrgbcolor 2 2 10 8 rectfill 0 0 1 setrgbcolor 4 4 moveto 20 12 lineto stroke showpage"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r72 -sOutputFile="$corpus/grey.png" \
  -c "<< /PageSize [12 10] >> setpagedevice 0.5 setgray 2 2 6 6 rectfill showpage"
cp "$plot_data/pie.png" "$corpus/canvas_rgba.png"
echo "written: $gl_data, $plot_data, $corpus"
