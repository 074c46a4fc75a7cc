#!/usr/bin/python3
"""Reference site constraints in settings outside the symbol table.

Run once with the system interpreter (python3-cctbx from Debian); prints the
rows of the table kOtherBasisCases of optimise/refcodes/tests/
test_refcodes_sites.cpp, which holds them literally (the tests never call
Python). Each case is a group of 1-230 in its default setting carried to
another basis by change_of_basis_op(cb), one Wyckoff position of that setting
(its special_op() applied to (0.1234, 0.3571, 0.6789), reduced into [0, 1)),
a generator set of the group (operators as_xyz), and the ties that cctbx's
site_constraints() and adp_constraints() allow, written in the code and
multiplier form of the refinement codes: the directions of the independent
parameters (all_params of unit vectors) brought to reduced row echelon form,
so that each parameter leads at its earliest component, and each code the
number of its leading component (1-3 for x, y, z; 1-6 for b11 ... b23), as
the routines number them when every component asks for a new number.
"""
from fractions import Fraction

from cctbx import sgtbx

from refcodes_sites import reduce01, version

POINT = (0.1234, 0.3571, 0.6789)
CASES = [
    # name, number, change of basis, Wyckoff letter
    ("P4mm_4fold_along_a_x_y_y", 99, "z,x,y", "d"),
    ("P4bm_4fold_along_a_z_y_plus_half", 100, "z,x,y", "c"),
    ("P6_222_basis_mx_z_y_x_quarter_m2x", 178, "-x,z,y", "b"),
    ("P6_222_basis_y_mx_z_mhalf_y", 178, "y,-x,z+1/4", "b"),
    ("P6mmm_basis_y_z_x_x_half_xhalf", 191, "y,z,x", "m"),
    ("P6_3mmc_basis_y_z_x_x_quarter_xhalf", 194, "y,z,x", "h"),
    ("P3_3fold_along_b_0_y_0", 143, "-x,z,y", "a"),
    ("P3_gamma_60_0_0_z", 143, "y,-x,z+1/4", "a"),
    ("P3_3fold_along_a_x_0_0", 143, "z,x,y", "a"),
    ("R3m_basis_y_z_x_origin_line", 160, "y,z,x", "a"),
    ("P6mmm_basis_mx_z_y_origin", 191, "-x,z,y", "a"),
]


def generators(sg):
    # The first operators (centring translations included) that together
    # give the whole group.
    gens, built = [], sgtbx.space_group()
    for op in sg.all_ops():
        if built.contains(op):
            continue
        gens.append(op.as_xyz())
        built.expand_smx(op)
    assert built.order_z() == sg.order_z()
    return gens


def rref(rows, n):
    m = [list(r) for r in rows]
    pivots, r = [], 0
    for c in range(n):
        p = next((i for i in range(r, len(m)) if m[i][c] != 0), None)
        if p is None:
            continue
        m[r], m[p] = m[p], m[r]
        m[r] = [v / m[r][c] for v in m[r]]
        for i in range(len(m)):
            if i != r and m[i][c] != 0:
                f = m[i][c]
                m[i] = [a - f * b for a, b in zip(m[i], m[r])]
        pivots.append(c)
        r += 1
    return m[:r], pivots


def code_form(directions, n):
    rows, pivots = rref([[Fraction(v).limit_denominator(48) for v in d] for d in directions], n)
    codes, mults = [0] * n, [Fraction(0)] * n
    for row, lead in zip(rows, pivots):
        for j in range(n):
            if row[j] != 0:
                assert codes[j] == 0, "a component follows two parameters"
                codes[j], mults[j] = lead + 1, row[j]
    return codes, mults


def directions(constraints, n_indep):
    zero = constraints.all_params([0.0] * n_indep)
    out = []
    for k in range(n_indep):
        e = [0.0] * n_indep
        e[k] = 1.0
        out.append([a - b for a, b in zip(constraints.all_params(e), zero)])
    return out


def fmt_mult(m):
    return "%gf" % float(m) if m.denominator != 1 else str(m.numerator)


def main():
    print("// python3-cctbx %s" % version())
    for name, number, cb, letter in CASES:
        sgi = sgtbx.space_group_info(number).change_basis(sgtbx.change_of_basis_op(cb))
        sg = sgi.group()
        uc = sgi.any_compatible_unit_cell(volume=1000)
        wt = sgi.wyckoff_table()
        pos = next(wt.position(i) for i in range(wt.size()) if wt.position(i).letter() == letter)
        x = reduce01(pos.special_op() * POINT)
        ss = sgtbx.site_symmetry(uc, sg, x, 0.01, True)
        sc, ac = ss.site_constraints(), ss.adp_constraints()
        xd = directions(sc, sc.n_independent_params())
        # adp_constraints work on u_star, which turns under R as the betas do.
        ud = []
        for k in range(ac.n_independent_params()):
            e = [0.0] * ac.n_independent_params()
            e[k] = 1.0
            ud.append(list(ac.all_params(e)))
        xc, xm = code_form(xd, 3)
        uc_, um = code_form(ud, 6)
        print('    {"%s", {%s}, %d, {%s}, {%s}, {%s}, {%s}, {%s}},  // %s %s %s %s' % (
            name, ", ".join('"%s"' % g for g in generators(sg)), sg.order_z(),
            ", ".join("%.8ff" % v for v in x), ", ".join(map(str, xc)), ", ".join(fmt_mult(m) for m in xm),
            ", ".join(map(str, uc_)), ", ".join(fmt_mult(m) for m in um), number, cb, letter, pos.special_op()))


if __name__ == "__main__":
    main()
