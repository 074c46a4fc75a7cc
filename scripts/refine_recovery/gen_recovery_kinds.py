#!/usr/bin/python3
"""Writes the recovery jobs of other kinds for the console program's tests.

recovery_tof: a corundum pattern of one neutron time-of-flight bank
(2theta 150 degrees, Npr 9, back-to-back exponentials convoluted with a
pseudo-Voigt) with calibration Zero, Dtt1, Dtt2, Gaussian (Sig-1, Sig-2) and
Lorentzian (Gam-1) widths, the rise and decay constants alph0, alph1, beta0,
beta1 and an absorption correction (Iabscor 3, exp(-ABSCOR1 lambda)). The
true pattern is the program's own calculation at the true values with
nothing refined (its profile file's calculated column); the counts are
Poisson deviates of it with the model's sigma, sqrt(model).

recovery_crystal: X-ray (Mo Ka) single-crystal F2 of corundum, the unique
reflections of R -3 c to sin(theta)/lambda 0.9 (gemmi), with the Shelx-like
isotropic extinction and anisotropic displacements of aluminium. The true
intensities are the program's F2cal with nothing refined (its listing);
the observations are Gaussian deviates with sigma = sqrt((0.03 F2)^2 + 4^2).
recovery_crystal_truth.vmf refines nothing at the true values, and
recovery_crystal_agreement.txt holds R(F2), wR(F2), R(F) and chi2 of the
written observations against the true F2cal, from their definitions.

Each control file refines all the named parameters at once from perturbed
start values (numpy default_rng, seeds below). Run from the repository root
with the built program:

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_kinds.py build/refine/console/zt2k

It writes refine/console/tests/data/console/recovery_tof.{vmf,dat},
recovery_crystal.{vmf,int}, recovery_crystal_truth.vmf,
recovery_crystal_agreement.txt and the _true.txt files (name, true value of
every refined parameter). With --job tof or crystal it writes one job; with
--seed N --out DIR the job files for seed N into DIR (the noise realisations
of a scatter study of the reported sigmas).
Package versions used for the committed files (Debian 12):
  python3-numpy 1:1.24.2-1+deb12u1, python3-gemmi 0.5.7+ds-2+b1
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refine", "console", "tests", "data", "console")
SEED = 20311

# name, true value, start value; the order is the parameter numbering.
PARAMETERS = [
    ("Zero_pat1", -3.0, -1.0),
    ("Dtt1_pat1", 6000.0, 5998.0),
    ("Dtt2_pat1", -2.0, -1.5),
    ("Bck_0_pat1", 200.0, 190.0),
    ("Bck_1_pat1", 30.0, 20.0),
    ("Z_Al_ph1", 0.35216, 0.35116),
    ("X_O_ph1", 0.30624, 0.30824),
    ("Biso_Al_ph1", 0.30, 0.40),
    ("Biso_O_ph1", 0.45, 0.55),
    ("Scale_ph1_pat1", 100.0, 90.0),
    ("Sig-2_ph1_pat1", 8.0, 10.0),
    ("Sig-1_ph1_pat1", 40.0, 30.0),
    ("Gam-1_ph1_pat1", 3.0, 2.5),
    ("Alpha0_ph1_pat1", 0.010, 0.015),
    ("Beta0_ph1_pat1", 0.030, 0.025),
    ("Alpha1_ph1_pat1", 0.080, 0.060),
    ("Beta1_ph1_pat1", 0.010, 0.012),
    ("TOF_Abs1_ph1_pat1", 0.30, 0.20),
]

TEMPLATE = """Corundum, neutron time of flight, back-to-back exponentials, absorption
! Current global Chi2 (Bragg contrib.) =     0.1000E+09
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
  -1   9   0   0   0   0   0   0   0   0   1   0   0   0  !-> Patt#: 1
!
!File names of data(patterns) files
recovery_tof.dat
!
!Mat Vmf NLI Rpa Sym Sho
   0   2   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1
!
!  Bkpos        Wdt    Iabscor for Pattern#  1
   10000.000   10.00     3
!NCY  Eps  R_at  R_an  R_pr  R_gl
 30  0.10  1.00  1.00  1.00  1.00
