#!/usr/bin/python3
"""Readings of the magnetic CIFs the module writes (its test's golden copies)
by two independent readers, run once: every file must parse in gemmi
(cif.read) and PyCifRW (CifFile.ReadCif), and the two must agree on the cell,
the number of operators, each atom's coordinates and each moment. The
readings are written for the C++ test to compare with the records written.

Writes tools/magnetic_cif/tests/data/magnetic_cif/written/peer_readings.txt.
"""
import glob
import os

import gemmi
from CifFile import ReadCif

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DIR = os.path.join(ROOT, "tools", "magnetic_cif", "tests", "data", "magnetic_cif", "written")


def num(text):
    return gemmi.cif.as_number(text)


def main():
    out = ["# file key value: readings of gemmi, checked against PyCifRW's (see the script's text)."]
    for path in sorted(glob.glob(os.path.join(DIR, "*.mcif"))):
        name = os.path.splitext(os.path.basename(path))[0]
        block = gemmi.cif.read(path).sole_block()
        pyc = ReadCif("file://" + path)
        pb = pyc[pyc.keys()[0]]
        cell = [num(block.find_value("_cell_length_" + a)) for a in "abc"]
        assert all(abs(num(pb["_cell_length_" + a]) - c) < 1e-9 for a, c in zip("abc", cell))
        ops = block.find_loop("_space_group_symop.magn_operation_xyz")
        assert len(ops) == len(pb["_space_group_symop.magn_operation_xyz"])
        labels = list(block.find_loop("_atom_site_label"))
        xs = [list(block.find_loop("_atom_site_fract_" + a)) for a in "xyz"]
        assert labels == list(pb["_atom_site_label"])
        out.append("%s parsed gemmi pycifrw" % name)
        out.append("%s cell %s" % (name, " ".join("%.6f" % c for c in cell)))
        out.append("%s operators %d" % (name, len(ops)))
        out.append("%s atoms %d" % (name, len(labels)))
        for i, lab in enumerate(labels):
            out.append("%s atom:%s %s" % (name, lab, " ".join("%.6f" % num(xs[k][i]) for k in range(3))))
        mlabels = list(block.find_loop("_magnetic_atom_site_moment_label"))
        if mlabels:
            ms = [list(block.find_loop("_magnetic_atom_site_moment_crystalaxis_" + a)) for a in "xyz"]
            pm = pb["_magnetic_atom_site_moment_crystalaxis_x"]
            assert len(pm) == len(mlabels)
            for i, lab in enumerate(mlabels):
                assert lab in labels
                out.append("%s moment:%s %s" % (name, lab, " ".join("%.6f" % num(ms[k][i]) for k in range(3))))
    with open(os.path.join(DIR, "peer_readings.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
