#!/usr/bin/python3
"""Simulated observations of the Thermant recovery job (run once; the output
is committed and the tests never need python).

  /usr/bin/python3 scripts/anneal/make_thermant_recovery.py examples/thermant

A known structure of four independent atoms (Zn, S, O, O at general
positions of P 1 21/c 1, X-rays, Cu K-alpha1 with f' f'' of the library's
table) gives:
- recovery.int: the Fobs list (|F| from cctbx direct summation, 1 % noise),
  three header lines and h k l F sF x x x 2theta, sorted by sin(theta)/lambda;
- recovery.spr: the powder profile: per point the contributions
  mult * Lorentz-polarisation * peak shape (scipy's Voigt profile) of every
  reflection within 1.5 degrees, and Yobs drawn with counting noise
  (Poisson) over a flat background of 100 counts, background removed;
- recovery.tvl: the job, its atoms far from the known positions (the
  annealing starts from a random configuration of a fixed seed);
- recovery_true.txt: the known positions.

python3-cctbx, python3-numpy, python3-scipy (Debian).
"""
import math
import os
import sys

import numpy as np
from scipy.special import voigt_profile
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
HERE = os.path.dirname(os.path.abspath(__file__))
LIB = os.path.join(HERE, "..", "..", "library", "scattering", "data")

LAMBDA = 1.5406
CELL = (5.62, 7.31, 8.23, 90.0, 103.5, 90.0)
SYMBOL = "P 1 21/c 1"
ATOMS = [  # label, element, tvl species, x, y, z, B
    ("Zn1", "Zn", "ZN", 0.2170, 0.1130, 0.3380, 0.60),
    ("S1", "S", "S", 0.6810, 0.3720, 0.1490, 0.70),
    ("O1", "O", "O", 0.0930, 0.8340, 0.0710, 0.90),
    ("O2", "O", "O", 0.4120, 0.5590, 0.3920, 1.00),
]
D_MIN = 1.05
TTH_MIN, TTH_MAX, TTH_STEP = 12.0, 94.0, 0.04
SIGMA_G, GAMMA_L = 0.06, 0.04  # degrees, Voigt profile
WINDOW = 1.5
BACKGROUND = 100.0
PEAK_COUNTS = 20000.0


