#!/usr/bin/python3
"""Writes the two large powder jobs of the cycle benchmark and the cycle
tests: one monoclinic phase (P 1 21/c 1) of 50 atoms in general positions,
neutrons, pseudo-Voigt peaks, a four-term polynomial background.

  large_iso      212 parameters: x, y, z, Biso of every atom, scale, U V W,
                 a b c, zero, four background terms;
                 lambda 1.54 A, 2theta 5..120 in steps of 0.01 (11,501 points)
  large_aniso    462 parameters: x, y, z and the six betas of every atom,
                 the same twelve others; lambda 0.9 A, 2theta 5..123.75 in
                 steps of 0.0025 (47,501 points)

Each job is simulated from known values by the model the refinement
program fits (scripts/examples/simulate_examples.py: cctbx structure
factors, the pseudo-Voigt of constant eta, Poisson counts of fixed seeds)
and its control file starts from perturbed values (coordinates +-0.003,
Biso +0.1, betas x 1.2, scale x 0.8, U V W x 1.1, cell x 1.0005, zero
+0.005). Writes refine/cycle/tests/data/cycle/large_{iso,aniso}.{vmf,dat}. Run from the repository root:

  /usr/bin/python3 scripts/cycle/make_large_jobs.py

Package versions used for the committed files (Debian 12):
  python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1, python3-numpy 1:1.24.2-1+deb12u1
"""
import math
import os
import sys

import numpy as np
from cctbx import adptbx, uctbx

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "examples"))
import simulate_examples as sim  # noqa: E402

OUT = os.path.join(ROOT, "refine", "cycle", "tests", "data", "cycle")

CELL = [10.214, 11.736, 12.905, 90.0, 103.27, 90.0]
TYPES = ["C", "C", "C", "N", "O", "O", "S", "FE"]


def structure(aniso, seed):
    rng = np.random.default_rng(seed)
    uc = uctbx.unit_cell(tuple(CELL))
    atoms = []
    for k in range(50):
        typ = TYPES[k % len(TYPES)]
        xyz = [float("%.5f" % v) for v in rng.uniform(0.02, 0.98, 3)]
        b = float("%.3f" % rng.uniform(0.4, 1.6))
        beta = None
        if aniso:
            # A random ellipsoid of mean B: u_cart = R diag(u) R^T.
            u = rng.uniform(0.6, 1.4, 3) * b / (8.0 * math.pi ** 2)
            q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
            uc_ = q @ np.diag(u) @ q.T
            u_cart = (uc_[0, 0], uc_[1, 1], uc_[2, 2], uc_[0, 1], uc_[0, 2], uc_[1, 2])
            u_star = adptbx.u_cart_as_u_star(uc, u_cart)
            beta = [float("%.6f" % (2.0 * math.pi ** 2 * v)) for v in u_star]
        atoms.append(dict(label="%s%d" % (typ.capitalize(), k + 1), typ=typ, xyz=xyz, b=b, occ=1.0, free=[0, 1, 2],
                          beta=beta))
    return dict(title="Monoclinic test structure of 50 atoms", symbol="P 1 21/c 1", cctbx_symbol="P 1 21/c 1",
                cell=CELL, cell_free=["b", "c"], atz=4 * 50 * 14.0, atoms=atoms)


JOBS = [
    dict(name="large_iso", seed=20271, job=1, title="Monoclinic 50 atoms, isotropic, neutrons (simulated)",
         lambdas=(1.540000, 1.540000), ratio=0.0, cthm=0.0, thmin=5.0, step=0.01, thmax=120.0,
         wdt=8.0, bkpos=60.0, bkg=[1500.0, -150.0, 100.0, 20.0], zero=0.0200, peak_counts=2.0e4,
         phases=[dict(structure=structure(False, 71), uvw=[0.0400, -0.0300, 0.0200], eta=0.20)],
         uvw_factor=1.10),
    dict(name="large_aniso", seed=20272, job=1, title="Monoclinic 50 atoms, anisotropic, neutrons (simulated)",
         lambdas=(0.900000, 0.900000), ratio=0.0, cthm=0.0, thmin=5.0, step=0.0025, thmax=123.75,
         wdt=8.0, bkpos=60.0, bkg=[1500.0, -150.0, 100.0, 20.0], zero=0.0200, peak_counts=2.0e4,
         phases=[dict(structure=structure(True, 72), uvw=[0.0100, -0.0080, 0.0050], eta=0.20)],
         uvw_factor=1.10),
]


