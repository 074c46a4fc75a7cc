#!/usr/bin/env bash
# Runs every test program of a build once more, all its tests in one process
# and in a random order (--gtest_shuffle), so that a test that leans on state
# another test left behind fails here. Usage: scripts/run_shuffled.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
mapfile -t programs < <(ctest --test-dir "$build_dir" --show-only=json-v1 |
  /usr/bin/python3 -c 'import json, sys
seen = []
for t in json.load(sys.stdin)["tests"]:
    # A program that was not built has no command; CTest reports it already.
    exe = t.get("command", [None])[0]
    if exe and exe not in seen:
        seen.append(exe)
print("\n".join(seen))')
passed=0
failed=0
for exe in "${programs[@]}"; do
  if "$exe" --gtest_shuffle --gtest_brief=1 >"$build_dir/shuffled_$(basename "$exe").log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "shuffled run failed: $exe (see $build_dir/shuffled_$(basename "$exe").log)"
    tail -20 "$build_dir/shuffled_$(basename "$exe").log"
    failed=$((failed + 1))
  fi
done
echo "shuffled: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
