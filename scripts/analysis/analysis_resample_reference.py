#!/usr/bin/python3
# numpy.interp of an irregular ascending curve onto even grids, the reference
# of Resample_On_Grid. Run once with Debian's python3-numpy 1.24.2; writes
# refine/analysis/tests/data/analysis/resample.tsv (case, kind, index, value).
import os
import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "analysis", "tests", "data", "analysis")


def main():
    rng = np.random.default_rng(45)
    rows = []
    cases = [
        # (N, M, grid from, grid to): inside, the whole range, a grid denser than the data, a sparser one
        (40, 40, 0.2, 0.9),
        (25, 60, None, None),
        (60, 17, 0.05, 0.95),
    ]
    for c, (n, m, lo, hi) in enumerate(cases):
        x = np.sort(rng.uniform(0.0, 1.0, n)).astype(np.float32)
        y = (100.0 * np.sin(7.0 * x) + rng.normal(0.0, 3.0, n)).astype(np.float32)
        x0 = np.float32(x[0] if lo is None else lo)
        x1 = np.float32(x[-1] if hi is None else hi)
        step = np.float32((x1 - x0) / np.float32(m - 1))
        grid = np.array([np.float32(x0 + np.float32(j) * step) for j in range(m)], dtype=np.float32)
        grid = np.minimum(grid, x[-1])  # numpy clamps too; keep the comparison on the data's range
        t = np.interp(grid.astype(np.float64), x.astype(np.float64), y.astype(np.float64))
        rows.append((c, "grid", 0, "%.9g" % x0))
        rows.append((c, "grid", 1, "%.9g" % step))
        rows.append((c, "grid", 2, "%d" % m))
        for i in range(n):
            rows.append((c, "x", i, "%.9g" % x[i]))
            rows.append((c, "y", i, "%.9g" % y[i]))
        for j in range(m):
            rows.append((c, "t", j, "%.9g" % t[j]))
    with open(os.path.join(OUT, "resample.tsv"), "w") as f:
        f.write("# numpy %s (Debian) numpy.interp, scripts/analysis/analysis_resample_reference.py\n" % np.__version__)
        f.write("case\tkind\tindex\tvalue\n")
        for r in rows:
            f.write("%d\t%s\t%d\t%s\n" % r)


if __name__ == "__main__":
    main()
