#!/usr/bin/python3
"""References of the rigid-body structure factor (refine/reflections tests),
written into refine/reflections/tests/data/reflections/rigid_sf_reference.tsv.

Each structure holds free atoms with anisotropic betas and groups of the five
kinds given as the control file gives them (atom-table slots 1..18, angles in
radians). The script places the group atoms independently of the code under
test: group matrices from scipy Rotation.from_euler('ZYZ', (phi, theta, chi))
(= Rz(phi) Ry(theta) Rz(chi)), spherical, Cartesian and cylindrical internal
coordinates, the satellite frame from its two reference atoms, the Z-matrix
by the textbook placement (distance, bond angle, torsion), the centre of mass
from the atomic masses, and TLS displacements from mmtbx.tls.tools
(uaniso_from_tls_one_group, L in deg^2 and S in deg A), then cctbx
adptbx.u_cart_as_u_star. Fractional positions come from cctbx's
fractionalization (a along x, the frame the refinement uses). F(h), F(-h)
from cctbx structure_factors_from_scatterers(..., algorithm="direct") over
the full group, four-Gaussian X-ray factors with f', f'' or neutron lengths.
Run with /usr/bin/python3 (python3-cctbx 2022.9, scipy 1.10.1, numpy 1.24.2,
Debian 12).
"""
import cmath
import math
import os

import numpy as np
from scipy.spatial.transform import Rotation

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering
import mmtbx.tls.tools as tls_tools

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "refine", "reflections", "tests", "data", "reflections", "rigid_sf_reference.tsv")

GAUSS = {
    "Fe": (11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369),
    "O": (3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508),
    "N": (12.2126, 0.0057, 3.1322, 9.8933, 2.0125, 28.9975, 1.1663, 0.5826, -11.529),
    "C": (2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156),
}
ZNUM = {"Fe": 26, "O": 8, "N": 7, "C": 6}
ANOM = {"Fe": (-1.1336, 3.1974), "O": (0.0492, 0.0322), "N": (0.0311, 0.0180), "C": (0.0181, 0.0091)}
NEUTRON = {"Fe": 0.945, "O": 0.5803, "N": 0.936, "C": 0.6646}
MASS = {"Fe": 55.85, "O": 16.00, "N": 14.01, "C": 12.01}
DEG = 180.0 / math.pi


def atom(label, sp, kind=0, nt=0, p=None):
    """An atom line: label, species, KIND, N_t and slots 1..18 (missing ones 0)."""
    slots = [0.0] * 18
    for k, v in (p or {}).items():
        slots[k - 1] = v
    return {"label": label, "sp": sp, "kind": kind, "nt": nt, "p": slots}


