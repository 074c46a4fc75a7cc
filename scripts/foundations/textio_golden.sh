#!/usr/bin/env bash
# Regenerates the golden tables of the formatted-text layer with gfortran:
#   bash scripts/foundations/textio_golden.sh
# Writes library/foundations/tests/data/textio/golden.txt; the first line
# records the compiler version. Positive iostat values are written as 1 (the
# codes are compiler-specific; the tests check only "error or not").
set -euo pipefail
cd "$(dirname "$0")/../.."
out=library/foundations/tests/data/textio/golden.txt
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
gfortran -O0 -o "$tmp/textio_golden" scripts/foundations/textio_golden.f90
{
  echo "# $(gfortran --version | head -n 1)"
  "$tmp/textio_golden"
} > "$out"
echo "wrote $out ($(wc -l < "$out") lines)"
