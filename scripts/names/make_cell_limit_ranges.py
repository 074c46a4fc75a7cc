#!/usr/bin/python3
"""Exact ranges of the reciprocal-metric components over direct-cell boxes.

For each box of the cell-limit tests (bounds taken as the single-precision
values the job holds) finds the lowest and highest value of G*11, G*22,
G*33, 2G*23, 2G*13 and 2G*12 over the whole box by bounded minimisation
(scipy L-BFGS-B from every corner and 20 random points), the metric from
cctbx (uctbx.unit_cell(...).reciprocal_metrical_matrix()). Prints the C++
table rows of the test CellLimits.BoxRangesAreTheExtremesOverTheBox.

Run once with Debian's python3-cctbx and python3-scipy (versions printed):
  /usr/bin/python3 scripts/names/make_cell_limit_ranges.py
"""
import itertools
import subprocess

import numpy as np
from cctbx import uctbx
from scipy.optimize import minimize

# box: (lower, upper) of a, b, c (angstrom), alpha, beta, gamma (degrees);
# the slots (6..11) whose limits are converted.
BOXES = [
    ("monoclinic", [(5.0, 5.2), (7.0, 7.1), (9.0, 9.3), (90.0, 90.0), (100.0, 106.0), (90.0, 90.0)], [6, 7, 8, 10]),
    ("triclinic", [(5.0, 5.3), (6.0, 6.2), (7.0, 7.4), (80.0, 88.0), (95.0, 104.0), (100.0, 110.0)],
     [6, 7, 8, 9, 10, 11]),
    ("hexagonal", [(3.2, 3.3), (3.2, 3.3), (5.1, 5.3), (90.0, 90.0), (90.0, 90.0), (120.0, 120.0)], [6, 7, 8, 11]),
    ("rhombohedral", [(5.4, 5.5), (5.4, 5.5), (5.4, 5.5), (55.0, 57.0), (55.0, 57.0), (55.0, 57.0)],
     [6, 7, 8, 9, 10, 11]),
]


def component(cell, slot):
    g = uctbx.unit_cell(list(cell)).reciprocal_metrical_matrix()  # a*2 b*2 c*2 a*.b* a*.c* b*.c*
    return {6: g[0], 7: g[1], 8: g[2], 9: 2 * g[5], 10: 2 * g[4], 11: 2 * g[3]}[slot]


def extreme(box, slot, sign):
    lo = np.array([float(np.float32(b[0])) for b in box])
    hi = np.array([float(np.float32(b[1])) for b in box])
    rng = np.random.default_rng(20261231)
    starts = [np.array(v) for v in itertools.product(*zip(lo, hi))]
    starts += [lo + (hi - lo) * rng.random(6) for _ in range(20)]
    best = None
    for s in starts:
        r = minimize(lambda x: sign * component(x, slot), s, method="L-BFGS-B", bounds=list(zip(lo, hi)),
                     options={"ftol": 1e-15, "gtol": 1e-13})
        v = sign * r.fun
        if best is None or sign * v < sign * best:
            best = v
    return best


def version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True, check=False)
    return out.stdout.strip() or "unknown"


def main():
    print("// python3-cctbx %s, python3-scipy %s" % (version("python3-cctbx"), version("python3-scipy")))
    for name, box, slots in BOXES:
        for slot in slots:
            print('    {"%s", %d, %.9e, %.9e},' % (name, slot, extreme(box, slot, 1), extreme(box, slot, -1)))


if __name__ == "__main__":
    main()
