#!/usr/bin/python3
"""Times gemmi's blob search and skimage's marching cubes on the maps of
bench/maps_bench.cpp and prints them beside the benchmark's own times.

The map is rebuilt here by the benchmark's formula: 128^3 points over
a = 10, b = 11, c = 12 A (P 21/c, beta 90), eight Gaussian atoms of sigma
0.2 A at their four images, plus 0.05 cos(2 pi 3x) cos(2 pi 5y) cos(2 pi 2z).
Peers: numpy max/min/mean/std (statistics), gemmi find_blobs_by_flood_fill at
mean + 1 sigma (peaks), skimage.measure.marching_cubes at mean + 1, 2, 4
sigma (isosurfaces). Each peer is timed best of five. Runs the benchmark
program with JSON output in the same run and checks its statistics against
numpy's (relative difference at most 1e-5 of the largest value); the peak and
isosurface peers answer other questions (blobs above a level, not the 32
highest peaks; marching cubes' shared vertices of a map not wrapped round
the cell), so their counts are only printed beside ours. Not in CI.

  /usr/bin/python3 bench/maps_peer.py <release build>/bench/maps_bench
"""
import json
import math
import subprocess
import sys
import time

import gemmi
import numpy as np
import skimage
from skimage import measure

N = 128
CELL = (10.0, 11.0, 12.0)
SIGMA = 0.2
ATOMS = [((0.11, 0.23, 0.31), 9.0), ((0.37, 0.07, 0.14), 7.0), ((0.21, 0.41, 0.82), 6.0),
         ((0.02, 0.16, 0.61), 5.0), ((0.44, 0.33, 0.47), 4.0), ((0.29, 0.19, 0.05), 3.5),
         ((0.08, 0.44, 0.26), 3.0), ((0.33, 0.27, 0.71), 2.5)]


def make_map():
    """rho[i, j, k] = Rho(i+1, j+1, k+1)."""
    rho = np.zeros((N, N, N))
    t = np.arange(N) / N

    def gauss(centre, axis):
        d = t - centre
        d -= np.round(d)
        d *= CELL[axis]
        return np.exp(-d * d / (2 * SIGMA * SIGMA))

    for (x, y, z), h in ATOMS:
        for p in ((x, y, z), (-x, y + 0.5, 0.5 - z), (-x, -y, -z), (x, 0.5 - y, z + 0.5)):
            rho += h * np.einsum("i,j,k->ijk", gauss(p[0], 0), gauss(p[1], 1), gauss(p[2], 2))
    i = np.arange(N)
    rho += 0.05 * np.einsum("i,j,k->ijk", np.cos(2 * math.pi * 3 * i / N), np.cos(2 * math.pi * 5 * i / N),
                            np.cos(2 * math.pi * 2 * i / N))
    return rho.astype(np.float32)


def best(f, repeat=5):
    times = []
    out = None
    for _ in range(repeat):
        t0 = time.perf_counter()
        out = f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3, out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rho = make_map()
    mean, sigma = float(rho.mean(dtype=np.float64)), float(rho.std(dtype=np.float64))
    peers = {}
    peers["BM_Statistics"], _ = best(lambda: (rho.max(), rho.min(), rho.mean(dtype=np.float64),
                                              rho.std(dtype=np.float64)))
    grid = gemmi.FloatGrid(rho)
    grid.unit_cell = gemmi.UnitCell(*CELL, 90, 90, 90)
    grid.spacegroup = gemmi.find_spacegroup_by_name("P 1 21/c 1")
    peers["BM_SearchPeaks_P21c"], blobs = best(
        lambda: gemmi.find_blobs_by_flood_fill(grid, cutoff=mean + sigma, min_volume=0.0, min_score=0.0))
    counts = {"BM_SearchPeaks_P21c": "%d blobs" % len(blobs)}
    for f in (1, 2, 4):
        name = "BM_Isosurface/%d" % f
        peers[name], (verts, faces, _, _) = best(lambda: measure.marching_cubes(rho, level=mean + f * sigma))
        counts[name] = "%d vertices" % len(verts)
    run = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True)
    ours = {b["name"]: b for b in json.loads(run.stdout)["benchmarks"]}
    print("gemmi %s, skimage %s, numpy %s" % (gemmi.__version__, skimage.__version__, np.__version__))
    st = ours["BM_Statistics"]
    want = {"max": float(rho.max()), "min": float(rho.min()), "mean": mean, "sigma": sigma}
    worst = max(abs(st[k] - v) for k, v in want.items()) / float(np.abs(rho).max())
    print("statistics: largest difference from numpy's %.2e of the largest value" % worst)
    counts["BM_SearchPeaks_P21c"] += ", ours %d peaks" % ours["BM_SearchPeaks_P21c"]["peaks"]
    for f in (1, 2, 4):
        counts["BM_Isosurface/%d" % f] += ", ours %d" % ours["BM_Isosurface/%d" % f]["vertices"]
    print("%-22s %12s %12s %8s   %s" % ("benchmark", "ours ms", "peer ms", "peer/ours", "peer output"))
    for name, peer_ms in peers.items():
        b = ours[name]
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        ms = b["real_time"] * scale
        print("%-22s %12.2f %12.2f %8.2f   %s" % (name, ms, peer_ms, peer_ms / ms, counts.get(name, "")))
    if worst > 1e-5:
        print("the statistics differ from numpy's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