def anomalous_cu():
    table = {}
    with open(os.path.join(LIB, "anomalous_dispersion.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line[0].isdigit():
                continue
            w = line.split("\t")
            sym = w[1].strip("_").capitalize()
            table[sym] = (float(w[4]), float(w[9]))  # column 3 (Cu) of f' and of f''
    return table


def main():
    rng = np.random.default_rng(20261228)
    fp = anomalous_cu()
    sym = crystal.symmetry(unit_cell=CELL, space_group_symbol=SYMBOL)
    sc = flex.xray_scatterer()
    for lab, el, _, x, y, z, b in ATOMS:
        s = xray.scatterer(label=lab, site=(x, y, z), b=b, occupancy=1.0, scattering_type=el)
        s.fp, s.fdp = fp[el]
        sc.append(s)
    xs = xray.structure(special_position_settings=sym.special_position_settings(min_distance_sym_equiv=0.01),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    ms = miller.build_set(sym, anomalous_flag=False, d_min=D_MIN).remove_systematic_absences()
    d = ms.d_spacings().data().as_numpy_array()
    tth = np.degrees(2.0 * np.arcsin(LAMBDA / (2.0 * d)))
    keep = tth >= 4.0
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    fmod = np.abs(fc.data().as_numpy_array())
    mult = ms.multiplicities().data().as_numpy_array() * 2  # Friedel mates
    idx = [h for h, k in zip(ms.indices(), keep) if k]
    fmod, mult, tth = fmod[keep], mult[keep], np.round(tth[keep], 4)
    order = np.argsort(tth, kind="stable")
    idx = [idx[i] for i in order]
    fmod, mult, tth = fmod[order], mult[order], tth[order]
    assert np.all(np.diff(tth) > 0.0), "two reflections at the same angle"

    fobs = fmod * (1.0 + 0.01 * rng.standard_normal(len(fmod)))
    fobs = np.abs(fobs)
    with open(os.path.join(OUT, "recovery.int"), "w") as f:
        f.write("Fobs of the Thermant recovery job (cctbx, P 1 21/c 1, Cu K-alpha1)\n")
        f.write("(3i4,2f12.3,3f8.3,f10.4)\n")
        f.write("%.4f 0 0\n" % LAMBDA)
        for h, v, t in zip(idx, fobs, tth):
            f.write("%4d%4d%4d%12.3f%12.3f%8.3f%8.3f%8.3f%10.4f\n" % (*h, v, 0.01 * v + 0.1, 0, 0, 0, t))

    # Powder profile.
    x = np.arange(TTH_MIN, TTH_MAX + 0.5 * TTH_STEP, TTH_STEP)
    th = np.radians(tth / 2.0)
    lp = (1.0 + np.cos(2.0 * th) ** 2) / (np.sin(th) ** 2 * np.cos(th))
    weight = mult * lp
    shape_max = voigt_profile(0.0, SIGMA_G, GAMMA_L)
    rows = []
    y_true = np.zeros(len(x))
    for i, xi in enumerate(x):
        near = np.nonzero(np.abs(tth - xi) <= WINDOW)[0]
        if len(near) == 0:
            rows.append((1, 0, np.zeros(0)))
            continue
        first, last = int(near[0]), int(near[-1])
        c = weight[first:last + 1] * voigt_profile(xi - tth[first:last + 1], SIGMA_G, GAMMA_L) / shape_max
        rows.append((first + 1, last + 1, c))
        y_true[i] = np.sum(c * fmod[first:last + 1] ** 2)
    # Contributions as written (4 decimals) carry the profile: scale them so
    # that the largest is 1000.
    cmax = max(float(np.max(r[2])) for r in rows if len(r[2]))
    scale_c = 1000.0 / cmax
    counts = y_true * (PEAK_COUNTS / np.max(y_true))
    yobs = rng.poisson(counts + BACKGROUND).astype(float) - BACKGROUND
    var = np.maximum(counts + BACKGROUND, 1.0)
    with open(os.path.join(OUT, "recovery.spr"), "w") as f:
        f.write("Profile intensities of the Thermant recovery job\n")
        f.write("%d %d 2THETA\n" % (len(x), len(idx)))
        f.write("  N   i  NRef1 NRef2  yobs variance ycal backg x\n")
        f.write(" ---\n")
        for i, (xi, (n1, n2, c)) in enumerate(zip(x, rows)):
            f.write("%5d%5d%7d%7d%12.3f%12.3f%12.3f%12.3f%10.4f\n" % (i + 1, i + 1, n1, n2, yobs[i], var[i], 0.0,
                                                                    BACKGROUND, xi))
            vals = list(c * scale_c)
            for k in range(0, len(vals), 8):
                f.write(" " * 24 + "".join("%12.4f" % v for v in vals[k:k + 8]) + "\n")

    with open(os.path.join(OUT, "recovery_true.txt"), "w") as f:
        f.write("# label x y z B of the structure that made recovery.int and recovery.spr\n")
        for lab, _, _, x0, y0, z0, b in ATOMS:
            f.write("%s %.4f %.4f %.4f %.2f\n" % (lab, x0, y0, z0, b))

    # The job: the atoms start far from the known positions.
    start = [(0.55, 0.60, 0.80), (0.20, 0.85, 0.60), (0.60, 0.30, 0.55), (0.85, 0.10, 0.85)]
    with open(os.path.join(OUT, "recovery.tvl"), "w") as f:
        f.write("Title Recovery of a four-atom structure from simulated X-ray data\n")
        f.write("Cell %.4f %.4f %.4f %.2f %.2f %.2f\n" % CELL)
        f.write("Spgr %s\n" % SYMBOL)
        for (lab, _, sp, _, _, _, b), (x0, y0, z0) in zip(ATOMS, start):
            f.write("Atom %-4s %-3s %8.4f %8.4f %8.4f %5.2f 1.0\n" % (lab, sp, x0, y0, z0, b))
        f.write("!\n! Costs: the Fobs list and the powder profile\n")
        f.write("OPTI Fobs-Fcal 1.0 Powder_Profile 0.5\n")
        f.write("RADI XRAYS\nWAVE %.4f\n" % LAMBDA)
        f.write("HKL-OBS recovery.int\n")
        f.write("PROFILE-OBS recovery.spr\n")
        f.write("!\n! Refinement codes: every coordinate over the whole cell, periodic\n")
        for lab, *_ in ATOMS:
            f.write("VARY xyz %s 0.0 1.0 0.1 1\n" % lab)
        f.write("!\nSIM_ANN\n")
        f.write("COSTNAM Fobs and profile agreement\n")
        f.write("TEMPARM 5.0 0.85 40\n")
        f.write("ALGOR_T 0 1 80 10 0.01\n")
        f.write("SEEDVAL 4711\n")
        f.write("THRESHOLD 0.5\n")


if __name__ == "__main__":
    main()
