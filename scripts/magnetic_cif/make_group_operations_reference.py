#!/usr/bin/python3
"""References of the magnetic module's group operations, run once.

- Orbits: ten sites in five space groups, the distinct points (modulo the
  lattice) that gemmi's operators give, each reduced into [0, 1).
- Induced moments: H = B d / |O d| (O the orthogonalisation matrix of a
  monoclinic cell from cctbx; the Cartesian length of H is B whatever the
  frame), M = chi . H in crystal components, and M as components per unit
  axis (|a_i| M_i), for an isotropic tensor and for Chi13 alone with the field
  along c.
- The image of a complex Fourier coefficient under a primed 4-fold with a
  phase: Rot . v . exp(2 pi i Phas) by numpy.

Writes tools/magnetic_cif/tests/data/magnetic_cif/group_operations_reference.txt.
"""
import os

import gemmi
import numpy as np
from cctbx import uctbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tools", "magnetic_cif", "tests", "data", "magnetic_cif", "group_operations_reference.txt")

SITES = [
    ("P 1 21/c 1", (0.1, 0.2, 0.3)), ("P 1 21/c 1", (0.0, 0.0, 0.0)), ("P 1 21/c 1", (0.5, 0.0, 0.5)),
    ("P n m a", (0.1, 0.25, 0.3)), ("P n m a", (0.11, 0.23, 0.37)),
    ("F m -3 m", (0.0, 0.0, 0.0)), ("F m -3 m", (0.25, 0.25, 0.25)),
    ("I 41/a:1", (0.0, 0.25, 0.125)),
    ("R -3 c:H", (0.0, 0.0, 0.25)), ("R -3 c:H", (0.1, 0.2, 0.3)),
]


def orbit(hm, x):
    sg = gemmi.SpaceGroup(hm)
    pts = []
    for op in sg.operations():
        y = np.array(op.apply_to_xyz(list(x))) % 1.0
        y[np.abs(y - 1.0) < 1e-6] = 0.0
        if not any(np.allclose(((p - y + 0.5) % 1.0) - 0.5, 0.0, atol=1e-4) for p in pts):
            pts.append(y)
    return pts


def main():
    out = ["# Group-operation references (see the script's text)."]
    for hm, x in SITES:
        pts = orbit(hm, x)
        out.append("orbit %s|%g %g %g|%d" % (hm, x[0], x[1], x[2], len(pts)))
        for p in sorted(pts, key=lambda v: tuple(np.round(v, 5))):
            out.append("  %.6f %.6f %.6f" % tuple(p))
    cell = (5.2, 6.3, 7.4, 90.0, 104.5, 90.0)
    o = np.array(uctbx.unit_cell(cell).orthogonalization_matrix()).reshape(3, 3)
    lengths = np.array(cell[:3])
    for name, chi, d in [("isotropic", (2.0, 2.0, 2.0, 0.0, 0.0, 0.0), (0.0, 0.0, 1.0)),
                         ("chi13", (0.0, 0.0, 0.0, 0.0, 1.5, 0.0), (0.0, 0.0, 1.0)),
                         ("general", (1.2, 0.8, 1.5, 0.0, 0.3, 0.0), (1.0, 1.0, 0.0))]:
        b = 1.5
        d = np.array(d)
        h = b * d / np.linalg.norm(o @ d)
        t = np.array([[chi[0], chi[3], chi[4]], [chi[3], chi[1], chi[5]], [chi[4], chi[5], chi[2]]])
        m = t @ h
        out.append("induced %s|%s|%s|%.1f" % (name, " ".join("%g" % v for v in chi), " ".join("%g" % v for v in d), b))
        out.append("  field " + " ".join("%.9g" % v for v in h))
        out.append("  unit_axis " + " ".join("%.9g" % v for v in lengths * m))
        out.append("  cartesian_length %.9g" % np.linalg.norm(o @ m))
    rot = np.array([[0, 1, 0], [-1, 0, 0], [0, 0, -1]])  # a primed 4-fold: t.det(R).R
    v = np.array([0.3 + 0.4j, -1.2 + 0.1j, 0.5 - 0.7j])
    for phas in (0.0, 0.25, 0.5, -1.0, 0.125):
        w = (rot @ v) * np.exp(2j * np.pi * phas)
        out.append("image %g|%s" % (phas, " ".join("%.9g %.9g" % (c.real, c.imag) for c in w)))
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
