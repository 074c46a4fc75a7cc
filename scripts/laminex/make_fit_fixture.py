#!/usr/bin/python3
"""Observed pattern of the refinement test, generated once and committed.

Writes laminex/driver/tests/data/laminex_run/fit_obs.xys (and the pattern
without scale, background or noise in fit_spectrum.txt): the powder pattern
of the two-type close-packing model of fit.flts (alpha11 = alpha22 = 0.7,
R(1->1) = R(2->2) = (2/3, 1/3, 1/2), R(1->2) = R(2->1) = (1/3, 2/3, 1/2), Co
at the origin with B = 0.5, an infinitely thick crystal) from 20 to 80
degrees 2theta in steps of 0.05, computed independently of the program:
  * the intensity along each reciprocal row by a numpy recursion: the
    average-crystal waves psi = (1 - T)^-1 f of the 2x2 transition matrix
    T = 0.999 alpha exp(2 pi i h.R) (closed form), I = 2 Re sum g f* psi -
    sum g |f|^2, g the existence probabilities (numpy eigenvector);
  * every row (h, k) of the whole plane integrated over l >= 0 with
    scipy.integrate.quad in steps of the 2theta grid, Lorentz-polarisation
    factor 2 (1 + cos^2 2theta) / (sin theta sin 2theta);
  * pseudo-Voigt peaks (Thompson-Cox-Hastings widths of U, V, W = 0.1,
    -0.036, 0.009 and the crystallite sizes 3000, 3000) of unit area;
  * counts 50 + 2 * pattern drawn by numpy.random.default_rng(135).poisson,
    with the standard deviations of the true means.
Run: /usr/bin/python3 scripts/laminex/make_fit_fixture.py
"""
import math
import os

import numpy as np
import scipy.integrate

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "laminex", "driver", "tests", "data", "laminex_run", "fit_obs.xys")

LAM = 1.5406
A, B, C, GAM = 2.51, 2.51, 4.07, 120.0
CO = [12.2841, 4.2791, 7.3409, 0.2784, 4.0034, 13.5359, 2.3488, 71.1692, 1.0118]  # it1992
BISO = 0.5
ALPHA = np.array([[0.7, 0.3], [0.3, 0.7]])
VEC = [[(2 / 3, 1 / 3, 0.5), (1 / 3, 2 / 3, 0.5)], [(1 / 3, 2 / 3, 0.5), (2 / 3, 1 / 3, 0.5)]]
SCALE = 0.999
TH2_MIN, TH2_MAX, STEP = 20.0, 80.0, 0.05
U, V, W, X, DG, DL = 0.1, -0.036, 0.009, 0.0, 3000.0, 3000.0

s, co = math.sin(math.radians(GAM)), math.cos(math.radians(GAM))
A0, B0, C0 = 1 / (A * s) ** 2, 1 / (B * s) ** 2, 1 / C ** 2
D0 = -2 * co / (A * B * s * s)
w, v = np.linalg.eig(ALPHA.T)
G = np.real(v[:, int(np.argmin(abs(w - 1)))])
G = G / G.sum()


def intensity(h, k, l):
    S = h * h * A0 + k * k * B0 + l * l * C0 + h * k * D0
    s2 = S / 4
    f = sum(CO[2 * i] * math.exp(-CO[2 * i + 1] * s2) for i in range(4)) + CO[8]
    f *= math.exp(-BISO * s2)
    T = [[SCALE * ALPHA[i][j] * complex(math.cos(2 * math.pi * (h * VEC[i][j][0] + k * VEC[i][j][1] + l * VEC[i][j][2])),
                                        math.sin(2 * math.pi * (h * VEC[i][j][0] + k * VEC[i][j][1] + l * VEC[i][j][2])))
          for j in range(2)] for i in range(2)]
    # (1 - T) psi = f (both layer types hold the same layer)
    a11, a12, a21, a22 = 1 - T[0][0], -T[0][1], -T[1][0], 1 - T[1][1]
    det = a11 * a22 - a12 * a21
    p1 = (a22 * f - a12 * f) / det
    p2 = (a11 * f - a21 * f) / det
    return 2 * (G[0] * f * p1.real + G[1] * f * p2.real) - (G[0] + G[1]) * f * f


