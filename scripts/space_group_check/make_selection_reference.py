#!/usr/bin/python3
"""Synthetic reflection files for quendal's selection and the selection
they must give, decided with cctbx's systematic-absence test.

For six space groups (P 21/c, P n m a, I 41/a, F d -3 m, R -3 c and C 2/c) a
random structure gives |F|^2 over the primitive lattice of its cell (absent
reflections exactly zero), noise is added and the values are written as the
program reads them: single-crystal files in the SHELX columns (3I4,2F8.2)
and in free format, powder files (title, count, h k l I sigma 2theta FWHM)
with one line per position class of the crystal system's holohedry. The
reference file then lists, for each file, the good reflections, the
intensity limits and every surviving table entry with its absences (and for
powder its number of distinct positions), reproducing the selection rule on
the values as written, with cctbx's space_group(hall).is_sys_absent deciding
which reflections a setting forbids.

Run once: /usr/bin/python3 scripts/space_group_check/make_selection_reference.py
Writes tools/space_group_check/tests/data/quendal/*.hkl, *.pow and
selection_reference.txt.
"""
import math
import os
import random

from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.development import random_structure
from scitbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tools", "space_group_check", "tests", "data", "quendal")
TABLE = os.path.join(ROOT, "library", "spacegroups", "data", "sg_info.tsv")

RANGES = {"M": (15, 162), "O": (163, 409), "T": (410, 494), "R": (495, 526), "H": (527, 553), "C": (554, 612)}
HOLOHEDRY = {"M": "P 1 2/m 1", "O": "P m m m", "T": "P 4/m m m", "R": "P -3 m 1", "H": "P 6/m m m", "C": "P m -3 m"}

CASES = [
    # name, Hall symbol, crystal system, cell
    ("p21c", "-P 2ybc", "M", (10.3, 7.9, 12.1, 90, 104.3, 90)),
    ("pnma", "-P 2ac 2n", "O", (11.2, 6.9, 8.4, 90, 90, 90)),
    ("i41a", "-I 4ad", "T", (9.6, 9.6, 20.4, 90, 90, 90)),
    ("fd3m", "-F 4vw 2vw 3", "C", (14.7, 14.7, 14.7, 90, 90, 90)),
    ("r3c", "-R 3 2\"c", "R", (8.9, 8.9, 22.6, 90, 90, 120)),
    ("c2c", "-C 2yc", "M", (13.2, 8.1, 9.7, 90, 110.0, 90)),
]
WAVELENGTH = 1.5406
MAX_ANGLE = 50.0
N_FWHM = 1.5
THRESHOLD = 3.0
N_SIGMA = 3.0


def table():
    rows = []
    with open(TABLE) as f:
        for line in f:
            if line.startswith("#") or line.startswith("entry"):
                continue
            p = line.rstrip("\n").split("\t")
            rows.append((int(p[0]), int(p[1]), p[2], p[3]))
    return rows


def structure(hall, cell, seed):
    random.seed(seed)
    flex.set_random_seed(seed)
    info = sgtbx.space_group_info(symbol="Hall: " + hall)
    cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
    xs = random_structure.xray_structure(space_group_info=info, unit_cell=cs.unit_cell(),
                                         elements=["O"] * 6 + ["Si"] * 3, min_distance=1.2,
                                         random_u_iso=True)
    return xs


def f2_p1(xs, indices):
    p1 = xs.expand_to_p1()
    ms = miller.set(crystal.symmetry(unit_cell=xs.unit_cell(), space_group_symbol="P 1"),
                    indices, anomalous_flag=False)
    return [abs(f) ** 2 for f in ms.structure_factors_from_scatterers(p1, algorithm="direct").f_calc().data()]


def fmt_f(v, w, d):
    s = "%*.*f" % (w, d, v)
    return s if len(s) <= w else "*" * w


def shelx_reading(text):
    """The values as the program reads them back from 3I4,2F8.2."""
    return int(text[0:4]), int(text[4:8]), int(text[8:12]), float(text[12:20]), float(text[20:28])


