#!/usr/bin/python3
"""Reference fixtures of the space-group build tests, generated once with
python3-cctbx 2022.9 (sgtbx) from Debian and committed:

  groups.tsv   one row per Hall symbol of the 530 published settings and of the
               information table (library/spacegroups/data/sg_info.tsv):
               space-group number, order, crystal system, Laue class and point
               group in the orientation of the setting (mm2/m2m/2mm, -42m/-4m2,
               321/312, 3m1/31m, -62m/-6m2; "-3 R"/"-3m R" on rhombohedral axes),
               Bravais symbol, centric code (0 off origin, 1 acentric, 2 at origin),
               the first information-table entry whose group is the same group
               (0 when none), and every operator (rotation rows, translation in
               24ths reduced into 0..23, ';' between operators, cctbx order).

Run from the repository root: /usr/bin/python3 scripts/spacegroups/symmetry_build_fixtures.py
"""
import os
from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "library/spacegroups/tests/data/symmetry/build")
INFO = os.path.join(ROOT, "library/spacegroups/data/sg_info.tsv")

FAMILY = {"Triclinic": "a", "Monoclinic": "m", "Orthorhombic": "o", "Tetragonal": "t",
          "Trigonal": "h", "Hexagonal": "h", "Cubic": "c"}
SECONDARY = {(1, 0, 0), (0, 1, 0), (1, 1, 0)}


def info_rows():
    with open(INFO) as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
    head = lines[0].split("\t")
    return [dict(zip(head, l.split("\t"))) for l in lines[1:] if l.strip()]


def norm(v):
    v = tuple(int(x) for x in v)
    for x in v:
        if x:
            return v if x > 0 else tuple(-y for y in v)
    return v


def axes(g, kind):
    """Axis directions of the operators of rotation type kind (2, -2, 3 ...)."""
    out = set()
    for op in g.all_ops():
        ri = sgtbx.rot_mx_info(op.r())
        if ri.type() == kind:
            out.add(norm(ri.ev()))
    return out


def classes(g):
    pgt = str(g.point_group_type())
    threes = axes(g, 3) | axes(g, -3)
    hex_axes = (0, 0, 1) in threes
    pg, laue = pgt, str(g.laue_group_type())
    if pgt == "mm2":
        (d,) = axes(g, 2)
        pg = {(1, 0, 0): "2mm", (0, 1, 0): "m2m", (0, 0, 1): "mm2"}[d]
    elif pgt in ("-42m", "-4m2"):
        pg = "-42m" if axes(g, 2) & {(1, 0, 0), (0, 1, 0)} else "-4m2"
    elif pgt in ("-62m", "-6m2"):
        pg = "-62m" if axes(g, 2) & SECONDARY else "-6m2"
    elif pgt in ("32", "3m", "-3m", "321", "312", "3m1", "31m", "-3m1", "-31m"):
        base = {"321": "32", "312": "32", "3m1": "3m", "31m": "3m", "-3m1": "-3m", "-31m": "-3m"}.get(pgt, pgt)
        dirs = axes(g, -2) if base == "3m" else axes(g, 2)
        if not hex_axes:
            pg, laue = base, "-3m R"
        elif dirs & SECONDARY:
            pg, laue = base, "-3m1"
        else:
            pg = {"32": "312", "3m": "31m", "-3m": "-31m"}[base]
            laue = "-31m"
    if pgt in ("3", "-3"):
        laue = "-3" if hex_axes else "-3 R"
    laue = {"-3m": laue}.get(laue, laue)
    if laue in ("-3m",):
        laue = "-3m1"
    return laue, pg


def centric_code(g):
    if not g.is_centric():
        return 1
    return 2 if g.is_origin_centric() else 0


def op_field(op):
    r = list(op.r().num())
    t = [(v * 24 // op.t().den()) % 24 for v in op.t().num()]
    return " ".join(str(v) for v in r + t)


def main():
    os.makedirs(OUT, exist_ok=True)
    info = info_rows()
    halls = []
    for s in sgtbx.space_group_symbol_iterator():
        h = s.hall().strip()
        if h not in halls:
            halls.append(h)
    for r in info:
        h = r["hall"].strip()
        if h and h not in halls:
            halls.append(h)
    info_groups = [sgtbx.space_group(r["hall"].strip()) for r in info]
    with open(os.path.join(OUT, "groups.tsv"), "w") as f:
        f.write("# Space groups of Hall symbols by python3-cctbx 2022.9 (sgtbx); see scripts/spacegroups/symmetry_build_fixtures.py.\n")
        f.write("hall\tnumber\torder\tsystem\tlaue\tpg\tbravais\tcentric\tentry\tops\n")
        for h in halls:
            g = sgtbx.space_group(h)
            num = sgtbx.space_group_info(group=g).type().number()
            laue, pg = classes(g)
            system = g.crystal_system()
            bravais = FAMILY[system] + g.conventional_centring_type_symbol()
            entry = next((i + 1 for i, q in enumerate(info_groups) if q == g), 0)
            ops = ";".join(op_field(op) for op in g.all_ops())
            f.write("\t".join([h, str(num), str(g.order_z()), system, laue, pg, bravais,
                               str(centric_code(g)), str(entry), ops]) + "\n")


if __name__ == "__main__":
    main()
