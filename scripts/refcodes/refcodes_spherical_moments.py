#!/usr/bin/python3
"""Cartesian components of magnetic moments given as modulus and two angles.

Run once with the system interpreter (python3-numpy from Debian); writes
optimise/refcodes/tests/data/refcodes/refcodes_spherical_moments.tsv, read by
the tests of the spherical-frame write-back (they never call Python). Each row:
modulus m, angle phi and angle theta in degrees (theta from +z, phi from +x
towards +y) and m (sin theta cos phi, sin theta sin phi, cos theta).
"""
import os

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "optimise", "refcodes", "tests", "data",
                   "refcodes")
MOMENTS = [(3.5, 0.0, 90.0), (2.0, 45.0, 60.0), (4.25, -120.0, 135.0), (1.0, 270.0, 10.0), (5.0, 33.3, 0.0)]


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "refcodes_spherical_moments.tsv"), "w") as f:
        f.write("# m\tphi\ttheta\tx\ty\tz (numpy %s)\n" % np.__version__)
        for m, phi, theta in MOMENTS:
            p, t = np.radians(phi), np.radians(theta)
            v = m * np.array([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])
            f.write("\t".join(["%.6f" % m, "%.6f" % phi, "%.6f" % theta] + ["%.9f" % x for x in v]) + "\n")


if __name__ == "__main__":
    main()
