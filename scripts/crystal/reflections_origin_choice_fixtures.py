#!/usr/bin/python3
"""Multiplicities, equivalent reflections and absences in the centric settings
whose inversion centre lies off the origin (origin choice 1), from python3-cctbx.

Every origin-choice-1 setting of cctbx's symbol table, and the six further
settings of the library's table named ":1" (given here by their Hall symbols),
for a fixed set of reflections: the multiplicity without Friedel's law
(miller.set with anomalous_flag True; a centric group needs no Friedel law),
the distinct equivalents sorted, and whether the reflection is systematically
absent.

Run:  /usr/bin/python3 scripts/crystal/reflections_origin_choice_fixtures.py \
        > library/crystal/tests/data/reflections/refl_origin_choice.tsv
"""
from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex

# The Debian package python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (its module reports no release).
CCTBX_VERSION = "2022.9 (Debian 2022.9+ds2+~3.11.2+ds1-6+b1)"

# Settings of the library's table named ":1" that cctbx's symbol table lacks (in "B 2ab 2c -1ac"
# the B centring brings the centre to the origin: it is kept as a centric control).
EXTRA = [
    ("P M N B:1", "P 2ac 2ab -1ab"),
    ("P B N M:1", "P 2c 2n -1c"),
    ("P M C N:1", "P 2bc 2a -1a"),
    ("B M M B:1", "B 2ab 2c -1ac"),
    ("C C M B:1", "C 2bc 2n -1ab"),
    ("I C M A:1", "I 2 2 -1b"),
]

HKL = [(-6, -6, -6), (1, 2, 3), (3, 2, 1), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1),
       (1, 1, 1), (2, 1, 0), (0, 2, 1), (1, 0, 2), (-2, 3, 1), (4, 4, 1), (2, 2, 0), (4, 0, 0), (0, 0, 4),
       (3, 1, 2), (5, 3, 0)]


def settings():
    it = sgtbx.space_group_symbol_iterator()
    out = []
    while True:
        try:
            s = it.next()
        except StopIteration:
            break
        if s.number() == 0:
            break
        if s.extension() == "1":
            out.append((s.universal_hermann_mauguin().upper().replace(" :", ":"), s.hall().strip()))
    return out + EXTRA


def main():
    print("# Origin-choice-1 centric settings: multiplicity without Friedel's law, distinct equivalents and")
    print("# absence, from python3-cctbx %s (miller.set anomalous_flag True," % CCTBX_VERSION)
    print("# multiplicities(), sym_equiv_indices, is_sys_absent); scripts/crystal/reflections_origin_choice_fixtures.py")
    print("setting\thall\th\tk\tl\tmult\tabsent\tequivalents")
    for name, hall in settings():
        sg = sgtbx.space_group(hall)
        assert sg.is_centric(), name
        for h in HKL:
            ms = miller.set(crystal_symmetry=crystal.symmetry(space_group=sg), indices=flex.miller_index([h]),
                            anomalous_flag=True)
            mult = ms.multiplicities().data()[0]
            eq = miller.sym_equiv_indices(sg, h)
            members = sorted({tuple(eq(i).h()) for i in range(eq.multiplicity(True))})
            assert len(members) == mult, (name, h)
            absent = 1 if sg.is_sys_absent(h) else 0
            text = ";".join("%d,%d,%d" % m for m in members)
            print("%s\t%s\t%d\t%d\t%d\t%d\t%d\t%s" % (name, hall, h[0], h[1], h[2], mult, absent, text))


if __name__ == "__main__":
    main()
