#!/usr/bin/python3
"""Number of free cell parameters of one group of each crystal system.

Run once with the system interpreter (python3-cctbx from Debian); writes
optimise/refcodes/tests/data/refcodes/refcodes_cell_constraints.tsv, read by the
tests of GVARY cell (they never call Python). For each crystal-system text the
tests hand to the reader: a group of that system (with the unique axis the text
names) and sgtbx.tensor_rank_2_constraints(space_group=sg,
reciprocal_space=False).n_independent_params(), the number of independent
metric parameters, which is the number of new cell parameters.
"""
import os

from cctbx import sgtbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "optimise", "refcodes", "tests", "data",
                   "refcodes")
# crystal-system text as the reader takes it, Hall-free group symbol, a test name
SYSTEMS = [("Triclinic ", "P -1", "Triclinic"),
           ("Monoclinic b", "P 1 2/m 1", "MonoclinicB"),
           ("Monoclinic c", "P 1 1 2/m", "MonoclinicC"),
           ("Monoclinic a", "P 2/m 1 1", "MonoclinicA"),
           ("Orthorhombic ", "P m m m", "Orthorhombic"),
           ("Tetragonal ", "P 4/m m m", "Tetragonal"),
           ("Trigonal ", "P -3 m 1", "Trigonal"),
           ("Hexagonal ", "P 6/m m m", "Hexagonal"),
           ("Cubic ", "P m -3 m", "Cubic")]


def version():
    with os.popen("dpkg-query -W -f='${Version}' python3-cctbx") as p:
        return p.read().strip() or "unknown"


def main():
    rows = []
    for text, symbol, name in SYSTEMS:
        sg = sgtbx.space_group_info(symbol).group()
        n = sgtbx.tensor_rank_2_constraints(space_group=sg, reciprocal_space=False).n_independent_params()
        rows.append("\t".join([name, text, symbol, str(n)]))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "refcodes_cell_constraints.tsv"), "w") as f:
        f.write("# name\tsystem text\tgroup\tn_independent_params of tensor_rank_2_constraints, python3-cctbx %s\n"
                % version())
        for r in rows:
            f.write(r + "\n")


if __name__ == "__main__":
    main()
