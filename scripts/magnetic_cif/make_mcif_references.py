#!/usr/bin/python3
"""Reference fixtures of Mordanic's magnetic CIF reader, generated once.

For a fixed selection of magnetic space groups of all four types, the
operators come from spglib's magnetic database (rotations, translations and
time reversals); each group is written as a magnetic CIF file with its
operators shuffled (the identity kept first), alternately in the older
(_magnetic_space_group_symop_*) and the newer (_space_group_symop.magn_*)
item names, with a cell whose metric every rotation keeps, a few atoms with
occupancy 1 and one moment. The reference file lists per group its
operators (R, t modulo 1, time reversal), whether -1 occurs only primed,
and per atom the orbit size counted with gemmi's operators.

Also writes the shipped example examples/magnetic_cif/mno2.mcif and its
copy among the test data.

Usage: scripts/magnetic_cif/make_mcif_references.py  (from the repository root)
Writes: tools/magnetic_cif/tests/data/magnetic_cif/spglib/*.mcif,
        tools/magnetic_cif/tests/data/magnetic_cif/spglib/references.txt,
        tools/magnetic_cif/tests/data/magnetic_cif/mno2.mcif,
        examples/magnetic_cif/mno2.mcif
"""
import fractions
import os
import random

import gemmi
import numpy as np
import spglib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "tools", "magnetic_cif", "tests", "data", "magnetic_cif")
OUT = os.path.join(DATA, "spglib")


def frac(x):
    f = fractions.Fraction(float(x)).limit_denominator(24)
    return f


def term(coeffs, letters):
    s = ""
    for c, l in zip(coeffs, letters):
        c = int(round(c))
        if c == 0:
            continue
        if c == 1:
            s += ("+" if s else "") + l
        elif c == -1:
            s += "-" + l
        else:
            s += ("+" if (s and c > 0) else "") + str(c) + l
    return s if s else "0"


def op_text(r, t, letters=("x", "y", "z")):
    parts = []
    for i in range(3):
        s = term(r[i], letters)
        f = frac(t[i] % 1.0)
        if f != 0:
            s += "+" + str(f.numerator) + "/" + str(f.denominator)
        parts.append(s)
    return ",".join(parts)


def invariant_metric(rotations):
    g0 = np.array([[25.0, 3.1, 1.7], [3.1, 36.0, 2.3], [1.7, 2.3, 49.0]])
    g = np.zeros((3, 3))
    for r in rotations:
        g += r.T @ g0 @ r
    return g / len(rotations)


def cell_of(g):
    a, b, c = np.sqrt(np.diag(g))
    al = np.degrees(np.arccos(g[1, 2] / (b * c)))
    be = np.degrees(np.arccos(g[0, 2] / (a * c)))
    ga = np.degrees(np.arccos(g[0, 1] / (a * b)))
    return a, b, c, al, be, ga


def orbit_size(ops, x):
    pts = []
    for op in ops:
        y = np.array(op.apply_to_xyz(list(x))) % 1.0
        if not any(np.allclose(((y - p + 0.5) % 1.0) - 0.5, 0, atol=1e-4) for p in pts):
            pts.append(y)
    return len(pts)


