#!/usr/bin/python3
"""Writes the recovery job of the console program's tests: a corundum
pattern (Cu Ka1/Ka2, Bragg-Brentano) of the Thompson-Cox-Hastings
pseudo-Voigt (Npr 7) with Lorentzian X and Y, asymmetry below 2theta 60,
preferred orientation along c and a partly occupied oxygen site, and the
control file that refines all of them at once from perturbed start values.

The true pattern is the refinement program's own calculation at the true
values with nothing refined (its profile file's calculated column); the
counts are Poisson deviates of it (numpy default_rng, seed below) with
sigma = sqrt(max(counts, 1)). Run from the repository root with the built
program:

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_job.py build/refine/console/zt2k

It writes refine/console/tests/data/console/recovery_xray.{vmf,dat} and
recovery_xray_true.txt (name, true value of every refined parameter).
Package version used for the committed files (Debian 12):
  python3-numpy 1:1.24.2-1+deb12u1
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refine", "console", "tests", "data", "console")
SEED = 20267

# name, true value, start value; the order is the parameter numbering.
PARAMETERS = [
    ("Zero_pat1", -0.012, -0.005),
    ("Bck_0_pat1", 3000.0, 2850.0),
    ("Bck_1_pat1", -300.0, -298.0),
    ("Bck_2_pat1", 200.0, 202.0),
    ("Z_Al_ph1", 0.35216, 0.34916),
    ("bet11_Al_ph1", 0.0030, 0.0036),
    ("bet33_Al_ph1", 0.00035, 0.00042),
    ("X_O_ph1", 0.30624, 0.30924),
    ("Biso_O_ph1", 0.45, 0.55),
    ("Occ_O_ph1", 0.47, 0.50),
    ("Scale_ph1_pat1", 0.0029112, 0.0025),
    ("U-Cagl_ph1_pat1", 0.0150, 0.0180),
    ("V-Cagl_ph1_pat1", -0.0080, -0.0100),
    ("W-Cagl_ph1_pat1", 0.0080, 0.0095),
    ("X-tan_ph1_pat1", 0.0300, 0.0200),
    ("Y-cos_ph1_pat1", 0.0200, 0.0300),
    ("Cell_A_ph1_pat1", 4.7589, 4.7612),
    ("Cell_C_ph1_pat1", 12.991, 12.997),
    ("Or1_ph1_pat1", 0.12, 0.06),
    ("Asym1_ph1_pat1", 0.080, 0.040),
    ("Asym2_ph1_pat1", 0.030, 0.010),
]

TEMPLATE = """Corundum, Cu Ka1/Ka2, TCH pseudo-Voigt, asymmetry, preferred orientation, oxygen occupancy
! Current global Chi2 (Bragg contrib.) =     0.1000E+09
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1
!
!File names of data(patterns) files
recovery_xray.dat
!
!Mat Vmf NLI Rpa Sym Sho
   0   2   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 1.540560 1.544390  0.50000   70.000 12.0000  0.7998  0.0000   60.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
 30  0.10  1.00  1.00  1.00  1.00
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1
    15.0000   0.020000   140.0000   0.000   0.000
