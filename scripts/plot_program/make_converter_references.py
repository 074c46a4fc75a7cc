#!/usr/bin/python3
"""Reference values of the plotting program's x-space converters.

Writes plot/views/tests/data/views/converter_references.tsv: d-spacings of
2theta values by Bragg's law in double precision (numpy) and d-spacings of times of flight as the positive
root of dtt2 d^2 + dtt1 d - T = 0 that numpy.roots gives (the one nearest
T/dtt1). Run once; the tests read the file.
"""
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "plot", "views", "tests", "data", "views", "converter_references.tsv")


def d_of_two_theta(two_theta, lam):
    return lam / (2.0 * np.sin(np.radians(two_theta / 2.0)))


def d_of_tof(t, dtt1, dtt2):
    if dtt2 == 0.0:
        return t / dtt1
    roots = np.roots([dtt2, dtt1, -t])
    real = [r.real for r in roots if abs(r.imag) < 1e-12 and r.real > 0]
    return min(real, key=lambda r: abs(r - t / dtt1))


def main():
    lines = ["# kind\tvalue\tparameter1\tparameter2\texpected (written by scripts/plot_program/make_converter_references.py)"]
    lam = 1.5406
    for tt in (10.0, 17.7246, 30.0, 45.5, 90.0, 120.0, 150.0):
        lines.append("2theta\t%.6f\t%.6f\t0\t%.9f" % (tt, lam, d_of_two_theta(tt, lam)))
    for dtt1 in (5000.0, 7412.3, 10000.0):
        for dtt2 in (-10.0, -2.1, 0.0, 2.1, 10.0):
            for t in (5000.0, 20040.0, 50000.0):
                lines.append("tof\t%.4f\t%.4f\t%.4f\t%.9f" % (t, dtt1, dtt2, d_of_tof(t, dtt1, dtt2)))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
