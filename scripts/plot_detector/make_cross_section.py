#!/usr/bin/env python3
"""Reference values of the detector window's cross section: a 16 x 12 test
image and a path of 50 points, interpolated by scipy's RegularGridInterpolator
(linear). Writes plot/views/detector/tests/data/detector/cross_section.tsv:
lines "pixel i j value" of the image (1-based pixels) and "path p x y value".
"""
import math
import os

import numpy as np
from scipy.interpolate import RegularGridInterpolator

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "plot", "views", "detector", "tests", "data", "detector", "cross_section.tsv")

NX, NY = 16, 12


def image(i, j):
    # values exactly representable as 32-bit reals (multiples of 1/8)
    return round(8 * (10 * math.sin(0.3 * i) + 0.5 * j * j + i * j / 7.0)) / 8.0


def main():
    xs = np.arange(1, NX + 1, dtype=float)
    ys = np.arange(1, NY + 1, dtype=float)
    grid = np.array([[image(i, j) for j in range(1, NY + 1)] for i in range(1, NX + 1)])
    f = RegularGridInterpolator((xs, ys), grid, method="linear")
    path = [(12.25, 7.5), (13.0, 8.0), (1.0, 1.0), (16.0, 12.0)]
    n = 50 - len(path)
    for k in range(n):
        t = k / (n - 1)
        # quarter-multiples, exact in 32-bit reals
        path.append((round(4 * (1.3 + t * 14.3)) / 4.0, round(4 * (2.2 + t * 8.9)) / 4.0))
    rows = ["# cross-section reference: scipy.interpolate.RegularGridInterpolator(method='linear')"]
    for j in range(1, NY + 1):
        for i in range(1, NX + 1):
            rows.append("pixel\t%d\t%d\t%.6f" % (i, j, grid[i - 1, j - 1]))
    for p, (x, y) in enumerate(path, start=1):
        rows.append("path\t%d\t%.4f\t%.4f\t%.9g" % (p, x, y, float(f([[x, y]])[0])))
    with open(OUT + ".tmp", "w", newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    os.replace(OUT + ".tmp", OUT)


if __name__ == "__main__":
    main()
