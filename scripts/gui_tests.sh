#!/usr/bin/env bash
# Runs the windowed tests (label gui) of a build under virtual X servers: the
# tests are dealt round-robin into groups, each group runs one test at a time
# under an X server of its own, and the groups run side by side. Tests that
# share one display may steal each other's focus and message boxes; tests on
# separate servers cannot. Usage: scripts/gui_tests.sh [build-dir] [groups]
# (groups default: half the cores, at most 6). Exits non-zero when any fails.
# A test that hangs (the toolkit's own file chooser, driven by a typing
# helper, once spun for many minutes in its sorting on a loaded machine) is
# stopped after five minutes, and a test that fails or is stopped runs once
# more before it counts as failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
cores="$(nproc)"
default_groups=$((cores / 2))
((default_groups < 1)) && default_groups=1
((default_groups > 6)) && default_groups=6
groups="${2:-$default_groups}"

total="$(ctest --test-dir "$build_dir" -N -L gui | sed -n 's/^Total Tests: *//p')"
total="${total:-0}"
if ((total == 0)); then
  echo "gui tests: none in $build_dir"
  exit 0
fi
((groups > total)) && groups=$total

logs="$build_dir/gui_groups"
rm -rf "$logs" && mkdir -p "$logs/data_home"
# The toolkit's file selectors note each chosen file among the user's recent
# files: the tests' notes go to the build folder, not to the home folder.
data_home="$(cd "$logs/data_home" && pwd)"
pids=()
group_tmp=()
for ((g = 0; g < groups; ++g)); do
  # The numbers below index the label-filtered list (1-based).
  picks="0,0,0"
  for ((i = g + 1; i <= total; i += groups)); do picks+=",$i"; done
  # Each group's temporary folder of its own: what a test stopped at its
  # time limit could not take away is taken away with it below.
  group_tmp[g]="$(mktemp -d "${TMPDIR:-/tmp}/gui_group_$g.XXXXXX")"
  # Server numbers far apart, so that two groups never race for one.
  env TMPDIR="${group_tmp[g]}" GSETTINGS_BACKEND=memory XDG_DATA_HOME="$data_home" \
    xvfb-run -a -n $((140 + 10 * g)) -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" -L gui -I "$picks" --output-on-failure --timeout 300 --repeat until-pass:2 \
    >"$logs/group_$g.log" 2>&1 &
  pids+=($!)
done
status=0
for g in "${!pids[@]}"; do
  if ! wait "${pids[$g]}"; then
    status=1
    echo "--- gui group $g failed:"
    tail -n 60 "$logs/group_$g.log"
  fi
  if grep -q '\*\*\*Timeout' "$logs/group_$g.log"; then
    echo "--- gui group $g: a test was stopped at its time limit and run again:"
    grep '\*\*\*Timeout' "$logs/group_$g.log"
    rm -rf "${group_tmp[g]}"
  fi
  # Anything else left there stays for the caller to see.
  rmdir "${group_tmp[g]}" 2>/dev/null || true
done
# Every test ran (passed or skipped for want of something it needs):
# the groups' counts add up to the list.
ran=0
for f in "$logs"/group_*.log; do
  n=$(sed -n 's/^.*tests failed out of \([0-9]*\)$/\1/p' "$f" | tail -1)
  ran=$((ran + ${n:-0}))
done
echo "gui tests: $ran of $total run in $groups groups"
((ran == total)) || status=1
exit $status