!
!
{count:8d}    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
{Zero_pat1:9.5f}{c_Zero_pat1:8.1f}   0.0000   0.0   0.0000   0.0 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
{Bck_0_pat1:9.3f}{Bck_1_pat1:9.3f}{Bck_2_pat1:9.3f}    0.000    0.000    0.000
{c_Bck_0_pat1:9.2f}{c_Bck_1_pat1:9.2f}{c_Bck_2_pat1:9.2f}     0.00     0.00     0.00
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
   0   7    0      0      0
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
O      O    {X_O_ph1:9.5f}  0.00000  0.25000{Biso_O_ph1:9.5f}{Occ_O_ph1:10.5f}   0   0   0   0
{c_X_O_ph1:22.2f}     0.00     0.00{c_Biso_O_ph1:9.2f}{c_Occ_O_ph1:11.2f}
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
{Scale_ph1_pat1:12.6g}     0.00000   0.00000   0.00000   0.00000   0.00000       0
{c_Scale_ph1_pat1:12.2f}       0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
{U:11.6f}{V:11.6f}{W:11.6f}{X:11.6f}{Y:11.6f}   0.000000   0.000000    0
{cU:11.3f}{cV:11.3f}{cW:11.3f}{cX:11.3f}{cY:11.3f}      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
{Cell_A_ph1_pat1:11.6f}{Cell_A_ph1_pat1:11.6f}{Cell_C_ph1_pat1:11.6f}  90.000000  90.000000 120.000000
{c_Cell_A_ph1_pat1:11.5f}{c_Cell_A_ph1_pat1:11.5f}{c_Cell_C_ph1_pat1:11.5f}    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4
{Or1_ph1_pat1:9.5f}  0.00000{Asym1_ph1_pat1:9.5f}{Asym2_ph1_pat1:9.5f}  0.00000  0.00000
{c_Or1_ph1_pat1:9.2f}     0.00{c_Asym1_ph1_pat1:9.2f}{c_Asym2_ph1_pat1:9.2f}     0.00     0.00
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      15.000     140.000       1
"""


def control(values, refined):
    """The control file at the given values; codes when refined."""
    fields = dict(values)
    for n, (name, _, _) in enumerate(PARAMETERS, start=1):
        fields["c_" + name] = 10.0 * n + 1.0 if refined else 0.0
    fields["half_bet11"] = 0.5 * values["bet11_Al_ph1"]
    fields["c_half_bet11"] = fields["c_bet11_Al_ph1"] - 0.5 if refined else 0.0
    fields["count"] = len(PARAMETERS) if refined else 0
    # Short names for the widths' line.
    for short, name in zip("UVWXY", ("U-Cagl", "V-Cagl", "W-Cagl", "X-tan", "Y-cos")):
        fields[short] = fields[name + "_ph1_pat1"]
        fields["c" + short] = fields["c_" + name + "_ph1_pat1"]
    return TEMPLATE.format(**fields)


def main():
    if len(sys.argv) != 2:
        print("usage: gen_recovery_job.py ZT2K")
        return 2
    zt2k = os.path.abspath(sys.argv[1])
    truth = {name: v for name, v, _ in PARAMETERS}
    start = {name: s for name, _, s in PARAMETERS}
    work = tempfile.mkdtemp(prefix="recovery.")
    try:
        # The model at the true values: a placeholder pattern of the same
        # points, refined nothing, the profile file's calculated column. The
        # placeholder rises (a flat one leaves the model without background).
        x = np.round(np.arange(15.0, 140.0 + 0.01, 0.02), 6)
        with open(os.path.join(work, "recovery_xray.dat"), "w") as f:
            f.write("XYDATA\n!\n!\n!\n!\n!\n")
            for i, a in enumerate(x):
                f.write("%10.4f %10.1f %9.3f\n" % (a, 1000.0 + i, 31.623))
        with open(os.path.join(work, "recovery_xray.vmf"), "w") as f:
            f.write(control(truth, False))
        subprocess.run([zt2k, "recovery_xray"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       check=True)
        with open(os.path.join(work, "recovery_xray.prf")) as f:
            lines = f.read().splitlines()[4:4 + len(x)]
        ycalc = np.array([float(l.split("\t")[2]) for l in lines])
        assert len(ycalc) == len(x) and ycalc.min() > 0.0
    finally:
        shutil.rmtree(work)
    rng = np.random.default_rng(SEED)
    counts = rng.poisson(ycalc).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    with open(os.path.join(OUT, "recovery_xray.dat"), "w") as f:
        f.write("XYDATA\n")
        f.write("! Corundum, TCH pseudo-Voigt, asymmetry, preferred orientation (simulated)\n")
        f.write("! made by scripts/refine_recovery/gen_recovery_job.py, seed %d\n" % SEED)
        f.write("! Poisson counts of the program's model at the true values; sigma = sqrt(max(counts, 1))\n")
        f.write("! columns: 2theta (degrees), counts, sigma\n")
        f.write("!\n")
        for a, b, c in zip(x, counts, sigma):
            f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
    with open(os.path.join(OUT, "recovery_xray.vmf"), "w") as f:
        f.write(control(start, True))
    with open(os.path.join(OUT, "recovery_xray_true.txt"), "w") as f:
        f.write("# recovery_xray: the values that made recovery_xray.dat (gen_recovery_job.py)\n")
        f.write("# name value\n")
        for name, v, _ in PARAMETERS:
            f.write("%-16s %.8g\n" % (name, v))
    print("%d points, max counts %.0f" % (len(x), counts.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
