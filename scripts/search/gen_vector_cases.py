#!/usr/bin/python3
"""Reference values of the search module's vector helpers (numpy).

Prints the C++ initialisers pasted into refine/viewer/tests/test_viewer_vectors.cpp.
Run once: /usr/bin/python3 scripts/search/gen_vector_cases.py
"""
import numpy as np

print("// numpy", np.__version__)
d = np.pi / 180.0

def polar(m, phi, theta, gamma):
    x, y, z = m * np.sin(theta * d) * np.cos(phi * d), m * np.sin(theta * d) * np.sin(phi * d), m * np.cos(theta * d)
    return np.array([x - y / np.tan(gamma * d), y / np.sin(gamma * d), z])

def fmt(v):
    return "{" + ", ".join("%.9g" % x for x in v) + "}"

print("// polar: m, phi, theta, gamma, expected")
for m, phi, theta, gamma in [(2.5, 30.0, 60.0, 103.7), (1.0, -45.0, 120.0, 62.3), (4.2, 200.0, 35.0, 117.0),
                             (3.0, 75.0, 90.0, 95.5)]:
    print("{%s, %s, %s, %s, %s}," % (m, phi, theta, gamma, fmt(polar(m, phi, theta, gamma))))

# An oblique cell: the Cartesian-to-crystal matrix is the inverse of the
# crystal-to-Cartesian matrix of a = 5.1, b = 6.3, c = 7.7, 81, 97, 103.7.
a, b, c, al, be, ga = 5.1, 6.3, 7.7, 81.0 * d, 97.0 * d, 103.7 * d
v = np.sqrt(1 - np.cos(al)**2 - np.cos(be)**2 - np.cos(ga)**2 + 2 * np.cos(al) * np.cos(be) * np.cos(ga))
M = np.array([[a, b * np.cos(ga), c * np.cos(be)],
              [0, b * np.sin(ga), c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)],
              [0, 0, c * v / np.sin(ga)]])
A = np.linalg.inv(M)
s = np.array([a, b, c])
print("// A (column-major) of the oblique cell and s")
print(fmt(A.T.flatten()) + ",")
print(fmt(s) + ",")
print("// spherical: m, phi, theta, expected")
for m, phi, theta in [(3.1, 40.0, 70.0), (1.7, -120.0, 15.0), (5.0, 0.0, 0.0)]:
    w = m * np.array([np.sin(theta * d) * np.cos(phi * d), np.sin(theta * d) * np.sin(phi * d), np.cos(theta * d)])
    print("{%s, %s, %s, %s}," % (m, phi, theta, fmt(s * (A @ w))))

R = np.array([[0, -1, 0], [1, -1, 0], [0, 0, 1]], dtype=float)
t = np.array([1 / 3, 2 / 3, 0.25])
x = np.array([0.123, -0.456, 0.789])
print("// rotation (column-major), t, x and R x + n t for n = 0, 1, 2")
print(fmt(R.T.flatten()) + ",")
print(fmt(t) + ",")
print(fmt(x) + ",")
for n in (0, 1, 2):
    print(fmt(R @ x + n * t) + ",")

B = A * 10.0 + np.array([[0.1, -0.2, 0.3], [0.05, 0.4, -0.6], [-0.7, 0.2, 0.9]])
o = np.array([0.25, -0.5, 0.125])
y = np.array([0.9, 0.1, -0.35])
print("// transform: B (column-major), o, x, B^T (x - o)")
print(fmt(B.T.flatten()) + ",")
print(fmt(o) + ",")
print(fmt(y) + ",")
print(fmt(B.T @ (y - o)) + ",")