!     TOF-min       Step       TOF-max    PSD    Sent0  -> Patt#: 1
  4000.0000    4.00000  16000.0000   0.000   0.000
!
!
{count:8d}    !Number of refined parameters
!
!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 1
{Zero_pat1:9.4f}{c_Zero_pat1:8.1f}{Dtt1_pat1:11.3f}{c_Dtt1_pat1:8.1f}{Dtt2_pat1:9.4f}{c_Dtt2_pat1:8.1f}   150.0000
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
{Bck_0_pat1:9.3f}{Bck_1_pat1:9.3f}    0.000    0.000    0.000    0.000
{c_Bck_0_pat1:9.2f}{c_Bck_1_pat1:9.2f}     0.00     0.00     0.00     0.00
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Corundum Al2O3
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   2   0   0   0   0   0   0        611.7678   0   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0   9    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
R -3 c                   <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Al     AL     0.00000  0.00000{Z_Al_ph1:9.5f}{Biso_Al_ph1:9.5f}   0.33333   0   0   0   0
                  0.00     0.00{c_Z_Al_ph1:9.2f}{c_Biso_Al_ph1:9.2f}       0.00
O      O    {X_O_ph1:9.5f}  0.00000  0.25000{Biso_O_ph1:9.5f}   0.50000   0   0   0   0
{c_X_O_ph1:22.2f}     0.00     0.00{c_Biso_O_ph1:9.2f}       0.00
!-------> Profile Parameters for Pattern #  1
!  Scale        Extinc      Bov      Str1      Str2      Str3   Strain-Model
{Scale_ph1_pat1:12.6g}     0.00000   0.00000   0.00000   0.00000   0.00000       0
{c_Scale_ph1_pat1:12.2f}       0.000     0.000     0.000     0.000     0.000
!     Sig-2      Sig-1      Sig-0         Xt         Yt         Z1         Z0  Size-Model
{S2:11.5f}{S1:11.5f}   0.000000   0.000000   0.000000   0.000000   0.000000    0
{cS2:11.3f}{cS1:11.3f}      0.000      0.000      0.000      0.000      0.000
!     Gam-2      Gam-1      Gam-0      LStr       LSiz
   0.000000{G1:11.5f}   0.000000   0.000000   0.000000
      0.000{cG1:11.3f}      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   4.758900   4.758900  12.991000  90.000000  90.000000 120.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2    alph0    beta0    alph1    beta1
  0.00000  0.00000{A0:9.5f}{B0:9.5f}{A1:9.5f}{B1:9.5f}
     0.00     0.00{cA0:9.2f}{cB0:9.2f}{cA1:9.2f}{cB1:9.2f}
!  Absorption correction parameters
{ABS1:10.5f}{cABS1:8.2f}   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
    4000.000    16000.000       1
