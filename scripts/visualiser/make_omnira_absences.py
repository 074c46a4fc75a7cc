#!/usr/bin/python3
"""Reference of the absence rings of Omnira's plane view.

For each crystal (cell, space group, d_min) and each plane (view along a*,
b* or c* at a layer), the nodes of the plane are the in-plane index pairs
whose in-plane vector has d >= d_min; a node is marked absent when cctbx's
space-group is_sys_absent gives true for its indices with the layer index
put along the view axis.  Writes
visualiser/tests/data/omnira/absences_reference.txt, lines
  crystal axis layer h k l absent
(axis 1 a*, 2 b*, 3 c*; absent 0 or 1).  Run once; the tests read the file.
"""
import os

from cctbx import crystal

CRYSTALS = [
    # name, cell, symbol, d_min, planes (axis, layer)
    ("Fcubic", (4.0, 4.0, 4.0, 90, 90, 90), "F m -3 m", 0.95, [(3, 0), (3, 1), (3, 2)]),
    ("Icubic", (4.0, 4.0, 4.0, 90, 90, 90), "I m -3 m", 0.95, [(3, 0), (3, 1)]),
    ("P21c", (5.0, 6.0, 7.0, 90, 100, 90), "P 1 21/c 1", 1.2, [(2, 0), (2, 1), (3, 0)]),
    ("P63mmc", (3.0, 3.0, 5.0, 90, 90, 120), "P 63/m m c", 0.9, [(3, 0), (1, 0), (2, 0)]),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "visualiser", "tests", "data", "omnira", "absences_reference.txt")
    lines = ["# crystal axis layer h k l absent (cctbx is_sys_absent), written by "
             "scripts/visualiser/make_omnira_absences.py"]
    for name, cell, symbol, d_min, planes in CRYSTALS:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        uc = cs.unit_cell()
        sg = cs.space_group()
        lines.append("crystal %s %s %s %s" % (name, " ".join("%g" % v for v in cell), symbol.replace(" ", "_"), d_min))
        n = 40
        for axis, layer in planes:
            for i in range(-n, n + 1):
                for j in range(-n, n + 1):
                    if i == 0 and j == 0:
                        continue
                    h = [0, 0, 0]
                    # in-plane rows: view a*: (b*, c*); b*: (a*, c*); c*: (a*, b*)
                    others = [a for a in range(3) if a != axis - 1]
                    h[others[0]] = i
                    h[others[1]] = j
                    if uc.d(tuple(h)) < d_min:
                        continue
                    hl = list(h)
                    hl[axis - 1] = layer
                    absent = 1 if sg.is_sys_absent(tuple(hl)) else 0
                    lines.append("%s %d %d %d %d %d %d" % (name, axis, layer, hl[0], hl[1], hl[2], absent))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
