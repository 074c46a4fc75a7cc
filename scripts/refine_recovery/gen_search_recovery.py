#!/usr/bin/python3
"""Writes the structure-search recovery job for the search module's tests.

search_recovery: two atoms (Cu, Cl) at general positions of P 21 21 21, X-ray
(Mo Ka) single-crystal F2 of the unique reflections to sin(theta)/lambda 0.55
(gemmi's absences and reciprocal asymmetric unit). The true intensities are
the program's F2cal with nothing refined (its listing of a Cry 0 run); the
observations are Gaussian deviates with sigma = sqrt((0.03 F2)^2 + 4^2), a
negative one written as 0 (in the file a negative F2 marks a reflection that
shares the next one's observation). The
control file asks for simulated annealing (Cry 3) of the six coordinates
from a random start (limits 0..1, periodic), with the R-factor cost on F2
and the automatic scale.

search_recovery_true.txt holds the cell, the images of the true sites under
the group's four operators, the origin shifts of the group's normaliser (the
eight half-translations; the inversion is the test's other choice) and the
cost, 100 sum|F2obs - k F2c| / sum(F2obs > 0) with k = sum F2obs / sum F2c,
of the written observations against an F2c computed here and not by the
program: direct summation over the operators with the IT 1992 coefficients
of gemmi and f', f'' of the library's Mo column (Cu 0.263, 1.266; Cl 0.132,
0.158). It gives that cost at the true sites ("truth"), at the inverted ones
("inverted": the anomalous terms tell the hands apart) and the lowest cost
near each (Nelder-Mead from there, "truth_min", "inverted_min").

Run from the repository root with the built program:

  /usr/bin/python3 scripts/refine_recovery/gen_search_recovery.py build/refine/console/zt2k

It writes refine/search/tests/data/search/search_recovery.{vmf,int} and
search_recovery_true.txt. With --seed N --out DIR the annealing seed N and
the job into DIR (the success study over seeds).
Package versions used for the committed files (Debian 12):
  python3-numpy 1:1.24.2-1+deb12u1, python3-scipy 1.10.1-2, python3-gemmi 0.5.7+ds-2+b1
"""
import argparse
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from scipy.optimize import minimize

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refine", "search", "tests", "data", "search")
NOISE_SEED = 7
SEARCH_SEED = 1034

LAMBDA = 0.71073
SMAX = 0.55
CELL = (7.20, 8.10, 9.30, 90.0, 90.0, 90.0)
SYMBOL = "P 21 21 21"
ATOMS = [  # label, species, x, y, z, Biso
    ("Cu1", "CU", 0.1130, 0.2170, 0.3380, 0.60),
    ("Cl1", "CL", 0.3720, 0.6810, 0.1490, 0.80),
]
ELEMENT = {"CU": "Cu", "CL": "Cl"}
ANOMALOUS = {"CU": (0.263, 1.266), "CL": (0.132, 0.158)}  # library table, Mo column

TEMPLATE = """Search recovery: two atoms in P 21 21 21, Mo Ka single-crystal F2
! Current global Chi2 (Bragg contrib.) =     0.1000E+09
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0{nre:4d}{cry:4d}   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   5   0   0   0   0   0   0   0   0   0   0   0   1  !-> Patt#: 1
!
!File names of data(patterns) files
{code}.int
!
!Mat Vmf NLI Rpa Sym Sho
   0   2   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   0   0   0  10   0   0   1  !-> Patt#: 1
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
  1  0.01  1.00  1.00  1.00  1.00
!
!
{count:8d}    !Number of refined parameters
!
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Two atoms
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   2   0   0   0   0   0   0          0.0000   0   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   4   5    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
{symbol:25s}<--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
{atoms}!-------> Profile Parameters for Pattern #  1
!  Scale1    Scale2    Scale3    Scale4    Scale5    Scale6   Nsf
{scale:9.5f}   0.00000   0.00000   0.00000   0.00000   0.00000   1
     0.00      0.00      0.00      0.00      0.00      0.00
!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7   Ext-Model
  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0
     0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma
{cell}
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Further items
  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00
{search}"""


