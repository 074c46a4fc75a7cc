#!/usr/bin/python3
"""Orbit sizes of the magnetic-frame test sites (python3-gemmi).

For each group and site: the site multiplicity of gemmi (the full group with
its centring), the number of centring vectors, and the number of distinct
images (modulo whole translations) under the group's operators without the
centring translations (gemmi's sym_ops), which is what a frame lists.
Prints the C++ initialisers of refine/search/tests/test_search_frames.cpp.
Run once: /usr/bin/python3 scripts/search/gen_frame_orbits.py
"""
import gemmi

print("// python3-gemmi", gemmi.__version__)
cases = [
    ("P 1 21/c 1", (6.1, 5.4, 9.2, 90, 106, 90), [(0.213, 0.147, 0.371), (0.0, 0.0, 0.0), (0.5, 0.0, 0.5)]),
    ("F m -3 m", (8.0, 8.0, 8.0, 90, 90, 90), [(0.0, 0.0, 0.0), (0.25, 0.25, 0.25), (0.07, 0.19, 0.33), (0.2, 0.2, 0.0),
                                              (0.3, 0.0, 0.0)]),
    ("R -3 m:H", (5.0, 5.0, 14.0, 90, 90, 120), [(0.0, 0.0, 0.0), (0.0, 0.0, 0.5), (0.13, 0.31, 0.07),
                                                 (0.0, 0.0, 0.3), (0.5, 0.0, 0.0)]),
]


def distinct(points):
    out = []
    for p in points:
        q = [c % 1.0 for c in p]
        q = [0.0 if abs(c - 1.0) < 1e-6 else c for c in q]
        if all(sum(min(abs(a - b), 1 - abs(a - b)) for a, b in zip(q, r)) > 3e-4 for r in out):
            out.append(q)
    return out


for hm, cell, sites in cases:
    sg = gemmi.SpaceGroup(hm)
    ops = sg.operations()
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = hm
    st.setup_cell_images()
    uc = st.cell
    order = len(list(ops))
    for s in sites:
        mult = order // (uc.is_special_position(gemmi.Position(uc.orthogonalize(gemmi.Fractional(*s))), 0.05) + 1)
        images = distinct([op.apply_to_xyz(list(s)) for op in ops.sym_ops])
        print('{"%s", {%s}, %d, %d, %d},' % (hm, ", ".join("%gf" % c for c in s), mult, len(ops.cen_ops), len(images)))
