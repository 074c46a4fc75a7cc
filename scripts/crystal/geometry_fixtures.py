#!/usr/bin/python3
"""Reference distances, angles and standard deviations for the geometry tests.

Independent of the library: a brute-force neighbour search over every operator
and a wide block of lattice translations, the Cartesian matrix built from the
cell parameters, and standard deviations by central finite differences of the
distance with respect to the six cell parameters and the coordinates, in double
precision (numpy). The angle deviations combine the sides' deviations as the
listing does (sides taken as independent). Writes
library/crystal/tests/data/geometry/p21c_reference.txt; run once, commit the output.
"""
import itertools
import math
import os

import numpy as np

OPS = [  # P 1 21/c 1, in the order of the test's group record
    (np.eye(3), np.zeros(3)),
    (np.diag([-1.0, 1.0, -1.0]), np.array([0.0, 0.5, 0.5])),
    (np.diag([-1.0, -1.0, -1.0]), np.zeros(3)),
    (np.diag([1.0, -1.0, 1.0]), np.array([0.0, 0.5, 0.5])),
]
CELL = [5.1, 6.2, 7.3, 90.0, 101.5, 90.0]
CELL_STD = [0.001, 0.002, 0.0015, 0.01, 0.02, 0.03]
ATOMS = [
    ("Fe1", [0.1, 0.2, 0.3], [0.0002, 0.0003, 0.0001]),
    ("O1", [0.35, 0.05, 0.45], [0.001, 0.0012, 0.0008]),
    ("O2", [0.8, 0.4, 0.1], [0.0015, 0.0009, 0.0011]),
]
DMAX = 3.0


def cart_matrix(p):
    a, b, c = p[:3]
    al, be, ga = (math.radians(x) for x in p[3:])
    cas = (math.cos(ga) * math.cos(be) - math.cos(al)) / (math.sin(ga) * math.sin(be))
    sas = math.sqrt(1.0 - cas * cas)
    return np.array([
        [a, b * math.cos(ga), c * math.cos(be)],
        [0.0, b * math.sin(ga), -c * math.sin(be) * cas],
        [0.0, 0.0, c * math.sin(be) * sas],
    ])


def dist(p, x0, x1):
    return float(np.linalg.norm(cart_matrix(p) @ (np.asarray(x1) - np.asarray(x0))))


def dist_std(p, x0, x1, s0, s1):
    total = 0.0
    for i in range(6):
        h = 1e-6 if i < 3 else 1e-5
        up, dn = list(p), list(p)
        up[i] += h
        dn[i] -= h
        g = (dist(up, x0, x1) - dist(dn, x0, x1)) / (2 * h)
        # The angles are varied in degrees, so their deviations stay in degrees.
        sig = CELL_STD[i]
        total += (g * sig) ** 2
    for pt, sg, which in ((x0, s0, 0), (x1, s1, 1)):
        for l in range(3):
            h = 1e-7
            up, dn = np.array(pt, float), np.array(pt, float)
            up[l] += h
            dn[l] -= h
            if which == 0:
                g = (dist(p, up, x1) - dist(p, dn, x1)) / (2 * h)
            else:
                g = (dist(p, x0, up) - dist(p, x0, dn)) / (2 * h)
            total += (g * sg[l]) ** 2
    return math.sqrt(total)


def main():
    out = []
    out.append("# numpy %s; P 1 21/c 1; dmax %.1f" % (np.__version__, DMAX))
    out.append("# N i k op t1 t2 t3 x y z d sd   (atoms and operators 0-based)")
    out.append("# A i n1 n2 angle_at_i sd   (n1, n2: positions in atom i's neighbour list)")
    for i, (_, x0, s0) in enumerate(ATOMS):
        x0 = np.array(x0)
        neigh = []
        for k, (_, xk, sk) in enumerate(ATOMS):
            taken = [x0]
            for j, (r, t) in enumerate(OPS):
                y = r @ np.array(xk) + t
                for tr in itertools.product(range(-4, 5), repeat=3):
                    x1 = y + np.array(tr, float)
                    if any(np.abs(x1 - q).sum() <= 0.001 for q in taken):
                        continue
                    d = dist(CELL, x0, x1)
                    if d < 0.001 or d > DMAX:
                        continue
                    taken.append(x1)
                    sd = dist_std(CELL, x0, x1, s0, sk)
                    neigh.append((k, j, tr, x1, d, sd, sk))
        for k, j, tr, x1, d, sd, _ in neigh:
            out.append("N %d %d %d %d %d %d %.6f %.6f %.6f %.6f %.6f" % (i, k, j, tr[0], tr[1], tr[2], x1[0], x1[1],
                                                                      x1[2], d, sd))
        for a, b in itertools.combinations(range(len(neigh)), 2):
            A, sA = neigh[a][4], neigh[a][5]
            B, sB = neigh[b][4], neigh[b][5]
            C = dist(CELL, neigh[b][3], neigh[a][3])
            sC = dist_std(CELL, neigh[b][3], neigh[a][3], neigh[b][6], neigh[a][6])
            if C < 1e-4:
                continue
            u = cart_matrix(CELL) @ (neigh[a][3] - x0)
            v = cart_matrix(CELL) @ (neigh[b][3] - x0)
            ang = math.degrees(math.acos(np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v))))
            sang = math.degrees(math.sqrt((sA / A) ** 2 + (sB / B) ** 2 + (C * sC / (A * B)) ** 2))
            out.append("A %d %d %d %.5f %.5f" % (i, a, b, ang, sang))
    path = os.path.join(os.path.dirname(__file__), "..", "..", "library", "crystal", "tests", "data", "geometry",
                        "p21c_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
