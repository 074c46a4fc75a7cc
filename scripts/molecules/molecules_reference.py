#!/usr/bin/python3
"""Reference data for the molecule conversion tests, from numpy, scipy and gemmi.

Run once with the system interpreter; the output is committed under
library/molecules/tests/data/molecules/ and the tests never call Python.

molecules.tsv: Cartesian positions (angstrom) of water, benzene, a branched
  molecule of 18 atoms (neopentyl alcohol, built from ideal bond lengths and
  angles by placing each atom from three earlier ones in numpy) and a
  two-fragment molecule (water and ammonia 6 A apart, their atoms interleaved
  so that the second atom has no partner before it).
distances.tsv: every interatomic distance (scipy.spatial.distance.pdist).
pairs.tsv: the partner pairs of the connectivity: cKDTree.query_pairs(3.0)
  without the pairs shorter than 0.6 A and without H-H pairs.
cells.tsv: a monoclinic and a hexagonal cell with gemmi's orthogonalisation
  and fractionalisation matrices (x along a, y in the ab plane), row-major.
placements.tsv, placed.tsv: each molecule placed in each cell with Euler
  angles ("E": Rz(alpha) Rx(-beta) Rz(gamma)) and with polar angles ("P":
  Rz(phi) Ry(theta) Rz(chi)), both from scipy.spatial.transform.Rotation, at
  a centre XCentre: the fractional positions x = XCentre + F E p, F being
  gemmi's fractionalisation matrix.
"""
import math
import os

import gemmi
import numpy as np
import scipy
from scipy.spatial import cKDTree
from scipy.spatial.distance import pdist, squareform
from scipy.spatial.transform import Rotation

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "molecules", "tests", "data",
                   "molecules")


def versions():
    return "numpy %s, scipy %s, gemmi %s" % (np.__version__, scipy.__version__, gemmi.__version__)


def place(a, b, c, bond, angle, torsion):
    """Position at distance bond from a, angle a-b at a, torsion (IUPAC) new-a-b-c."""
    a, b, c = (np.asarray(v, dtype=float) for v in (a, b, c))
    bc = b - c
    ab = a - b
    n = np.cross(bc, ab)
    n /= np.linalg.norm(n)
    ab_u = ab / np.linalg.norm(ab)
    m = np.cross(n, ab_u)
    th = math.radians(angle)
    ph = math.radians(torsion)
    d = np.array([-bond * math.cos(th), bond * math.sin(th) * math.cos(ph), bond * math.sin(th) * math.sin(ph)])
    return a + d[0] * ab_u + d[1] * m + d[2] * n


def water():
    t = math.radians(104.5 / 2)
    return [("O1", "O", (0.0, 0.0, 0.0)), ("H1", "H", (0.9572 * math.sin(t), 0.0, 0.9572 * math.cos(t))),
            ("H2", "H", (-0.9572 * math.sin(t), 0.0, 0.9572 * math.cos(t)))]


def benzene():
    atoms = []
    for k in range(6):
        f = math.radians(60 * k + 15)
        atoms.append(("C%d" % (k + 1), "C", (1.39 * math.cos(f), 1.39 * math.sin(f), 0.0)))
    for k in range(6):
        f = math.radians(60 * k + 15)
        atoms.append(("H%d" % (k + 1), "H", (2.47 * math.cos(f), 2.47 * math.sin(f), 0.0)))
    return atoms


def neopentyl_alcohol():
    tet = 109.47
    pos = {}
    pos["C1"] = np.array([0.3, -0.2, 0.1])
    pos["C2"] = pos["C1"] + np.array([1.53, 0.0, 0.0])
    # C3 in the xy plane at the tetrahedral angle.
    pos["C3"] = pos["C1"] + 1.53 * np.array([math.cos(math.radians(tet)), math.sin(math.radians(tet)), 0.0])
    spec = [
        ("C4", "C", "C1", "C2", "C3", 1.53, tet, 120.0),
        ("C5", "C", "C1", "C2", "C3", 1.53, tet, -120.0),
        ("O1", "O", "C2", "C1", "C3", 1.43, tet, 180.0),
        ("H1", "H", "O1", "C2", "C1", 0.96, 108.5, 60.0),
        ("H21", "H", "C2", "C1", "O1", 1.09, tet, 120.0),
        ("H22", "H", "C2", "C1", "O1", 1.09, tet, -120.0),
    ]
    for methyl, ref in (("C3", "C2"), ("C4", "C2"), ("C5", "C2")):
        for k, tor in enumerate((180.0, 60.0, -60.0)):
            spec.append(("H%s%d" % (methyl[1], k + 1), "H", methyl, "C1", ref, 1.09, tet, tor))
    symbols = {"C1": "C", "C2": "C", "C3": "C"}
    for label, sym, a, b, c, bond, ang, tor in spec:
        pos[label] = place(pos[a], pos[b], pos[c], bond, ang, tor)
        symbols[label] = sym
    order = ["C1", "C2", "C3", "C4", "C5", "O1", "H1", "H21", "H22"] + [
        "H%d%d" % (m, k) for m in (3, 4, 5) for k in (1, 2, 3)]
    return [(lab, symbols[lab], tuple(pos[lab])) for lab in order]


