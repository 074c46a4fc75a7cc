#!/usr/bin/python3
"""Simulates the powder patterns of the shipped example jobs and writes, for
each example, its pattern file (X,Y,Sigma layout, Ins = 10), its control file
with perturbed start values and the true values of every refined parameter.

Peak intensities come from cctbx (structure_factors(algorithm="direct"),
its it1992 form factors with Sasaki f', f'' for X-rays, the neutron-news
scattering lengths for neutrons, multiplicities from the miller set); the
rest is numpy, written the way the refinement program defines its model:

  y(2t) = bkg(2t) + sum_k Scale * m_k * LP(t_k) * R_w * |F_k|^2 * Omega(2t - P_k; H_k)

  P_k    = 2 theta_k (of the wavelength w) + Zero
  H_k^2  = U tan^2 theta + V tan theta + W
  Omega  = pseudo-Voigt of constant eta: (1-eta) G + eta L, each of unit area,
           G = 2 sqrt(ln2/pi)/H exp(-4 ln2 x), L = 2/(pi H) / (1 + 4x),
           x = (2t - P)^2 / H^2, cut where x > Wdt^2
  LP     = (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta)  (X-rays)
           1 / (2 sin^2 theta cos theta)                         (neutrons)
  R_w    = 1 for Ka1, Ratio for Ka2 (the same U, V, W)
  |F|^2  = the Friedel mean (|F(h)|^2 + |F(-h)|^2)/2; scattering lengths in
           units of 1e-12 cm (cctbx gives fm: |F|^2 / 100)
  bkg    = sum_j B_j (2t/Bkpos - 1)^j

Counts are Poisson deviates of y (numpy default_rng, fixed seeds); sigma is
sqrt(max(counts, 1)). Run from the repository root:

  /usr/bin/python3 scripts/examples/simulate_examples.py

With --test-starts it writes instead the control files that start each
one-run example at its true values, for the examples test's second start
(refine/console/tests/data/console/examples_<name>_true_start.vmf).

Package versions used for the committed files (Debian 12):
  python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1, python3-numpy 1:1.24.2-1+deb12u1
"""
import math
import os
import sys

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import sasaki

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "examples")

FOUR_LN2 = 4.0 * math.log(2.0)
G_NORM = 2.0 * math.sqrt(math.log(2.0) / math.pi)
L_NORM = 2.0 / math.pi


# ---------------------------------------------------------------------------
# Structures. Occupancies in the control file are the site multiplicity over
# the general multiplicity; cctbx takes occupancy 1 and the site symmetry.
# ---------------------------------------------------------------------------
def corundum():
    return dict(
        title="Corundum Al2O3",
        symbol="R -3 c",
        cctbx_symbol="R -3 c :H",
        cell=[4.7589, 4.7589, 12.9910, 90.0, 90.0, 120.0],
        cell_free=["a", "c"],
        atz=6 * 101.9613,
        atoms=[
            # label, type, xyz, B, occ (control file), free coordinates, betas (None: isotropic)
            dict(label="Al", typ="AL", xyz=[0.0, 0.0, 0.35216], b=0.0, occ=12.0 / 36.0, free=[2],
                 beta=[0.0030, 0.0030, 0.00035, 0.0015, 0.0, 0.0]),
            dict(label="O", typ="O", xyz=[0.30624, 0.0, 0.25], b=0.45, occ=18.0 / 36.0, free=[0], beta=None),
        ],
    )


def anglesite():
    return dict(
        title="Lead sulphate PbSO4",
        symbol="P n m a",
        cctbx_symbol="P n m a",
        cell=[8.4800, 5.3990, 6.9590, 90.0, 90.0, 90.0],
        cell_free=["a", "b", "c"],
        atz=4 * 303.26,
        atoms=[
            dict(label="Pb", typ="PB", xyz=[0.18790, 0.25, 0.16730], b=1.40, occ=0.5, free=[0, 2], beta=None),
            dict(label="S", typ="S", xyz=[0.06540, 0.25, 0.68430], b=0.60, occ=0.5, free=[0, 2], beta=None),
            dict(label="O1", typ="O", xyz=[0.90820, 0.25, 0.59540], b=1.90, occ=0.5, free=[0, 2], beta=None),
            dict(label="O2", typ="O", xyz=[0.19350, 0.25, 0.54320], b=1.50, occ=0.5, free=[0, 2], beta=None),
            dict(label="O3", typ="O", xyz=[0.08110, 0.02720, 0.80860], b=1.30, occ=1.0, free=[0, 1, 2], beta=None),
        ],
    )


