#!/usr/bin/python3
# Reference values of the final-writing tests: weight fractions of Hill and
# Howard with their deviations by first-order propagation (numpy Jacobian of
# W_i = 100 w_i / sum w, var(w_i) = w_i^2 r_i), and the displacement ellipsoids
# of two cells by cctbx adptbx (eigenvalues of U_cart, u_star_as_u_iso).
import numpy as np
from cctbx import adptbx, uctbx
import cctbx
print("# numpy", np.__version__, "cctbx", getattr(cctbx, "__version__", "2022.9 (python3-cctbx Debian bookworm)"))

def fractions(w, r):
    w = np.array(w, float); r = np.array(r, float)
    S = w.sum(); W = 100 * w / S
    J = 100 * (np.eye(len(w)) / S - np.outer(w, np.ones(len(w))) / S**2)
    C = np.diag(w**2 * r)
    V = J @ C @ J.T
    return W, np.sqrt(np.diag(V))

for w, r in [([2.0, 3.0], [0.01, 0.04]), ([1.5, 0.5, 2.0], [0.02, 0.09, 0.005])]:
    W, s = fractions(w, r)
    print("fractions", w, r, ["%.6f" % x for x in W], ["%.6f" % x for x in s])

for cell, betas in [((5.1, 6.3, 7.2, 81.0, 95.0, 103.0), (0.004, 0.003, 0.002, 0.0005, -0.0003, 0.0002)),
                    ((8.0, 5.5, 9.1, 90.0, 110.0, 90.0), (0.003, 0.006, 0.0025, 0.0, 0.0008, 0.0))]:
    uc = uctbx.unit_cell(cell)
    ustar = adptbx.beta_as_u_star(betas)
    ucart = adptbx.u_star_as_u_cart(uc, ustar)
    ev = sorted(adptbx.eigenvalues(ucart), reverse=True)
    print("ellipsoid", cell, betas, ["%.6f" % x for x in ev], "uiso %.6f" % adptbx.u_star_as_u_iso(uc, ustar))

print("# python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1, python3-numpy 1:1.24.2-1+deb12u1 (Debian)")
