#!/usr/bin/python3
"""Preferred-orientation factors of reflections of non-orthogonal cells: the
angle between the reflection's and the axis's reciprocal vectors from
gemmi's UnitCell (Cartesian reciprocal vectors), the equivalents h R from
gemmi's space-group operators (every operator, inversion included), and
the March-Dollase mean over them; the exponential model on the reflection
alone, and one March-Dollase-Wright case by scipy quad over the azimuth.
Writes refine/reflections/tests/data/reflections/po_metric.tsv.
Run once: /usr/bin/python3 scripts/reflections/po_metric_references.py"""
import math
import sys
import gemmi
import numpy as np
import scipy
from scipy.integrate import quad

CELLS = {
    "hexagonal": (4.0, 4.0, 7.0, 90.0, 90.0, 120.0),
    "monoclinic": (5.0, 6.0, 7.0, 90.0, 105.0, 90.0),
    "triclinic": (5.1, 6.2, 7.3, 80.0, 95.0, 110.0),
}

def rvec(cell, h):
    F = np.array(cell.frac.mat.tolist())
    return F.T @ np.array(h, dtype=float)

def q_md(c, r):
    return r * r * c + abs(1 - c) / r

def factor(case):
    cell = gemmi.UnitCell(*CELLS[case["cell"]])
    sg = gemmi.SpaceGroup(case["group"])
    axis = rvec(cell, case["axis"])
    nor, r = case["nor"], case["r"]
    def cos2(h):
        v = rvec(cell, h)
        return float(np.dot(v, axis) ** 2 / (np.dot(v, v) * np.dot(axis, axis)))
    if nor == 0:
        c = cos2(case["h"])
        alpha = math.acos(math.sqrt(min(c, 1.0)))
        return case["g2"] + (1 - case["g2"]) * math.exp(r * alpha * alpha)
    hs = [op.apply_to_hkl(case["h"]) for op in sg.operations().sym_ops]
    terms = []
    for h in hs:
        c = cos2(h)
        if nor == 1:
            terms.append(q_md(c, r) ** -1.5)
        else:
            g = math.sin(math.radians(case["theta"])) ** 2
            u, w = c * g * g, abs(1 - c) * abs(1 - g * g)
            f = lambda p: q_md(u + w * math.sin(p) ** 2, r) ** -1.5
            terms.append(quad(f, 0, 2 * math.pi, epsabs=1e-13, epsrel=1e-12, limit=200)[0] / (2 * math.pi))
    return case["g2"] + (1 - case["g2"]) * sum(terms) / len(terms)

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/po_metric.tsv"
    cases = [
        dict(name="p6_md_axis_a_star", cell="hexagonal", group="P 6", nor=1, axis=(1, 0, 0), h=(2, 1, 3), r=0.7),
        dict(name="p6_md_axis_110", cell="hexagonal", group="P 6", nor=1, axis=(1, 1, 0), h=(3, -1, 2), r=1.4),
        dict(name="p-3m1_md", cell="hexagonal", group="P -3 m 1", nor=1, axis=(1, 0, 2), h=(2, 1, 1), r=0.6),
        dict(name="p2/m_md", cell="monoclinic", group="P 1 2/m 1", nor=1, axis=(1, 0, 1), h=(1, 2, 3), r=1.3),
        dict(name="p2/m_md_with_g2", cell="monoclinic", group="P 1 2/m 1", nor=1, axis=(0, 1, 1), h=(2, 1, -1),
             r=0.8, g2=0.25),
        dict(name="p-1_md", cell="triclinic", group="P -1", nor=1, axis=(1, 1, 0), h=(2, -1, 1), r=0.6),
        dict(name="p1_exponential", cell="triclinic", group="P 1", nor=0, axis=(0, 1, 1), h=(1, 2, -2), r=-0.4,
             g2=0.1),
        dict(name="p6_exponential", cell="hexagonal", group="P 6", nor=0, axis=(1, 0, 0), h=(1, 1, 0), r=0.3),
        dict(name="p6_wright", cell="hexagonal", group="P 6", nor=3, axis=(1, 0, 0), h=(2, 1, 3), r=0.7, theta=30.0),
    ]
    with open(out, "w") as f:
        f.write("# Preferred-orientation factors in non-orthogonal cells: angles and equivalents by gemmi %s,\n"
                % gemmi.__version__)
        f.write("# the azimuthal mean by scipy %s quad; scripts/reflections/po_metric_references.py\n"
                % scipy.__version__)
        f.write("name\tgroup\ta\tb\tc\talpha\tbeta\tgamma\tnor\tp1\tp2\tp3\tpq\th\tk\tl\tr\tg2\ttheta\tfactor\n")
        for c in cases:
            c.setdefault("g2", 0.0)
            c.setdefault("theta", 0.0)
            cell = gemmi.UnitCell(*CELLS[c["cell"]])
            pq = cell.calculate_1_d2(list(c["axis"]))
            f.write("%s\t%s\t%s\t%d\t%s\t%.12e\t%s\t%.6g\t%.6g\t%.6g\t%.12e\n" % (
                c["name"], c["group"], "\t".join("%.6g" % v for v in CELLS[c["cell"]]), c["nor"],
                "\t".join("%d" % v for v in c["axis"]), pq, "\t".join("%d" % v for v in c["h"]), c["r"], c["g2"],
                c["theta"], factor(c)))

if __name__ == "__main__":
    main()