def ceria():
    return dict(
        title="Cerium dioxide CeO2",
        symbol="F m -3 m",
        cctbx_symbol="F m -3 m",
        cell=[5.4113, 5.4113, 5.4113, 90.0, 90.0, 90.0],
        cell_free=["a"],
        atz=4 * 172.1148,
        atoms=[
            dict(label="Ce", typ="CE", xyz=[0.0, 0.0, 0.0], b=0.35, occ=4.0 / 192.0, free=[], beta=None),
            dict(label="O", typ="O", xyz=[0.25, 0.25, 0.25], b=0.60, occ=8.0 / 192.0, free=[], beta=None),
        ],
    )


def zincite():
    return dict(
        title="Zinc oxide ZnO",
        symbol="P 63 m c",
        cctbx_symbol="P 63 m c",
        cell=[3.2498, 3.2498, 5.2066, 90.0, 90.0, 120.0],
        cell_free=["a", "c"],
        atz=2 * 81.3794,
        atoms=[
            dict(label="Zn", typ="ZN", xyz=[1.0 / 3.0, 2.0 / 3.0, 0.0], b=0.55, occ=2.0 / 12.0, free=[], beta=None),
            dict(label="O", typ="O", xyz=[1.0 / 3.0, 2.0 / 3.0, 0.38190], b=0.60, occ=2.0 / 12.0, free=[2],
                 beta=None),
        ],
    )


# ---------------------------------------------------------------------------
# Patterns.
# ---------------------------------------------------------------------------
EXAMPLES = [
    dict(
        name="xray_hexagonal", seed=20261, job=0, title="Corundum, Cu Ka1/Ka2 Bragg-Brentano (simulated)",
        lambdas=(1.540560, 1.544390), ratio=0.5, cthm=0.7998, thmin=15.0, step=0.02, thmax=140.0,
        wdt=10.0, bkpos=70.0, bkg=[3000.0, -300.0, 200.0], zero=-0.0120, peak_counts=1.0e4,
        phases=[dict(structure=corundum(), uvw=[0.0200, -0.0100, 0.0100], eta=0.40)],
        uvw_factor=1.10,
    ),
    dict(
        name="neutron_orthorhombic", seed=20262, job=1, title="Lead sulphate, constant-wavelength neutrons (simulated)",
        lambdas=(1.594000, 1.594000), ratio=0.0, cthm=0.0, thmin=10.0, step=0.05, thmax=155.0,
        wdt=10.0, bkpos=80.0, bkg=[2000.0, -200.0, 150.0], zero=0.0350, peak_counts=1.0e4,
        phases=[dict(structure=anglesite(), uvw=[0.2500, -0.3500, 0.2000], eta=0.10)],
        uvw_factor=1.10,
    ),
    dict(
        name="two_phases", seed=20263, job=0, title="Ceria and zinc oxide, monochromatic X-rays (simulated)",
        lambdas=(1.540560, 1.540560), ratio=0.0, cthm=0.0, thmin=20.0, step=0.02, thmax=130.0,
        wdt=10.0, bkpos=70.0, bkg=[2500.0, -250.0, 150.0], zero=0.0080, peak_counts=1.0e4,
        phases=[dict(structure=ceria(), uvw=[0.0150, -0.0080, 0.0090], eta=0.30, share=0.65),
                dict(structure=zincite(), uvw=[0.0250, -0.0120, 0.0110], eta=0.30, share=0.35)],
        uvw_factor=1.10,
    ),
    dict(
        name="two_stage", seed=20264, job=1, title="Lead sulphate, neutrons, far start in two stages (simulated)",
        lambdas=(1.594000, 1.594000), ratio=0.0, cthm=0.0, thmin=10.0, step=0.05, thmax=155.0,
        wdt=10.0, bkpos=80.0, bkg=[2000.0, -200.0, 150.0], zero=0.0350, peak_counts=1.0e4,
        phases=[dict(structure=anglesite(), uvw=[0.2500, -0.3500, 0.2000], eta=0.10)],
        uvw_factor=1.30,
    ),
    # Everything refined from a far start in one run: cell +0.2 %, U V W
    # 30 % off, scale x 0.7, every B +0.3 A^2 and x(Pb) +0.01.
    dict(
        name="far_start", seed=20265, job=1, title="Lead sulphate, neutrons, far start in one run (simulated)",
        lambdas=(1.594000, 1.594000), ratio=0.0, cthm=0.0, thmin=10.0, step=0.05, thmax=155.0,
        wdt=10.0, bkpos=80.0, bkg=[2000.0, -200.0, 150.0], zero=0.0350, peak_counts=1.0e4,
        phases=[dict(structure=anglesite(), uvw=[0.2500, -0.3500, 0.2000], eta=0.10)],
        uvw_factor=1.30, cell_factor=1.002, scale_factor=0.7, b_shift=0.3,
        coordinate_shift=("Pb", 0, 0.01),
    ),
]


