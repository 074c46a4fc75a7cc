#!/usr/bin/python3
"""Reference bond-valence sums for the tests of Calc_BVS.

For each structure below this writes the library's structure file
(library/bond_valence/tests/data/bond_valence/<name>.tvl) and one fixture row
per asymmetric-unit atom into bv_sums_reference.tsv beside them: the sum of
pymatgen's calculate_bv_sum (calculate_bv_sum_unordered for a partly occupied
structure, divided by the central site's occupancy, as the library's sum does
not weight by it) and, with numpy over the same neighbour lists, the number of
contacts, the occupation sum, the mean distance and the distortion
1e4 * sum (d - <d>)^2 / (n <d>^2).

The neighbour lists are pymatgen's get_all_neighbors within dmax, kept where the
library keeps a contact: unlike charge signs and d <= (r_a + r_b) * 1.2 with the
radii of the row (the test gives the configuration the same radii). No
distance may lie within 0.02 A of a cut-off, so single-precision geometry
cannot move a contact across it. The pair lines carry pymatgen's own R0
(O'Keeffe & Brese element parameters, b = 0.31).

Run with the Debian packages: /usr/bin/python3 scripts/bond_valence/bv_sums_reference.py
"""

import importlib.metadata
import math
import os
import sys

import numpy as np
from pymatgen.analysis.bond_valence import (BV_PARAMS, calculate_bv_sum,
                                            calculate_bv_sum_unordered)
from pymatgen.core import Element, Lattice, Structure
from pymatgen.symmetry.groups import SpaceGroup

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "library", "bond_valence", "tests", "data", "bond_valence")
FACTOR = 1.2
GAP = 0.02
DMAX = 4.0

# name, our symbol, pymatgen symbol, cell, atoms (label, element, charge,
# x, y, z, occupancy), radii by species label, multiplicities (Mult/M of the
# tvl occupancy column for partly occupied sites).
STRUCTURES = [
    ("corundum", "R -3 c", "R-3c", (4.7602, 4.7602, 12.9933, 90, 90, 120),
     [("Al1", "Al", 3, 0.0, 0.0, 0.35216, 1.0), ("O1", "O", -2, 0.30624, 0.0, 0.25, 1.0)],
     {"AL+3": 0.535, "O-2 ": 1.40}),
    ("quartz", "P 31 2 1", "P3_121", (4.9134, 4.9134, 5.4052, 90, 90, 120),
     [("Si1", "Si", 4, 0.4697, 0.0, 1 / 3, 1.0), ("O1", "O", -2, 0.4135, 0.2669, 1 / 3 - 0.1191, 1.0)],
     {"SI+4": 0.26, "O-2 ": 1.40}),
    ("baddeleyite", "P 1 21/c 1", "P2_1/c", (5.1505, 5.2116, 5.3173, 90, 99.23, 90),
     [("Zr1", "Zr", 4, 0.2754, 0.0395, 0.2083, 1.0), ("O1", "O", -2, 0.0700, 0.3317, 0.3447, 1.0),
      ("O2", "O", -2, 0.4496, 0.7569, 0.4792, 1.0)],
     {"ZR+4": 0.78, "O-2 ": 1.40}),
    ("zincite", "P 63 m c", "P6_3mc", (3.2498, 3.2498, 5.2066, 90, 90, 120),
     [("Zn1", "Zn", 2, 1 / 3, 2 / 3, 0.0, 1.0), ("O1", "O", -2, 1 / 3, 2 / 3, 0.3819, 1.0)],
     {"ZN+2": 0.60, "O-2 ": 1.40}),
    ("sr2cuo2cl2", "I 4/m m m", "I4/mmm", (3.9716, 3.9716, 15.6126, 90, 90, 90),
     [("Sr1", "Sr", 2, 0.0, 0.0, 0.3939, 1.0), ("Cu1", "Cu", 2, 0.0, 0.0, 0.0, 1.0),
      ("O1", "O", -2, 0.0, 0.5, 0.0, 1.0), ("Cl1", "Cl", -1, 0.0, 0.0, 0.1838, 1.0)],
     {"CU+2": 0.80, "SR+2": 1.26, "CL-1": 1.67, "O-2 ": 1.40}),
    ("srtio3", "P m -3 m", "Pm-3m", (3.905, 3.905, 3.905, 90, 90, 90),
     [("Sr1", "Sr", 2, 0.0, 0.0, 0.0, 1.0), ("Ti1", "Ti", 4, 0.5, 0.5, 0.5, 1.0),
      ("O1", "O", -2, 0.5, 0.5, 0.0, 1.0)],
     {"SR+2": 1.44, "TI+4": 0.605, "O-2 ": 1.40}),
    ("forsterite", "P n m a", "Pnma", (10.19, 5.978, 4.756, 90, 90, 90),
     [("Mg1", "Mg", 2, 0.0, 0.0, 0.0, 1.0), ("Mg2", "Mg", 2, 0.2774, 0.25, 0.9915, 1.0),
      ("Si1", "Si", 4, 0.0940, 0.25, 0.4265, 1.0), ("O1", "O", -2, 0.0917, 0.25, 0.7661, 1.0),
      ("O2", "O", -2, 0.4474, 0.25, 0.2202, 1.0), ("O3", "O", -2, 0.1628, 0.0331, 0.2777, 1.0)],
     {"MG+2": 0.72, "SI+4": 0.26, "O-2 ": 1.40}),
    ("cassiterite_partial", "P 42/m n m", "P4_2/mnm", (4.7374, 4.7374, 3.1864, 90, 90, 90),
     [("Sn1", "Sn", 4, 0.0, 0.0, 0.0, 0.98), ("O1", "O", -2, 0.3056, 0.3056, 0.0, 0.97)],
     {"SN+4": 0.69, "O-2 ": 1.40}),
]


