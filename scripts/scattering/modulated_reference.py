#!/usr/bin/python3
"""References of the modulated structure factor (refine/scattering tests),
written into refine/scattering/tests/data/scattering/modulated_reference.tsv.

Each structure is spelled out as its commensurate supercell in P 1: for
every atom i, reduced operator s (R, t) and cell n of the Na x Nb x Nc
supercell one scatterer at (R x_i + t + n + d)/N, d = sum over the atom's
waves of M u, u = (C cos(theta) + S sin(theta))/(a, b, c), theta = 2 pi (k.n
+ phi0 + phi_j), M and phi0 the deformation matrix and phase of the wave's
set for operator s (set 0: M = R, phi0 = 0); for a centric phase (code 2)
also the inversion image of each of those scatterers. An anisotropic atom's
image carries R beta R^T, over N_i N_j in the supercell. cctbx's direct
summation at the supercell indices H = h N gives F; the reference is
F / (Na Nb Nc z), the routine's normalisation, without centring multiplier.
Rows per reflection: h, k, l (basic-cell units), s^2, F(h), F(-h) and the
Friedel mean. Run with /usr/bin/python3 (python3-cctbx 2022.9, python3-numpy
1.24.2, Debian 12).
"""
import math
import os

import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "refine", "scattering", "tests", "data", "scattering", "modulated_reference.tsv")

GAUSS = {
    "Fe": (11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369),
    "O": (3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508),
    "Si": (6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407),
}
ZNUM = {"Fe": 26, "O": 8, "Si": 14}
ANOM = {"Fe": (-1.1336, 3.1974), "O": (0.0492, 0.0322), "Si": (0.2541, 0.3302)}
NEUTRON = {"Fe": 0.945, "O": 0.5803, "Si": 0.41491}

# Entries of the rotation table used here (new components in terms of the old).
ROT = {1: np.eye(3, dtype=int), 3: np.diag([-1, 1, -1])}

# name, library group symbol, reduced operators (R, t), centric code, radiation,
# cell, vectors, deformation sets per operator [(signed entry, phase), ...] for sets 1, 2,
# atoms: label, species, x, y, z, biso, occ, beta(6), waves [(C(3), S(3), phi, set, vector)].
STRUCTURES = [
    ("p21_acentric", "P 1 21 1",
     [(np.eye(3, dtype=int), (0.0, 0.0, 0.0)), (np.diag([-1, 1, -1]), (0.0, 0.5, 0.0))], 1, "xray",
     (5.3, 6.1, 7.4, 90.0, 101.0, 90.0), [(0.5, 0.0, 0.0), (0.0, 0.0, 1.0 / 3.0)],
     [[(1, 0.0), (1, 0.0)], [(3, 0.25), (-3, 0.0)]],
     [("Fe1", "Fe", 0.113, 0.271, 0.342, 0.45, 1.0, (0,) * 6,
       [((0.11, -0.05, 0.07), (0.03, 0.09, -0.04), 0.125, 1, 1),
        ((-0.06, 0.08, 0.02), (0.10, -0.02, 0.05), -0.2, 2, 2)]),
      ("O1", "O", 0.387, 0.054, 0.812, 0.0, 0.8, (0.0041, 0.0032, 0.0025, 0.0004, -0.0003, 0.0002),
       [((0.05, 0.12, -0.08), (-0.07, 0.02, 0.06), 0.31, 1, 2)]),
      ("Si1", "Si", 0.702, 0.633, 0.176, 0.6, 1.0, (0,) * 6, [])]),
    ("p1bar_centric", "P -1", [(np.eye(3, dtype=int), (0.0, 0.0, 0.0))], 2, "neutron",
     (4.9, 5.6, 6.3, 84.0, 96.0, 107.0), [(0.5, 0.0, 0.5), (0.0, 1.0 / 3.0, 0.0)],
     [[(1, 0.1), (1, 0.0)]],
     [("Fe1", "Fe", 0.181, 0.243, 0.377, 0.5, 1.0, (0,) * 6,
       [((0.09, -0.04, 0.06), (0.02, 0.07, -0.03), 0.05, 1, 1),
        ((0.04, 0.06, -0.05), (-0.08, 0.03, 0.02), 0.4, 0, 2)]),
      ("O1", "O", 0.424, 0.118, 0.731, 0.9, 0.75, (0,) * 6,
       [((-0.06, 0.10, 0.04), (0.05, -0.03, 0.08), -0.15, 2, 2)])]),
]

# Supercell indices H (h = H / N).
REFLECTIONS = {
    "p21_acentric": [(2, 0, 0), (0, 1, 3), (2, 1, 3), (4, -1, 6), (1, 0, 0), (3, 1, 1), (1, 1, 2), (-1, 2, 4),
                     (5, 0, -1), (2, 2, 1), (3, -2, 5), (0, 1, 2)],
    "p1bar_centric": [(2, 0, 0), (0, 3, 2), (2, 3, -2), (1, 0, 1), (1, 1, 1), (3, -1, 1), (0, 2, 0), (1, 4, -1),
                      (2, 1, 0), (-1, 2, 3), (4, 3, 2), (1, -5, 3)],
}


def set_matrix(R, sets, s, st):
    if st == 0:
        return np.array(R), 0.0
    entry, phase = sets[s][st - 1]
    return np.sign(entry) * ROT[abs(entry)], phase


def supercell_size(vectors):
    n = [1, 1, 1]
    for k in vectors:
        for c in range(3):
            d = 1
            while abs(d * k[c] - round(d * k[c])) > 1e-6:
                d += 1
            n[c] = n[c] * d // math.gcd(n[c], d)
    return n


