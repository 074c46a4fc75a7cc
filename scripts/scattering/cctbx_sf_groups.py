#!/usr/bin/python3
"""cctbx references of the crystal structure factor over space groups of
every crystal system and centring, settings and special positions
(refine/scattering tests), written into
refine/scattering/tests/data/scattering/cctbx_sf_groups.tsv.

Each structure is a cctbx xray.structure; atoms sit on general and special
positions given by their coordinates (cctbx finds the site symmetry), with
partial chemical occupancies, isotropic B or anisotropic U (symmetrised by
the site symmetry). The occupancy written is the refinement's: the chemical
occupancy times the site multiplicity over the general multiplicity (cctbx
weighs each scatterer the same way). Betas are written raw
(adptbx.u_star_as_beta). X-ray types carry four-Gaussian coefficients and
f', f''; neutron types a constant length. F(h) and F(-h) by cctbx's direct
summation over the full group. Rows as in sf_crystal_reference.tsv (see
scripts/scattering/sf_crystal_reference.py); reflections absent by the
lattice or by screw axes and glides are kept (F = 0).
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
OUT = os.path.join(ROOT, "refine", "scattering", "tests", "data", "scattering", "cctbx_sf_groups.tsv")

# Four-Gaussian coefficients a1 b1 a2 b2 a3 b3 a4 b4 c (International Tables Vol. C, Table 6.1.1.4).
GAUSS = {
    "Fe": (11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369),
    "O": (3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508),
    "Si": (6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407),
    "Ba": (20.3361, 3.216, 19.297, 0.2756, 10.888, 20.2073, 2.6959, 167.202, 2.7731),
    "Na": (4.7626, 3.285, 3.1736, 8.8422, 1.2674, 0.3136, 1.1128, 129.424, 0.676),
    "Cl": (11.4604, 0.0104, 7.1964, 1.1662, 6.2556, 18.5194, 1.6455, 47.7784, -9.5574),
}
ZNUM = {"Fe": 26, "O": 8, "Si": 14, "Ba": 56, "Na": 11, "Cl": 17}
ANOM = {"Fe": (-1.1336, 3.1974), "O": (0.0492, 0.0322), "Si": (0.2541, 0.3302), "Ba": (-0.3244, 8.4602),
        "Na": (0.1353, 0.1239), "Cl": (0.3639, 0.7018)}
NEUTRON = {"Fe": 0.945, "O": 0.5803, "Si": 0.41491, "Ba": 0.507, "Na": 0.363, "Cl": 0.95770}

rng = random.Random(20261231)


def u_cart():
    # A positive-definite U (Angstrom^2): diagonal 0.006..0.02, small off-diagonals.
    d = [rng.uniform(0.006, 0.02) for _ in range(3)]
    o = [rng.uniform(-0.002, 0.002) for _ in range(3)]
    return (d[0], d[1], d[2], o[0], o[1], o[2])


G = None  # a general position, drawn per atom
# name, cctbx symbol, library symbol, cell, radiation,
# atoms (label, species, site or G, chemical occupancy, biso or None for anisotropic)
STRUCTURES = [
    ("p312_xray", "P 3 1 2", "P 3 1 2", (5.3, 5.3, 6.1, 90, 90, 120), "xray",
     [("Fe1", "Fe", (1 / 3, 2 / 3, 0.17), 1.0, None), ("O1", "O", G, 0.8, 0.9),
      ("Si1", "Si", (0.31, 0.62, 0.5), 1.0, 0.5)]),
    ("p321_xray", "P 3 2 1", "P 3 2 1", (5.3, 5.3, 6.1, 90, 90, 120), "xray",
     [("Fe1", "Fe", (0.27, 0.0, 0.0), 1.0, None), ("O1", "O", G, 0.8, 0.9),
      ("Si1", "Si", (1 / 3, 2 / 3, 0.21), 1.0, 0.5)]),
    ("p3121_neutron", "P 31 2 1", "P 31 2 1", (4.9, 4.9, 5.4, 90, 90, 120), "neutron",
     [("Si1", "Si", (0.47, 0.0, 1 / 3), 1.0, None), ("O1", "O", G, 1.0, None)]),
    ("pnnn1_xray", "P n n n :1", "P n n n:1", (6.2, 7.1, 5.8, 90, 90, 90), "xray",
     [("Ba1", "Ba", (0.0, 0.0, 0.0), 1.0, 0.4), ("Fe1", "Fe", (0.25, 0.25, 0.61), 0.9, None),
      ("O1", "O", G, 1.0, 0.8)]),
    ("pnnn2_xray", "P n n n :2", "P n n n:2", (6.2, 7.1, 5.8, 90, 90, 90), "xray",
     [("Ba1", "Ba", (0.25, 0.25, 0.25), 1.0, 0.4), ("Fe1", "Fe", (0.0, 0.0, 0.61), 0.9, None),
      ("O1", "O", G, 1.0, 0.8)]),
    ("r3mr_neutron", "R -3 m :R", "R -3 m:R", (5.6, 5.6, 5.6, 57.0, 57.0, 57.0), "neutron",
     [("Fe1", "Fe", (0.0, 0.0, 0.0), 1.0, 0.3), ("O1", "O", (0.31, 0.31, 0.31), 1.0, None),
      ("Si1", "Si", (0.12, 0.12, 0.64), 0.7, 0.6)]),
    ("r3ch_xray", "R 3 c :H", "R 3 c", (5.1, 5.1, 13.8, 90, 90, 120), "xray",
     [("Fe1", "Fe", (0.0, 0.0, 0.22), 1.0, None), ("O1", "O", G, 0.9, 0.7)]),
    ("r3cr_xray", "R 3 c :R", "R 3 c:R", (5.5, 5.5, 5.5, 55.3, 55.3, 55.3), "xray",
     [("Fe1", "Fe", (0.22, 0.22, 0.22), 1.0, None), ("O1", "O", G, 0.9, 0.7)]),
    ("p1121b_xray", "P 1 1 21/b", "P 1 1 21/b", (5.2, 6.3, 7.4, 90, 90, 104.0), "xray",
     [("Fe1", "Fe", (0.0, 0.5, 0.5), 1.0, None), ("O1", "O", G, 0.6, 1.0), ("Si1", "Si", G, 1.0, None)]),
    ("c2c_xray", "C 1 2/c 1", "C 1 2/c 1", (9.1, 8.2, 6.3, 90, 107.0, 90), "xray",
     [("Fe1", "Fe", (0.0, 0.31, 0.25), 1.0, None), ("O1", "O", G, 0.75, 0.8),
      ("Si1", "Si", (0.25, 0.25, 0.0), 1.0, 0.5)]),
    ("a2n_xray", "A 1 2/n 1", "A 1 2/n 1", (8.7, 8.2, 6.6, 90, 118.0, 90), "xray",
     [("Fe1", "Fe", (0.25, 0.31, 0.0), 1.0, None), ("O1", "O", G, 0.75, 0.8)]),
    ("i2a_neutron", "I 1 2/a 1", "I 1 2/a 1", (6.3, 8.2, 8.4, 90, 96.0, 90), "neutron",
     [("Fe1", "Fe", (0.25, 0.12, 0.0), 1.0, None), ("O1", "O", G, 0.75, 0.8)]),
    ("cmcm_xray", "C m c m", "C m c m", (3.9, 10.2, 7.7, 90, 90, 90), "xray",
     [("Ba1", "Ba", (0.0, 0.37, 0.25), 1.0, None), ("O1", "O", (0.0, 0.12, 0.58), 1.0, 0.7),
      ("Si1", "Si", (0.29, 0.0, 0.0), 0.5, 0.4)]),
    ("fdd2_xray", "F d d 2", "F d d 2", (8.2, 10.4, 5.9, 90, 90, 90), "xray",
     [("Fe1", "Fe", (0.0, 0.0, 0.13), 1.0, None), ("O1", "O", G, 1.0, 0.6)]),
    ("p43212_neutron", "P 43 21 2", "P 43 21 2", (4.97, 4.97, 6.92, 90, 90, 90), "neutron",
     [("Si1", "Si", (0.30, 0.30, 0.0), 1.0, None), ("O1", "O", G, 1.0, None)]),
    ("i41a1_xray", "I 41/a :1", "I 41/a:1", (5.2, 5.2, 11.4, 90, 90, 90), "xray",
     [("Ba1", "Ba", (0.0, 0.25, 0.625), 1.0, None), ("Fe1", "Fe", (0.0, 0.0, 0.0), 1.0, 0.4),
      ("O1", "O", G, 1.0, 0.6)]),
    ("i41a2_xray", "I 41/a :2", "I 41/a:2", (5.2, 5.2, 11.4, 90, 90, 90), "xray",
     [("Ba1", "Ba", (0.0, 0.25, 0.125), 1.0, None), ("Fe1", "Fe", (0.0, 0.25, 0.625), 1.0, 0.4),
      ("O1", "O", G, 1.0, 0.6)]),
    ("p63mmc_xray", "P 63/m m c", "P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), "xray",
     [("Fe1", "Fe", (1 / 3, 2 / 3, 0.25), 1.0, None), ("O1", "O", (1 / 3, 2 / 3, 0.62), 0.5, None),
      ("Si1", "Si", (0.0, 0.0, 0.0), 1.0, 0.5)]),
    ("p6222_neutron", "P 62 2 2", "P 62 2 2", (5.0, 5.0, 5.5, 90, 90, 120), "neutron",
     [("Si1", "Si", (0.5, 0.0, 0.0), 1.0, None), ("O1", "O", (0.21, 0.42, 0.5), 1.0, None)]),
    ("fm3m_xray", "F m -3 m", "F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), "xray",
     [("Na1", "Na", (0.0, 0.0, 0.0), 1.0, 1.6), ("Cl1", "Cl", (0.5, 0.5, 0.5), 0.95, 1.2),
      ("O1", "O", (0.25, 0.25, 0.25), 0.1, None)]),
    ("ia3d_neutron", "I a -3 d", "I a -3 d", (11.5, 11.5, 11.5, 90, 90, 90), "neutron",
     [("Fe1", "Fe", (0.0, 0.0, 0.0), 1.0, None), ("Si1", "Si", (0.375, 0.0, 0.25), 1.0, None),
      ("O1", "O", G, 1.0, 0.5)]),
    ("pa3_xray", "P a -3", "P a -3", (5.4, 5.4, 5.4, 90, 90, 90), "xray",
     [("Fe1", "Fe", (0.0, 0.0, 0.0), 1.0, None), ("O1", "O", (0.39, 0.39, 0.39), 0.9, None)]),
]
REFLECTIONS = [(1, 0, 0), (0, 0, 1), (0, 0, 2), (0, 0, 3), (0, 1, 1), (1, 1, 0), (1, 1, 1), (2, -1, 1), (1, 2, -3),
               (-3, 1, 2), (2, 0, 0), (0, 2, 0), (2, 2, 0), (1, 0, 1), (0, 1, 2), (3, 1, 4), (0, 4, 2), (4, -2, 3),
               (1, 3, 5), (5, 1, -2), (2, 2, 2), (4, 4, 0), (3, 3, 3), (6, -2, 4), (2, 1, 0), (1, 2, 0), (-1, 2, 0),
               (3, 0, 1), (0, 3, 1), (1, 1, 3)]


def build(sg, cell, radiation, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    uc = cs.unit_cell()
    order = cs.space_group().order_z()
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    scatterers = flex.xray_scatterer()
    custom = {}
    rows = []
    for label, sp, site, occ, biso in atoms:
        if site is None:
            while True:
                site = tuple(round(rng.uniform(0.02, 0.98), 4) for _ in range(3))
                if cs.special_position_settings(min_distance_sym_equiv=1.0).site_symmetry(site).is_point_group_1():
                    break
        ss = sps.site_symmetry(site)
        site = ss.exact_site()
        fp, fdp = ANOM[sp] if radiation == "xray" else (0.0, 0.0)
        sc = xray.scatterer(label=label, site=site, occupancy=occ, scattering_type=sp, fp=fp, fdp=fdp)
        beta = (0.0,) * 6
        if biso is None:
            ustar = ss.average_u_star(adptbx.u_cart_as_u_star(uc, u_cart()))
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
        rows.append((label, sp, site, biso, occ * ss.multiplicity() / order, beta, coef))
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=custom)
    return xs, rows


def f_calc(xs, indices):
    ms = miller.set(crystal_symmetry=xs.crystal_symmetry(), indices=flex.miller_index(indices), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data())


with open(OUT, "w") as out:
    out.write("# Generated by scripts/scattering/cctbx_sf_groups.py with python3-cctbx 2022.9 (Debian 12).\n")
    out.write("# F(h), F(-h) from cctbx direct summation over the full group; betas raw (adptbx.u_star_as_beta);\n")
    out.write("# occupancy = chemical occupancy * site multiplicity / general multiplicity.\n")
    out.write("# structure name group radiation cell(6) | atom label species x y z biso occ beta(6) a1..c f' f'' Z\n")
    out.write("# refl h k l s2 ReF(h) ImF(h) ReF(-h) ImF(-h) mean phase\n")
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 26)) + "\n")
    for name, sg, lib_sg, cell, radiation, atoms in STRUCTURES:
        xs, rows = build(sg, cell, radiation, atoms)
        out.write("structure\t%s\t%s\t%s\t%s\n" % (name, lib_sg, radiation, "\t".join("%.6f" % c for c in cell)))
        for label, sp, site, biso, occ, beta, coef in rows:
            values = [*site, biso, occ, *beta, *coef]
            out.write("atom\t%s\t%s\t%s\n" % (label, sp, "\t".join("%.12g" % v for v in values)))
        fplus = f_calc(xs, REFLECTIONS)
        fminus = f_calc(xs, [(-h, -k, -l) for h, k, l in REFLECTIONS])
        uc = xs.unit_cell()
        for hkl, fp_, fm_ in zip(REFLECTIONS, fplus, fminus):
            s2 = 0.25 / uc.d(hkl) ** 2
            phase = cmath.phase(fp_) % (2 * math.pi) if abs(fp_) > 1e-6 else 0.0
            out.write("refl\t%d\t%d\t%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n" % (
                *hkl, s2, fp_.real, fp_.imag, fm_.real, fm_.imag, 0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2), phase))
