#!/usr/bin/python3
"""Writes the spglib operators of a sample of magnetic groups past the small fixture.

Source: python3-spglib 2.0.2 (Debian), get_magnetic_symmetry_from_database.
The sample is every 23rd group from 46 on whose table setting is spglib's
(last column 1 in magnetic_spglib_reference.txt), so that every crystal
family and every magnetic type past the small fixture is present.

Usage: make_spglib_sample_operators.py DATA_DIR
(DATA_DIR = tools/magnetic_groups/tests/data/magnetic_groups)
Writes DATA_DIR/magnetic_spglib_sample_operators.txt in the layout of
magnetic_spglib_operators.txt: per group "uni count", then per operator the
9 rotation elements row by row, the 3 translations in 24ths modulo 24 and
the time inversion (+1 or -1), operators sorted.
"""
import os
import sys

import numpy as np
import spglib


def main():
    data = sys.argv[1]
    same = {}
    with open(os.path.join(data, "magnetic_spglib_reference.txt")) as f:
        for line in f:
            w = line.split()
            same[int(w[0])] = int(w[5])
    out = []
    for g in range(46, 1652, 23):
        if not same[g]:
            continue
        sym = spglib.get_magnetic_symmetry_from_database(g)
        keys = set()
        for r, t, tv in zip(sym["rotations"], sym["translations"], sym["time_reversals"]):
            t24 = np.round((np.asarray(t) % 1.0) * 24).astype(int) % 24
            keys.add(tuple(int(v) for v in np.asarray(r).flatten()) + tuple(int(v) for v in t24)
                     + (-1 if tv else 1,))
        out.append(f"{g} {len(keys)}\n" + "".join(" ".join(str(v) for v in k) + "\n" for k in sorted(keys)))
    path = os.path.join(data, "magnetic_spglib_sample_operators.txt")
    with open(path + ".tmp", "w") as f:
        f.write("".join(out))
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
