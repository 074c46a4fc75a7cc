#!/usr/bin/python3
"""Reference reflection sets of the reflection-generation tool.

For six space groups and cells, cctbx's build_miller_set(anomalous_flag=False)
gives the unique, non-absent reflections with d between D_MIN and D_MAX.
Each is written with the lexicographically largest of its equivalents and
their Friedel mates (a representative independent of the asymmetric unit's
convention) and its d-spacing, to
plot/views/tests/data/views/hklgen_references.tsv. Run once; the tests read
the file.
"""
import os

from cctbx import crystal, miller

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "plot", "views", "tests", "data", "views", "hklgen_references.tsv")

D_MIN, D_MAX = 1.15, 9.7
CASES = [
    ("P m -3 m", (5.0, 5.0, 5.0, 90, 90, 90)),
    ("F d -3 m", (5.4309, 5.4309, 5.4309, 90, 90, 90)),
    ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120)),
    ("I 4/m m m", (4.0, 4.0, 7.0, 90, 90, 90)),
    ("P 1 21/c 1", (5.0, 6.0, 7.0, 90, 100, 90)),
    ("P -1", (5.0, 6.0, 7.0, 80, 85, 95)),
]


def main():
    lines = ["# group\ta b c alpha beta gamma\th k l\td (written by scripts/plot_program/make_hklgen_references.py)"]
    for symbol, cell in CASES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=D_MIN)
        sg = cs.space_group()
        uc = cs.unit_cell()
        rows = []
        for h in ms.indices():
            d = uc.d(h)
            if d > D_MAX:
                continue
            eq = [tuple(op.h()) for op in miller.sym_equiv_indices(sg, h).indices()]
            eq += [tuple(-i for i in e) for e in eq]
            rows.append((max(eq), d))
        rows.sort(key=lambda r: (-r[1], r[0]))
        cell_text = " ".join("%.4f" % v for v in cell)
        for hkl, d in rows:
            lines.append("%s\t%s\t%d %d %d\t%.6f" % (symbol, cell_text, hkl[0], hkl[1], hkl[2], d))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
