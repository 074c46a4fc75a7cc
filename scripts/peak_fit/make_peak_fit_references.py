#!/usr/bin/python3
"""Reference data of the profile-fitting tool's tests, generated once.

Writes into plot/profile_tools/peak_fit/tests/data/:
  cw_pattern.txt    synthetic constant-wavelength pattern (pseudo-Voigt peaks,
                    Caglioti widths, linear background, Poisson counting noise,
                    no asymmetry, one wavelength): x  y  variance
  cw_reference.txt  the start vector and the scipy least_squares(method='lm')
                    values and esds of the same model on the same points
  tof_pattern.txt   synthetic time-of-flight pattern (back-to-back
                    exponentials convoluted with a Gaussian, variance law in d)
  tof_truth.txt     the values the TOF pattern was made with, and the start
  irf_widths.txt    q = HL/H and HG from scipy brentq on the width formulas,
                    and the FWHM of scipy.special.voigt_profile at (HG, HL)
Run from the repository root: /usr/bin/python3 scripts/peak_fit/make_peak_fit_references.py
"""
import os

import numpy as np
import scipy
from scipy.optimize import brentq, least_squares
from scipy.special import erfc, erfcx, voigt_profile

OUT = os.path.join("plot", "profile_tools", "peak_fit", "tests", "data")
RAD = 57.29578


def pv(x, P, H, eta):
    # The tool's peaks reach 40 FWHM to either side, its Gaussian 6 FWHM.
    d = x - P
    g = np.where(np.abs(d) / H <= 6.0, 0.93943727 / H * np.exp(-(1.6651093 * d / H) ** 2), 0.0)
    l = 0.63661975 * H / (H * H + 4.0 * d * d)
    return np.where(np.abs(2.0 * d / H) < 80.0, (1.0 - eta) * g + eta * l, 0.0)


def background(x, nodes, heights):
    return np.interp(x, nodes, heights)


# ---------------------------------------------------------------- CW pattern
CW_NODES = np.array([15.5, 50.0, 85.0, 124.5])


