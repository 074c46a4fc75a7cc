#!/usr/bin/python3
"""Standard deviations of moment magnitudes and components for the tests of
the magnetic cycle results (refine/cycle/tests/test_cycle_magnetic.cpp),
propagated with numpy (Debian python3-numpy) through a numerical Jacobian of
the Cartesian moment (x along a) from the covariance block of the refined
items. Prints the values the test holds; run once by hand:
    /usr/bin/python3 scripts/cycle/cycle_magnetic_sigma.py
"""
import numpy as np

print("# numpy", np.__version__)
cell = (5.2, 6.1, 7.3, 90.0, 104.3, 90.0)


def frame(cell):
    a, b, c, al, be, ga = cell
    al, be, ga = np.radians([al, be, ga])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    cz = np.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, b * np.cos(ga), cx], [0.0, b * np.sin(ga), cy], [0.0, 0.0, cz]])


A = frame(cell)
L = np.array(cell[:3])


def jac(f, x, h=1e-6):
    x = np.asarray(x, float)
    cols = []
    for i in range(len(x)):
        d = np.zeros_like(x)
        d[i] = h
        cols.append((np.atleast_1d(f(x + d)) - np.atleast_1d(f(x - d))) / (2 * h))
    return np.array(cols).T


# Components (1.2, -0.7, 2.1) with this covariance block (multipliers 1).
m = np.array([1.2, -0.7, 2.1])
C = np.array([[0.0025, 0.0004, -0.0003], [0.0004, 0.0016, 0.0002], [-0.0003, 0.0002, 0.0036]])
length = lambda v: np.linalg.norm(A @ (v / L))
J = jac(length, m)
print("M", repr(length(m)), "sigmaM", repr(float(np.sqrt(J @ C @ J.T))))

# Spherical (Mom, Phi, Theta) = (2.3, 40, 65) degrees with its block.
s = np.array([2.3, 40.0, 65.0])
Cs = np.array([[0.0049, 0.001, -0.0008], [0.001, 0.64, 0.05], [-0.0008, 0.05, 0.25]])


def comps(p):
    mom, ph, th = p[0], np.radians(p[1]), np.radians(p[2])
    u = mom * np.array([np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), np.cos(th)])
    return L * np.linalg.solve(A, u)


Js = jac(comps, s)
print("components", *map(repr, comps(s)))
print("sigmas", *[repr(float(np.sqrt(Js[k] @ Cs @ Js[k]))) for k in range(3)])
