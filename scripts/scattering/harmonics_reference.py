#!/usr/bin/env python3
"""Reference values for the tests of the harmonics module: associated Legendre
functions (scipy.special.lpmv), real spherical harmonics built from
scipy.special.sph_harm, cubic harmonics as the same combinations, density
normalisation factors by quadrature of |P_l^m|, spherical Bessel functions with
derivatives (scipy.special.spherical_jn) and Slater radial integrals by
numerical quadrature (scipy.integrate.quad) and, for n = l - 1, the closed form
with scipy.special.factorial.

Run once with /usr/bin/python3 (Debian python3-scipy, python3-numpy) from the
repository root; the output goes to library/scattering/tests/data/harmonics/."""
import math
import os

import numpy as np
import scipy
from numpy.polynomial import legendre
from scipy.integrate import quad
from scipy.special import factorial, lpmv, sph_harm, spherical_jn

OUT = 'library/scattering/tests/data/harmonics'
HEADER = '# scipy %s, numpy %s (Debian python3-scipy, python3-numpy, /usr/bin/python3)\n' % (
    scipy.__version__, np.__version__)


def f32(v):
    return float(np.float32(v))


def real_y(l, m, p, theta, phi):
    """y(l, m, +/-) with the Condon-Shortley phase, unit integral of y^2."""
    y = sph_harm(m, l, phi, theta)  # scipy: (order, degree, azimuth, polar)
    if m == 0:
        return y.real if p > 0 else 0.0
    return math.sqrt(2.0) * (y.real if p > 0 else y.imag)


def angles_of(v):
    v = np.asarray(v, dtype=float)
    v = v / np.linalg.norm(v)
    return math.acos(max(-1.0, min(1.0, v[2]))), math.atan2(v[1], v[0])


# Directions as single-precision components (what the tests pass), then the
# reference taken from exactly those components.
RAW_DIRECTIONS = [
    (0.0, 0.0, 1.0), (0.0, 0.0, -1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0),
    (0.3, -0.5, 0.8), (-0.7, 0.2, -0.4), (1.0, 1.0, 1.0), (0.1, 0.9, -0.05),
    (-2.0, -1.0, 3.0), (0.003, 0.002, 0.9),  # the last is 0.23 degrees from the pole
]
DIRECTIONS = [tuple(f32(c) for c in v) for v in RAW_DIRECTIONS]

POLAR = [(0.0, 0.0), (180.0, 45.0), (90.0, 0.0), (37.5, 123.0), (121.0, -75.0), (63.0, 300.0), (0.2, 77.0)]

CUBIC = {
    (0, 0): [(0, 1.0, 1)],
    (3, 0): [(2, 1.0, -1)],
    (4, 0): [(0, 0.7637626, 1), (4, 0.6454972, 1)],
    (6, 1): [(0, 0.35355338, 1), (4, -0.9354144, 1)],
    (6, 2): [(2, 0.8291562, 1), (6, -0.559017, 1)],
    (7, 0): [(2, 0.7359801, -1), (6, 0.6770032, -1)],
    (8, 0): [(0, 0.7180703, 1), (4, 0.3818813, 1), (8, 0.5818433, 1)],
    (9, 1): [(2, 0.4330127, -1), (6, -0.9013878, -1)],
    (9, 2): [(4, 0.8416254, -1), (8, -0.5400617, -1)],
    (10, 1): [(0, 0.41142535, 1), (4, -0.586302, 1), (8, -0.6978389, 1)],
    (10, 2): [(2, 0.8020157, 1), (6, 0.15728822, 1), (10, -0.5762215, 1)],
    (12, 1): [(0, 0.69550264, 1), (4, 0.31412554, 1), (8, 0.34844953, 1), (12, 0.54422796, 1)],
    (12, 2): [(4, 0.5589794, 1), (8, -0.8062675, 1), (12, 0.193584, 1)],
    (14, 0): [(0, 0.44009644, 1), (4, -0.45768183, 1), (8, -0.4911323, 1), (12, -0.59634846, 1)],
    (16, 1): [(0, 0.6813617, 1), (4, 0.275868, 1), (8, 0.29048988, 1), (12, 0.32756975, 1), (16, 0.5176454, 1)],
    (16, 2): [(4, 0.6370482, 1), (8, -0.32999033, 1), (12, -0.64798075, 1), (16, 0.25572816, 1)],
    (18, 1): [(0, 0.45791513, 1), (4, -0.38645598, 1), (8, -0.40209463, 1), (12, -0.43746594, 1),
              (16, -0.5365715, 1)],
    (18, 2): [(4, 0.1487275, 1), (8, -0.63774604, 1), (12, 0.72334164, 1), (16, -0.21894515, 1)],
    (20, 1): [(0, 0.671415, 1), (4, 0.2498262, 1), (8, 0.25782847, 1), (12, 0.27469334, 1),
              (16, 0.31248918, 1), (20, 0.49719957, 1)],
    (20, 2): [(4, 0.6629954, 1), (8, -0.11295259, 1), (12, -0.4273844, 1), (16, -0.5281043, 1),
              (20, 0.29347435, 1)],
}


