#!/usr/bin/python3
"""Systematic absences of every setting of the library's information table,
from python3-gemmi (GroupOps.is_systematically_absent on the operators of the
entry's Hall symbol, gemmi.symops_from_hall).

One row per entry of library/spacegroups/data/sg_info.tsv: the entry number,
its Hermann-Mauguin key, its Hall symbol and the absences of the box of indices
h, k, l from -4 to 4 (l fastest, then k, then h): 729 flags packed four to a
hexadecimal digit, the first flag in the highest bit of the first digit, the
last digit padded with zero bits.

Run:  /usr/bin/python3 scripts/crystal/reflections_setting_absences.py \
        > library/crystal/tests/data/reflections/refl_setting_absences.tsv
"""
import os

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INFO = os.path.join(ROOT, "library/spacegroups/data/sg_info.tsv")
# The Debian package python3-gemmi 0.5.7+ds-2+b1 (gemmi.__version__ is "0.5.7").
GEMMI_VERSION = "0.5.7 (Debian 0.5.7+ds-2+b1)"
BOX = 4


def entries():
    with open(INFO) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
    head = rows[0]
    for r in rows[1:]:
        d = dict(zip(head, r))
        yield int(d["entry"]), d["hm"], d["hall"]


def packed(flags):
    flags = flags + [0] * (-len(flags) % 4)
    return "".join("%x" % (flags[i] * 8 + flags[i + 1] * 4 + flags[i + 2] * 2 + flags[i + 3])
                   for i in range(0, len(flags), 4))


def main():
    print("# Systematic absences of every information-table setting, box -4..4 (l fastest), packed four")
    print("# flags to a hexadecimal digit (first flag in the high bit); python3-gemmi %s," % GEMMI_VERSION)
    print("# GroupOps.is_systematically_absent; scripts/crystal/reflections_setting_absences.py")
    print("entry\thm\thall\tabsent")
    r = range(-BOX, BOX + 1)
    for entry, hm, hall in entries():
        ops = gemmi.symops_from_hall(hall)
        flags = [int(ops.is_systematically_absent([h, k, l])) for h in r for k in r for l in r]
        print("%d\t%s\t%s\t%s" % (entry, hm, hall, packed(flags)))


if __name__ == "__main__":
    main()
