#!/usr/bin/python3
"""Reference fixtures of the space-group symmetry tests, generated once with
python3-cctbx 2022.9 (sgtbx) and python3-gemmi 0.5.7 from Debian:

  hall_groups.tsv  every Hall symbol of the 530 published settings and of the
                   information table: order, centring vectors, inversion and
                   the full operator list (rotation rows, translation in 24ths)
  op_texts.tsv     every distinct operator of those groups with the texts the
                   two packages write for it
  elements.tsv     every distinct operator with its symmetry-element analysis
                   (type, axis direction, sense, intrinsic and location parts)

Run from the repository root: /usr/bin/python3 scripts/spacegroups/symmetry_fixtures.py
"""
import os
import gemmi
from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "library/spacegroups/tests/data/symmetry")
INFO = os.path.join(ROOT, "library/spacegroups/data/sg_info.tsv")


def t24(num, den):
    return [(n * 24) // den for n in num]


def op_key(op):
    r = list(op.r().num())
    t = [v % 24 for v in t24(op.t().num(), op.t().den())]
    return r, t


def op_field(r, t):
    return " ".join(str(v) for v in r + t)


def hall_symbols():
    seen = []
    for s in sgtbx.space_group_symbol_iterator():
        h = s.hall().strip()
        if h not in seen:
            seen.append(h)
    with open(INFO) as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
    head = lines[0].split("\t")
    col = head.index("hall")
    for l in lines[1:]:
        h = l.split("\t")[col].strip()
        if h and h not in seen:
            seen.append(h)
    return seen


def main():
    os.makedirs(OUT, exist_ok=True)
    ops_all = {}
    with open(os.path.join(OUT, "hall_groups.tsv"), "w") as f:
        f.write("# Space groups of Hall symbols by python3-cctbx 2022.9 (sgtbx.space_group).\n")
        f.write("# ops: rotation rows then translation in 24ths reduced into 0..23, ';' between operators.\n")
        f.write("# inv: translation of the inversion operator (24ths) or '-' for an acentric group.\n")
        f.write("hall\torder\tcentric\torigin_centric\tinv\tcentring\tops\n")
        for h in hall_symbols():
            g = sgtbx.space_group(h)
            ops = []
            for op in g:
                r, t = op_key(op)
                ops.append(op_field(r, t))
                ops_all.setdefault(op_field(r, t), op.mod_positive())
            ltr = [",".join(str(v % 24) for v in t24(v.num(), v.den())) for v in g.ltr()]
            inv = "-"
            for op in g:
                if list(op.r().num()) == [-1, 0, 0, 0, -1, 0, 0, 0, -1]:
                    inv = ",".join(str(v) for v in op_key(op)[1])
                    break
            f.write("\t".join([h, str(g.order_z()), str(int(g.is_centric())),
                               str(int(g.is_origin_centric())), inv, " ".join(ltr),
                               ";".join(ops)]) + "\n")
    keys = sorted(ops_all)
    with open(os.path.join(OUT, "op_texts.tsv"), "w") as f:
        f.write("# Operator texts by python3-cctbx 2022.9 (as_xyz, also translation first)\n")
        f.write("# and python3-gemmi 0.5.7 (Op.triplet) for every distinct operator of hall_groups.tsv.\n")
        f.write("op\tcctbx\tcctbx_tfirst\tgemmi\n")
        for k in keys:
            op = ops_all[k]
            f.write("\t".join([k, op.as_xyz(), op.as_xyz(False, True),
                               gemmi.Op(op.as_xyz()).triplet()]) + "\n")
    with open(os.path.join(OUT, "elements.tsv"), "w") as f:
        f.write("# Symmetry-element analysis by python3-cctbx 2022.9 (rot_mx_info, translation_part_info)\n")
        f.write("# type: 1 2 3 4 6 -1 -2 -3 -4 -6; ev: axis or plane normal; sense: +1/-1 (0 for 1, -1, 2, -2);\n")
        f.write("# intrinsic (screw or glide part) and location in 24ths.\n")
        f.write("op\ttype\tev\tsense\tintrinsic\tlocation\n")
        for k in keys:
            op = ops_all[k]
            ri = sgtbx.rot_mx_info(op.r())
            ti = sgtbx.translation_part_info(op)
            ip = ti.intrinsic_part()
            lp = ti.location_part()
            f.write("\t".join([k, str(ri.type()), ",".join(str(v) for v in ri.ev()), str(ri.sense()),
                               ",".join(str(v) for v in t24(ip.num(), ip.den())),
                               ",".join(str(v) for v in t24(lp.num(), lp.den()))]) + "\n")


if __name__ == "__main__":
    main()
