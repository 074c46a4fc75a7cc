#!/usr/bin/python3
"""Reference F^2 of the console tests' user-species jobs (user_species_*.vmf).

The corundum phase of the xray_hexagonal example (R -3 c, hexagonal axes) as
its control files give it, summed over every operator of the group from
gemmi's tables (python3-gemmi 0.5.7) with numpy: F(h) = sum over atoms and
operators of f occ T exp(2 pi i h.(R x + t)), the anisotropic factor
exp(-h' beta h') with h' = h R, F^2 = (|F(h)|^2 + |F(-h)|^2) / 2 as the
reflection file lists it. The oxygen's scattering is the one its job supplies:
0.8 times the IT92 coefficients (gemmi's) with f' 0.047 and f'' 0.032, the
same as a table of values at R* = 1000/d taken linearly, a neutron length of
1.0 (1e-12 cm), and the IT92 coefficients looked up; aluminium keeps the
program's own (IT92 and its listed f' 0.2050, f'' 0.2460 for X-rays, 0.3449
for neutrons). Prints the rows of the test's table.
"""
import math
import os
import re
import sys

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "refine", "console", "tests", "data", "console")
CELL = gemmi.UnitCell(4.761279, 4.761279, 12.997495, 90, 90, 120)
GROUP = gemmi.SpaceGroup("R -3 c:H")
REFLECTIONS = [(0, 1, 2), (1, 0, 4), (1, 1, 0), (0, 0, 6), (1, 1, 3), (2, 0, 2), (1, 1, 6), (3, 0, 0)]


def it92(el, s2):
    c = gemmi.Element(el).it92
    return c.c + sum(a * math.exp(-b * s2) for a, b in zip(c.a, c.b))


def table_of(name):
    """The (R*, F) points of a Nsc < 0 job's block."""
    lines = open(os.path.join(DATA, name)).read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("! Additional scattering")) + 2
    xs, ys = [], []
    for l in lines[start:]:
        x = float(l.split()[0])
        if abs(x + 100.0) < 1e-4:
            break
        y = float(l.split()[1])
        xs.append(x)
        ys.append(y)
    return np.array(xs), np.array(ys)


def f2(h, f_al, f_o):
    ops = list(GROUP.operations())
    s2 = 0.25 / CELL.calculate_d(list(h)) ** 2
    beta = np.array([[0.00360, 0.00180, 0.0], [0.00180, 0.00360, 0.0], [0.0, 0.0, 0.00042]])
    atoms = [(f_al(s2), (0.0, 0.0, 0.34916), 0.0, 0.33333, beta), (f_o(s2), (0.30924, 0.0, 0.25), 0.55, 0.5, None)]
    total = 0.0
    for sign in (1, -1):
        hv = sign * np.array(h, float)
        F = 0j
        for f, x, biso, occ, b in atoms:
            acc = 0j
            for op in ops:
                R = np.array(op.rot, float) / op.DEN
                t = np.array(op.tran, float) / op.DEN
                hp = hv @ R
                aniso = math.exp(-(hp @ b @ hp)) if b is not None else 1.0
                acc += aniso * np.exp(2j * math.pi * (hp @ np.array(x) + hv @ t))
            F += f * occ * math.exp(-biso * s2) * acc
        total += abs(F) ** 2
    return total / 2


def main():
    al_x = lambda s2: it92("Al", s2) + 0.2050 + 0.2460j
    xs, ys = table_of("user_species_xray_table.vmf")
    jobs = {
        "xray_coefficients": (al_x, lambda s2: 0.8 * it92("O", s2) + 0.047 + 0.032j),
        "xray_table": (al_x, lambda s2: np.interp(2000.0 * math.sqrt(s2), xs, ys) + 0.047 + 0.032j),
        "xray_lookup": (al_x, lambda s2: it92("O", s2) + 0.047 + 0.032j),
        "neutron_length": (lambda s2: 0.3449, lambda s2: 1.0),
    }
    print("// gemmi %s, numpy %s" % (gemmi.__version__, np.__version__))
    for name, (fa, fo) in jobs.items():
        values = ", ".join("%.6g" % f2(h, fa, fo) for h in REFLECTIONS)
        print('{"%s", {%s}},' % (name, values))


if __name__ == "__main__":
    sys.exit(main())
