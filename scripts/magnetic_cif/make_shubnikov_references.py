#!/usr/bin/python3
"""Reference operators and time-inversion signs of Shubnikov groups.

Run once; writes tools/magnetic_cif/tests/data/magnetic_cif/shubnikov_ops.txt.
For each symbol (our spelling, then the BNS label the magnetic group tables
use) the operators as nine rotation integers, the translation reduced into
[0, 1) and the time-inversion sign, from pymatgen's magnetic space groups.
"""
import os
from fractions import Fraction

import pymatgen.core  # noqa: F401  (loads the package in the order it needs)
from pymatgen.symmetry.maggroups import MagneticSpaceGroup

# (our symbol, BNS label): no black-and-white lattice, every crystal system.
SYMBOLS = [
    ("P -1'", "P-1'"),
    ("P -1", "P-1"),
    ("P 2'", "P2'"),
    ("P m'", "Pm'"),
    ("P 21'/c", "P2_1'/c"),
    ("P 21/c'", "P2_1/c'"),
    ("P 2'/m'", "P2'/m'"),
    ("C 2'/c'", "C2'/c'"),
    ("P 2' 2' 2", "P2'2'2"),
    ("P n m a", "Pnma"),
    ("P n m' a", "Pnm'a"),
    ("P n' m' a'", "Pn'm'a'"),
    ("C m' c' m", "Cm'c'm"),
    ("F m' m' m", "Fm'm'm"),
    ("P 4'", "P4'"),
    ("P 4'/m m' m", "P4'/mm'm"),
    ("P 4/m' m m", "P4/m'mm"),
    ("P -4' 2' m", "P-4'2'm"),
    ("I 4'/m", "I4'/m"),
    ("P 4 m' m'", "P4m'm'"),
    ("P -3'", "P-3'"),
    ("R -3'", "R-3'"),
    ("P 3 m' 1", "P3m'1"),
    ("P 3 1 m'", "P31m'"),
    ("P -3' m 1", "P-3'm1"),
    ("P 32 2' 1", "P3_22'1"),
    ("R 3 m'", "R3m'"),
    ("P 6'", "P6'"),
    ("P 6'/m' m m'", "P6'/m'mm'"),
    ("P 63'/m' m' c", "P6_3'/m'm'c"),
    ("P m -3 m'", "Pm-3m'"),
    ("P m' -3' m", "Pm'-3'm"),
    ("I m -3 m'", "Im-3m'"),
    ("F m' -3' m'", "Fm'-3'm'"),
    ("P 4' 3 2'", "P4'32'"),
]


def frac(x):
    f = Fraction(float(x) % 1.0).limit_denominator(24)
    if f >= 1:
        f -= 1
    return f


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "tools", "magnetic_cif", "tests", "data", "magnetic_cif",
                       "shubnikov_ops.txt")
    lines = ["# Shubnikov group operators: rotation (9), translation in [0,1) as fractions, sign",
             "# from scripts/magnetic_cif/make_shubnikov_references.py (pymatgen magnetic groups)"]
    for ours, label in SYMBOLS:
        g = MagneticSpaceGroup(label)
        ops = g.symmetry_ops
        lines.append("group %s" % ours)
        for op in ops:
            r = [int(round(v)) for v in op.rotation_matrix.flatten()]
            t = [frac(v) for v in op.translation_vector]
            lines.append("op " + " ".join(str(v) for v in r) + " " + " ".join(str(v) for v in t)
                         + " %d" % int(round(op.time_reversal)))
        lines.append("end")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
