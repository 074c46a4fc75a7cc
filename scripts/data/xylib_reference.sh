#!/usr/bin/env bash
# Reference points of the instrument-format fixtures of refine/data as read by
# Debian's xylib tools (package libxy-bin, `xyconv`): each fixture F gets
# F.xylib beside it, xyconv's output with a first line naming the package
# version. The bank-format fixture has no xylib reader (xylib 1.6 reads no
# such files): scripts/data/bank_reference.py makes its reference instead.
# Run: bash scripts/data/xylib_reference.sh   (needs: apt-get install libxy-bin)
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$root/refine/data/tests/data/data"
command -v xyconv >/dev/null || { echo "xyconv missing: apt-get install libxy-bin"; exit 2; }
version="$(dpkg-query -W -f='${Version}' libxy-bin 2>/dev/null || echo unknown)"
for f in xylib_counts.uxd xylib_2thetacps.uxd xylib_scans.xrdml xylib_scan.udf xylib_scan.csv; do
  tmp="$dir/$f.xylib.tmp"
  {
    echo "# reference of $f: xyconv $(xyconv -v | head -1) (Debian libxy-bin $version), scripts/data/xylib_reference.sh"
    xyconv "$dir/$f" -
  } > "$tmp"
  mv "$tmp" "$dir/$f.xylib"
done
