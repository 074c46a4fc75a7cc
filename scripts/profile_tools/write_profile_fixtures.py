#!/usr/bin/python3
"""Writes the profile-file fixtures of plot/profile_tools/tests/data/profile_tools
in the layouts the refinement program and the pair-distribution program write
(column forms "Prf=+3" and "Prf=-3", fixed layout "3111", intensity list,
pair-distribution file with its pair files) and the peak file, each with an
expected-values table <name>.expected.tsv computed here with numpy (float32
where the reader works in single precision). Run once; the output is
committed:  /usr/bin/python3 scripts/profile_tools/write_profile_fixtures.py
"""
import math
import os
import sys

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plot", "profile_tools", "tests",
                   "data", "profile_tools")
f32 = np.float32


def position_shift(x, zero, c1, c2):
    """zero + c1 cos(x/2) + c2 sin(x/2) with the angle in degrees, single precision."""
    half = f32(x) / f32(2.0)
    c = f32(math.cos(float(half) * math.pi / 180.0))
    s = f32(math.sin(float(half) * math.pi / 180.0))
    return f32(f32(f32(zero) + f32(c1) * c) + f32(c2) * s)


def code(phase, w, h, k, l):
    idx = (h + 128) * 65536 + (k + 128) * 256 + (l + 128)
    if phase <= 8:
        return (phase * 8 + w) * 2 ** 24 + idx
    return -(((phase - 8) * 8 + w) * 2 ** 24 + idx)


def fi(v, w):
    """Fortran Iw: asterisks when the value needs more than w characters."""
    t = "%*d" % (w, v)
    return "*" * w if len(t) > w else t


def label_hkl(h, k, l, ph):
    return " (" + fi(h, 3) + fi(k, 3) + fi(l, 3) + ") ph:" + fi(ph, 2)


def label_wave(h, k, l, ph, w):
    return label_hkl(h, k, l, ph) + "  Lambda: %2d" % w


def label_vec(h, k, l, ph, kv, gap, w):
    return label_hkl(h, k, l, ph) + ", nvk[" + "".join("%7.4f" % c for c in kv) + gap + "Lambda: %2d" % w


class Expected:
    def __init__(self):
        self.rows = []

    def head(self, key, value):
        self.rows.append("head\t%s\t%s" % (key, value))

    def point(self, i, *vals):
        self.rows.append("point\t%d\t" % i + "\t".join("%.7g" % v for v in vals))

    def refl(self, j, pos, phase, c, kindex, label):
        self.rows.append("refl\t%d\t%.7g\t%d\t%d\t%d\t%s" % (j, pos, phase, c, kindex, label))

    def excl(self, k, lo, hi):
        self.rows.append("excl\t%d\t%.7g\t%.7g" % (k, lo, hi))

    def write(self, name):
        with open(os.path.join(OUT, name + ".expected.tsv"), "w") as f:
            f.write("# kind\tindex\tvalues (written by scripts/profile_tools/write_profile_fixtures.py)\n")
            f.write("\n".join(self.rows) + "\n")


