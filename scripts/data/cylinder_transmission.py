#!/usr/bin/python3
"""Transmission factor of a cylinder of radius R and linear absorption mu,
beam and scattered ray perpendicular to the axis, scattering angle 2 theta:
A = 1/(pi R^2) * integral over the cross-section of exp(-mu (l_in + l_out)).
Integrated with scipy's adaptive quadrature; written as the fixture
refine/data/tests/data/data/cylinder_transmission.csv (mu R, sin theta, A).
Run: /usr/bin/python3 scripts/data/cylinder_transmission.py
"""
import math
import os

import numpy
import scipy
from scipy import integrate

MUR = [0.0, 0.1, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 7.5, 10.0]
SIN = [0.05, 0.25, 0.5, 0.75, 1.0]


def transmission(mur, s):
    if mur == 0.0:
        return 1.0
    two_theta = 2.0 * math.asin(s)
    dx, dy = math.cos(two_theta), math.sin(two_theta)

    def f(x, y):
        l_in = x + math.sqrt(max(0.0, 1.0 - y * y))
        pd = x * dx + y * dy
        l_out = -pd + math.sqrt(max(0.0, pd * pd - (x * x + y * y - 1.0)))
        return math.exp(-mur * (l_in + l_out))

    val, _ = integrate.dblquad(lambda x, y: f(x, y), -1.0, 1.0,
                               lambda y: -math.sqrt(1.0 - y * y), lambda y: math.sqrt(1.0 - y * y),
                               epsabs=1e-13, epsrel=1e-9)
    return val / math.pi


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "data", "tests", "data", "data",
                       "cylinder_transmission.csv")
    tmp = out + ".tmp"
    with open(tmp, "w") as fh:
        fh.write("# Cylinder transmission by numerical integration: scripts/data/cylinder_transmission.py,\n")
        fh.write("# numpy %s, scipy %s (integrate.dblquad, epsrel 1e-9)\n" % (numpy.__version__, scipy.__version__))
        fh.write("# muR,sin_theta,A\n")
        for mur in MUR:
            for s in SIN:
                fh.write("%.4f,%.4f,%.10e\n" % (mur, s, transmission(mur, s)))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