def xray_structure(st, neutron, wavelength):
    cs = crystal.symmetry(unit_cell=tuple(st["cell"]), space_group_symbol=st["cctbx_symbol"])
    scatterers = flex.xray_scatterer()
    for a in st["atoms"]:
        element = a["typ"].capitalize()
        if a["beta"] is None:
            sc = xray.scatterer(label=a["label"], site=tuple(a["xyz"]), u=a["b"] / (8.0 * math.pi ** 2),
                                occupancy=1.0, scattering_type=element)
        else:
            u_star = tuple(b / (2.0 * math.pi ** 2) for b in a["beta"])
            sc = xray.scatterer(label=a["label"], site=tuple(a["xyz"]), u=u_star, occupancy=1.0,
                                scattering_type=element)
        if not neutron:
            f = sasaki.table(element).at_angstrom(wavelength)
            sc.fp, sc.fdp = f.fp(), f.fdp()
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="neutron" if neutron else "it1992")
    # Anisotropic tensors must obey their site symmetry as given.
    for i, a in enumerate(st["atoms"]):
        if a["beta"] is not None:
            sym = xs.site_symmetry_table().get(i)
            avg = sym.average_u_star(xs.scatterers()[i].u_star)
            assert max(abs(p - q) for p, q in zip(avg, xs.scatterers()[i].u_star)) < 1e-12, a["label"]
    return xs


def reflections(xs, neutron, d_min):
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=d_min)
    ms = ms.sort(by_value="resolution", reverse=True)
    idx = ms.indices()
    minus = flex.miller_index([(-h, -k, -l) for (h, k, l) in idx])
    both = miller.set(crystal_symmetry=xs, indices=idx.concatenate(minus), anomalous_flag=True)
    f = both.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    data = np.abs(np.array(f.data())) ** 2
    n = idx.size()
    f2 = 0.5 * (data[:n] + data[n:])
    if neutron:
        f2 = f2 / 100.0  # fm^2 to (1e-12 cm)^2
    d = np.array(ms.d_spacings().data())
    mult = np.array(ms.multiplicities().data(), dtype=float)
    return list(idx), d, mult, f2


