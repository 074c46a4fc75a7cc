#!/usr/bin/python3
"""Reference values of the detector window's cross section and of a UB
matrix built from a cctbx B matrix.

Writes plot/views/detector/tests/data/detector/cross_section_reference.txt:
the 50 points of the straight path (4, 4) -> (28, 16) of a line drag, evenly
spaced, and the values scipy.interpolate.RegularGridInterpolator (linear)
gives there on frame 2 of the tests' 32 x 32 frame, whose pixel (i, j)
holds ((j - 1) * 32 + i - 1) mod 7 + 2.

Writes plot/views/detector/tests/data/detector/ub_reference.txt: the cell
(a, b, c, alpha, beta, gamma), cctbx's B matrix (the transpose of the
fractionalization matrix: reciprocal axes in a Cartesian frame, a* along x)
and UB = R B for the rotation R of 30 degrees about (1, 2, 2)/3, each row by
row. Run once; the tests read the committed files.
"""
import os
import numpy as np
from scipy.interpolate import RegularGridInterpolator
from cctbx import uctbx

here = os.path.join(os.path.dirname(__file__), "../../plot/views/detector/tests/data/detector")

axis = np.arange(1, 33, dtype=float)
frame = np.zeros((32, 32))  # (i, j)
for j in range(1, 33):
    for i in range(1, 33):
        frame[i - 1, j - 1] = ((j - 1) * 32 + i - 1) % 7 + 2
interp = RegularGridInterpolator((axis, axis), frame, method="linear")
t = np.linspace(0.0, 1.0, 50)
pts = np.stack([4 + 24 * t, 4 + 12 * t], axis=1).astype(np.float32).astype(float)
vals = interp(pts)
with open(os.path.join(here, "cross_section_reference.txt"), "w") as f:
    f.write("# x y value (RegularGridInterpolator, linear)\n")
    for (x, y), v in zip(pts, vals):
        f.write("%.7f %.7f %.9g\n" % (x, y, v))

cell = (5.431, 6.12, 7.305, 88.5, 101.25, 93.75)
uc = uctbx.unit_cell(cell)
b = np.array(uc.fractionalization_matrix()).reshape(3, 3).T
u = np.array([1.0, 2.0, 2.0]) / 3.0
th = np.radians(30.0)
k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
r = np.eye(3) + np.sin(th) * k + (1 - np.cos(th)) * k @ k
ub = r @ b
with open(os.path.join(here, "ub_reference.txt"), "w") as f:
    f.write("# cell\n%s\n" % " ".join("%.6f" % v for v in cell))
    f.write("# B (cctbx), rows\n")
    for row in b:
        f.write(" ".join("%.9f" % v for v in row) + "\n")
    f.write("# UB = R B, rows\n")
    for row in ub:
        f.write(" ".join("%.9f" % v for v in row) + "\n")
print("wrote the cross section and UB references")
