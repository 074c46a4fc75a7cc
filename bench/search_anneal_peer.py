#!/usr/bin/python3
"""Times cctbx's direct summation against the annealing cost benchmark.

Runs bench/search_anneal_bench with TAVELOX_ANNEAL_DUMP set, so that it writes
its job (30 Fe atoms in P m -3 m, a = 9 A, B = 0.5, 1000 reflections) with the
|F|^2 it computed; builds the same xray.structure (it1992, every atom taken
as a general position) and times structure_factors_from_scatterers(algorithm
"direct") over those reflections, one call = one evaluation of every atom;
checks the two |F|^2 against each other, then runs the benchmark itself and
prints evaluations per second of both with their ratio. Not part of CI.

  /usr/bin/python3 bench/search_anneal_peer.py <build>/bench/search_anneal_bench
"""

import json
import os
import subprocess
import sys
import tempfile
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex


def best_of(f, repeats):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 1
    bench = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "job.txt")
        env = dict(os.environ, TAVELOX_ANNEAL_DUMP=dump)
        subprocess.run([bench, "--benchmark_filter=NONE"], check=True, capture_output=True, env=env)
        atoms, hkl, ours = [], [], []
        a = None
        with open(dump) as f:
            for line in f:
                w = line.split()
                if w[0] == "cell":
                    a = float(w[1])
                elif w[0] == "atom":
                    atoms.append((float(w[2]), float(w[3]), float(w[4]), float(w[5])))
                elif w[0] == "refl":
                    hkl.append((int(w[1]), int(w[2]), int(w[3])))
                    ours.append(float(w[4]))
    cs = crystal.symmetry(unit_cell=(a, a, a, 90, 90, 90), space_group_symbol="P m -3 m")
    scs = flex.xray_scatterer([xray.scatterer(label="Fe%d" % i, site=s[:3], b=s[3], scattering_type="Fe")
                               for i, s in enumerate(atoms)])
    sp = crystal.special_position_settings(crystal_symmetry=cs, min_distance_sym_equiv=0)
    xs = xray.structure(special_position_settings=sp, scatterers=scs)
    xs.scattering_type_registry(table="it1992")
    ms = miller.set(crystal_symmetry=cs, indices=flex.miller_index(hkl), anomalous_flag=False)
    result = {}

    def evaluate():
        result["f"] = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()

    peer = best_of(evaluate, 10)
    f2 = [abs(v) ** 2 for v in result["f"].data()]
    # Single-precision sums of 1440 terms: weak reflections carry the absolute
    # error of the strong ones, so the difference is given on |F| relative to
    # the largest |F|.
    fmax = max(f2) ** 0.5
    worst = max(abs(max(p, 0.0) ** 0.5 - q ** 0.5) for p, q in zip(ours, f2)) / fmax
    print("cctbx direct summation, 30 atoms x 48 operators x 1000 reflections: "
          "%10.1f us (%10.1f evaluations per s); largest |F| difference / largest |F| %.2e" % (
              peer * 1e6, 1 / peer, worst))
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
        t = b["real_time"] * unit
        print("%-28s %10.1f us (%10.1f evaluations per s)  cctbx / this = %8.1f" % (b["run_name"], t * 1e6, 1 / t,
                                                                                  peer / t))
    return 0


if __name__ == "__main__":
    sys.exit(main())
