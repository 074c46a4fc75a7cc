#!/usr/bin/python3
"""Reference values of the calculator's geometry screens, from numpy and scipy.

Writes into tools/calculator/tests/data/calculator/:
  geometry_angles.tsv  ten random triclinic cells (frame A or C): two direct
                       and two reciprocal directions, the angles
                       direction-direction, plane-plane and direction-plane,
                       and the Cartesian components of the first direct and the
                       first reciprocal direction, from the metric tensors and
                       the Cartesian matrix of the frame built here;
  geometry_euler.tsv   twenty angle triples (chi, phi, theta) with the columns
                       of scipy's Rotation.from_euler('ZYZ', [phi, theta, chi]);
  geometry_basis.tsv   changes of basis of three cells: the new cell from
                       sqrt(diag(M G M^T)) and the angles of M G M^T;
  geometry_zone.tsv    the planes of a zone found by brute force over the same
                       index box as the calculator (cubic, hexagonal, triclinic
                       cells), coprime indices only, in the search order.
Run once with /usr/bin/python3; the tests never need Python.
"""
import math
import os
import subprocess

import numpy as np
from scipy.spatial.transform import Rotation

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "tools", "calculator", "tests", "data", "calculator")


def version(pkg):
    try:
        return pkg + " " + subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True,
                                          text=True, check=True).stdout
    except Exception:
        return pkg + " (version unknown)"


def header(f, columns):
    f.write("# Reference values from %s, %s (scripts/calculator/calculator_geometry_reference.py)\n"
            % (version("python3-numpy"), version("python3-scipy")))
    f.write("\t".join(columns) + "\n")


def metric(p):
    a, b, c, al, be, ga = p
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def cartesian(p, frame):
    """Columns: a, b, c in the Cartesian frame (A: x // a, y in ab; C: z // c, y in bc)."""
    a, b, c, al, be, ga = p
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sa, sg = math.sin(math.radians(al)), math.sin(math.radians(ga))
    if frame == "A":
        av = [a, 0, 0]
        bv = [b * cg, b * sg, 0]
        cx = c * cb
        cy = c * (ca - cb * cg) / sg
        cv = [cx, cy, math.sqrt(c * c - cx * cx - cy * cy)]
    else:
        cv = [0, 0, c]
        bv = [0, b * sa, b * ca]
        az = a * cb
        ay = a * (cg - ca * cb) / sa
        av = [math.sqrt(a * a - ay * ay - az * az), ay, az]
    return np.array([av, bv, cv]).T


def angle(x, y):
    cosv = np.dot(x, y) / np.linalg.norm(x) / np.linalg.norm(y)
    return math.degrees(math.acos(max(-1.0, min(1.0, cosv))))


def fmt(v):
    return " ".join("%.6f" % x for x in v)


def random_cell(rng):
    while True:
        lengths = rng.uniform(3.0, 12.0, 3)
        angles = rng.uniform(62.0, 118.0, 3)
        g = metric(list(lengths) + list(angles))
        if np.linalg.det(g) > 0.2 * np.prod(lengths) ** 2:
            return [round(x, 3) for x in lengths] + [round(x, 2) for x in angles]


def angles_table(rng):
    with open(os.path.join(OUT, "geometry_angles.tsv"), "w") as f:
        header(f, ["cell", "frame", "u1", "u2", "h1", "h2", "uu", "hh", "hu", "cart_u1", "cart_h1"])
        for n in range(10):
            p = random_cell(rng)
            frame = "A" if n % 2 == 0 else "C"
            g = metric(p)
            gr = np.linalg.inv(g)
            m = cartesian(p, frame)
            u1, u2, h1, h2 = (np.round(rng.uniform(-3, 3, 3), 1) for _ in range(4))
            cu1, cu2 = m @ u1, m @ u2
            ch1, ch2 = m @ (gr @ h1), m @ (gr @ h2)
            hu = math.degrees(math.acos(np.dot(h1, u2) / np.linalg.norm(ch1) / np.linalg.norm(cu2)))
            f.write("\t".join([fmt(p), frame, fmt(u1), fmt(u2), fmt(h1), fmt(h2), "%.6f" % angle(cu1, cu2),
                               "%.6f" % angle(ch1, ch2), "%.6f" % hu, fmt(cu1), fmt(ch1)]) + "\n")


