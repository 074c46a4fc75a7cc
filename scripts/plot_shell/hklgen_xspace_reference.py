#!/usr/bin/python3
"""Reference marks of the plotting program's reflection-generation tool in
every x-space it draws in.

For centred, trigonal, hexagonal, glide and screw groups the unique,
non-absent reflections inside a plot window are listed by brute force over
h, k, l with gemmi (systematic absences from its group operations, d from
its unit cell), each written with the lexicographically largest of its
equivalents and their Friedel mates and its position in the window's
x-space: 2theta = 2 asin(lambda / 2d) in degrees, d, Q = 2 pi / d,
s = 1 / d, TOF = dtt1 d + dtt2 d^2 (both signs of dtt2). The window limits
are mapped to sin(theta)/lambda as the tool does; a case whose window edge
falls within 1e-4 (relative) of a reflection is refused, so that float
rounding cannot move a reflection in or out.

Run once from the repository root; writes
plot/views/tests/data/views/hklgen_xspace_references.tsv:
  case  name  group  a b c alpha beta gamma  xspace  xmin xmax c0 c1
  refl  name  h k l  position
"""
import math
import pathlib

import gemmi

OUT = pathlib.Path("plot/views/tests/data/views/hklgen_xspace_references.tsv")

CASES = [
    ("RHexAxesD", "R -3 m", (4.9, 4.9, 13.5, 90, 90, 120), "d-space", 1.13, 9.0, 0.0, 0.0),
    ("RGlideTwoTheta", "R 3 c", (5.0, 5.0, 13.7, 90, 90, 120), "2theta", 5.0, 120.0, 1.5406, 0.0),
    ("CGlideMonoclinicQ", "C 1 2/c 1", (9.7, 8.9, 5.3, 90, 105.6, 90), "q-space", 0.8, 4.5, 0.0, 0.0),
    ("TrigonalP31mS", "P -3 1 m", (5.2, 5.2, 4.7, 90, 90, 120), "s-space", 0.12, 0.9, 0.0, 0.0),
    ("TrigonalP3m1S", "P -3 m 1", (5.2, 5.2, 4.7, 90, 90, 120), "s-space", 0.12, 0.9, 0.0, 0.0),
    ("ScrewP3121TwoTheta", "P 31 2 1", (4.91, 4.91, 5.40, 90, 90, 120), "2theta", 5.0, 120.0, 1.5406, 0.0),
    ("I41amdD", "I 41/a m d", (6.6, 6.6, 5.97, 90, 90, 90), "d-space", 1.13, 9.0, 0.0, 0.0),
    ("FccTofNegativeDtt2", "F m -3 m", (4.05, 4.05, 4.05, 90, 90, 90), "TOF", 5000.0, 40000.0, 10000.0, -5.0),
    ("Ia3dD", "I a -3 d", (12.0, 12.0, 12.0, 90, 90, 90), "d-space", 1.55, 9.0, 0.0, 0.0),
    ("P42nbcD", "P 42/n b c", (8.0, 8.0, 6.0, 90, 90, 90), "d-space", 1.33, 9.0, 0.0, 0.0),
    ("Cmc21TofPositiveDtt2", "C m c 21", (4.0, 6.0, 5.0, 90, 90, 90), "TOF", 9000.0, 40000.0, 10000.0, 10.0),
    ("P6mccQ", "P 6/m c c", (6.0, 6.0, 7.0, 90, 90, 120), "q-space", 0.8, 5.5, 0.0, 0.0),
    ("FdddD", "F d d d", (8.0, 9.0, 10.0, 90, 90, 90), "d-space", 1.23, 9.0, 0.0, 0.0),
    ("P213D", "P 21 3", (6.0, 6.0, 6.0, 90, 90, 90), "d-space", 1.03, 9.0, 0.0, 0.0),
    ("P6322TwoThetaShortWavelength", "P 63 2 2", (5.0, 5.0, 8.0, 90, 90, 120), "2theta", 5.0, 58.0, 0.8, 0.0),
    ("I4122S", "I 41 2 2", (5.0, 5.0, 9.0, 90, 90, 90), "s-space", 0.12, 0.9, 0.0, 0.0),
]


def tof_to_d(t, dtt1, dtt2):
    if dtt2 == 0.0:
        return t / dtt1
    return 2.0 * t / (dtt1 + math.sqrt(dtt1 * dtt1 + 4.0 * dtt2 * t))


def s_limits(xspace, x0, x1, c0, c1):
    if xspace == "2theta":
        return math.sin(math.radians(x0 / 2)) / c0, math.sin(math.radians(x1 / 2)) / c0
    if xspace == "d-space":
        return 1 / (2 * x1), 1 / (2 * x0)
    if xspace == "q-space":
        return x0 / (4 * math.pi), x1 / (4 * math.pi)
    if xspace == "s-space":
        return x0 / 2, x1 / 2
    return 1 / (2 * tof_to_d(x1, c0, c1)), 1 / (2 * tof_to_d(x0, c0, c1))


def position(xspace, d, c0, c1):
    if xspace == "2theta":
        return 2 * math.degrees(math.asin(c0 / (2 * d)))
    if xspace == "d-space":
        return d
    if xspace == "q-space":
        return 2 * math.pi / d
    if xspace == "s-space":
        return 1 / d
    return c0 * d + c1 * d * d


def main():
    lines = [f"# written by scripts/plot_shell/hklgen_xspace_reference.py (gemmi {gemmi.__version__})"]
    for name, symbol, cell, xspace, x0, x1, c0, c1 in CASES:
        ops = gemmi.SpaceGroup(symbol).operations()
        uc = gemmi.UnitCell(*cell)
        s1, s2 = s_limits(xspace, x0, x1, c0, c1)
        n = int(2 * s2 * max(cell[:3])) + 2
        found = {}
        for h in range(-n, n + 1):
            for k in range(-n, n + 1):
                for l in range(-n, n + 1):
                    if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]):
                        continue
                    s = 1 / (2 * uc.calculate_d([h, k, l]))
                    assert abs(s - s1) > 1e-4 * s1 and abs(s - s2) > 1e-4 * s2, (name, h, k, l)
                    if not s1 <= s <= s2:
                        continue
                    eq = set()
                    for op in ops.sym_ops:
                        e = tuple(op.apply_to_hkl([h, k, l]))
                        eq.update([e, tuple(-i for i in e)])
                    found[max(eq)] = 1 / (2 * s)
        cell_text = " ".join("%g" % v for v in cell)
        lines.append(f"case\t{name}\t{symbol}\t{cell_text}\t{xspace}\t{x0:g} {x1:g} {c0:g} {c1:g}")
        for hkl, d in sorted(found.items(), key=lambda r: (-r[1], r[0])):
            lines.append(f"refl\t{name}\t{hkl[0]} {hkl[1]} {hkl[2]}\t{position(xspace, d, c0, c1):.7f}")
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