def layout():
    """Global atoms 1..17: two free atoms, groups RB (kind 1), TL (kind 5 with
    its centre of mass), SA (satellite of RB on atoms 4 and 3), ZM (Z-matrix)."""
    atoms = [
        atom("Fe", "Fe", nt=2, p={1: 0.1123, 2: 0.2041, 3: 0.3312, 4: 0.0, 5: 1.0,
                                  13: 0.0041, 14: 0.0032, 15: 0.0027, 16: 0.0006, 17: -0.0004, 18: 0.0003}),
        atom("Ox", "O", nt=0, p={1: 0.6412, 2: 0.0832, 3: 0.8123, 4: 0.9, 5: 0.75}),
        # RB: kind 1, spherical internal coordinates (r, theta, phi).
        atom("RB1", "C", kind=0, p={4: 0.6, 5: 1.0, 6: 1.0, 7: 0.61, 8: 1.13, 9: 0.35, 10: 0.8, 11: 0.4,
                                    12: 0.2012, 13: 0.5215, 14: 0.1478, 15: 0.27}),
        atom("RB2", "N", kind=0, p={4: 0.7, 5: 1.0, 9: 1.42, 10: 1.2, 11: 2.1}),
        atom("RB3", "O", kind=0, p={4: 0.8, 5: 0.9, 9: 1.31, 10: 2.2, 11: -0.7}),
        atom("RB4", "C", kind=0, p={4: 0.5, 5: 1.0, 9: 2.05, 10: 0.45, 11: -2.4}),
        # TL: kind 5 with option 1 (TLS origin at the centre of mass), Cartesian internal coordinates.
        atom("TL1", "C", kind=1, p={4: 0.0, 5: 1.0, 6: 5.01, 7: -0.42, 8: 2.31, 9: 0.31, 10: -0.22, 11: 0.15,
                                    12: 0.5711, 13: 0.1833, 14: 0.6021, 15: -0.83}),
        atom("TL2", "O", kind=1, p={4: 0.0, 5: 1.0, 9: 1.12, 10: 0.61, 11: -0.45}),
        atom("TL3", "N", kind=1, p={4: 0.0, 5: 0.8, 9: -0.52, 10: 1.27, 11: 0.83}),
        # SA: satellite of group 1 (RB) at atom 4 (RB2), frame from atom 3 (RB1) to atom 4; cylindrical.
        atom("SA1", "O", kind=2, p={4: 1.1, 5: 1.0, 6: 2.01, 7: 0.9, 8: 0.2, 9: 1.25, 10: 0.7, 11: 0.6,
                                    15: 0.35, 16: 4.03}),
        atom("SA2", "C", kind=2, p={4: 0.9, 5: 1.0, 9: 0.85, 10: -1.9, 11: 1.35}),
        # ZM: Z-matrix group (slot 6..8 of members: references; 9 distance; 10, 11 angles).
        atom("ZM1", "C", p={4: 0.4, 5: 1.0, 6: 4.0, 7: 1.05, 8: -0.66, 12: 0.4411, 13: 0.8802, 14: 0.4123,
                            15: 0.93}),
        atom("ZM2", "C", p={4: 0.5, 5: 1.0, 6: 1, 9: 1.52}),
        atom("ZM3", "O", p={4: 0.6, 5: 1.0, 6: 2, 7: 1, 9: 1.23, 10: math.radians(121.0)}),
        atom("ZM4", "N", p={4: 0.7, 5: 1.0, 6: 2, 7: 1, 8: 3, 9: 1.33, 10: math.radians(116.0),
                            11: math.radians(178.0)}),
        atom("ZM5", "C", p={4: 0.5, 5: 0.9, 6: 4, 7: 2, 8: 1, 9: 1.45, 10: math.radians(122.5),
                            11: math.radians(-63.0)}),
        atom("ZM6", "O", p={4: 0.5, 5: 1.0, 6: 4, 7: 2, 8: 1, 9: 1.41, 10: math.radians(119.0),
                            11: math.radians(270.0)}),
    ]
    tls = [0.011, 0.014, 0.009, 0.0012, -0.0008, 0.0005,    # T11 T22 T33 T12 T13 T23 (A^2)
           0.0021, 0.0016, 0.0030, 0.0003, -0.0002, 0.0004,  # L (rad^2)
           0.0011, 0.0, -0.0007, 0.0004, -0.0003, 0.0006, 0.0002, -0.0005, 0.0003]  # S11 S22 S33 S12 S13 S23 S21 S31 S32
    tls[13] = -(tls[12] + tls[14])
    return atoms, tls


def spherical_local(r, th, ph):
    return np.array([r * math.sin(th) * math.cos(ph), r * math.sin(th) * math.sin(ph), r * math.cos(th)])


def internal(a):
    u, v, w = a["p"][8:11]
    if a["kind"] == 1:
        return np.array([u, v, w])
    if a["kind"] == 2:
        return np.array([u * math.cos(v), u * math.sin(v), w])
    return spherical_local(u, v, w)


def euler(phi, theta, chi):
    return Rotation.from_euler("ZYZ", [phi, theta, chi]).as_matrix()


def to_spherical(v):
    r = np.linalg.norm(v)
    th = math.acos(max(-1.0, min(1.0, v[2] / r)))
    ph = math.atan2(v[1], v[0])
    return th, ph


