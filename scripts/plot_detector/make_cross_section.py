#!/usr/bin/env python3
"""Reference values of the detector window's cross section: a 16 x 12 test
image and a path of 50 points, interpolated by scipy's RegularGridInterpolator
(linear). Writes plot/views/detector/tests/data/detector/cross_section.tsv:
lines "pixel i j value" of the image (1-based pixels) and "path p x y value".

Also writes cross_section_reciprocal.tsv: two reciprocal-space cuts (one
narrower and lower, one wider than the 16 x 12 detector) on h and k axes of
their own, each with a path of 50 points inside it: lines "grid name ncol
nrow hmin hstep kmin kstep", "cell name i j value" and "path name p x y
value" (scipy 1.10.1, numpy 1.24.2).
"""
import math
import os

import numpy as np
from scipy.interpolate import RegularGridInterpolator

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "plot", "views", "detector", "tests", "data", "detector", "cross_section.tsv")
OUT_RECIPROCAL = os.path.join(os.path.dirname(OUT), "cross_section_reciprocal.tsv")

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


# Reciprocal cuts: name, columns, rows, h minimum and step, k minimum and step
# (steps and path points exact in 32-bit reals).
CUTS = [("narrow", 7, 5, -1.25, 0.5, 0.75, 0.25), ("wide", 20, 9, 2.0, 0.125, -1.5, 0.375)]


def cut_value(i, j):
    return round(8 * (40 * math.exp(-((i - 4.3) ** 2 + (j - 3.1) ** 2) / 6.0) + 0.75 * i - 0.5 * j)) / 8.0


def reciprocal():
    rows = ["# reciprocal-space cross-section reference: scipy.interpolate.RegularGridInterpolator(method='linear')"]
    for name, nc, nr, h0, dh, k0, dk in CUTS:
        hs = h0 + dh * np.arange(nc)
        ks = k0 + dk * np.arange(nr)
        grid = np.array([[cut_value(i, j) for j in range(1, nr + 1)] for i in range(1, nc + 1)])
        f = RegularGridInterpolator((hs, ks), grid, method="linear")
        rows.append("grid\t%s\t%d\t%d\t%.6f\t%.6f\t%.6f\t%.6f" % (name, nc, nr, h0, dh, k0, dk))
        for j in range(1, nr + 1):
            for i in range(1, nc + 1):
                rows.append("cell\t%s\t%d\t%d\t%.6f" % (name, i, j, grid[i - 1, j - 1]))
        # The four corners, then a line across the cut; sixteenths of a step.
        path = [(hs[0], ks[0]), (hs[-1], ks[-1]), (hs[-1], ks[0]), (hs[0], ks[-1])]
        n = 50 - len(path)
        for k in range(n):
            t = k / (n - 1)
            u = round(16 * (0.3 + t * (nc - 1.6))) / 16.0
            v = round(16 * (0.2 + (1 - t) * (nr - 1.4))) / 16.0
            path.append((h0 + u * dh, k0 + v * dk))
        for p, (x, y) in enumerate(path, start=1):
            rows.append("path\t%s\t%d\t%.9g\t%.9g\t%.9g" % (name, p, x, y, float(f([[x, y]])[0])))
    with open(OUT_RECIPROCAL + ".tmp", "w", newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    os.replace(OUT_RECIPROCAL + ".tmp", OUT_RECIPROCAL)


if __name__ == "__main__":
    main()
    reciprocal()
