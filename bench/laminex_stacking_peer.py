#!/usr/bin/python3
"""Times the numpy recursion of the stacking tests against the benchmark.

Case (a) of bench/laminex_stacking_bench.cpp: two layer types (a Si + O layer
and a C layer, X-ray it1992 factors), alpha = ((0.7, 0.3), (0.6, 0.4)), one
damped pair, an infinitely thick crystal. The numpy peer evaluates the same
intensity I = 2 sum_i g_i Re(conj(f_i) psi_i) - sum_i g_i |f_i|^2 with psi
from one batched numpy.linalg.solve of (I - T) psi = f over all points (the
fastest numpy form of the recursion; the reference script sums the series
instead). It times as many points as the benchmark's GOSPEC evaluates
intensities (its "intens" counter), spread over the same reciprocal rows and
l range, and prints the time per intensity of both and their ratio. Runs the
benchmark program in the same run. Not part of CI.

  /usr/bin/python3 bench/laminex_stacking_peer.py <build>/bench/laminex_stacking_bench
"""

import json
import math
import subprocess
import sys
import time

import numpy as np

SI = [6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407]
O = [3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508]
C = [2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156]
LAYERS = [[(SI, 0.0, 0.0, 0.0, 0.5), (O, 1 / 3, 2 / 3, 0.3, 1.0)], [(C, 0.0, 0.0, 0.0, 0.3)]]
ALPHA = np.array([[0.7, 0.3], [0.6, 0.4]])
VEC = np.array([[(1 / 3, 2 / 3, 1.0), (2 / 3, 1 / 3, 1.1)], [(0, 0, 0.9), (1 / 3, 2 / 3, 1.0)]])
FW = {(0, 1): (0.02, 0.02, 0.01, 0.01, 0.0, 0.0)}
A, CC, GAMMA, LAM = 2.5, 2.06, math.radians(120), 1.5406


def metric():
    s, c = math.sin(GAMMA), math.cos(GAMMA)
    a0 = b0 = 1 / (A * s) ** 2
    return a0, b0, 1 / CC ** 2, -2 * c / (A * A * s * s)


def intensities(h, k, l):
    """Intensities at the points (h[p], k[p], l[p]) by one batched solve."""
    a0, b0, c0, d0 = metric()
    S = h * h * a0 + k * k * b0 + l * l * c0 + h * k * d0
    s2 = S / 4
    f = np.zeros((len(l), 2), complex)
    for u, layer in enumerate(LAYERS):
        for (co, x, y, z, B) in layer:
            sf = sum(co[2 * i] * np.exp(-co[2 * i + 1] * s2) for i in range(4)) + co[8]
            f[:, u] += np.exp(-B * s2) * sf * np.exp(2j * np.pi * (h * x + k * y + l * z))
    T = np.zeros((len(l), 2, 2), complex)
    ab0, bc0, ca0 = math.sqrt(a0 * b0), math.sqrt(b0 * c0), math.sqrt(c0 * a0)
    for i in range(2):
        for j in range(2):
            c11, c22, c33, c12, c23, c13 = FW.get((i, j), (0,) * 6)
            Q = (c11 * a0 * h * h + c22 * b0 * k * k + c33 * c0 * l * l + 2 * c12 * ab0 * h * k
                 + 2 * c13 * ca0 * h * l + 2 * c23 * bc0 * k * l)
            rx, ry, rz = VEC[i, j]
            T[:, i, j] = 0.999 * ALPHA[i, j] * np.exp(-0.25 * Q) * np.exp(2j * np.pi * (h * rx + k * ry + l * rz))
    psi = np.linalg.solve(np.eye(2)[None] - T, f[..., None])[..., 0]
    g = np.array([2 / 3, 1 / 3])
    return 2 * np.sum(g * np.real(np.conj(f) * psi), axis=1) - np.sum(g * abs(f) ** 2, axis=1)


def points(count):
    """count points over the rows and l range of a 10-80 degree pattern."""
    a0, b0, c0, d0 = metric()
    qmax2 = (2 * math.sin(math.radians(40)) / LAM) ** 2
    rows = [(h, k) for h in range(-3, 4) for k in range(-3, 4) if h * h * a0 + k * k * b0 + h * k * d0 <= qmax2]
    per = count // len(rows) + 1
    hs, ks, ls = [], [], []
    for (h, k) in rows:
        s0 = h * h * a0 + k * k * b0 + h * k * d0
        lmax = math.sqrt(max(qmax2 - s0, 0) / c0)
        hs += [h] * per
        ks += [k] * per
        ls += list(np.linspace(0, lmax, per))
    return np.array(hs[:count], float), np.array(ks[:count], float), np.array(ls[:count])


def main():
    count = 777408
    bench = None
    if len(sys.argv) >= 2:
        out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_filter=Gospec_TwoTypesInfinite",
                              "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                             check=True, capture_output=True, text=True)
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                bench = b
        count = int(bench["intens"])
    h, k, l = points(count)
    best = float("inf")
    for _ in range(3):
        t0 = time.perf_counter()
        intensities(h, k, l)
        best = min(best, time.perf_counter() - t0)
    per_numpy = best / count
    print(f"numpy recursion, {count} intensities: {best * 1e3:9.1f} ms ({per_numpy * 1e9:8.1f} ns per intensity)")
    if bench is not None:
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[bench["time_unit"]]
        t = bench["real_time"] * unit
        per = t / count
        print(f"GOSPEC case (a), whole pattern: {t * 1e3:9.1f} ms ({per * 1e9:8.1f} ns per intensity, "
              f"integration, form factors and broadening included)")
        print(f"numpy / this per intensity = {per_numpy / per:6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
