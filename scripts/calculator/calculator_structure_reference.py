#!/usr/bin/python3
"""Reference values of the calculator's reflection, site and element screens.

Writes into tools/calculator/tests/data/calculator/:
  unique_reflections.tsv  for 30 groups (every Laue class, several settings,
                          given by Hall symbol) with a cell of their lattice:
                          cctbx's miller.build_set(anomalous_flag=False) up to
                          sin(theta)/lambda = s_max (d_min = 1/(2 s_max)): the
                          count, and per reflection the smallest index triple
                          of its orbit (Friedel mates included) with its
                          multiplicity; then the systematic absences
                          (is_sys_absent) among all h with |h_i| <= 3;
  equivalents.tsv         sym_equiv_indices of a few reflections with phase 30
                          through phase_eq(30, deg=True), Friedel mates not merged;
  site_multiplicity.tsv   site_symmetry(...).multiplicity() of ten sites;
  element_weights.tsv     gemmi Element(z).weight for Z = 1..105 and D;
  wyckoff_counts.tsv      wyckoff_table().size() - 1 (special positions) of
                          the 230 groups in their default settings.
Run once with /usr/bin/python3; the tests never need Python.
"""
import os
import subprocess

import gemmi
from cctbx import crystal, miller, sgtbx

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "tools", "calculator", "tests", "data", "calculator")


def version(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                             check=True).stdout
        return package + " " + out
    except Exception:
        return package + " (version unknown)"


def header(f, package, columns):
    f.write("# Reference values from %s (scripts/calculator/calculator_structure_reference.py)\n" % version(package))
    f.write("\t".join(columns) + "\n")


TRICLINIC = (5.1, 6.2, 7.3, 81.0, 95.0, 103.0)
MONO_B = (5.1, 6.2, 7.3, 90.0, 103.0, 90.0)
MONO_C = (5.1, 6.2, 7.3, 90.0, 90.0, 103.0)
MONO_A = (5.1, 6.2, 7.3, 103.0, 90.0, 90.0)
ORTHO = (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)
TETRA = (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)
HEX = (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)
RHOMB = (6.1, 6.1, 6.1, 77.0, 77.0, 77.0)
CUBIC = (7.13, 7.13, 7.13, 90.0, 90.0, 90.0)

GROUPS = [
    ("P 1", TRICLINIC), ("-P 1", TRICLINIC),
    ("P 2y", MONO_B), ("-P 2yb", MONO_B), ("-C 2yc", MONO_B), ("-P 2ybc", MONO_B),
    ("P 2c", MONO_C), ("-P 2c", MONO_C), ("-P 2x", MONO_A),
    ("P 2 2", ORTHO), ("-P 2 2", ORTHO), ("-P 2ac 2n", ORTHO), ("-F 2 2", ORTHO), ("-I 2 2c", ORTHO),
    ("P 4", TETRA), ("-P 4", TETRA), ("-I 4 2", TETRA), ("-P 4 2", TETRA),
    ("P 3", HEX), ("-P 3", HEX), ("R 3", HEX), ("-R 3", HEX), ("-P 3 2\"", HEX), ("-P 3 2", HEX),
    ("-R 3 2\"", HEX), ("P 3*", RHOMB), ("-P 3* 2", RHOMB),
    ("-P 6", HEX), ("-P 6 2", HEX), ("-P 6c 2c", HEX),
    ("P 2 2 3", CUBIC), ("-P 2 2 3", CUBIC), ("-P 4 2 3", CUBIC), ("-F 4 2 3", CUBIC), ("-I 4bd 2c 3", CUBIC),
]
S_MAX = 0.3


