#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation on the structure of
bench/optimise_cost_bench.cpp and prints it beside the benchmark's figures.

The structure: I -4 3 d (48 operators), a = 24 A; 30 atoms, atom i (1-based)
at frac(0.1234 + 0.618034 i k / 3.1), k = 1, 2, 3, species Fe, O, O, Si, C in
turn, B = 0.3 + 0.01 i, occupancy 1, f' and f'' of Cu K-alpha1; reflections:
the first 2000 (h, k, l) with h, k, l = 1..16 and h + k + l even. Times
structure_factors_from_scatterers(..., algorithm="direct").f_calc() (best of
five) in this run, runs the benchmark program with JSON output and prints the
evaluations per second of both, their ratios and the incremental fractions of
the scripted annealing. The benchmark's cost of the starting structure,
C0 = 100 sum|F2obs - k F2cal| / sum F2obs with k = sum F2obs / sum F2cal
(F2obs = 100 / (1 + n mod 17) for the n-th reflection from 0), is checked
against the same sum of cctbx's F2 (relative difference at most 1e-4). Not
part of CI; the figures are for the report.

  /usr/bin/python3 bench/optimise_cost_peer.py <build>/bench/optimise_cost_bench

python3-cctbx (Debian).
"""
import json
import math
import subprocess
import sys
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

SPECIES = ("Fe", "O", "O", "Si", "C")
# f', f'' at Cu K-alpha1 from library/scattering/data/anomalous_dispersion.tsv.
ANOMALOUS = {"Fe": (-1.179, 3.204), "O": (0.047, 0.032), "Si": (0.244, 0.330), "C": (0.017, 0.009)}


def frac(v):
    return v - math.floor(v)


def cctbx_time():
    sym = crystal.symmetry(unit_cell=(24, 24, 24, 90, 90, 90), space_group_symbol="I -4 3 d")
    scatterers = flex.xray_scatterer()
    for i in range(1, 31):
        e = SPECIES[(i - 1) % 5]
        site = tuple(frac(0.1234 + 0.618034 * i * k / 3.1) for k in (1, 2, 3))
        fp, fdp = ANOMALOUS[e]
        scatterers.append(xray.scatterer(label="A%d" % i, site=site, b=0.3 + 0.01 * i, scattering_type=e,
                                          fp=fp, fdp=fdp))
    sps = sym.special_position_settings(min_distance_sym_equiv=0.01)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    hkl = [(h, k, l) for h in range(1, 17) for k in range(1, 17) for l in range(1, 17) if (h + k + l) % 2 == 0][:2000]
    ms = miller.set(crystal_symmetry=sym, indices=flex.miller_index(hkl), anomalous_flag=True)
    best = float("inf")
    for _ in range(5):
        t0 = time.perf_counter()
        fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        best = min(best, time.perf_counter() - t0)
    assert fc.size() == 2000
    f2 = [abs(f) ** 2 for f in fc.data()]
    obs = [100.0 / (1.0 + n % 17) for n in range(len(f2))]
    k = sum(obs) / sum(f2)
    cost = 100.0 * sum(abs(o - k * f) for o, f in zip(obs, f2)) / sum(obs)
    return best, cost


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    peer, peer_cost = cctbx_time()
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    rows = {b["name"]: b for b in json.loads(out)["benchmarks"]}

    def seconds(name):
        return rows[name]["real_time"] * unit[rows[name]["time_unit"]]

    print("cctbx direct, 30 atoms x 48 operators x 2000 reflections: %9.3f ms  (%8.1f evaluations/s)"
          % (peer * 1e3, 1.0 / peer))
    for name in ("BM_Combined_Cost_Full", "BM_Combined_Cost_Incremental", "BM_Combined_Cost_Annealing/10",
                 "BM_Combined_Cost_Annealing/50"):
        t = seconds(name)
        extra = ""
        if "incremental_fraction" in rows[name]:
            extra = "  incremental %.3f" % rows[name]["incremental_fraction"]
        if "one_parameter_fraction" in rows[name]:
            extra += "  (one changed parameter only: %.3f)" % rows[name]["one_parameter_fraction"]
        print("%-31s %9.3f ms  (%8.1f evaluations/s, cctbx / ours = %6.2f)%s"
              % (name, t * 1e3, 1.0 / t, peer / t, extra))
    ours = rows["BM_Combined_Cost_Incremental"]["start_cost"]
    rel = abs(ours - peer_cost) / peer_cost
    print("cost of the starting structure: ours %.6f, from cctbx's F2 %.6f (relative difference %.2e)"
          % (ours, peer_cost, rel))
    if rel > 1e-4:
        sys.exit("the cost differs from the one of cctbx's structure factors")


if __name__ == "__main__":
    main()