"""

SHORT = {"S2": "Sig-2", "S1": "Sig-1", "G1": "Gam-1", "A0": "Alpha0", "B0": "Beta0", "A1": "Alpha1",
         "B1": "Beta1", "ABS1": "TOF_Abs1"}


def control(values, refined):
    """The control file at the given values; codes when refined."""
    fields = dict(values)
    for n, (name, _, _) in enumerate(PARAMETERS, start=1):
        fields["c_" + name] = 10.0 * n + 1.0 if refined else 0.0
    fields["count"] = len(PARAMETERS) if refined else 0
    for short, name in SHORT.items():
        fields[short] = fields[name + "_ph1_pat1"]
        fields["c" + short] = fields["c_" + name + "_ph1_pat1"]
    return TEMPLATE.format(**fields)


def points():
    return np.round(np.arange(4000.0, 16000.0 + 0.01, 4.0), 4)


def model(zt2k, truth):
    """The program's pattern at the given values (nothing refined)."""
    x = points()
    work = tempfile.mkdtemp(prefix="recovery.")
    try:
        # A placeholder pattern of the same points; it rises (a flat one
        # leaves the model without background).
        with open(os.path.join(work, "recovery_tof.dat"), "w") as f:
            f.write("XYDATA\n!\n!\n!\n!\n!\n")
            for i, a in enumerate(x):
                f.write("%12.4f %10.1f %9.3f\n" % (a, 1000.0 + i, 31.623))
        with open(os.path.join(work, "recovery_tof.vmf"), "w") as f:
            f.write(control(truth, False))
        subprocess.run([zt2k, "recovery_tof"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       check=True)
        with open(os.path.join(work, "recovery_tof.prf")) as f:
            lines = f.read().splitlines()[4:4 + len(x)]
        ycalc = np.array([float(l.split("\t")[2]) for l in lines])
        # The profile file writes its intensities divided by a power of ten
        # once the largest reaches 1e6: the model must stay below that.
        assert len(ycalc) == len(x) and ycalc.min() > 0.0 and ycalc.max() < 1.0e6
    finally:
        shutil.rmtree(work)
    return x, ycalc


def write_job(out, x, ycalc, seed):
    start = {name: s for name, _, s in PARAMETERS}
    rng = np.random.default_rng(seed)
    counts = rng.poisson(ycalc).astype(float)
    # The model's own sigma: a weight from the counts (1/counts) pulls a
    # least-squares background about one count low, here 2 to 3 of its
    # sigmas, which is the estimator's bias and not the program's.
    sigma = np.sqrt(ycalc)
    with open(os.path.join(out, "recovery_tof.dat"), "w") as f:
        f.write("XYDATA\n")
        f.write("! Corundum, neutron time of flight, back-to-back exponentials, absorption (simulated)\n")
        f.write("! made by scripts/refine_recovery/gen_recovery_kinds.py, seed %d\n" % seed)
        f.write("! Poisson counts of the program's model at the true values; sigma = sqrt(model)\n")
        f.write("! columns: time of flight (microseconds), counts, sigma\n")
        f.write("!\n")
        for a, b, c in zip(x, counts, sigma):
            f.write("%12.4f %10.1f %9.3f\n" % (a, b, c))
    with open(os.path.join(out, "recovery_tof.vmf"), "w") as f:
        f.write(control(start, True))
    with open(os.path.join(out, "recovery_tof_true.txt"), "w") as f:
        f.write("# recovery_tof: the values that made recovery_tof.dat (gen_recovery_kinds.py)\n")
        f.write("# name value\n")
        for name, v, _ in PARAMETERS:
            f.write("%-18s %.8g\n" % (name, v))
    return counts



# ---------------------------------------------------------------------------
# The single-crystal job: integrated X-ray intensities F^2 of corundum
# (Mo Ka, Irf 4, Shelx-like isotropic extinction, Ext-Model 1) with
# anisotropic displacements of the aluminium site.

SX_SEED = 20313
SX_LAMBDA = 0.71073
SX_SMAX = 0.9

SX_PARAMETERS = [
    ("Z_Al_ph1", 0.35216, 0.35016),
    ("bet11_Al_ph1", 0.0060, 0.0072),
    ("bet33_Al_ph1", 0.00060, 0.00070),
    ("X_O_ph1", 0.30624, 0.30924),
    ("Biso_O_ph1", 0.45, 0.55),
    ("Scale1_ph1_pat1", 0.50, 0.45),
    ("Ext1_ph1_pat1", 0.10, 0.07),
]

SX_TEMPLATE = """Corundum single crystal, Mo Ka, Shelx-like isotropic extinction
! Current global Chi2 (Bragg contrib.) =     0.1000E+09
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   5   0   0   0   0   0   0   0   0   0   0   0   1  !-> Patt#: 1
!
!File names of data(patterns) files
recovery_crystal.int
!
!Mat Vmf NLI Rpa Sym Sho
   0   2   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   0   0   0  10   0   0   1  !-> Patt#: 1
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
 30  0.01  1.00  1.00  1.00  1.00
!
!
{count:8d}    !Number of refined parameters
!
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Corundum Al2O3
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   2   0   0   0   0   0   0        611.7678   0   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   4   5    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
R -3 c                   <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes
Al     AL     0.00000  0.00000{Z_Al_ph1:9.5f}  0.00000   0.33333   0   0   2   0
                  0.00     0.00{c_Z_Al_ph1:9.2f}     0.00       0.00
{bet11_Al_ph1:11.5f}{bet11_Al_ph1:9.5f}{bet33_Al_ph1:9.5f}{half_bet11:9.5f}  0.00000  0.00000
{c_bet11_Al_ph1:11.2f}{c_bet11_Al_ph1:9.2f}{c_bet33_Al_ph1:9.2f}{c_half_bet11:9.2f}     0.00     0.00
O      O    {X_O_ph1:9.5f}  0.00000  0.25000{Biso_O_ph1:9.5f}   0.50000   0   0   0   0
{c_X_O_ph1:22.2f}     0.00     0.00{c_Biso_O_ph1:9.2f}       0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1    Scale2    Scale3    Scale4    Scale5    Scale6   Nsf
{Scale1_ph1_pat1:9.5f}   0.00000   0.00000   0.00000   0.00000   0.00000   1
{c_Scale1_ph1_pat1:9.2f}      0.00      0.00      0.00      0.00      0.00
!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7   Ext-Model
{Ext1_ph1_pat1:9.5f}   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   1
{c_Ext1_ph1_pat1:9.2f}      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma
   4.758900   4.758900  12.991000  90.000000  90.000000 120.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Further items
  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00
"""


def sx_control(values, refined):
    """The single-crystal control file at the given values."""
    fields = dict(values)
    for n, (name, _, _) in enumerate(SX_PARAMETERS, start=1):
        fields["c_" + name] = 10.0 * n + 1.0 if refined else 0.0
    fields["half_bet11"] = 0.5 * values["bet11_Al_ph1"]
    fields["c_half_bet11"] = fields["c_bet11_Al_ph1"] - 0.5 if refined else 0.0
    fields["count"] = len(SX_PARAMETERS) if refined else 0
    return SX_TEMPLATE.format(**fields)


def sx_reflections():
    """The unique reflections of R -3 c (hexagonal axes) to sin(theta)/lambda
    SX_SMAX, from gemmi's absences and reciprocal asymmetric unit."""
    import gemmi
    sg = gemmi.SpaceGroup("R -3 c:H")
    ops, asu = sg.operations(), gemmi.ReciprocalAsu(sg)
    cell = gemmi.UnitCell(4.7589, 4.7589, 12.991, 90, 90, 120)
    out = []
    for h in range(-10, 11):
        for k in range(-10, 11):
            for l in range(-30, 31):
                if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]) or not asu.is_in([h, k, l]):
                    continue
                if 0.5 / cell.calculate_d([h, k, l]) < SX_SMAX:
                    out.append((h, k, l))
    return out


