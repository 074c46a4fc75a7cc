#!/usr/bin/python3
"""Reference standard deviations of distances and angles between atom images.

Independent of the library: every point is written as R X + t of its atom's
own coordinates X, the Cartesian matrix is built from the six cell
parameters, and the gradient of each distance or angle with respect to all
the atoms' coordinates and the cell parameters is taken by central finite
differences in double precision (numpy). The deviations are those of the
parameters, taken as independent: sd^2 = sum (dq/dp sigma_p)^2.

Writes two files under library/crystal/tests/data/geometry/:
  image_sigma_reference.txt       a table of cases (cell, atoms, points, and
                                  the distances and angles between them);
  p21c_image_sigma_reference.txt  the listings of a monoclinic fixture and of
  r3c_image_sigma_reference.txt   corundum: a brute-force neighbour search, the
                                  distances to each atom and the three angles
                                  of each pair of its neighbours.
Run once, commit the output.
"""
import itertools
import math
import os

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "crystal", "tests", "data",
                   "geometry")


def cart_matrix(p):
    a, b, c = p[:3]
    al, be, ga = (math.radians(x) for x in p[3:6])
    cas = (math.cos(ga) * math.cos(be) - math.cos(al)) / (math.sin(ga) * math.sin(be))
    sas = math.sqrt(1.0 - cas * cas)
    return np.array([
        [a, b * math.cos(ga), c * math.cos(be)],
        [0.0, b * math.sin(ga), -c * math.sin(be) * cas],
        [0.0, 0.0, c * math.sin(be) * sas],
    ])


def op(text):
    """Rotation and translation of an operator text such as '-y,x-y,z+1/3'."""
    r = np.zeros((3, 3))
    t = np.zeros(3)
    for row, term in enumerate(text.split(",")):
        term = term.replace("-", "+-")
        for part in filter(None, term.split("+")):
            sign = -1.0 if part.startswith("-") else 1.0
            part = part.lstrip("-")
            if part in "xyz":
                r[row, "xyz".index(part)] = sign
            else:
                n, _, d = part.partition("/")
                t[row] += sign * float(n) / float(d or 1)
    return r, t


class Model:
    """Parameters: the six cell parameters (angles in degrees), then x, y, z of each atom.

    tied: groups of cell parameters that are one parameter (a = b on hexagonal
    axes), varied together with the deviation of the first.
    """

    def __init__(self, cell, cell_std, atoms, tied=()):
        self.p0 = np.array(list(cell) + [v for _, x, _ in atoms for v in x], float)
        sig = list(cell_std) + [v for _, _, s in atoms for v in s]
        groups = [list(g) for g in tied]
        alone = [[i] for i in range(len(sig)) if not any(i in g for g in groups)]
        self.free = [(g, sig[g[0]]) for g in groups + alone]

    def point(self, p, pt):
        atom, r, t = pt
        return r @ p[6 + 3 * atom:9 + 3 * atom] + t

    def distance(self, p, a, b):
        return float(np.linalg.norm(cart_matrix(p) @ (self.point(p, b) - self.point(p, a))))

    def angle(self, p, c, a, b):
        m = cart_matrix(p)
        u = m @ (self.point(p, a) - self.point(p, c))
        v = m @ (self.point(p, b) - self.point(p, c))
        # atan2 keeps the full precision near 0 and 180 degrees, where acos loses half of it.
        return math.degrees(math.atan2(np.linalg.norm(np.cross(u, v)), np.dot(u, v)))

    def std(self, f):
        total = 0.0
        for idx, s in self.free:
            if s == 0.0:
                continue
            h = 1e-5 if 3 <= idx[0] < 6 else 1e-6
            up, dn = self.p0.copy(), self.p0.copy()
            up[idx] += h
            dn[idx] -= h
            g = (f(up) - f(dn)) / (2 * h)
            total += (g * s) ** 2
        return math.sqrt(total)


