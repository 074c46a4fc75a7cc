#!/usr/bin/python3
"""Reference values of the detector window's reciprocal-space grid.

Writes plot/views/detector/tests/data/detector/map_binning.txt: a grid of
three axes, a set of (h, k, l, count) points, the mean counts of every cell
computed with numpy.histogramdd (whole-number counts as weights over the
hits), and the grid after the holes are filled from the six face neighbours
with scipy.ndimage.convolve. Run once; the tests read the committed file.
"""
import os
import numpy as np
from scipy import ndimage

rng = np.random.default_rng(20261228)
axes = [(-1.25, 0.5, 7), (0.75, 0.25, 6), (2.0, 0.4, 5)]  # min, step, cells

points = []
for l in range(axes[2][2]):
    for k in range(axes[1][2]):
        for h in range(axes[0][2]):
            inner = 0 < h < axes[0][2] - 1 and 0 < k < axes[1][2] - 1 and 0 < l < axes[2][2] - 1
            if rng.random() < (0.35 if inner else 0.2):
                continue  # a hole
            for _ in range(int(rng.integers(1, 5))):
                jit = rng.uniform(-0.45, 0.45, 3)
                cnt = float(np.round(rng.uniform(-3.0, 40.0), 1))
                points.append([axes[0][0] + (h + jit[0]) * axes[0][1],
                               axes[1][0] + (k + jit[1]) * axes[1][1],
                               axes[2][0] + (l + jit[2]) * axes[2][1], cnt])
# Points off the grid: below the first half step and beyond the last.
points.append([axes[0][0] - 0.6 * axes[0][1], axes[1][0], axes[2][0], 1000.0])
points.append([axes[0][0], axes[1][0] + (axes[1][2] - 0.4) * axes[1][1], axes[2][0], 1000.0])
pts = np.array(points, dtype=np.float32).astype(np.float64)

edges = [a[0] + (np.arange(a[2] + 1) - 0.5) * a[1] for a in axes]
w = np.trunc(pts[:, 3])
sums, _ = np.histogramdd(pts[:, :3], bins=edges, weights=w)
hits, _ = np.histogramdd(pts[:, :3], bins=edges)
means = np.where(hits > 0, sums / np.maximum(hits, 1), 0.0)

kernel = np.zeros((3, 3, 3))
for d in [(0, 1, 1), (2, 1, 1), (1, 0, 1), (1, 2, 1), (1, 1, 0), (1, 1, 2)]:
    kernel[d] = 1.0 / 6.0
conv = ndimage.convolve(means, kernel, mode="constant", cval=0.0)
inner = np.zeros(means.shape, bool)
inner[1:-1, 1:-1, 1:-1] = True
filled = np.where(inner & (means < 0.001), conv, means)

out = os.path.join(os.path.dirname(__file__), "../../plot/views/detector/tests/data/detector/map_binning.txt")
with open(out, "w") as f:
    f.write("# axes: min step cells (h, k, l)\n")
    for a in axes:
        f.write("%.6f %.6f %d\n" % a)
    f.write("# points: h k l count\n%d\n" % len(pts))
    for p in points:
        f.write("%.7f %.7f %.7f %.1f\n" % tuple(p))
    f.write("# means, h fastest, then k, then l\n")
    f.write(" ".join("%.9g" % v for v in means.transpose(2, 1, 0).ravel()) + "\n")
    f.write("# filled\n")
    f.write(" ".join("%.9g" % v for v in filled.transpose(2, 1, 0).ravel()) + "\n")
print("wrote", out, len(pts), "points")
