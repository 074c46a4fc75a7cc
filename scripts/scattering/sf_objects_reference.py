#!/usr/bin/python3
"""References of the form factors of extended objects (refine/scattering
tests), written into refine/scattering/tests/data/scattering/sf_objects_reference.tsv.

Rows "shape": keyword, sizes (6), eps, densities (3), Q, theta_q, phi_q and
the form factor, from scipy:
  - "SPHE" models 1 and 2 and "ELLI" with eps = 1 from spherical_jn closed
    forms (3 j1(x)/x; 60 (2x (1 - j0) - x^2 j1)/x^5);
  - "ELLI" (any eps), "CYLI" and "PARA" from nquad of the transform of the
    uniform density, int rho exp(i Q.r) dV: the spheroid and the cylinder in
    cylindrical coordinates (the azimuth done as 2 pi J0), the box in three
    dimensions. "CYLI" is half the transform of a cylinder of half-height H
    (its own normalisation, pi R^2 H rho at Q = 0).
Rows "ylm": l, m, parity, a direction (3) and the real harmonic y(l, m, +-)
from sph_harm (Condon-Shortley phase, unit norm): sqrt(2) Re Y_l^m for
parity +, sqrt(2) Im Y_l^m for parity -, Y_l^0 for m = 0.
Run with /usr/bin/python3 (python3-scipy 1.10.1, numpy 1.24.2, Debian 12).
"""
import math
import os

import numpy as np
from scipy import integrate, special

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "refine", "scattering", "tests", "data", "scattering", "sf_objects_reference.tsv")
OPTS = {"epsabs": 1e-11, "epsrel": 1e-10, "limit": 200}


def sphere_f(x):
    return 3.0 * special.spherical_jn(1, x) / x


def sphere_model_two(x):
    return 60.0 * (2 * x * (1 - special.spherical_jn(0, x)) - x * x * special.spherical_jn(1, x)) / x ** 5


def qvec(Q, th, ph):
    return Q * math.sin(th) * math.cos(ph), Q * math.sin(th) * math.sin(ph), Q * math.cos(th)


def spheroid_nquad(R, eps, Q, th):
    qp, qz = Q * math.sin(th), Q * math.cos(th)
    c = eps * R
    f = lambda r, z: 2 * math.pi * special.j0(qp * r) * math.cos(qz * z) * r
    return integrate.nquad(f, [lambda z: [0, R * math.sqrt(max(0.0, 1 - (z / c) ** 2))], [-c, c]], opts=[OPTS, OPTS])[0]


def cylinder_nquad(R, H, Q, th):
    qp, qz = Q * math.sin(th), Q * math.cos(th)
    f = lambda r, z: 2 * math.pi * special.j0(qp * r) * math.cos(qz * z) * r
    return 0.5 * integrate.nquad(f, [[0, R], [-H, H]], opts=[OPTS, OPTS])[0]


def box_nquad(a, b, c, Q, th, ph):
    qx, qy, qz = qvec(Q, th, ph)
    f = lambda x, y, z: math.cos(qx * x + qy * y + qz * z)
    o = {"epsabs": 1e-9, "epsrel": 1e-8, "limit": 100}
    return integrate.nquad(f, [[-a, a], [-b, b], [-c, c]], opts=[o, o, o])[0]


rows = []
# SPHE models from the closed forms (R, N in sizes[0], sizes[1]).
for model in (1, 2):
    for R, Q in ((3.0, 0.05), (3.0, 0.4), (5.5, 1.1), (2.0, 2.9), (8.0, 1.7)):
        x = Q * R
        ff = 2.5 * (sphere_f(x) if model == 1 else sphere_model_two(x))
        rows.append(("SPHE", (R, 2.5, model, 0, 0, 0), 1.0, (0, 0, 0), Q, 0.0, 0.0, ff, "spherical_jn"))
# ELLI with eps = 1: three shells are three spheres, any direction.
for (R1, R2, R3), (r1, r2, r3), Q, th, ph in (((4.0, 0, 0), (1.3, 0, 0), 0.7, 0.3, 1.1),
                                              ((4.0, 6.0, 7.5), (1.3, -0.4, 0.2), 0.45, 1.9, -2.0),
                                              ((2.0, 3.0, 0.0), (0.8, 0.5, 0.0), 0.02, 0.0, 0.0)):
    ff = sum(4 * math.pi / 3 * rho * R ** 3 * sphere_f(Q * R) for R, rho in ((R1, r1), (R2, r2), (R3, r3)) if R > 0)
    rows.append(("ELLI", (R1, R2, R3, 1.0, 0, 0), 1.0, (r1, r2, r3), Q, th, ph, ff, "spherical_jn"))