# name, cell, cell deviations, atoms (label, x, sx), points (atom, operator,
# lattice translation), distances (point pairs), angles (centre, arm, arm).
CASES = [
    ("rotation_monoclinic", (5.1, 6.2, 7.3, 90, 101.5, 90), (0.001, 0.002, 0.0015, 0, 0.02, 0),
     [("Fe1", (0.1, 0.2, 0.3), (0.0002, 0.0003, 0.0001))],
     [(0, "x,y,z", (0, 0, 0)), (0, "-x,y,-z", (0, 0, 1)), (0, "-x,y,-z", (1, 0, 0))],
     [(0, 1), (0, 2)], [(0, 1, 2)]),
    ("inversion_triclinic", (5.3, 6.1, 7.7, 81.0, 97.0, 104.0), (0.0012, 0.0009, 0.0021, 0.013, 0.011, 0.017),
     [("Ni1", (0.11, 0.23, 0.31), (0.0004, 0.0002, 0.0003))],
     [(0, "x,y,z", (0, 0, 0)), (0, "-x,-y,-z", (0, 0, 0)), (0, "-x,-y,-z", (1, 0, 1))],
     [(0, 1), (0, 2), (1, 2)], [(0, 1, 2), (1, 0, 2)]),
    ("screw_hexagonal", (6.2, 6.2, 9.8, 90, 90, 120), (0.0011, 0.0011, 0.0023, 0, 0, 0),
     [("Se1", (0.27, 0.05, 0.12), (0.0003, 0.0004, 0.0005))],
     [(0, "x,y,z", (0, 0, 0)), (0, "-y,x-y,z+1/3", (0, 0, 0)), (0, "-x+y,-x,z+2/3", (0, 0, -1))],
     [(0, 1), (0, 2), (1, 2)], [(0, 1, 2), (1, 0, 2), (2, 0, 1)]),
    ("swap_axes_tetragonal", (4.9, 4.9, 6.6, 90, 90, 90), (0.0008, 0.0008, 0.0012, 0, 0, 0),
     [("Ti1", (0.05, 0.12, 0.02), (0.0001, 0.0002, 0.0003)), ("O1", (0.31, 0.18, 0.09), (0.0011, 0.0007, 0.0013))],
     [(0, "x,y,z", (0, 0, 0)), (1, "-y,x,z", (0, 0, 0)), (1, "y,x,-z", (0, 0, 0)), (1, "x,y,z", (0, 0, 0))],
     [(0, 1), (0, 2), (1, 2)], [(0, 1, 2), (0, 1, 3), (0, 2, 3)]),
    # Angle at an atom between two images of one other atom, and at an atom
    # between its own image and another atom.
    ("arms_one_atom_oblique", (5.6, 7.1, 6.3, 92.0, 106.0, 88.0), (0.0013, 0.0017, 0.0009, 0.02, 0.015, 0.01),
     [("Cu1", (0.21, 0.34, 0.18), (0.0002, 0.0002, 0.0003)), ("O2", (0.41, 0.22, 0.36), (0.0014, 0.0012, 0.0016))],
     [(0, "x,y,z", (0, 0, 0)), (1, "x,y,z", (0, 0, 0)), (1, "-x,y+1/2,-z+1/2", (1, 0, 0)),
      (0, "-x,-y,-z", (1, 1, 0))],
     [(0, 1), (0, 2), (0, 3), (1, 2)], [(0, 1, 2), (1, 0, 2), (0, 3, 1), (3, 0, 1)]),
    # Fixed by symmetry: the triangle of three images on a three-fold axis
    # (60 degrees, whatever c), the line through an inversion centre
    # (180 and 0 degrees, whatever the cell) and a distance along c between
    # an atom and its lattice image (from c alone).
    ("fixed_threefold", (5.0, 5.0, 8.0, 90, 90, 120), (0, 0, 0.003, 0, 0, 0),
     [("K1", (0.2, 0.1, 0.15), (0.0006, 0.0005, 0.0007))],
     [(0, "x,y,z", (0, 0, 0)), (0, "-y,x-y,z", (0, 0, 0)), (0, "-x+y,-x,z", (0, 0, 0)), (0, "x,y,z", (0, 0, 1))],
     [(0, 1), (1, 2), (0, 3)], [(0, 1, 2), (1, 2, 0), (2, 0, 1)]),
    ("fixed_inversion_line", (5.3, 6.1, 7.7, 81.0, 97.0, 104.0), (0.0012, 0.0009, 0.0021, 0.013, 0.011, 0.017),
     [("Ca1", (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)), ("F1", (0.12, 0.21, 0.17), (0.0009, 0.0011, 0.0008))],
     [(0, "x,y,z", (0, 0, 0)), (1, "x,y,z", (0, 0, 0)), (1, "-x,-y,-z", (0, 0, 0))],
     [(0, 1), (1, 2)], [(0, 1, 2), (1, 0, 2)]),
    # General angles near 10 and near 170 degrees, three atoms in P1.
    ("narrow_and_wide_p1", (6.0, 7.0, 8.0, 95.0, 99.0, 101.0), (0.001, 0.0012, 0.0014, 0.01, 0.012, 0.014),
     [("C1", (0.5, 0.5, 0.5), (0.0006, 0.0005, 0.0004)), ("C2", (0.75, 0.52, 0.53), (0.0007, 0.0008, 0.0006)),
      ("C3", (0.73, 0.575, 0.52), (0.0009, 0.0006, 0.0008)), ("C4", (0.27, 0.485, 0.47), (0.0005, 0.0007, 0.0009))],
     [(0, "x,y,z", (0, 0, 0)), (1, "x,y,z", (0, 0, 0)), (2, "x,y,z", (0, 0, 0)), (3, "x,y,z", (0, 0, 0))],
     [(0, 1), (0, 2), (0, 3)], [(0, 1, 2), (0, 1, 3), (0, 2, 3)]),
]


