#!/usr/bin/python3
"""Writes the cell-atom fixtures of the pair-distribution tests: one tvl file
per structure (cells_<name>.tvl) and cell_atoms_reference.tsv with every atom
of the unit cell as python3-cctbx expands it (expand_to_p1, site-symmetry
images merged), positions reduced to [0, 1).
The tvl occupancies are those of the library's structure files, the site
fraction times Mult/M (Mult from cctbx's site symmetry, M the order of the
group with its centring), with an atom that fills its site first: the reader
scales every occupancy so that the first atom fills its site.
Run: /usr/bin/python3 scripts/pair_distribution/make_cell_atoms_reference.py
"""
import os
import sys

from cctbx import crystal, xray
from cctbx.array_family import flex
import subprocess
from tvl_sites import tvl_occupancy, tvl_order

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pair_distribution", "tests", "data",
                   "pair_distribution")

# name, cell, tvl space-group symbol, cctbx symbol, atoms (label, type, x, y, z, occ)
STRUCTURES = [
    ("p1", (4.1, 5.2, 6.3, 81.0, 95.0, 102.0), "P 1", "P 1",
     [("C1", "C", 0.1, 0.2, 0.3, 1.0), ("O1", "O", 0.6, 0.7, 0.8, 1.0)]),
    ("p21c", (5.1, 6.2, 7.3, 90, 101.5, 90), "P 1 21/c 1", "P 1 21/c 1",
     [("Fe1", "Fe", 0.12, 0.23, 0.34, 1.0), ("O1", "O", 0.0, 0.0, 0.0, 1.0), ("O2", "O", 0.5, 0.0, 0.5, 1.0)]),
    ("c2c", (9.7, 8.9, 5.2, 90, 105.6, 90), "C 1 2/c 1", "C 1 2/c 1",
     [("Si1", "Si", 0.0, 0.31, 0.25, 1.0), ("O1", "O", 0.11, 0.09, 0.14, 1.0)]),
    ("pnma", (5.5, 7.7, 5.4, 90, 90, 90), "P n m a", "P n m a",
     [("Ca1", "Ca", 0.03, 0.25, 0.99, 1.0), ("Ti1", "Ti", 0.0, 0.0, 0.5, 1.0), ("O1", "O", 0.29, 0.04, 0.71, 1.0)]),
    ("r3m", (2.88, 2.88, 14.2, 90, 90, 120), "R -3 m", "R -3 m :H",
     [("Li1", "Li", 0.0, 0.0, 0.5, 1.0), ("Co1", "Co", 0.0, 0.0, 0.0, 1.0), ("O1", "O", 0.0, 0.0, 0.26, 1.0)]),
    ("p63mmc", (3.21, 3.21, 5.21, 90, 90, 120), "P 63/m m c", "P 63/m m c",
     [("Mg1", "Mg", 0.3333333, 0.6666667, 0.25, 1.0)]),
    ("fm3m", (4.05, 4.05, 4.05, 90, 90, 90), "F m -3 m", "F m -3 m",
     [("Al1", "Al", 0.0, 0.0, 0.0, 1.0), ("H1", "H", 0.3, 0.3, 0.3, 1.0)]),
    ("ia3d", (12.0, 12.0, 12.0, 90, 90, 90), "I a -3 d", "I a -3 d",
     [("Al1", "Al", 0.0, 0.0, 0.0, 1.0), ("O1", "O", 0.03, 0.05, 0.65, 1.0)]),
    ("partial", (7.1, 7.1, 7.1, 90, 90, 90), "P m -3 m", "P m -3 m",
     [("Sr1", "Sr", 0.0, 0.0, 0.0, 0.5), ("Ti1", "Ti", 0.5, 0.5, 0.5, 1.0), ("O1", "O", 0.0, 0.5, 0.5, 1.0)]),
    ("aniso", (4.6, 4.6, 2.96, 90, 90, 90), "P 42/m n m", "P 42/m n m",
     [("Ti1", "Ti", 0.0, 0.0, 0.0, 1.0), ("O1", "O", 0.305, 0.305, 0.0, 1.0)]),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"], capture_output=True,
                             text=True).stdout
    rows = ["# python3-cctbx %s expand_to_p1: structure, label, x, y, z of every cell atom" % version]
    for name, cell, tvl_symbol, cctbx_symbol, atoms in STRUCTURES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
        sites = cs.special_position_settings(min_distance_sym_equiv=0.01)
        order = cs.space_group().order_z()
        with open(os.path.join(OUT, "cells_%s.tvl" % name), "w") as f:
            f.write("TITLE %s\n" % name)
            f.write("Cell %s\n" % " ".join("%.4f" % v for v in cell))
            f.write("Spgr %s\n" % tvl_symbol)
            for lab, typ, x, y, z, occ in tvl_order(atoms, lambda a: a[5]):
                mult = sites.site_symmetry((x, y, z)).multiplicity()
                f.write("Atom %s %s %.7f %.7f %.7f 0.5 %s\n" %
                        (lab, typ.upper(), x, y, z, tvl_occupancy(occ, mult, order, 3)))
                if name == "aniso":
                    f.write("U_ij 0.010 0.020 0.030 0.004 0.005 0.006\n" if lab == "O1" else
                            "U_ij 0.010 0.010 0.020 0.001 0.000 0.000\n")
        scatterers = flex.xray_scatterer()
        for lab, typ, x, y, z, occ in atoms:
            scatterers.append(xray.scatterer(label=lab, site=(x, y, z), occupancy=occ, scattering_type=typ))
        xs = xray.structure(crystal.special_position_settings(cs, min_distance_sym_equiv=0.01), scatterers)
        p1 = xs.expand_to_p1(sites_mod_positive=True)
        for sc in p1.scatterers():
            rows.append("%s\t%s\t%.6f\t%.6f\t%.6f" % ((name, sc.label) + tuple(v % 1.0 for v in sc.site)))
    with open(os.path.join(OUT, "cell_atoms_reference.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
