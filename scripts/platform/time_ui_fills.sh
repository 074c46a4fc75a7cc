#!/bin/sh
# Times the largest widget fills of the windowed programs on the wxWidgets
# backend under Xvfb, and the same fills headless with the benchmark.
# Usage: scripts/platform/time_ui_fills.sh <build folder> [runs]
# (the build folder holds the targets ui_wx_fill_timing and platform_ui_bench).
set -eu
build=${1:?usage: time_ui_fills.sh <build folder> [runs]}
runs=${2:-5}
timing=$(find "$build" -name ui_wx_fill_timing -type f -perm -u+x | head -n 1)
bench=$(find "$build" -name platform_ui_bench -type f -perm -u+x | head -n 1)
if [ -z "$timing" ]; then
  echo "time_ui_fills.sh: no ui_wx_fill_timing in $build (build the target first)" >&2
  exit 1
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$timing" "$runs"
if [ -n "$bench" ]; then
  "$bench" --benchmark_min_time=0.5
fi
