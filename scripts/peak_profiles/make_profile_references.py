#!/usr/bin/python3
"""Reference values of the peak shapes, written once as a C++ table.

The shapes are written out here in double precision straight from their
published formulas; areas come from scipy.integrate.quad, Voigt profiles from
scipy.special.voigt_profile (sigma = HG / (2 sqrt(2 ln 2)), gamma = HL / 2).
Output: library/peak_profiles/tests/test_peak_profiles_reference.inc
Run: /usr/bin/python3 scripts/peak_profiles/make_profile_references.py
"""
import math
import os
import sys

import numpy as np
import scipy
from scipy import integrate, special

LN2 = math.log(2.0)


def gauss(x, H):
    return 2.0 * math.sqrt(LN2 / math.pi) / H * math.exp(-4.0 * LN2 * x * x / (H * H))


def lorentz(x, H):
    return 2.0 / (math.pi * H) / (1.0 + 4.0 * x * x / (H * H))


def back_to_back(x, p):
    a, b = p
    n = 0.5 * a * b / (a + b)
    return n * math.exp(a * x) if x < 0 else n * math.exp(-b * x)


def exponential(x, p):
    a = p[0]
    return 0.0 if x < 0 else a * math.exp(-a * x)


def hat(x, p):
    H = p[0]
    return 1.0 / H if -H / 2 <= x <= H / 2 else 0.0


def ikeda_carpenter(x, p):
    a, b, R = p
    if x < 0:
        return 0.0
    d = a - b
    tail = math.exp(-b * x) - math.exp(-a * x) * (1 + d * x + 0.5 * d * d * x * x)
    return a ** 3 / 2 * ((1 - R) * x * x * math.exp(-a * x) + 2 * R * b / d ** 3 * tail)


def pseudo_voigt(x, p):
    H, eta = p
    return (1 - eta) * gauss(x, H) + eta * lorentz(x, H)


def split_pseudo_voigt(x, p):
    H1, H2, e1, e2 = p
    H, e = (H1, e1) if x < 0 else (H2, e2)
    u = x * x / (H * H)
    shape = (1 - e) * math.exp(-4 * LN2 * u) + e / (1 + 4 * u)
    # Half-areas of the unit-height halves, from the integrals themselves.
    g_half = 0.5 * math.sqrt(math.pi / (4 * LN2))
    l_half = math.pi / 4
    S = sum(Hs * ((1 - es) * g_half + es * l_half) for Hs, es in ((H1, e1), (H2, e2)))
    return shape / S


def tch(x, p):
    HG, HL = p
    h5 = (HG ** 5 + 2.69269 * HG ** 4 * HL + 2.42843 * HG ** 3 * HL ** 2
          + 4.47163 * HG ** 2 * HL ** 3 + 0.07842 * HG * HL ** 4 + HL ** 5)
    H = abs(h5) ** 0.2
    q = HL / H
    eta = max(1e-6, 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3)
    return pseudo_voigt(x, (H, eta))


SHAPES = [
    ("BackToBack_Exp", back_to_back, [(2.0, 1.5), (0.8, 3.0)]),
    ("Exponential", exponential, [(1.7,), (0.4,)]),
    ("Gaussian", lambda x, p: gauss(x, p[0]), [(0.3,), (1.2,)]),
    ("Hat", hat, [(0.5,), (2.0,)]),
    ("Ikeda_Carpenter", ikeda_carpenter, [(3.0, 1.0, 0.4), (1.5, 0.2, 0.8)]),
    ("Lorentzian", lambda x, p: lorentz(x, p[0]), [(0.3,), (1.1,)]),
    ("PseudoVoigt", pseudo_voigt, [(0.4, 0.0), (0.4, 0.35), (0.8, 1.0)]),
    ("Split_PseudoVoigt", split_pseudo_voigt, [(0.3, 0.6, 0.2, 0.7), (0.5, 0.5, 0.4, 0.4)]),
    ("TCH_PseudoVoigt", tch, [(0.2, 0.1), (0.15, 0.0), (0.05, 0.3)]),
]

XS = [-1.3, -0.4, -0.1, 0.0, 0.07, 0.25, 0.9, 2.5]


def area(f, p, name):
    g = lambda x: f(x, p)
    if name == "Hat":
        return integrate.quad(g, -p[0] / 2, p[0] / 2)[0]
    left = integrate.quad(g, -np.inf, 0.0, limit=500)[0]
    right = integrate.quad(g, 0.0, np.inf, limit=500)[0]
    return left + right


def fmt(v):
    return repr(float(v))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "library", "peak_profiles", "tests", "test_peak_profiles_reference.inc")
    lines = []
    lines.append("// Reference values of the peak shapes in double precision, from")
    lines.append("// scripts/peak_profiles/make_profile_references.py (scipy %s)." % scipy.__version__)
    lines.append("// BEGIN GENERATED")
    lines.append("inline constexpr ShapeReference kShapeReferences[] = {")
    for name, f, plist in SHAPES:
        for p in plist:
            pars = ", ".join(fmt(v) for v in p)
            vals = ", ".join(fmt(f(x, p)) for x in XS)
            lines.append("    {Shape::%s, {%s}, %s, {%s}}," % (name, pars, fmt(area(f, p, name)), vals))
    lines.append("};")
    lines.append("inline constexpr double kShapeReferenceX[] = {%s};" % ", ".join(fmt(x) for x in XS))
    lines.append("// Voigt profiles: HG, HL, x, value.")
    lines.append("inline constexpr VoigtReference kVoigtReferences[] = {")
    for HG, HL in [(0.2, 0.1), (0.1, 0.1), (0.3, 0.02), (0.05, 0.2)]:
        sigma = HG / (2.0 * math.sqrt(2.0 * LN2))
        gamma = HL / 2.0
        for t in [0.0, 0.2, 0.5, 1.0, 2.0, 4.0]:
            x = t * max(HG, HL)
            v = special.voigt_profile(x, sigma, gamma)
            lines.append("    {%s, %s, %s, %s}," % (fmt(HG), fmt(HL), fmt(x), fmt(v)))
    lines.append("};")
    lines.append("// END GENERATED")
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print("wrote", out)


if __name__ == "__main__":
    sys.exit(main())
