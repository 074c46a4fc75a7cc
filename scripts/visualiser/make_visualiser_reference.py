#!/usr/bin/python3
"""Reference values of the visualiser's tests, from python3-cctbx (run once;
the output is committed): reciprocal metrics of a few cells, the number of
lattice nodes of zero layers within a d_min sphere (miller.build_set in P1,
Friedel mates both listed, the origin excluded), and the Niggli cell and
Bravais type of the C-centred monoclinic cell the cell determination is
tested on.

Writes visualiser/tests/data/visualiser/cctbx_reference.txt."""
import os

import cctbx
from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.sgtbx import bravais_types, lattice_symmetry

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "visualiser", "tests", "data", "visualiser", "cctbx_reference.txt")

CELLS = {
    "cubic": (10.0, 10.0, 10.0, 90.0, 90.0, 90.0),
    "monoclinic": (10.2, 7.1, 8.3, 90.0, 104.5, 90.0),
    "triclinic": (7.0, 8.0, 9.0, 80.0, 85.0, 95.0),
    "hexagonal": (5.0, 5.0, 12.0, 90.0, 90.0, 120.0),
}
# Zero layers by their two index vectors and the condition on h, k, l.
LAYERS = {
    "ab": ((1, 0, 0), (0, 1, 0), lambda h, k, l: l == 0),
    "ac": ((1, 0, 0), (0, 0, 1), lambda h, k, l: k == 0),
    "bc": ((0, 1, 0), (0, 0, 1), lambda h, k, l: h == 0),
    "hhl": ((1, 1, 0), (0, 0, 1), lambda h, k, l: h == k),
}
# Radii chosen so that no node of these cells lies on the sphere within rounding.
D_MINS = (1.01, 1.53, 2.07)
MONO_C = (10.2, 7.1, 8.3, 90.0, 104.5, 90.0)


def main():
    lines = ["# cctbx %s; regenerate with scripts/visualiser/make_visualiser_reference.py" % cctbx.__version__
             if hasattr(cctbx, "__version__") else
             "# cctbx; regenerate with scripts/visualiser/make_visualiser_reference.py"]
    for name, p in CELLS.items():
        uc = uctbx.unit_cell(p)
        g = uc.reciprocal_metrical_matrix()  # (a*a*, b*b*, c*c*, a*b*, a*c*, b*c*)
        lines.append("cell %s %s" % (name, " ".join("%.6f" % x for x in p)))
        lines.append("gstar %s %s" % (name, " ".join("%.10e" % x for x in g)))
    for name, p in CELLS.items():
        cs = crystal.symmetry(unit_cell=p, space_group_symbol="P1")
        for d_min in D_MINS:
            ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=True, d_min=d_min)
            idx = list(ms.indices())
            for lname, (u1, u2, cond) in LAYERS.items():
                n = sum(1 for (h, k, l) in idx if cond(h, k, l))
                lines.append("layer %s %s %.2f %d %d %d %d %d %d %d" % (name, lname, d_min, *u1, *u2, n))
    cs = crystal.symmetry(unit_cell=MONO_C, space_group_symbol="C 1 2/m 1")
    niggli = cs.primitive_setting().unit_cell().niggli_cell()
    lines.append("mono_c_cell %s" % " ".join("%.6f" % x for x in MONO_C))
    lines.append("mono_c_niggli %s" % " ".join("%.6f" % x for x in niggli.parameters()))
    group = lattice_symmetry.group(niggli, max_delta=3.0)
    number = sgtbx.space_group_info(group=group).type().number()
    bravais = bravais_types.bravais_lattice(number=number)
    lines.append("mono_c_bravais %s" % str(bravais))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