def sx_int_file(path, hkl, f2, sigma, title):
    with open(path, "w") as f:
        f.write(title + "\n")
        # The three trailing reals (extinction items, unused by model 1).
        f.write("(3i4,2f14.4,i4,3f8.4)\n")
        f.write("!  Lambda  Itypdata  iPow\n")
        f.write("%8.5f       0       0\n" % SX_LAMBDA)
        for (h, k, l), a, b in zip(hkl, f2, sigma):
            f.write("%4d%4d%4d%14.4f%14.4f%4d%8.4f%8.4f%8.4f\n" % (h, k, l, a, b, 1, 0.0, 0.0, 0.0))


def sx_model(zt2k, truth):
    """The program's calculated intensities at the given values, in the
    order of sx_reflections(), from the listing of a run that refines
    nothing."""
    hkl = sx_reflections()
    work = tempfile.mkdtemp(prefix="recovery.")
    try:
        sx_int_file(os.path.join(work, "recovery_crystal.int"), hkl, [1000.0] * len(hkl), [30.0] * len(hkl),
                    "placeholder")
        with open(os.path.join(work, "recovery_crystal.vmf"), "w") as f:
            f.write(sx_control(truth, False))
        subprocess.run([zt2k, "recovery_crystal"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       check=True)
        with open(os.path.join(work, "recovery_crystal.out")) as f:
            listing = f.read()
    finally:
        shutil.rmtree(work)
    # Rows "h k l ivk cod F2obs F2cal F2cal(mag) Dif/sig ..." after the
    # last header of the calculated intensities.
    table = listing[listing.rfind("F2cal(mag)"):].splitlines()[1:]
    ical = {}
    for line in table:
        w = line.split()
        if len(w) < 10:
            if ical:
                break
            continue
        try:
            key = (int(w[0]), int(w[1]), int(w[2]))
        except ValueError:
            break
        ical[key] = float(w[6])
    return hkl, np.array([ical[r] for r in hkl])


def sx_write_job(out, hkl, ical, seed):
    """Gaussian deviates of the calculated intensities with
    sigma = sqrt((0.03 I)^2 + 4^2)."""
    rng = np.random.default_rng(seed)
    sigma = np.sqrt((0.03 * ical) ** 2 + 16.0)
    f2 = ical + sigma * rng.standard_normal(len(ical))
    sx_int_file(os.path.join(out, "recovery_crystal.int"), hkl, f2, sigma,
                "Corundum F2 (simulated by scripts/refine_recovery/gen_recovery_kinds.py, seed %d)" % seed)
    start = {name: s for name, _, s in SX_PARAMETERS}
    with open(os.path.join(out, "recovery_crystal.vmf"), "w") as f:
        f.write(sx_control(start, True))
    with open(os.path.join(out, "recovery_crystal_true.txt"), "w") as f:
        f.write("# recovery_crystal: the values that made recovery_crystal.int (gen_recovery_kinds.py)\n")
        f.write("# name value\n")
        for name, v, _ in SX_PARAMETERS:
            f.write("%-18s %.8g\n" % (name, v))
    return f2


def sx_agreement(out, ical):
    """The control file at the true values refining nothing, and the
    agreement factors of the written data at those values, computed here
    from their definitions: over the observed reflections (F2obs >= 0),
    RF2 = 100 sum|F2obs - F2cal| / sum F2obs,
    RF2w = 100 sqrt(sum w (F2obs - F2cal)^2 / sum w F2obs^2) with w = 1/sigma^2,
    RF = 100 sum|sqrt(F2obs) - sqrt(F2cal)| / sum sqrt(F2obs),
    Chi2 = sum w (F2obs - F2cal)^2 / (Nobs - 0 refined parameters)."""
    truth = {name: v for name, v, _ in SX_PARAMETERS}
    with open(os.path.join(out, "recovery_crystal_truth.vmf"), "w") as f:
        f.write(sx_control(truth, False))
    with open(os.path.join(out, "recovery_crystal.int")) as f:
        lines = f.read().splitlines()[4:]
    fo = np.array([float(l[12:26]) for l in lines])
    sigma = np.array([float(l[26:40]) for l in lines])
    ok = fo >= 0.0
    d, w = (fo - ical)[ok], 1.0 / sigma[ok] ** 2
    factors = [("RF2", 100.0 * np.abs(d).sum() / fo[ok].sum()),
               ("RF2w", 100.0 * np.sqrt((w * d * d).sum() / (w * fo[ok] ** 2).sum())),
               ("RF", 100.0 * np.abs(np.sqrt(fo[ok]) - np.sqrt(ical[ok])).sum() / np.sqrt(fo[ok]).sum()),
               ("Chi2", (w * d * d).sum() / ok.sum())]
    with open(os.path.join(out, "recovery_crystal_agreement.txt"), "w") as f:
        f.write("# recovery_crystal.int against the program's F2cal at the true values (gen_recovery_kinds.py)\n")
        f.write("# %d observed of %d reflections; name value (percent, Chi2 plain)\n" % (ok.sum(), len(fo)))
        for name, v in factors:
            f.write("%-5s %.6f\n" % (name, v))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("zt2k")
    p.add_argument("--seed", type=int, default=SEED)
    p.add_argument("--out", default=OUT)
    p.add_argument("--job", choices=("tof", "crystal", "both"), default="both")
    a = p.parse_args()
    if a.job in ("crystal", "both"):
        truth = {name: v for name, v, _ in SX_PARAMETERS}
        hkl, ical = sx_model(os.path.abspath(a.zt2k), truth)
        f2 = sx_write_job(a.out, hkl, ical, a.seed if a.seed != SEED else SX_SEED)
        if a.out == OUT:
            sx_agreement(a.out, ical)
        print("%d reflections, max F2 %.0f" % (len(hkl), f2.max()))
        if a.job == "crystal":
            return 0
    truth = {name: v for name, v, _ in PARAMETERS}
    x, ycalc = model(os.path.abspath(a.zt2k), truth)
    counts = write_job(a.out, x, ycalc, a.seed)
    print("%d points, max counts %.0f" % (len(x), counts.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main())


if __name__ == "__main__":
    sys.exit(main())
