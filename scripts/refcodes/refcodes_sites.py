#!/usr/bin/python3
"""Reference site constraints of the optimisation program's refinement codes.

Run once with the system interpreter (python3-cctbx from Debian); writes
optimise/refcodes/tests/data/refcodes/refcodes_sites.tsv, which the tests read
(they never call Python). For every space group 1-230 in its default setting
and every Wyckoff position of its wyckoff_table(), the position's
special_op() applied to (0.1234, 0.3571, 0.6789) and reduced into [0, 1), with
cctbx's numbers of independent coordinates and ADP components
(site_constraints() and adp_constraints(), n_independent_params()), and for
Hall symbols with a change of basis the group's operators.
"""
import os

from cctbx import sgtbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "optimise", "refcodes", "tests", "data",
                   "refcodes")
POINT = (0.1234, 0.3571, 0.6789)


def version():
    with os.popen("dpkg-query -W -f='${Version}' python3-cctbx") as p:
        return p.read().strip() or "unknown"


def reduce01(v):
    out = []
    for x in v:
        r = x - (x // 1)
        if abs(r - round(r)) < 1e-9:
            r = float(round(r)) % 1.0
        out.append(r)
    return out


def ops_text(hall, sg):
    # Hall symbols with a change of basis are given by their operators as well.
    if "(" not in hall:
        return "-"
    return ";".join(op.as_xyz() for op in sg.all_ops())


def main():
    rows = []
    for number in range(1, 231):
        sgi = sgtbx.space_group_info(number)
        sg = sgi.group()
        uc = sgi.any_compatible_unit_cell(volume=1000)
        hall = sgi.type().hall_symbol().strip()
        wt = sgi.wyckoff_table()
        for pos in (wt.position(i) for i in range(wt.size())):
            pt = reduce01(pos.special_op() * POINT)
            ss = sgtbx.site_symmetry(uc, sg, pt, 0.01, True)
            rows.append("\t".join([str(number), hall, pos.letter(), " ".join("%.8f" % c for c in pt),
                                   str(ss.site_constraints().n_independent_params()),
                                   str(ss.adp_constraints().n_independent_params()), ops_text(hall, sg)]))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "refcodes_sites.tsv"), "w") as f:
        f.write("# Wyckoff positions of groups 1-230 (default settings) by python3-cctbx %s:\n" % version())
        f.write("# special_op() * %s reduced; n_xyz, n_adp = n_independent_params() of\n" % str(POINT))
        f.write("# site_constraints() and adp_constraints().\n")
        f.write("# ops: every operator (as_xyz) where the Hall symbol has a change of basis, else -.\n")
        f.write("number\thall\tletter\tx\tn_xyz\tn_adp\tops\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
