#!/usr/bin/python3
"""Reference values of the powder-numor merges, written once into
library/rawdata/tests/data/rawdata/:

merge_kp4_spline.tsv   one KP4 bank (bank 2 of a numor at arm angle 10 deg,
                       shifted by a calibration offset of 0.0625 deg so that
                       the 0.125 deg grid falls between its cells) interpolated
                       by scipy.interpolate.CubicSpline with both end slopes
                       the end chords, bc_type=((1, s0), (1, sn)).
merge_monte_carlo.tsv  Poisson Monte Carlo (2000 replicas, numpy seed 20261228)
                       of two synthetic KP4 numors (bank 3 only) and two
                       synthetic KP1 numors: at every covered grid point the
                       mean and the standard deviation over the replicas of
                       the merged intensity (mean over the covering curves of
                       the counts brought to the common monitor), and the
                       number of covering curves.

The synthetic counts are integer formulas that the tests repeat:
  KP4 cell c, bank b (0-based), numor l: 200 + ((7c^2 + 13b + 5l) mod 97) * 4 + 3c
  KP1 step s, detector j (0-based), numor l: 300 + 50j + ((3s^2 + 7j + 11l) mod 23) * 5
  (the KP1 spline reference uses the bank formula 500 + ((7c^2) mod 97) * 3 + 40c + 11b).
Grid points of the Monte Carlo coincide with the curves' knots, where a
spline takes the knot value, so no spline is needed there.
With 2000 replicas a standard deviation is known to about 1.6 %, which is
why the tests compare standard deviations at 5 %.
Needs python3-numpy and python3-scipy:
    /usr/bin/python3 scripts/rawdata/make_merge_reference.py
"""
import os

import numpy as np
import scipy
from scipy.interpolate import CubicSpline

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "library", "rawdata", "tests", "data", "rawdata")
REPLICAS = 2000
SEED = 20261228


def spline_reference():
    b = 1
    c = np.arange(64)
    x = 10.0 + 15.0 * b + 0.0625 + 0.125 * c
    y = (500 + ((7 * c * c) % 97) * 3 + 40 * c + 11 * b).astype(float)
    s0 = (y[1] - y[0]) / (x[1] - x[0])
    sn = (y[-1] - y[-2]) / (x[-1] - x[-2])
    spl = CubicSpline(x, y, bc_type=((1, s0), (1, sn)))
    grid = 10.0 + 0.125 * np.arange(1024)
    inside = grid[(grid >= x[0]) & (grid <= x[-1])]
    with open(os.path.join(OUT, "merge_kp4_spline.tsv"), "w", newline="\n") as f:
        f.write("# scipy %s CubicSpline, end slopes = end chords; written by "
                "scripts/rawdata/make_merge_reference.py\n" % scipy.__version__)
        f.write("x\ty\n")
        for g in inside:
            f.write("%.6f\t%.9g\n" % (g, spl(g)))


def kp4_counts(l):
    c = np.arange(64)[:, None]
    b = np.arange(9)[None, :]
    return (200 + ((7 * c * c + 13 * b + 5 * l) % 97) * 4 + 3 * c).astype(float)


def kp1_counts(l, steps, dets):
    s = np.arange(steps)[:, None]
    j = np.arange(dets)[None, :]
    return (300 + 50 * j + ((3 * s * s + 7 * j + 11 * l) % 23) * 5).astype(float)


def merged(curves, grid, step, draws):
    """curves: list of (x0, gains per knot, counts per knot replicas x knots)."""
    rows = []
    for g in grid:
        vals = []
        for x0, gain, counts in curves:
            n = counts.shape[1]
            pos = (g - x0) / step
            k = int(round(pos))
            if abs(pos - k) < 1e-9 and 0 <= k < n:
                vals.append(gain[k] * counts[:, k])
        if vals:
            y = np.mean(vals, axis=0)
            rows.append((g, y.mean(), y.std(ddof=1), len(vals)))
    return rows


def monte_carlo():
    rng = np.random.default_rng(SEED)
    out = []
    # KP4: arm angles 10 and 14 deg, monitors 1000 and 2500, bank 3 only
    # (0-based 2); M = the first numor's monitor.
    arms, monitors = (10.0, 14.0), (1000.0, 2500.0)
    curves = []
    for l, (a, m) in enumerate(zip(arms, monitors)):
        lam = kp4_counts(l)[:, 2]
        draws = rng.poisson(lam, size=(REPLICAS, 64)).astype(float)
        curves.append((a + 30.0, np.full(64, monitors[0] / m), draws))
    grid = 10.0 + 0.125 * np.arange(int(round((141.875 - 10.0) / 0.125)) + 1)
    for row in merged(curves, grid, 0.125, REPLICAS):
        out.append(("kp4",) + row)
    # KP1: three detectors 6 deg apart, 30 steps of 0.25 deg, step monitors
    # 1000 + 10 s and 2000 + 7 s; M = the first step's monitor.
    starts = (20.0, 21.5)
    curves = []
    for l, a0 in enumerate(starts):
        s = np.arange(30)
        mon = 1000.0 + 10.0 * s if l == 0 else 2000.0 + 7.0 * s
        lam = kp1_counts(l, 30, 3)
        for j in range(3):
            draws = rng.poisson(lam[:, j], size=(REPLICAS, 30)).astype(float)
            curves.append((a0 - 6.0 * j, 1000.0 / mon, draws))
    grid = 8.0 + 0.25 * np.arange(int(round((28.75 - 8.0) / 0.25)) + 1)
    for row in merged(curves, grid, 0.25, REPLICAS):
        out.append(("kp1",) + row)
    with open(os.path.join(OUT, "merge_monte_carlo.tsv"), "w", newline="\n") as f:
        f.write("# numpy %s Poisson Monte Carlo, %d replicas, seed %d; written by "
                "scripts/rawdata/make_merge_reference.py\n" % (np.__version__, REPLICAS, SEED))
        f.write("method\tx\tmean\tstd\tcurves\n")
        for kind, x, mean, std, k in out:
            f.write("%s\t%.6f\t%.6f\t%.6f\t%d\n" % (kind, x, mean, std, k))


if __name__ == "__main__":
    spline_reference()
    monte_carlo()