def spectrum():
    th_min, th_max = math.radians(TH2_MIN / 2), math.radians(TH2_MAX / 2)
    dth = math.radians(STEP / 2)
    n = int(round((TH2_MAX - TH2_MIN) / STEP)) + 1  # the points of the grid
    P = np.zeros(n)
    qmax = 2 * math.sin(th_max) / LAM
    f2l = (2 / LAM) ** 2
    lim = 8
    for h in range(-lim, lim + 1):
        for k in range(-lim, lim + 1):
            S0 = h * h * A0 + k * k * B0 + h * k * D0
            if S0 > qmax * qmax:
                continue
            if h == 0 and k == 0:
                ths = max(th_min, min(dth, th_max))
                ls = math.sqrt((f2l * math.sin(ths) ** 2 - S0) / C0)
            else:
                thk = math.asin(LAM * math.sqrt(S0) / 2)
                if th_min > thk:
                    ls = math.sqrt((f2l * math.sin(th_min) ** 2 - S0) / C0)
                    ths = math.asin(LAM * math.sqrt(S0 + ls * ls * C0) / 2)
                else:
                    ls, ths = 0.0, thk
            i0 = int((ths - th_min) / dth) + 1
            nb = int(math.floor((th_max - 1e-10 - ths) / dth + 1.0 + 0.5))
            l0 = ls
            for j in range(1, nb + 1):
                th0 = ths + (j - 1) * dth
                delta = min(dth, th_max - th0)
                l1 = math.sqrt(max(0.0, (f2l * math.sin(th0 + delta) ** 2 - S0) / C0))
                if l1 > l0:
                    # the sharp rods of the average crystal lie at integer l
                    pts = [float(m) for m in range(int(math.floor(l0)), int(math.ceil(l1)) + 1) if l0 < m < l1]
                    x, _ = scipy.integrate.quad(lambda l: intensity(h, k, l), l0, l1, points=pts or None,
                                                limit=400, epsabs=0.0, epsrel=1e-9)
                else:
                    x = 0.0
                th = th0 + delta / 2
                c2 = math.cos(2 * th)
                x = 2 * x * (1 + c2 * c2) / (math.sin(th) * math.sin(2 * th))
                idx = i0 + j - 1
                if 1 <= idx <= n:
                    P[idx - 1] += x
                l0 = l1
    return P


def tch(hg, hl):
    H = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3
         + 0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    q = hl / H
    return H, max(1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3, 1e-6)


def broaden(P):
    n = len(P)
    tt = TH2_MIN + STEP * np.arange(n)
    out = np.zeros(n)
    for i in range(n):
        if P[i] == 0.0:
            continue
        th = math.radians(tt[i] / 2)
        t, c = math.tan(th), math.cos(th)
        hg2 = U * t * t + V * t + W + 4 * math.log(2) * LAM ** 2 * (180 / math.pi) ** 2 / (math.pi * DG * DG * c * c)
        hl = X * t + 2 * LAM * (180 / math.pi) / (math.pi * DL * c)
        H, eta = tch(math.sqrt(hg2), hl)
        x = tt - tt[i]
        prof = ((1 - eta) * 2 * math.sqrt(math.log(2) / math.pi) / H * np.exp(-4 * math.log(2) * x * x / (H * H))
                + eta * (2 / math.pi) / H / (1 + 4 * x * x / (H * H)))
        out += P[i] * STEP * prof
    return out


def main():
    P = spectrum()
    Bc = broaden(P)
    mean = 50.0 + 2.0 * Bc
    rng = np.random.default_rng(135)
    y = rng.poisson(mean)
    with open(OUT, "w") as f:
        f.write("XYDATA\nTITLE Two-type close packing, numpy recursion and pseudo-Voigt peaks\nCOND: none\n"
                "FILE: none\nTEMP 295.0 300.0\nINTER 1.0 1.0 0 0.0\n! 2theta, counts, sigma of the true mean\n")
        for i in range(len(y)):
            f.write("%10.4f %10.1f %12.5f\n" % (TH2_MIN + STEP * i, y[i], math.sqrt(mean[i])))
    with open(OUT.replace("fit_obs.xys", "fit_spectrum.txt"), "w") as f:
        f.write("# broadened spectrum of the model (no scale, no background), one value per point\n")
        f.write("\n".join("%.8g" % b for b in Bc) + "\n")


if __name__ == "__main__":
    main()
