#!/usr/bin/python3
"""References of the crystal structure factor with its Friedel pair
(refine/scattering tests), written into
refine/scattering/tests/data/scattering/sf_crystal_reference.tsv.

Each structure is a cctbx xray.structure with every atom on a general
position; the X-ray scattering types carry four-Gaussian coefficients and
f', f'' per scatterer, neutron types a constant length. cctbx's direct
summation over the full space group gives F(h) and F(-h). Anisotropic atoms
carry beta = adptbx.u_star_as_beta(u_star), written raw (as the refinement
uses them). Rows per reflection: h, k, l, s^2, F(h), F(-h), the Friedel
mean (|F(h)|^2 + |F(-h)|^2)/2 and the phase of F(h) in [0, 2 pi).
Run with /usr/bin/python3 (python3-cctbx 2022.9, Debian 12).
"""
import cmath
import math
import os
import random

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "refine", "scattering", "tests", "data", "scattering", "sf_crystal_reference.tsv")

# Four-Gaussian coefficients a1 b1 a2 b2 a3 b3 a4 b4 c (International Tables Vol. C, Table 6.1.1.4).
GAUSS = {
    "Fe": (11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369),
    "O": (3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508),
    "Si": (6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407),
    "Ba": (20.3361, 3.216, 19.297, 0.2756, 10.888, 20.2073, 2.6959, 167.202, 2.7731),
    "C": (2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156),
}
ZNUM = {"Fe": 26, "O": 8, "Si": 14, "Ba": 56, "C": 6}
ANOM = {"Fe": (-1.1336, 3.1974), "O": (0.0492, 0.0322), "Si": (0.2541, 0.3302), "Ba": (-0.3244, 8.4602),
        "C": (0.0181, 0.0091)}
NEUTRON = {"Fe": 0.945, "O": 0.5803, "Si": 0.41491, "Ba": 0.507, "C": 0.6646}

rng = random.Random(20261227)


def general_site(cs):
    # Well away from every special position (1 Angstrom from its images).
    while True:
        site = tuple(round(rng.uniform(0.02, 0.98), 4) for _ in range(3))
        if cs.special_position_settings(min_distance_sym_equiv=1.0).site_symmetry(site).is_point_group_1():
            return site


def u_cart():
    # A positive-definite U (Angstrom^2): diagonal 0.005..0.02, small off-diagonals.
    d = [rng.uniform(0.005, 0.02) for _ in range(3)]
    o = [rng.uniform(-0.002, 0.002) for _ in range(3)]
    return (d[0], d[1], d[2], o[0], o[1], o[2])


# name, group (cctbx symbol), library symbol, cell, radiation, atoms (label, species, biso, occ, aniso)
STRUCTURES = [
    ("p1_xray", "P 1", "P 1", (5.1, 6.2, 7.3, 81.0, 97.0, 103.0), "xray",
     [("Fe1", "Fe", 0.6, 1.0, False), ("O1", "O", 1.1, 0.7, True), ("Si1", "Si", 0.8, 1.0, False)]),
    ("p21c_xray", "P 1 21/c 1", "P 1 21/c 1", (6.1, 5.4, 9.2, 90, 106.0, 90), "xray",
     [("Fe1", "Fe", 0.0, 1.0, True), ("O1", "O", 0.7, 0.55, False), ("Si1", "Si", 0.0, 1.0, True)]),
    ("p212121_neutron", "P 21 21 21", "P 21 21 21", (5.6, 7.1, 8.3, 90, 90, 90), "neutron",
     [("Fe1", "Fe", 0.5, 1.0, True), ("O1", "O", 1.3, 0.8, False), ("O2", "O", 0.9, 1.0, True)]),
    ("p6122_xray", "P 61 2 2", "P 61 2 2", (6.3, 6.3, 14.1, 90, 90, 120), "xray",
     [("Ba1", "Ba", 0.4, 1.0, True), ("O1", "O", 0.9, 0.6, False)]),
    ("r3m_neutron", "R -3 m :H", "R -3 m", (5.2, 5.2, 17.3, 90, 90, 120), "neutron",
     [("Si1", "Si", 0.5, 1.0, True), ("O1", "O", 1.0, 0.9, False)]),
    ("i41amd_xray", "I 41/a m d :1", "I 41/a m d:1", (7.4, 7.4, 9.8, 90, 90, 90), "xray",
     [("Fe1", "Fe", 0.3, 0.85, True), ("O1", "O", 0.8, 1.0, False)]),
    ("fd3m_xray", "F d -3 m :1", "F d -3 m:1", (8.4, 8.4, 8.4, 90, 90, 90), "xray",
     [("Fe1", "Fe", 0.4, 1.0, True), ("O1", "O", 0.7, 0.5, True)]),
    ("fd3m_neutron", "F d -3 m :1", "F d -3 m:1", (8.4, 8.4, 8.4, 90, 90, 90), "neutron",
     [("Fe1", "Fe", 0.4, 1.0, True), ("O1", "O", 0.7, 0.5, False)]),
    # One species without anomalous terms: the electron test converts F by f_e/f_x.
    ("p21c_single_species", "P 1 21/c 1", "P 1 21/c 1", (6.1, 5.4, 9.2, 90, 106.0, 90), "xray0",
     [("C1", "C", 0.6, 1.0, False), ("C2", "C", 0.9, 0.75, False)]),
]
REFLECTIONS = [(1, 0, 0), (0, 1, 1), (1, 1, 1), (2, -1, 1), (1, 2, -3), (-3, 1, 2), (2, 2, 0), (3, 1, 4),
               (0, 4, 2), (4, -2, 3), (1, 3, 5), (5, 1, -2), (2, 2, 2), (4, 4, 0), (3, 3, 3), (6, -2, 4)]