def write_angular():
    with open(os.path.join(OUT, 'angular_reference.txt'), 'w') as f:
        f.write('# Angular functions from scipy.special.lpmv and sph_harm\n' + HEADER)
        f.write('# P l m x value scale   (scale = L2 norm of P_l^m on [-1, 1])\n')
        f.write('# Y l m p vx vy vz value\n# YP l m p theta_deg phi_deg value\n')
        f.write('# K l j vx vy vz value   (j = 0 where l has one cubic harmonic)\n')
        xs = [f32(t) for t in (-1.0, -0.93, -0.5, -0.123, 0.0, 0.31, 0.77, 0.999, 1.0)]
        for l in range(0, 21):
            for m in range(0, l + 1):
                scale = math.sqrt(2.0 * math.factorial(l + m) / ((2 * l + 1) * math.factorial(l - m)))
                for x in xs:
                    f.write('P %d %d %.9g %.17g %.17g\n' % (l, m, x, lpmv(m, l, x), scale))
        for l in range(0, 21):
            for m in range(0, l + 1):
                for p in ((1, -1) if m > 0 else (1,)):
                    for v in DIRECTIONS:
                        th, ph = angles_of(v)
                        f.write('Y %d %d %d %.9g %.9g %.9g %.17g\n' % (l, m, p, v[0], v[1], v[2],
                                                                      real_y(l, m, p, th, ph)))
                    for th, ph in POLAR:
                        val = real_y(l, m, p, math.radians(f32(th)), math.radians(f32(ph)))
                        f.write('YP %d %d %d %.9g %.9g %.17g\n' % (l, m, p, th, ph, val))
        for (l, j), terms in CUBIC.items():
            for v in DIRECTIONS:
                th, ph = angles_of(v)
                val = sum(c * real_y(l, m, p, th, ph) for m, c, p in terms)
                f.write('K %d %d %.9g %.9g %.9g %.17g\n' % (l, j, v[0], v[1], v[2], val))


def abs_legendre_integral(l, m):
    """Integral of |P_l^m| over [-1, 1], split at the roots of P_l^m."""
    c = np.zeros(l + 1)
    c[l] = 1.0
    d = legendre.legder(c, m) if m > 0 else c
    roots = np.sort(np.real(legendre.legroots(d))) if len(d) > 1 else np.array([])
    pts = [-1.0] + [float(t) for t in roots if -1.0 < t < 1.0] + [1.0]
    total = 0.0
    for a, b in zip(pts[:-1], pts[1:]):
        v, _ = quad(lambda t: abs(lpmv(m, l, t)), a, b, epsabs=0.0, epsrel=1e-13, limit=200)
        total += v
    return total


def write_density():
    with open(os.path.join(OUT, 'density_factors.txt'), 'w') as f:
        f.write('# D(l, m) = (2 - delta_l0) / integral of |y(l, m, +/-)| over the sphere, by quadrature\n')
        f.write('# (the integral of |cos m phi| and |sin m phi| over 2 pi is 4 for m > 0)\n' + HEADER)
        f.write('# D l m factor\n')
        for l in range(0, 11):
            for m in range(0, l + 1):
                norm = math.sqrt((2 * l + 1) / (4 * math.pi)) if m == 0 else math.sqrt(
                    (2 * l + 1) * math.factorial(l - m) / (2 * math.pi * math.factorial(l + m)))
                phi_part = 2 * math.pi if m == 0 else 4.0
                d = (2.0 - (l == 0)) / (norm * phi_part * abs_legendre_integral(l, m))
                f.write('D %d %d %.12g\n' % (l, m, d))