def write_control(ex, scales, path):
    """The control file of simulate_examples.py with every atom item refined
    (anisotropic atoms: all six betas)."""
    truth = []
    lines = []
    # The examples' writer for everything but the atoms, then the atoms replaced.
    sim.PERTURB = True
    sim.NO_CODES = False
    iso = dict(ex)
    st = dict(ex["phases"][0]["structure"])
    st["atoms"] = [dict(a, beta=None) for a in st["atoms"]]
    iso["phases"] = [dict(ex["phases"][0], structure=st)]
    sim.write_control(iso, iso["phases"], scales, path, 0, truth)
    with open(path) as f:
        lines = f.read().split("\n")
    if ex["phases"][0]["structure"]["atoms"][0]["beta"] is None:
        return truth
    # Renumber: every atom with x y z and six betas; the others after them.
    atoms = ex["phases"][0]["structure"]["atoms"]
    num = sim.Numbering()
    start = next(i for i, l in enumerate(lines) if l.startswith("!Atom   Typ"))
    # Items before the atoms (zero, background) keep their numbers.
    before = 1 + len(ex["bkg"])
    num.n = before
    out = lines[:start + 1]
    out.append("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
    for k, a in enumerate(atoms):
        xyz = [sim.perturbed_coordinate(a["xyz"][c], 3 * k + c) for c in range(3)]
        codes = [sim.fmt_code(num.take("%s_%s" % ("XYZ"[c], a["label"]))) for c in range(3)]
        out.append("%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f%4d%4d%4d%4d" %
                   (a["label"], a["typ"], xyz[0], xyz[1], xyz[2], 0.0, a["occ"], 0, 0, 2, 0))
        out.append("%22.2f%9.2f%9.2f%9.2f%11.2f" % (codes[0], codes[1], codes[2], 0.0, 0.0))
        out.append("%11.5f%9.5f%9.5f%9.5f%9.5f%9.5f" % tuple(v * 1.2 for v in a["beta"]))
        out.append("%11.2f%9.2f%9.2f%9.2f%9.2f%9.2f" %
                   tuple(sim.fmt_code(num.take("bet%d_%s" % (j, a["label"]))) for j in range(6)))
    end = next(i for i, l in enumerate(lines) if l.startswith("!-------> Profile Parameters"))
    # The isotropic file numbered the atoms' 4 x 50 items from 5: shift the
    # numbers of the items after them.
    shift = num.n - (before + 4 * len(atoms))
    for l in lines[end:]:
        out.append(l)
    text = "\n".join(out)
    rest = text.split("!-------> Profile Parameters", 1)
    code_lines = rest[1].split("\n")
    fixed = []
    for l in code_lines:
        parts = l.split()
        try:
            vals = [float(p) for p in parts]
        except ValueError:
            fixed.append(l)
            continue
        # A codes line: every value a codeword 10 n + 1 (or 0), or a 0.5 multiplier.
        if vals and all(v == 0.0 or abs(abs(v) % 10.0 - 1.0) < 1e-6 for v in vals) and any(v != 0.0 for v in vals) \
                and all(abs(v) >= 11.0 or v == 0.0 for v in vals):
            widths = []
            pos = 0
            for p in parts:
                e = l.index(p, pos) + len(p)
                widths.append(e - pos)
                pos = e
            new = ""
            for p, wdt in zip(parts, widths):
                v = float(p)
                if v != 0.0:
                    n = int(round((abs(v) - 1.0) / 10.0)) + shift
                    v = math.copysign(10.0 * n + 1.0, v)
                decimals = len(p.split(".")[1]) if "." in p else 0
                new += ("%" + str(wdt) + "." + str(decimals) + "f") % v
            fixed.append(new)
        else:
            fixed.append(l)
    text = rest[0] + "!-------> Profile Parameters" + "\n".join(fixed)
    out = text.split("\n")
    for i, l in enumerate(out):
        if l.strip().endswith("!Number of refined parameters"):
            # After the atoms: scale, U V W and the three free cell lengths.
            out[i] = "%8d    !Number of refined parameters" % (num.n + 7)
    with open(path, "w") as f:
        f.write("\n".join(out))
    return truth


def main():
    os.makedirs(OUT, exist_ok=True)
    for ex in JOBS:
        x, ycalc, counts, sigma, scales, nref = sim.simulate(ex)
        with open(os.path.join(OUT, ex["name"] + ".dat"), "w") as f:
            f.write("XYDATA\n")
            f.write("! %s\n" % ex["title"])
            f.write("! made by scripts/cycle/make_large_jobs.py, seed %d\n" % ex["seed"])
            f.write("! Poisson counts of the model; sigma = sqrt(max(counts, 1))\n")
            f.write("! columns: 2theta (degrees), counts, sigma\n")
            f.write("!\n")
            for a, b, c in zip(x, counts, sigma):
                f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
        path = os.path.join(OUT, ex["name"] + ".vmf")
        write_control(ex, scales, path)
        npar = 0
        with open(path) as f:
            for l in f:
                if l.strip().endswith("!Number of refined parameters"):
                    npar = int(l.split()[0])
        chi2_true = float(np.sum((counts - ycalc) ** 2 / sigma ** 2) / (len(x) - npar))
        print("%s: %d points, %d reflections, %d parameters, scale %s, chi2(true) %.3f" %
              (ex["name"], len(x), nref[0], npar, scales, chi2_true))


if __name__ == "__main__":
    sys.exit(main())
