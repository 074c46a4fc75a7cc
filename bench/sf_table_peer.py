#!/usr/bin/python3
"""Times cctbx's direct structure-factor sum in its cos/sin-table form
(xray.structure_factors.from_scatterers_direct(..., cos_sin_table=True))
beside its exact form and our two structure-factor routes, on the
structures of two benchmarks:

  list route      bench/structure_factors_bench (Compute_SF_Of_List):
                  P 1 21/c 1, 60 isotropic atoms, X-rays with f', f'',
                  10^4 reflections (structure of bench/structure_factors_peer.py)
  refinement sum  bench/scattering_bench (Nuclear_SF_Crystal, F alone and with
                  the derivatives of 1100 parameters): Fd-3m, 100 anisotropic
                  atoms, 10^4 reflections (structure of bench/scattering_peer.py)

cctbx: best of seven in this run; ours: the median of five repetitions of
the benchmark program run from here. Prints every time and our time over
cctbx's table form and exact form. Not part of CI; the figures are for the
report.

  /usr/bin/python3 bench/sf_table_peer.py <build>/bench/structure_factors_bench <build>/bench/scattering_bench

python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian).
"""
import json
import os
import subprocess
import sys
import time

from cctbx import xray

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scattering_peer  # noqa: E402
import structure_factors_peer  # noqa: E402


def list_route_structure():
    """The structure and reflections of bench/structure_factors_bench."""
    from cctbx import crystal, miller
    from cctbx.array_family import flex
    p = structure_factors_peer
    sym = crystal.symmetry(unit_cell=(15, 17, 19, 90, 100, 90), space_group_symbol="P 1 21/c 1")
    scatterers = flex.xray_scatterer()
    for i in range(1, 61):
        e = p.SPECIES[(i - 1) % 5]
        site = tuple(p.frac(0.1234 + 0.618034 * i * k / 3.1) for k in (1, 2, 3))
        fp, fdp = p.ANOMALOUS[e]
        scatterers.append(xray.scatterer(label="A%d" % i, site=site, b=0.3 + 0.01 * i, scattering_type=e,
                                          fp=fp, fdp=fdp))
    xs = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index([(h, k, l) for h in range(1, 21) for k in range(0, 20) for l in range(-12, 13)])
    return xs, miller.set(crystal_symmetry=sym, indices=indices, anomalous_flag=True)


def cctbx_times(xs, ms):
    times = {}
    for name, table in (("exact", False), ("table", True)):
        best = float("inf")
        for _ in range(7):
            t0 = time.perf_counter()
            fc = xray.structure_factors.from_scatterers_direct(xs, ms, cos_sin_table=table).f_calc()
            best = min(best, time.perf_counter() - t0)
        assert fc.size() == ms.size()
        times[name] = best
    return times


def ours(program):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return {b["run_name"]: b["real_time"] * unit[b["time_unit"]]
            for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}


def report(title, peer, times):
    print(title)
    print("  cctbx direct, exact sin/cos:      %9.2f ms" % (peer["exact"] * 1e3))
    print("  cctbx direct, cos/sin table form: %9.2f ms" % (peer["table"] * 1e3))
    for name, t in times.items():
        print("  %-40s %9.2f ms   ours / table = %.2f   ours / exact = %.2f"
              % (name, t * 1e3, t / peer["table"], t / peer["exact"]))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    report("List route: P 1 21/c 1, 60 atoms x 10^4 reflections", cctbx_times(*list_route_structure()),
           {k: v for k, v in ours(sys.argv[1]).items() if k == "BM_Compute_SF_Of_List"})
    report("Refinement sum: Fd-3m, 100 anisotropic atoms x 10^4 reflections", cctbx_times(*scattering_peer.job()),
           ours(sys.argv[2]))


if __name__ == "__main__":
    main()
