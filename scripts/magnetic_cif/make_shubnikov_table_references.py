#!/usr/bin/python3
"""Time-inversion signs of every Shubnikov group of types 1 and 3 in its standard setting.

Run once; writes tools/magnetic_cif/tests/data/magnetic_cif/shubnikov_table_signs.txt.
Sources: the BNS symbols of the magnetic group table the tests of Oddira read
(tools/magnetic_groups/tests/data/magnetic_groups/magnetic_data.txt.gz, from
pymatgen's tables), spelled with the blanks of gemmi's Hermann-Mauguin
symbol of the same space group (python3-gemmi 0.5.7); the operators and time
reversals from spglib 2.0.2's magnetic database. Only the groups whose table
setting is spglib's (last column 1 of magnetic_spglib_reference.txt).
One line per group: uni|symbol|number of distinct rotations|the rotations
with time inversion, nine integers row by row each, separated by ';'.
"""
import gzip
import os
import re

import gemmi
import spglib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "tools", "magnetic_groups", "tests", "data", "magnetic_groups")
OUT = os.path.join(ROOT, "tools", "magnetic_cif", "tests", "data", "magnetic_cif", "shubnikov_table_signs.txt")
HEAD = re.compile(r'^(\d+) (\d+) "[^"]*" "([^"]*)" \d+ \d+ \d+ "[^"]*" "[^"]*"$')


def spelled(number, bns_symbol):
    """The BNS symbol with the blanks of the space group's HM symbol, or None."""
    words = gemmi.find_spacegroup_by_number(number).hm.split()
    if 3 <= number <= 15 and len(words) == 4:  # monoclinic: the short symbol
        words = [words[0]] + [w for w in words[1:] if w != "1"]
    b = bns_symbol.replace("_", "")
    p = 0
    out = []
    for w in words:
        s = ""
        for ch in w:
            if p >= len(b) or b[p] != ch:
                return None
            s += ch
            p += 1
            if p < len(b) and b[p] == "'":
                s += "'"
                p += 1
        out.append(s)
    return " ".join(out) if p == len(b) else None


def main():
    with gzip.open(os.path.join(TABLE, "magnetic_data.txt.gz"), "rt") as f:
        symbols = [m.group(3) for m in (HEAD.match(line.rstrip("\n")) for line in f) if m]
    assert len(symbols) == 1651
    same = {}
    with open(os.path.join(TABLE, "magnetic_spglib_reference.txt")) as f:
        for line in f:
            w = line.split()
            same[int(w[0])] = int(w[5])
    lines = []
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)
        if t["type"] not in (1, 3) or not same[uni]:
            continue
        symbol = spelled(t["number"], symbols[uni - 1])
        assert symbol is not None, (uni, symbols[uni - 1])
        sym = spglib.get_magnetic_symmetry_from_database(uni)
        sign = {}
        for r, tv in zip(sym["rotations"], sym["time_reversals"]):
            key = tuple(int(v) for v in r.flatten())
            assert sign.setdefault(key, bool(tv)) == bool(tv), uni
        primed = sorted(k for k, v in sign.items() if v)
        lines.append(f"{uni}|{symbol}|{len(sign)}|" + ";".join(" ".join(str(v) for v in k) for k in primed))
    with open(OUT + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(OUT + ".tmp", OUT)


if __name__ == "__main__":
    main()
