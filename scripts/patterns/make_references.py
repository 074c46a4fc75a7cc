#!/usr/bin/python3
"""Fixtures and reference values of the pattern-file tests.

Run once from the project root: /usr/bin/python3 scripts/patterns/make_references.py
It writes library/patterns/tests/data/patterns/. The references come from
independent Debian packages: xyconv of libxy-bin (reading the fixtures as its
own formats), numpy (interp, polyval) and scipy (CubicSpline, peak_widths).
The versions used are recorded in versions.txt beside the fixtures.
"""
import math
import os
import subprocess

import numpy as np
import scipy
from scipy.interpolate import CubicSpline
from scipy.signal import peak_widths

OUT = os.path.join("library", "patterns", "tests", "data", "patterns")


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="ascii") as f:
        f.write(text)


def xyconv(fmt, name):
    """xylib's reading of a fixture, as columns of numbers."""
    out = os.path.join(OUT, name + ".xyconv.txt")
    subprocess.run(["xyconv", "-t", fmt, os.path.join(OUT, name), out], check=True)


def rows(path, table):
    with open(os.path.join(OUT, path), "w", encoding="ascii") as f:
        for r in table:
            f.write(" ".join("%.9g" % v for v in r) + "\n")


def counts(n, base=120.0, widths=(0.004, 0.01, 0.002)):
    """Deterministic counts: a background, three Gaussian peaks, a ripple."""
    out = []
    for i in range(n):
        t = i / n
        v = base + 40.0 * math.sin(7.0 * t)
        for c, h, w in zip((0.2, 0.5, 0.8), (3000.0, 900.0, 4500.0), widths):
            v += h * math.exp(-0.5 * ((t - c) / w) ** 2)
        out.append(float(round(v)))
    return out


def constant_step():
    y = counts(1801)
    lines = ["! Legend_X: 2theta(degrees)", "# Scattering variable: 2theta", "Constant-step fixture",
             "   10.0   0.05   100.0"]
    for i in range(0, len(y), 10):
        lines.append(" ".join("%d" % v for v in y[i:i + 10]))
    write("dat_constant_step.dat", "\n".join(lines) + "\n")
    xyconv("riet7", "dat_constant_step.dat")


def column_files():
    n = 240
    y = counts(n, 80.0)
    x = [5.0 + 0.02 * i for i in range(n)]
    s = [math.sqrt(v) for v in y]
    head = ["XYDATA", "TITLE Column fixture", "COND: xrays_cw-2theta-  0  - Free format", "FILE: none",
            "TEMP    295.000   300.000",
            "INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn",
            "! Scatt. Var., Profile Intensity, Standard Deviation "]
    body = ["%14.5f%14.5f%14.5f" % (x[i], y[i], s[i]) for i in range(n)]
    write("xysigma_three.xys", "\n".join(head + body) + "\n")
    xyconv("text", "xysigma_three.xys")
    head = ["Free columns with a text header", "measured at the lab",
            "Legend_X: 2theta", "! a comment"]
    body = ["%.4f %.2f %.3f %.2f" % (x[i], y[i], s[i], 0.9 * y[i]) for i in range(n)]
    write("free_columns.txt", "\n".join(head + body) + "\n")
    xyconv("text", "free_columns.txt")


def inter_spline():
    # Steps of about 0.0499, resampled by the reader on exactly 0.05.
    n = 120
    x = np.array([20.0 + 0.0499 * i + 0.0003 * math.sin(i) for i in range(n)], dtype=np.float32).astype(float)
    # Peaks several points wide, as measured patterns are sampled.
    y = np.array(counts(n, 200.0, (0.04, 0.06, 0.03)), dtype=float)
    s = np.sqrt(y) * 1.5
    head = ["XYDATA", "TITLE Resampling fixture", "COND: neutrons_cw-2theta-", "FILE: none", "TEMP   10.0 10.0",
            "INTER   1.0000  1.0000  1 0.05000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn"]
    body = ["%.6f %.3f %.6f" % (x[i], y[i], s[i]) for i in range(n)]
    write("inter_spline.xys", "\n".join(head + body) + "\n")
    # The reader's own view of the file: float values, variances from column 3.
    xf = np.array(["%.6f" % v for v in x], dtype=np.float32).astype(float)
    yf = np.array(["%.3f" % v for v in y], dtype=np.float32).astype(float)
    sf = np.array(["%.6f" % v for v in s], dtype=np.float32).astype(float)
    var = sf * sf
    m = int((xf[-1] - xf[0]) / 0.05 + 1.05)
    # The abscissae as the reader forms them, in single precision.
    grid = (np.float32(xf[0]) + np.arange(m, dtype=np.float32) * np.float32(0.05)).astype(float)
    ys = CubicSpline(xf, yf, bc_type="natural")(grid)
    vs = np.abs(CubicSpline(xf, var, bc_type="natural")(grid))
    rows("inter_spline.ref.txt", zip(grid, ys, vs))


def fwhm():
    # Gaussian peaks on a flat background, sampled on 0.02; widths by
    # peak_widths with the prominence above the background given.
    step = 0.02
    x = np.arange(0.0, 40.0 + step / 2, step)
    bgr = 50.0
    peaks = ((8.0, 1000.0, 0.11), (17.31, 400.0, 0.25), (25.0, 2500.0, 0.05), (33.37, 800.0, 0.4))
    y = np.full_like(x, bgr)
    for c, h, w in peaks:
        y += h * np.exp(-0.5 * ((x - c) / w) ** 2)
    y = y.astype(np.float32).astype(float)
    rows("fwhm_pattern.txt", zip(x, y))
    table = []
    for c, h, w in peaks:
        k = int(np.argmax(np.where(np.abs(x - c) < 3 * w, y, -1)))
        prom = y[k] - bgr
        res = peak_widths(y, [k], rel_height=0.5, prominence_data=(np.array([prom]), np.array([0]),
                                                                    np.array([len(y) - 1])))
        table.append((x[k], y[k], bgr, res[0][0] * step))
    rows("fwhm.ref.txt", table)


def backgrounds():
    # The pattern of the tests: 5 to 30 by 0.5.
    x = np.arange(5.0, 30.0 + 0.25, 0.5)
    pos = [10.0, 12.5, 20.0, 24.0]
    val = [100.0, 130.0, 200.0, 180.0]
    rows("bgr_points.ref.txt", zip(x, np.interp(x, pos, val)))
    c = [50.0, -20.0, 3.5, 0.75]
    p = 17.5
    rows("bgr_polynomial.ref.txt", zip(x, np.polyval(c[::-1], x / p - 1.0)))


def main():
    os.makedirs(OUT, exist_ok=True)
    constant_step()
    column_files()
    inter_spline()
    fwhm()
    backgrounds()
    xyv = subprocess.run(["xyconv", "-v"], capture_output=True, text=True).stdout.strip()
    write("versions.txt", "numpy %s\nscipy %s\nxyconv %s\n" % (np.__version__, scipy.__version__, xyv))


if __name__ == "__main__":
    main()
