#!/usr/bin/python3
"""Reference values of the run set-up tests, generated once with Debian's
python3-cctbx (site symmetry, unit cell, rotation types and axes) and
python3-periodictable (atomic masses).

Writes refine/setup/tests/data/setup/content_references.tsv and
refine/setup/tests/data/setup/rotation_references.tsv. Run from the
repository root: /usr/bin/python3 scripts/setup/gen_setup_references.py
"""
import os
import periodictable
import cctbx
from cctbx import crystal, sgtbx, uctbx

OUT = "refine/setup/tests/data/setup"

# name, space group (Hall symbol, to pin the setting), cell, atoms (label, element, x, y, z, chemical occupancy)
STRUCTURES = [
    ("Si", "-F 4vw 2vw 3", (5.431, 5.431, 5.431, 90, 90, 90), [("Si", "Si", 0.125, 0.125, 0.125, 1.0)]),
    ("NaCl", "-F 4 2 3", (5.640, 5.640, 5.640, 90, 90, 90),
     [("Na", "Na", 0.0, 0.0, 0.0, 1.0), ("Cl", "Cl", 0.5, 0.5, 0.5, 1.0)]),
    ("TiO2", "-P 4n 2n", (4.594, 4.594, 2.959, 90, 90, 90),
     [("Ti", "Ti", 0.0, 0.0, 0.0, 1.0), ("O", "O", 0.3049, 0.3049, 0.0, 1.0)]),
    ("Al2O3", "-R 3 2\"c", (4.759, 4.759, 12.991, 90, 90, 120),
     [("Al", "Al", 0.0, 0.0, 0.35216, 1.0), ("O", "O", 0.30624, 0.0, 0.25, 1.0)]),
    ("SiO2", "P 31 2 (0 0 4)", (4.913, 4.913, 5.405, 90, 90, 120),
     [("Si", "Si", 0.4697, 0.0, 0.0, 1.0), ("O", "O", 0.4135, 0.2669, 0.1191, 1.0)]),
    ("SrTiO3", "-P 4 2 3", (3.905, 3.905, 3.905, 90, 90, 90),
     [("Sr", "Sr", 0.0, 0.0, 0.0, 1.0), ("Ti", "Ti", 0.5, 0.5, 0.5, 1.0), ("O", "O", 0.5, 0.5, 0.0, 1.0)]),
    ("ZnO", "P 6c -2c", (3.2495, 3.2495, 5.2069, 90, 90, 120),
     [("Zn", "Zn", 1 / 3, 2 / 3, 0.0, 1.0), ("O", "O", 1 / 3, 2 / 3, 0.3819, 1.0)]),
    ("CuZn", "-P 4 2 3", (2.95, 2.95, 2.95, 90, 90, 90),
     [("Cu", "Cu", 0.0, 0.0, 0.0, 0.6), ("Zn1", "Zn", 0.0, 0.0, 0.0, 0.4), ("Zn2", "Zn", 0.5, 0.5, 0.5, 1.0)]),
    ("YAG", "-I 4bd 2c 3", (12.000, 12.000, 12.000, 90, 90, 90),
     [("Y", "Y", 0.125, 0.0, 0.25, 1.0), ("Al1", "Al", 0.0, 0.0, 0.0, 1.0), ("Al2", "Al", 0.375, 0.0, 0.25, 1.0),
      ("O", "O", -0.0306, 0.0512, 0.1500, 1.0)]),
    ("Mg2SiO4", "-P 2c 2ab", (4.756, 10.207, 5.980, 90, 90, 90),
     [("Mg1", "Mg", 0.0, 0.0, 0.0, 1.0), ("Mg2", "Mg", 0.9915, 0.2774, 0.25, 1.0),
      ("Si", "Si", 0.4262, 0.0940, 0.25, 1.0), ("O1", "O", 0.7657, 0.0913, 0.25, 1.0),
      ("O2", "O", 0.2215, 0.4474, 0.25, 1.0), ("O3", "O", 0.2777, 0.1628, 0.0331, 1.0)]),
    ("FeS2", "-P 2ac 2ab 3", (5.417, 5.417, 5.417, 90, 90, 90),
     [("Fe", "Fe", 0.0, 0.0, 0.0, 1.0), ("S", "S", 0.385, 0.385, 0.385, 0.9)]),
    ("CaF2mono", "-P 2ybc", (5.0, 6.0, 7.0, 90, 100, 90),
     [("Ca", "Ca", 0.0, 0.0, 0.0, 1.0), ("F", "F", 0.21, 0.33, 0.41, 1.0)]),
]


