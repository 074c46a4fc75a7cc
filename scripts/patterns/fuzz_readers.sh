#!/usr/bin/env bash
# Runs the libFuzzer harnesses of the pattern readers under ASan and UBSan,
# each for a number of seconds (default 60), through scripts/fuzz.sh.
# TAVELOX_FUZZ_BUILD names the build folder as for fuzz.sh.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
exec bash "$root/scripts/fuzz.sh" "$seconds" patterns_dat patterns_xysigma patterns_kp2 patterns_nq3 patterns_dmc \
  patterns_kp1 patterns_kp1old patterns_nls