def write_cases(path):
    out = ["# scripts/crystal/geometry_image_sigma.py, numpy %s" % np.__version__,
           "# C name a b c alpha beta gamma  sa sb sc salpha sbeta sgamma",
           "# T label x y z sx sy sz            (atoms, 0-based in order)",
           "# P atom r11 r12 r13 r21 r22 r23 r31 r32 r33 t1 t2 t3   (point R X + t, 0-based in order)",
           "# D p0 p1 distance sd",
           "# A p0 p1 p2 angle_at_p0 sd",
           "# E"]
    for name, cell, cell_std, atoms, points, dists, angles in CASES:
        model = Model(cell, cell_std, atoms)
        pts = []
        for atom, text, tr in points:
            r, t = op(text)
            pts.append((atom, r, t + np.array(tr, float)))
        out.append("C %s %s  %s" % (name, " ".join("%.6f" % v for v in cell), " ".join("%.6f" % v for v in cell_std)))
        for lab, x, s in atoms:
            out.append("T %s %s %s" % (lab, " ".join("%.6f" % v for v in x), " ".join("%.6f" % v for v in s)))
        for atom, r, t in pts:
            out.append("P %d %s %s" % (atom, " ".join("%d" % v for v in r.flatten()), " ".join("%.6f" % v for v in t)))
        for a, b in dists:
            d = model.distance(model.p0, pts[a], pts[b])
            sd = model.std(lambda p: model.distance(p, pts[a], pts[b]))
            out.append("D %d %d %.7f %.9f" % (a, b, d, sd))
        for c, a, b in angles:
            ang = model.angle(model.p0, pts[c], pts[a], pts[b])
            sd = model.std(lambda p: model.angle(p, pts[c], pts[a], pts[b]))
            out.append("A %d %d %d %.6f %.8f" % (c, a, b, ang, sd))
        out.append("E")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# The listing fixtures: operators in the order of the test's group record
# (reduced set, their products with the inversion, then the centring copies,
# translations brought into [0, 1)), cell, deviations, atoms, dmax.
def group(reduced, centric, centring=()):
    ops = [op(t) for t in reduced]
    if centric:
        ops += [(-r, -t) for r, t in ops]
    base = list(ops)
    for v in centring:
        ops += [(r, t + np.array(v, float)) for r, t in base]
    return [(r, t - np.floor(t + 1e-6)) for r, t in ops]


