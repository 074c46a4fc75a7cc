#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation on the job of the
rigid-body benchmark (bench/reflections_rigid_bench.cpp).

The same job size: 60 anisotropic atoms of one X-ray species (four
Gaussians, f' = -1.1336, f'' = 3.1974) in P 1 21/c 1 (10.1, 11.3, 12.7 A,
beta 104.5) and in Fd-3m origin choice 1 (a = 16.8 A), and the first 5000
reflections of the benchmark's sequence (all h, k, l in -14..14 in the
benchmark's order, F-centred ones for Fd-3m). Prints cctbx's time per job and
per atom x operator x reflection (with the operators cctbx sums: all of the
group's), runs the benchmark program when given and prints its times with
the ratio per job. Not part of CI.

  /usr/bin/python3 bench/reflections_rigid_peer.py <build>/bench/reflections_rigid_bench
"""

import json
import math
import subprocess
import sys
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ATOMS, REFLECTIONS = 60, 5000
JOBS = {
    "P21c": ("P 1 21/c 1", (10.1, 11.3, 12.7, 90, 104.5, 90), False),
    "Fd3m": ("F d -3 m :1", (16.8, 16.8, 16.8, 90, 90, 90), True),
}


def frac(v):
    return v - math.floor(v)


def job(symbol, cell, cubic):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    beta = (0.0031, 0.0028, 0.0025, 0.0002, -0.0001, 0.0001)
    for i in range(ATOMS):
        site = tuple(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1) for k in range(3))
        sc = xray.scatterer(label="Fe%d" % (i + 1), site=site, occupancy=1.0, scattering_type="Fe",
                            fp=-1.1336, fdp=3.1974)
        sc.flags.set_use_u_iso(False)
        sc.flags.set_use_u_aniso(True)
        sc.u_star = tuple(v / (2 * math.pi ** 2) for v in beta)
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers,
                        non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    xs.scattering_type_registry(custom_dict={"Fe": xray_scattering.gaussian(
        [11.7695, 7.3573, 3.5222, 2.3045], [4.7611, 0.3072, 15.3535, 76.8805], 1.0369)})
    indices = []
    for h in range(-14, 15):
        for k in range(-14, 15):
            for l in range(-14, 15):
                if cubic and ((h + k) % 2 or (h + l) % 2):
                    continue
                if (h, k, l) == (0, 0, 0) or len(indices) >= REFLECTIONS:
                    continue
                indices.append((h, k, l))
    ms = miller.set(crystal_symmetry=cs, indices=flex.miller_index(indices), anomalous_flag=True)
    return xs, ms, cs.space_group().order_z()


def main():
    peers = {}
    for name, (symbol, cell, cubic) in JOBS.items():
        xs, ms, ops = job(symbol, cell, cubic)
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct")
            t = time.perf_counter() - t0
            best = t if best is None else min(best, t)
        peers[name] = best
        print("cctbx direct %s: %.1f ms per job, %.2f ns per atom x operator x reflection (%d operators)"
              % (name, best * 1e3, best / (ATOMS * ops * REFLECTIONS) * 1e9, ops))
    if len(sys.argv) > 1:
        out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True)
        for b in json.loads(out.stdout)["benchmarks"]:
            ms_job = b["real_time"] * {"s": 1e3, "ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            key = "P21c" if "P21c" in b["name"] else "Fd3m"
            print("%s: %.2f ms per job, cctbx / this = %.2f" % (b["name"], ms_job, peers[key] * 1e3 / ms_job))


if __name__ == "__main__":
    main()
