#!/usr/bin/python3
"""Reference operators of restraint symmetry codes for the optimiser's reports.

Run once with the system interpreter (python3-gemmi from Debian); writes
optimise/refcodes/tests/data/refcodes/refcodes_operators.tsv, read by the
tests (they never call Python). For each group and code "_n.abc" of the list: the
lattice translation (a-5, b-5, c-5) and every operator of gemmi's group as a
triplet (gemmi numbers the operators in its own order, so the tests look the
printed operator, less the translation, up in the set).
"""
import os

import gemmi

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "optimise", "refcodes", "tests", "data",
                   "refcodes")
CODES = [("P 1 21/c 1", "_2.554"), ("P 1 21/c 1", "_3.655"), ("P 1 21/c 1", "_4.565"), ("P 1 21/c 1", "_1.555"),
         ("P 21 21 21", "_2.456"), ("P 21 21 21", "_3.546"), ("P 21 21 21", "_4.664"),
         ("P 4/n m m :1", "_7.555"), ("P -3 m 1", "_5.446"), ("P 63/m m c", "_9.555")]


def version():
    with os.popen("dpkg-query -W -f='${Version}' python3-gemmi") as p:
        return p.read().strip() or "unknown"


def main():
    rows = []
    for hm, code in CODES:
        sg = gemmi.SpaceGroup(hm)
        ops = list(sg.operations())
        n = int(code[1:code.index(".")])
        digits = code[code.index(".") + 1:]
        assert 1 <= n <= len(ops)
        shift = " ".join(str(int(d) - 5) for d in digits)
        rows.append("\t".join([hm, code, shift, ";".join(op.triplet() for op in ops)]))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "refcodes_operators.tsv"), "w") as f:
        f.write("# Translation (a-5, b-5, c-5) of each code and gemmi.SpaceGroup(hm).operations(), python3-gemmi %s\n"
                % version())
        f.write("group\tcode\ttranslation\toperators\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
