#!/usr/bin/python3
"""Apparent strain and its deviation along a few directions of an
orthorhombic cell (a, b, c = 4, 5, 6 angstroms) with a purely Gaussian
anisotropic strain (quartic mmm form, mixing Xi = 0, no Lorentzian term),
for the size-strain file tests.

The strain is K * H / w with H the Gaussian FWHM c * sqrt(S + G), S the
quartic form times its pattern factor s0, and w the integral-breadth factor
of a Gaussian of mixing 1e-6. Its deviation is propagated to first order by
central differences over the refined parameters (P1..P6 and G, independent),
not by the file's chain of widths. Printed as C++ table rows: theta, phi,
strain, sigma. Run with Debian's python3-numpy (version printed).
"""
import math

import numpy as np

P = np.array([0.05, 0.12, 0.03, 0.2, 0.08, 0.15])
SP = np.array([0.005, 0.01, 0.004, 0.03, 0.01, 0.02])
CASES = {
    # 2theta: s0 = 8 ln 2 (180/pi)^2 1e-8, K = (pi/1440) 1e4, G = U.
    "two theta": (8.0 * math.log(2.0) * (180.0 / math.pi) ** 2 * 1e-8, 1.0, math.pi / 1440.0 * 1e4, 0.0004, 0.0001),
    # time of flight, DTT1 = 7000: s0 = 2.5e-9 DTT1^2, c = sqrt(8 ln 2), K = 1250, G = Sig-1.
    "time of flight": (2.5e-9 * 7000.0**2, math.sqrt(8.0 * math.log(2.0)), 1250.0, 3.0, 0.4),
}
ETA = 1.0e-6
W = ETA / math.pi + (1.0 - ETA) * math.sqrt(math.log(2.0) / math.pi)


def strain(p, q, s0, c, K):
    h, k, l = q
    b = np.array([h**4, k**4, l**4, h * h * k * k, h * h * l * l, k * k * l * l])
    return K * c * math.sqrt(s0 * float(np.dot(p[:6], b)) + p[6]) / W


print(f"// numpy {np.__version__}: theta, phi, strain, sigma")
for name, (s0, c, K, G, sG) in CASES.items():
    print(f"// {name}")
    vals = np.concatenate([P, [G]])
    sig = np.concatenate([SP, [sG]])
    for th, ph in [(0, 0), (35, 20), (60, 130), (90, 250)]:
        t, f = math.radians(th), math.radians(ph)
        q = np.array([4.0, 5.0, 6.0]) * np.array([math.sin(t) * math.cos(f), math.sin(t) * math.sin(f), math.cos(t)])
        J = np.zeros(len(vals))
        for i in range(len(vals)):
            d = np.zeros(len(vals))
            d[i] = 1e-6 * abs(vals[i])
            J[i] = (strain(vals + d, q, s0, c, K) - strain(vals - d, q, s0, c, K)) / (2.0 * d[i])
        print(f"    {{{th}, {ph}, {strain(vals, q, s0, c, K):.7g}, {math.sqrt(float(np.sum((J * sig) ** 2))):.7g}}},")
