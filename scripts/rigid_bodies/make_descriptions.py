#!/usr/bin/python3
"""Molecules in a triclinic cell for the rigid-body converter's tests.

Writes tools/rigid_bodies/tests/data/rigid_bodies/descriptions.tvl (three
fractional molecules, each with an xyz_frame line, and the cell) and
descriptions_cartesian.tsv: every atom's Cartesian coordinates in the frame of
its molecule (origin P3, z along P1 - P3, x in the plane of P2, y = z x x
completing it), from cctbx's uctbx.unit_cell.orthogonalize and numpy. Run
once; the files are committed.
"""
import os
import numpy as np
import cctbx
from cctbx import uctbx

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "rigid_bodies", "tests", "data", "rigid_bodies")
CELL = (7.1, 8.3, 9.2, 78.0, 95.0, 104.0)

MOLECULES = [
    ("Pair", [("C1", "C", (0.10, 0.20, 0.30)), ("C2", "C", (0.28, 0.21, 0.33))],
     ((0.1, 0.2, 0.6), (0.4, 0.2, 0.3), (0.1, 0.2, 0.3))),
    ("Plane", [("N1", "N", (0.50, 0.50, 0.50)), ("C2", "C", (0.66, 0.52, 0.49)),
               ("C3", "C", (0.55, 0.65, 0.51)), ("O4", "O", (0.70, 0.66, 0.50))],
     ((0.5, 0.5, 0.8), (0.8, 0.5, 0.5), (0.5, 0.5, 0.5))),
    ("General", [("S1", "S", (0.20, 0.70, 0.10)), ("C2", "C", (0.40, 0.72, 0.12)),
                 ("C3", "C", (0.45, 0.88, 0.15)), ("C4", "C", (0.62, 0.90, 0.30)),
                 ("O5", "O", (0.66, 1.02, 0.38))],
     ((0.25, 0.75, 0.35), (0.45, 0.65, 0.1), (0.2, 0.7, 0.1))),
]


def main():
    uc = uctbx.unit_cell(CELL)
    tvl = ["Title  molecules for the description tests (cctbx %s)" % cctbx.__version__,
           "Cell  %.4f %.4f %.4f %.3f %.3f %.3f" % CELL]
    tsv = ["# cctbx %s, numpy %s: molecule, atom, xc, yc, zc in the xyz_frame of the molecule"
           % (cctbx.__version__, np.__version__)]
    for name, atoms, (p1, p2, p3) in MOLECULES:
        tvl.append("MOLE %d %s F" % (len(atoms), name))
        for lab, sym, x in atoms:
            tvl.append("%-4s %-2s %9.5f %9.5f %9.5f   0 0 0   1.0 1.0" % (lab, sym, *x))
        tvl.append("xyz_frame %g %g %g  %g %g %g  %g %g %g" % (*p1, *p2, *p3))
        o3 = np.array(uc.orthogonalize(p3))
        z = np.array(uc.orthogonalize(p1)) - o3
        z /= np.linalg.norm(z)
        v = np.array(uc.orthogonalize(p2)) - o3
        v /= np.linalg.norm(v)
        y = np.cross(z, v)
        y /= np.linalg.norm(y)
        x = np.cross(y, z)
        f = np.column_stack([x, y, z])
        for lab, sym, xf in atoms:
            c = f.T @ (np.array(uc.orthogonalize(xf)) - o3)
            tsv.append("%s\t%s\t%.6f\t%.6f\t%.6f" % (name, lab, *c))
    with open(os.path.join(OUT, "descriptions.tvl"), "w") as fh:
        fh.write("\n".join(tvl) + "\n")
    with open(os.path.join(OUT, "descriptions_cartesian.tsv"), "w") as fh:
        fh.write("\n".join(tsv) + "\n")


if __name__ == "__main__":
    main()
