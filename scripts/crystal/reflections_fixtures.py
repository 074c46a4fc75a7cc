#!/usr/bin/python3
"""Reference data of the reflections tests, generated once with python3-cctbx.

For a table of space groups (every Laue class, rhombohedral groups on both axes,
monoclinic unique axes a, b and c, centred, acentric and off-origin centric
groups) it writes, per group: the operators in the library's record order
(reduced set, identity first; centric code; centring vectors), a cell, a limit
of sin(theta)/lambda kept clear of every reflection, the unique reflections of
cctbx's miller.build_set with and without anomalous flag and their
multiplicities, the systematic absences of the box -4..4 and the numbers of the
58 tabulated reflection conditions that hold by cctbx's absences.

Run:  /usr/bin/python3 scripts/crystal/reflections_fixtures.py > library/crystal/tests/data/reflections/refl_reference.txt
"""
import math
import sys
from fractions import Fraction

from cctbx import crystal, miller, sgtbx

GROUPS = [
    # Hall symbol, cell
    ("P 1", (5.1, 6.2, 7.3, 80.0, 95.0, 105.0)),
    ("-P 1", (5.1, 6.2, 7.3, 80.0, 95.0, 105.0)),
    ("P 2y", (5.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("P 2", (5.1, 6.2, 7.3, 90.0, 90.0, 103.0)),
    ("P 2xa", (5.1, 6.2, 7.3, 103.0, 90.0, 90.0)),
    ("-P 2ybc", (5.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("-P 2yc", (5.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("-C 2yc", (9.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("-A 2a", (5.1, 6.2, 7.3, 90.0, 90.0, 103.0)),
    ("-B 2b", (5.1, 6.2, 7.3, 90.0, 90.0, 103.0)),
    ("C 2y", (9.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("C -2yc", (9.1, 6.2, 7.3, 90.0, 103.0, 90.0)),
    ("P 2ac 2ab", (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)),
    ("F 2 -2d", (9.1, 10.2, 11.3, 90.0, 90.0, 90.0)),
    ("-P 2ac 2n", (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)),
    ("P 2 2 -1n", (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)),
    ("-I 2b 2c", (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)),
    ("-C 2c 2", (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)),
    ("P 4", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("P 4w", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("I 4bw -1bw", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("P 4abw 2nw", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("-I 4bd 2", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("P 4ab 2ab -1ab", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("-P 4 2", (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)),
    ("P 3", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 31", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("R 3", (5.1, 5.1, 13.3, 90.0, 90.0, 120.0)),
    ("P 3*", (5.5, 5.5, 5.5, 75.0, 75.0, 75.0)),
    ("-R 3", (5.1, 5.1, 13.3, 90.0, 90.0, 120.0)),
    ("-P 3*", (5.5, 5.5, 5.5, 75.0, 75.0, 75.0)),
    ('P 3 2"', (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ('-P 3 2"', (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ('R 3 -2"c', (5.1, 5.1, 13.3, 90.0, 90.0, 120.0)),
    ("P 3* -2n", (5.5, 5.5, 5.5, 75.0, 75.0, 75.0)),
    ("-P 3* 2n", (5.5, 5.5, 5.5, 75.0, 75.0, 75.0)),
    ('-R 3 2"', (5.1, 5.1, 13.3, 90.0, 90.0, 120.0)),
    ("P 3* 2", (5.5, 5.5, 5.5, 75.0, 75.0, 75.0)),
    ("P 3 2", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("-P 3 2c", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 31 2c (0 0 1)", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 6c", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 61", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("-P 6", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("-P 6c 2c", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 61 2 (0 0 -1)", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P -6c 2", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("P 6 -2", (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)),
    ("-P 2ac 2ab 3", (6.1, 6.1, 6.1, 90.0, 90.0, 90.0)),
    ("I 2b 2c 3", (6.1, 6.1, 6.1, 90.0, 90.0, 90.0)),
    ("F 2 2 3 -1d", (9.1, 9.1, 9.1, 90.0, 90.0, 90.0)),
    ("-F 4 2 3", (9.1, 9.1, 9.1, 90.0, 90.0, 90.0)),
    ("-F 4vw 2vw 3", (9.1, 9.1, 9.1, 90.0, 90.0, 90.0)),
    ("-I 4bd 2c 3", (6.1, 6.1, 6.1, 90.0, 90.0, 90.0)),
    ("P 4acd 2ab 3", (6.1, 6.1, 6.1, 90.0, 90.0, 90.0)),
    ("F -4c 2 3", (9.1, 9.1, 9.1, 90.0, 90.0, 90.0)),
]

S_MAX = 0.33
# The Debian package python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (its module reports no release).
CCTBX_VERSION = "2022.9 (Debian 2022.9+ds2+~3.11.2+ds1-6+b1)"
BOX = 4


def t24(t):
    """A translation as 24ths in 0..23."""
    v = []
    for x in t:
        f = Fraction(x).limit_denominator(48) * 24
        assert f.denominator == 1, t
        v.append(int(f) % 24)
    return v


def record_ops(sg):
    """Reduced set (identity first), centric code, centring vectors in 24ths."""
    red = [(list(s.r().num()), t24(s.t().as_double())) for s in sg.smx()]
    if sg.is_centric():
        if sg.is_origin_centric():
            cc = 2
        else:
            # The inversion centre is off the origin: its products stay in the reduced set.
            cc = 0
            red += [(list(sg(0, 1, i).r().num()), t24(sg(0, 1, i).t().as_double())) for i in range(sg.n_smx())]
    else:
        cc = 1
    cent = [t24(v.as_double()) for v in sg.ltr()]
    return red, cc, cent


def s_of(uc, h):
    return 0.5 / uc.d(h) if any(h) else 0.0


def clear_limit(uc, s_max):
    """Lowers s_max until no reflection lies within 1e-3 of it."""
    n = int(2 * s_max * max(uc.parameters()[:3])) + 2
    values = [s_of(uc, (h, k, l)) for h in range(-n, n + 1) for k in range(-n, n + 1) for l in range(-n, n + 1)]
    while any(abs(v - s_max) < 1e-3 for v in values):
        s_max -= 0.0007
    return round(s_max, 4)


def hold(sg, violates, zone):
    r = range(-6, 7)
    if zone == "all":
        pts = [(h, k, l) for h in r for k in r for l in r]
    elif zone == "row":
        pts = None
    else:
        pts = [zone(a, b) for a in r for b in r]
    return all(sg.is_sys_absent(p) for p in pts if violates(*p))


def hold_row(sg, axis, violates):
    for a in range(-6, 7):
        v = [0, 0, 0]
        v[axis] = a
        if violates(a) and not sg.is_sys_absent(tuple(v)):
            return False
    return True


def conditions(sg, system, laue):
    odd = lambda v: v % 2 != 0
    nd = lambda v, n: v % n != 0
    mono, ortho, tetra, cubic = (system == w for w in ("Monoclinic", "Orthorhombic", "Tetragonal", "Cubic"))
    hexl = system in ("Trigonal", "Hexagonal")
    l6m = laue.startswith("6/m")
    motc = mono or ortho or tetra or cubic
    oc, tc = ortho or cubic, tetra or cubic
    found = []
    integral = [
        lambda h, k, l: odd(h + k), lambda h, k, l: odd(k + l), lambda h, k, l: odd(h + l),
        lambda h, k, l: odd(h + k + l), lambda h, k, l: not (odd(h) == odd(k) == odd(l)),
        lambda h, k, l: nd(-h + k + l, 3)]
    for i, f in enumerate(integral):
        if hold(sg, f, "all"):
            found.append(i + 1)
    okl = lambda a, b: (0, a, b)
    hol = lambda a, b: (a, 0, b)
    hko = lambda a, b: (a, b, 0)
    hml = lambda a, b: (a, -a, b)
    hhl = lambda a, b: (a, a, b)
    m2hl = lambda a, b: (-2 * a, a, b)
    hm2l = lambda a, b: (a, -2 * a, b)
    hkk = lambda a, b: (a, b, b)
    hkh = lambda a, b: (a, b, a)
    hkmk = lambda a, b: (a, b, -b)
    hkmh = lambda a, b: (a, b, -a)
    H = lambda h, k, l: odd(h)
    K = lambda h, k, l: odd(k)
    L = lambda h, k, l: odd(l)
    zonal = [
        (7, motc, okl, K), (8, motc, okl, L), (9, motc, okl, lambda h, k, l: odd(k + l)),
        (10, oc, okl, lambda h, k, l: nd(k + l, 4)),
        (11, motc, hol, H), (12, motc, hol, L), (13, motc, hol, lambda h, k, l: odd(h + l)),
        (14, oc, hol, lambda h, k, l: nd(h + l, 4)),
        (15, motc, hko, H), (16, motc, hko, K), (17, motc, hko, lambda h, k, l: odd(h + k)),
        (18, oc, hko, lambda h, k, l: nd(h + k, 4)),
        (19, hexl, hml, L), (20, hexl, okl, L), (21, hexl, hol, L), (22, hexl, hhl, L),
        (23, hexl, m2hl, L), (24, hexl, hm2l, L),
        (25, True, hhl, L), (26, True, hkk, H), (27, True, hkh, K),
        (28, tc, hhl, L), (29, tc, hhl, lambda h, k, l: nd(2 * h + l, 4)),
        (30, tc, hml, L), (31, tc, hml, lambda h, k, l: nd(2 * h - l, 4)),
        (32, cubic, hkk, H), (33, cubic, hkk, lambda h, k, l: nd(h + 2 * k, 4)),
        (34, cubic, hkmk, H), (35, cubic, hkmk, lambda h, k, l: nd(h + 2 * k, 4)),
        (36, cubic, hkh, K), (37, cubic, hkh, lambda h, k, l: nd(2 * h + k, 4)),
        (38, cubic, hkmh, K), (39, cubic, hkmh, lambda h, k, l: nd(k - 2 * h, 4)),
    ]
    for n, tested, zone, f in zonal:
        if tested and hold(sg, f, zone):
            found.append(n)
    o = lambda a: odd(a)
    n4 = lambda a: nd(a, 4)
    n3 = lambda a: nd(a, 3)
    n6 = lambda a: nd(a, 6)
    if motc and hold_row(sg, 0, o): found.append(40)
    if cubic and hold_row(sg, 0, o): found.append(41)
    if cubic and hold_row(sg, 0, n4): found += [42, 43]
    if motc and hold_row(sg, 1, o): found.append(44)
    if cubic and hold_row(sg, 1, o): found.append(45)
    if cubic and hold_row(sg, 1, n4): found += [46, 47]
    if (mono or ortho or cubic) and hold_row(sg, 2, o): found.append(48)
    if tc and hold_row(sg, 2, o): found.append(49)
    if tc and hold_row(sg, 2, n4): found += [50, 51]
    if hexl and hold_row(sg, 2, o): found.append(52)
    if hexl and hold_row(sg, 2, n3):
        found += [53, 54] + ([55, 56] if l6m else [])
    if hexl and l6m and hold_row(sg, 2, n6): found += [57, 58]
    return found


def main():
    out = sys.stdout
    out.write("# Reflections reference, generated by scripts/crystal/reflections_fixtures.py with python3-cctbx %s.\n"
              % CCTBX_VERSION)
    out.write("# group HALL / op r11..r33 t1 t2 t3 (24ths, reduced set, identity first) / centric CODE /\n"
              "# centring t1 t2 t3 (24ths) / cell a b c alpha beta gamma / smax S / system NAME /\n"
              "# absent BITS (1 = absent; h, k, l from -4 to 4, l fastest) / conditions N... /\n"
              "# u h k l mult (build_set, anomalous_flag False) / a h k l mult (anomalous_flag True) / end\n")
    for hall, cell in GROUPS:
        info = sgtbx.space_group_info(symbol="Hall: " + hall)
        sg = info.group()
        cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
        uc = cs.unit_cell()
        red, cc, cent = record_ops(sg)
        system = sg.crystal_system()
        laue = str(sg.laue_group_type())
        out.write("group %s\n" % hall)
        for r, t in red:
            out.write("op %s %s\n" % (" ".join(str(x) for x in r), " ".join(str(x) for x in t)))
        out.write("centric %d\n" % cc)
        for t in cent:
            out.write("centring %s\n" % " ".join(str(x) for x in t))
        out.write("cell %s\n" % " ".join("%.4f" % x for x in cell))
        s_max = clear_limit(uc, S_MAX)
        out.write("smax %.4f\n" % s_max)
        out.write("system %s\n" % system)
        r = range(-BOX, BOX + 1)
        bits = "".join("1" if sg.is_sys_absent((h, k, l)) else "0" for h in r for k in r for l in r)
        out.write("absent %s\n" % bits)
        # The conditions are tested with the library's Laue names: 6/m and
        # 6/mmm both begin with "6/m".
        out.write("laue %s\n" % laue)
        out.write("conditions %s\n" % " ".join(str(n) for n in conditions(sg, system, laue)))
        for tag, anomalous in (("u", False), ("a", True)):
            ms = miller.build_set(cs, anomalous_flag=anomalous, d_min=0.5 / s_max)
            for h, m in zip(ms.indices(), ms.multiplicities().data()):
                out.write("%s %d %d %d %d\n" % (tag, h[0], h[1], h[2], m))
        out.write("end\n")


if __name__ == "__main__":
    main()
