#!/usr/bin/python3
"""Reference values of the editor's structure importers.

Run once with /usr/bin/python3 (python3-gemmi, python3-cctbx); writes
editor/conversions/tests/data/cif_reference.txt and shelx_reference.txt,
which the importer tests read (they never need python).

cif_reference.txt, per CIF fixture:
  file <name>
  cell a b c alpha beta gamma               (gemmi read_small_structure)
  order <general multiplicity>
  op r11 r12 r13 r21 ... r33 t1 t2 t3       (every operator, t in 1/12, 0..11)
  site <label> <element> x y z occ biso aniso b11 b22 b33 b12 b13 b23
      occ  = CIF occupancy * site multiplicity / general multiplicity
             (multiplicities counted over gemmi's operators)
      biso = 8 pi^2 U_iso for isotropic atoms (0 for anisotropic ones)
      b_ij = cctbx adptbx.u_star_as_beta(u_cif_as_u_star(cell, U_cif))
  end

shelx_reference.txt:
  latt <n> <symm count> then the SYMM texts one a line ("symm <text>"),
  then the cctbx group of those generators: "order", "symbol" (lookup_symbol)
  and "op" lines as above, then "end"; and for monoclinic_atoms.ins the
  "site" lines (occupancy by the free-variable rule: 11 -> 1, 21 -> fv2,
  -21 -> 1 - fv2; biso 8 pi^2 U, for anisotropic atoms 8 pi^2 Ueq, a
  riding hydrogen's U of -1.2 taking 1.2 times the Ueq of the non-hydrogen
  atom before it, by the SHELX rule).
"""
import math
import os

import gemmi
from cctbx import adptbx, sgtbx, uctbx

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "editor", "conversions", "tests", "data")
EIGHT_PI2 = 8.0 * math.pi * math.pi


def op_lines(ops):
    """Operators as integer rotation rows and translations in twelfths."""
    out = set()
    for rot, tran in ops:
        r = [int(round(v)) for row in rot for v in row]
        t = [int(round(v * 12)) % 12 for v in tran]
        out.add(" ".join(str(v) for v in r + t))
    return sorted(out)


def gemmi_ops(group_ops):
    ops = []
    for op in group_ops:
        rot = [[v / gemmi.Op.DEN for v in row] for row in op.rot]
        tran = [v / gemmi.Op.DEN for v in op.tran]
        ops.append((rot, tran))
    return ops


def group_of(st, path):
    """The group from the H-M symbol, else the Hall symbol, else the operators."""
    sg = st.find_spacegroup()
    if sg is not None:
        return sg.operations()
    block = gemmi.cif.read(path).sole_block()
    hall = block.find_value("_symmetry_space_group_name_Hall")
    if hall:
        return gemmi.symops_from_hall(gemmi.cif.as_string(hall))
    texts = block.find_values("_symmetry_equiv_pos_as_xyz")
    return gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(t)) for t in texts])


def site_multiplicity(ops, xyz):
    images = set()
    for rot, tran in ops:
        p = [sum(rot[i][j] * xyz[j] for j in range(3)) + tran[i] for i in range(3)]
        key = tuple(round((v % 1.0) * 1e4) % 10000 for v in p)
        images.add(key)
    return len(images)


def cctbx_ops(group):
    ops = []
    for op in group.all_ops():
        r = op.r().as_double()
        t = op.t().as_double()
        ops.append(([r[0:3], r[3:6], r[6:9]], list(t)))
    return ops


def cif_reference(out):
    for name in ["general_ops.cif", "special_sites.cif", "aniso_hall.cif", "charged_types.cif"]:
        st = gemmi.read_small_structure(os.path.join(DATA, name))
        ops = gemmi_ops(group_of(st, os.path.join(DATA, name)))
        c = st.cell
        out.append("file %s" % name)
        out.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        out.append("order %d" % len(ops))
        for line in op_lines(ops):
            out.append("op " + line)
        uc = uctbx.unit_cell((c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        for site in st.sites:
            xyz = [site.fract.x, site.fract.y, site.fract.z]
            mult = site_multiplicity(ops, xyz)
            occ = site.occ * mult / len(ops)
            aniso = site.aniso.nonzero()
            if aniso:
                a = site.aniso
                u_cif = (a.u11, a.u22, a.u33, a.u12, a.u13, a.u23)
                beta = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, u_cif))
                biso = 0.0
            else:
                beta = (0.0,) * 6
                biso = EIGHT_PI2 * site.u_iso
            out.append("site %s %s %.6f %.6f %.6f %.7f %.6f %d %s" % (
                site.label, site.element.name, xyz[0], xyz[1], xyz[2], occ, biso, 1 if aniso else 0,
                " ".join("%.9f" % b for b in beta)))
        out.append("end")


