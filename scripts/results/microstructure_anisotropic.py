#!/usr/bin/python3
"""Apparent size and maximum strain of one reflection (1 2 3) at 40 degrees
2theta (lambda 1.54056) with an anisotropic Lorentzian size (quadratic form
in h, k, l, parameters in 1e-3 / angstrom) and an anisotropic strain
(quartic mmm form) mixed by z, for the microstructure-file tests.

Mixed case: the size widths sqrt(IG)/cos, (Y + F)/cos and the strain widths
tan sqrt(U + (1 - z)^2 S), (X + z sqrt S) tan are combined by the TCH
formula, the integral breadth of the pseudo-Voigt taken to 1/angstrom and
size = 1/beta*, strain = beta* d / 2 (x 1e4), in double precision.
Purely Lorentzian case (IG = Y = U = X = 0, z = 1): the closed forms
size = 1000 d*^2 / Q2 and strain = (pi/8) sqrt(8 ln 2) sqrt(Q4) d^2 (x 1e4)
of the Scherrer and Stokes-Wilson relations. Printed as C++ table rows:
size, strain. Run with Debian's python3-numpy (version printed).
"""
import math

import numpy as np


def tch(hg, hl):
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, max(q * (1.36603 - 0.47719 * q + 0.11116 * q * q), 1.0e-6)


def breadth(h, eta):
    return 0.5 * h / (eta / math.pi + (1.0 - eta) * math.sqrt(math.log(2.0) / math.pi))


LAM, TTH = 1.54056, 40.0
TH = math.radians(TTH / 2.0)
D = LAM / (2.0 * math.sin(TH))
M = 1.0 / D**2
H, K, L = 1, 2, 3
SP = np.array([0.05, 0.03, 0.02, 0.04, 0.01, 0.06])
ZP = np.array([0.02, 0.01, 0.03, 0.005, 0.004, 0.002])
Q4 = float(np.dot(SP, [H**4, K**4, L**4, H * H * K * K, H * H * L * L, K * K * L * L]))
Q2 = float(np.dot(ZP, [H * H, K * K, L * L, 2 * K * L, 2 * H * L, 2 * H * K]))
S = 8.0 * math.log(2.0) * (180.0 / math.pi) ** 2 * 1e-8 * Q4 / M**2
F = 360.0 / math.pi**2 * 1e-3 * LAM * Q2 / M


def mixed(U, X, Y, z, IG):
    c, t = math.cos(TH), math.tan(TH)
    hz, ez = tch(math.sqrt(IG) / c, (Y + F) / c)
    he, ee = tch(t * math.sqrt(U + (1.0 - z) ** 2 * S), (X + z * math.sqrt(S)) * t)
    bz = math.radians(breadth(hz, ez)) * c / LAM
    be = math.radians(breadth(he, ee)) * c / LAM
    return 1.0 / bz, 0.5 * be * D * 1e4


print(f"// numpy {np.__version__}: size, strain")
print("// mixed: U 0.001, X 0.02, Y 0.05, z 0.3, IG 0.0009")
print("    {%.7g, %.7g}," % mixed(0.001, 0.02, 0.05, 0.3, 0.0009))
print("// purely Lorentzian: closed forms")
print("    {%.7g, %.7g}," % (1000.0 * M / Q2, math.pi / 8.0 * math.sqrt(8.0 * math.log(2.0)) * math.sqrt(Q4) * D * D))
