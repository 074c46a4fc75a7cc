#!/usr/bin/env bash
# Builds every libFuzzer harness of the tree (<folder>/fuzz/fuzz_<name>.cpp,
# target fuzz_<name>) with clang, ASan and UBSan into build-fuzz (configured by
# scripts/sanitize_build.sh) and runs each for a number of seconds over its
# seed corpus (<folder>/fuzz/corpus/<name>).
# Usage: scripts/fuzz.sh [seconds per harness, default 10] [name ...]
# TAVELOX_FUZZ_BUILD names another build folder (default build-fuzz).
# Exits non-zero when a harness crashes, hangs or runs out of memory, or the
# build fails.
set -u
seconds="${1:-10}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVELOX_FUZZ_BUILD:-$root/build-fuzz}"

# Every harness source names its target and its corpus folder.
declare -A source_of=()
while IFS= read -r src; do
  name="$(basename "$src" .cpp)"
  name="${name#fuzz_}"
  source_of[$name]="$src"
done < <(cd "$root" && git ls-files '*/fuzz/fuzz_*.cpp' | sort)
names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names < <(printf '%s\n' "${!source_of[@]}" | sort)
fi
((${#names[@]})) || { echo "fuzz: no harnesses found"; exit 2; }

bash "$root/scripts/sanitize_build.sh" "$build" || exit 2
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$build" -j "${TAVELOX_JOBS:-$(nproc)}" --target "${targets[@]}" || exit 2

# The harnesses run side by side over the cores (TAVELOX_JOBS, default nproc),
# each single-threaded with its own log; the summary keeps the names' order.
jobs="${TAVELOX_JOBS:-$(nproc)}"
run_one() {
  local n="$1" src folder exe work scratch status
  src="${source_of[$n]:-}"
  [ -n "$src" ] || { echo "no harness $n" >"$build/fuzz_$n.log"; return 1; }
  folder="$(dirname "$(dirname "$src")")"
  exe="$(find "$build/$folder" -maxdepth 1 -type f -name "fuzz_$n" | head -1)"
  work="$build/fuzz-corpus/$n"
  mkdir -p "$work" "$build/fuzz-artifacts/$n"
  # Each harness writes its temporary files in a folder of its own, taken
  # away after the run: libFuzzer ends a harness at its time limit between
  # two inputs, before the harness removes the files of the last one. The
  # folder's name stays short: the readers' messages, which the harnesses
  # check for the file's name, hold 150 characters.
  # What the code under test prints goes nowhere: some readers write a line
  # for each input, gigabytes over a long run. libFuzzer reports on stderr.
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")" || return 1
  TMPDIR="$scratch" "$exe" -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz-artifacts/$n/" -print_final_stats=1 \
    "$work" "$root/$folder/fuzz/corpus/$n" >/dev/null 2>"$build/fuzz_$n.log"
  status=$?
  rm -rf "$scratch"
  return $status
}
declare -A pid_of=()
running=0
for n in "${names[@]}"; do
  if ((running >= jobs)); then wait -n || true; running=$((running - 1)); fi
  run_one "$n" & pid_of[$n]=$!
  running=$((running + 1))
done
status=0
for n in "${names[@]}"; do
  echo "== fuzz_$n for ${seconds}s"
  if ! wait "${pid_of[$n]}"; then
    echo "fuzz: fuzz_$n failed; see $build/fuzz_$n.log and $build/fuzz-artifacts/$n/"
    tail -30 "$build/fuzz_$n.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/fuzz_$n.log" | tail -2
done
exit $status