SHELX_CASES = [
    (1, ["-X,1/2+Y,1/2-Z"]),
    (-1, ["-X,1/2+Y,-Z"]),
    (2, ["-X,-Y,Z", "-X,Y,-Z"]),
    (-2, ["-X,-Y,Z", "-X,Y,-Z"]),
    (3, ["-Y,X-Y,Z", "-X+Y,-X,Z"]),
    (-3, ["-Y,X-Y,Z", "-X+Y,-X,Z"]),
    (4, ["-X,-Y,Z", "-X,Y,-Z"]),
    (-4, ["-X,-Y,Z", "-X,Y,-Z"]),
    (5, ["-X,-Y,Z"]),
    (-5, ["-X,-Y,Z"]),
    (6, ["-X,-Y,Z"]),
    (-6, ["-X,-Y,Z"]),
    (7, ["-X,Y,-Z"]),
    (-7, ["-X,Y,-Z"]),
]
CENTRING = {
    1: [],
    2: ["X+1/2,Y+1/2,Z+1/2"],
    3: ["X+2/3,Y+1/3,Z+1/3", "X+1/3,Y+2/3,Z+2/3"],
    4: ["X,Y+1/2,Z+1/2", "X+1/2,Y,Z+1/2", "X+1/2,Y+1/2,Z"],
    5: ["X,Y+1/2,Z+1/2"],
    6: ["X+1/2,Y,Z+1/2"],
    7: ["X+1/2,Y+1/2,Z"],
}


def shelx_reference(out):
    for latt, symm in SHELX_CASES:
        g = sgtbx.space_group()
        for s in symm:
            g.expand_smx(sgtbx.rt_mx(s.lower()))
        if latt > 0:
            g.expand_smx(sgtbx.rt_mx("-x,-y,-z"))
        for t in CENTRING[abs(latt)]:
            g.expand_smx(sgtbx.rt_mx(t.lower()))
        out.append("latt %d %d" % (latt, len(symm)))
        for s in symm:
            out.append("symm " + s)
        out.append("order %d" % g.order_z())
        out.append("symbol " + sgtbx.space_group_info(group=g).type().lookup_symbol())
        for line in op_lines(cctbx_ops(g)):
            out.append("op " + line)
        out.append("end")
    # The atoms of monoclinic_atoms.ins.
    cell = (7.1234, 9.8765, 5.4321, 90.0, 104.56, 90.0)
    uc = uctbx.unit_cell(cell)
    fv2 = 0.7
    out.append("file monoclinic_atoms.ins")
    out.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % cell)
    atoms = [
        ("C1", "C", (0.1234, 0.2345, 0.3456), 1.0, 0.0125, None),
        ("N1", "N", (0.4321, 0.1111, 0.7890), fv2, None, (0.021, 0.018, 0.023, 0.004, -0.002, 0.0015)),
        ("O1", "O", (0.8765, 0.3333, 0.0987), 1.0 - fv2, 0.0334, None),
        # Riding: -1.2 is 1.2 times the Ueq of the atom before it (O1).
        ("H1", "H", (0.15, 0.26, 0.40), 1.0, 1.2 * 0.0334, None),
    ]
    for label, el, xyz, occ, u, u_cif in atoms:
        if u_cif is not None:
            u_star = adptbx.u_cif_as_u_star(uc, u_cif)
            beta = adptbx.u_star_as_beta(u_star)
            biso = EIGHT_PI2 * adptbx.u_star_as_u_iso(uc, u_star)
        else:
            beta = (0.0,) * 6
            biso = EIGHT_PI2 * u if u > 0 else 1.0
        out.append("site %s %s %.6f %.6f %.6f %.7f %.6f %d %s" % (
            label, el, xyz[0], xyz[1], xyz[2], occ, biso, 1 if u_cif else 0, " ".join("%.9f" % b for b in beta)))
    out.append("end")


def main():
    cif = []
    cif_reference(cif)
    with open(os.path.join(DATA, "cif_reference.txt"), "w") as f:
        f.write("\n".join(cif) + "\n")
    shx = []
    shelx_reference(shx)
    with open(os.path.join(DATA, "shelx_reference.txt"), "w") as f:
        f.write("\n".join(shx) + "\n")


if __name__ == "__main__":
    main()
