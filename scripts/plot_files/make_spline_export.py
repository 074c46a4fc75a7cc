#!/usr/bin/python3
"""Reference values of the free-format export's resampling: the cubic spline
through (x, y) with the end chords as end slopes (scipy CubicSpline, first
derivatives clamped), evaluated on the constant step from x[0] to x[-1].
Writes plot/shell/tests/data/files/spline_export.tsv: lines "x y" of the
points, a line "--", then one resampled value a line."""
import os
import numpy as np
from scipy.interpolate import CubicSpline

n = 41
i = np.arange(n)
x = (10.0 + 0.05 * i + 0.012 * np.sin(1.7 * i)).astype(np.float32)
y = (200.0 + 80.0 * np.sin(0.31 * i) + 900.0 * np.exp(-((i - 17.0) / 2.5) ** 2)).astype(np.float32)
xd, yd = x.astype(np.float64), y.astype(np.float64)
s0 = (yd[1] - yd[0]) / (xd[1] - xd[0])
sn = (yd[-1] - yd[-2]) / (xd[-1] - xd[-2])
cs = CubicSpline(xd, yd, bc_type=((1, s0), (1, sn)))
step = np.float32((x[-1] - x[0]) / np.float32(n - 1))
at = x[0].astype(np.float64) + np.arange(n) * np.float64(step)
values = cs(at)
out = os.path.join(os.path.dirname(__file__), "..", "..", "plot", "shell", "tests", "data", "files", "spline_export.tsv")
with open(out, "w") as f:
    for a, b in zip(x, y):
        f.write("%.9g %.9g\n" % (a, b))
    f.write("--\n")
    for v in values:
        f.write("%.9g\n" % v)
