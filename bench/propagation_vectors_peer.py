#!/usr/bin/python3
"""numpy brute force of the benchmark's search (propagation_vectors_bench.cpp).

The same problem: cubic P, a = 10 A, 20 satellites |H - k|* of
k = (0.123, 0.257, 0.311), lambda 1.5 A, tolerance 0.05 deg 2theta, parents
h, k, l in -3..3. Every k of a 51^3 subgrid of [0,1]^3 is tested at once in
chunks: all |H - k|*, the closest position of each observation, acceptance
when every observation has one within its tolerance, R = 100 sum of the
relative misfits. The subgrid is the block of 51^3 points of the default grid
(steps of 1/200) around the true k, so that it holds the vectors the
benchmark accepts. Prints the time, its extrapolation to the default 201^3
grid and the best k. Given the benchmark program, runs it and checks its best
k (the same up to the cubic group and modulo 1) and R (relative difference
at most 1e-3) against these.

  /usr/bin/python3 bench/propagation_vectors_peer.py [<build>/bench/propagation_vectors_bench]
"""
import itertools
import json
import subprocess
import sys
import time
import numpy as np

PARENTS_OF_SATELLITES = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, 1, 1),
                         (2, 0, 0), (0, 2, 0), (0, 0, 2), (2, 1, 0), (1, 2, 0), (0, 1, 2), (2, 0, 1), (1, 0, 2),
                         (0, 2, 1), (2, 1, 1), (1, 2, 1), (1, 1, 2)]
K = np.array([0.123, 0.257, 0.311])
LAM, TOL = 1.5, 0.05


def main():
    d = np.sort([np.linalg.norm(np.array(h) - K) / 10.0 for h in PARENTS_OF_SATELLITES]).astype(np.float32)
    delta = (np.sqrt(4 - (LAM * d) ** 2) * TOL * (np.pi / 360) / LAM).astype(np.float32)
    rlim = 2 * 100 * np.sum(delta / d)
    parents = np.array(list(itertools.product(range(-3, 4), repeat=3)), dtype=np.float32)
    axes = [(np.rint(200 * K[a]) - 25 + np.arange(51)).astype(np.float32) / 200 for a in range(3)]
    ks = np.array(list(itertools.product(*axes)), dtype=np.float32)
    t0 = time.perf_counter()
    best = (None, 1e30)
    accepted = 0
    for start in range(0, len(ks), 2048):
        kc = ks[start:start + 2048]
        pos = np.linalg.norm(parents[None, :, :] - kc[:, None, :], axis=2) / 10.0  # (nk, np)
        mis = np.abs(pos[:, :, None] - d[None, None, :]).min(axis=1)               # (nk, nobs)
        ok = np.all(mis <= delta[None, :], axis=1)
        r = 100 * np.sum(mis / d[None, :], axis=1)
        good = ok & (r <= rlim)
        accepted += int(good.sum())
        if good.any():
            i = np.argmin(np.where(good, r, 1e30))
            if r[i] < best[1]:
                best = (kc[i], r[i])
    t = time.perf_counter() - t0
    print("numpy %s: 51^3 = %d vectors in %.2f s; 201^3 extrapolated %.1f s; accepted %d; best k %s R %.4f"
          % (np.__version__, len(ks), t, t * (201 / 51) ** 3, accepted, best[0], best[1]))
    if len(sys.argv) < 2:
        return 0
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True)
    b = json.loads(out.stdout)["benchmarks"][0]
    k = np.array([b.get("best_k1", -1.0), b.get("best_k2", -1.0), b.get("best_k3", -1.0)])
    r = b.get("best_R", float("nan"))
    print("benchmark: accepted %d; best k %s R %.4f" % (b.get("accepted", 0), k, r))
    if best[0] is None:
        print("no vector accepted here")
        return 1
    # The satellites of k and of its images by the cubic group (signs and
    # order of the components, modulo 1) are the same.
    def reduced(v):
        f = np.mod(v, 1.0)
        return np.sort(np.minimum(f, 1.0 - f))

    same = np.abs(reduced(k) - reduced(best[0])).max() < 1e-4
    if not same or not abs(r - best[1]) <= 1e-3 * best[1]:
        print("the best vector differs from the benchmark's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