def phase_peaks(ex, ph, x):
    """The peaks of one phase at scale 1 on the grid x (no background)."""
    st = ph["structure"]
    neutron = ex["job"] == 1
    lam1, lam2 = ex["lambdas"]
    waves = [(lam1, 1.0)]
    if ex["ratio"] > 0.0 and lam2 != lam1:
        waves.append((lam2, ex["ratio"]))
    xs = xray_structure(st, neutron, lam1)
    top = min(ex["thmax"] + 5.0, 175.0)
    d_min = max(lam1, lam2) / (2.0 * math.sin(math.radians(top / 2.0)))
    idx, d, mult, f2 = reflections(xs, neutron, d_min)
    U, V, W = ph["uvw"]
    eta = ph["eta"]
    y = np.zeros_like(x)
    count = 0
    for lam, r in waves:
        s = lam / (2.0 * d)
        ok = s < 1.0
        for k in np.nonzero(ok)[0]:
            th = math.asin(s[k])
            tt = 2.0 * math.degrees(th)
            if tt < ex["thmin"] - 5.0 or tt > top:
                continue
            tan = math.tan(th)
            h2 = U * tan * tan + V * tan + W
            H = math.sqrt(h2)
            sin2 = math.sin(th) ** 2
            lp = 1.0 / (2.0 * sin2 * math.cos(th))
            if not neutron:
                lp *= 1.0 + ex["cthm"] * math.cos(2.0 * th) ** 2
            amp = mult[k] * lp * r * f2[k]
            P = tt + ex["zero"]
            lo = np.searchsorted(x, P - ex["wdt"] * H)
            hi = np.searchsorted(x, P + ex["wdt"] * H, side="right")
            if hi <= lo:
                continue
            xx = (x[lo:hi] - P) ** 2 / (H * H)
            inside = xx <= ex["wdt"] ** 2
            omega = ((1.0 - eta) * G_NORM * np.exp(-FOUR_LN2 * xx) + eta * L_NORM / (1.0 + 4.0 * xx)) / H
            y[lo:hi] += np.where(inside, amp * omega, 0.0)
            count += 1
    return y, count


def background(ex, x):
    t = x / ex["bkpos"] - 1.0
    return sum(b * t ** j for j, b in enumerate(ex["bkg"]))


NO_CODES = False  # True (option --calc DIR): nothing refined, the true model calculated once


def fmt_code(number, mult=1.0):
    if NO_CODES:
        return 0.0
    return 0.0 if number == 0 else math.copysign(10.0 * number + abs(mult), mult)


class Numbering:
    def __init__(self):
        self.n = 0
        self.names = []

    def take(self, name):
        self.n += 1
        self.names.append(name)
        return self.n


PERTURB = True  # False (option --true DIR): control files that start at the true values


def perturbed_coordinate(v, k, shift=None):
    if not PERTURB:
        return v
    if shift is not None:
        return v + shift
    return v + (0.003 if k % 2 == 0 else -0.003)


