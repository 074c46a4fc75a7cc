#!/usr/bin/python3
"""Agreement sums of a simulated pattern for the Calc_Scor tests (refine/cycle).

A seeded pattern of 240 points (2theta 10 + 0.05 i): two Gaussian peaks on a
sloping background, Poisson-like noise, points 1-19 and 221-240 without
reflections (KR 0), an excluded region 15.0-15.6 degrees. numpy forms every
sum of the table for weighting schemes 0 (1/VAR) and 2 (1/(s^2 + VAR),
s = 0.2 (2 ycal + y)/3). Writes the points to driver_scor_points.tsv and the
sums to driver_scor_reference.tsv under refine/cycle/tests/data/cycle.
    /usr/bin/python3 scripts/cycle/driver_scor_reference.py
"""
import os
import numpy as np

rng = np.random.default_rng(20261227)
n = 240
x = (10.0 + 0.05 * np.arange(n)).astype(np.float32)
bk = (50.0 - 0.5 * (x - 10.0)).astype(np.float32)
yc = (400.0 * np.exp(-0.5 * ((x - 13.0) / 0.2) ** 2) + 250.0 * np.exp(-0.5 * ((x - 17.0) / 0.25) ** 2)).astype(np.float32)
y = (yc + bk + rng.normal(0.0, np.sqrt(yc + bk))).astype(np.float32)
var = np.maximum(y, 1.0).astype(np.float32)
bragg = np.ones(n, dtype=bool)
bragg[:19] = False
bragg[220:] = False
excl = (x >= 15.0 - 1e-4) & (x <= 15.6 + 1e-4)
d = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "cycle", "tests", "data", "cycle")
with open(os.path.join(d, "driver_scor_points.tsv"), "w") as f:
    f.write("# numpy %s, seed 20261227: x, y, var, yc (Bragg), bk, bragg flag\n" % np.__version__)
    f.write("x\ty\tvar\tyc\tbk\tbragg\n")
    for i in range(n):
        f.write("%r\t%r\t%r\t%r\t%r\t%d\n" % (float(x[i]), float(y[i]), float(var[i]), float(yc[i]), float(bk[i]),
                                           int(bragg[i])))


def sums(iwg, sel):
    Y = y.astype(np.float64)[sel]
    B = bk.astype(np.float64)[sel]
    C = B + yc.astype(np.float64)[sel]
    V = var.astype(np.float64)[sel]
    if iwg == 2:
        s = (2.0 * C + Y) * 0.2 / 3.0
        w = 1.0 / (s * s + V)
    else:
        w = 1.0 / V
    D = Y - C
    r = D * np.sqrt(w)
    e = np.where((np.abs(C) <= 1e-10) | (np.abs(Y) <= 1e-10), 0.0, Y * np.log(np.abs(Y / C)) - D)
    res = np.sum(w * D * D)
    out = dict(SumYdif=np.sum(np.abs(D)), Residual=res, SumYcal=np.sum(C), SumYobs=np.sum(Y),
               SumwYobsSQ=np.sum(w * Y * Y), SumYnet=np.sum(Y - B), SumwYnetSQ=np.sum(w * (Y - B) ** 2),
               Deviance=2.0 * np.sum(e), Deviance_Offset=np.sum(1.0 / C) / 6.0, DW_Stat=np.sum(np.diff(r) ** 2) / res)
    out["Rp"] = 100 * out["SumYdif"] / out["SumYobs"]
    out["Rwp"] = 100 * np.sqrt(res / out["SumwYobsSQ"])
    out["Rp_Conv"] = 100 * out["SumYdif"] / out["SumYnet"]
    out["Rwp_Conv"] = 100 * np.sqrt(res / out["SumwYnetSQ"])
    return out


with open(os.path.join(d, "driver_scor_reference.tsv"), "w") as f:
    f.write("# numpy %s: the sums of driver_scor_points.tsv (excluded region 15.0-15.6)\n" % np.__version__)
    f.write("iwg\tblock\tfield\tvalue\n")
    for iwg in (0, 2):
        for block, sel in (("All", ~excl), ("Bragg", ~excl & bragg)):
            for k, v in sums(iwg, sel).items():
                f.write("%d\t%s\t%s\t%r\n" % (iwg, block, k, float(v)))
