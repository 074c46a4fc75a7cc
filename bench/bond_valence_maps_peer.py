#!/usr/bin/python3
"""Times the sums of the bond-valence maps with scipy's cKDTree against the
map benchmarks of bond_valence_bench.

Builds the benchmark's cell (3 x 2 x 1 rock salt, a = 4.2112 A, P 1, every
sixth atom a Li(+) where it is a cation, the others Mg(2+) and O(2-), every
atom moved by 0.05 sin(1.7 i + 2.3 k) A along axis k), takes the Li sites out,
lays the other 44 ions' lattice images within reach into a cKDTree and sums,
for the 64^3 grid points and an 8 A cut-off, what the maps sum: the bond
valence exp((1.466 - d)/0.37) of the O neighbours (sum map without delta,
whose Mg repulsion decides nothing there; a tree of the O images); the Morse terms of Li-O
(D0 0.98816, Rmin 1.94001, alpha 1.937984) and the screened Coulomb terms of
Mg, 14.399645 * 2/sqrt(2 * 3) (erfc(d/s)/d - erfc(8/s)/8), s = 0.74 (0.76 +
0.72) (energy landscape). The grid points go to the tree in blocks, so memory
stays bounded. Runs the benchmark program in the same run, checks its grid
files against these sums and prints both times with their ratio. Not in CI.

  /usr/bin/python3 bench/bond_valence_maps_peer.py <build>/bench/bond_valence_bench
"""

import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.spatial import cKDTree
from scipy.special import erfc

A, N, CUT = 4.2112, 64, 8.0
BASE = [(0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5),
        (0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0.5)]
R_LI, R_MG = 0.76, 0.72
BLOCK = 8192


def structure():
    """Fractional positions and kinds ('O', 'Mg') of the ions other than Li."""
    pos, kind = [], []
    i = 0
    for u in range(3):
        for v in range(2):
            for b, (x, y, z) in enumerate(BASE):
                s = [0.05 * math.sin(1.7 * i + 2.3 * k) for k in range(3)]
                cation = b < 4
                li = cation and i % 6 == 0
                p = ((u + x) / 3 + s[0] / (A * 3), (v + y) / 2 + s[1] / (A * 2), z + s[2] / A)
                if not li:
                    pos.append([c % 1.0 for c in p])
                    kind.append("Mg" if cation else "O")
                i += 1
    return np.array(pos), np.array(kind)


def images(pos, kind, lengths):
    """Cartesian images of every ion within CUT of the cell (orthogonal cell)."""
    reach = [CUT / l for l in lengths]
    t = [range(-int(math.ceil(r)) - 1, int(math.ceil(r)) + 2) for r in reach]
    out, kinds = [], []
    for a in t[0]:
        for b in t[1]:
            for c in t[2]:
                f = pos + np.array([a, b, c])
                keep = np.all((f >= -np.array(reach)) & (f <= 1 + np.array(reach)), axis=1)
                out.append(f[keep] * lengths)
                kinds.append(kind[keep])
    return np.concatenate(out), np.concatenate(kinds)


def grid(lengths):
    g = np.arange(N) / N
    z, y, x = np.meshgrid(g, g, g, indexing="ij")
    return np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1) * lengths


def sums(tree, is_o, points, energy):
    """Energy, or bond-valence sum (tree of O images only), at every point."""
    out = np.zeros(len(points))
    sigma = 0.74 * (R_LI + R_MG)
    q = 2.0 / math.sqrt(6.0)
    shift = erfc(CUT / sigma) / CUT
    for s in range(0, len(points), BLOCK):
        block = cKDTree(points[s:s + BLOCK])
        pairs = block.sparse_distance_matrix(tree, CUT, output_type="ndarray")
        d = np.maximum(pairs["v"], 1.0e-4)
        o = is_o[pairs["j"]]
        if energy:
            e = np.exp(1.937984 * (1.94001 - d[o])) - 1.0
            w = np.zeros(len(d))
            w[o] = 0.98816 * (e * e - 1.0)
            w[~o] = 14.399645 * q * (erfc(d[~o] / sigma) / d[~o] - shift)
            out[s:s + BLOCK] = np.bincount(pairs["i"], w, minlength=min(BLOCK, len(points) - s))
        else:
            out[s:s + BLOCK] = np.bincount(pairs["i"], np.exp((1.466 - d) / 0.37), minlength=min(BLOCK, len(points) - s))
    return out


def best_of(f, repeats):
    best, value = float("inf"), None
    for _ in range(repeats):
        t0 = time.perf_counter()
        value = f()
        best = min(best, time.perf_counter() - t0)
    return best, value


def pgrid(name):
    with open(name, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<i", data, 124)[0]
    return np.frombuffer(data, dtype="<f4", count=n, offset=152)


def main():
    lengths = np.array([3 * A, 2 * A, A])
    pos, kind = structure()
    img, img_kind = images(pos, kind, lengths)
    points = grid(lengths)
    t_build, tree = best_of(lambda: cKDTree(img), 3)
    is_o = img_kind == "O"
    tree_o = cKDTree(img[is_o])
    t_bvs, bvs = best_of(lambda: sums(tree_o, np.ones(int(is_o.sum()), dtype=bool), points, False), 3)
    t_bvel, bvel = best_of(lambda: sums(tree, is_o, points, True), 3)
    print(f"{len(pos)} ions, {len(img)} images, {len(points)} points; tree {t_build * 1e3:.1f} ms")
    print(f"cKDTree sum map          {t_bvs * 1e3:10.1f} ms")
    print(f"cKDTree energy landscape {t_bvel * 1e3:10.1f} ms")
    if len(sys.argv) < 2:
        return 0
    peer = {"BM_Calc_BVS_Map/1": t_bvs, "BM_Calc_BVEL_Map/1": t_bvel}
    worst = 0.0
    with tempfile.TemporaryDirectory() as d:
        prefix = os.path.join(d, "map")
        env = dict(os.environ, TAVELOX_BV_MAP_FILES=prefix)
        for filt, files in (("BM_Calc_BVS_Map/1$", "_bvs.pgrid"), ("BM_Calc_BVEL_Map/1$", "_bvel.pgrid")):
            subprocess.run([sys.argv[1], "--benchmark_filter=" + filt, "--benchmark_min_time=0.01"], check=True,
                           capture_output=True, env=env)
            got = pgrid(prefix + files)
            want = bvs if files == "_bvs.pgrid" else bvel
            err = np.max(np.abs(got - want) / np.maximum(np.abs(want), 1.0))
            worst = max(worst, err)
            print(f"{files:12s} largest difference from the cKDTree sums: {err:.2e} (relative, floor 1)")
    out = subprocess.run([sys.argv[1], "--benchmark_filter=Map", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * unit
        ratio = f"  cKDTree / this = {peer[b['run_name']] / t:6.2f}" if b["run_name"] in peer else ""
        print(f"{b['run_name']:24s} {t * 1e3:10.1f} ms{ratio}")
    if worst > 1e-3:
        print("the maps differ from the cKDTree sums")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