def write_mcif(path, title, cell, ops, atoms, moments, newer, bns="", std_setting=True, kvec=None):
    with open(path, "w") as f:
        f.write("# %s\n" % title)
        f.write("data_%s\n\n" % os.path.splitext(os.path.basename(path))[0])
        if bns:
            f.write("_space_group.magn_number_BNS  %s\n" % bns)
        f.write("_magnetic_space_group_standard_setting  '%s'\n" % ("yes" if std_setting else "no"))
        names = ["a", "b", "c", "alpha", "beta", "gamma"]
        for n, v in zip(names, cell):
            item = "_cell_length_" if n in "abc" else "_cell_angle_"
            f.write("%s%s  %.5f\n" % (item, n, v))
        f.write("\n")
        if kvec is not None:
            f.write("loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n")
            f.write("k1 '%s'\n\n" % kvec)
        if newer:
            f.write("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
                    "_space_group_symop.magn_operation_mxmymz\n")
            for k, (r, t, tr, m) in enumerate(ops):
                f.write("%d %s,%s %s\n" % (k + 1, op_text(r, t), "-1" if tr else "+1",
                                            op_text(m, (0, 0, 0), ("mx", "my", "mz"))))
        else:
            f.write("loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
                    "_magnetic_space_group_symop_operation_mxyz\n_magnetic_space_group_symop_operation_timereversal\n")
            for k, (r, t, tr, m) in enumerate(ops):
                f.write("%d %s %s %s\n" % (k + 1, op_text(r, t), op_text(m, (0, 0, 0), ("mx", "my", "mz")),
                                           "-1" if tr else "1"))
        f.write("\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                "_atom_site_fract_z\n_atom_site_occupancy\n")
        for lab, typ, x in atoms:
            f.write("%s %s %.5f %.5f %.5f 1.0\n" % (lab, typ, x[0], x[1], x[2]))
        f.write("\nloop_\n_magnetic_atom_site_moment_label\n_magnetic_atom_site_moment_crystalaxis_x\n"
                "_magnetic_atom_site_moment_crystalaxis_y\n_magnetic_atom_site_moment_crystalaxis_z\n")
        for lab, m in moments:
            f.write("%s %.3f %.3f %.3f\n" % (lab, m[0], m[1], m[2]))
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(112)
    by_type = {1: [], 2: [], 3: [], 4: []}
    for uni in range(1, 1652):
        by_type[spglib.get_magnetic_spacegroup_type(uni)["type"]].append(uni)
    chosen = []
    for typ in (1, 2, 3, 4):
        chosen += sorted(rng.sample(by_type[typ], 20))
    # Centred, hexagonal and cubic groups besides the random ones.
    for bns in ("12.58", "63.457", "139.536", "194.270", "225.116", "166.101"):
        for uni in range(1, 1652):
            if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] == bns:
                chosen.append(uni)
                break
    refs = ["# file uni type primed_centre_only multiplicity; then per operator r11..r33 t1 t2 t3 tr;"
            " then natoms and per atom label mult"]
    general = (0.1234, 0.3456, 0.2789)
    for n, uni in enumerate(chosen):
        info = spglib.get_magnetic_spacegroup_type(uni)
        d = spglib.get_magnetic_symmetry_from_database(uni)
        rots = [np.array(r, dtype=int) for r in d["rotations"]]
        trans = [np.array(t, dtype=float) % 1.0 for t in d["translations"]]
        trs = [bool(x) for x in d["time_reversals"]]
        ops = []
        for r, t, tr in zip(rots, trans, trs):
            m = (-1 if tr else 1) * int(round(np.linalg.det(r))) * r
            ops.append((r, t, tr, m))
        ident = [k for k, o in enumerate(ops) if (o[0] == np.eye(3, dtype=int)).all() and not o[2]
                 and np.allclose(o[1], 0)]
        first = ops.pop(ident[0])
        rng.shuffle(ops)
        ops = [first] + ops
        inv = [o for o in ops if (o[0] == -np.eye(3, dtype=int)).all()]
        primed_only = bool(inv) and all(o[2] for o in inv)
        cell = cell_of(invariant_metric(rots))
        gops = [gemmi.Op(op_text(o[0], o[1])) for o in ops]
        atoms = [("Fe1", "Fe3+", general), ("O1", "O2-", (0.0, 0.0, 0.0)), ("O2", "O2-", (0.5, 0.0, 0.25))]
        name = "g%04d.mcif" % uni
        write_mcif(os.path.join(OUT, name), "group %s (BNS %s), operators from spglib" % (uni, info["bns_number"]),
                   cell, ops, atoms, [("Fe1", (1.5, -0.5, 2.0))], newer=(n % 2 == 0), bns=info["bns_number"])
        refs.append("%s %d %d %d %d" % (name, uni, info["type"], int(primed_only), len(ops)))
        for r, t, tr, m in ops:
            refs.append(" ".join(str(int(v)) for v in r.flatten()) + " " +
                        " ".join("%.6f" % (v % 1.0) for v in t) + " " + ("-1" if tr else "1"))
        refs.append(str(len(atoms)))
        for lab, typ, x in atoms:
            refs.append("%s %d" % (lab, orbit_size(gops, x)))
    with open(os.path.join(OUT, "references.txt"), "w") as f:
        f.write("\n".join(refs) + "\n")

    # The example: a rutile-type manganese oxide in P4_2'/mnm' (BNS 136.499).
    for uni in range(1, 1652):
        if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] == "136.499":
            break
    d = spglib.get_magnetic_symmetry_from_database(uni)
    ops = []
    for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
        r = np.array(r, dtype=int)
        m = (-1 if tr else 1) * int(round(np.linalg.det(r))) * r
        ops.append((r, np.array(t) % 1.0, bool(tr), m))
    atoms = [("Mn1", "Mn4+", (0.0, 0.0, 0.0)), ("O1", "O2-", (0.30443, 0.30443, 0.0))]
    for path in (os.path.join(DATA, "mno2.mcif"), os.path.join(ROOT, "examples", "magnetic_cif", "mno2.mcif")):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_mcif(path, "MnO2, rutile type, moments along c (operators from spglib, BNS 136.499)",
                   (4.3983, 4.3983, 2.8730, 90.0, 90.0, 90.0), ops, atoms, [("Mn1", (0.0, 0.0, 2.5))], newer=True,
                   bns="136.499", kvec="0,0,0")


if __name__ == "__main__":
    main()
