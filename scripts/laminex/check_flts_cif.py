#!/usr/bin/python3
"""Reads the stacked-crystal CIF that laminex writes for the test job
laminex/driver/tests/data/laminex_run/crystal.flts with gemmi and PyCifRW
and checks it against the job: 10 atoms, the labels O1_2_1 and O1_2_1c,
Uiso = Biso / (8 pi^2), and the steps between the iron atoms of successive
layer-1 places equal to R(2->1) + R(1->2) = (1, 1, 1) in fractions of the
layer cell.

Run: cd <folder> && laminex crystal.flts && \
     /usr/bin/python3 scripts/laminex/check_flts_cif.py crystal_flts.cif
Needs python3-gemmi and python3-pycifrw (no test of the build needs them).
"""
import math
import sys

import gemmi
import CifFile


def main(path):
    st = gemmi.read_small_structure(path)
    assert len(st.sites) == 10, len(st.sites)
    labels = [s.label for s in st.sites]
    assert "O1_2_1" in labels and "O1_2_1c" in labels, labels
    biso = {"O1": 0.8, "O2": 1.2, "Fe1": 0.5}
    for s in st.sites:
        b = biso[s.label.split("_")[0]]
        assert abs(s.u_iso - b / (8 * math.pi ** 2)) < 1e-5, (s.label, s.u_iso)
    c_box = st.cell.c
    fe = {s.label: s.fract for s in st.sites if s.label.startswith("Fe")}
    dz = (fe["Fe1_1_4"].z - fe["Fe1_1_2"].z) * c_box / 4.8
    assert abs(dz - 1.0) < 1e-4, dz
    cf = CifFile.ReadCif(path)
    block = cf[cf.keys()[0]]
    pl = block["_atom_site_label"]
    assert len(pl) == 10 and "O1_2_1c" in pl, pl
    u = [float(x) for x in block["_atom_site_U_iso_or_equiv"]]
    assert abs(u[0] - 0.8 / (8 * math.pi ** 2)) < 1e-5
    print("ok: %d atoms, c = %.5f" % (len(st.sites), c_box))


if __name__ == "__main__":
    main(sys.argv[1])
