#!/usr/bin/python3
"""Reference M-perp of the integrated-intensity listings (run once by hand).

M is given by complex components along the unit vectors of the cell axes;
M-perp = M - (u.M) u with u the unit scattering vector of h (Cartesian,
numpy), expressed back along the unit axis vectors. Writes
refine/integrated/tests/data/integrated/perpendicular_reference.tsv.
Generated with Debian python3-numpy 1:1.24.2-1+deb12u1.
"""
import numpy as np


def direct(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    ax = np.array([a, 0, 0])
    bx = np.array([b * np.cos(ga), b * np.sin(ga), 0])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    cz = np.sqrt(c * c - cx * cx - cy * cy)
    return np.array([ax, bx, [cx, cy, cz]])  # rows: a, b, c


cases = [
    ("monoclinic", (5.2, 6.1, 7.3, 90, 104.3, 90), (1, 2, -1), [(1.5, 0.2), (-0.7, 0.0), (2.1, -0.4)]),
    ("monoclinic_satellite", (5.2, 6.1, 7.3, 90, 104.3, 90), (0.5, 1, 0.25), [(0.0, 1.0), (1.0, 0.0), (0.3, 0.3)]),
    ("hexagonal", (5.5, 5.5, 4.2, 90, 90, 120), (1, 1, 1), [(2.0, 0.0), (1.0, 0.5), (-0.5, 1.0)]),
    ("hexagonal_basal", (5.5, 5.5, 4.2, 90, 90, 120), (2, -1, 0), [(1.0, 0.0), (0.0, 0.0), (1.0, 0.0)]),
]
with open("refine/integrated/tests/data/integrated/perpendicular_reference.tsv", "w") as f:
    f.write("# M-perp, numpy 1.24.2 (scripts/integrated/perpendicular_reference.py)\n")
    f.write("name\ta\tb\tc\talpha\tbeta\tgamma\th\tk\tl\tM(6)\tMperp(6)\n")
    for name, cell, h, m in cases:
        D = direct(*cell)
        R = np.linalg.inv(D).T  # rows: a*, b*, c*
        unit = D / np.linalg.norm(D, axis=1)[:, None]
        M = np.array([complex(*z) for z in m])
        Mc = unit.T @ M
        q = np.array(h, float) @ R
        u = q / np.linalg.norm(q)
        Pc = Mc - (u @ Mc) * u
        P = np.linalg.solve(unit.T, Pc)
        vals = list(cell) + list(h) + [x for z in M for x in (z.real, z.imag)] + [x for z in P for x in (z.real, z.imag)]
        f.write(name + "\t" + "\t".join(f"{v:.10g}" for v in vals) + "\n")
