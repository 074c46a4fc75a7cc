#!/usr/bin/python3
"""Reference distances and angles of the restraint tests (refine/cycle).

Each case gives a cell, fractional positions and signed symmetry codes +-k of
the 36-entry rotation table (the triplets below; minus: followed by the
inversion) with translations; gemmi orthogonalises the images and measures
the distance or the angle. Writes
refine/cycle/tests/data/cycle/driver_restraints_reference.tsv.
    /usr/bin/python3 scripts/cycle/driver_restraints_reference.py
"""
import math
import os
import gemmi

TRIPLETS = {1: "x,y,z", 2: "-x,-y,z", 3: "-x,y,-z", 5: "z,x,y", 13: "y,x,-z", 26: "-y,x-y,z",
            27: "-x+y,-x,z", 29: "y,-x+y,z", 31: "y,x,-z"}
CELLS = {"monoclinic": (5.43, 7.21, 9.87, 90.0, 104.3, 90.0), "hexagonal": (4.91, 4.91, 5.40, 90.0, 90.0, 120.0),
         "triclinic": (6.1, 7.3, 8.2, 81.0, 95.5, 103.2)}


def image(code, t, x):
    op = gemmi.Op(TRIPLETS[abs(code)])
    y = op.apply_to_xyz(list(x))
    s = -1.0 if code < 0 else 1.0
    return [s * y[i] + t[i] for i in range(3)]


def pos(cell, x):
    return cell.orthogonalize(gemmi.Fractional(*x))


DIST = [("monoclinic", (0.1, 0.2, 0.3), (0.15, 0.32, 0.21), 1, (0, 0, 0)),
        ("monoclinic", (0.1, 0.2, 0.3), (0.85, 0.72, 0.61), -1, (1, 1, 1)),
        ("monoclinic", (0.12, 0.25, 0.33), (0.2, 0.1, 0.4), 3, (0, 0.5, 1)),
        ("hexagonal", (0.333, 0.667, 0.1), (0.2, 0.4, 0.2), 26, (0, 1, 0)),
        ("hexagonal", (0.1, 0.05, 0.25), (0.3, 0.2, 0.1), -29, (0, 0, 0.5)),
        ("triclinic", (0.11, 0.22, 0.33), (0.3, 0.1, 0.25), 5, (0, 0, 0)),
        ("triclinic", (0.4, 0.3, 0.2), (0.1, 0.2, 0.7), -13, (1, 0, 0))]
ANG = [("monoclinic", (0.1, 0.2, 0.3), (0.2, 0.25, 0.35), (0.3, 0.1, 0.4), 1, (0, 0, 0), 1, (0, 0, 0)),
       ("monoclinic", (0.1, 0.2, 0.3), (0.8, 0.75, 0.65), (0.3, 0.1, 0.4), -1, (1, 1, 1), 2, (0, 0, 1)),
       ("hexagonal", (0.1, 0.2, 0.3), (0.2, 0.1, 0.25), (0.05, 0.3, 0.1), 26, (0, 1, 0), -27, (1, 0, 0.5)),
       ("hexagonal", (0.0, 0.0, 0.0), (0.333, 0.667, 0.05), (0.4, 0.1, 0.2), 1, (0, 0, 0), 31, (0, 0, 0)),
       ("triclinic", (0.2, 0.3, 0.1), (0.25, 0.4, 0.2), (0.1, 0.5, 0.3), 5, (0, 0, 0), -13, (1, 1, 0))]

out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "cycle", "tests", "data", "cycle",
                   "driver_restraints_reference.tsv")
with open(out, "w") as f:
    f.write("# gemmi %s: kind, cell name, a b c alpha beta gamma, positions, codes, translations, value\n"
            % gemmi.__version__)
    f.write("kind\tcell\tparams\tvalue\n")
    for name, x1, x2, code, t in DIST:
        cell = gemmi.UnitCell(*CELLS[name])
        d = pos(cell, x1).dist(pos(cell, image(code, t, x2)))
        params = list(CELLS[name]) + list(x1) + list(x2) + [code] + list(t)
        f.write("distance\t%s\t%s\t%r\n" % (name, " ".join(repr(float(v)) for v in params), d))
    for name, xa, xb, xc, cb, tb, cc, tc in ANG:
        cell = gemmi.UnitCell(*CELLS[name])
        pa, pb, pc = pos(cell, xa), pos(cell, image(cb, tb, xb)), pos(cell, image(cc, tc, xc))
        th = math.degrees(gemmi.calculate_angle(pa, pb, pc))
        params = list(CELLS[name]) + list(xa) + list(xb) + list(xc) + [cb] + list(tb) + [cc] + list(tc)
        f.write("angle\t%s\t%s\t%r\n" % (name, " ".join(repr(float(v)) for v in params), th))
