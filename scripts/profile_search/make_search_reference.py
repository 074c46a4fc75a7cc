#!/usr/bin/python3
"""Reference values of the automatic profile search, generated once.

Writes plot/profile_tools/search/tests/data/search_reference.txt:
  - "spline": knots of a test curve and the values of the cubic spline with
    secant end slopes (scipy.interpolate.CubicSpline) at half the mean step;
  - "gauss": noise-free Gaussians on a sloping background for a table of
    widths, spacings and steps, with the centres scipy.signal.find_peaks
    reports at the matching prominence (as sample abscissae);
  - "wave": the K-alpha pairs of copper, molybdenum and cobalt from
    pymatgen.analysis.diffraction.xrd.WAVELENGTHS.
"""
import os

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import find_peaks
from pymatgen.analysis.diffraction.xrd import WAVELENGTHS

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "plot", "profile_tools", "search", "tests", "data", "search_reference.txt")


def pattern(step, npts, fwhm, centres, heights):
    x = (10.0 + step * np.arange(npts)).astype(np.float32)
    xd = x.astype(np.float64)
    y = 50.0 + 2.0 * (xd - 10.0)
    sig = fwhm / (2.0 * np.sqrt(2.0 * np.log(2.0)))
    for c, h in zip(centres, heights):
        y += h * np.exp(-0.5 * ((xd - c) / sig) ** 2)
    return x, y.astype(np.float32)


def main():
    lines = []
    # Spline resampling: an uneven curve on uneven knots.
    xk = np.array([0.0, 0.3, 0.7, 1.2, 1.5, 2.1, 2.6, 3.0, 3.8, 4.0], dtype=np.float32)
    yk = np.array([1.0, 2.5, 2.0, 4.0, 3.5, 1.0, 0.5, 2.0, 3.0, 2.2], dtype=np.float32)
    xd, yd = xk.astype(np.float64), yk.astype(np.float64)
    s0 = (yd[1] - yd[0]) / (xd[1] - xd[0])
    sn = (yd[-1] - yd[-2]) / (xd[-1] - xd[-2])
    cs = CubicSpline(xd, yd, bc_type=((1, s0), (1, sn)))
    n = len(xk)
    h = np.float32(0.5) * (xk[-1] - xk[0]) / np.float32(n - 1)
    xs = [np.float32(k) * h + xk[0] for k in range(2 * n - 2)] + [xk[-1]]
    lines.append("spline %d" % n)
    lines += ["%.9g %.9g" % (a, b) for a, b in zip(xk, yk)]
    lines.append("resampled %d" % len(xs))
    lines += ["%.9g %.9g" % (float(a), float(cs(float(a)))) for a in xs]

    # Gaussians: step, points, FWHM, spacing (in FWHM), first centre offset.
    cases = [
        ("fine_narrow", 0.01, 3000, 0.08, 6.0),
        ("fine_wide", 0.01, 4000, 0.30, 4.0),
        ("medium", 0.02, 2500, 0.20, 5.0),
        ("coarse", 0.05, 2000, 0.50, 3.0),
        ("close_pairs", 0.01, 3000, 0.10, 2.5),
    ]
    for name, step, npts, fwhm, spacing in cases:
        span = step * (npts - 1)
        first = 10.0 + 0.1 * span + 0.37 * step
        centres = []
        c = first
        while c < 10.0 + 0.9 * span:
            centres.append(c)
            c += spacing * fwhm
        heights = [1000.0 / (1 + (i % 4)) for i in range(len(centres))]
        x, y = pattern(step, npts, fwhm, centres, heights)
        prom = 0.02 * (max(heights))
        idx, _ = find_peaks(y.astype(np.float64), prominence=prom)
        lines.append("gauss %s %.9g %d %.9g %d" % (name, step, npts, fwhm, len(centres)))
        lines += ["%.9g %.9g" % (c, hh) for c, hh in zip(centres, heights)]
        lines.append("find_peaks %d" % len(idx))
        lines += ["%.9g" % float(x[i]) for i in idx]

    for el in ("Cu", "Mo", "Co"):
        a1, a2 = WAVELENGTHS[el + "Ka1"], WAVELENGTHS[el + "Ka2"]
        lines.append("wave %s %.6f %.6f %.6f" % (el, a1, a2, a2 / a1))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