def orbit_key(group, h):
    orbit = set()
    for op in group.smx():
        r = op.r().num()
        den = op.r().den()
        k = tuple((h[0] * r[j] + h[1] * r[3 + j] + h[2] * r[6 + j]) // den for j in range(3))
        orbit.add(k)
        orbit.add(tuple(-v for v in k))
    return min(orbit)


def unique_reflections():
    with open(os.path.join(OUT, "unique_reflections.tsv"), "w") as f:
        header(f, "python3-cctbx", ["hall", "cell", "s_max", "count", "reflections", "absent"])
        for hall, cell in GROUPS:
            sg = sgtbx.space_group_info("Hall: " + hall)
            cs = crystal.symmetry(unit_cell=cell, space_group_info=sg)
            ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * S_MAX))
            group = sg.group()
            entries = []
            for h, m in zip(ms.indices(), ms.multiplicities().data()):
                entries.append("%d %d %d %d" % (orbit_key(group, h) + (m,)))
            entries.sort()
            absent = []
            for a in range(-3, 4):
                for b in range(-3, 4):
                    for c in range(-3, 4):
                        if (a, b, c) != (0, 0, 0) and group.is_sys_absent((a, b, c)):
                            absent.append("%d %d %d" % (a, b, c))
            f.write("\t".join([hall, " ".join("%g" % v for v in cell), "%g" % S_MAX, str(len(entries)),
                               ";".join(entries), ";".join(absent)]) + "\n")


EQUIVALENTS = [("-P 1", (1, 2, 3)), ("P 2ac 2ab", (1, 2, 3)), ("-P 2ybc", (1, 2, 3)), ("-I 4 2", (1, 2, 3)),
               ("-F 4 2 3", (1, 1, 3)), ("P 31 2c (0 0 1)", (1, 2, 3)), ("-P 6c 2c", (1, 0, 2))]


def equivalents():
    with open(os.path.join(OUT, "equivalents.tsv"), "w") as f:
        header(f, "python3-cctbx", ["hall", "h", "equivalents"])
        for hall, h in EQUIVALENTS:
            group = sgtbx.space_group_info("Hall: " + hall).group()
            seq = miller.sym_equiv_indices(group, h)
            out = set()
            for i in range(seq.multiplicity(True)):
                e = seq(i)
                phase = e.phase_eq(30.0, deg=True) % 360.0
                out.add("%d %d %d %.1f" % (tuple(e.h()) + (round(phase, 4) % 360.0,)))
            f.write("\t".join([hall, "%d %d %d" % h, ";".join(sorted(out))]) + "\n")


SITES = [("F m -3 m", CUBIC, (0, 0, 0)), ("F m -3 m", CUBIC, (0.25, 0.25, 0.25)),
         ("F m -3 m", CUBIC, (0.11, 0.23, 0.37)), ("P m -3 m", CUBIC, (0.5, 0.5, 0)),
         ("I a -3 d", CUBIC, (0.125, 0, 0.25)), ("P 63/m m c", HEX, (1.0 / 3, 2.0 / 3, 0.25)),
         ("P 4/m m m", TETRA, (0.5, 0.5, 0.3)), ("C m c m", ORTHO, (0, 0.3, 0.25)),
         ("P 21/c", MONO_B, (0.5, 0, 0.5)), ("R -3 m :H", HEX, (0, 0, 0.5))]


def site_multiplicity():
    with open(os.path.join(OUT, "site_multiplicity.tsv"), "w") as f:
        header(f, "python3-cctbx", ["group", "x", "y", "z", "multiplicity"])
        for symbol, cell, x in SITES:
            cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
            m = cs.special_position_settings(min_distance_sym_equiv=0.01).site_symmetry(x).multiplicity()
            f.write("\t".join([symbol.replace(" :H", "")] + ["%.6f" % v for v in x] + [str(m)]) + "\n")


def element_weights():
    with open(os.path.join(OUT, "element_weights.tsv"), "w") as f:
        f.write("# Reference values from python3-gemmi %s (scripts/calculator/calculator_structure_reference.py)\n"
                % gemmi.__version__)
        f.write("z\tsymbol\tweight\n")
        for z in range(1, 106):
            e = gemmi.Element(z)
            f.write("%d\t%s\t%.4f\n" % (z, e.name, e.weight))
        f.write("1\tD\t%.4f\n" % gemmi.Element("D").weight)


def wyckoff_counts():
    with open(os.path.join(OUT, "wyckoff_counts.tsv"), "w") as f:
        header(f, "python3-cctbx", ["number", "special_positions"])
        for n in range(1, 231):
            f.write("%d\t%d\n" % (n, sgtbx.space_group_info(n).wyckoff_table().size() - 1))


if __name__ == "__main__":
    unique_reflections()
    equivalents()
    site_multiplicity()
    element_weights()
    wyckoff_counts()
