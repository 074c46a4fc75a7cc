#!/usr/bin/python3
"""Times pymatgen's neighbour list on the structure of
bench/viewer_scene_bench.cpp and prints it beside the benchmark's figures.

The structure: P m -3 m (48 operators), a = 12 A, 20 atoms of the asymmetric
unit at frac(0.1234 + 0.618034 i k / 3.1), k = 1, 2, 3, species Fe, O, O, Si,
C in turn. Times Structure.get_neighbor_list(3.0) (best of five) in this run,
runs the benchmark program with JSON output and prints the times, their ratio
and the frame time, and checks that its bonds are pymatgen's pairs within
3 A, each counted once. Not part of CI; the figures are for the report.

  /usr/bin/python3 bench/viewer_scene_peer.py <build>/bench/viewer_scene_bench

python3-pymatgen (Debian).
"""
import json
import math
import subprocess
import sys
import time

from pymatgen.core import Lattice, Structure

SPECIES = ("Fe", "O", "O", "Si", "C")


def structure():
    coords, species = [], []
    for i in range(1, 21):
        coords.append([(0.1234 + 0.618034 * i * k / 3.1) % 1.0 for k in (1, 2, 3)])
        species.append(SPECIES[(i - 1) % 5])
    return Structure.from_spacegroup("Pm-3m", Lattice.cubic(12.0), species, coords)


def main():
    s = structure()
    best = math.inf
    pairs = 0
    for _ in range(5):
        t = time.perf_counter()
        c, p, img, d = s.get_neighbor_list(3.0)
        best = min(best, time.perf_counter() - t)
        pairs = int(((d > 0.01) & (d <= 3.0)).sum())
    print("pymatgen: %d sites, %d directed pairs, %.3f ms" % (len(s), pairs, best * 1e3))
    if len(sys.argv) < 2:
        return
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    bench = {b["name"]: b for b in json.loads(out)["benchmarks"]}
    search = bench["BM_ViewerBondSearch"]
    print("bond search: %.3f ms, %d bonds (each pair of sites once)" % (search["real_time"], search["bonds"]))
    print("ratio bond search / pymatgen: %.2f" % (search["real_time"] / (best * 1e3)))
    print("rebuild: %.3f ms; frame: %.3f ms" % (bench["BM_ViewerRebuild"]["real_time"], bench["BM_ViewerFrame"]["real_time"]))
    # pymatgen lists each bond from both ends.
    if 2 * search["bonds"] != pairs:
        sys.exit("the bonds differ from pymatgen's neighbours (%d directed pairs, %d bonds)"
                 % (pairs, search["bonds"]))


if __name__ == "__main__":
    main()