def build(group_ops, cen, radiation, cell, vectors, sets, atoms):
    N = supercell_size(vectors)
    abc = np.array(cell[:3])
    sup = (cell[0] * N[0], cell[1] * N[1], cell[2] * N[2], cell[3], cell[4], cell[5])
    cs = crystal.symmetry(unit_cell=sup, space_group_symbol="P 1")
    scatterers = flex.xray_scatterer()
    custom = {}
    for label, sp, x, y, z, biso, occ, beta, waves in atoms:
        fp, fdp = ANOM[sp] if radiation == "xray" else (0.0, 0.0)
        if radiation == "neutron":
            custom[sp] = xray_scattering.gaussian(NEUTRON[sp])
        else:
            g = GAUSS[sp]
            custom[sp] = xray_scattering.gaussian([g[0], g[2], g[4], g[6]], [g[1], g[3], g[5], g[7]], g[8])
        b = np.array([[beta[0], beta[3], beta[4]], [beta[3], beta[1], beta[5]], [beta[4], beta[5], beta[2]]])
        for s, (R, t) in enumerate(group_ops):
            bs = R @ b @ R.T
            for na in range(N[0]):
                for nb in range(N[1]):
                    for nc in range(N[2]):
                        n = np.array([na, nb, nc], dtype=float)
                        d = np.zeros(3)
                        for C, S, phi, st, kv in waves:
                            M, phi0 = set_matrix(R, sets, s, st)
                            k = np.array(vectors[kv - 1])
                            th = 2 * math.pi * (k @ n + phi0 + phi)
                            u = (np.array(C) * math.cos(th) + np.array(S) * math.sin(th)) / abc
                            d += M @ u
                        r = R @ np.array([x, y, z]) + np.array(t) + n + d
                        images = [r, -r] if cen == 2 else [r]
                        for ri in images:
                            sc = xray.scatterer(label=label, site=tuple(ri / N), occupancy=occ, scattering_type=sp,
                                                fp=fp, fdp=fdp)
                            if any(beta):
                                bsup = tuple(bs[i, j] / (N[i] * N[j]) for i, j in
                                             ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)))
                                sc.flags.set_use_u_iso(False)
                                sc.flags.set_use_u_aniso(True)
                                sc.u_star = adptbx.beta_as_u_star(bsup)
                            else:
                                sc.flags.set_use_u_iso(True)
                                sc.flags.set_use_u_aniso(False)
                                sc.u_iso = adptbx.b_as_u(biso)
                            scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers,
                        non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    xs.scattering_type_registry(custom_dict=custom)
    return xs, N


def f_calc(xs, indices):
    ms = miller.set(crystal_symmetry=xs.crystal_symmetry(), indices=flex.miller_index(indices), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data())


with open(OUT, "w") as out:
    out.write("# Generated by scripts/scattering/modulated_reference.py with python3-cctbx 2022.9 and\n")
    out.write("# python3-numpy 1.24.2 (Debian 12): cctbx direct summation over the explicit supercell, over Na Nb Nc z.\n")
    out.write("# structure name group cen radiation a b c alpha beta gamma | vector kx ky kz |\n")
    out.write("# set operator set entry phase | atom label species x y z biso occ beta(6) a1..c f' f'' Z |\n")
    out.write("# wave C(3) S(3) phi set vector | refl h k l s2 ReF(h) ImF(h) ReF(-h) ImF(-h) mean\n")
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 27)) + "\n")
    for name, lib, ops, cen, radiation, cell, vectors, sets, atoms in STRUCTURES:
        xs, N = build(ops, cen, radiation, cell, vectors, sets, atoms)
        out.write("structure\t%s\t%s\t%d\t%s\t%s\n" % (name, lib, cen, radiation, "\t".join("%.6f" % c for c in cell)))
        for k in vectors:
            out.write("vector\t%s\n" % "\t".join("%.9g" % c for c in k))
        for s, st in enumerate(sets):
            for j, (entry, phase) in enumerate(st):
                out.write("set\t%d\t%d\t%d\t%.9g\n" % (s + 1, j + 1, entry, phase))
        for label, sp, x, y, z, biso, occ, beta, waves in atoms:
            if radiation == "neutron":
                coef = [0.0] * 8 + [NEUTRON[sp], 0.0, 0.0, 0.0]
            else:
                coef = list(GAUSS[sp]) + [ANOM[sp][0], ANOM[sp][1], ZNUM[sp]]
            out.write("atom\t%s\t%s\t%s\n" % (label, sp, "\t".join("%.9g" % v for v in [x, y, z, biso, occ, *beta, *coef])))
            for C, S, phi, st, kv in waves:
                out.write("wave\t%s\t%d\t%d\n" % ("\t".join("%.9g" % v for v in [*C, *S, phi]), st, kv))
        H = REFLECTIONS[name]
        fplus = f_calc(xs, H)
        fminus = f_calc(xs, [(-a, -b, -c) for a, b, c in H])
        z = 2 if cen == 2 else 1
        scale = 1.0 / (N[0] * N[1] * N[2] * z)
        for hk, fp_, fm_ in zip(H, fplus, fminus):
            s2 = 0.25 / xs.unit_cell().d(hk) ** 2
            fp_ *= scale
            fm_ *= scale
            h = [hk[c] / N[c] for c in range(3)]
            out.write("refl\t%s\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n" % (
                "\t".join("%.10g" % v for v in h), s2, fp_.real, fp_.imag, fm_.real, fm_.imag,
                0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2)))