def write_bessel():
    xs = [1e-20, 1e-12, 1e-6, 1e-3, 0.05, 0.5, 1.0, 2.5, 7.3, 15.0, 33.3, 100.0, 250.0, -3.7]
    with open(os.path.join(OUT, 'bessel_reference.txt'), 'w') as f:
        f.write('# Spherical Bessel functions from scipy.special.spherical_jn\n' + HEADER)
        f.write('# J n x j_n(x) j_n\'(x)   (values below 1e-280 are left out)\n')
        for x in xs:
            for n in range(0, 61):
                # scipy gives nan for x < 0: j_n(-x) = (-1)^n j_n(x), j_n'(-x) = (-1)^(n+1) j_n'(x).
                sign = -1.0 if (x < 0 and n % 2 == 1) else 1.0
                v = sign * spherical_jn(n, abs(x))
                d = (-sign if x < 0 else sign) * spherical_jn(n, abs(x), derivative=True)
                if abs(v) < 1e-280 or abs(d) < 1e-280:
                    continue
                f.write('J %d %.17g %.17g %.17g\n' % (n, x, v, d))


def slater_quad(n, l, zeta, k):
    """The integral, the integral of the absolute integrand and quad's error estimate."""
    top = (4.0 * (n + 2) + 80.0) / zeta
    if k == 0.0:
        g = lambda r: r ** (n + 2) * math.exp(-zeta * r) * (1.0 if l == 0 else 0.0)
        v, e = quad(g, 0.0, top, epsabs=0.0, epsrel=1e-12, limit=400)
        return v, abs(v), e
    g = lambda r: r ** (n + 2) * math.exp(-zeta * r) * spherical_jn(l, k * r)
    # Split at every half period so that quad never straddles many oscillations.
    pts = np.append(np.arange(0.0, top, math.pi / k), top)
    total = size = err = 0.0
    for a, b in zip(pts[:-1], pts[1:]):
        v, e = quad(g, a, b, epsabs=0.0, epsrel=1e-13, limit=200)
        total += v
        size += abs(v)
        err += e
    return total, size, err


def write_slater():
    with open(os.path.join(OUT, 'slater_reference.txt'), 'w') as f:
        f.write('# Integral over r of r^(n+2) exp(-zeta r) j_l(k r), by scipy.integrate.quad\n')
        f.write('# and (C rows) the closed form l! (2k)^l / (k^2 + zeta^2)^(l+1) for n = l - 1 with\n')
        f.write('# scipy.special.factorial\n' + HEADER)
        f.write('# (cases whose lobes cancel to fewer than 6 digits left out)\n# S n l zeta k value\n# C n l zeta k value\n')
        cases = []
        for l in range(0, 7):
            for n in range(max(-1, l - 1), l + 5):
                cases.append((n, l))
        cases += [(12, 12), (13, 13), (14, 13), (16, 15)]
        for zeta in (0.8, 2.5, 6.0):
            for k in (0.0, 0.5, 3.0, 12.0):
                zf, kf = f32(zeta), f32(k)
                for n, l in cases:
                    v, size, err = slater_quad(n, l, zf, kf)
                    # Strong cancellation between the lobes leaves too few digits for a
                    # single-precision comparison: such cases are left out.
                    if v != 0.0 and (size > 1e6 * abs(v) or err > 1e-10 * abs(v)):
                        continue
                    f.write('S %d %d %.9g %.9g %.17g\n' % (n, l, zf, kf, v))
        for l in (5, 12, 13, 15, 20, 30):
            for zeta, k in ((2.5, 3.0), (4.0, 1.5), (1.2, 2.0)):
                zf, kf = f32(zeta), f32(k)
                g = kf * kf + zf * zf
                val = float(factorial(l, exact=False)) * (2.0 * kf) ** l / g ** (l + 1)
                f.write('C %d %d %.9g %.9g %.17g\n' % (l - 1, l, zf, kf, val))


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    write_angular()
    write_density()
    write_bessel()
    write_slater()