def build(sg, cell, radiation, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    uc = cs.unit_cell()
    scatterers = flex.xray_scatterer()
    custom = {}
    rows = []
    for label, sp, biso, occ, aniso in atoms:
        site = general_site(cs)
        fp, fdp = ANOM[sp] if radiation == "xray" else (0.0, 0.0)
        sc = xray.scatterer(label=label, site=site, occupancy=occ, scattering_type=sp, fp=fp, fdp=fdp)
        beta = (0.0,) * 6
        if aniso:
            ustar = adptbx.u_cart_as_u_star(uc, u_cart())
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
            sc.u_star = ustar
            beta = adptbx.u_star_as_beta(ustar)
            biso = 0.0
        else:
            sc.flags.set_use_u_iso(True)
            sc.flags.set_use_u_aniso(False)
            sc.u_iso = adptbx.b_as_u(biso)
        scatterers.append(sc)
        g = GAUSS[sp]
        if radiation == "neutron":
            custom[sp] = xray_scattering.gaussian(NEUTRON[sp])
            coef = [0.0] * 8 + [NEUTRON[sp], 0.0, 0.0, 0.0]
        else:
            custom[sp] = xray_scattering.gaussian([g[0], g[2], g[4], g[6]], [g[1], g[3], g[5], g[7]], g[8])
            coef = list(g) + [fp, fdp, ZNUM[sp]]
        rows.append((label, sp, site, biso, occ, beta, coef))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers,
                        non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    for i in range(len(rows)):
        assert xs.site_symmetry_table().get(i).is_point_group_1()
    xs.scattering_type_registry(custom_dict=custom)
    return xs, rows


def f_calc(xs, indices):
    ms = miller.set(crystal_symmetry=xs.crystal_symmetry(), indices=flex.miller_index(indices), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data())


with open(OUT, "w") as out:
    out.write("# Generated by scripts/scattering/sf_crystal_reference.py with python3-cctbx 2022.9 (Debian 12).\n")
    out.write("# F(h), F(-h) from cctbx direct summation over the full group; betas raw (adptbx.u_star_as_beta).\n")
    out.write("# structure name group cell(6) radiation | atom label species x y z biso occ beta(6) a1..c f' f'' Z\n")
    out.write("# refl h k l s2 ReF(h) ImF(h) ReF(-h) ImF(-h) mean phase\n")
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 27)) + "\n")
    for name, sg, lib_sg, cell, radiation, atoms in STRUCTURES:
        xs, rows = build(sg, cell, radiation, atoms)
        out.write("structure\t%s\t%s\t%s\t%s\n" % (name, lib_sg, radiation, "\t".join("%.6f" % c for c in cell)))
        for label, sp, site, biso, occ, beta, coef in rows:
            out.write("atom\t%s\t%s\t%s\n" % (label, sp, "\t".join("%.9g" % v for v in [*site, biso, occ, *beta, *coef])))
        fplus = f_calc(xs, REFLECTIONS)
        fminus = f_calc(xs, [(-h, -k, -l) for h, k, l in REFLECTIONS])
        uc = xs.unit_cell()
        for hkl, fp_, fm_ in zip(REFLECTIONS, fplus, fminus):
            s2 = 0.25 / uc.d(hkl) ** 2
            phase = cmath.phase(fp_) % (2 * math.pi) if abs(fp_) > 1e-6 else 0.0
            out.write("refl\t%d\t%d\t%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n" % (
                *hkl, s2, fp_.real, fp_.imag, fm_.real, fm_.imag, 0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2), phase))
