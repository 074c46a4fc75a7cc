#!/usr/bin/python3
"""Times the numpy computation of G(r) that the pair-distribution tests take
as their reference (python3-cctbx cell atoms, python3-ase neighbour lists,
Gaussians of unit area summed over +-2.12 FWHM with numpy) on the
structures of bench/pair_distribution_bench.cpp: nickel up to 30 and 100 A
(in its own cell, which gives the super-cell's curve) and the perovskite
oxide in its 5 x 1 x 1 super-cell up to 50 A; and the sine transform of
5000 F(Q) points onto 3000 r points as one numpy sum, with and without the
modification function.
Run: /usr/bin/python3 bench/pair_distribution_peer.py [<build>/bench/pair_distribution_bench]
Given the benchmark program, runs it once and checks the root mean square
of each of its curves (its counter G_rms) against the one of numpy's curve
(relative difference at most 1e-3).
"""
import json
import math
import os
import subprocess
import sys
import time

import numpy as np
from ase import Atoms
from ase.neighborlist import neighbor_list

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "scripts", "pair_distribution"))
import make_pdf_reference as ref  # noqa: E402

NICKEL = ((3.524, 3.524, 3.524, 90, 90, 90), "F m -3 m", "xrays", [("Ni1", "Ni", 0, 0, 0, 0.5, 1.0, None)])
OXIDE = ((5.44, 7.64, 5.38, 90, 90, 90), "P n m a", "neutrons",
         [("Ca1", "Ca", 0.006, 0.25, 0.993, 0.6, 1.0, None), ("Ti1", "Ti", 0.0, 0.0, 0.5, 0.4, 1.0, None),
          ("O1", "O", 0.571, 0.25, 0.073, 0.7, 1.0, None), ("O2", "O", 0.289, 0.037, 0.711, 0.7, 1.0, None)])


def g_of_r(cell, group, radiation, atoms, rmax, supercell=(1, 1, 1)):
    rmin, dr = 0.1, 0.01
    sites = ref.cell_sites(cell, group, atoms)
    orth = np.array(ref.crystal.symmetry(unit_cell=cell, space_group_symbol=group).unit_cell()
                    .orthogonalization_matrix()).reshape(3, 3)
    a = Atoms(symbols=[s[0] for s in sites], scaled_positions=[s[1] for s in sites], cell=orth.T, pbc=True)
    a = a.repeat(supercell)
    n = int(round((rmax - rmin) / dr)) + 1
    r = rmin + dr * np.arange(n)
    ii, jj, dd = neighbor_list("ijd", a, rmax + 0.5, self_interaction=False)
    keep = dd >= max(rmin - 0.5, 0.1)
    ii, jj, dd = ii[keep], jj[keep], dd[keep]
    biso = {s[0]: s[5] for s in [(t[1], 0, 0, 0, 0, t[5]) for t in atoms]}
    el = a.get_chemical_symbols()
    blen = np.array([ref.Z[e] if radiation == "xrays" else ref.B_NEUTRON[e] for e in el])
    bs = np.array([biso[e] for e in el])
    w = 2.35482 * np.sqrt((bs[ii] + bs[jj]) / (8 * math.pi ** 2))
    amp = blen[ii] * blen[jj] / blen.mean() ** 2
    half = int(math.ceil(2.12 * w.max() / dr)) + 1
    centre = np.rint((dd - rmin) / dr).astype(int)
    total = np.zeros(n + 2 * half + int(round(0.5 / dr)) + 2)
    for off in range(-half, half + 1):
        q = centre + off
        x = rmin + q * dr - dd
        total_idx = q + half
        np.add.at(total, total_idx, amp * (0.93943727 / w) * np.exp(-2.7725887 * x ** 2 / w ** 2))
    s = total[half:half + n]
    return r, s / len(a) / r - 4 * math.pi * len(a) / a.get_volume() * r


def transform(modif):
    q = 0.01 * np.arange(1, 5001, dtype=np.float32)
    f = (np.sin(2.5 * q) * np.exp(-0.002 * q * q)).astype(np.float32)
    r = (0.1 + 0.01 * np.arange(3000)).astype(np.float32)
    d = q * (q[1] - q[0]) * f
    m = 1.0
    if modif:
        width = (2 * math.pi / q[-1]) * (1 - 0.95 * np.exp(-2.7725887 * r ** 2 / 10.0))
        x = np.outer(q, width)
        m = 3 * (np.sin(x) - x * np.cos(x)) / x ** 3
    return 2 / math.pi * (d @ (np.sin(np.outer(q, r)) * m))


def rms(g):
    return float(np.sqrt(np.mean(np.asarray(g, dtype=np.float64) ** 2)))


def main():
    curves = {}
    for name, bench, (cell, group, radiation, atoms), rmax, sc in (
            ("nickel/30", "BM_Nickel_256/30", NICKEL, 30.0, (1, 1, 1)),
            ("nickel/100", "BM_Nickel_256/100", NICKEL, 100.0, (1, 1, 1)),
            ("oxide_5x1x1/50", "BM_Oxide_100/50", OXIDE, 50.0, (5, 1, 1))):
        t = time.perf_counter()
        curves[bench] = rms(g_of_r(cell, group, radiation, atoms, rmax, sc)[1])
        print("%-16s %10.1f ms" % (name, 1000 * (time.perf_counter() - t)))
    for modif in (False, True):
        t = time.perf_counter()
        g = transform(modif)
        curves["BM_Transform_5000x3000" + ("_Modified" if modif else "")] = rms(g)
        print("%-16s %10.1f ms" % ("transform" + ("_modif" if modif else ""), 1000 * (time.perf_counter() - t)))
    if len(sys.argv) < 2:
        return 0
    out = subprocess.run([sys.argv[1], "--benchmark_min_time=0.01", "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    worst = 0.0
    for b in json.loads(out.stdout)["benchmarks"]:
        want = curves[b["name"]]
        rel = abs(b["G_rms"] - want) / want
        worst = max(worst, rel)
        print("%-32s rms of G: ours %.6g, numpy %.6g (relative difference %.2e)" % (b["name"], b["G_rms"], want, rel))
    if not worst <= 1e-3:
        print("the curves differ from numpy's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
