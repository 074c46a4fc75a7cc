#!/usr/bin/python3
"""Fixtures and reference values of the integrated-intensity tests.

Writes into refine/reflections/tests/data/reflections/:
- int_*.int: the .int fixtures (fixed columns written here, so the layouts are
  exact), and int_sums.tsv: their observation sums and per-row values computed
  with numpy from the columns of the files;
- int_generated_lists.tsv: cctbx's unique reflections (anomalous_flag False,
  absences removed) of three groups between the limits of the test, each as
  the largest index triple of its orbit with Friedel mates, its multiplicity
  and sin(theta)/lambda;
- int_satellites.tsv: a numpy enumeration of the satellites of P -1 with two
  propagation vectors (the triclinic half-space l > 0 | l = 0, h > 0 | l = h
  = 0, k > 0 as the library walks it), duplicates removed under {1, -1} by a
  scan of every stored vector; each vector as 4 S canonical under +-;
- int_extinction.tsv: cctbx's shelx_extinction_correction (the Shelx-like
  isotropic factor of F^2) for a few reflections, wavelengths and values;
- int_merging.tsv: a list with equivalents and singletons in P 2/m and
  cctbx merge_equivalents() of it (weighted means, r_int, redundancies).
Packages: python3-cctbx 2022.9+ds2, python3-numpy 1.24.2 (Debian 12).
Run once: /usr/bin/python3 scripts/reflections/int_references.py"""
import itertools
import math
import os
import sys

import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx, xray
from cctbx.array_family import flex

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "reflections", "tests", "data", "reflections")


def i4(v):
    return "%4d" % v


def f(v, w, d):
    return ("%" + str(w) + "." + str(d) + "f") % v


# ---------------------------------------------------------------------------
# .int fixtures. Cell P 21 21 21, a b c = 5 6 7 (the tests build the same).
# ---------------------------------------------------------------------------
CELL = (5.0, 6.0, 7.0)
VOLUME = CELL[0] * CELL[1] * CELL[2]


def stl(h):
    return 0.5 * math.sqrt(sum((h[i] / CELL[i]) ** 2 for i in range(3)))


def absent_p212121(h):
    return (h[1] == 0 and h[2] == 0 and h[0] % 2) or (h[0] == 0 and h[2] == 0 and h[1] % 2) or (
        h[0] == 0 and h[1] == 0 and h[2] % 2)


fixtures = {}

rows = [(1, 1, 0, 100.0, 5.0, 1, 0.1, 0.2, 0.3), (1, 0, 0, 50.0, 2.0, 1, 0, 0, 0), (0, 2, 0, 80.0, 0.0, 2, 0, 0, 0),
        (1, 1, 1, 3.0, 4.0, 1, 0, 0, 0), (2, 1, 1, 60.0, 3.0, 30, 0, 0, 0), (1, 2, 1, 40.0, 2.5, -1, 0, 0, 0),
        (2, 2, 1, 25.0, 1.5, 3, 1.5, 2.5, 3.5)]
lines = ["F2 data of a small orthorhombic crystal", "! a free line before the format", "(3i4,2f8.2,i4,3f8.2)",
         "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat", "  1.5406   0   0"]
for r in rows + [(0, 0, 0, 0, 0, 0, 0, 0, 0), (3, 3, 3, 1, 1, 1, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]) + f(r[6], 8, 2) +
                 f(r[7], 8, 2) + f(r[8], 8, 2))
fixtures["int_f2.int"] = lines

lines = ["F data", "(3i4,2f8.2,i4,3f8.2)", "  1.5406   1   0"]
for r in [(1, 1, 0, 10.0, 0.5, 1), (0, 2, 0, -2.0, 1.0, 1), (2, 2, 1, 4.0, 0.2, 1), (0, 0, 0, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]))
fixtures["int_fobs.int"] = lines

flip_rows = [(1, 1, 0, 1.2, 0.01, 1, 0.9, 0.1, 0.2, 0.3, 0.4), (0, 0, 2, 0.9, 0.02, 1, 0.5, 0.6, 0.7, 0.8, 0.9),
             (1, 0, 1, 1.0, 0.01, 1, 0.3, 0.0, 0.0, 0.0, 0.0)]
lines = ["flipping ratios", "(3i4,2f8.4,i4,5f8.4)", "  0.8430   2   0  0.95000  0.00000"]
for r in flip_rows + [(0,) * 11]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 4) + f(r[4], 8, 4) + i4(r[5]) +
                 "".join(f(v, 8, 4) for v in r[6:]))
