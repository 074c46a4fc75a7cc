#!/usr/bin/env bash
# Runs every test program of a build once more, all its tests in one process
# and in a random order (--gtest_shuffle), so that a test that leans on state
# another test left behind fails here. The programs run side by side over the
# cores (TAVELOX_JOBS, default nproc), each with its own log; a failing
# program's log tail is shown. Usage: scripts/run_shuffled.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
jobs="${TAVELOX_JOBS:-$(nproc)}"
mapfile -t programs < <(ctest --test-dir "$build_dir" --show-only=json-v1 |
  /usr/bin/python3 -c 'import json, sys
seen = []
for t in json.load(sys.stdin)["tests"]:
    # A program that was not built has no command; CTest reports it already.
    exe = t.get("command", [None])[0]
    if exe and exe not in seen:
        seen.append(exe)
print("\n".join(seen))')
results="$build_dir/shuffled_results"
rm -rf "$results" && mkdir -p "$results"
# Each program runs in its own folder, as CTest runs it (files its tests
# write stay in the build, not in the checkout), and writes <log> and a
# status file; the order of the summary is the order of the programs,
# whatever order they finish in.
printf '%s\n' "${programs[@]}" | xargs -d '\n' -P "$jobs" -I{} sh -c '
  exe="$1"; out="$2/$(basename "$exe")"
  if (cd "$(dirname "$exe")" && "$exe" --gtest_shuffle --gtest_brief=1) >"$out.log" 2>&1; then echo 0 >"$out.status"; else echo 1 >"$out.status"; fi
' sh {} "$results"
passed=0
failed=0
for exe in "${programs[@]}"; do
  out="$results/$(basename "$exe")"
  if [ "$(cat "$out.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    echo "shuffled run failed: $exe (see $out.log)"
    tail -20 "$out.log" 2>/dev/null || true
    failed=$((failed + 1))
  fi
done
echo "shuffled: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
