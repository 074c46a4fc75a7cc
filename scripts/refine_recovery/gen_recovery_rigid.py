#!/usr/bin/python3
"""Writes the rigid-body and restraint recovery jobs of the console program's
tests: three X-ray (Cu Ka1) patterns of one phase in P 21 21 21
(a 7.2, b 8.1, c 9.3 A), 2theta 10 to 100 degrees, Npr 7.

recovery_rigid_tls: a TiO6 octahedron as one TLS rigid group (P6 = 5,
spherical internal coordinates in degrees, the six Ti-O bonds sharing one
refined length), its origin, its three orientation angles and the diagonal
T and L refined with the off-diagonal T, L and the S tensor fixed at their
true values.
recovery_rigid_zmatrix: a six-atom molecule as a Z-matrix group (P6 = 4)
with a common B; origin, orientation and the distance, bond angle and
torsion of its chlorine atom refined.
recovery_rigid_restraints: a barium atom and an SO4 tetrahedron as free
atoms at low counts, every coordinate refined, held by four S-O distance
restraints (1.48 A, sigma 0.01) and two O-S-O angle restraints (109.47
degrees, sigma 1); the true tetrahedron meets the targets to 1e-4 A.

The true pattern is the refinement program's own calculation at the true
values with nothing refined (its profile file's calculated column); the
counts are Poisson deviates of it (numpy default_rng, seeds below) with the
model's sigma, sqrt(max(model, 1)) (a sigma from the counts would bias the
background by about one count). Each control file refines the named
parameters at once from perturbed start values. Run from the repository
root with the built program:

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_rigid.py build/refine/console/zt2k

It writes refine/console/tests/data/console/recovery_rigid_<job>.{vmf,dat}
and recovery_rigid_<job>_true.txt (name, true value of every refined
parameter as the listing gives it: angles in radians). With --job NAME it
writes one job; with --seed N --out DIR the job files for seed N into DIR
(the noise realisations of a scatter study of the reported sigmas).
Package version used for the committed files (Debian 12):
  python3-numpy 1:1.24.2-1+deb12u1
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refine", "console", "tests", "data", "console")
SEEDS = {"tls": 20401, "zmatrix": 20402, "restraints": 20403}
CELL = (7.2, 8.1, 9.3)

HEAD = """{title}
! Current global Chi2 (Bragg contrib.) =     0.1000E+09
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1
!
!File names of data(patterns) files
{code}.dat
!
!Mat Vmf NLI Rpa Sym Sho
   0   2   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 1.540560 1.540560  0.00000   70.000 12.0000  0.0000  0.0000    0.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
 30  0.05  1.00  1.00  1.00  1.00
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1
    10.0000   0.020000   100.0000   0.000   0.000
!
!
{count:8d}    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000     0.0   0.0000   0.0   0.0000   0.0 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
{Bck_0_pat1:9.3f}    0.000    0.000    0.000    0.000    0.000
{c_Bck_0_pat1:9.2f}     0.00     0.00     0.00     0.00     0.00
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
{phase}
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
{nat:4d}{dis:4d}{ang:4d}{jbt:4d}   0   0{furth:4d}          0.0000   0   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0   7    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
P 21 21 21               <--Space group symbol
"""

PROFILE = """!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
{Scale_ph1_pat1:12.6g}     0.00000   0.00000   0.00000   0.00000   0.00000       0
{c_Scale_ph1_pat1:12.2f}       0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.010000  -0.005000   0.006000   0.020000   0.010000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   7.200000   8.100000   9.300000  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00
"""

TAIL = """!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000     100.000       1
"""

GROUP_START = """{label:<6} {species:<4}   0.00000  0.00000  0.00000{b:9.5f}  1.00000{p6:9.5f}{theta:9.3f}{phi:9.3f}  0
                  0.00     0.00     0.00{c_b:9.2f}     0.00     0.00{c_theta:9.2f}{c_phi:9.2f}
      0.00000    0.000    0.000{x0:9.5f}{y0:9.5f}{z0:9.5f}{chi:9.3f}    0.000     1{kind:6d}
         0.00     0.00     0.00{c_x0:9.2f}{c_y0:9.2f}{c_z0:9.2f}{c_chi:9.2f}
