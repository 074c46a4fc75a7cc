#!/usr/bin/python3
"""Reference values of the structure-file writers' tests, from cctbx
(Debian python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1) and numpy 1.24.2.

1. structure_ins_reader.tsv: every golden instruction file
   (structure_ins_*.ins) read with iotbx.shelx: per atom its site, the
   occupancy the reader derives from the sof (the true site occupancy) and
   Uiso, or U11 with the U11 formed here from the fixture's betas; per file
   whether the reader's group equals (sgtbx) the group of the phase.
2. structure_group_operators.tsv: the operator list of each group by sgtbx.
4. structure_bvs_cif_readers.tsv: the golden geometry CIF of the bond-valence
   report (structure_bvs_dis.cif) read by gemmi (python3-gemmi 0.5.7) and
   PyCifRW (python3-pycifrw 4.4.4): its block and the rows of its bond and
   angle loops.
3. structure_atoms_p1.tsv: the images of the atoms-file fixture in the cell
   (cctbx expand_to_p1, sites reduced into [0, 1)), and the magnetic images'
   moments rotated by the rotation table (numpy).

Run from the repository root:
    /usr/bin/python3 scripts/results/structure_exports_reference.py
"""
import glob
import os

import numpy as np
from cctbx import adptbx, crystal, sgtbx, uctbx, xray
from cctbx.array_family import flex
import iotbx.shelx

DATA = os.path.join("refine", "results", "tests", "data", "results")

# The groups the .ins fixtures of test_results_structure_exports.cpp build.
INS_GROUPS = {
    "P21c": "P 1 21/c 1",
    "C2c": "C 1 2/c 1",
    "R-3mHex": "R -3 m :H",
    "I41amd": "I 41/a m d",
    "ExplicitCentring": "C 1 2/m 1",
}
# Betas (b11 b22 b33 b12 b13 b23) of the anisotropic atom O2 of case P21c.
BETAS = {("P21c", "O2"): (0.004, 0.006, 0.003, 0.0005, -0.0004, 0.0002)}


def ins_reader_rows():
    rows = []
    for case, symbol in INS_GROUPS.items():
        path = os.path.join(DATA, "structure_ins_%s.ins" % case)
        with open(path) as f:
            xs = iotbx.shelx._cctbx_xray_structure_from(file=f)
        want = sgtbx.space_group_info(symbol).group()
        equal = "equal" if xs.space_group() == want else "different"
        rows.append((case, "group", equal, str(xs.space_group_info())))
        uc = xs.unit_cell()
        for sc in xs.scatterers():
            # The reader writes labels in upper case; the fixture's own.
            label = sc.label
            fixture_label = {"FE1": "Fe1", "SI1": "Si1", "NA1": "Na1", "AL1": "Al1", "ZR1": "Zr1"}.get(label, label)
            if sc.flags.use_u_aniso():
                u_read = adptbx.u_star_as_u_cif(uc, sc.u_star)[0]
                beta = BETAS[(case, fixture_label)]
                u_want = adptbx.beta_as_u_cif(uc, beta)[0]
                rows.append((case, fixture_label, "%.6f" % sc.site[0], "%.6f" % sc.site[1], "%.6f" % sc.site[2],
                             "%.6f" % sc.occupancy, "%.6f" % u_read, "%.6f" % u_want))
            else:
                rows.append((case, fixture_label, "%.6f" % sc.site[0], "%.6f" % sc.site[1], "%.6f" % sc.site[2],
                             "%.6f" % sc.occupancy, "%.6f" % sc.u_iso, ""))
    return rows


OPERATOR_GROUPS = ["P 1 21/c 1", "C 1 2/c 1", "R -3 m", "I 41/a m d", "P 63/m m c", "F d -3 m"]


def operator_rows():
    rows = []
    for symbol in OPERATOR_GROUPS:
        for op in sgtbx.space_group_info(symbol).group():
            rows.append((symbol, op.as_xyz()))
    return rows


# The atoms-file fixture of test_results_structure_atoms.cpp: C 1 2/c 1 with
# atoms on special positions (4e, 4a, 4c) and one on the general position.
ATM_CELL = (9.8, 8.9, 5.3, 90.0, 105.0, 90.0)
ATM_GROUP = "C 1 2/c 1"
ATM_ATOMS = [("Si1", (0.0, 0.3, 0.25)), ("Mg1", (0.0, 0.0, 0.0)), ("Na1", (0.25, 0.25, 0.0)),
             ("O1", (0.12, 0.08, 0.14))]


def atoms_p1_rows():
    cs = crystal.symmetry(unit_cell=uctbx.unit_cell(ATM_CELL), space_group_symbol=ATM_GROUP)
    rows = []
    for label, site in ATM_ATOMS:
        xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer([xray.scatterer(label=label, site=site)]))
        p1 = xs.expand_to_p1(sites_mod_positive=True)
        sites = sorted(tuple(round(c % 1.0, 6) % 1.0 for c in sc.site) for sc in p1.scatterers())
        for s in sites:
            rows.append(("image", label, "%.6f" % s[0], "%.6f" % s[1], "%.6f" % s[2]))
    # Moments rotated by table matrices 2 (-x,-y,z) and 13 (y,x,-z), signed
    # numbers -2 and 13, of the moment (1.0, 2.0, 3.0).
    table = {2: np.array([[-1, 0, 0], [0, -1, 0], [0, 0, 1]]), 13: np.array([[0, 1, 0], [1, 0, 0], [0, 0, -1]])}
    m = np.array([1.0, 2.0, 3.0])
    for signed in (-2, 13):
        r = np.sign(signed) * table[abs(signed)] @ m
        rows.append(("moment", str(signed), "%.6f" % r[0], "%.6f" % r[1], "%.6f" % r[2]))
    return rows


def cif_reader_rows():
    import gemmi
    import CifFile
    path = os.path.join(DATA, "structure_bvs_dis.cif")
    b = gemmi.cif.read(path).sole_block()
    rows = [("gemmi", b.name, str(len(b.find_values("_geom_bond_distance"))), str(len(b.find_values("_geom_angle"))))]
    cf = CifFile.ReadCif(path)
    name = list(cf.keys())[0]
    blk = cf[name]
    rows.append(("pycifrw", name, str(len(blk["_geom_bond_distance"])), str(len(blk["_geom_angle"]))))
    return rows


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w") as f:
        f.write("# Generated by scripts/results/structure_exports_reference.py with python3-cctbx 2022.9, numpy 1.24.2, python3-gemmi 0.5.7, python3-pycifrw 4.4.4\n")
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    write("structure_ins_reader.tsv", ["case", "label", "x", "y", "z", "occupancy", "u_read", "u_beta"], ins_reader_rows())
    write("structure_group_operators.tsv", ["group", "operator"], operator_rows())
    write("structure_atoms_p1.tsv", ["kind", "label", "x", "y", "z"], atoms_p1_rows())
    write("structure_bvs_cif_readers.tsv", ["reader", "block", "bonds", "angles"], cif_reader_rows())
    for row in ins_reader_rows():
        if row[1] == "group" and row[2] != "equal":
            print("group differs:", row)