LISTINGS = [
    ("p21c_image_sigma_reference.txt", "P 1 21/c 1", group(["x,y,z", "-x,y+1/2,-z+1/2"], True),
     (5.1, 6.2, 7.3, 90.0, 101.5, 90.0), (0.001, 0.002, 0.0015, 0.01, 0.02, 0.03),
     [("Fe1", (0.1, 0.2, 0.3), (0.0002, 0.0003, 0.0001)),
      ("O1", (0.35, 0.05, 0.45), (0.001, 0.0012, 0.0008)),
      ("O2", (0.8, 0.4, 0.1), (0.0015, 0.0009, 0.0011))], 3.0, ()),
    # Corundum as the refinement's distance report reads it back (its values
    # and deviations rounded to the printed digits): Al on the three-fold
    # axis (0,0,z), O on the two-fold axis (x,0,1/4); a = b one parameter.
    ("r3c_image_sigma_reference.txt", "R -3 c",
     group(["x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z+1/2", "-x+y,y,z+1/2", "x,x-y,z+1/2"], True,
           [(2 / 3, 1 / 3, 1 / 3), (1 / 3, 2 / 3, 2 / 3)]),
     (4.75893, 4.75893, 12.99102, 90.0, 90.0, 120.0), (0.00005, 0.00005, 0.00015, 0.0, 0.0, 0.0),
     [("Al", (0.0, 0.0, 0.35219), (0.0, 0.0, 0.00006)), ("O", (0.3064, 0.0, 0.25), (0.0003, 0.0, 0.0))], 3.2,
     ((0, 1),)),
]


def write_listing(path, title, ops, cell, cell_std, atoms, dmax, tied):
    model = Model(cell, cell_std, atoms, tied)
    out = ["# scripts/crystal/geometry_image_sigma.py, numpy %s; %s; dmax %.1f" % (np.__version__, title, dmax),
           "# N i k op t1 t2 t3 x y z d sd   (atoms and operators 0-based)",
           "# A i n1 n2 angle_at_i sd angle_at_n2 sd angle_at_n1 sd   (n1, n2: positions in atom i's neighbour"
           " list)"]
    for i, (_, x0, _) in enumerate(atoms):
        centre = (i, np.eye(3), np.zeros(3))
        x0 = np.array(x0, float)
        neigh = []
        for k, (_, xk, _) in enumerate(atoms):
            taken = [x0]
            for j, (r, t) in enumerate(ops):
                y = r @ np.array(xk, float) + t
                for tr in itertools.product(range(-4, 5), repeat=3):
                    x1 = y + np.array(tr, float)
                    if any(np.abs(x1 - q).sum() <= 0.001 for q in taken):
                        continue
                    pt = (k, r, t + np.array(tr, float))
                    d = model.distance(model.p0, centre, pt)
                    if d < 0.001 or d > dmax:
                        continue
                    taken.append(x1)
                    sd = model.std(lambda p, pt=pt: model.distance(p, centre, pt))
                    neigh.append((k, j, tr, x1, d, sd, pt))
        for k, j, tr, x1, d, sd, _ in neigh:
            out.append("N %d %d %d %d %d %d %.6f %.6f %.6f %.6f %.7f" % (i, k, j, tr[0], tr[1], tr[2], x1[0], x1[1],
                                                                      x1[2], d, sd))
        for a, b in itertools.combinations(range(len(neigh)), 2):
            pa, pb = neigh[a][6], neigh[b][6]
            if model.distance(model.p0, pa, pb) < 1e-4:
                continue
            row = "A %d %d %d" % (i, a, b)
            for c, u, v in ((centre, pa, pb), (pb, centre, pa), (pa, centre, pb)):
                ang = model.angle(model.p0, c, u, v)
                sd = model.std(lambda p: model.angle(p, c, u, v))
                row += " %.5f %.6f" % (ang, sd)
            out.append(row)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_cases(os.path.join(OUT, "image_sigma_reference.txt"))
    for name, *fixture in LISTINGS:
        write_listing(os.path.join(OUT, name), *fixture)


if __name__ == "__main__":
    main()
