#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation against the crystal
structure-factor benchmark.

Builds the benchmark's job: Fd-3m origin choice 1 (a = 8.4 A), 100 anisotropic
atoms of one X-ray species (four Gaussians, f' = -1.1336, f'' = 3.1974) at
frac(0.1234 + 0.618034 i k / 3.1), U* = beta / (2 pi^2) with the benchmark's
betas, and the same 10^4 reflections; times
structure_factors(..., algorithm="direct") in this run, runs the benchmark
program and prints both, per atom x operator x reflection with the 48 summed
operators of the benchmark, and their ratio. Given the benchmark program,
checks its F^2 (written at TAVELOX_SCATTERING_DUMP) against cctbx's: the
largest |F| difference at most 1e-4 of the largest |F|. Not part of CI.

  /usr/bin/python3 bench/scattering_peer.py <build>/bench/scattering_bench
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
from cctbx.eltbx import xray_scattering

A, ATOMS, REFLECTIONS, OPERATORS = 8.4, 100, 10000, 48


def frac(v):
    return v - math.floor(v)


def job():
    cs = crystal.symmetry(unit_cell=(A, A, A, 90, 90, 90), space_group_symbol="F d -3 m :1")
    b = 2 * math.pi ** 2 * 0.01 / (A * A)
    beta = (b, 1.1 * b, 0.9 * b, 0.05 * b, -0.04 * b, 0.03 * b)
    scatterers = flex.xray_scatterer()
    for i in range(ATOMS):
        site = tuple(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1) for k in range(3))
        sc = xray.scatterer(label="Fe%d" % (i + 1), site=site, occupancy=1.0, scattering_type="Fe",
                            fp=-1.1336, fdp=3.1974)
        sc.flags.set_use_u_iso(False)
        sc.flags.set_use_u_aniso(True)
        sc.u_star = tuple(v / (2 * math.pi ** 2) for v in beta)
        scatterers.append(sc)
    # Every atom as a general position, as the benchmark sums it (by default
    # cctbx moves atoms within 0.5 A of a special position onto it).
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0),
                        scatterers=scatterers, non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    xs.scattering_type_registry(custom_dict={"Fe": xray_scattering.gaussian(
        [11.7695, 7.3573, 3.5222, 2.3045], [4.7611, 0.3072, 15.3535, 76.8805], 1.0369)})
    indices = []
    for h in range(-12, 13):
        for k in range(-12, 13):
            for l in range(-12, 13):
                if (h + k) % 2 or (h + l) % 2 or (h, k, l) == (0, 0, 0):
                    continue
                if len(indices) < REFLECTIONS:
                    indices.append((h, k, l))
    while len(indices) < REFLECTIONS:
        indices.append(indices[len(indices) % 1000])
    ms = miller.set(crystal_symmetry=cs, indices=flex.miller_index(indices), anomalous_flag=True)
    return xs, ms


def check(bench, xs, ms):
    """Largest |F| difference over the largest |F| between the benchmark's F^2
    (TAVELOX_SCATTERING_DUMP) and cctbx's of the same reflections."""
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "f2.txt")
        subprocess.run([bench, "--benchmark_filter=BM_Crystal_Structure_Factor$", "--benchmark_min_time=0.001"],
                       check=True, capture_output=True, env=dict(os.environ, TAVELOX_SCATTERING_DUMP=dump))
        rows = [line.split() for line in open(dump)]
    if [tuple(int(v) for v in r[:3]) for r in rows] != list(ms.indices()):
        return float("inf")
    ours = [max(float(r[3]), 0.0) ** 0.5 for r in rows]
    theirs = [abs(f) for f in ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct")
              .f_calc().data()]
    return max(abs(p - q) for p, q in zip(ours, theirs)) / max(theirs)


def main():
    xs, ms = job()
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct")
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    terms = ATOMS * OPERATORS * REFLECTIONS
    print("cctbx direct: %.1f ms per job, %.2f ns per atom x operator x reflection (48 operators)"
          % (best * 1e3, best / terms * 1e9))
    if len(sys.argv) > 1:
        worst = check(sys.argv[1], xs, ms)
        print("largest |F| difference from cctbx's / largest |F|: %.2e" % worst)
        out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True)
        for b in json.loads(out.stdout)["benchmarks"]:
            ms_job = b["real_time"] * {"s": 1e3, "ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            print("%s: %.1f ms per job, %.2f ns per term, cctbx / this = %.2f"
                  % (b["name"], ms_job, ms_job * 1e-3 / terms * 1e9, best * 1e3 / ms_job))
        if not worst <= 1e-4:
            print("the structure factors differ from cctbx's")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