def euler_table(rng):
    with open(os.path.join(OUT, "geometry_euler.tsv"), "w") as f:
        header(f, ["chi", "phi", "theta", "u", "v", "w"])
        for _ in range(20):
            chi, phi, theta = (round(x, 2) for x in rng.uniform(-180, 180, 3))
            r = Rotation.from_euler("ZYZ", [phi, theta, chi], degrees=True).as_matrix()
            f.write("\t".join(["%.2f" % chi, "%.2f" % phi, "%.2f" % theta, fmt(r[:, 0]), fmt(r[:, 1]),
                               fmt(r[:, 2])]) + "\n")


def basis_table():
    cells = [[5.0, 6.0, 7.0, 90.0, 90.0, 90.0], [4.2, 5.3, 8.1, 90.0, 104.5, 90.0],
             [5.1, 6.2, 7.3, 81.0, 97.0, 102.0]]
    mats = [("a,b,c", [[1, 0, 0], [0, 1, 0], [0, 0, 1]]), ("2a+b,c,-b", [[2, 1, 0], [0, 0, 1], [0, -1, 0]]),
            ("a+c,b,-a+c", [[1, 0, 1], [0, 1, 0], [-1, 0, 1]]), ("1/2a+1/2b,-b,c", [[0.5, 0.5, 0], [0, -1, 0], [0, 0, 1]])]
    with open(os.path.join(OUT, "geometry_basis.tsv"), "w") as f:
        header(f, ["cell", "text", "new_cell"])
        for p in cells:
            g = metric(p)
            for text, mm in mats:
                m = np.array(mm, dtype=float)
                gn = m @ g @ m.T
                l = np.sqrt(np.diag(gn))
                al = math.degrees(math.acos(gn[1, 2] / l[1] / l[2]))
                be = math.degrees(math.acos(gn[0, 2] / l[0] / l[2]))
                ga = math.degrees(math.acos(gn[0, 1] / l[0] / l[1]))
                f.write("\t".join([fmt(p), text, fmt(list(l) + [al, be, ga])]) + "\n")


def zone_table():
    cases = [([4.0, 4.0, 4.0, 90, 90, 90], [1, 0, 0], [0, 0, 1], 0.0, 180.0, 1.0),
             ([3.0, 3.0, 5.0, 90, 90, 120], [1, 0, 0], [0, 0, 1], 0.0, 180.0, 1.0),
             ([3.0, 3.0, 5.0, 90, 90, 120], [1, 1, 0], [0, 0, 1], 20.0, 100.0, 0.8),
             ([5.1, 6.2, 7.3, 81.0, 97.0, 102.0], [1, 1, 0], [1, -1, 1], 0.0, 180.0, 1.2),
             ([5.1, 6.2, 7.3, 81.0, 97.0, 102.0], [0, 1, 1], [1, 0, 0], 30.0, 150.0, 1.5)]
    with open(os.path.join(OUT, "geometry_zone.tsv"), "w") as f:
        header(f, ["cell", "plane", "zone", "ang1", "ang2", "dmin", "planes"])
        for p, pl, z, a1, a2, dmin in cases:
            gr = np.linalg.inv(metric(p))
            def nint(x):
                return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))
            na, nb, nc = (nint(x / dmin + 1) for x in p[:3])
            pv = np.array(pl, dtype=float)
            found = []
            for h in range(0, na + 1):
                for k in range(nb, -nb - 1, -1):
                    for l in range(nc, -nc - 1, -1):
                        if (h, k, l) == (0, 0, 0) or math.gcd(math.gcd(h, k), l) != 1:
                            continue
                        zz = np.cross(np.array(pl), np.array([h, k, l]))
                        if not zz.any() or np.cross(zz, np.array(z)).any():
                            continue
                        t = np.array([h, k, l], dtype=float)
                        cosv = (pv @ gr @ t) / math.sqrt(pv @ gr @ pv) / math.sqrt(t @ gr @ t)
                        v = 180.0 - math.degrees(math.acos(max(-1.0, min(1.0, cosv))))
                        if a1 <= v <= a2:
                            found.append("%d %d %d %.5f" % (h, k, l, v))
            f.write("\t".join([fmt(p), fmt(pl), fmt(z), "%.2f" % a1, "%.2f" % a2, "%.2f" % dmin,
                               ";".join(found)]) + "\n")


def main():
    rng = np.random.default_rng(20261228)
    angles_table(rng)
    euler_table(rng)
    basis_table()
    zone_table()


if __name__ == "__main__":
    main()
