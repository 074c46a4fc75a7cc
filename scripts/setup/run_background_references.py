#!/usr/bin/python3
"""Reference backgrounds of every model for the run set-up tests.

Writes refine/setup/tests/data/setup/run_backgrounds/{models,points}.tsv with
numpy.polynomial.chebyshev.chebval, numpy.interp, scipy CubicSpline
(bc_type='natural') and numpy.sinc. Generated once with Debian's
python3-numpy 1.24.2 and python3-scipy 1.10.1; run from the repository root.
"""
import numpy as np
from numpy.polynomial import chebyshev
from scipy.interpolate import CubicSpline

OUT = "refine/setup/tests/data/setup/run_backgrounds/"
f32 = np.float32


def fl(v):
    return [float(f32(x)) for x in v]


models = []  # name, nba, sign, uni, lambda, thmin, thmax, bkpos, dtt1, positions, coefs(24)
points = []  # name, x, background


def add(name, nba, sign, uni, lam, thmin, thmax, bkpos, dtt1, pos, coef, xs, ys):
    c = list(coef) + [0.0] * (24 - len(coef))
    models.append((name, nba, sign, uni, lam, thmin, thmax, bkpos, dtt1, pos, c))
    for x, y in zip(xs, ys):
        points.append((name, x, y))


rng = np.random.default_rng(20261227)

# Chebyshev, 24 terms, with abscissae outside the range clamped to +-1.
c = fl(rng.uniform(-50, 50, 24)); c[0] = float(f32(400.0))
thmin, thmax = 10.0, 100.0
xs = fl(np.concatenate([[5.0, 10.0], np.linspace(10.5, 99.5, 15), [100.0, 104.0]]))
t = np.clip((np.array(xs, dtype=float) - (thmin + thmax) / 2) / ((thmax - thmin) / 2), -1, 1)
add("chebyshev", 5, -1, 0, 1.5406, thmin, thmax, 0.0, 0.0, [], c, xs, chebyshev.chebval(t, np.array(c, dtype=float)))

# Linear interpolation between 5 points, extended to Thmax with the last height.
pos = fl([15.0, 30.0, 47.5, 60.0, 85.0]); h = fl([210.0, 180.0, 195.5, 160.0, 140.25])
xs = fl(np.arange(10.0, 100.01, 2.5))
add("linear", 5, 1, 0, 1.5406, 10.0, 100.0, 0.0, 0.0, pos, h, xs,
    np.interp(np.array(xs, dtype=float), np.array(pos + [100.0], dtype=float), np.array(h + [h[-1]], dtype=float)))

# Natural cubic spline through 6 points and the extension point at Thmax.
pos = fl([12.0, 25.0, 40.0, 55.0, 70.0, 90.0]); h = fl([300.0, 250.0, 270.0, 220.0, 235.0, 190.0])
spl = CubicSpline(np.array(pos + [100.0], dtype=float), np.array(h + [h[-1]], dtype=float), bc_type="natural")
xs = fl(np.arange(13.0, 100.01, 3.0))
add("spline", 6, -1, 0, 1.5406, 10.0, 100.0, 0.0, 0.0, pos, h, xs, spl(np.array(xs, dtype=float)))

# Polynomial with inverse powers and six Debye-like terms (one at r = 0) on 2theta.
lam, bkpos = 1.5406, 50.0
c = [0.0] * 24
c[0:6] = fl([120.0, -15.0, 8.0, -2.0, 0.5, 0.1])
c[9:12] = fl([300.0, -900.0, 4000.0])
c[12:18] = fl([25.0, -10.0, 6.0, 4.0, -3.0, 7.0])
c[18:24] = fl([2.35, 3.1, 4.05, 5.5, 6.2, 0.0])
xs = fl(np.linspace(8.0, 120.0, 15))
x = np.array(xs, dtype=float)
tt = x / bkpos - 1
y = sum(c[m] * tt ** m for m in range(9)) + c[9] / x + c[10] / x ** 2 + c[11] / x ** 3
q = 4 * np.pi * np.sin(np.radians(x / 2)) / lam
for k in range(6):
    y = y + c[12 + k] * np.sinc(q * c[18 + k] / np.pi)
add("debye", 1, -1, 0, lam, 8.0, 120.0, bkpos, 0.0, [], c, xs, y)

# The same Debye terms on time of flight: Q = 2 pi Dtt1 / x.
dtt1 = 7000.0
xs = fl(np.linspace(2000.0, 20000.0, 10))
x = np.array(xs, dtype=float)
tt = x / 10000.0 - 1
y = sum(c[m] * tt ** m for m in range(9)) + c[9] / x + c[10] / x ** 2 + c[11] / x ** 3
q = 2 * np.pi * dtt1 / x
for k in range(6):
    y = y + c[12 + k] * np.sinc(q * c[18 + k] / np.pi)
add("debye_tof", 1, -1, 1, 0.0, 2000.0, 20000.0, 10000.0, dtt1, [], c, xs, y)

# Cosine Fourier series (18 terms) in degrees, on 2theta and on time of flight.
c = fl(rng.uniform(-20, 20, 18)); c[0] = float(f32(150.0))
for name, uni, thmin, thmax in (("cosine", 0, 5.0, 150.0), ("cosine_tof", 1, 1000.0, 30000.0)):
    xs = fl(np.linspace(thmin, thmax, 13))
    f = 180.0 / thmax if uni == 1 else 1.0
    x = np.array(xs, dtype=float)
    y = c[0] + sum(c[m] * np.cos(np.radians(m * f * x)) for m in range(1, 18))
    add(name, 4, -1, uni, 1.5406, thmin, thmax, 0.0, 0.0, [], c, xs, y)

with open(OUT + "models.tsv", "w") as out:
    out.write("# Background models of the run set-up tests; scripts/setup/run_background_references.py\n")
    out.write("# numpy 1.24.2, scipy 1.10.1 (Debian bookworm)\n")
    out.write("case\tnba\tsign\tuni\tlambda\tthmin\tthmax\tbkpos\tdtt1\tpositions\tcoefficients\n")
    for m in models:
        out.write("\t".join([m[0]] + [repr(v) for v in m[1:9]] + [",".join(repr(v) for v in m[9]),
                                                                 ",".join(repr(v) for v in m[10])]) + "\n")
with open(OUT + "points.tsv", "w") as out:
    out.write("# Reference background at each point; scripts/setup/run_background_references.py\n")
    out.write("case\tx\tbackground\n")
    for name, x, y in points:
        out.write(f"{name}\t{x!r}\t{float(y)!r}\n")
