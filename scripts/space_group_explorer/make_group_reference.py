#!/usr/bin/python3
"""Reference readings of space groups for Symvaro's tests, from cctbx.

For the 230 standard settings (the first table entry of each number, by its
Hall symbol in library/spacegroups/data/sg_info.tsv) and for a table of
non-standard settings (basis changes and origin shifts written as the
program takes them, "a-b,a+b,c;0,0,0"), the file lists every operator as
twelve integers (the rotation row by row, then the translation in 24ths,
reduced into [0, 24)), the Wyckoff letters and multiplicities of the
special positions, and the absent reflections of a test set (every h, k, l
in -3..3 but 0 0 0, in loop order h, k, l; one character each, 1 absent),
and the metrics of a triclinic cell (metrical matrices in cctbx's order
a.a, b.b, c.c, a.b, a.c, b.c).

Run once: /usr/bin/python3 scripts/space_group_explorer/make_group_reference.py
Writes tools/space_group_explorer/tests/data/symvaro/group_reference.txt.
"""
import os
from fractions import Fraction

from cctbx import sgtbx, uctbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tools", "space_group_explorer", "tests", "data", "symvaro", "group_reference.txt")
TABLE = os.path.join(ROOT, "library", "spacegroups", "data", "sg_info.tsv")

# Settings as the program reads them: basis vectors; origin shift (old cell).
SETTINGS = [
    ("P 1 21/c 1", "a,b,c;0,0,1/2"),
    ("P 1 21/c 1", "b,c,a;0,0,0"),
    ("P 1 21/c 1", "a-b,a+b,c;0,0,0"),
    ("P n m a", "b,c,a;0,0,0"),
    ("P n m a", "a,b,c;1/4,1/4,0"),
    ("P 4/n m m:1", "a,b,c;1/4,-1/4,0"),
    ("F m -3 m", "a,b,c;1/4,1/4,1/4"),
    ("I 4/m m m", "a-b,a+b,c;0,0,0"),
    ("P 6/m m m", "a,b,c;0,0,1/2"),
    ("C 1 2/c 1", "c,b,-a-c;0,0,0"),
]
HKL = [(h, k, l) for h in range(-3, 4) for k in range(-3, 4) for l in range(-3, 4) if (h, k, l) != (0, 0, 0)]


def table():
    first = {}
    with open(TABLE) as f:
        for line in f:
            if line.startswith("#") or line.startswith("entry"):
                continue
            p = line.rstrip("\n").split("\t")
            first.setdefault(int(p[1]), p[3])
    return first


def ops_of(group):
    out = []
    for op in group:
        r = [int(round(x)) for x in op.r().as_double()]
        t = [Fraction(x).limit_denominator(48) for x in op.t().as_double()]
        t24 = [int(x * 24) % 24 for x in t]
        out.append(" ".join(str(v) for v in list(r) + t24))
    return sorted(out)


def wyckoff(info):
    wt = info.wyckoff_table()
    pos = [(wt.position(i).letter(), wt.position(i).multiplicity()) for i in range(wt.size())]
    general = max(m for _, m in pos)
    return sorted((l, m) for l, m in pos if not (m == general and l == pos[0][0]))


def cb_of(text):
    """x' = Q.(x - o) as the change-of-basis operator cctbx takes (xyz form)."""
    basis, origin = text.split(";")
    q = [Fraction(x).limit_denominator(12) for x in sgtbx.change_of_basis_op(basis).c().r().as_double()]
    o = [Fraction(x) for x in origin.split(",")]
    rows = []
    for i in range(3):
        t = -sum(q[3 * i + j] * o[j] for j in range(3))
        terms = []
        for j, name in enumerate("xyz"):
            c = q[3 * i + j]
            if c != 0:
                terms.append("%s%s*%s" % ("+" if c > 0 else "-", abs(c), name))
        if t != 0:
            terms.append("%s%s" % ("+" if t > 0 else "-", abs(t)))
        rows.append("".join(terms).lstrip("+"))
    return sgtbx.change_of_basis_op(",".join(rows))


def block(out, label, info):
    g = info.group()
    ops = ops_of(g)
    w = wyckoff(info)
    absent = "".join("1" if g.is_sys_absent(h) else "0" for h in HKL)
    out.append("group %s" % label)
    out.append("  ops %d" % len(ops))
    out += ["  " + o for o in ops]
    out.append("  wyckoff " + " ".join("%s%d" % (l, m) for l, m in w))
    out.append("  absent " + absent)


def main():
    first = table()
    out = ["# Space groups read by cctbx for Symvaro's tests (see the script's text)."]
    for number in range(1, 231):
        hall = first[number]
        block(out, "%d|%s" % (number, hall), sgtbx.space_group_info(symbol="Hall: " + hall))
    for symbol, setting in SETTINGS:
        info = sgtbx.space_group_info(symbol).change_basis(cb_of(setting))
        block(out, "%s|%s" % (symbol, setting), info)
    # Metrics of a triclinic cell: reciprocal parameters, volumes, GD and GR.
    uc = uctbx.unit_cell((5.1, 6.2, 7.3, 81.0, 82.0, 83.0))
    r = uc.reciprocal_parameters()
    out.append("metrics 5.1 6.2 7.3 81 82 83")
    out.append("  reciprocal " + " ".join("%.10g" % v for v in r))
    out.append("  volume %.10g %.10g" % (uc.volume(), uc.reciprocal().volume()))
    out.append("  gd " + " ".join("%.10g" % v for v in uc.metrical_matrix()))
    out.append("  gr " + " ".join("%.10g" % v for v in uc.reciprocal_metrical_matrix()))
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
