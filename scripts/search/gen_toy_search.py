#!/usr/bin/python3
"""Fixture of the toy search: one heavy atom and a fixed light one in P2_1/c.

Writes refine/search/tests/data/search/toy_search.tsv: the cell and group,
per atom its label, species, x, y, z, Biso, occupancy and the it1992 X-ray
coefficients a1 b1 ... a4 b4 c (cctbx), the images of the heavy atom's site
under the group (sgtbx), and per reflection h k l and |F|^2 (cctbx direct
summation, d >= 1.3 A, the asymmetric unit of 2/m).
Run once: /usr/bin/python3 scripts/search/gen_toy_search.py
"""
import os
import subprocess
import cctbx
from cctbx import crystal, xray, miller, eltbx
from cctbx.eltbx import xray_scattering
import libtbx

cell = (6.1, 5.4, 9.2, 90.0, 106.0, 90.0)
cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/c 1")
atoms = [("Fe1", "Fe", (0.213, 0.147, 0.371), 0.8), ("O1", "O", (0.62, 0.41, 0.08), 1.2)]
scs = [xray.scatterer(label=l, site=s, b=b, scattering_type=t) for l, t, s, b in atoms]
from cctbx.array_family import flex
xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(scs))
xs.scattering_type_registry(table="it1992")
ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.3)
f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "search", "tests", "data", "search", "toy_search.tsv")
with open(out, "w") as o:
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "python3-cctbx"], capture_output=True,
                             text=True).stdout
    o.write("# toy search fixture: python3-cctbx %s, scripts/search/gen_toy_search.py\n" % version)
    o.write("kind\tvalues\n")
    o.write("cell\t" + "\t".join("%.4f" % v for v in cell) + "\tP 1 21/c 1\n")
    for l, t, s, b in atoms:
        g = xray_scattering.it1992(t).fetch()
        coef = []
        for a_, b_ in zip(g.array_of_a(), g.array_of_b()):
            coef += [a_, b_]
        coef.append(g.c())
        o.write("atom\t%s\t%s\t%.6f\t%.6f\t%.6f\t%.4f\t1.0\t%s\n" % (l, t, s[0], s[1], s[2], b, "\t".join("%.6f" % c for c in coef)))
    for op in cs.space_group().all_ops():
        x = op * atoms[0][2]
        o.write("image\t%.6f\t%.6f\t%.6f\t%s\n" % (x[0] % 1.0, x[1] % 1.0, x[2] % 1.0, op.as_xyz()))
    for h, v in zip(f.indices(), f.data()):
        o.write("refl\t%d\t%d\t%d\t%.6f\n" % (h[0], h[1], h[2], abs(v) ** 2))
print("written", out)
