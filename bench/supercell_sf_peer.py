#!/usr/bin/python3
"""Times cctbx's direct structure-factor summation on the supercell of
BM_SupercellStructureFactors (bench/peak_profiles_bench.cpp) and prints it
beside the benchmark's time with their ratio.

The structure: SrTiO3, a = 3.9 A, P m -3 m, Sr (1/2 1/2 1/2) B 0.44, Ti (0 0 0)
B 0.34, O (1/2 0 0) B 0.53, as a 4x4x4 supercell in P 1 (a = 15.6 A, 320
atoms, occupancy 1, undisplaced); X-rays with f' and f'' of Cu K-alpha1 (the
line nearest the benchmark's 1.56 A), reflections up to
sin(theta)/lambda = 0.5 (d_min = 1 A) with Friedel's law. Times
xray.structure(...).structure_factors(algorithm="direct").f_calc() (best of
three). Checks the benchmark's F^2 (written at TAVELOX_SUPERCELL_DUMP) on its
own reflections against cctbx's Friedel mean: the largest |F| difference at
most 1e-4 of the largest |F|. Not part of CI; the figure is for the report.

  /usr/bin/python3 bench/supercell_sf_peer.py <build>/bench/peak_profiles_bench

python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

PARENT = (("Sr", (0.5, 0.5, 0.5), 0.44), ("Ti", (0.0, 0.0, 0.0), 0.34),
          ("O", (0.5, 0.0, 0.0), 0.53), ("O", (0.0, 0.5, 0.0), 0.53), ("O", (0.0, 0.0, 0.5), 0.53))
N = 4
# f', f'' at Cu K-alpha1 from library/scattering/data/anomalous_dispersion.tsv: the
# benchmark's wavelength of 1.56 A takes the nearest line's.
ANOMALOUS = {"Sr": (-0.466, 1.820), "Ti": (0.189, 1.807), "O": (0.047, 0.032)}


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
                                                     scattering_type=elem, fp=ANOMALOUS[elem][0],
                                                     fdp=ANOMALOUS[elem][1]))
    structure = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    structure.scattering_type_registry(table="it1992")
    mset = miller.build_set(crystal_symmetry=sym, anomalous_flag=False, d_min=1.0)
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        mset.structure_factors_from_scatterers(xray_structure=structure, algorithm="direct").f_calc()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    return best, mset.size(), structure.scatterers().size(), structure, sym


def worst_difference(bench, structure, sym):
    """Largest |F| difference over the largest |F| between the benchmark's F^2
    (TAVELOX_SUPERCELL_DUMP) and cctbx's on the benchmark's reflections."""
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "f2.txt")
        subprocess.run([bench, "--benchmark_filter=NONE"], check=True, capture_output=True,
                       env=dict(os.environ, TAVELOX_SUPERCELL_DUMP=dump))
        rows = [line.split() for line in open(dump)]
    hkl = [tuple(int(v) for v in r[:3]) for r in rows]
    # The powder F^2 is the mean of F(h)^2 and F(-h)^2.
    f2 = []
    for sign in (1, -1):
        ms = miller.set(crystal_symmetry=sym, indices=flex.miller_index([tuple(sign * v for v in h) for h in hkl]),
                        anomalous_flag=True)
        f2.append([abs(f) ** 2 for f in ms.structure_factors_from_scatterers(xray_structure=structure,
                                                                            algorithm="direct").f_calc().data()])
    theirs = [(0.5 * (p + m)) ** 0.5 for p, m in zip(*f2)]
    ours = [max(float(r[3]), 0.0) ** 0.5 for r in rows]
    return max(abs(p - q) for p, q in zip(ours, theirs)) / max(theirs)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    peer, nref, natoms, structure, sym = cctbx_time()
    worst = worst_difference(sys.argv[1], structure, sym)
    out = subprocess.run([sys.argv[1], "--benchmark_filter=BM_SupercellStructureFactors",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    ours = json.loads(out)["benchmarks"][0]
    ours_s = ours["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[ours["time_unit"]]
    print("cctbx direct: %d reflections x %d atoms: %.1f ms" % (nref, natoms, peer * 1e3))
    print("ours:         %d reflections x %d atoms: %.1f ms" % (ours["reflections"], ours["atoms"], ours_s * 1e3))
    print("ratio ours / cctbx: %.2f" % (ours_s / peer))
    print("largest |F| difference from cctbx's / largest |F|: %.2e" % worst)
    if not worst <= 1e-4:
        print("the structure factors differ from cctbx's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