def two_fragments():
    w = {lab: np.array(p) for lab, _, p in water()}
    nh = 1.012
    t = math.radians(106.7)
    # Ammonia: N on the axis, three hydrogens at 106.7 degrees to each other.
    c = math.sqrt((1 + 2 * math.cos(t)) / 3)
    r = math.sqrt(1 - c * c)
    shift = np.array([6.0, 0.4, -0.3])
    nitrogen = shift
    hyd = [shift + nh * np.array([r * math.cos(math.radians(120 * k)), r * math.sin(math.radians(120 * k)), -c])
           for k in range(3)]
    return [("O1", "O", tuple(w["O1"])), ("N1", "N", tuple(nitrogen)), ("H1", "H", tuple(w["H1"])),
            ("HN1", "H", tuple(hyd[0])), ("H2", "H", tuple(w["H2"])), ("HN2", "H", tuple(hyd[1])),
            ("HN3", "H", tuple(hyd[2]))]


MOLECULES = [("water", water()), ("benzene", benzene()), ("neopentanol", neopentyl_alcohol()),
             ("fragments", two_fragments())]
CELLS = [("monoclinic", (7.1, 9.3, 11.2, 90.0, 104.5, 90.0)), ("hexagonal", (8.2, 8.2, 13.5, 90.0, 90.0, 120.0))]
ORIENTATIONS = [("E", (35.0, 62.0, -110.0)), ("P", (-48.0, 121.0, 77.0))]
CENTRES = [(0.23, 0.41, 0.17), (0.61, -0.12, 0.38)]


def rotation(kind, angles):
    a, b, c = angles
    if kind == "E":
        return Rotation.from_euler("ZXZ", [a, -b, c], degrees=True).as_matrix()
    return Rotation.from_euler("ZYZ", [a, b, c], degrees=True).as_matrix()


def mat_of(m):
    return np.array([[m[i][j] for j in range(3)] for i in range(3)])


def main():
    os.makedirs(OUT, exist_ok=True)
    head = "# generated by scripts/molecules/molecules_reference.py with %s\n" % versions()
    with open(os.path.join(OUT, "molecules.tsv"), "w") as f:
        f.write(head + "molecule\tlabel\tsymbol\tx\ty\tz\n")
        for name, atoms in MOLECULES:
            for lab, sym, p in atoms:
                f.write("%s\t%s\t%s\t%.9f\t%.9f\t%.9f\n" % (name, lab, sym, p[0], p[1], p[2]))
    with open(os.path.join(OUT, "distances.tsv"), "w") as f:
        f.write(head + "molecule\tlabel1\tlabel2\td\n")
        for name, atoms in MOLECULES:
            xyz = np.array([p for _, _, p in atoms])
            d = squareform(pdist(xyz))
            for i in range(len(atoms)):
                for j in range(i + 1, len(atoms)):
                    f.write("%s\t%s\t%s\t%.9f\n" % (name, atoms[i][0], atoms[j][0], d[i, j]))
    with open(os.path.join(OUT, "pairs.tsv"), "w") as f:
        f.write(head + "molecule\tlabel1\tlabel2\n")
        for name, atoms in MOLECULES:
            xyz = np.array([p for _, _, p in atoms])
            pairs = sorted(cKDTree(xyz).query_pairs(3.0))
            for i, j in pairs:
                if np.linalg.norm(xyz[i] - xyz[j]) < 0.6:
                    continue
                if atoms[i][1] == "H" and atoms[j][1] == "H":
                    continue
                f.write("%s\t%s\t%s\n" % (name, atoms[i][0], atoms[j][0]))
    with open(os.path.join(OUT, "cells.tsv"), "w") as f:
        f.write(head + "cell\ta\tb\tc\talpha\tbeta\tgamma\t" + "\t".join("o%d%d" % (i, j) for i in (1, 2, 3)
                                                                              for j in (1, 2, 3)) + "\t" +
                "\t".join("f%d%d" % (i, j) for i in (1, 2, 3) for j in (1, 2, 3)) + "\n")
        for cname, par in CELLS:
            uc = gemmi.UnitCell(*par)
            o = mat_of(uc.orthogonalization_matrix.tolist())
            fr = mat_of(uc.fractionalization_matrix.tolist())
            f.write("%s\t%s\t%s\t%s\n" % (cname, "\t".join("%.6f" % v for v in par),
                                          "\t".join("%.12g" % v for v in o.flatten()),
                                          "\t".join("%.12g" % v for v in fr.flatten())))
    with open(os.path.join(OUT, "placements.tsv"), "w") as fp, open(os.path.join(OUT, "placed.tsv"), "w") as fx:
        fp.write(head + "placement\tmolecule\tcell\tkind\tangle1\tangle2\tangle3\txc\tyc\tzc\n")
        fx.write(head + "placement\tlabel\tfx\tfy\tfz\n")
        k = 0
        for name, atoms in MOLECULES:
            for ci, (cname, par) in enumerate(CELLS):
                fr = mat_of(gemmi.UnitCell(*par).fractionalization_matrix.tolist())
                for oi, (kind, ang) in enumerate(ORIENTATIONS):
                    k += 1
                    centre = np.array(CENTRES[(ci + oi) % 2])
                    e = rotation(kind, ang)
                    fp.write("%d\t%s\t%s\t%s\t%s\t%s\n" % (k, name, cname, kind, "\t".join("%.6f" % v for v in ang),
                                                           "\t".join("%.6f" % v for v in centre)))
                    for lab, _, p in atoms:
                        x = centre + fr @ (e @ np.array(p))
                        fx.write("%d\t%s\t%.10f\t%.10f\t%.10f\n" % (k, lab, x[0], x[1], x[2]))


if __name__ == "__main__":
    main()
