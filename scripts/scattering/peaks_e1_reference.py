#!/usr/bin/env python3
"""Reference values of e^z E1(z) (scipy.special.exp1) and of e^u erfc(y)
(scipy.special.erfcx) for the tests of the time-of-flight kernels.
Run once with /usr/bin/python3 (Debian python3-scipy) from the repository root;
the output is committed as library/scattering/tests/data/peaks/e1_erfc_reference.txt."""
import numpy as np
import scipy
import scipy.special as sp

zs = [(-5, 0), (-25, 1e-10), (-25, 1e-8), (15, 0), (-15, 0), (0.5, 0.5), (2, -3), (-3, 4), (9.5, 0.1),
      (10.5, 2), (-12, 3), (19, -6), (25, 25), (-30, 2), (0.01, 0.02), (-0.5, 0.001), (4, 0), (-8, -8)]
pairs = [(0.0, 0.5), (10.0, 3.0), (300.0, 20.0), (700.0, 26.5), (728.0, 26.99), (729.0, 27.0), (800.0, 28.5),
         (1500.0, 40.0), (-20.0, -2.0), (5.0, -1.0)]
with open('library/scattering/tests/data/peaks/e1_erfc_reference.txt', 'w') as f:
    f.write('# e^z E1(z) and e^u erfc(y) from scipy %s (numpy %s)\n' % (scipy.__version__, np.__version__))
    f.write('# E1 re(z) im(z) re(result) im(result)\n# EC u y result\n')
    for x, y in zs:
        z = complex(x, y)
        r = np.exp(z) * sp.exp1(z)
        f.write('E1 %.17g %.17g %.17g %.17g\n' % (x, y, r.real, r.imag))
    for u, y in pairs:
        r = np.exp(u - y * y) * sp.erfcx(y)
        f.write('EC %.17g %.17g %.17g\n' % (u, y, r))
