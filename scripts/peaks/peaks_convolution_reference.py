#!/usr/bin/python3
"""Reference values of the peak kernels (tavelox::peaks) by direct convolution.

Time of flight: the back-to-back exponentials (area 1/2, doubled to unit area)
and the moderator pulse 2N sum_i c_i exp(-a_i s), s >= 0 (the split-rate
approximation of the Ikeda-Carpenter pulse, unit area), each convoluted with
a unit-area Gaussian (eta = 0) and with a unit-area Lorentzian (eta = 1) of
FWHM H by scipy.integrate.quad, term by term.

Axial divergence: the exact convolution of the pseudo-Voigt with the weight
function of the axial-divergence model, W = (A rho - [next to 2phi_min]) /
|cos 2phi|, normalised by its integral, both integrated by quad after the
substitution 2phi = 2theta0 - u^2 that removes the 1/sqrt singularity at
2theta0. The kernel's Gauss-Legendre rules approximate this integral.

Writes the tables between the GENERATED markers of
library/scattering/tests/test_peaks_tof.cpp and test_peaks_axial.cpp.
Run: /usr/bin/python3 scripts/peaks/peaks_convolution_reference.py
"""
import math
import pathlib
import re

import numpy as np
import scipy
from scipy import integrate

LN2 = math.log(2.0)
D2R = math.pi / 180.0


def gauss(x, H):
    s2 = H * H / (8.0 * LN2)
    return math.exp(-x * x / (2.0 * s2)) / math.sqrt(2.0 * math.pi * s2)


def lorentz(x, H):
    g = 0.5 * H
    return g / math.pi / (x * x + g * g)


def conv_decay(a, t, kernel, H):
    """int_0^inf exp(-a s) kernel(t - s; H) ds, split at the kernel's centre."""
    f = lambda s: math.exp(-a * s) * kernel(t - s, H)
    lo = integrate.quad(f, 0.0, t, limit=500, epsabs=0.0, epsrel=1e-13)[0] if t > 0.0 else 0.0
    hi = integrate.quad(f, max(0.0, t), np.inf, limit=500, epsabs=0.0, epsrel=1e-13)[0]
    return lo + hi


def back_to_back(t, alpha, beta, H, kernel):
    n = 0.5 * alpha * beta / (alpha + beta)
    return 2.0 * n * (conv_decay(alpha, -t, kernel, H) + conv_decay(beta, t, kernel, H))


def moderator(t, d, alpha, beta, H, Tm, f, kernel):
    k = 0.05
    R = math.exp(-81.799 / (Tm * (d * f) ** 2))
    a = [alpha * (1 - k), alpha * (1 + k), alpha, beta]
    c = [1 - R * a[0] / (a[0] - beta), 1 - R * a[1] / (a[1] - beta), -2 * (1 - R * alpha / (alpha - beta)),
         2 * R * alpha * alpha * beta * k * k / ((a[0] - beta) * (alpha - beta) * (a[1] - beta))]
    n = 0.25 * alpha * (1 - k * k) / (k * k)
    return 2.0 * n * sum(ci * conv_decay(ai, t, kernel, H) for ai, ci in zip(a, c))


TOF_B2B = [(0.9, 0.12, 2.5), (0.3, 0.05, 8.0), (2.0, 0.5, 0.6)]
TOF_MOD = [(1.7, 0.6, 0.08, 2.0, 30.0, 2.1), (2.2, 0.037, 0.0125, 55.0, 300.0, 1.6),
           (0.8, 1.5, 0.2, 1.0, 50.0, 3.0)]
TOF_T = [-6.0, -1.0, 0.0, 0.7, 3.0, 15.0]


def pv(d, H, eta):
    g = 0.93943727 / H * math.exp(-(1.6651093 * d / H) ** 2)
    lor = 0.63661975 * H / (H * H + 4.0 * d * d)
    return (1.0 - eta) * g + eta * lor


