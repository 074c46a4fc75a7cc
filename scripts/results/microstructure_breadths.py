#!/usr/bin/python3
"""Integral breadths of Thompson-Cox-Hastings pseudo-Voigt profiles by
numerical integration, for the microstructure-file tests.

For each (HG, HL) the TCH total width H and mixing eta are formed, the
unit-area pseudo-Voigt of that H and eta is integrated numerically over
the real line (scipy.integrate.quad) and divided by its value at the
centre: the integral breadth area/peak. Printed as C++ table rows.
Run with Debian's python3-scipy (version printed in the header).
"""
import math

import scipy
from scipy import integrate


def tch(hg, hl):
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    eta = max(q * (1.36603 - 0.47719 * q + 0.11116 * q * q), 1.0e-6)
    return h, eta


def pv(x, h, eta):
    g = 2.0 * math.sqrt(math.log(2.0) / math.pi) / h * math.exp(-4.0 * math.log(2.0) * x * x / (h * h))
    lo = 2.0 / (math.pi * h) / (1.0 + 4.0 * x * x / (h * h))
    return eta * lo + (1.0 - eta) * g


def breadth(h, eta):
    f = lambda x: pv(x, h, eta)
    area = 2.0 * (integrate.quad(f, 0.0, 50.0 * h, limit=400)[0] + integrate.quad(f, 50.0 * h, math.inf, limit=400)[0])
    return area / pv(0.0, h, eta)


print(f"// scipy {scipy.__version__}: HG, HL, H, eta, integral breadth")
for hg, hl in [(0.1, 0.0), (0.1, 0.02), (0.08, 0.08), (0.03, 0.12), (0.0, 0.15), (0.25, 0.4)]:
    h, eta = tch(hg, hl)
    print(f"    {{{hg}f, {hl}f, {h:.9g}f, {eta:.9g}f, {breadth(h, eta):.9g}f}},")

# The fields of one microstructure line: lambda 1.54056, 2theta 40, HGo 0.12,
# GGI 0.0064, HLo 0.09, CCI 0.03, H 0.16, eta 0.45, U 0.001, X 0.02, Y 0.05,
# z 0, IG 0, no anisotropic terms; Icalc 1234.5, Iobs 1200.25. The integral
# breadths by integration, the De Keijser breadth from its formula.
lam, tt = 1.54056, 40.0
th = math.radians(tt / 2.0)
c, t = math.cos(th), math.tan(th)
d = lam / (2.0 * math.sin(th))
q = c / lam
deg = math.pi / 180.0
hgo, hgi, hlo, hli = 0.12, math.sqrt(0.0064), 0.09, 0.03
hl = hlo - hli
bg = q * math.sqrt((0.018578455 * hgo) ** 2 - (0.018578455 * hgi) ** 2)
bl = 0.027415568 * hl * q
k = abs(bl / (math.sqrt(math.pi) * bg))
b = bg / ((-math.sqrt(math.pi) / 2.0 - 0.234 * math.exp(-2.176 * k)) * k + 0.5 * math.sqrt(math.pi * k * k + 4.0))
bvo = breadth(0.16, 0.45) * deg * q
bt = breadth(*tch(math.sqrt(hgo**2 - hgi**2), hl)) * deg * q
bz = breadth(*tch(1e-12, 0.05 / c)) * deg * q
be = breadth(*tch(t * math.sqrt(0.001), 0.02 * t)) * deg * q
fields = [1.0 / d, hgo, hgi, hlo, hli, 1000 * bg, 1000 * bl, 1000 * b, 1000 * bvo, 1.0 / bz, 0.5 * be * d * 1e4,
          1, 1, 1, tt, 0.16, 0.45, 1234.5, 1200.25, 1000 * bt]
print("// one line:", ", ".join(f"{x:.9g}" for x in fields))