def write_text(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def title_line(title, temp):
    return ("%s  CELL: %10.5f%10.5f%10.5f%10.4f%10.4f%10.4f   SPGR: %-20s   TEMP:  %8.2f"
            % (title, 5.4309, 5.4309, 5.4309, 90, 90, 90, "F d -3 m", temp))


def limits(ex, xs, ys, ycs, regions):
    ymin = min(min(ys), min(ycs))
    ymax = f32(0.0)
    for x, y, yc in zip(xs, ys, ycs):
        if not any(lo <= x <= hi for lo, hi in regions):
            ymax = max(ymax, y, yc)
    ex.head("ymin", "%.7g" % ymin)
    ex.head("ymax", "%.7g" % ymax)


# ---------------------------------------------------------------------------
# Column profile files.
def column_file(name, beside, tof=False, nine=None):
    """Two phases (the second with one propagation vector), one excluded region."""
    lam1, lam2 = 1.54056, 1.54439
    zero, c1, c2 = 0.02, 0.03, -0.015
    if tof:
        lam1, lam2, zero, c1, c2 = 0.0, 0.0, 5.5, 7412.3, -2.1
    npts = 12
    x0, dx = (20.0, 0.05) if not tof else (5000.0, 12.5)
    xs_raw = [x0 + dx * i for i in range(npts)]
    yo = [10.0 + 37.5 * math.sin(i * 0.7) ** 2 + 3 * i for i in range(npts)]
    yc = [9.5 + 36.0 * math.sin(i * 0.7) ** 2 + 3 * i for i in range(npts)]
    bk = [6.0 + 0.125 * i for i in range(npts)]
    refl = [  # phase, h, k, l, kindex, wave, position
        (1, 1, 1, 1, 0, 1, 28.4665), (1, 2, 2, 0, 0, 2, 47.3229), (2, 1, 0, 0, 1, 1, 16.327),
        (2, -1, 2, -3, 0, 1, 33.25), (1, 0, 0, 4, 0, 1, 69.125)]
    if tof:
        refl = [(p, h, k, l, kv, w, 5000.0 + 11.0 * (j + 1)) for j, (p, h, k, l, kv, w, _) in enumerate(refl)]
    kvec = [0.5, 0.0, 0.25]
    region = (x0 + 2.0 * dx, x0 + 3.5 * dx)
    lines = [title_line("Python column profile", 295.0)]
    uni = 1 if tof else 0
    if nine is None:
        lines.append("%3d%7d" % (2, npts) + "".join("%12.5f" % v for v in (lam1, lam2, zero, c1, c2)) + "%5d" % uni)
    else:
        # Nine fields: the switch stands after the eight numbers.
        lines.append("%3d%7d" % (2, npts) + "".join("%12.5f" % v for v in (lam1, lam2, zero, c1, c2)) +
                     "%5d" % nine + "    0")
    lines.append("%6d%6d%6d%6d%6d" % (3, 2, 0, 1, 1))
    lines.append("".join("%10.5f" % c for c in kvec))
    lines.append("%14.5f%14.5f" % region)
    xt = " T.O.F." if tof else " 2Theta"
    lines.append(xt + ("\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK" if beside
                       else "\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"))
    ymax = max(max(yo), max(yc))
    tick = int(ymax / 16.0)

    def pt(i):
        return "%12.4f" % xs_raw[i] + "".join("\t%8.3f" % v for v in (yo[i], yc[i], yo[i] - yc[i] - ymax / 4, bk[i]))

    def rf(r):
        p, h, k, l, kv, w, pos = r
        return "%8d\t(%3d%3d%3d)\t%3d%3d" % (-(p - 1) * tick, h, k, l, kv, w), "%12.4f" % pos

    ordered = [refl[0], refl[2], refl[1], refl[3], refl[4]]
    if beside:
        for i in range(npts):
            s = pt(i)
            if i < len(ordered):
                tail, pos = rf(ordered[i])
                s += "\t" + pos + "\t" + tail
            lines.append(s)
    else:
        for i in range(npts):
            lines.append(pt(i))
        for r in ordered:
            tail, pos = rf(r)
            lines.append(pos + "\t        " * 4 + "\t" + tail)
    write_text(name, lines)

    # Expected values from the printed text.
    def corr(v):
        v = f32(v)
        return f32(v - f32(zero)) if tof else f32(v - position_shift(v, zero, c1, c2))
    ex = Expected()
    ex.head("kind", "PRF")
    ex.head("scat", "TOF" if tof else "2theta")
    ex.head("npts", npts)
    ex.head("nphases", 2)
    ex.head("nref", len(refl))
    ex.head("nexcl", 1)
    ex.head("tsamp", "295")
    ex.head("lambda1", "%.7g" % f32(c1 if tof else lam1))
    ex.head("lambda2", "%.7g" % f32(c2 if tof else lam2))
    xs = [corr(float("%12.4f" % x)) for x in xs_raw]
    ys = [f32(float("%8.3f" % v)) for v in yo]
    ycs = [f32(float("%8.3f" % v)) for v in yc]
    bks = [f32(float("%8.3f" % v)) for v in bk]
    for i in range(npts):
        ex.point(i, xs[i], ys[i], ycs[i], bks[i])
    lo, hi = corr(float("%14.5f" % region[0])), corr(float("%14.5f" % region[1]))
    ex.excl(0, lo, hi)
    ex.head("xmin", "%.7g" % xs[0])
    ex.head("xmax", "%.7g" % xs[-1])
    limits(ex, xs, ys, ycs, [(lo, hi)])
    for j, (p, h, k, l, kv, w, pos) in enumerate(ordered):
        lab = label_vec(h, k, l, p, [float("%10.5f" % c) for c in kvec], "]  ", w) if kv else label_wave(h, k, l, p, w)
        ex.refl(j, corr(float("%12.4f" % pos)), p, code(p, 1, h, k, l), kv, lab)
    ex.write(name)


# ---------------------------------------------------------------------------
# Fixed layout "3111": 17 points (blocks of 8, 8, 1), ten phases.
def block_file(name):
    zero, c1, c2 = 0.01, 0.02, -0.01
    thmin, step, npts = 10.0, 0.05, 17
    thmax = thmin + step * (npts - 1)
    nph = 10
    yo = [100.0 + 3.25 * i for i in range(npts)]
    yc = [99.5 + 3.0 * i for i in range(npts)]
    # Reflections: phase, w, h, k, l, kindex, position.
    refl = [(1, 1, 1, 1, 1, 0, 28.442), (1, 2, -127, 0, 127, 0, 30.125), (3, 1, 2, 0, 0, 0, 33.0),
            (8, 2, 0, -127, 5, 0, 35.5), (9, 1, 1, 2, 3, 1, 37.25), (10, 2, 127, 127, -127, 0, 40.0)]
    nref = [sum(1 for r in refl if r[0] == p) for p in range(1, nph + 1)]
    nvk = [0] * nph
    nvk[8] = 1
    kvec = [0.5, 0.0, 0.125]
    regions = [(10.2, 10.31)]
    lines = [title_line("Python block profile", 10.0), "3111   1.0000   0.0100",
             "%8.3f%8.3f%8.5f%8d%8d" % (thmax, thmin, step, 8, 0),
             "%3d%7d" % (nph, npts) + "".join("%10.5f" % v for v in (1.54056, 1.54439, zero, c1, c2)),
             "".join("%5d" % v for v in nref[:8] + nvk[:8]),
             "".join("%5d" % v for v in nref[8:] + nvk[8:])]

    def block(vals, per, fmt):
        out = []
        for i in range(0, len(vals), per):
            out.append("".join(fmt % v for v in vals[i:i + per]))
        return out or [""]
    lines += block(yo, 8, "%7.3f ")
    lines += block(yc, 8, "%7.3f ")
    lines += block([code(p, w, h, k, l) for p, w, h, k, l, kv, pos in refl], 8, "%10d")
    lines += block([pos for *_, pos in refl], 10, "%8.3f")
    lines.append("%8d" % len(regions))
    lines += ["%8.2f%8.2f" % r for r in regions]
    lines.append("".join("%10.5f" % c for c in kvec))
    lines += block([r[5] for r in refl], 24, "%3d")
    write_text(name, lines)

    ex = Expected()
    ex.head("kind", "PRF")
    ex.head("scat", "2theta")
    ex.head("npts", npts)
    ex.head("nphases", nph)
    ex.head("nref", len(refl))
    ex.head("nexcl", 1)
    ex.head("tsamp", "10")
    ex.head("lambda1", "%.7g" % f32(1.54056))
    ex.head("lambda2", "%.7g" % f32(1.54439))
    ex.head("xmin", "%.7g" % f32(float("%8.3f" % thmin)))
    ex.head("xmax", "%.7g" % f32(float("%8.3f" % thmax)))
    xs = []
    for i in range(npts):
        x0 = f32(f32(i) * f32(float("%8.5f" % step)) + f32(float("%8.3f" % thmin)))
        xs.append(f32(x0 - position_shift(x0, zero, c1, c2)))
    ys = [f32(float("%7.3f" % v)) for v in yo]
    ycs = [f32(float("%7.3f" % v)) for v in yc]
    for i in range(npts):
        ex.point(i, xs[i], ys[i], ycs[i], 0.0)
    lo = f32(regions[0][0])
    hi = f32(regions[0][1])
    lo, hi = f32(lo - position_shift(lo, zero, c1, c2)), f32(hi - position_shift(hi, zero, c1, c2))
    ex.excl(0, lo, hi)
    limits(ex, xs, ys, ycs, [(lo, hi)])
    for j, (p, w, h, k, l, kv, pos) in enumerate(refl):
        lab = label_vec(h, k, l, p, kvec, "]    ", w) if kv else label_wave(h, k, l, p, w)
        ex.refl(j, f32(float("%8.3f" % pos)), p, code(p, w, h, k, l), kv, lab)
    ex.write(name)


# ---------------------------------------------------------------------------
# Pair-distribution file with two pair files, one named with a colon.
def pair_file(name, formula, kinds):
    lines = ["# List of generated pairs for given compound of formula: " + formula,
             "# Number of different kind of pairs: %4d" % len(kinds), "# Number of distances for each kind: "]
    lines += ["%8d" % len(d) for _, d in kinds]
    for lab, dist in kinds:
        lines += ["#  Kind of pair:", "  %-10s  pairs of this kind" % lab, "#   Num   Rij         fwhm        mult"]
        lines += ["%6d%12.5f%12.5f%6d" % (n + 1, r, 0.05, m) for n, (r, m) in enumerate(dist)]
    write_text(name, lines)


def pdf_file(name):
    a = [("Na-Cl", [(2.8196, 6), (4.8838, 8)]), ("Na-Na", [(3.9875, 12)])]
    b = [("K-Cl", [(3.1464, 6)])]
    pair_file("py_pdf_a.pairs", "NaCl", a)
    pair_file("py_pdf:b.pairs", "KCl", b)
    pts = [(1.0 + 0.5 * i, 0.1234 * i - 0.2, 0.0015, 0.1200 * i - 0.19) for i in range(6)]
    lines = ["Title: Observed-Calculated PDF(r) for NaCl and KCl",
             "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)",
             "Pairs file for phase 'NaCl' : py_pdf_a.pairs",
             "Pairs file for phase 'KCl' : py_pdf:b.pairs",
             "NPOINTS: %d" % len(pts), "Legend_X    Distance(Angstroms)", "Legend_Y      G(R)"]
    lines += ["%10.4f%14.6f%14.6f%14.6f" % p for p in pts]
    write_text(name, lines)
    ex = Expected()
    ex.head("kind", "PRF")
    ex.head("scat", "Distance")
    ex.head("npts", len(pts))
    ex.head("nphases", 2)
    ex.head("nref", 4)
    ex.head("nexcl", 0)
    ex.head("tsamp", "0")
    rs = [f32(float("%10.4f" % p[0])) for p in pts]
    gs = [f32(f32(float("%14.6f" % p[1])) * f32(1000)) for p in pts]
    ss = [f32(f32(float("%14.6f" % p[2])) * f32(1000)) for p in pts]
    cs = [f32(f32(float("%14.6f" % p[3])) * f32(1000)) for p in pts]
    for i in range(len(pts)):
        ex.point(i, rs[i], gs[i], cs[i], ss[i])
    ex.head("xmin", "%.7g" % min(rs))
    ex.head("xmax", "%.7g" % max(rs))
    ex.head("ymin", "%.7g" % min(min(gs), min(cs)))
    ex.head("ymax", "%.7g" % max(max(gs), max(cs)))
    j = 0
    for f, kinds in enumerate([a, b]):
        for i, (lab, dist) in enumerate(kinds):
            for r, m in dist:
                d = f32(float("%12.5f" % r))
                ex.refl(j, d, f + 1, i + 1, 0, " d=%8.4f %s mult=%4d" % (d, lab, m))
                j += 1
    ex.write(name)


# ---------------------------------------------------------------------------
# Peak file: eight points, the first two lines carry peaks.
def peak_file(name):
    lines = ["Title: Peak fit of a test pattern   TEMP: 300.5", "plnt", "Scattering Variable: 2Theta",
             "Number of points: 8", "Number of peaks: 2",
             "   X        Yobs      Ycalc     Diff      Backg     Pos      Use   Intens    FWHM     Eta"]
    pts = [(30.0 + 0.1 * i, 50.0 + 7.0 * i, 49.0 + 7.0 * i, 1.0, 10.0 + i) for i in range(8)]
    peaks = [(30.25, 1, 1234.5678, 0.1234, 0.4), (30.55, 1, 99.5, 0.1500, 0.25)]
    for i, p in enumerate(pts):
        s = "%10.4f%12.4f%12.4f%12.4f%12.4f" % p
        if i < 2:
            pk = peaks[i]
            s += "%10.4f%4d%14.4f%10.4f%8.4f" % pk
        lines.append(s)
    write_text(name, lines)
    ex = Expected()
    ex.head("kind", "PRF")
    ex.head("scat", "2Theta")
    ex.head("npts", 8)
    ex.head("nphases", 1)
    ex.head("nref", 2)
    ex.head("nexcl", 0)
    ex.head("tsamp", "300.5")
    ex.head("lambda1", "1")
    ex.head("lambda2", "1")
    xs = [f32(float("%10.4f" % p[0])) for p in pts]
    ys = [f32(float("%12.4f" % p[1])) for p in pts]
    ycs = [f32(float("%12.4f" % p[2])) for p in pts]
    for i, p in enumerate(pts):
        ex.point(i, xs[i], ys[i], ycs[i], f32(float("%12.4f" % p[4])))
    ex.head("xmin", "%.7g" % xs[0])
    ex.head("xmax", "%.7g" % xs[-1])
    ex.head("ymin", "%.7g" % min(min(ys), min(ycs)))
    ex.head("ymax", "%.7g" % max(max(ys), max(ycs)))
    for j, pk in enumerate(peaks):
        lab = " Intensity: %12.4f  Fwhm: %12.4f  Eta:%12.4f" % tuple(
            float(f32(float(t))) for t in ("%14.4f" % pk[2], "%10.4f" % pk[3], "%8.4f" % pk[4]))
        ex.refl(j, f32(pk[0]), 1, 0, 0, lab)
    ex.write(name)


# ---------------------------------------------------------------------------
# Intensity-comparison list of an integrated-intensity pattern.
def sin_file(name):
    rows = [(0.123456, 1520.5, 1498.25, 35.5, 0.62, 1, 1, 1), (0.201234, 850.0, 870.75, 25.25, -0.8, 2, 0, 0),
            (0.245678, 60.125, 55.5, 7.75, 0.6, -2, 2, 0), (0.301, 12.0, 13.5, 3.5, -0.4, 3, 1, -1)]
    lines = ["Integrated intensities of a test pattern",
             " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv"]
    lines += ["%12.6f%12.3f%12.3f%10.3f%10.3f%4d%4d%4d%4d" % (r + (0,)) for r in rows]
    write_text(name, lines)
    ex = Expected()
    ex.head("kind", "MONO")
    ex.head("scat", "mono")
    ex.head("npts", len(rows))
    ex.head("nphases", 1)
    ex.head("nref", len(rows))
    ex.head("nexcl", 0)
    xs = [f32(float("%12.6f" % r[0])) for r in rows]
    ys = [f32(float("%12.3f" % r[1])) for r in rows]
    ycs = [f32(float("%12.3f" % r[2])) for r in rows]
    for i, r in enumerate(rows):
        ex.point(i, xs[i], ys[i], ycs[i], f32(float("%10.3f" % r[3])))
    ex.head("xmin", "%.7g" % min(xs))
    ex.head("xmax", "%.7g" % max(xs))
    ex.head("ymin", "%.7g" % min(min(ys), min(ycs)))
    ex.head("ymax", "%.7g" % max(max(ys), max(ycs)))
    for j, r in enumerate(rows):
        ex.refl(j, xs[j], 1, code(1, 1, r[5], r[6], r[7]), 0, label_hkl(r[5], r[6], r[7], 1))
    ex.write(name)


def main():
    os.makedirs(OUT, exist_ok=True)
    column_file("py_columns_p3.prf", beside=False)
    column_file("py_columns_m3.prf", beside=True)
    column_file("py_columns_tof.prf", beside=False, tof=True)
    column_file("py_columns_nine_tof.prf", beside=True, tof=True, nine=1)
    block_file("py_blocks_17.prf")
    pdf_file("py_pdf.prf")
    peak_file("py_peaks.pln")
    sin_file("py_sin.prf")
    print("numpy", np.__version__, file=sys.stderr)


if __name__ == "__main__":
    main()
