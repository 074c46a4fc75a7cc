#!/usr/bin/python3
"""Reference agreement factors of integrated intensities (run once by hand).

Writes refine/integrated/tests/data/integrated/agreement_reference.tsv: a
fixture of reflections (h k l, vector number, FF, CORR, FOBS, SIGM) of one
phase with scale 1.3, and the factors of weighting schemes 0 and 2 computed
with numpy (RF2, RF2w, chi2 and the fundamental/satellite split) and RF by
cctbx miller.array.r1_factor(other, scale_factor=1) on sqrt(I).
Generated with Debian python3-numpy 1:1.24.2-1+deb12u1 and python3-cctbx
2022.9+ds2+~3.11.2+ds1-6+b1.
"""
import numpy as np
from cctbx import crystal, miller
from cctbx.array_family import flex

rows = [
    # h k l v FF CORR FOBS SIGM
    (1, 0, 0, 0, 120.0, 0.95, 150.0, 8.0),
    (0, 1, 1, 0, 40.0, 0.99, 48.0, 4.0),
    (1, 1, 0, 0, 310.0, 0.90, 350.0, 15.0),
    (2, 0, 1, 1, 12.0, 1.00, 20.0, 3.0),
    (0, 2, 0, 0, 75.0, 0.97, 90.0, 6.0),
    (1, 1, 1, 1, 8.0, 1.00, 9.0, 2.0),
    (2, 1, 0, 0, 55.0, 0.98, 70.0, 5.0),
    (0, 0, 2, 1, 30.0, 1.00, 35.0, 4.0),
]
scale = 1.3
P = 2
a = np.array([r[4:] for r in rows])
v = np.array([r[3] for r in rows])
ic = scale * a[:, 0] * a[:, 1]
io, sig = a[:, 2], a[:, 3]


def factors(var):
    w = 1.0 / var
    d = io - ic
    out = {}
    for name, m in (("all", np.ones(len(io), bool)), ("fund", v == 0), ("sat", v != 0)):
        rf2 = 100 * np.sum(np.abs(d[m])) / np.sum(io[m])
        rf = 100 * np.sum(np.abs(np.sqrt(io[m]) - np.sqrt(ic[m]))) / np.sum(np.sqrt(io[m]))
        rf2w = 100 * np.sqrt(np.sum(w[m] * d[m] ** 2) / np.sum(w[m] * io[m] ** 2))
        out[name] = (rf2, rf, rf2w)
    chi2 = np.sum(w * d ** 2) / (len(io) - P)
    return out, chi2


sym = crystal.symmetry(unit_cell=(5, 6, 7, 90, 90, 90), space_group_symbol="P1")
idx = flex.miller_index([r[:3] for r in rows])
obs = miller.array(miller.set(sym, idx, anomalous_flag=False), flex.double(np.sqrt(io)))
calc = miller.array(miller.set(sym, idx, anomalous_flag=False), flex.double(np.sqrt(ic)))
rf_cctbx = 100 * obs.r1_factor(calc, scale_factor=1)

with open("refine/integrated/tests/data/integrated/agreement_reference.tsv", "w") as f:
    f.write("# Agreement factors of integrated intensities: numpy 1.24.2, cctbx 2022.9 (scripts/integrated/agreement_reference.py)\n")
    f.write("kind\tvalues\n")
    for r in rows:
        f.write("refl\t" + "\t".join(str(x) for x in r) + "\n")
    f.write(f"scale\t{scale}\t{P}\n")
    f.write(f"rf_cctbx\t{rf_cctbx:.10g}\n")
    # Scheme 2 takes 0.04 here (0.01 in the normal equations).
    for iwg, var in ((0, sig ** 2), (2, sig ** 2 + 0.04 * ((2 * ic + io) / 3) ** 2)):
        out, chi2 = factors(var)
        vals = [chi2] + [x for k in ("all", "fund", "sat") for x in out[k]]
        f.write(f"iwg\t{iwg}\t" + "\t".join(f"{x:.10g}" for x in vals) + "\n")

# Flipping ratios: observed, calculated (CORR 1, no scale), sigma.
flip = np.array([(1.20, 1.15, 0.02), (0.85, 0.88, 0.03), (1.05, 1.02, 0.01), (0.70, 0.74, 0.05), (1.40, 1.31, 0.04)])
fo, fc, fs = flip[:, 0], flip[:, 1], flip[:, 2]
w = 1.0 / fs ** 2
d = fo - fc
x2 = np.sum(w * d ** 2)
values = [
    100 * np.sum(np.abs(d)) / max(1.0, np.sum(fo)),                # RFlip
    100 * np.sqrt(x2 / max(1.0, np.sum((fo / fs) ** 2))),          # RFlipW
    100 * np.sum(np.abs(d)) / np.sum(np.abs(1 - fo)),              # R(1-Flip)
    100 * np.sqrt(x2 / np.sum(w * (fo - 1) ** 2)),                 # R(1-Flip)W
    x2 / (len(fo) - 1),                                            # chi2 with one refined parameter
]
with open("refine/integrated/tests/data/integrated/agreement_reference.tsv", "a") as f:
    for r in flip:
        f.write("flip\t" + "\t".join(str(x) for x in r) + "\n")
    f.write("flip_factors\t" + "\t".join(f"{x:.10g}" for x in values) + "\n")