def single_crystal(name, hall, system, cell, seed):
    xs = structure(hall, cell, seed)
    uc = xs.unit_cell()
    gen = miller.index_generator(uc, sgtbx.space_group_info("P -1").type(), False, 1.45)
    indices = list(gen.to_array())
    f2 = f2_p1(xs, miller.flex.miller_index(indices))
    scale = 9000.0 / max(f2)
    rnd = random.Random(seed + 1)
    lines = []
    for h, v in zip(indices, f2):
        i = v * scale
        sigma = math.sqrt(max(i, 0.0)) * 0.5 + 1.0
        i_obs = i + rnd.gauss(0.0, sigma)
        lines.append("%4d%4d%4d%s%s" % (h[0], h[1], h[2], fmt_f(i_obs, 8, 2), fmt_f(sigma, 8, 2)))
    with open(os.path.join(OUT, name + ".hkl"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(OUT, name + "_free.hkl"), "w") as f:
        for line in lines:
            h, k, l, i, s = shelx_reading(line)
            f.write("%d %d %d %.2f %.2f\n" % (h, k, l, i, s))
    return [shelx_reading(line) for line in lines]


def powder(name, hall, system, cell, seed):
    xs = structure(hall, cell, seed)
    uc = xs.unit_cell()
    d_min = WAVELENGTH / (2.0 * math.sin(math.radians((MAX_ANGLE + 4.0) / 2.0)))
    holo = sgtbx.space_group_info(HOLOHEDRY[system])
    holo_group = holo.group()
    gen = miller.index_generator(uc, holo.type(), False, d_min)
    reps = list(gen.to_array())
    # Intensity of a position class: the sum of |F|^2 over its members.
    rows = []
    # Members of each class by the holohedry's equivalents.
    total = []
    for h in reps:
        eq = miller.sym_equiv_indices(holo_group, h)
        members = set()
        for i in range(eq.multiplicity(False)):
            members.add(tuple(eq(i).h()))
        total.append(sorted(members))
    flat = sorted({m for ms in total for m in ms})
    f2 = dict(zip(flat, f2_p1(xs, miller.flex.miller_index(flat))))
    sums = [sum(f2[m] for m in ms) for ms in total]
    scale = 50000.0 / max(sums)
    rnd = random.Random(seed + 2)
    for h, v in zip(reps, sums):
        d = uc.d(h)
        tt = 2.0 * math.degrees(math.asin(WAVELENGTH / (2.0 * d)))
        i = v * scale
        sigma = math.sqrt(max(i, 0.0)) * 0.3 + 0.5
        i_obs = max(i + rnd.gauss(0.0, 0.2 * sigma), 0.0) if i > 0 else abs(rnd.gauss(0.0, 0.05))
        fwhm = 0.03 + 0.01 * math.tan(math.radians(tt / 2.0))
        rows.append((tt, h, i_obs, sigma, fwhm))
    rows.sort(key=lambda r: (r[0], r[1]))
    text = ["Pattern of %s   Lambda: %.5f  CELL: %s" % (name, WAVELENGTH, " ".join("%.4f" % c for c in cell)),
            "%d reflections" % len(rows)]
    values = []
    for tt, h, i, s, w in rows:
        line = "%4d%4d%4d %12.4f %10.4f %10.4f %8.4f" % (h[0], h[1], h[2], i, s, tt, w)
        text.append(line)
        p = line.split()
        values.append((int(p[0]), int(p[1]), int(p[2]), float(p[3]), float(p[4]), float(p[5]), float(p[6])))
    with open(os.path.join(OUT, name + ".pow"), "w") as f:
        f.write("\n".join(text) + "\n")
    return values, uc


def select(refl, system, powder_values, rows, uc=None):
    """The selection rule on the values as written; cctbx decides absences."""
    first, last = RANGES[system]
    if powder_values:
        n = 0
        i_max = 0.0
        for r in refl:
            i_max = max(i_max, r[3])
            if r[5] > MAX_ANGLE + N_FWHM * r[6]:
                break
            n += 1
        refl = refl[:n]
        good = [0] * n
        good[0] = 1
        for i in range(1, n - 1):
            d = N_FWHM * (refl[i - 1][6] + refl[i][6] + refl[i + 1][6]) / 3.0
            if refl[i][5] - d > refl[i - 1][5] and refl[i + 1][5] - d > refl[i][5]:
                good[i] = 1
    else:
        n = len(refl)
        i_max = max(r[3] for r in refl)
        good = [1 if r[3] > N_SIGMA * r[4] else 0 for r in refl]
    i_min = 0.01 * THRESHOLD * i_max
    cands = []
    for entry, number, hm, hall in rows:
        if entry < first or entry > last:
            continue
        if any(c[1] == number for c in cands):
            continue
        g = sgtbx.space_group(hall)
        absences = 0
        rejected = False
        for r, gd in zip(refl, good):
            if powder_values and not gd:
                continue
            if not g.is_sys_absent(r[:3]):
                continue
            inten = r[3]
            if powder_values:
                if inten < i_min:
                    absences += 1
                if inten > i_min:
                    rejected = True
                    break
            else:
                if gd == 0 or inten < i_min:
                    absences += 1
                if gd == 1 and inten > i_min:
                    rejected = True
                    break
        if not rejected:
            npos = 0
            if powder_values:
                s_max = math.sin(math.radians(MAX_ANGLE / 2.0)) / WAVELENGTH
                idx = miller.index_generator(uc, g.type(), False, 1.0 / (2.0 * s_max)).to_array()
                ss = sorted(0.5 / uc.d(h) for h in idx if not g.is_sys_absent(h) and 0.5 / uc.d(h) >= 0.01)
                npos = 1 + sum(1 for a, b in zip(ss, ss[1:]) if b - a >= 0.0001)
            cands.append((entry, number, absences, npos))
    return n, sum(good), i_max, i_min, last - first + 1, cands


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = table()
    out = ["# Selection of quendal's synthetic files, decided with cctbx's absence test.",
           "# file mode system n good i_max i_min tested; then one line per candidate:",
           "#   entry number absences npos (npos 0 for single-crystal data)"]
    for seed, (name, hall, system, cell) in enumerate(CASES, start=11):
        refl = single_crystal(name, hall, system, cell, seed)
        n, good, i_max, i_min, tested, cands = select(refl, system, False, rows)
        for fname in (name + ".hkl", name + "_free.hkl"):
            out.append("file %s single %s %d %d %.4f %.4f %d %d" % (fname, system, n, good, i_max, i_min, tested, len(cands)))
            out += ["  %d %d %d %d" % c for c in cands]
        values, uc = powder(name, hall, system, cell, seed)
        n, good, i_max, i_min, tested, cands = select(values, system, True, rows, uc)
        out.append("file %s powder %s %d %d %.4f %.4f %d %d" % (name + ".pow", system, n, good, i_max, i_min, tested, len(cands)))
        out += ["  %d %d %d %d" % c for c in cands]
        true_number = sgtbx.space_group(hall).type().number()
        print(name, "true", true_number, "single/powder candidates", len(cands))
    with open(os.path.join(OUT, "selection_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