def axial(t0, H, eta, p, q, x):
    c0 = math.cos(t0 * D2R)
    T = math.sqrt(1.0 + (p - q) ** 2) * c0
    infl = math.acos(T) / D2R if (abs(T) <= 1.0 and abs(c0) < abs(T)) else t0
    if abs(p) <= 1e-6 or abs(q) <= 1e-6 or abs(p - q) < 1e-5:
        infl = t0
    Tp = math.sqrt(1.0 + (p + q) ** 2) * c0
    pmin = math.acos(Tp) / D2R if abs(Tp) <= 1.0 else (0.0 if Tp > 0 else 180.0)

    def W(phi):
        c = math.cos(phi * D2R)
        gap = c * c - c0 * c0
        rho = abs(c0) / math.sqrt(gap) if gap > 0 else 0.0
        if abs(phi - pmin) <= abs(infl - pmin):
            return ((p + q) * rho - 1.0) / abs(c)
        return 2.0 * min(p, q) * rho / abs(c)

    # Beyond 90 degrees the weight function lies above 2theta0: sgn mirrors it.
    sgn = 1.0 if pmin <= t0 else -1.0
    umax = math.sqrt(abs(t0 - pmin))
    phi_of = lambda u: t0 - sgn * u * u
    # Break points: the inflection angle and the pseudo-Voigt's centre and width.
    brk = [math.sqrt(abs(t0 - infl))] if infl != t0 else []
    for off in (-2 * H, -H, -0.3 * H, 0.0, 0.3 * H, H, 2 * H):
        phi = x + off
        if min(pmin, t0) < phi < max(pmin, t0):
            brk.append(math.sqrt(abs(t0 - phi)))
    brk = sorted(set(b for b in brk if 0.0 < b < umax))
    knee = [math.sqrt(abs(t0 - infl))] if 0.0 < abs(t0 - infl) < umax * umax else None
    num = integrate.quad(lambda u: 2 * u * W(phi_of(u)) * pv(x - phi_of(u), H, eta), 0.0, umax,
                         points=brk or None, limit=5000, epsabs=0.0, epsrel=1e-10)[0]
    den = integrate.quad(lambda u: 2 * u * W(phi_of(u)), 0.0, umax, points=knee, limit=5000, epsabs=0.0,
                         epsrel=1e-10)[0]
    return num / den


# name, 2theta0, H, eta, S_L, D_L (p = S_L, q = D_L), offsets of x from 2theta0
AXIAL = [("low_angle_8", 8.0, 0.08, 0.2, 0.03, 0.02, [-0.4, -0.12, -0.03, 0.0, 0.04, 0.15]),
         ("mid_angle_20", 20.0, 0.12, 0.35, 0.025, 0.015, [-0.4, -0.15, -0.03, 0.0, 0.05, 0.2]),
         ("source_narrower_45", 45.0, 0.1, 0.5, 0.008, 0.02, [-0.3, -0.1, -0.02, 0.0, 0.05]),
         ("narrow_30", 30.0, 0.05, 0.1, 0.0008, 0.0005, [-0.06, -0.01, 0.0, 0.02]),
         ("back_reflection_130", 130.0, 0.15, 0.3, 0.03, 0.02, [-0.05, 0.0, 0.03, 0.12, 0.4])]


def f32(v):
    return float(np.float32(v))


def flt(v):
    """The shortest text of a float32 as a C++ literal."""
    t = str(np.float32(v))
    return (t if any(ch in t for ch in ".e") else t + ".0") + "f"


def replace(path, lines):
    text = path.read_text()
    block = "// BEGIN GENERATED\n" + "\n".join(lines) + "\n    // END GENERATED"
    text = re.sub(r"// BEGIN GENERATED\n.*?// END GENERATED", lambda _: block, text, flags=re.S)
    path.write_text(text)


def main():
    tests = pathlib.Path(__file__).resolve().parents[2] / "library/scattering/tests"
    tof = []
    for a, b, H in TOF_B2B:
        for t in TOF_T:
            g, lor = back_to_back(t, a, b, H, gauss), back_to_back(t, a, b, H, lorentz)
            tof.append(f"    {{false, 0, {a!r}, {b!r}, {H!r}, 0, 0, {t!r}, {g:.15g}, {lor:.15g}}},")
    for d, a, b, H, Tm, f in TOF_MOD:
        for t in TOF_T:
            g, lor = moderator(t, d, a, b, H, Tm, f, gauss), moderator(t, d, a, b, H, Tm, f, lorentz)
            tof.append(f"    {{true, {d!r}, {a!r}, {b!r}, {H!r}, {Tm!r}, {f!r}, {t!r}, {g:.15g}, {lor:.15g}}},")
    replace(tests / "test_peaks_tof.cpp", tof)
    ax = []
    for name, t0, H, eta, p, q, offs in AXIAL:
        t0, H, eta, p, q = map(f32, (t0, H, eta, p, q))
        for off in offs:
            x = f32(t0 + off)
            nums = ", ".join(flt(z) for z in (t0, H, eta, p, q, x))
            ax.append(f'    {{"{name}", {nums}, {axial(t0, H, eta, p, q, x):.12g}}},')
    replace(tests / "test_peaks_axial.cpp", ax)
    print(f"{len(tof)} + {len(ax)} rows, scipy {scipy.__version__}, numpy {np.__version__}")


if __name__ == "__main__":
    main()
