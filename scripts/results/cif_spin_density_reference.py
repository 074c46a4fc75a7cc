#!/usr/bin/python3
"""Reference values of the spin-density map test (test_results_spin_density.cpp).

Four unique reflections of P 1 21/c 1 (a 5, b 6, c 7, beta 110) with given
complex magnetic structure factors are expanded by the group's operators
(h' = h R, F' = F exp(-2 pi i h.t) / V, put into the half-space l > 0, or
l = 0 and h > 0, or l = h = 0 and k >= 0, with the Friedel mate beside it,
a later image overwriting an earlier one), and the map is the direct sum
rho(x) = sum F' exp(-2 pi i h'.x) over that set at a few grid points of an
8 x 8 x 8 grid. No Fourier transform is used here.

Run once: /usr/bin/python3 scripts/results/cif_spin_density_reference.py
Written with numpy 1.24.2 and python3-gemmi 0.5.7 (Debian 12).
"""
import numpy as np
import gemmi

cell = gemmi.UnitCell(5, 6, 7, 90, 110, 90)
V = cell.volume
refl = [((1, 0, 0), 2.0 + 0.5j), ((0, 1, 1), -1.25 + 0.75j), ((1, 2, -1), 0.6 - 1.1j), ((2, 0, 1), 1.5 + 0j)]
# The operators in the order the library lists them for "P 21/c": x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2.
ops = [(np.eye(3, dtype=int), np.zeros(3)),
       (np.diag([-1, 1, -1]), np.array([0, 0.5, 0.5])),
       (np.diag([-1, -1, -1]), np.zeros(3)),
       (np.diag([1, -1, 1]), np.array([0, 0.5, 0.5]))]
coef = {}
for h, F in refl:
    h = np.array(h)
    for R, t in ops:
        hp = h @ R
        phi = -2 * np.pi * np.dot(h, t)
        Fp = F / V * np.exp(1j * phi)
        if not (hp[2] > 0 or (hp[2] == 0 and hp[0] > 0) or (hp[2] == 0 and hp[0] == 0 and hp[1] >= 0)):
            hp = -hp
            Fp = np.conj(Fp)
        coef[tuple(hp)] = Fp
        coef[tuple(-hp)] = np.conj(Fp)
n = 8
for p in [(0, 0, 0), (1, 2, 3), (7, 5, 4), (3, 3, 3), (4, 0, 6)]:
    x = np.array(p) / n
    rho = sum(F * np.exp(-2j * np.pi * np.dot(h, x)) for h, F in coef.items())
    print("{%d, %d, %d, %.9e}," % (p[0], p[1], p[2], rho.real))
print("V = %.6f" % V)
