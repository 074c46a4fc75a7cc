#!/usr/bin/python3
"""cctbx merge_equivalents on the set of reduce_bench.cpp.

Every index of the sphere d >= 0.26 A of the cell 10 12 14 90 100 90 in
P 21/c, one observation each, I = 100 + (7h + 13k + 17l mod 50), sigma 5.
Times the removal of the systematic absences and merge_equivalents (the
sort is cctbx's own), and prints the time, the number of observations and
of merged reflections, and the ratio to the benchmark's time when that is
given in milliseconds:

  /usr/bin/python3 bench/reduce_peer.py [siftona_ms | <build>/bench/reduce_bench]

Given the benchmark program instead, runs it, takes its time and checks its
counts of observations and of merged groups against cctbx's.
"""
import json
import os
import subprocess
import sys
import time

import numpy as np
from cctbx import crystal, miller
from cctbx.array_family import flex


def main():
    sym = crystal.symmetry(unit_cell=(10, 12, 14, 90, 100, 90), space_group_symbol="P 1 21/c 1")
    h, k, l = np.meshgrid(np.arange(-40, 41), np.arange(-47, 48), np.arange(-55, 56), indexing="ij")
    idx = np.stack([h.ravel(), k.ravel(), l.ravel()], axis=1)
    idx = idx[np.any(idx != 0, axis=1)]
    mi = flex.miller_index([tuple(int(x) for x in r) for r in idx])
    d = sym.unit_cell().d(mi)
    sel = d >= 0.26
    mi = mi.select(sel)
    hh = np.array(list(mi), dtype=np.int64)
    inten = 100.0 + ((7 * hh[:, 0] + 13 * hh[:, 1] + 17 * hh[:, 2]) % 50)
    arr = miller.array(miller.set(sym, mi, anomalous_flag=False), data=flex.double(inten),
                       sigmas=flex.double(len(inten), 5.0))
    t0 = time.perf_counter()
    present = arr.select(~arr.sys_absent_flags().data())
    merged = present.merge_equivalents()
    n = merged.array().size()
    t = time.perf_counter() - t0
    print("cctbx merge_equivalents: %.1f ms, %d observations, %d merged" % (1000 * t, arr.size(), n))
    if len(sys.argv) > 1 and os.path.isfile(sys.argv[1]):
        out = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True)
        b = json.loads(out.stdout)["benchmarks"][0]
        ms = b["real_time"] * {"s": 1e3, "ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        print("siftona: %.1f ms, %d observations, %d merged" % (ms, b["observations"], b["groups"]))
        print("siftona / cctbx: %.2f" % (ms / (1000 * t)))
        if (b["observations"], b["groups"]) != (arr.size(), n):
            print("the counts differ from cctbx's")
            return 1
    elif len(sys.argv) > 1:
        print("siftona / cctbx: %.2f" % (float(sys.argv[1]) / (1000 * t)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
