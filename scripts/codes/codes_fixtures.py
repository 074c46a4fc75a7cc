#!/usr/bin/python3
"""Reference data of the cell and site constraints of the refinement codewords.

Run once with the system interpreter (python3-cctbx from Debian); the output
is committed under refine/codes/tests/data/codes/ and the tests never call
Python.
  codes_sites.tsv: for every Hall setting of sgtbx.space_group_symbol_iterator()
    and every Wyckoff position, the position's representative (special_op
    applied to a generic point) and up to three further points of its orbit
    (the images under the first operators that give new points, so that
    permuted loci such as (x,y,y) or (x,-x,z) come in), each with cctbx's
    number of independent coordinates and ADP components
    (site_constraints(), adp_constraints()) and the projectors onto them: the
    mean over the site's point group of the rotation (3 x 3, acting on
    coordinate shifts) and of beta -> R beta R^T (6 x 6 over beta11, beta22,
    beta33, beta12, beta13, beta23).
  codes_cells.tsv: per Laue class (and monoclinic unique axis) a space group,
    the constrained cell that the test builds, cctbx's reciprocal metrical
    matrix (aa, bb, cc, ab, ac, bc) and the projector of
    sgtbx.tensor_rank_2_constraints(reciprocal_space=True) in the order
    11, 22, 33, 12, 13, 23.
"""
import os

from cctbx import sgtbx, uctbx
from scitbx import matrix

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "refine", "codes", "tests", "data", "codes")
GENERIC = (0.1137, 0.2719, 0.3821)
EXTRA_IMAGES = 3


def version():
    with os.popen("dpkg-query -W -f='${Version}' python3-cctbx") as p:
        return p.read().strip() or "unknown"


