#!/usr/bin/python3
"""Reads the profile file (.prf, tab-separated columns after four heading
lines) that zt2k writes for a shipped example and compares its columns with
numpy: the observed column with the example's data file, the calculated
column with the true model of scripts/examples/simulate_examples.py (in
units of the counting sigma) and with the observed counts (chi2 of the
columns), the difference and background columns with their definitions up
to the plot offsets. Run by hand after `zt2k <code>` in a copy of
examples/<code>:

  /usr/bin/python3 examples_prf_columns.py <folder> <code>

examples_prf_columns.txt holds the output for the three single-stage
examples (python3-numpy 1:1.24.2-1+deb12u1, python3-cctbx
2022.9+ds2+~3.11.2+ds1-6+b1).
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "scripts", "examples"))
import simulate_examples as sim  # noqa: E402


def read_prf(path):
    with open(path) as f:
        lines = f.read().splitlines()
    npts = int(lines[1].split()[1])
    rows = [[float(v) for v in l.split("\t")[:5]] for l in lines[4:4 + npts]]
    return np.array(rows)


def main():
    folder, code = sys.argv[1], sys.argv[2]
    ex = [e for e in sim.EXAMPLES if e["name"] == code][0]
    x, ytrue, counts, sigma, _, _ = sim.simulate(ex)
    c = read_prf(os.path.join(folder, code + ".prf"))
    assert len(c) == len(x), (len(c), len(x))
    nref = sum(1 for l in open(os.path.join(folder, "true_values.txt")) if not l.startswith("#")) - 2
    if len(ex["phases"]) > 1:
        nref -= len(ex["phases"])
    dx = np.abs(c[:, 0] - x).max()
    dobs = np.abs(c[:, 1] - counts).max()
    z = (c[:, 2] - ytrue) / np.sqrt(ytrue)
    chi2 = float(np.sum(((c[:, 1] - c[:, 2]) / sigma) ** 2) / (len(x) - nref))
    doff = (c[:, 1] - c[:, 2]) - c[:, 3]
    boff = sim.background(ex, x) - c[:, 4]
    print("%s: %d points; max |2theta - data| %.1e, max |Yobs - counts| %.2f; "
          "(Ycal - Ytrue)/sqrt(Ytrue): rms %.3f, max %.3f; chi2 of the columns %.4f; "
          "difference offset %.2f..%.2f; background offset %.2f..%.2f" %
          (code, len(x), dx, dobs, float(np.sqrt(np.mean(z * z))), float(np.abs(z).max()), chi2,
           doff.min(), doff.max(), boff.min(), boff.max()))


if __name__ == "__main__":
    main()