def version(package):
    import subprocess
    return package + " " + subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                                          text=True).stdout.strip()


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "content_references.tsv"), "w") as f:
        f.write("# %s, %s: structure, symbol, a b c al be ga, M, then per atom\n" % (version("python3-cctbx"),
                                                                                    version("python3-periodictable")))
        f.write("# label element x y z chem_occ m stabiliser_count occ_given; then S rho\n")
        for name, hall, cell, atoms in STRUCTURES:
            sg = sgtbx.space_group(hall)
            uc = uctbx.unit_cell(cell)
            sym = crystal.special_position_settings(crystal.symmetry(unit_cell=uc, space_group=sg))
            M = sg.order_z()
            S = 0.0
            rows = []
            for label, el, x, y, z, occ in atoms:
                ss = sym.site_symmetry((x, y, z))
                m = ss.multiplicity()
                stab = len(ss.matrices())
                occ_given = occ * m / M
                mass = periodictable.elements.symbol(el).mass
                S += m * occ * mass
                rows.append("%s\t%s\t%.6f\t%.6f\t%.6f\t%.4f\t%d\t%d\t%.8f" % (label, el, x, y, z, occ, m, stab, occ_given))
            rho = 1.66058 * S / uc.volume()
            f.write("structure\t%s\t%s\t%s\t%d\n" % (name, sg.type().lookup_symbol(), "\t".join("%.4f" % c for c in cell), M))
            for r in rows:
                f.write("atom\t%s\n" % r)
            f.write("total\t%.4f\t%.5f\t%.4f\n" % (S, rho, uc.volume()))
    # Rotation types and axes of the 36 proper rotations and their inversions
    # (cubic entries 1-48, hexagonal entries 1-24), given as Jones texts.
    with open(os.path.join(OUT, "rotation_references.tsv"), "w") as f:
        f.write("# %s rt_mx(...).r().info(): family, entry, matrix rows, type, axis\n" % version("python3-cctbx"))
        for family, texts in (("cubic", CUBIC), ("hexagonal", HEXAGONAL)):
            for n, t in enumerate(texts, 1):
                r = sgtbx.rt_mx(t).r()
                info = r.info()
                m = r.as_double()
                f.write("%s\t%d\t%s\t%d\t%s\n" % (family, n, " ".join("%d" % v for v in m), info.type(),
                                                 " ".join("%d" % v for v in info.ev())))


CUBIC = ["x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
         "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z", "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y",
         "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x"]
CUBIC = CUBIC[:24] + [",".join((p[1:] if p.startswith("-") else "-" + p) for p in t.split(",")) for t in CUBIC[:24]]
HEXAGONAL = ["x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z",
             "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"]


def negate(t):
    out = []
    for p in t.split(","):
        q = ""
        for i, c in enumerate(p):
            if c in "xyz":
                sign = p[i - 1] if i > 0 and p[i - 1] in "+-" else "+"
                q += ("-" if sign == "+" else "+") + c
        out.append(q.lstrip("+"))
    return ",".join(out)


HEXAGONAL = HEXAGONAL[:12] + [negate(t) for t in HEXAGONAL[:12]]

if __name__ == "__main__":
    main()
