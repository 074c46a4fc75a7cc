#!/usr/bin/python3
"""Satellite lists |H - k|* for the propagation-vector search tests.

Writes tools/propagation_vectors/tests/data/propagation_vectors/*.sat: for a
cell, a lattice, a propagation vector k and a set of parents H (allowed by the
centring), the reciprocal lengths |H +- k|* computed with numpy from the
inverse of the direct metric tensor (independent of the program's own
closed-form reciprocal metric). Run once; the files are committed.
"""
import os
import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "propagation_vectors", "tests", "data",
                   "propagation_vectors")


def metric(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    g = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)],
                  [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                  [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    return np.linalg.inv(g)


def dstar(gr, v):
    v = np.asarray(v, dtype=float)
    return float(np.sqrt(v @ gr @ v))


CASES = [
    # name, cell, symbol, k, parents (each gives H+k and H-k), kind, extra keyword lines
    ("cubic", (4.5, 4.5, 4.5, 90, 90, 90), "P m -3 m", (0.2, 0.3, 0.1),
     [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 2)], "2theta_desc",
     ["CWTOL 1.5 0.05", "K_RANGE 0 1 0 1 0 1", "K_DIV 10 10 10"]),
    ("hexagonal", (6.0, 6.0, 4.0, 90, 90, 120), "P 6/m m m", (1 / 3, 1 / 3, 0.0),
     [(2, -1, 0), (0, 0, 0), (1, 0, 0), (0, 0, 1), (1, 1, 1)], "dstar",
     ["CWTOL 1.0 0.05", "K_COMMENSURATE"]),
    ("monoclinic", (5.1, 6.2, 7.3, 90, 104.5, 90), "P 1 21/c 1", (0.2, 0.0, 0.4),
     [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (-1, 0, 1), (0, 1, 1), (1, 0, 1)], "d_asc",
     ["CWTOL 1.2 0.04", "K_RANGE 0 1 0 0 0 1", "K_DIV 10 200 10"]),
    ("icentred", (4.0, 4.0, 9.0, 90, 90, 90), "I 4/m m m", (0.3, 0.3, 0.0),
     [(0, 0, 0), (1, 1, 0), (1, 0, 1), (0, 1, 1), (2, 0, 0), (0, 0, 2), (1, -1, 0), (2, 1, 1)], "dstar",
     ["CWTOL 1.3 0.05", "K_RANGE 0 1 0 1 0 1", "K_DIV 10 10 10"]),
    # The other centrings and the Q and TOF scales.
    ("fcentred", (5.0, 6.0, 7.0, 90, 90, 90), "F m m m", (0.1, 0.2, 0.3),
     [(0, 0, 0), (1, 1, 1), (2, 0, 0), (0, 2, 0), (0, 0, 2), (1, 1, -1), (2, 2, 0), (1, -1, 1)], "q",
     ["CWTOL 1.2 0.05", "NSOL 100", "K_RANGE 0 1 0 1 0 1", "K_DIV 10 10 10"]),
    ("rcentred", (5.0, 5.0, 14.0, 90, 90, 120), "R -3 m", (0.1, 0.2, 0.3),
     [(0, 0, 0), (1, 0, 1), (0, 1, 2), (1, 1, 0), (0, 0, 3), (-1, 0, 2), (2, 0, 2)], "tof",
     ["TOFTOL 5000 20.0", "NSOL 100", "K_RANGE 0 1 0 1 0 1", "K_DIV 10 10 10"]),
    ("ccentred", (4.0, 7.0, 6.0, 90, 90, 90), "C m c m", (0.0, 0.3, 0.2),
     [(0, 0, 0), (1, 1, 0), (2, 0, 0), (0, 2, 0), (1, 1, 1), (0, 0, 2), (2, 0, 1), (1, -1, 2)], "q",
     ["CWTOL 1.2 0.05", "NSOL 100", "K_RANGE 0 1 0 1 0 1", "K_DIV 10 10 10"]),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, cell, symbol, k, parents, kind, extra in CASES:
        gr = metric(*cell)
        k = np.array(k)
        values = sorted({round(dstar(gr, np.array(h) + s * k), 6) for h in parents for s in (1, -1)})
        lam = float(extra[0].split()[1])
        lines = ["! numpy %s: satellites |H +- k|* of k = (%.6f, %.6f, %.6f)" % (np.__version__, *k),
                 "TITLE  %s test" % name, "SPGR  %s" % symbol,
                 "CELL  %g %g %g %g %g %g" % cell] + extra
        if kind == "2theta_desc":
            tt = [2 * np.degrees(np.arcsin(lam * d / 2)) for d in values][::-1]
            lines.append("2THETA_LIST %d" % len(tt))
            lines += ["%10.5f" % t for t in tt]
        elif kind == "q":
            lines.append("Q_LIST %d" % len(values))
            lines += ["%10.6f" % (2 * np.pi * d) for d in values]
        elif kind == "tof":
            dtt1 = float(extra[0].split()[1])
            lines.append("TOF_LIST %d" % len(values))
            lines += ["%12.3f" % (dtt1 / d) for d in values[::-1] if d > 0]
        elif kind == "d_asc":
            lines.append("D_LIST %d" % len(values))
            lines += ["%10.6f" % (1 / d) for d in values[::-1]]
        else:
            lines.append("D*_LIST %d" % len(values))
            lines += ["%10.6f" % d for d in values]
        with open(os.path.join(OUT, name + ".sat"), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
