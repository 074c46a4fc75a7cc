#!/usr/bin/python3
"""Reference angles of the spectral-line cursor: for a few reflections of a
cubic and a monoclinic cell, the angle 2theta at K-alpha1 and at a second
wavelength (K-alpha2, K-beta, tungsten L-alpha1) from cctbx's unit_cell.
The plot shell's test moves the first angle to the second wavelength and
compares. Writes plot/shell/tests/data/mouse/two_theta_reference.txt."""
import os
from cctbx import uctbx

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "..", "plot", "shell", "tests", "data", "mouse", "two_theta_reference.txt")

cells = [(5.4309, 5.4309, 5.4309, 90, 90, 90), (7.21, 9.45, 5.03, 90, 103.2, 90)]
hkls = [(1, 1, 1), (2, 2, 0), (3, 1, 1), (4, 0, 0), (1, 0, 0), (0, 2, 1), (1, 3, 2), (5, 3, 3)]
pairs = [(1.5406, 1.5444), (1.54059, 1.39220), (1.54059, 1.4763), (0.70932, 0.71360), (2.28988, 2.08480)]
lines = ["# a b c alpha beta gamma h k l lambda1 lambda2 two_theta1 two_theta2 (degrees)"]
for cell in cells:
    uc = uctbx.unit_cell(cell)
    for hkl in hkls:
        for l1, l2 in pairs:
            d = uc.d(hkl)
            if l1 / (2 * d) >= 1 or l2 / (2 * d) >= 1:
                continue
            t1 = uc.two_theta(hkl, l1, deg=True)
            t2 = uc.two_theta(hkl, l2, deg=True)
            if t1 > 150 or t2 > 150:
                continue
            lines.append("%s %d %d %d %.5f %.5f %.6f %.6f" % (" ".join("%.4f" % v for v in cell), *hkl, l1, l2, t1, t2))
os.makedirs(os.path.dirname(out), exist_ok=True)
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