fixtures["int_flip.int"] = lines

lines = ["flipping ratios with nuclear structure factors and UB", "(3i4,2f8.4,i4,6f8.4)",
         "  0.8430   2   0  0.90000  0.90000  1  0  1", "  1.0 0.0 0.0", "  0.0 1.0 0.0", "  0.0 0.0 1.0"]
for r in [(0, 0, 2, 1.1, 0.01, 1, 1.5, -0.5, 0.1, 0.2, 0.3, 0.0), (2, 0, 0, 0.8, 0.02, 1, 2.5, 0.5, 0.4, 0.5, 0.6, 0.0),
          (0,) * 12]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 4) + f(r[4], 8, 4) + i4(r[5]) +
                 "".join(f(v, 8, 4) for v in r[6:]))
fixtures["int_flip_nsf_ub.int"] = lines

lines = ["peak clusters, constant wavelength X-rays", "(3i4,2f8.2,i4,3f8.2)", "  1.5406   0   2   0.3000",
         "  0.8000  0.5000  0.2500"]
for r in [(1, 1, 0, 100.0, 5.0, 0), (1, 1, 1, 50.0, 3.0, -2), (0, 0, 0, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]))
fixtures["int_cluster_cw.int"] = lines

lines = ["peak clusters, time of flight", "(3i4,2f8.2,i4,4f8.2)", "  0.7071   0  -2"]
for r in [(1, 1, 0, 100.0, 5.0, 1), (2, 2, 1, 50.0, 3.0, 1), (0, 0, 0, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]))
fixtures["int_cluster_tof.int"] = lines

K1 = (0.5, 0.0, 0.0)
kvec_rows = [(0, 0, 0, 1, 20.0, 2.0, 1), (1, 1, 0, 0, 100.0, 5.0, 1), (1, 1, 0, 1, 30.0, 0.0, 1), (2, 0, 1, 1, 1.0, 3.0, 1)]
lines = ["magnetic satellites", "(4i4,2f8.2,i4,3f8.2)", "  2.4000   0   0", "   1", "   1  0.50000  0.00000  0.00000"]
for r in kvec_rows + [(0, 0, 0, 0, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + i4(r[3]) + f(r[4], 8, 2) + f(r[5], 8, 2) + i4(r[6]))
fixtures["int_kvec.int"] = lines

# A format with two reals: extended to (3i4,2f8.2,i4,3f8.0); extinction items of type 1.
lines = ["format extension and Becker-Coppens items", "(3i4,2f8.2,i4)", "  1.5406   0   0   0.0   0.0   0   1"]
for r in [(1, 1, 0, 100.0, 5.0, 1), (2, 2, 1, 50.0, 3.0, 1), (0, 0, 0, 0, 0, 0)]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]))
fixtures["int_extension.int"] = lines

lines = ["extra information from column 74", "(3i4,2f13.4,i3,4f8.4)", "  1.5406   0   0"]
lines.append(i4(1) + i4(1) + i4(0) + f(100.0, 13, 4) + f(5.0, 13, 4) + "%3d" % 1 + f(0.5, 8, 4) * 4 + "domain-A run 17")
lines.append(i4(0) + i4(0) + i4(0))
fixtures["int_col74.int"] = lines

lines = ["time-of-flight single crystal", "(3i4,2f8.2,i4,4f8.4)", "  0.0000   0   0"]
for r in [(1, 1, 0, 100.0, 5.0, 1, 1.2, 90.0, 0.8, 0.05), (0,) * 10]:
    lines.append(i4(r[0]) + i4(r[1]) + i4(r[2]) + f(r[3], 8, 2) + f(r[4], 8, 2) + i4(r[5]) +
                 "".join(f(v, 8, 4) for v in r[6:]))
fixtures["int_tof_sx.int"] = lines

for name, ls in fixtures.items():
    with open(os.path.join(OUT, name), "w") as fh:
        fh.write("\n".join(ls) + "\n")

# Sums with numpy from the columns of the fixtures (Rmub = 1, Iwg 0).
sums = []


def observed_sums(name, F, S, ok, extra=""):
    F = np.array(F, dtype=np.float64)
    S = np.array(S, dtype=np.float64)
    ok = np.array(ok, dtype=bool)
    sums.append("\t".join([name, str(int(ok.sum())), repr(float(F[ok].sum())), repr(float(((F[ok] / S[ok]) ** 2).sum())),
                           repr(float(np.sqrt(F[ok]).sum())), repr(float((S[ok] ** 2).sum() / ok.sum())), extra]))


