#!/usr/bin/python3
"""Reference operators of the space groups of field-induced magnetic blocks.

Run once; writes tools/magnetic_cif/tests/data/magnetic_cif/field_induced_ops.txt:
per symbol every operator of the group (cctbx), as nine rotation integers and
the translation reduced into [0, 1) as fractions.
"""
import os
from fractions import Fraction

from cctbx import sgtbx

SYMBOLS = ["P 21/c", "P n m a", "I 4/m m m", "P 63/m m c", "C 2/c", "P 4 3 2"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "tools", "magnetic_cif", "tests", "data", "magnetic_cif",
                       "field_induced_ops.txt")
    lines = ["# Space-group operators: rotation (9), translation in [0,1) as fractions",
             "# from scripts/magnetic_cif/make_field_induced_references.py (cctbx)"]
    for symbol in SYMBOLS:
        g = sgtbx.space_group_info(symbol).group()
        lines.append("group %s" % symbol)
        for op in g.all_ops():
            r = [int(v) for v in op.r().num()]
            t = [Fraction(v).limit_denominator(24) % 1 for v in op.t().as_double()]
            lines.append("op " + " ".join(str(v) for v in r) + " " + " ".join(str(v) for v in t))
        lines.append("end")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
