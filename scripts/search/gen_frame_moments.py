#!/usr/bin/python3
"""Magnetic frame of one atom in P2_1/c (numpy): the images of the site and
the magnetic matrices (proper rotation times the time-reversal sign) applied
to the real and imaginary moment parts, with the phase k.L' + MagPh + the
operator's magnetic phase. Prints the expected ATOM/Sk_j values of
refine/search/tests/test_search_frames.cpp.
Run once: /usr/bin/python3 scripts/search/gen_frame_moments.py
"""
import numpy as np

print("// numpy", np.__version__)
x = np.array([1.213, 0.147, -0.629])  # outside the cell: the frame reduces it
R = np.array([1.5, -0.5, 2.0])
I = np.array([0.2, 0.3, -0.1])
k = np.array([0.5, 0.0, 0.25])
magph = 0.1
# The operators x,y,z; -x,y+1/2,-z+1/2 and their negatives (the centric half).
ops = [(np.diag([1, 1, 1]), np.array([0, 0, 0.0])), (np.diag([-1, 1, -1]), np.array([0, 0.5, 0.5]))]
ops += [(-r, -t) for r, t in ops]
# Magnetic matrices: sign s times the proper rotation; the second operator
# (and its negative, copied from it) with time reversal, phases 0 and 0.25.
signs = [1, -1, 1, -1]
phases = [0.0, 0.25, 0.0, 0.25]
x0 = x - np.floor(x)
L0 = np.floor(x)
phase0 = magph + k @ L0
for (r, t), s, ph in zip(ops, signs, phases):
    p = r @ x0 + t
    L = np.floor(p)
    p = p - L
    proper = r * np.linalg.det(r)
    M = s * proper
    phi = k @ L + phase0 + ph
    print("{{%s}, {%s}, {%s}, %.6ff}," % (", ".join("%.6ff" % v for v in p), ", ".join("%.6ff" % v for v in M @ R),
                                         ", ".join("%.6ff" % v for v in M @ I), phi))