def write_control(ex, phases, scales, path, stage, truth):
    """The control file. stage 0: everything refined; 1: scale, background,
    cell and zero; 2: the stage-1 file with every item refined (values as at
    stage 1's start)."""
    num = Numbering()
    full = stage != 1
    L = []
    L.append(ex["title"])
    L.append("! Current global Chi2 (Bragg contrib.) =     0.1000E+09")
    L.append("NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)")
    L.append("W_PAT   1.000")
    L.append("!Nph Dum Ias Nre Cry Opt Aut")
    L.append("%4d%4d%4d%4d%4d%4d%4d" % (len(phases), 0, 0, 0, 0, 0, 0))
    L.append("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int")
    L.append("%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d  !-> Patt#: 1" %
             (ex["job"], 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
    L.append("!")
    L.append("!File names of data(patterns) files")
    L.append(ex["name"] + ".dat")
    L.append("!")
    L.append("!Mat Vmf NLI Rpa Sym Sho")
    L.append("%4d%4d%4d%4d%4d%4d" % (0, 2, 0, 0, 0, 0))
    L.append("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana")
    L.append("%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d  !-> Patt#: 1" % (0, 0, 1, 0, 4, 0, -3, 10, 0, 0, 1))
    L.append("!")
    L.append("! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1")
    L.append("%9.6f%9.6f%9.5f%9.3f%8.4f%8.4f%8.4f%8.2f %9.4f%8.4f" %
             (ex["lambdas"][0], ex["lambdas"][1], ex["ratio"], ex["bkpos"], ex["wdt"], ex["cthm"], 0.0, 0.0, 0.0, 0.0))
    L.append("!")
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl")
    L.append("%3d%6.2f%6.2f%6.2f%6.2f%6.2f" % (30, 0.1, 1.0, 1.0, 1.0, 1.0))
    L.append("!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1")
    L.append("%11.4f%11.6f%11.4f%8.3f%8.3f" % (ex["thmin"], ex["step"], ex["thmax"], 0.0, 0.0))
    L.append("!")
    L.append("!")
    count_line = len(L)
    L.append(None)  # number of refined parameters, filled at the end
    L.append("!")
    # Zero and background.
    zc = num.take("Zero_pat1")
    truth.append(("Zero_pat1", ex["zero"]))
    L.append("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    L.append("%9.5f%8.1f%9.4f%6.1f%9.4f%6.1f%9.6f%8.2f%4d" %
             (ex["zero"] + (0.005 if PERTURB else 0.0), fmt_code(zc), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0))
    L.append("!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)")
    bvals, bcodes = [], []
    for j in range(6):
        if j < len(ex["bkg"]):
            start = ex["bkg"][j] * (0.95 if j == 0 else 1.0) + (0.0 if j == 0 else 2.0) if PERTURB else ex["bkg"][j]
            bvals.append(start)
            bcodes.append(fmt_code(num.take("Bck_%d_pat1" % j)))
            truth.append(("Bck_%d_pat1" % j, ex["bkg"][j]))
        else:
            bvals.append(0.0)
            bcodes.append(0.0)
    L.append("".join("%9.3f" % v for v in bvals))
    L.append("".join("%9.2f" % c for c in bcodes))
    for p, ph in enumerate(phases, start=1):
        st = ph["structure"]
        L.append("!-------------------------------------------------------------------------------")
        L.append("!  Data for PHASE number:   %d  ==> Current R_Bragg for Pattern#  1:     0.00" % p)
        L.append("!-------------------------------------------------------------------------------")
        L.append(st["title"])
        L.append("!")
        L.append("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More")
        L.append("%4d%4d%4d%4d%4d%4d%4d%16.4f%4d%4d" % (len(st["atoms"]), 0, 0, 0, 0, 0, 0, st["atz"], 0, 0))
        L.append("!Contributions (0/1) of this phase to the  1 patterns")
        L.append(" 1")
        L.append("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1")
        L.append("%4d%4d%5d%7d%7d" % (0, 5, 1 if ex["job"] == 1 else 0, 0, 0))
        L.append("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1")
        L.append("%7.3f%7.3f%7.3f%7.3f%7.3f%7.3f%7.3f" % (0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0))
        L.append("!")
        L.append("%-24s <--Space group symbol" % st["symbol"])
        L.append("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
        if any(a["beta"] is not None for a in st["atoms"]):
            L.append("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
        for a in st["atoms"]:
            xyz, codes = [], []
            for c in range(3):
                if c in a["free"]:
                    name = "%s_%s_ph%d" % ("XYZ"[c], a["label"], p)
                    truth.append((name, a["xyz"][c]))
                    cs = ex.get("coordinate_shift")
                    shift = cs[2] if cs is not None and cs[0] == a["label"] and cs[1] == c else None
                    if full:
                        codes.append(fmt_code(num.take(name)))
                        xyz.append(perturbed_coordinate(a["xyz"][c], len(truth), shift))
                    else:
                        codes.append(0.0)
                        xyz.append(perturbed_coordinate(a["xyz"][c], len(truth), shift))
                else:
                    codes.append(0.0)
                    xyz.append(a["xyz"][c])
            aniso = a["beta"] is not None
            if aniso:
                b, bcode = 0.0, 0.0
            else:
                name = "Biso_%s_ph%d" % (a["label"], p)
                truth.append((name, a["b"]))
                b = a["b"] + (ex.get("b_shift", 0.1) if PERTURB else 0.0)
                bcode = fmt_code(num.take(name)) if full else 0.0
            L.append("%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f%4d%4d%4d%4d" %
                     (a["label"], a["typ"], xyz[0], xyz[1], xyz[2], b, a["occ"], 0, 0, 2 if aniso else 0, 0))
            L.append("%22.2f%9.2f%9.2f%9.2f%11.2f" % (codes[0], codes[1], codes[2], bcode, 0.0))
            if aniso:
                beta = a["beta"]
                # Site 3 on the c axis: b11 = b22 = 2 b12, b13 = b23 = 0.
                n11 = num.take("bet11_%s_ph%d" % (a["label"], p)) if full else 0
                n33 = num.take("bet33_%s_ph%d" % (a["label"], p)) if full else 0
                for nm, v in (("bet11", beta[0]), ("bet33", beta[2])):
                    truth.append(("%s_%s_ph%d" % (nm, a["label"], p), v))
                start = [v * (1.2 if PERTURB else 1.0) for v in beta]
                L.append("%11.5f%9.5f%9.5f%9.5f%9.5f%9.5f" % tuple(start))
                L.append("%11.2f%9.2f%9.2f%9.2f%9.2f%9.2f" %
                         (fmt_code(n11), fmt_code(n11), fmt_code(n33), fmt_code(n11, 0.5), 0.0, 0.0))
        L.append("!-------> Profile Parameters for Pattern #  1")
        L.append("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
        sname = "Scale_ph%d_pat1" % p
        truth.append((sname, scales[p - 1]))
        L.append("%12.6g%12.5f%10.5f%10.5f%10.5f%10.5f%8d" % (scales[p - 1] * (ex.get("scale_factor", 0.8) if PERTURB else 1.0), ph["eta"], 0.0, 0.0, 0.0, 0.0, 0))
        L.append("%12.2f%12.3f%10.3f%10.3f%10.3f%10.3f" % (fmt_code(num.take(sname)), 0.0, 0.0, 0.0, 0.0, 0.0))
        L.append("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model")
        uvw0 = [v * (ex["uvw_factor"] if PERTURB else 1.0) for v in ph["uvw"]]
        L.append("%11.6f%11.6f%11.6f%11.6f%11.6f%11.6f%11.6f%5d" % (uvw0[0], uvw0[1], uvw0[2], 0.0, 0.0, 0.0, 0.0, 0))
        ucodes = []
        for nm, v in zip(("U", "V", "W"), ph["uvw"]):
            name = "%s-Cagl_ph%d_pat1" % (nm, p)
            truth.append((name, v))
            ucodes.append(fmt_code(num.take(name)) if full else 0.0)
        L.append("%11.3f%11.3f%11.3f%11.3f%11.3f%11.3f%11.3f" % (ucodes[0], ucodes[1], ucodes[2], 0.0, 0.0, 0.0, 0.0))
        L.append("!     a          b         c        alpha      beta       gamma      #Cell Info")
        cell = list(st["cell"])
        cstart = [v * ex.get("cell_factor", 1.0005) if i < 3 and PERTURB else v for i, v in enumerate(cell)]
        ccodes = [0.0] * 6
        na = num.take("Cell_A_ph%d_pat1" % p)
        truth.append(("Cell_A_ph%d_pat1" % p, cell[0]))
        ccodes[0] = fmt_code(na)
        if "b" in st["cell_free"]:
            nb = num.take("Cell_B_ph%d_pat1" % p)
            truth.append(("Cell_B_ph%d_pat1" % p, cell[1]))
            ccodes[1] = fmt_code(nb)
        elif cell[1] == cell[0]:
            ccodes[1] = fmt_code(na)
        if "c" in st["cell_free"]:
            nc = num.take("Cell_C_ph%d_pat1" % p)
            truth.append(("Cell_C_ph%d_pat1" % p, cell[2]))
            ccodes[2] = fmt_code(nc)
        elif cell[2] == cell[0]:
            ccodes[2] = fmt_code(na)
        L.append("%11.6f%11.6f%11.6f%11.6f%11.6f%11.6f" % tuple(cstart))
        L.append("%11.5f%11.5f%11.5f%11.5f%11.5f%11.5f" % tuple(ccodes))
        L.append("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4")
        L.append("%9.5f%9.5f%9.5f%9.5f%9.5f%9.5f" % (0.0, 0.0, 0.0, 0.0, 0.0, 0.0))
        L.append("%9.2f%9.2f%9.2f%9.2f%9.2f%9.2f" % (0.0, 0.0, 0.0, 0.0, 0.0, 0.0))
    L.append("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot")
    L.append("%12.3f%12.3f%8d" % (ex["thmin"], ex["thmax"], 1))
    L[count_line] = "%8d    !Number of refined parameters" % (0 if NO_CODES else num.n)
    with open(path, "w") as f:
        f.write("\n".join(L) + "\n")
    return num.names


def simulate(ex):
    x = np.round(np.arange(ex["thmin"], ex["thmax"] + 0.5 * ex["step"], ex["step"]), 6)
    parts = [phase_peaks(ex, ph, x) for ph in ex["phases"]]
    # Scales: the tallest peak of the sum near peak_counts, the phases in
    # their share of it.
    shares = [ph.get("share", 1.0) for ph in ex["phases"]]
    scales = []
    for (y, _), s in zip(parts, shares):
        scales.append(float("%.5g" % (s * ex["peak_counts"] / y.max())))
    ycalc = background(ex, x) + sum(sc * y for sc, (y, _) in zip(scales, parts))
    rng = np.random.default_rng(ex["seed"])
    counts = rng.poisson(ycalc).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    return x, ycalc, counts, sigma, scales, [c for _, c in parts]


TEST_DATA = os.path.join(ROOT, "refine", "console", "tests", "data", "console")


def write_test_starts():
    """The second start of each one-run example for the examples test: its
    control file with every refined item at its true value (written as
    refine/console/tests/data/console/examples_<name>_true_start.vmf)."""
    global PERTURB
    PERTURB = False
    for ex in EXAMPLES:
        if ex["name"] == "two_stage":
            continue
        _, _, _, _, scales, _ = simulate(ex)
        write_control(ex, ex["phases"], scales, os.path.join(TEST_DATA, "examples_%s_true_start.vmf" % ex["name"]),
                      0, [])


def main():
    global PERTURB, NO_CODES
    out = OUT
    if len(sys.argv) == 2 and sys.argv[1] == "--test-starts":
        write_test_starts()
        return 0
    if len(sys.argv) == 3 and sys.argv[1] in ("--true", "--calc"):
        PERTURB = False
        NO_CODES = sys.argv[1] == "--calc"
        out = sys.argv[2]
    for ex in EXAMPLES:
        folder = os.path.join(out, ex["name"])
        os.makedirs(folder, exist_ok=True)
        x, ycalc, counts, sigma, scales, nref = simulate(ex)
        with open(os.path.join(folder, ex["name"] + ".dat"), "w") as f:
            f.write("XYDATA\n")
            f.write("! %s\n" % ex["title"])
            f.write("! made by scripts/examples/simulate_examples.py, seed %d\n" % ex["seed"])
            f.write("! Poisson counts of the model; sigma = sqrt(max(counts, 1))\n")
            f.write("! columns: 2theta (degrees), counts, sigma\n")
            f.write("!\n")
            for a, b, c in zip(x, counts, sigma):
                f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
        truth = []
        stage = 1 if ex["name"] == "two_stage" else 0
        names = write_control(ex, ex["phases"], scales, os.path.join(folder, ex["name"] + ".vmf"), stage, truth)
        if stage == 1:
            truth2 = []
            write_control(ex, ex["phases"], scales, os.path.join(folder, ex["name"] + "_all.vmf"), 2, truth2)
            truth = truth2
        # Weighted residual of the true model: the chi2 a perfect fit reaches.
        npar = len(truth)
        chi2_true = float(np.sum((counts - ycalc) ** 2 / sigma ** 2) / (len(x) - npar))
        rexp = 100.0 * math.sqrt((len(x) - npar) / float(np.sum(counts ** 2 / sigma ** 2)))
        with open(os.path.join(folder, "true_values.txt"), "w") as f:
            f.write("# %s: the values that made %s.dat (simulate_examples.py)\n" % (ex["name"], ex["name"]))
            f.write("# name value\n")
            for name, v in truth:
                f.write("%-16s %.8g\n" % (name, v))
            if len(ex["phases"]) > 1:
                # Weight fractions W_p = S_p ATZ_p V_p / sum.
                w = []
                for sc, ph in zip(scales, ex["phases"]):
                    c = ph["structure"]["cell"]
                    uc = crystal.symmetry(unit_cell=tuple(c), space_group_symbol=ph["structure"]["cctbx_symbol"])
                    w.append(sc * ph["structure"]["atz"] * uc.unit_cell().volume())
                for p, v in enumerate(w, start=1):
                    f.write("%-16s %.8g\n" % ("Fraction_ph%d" % p, 100.0 * v / sum(w)))
            f.write("%-16s %.6g\n" % ("Chi2_true", chi2_true))
            f.write("%-16s %.6g\n" % ("Rexp", rexp))
        print("%s: %d points, reflections %s, scales %s, chi2(true) %.3f, Rexp %.2f, max counts %.0f" %
              (ex["name"], len(x), nref, scales, chi2_true, rexp, counts.max()))


if __name__ == "__main__":
    sys.exit(main())
