#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation on the supercell of
BM_SupercellStructureFactors (bench/peak_profiles_bench.cpp) and prints it
beside the benchmark's time with their ratio.

The structure: SrTiO3, a = 3.9 A, P m -3 m, Sr (1/2 1/2 1/2) B 0.44, Ti (0 0 0)
B 0.34, O (1/2 0 0) B 0.53, as a 4x4x4 supercell in P 1 (a = 15.6 A, 320
atoms, occupancy 1, undisplaced); X-rays, reflections up to
sin(theta)/lambda = 0.5 (d_min = 1 A) with Friedel's law. Times
xray.structure(...).structure_factors(algorithm="direct").f_calc() (best of
three). Not part of CI; the figure is for the report.

  /usr/bin/python3 bench/supercell_sf_peer.py <build>/bench/peak_profiles_bench

python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian).
"""
import json
import subprocess
import sys
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

PARENT = (("Sr", (0.5, 0.5, 0.5), 0.44), ("Ti", (0.0, 0.0, 0.0), 0.34),
          ("O", (0.5, 0.0, 0.0), 0.53), ("O", (0.0, 0.5, 0.0), 0.53), ("O", (0.0, 0.0, 0.5), 0.53))
N = 4


def cctbx_time():
    sym = crystal.symmetry(unit_cell=(3.9 * N,) * 3 + (90, 90, 90), space_group_symbol="P 1")
    scatterers = flex.xray_scatterer()
    for i in range(N):
        for j in range(N):
            for k in range(N):
                for elem, x, b in PARENT:
                    site = ((i + x[0]) / N, (j + x[1]) / N, (k + x[2]) / N)
                    scatterers.append(xray.scatterer(label="%s_%d%d%d" % (elem, i, j, k), site=site,
                                                     u=b / (8 * 3.141592653589793 ** 2), occupancy=1.0,
                                                     scattering_type=elem))
    structure = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    structure.scattering_type_registry(table="it1992")
    mset = miller.build_set(crystal_symmetry=sym, anomalous_flag=False, d_min=1.0)
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        mset.structure_factors_from_scatterers(xray_structure=structure, algorithm="direct").f_calc()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    return best, mset.size(), structure.scatterers().size()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    peer, nref, natoms = cctbx_time()
    out = subprocess.run([sys.argv[1], "--benchmark_filter=BM_SupercellStructureFactors",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    ours = json.loads(out)["benchmarks"][0]
    ours_s = ours["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[ours["time_unit"]]
    print("cctbx direct: %d reflections x %d atoms: %.1f ms" % (nref, natoms, peer * 1e3))
    print("ours:         %d reflections x %d atoms: %.1f ms" % (ours["reflections"], ours["atoms"], ours_s * 1e3))
    print("ratio ours / cctbx: %.2f" % (ours_s / peer))
    return 0


if __name__ == "__main__":
    sys.exit(main())
