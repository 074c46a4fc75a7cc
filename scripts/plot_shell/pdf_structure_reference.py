#!/usr/bin/python3
"""Reference values of the structures behind the plotting program's
pair-distribution structure file: for each CIF of
plot/shell/tests/data/pdf the cell, the space-group symbol and the atoms as
gemmi's small-structure reader gives them, and the number of symmetry
operations of the conventional cell as spglib finds them.

Run once from the repository root; writes
plot/shell/tests/data/pdf/<name>.reference.tsv (the tests read only that):
  cell  a b c alpha beta gamma
  group <Hermann-Mauguin symbol>
  ops   <number of operations>
  atom  label element x y z occupancy biso multiplicity
(multiplicity: the atom's sites in the conventional cell, from gemmi's
expansion; the library keeps occupancy times multiplicity / operations).
"""
import math
import pathlib

import gemmi
import numpy as np
import spglib

HERE = pathlib.Path("plot/shell/tests/data/pdf")


def reference(cif: pathlib.Path) -> str:
    st = gemmi.read_small_structure(str(cif))
    c = st.cell
    lines = [f"cell\t{c.a:.5f}\t{c.b:.5f}\t{c.c:.5f}\t{c.alpha:.4f}\t{c.beta:.4f}\t{c.gamma:.4f}"]
    lines.append(f"group\t{st.spacegroup_hm}")
    # The operations of the conventional cell: every site expanded by the
    # group, then spglib's own search.
    sites = st.get_all_unit_cell_sites()
    lattice = np.array(c.orthogonalization_matrix.tolist()).T
    positions = [[s.fract.x % 1.0, s.fract.y % 1.0, s.fract.z % 1.0] for s in sites]
    kinds = {}
    numbers = [kinds.setdefault(s.type_symbol, len(kinds) + 1) for s in sites]
    sym = spglib.get_symmetry((lattice, positions, numbers), symprec=1e-3)
    lines.append(f"ops\t{len(sym['rotations'])}")
    for s in st.sites:
        biso = 8.0 * math.pi ** 2 * s.u_iso
        mult = sum(1 for u in sites if u.label == s.label)
        lines.append(
            f"atom\t{s.label}\t{s.element.name}\t{s.fract.x:.5f}\t{s.fract.y:.5f}\t{s.fract.z:.5f}\t{s.occ:.5f}"
            f"\t{biso:.5f}\t{mult}"
        )
    return "\n".join(lines) + "\n"


def main() -> None:
    for cif in sorted(HERE.glob("*.cif")):
        out = cif.with_suffix(".reference.tsv")
        out.write_text("# written by scripts/plot_shell/pdf_structure_reference.py\n" + reference(cif))
        print(out)


if __name__ == "__main__":
    main()
