#!/usr/bin/python3
"""Times scipy.optimize.least_squares(method='lm') (MINPACK's lmder in
double) on the problem of bench/lsq_bench.cpp: 20 Gaussians plus a line, 62
parameters, 10^4 points, the same start, data and tolerances (ftol = xtol =
1e-5; gtol as small as method 'lm' allows), with the analytic Jacobian in
numpy. Run by hand with Debian's python3-scipy for the benchmark figures:
    /usr/bin/python3 bench/lsq_peer.py [<build>/bench/lsq_bench]
Given the benchmark program, runs its two fits once and checks their chi2
against scipy's (relative difference at most 1e-2: the benchmark's data and
model are in single precision).
"""
import json
import statistics
import subprocess
import sys
import time

import numpy as np
import scipy
from scipy.optimize import least_squares

PEAKS = 20
POINTS = 10000


def model(p, x, jac=False):
    y = p[3 * PEAKS] + p[3 * PEAKS + 1] * x
    d = np.empty((x.size, p.size)) if jac else None
    for k in range(PEAKS):
        a, c, s = p[3 * k:3 * k + 3]
        u = (x - c) / s
        g = np.exp(-0.5 * u * u)
        y = y + a * g
        if jac:
            d[:, 3 * k] = g
            d[:, 3 * k + 1] = a * g * u / s
            d[:, 3 * k + 2] = a * g * u * u / s
    if jac:
        d[:, 3 * PEAKS] = 1.0
        d[:, 3 * PEAKS + 1] = x
        return y, d
    return y


def main():
    truth, start = [], []
    for k in range(PEAKS):
        truth += [10.0 + k, 2.5 + 5.0 * k, 0.4 + 0.01 * k]
        start += [0.9 * (10.0 + k), 2.55 + 5.0 * k, 1.1 * (0.4 + 0.01 * k)]
    truth += [1.0, 0.01]
    start += [0.5, 0.0]
    x = (0.01 * np.arange(POINTS, dtype=np.float32)).astype(np.float64)
    y = model(np.array(truth), x) + 0.02 * np.sin(37.0 * x)

    def fun(p):
        return y - model(p, x)

    def jac(p):
        return -model(p, x, jac=True)[1]

    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        res = least_squares(fun, np.array(start), jac=jac, method="lm", ftol=1e-5, xtol=1e-5, gtol=1e-15,
                            max_nfev=100 * 63)
        times.append(time.perf_counter() - t0)
    chi2 = float(np.sum(res.fun ** 2) / (POINTS - 3 * PEAKS - 2))
    print(f"scipy {scipy.__version__}, numpy {np.__version__}: least_squares(method='lm') "
          f"median {1000 * statistics.median(times):.1f} ms over 5 runs, nfev {res.nfev}, njev {res.njev}, "
          f"status {res.status}, chi2 {chi2:.6g}")
    if len(sys.argv) < 2:
        return 0
    out = subprocess.run([sys.argv[1], "--benchmark_filter=BM_LM_Der_State|BM_Marquardt_Fit",
                          "--benchmark_min_time=0.01", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True)
    worst = 0.0
    for b in json.loads(out.stdout)["benchmarks"]:
        rel = abs(b["chi2"] - chi2) / chi2
        worst = max(worst, rel)
        print(f"{b['run_name']:20s} chi2 {b['chi2']:.6g}, relative difference from scipy's {rel:.2e}")
    if worst > 1e-2:
        print("the fits' chi2 differ from scipy's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