# ELLI, CYLI, PARA by nquad, on and off the axes.
for eps, Q, th in ((0.6, 0.8, 0.0), (0.6, 0.8, 0.7), (1.7, 0.5, 1.3), (1.7, 0.5, math.pi / 2), (0.6, 0.01, 0.4)):
    R, rho = 3.0, 1.2
    ff = rho * spheroid_nquad(R, eps, Q, th)
    rows.append(("ELLI", (R, 0, 0, eps, 0, 0), eps, (rho, 0, 0), Q, th, 0.3, ff, "nquad"))
for (Ri, Re, H), (r1, r2), Q, th in (((2.0, 4.0, 5.0), (0.7, 1.1), 0.6, 0.0), ((2.0, 4.0, 5.0), (0.7, 1.1), 0.6, 0.45),
                                     ((1.5, 3.0, 2.0), (-0.5, 1.0), 1.3, math.pi / 2), ((1.5, 3.0, 2.0), (1.0, 0.3), 0.9, 1.2),
                                     ((1.5, 3.0, 2.0), (1.0, 0.3), 0.9, math.pi / 4)):
    ff = r1 * cylinder_nquad(Ri, H, Q, th) + r2 * cylinder_nquad(Re, H, Q, th)
    rows.append(("CYLI", (Ri, Re, H, 0, 0, 0), 1.0, (r1, r2, 0), Q, th, 0.2, ff, "nquad"))
for sizes, (r1, r2), Q, th, ph in (((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, 0.5), 0.7, 0.0, 0.0),
                                   ((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, 0.5), 0.7, math.pi / 2, 0.0),
                                   ((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, 0.5), 0.7, math.pi / 2, math.pi / 2),
                                   ((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, 0.5), 0.9, 0.8, 0.0),
                                   ((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, -0.5), 0.9, 1.1, 0.6),
                                   ((2.0, 3.0, 1.5, 1.0, 1.2, 2.5), (1.0, 0.5), 0.01, 0.5, 2.0)):
    ff = r1 * box_nquad(*sizes[:3], Q, th, ph) + r2 * box_nquad(*sizes[3:], Q, th, ph)
    rows.append(("PARA", sizes, 1.0, (r1, r2, 0), Q, th, ph, ff, "nquad"))

ylm = []
for l, m, par in ((0, 0, 1), (1, 0, 1), (1, 1, 1), (1, 1, -1), (2, 1, 1), (2, 2, -1), (3, 2, 1), (3, 3, -1), (4, 3, 1)):
    for d in ((0.3, -0.5, 0.81), (-0.7, 0.2, -0.4)):
        v = np.array(d) / np.linalg.norm(d)
        th, ph = math.acos(v[2]), math.atan2(v[1], v[0])
        Y = special.sph_harm(m, l, ph, th)
        y = Y.real if m == 0 else math.sqrt(2) * (Y.real if par > 0 else Y.imag)
        ylm.append((l, m, par, *v, y))

with open(OUT, "w") as out:
    out.write("# Generated by scripts/scattering/sf_objects_reference.py with python3-scipy 1.10.1, numpy 1.24.2 (Debian 12).\n")
    out.write("# shape keyword s1..s6 eps rho1..rho3 Q theta_q phi_q FF source | ylm l m parity u1 u2 u3 y\n")
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 17)) + "\n")
    for key, sizes, eps, rho, Q, th, ph, ff, src in rows:
        out.write("shape\t%s\t%s\t%.17g\t%s\t%.17g\t%.17g\t%.17g\t%.15g\t%s\n" % (
            key, "\t".join("%.17g" % s for s in sizes), eps, "\t".join("%.17g" % r for r in rho), Q, th, ph, ff, src))
    for l, m, par, u1, u2, u3, y in ylm:
        out.write("ylm\t%d\t%d\t%d\t%.17g\t%.17g\t%.17g\t%.15g\n" % (l, m, par, u1, u2, u3, y))
