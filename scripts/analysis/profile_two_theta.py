#!/usr/bin/python3
"""Reference reflection positions of the profile-file tests.

Run once with Debian's python3-cctbx (2022.9) and numpy (1.24.2):
    /usr/bin/python3 scripts/analysis/profile_two_theta.py \
        > refine/analysis/tests/data/analysis/profile_two_theta.tsv
For silicon (a = 5.4309 A, F d -3 m) at lambda 1.54056 A the Bragg angle of
each reflection is cctbx's unit_cell.two_theta(hkl, lambda, deg=True); the
corrected position of the column layouts adds Zero, SyCos times cos(theta)
(cos(2 theta) with the geometry flag) and SySin times sin(2 theta).
"""
import math

from cctbx import uctbx

CELL = (5.4309, 5.4309, 5.4309, 90.0, 90.0, 90.0)
LAMBDA = 1.54056
ZERO, SYCOS, SYSIN = 0.01, 0.02, -0.01
HKL = [(1, 1, 1), (2, 2, 0), (3, 1, 1), (4, 0, 0), (3, 3, 1), (4, 2, 2), (5, 1, 1), (4, 4, 0), (6, 2, 0), (5, 3, 3)]

uc = uctbx.unit_cell(CELL)
print("h\tk\tl\td\ttwo_theta\tcorrected\tcorrected_cos2theta")
for hkl in HKL:
    tt = uc.two_theta(hkl, LAMBDA, deg=True)
    d = uc.d(hkl)
    r = tt / 57.2958
    plain = tt + ZERO + SYCOS * math.cos(r / 2) + SYSIN * math.sin(r)
    cos2 = tt + ZERO + SYCOS * math.cos(r) + SYSIN * math.sin(r)
    print("%d\t%d\t%d\t%.8f\t%.8f\t%.8f\t%.8f" % (hkl + (d, tt, plain, cos2)))
