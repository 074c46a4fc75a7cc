#!/usr/bin/python3
"""The numpy peer of bench/vellumar_maps_bench (BM_GridBinning): 100 x 256^2
points (uniform in [0, 6.4)^3, counts uniform in [0, 50)) binned into a
64^3 grid of 0.1 steps with numpy.histogramdd (whole-number counts as
weights, and the hits), the means, and the inner holes filled from the six
face neighbours with scipy.ndimage.convolve. Prints the best of three times
in milliseconds; the figure is kept in vellumar_maps_peer_time.txt. Not in CI.
"""
import time
import numpy as np
from scipy import ndimage

n = 100 * 256 * 256
rng = np.random.default_rng(11)
pts = rng.uniform(0.0, 6.4, (n, 3)).astype(np.float32)
cnt = rng.uniform(0.0, 50.0, n).astype(np.float32)
edges = [0.05 + (np.arange(65) - 0.5) * 0.1] * 3
kernel = np.zeros((3, 3, 3))
for d in [(0, 1, 1), (2, 1, 1), (1, 0, 1), (1, 2, 1), (1, 1, 0), (1, 1, 2)]:
    kernel[d] = 1.0 / 6.0
best = None
for _ in range(3):
    t0 = time.perf_counter()
    sums, _ = np.histogramdd(pts, bins=edges, weights=np.trunc(cnt))
    hits, _ = np.histogramdd(pts, bins=edges)
    means = np.where(hits > 0, sums / np.maximum(hits, 1), 0.0)
    conv = ndimage.convolve(means, kernel, mode="constant")
    inner = np.zeros(means.shape, bool)
    inner[1:-1, 1:-1, 1:-1] = True
    grid = np.where(inner & (means < 0.001), conv, means)
    t = (time.perf_counter() - t0) * 1000.0
    best = t if best is None else min(best, t)
print("numpy histogramdd binning of %d points into 64^3 cells: %.0f ms" % (n, best))
