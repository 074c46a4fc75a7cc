#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the structure-file readers (CIF, SHELX, tvl)
# with clang into build-sio-fuzz and runs each for a number of seconds over its
# seed corpus. Usage: scripts/sio_fuzz.sh [seconds per harness, default 10]
# Exits non-zero when a harness crashes (or the build fails).
set -u
seconds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sio-fuzz"
corpus_root="$root/library/structure_io/fuzz/corpus"

if ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" = "0" ] && command -v apt-get >/dev/null 2>&1; then
    apt-get update -qq && apt-get install -y -qq clang >/dev/null || { echo "sio_fuzz: clang could not be installed"; exit 2; }
  else
    echo "sio_fuzz: clang++ is missing (install clang, or run as root)"; exit 2
  fi
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVELOX_FUZZ=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null || exit 2
cmake --build "$build" --target fuzz_cif fuzz_shelx fuzz_tvl || exit 2

status=0
for h in cif shelx tvl; do
  work="$build/fuzz-corpus/$h"
  mkdir -p "$work" "$build/fuzz-artifacts/$h"
  echo "== fuzz_$h for ${seconds}s"
  if ! "$build/library/structure_io/fuzz_$h" -max_total_time="$seconds" -max_len=16384 -timeout=20 \
      -rss_limit_mb=2048 -artifact_prefix="$build/fuzz-artifacts/$h/" -print_final_stats=1 \
      "$work" "$corpus_root/$h" 2>"$build/fuzz_$h.log"; then
    echo "sio_fuzz: fuzz_$h found a crash; see $build/fuzz_$h.log and $build/fuzz-artifacts/$h/"
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/fuzz_$h.log" | tail -2
done
exit $status
