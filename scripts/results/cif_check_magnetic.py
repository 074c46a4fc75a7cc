#!/usr/bin/python3
"""Checks the committed magnetic-CIF (P1) fixtures of the results tests.

Each refine/results/tests/data/results/cif_magnetic_*.mcif must parse with
gemmi (cif.read_file) and pymatgen (CifParser(...).get_structures()); the
moments pymatgen reads (crystal-axis components, as written) must equal a
numpy expansion of the job that test_results_cif_magnetic.cpp builds: every
atom copied by the operators of the group, the centring and the lattice
translations L of the magnetic supercell, with the moment
Re(S) cos(2 pi k.L) of its own propagation vector, coinciding copies merged
(moments of lines on different vectors added). spglib then finds the
magnetic symmetry of the collinear antiferromagnet.

Run once: /usr/bin/python3 scripts/results/cif_check_magnetic.py
Written with python3-gemmi 0.5.7, python3-pymatgen 2022.11.7,
python3-spglib 2.0.2 and numpy 1.24.2 (Debian 12).
"""
import itertools
import os
import sys
import warnings

import gemmi
import numpy as np
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "refine", "results", "tests", "data", "results")
if len(sys.argv) > 1:
    DATA = sys.argv[1]


def expand(hm, atoms, mult):
    """atoms: (label, x, moment, k). Sites in the magnetic cell with moments."""
    sg = gemmi.SpaceGroup(hm)
    ops = list(sg.operations())
    out = []
    na, nb, nc = mult
    for label, x, m, k in atoms:
        for op in ops:
            y = np.array(op.apply_to_xyz(list(x)))
            for L in itertools.product(range(na), range(nb), range(nc)):
                p = (y + np.array(L)) / np.array(mult, dtype=float)
                p = p - np.floor(p)
                mom = np.array(m) * np.cos(2 * np.pi * np.dot(k, L))
                for q in out:
                    d = np.abs(q[1] - p)
                    d = np.minimum(d, 1 - d)
                    if d.sum() <= 1e-3:
                        if q[3] != tuple(k) and q[0] != label:
                            q[2] += mom
                        break
                else:
                    out.append([label, p, mom, tuple(k)])
    return out


CASES = {
    "g_type": ("P m -3 m", [("Mn1", (0, 0, 0), (0, 0, 3), (0.5, 0.5, 0.5)),
                            ("O1", (0.5, 0, 0), (0, 0, 0), (0.5, 0.5, 0.5))], (2, 2, 2)),
    "two_vectors": ("P 1", [("Co1", (0.1, 0.2, 0.3), (1, 0, 0), (0.5, 0, 0)),
                            ("Co2", (0.1, 0.2, 0.3), (0, 1, 0), (0, 0.5, 0))], (2, 2, 1)),
    "spherical": ("P 1", [("Fe1", (0, 0, 0), (0, 2, 0), (0, 0, 0))], (1, 1, 1)),
}


def main():
    from pymatgen.io.cif import CifParser
    lines = []
    for name, (hm, atoms, mult) in CASES.items():
        path = os.path.join(DATA, "cif_magnetic_%s.mcif" % name)
        doc = gemmi.cif.read_file(path)
        assert len(doc) == 1 and doc[0].name.startswith("mag"), path
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            st = CifParser(path).get_structures(primitive=False)[0]
        ref = expand(hm, atoms, mult)
        assert len(st) == len(ref), (name, len(st), len(ref))
        b = doc[0]
        mom = {r[0]: np.array([float(r[1]), float(r[2]), float(r[3])]) for r in b.find(
            ["_atom_site_moment_label", "_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_y",
             "_atom_site_moment_crystalaxis_z"])}
        for site in st:
            p = site.frac_coords % 1.0
            match = [r for r in ref if (np.minimum(np.abs(r[1] - p), 1 - np.abs(r[1] - p))).sum() <= 2e-4]
            assert len(match) == 1, (name, p)
            m = site.properties.get("magmom")
            got = np.array(m.moment if hasattr(m, "moment") else m, dtype=float)
            # pymatgen holds the moment in Cartesian components: for these
            # orthogonal cells the crystal-axis ones scaled by nothing.
            assert np.allclose(got, match[0][2], atol=2e-5), (name, got, match[0][2])
        assert len(mom) == len(ref)
        lines.append("%s: %d sites, moments equal the numpy expansion (pymatgen %d sites)" % (name, len(ref), len(st)))
        if name == "g_type":
            lat = st.lattice.matrix
            pos = [s.frac_coords for s in st]
            nums = [26 if s.specie.symbol == "Mn" else 8 for s in st]
            mags = [float(np.array(s.properties["magmom"].moment)[2]) for s in st]
            ds = spglib.get_magnetic_symmetry_dataset((lat, pos, nums, mags), symprec=1e-3)
            assert ds is not None
            lines.append("g_type: spglib magnetic group UNI %d, MSG type %d" % (ds["uni_number"], ds["msg_type"]))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