def parse(name, widths):
    out = []
    started = False
    for ln in fixtures[name]:
        if ln.strip().startswith("(") and ln.strip().endswith(")"):
            started = 0
            continue
        if started is False or ln.startswith("!"):
            continue
        started += 1
        if started == 1:
            continue  # header
        pos, vals = 0, []
        for w in widths:
            vals.append(ln[pos:pos + w])
            pos += w
        out.append(vals)
    return out


# int_f2: codes 0..24 kept, absences (Jbt 0) give ICOD 0, sigma 0 -> 2.
F, S, ok = [], [], []
for v in parse("int_f2.int", [4, 4, 4, 8, 8, 4]):
    h = tuple(int(x) for x in v[:3])
    if h == (0, 0, 0):
        break
    fo, sg, code = float(v[3]), float(v[4]), int(v[5])
    if code < 0 or code > 24:
        code = 0
    if absent_p212121(h):
        code = 0
    if sg < 1e-8:
        sg = 2.0
    F.append(fo), S.append(sg), ok.append(fo >= sg and code != 0)
observed_sums("int_f2.int", F, S, ok)

# int_fobs: sums after the conversion to F^2 (negative F left as read).
F2, S2, ok = [], [], []
for v in parse("int_fobs.int", [4, 4, 4, 8, 8, 4]):
    h = tuple(int(x) for x in v[:3])
    if h == (0, 0, 0):
        break
    fo, sg = float(v[3]), float(v[4])
    if fo >= 0:
        sg, fo = 2 * fo * sg, fo * fo
    F2.append(fo), S2.append(sg), ok.append(fo >= sg)
F2a, S2a = np.array(F2), np.array(S2)
okk = np.array(ok)
sums.append("\t".join(["int_fobs.int", str(int(okk.sum())), repr(float(F2a[okk].sum())),
                       repr(float((F2a[okk] ** 2 / S2a[okk] ** 2).sum())), repr(float(np.sqrt(F2a[okk]).sum())),
                       repr(float((S2a[okk] ** 2).sum() / okk.sum())), ""]))

# int_flip: |R-1| against sigma.
R = np.array([r[3] for r in flip_rows])
Sg = np.array([r[4] for r in flip_rows])
d = np.abs(R - 1.0)
ok = d >= Sg
sums.append("\t".join(["int_flip.int", str(int(ok.sum())), repr(float(d[ok].sum())), repr(float(((d[ok] / Sg[ok]) ** 2).sum())),
                       repr(float(d[ok].sum())), repr(float((Sg[ok] ** 2).sum() / ok.sum())),
                       "SumR=%r;SumRw=%r" % (float(R[ok].sum()), float(((R[ok] / Sg[ok]) ** 2).sum()))]))

# int_kvec: sigma 0 -> 0.001; fundamental and satellite twins.
Fk = np.array([r[4] for r in kvec_rows])
Sk = np.array([r[5] if r[5] >= 1e-8 else 0.001 for r in kvec_rows])
iv = np.array([r[3] for r in kvec_rows])
ok = Fk >= Sk
fund, sat = ok & (iv == 0), ok & (iv != 0)
sums.append("\t".join(["int_kvec.int", str(int(ok.sum())), repr(float(Fk[ok].sum())), repr(float(((Fk[ok] / Sk[ok]) ** 2).sum())),
                       repr(float(np.sqrt(Fk[ok]).sum())), repr(float((Sk[ok] ** 2).sum() / ok.sum())),
                       "Fund=%d,%r,%r;Sat=%d,%r,%r" % (int(fund.sum()), float(Fk[fund].sum()), float(np.sqrt(Fk[fund]).sum()),
                                                       int(sat.sum()), float(Fk[sat].sum()), float(np.sqrt(Fk[sat]).sum()))]))

# Per-row values: peak clusters, extinction items, time of flight.
per_row = []


def cluster_lp(C, P, muR, s2, c):
    A = math.exp(-(1.7133 - 0.0368 * s2) * muR + (0.0927 + 0.375 * s2) * muR * muR)
    L = A / (2 * s2 * c)
    c2 = 1 - 2 * s2
    return L * ((1 - P + P * c2 * c2) if P > 0 else (1 + C * c2 * c2))


for h, mult in [((1, 1, 0), 4), ((1, 1, 1), 8)]:
    s2 = (1.5406 * stl(h)) ** 2
    per_row.append("int_cluster_cw.int\t%d %d %d\tREFS1\t%r" % (h + (mult * cluster_lp(0.8, 0.5, 0.25, s2, math.sqrt(1 - s2)),)))
