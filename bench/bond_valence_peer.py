#!/usr/bin/python3
"""Times pymatgen's calculate_bv_sum against the bond-valence benchmark.

Builds the benchmark's 200-atom structure (5 x 5 x 1 rock-salt MgO, a = 4.2112 A,
P 1, every atom moved by 0.05 sin(1.7 i + 2.3 k) A along axis k), takes
pymatgen's neighbours within 3.2 A and keeps the contacts the library counts
(unlike charges, d <= (0.72 + 1.40) * 1.2), then times the sums of every atom
with calculate_bv_sum over those lists. Runs the benchmark program in the same
run and prints both with their ratio. pymatgen's sums take its own bond
parameters (estimated from electronegativities, b = 0.31), not the tabulated
Mg(2+)-O(2-) pair (d0 = 1.693 A, b = 0.37) that the library sums, so the
benchmark's discrepancy cost, 100 sum_i |V_i - |q_i|| / 200, is checked
against the one of the tabulated pair summed over pymatgen's contacts
(relative difference at most 1e-4); the cost of pymatgen's own sums is
printed beside it. Not part of CI.

  /usr/bin/python3 bench/bond_valence_peer.py <build>/bench/bond_valence_bench
"""

import json
import math
import subprocess
import sys
import time

from pymatgen.analysis.bond_valence import calculate_bv_sum
from pymatgen.core import Lattice, Structure

CELLS, A, DMAX = 5, 4.2112, 3.2
CUT = (0.72 + 1.40) * 1.2
BASE = [(0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5),
        (0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0.5)]


def structure():
    species, coords = [], []
    for u in range(CELLS):
        for v in range(CELLS):
            for b, (x, y, z) in enumerate(BASE):
                i = len(species)
                s = [0.05 * math.sin(1.7 * i + 2.3 * k) for k in range(3)]
                species.append("Mg" if b < 4 else "O")
                coords.append(((u + x) / CELLS + s[0] / (A * CELLS), (v + y) / CELLS + s[1] / (A * CELLS),
                               z + s[2] / A))
    return Structure(Lattice.from_parameters(A * CELLS, A * CELLS, A, 90, 90, 90), species, coords)


def best_of(f, repeats):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    st = structure()
    lists = []
    for site, nns in zip(st, st.get_all_neighbors(DMAX)):
        lists.append([n for n in nns if n.specie.symbol != site.specie.symbol and n.nn_distance <= CUT])
    sums = []

    def all_sums():
        sums.clear()
        for site, nns in zip(st, lists):
            sums.append(calculate_bv_sum(site, nns))

    peer = best_of(all_sums, 20)
    charge = {"Mg": 2.0, "O": 2.0}
    pymatgen_cost = 100.0 * sum(abs(abs(v) - charge[site.specie.symbol]) for site, v in zip(st, sums)) / len(sums)
    tabulated = [sum(math.exp((1.693 - n.nn_distance) / 0.37) for n in nns) for nns in lists]
    peer_cost = 100.0 * sum(abs(v - charge[site.specie.symbol]) for site, v in zip(st, tabulated)) / len(st)
    print(f"pymatgen calculate_bv_sum, 200 atoms: {peer * 1e6:10.1f} us ({1 / peer:10.1f} per s)")
    if len(sys.argv) < 2:
        return 0
    out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    ours_cost = float("nan")
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
        t = b["real_time"] * unit
        print(f"{b['run_name']:28s} {t * 1e6:10.2f} us ({1 / t:12.1f} per s)  pymatgen / this = {peer / t:8.1f}")
        if b["run_name"] == "BM_Discrepancy_Cost":
            ours_cost = b["cost"]
    rel = abs(ours_cost - peer_cost) / peer_cost
    print(f"discrepancy cost: ours {ours_cost:.6f}, tabulated pair over pymatgen's contacts {peer_cost:.6f} "
          f"(relative difference {rel:.2e}); pymatgen's own sums {pymatgen_cost:.6f}")
    if not rel <= 1e-4:
        print("the bond-valence sums differ from the tabulated pair's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
