#!/usr/bin/python3
# Per-shell reflection counts of cctbx miller.build_set (Debian python3-cctbx)
# for P 21 3 (12 operators, no inversion; Friedel mates kept apart) with
# a = 10 A: the observed mean step between consecutive reflections in Q
# shells of width 0.4 1/A, the reference of the analysis' expected step
# Delta = 2 pi^2 Nsym / (V Q^2). Writes refine/analysis/tests/data/analysis/delta_shells.tsv.
import math
import os
import subprocess
from cctbx import crystal, miller

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "analysis", "tests", "data", "analysis")


def cctbx_version():
    """The Debian package's upstream version (e.g. 2022.9), as the header records it."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"], capture_output=True, text=True)
    return out.stdout.strip().split("+")[0] or "unknown"


def main():
    cs = crystal.symmetry(unit_cell=(10, 10, 10, 90, 90, 90), space_group_symbol="P 21 3")
    ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=True, d_min=0.8)
    q = [2.0 * math.pi / d for d in ms.d_spacings().data()]
    lam = 1.54
    with open(os.path.join(OUT, "delta_shells.tsv"), "w") as f:
        f.write("# cctbx miller.build_set, P 21 3, a = 10 A, anomalous_flag=True, d_min 0.8;"
                " scripts/analysis/analysis_delta_reference.py python3-cctbx %s\n" % cctbx_version())
        f.write("Q\ttwotheta\tcount\tstep\n")
        for qc in (4.0, 5.0, 6.0, 6.5):
            lo, hi = qc - 0.2, qc + 0.2
            count = sum(1 for v in q if lo <= v < hi)
            tt = 2.0 * math.degrees(math.asin(qc * lam / (4.0 * math.pi)))
            f.write("%.6f\t%.6f\t%d\t%.8f\n" % (qc, tt, count, (hi - lo) / count))


if __name__ == "__main__":
    main()
