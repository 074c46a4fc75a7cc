#!/usr/bin/python3
"""Magnetic frame of a moment on a cone (numpy): the vectors u1 (length m,
azimuth phi + 180, polar angle 90 - theta), u2 (m, phi - 90, 90) and the
axis u3 (1, phi, theta) in the frame of a cell with gamma = 120, the axial
part m cos(cone angle) u3 and the phase slot11 + MagPh - k.x.
Prints the expected values of refine/search/tests/test_search_frames.cpp.
Run once: /usr/bin/python3 scripts/search/gen_frame_cone.py
"""
import numpy as np

print("// numpy", np.__version__)
d = np.pi / 180


def polar(m, phi, theta, gamma):
    x, y, z = m * np.sin(theta * d) * np.cos(phi * d), m * np.sin(theta * d) * np.sin(phi * d), m * np.cos(theta * d)
    return np.array([x - y / np.tan(gamma * d), y / np.sin(gamma * d), z])


m, cone, phi, theta, gamma = 2.0, 30.0, 40.0, 70.0, 120.0
x = np.array([0.1, 0.2, 0.3])
k = np.array([0.0, 0.0, 0.1])
slot11, magph = 0.2, 0.05
u1 = polar(m, phi + 180, 90 - theta, gamma)
u2 = polar(m, phi - 90, 90, gamma)
u3 = polar(1.0, phi, theta, gamma)
axial = m * np.cos(cone * d) * u3
f = lambda v: "{" + ", ".join("%.8gf" % c for c in v) + "}"
print("u1 =", f(u1))
print("u2 =", f(u2))
print("axial =", f(axial))
print("phase = %.6f" % (slot11 + magph - k @ x))
