#!/usr/bin/python3
"""Reference values of the Laue incident spectrum for the reflections tests.

Chebyshev spectrum Phi = exp(-sum_j c_j (T_j(x) - T_j(x0))) by
numpy.polynomial.chebyshev.chebval, and the refinable histogram by numpy.interp.
Writes refine/reflections/tests/data/reflections/laue_spectrum.tsv:
    /usr/bin/python3 scripts/reflections/laue_spectrum_reference.py
"""
import os
import numpy as np
from numpy.polynomial import chebyshev as C

lmin, lmax, lnorm = 0.8, 3.2, 1.5
c = [0.3, -0.2, 0.1, 0.05]
W = [0.8, 1.2, 2.0, 3.5]
F = [0.5, 1.5, 2.5, 1.0]
mid, w = 0.5 * (lmin + lmax), lmax - lmin
out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "reflections", "tests", "data", "reflections",
                   "laue_spectrum.tsv")
with open(out, "w") as f:
    f.write("# numpy %s; Lambda_min %.1f Lambda_max %.1f Lambda_norm %.1f; c = %s; W = %s; flux = %s\n"
            % (np.__version__, lmin, lmax, lnorm, c, W, F))
    f.write("# lambda\tchebyshev_phi\thistogram_phi\n")
    for lam in [0.8, 1.1, 1.5, 2.0, 2.9, 3.2]:
        x, x0 = 2 * (lam - mid) / w, 2 * (lnorm - mid) / w
        s = C.chebval(x, [0.0] + c) - C.chebval(x0, [0.0] + c)
        hist = np.interp(lam, W, F)
        f.write("%.4f\t%.10g\t%.10g\n" % (lam, np.exp(-s), hist))