def reduce01(v):
    out = []
    for x in v:
        r = x - int(x // 1)
        if abs(r - round(r)) < 1e-9:
            r = float(round(r)) % 1.0
        out.append(r)
    return tuple(out)


def beta_action(r):
    """6 x 6 matrix of beta -> R beta R^T over (11, 22, 33, 12, 13, 23)."""
    idx = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    m = []
    for (i, j) in idx:
        row = []
        for (k, l) in idx:
            if k == l:
                row.append(r[i][k] * r[j][l])
            else:
                row.append(r[i][k] * r[j][l] + r[i][l] * r[j][k])
        m.append(row)
    return m


def fmt(x):
    s = ("%.6f" % x).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def site_row(hall, letter, uc, sg, pt):
    ss = sgtbx.site_symmetry(uc, sg, pt, 0.01, True)
    rots = [op.r().as_double() for op in ss.matrices()]
    n = len(rots)
    p3 = [[0.0] * 3 for _ in range(3)]
    p6 = [[0.0] * 6 for _ in range(6)]
    for rd in rots:
        r = [[rd[3 * i + j] for j in range(3)] for i in range(3)]
        for i in range(3):
            for j in range(3):
                p3[i][j] += r[i][j] / n
        b = beta_action(r)
        for i in range(6):
            for j in range(6):
                p6[i][j] += b[i][j] / n
    n_xyz = ss.site_constraints().n_independent_params()
    n_adp = ss.adp_constraints().n_independent_params()
    assert abs(sum(p3[i][i] for i in range(3)) - n_xyz) < 1e-9, (hall, letter)
    assert abs(sum(p6[i][i] for i in range(6)) - n_adp) < 1e-9, (hall, letter)
    return "\t".join([hall, letter, " ".join("%.8f" % c for c in pt), str(n_xyz), str(n_adp),
                      " ".join(fmt(v) for row in p3 for v in row), " ".join(fmt(v) for row in p6 for v in row)])


def sites(ver):
    rows = []
    for sym in sgtbx.space_group_symbol_iterator():
        hall = sym.hall().strip()
        sgi = sgtbx.space_group_info(symbol="Hall: " + hall)
        sg = sgi.group()
        uc = sgi.any_compatible_unit_cell(volume=1000)
        wt = sgi.wyckoff_table()
        for i in range(wt.size()):
            pos = wt.position(i)
            pt = reduce01(pos.special_op() * GENERIC)
            rows.append(site_row(hall, pos.letter(), uc, sg, pt))
            seen = [pt]
            for op in sg.all_ops():
                if len(seen) > EXTRA_IMAGES:
                    break
                q = reduce01(op * pt)
                if any(sum(abs(a - b) for a, b in zip(q, s)) < 1e-6 for s in seen):
                    continue
                seen.append(q)
                rows.append(site_row(hall, pos.letter(), uc, sg, q))
    with open(os.path.join(OUT, "codes_sites.tsv"), "w") as f:
        f.write("# Site constraints by python3-cctbx %s (sgtbx.site_symmetry, min distance 0.01):\n" % ver)
        f.write("# the Wyckoff representative special_op * %s and up to %d further orbit points;\n"
                % (str(GENERIC), EXTRA_IMAGES))
        f.write("# n_xyz / n_adp = n_independent_params() of site_constraints() / adp_constraints();\n")
        f.write("# p3 (rows) = mean of the site rotations, p6 (rows) = mean of beta -> R beta R^T\n")
        f.write("# over beta11 beta22 beta33 beta12 beta13 beta23.\n")
        f.write("hall\tletter\tx\tn_xyz\tn_adp\tp3\tp6\n")
        f.write("\n".join(rows) + "\n")


# Laue class number of the codeword module, its group and the cell that the
# constraints of the class produce from the raw cell below.
RAW = (5.1, 6.3, 7.7, 81.0, 97.0, 104.0)
CLASSES = [
    (1, "-1", "P -1", RAW),
    (2, "2/m b", "-P 2yb", (5.1, 6.3, 7.7, 90.0, 97.0, 90.0)),
    (2, "2/m c", "-P 2c", (5.1, 6.3, 7.7, 90.0, 90.0, 104.0)),
    (2, "2/m a", "-P 2xa", (5.1, 6.3, 7.7, 81.0, 90.0, 90.0)),
    (3, "mmm", "-P 2 2", (5.1, 6.3, 7.7, 90.0, 90.0, 90.0)),
    (4, "4/m", "-P 4", (5.1, 5.1, 7.7, 90.0, 90.0, 90.0)),
    (5, "4/mmm", "-P 4 2", (5.1, 5.1, 7.7, 90.0, 90.0, 90.0)),
    (6, "-3 R", "-P 3*", (5.1, 5.1, 5.1, 81.0, 81.0, 81.0)),
    (7, "-3m R", "-P 3* 2", (5.1, 5.1, 5.1, 81.0, 81.0, 81.0)),
    (8, "-3", "-P 3", (5.1, 5.1, 7.7, 90.0, 90.0, 120.0)),
    (9, "-3m1", "-P 3 2\"", (5.1, 5.1, 7.7, 90.0, 90.0, 120.0)),
    (10, "-31m", "-P 3 2", (5.1, 5.1, 7.7, 90.0, 90.0, 120.0)),
    (11, "6/m", "-P 6", (5.1, 5.1, 7.7, 90.0, 90.0, 120.0)),
    (12, "6/mmm", "-P 6 2", (5.1, 5.1, 7.7, 90.0, 90.0, 120.0)),
    (13, "m-3", "-P 2 2 3", (5.1, 5.1, 5.1, 90.0, 90.0, 90.0)),
    (14, "m-3m", "-P 4 2 3", (5.1, 5.1, 5.1, 90.0, 90.0, 90.0)),
]


def cells(ver):
    rows = []
    for laue, name, hall, cell in CLASSES:
        sg = sgtbx.space_group(hall)
        uc = uctbx.unit_cell(cell)
        assert sg.is_compatible_unit_cell(uc), name
        rmm = uc.reciprocal_metrical_matrix()
        c = sgtbx.tensor_rank_2_constraints(sg, True)
        n = c.n_independent_params()
        # Projector: gradient of all_params over the independent ones, times its pseudo-inverse.
        cols = []
        for k in range(n):
            e = [0.0] * n
            e[k] = 1.0
            cols.append(list(c.all_params(e)))
        m = matrix.rec([cols[k][i] for i in range(6) for k in range(n)], (6, n))
        p = m * (m.transpose() * m).inverse() * m.transpose()
        rows.append("\t".join([str(laue), name, hall, " ".join("%.4f" % v for v in cell),
                               " ".join("%.9e" % v for v in rmm), str(n), " ".join(fmt(v) for v in p)]))
    with open(os.path.join(OUT, "codes_cells.tsv"), "w") as f:
        f.write("# Cell constraints by python3-cctbx %s: the cell the class gives from the raw cell %s,\n"
                % (ver, str(RAW)))
        f.write("# uctbx reciprocal_metrical_matrix() (aa bb cc ab ac bc) and the orthogonal projector onto\n")
        f.write("# sgtbx.tensor_rank_2_constraints(reciprocal_space=True) over 11 22 33 12 13 23 (rows).\n")
        f.write("laue\tclass\thall\tcell\trmm\tn_free\tprojector\n")
        f.write("\n".join(rows) + "\n")


BISO_CELLS = [(4.0, 4.0, 4.0, 90.0, 90.0, 90.0), (5.1, 6.3, 7.7, 90.0, 97.0, 90.0),
              (5.1, 5.1, 7.7, 90.0, 90.0, 120.0), (5.1, 6.3, 7.7, 81.0, 97.0, 104.0)]


def betas(ver):
    from cctbx import adptbx
    import math
    rows = []
    for cell in BISO_CELLS:
        uc = uctbx.unit_cell(cell)
        for b in (1.0, 0.8):
            beta = adptbx.u_iso_as_beta(uc, adptbx.b_as_u(b))
            rows.append("\t".join([" ".join("%.4f" % v for v in cell), "%.2f" % b, " ".join("%.9e" % v for v in beta)]))
    with open(os.path.join(OUT, "codes_betas.tsv"), "w") as f:
        f.write("# adptbx.u_iso_as_beta(unit_cell, adptbx.b_as_u(B)) by python3-cctbx %s;\n" % ver)
        f.write("# beta order 11 22 33 12 13 23.\n")
        f.write("cell\tb\tbeta\n")
        f.write("\n".join(rows) + "\n")


def main():
    ver = version()
    os.makedirs(OUT, exist_ok=True)
    cells(ver)
    betas(ver)
    sites(ver)


if __name__ == "__main__":
    main()
