#!/usr/bin/python3
"""Reference values of the calculator's space-group screens, from cctbx.

Writes into tools/calculator/tests/data/calculator/:
  entries.tsv     for every setting of the library's information table that
                  cctbx parses (by its Hall symbol): the order, the operators
                  modulo lattice translations (rotation rows and translation
                  in 24ths), the Laue class and the point group;
  generated.tsv   for each of the 230 generator-table entries: cctbx's group
                  built from those generators (number and operators);
  elements.tsv    for every operator of ten groups covering every crystal
                  system: the rotation type, axis and sense (rot_mx.info) and
                  the intrinsic and location parts (translation_part_info);
  new_basis.tsv   five changes of basis with origin shifts applied by
                  change_of_basis_op: the operators of the transformed group.
Run once with /usr/bin/python3; the tests never need Python.
"""
import os
import subprocess
import sys
from fractions import Fraction

from cctbx import sgtbx

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "tools", "calculator", "tests", "data", "calculator")
DATA = os.path.join(ROOT, "library", "spacegroups", "data")


def version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"], capture_output=True,
                             text=True, check=True).stdout
        return "python3-cctbx " + out
    except Exception:
        return "python3-cctbx (version unknown)"


def table(path):
    rows = []
    header = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
                continue
            rows.append(dict(zip(header, fields)))
    return rows


def op_key(op):
    """Rotation rows and translation in 24ths (mod 24) of an rt_mx."""
    r = op.r().num()
    rd = op.r().den()
    t = op.t()
    tn, td = t.num(), t.den()
    rot = [r[i] // rd for i in range(9)]
    tr = [(Fraction(tn[i], td) * 24) % 24 for i in range(3)]
    assert all(x.denominator == 1 for x in tr)
    return " ".join(str(x) for x in rot) + " " + " ".join(str(int(x)) for x in tr)


def op_set(group):
    return sorted({op_key(op.mod_positive()) for op in group.all_ops()})


def header(f, columns):
    f.write("# Reference values from %s (scripts/calculator/calculator_reference.py)\n" % version())
    f.write("\t".join(columns) + "\n")


def entries():
    with open(os.path.join(OUT, "entries.tsv"), "w") as f:
        header(f, ["entry", "number", "hm", "hall", "order", "laue", "point_group", "ops"])
        for row in table(os.path.join(DATA, "sg_info.tsv")):
            try:
                g = sgtbx.space_group(row["hall"])
            except Exception:
                continue
            ops = op_set(g)
            f.write("\t".join([row["entry"], row["number"], row["hm"], row["hall"], str(g.order_z()),
                               str(g.laue_group_type()), str(g.point_group_type()), ";".join(ops)]) + "\n")


def generated():
    with open(os.path.join(OUT, "generated.tsv"), "w") as f:
        header(f, ["number", "generators", "cctbx_number", "ops"])
        for row in table(os.path.join(DATA, "sg_generators.tsv")):
            text = row["text"].strip().strip('"')
            gens = [g.strip() for g in text.split(";") if g.strip()]
            g = sgtbx.space_group()
            for s in gens:
                g.expand_smx(sgtbx.rt_mx(s))
            f.write("\t".join([row["number"], ";".join(gens), str(g.type().number()), ";".join(op_set(g))]) + "\n")


ELEMENT_GROUPS = ["P -1", "P 21/c", "C 2/c", "P n m a", "I 41/a m d:2", "P 43 21 2", "R -3 c:H", "P 63/m m c",
                  "F d -3 m:2", "I a -3 d"]


def frac(x):
    x = Fraction(x).limit_denominator(48)
    return str(x.numerator) if x.denominator == 1 else "%d/%d" % (x.numerator, x.denominator)


def elements():
    with open(os.path.join(OUT, "elements.tsv"), "w") as f:
        header(f, ["group", "op", "type", "axis", "sense", "intrinsic", "location"])
        for hm in ELEMENT_GROUPS:
            g = sgtbx.space_group_info(hm).group()
            for op in g.all_ops():
                op = op.mod_positive()
                info = op.r().info()
                tpi = sgtbx.translation_part_info(op)
                ip = tpi.intrinsic_part().as_double()
                lp = tpi.location_part().as_double()
                f.write("\t".join([hm, op.as_xyz(), str(info.type()), ",".join(str(v) for v in info.ev()),
                                   str(info.sense()), ",".join(frac(v) for v in ip),
                                   ",".join(frac(v) for v in lp)]) + "\n")


# (group, P rows as typed at the screen, origin): the columns of P are the new
# basis vectors in terms of the old ones, the origin is in the old cell.
NEW_BASIS = [
    ("P 21/c", [[1, 0, 1], [0, 1, 0], [-1, 0, 0]], [Fraction(1, 2), 0, 0]),
    ("P m m m", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [Fraction(1, 4), Fraction(1, 3), Fraction(1, 8)]),
    ("P 4/m m m", [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], [0, Fraction(1, 2), 0]),
    ("F m -3 m", [[0, Fraction(1, 2), Fraction(1, 2)], [Fraction(1, 2), 0, Fraction(1, 2)],
                  [Fraction(1, 2), Fraction(1, 2), 0]], [Fraction(1, 4), Fraction(1, 4), Fraction(1, 4)]),
    ("P 2/m", [[2, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, Fraction(1, 2)]),
]


def inverse3(m):
    a = [[Fraction(x) for x in row] for row in m]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
           + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    inv = [[None] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            r = [k for k in range(3) if k != j]
            c = [k for k in range(3) if k != i]
            minor = a[r[0]][c[0]] * a[r[1]][c[1]] - a[r[0]][c[1]] * a[r[1]][c[0]]
            inv[i][j] = (-1) ** (i + j) * minor / det
    return inv


def xyz_text(q, t):
    names = "xyz"
    parts = []
    for i in range(3):
        s = ""
        for j in range(3):
            c = q[i][j]
            if c == 0:
                continue
            s += ("+" if c > 0 else "-") + ("" if abs(c) == 1 else frac(abs(c)) + "*") + names[j]
        if t[i] != 0:
            s += ("+" if t[i] > 0 else "-") + frac(abs(t[i]))
        parts.append(s.lstrip("+") or "0")
    return ",".join(parts)


def new_basis():
    with open(os.path.join(OUT, "new_basis.tsv"), "w") as f:
        header(f, ["group", "p_rows", "origin", "cb_op", "order", "ops"])
        for hm, p, o in NEW_BASIS:
            q = inverse3(p)
            t = [-sum(q[i][j] * Fraction(o[j]) for j in range(3)) for i in range(3)]
            cb = sgtbx.change_of_basis_op(xyz_text(q, t))
            g = sgtbx.space_group_info(hm).group().change_basis(cb)
            rows = ";".join(" ".join(frac(x) for x in row) for row in p)
            f.write("\t".join([hm, rows, " ".join(frac(x) for x in o), cb.as_xyz(), str(g.order_z()),
                               ";".join(op_set(g))]) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    entries()
    generated()
    elements()
    new_basis()
    return 0


if __name__ == "__main__":
    sys.exit(main())
