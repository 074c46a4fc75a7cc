#!/usr/bin/python3
# Reference quadratic-form coefficients of the control-file reader's cell
# slots 6..11: A = G*11, B = G*22, C = G*33, D = 2 G*23, E = 2 G*13,
# F = 2 G*12, from cctbx's reciprocal metrical matrix of each cell (cells
# already obeying their crystal system). Writes
# refine/control/tests/data/control/cell_metrics.tsv.
import os

from cctbx import uctbx

CELLS = [
    # space group, a, b, c, alpha, beta, gamma
    ("P -1", 5.1, 6.2, 7.3, 81.0, 95.5, 102.3),
    ("P 1 21/c 1", 5.2, 8.4, 9.6, 90.0, 104.7, 90.0),
    ("P 1 1 21/b", 5.2, 8.4, 9.6, 90.0, 90.0, 112.5),
    ("P n m a", 5.7, 7.7, 5.4, 90.0, 90.0, 90.0),
    ("I 41/a m d", 3.78, 3.78, 9.51, 90.0, 90.0, 90.0),
    ("P 4/m", 6.1, 6.1, 3.3, 90.0, 90.0, 90.0),
    ("R -3 m:R", 5.43, 5.43, 5.43, 55.3, 55.3, 55.3),
    ("R -3 c", 4.76, 4.76, 12.99, 90.0, 90.0, 120.0),
    ("P 63/m m c", 3.21, 3.21, 5.21, 90.0, 90.0, 120.0),
    ("P -3 1 m", 5.0, 5.0, 4.6, 90.0, 90.0, 120.0),
    ("F m -3 m", 5.64, 5.64, 5.64, 90.0, 90.0, 90.0),
    ("P a -3", 5.42, 5.42, 5.42, 90.0, 90.0, 90.0),
    ("P 2/m 1 1", 5.2, 8.4, 9.6, 97.3, 90.0, 90.0),
]

# Cells written off their crystal system, with the cell the reader's
# constraint by system makes of them (b := a, angles fixed, ...): the
# reference is the metric of the constrained cell.
WRITTEN_OFF_SYSTEM = [
    # space group, written a, b, c, alpha, beta, gamma, constrained a, b, c, alpha, beta, gamma
    ("P 4/m", (6.1, 6.2, 3.3, 90.5, 89.0, 91.0), (6.1, 6.1, 3.3, 90.0, 90.0, 90.0)),
    ("P 63/m m c", (3.21, 3.25, 5.21, 89.0, 91.0, 119.5), (3.21, 3.21, 5.21, 90.0, 90.0, 120.0)),
    ("F m -3 m", (5.64, 5.70, 5.50, 90.3, 90.0, 89.8), (5.64, 5.64, 5.64, 90.0, 90.0, 90.0)),
    ("P 1 21/c 1", (5.2, 8.4, 9.6, 89.5, 104.7, 90.5), (5.2, 8.4, 9.6, 90.0, 104.7, 90.0)),
    ("P n m a", (5.7, 7.7, 5.4, 91.0, 92.0, 93.0), (5.7, 7.7, 5.4, 90.0, 90.0, 90.0)),
    ("R -3 m:R", (5.43, 5.50, 5.40, 55.3, 56.0, 54.0), (5.43, 5.43, 5.43, 55.3, 55.3, 55.3)),
]


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "control", "tests", "data", "control",
                       "cell_metrics.tsv")
    with open(out, "w") as f:
        f.write("# Debian python3-cctbx 2022.9, uctbx.unit_cell(...).reciprocal_metrical_matrix() "
                "(G*11 G*22 G*33 G*12 G*13 G*23) -> A B C D=2G*23 E=2G*13 F=2G*12\n")
        f.write("# group\ta\tb\tc\talpha\tbeta\tgamma\tA\tB\tC\tD\tE\tF\n")
        for g, a, b, c, al, be, ga in CELLS:
            m = uctbx.unit_cell((a, b, c, al, be, ga)).reciprocal_metrical_matrix()
            # cctbx order: (11, 22, 33, 12, 13, 23)
            coef = (m[0], m[1], m[2], 2 * m[5], 2 * m[4], 2 * m[3])
            f.write("\t".join([g] + ["%g" % v for v in (a, b, c, al, be, ga)] + ["%.9e" % v for v in coef]) + "\n")
        for g, written, constrained in WRITTEN_OFF_SYSTEM:
            m = uctbx.unit_cell(constrained).reciprocal_metrical_matrix()
            coef = (m[0], m[1], m[2], 2 * m[5], 2 * m[4], 2 * m[3])
            f.write("\t".join([g] + ["%g" % v for v in written] + ["%.9e" % v for v in coef]) + "\n")


if __name__ == "__main__":
    main()