def atom_lines(sites, coded):
    out = ""
    for n, ((label, species, *_), (x, y, z), b) in enumerate(zip(ATOMS, sites, [a[5] for a in ATOMS])):
        out += "%-6s %-5s%9.5f%9.5f%9.5f%9.5f   1.00000   0   0   0   0\n" % (label, species, x, y, z, b)
        codes = [10.0 * (3 * n + k + 1) + 1.0 if coded else 0.0 for k in range(3)]
        out += "             %9.2f%9.2f%9.2f     0.00       0.00\n" % tuple(codes)
    return out


def search_lines(seed):
    """The limits (0..1, step 0.1, periodic) of the six coordinates and the
    annealing settings: T_ini 20, Anneal 0.9, Accept 0.0005, up to 120
    temperatures of 30 cycles (5 of thermalisation), random start, three
    solutions, all reflections, automatic scale, variable steps."""
    out = "! Limits for selected parameters (+ steps & BoundCond for SA):\n"
    for n, (label, *_) in enumerate(ATOMS):
        for k, c in enumerate("XYZ"):
            out += "%4d%12.4f%12.4f%12.4f%4d  %s\n" % (3 * n + k + 1, 0.0, 1.0, 0.1, 1, c + "_" + label)
    out += "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random\n"
    out += "%9.5f%9.4f%9.5f%9d%9d%9d%13d\n" % (20.0, 0.9, 0.0005, 120, 5, 0, seed)
    out += "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n"
    out += "%8d%8d%8d%8d%8d\n" % (30, 3, 0, 1, 0)
    out += "! ISwap     Var-Real/Imag\n%8d%8d\n" % (0, 0)
    return out


def control(code, sites, search_seed=None, scale=1.0):
    search = search_seed is not None
    n = 3 * len(ATOMS) if search else 0
    return TEMPLATE.format(nre=n, cry=3 if search else 0, code=code, count=n, symbol=SYMBOL,
                           atoms=atom_lines(sites, search), scale=scale,
                           cell="".join("%11.6f" % v for v in CELL), search=search_lines(search_seed) if search else "")


def reflections():
    sg = gemmi.SpaceGroup(SYMBOL)
    ops, asu = sg.operations(), gemmi.ReciprocalAsu(sg)
    cell = gemmi.UnitCell(*CELL)
    out = []
    for h, k, l in itertools.product(range(-12, 13), range(-12, 13), range(-14, 15)):
        if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]) or not asu.is_in([h, k, l]):
            continue
        if 0.5 / cell.calculate_d([h, k, l]) < SMAX:
            out.append((h, k, l))
    return out


def int_file(path, hkl, f2, sigma, title):
    with open(path, "w") as f:
        f.write(title + "\n")
        f.write("(3i4,2f14.4,i4,3f8.4)\n")
        f.write("!  Lambda  Itypdata  iPow\n")
        f.write("%8.5f       0       0\n" % LAMBDA)
        for (h, k, l), a, b in zip(hkl, f2, sigma):
            f.write("%4d%4d%4d%14.4f%14.4f%4d%8.4f%8.4f%8.4f\n" % (h, k, l, a, b, 1, 0.0, 0.0, 0.0))


def program_model(zt2k, hkl):
    """The program's F2cal at the true sites, in the order of hkl."""
    work = tempfile.mkdtemp(prefix="search_recovery.")
    try:
        int_file(os.path.join(work, "truth.int"), hkl, [1000.0] * len(hkl), [30.0] * len(hkl), "placeholder")
        with open(os.path.join(work, "truth.vmf"), "w") as f:
            f.write(control("truth", [a[2:5] for a in ATOMS]))
        subprocess.run([zt2k, "truth"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, "truth.out")) as f:
            listing = f.read()
    finally:
        shutil.rmtree(work)
    ical = {}
    for line in listing[listing.rfind("F2cal(mag)"):].splitlines()[1:]:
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
    return np.array([ical[r] for r in hkl])


def operators():
    return [(np.array(o.rot) / 24.0, np.array(o.tran) / 24.0) for o in gemmi.SpaceGroup(SYMBOL).operations()]


