#!/usr/bin/env python3
"""Reference values for the molecule formulae and the PDB model writer.

Writes library/structure_io/tests/data/structure_io/formula_weights.tsv
(formula weights from python3-periodictable) and pdb_models.tsv (the number of
sites of each test structure in the unit cell, from python3-gemmi's own
expansion). With --check DIR it also reads the .pdb files that the tests
wrote into DIR with gemmi and compares cell, symbol and atom count.
"""
import os
import sys

import gemmi
import periodictable

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "library", "structure_io", "tests", "data", "structure_io")

FORMULAE = ["C2Fe1", "H3N1", "H6C6", "Na1Cl1", "O2Ti1", "C1O1Fe1", "H2O1", "H10C8N4O2", "O3Fe2", "U1", "O1D2"]

# name, cell, Hermann-Mauguin symbol, atoms (symbol, x, y, z)
STRUCTURES = [
    ("nacl", (5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m", [("Na", 0, 0, 0), ("Cl", 0.5, 0.5, 0.5)]),
    ("rutile", (4.594, 4.594, 2.959, 90, 90, 90), "P 42/m n m", [("Ti", 0, 0, 0), ("O", 0.3048, 0.3048, 0)]),
    ("p21c", (5.0, 6.0, 7.0, 90, 100, 90), "P 1 21/c 1",
     [("C", 0.1, 0.2, 0.3), ("Fe", 0.9999993, 0, 0), ("O", 0.5, 0, 0.5)]),
    # Sites on cell faces given just inside or outside the cell.
    ("p-1_face", (4.0, 5.0, 6.0, 80, 95, 105), "P -1", [("O", 0.9999995, 0.5, 0.5), ("N", 0.5, 1.0, 0.25)]),
    ("fm3m_faces", (5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m", [("Na", 0, 0, 0.9999996), ("O", 0.25, 0.25, -0.75)]),
]


def expansion(cell, hm, atoms):
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = hm
    for k, (el, x, y, z) in enumerate(atoms):
        site = gemmi.SmallStructure.Site()
        site.label = "%s%d" % (el, k + 1)
        site.type_symbol = el
        site.element = gemmi.Element(el)
        site.fract = gemmi.Fractional(x, y, z)
        site.occ = 1.0
        st.add_site(site)
    st.setup_cell_images()
    return st.get_all_unit_cell_sites()


def main():
    with open(os.path.join(OUT, "formula_weights.tsv"), "w") as f:
        f.write("# formula\tweight (g/mol), python3-periodictable %s\n" % periodictable.__version__)
        for formula in FORMULAE:
            f.write("%s\t%.4f\n" % (formula, periodictable.formula(formula).mass))
    with open(os.path.join(OUT, "pdb_models.tsv"), "w") as f:
        f.write("# name\tsites in the unit cell, python3-gemmi %s\n" % gemmi.__version__)
        for name, cell, hm, atoms in STRUCTURES:
            f.write("%s\t%d\n" % (name, len(expansion(cell, hm, atoms))))
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        bad = 0
        for name, cell, hm, atoms in STRUCTURES:
            st = gemmi.read_pdb(os.path.join(sys.argv[2], "pdb_%s.pdb" % name))
            n = sum(1 for _ in st[0].all())
            want = len(expansion(cell, hm, atoms))
            ok = (abs(st.cell.a - cell[0]) < 1e-3 and abs(st.cell.beta - cell[4]) < 1e-2
                  and gemmi.find_spacegroup_by_name(st.spacegroup_hm).hm == gemmi.find_spacegroup_by_name(hm).hm
                  and n == want)
            print("%s: cell %s, symbol '%s', %d atoms (gemmi's expansion %d) %s"
                  % (name, st.cell, st.spacegroup_hm, n, want, "ok" if ok else "MISMATCH"))
            bad += not ok
        sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
