#!/usr/bin/python3
"""Reference operators of groups moved to non-conventional cells, written once
into library/spacegroups/tests/data/symmetry/more/nonconv.tsv and committed.

For each case (an information-table setting by its Hermann-Mauguin key and
Hall symbol, a change of basis whose rows are the new axes in the old ones, an
origin shift in the old cell) the full operator list of the group in the new
cell, built independently of the library: every operator (W, w) of the Hall
symbol's group from python3-gemmi 0.5.7 (gemmi.symops_from_hall, centring
included) becomes (P^-1 W P, P^-1 (W o + w - o + L)) for each old lattice
translation L of the box -3..3, P the matrix whose columns are the new axes;
the images are reduced modulo the new cell and kept once each (exact rational
arithmetic). Rotation rows, then the translation in 96ths; ';' between operators.

Run: /usr/bin/python3 scripts/spacegroups/symmetry_nonconv_reference.py  (python3-gemmi 0.5.7)
"""
import itertools
import os
from fractions import Fraction as F

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "library/spacegroups/tests/data/symmetry/more/nonconv.tsv")

H = F(1, 2)
T = F(1, 3)
# key, Hall symbol, basis rows (new axes in old ones), origin shift (old cell)
CASES = [
    ("P 1 21/C 1", "-P 2ybc", ((1, 0, 0), (0, 1, 0), (1, 0, 1)), (0, 0, 0)),             # P 1 21/n 1
    ("P 1 21/C 1", "-P 2ybc", ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (F(1, 4), 0, F(1, 8))),  # centre off the origin
    ("C 1 2/C 1", "-C 2yc", ((H, H, 0), (-H, H, 0), (0, 0, 1)), (0, 0, 0)),             # primitive cell
    ("P M M M", "-P 2 2", ((1, 1, 0), (-1, 1, 0), (0, 0, 1)), (H, 0, 0)),               # C-centred double cell
    ("P N M A", "-P 2ac 2n", ((0, 1, 0), (0, 0, 1), (1, 0, 0)), (F(1, 8), F(1, 4), 0)),
    ("F D D D:1", "F 2 2 -1d", ((0, H, H), (H, 0, H), (H, H, 0)), (0, 0, 0)),          # primitive of F
    ("I 41/A M D", "-I 4bd 2", ((H, -H, 0), (H, H, 0), (0, 0, 1)), (0, F(1, 4), 0)),
    ("P 4/N C C:1", "P 4ab 2n -1ab", ((1, 0, 0), (0, 1, 0), (0, 0, 2)), (0, H, F(1, 4))),  # doubled c
    ("R -3 M", "-R 3 2\"", ((F(2, 3), T, T), (-T, T, T), (-T, -F(2, 3), T)), (0, 0, 0)),  # rhombohedral axes
    ("P 63/M M C", "-P 6c 2c", ((2, 0, 0), (0, 2, 0), (0, 0, 1)), (T, F(2, 3), F(1, 4))),  # four cells, Z lattice
    ("P -3 1 M", "-P 3 2", ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (F(1, 3), F(2, 3), F(1, 6))),
    ("F M -3 M", "-F 4 2 3", ((0, H, H), (H, 0, H), (H, H, 0)), (F(1, 4), 0, 0)),       # primitive of F
    ("I A -3 D", "-I 4bd 2c 3", ((-H, H, H), (H, -H, H), (H, H, -H)), (0, 0, 0)),      # primitive of I
    ("I A -3 D", "-I 4bd 2c 3", ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (F(1, 8), F(1, 8), F(1, 8))),
    ("P 21 21 21", "P 2ac 2ab", ((1, 0, 0), (0, 1, 0), (0, 0, 3)), (0, 0, 0)),          # tripled c
]


def mat_inv(m):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    adj = [[e * i - f * h, c * h - b * i, b * f - c * e],
           [f * g - d * i, a * i - c * g, c * d - a * f],
           [d * h - e * g, b * g - a * h, a * e - b * d]]
    return [[x / det for x in row] for row in adj]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def mulv(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def transformed(hall, rows, origin):
    p = [[F(rows[j][i]) for j in range(3)] for i in range(3)]  # columns = new axes
    q = mat_inv(p)
    o = [F(x) for x in origin]
    out = set()
    for op in gemmi.symops_from_hall(hall):
        w = [[F(x, 24) for x in r] for r in op.rot]
        t = [F(x, 24) for x in op.tran]
        wn = mul(mul(q, w), p)
        assert all(x.denominator == 1 for r in wn for x in r)
        wo = mulv(w, o)
        for lat in itertools.product(range(-3, 4), repeat=3):
            tn = mulv(q, [wo[i] + t[i] - o[i] + lat[i] for i in range(3)])
            t96 = tuple(int(x * 96) % 96 for x in tn)
            assert all((x * 96).denominator == 1 for x in tn)
            out.add((tuple(int(x) for r in wn for x in r), t96))
    return sorted(out)


def text(f):
    return str(f) if isinstance(f, int) or f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def main():
    with open(OUT, "w") as f:
        f.write("# Operators of groups in non-conventional cells, from the operators of python3-gemmi 0.5.7\n")
        f.write("# (symops_from_hall) moved to the new cell with exact fractions;"
                " scripts/spacegroups/symmetry_nonconv_reference.py\n")
        f.write("# basis: rows a', b', c' in a, b, c; origin: shift in the old cell; ops: 9 rotation entries"
                " (rows), translation in 96ths\n")
        f.write("hm\thall\tbasis\torigin\tops\n")
        for hm, hall, rows, origin in CASES:
            ops = transformed(hall, rows, origin)
            basis = " ".join(text(F(x)) for r in rows for x in r)
            shift = " ".join(text(F(x)) for x in origin)
            opt = ";".join(" ".join(str(x) for x in r + t) for r, t in ops)
            f.write("%s\t%s\t%s\t%s\t%s\n" % (hm, hall, basis, shift, opt))


if __name__ == "__main__":
    main()
