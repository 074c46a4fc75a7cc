#!/usr/bin/python3
"""Writes the reference table of tesmo's symmetry dialog tests: for each of
the 230 space-group types in its reference setting (origin choice 2 where
there are two, hexagonal axes for the rhombohedral groups), the full
Hermann-Mauguin symbol without the setting suffix, the entry of the dialog's
14-entry Laue list, whether the group is centrosymmetric with the inversion
at the origin, the general multiplicity and the number of operators left
when the lattice translations and the inversion are taken out, all from
cctbx's sgtbx (order_z, n_ltr, is_centric, is_origin_centric,
laue_group_type and the derived point group).

Output: editor/dialogs/general/tests/data/general_dialogs/space_groups.txt,
one line per group: number|symbol|laue entry|centric 0/1|multiplicity|reduced
"""
import os

from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "editor", "dialogs", "general", "tests", "data",
                   "general_dialogs", "space_groups.txt")

# The dialog's Laue list: "-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R",
# "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m".
PLAIN = {"-1": 1, "2/m": 2, "mmm": 3, "4/m": 4, "4/mmm": 5, "6/m": 11, "6/mmm": 12, "m-3": 13, "m-3m": 14}


def laue_entry(group):
    laue = group.laue_group_type()
    if laue in PLAIN:
        return PLAIN[laue]
    # Trigonal: rhombohedral axes have no hexagonal lattice translations;
    # the reference settings all use hexagonal axes.
    if laue == "-3":
        return 8
    if laue == "-3m":
        pg = group.build_derived_laue_group().type().lookup_symbol()
        if pg in ("P -3 m 1", "R -3 m :H"):
            return 9
        if pg == "P -3 1 m":
            return 10
        raise ValueError("unexpected trigonal Laue group " + pg)
    raise ValueError("unexpected Laue group " + laue)


def main():
    lines = []
    for n in range(1, 231):
        info = sgtbx.space_group_info(n)
        g = info.group()
        symbol = info.type().lookup_symbol().split(":")[0].strip()
        centric = g.is_centric()
        assert centric == g.is_origin_centric(), symbol
        reduced = g.order_z() // (g.n_ltr() * (2 if centric else 1))
        # cctbx keeps the operators of a centric group without the inversion.
        assert reduced == g.n_smx() and g.order_z() == g.n_ltr() * g.f_inv() * g.n_smx(), symbol
        lines.append("%d|%s|%d|%d|%d|%d" % (n, symbol, laue_entry(g), 1 if centric else 0, g.order_z(), reduced))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
