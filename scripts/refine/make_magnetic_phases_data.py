#!/usr/bin/python3
"""Writes the data file of the golden job magnetic_phases
(scripts/refine/check_outputs.sh): the free format (Ins 0) over the job's own
range, 2theta 5 to 120 degrees in steps of 0.1, Poisson counts of a flat
background of 100 (numpy default_rng, seed below), ten a line. The job's
three magnetic phases refine nothing: what its outputs check is their
calculated pattern over the whole range.

  /usr/bin/python3 scripts/refine/make_magnetic_phases_data.py

It writes scripts/refine/magnetic_phases.dat.
Package version used for the committed file (Debian 12):
  python3-numpy 1:1.24.2-1+deb12u1
"""
import os

import numpy as np

SEED = 20271
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "magnetic_phases.dat")


def main():
    n = int(round((120.0 - 5.0) / 0.1)) + 1
    counts = np.random.default_rng(SEED).poisson(100.0, n)
    with open(OUT, "w") as f:
        f.write("! Flat background of 100 counts, Poisson, seed %d (make_magnetic_phases_data.py)\n" % SEED)
        f.write("    5.0000    0.1000  120.0000\n")
        for i in range(0, n, 10):
            f.write("".join("%8d" % c for c in counts[i:i + 10]) + "\n")


if __name__ == "__main__":
    main()
