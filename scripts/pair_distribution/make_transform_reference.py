#!/usr/bin/python3
"""Writes the Fourier-transform fixtures of Pairolin's tests: the reduced
structure function F(Q) = Q (S(Q) - 1) of a nickel cluster (fcc, a = 3.524 A,
every atom within 12 A of the centre) from the Debye sum
  S(Q) - 1 = (1/N) sum_{i != j} sin(Q r_ij) / (Q r_ij) exp(-Q^2 sigma^2),
sigma^2 = 0.005 A^2, on Q = 0.05 .. 40 A^-1 (ft_ni_fq.dat, two columns under a
header line), and G(r) = (2/pi) sum_i Q_i dQ F(Q_i) sin(Q_i r) on r = 1 .. 8 A
in steps of 0.01 A, the rectangle sum in numpy (ft_ni_gr_reference.tsv).
Run: /usr/bin/python3 scripts/pair_distribution/make_transform_reference.py
"""
import itertools
import math
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pair_distribution", "tests", "data",
                   "pair_distribution")


def main():
    a = 3.524
    basis = np.array([[0, 0, 0], [0.5, 0.5, 0], [0.5, 0, 0.5], [0, 0.5, 0.5]])
    pts = []
    for i, j, k in itertools.product(range(-5, 6), repeat=3):
        for b in basis:
            p = (np.array([i, j, k]) + b) * a
            if np.linalg.norm(p) <= 12.0:
                pts.append(p)
    pts = np.array(pts)
    n = len(pts)
    diff = pts[:, None, :] - pts[None, :, :]
    r = np.linalg.norm(diff, axis=2)[np.triu_indices(n, 1)]
    q = np.arange(1, 801) * 0.05
    s = np.zeros_like(q)
    for qi, qv in enumerate(q):
        x = qv * r
        s[qi] = 2.0 * np.sum(np.sin(x) / x) / n * math.exp(-qv * qv * 0.005)
    f = q * s
    with open(os.path.join(OUT, "ft_ni_fq.dat"), "w") as out:
        out.write("Q F(Q) of a nickel cluster\n")
        for qv, fv in zip(q, f):
            out.write("%.4f %.8e\n" % (qv, fv))
    # The transform of the values as written (single precision in the reader).
    qf = np.array([float("%.4f" % v) for v in q], dtype=np.float32).astype(np.float64)
    ff = np.array([float("%.8e" % v) for v in f], dtype=np.float32).astype(np.float64)
    dq = qf[1] - qf[0]
    rr = 1.0 + 0.01 * np.arange(701)
    g = (2.0 / math.pi) * np.sum((qf * dq * ff)[:, None] * np.sin(np.outer(qf, rr)), axis=0)
    with open(os.path.join(OUT, "ft_ni_gr_reference.tsv"), "w") as out:
        out.write("# r\tG\n")
        for x, y in zip(rr, g):
            out.write("%.5f\t%.9g\n" % (x, y))


if __name__ == "__main__":
    main()