def zmatrix(rows):
    """Textbook placement: atom i at distance d from N1, bond angle N2-N1-i, torsion i-N1-N2-N3."""
    pos = [np.zeros(3)]
    for i, (d, ang, tor, n1, n2, n3) in enumerate(rows[1:], start=1):
        if i == 1:
            pos.append(np.array([d, 0.0, 0.0]))
        elif i == 2:
            if n1 == 1:
                pos.append(np.array([d * math.cos(ang), d * math.sin(ang), 0.0]))
            else:
                pos.append(np.array([pos[1][0] + d * math.cos(math.pi - ang), d * math.sin(math.pi - ang), 0.0]))
        else:
            a, b, c = pos[n1 - 1], pos[n2 - 1], pos[n3 - 1]
            e = (b - a) / np.linalg.norm(b - a)
            n = np.cross(b - a, c - b)
            n /= np.linalg.norm(n)
            m = np.cross(n, e)
            pos.append(a + d * (math.cos(ang) * e + math.sin(ang) * math.cos(tor) * m +
                                math.sin(ang) * math.sin(tor) * n))
    return pos


def place(uc, atoms, tls):
    """Final fractional positions and Cartesian U (None for isotropic) of every atom."""
    O = np.array(uc.fractionalization_matrix()).reshape(3, 3)
    C = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    frac, ucart, cart_off = [None] * len(atoms), [None] * len(atoms), [None] * len(atoms)
    by = {a["label"]: i for i, a in enumerate(atoms)}
    for i, a in enumerate(atoms):
        if not any(ch.isdigit() for ch in a["label"]):
            frac[i] = np.array(a["p"][0:3])
    # RB (kind 1)
    f = atoms[by["RB1"]]["p"]
    M = euler(f[7], f[6], f[14])
    origin = np.array(f[11:14])
    for lab in ("RB1", "RB2", "RB3", "RB4"):
        c = M @ internal(atoms[by[lab]])
        cart_off[by[lab]] = c
        frac[by[lab]] = O @ c + origin
    rb_theta, rb_phi = f[6], f[7]
    # TL (kind 5, centre of mass)
    f = atoms[by["TL1"]]["p"]
    M = euler(f[7], f[6], f[14])
    origin = np.array(f[11:14])
    labs = ("TL1", "TL2", "TL3")
    offs = [M @ internal(atoms[by[l]]) for l in labs]
    w = [MASS[atoms[by[l]]["sp"]] for l in labs]
    centre = sum(m * c for m, c in zip(w, offs)) / sum(w)
    t = tls
    tlso = tls_tools.tlso(t=tuple(t[0:6]), l=tuple(v * DEG * DEG for v in t[6:12]),
                          s=tuple(v * DEG for v in (t[12], t[15], t[16], t[18], t[13], t[17], t[19], t[20], t[14])),
                          origin=(0.0, 0.0, 0.0))
    u = tls_tools.uaniso_from_tls_one_group(tlso=tlso, sites_cart=flex.vec3_double([tuple(c - centre) for c in offs]),
                                            zeroize_trace=False)
    for k, l in enumerate(labs):
        frac[by[l]] = O @ offs[k] + origin
        ucart[by[l]] = tuple(u[k])
    # SA: satellite of RB at atom 4 (RB2), direction from atom 3 (RB1).
    f = atoms[by["SA1"]]["p"]
    xa, xb = frac[by["RB2"]], frac[by["RB1"]]
    th, ph = to_spherical(C @ (xa - xb))
    M = euler(ph, th, f[14])
    for lab in ("SA1", "SA2"):
        frac[by[lab]] = O @ (M @ internal(atoms[by[lab]])) + xa
    # ZM: Z-matrix
    f = atoms[by["ZM1"]]["p"]
    M = euler(f[7], f[6], f[14])
    origin = np.array(f[11:14])
    zl = [l for l in by if l.startswith("ZM")]
    rows = [(atoms[by[l]]["p"][8], atoms[by[l]]["p"][9], atoms[by[l]]["p"][10], int(atoms[by[l]]["p"][5]),
             int(atoms[by[l]]["p"][6]), int(atoms[by[l]]["p"][7])) for l in zl]
    for l, v in zip(zl, zmatrix(rows)):
        frac[by[l]] = O @ (M @ v) + origin
    return frac, ucart


STRUCTURES = [
    ("p21c_xray", "P 1 21/c 1", "P 1 21/c 1", (10.1, 11.3, 12.7, 90, 104.5, 90), "xray"),
    ("p63_xray", "P 63", "P 63", (13.8, 13.8, 9.4, 90, 90, 120), "xray"),
    ("p63_neutron", "P 63", "P 63", (13.8, 13.8, 9.4, 90, 90, 120), "neutron"),
]
REFLECTIONS = [(1, 0, 0), (0, 1, 1), (1, 1, 1), (2, -1, 1), (1, 2, -3), (-3, 1, 2), (2, 2, 0), (3, 1, 4),
               (0, 4, 2), (4, -2, 3), (1, 3, 5), (5, 1, -2), (2, 2, 2), (4, 4, 0), (3, 3, 3), (6, -2, 4)]