for h in [(1, 1, 0), (2, 2, 1)]:
    st = 1.5406 * stl(h)
    tt = 2 * math.asin(st)
    s2t = math.sin(tt)
    x = abs(math.cos(tt))
    per_row.append("int_extension.int\t%d %d %d\tREFS1\t%r" % (h + (2000 * 1.5406 ** 3 / (VOLUME ** 2 * s2t),)))
    per_row.append("int_extension.int\t%d %d %d\tREFS2\t%r" % (h + (0.58 + 0.48 * x + 0.24 * x * x,)))
    per_row.append("int_extension.int\t%d %d %d\tREFS3\t%r" % (h + (0.02 - 0.025 * x,)))
per_row.append("int_tof_sx.int\t1 1 0\tREFS1\t%r" % (1000 * 0.05 * 1.2 ** 4 / (VOLUME ** 2 * math.sin(math.radians(45)) ** 2)))
with open(os.path.join(OUT, "int_sums.tsv"), "w") as fh:
    fh.write("# numpy %s; fixture\tNobs\tSumF2\tSumF2w\tSumF\tMeanVariance\textra; then per-row values\n" % np.__version__)
    fh.write("\n".join(sums) + "\n")
    fh.write("\n".join(per_row) + "\n")

# ---------------------------------------------------------------------------
# Generated lists (cctbx).
# ---------------------------------------------------------------------------
LAMBDA = 1.0
TH_MIN, TH_MAX = 2.0, 62.0
S_MIN = max(math.sin(math.radians(TH_MIN / 2)) / LAMBDA, 0.001)
S_MAX = math.sin(math.radians(TH_MAX / 2)) / LAMBDA
groups = [("P 1 21/c 1", (5.1, 6.2, 7.3, 90, 104.5, 90)), ("F m -3 m", (5.43, 5.43, 5.43, 90, 90, 90)),
          ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120))]
out = ["# cctbx %s (python3-cctbx), lambda %g, 2theta %g..%g: group\th k l (orbit maximum)\tmult\ts" %
       ("2022.9", LAMBDA, TH_MIN, TH_MAX)]
for sym, cell in groups:
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sym)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=0.5 / S_MAX)
    sg = cs.space_group()
    for h in ms.indices():
        s = 0.5 / cs.unit_cell().d(h)
        if s < S_MIN:
            continue
        orbit = [e.h() for e in miller.sym_equiv_indices(sg, h).indices()]
        orbit += [tuple(-x for x in o) for o in orbit]
        best = max(orbit)
        out.append("%s\t%d %d %d\t%d\t%r" % (sym, best[0], best[1], best[2], miller.sym_equiv_indices(sg, h).multiplicity(False), s))
with open(os.path.join(OUT, "int_generated_lists.tsv"), "w") as fh:
    fh.write("\n".join(out) + "\n")

# ---------------------------------------------------------------------------
# Satellites of P -1 (numpy): the enumeration of the generator with a scan.
# ---------------------------------------------------------------------------
cell = (5.0, 6.0, 7.0, 80.0, 95.0, 100.0)
uc = uctbx.unit_cell(cell)
G = np.array(uc.reciprocal_metrical_matrix())  # a*a*, b*b*, c*c*, a*b*, a*c*, b*c*
Gm = np.array([[G[0], G[3], G[4]], [G[3], G[1], G[5]], [G[4], G[5], G[2]]])
ks = [np.array([0.5, 0.0, 0.0]), np.array([0.0, 0.25, 0.25])]
SAT_LAMBDA, SAT_THMAX = 1.0, 40.0
smin = max(math.sin(math.radians(1.0)) / SAT_LAMBDA, 0.001)
smax = math.sin(math.radians(SAT_THMAX / 2)) / SAT_LAMBDA


def s_of(v):
    return 0.5 * math.sqrt(float(v @ Gm @ v))


def rep(h):
    for i in (2, 0, 1):
        if h[i] != 0:
            return h if h[i] > 0 else tuple(-x for x in h)
    return h


unique = []
lim = 20
for h in itertools.product(range(-lim, lim + 1), repeat=3):
    if h == (0, 0, 0) or rep(h) != h:
        continue
    s = s_of(np.array(h, dtype=float))
    if smin <= s <= smax:
        unique.append(h)
stored = []
rows = []
for m, k in enumerate(ks, 1):
    stored.append(k.copy())
    rows.append((k.copy(), m, 2))