"""

GROUP_MEMBER = ("{label:<6} {species:<4}   0.00000  0.00000  0.00000{b:9.5f}  1.00000"
                "        {n1:4d}{n2:4d}{n3:4d}         0\n"
                "                  0.00     0.00     0.00{c_b:9.2f}     0.00\n"
                "    {p9:9.5f}{p10:9.3f}{p11:9.3f}\n"
                "    {c9:9.2f}{c10:9.2f}{c11:9.2f}\n")

# The octahedron: Ti at the group origin, O along the +-x, +-y, +-z axes of
# the group frame (internal theta, phi in degrees).
OCTAHEDRON = [(90.0, 0.0), (90.0, 90.0), (90.0, 180.0), (90.0, 270.0), (0.0, 0.0), (180.0, 0.0)]
TLS_NAMES = ["T11", "T22", "T33", "T12", "T13", "T23", "L11", "L22", "L33", "L12", "L13", "L23",
             "S11", "S22", "S33", "S12", "S13", "S23", "S21", "S31", "S32"]
# Fixed TLS values (S22 follows from S11 and S33); the refined diagonal
# ones are in the parameter list.
TLS_FIXED = {"T12": 0.001, "T13": -0.0015, "T23": 0.002, "L12": 0.0003, "L13": -0.0004, "L23": 0.0002,
             "S11": 0.001, "S22": 0.0, "S33": -0.0005, "S12": 0.0006, "S13": -0.0007, "S23": 0.0004,
             "S21": 0.0003, "S31": -0.0002, "S32": 0.0005}
# label, species, distance, bond angle, torsion, N1, N2, N3 (the chlorine's
# three values are refined).
ZMATRIX = [("CM1", "C", 0.0, 0.0, 0.0, 0, 0, 0), ("CM2", "C", 1.54, 0.0, 0.0, 1, 0, 0),
           ("CM3", "C", 1.53, 111.0, 0.0, 2, 1, 0), ("CM4", "C", 1.52, 110.0, 62.0, 3, 2, 1),
           ("CM5", "CL", None, None, None, 4, 3, 2), ("CM6", "O", 1.43, 108.0, -120.0, 1, 2, 3)]

# name, true value, start value, degrees (the listing gives radians); the
# order is the parameter numbering.
ORIENTATION = [
    ("X_RGB_{g}_ph1", 0.231, 0.235, False),
    ("Y_RGB_{g}_ph1", 0.384, 0.380, False),
    ("Z_RGB_{g}_ph1", 0.172, 0.176, False),
    ("ThRGB_{g}_ph1", 35.0, 38.0, True),
    ("PhRGB_{g}_ph1", 20.0, 17.0, True),
    ("ChRGB_{g}_ph1", 15.0, 19.0, True),
]
COMMON = [("Scale_ph1_pat1", 0.0013, 0.0012, False), ("Bck_0_pat1", 300.0, 290.0, False)]
PARAMETERS = {
    "tls": COMMON + [(n.format(g="OC1"), t, s, d) for n, t, s, d in ORIENTATION] + [
        ("Dm_In_OC2_ph1", 1.96, 1.93, False),
        ("T11_ph1_pat1", 0.010, 0.013, False),
        ("T22_ph1_pat1", 0.012, 0.0156, False),
        ("T33_ph1_pat1", 0.008, 0.0104, False),
        ("L11_ph1_pat1", 0.0020, 0.0026, False),
        ("L22_ph1_pat1", 0.0015, 0.00195, False),
        ("L33_ph1_pat1", 0.0025, 0.00325, False),
    ],
    "zmatrix": COMMON + [(n.format(g="CM1"), t, s, d) for n, t, s, d in ORIENTATION] + [
        ("Dm_In_CM5_ph1", 1.78, 1.74, False),
        ("TheIn_CM5_ph1", 109.0, 113.0, True),
        ("PhiIn_CM5_ph1", 175.0, 168.0, True),
        ("Biso_CM1_ph1", 1.0, 0.7, False),
    ],
}


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def tetrahedron():
    """Ba, S and the four oxygens (fractional, five decimals)."""
    s = np.array([0.61, 0.27, 0.58])
    t = np.array([[1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]]) / math.sqrt(3.0) * 1.48
    m = rz(0.4) @ ry(0.7) @ rz(0.2)
    atoms = [("Ba", "BA", np.array([0.12, 0.21, 0.33]), 0.7), ("S", "S", s, 0.8)]
    for i, v in enumerate(t):
        atoms.append(("O%d" % (i + 1), "O", np.round(s + (m @ v) / np.array(CELL), 5), 1.2))
    return atoms


# Start offsets of the restrained atoms' coordinates (fractional).
RESTRAINT_START = [(0.003, -0.002, 0.002), (-0.003, 0.003, 0.002), (0.006, -0.004, 0.003),
                   (-0.005, 0.004, 0.004), (0.004, 0.005, -0.004), (-0.004, -0.005, 0.005)]
RESTRAINT_SCALE = 0.00013


def restraint_parameters():
    p = [("Scale_ph1_pat1", RESTRAINT_SCALE, 0.92 * RESTRAINT_SCALE, False), ("Bck_0_pat1", 300.0, 290.0, False),
         ("Biso_O1_ph1", 1.2, 1.2, False)]
    for (label, _, x, b), d in zip(tetrahedron(), RESTRAINT_START):
        for c, v, dv in zip("XYZ", x, d):
            p.append(("%s_%s_ph1" % (c, label), float(v), float(v) + dv, False))
        if label in ("Ba", "S"):
            p.append(("Biso_%s_ph1" % label, b, b, False))
    return p


PARAMETERS["restraints"] = restraint_parameters()


def codes(job, refined):
    return {name: (10.0 * n + 1.0 if refined else 0.0) for n, (name, _, _, _) in enumerate(PARAMETERS[job], start=1)}


def header(job, v, c, refined, **phase):
    f = dict(title=phase.pop("title"), code="recovery_rigid_" + job, count=len(PARAMETERS[job]) if refined else 0)
    f["Bck_0_pat1"], f["c_Bck_0_pat1"] = v["Bck_0_pat1"], c["Bck_0_pat1"]
    f.update(phase)
    return HEAD.format(**f)


def profile(v, c):
    return PROFILE.format(Scale_ph1_pat1=v["Scale_ph1_pat1"], c_Scale_ph1_pat1=c["Scale_ph1_pat1"])


def group_start(g, species, p6, kind, b, c_b, v, c):
    keys = [n.format(g=g) for n, _, _, _ in ORIENTATION]
    names = ["x0", "y0", "z0", "theta", "phi", "chi"]
    f = dict(label=g, species=species, p6=p6, kind=kind, b=b, c_b=c_b)
    for k, n in zip(keys, names):
        f[n], f["c_" + n] = v[k], c[k]
    return GROUP_START.format(**f)


def tls_control(v, refined):
    c = codes("tls", refined)
    t = header("tls", v, c, refined, title="TiO6 octahedron as a TLS rigid group", phase="TiO6 octahedron (TLS)",
               nat=7, dis=0, ang=0, jbt=4, furth=21)
    t += "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
    t += "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"
    t += group_start("OC1", "TI", 5.0, 0, 0.0, 0.0, v, c)
    for i, (theta, phi) in enumerate(OCTAHEDRON, start=2):
        t += GROUP_MEMBER.format(label="OC%d" % i, species="O", b=0.0, c_b=0.0, n1=0, n2=0, n3=0,
                                 p9=v["Dm_In_OC2_ph1"], p10=theta, p11=phi, c9=c["Dm_In_OC2_ph1"], c10=0.0, c11=0.0)
    t += profile(v, c)
    t += "! TLS parameters: \n"
    for n in TLS_NAMES:
        key = n + "_ph1_pat1"
        t += "%-14s%14.6f%14.6f\n" % (n, v.get(key, TLS_FIXED.get(n)), c.get(key, 0.0))
    return t + TAIL


def zmatrix_control(v, refined):
    c = codes("zmatrix", refined)
    t = header("zmatrix", v, c, refined, title="A molecule as a Z-matrix rigid group", phase="Z-matrix molecule",
               nat=6, dis=0, ang=0, jbt=4, furth=0)
    t += "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
    t += "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND\n"
    b, c_b = v["Biso_CM1_ph1"], c["Biso_CM1_ph1"]
    t += group_start("CM1", "C", 4.0, 3, b, c_b, v, c)
    for label, species, d, a, tr, n1, n2, n3 in ZMATRIX[1:]:
        cd = ca = ct = 0.0
        if d is None:
            d, a, tr = v["Dm_In_CM5_ph1"], v["TheIn_CM5_ph1"], v["PhiIn_CM5_ph1"]
            cd, ca, ct = c["Dm_In_CM5_ph1"], c["TheIn_CM5_ph1"], c["PhiIn_CM5_ph1"]
        t += GROUP_MEMBER.format(label=label, species=species, b=b, c_b=c_b, n1=n1, n2=n2, n3=n3,
                                 p9=d, p10=a, p11=tr, c9=cd, c10=ca, c11=ct)
    return t + profile(v, c) + TAIL


def restraints_control(v, refined):
    c = codes("restraints", refined)
    atoms = tetrahedron()
    t = header("restraints", v, c, refined, title="Barium and a sulfate held by distance and angle restraints",
               phase="Ba and SO4 (restraints)", nat=len(atoms), dis=4, ang=2, jbt=0, furth=0)
    t += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    for label, species, _, _ in atoms:
        xyz = [v["%s_%s_ph1" % (k, label)] for k in "XYZ"]
        cx = [c["%s_%s_ph1" % (k, label)] for k in "XYZ"]
        bkey = "Biso_%s_ph1" % (label if species != "O" else "O1")
        t += "%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0   0\n" % (label, species, *xyz, v[bkey], 1.0)
        t += " " * 13 + "%9.2f%9.2f%9.2f%9.2f%11.2f\n" % (*cx, c[bkey], 0.0)
    t += profile(v, c)
    t += "! Soft distance constraints:\n"
    for i in range(1, 5):
        t += "S    O%-3d  1  0.0 0.0 0.0   1.4800   0.0100\n" % i
    t += "! Soft angle constraints:\n"
    for a, b in ((1, 2), (3, 4)):
        t += "O%-3d S    O%-3d  1  1  0.0 0.0 0.0  0.0 0.0 0.0  109.470    1.000\n" % (a, b)
    return t + TAIL


CONTROL = {"tls": tls_control, "zmatrix": zmatrix_control, "restraints": restraints_control}


def model(zt2k, job, x, truth):
    """The program's pattern at the true values (a placeholder pattern of
    the same points, nothing refined, the profile file's calculated column).
    The placeholder rises (a flat one leaves the model without background)."""
    code = "recovery_rigid_" + job
    work = tempfile.mkdtemp(prefix="recovery.")
    try:
        with open(os.path.join(work, code + ".dat"), "w") as f:
            f.write("XYDATA\n!\n!\n!\n!\n!\n")
            for i, a in enumerate(x):
                f.write("%10.4f %10.1f %9.3f\n" % (a, 1000.0 + i, 31.623))
        with open(os.path.join(work, code + ".vmf"), "w") as f:
            f.write(CONTROL[job](truth, False))
        subprocess.run([zt2k, code], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, code + ".prf")) as f:
            lines = f.read().splitlines()[4:4 + len(x)]
        ycalc = np.array([float(l.split("\t")[2]) for l in lines])
        assert len(ycalc) == len(x) and ycalc.min() > 0.0
    finally:
        shutil.rmtree(work)
    return ycalc


def write_job(zt2k, job, seed, out):
    code = "recovery_rigid_" + job
    truth = {name: t for name, t, _, _ in PARAMETERS[job]}
    start = {name: s for name, _, s, _ in PARAMETERS[job]}
    x = np.round(np.arange(10.0, 100.0 + 0.01, 0.02), 6)
    ycalc = model(zt2k, job, x, truth)
    rng = np.random.default_rng(seed)
    counts = rng.poisson(ycalc).astype(float)
    sigma = np.sqrt(np.maximum(ycalc, 1.0))
    with open(os.path.join(out, code + ".dat"), "w") as f:
        f.write("XYDATA\n")
        f.write("! %s (simulated)\n" % code)
        f.write("! made by scripts/refine_recovery/gen_recovery_rigid.py, seed %d\n" % seed)
        f.write("! Poisson counts of the program's model at the true values; sigma = sqrt(max(model, 1))\n")
        f.write("! columns: 2theta (degrees), counts, sigma\n")
        f.write("!\n")
        for a, b, c in zip(x, counts, sigma):
            f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
    with open(os.path.join(out, code + ".vmf"), "w") as f:
        f.write(CONTROL[job](start, True))
    with open(os.path.join(out, code + "_true.txt"), "w") as f:
        f.write("# %s: the values that made %s.dat (gen_recovery_rigid.py)\n" % (code, code))
        f.write("# name value (angles in radians)\n")
        for name, t, _, deg in PARAMETERS[job]:
            f.write("%-16s %.8g\n" % (name, math.radians(t) if deg else t))
    print("%s: %d points, max counts %.0f" % (code, len(x), counts.max()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("zt2k")
    ap.add_argument("--job", choices=sorted(CONTROL))
    ap.add_argument("--seed", type=int)
    ap.add_argument("--out", default=OUT)
    a = ap.parse_args()
    zt2k = os.path.abspath(a.zt2k)
    for job in [a.job] if a.job else ["tls", "zmatrix", "restraints"]:
        write_job(zt2k, job, SEEDS[job] if a.seed is None else a.seed, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