def cw_model(p, x):
    U, V, W, eta0 = p[0:4]
    y = background(x, CW_NODES, p[4:8])
    for k in range((len(p) - 8) // 2):
        P, I = p[8 + 2 * k], p[9 + 2 * k]
        t = np.tan(0.5 * P / RAD)
        H = np.sqrt(abs((U * t + V) * t + W))
        y = y + I * pv(x, P, H, max(eta0, 1e-6))
    return y


def make_cw():
    rng = np.random.default_rng(97)
    x = np.round(np.arange(15.0, 125.0 + 1e-9, 0.02), 4)
    truth = np.array([0.02, -0.01, 0.008, 0.4, 100.0, 80.0, 90.0, 70.0,
                      25.0, 300.0, 40.0, 150.0, 55.0, 220.0, 75.0, 90.0, 95.0, 160.0, 115.0, 120.0])
    y = rng.poisson(cw_model(truth, x)).astype(float)
    var = np.maximum(y, 1.0)
    start = truth.copy()
    start[0:3] *= 1.2
    start[3] = 0.5
    start[4:8] *= 1.1
    start[8::2] += 0.01
    start[9::2] *= 0.9
    sel = (x > CW_NODES[0]) & (x < CW_NODES[-1])
    xs, ys, ss = x[sel], y[sel], np.sqrt(var[sel])
    res = least_squares(lambda p: (ys - cw_model(p, xs)) / ss, start, method="lm", xtol=1e-12, ftol=1e-12)
    J = res.jac
    cov = np.linalg.inv(J.T @ J)
    esd = np.sqrt(np.diag(cov))
    m, n = len(xs), len(start)
    chi2 = float(np.sum(res.fun ** 2) / (m - n))
    with open(os.path.join(OUT, "cw_pattern.txt"), "w") as f:
        f.write("# synthetic CW pattern, seed 97: 2theta  counts  variance\n")
        for a, b, c in zip(x, y, var):
            f.write(f"{a:.4f} {b:.1f} {c:.1f}\n")
    with open(os.path.join(OUT, "cw_reference.txt"), "w") as f:
        f.write(f"# scipy {scipy.__version__} least_squares(method='lm'); order U V W Eta0 bg1..4 (pos, I) x6\n")
        f.write(f"# m {m} n {n} chi2 {chi2:.8g}\n")
        f.write("# name start truth value esd\n")
        names = ["U", "V", "W", "Eta0", "bg1", "bg2", "bg3", "bg4"] + [f"{a}{k}" for k in range(1, 7) for a in ("P", "I")]
        for nm, s0, t0, v, e in zip(names, start, truth, res.x, esd):
            f.write(f"{nm} {s0:.9g} {t0:.9g} {v:.9g} {e:.9g}\n")


# --------------------------------------------------------------- TOF pattern
TOF_NODES = np.array([9200.0, 10000.0, 10900.0])
D2TOF = 6000.0


def exp_erfc(u, y):
    return np.where(y > 0.0, np.exp(u - y * y) * erfcx(np.maximum(y, 0.0)), np.exp(np.minimum(u, 700.0)) * erfc(y))


def b2b_gauss(dt, a, b, s2):
    N = a * b / (2.0 * (a + b))
    sq = np.sqrt(2.0 * s2)
    u = 0.5 * a * (a * s2 + 2.0 * dt)
    v = 0.5 * b * (b * s2 - 2.0 * dt)
    yy = (a * s2 + dt) / sq
    zz = (b * s2 - dt) / sq
    return N * (exp_erfc(u, yy) + exp_erfc(v, zz))


def tof_model(p, x):
    a, b, S1, S0 = p[0:4]
    y = background(x, TOF_NODES, p[4:7])
    for k in range((len(p) - 7) // 2):
        P, I = p[7 + 2 * k], p[8 + 2 * k]
        d = P / D2TOF
        y = y + I * b2b_gauss(x - P, a, b, S1 * d * d + S0)
    return y


def make_tof():
    rng = np.random.default_rng(197)
    x = np.arange(9100.0, 11000.0 + 1e-9, 2.0)
    truth = np.array([0.2, 0.05, 40.0, 4.0, 50.0, 60.0, 45.0,
                      9500.0, 30000.0, 10100.0, 20000.0, 10600.0, 25000.0])
    y = rng.poisson(tof_model(truth, x)).astype(float)
    var = np.maximum(y, 1.0)
    start = truth.copy()
    start[0] = 0.16
    start[1] = 0.06
    start[2] = 50.0
    start[3] = 3.0
    start[4:7] *= 1.1
    start[7::2] += 3.0
    start[8::2] *= 0.9
    with open(os.path.join(OUT, "tof_pattern.txt"), "w") as f:
        f.write("# synthetic TOF pattern, seed 197, d2tof 6000: tof  counts  variance\n")
        for a, b, c in zip(x, y, var):
            f.write(f"{a:.2f} {b:.1f} {c:.1f}\n")
    with open(os.path.join(OUT, "tof_truth.txt"), "w") as f:
        f.write("# name start truth (alpha beta Sig-1 Sig-0 bg1..3 (pos, I) x3; Sig-2 0, eta 0)\n")
        names = ["alpha", "beta", "Sig1", "Sig0", "bg1", "bg2", "bg3"] + [f"{a}{k}" for k in range(1, 4) for a in ("P", "I")]
        for nm, s0, t0 in zip(names, start, truth):
            f.write(f"{nm} {s0:.9g} {t0:.9g}\n")


# ------------------------------------------------------------- width tables
def voigt_fwhm(HG, HL):
    sigma = HG / (2.0 * np.sqrt(2.0 * np.log(2.0)))
    gamma = HL / 2.0
    peak = voigt_profile(0.0, sigma, gamma)
    return 2.0 * brentq(lambda x: voigt_profile(x, sigma, gamma) - 0.5 * peak, 0.0, 10.0 * (HG + HL), xtol=1e-14)


def make_widths():
    H = 0.1
    with open(os.path.join(OUT, "irf_widths.txt"), "w") as f:
        f.write(f"# scipy {scipy.__version__}: H eta q HG HL voigt_fwhm\n")
        for eta in (1e-6, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0):
            q = brentq(lambda q: eta - (1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3), 0.0, 1.0, xtol=1e-14) \
                if eta < 1.0 else 1.0
            HL = q * H
            g = lambda HG: H - (HG ** 5 + 2.69269 * HG ** 4 * HL + 2.42843 * HG ** 3 * HL ** 2
                                + 4.47163 * HG ** 2 * HL ** 3 + 0.07842 * HG * HL ** 4 + HL ** 5) ** 0.2
            HG = brentq(g, 0.0, H, xtol=1e-14) if g(0.0) * g(H) < 0 else 0.0
            fw = voigt_fwhm(HG, HL) if HG > 1e-9 else HL
            f.write(f"{H:.6g} {eta:.9g} {q:.9g} {HG:.9g} {HL:.9g} {fw:.9g}\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_cw()
    make_tof()
    make_widths()