def build(sg, cell, radiation):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    uc = cs.unit_cell()
    atoms, tls = layout()
    frac, ucart = place(uc, atoms, tls)
    scatterers = flex.xray_scatterer()
    custom = {}
    for i, a in enumerate(atoms):
        sp = a["sp"]
        fp, fdp = ANOM[sp] if radiation == "xray" else (0.0, 0.0)
        sc = xray.scatterer(label=a["label"], site=tuple(frac[i]), occupancy=a["p"][4], scattering_type=sp,
                            fp=fp, fdp=fdp)
        if a["label"] == "Fe":
            beta = a["p"][12:18]
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
            sc.u_star = adptbx.beta_as_u_star(beta)
        elif ucart[i] is not None:
            # TLS atoms: the group's displacements alone (their B is 0).
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
            sc.u_star = adptbx.u_cart_as_u_star(uc, ucart[i])
        else:
            sc.flags.set_use_u_iso(True)
            sc.flags.set_use_u_aniso(False)
            sc.u_iso = adptbx.b_as_u(a["p"][3])
        scatterers.append(sc)
        g = GAUSS[sp]
        if radiation == "neutron":
            custom[sp] = xray_scattering.gaussian(NEUTRON[sp])
            a["coef"] = [0.0] * 8 + [NEUTRON[sp], 0.0, 0.0, 0.0]
        else:
            custom[sp] = xray_scattering.gaussian([g[0], g[2], g[4], g[6]], [g[1], g[3], g[5], g[7]], g[8])
            a["coef"] = list(g) + [fp, fdp, ZNUM[sp]]
        a["frac"] = frac[i]
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers,
                        non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    for i in range(len(atoms)):
        assert xs.site_symmetry_table().get(i).is_point_group_1(), atoms[i]["label"]
    xs.scattering_type_registry(custom_dict=custom)
    return xs, atoms, tls


def f_calc(xs, indices):
    ms = miller.set(crystal_symmetry=xs.crystal_symmetry(), indices=flex.miller_index(indices), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data())


with open(OUT, "w") as out:
    out.write("# Generated by scripts/reflections/rigid_sf_reference.py with python3-cctbx 2022.9, scipy 1.10.1,\n")
    out.write("# numpy 1.24.2 (Debian 12). F(h), F(-h): cctbx direct summation over the full group.\n")
    out.write("# structure name group radiation cell(6) | atom label species KIND N_t P1..P18 a1..c f' f'' Z x y z\n")
    out.write("# tls the 21 TLS values of the TLS group | refl h k l s2 ReF(h) ImF(h) ReF(-h) ImF(-h) mean phase\n")
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 38)) + "\n")
    for name, sg, lib_sg, cell, radiation in STRUCTURES:
        xs, atoms, tls = build(sg, cell, radiation)
        out.write("structure\t%s\t%s\t%s\t%s\n" % (name, lib_sg, radiation, "\t".join("%.6f" % c for c in cell)))
        for a in atoms:
            out.write("atom\t%s\t%s\t%d\t%d\t%s\n" % (a["label"], a["sp"], a["kind"], a["nt"], "\t".join(
                "%.9g" % v for v in [*a["p"], *a["coef"], *a["frac"]])))
        out.write("tls\t%s\n" % "\t".join("%.9g" % v for v in tls))
        fplus = f_calc(xs, REFLECTIONS)
        fminus = f_calc(xs, [(-h, -k, -l) for h, k, l in REFLECTIONS])
        uc = xs.unit_cell()
        for hkl, fp_, fm_ in zip(REFLECTIONS, fplus, fminus):
            s2 = 0.25 / uc.d(hkl) ** 2
            phase = cmath.phase(fp_) % (2 * math.pi) if abs(fp_) > 1e-6 else 0.0
            out.write("refl\t%d\t%d\t%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n" % (
                *hkl, s2, fp_.real, fp_.imag, fm_.real, fm_.imag, 0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2), phase))
