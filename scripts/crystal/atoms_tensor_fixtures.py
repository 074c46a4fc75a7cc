#!/usr/bin/python3
"""Reference data for the site-symmetry constraints of second-rank tensors.

Run once with the system interpreter (python3-cctbx from Debian); the output
is committed under library/crystal/tests/data/atoms/ and the tests never call
Python. For each of the 230 space-group types in the default setting of
sgtbx.space_group_info(number) it writes
  atoms_groups.tsv: the operators in the order of the library's record (the
    reduced set with the identity first, then the set times the inversion when
    the group is centric, then the copies with each centring translation), as
    the nine rotation entries (rows) and the translation in 24ths;
  atoms_sites.tsv: a point on every Wyckoff position (the position's special
    operator applied to a generic point, reduced into [0,1)), the Wyckoff
    multiplicity, the order of the site's point group and the number of
    independent ADP components (site_symmetry.adp_constraints()).
"""
import os
import sys

from cctbx import sgtbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "crystal", "tests", "data", "atoms")
GENERIC = (0.1137, 0.2719, 0.3821)


def version():
    try:
        with os.popen("dpkg-query -W -f='${Version}' python3-cctbx") as p:
            return p.read().strip() or "unknown"
    except OSError:
        return "unknown"


def frac24(v):
    n = v.num()
    d = v.den()
    out = []
    for x in n:
        assert (x * 24) % d == 0
        out.append(((x * 24) // d) % 24)
    return out


def main():
    ver = version()
    groups = []
    sites = []
    for number in range(1, 231):
        sgi = sgtbx.space_group_info(number)
        sg = sgi.group()
        uc = sgi.any_compatible_unit_cell(volume=10000)
        ops = []
        for i_ltr in range(sg.n_ltr()):
            for i_inv in range(sg.f_inv()):
                for i_smx in range(sg.n_smx()):
                    op = sg(i_ltr, i_inv, i_smx)
                    r = op.r().num()
                    t = frac24(op.t())
                    ops.append(" ".join(str(x) for x in list(r) + t))
        assert len(ops) == sg.order_z()
        assert ops[0] == "1 0 0 0 1 0 0 0 1 0 0 0"
        centric = 2 if sg.is_origin_centric() else (0 if sg.is_centric() else 1)
        groups.append("%d\t%s\t%s\t%d\t%d\t%d\t%s" % (
            number, sgi.type().hall_symbol().strip(), sg.conventional_centring_type_symbol(),
            centric, sg.n_smx(), sg.order_z(), ";".join(ops)))
        wt = sgi.wyckoff_table()
        for i in range(wt.size()):
            pos = wt.position(i)
            pt = pos.special_op() * GENERIC
            pt = tuple(x - int(x // 1) if abs(x - round(x)) > 1e-12 else float(round(x)) % 1.0 for x in pt)
            ss = sgtbx.site_symmetry(uc, sg, pt, 0.01, True)
            if ss.multiplicity() != pos.multiplicity():
                sys.exit("multiplicity mismatch %d %s" % (number, pos.letter()))
            sites.append("%d\t%s\t%d\t%.8f %.8f %.8f\t%d\t%d" % (
                number, pos.letter(), pos.multiplicity(), pt[0], pt[1], pt[2],
                len(ss.matrices()), ss.adp_constraints().n_independent_params()))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "atoms_groups.tsv"), "w") as f:
        f.write("# Space groups of sgtbx.space_group_info(number) by python3-cctbx %s.\n" % ver)
        f.write("# ops: rotation rows then translation in 24ths, ';' between operators; order: reduced set,\n")
        f.write("# times inversion (centric), centring copies. centric: 2 at origin, 0 elsewhere, 1 acentric.\n")
        f.write("number\thall\tlattice\tcentric\tn_smx\torder\tops\n")
        f.write("\n".join(groups) + "\n")
    with open(os.path.join(OUT, "atoms_sites.tsv"), "w") as f:
        f.write("# Wyckoff positions by python3-cctbx %s: special_op * %s reduced into [0,1);\n" % (ver, str(GENERIC)))
        f.write("# site_ops = size of the site point group, n_adp = adp_constraints().n_independent_params().\n")
        f.write("number\tletter\tmult\tx\tsite_ops\tn_adp\n")
        f.write("\n".join(sites) + "\n")


if __name__ == "__main__":
    main()
