#!/usr/bin/python3
"""Seitz symbols of the operators and OG-BNS transformations of a table of
magnetic groups, as pymatgen's MagneticSpaceGroup gives them (its data_str
with include_og=True shows the same texts). Run once; the tests never need
python.

Usage: make_operator_reference.py OUT_FILE
Lines: "<BNS label> BNS <seitz> ...", "<BNS label> OG <seitz> ..." (type 4)
and "<BNS label> T <transformation>" (type 4).
"""
import os
import sys

import pymatgen.core  # noqa: F401
from pymatgen.symmetry.maggroups import MagneticSpaceGroup

LABELS = ["1.1", "1.3", "2.6", "14.77", "15.91", "47.249", "47.256", "62.441", "62.450",
          "123.340", "143.1", "147.16", "168.109", "176.148", "194.268", "194.270",
          "221.97", "225.121", "227.133", "230.149"]


def main():
    out = []
    for label in LABELS:
        g = MagneticSpaceGroup([int(v) for v in label.split(".")])
        d = g._data
        out.append(f"{label} BNS " + " ".join(op["str"] for op in d["bns_operators"]) + "\n")
        if d["magtype"] == 4:
            out.append(f"{label} OG " + " ".join(op["str"] for op in d["og_operators"]) + "\n")
            out.append(f"{label} T {d['og_bns_transform']}\n")
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write("".join(out))
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])


if __name__ == "__main__":
    main()
