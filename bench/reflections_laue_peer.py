#!/usr/bin/python3
"""Times numpy's J.T @ (w[:, None] * J) and J.T @ (w * d) on the sizes of the
Laue normal-equations benchmark (bench/reflections_laue_bench.cpp): 2 10^4
observation groups x 300 parameters, the same rows. Prints numpy's time,
runs the benchmark program when given and prints its times with the ratio,
and checks the trace, the sum of the upper triangle and the sum of the
vector of the blocked update against numpy's (relative difference at most
1e-9). Not part of CI.

  /usr/bin/python3 bench/reflections_laue_peer.py [<build>/bench/reflections_laue_bench]
"""
import json
import subprocess
import sys
import time

import numpy as np

ROWS, PARAMS = 20000, 300
r = np.arange(ROWS)[:, None]
k = np.arange(PARAMS)[None, :]
J = np.sin(0.001 * r * (k + 1) + 0.3 * k)
w = 1.0 + 0.01 * (np.arange(ROWS) % 17)
d = np.cos(0.01 * np.arange(ROWS))
best = float("inf")
for _ in range(5):
    t0 = time.perf_counter()
    N = J.T @ (w[:, None] * J)
    V = J.T @ (w * d)
    best = min(best, time.perf_counter() - t0)
print("numpy %s: J.T @ (w[:, None] * J) + J.T @ (w d), %d x %d: %.1f ms" % (np.__version__, ROWS, PARAMS, best * 1e3))
if len(sys.argv) > 1:
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    worst = None
    for b in json.loads(out)["benchmarks"]:
        ms = b["real_time"] * {"s": 1e3, "ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        print("%-28s %.1f ms (%.2f x numpy)" % (b["name"], ms, ms / (best * 1e3)))
        if "trace" in b:
            want = {"trace": np.trace(N), "upper_sum": np.triu(N).sum(), "vector_sum": V.sum()}
            worst = max(abs(b[key] - v) / abs(v) for key, v in want.items())
            print("%-28s sums of the matrix and vector: largest relative difference from numpy's %.2e"
                  % (b["name"], worst))
    if worst is None or not worst <= 1e-9:
        sys.exit("the normal equations differ from numpy's")
