#!/usr/bin/python3
"""Peer timing of bench/peak_fit_bench.cpp: scipy.optimize.least_squares
(method='lm', its default finite-difference Jacobian) on the same noise-free
synthetic patterns, 20 peaks over 5000 points, from the same perturbed start:
constant wavelength (pseudo-Voigt, Caglioti widths, U V W Eta0, 3 background
heights, 20 positions and intensities) and time of flight (back-to-back
exponentials with a Gaussian, alpha beta Sig-1 Sig-0, 3 heights, 20 positions
and intensities). Prints the best of five runs of each in milliseconds."""
import time

import numpy as np
import scipy
from scipy.optimize import least_squares
from scipy.special import erfc, erfcx

RAD = 57.29578
NP = 20


def pv(x, P, H, eta):
    d = x - P
    g = np.where(np.abs(d) / H <= 6.0, 0.93943727 / H * np.exp(-(1.6651093 * d / H) ** 2), 0.0)
    l = 0.63661975 * H / (H * H + 4.0 * d * d)
    return np.where(np.abs(2.0 * d / H) < 80.0, (1.0 - eta) * g + eta * l, 0.0)


def cw(p, x, nodes):
    U, V, W, eta0 = p[:4]
    y = np.interp(x, nodes, p[4:7])
    for k in range(NP):
        P, I = p[7 + 2 * k], p[8 + 2 * k]
        t = np.tan(0.5 * P / RAD)
        y = y + I * pv(x, P, np.sqrt(abs((U * t + V) * t + W)), eta0)
    return y


def exp_erfc(u, y):
    return np.where(y > 0.0, np.exp(u - y * y) * erfcx(np.maximum(y, 0.0)), np.exp(np.minimum(u, 700.0)) * erfc(y))


def tof(p, x, nodes):
    a, b, S1, S0 = p[:4]
    y = np.interp(x, nodes, p[4:7])
    for k in range(NP):
        P, I = p[7 + 2 * k], p[8 + 2 * k]
        d = P / 6000.0
        s2 = S1 * d * d + S0
        dt = x - P
        sq = np.sqrt(2.0 * s2)
        N = a * b / (2.0 * (a + b))
        y = y + I * N * (exp_erfc(0.5 * a * (a * s2 + 2 * dt), (a * s2 + dt) / sq)
                         + exp_erfc(0.5 * b * (b * s2 - 2 * dt), (b * s2 - dt) / sq))
    return y


def case(model, x0, step, glob_true, glob_start, pos, dpos, inten):
    x = x0 + step * np.arange(5000)
    nodes = np.array([x0, x0 + 0.5 * (x[-1] + step - x0), x0 + (x[-1] + step - x0)])
    truth = np.concatenate([glob_true, [100.0, 80.0, 90.0], np.ravel([[p, inten] for p in pos])])
    start = np.concatenate([glob_start, [110.0, 88.0, 99.0], np.ravel([[p + dpos, 0.9 * inten] for p in pos])])
    y = model(truth, x, nodes)
    sel = (x > nodes[0]) & (x < nodes[-1])
    xs, ys, ss = x[sel], y[sel], np.sqrt(np.maximum(y[sel], 1.0))
    best = 1e30
    for _ in range(5):
        t0 = time.perf_counter()
        res = least_squares(lambda p: (ys - model(p, xs, nodes)) / ss, start, method="lm", xtol=1e-5, ftol=1e-5)
        best = min(best, time.perf_counter() - t0)
    return best * 1e3, res.nfev, float(np.sum(res.fun ** 2))


if __name__ == "__main__":
    print(f"scipy {scipy.__version__}")
    t, nfev, c = case(cw, 10.0, 0.02, [0.02, -0.01, 0.008, 0.4], [0.024, -0.012, 0.0096, 0.5],
                      [14.0 + 5.0 * k for k in range(NP)], 0.01, 200.0)
    print(f"CW  20 peaks x 5000 points: {t:.1f} ms (nfev {nfev}, sum r^2 {c:.3g})")
    t, nfev, c = case(tof, 8000.0, 2.0, [0.2, 0.05, 40.0, 4.0], [0.16, 0.06, 50.0, 3.0],
                      [8400.0 + 475.0 * k for k in range(NP)], 2.0, 20000.0)
    print(f"TOF 20 peaks x 5000 points: {t:.1f} ms (nfev {nfev}, sum r^2 {c:.3g})")