def label_of(el, q):
    text = f"{el.upper()}{'+' if q > 0 else '-'}{abs(q)}"
    return text.ljust(4)


def pymatgen_r0(el1, el2):
    """R0 of the pair as calculate_bv_sum forms it."""
    e1, e2 = Element(el1), Element(el2)
    r1, r2 = BV_PARAMS[e1]["r"], BV_PARAMS[e2]["r"]
    c1, c2 = BV_PARAMS[e1]["c"], BV_PARAMS[e2]["c"]
    return r1 + r2 - r1 * r2 * (math.sqrt(c1) - math.sqrt(c2)) ** 2 / (c1 * r1 + c2 * r2)


def main():
    rows = []
    for name, our_sg, pm_sg, cell, atoms, radii in STRUCTURES:
        # pymatgen takes the exact fractions (it would split a site such as z = 0.333333 of
        # P 31 2 1 into two); the structure file holds six decimals, which moves a
        # distance by less than 1e-5 A.
        lattice = Lattice.from_parameters(*cell)
        partial = any(a[6] < 1.0 for a in atoms)
        species = [{a[1]: a[6]} if partial else a[1] for a in atoms]
        st = Structure.from_spacegroup(pm_sg, lattice, species, [a[3:6] for a in atoms])
        charge = {a[1]: a[2] for a in atoms}
        neighbours = st.get_all_neighbors(DMAX)
        # from_spacegroup lists the images of each atom in input order; the
        # atom's own image is the one at its input position.
        counts, site_of, idx = {}, {}, 0
        for a, sp in zip(atoms, species):
            n = len(Structure.from_spacegroup(pm_sg, lattice, [sp], [a[3:6]]))
            for j in range(idx, idx + n):
                f = st[j].frac_coords - np.array(a[3:6])
                if np.allclose(f - np.round(f), 0, atol=1e-5):
                    site_of[a[0]] = j
            assert a[0] in site_of, (name, a[0])
            counts[a[0]] = n
            idx += n
        assert idx == len(st), (name, idx, len(st))
        group_order = len(SpaceGroup(pm_sg).symmetry_ops)

        pairs = []
        for a in atoms:
            if a[2] > 0:
                for b in atoms:
                    if b[2] < 0:
                        line = f"{label_of(a[1], a[2]).strip()} {label_of(b[1], b[2]).strip()} " \
                               f"{pymatgen_r0(a[1], b[1]):.6f} 0.31"
                        if line not in pairs:
                            pairs.append(line)

        for a in atoms:
            i = site_of[a[0]]
            site = st[i]
            ra = radii[label_of(a[1], a[2])]
            kept = []
            for nn in neighbours[i]:
                el = list(nn.species.keys())[0].symbol
                q = charge[el]
                if (q < 0) == (a[2] < 0):
                    continue
                cut = (ra + radii[label_of(el, q)]) * FACTOR
                assert abs(nn.nn_distance - cut) > GAP, (name, a[0], nn.nn_distance, cut)
                if nn.nn_distance <= cut:
                    kept.append(nn)
            assert max((ra + r) * FACTOR for k, r in radii.items() if ("-" in k) != (a[2] < 0)) < DMAX - GAP
            if partial:
                bvs = abs(calculate_bv_sum_unordered(site, kept)) / a[6]
            else:
                bvs = abs(calculate_bv_sum(site, kept))
            d = np.array([nn.nn_distance for nn in kept])
            occ = np.array([list(nn.species.values())[0] for nn in kept])
            mean = d.mean()
            distortion = 1.0e4 * np.sum((d - mean) ** 2) / (len(d) * mean * mean)
            rows.append([name, f"{name}.tvl", f"{DMAX}",
                         ";".join(f"{k.strip()}={v}" for k, v in radii.items()), "|".join(pairs), a[0],
                         f"{bvs:.7f}", f"{len(d)}", f"{occ.sum():.6f}", f"{mean:.7f}", f"{distortion:.7f}"])

        with open(os.path.join(OUT, f"{name}.tvl"), "w") as f:
            f.write(f"Title {name}: reference structure of the bond-valence sum tests\n")
            f.write("Cell " + " ".join(f"{v:.4f}" for v in cell) + "\n")
            f.write(f"Spgr {our_sg}\n")
            for a in atoms:
                # Occupancy column: the site's share of the cell, occ * Mult / M
                # (0 = a full site, worked out by the reader).
                if a[6] < 1.0:
                    assert our_sg.startswith("P"), "occ * Mult / M needs the primitive order here"
                    occ_text = f"{a[6] * counts[a[0]] / group_order:.6f}"
                else:
                    occ_text = "0"
                f.write(f"Atom {a[0]:<5s} {label_of(a[1], a[2]).strip():<5s} {a[3]:.6f} {a[4]:.6f} {a[5]:.6f} 0.5 "
                        f"{occ_text}\n")

    header = ["structure", "file", "dmax", "radii", "pairs", "atom", "bvs", "n", "n_eff", "d_aver", "distortion"]
    with open(os.path.join(OUT, "bv_sums_reference.tsv"), "w") as f:
        f.write("# Bond-valence sums, contacts, mean distances and distortions of the atoms of the .tvl\n")
        f.write("# structures beside this file, from pymatgen's calculate_bv_sum (unordered form for a\n")
        f.write("# partly occupied structure, divided by the central occupancy) and numpy over the same\n")
        f.write("# neighbour lists; written by scripts/bond_valence/bv_sums_reference.py with\n")
        f.write(f"# pymatgen {importlib.metadata.version('pymatgen')}, numpy {np.__version__}.\n")
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    sys.exit(main())
