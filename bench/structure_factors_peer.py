#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation on the structure of
bench/structure_factors_bench.cpp and prints it beside the benchmark's times.

The structure: P 1 21/c 1, a = 15, b = 17, c = 19 A, beta = 100 deg; 60
atoms, atom i (1-based) at frac(0.1234 + 0.618034 i k / 3.1), k = 1, 2, 3,
species Fe, O, O, Si, C in turn, B = 0.3 + 0.01 i, occupancy 1, f' and f''
of Cu K-alpha1; reflections h = 1..20, k = 0..19, l = -12..12 (10^4). Times
xray.structure(...).structure_factors(algorithm="direct").f_calc() (best of
five) in this run, runs the benchmark program with JSON output and prints
both times and their ratio; checks the benchmark's |F| (written at
TAVELOX_SF_DUMP) against cctbx's: the largest difference at most 1e-4 of the
largest |F|. Not part of CI; the figure is for the report.

  /usr/bin/python3 bench/structure_factors_peer.py <build>/bench/structure_factors_bench

python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian).
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

SPECIES = ("Fe", "O", "O", "Si", "C")
# f', f'' at Cu K-alpha1 from library/scattering/data/anomalous_dispersion.tsv.
ANOMALOUS = {"Fe": (-1.179, 3.204), "O": (0.047, 0.032), "Si": (0.244, 0.330), "C": (0.017, 0.009)}


def frac(v):
    return v - math.floor(v)


def cctbx_time():
    sym = crystal.symmetry(unit_cell=(15, 17, 19, 90, 100, 90), space_group_symbol="P 1 21/c 1")
    scatterers = flex.xray_scatterer()
    for i in range(1, 61):
        e = SPECIES[(i - 1) % 5]
        site = tuple(frac(0.1234 + 0.618034 * i * k / 3.1) for k in (1, 2, 3))
        fp, fdp = ANOMALOUS[e]
        scatterers.append(xray.scatterer(label="A%d" % i, site=site, b=0.3 + 0.01 * i, scattering_type=e,
                                          fp=fp, fdp=fdp))
    xs = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index([(h, k, l) for h in range(1, 21) for k in range(0, 20) for l in range(-12, 13)])
    ms = miller.set(crystal_symmetry=sym, indices=indices, anomalous_flag=True)
    best = float("inf")
    for _ in range(5):
        t0 = time.perf_counter()
        fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        best = min(best, time.perf_counter() - t0)
    assert fc.size() == 10000
    return best, ms, [abs(f) for f in fc.data()]


def our_amplitudes(bench):
    """The benchmark's h, k, l and |F| (TAVELOX_SF_DUMP)."""
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "f.txt")
        subprocess.run([bench, "--benchmark_filter=NONE"], check=True, capture_output=True,
                       env=dict(os.environ, TAVELOX_SF_DUMP=dump))
        rows = [line.split() for line in open(dump)]
    return [tuple(int(v) for v in r[:3]) for r in rows], [float(r[3]) for r in rows]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    peer, ms, theirs = cctbx_time()
    hkl, ours = our_amplitudes(sys.argv[1])
    worst = float("inf")
    if hkl == list(ms.indices()):
        worst = max(abs(p - q) for p, q in zip(ours, theirs)) / max(theirs)
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    ours = {b["name"]: b["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]}
    full = ours["BM_Compute_SF_Of_List"]
    one = ours["BM_Modify_SF_Tables_One_Atom"]
    print("cctbx direct, 60 atoms x 10^4 reflections: %8.2f ms" % (peer * 1e3))
    print("Compute_SF_Of_List (whole list):            %8.2f ms  (cctbx / ours = %.2f)" % (full * 1e3, peer / full))
    print("Modify_SF_Tables (one atom moved):          %8.2f ms  (cctbx / ours = %.2f)" % (one * 1e3, peer / one))
    print("largest |F| difference from cctbx's / largest |F|: %.2e" % worst)
    if not worst <= 1e-4:
        sys.exit("the structure factors differ from cctbx's")


if __name__ == "__main__":
    main()
