#!/usr/bin/python3
"""Reference values of the twin-law tests of siftona, computed once with
numpy (independent of the program) and committed:

  reduction/reduce/tests/data/reduce/twin_angles.ref
      bisecting-geometry angles of UB.h: h k l, two-theta, theta (= omega),
      chi, phi in degrees for a fixed UB matrix and wavelength;
  reduction/reduce/tests/data/reduce/twin_type3.ref
      a monoclinic cell, the edge directions of two domains (rows of the
      TWIN_mat lines, scaled by arbitrary factors) and the final matrix
      F_2 = A_2^T A_1^-T, A_k the matrix whose columns are the Cartesian
      cell edges of domain k.
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "reduction", "reduce", "tests", "data", "reduce")

UB = np.array([[0.12, 0.03, -0.02], [-0.04, 0.15, 0.01], [0.02, -0.01, 0.11]])
LAMBDA = 1.2
HKL = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (2, -1, 3), (-3, 2, 1), (1, 1, -4), (0, -2, -2), (4, 0, 1)]


def angles(h):
    z = UB @ np.array(h, dtype=float)
    r = np.linalg.norm(z)
    theta = np.degrees(np.arcsin(LAMBDA * r / 2))
    chi = np.degrees(np.arctan2(z[2], np.hypot(z[0], z[1])))
    phi = np.degrees(np.arctan2(z[1], z[0]))
    return 2 * theta, theta, chi, phi


def rotation(axis, deg):
    u = np.asarray(axis, float) / np.linalg.norm(axis)
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    return c * np.eye(3) + s * k + (1 - c) * np.outer(u, u)


def main():
    with open(os.path.join(OUT, "twin_angles.ref"), "w") as f:
        f.write("# UB rows: " + " ".join("%.2f" % x for x in UB.ravel()) + "  lambda %.2f\n" % LAMBDA)
        for h in HKL:
            f.write("%d %d %d %.6f %.6f %.6f %.6f\n" % (h + angles(h)))
    a, b, c, beta = 5.0, 6.0, 7.0, 100.0
    cb = np.cos(np.radians(beta))
    sb = np.sin(np.radians(beta))
    # Cartesian edges: a along x, b along y, c in the xz plane.
    C = np.array([[a, 0, c * cb], [0, b, 0], [0, 0, c * sb]])
    U1 = rotation((1, 2, 3), 17.0)
    U2 = rotation((-2, 1, 0.5), 63.0) @ U1
    A1, A2 = U1 @ C, U2 @ C
    F2 = A2.T @ np.linalg.inv(A1).T
    scale = (2.0, 0.5, 3.0)
    with open(os.path.join(OUT, "twin_type3.ref"), "w") as f:
        f.write("cell %.1f %.1f %.1f 90.0 %.1f 90.0\n" % (a, b, c, beta))
        for name, A in (("mat1", A1), ("mat2", A2)):
            rows = [A[:, j] / np.linalg.norm(A[:, j]) * scale[j] for j in range(3)]
            f.write(name + " " + " ".join("%.8f" % x for r in rows for x in r) + "\n")
        f.write("f2 " + " ".join("%.8f" % x for x in F2.ravel()) + "\n")


if __name__ == "__main__":
    main()
