#!/usr/bin/python3
"""Exact integral breadths of Voigt profiles from the integral breadths of
their Gaussian and Lorentzian parts, for the microstructure-file tests.

The unit-area Voigt of Gaussian breadth bG (sigma = bG / sqrt(2 pi)) and
Lorentzian breadth bL (half width bL / pi) has the centre value
Re w(i gamma / (sigma sqrt 2)) / (sigma sqrt(2 pi)) (scipy.special.wofz);
its integral breadth is the inverse. Printed as C++ table rows.
Run with Debian's python3-scipy (version printed in the header).
"""
import math

import scipy
from scipy.special import wofz


def voigt_breadth(bg, bl):
    s = bg / math.sqrt(2.0 * math.pi)
    g = bl / math.pi
    return 1.0 / (wofz(1j * g / (s * math.sqrt(2.0))).real / (s * math.sqrt(2.0 * math.pi)))


print(f"// scipy {scipy.__version__}: betaG, betaL, Voigt integral breadth")
for bg, bl in [(1.0, 0.05), (1.0, 0.3), (1.0, 1.0), (0.4, 1.0), (0.1, 1.0), (2.0, 0.5), (0.02, 1.0)]:
    print(f"    {{{bg}f, {bl}f, {voigt_breadth(bg, bl):.9g}}},")
