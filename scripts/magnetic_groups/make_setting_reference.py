#!/usr/bin/python3
"""Reference Wyckoff positions of magnetic groups in new settings.

For a table of groups (types 1 to 4) and settings, takes the Wyckoff
positions of pymatgen's MagneticSpaceGroup(label) in the standard setting and
transforms each position (x,y,z matrix, moment matrix, translation) with
pymatgen's JonesFaithfulTransformation of the setting (its inverse for an
inverse change). Run once; the tests never need python.

Usage: make_setting_reference.py OUT_FILE
Each line: BNS label, setting, d or i, description (BNS or OG), site,
position, the 9 elements of the x,y,z matrix row by row, the 9 of the moment
matrix, and the translation in 48ths brought into 0..47.
"""
import sys
from fractions import Fraction

import numpy as np
import pymatgen.core  # noqa: F401
from pymatgen.core.operations import SymmOp
from pymatgen.symmetry.maggroups import MagneticSpaceGroup
from pymatgen.symmetry.settings import JonesFaithfulTransformation

CASES = [
    ("1.1", "a,b,c;0,0,0", "d", "BNS"),
    ("2.6", "b,c,a;0,0,1/2", "d", "BNS"),
    ("14.77", "a,b,c;1/4,1/4,0", "d", "BNS"),
    ("14.77", "a,b,c;1/4,1/4,0", "i", "BNS"),
    ("47.256", "b,c,a;0,0,0", "d", "BNS"),
    ("47.256", "b,c,a;0,0,1/2", "d", "OG"),
    ("62.441", "-a,-b,c;0,1/2,0", "d", "BNS"),
    ("62.450", "b,c,a;0,0,1/2", "i", "BNS"),
    ("123.340", "a,b,c;0,0,1/2", "d", "BNS"),
    ("194.268", "a,b,c;0,0,1/4", "d", "BNS"),
]


def positions(desc, og):
    """(R, S, t) of every Wyckoff position from the description's tables."""
    data = desc._data
    key = "og_wyckoff" if og else "bns_wyckoff"
    return data[key]


def main():
    out = []
    for label, setting, direction, which in CASES:
        g = MagneticSpaceGroup([int(v) for v in label.split(".")])
        jf = JonesFaithfulTransformation.from_transformation_string(setting)
        if direction == "i":
            jf = jf.inverse
        # The raw Wyckoff tables: re-parse through pymatgen's own string
        # form is lossy, so rebuild the matrices from the position strings.
        sites = g._data["og_wyckoff" if which == "OG" else "bns_wyckoff"]
        for k, site in enumerate(sites, start=1):
            for m, text in enumerate(site["str"].split(" "), start=1):
                xyz, mag = text.strip("()").split(";")
                op = SymmOp.from_xyz_string(xyz)
                mop = SymmOp.from_xyz_string(mag.replace("mx", "x").replace("my", "y").replace("mz", "z"))
                t_op = jf.transform_symmop(op)
                t_mag = jf.transform_symmop(mop)
                R = np.rint(t_op.rotation_matrix).astype(int)
                S = np.rint(t_mag.rotation_matrix).astype(int)
                t = [int(round(float(Fraction(v).limit_denominator(48)) * 48)) % 48
                     for v in t_op.translation_vector]
                out.append(" ".join([label, setting, direction, which, str(k), str(m)]
                                    + [str(v) for v in R.flatten()] + [str(v) for v in S.flatten()]
                                    + [str(v) for v in t]) + "\n")
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write("".join(out))
    import os
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])


if __name__ == "__main__":
    main()