def direct_f2(hkl, sites):
    """|F(h)|^2 by direct summation (the Bijvoet mates differ)."""
    cell = gemmi.UnitCell(*CELL)
    h = np.array(hkl, float)
    s2 = np.array([0.25 / cell.calculate_d(list(r)) ** 2 for r in hkl])
    f = np.zeros(len(hkl), complex)
    for (label, species, *_, b), site in zip(ATOMS, sites):
        c = gemmi.Element(ELEMENT[species]).it92
        f0 = sum(a * np.exp(-bb * s2) for a, bb in zip(c.a, c.b)) + c.c
        fp, fpp = ANOMALOUS[species]
        fa = (f0 + fp + 1j * fpp) * np.exp(-b * s2)
        for rot, t in operators():
            f += fa * np.exp(2j * np.pi * h @ (rot @ np.array(site) + t))
    return np.abs(f) ** 2


def cost(fo, fc):
    return 100.0 * np.abs(fo - fo.sum() / fc.sum() * fc).sum() / fo[fo > 0].sum()


def lowest_near(hkl, fo, sites):
    r = minimize(lambda p: cost(fo, direct_f2(hkl, p.reshape(-1, 3))), np.array(sites).ravel(), method="Nelder-Mead",
                 options=dict(xatol=1e-6, fatol=1e-7, maxiter=6000))
    return r.fun


def write_job(zt2k, out, seed):
    hkl = reflections()
    ical = program_model(zt2k, hkl)
    rng = np.random.default_rng(NOISE_SEED)
    sigma = np.sqrt((0.03 * ical) ** 2 + 16.0)
    f2 = np.maximum(ical + sigma * rng.standard_normal(len(ical)), 0.0)
    int_file(os.path.join(out, "search_recovery.int"), hkl, f2, sigma,
             "Two atoms in P 21 21 21, F2 (simulated by scripts/refine_recovery/gen_search_recovery.py, seed %d)"
             % NOISE_SEED)
    with open(os.path.join(out, "search_recovery.vmf"), "w") as f:
        f.write(control("search_recovery", [(0.5, 0.5, 0.5)] * len(ATOMS), seed, 0.5))
    # The costs from the written (rounded) observations.
    with open(os.path.join(out, "search_recovery.int")) as f:
        fo = np.array([float(l[12:26]) for l in f.read().splitlines()[4:]])
    truth = [a[2:5] for a in ATOMS]
    inverted = [tuple(-v for v in s) for s in truth]
    mine = direct_f2(hkl, truth)
    assert np.max(np.abs(mine - ical) / np.maximum(mine, 1.0)) < 2e-4, "the program's F2cal and the direct sum differ"
    if out == OUT:
        with open(os.path.join(out, "search_recovery_true.txt"), "w") as f:
            f.write("# search_recovery: the sites that made search_recovery.int (gen_search_recovery.py)\n")
            f.write("# cell a b c (orthogonal axes); image atom x y z (the four images of each true site);\n")
            f.write("# shift x y z (origins of the normaliser); cost name R(F2) in percent\n")
            f.write("cell %.4f %.4f %.4f\n" % CELL[:3])
            for n, site in enumerate(truth, start=1):
                for rot, t in operators():
                    f.write("image %d %.6f %.6f %.6f\n" % ((n,) + tuple(np.mod(rot @ np.array(site) + t, 1.0))))
            for s in itertools.product((0.0, 0.5), repeat=3):
                f.write("shift %.1f %.1f %.1f\n" % s)
            f.write("cost truth %.4f\n" % cost(fo, mine))
            f.write("cost truth_min %.4f\n" % lowest_near(hkl, fo, truth))
            f.write("cost inverted %.4f\n" % cost(fo, direct_f2(hkl, inverted)))
            f.write("cost inverted_min %.4f\n" % lowest_near(hkl, fo, inverted))
    return len(hkl)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("zt2k")
    p.add_argument("--seed", type=int, default=SEARCH_SEED)
    p.add_argument("--out", default=OUT)
    a = p.parse_args()
    n = write_job(os.path.abspath(a.zt2k), a.out, a.seed)
    print("%d reflections" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