for h in unique:
    H = np.array(h, dtype=float)
    cands = [(H, 0)] + [(H + k, m) for m, k in enumerate(ks, 1)]
    if 0 in h:
        cands += [(-H + k, m) for m, k in enumerate(ks, 1)]
    for S, m in cands:
        if any(np.all(np.abs(S - T) <= 2e-4) or np.all(np.abs(-S - T) <= 2e-4) for T in stored):
            continue
        s = s_of(S)
        if s > smax or s < smin:
            continue
        stored.append(S)
        rows.append((S, m, 0))
keys = []
for S, m, _ in rows:
    q = tuple(int(round(4 * x)) for x in S)
    keys.append((max(q, tuple(-x for x in q)), m, s_of(S)))
keys.sort()
with open(os.path.join(OUT, "int_satellites.tsv"), "w") as fh:
    fh.write("# numpy %s: P -1 cell %s, k1 = (1/2 0 0), k2 = (0 1/4 1/4), lambda %g, 2theta 2..%g; "
             "4S (max of +-)\tivk\ts\n" % (np.__version__, cell, SAT_LAMBDA, SAT_THMAX))
    for q, m, s in keys:
        fh.write("%d %d %d\t%d\t%r\n" % (q + (m, s)))

# ---------------------------------------------------------------------------
# Shelx-like isotropic extinction (cctbx).
# ---------------------------------------------------------------------------
out = ["# cctbx 2022.9 xray.shelx_extinction_correction: a b c al be ga\tlambda\tExt1\th k l\tF2\ty"]
for cellx, lam, x, h, f2 in [((5, 6, 7, 90, 100, 90), 1.54, 0.01, (1, 2, 3), 100.0),
                             ((5, 6, 7, 90, 100, 90), 0.71, 0.2, (2, 0, -1), 2500.0),
                             ((4.05, 4.05, 4.05, 90, 90, 90), 1.0, 1.5, (1, 1, 1), 800.0),
                             ((4.05, 4.05, 4.05, 90, 90, 90), 2.4, 0.05, (2, 0, 0), 40000.0)]:
    e = xray.shelx_extinction_correction(uctbx.unit_cell(cellx), lam, x)
    y = e.compute(h, f2, False)[0]
    out.append("%s\t%r\t%r\t%d %d %d\t%r\t%r" % (" ".join(str(c) for c in cellx), lam, x, h[0], h[1], h[2], f2, y))
with open(os.path.join(OUT, "int_extinction.tsv"), "w") as fh:
    fh.write("\n".join(out) + "\n")

# ---------------------------------------------------------------------------
# Merging (cctbx merge_equivalents), P 1 2/m 1, anomalous_flag False.
# ---------------------------------------------------------------------------
mcell = (5.0, 6.0, 7.0, 90, 100, 90)
cs = crystal.symmetry(unit_cell=mcell, space_group_symbol="P 1 2/m 1")
data = [((1, 0, 0), 10.0, 1.0), ((-1, 0, 0), 12.0, 2.0), ((1, 2, 3), 50.0, 3.0), ((-1, 2, -3), 55.0, 2.0),
        ((1, -2, 3), 47.0, 4.0), ((2, 0, 1), 30.0, 1.0), ((0, 3, 1), 20.0, 1.0), ((0, -3, 1), 22.0, 1.5),
        ((0, 3, -1), 21.0, 1.0), ((1, 1, 1), 8.0, 0.5), ((2, 1, -2), 5.0, 0.5)]
idx = flex.miller_index([d[0] for d in data])
ma = miller.array(miller.set(cs, idx, anomalous_flag=False), flex.double([d[1] for d in data]),
                  flex.double([d[2] for d in data]))
mg = ma.merge_equivalents()
out = ["# cctbx 2022.9 merge_equivalents, P 1 2/m 1 cell %s; input lines, then merged: h k l (cctbx asu)\tmean\tredundancy; r_int" %
       (mcell,)]
for h, v, s in data:
    out.append("in\t%d %d %d\t%r\t%r\t%r" % (h + (v, s, 0.5 / cs.unit_cell().d(h))))
arr = mg.array()
for h, v, r in zip(arr.indices(), arr.data(), mg.redundancies().data()):
    out.append("out\t%d %d %d\t%r\t%d\t%r" % (h + (v, r, 0.5 / cs.unit_cell().d(h))))
out.append("r_int\t%r" % mg.r_int())
with open(os.path.join(OUT, "int_merging.tsv"), "w") as fh:
    fh.write("\n".join(out) + "\n")
print("written to", os.path.normpath(OUT))
