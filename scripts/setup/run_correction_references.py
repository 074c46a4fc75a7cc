#!/usr/bin/python3
"""Reference type-2 intensity corrections for the run set-up tests.

For a polynomial (mode 1) and an incident-spectrum function (mode 2) with
coefficients c and their sigmas, the corrected intensity Y/S(x) and its
variance VAR/S^2 + Y^2 var(S)/S^4, var(S) = J diag(sigma^2) J^T with J the
central finite-difference Jacobian of S(c) (numpy 1.24.2, Debian bookworm).
Writes refine/setup/tests/data/setup/run_corrections/type2.tsv; run from the
repository root.
"""
import numpy as np

f32 = np.float32


def S(mode, c, x):
    if mode == 1:
        return sum(c[j] * x ** j for j in range(len(c)))
    g = np.exp(-c[2] / x ** 2) / x ** 5
    s = c[0] + c[1] * g
    k = 1
    while 2 * k + 3 <= len(c):
        s = s + c[2 * k + 1] * np.exp(-c[2 * k + 2] * x ** 2)
        k += 1
    return s


cases = {
    "polynomial": (1, [1.2, -0.004, 3.0e-5, -1.0e-7], [0.01, 2.0e-4, 1.0e-6, 5.0e-9], np.linspace(5.0, 150.0, 12)),
    "spectrum": (2, [0.4, 60.0, 1.9, 0.8, 0.35, 0.2, 1.1], [0.02, 3.0, 0.05, 0.04, 0.01, 0.01, 0.05],
                 np.linspace(0.6, 4.0, 12)),
    "spectrum3": (2, [0.5, 40.0, 2.2], [0.03, 2.0, 0.1], np.linspace(0.8, 3.5, 8)),
}
rng = np.random.default_rng(27)
with open("refine/setup/tests/data/setup/run_corrections/type2.tsv", "w") as out:
    out.write("# Type-2 corrections; scripts/setup/run_correction_references.py (numpy 1.24.2)\n")
    out.write("case\tmode\tcoefficients\tsigmas\tx\ty\tvar\ty_corrected\tvar_corrected\n")
    for name, (mode, c, s, xs) in cases.items():
        c = np.array([float(f32(v)) for v in c])
        s = np.array([float(f32(v)) for v in s])
        for x in xs:
            x = float(f32(x))
            y = float(f32(rng.uniform(100, 5000)))
            var = float(f32(y * rng.uniform(0.8, 1.2)))
            jac = np.empty(len(c))
            for j in range(len(c)):
                h = 1e-6 * max(abs(c[j]), 1e-3)
                cp, cm = c.copy(), c.copy()
                cp[j] += h
                cm[j] -= h
                jac[j] = (S(mode, cp, x) - S(mode, cm, x)) / (2 * h)
            sv = S(mode, c, x)
            var_s = float(jac ** 2 @ s ** 2)
            out.write("\t".join([name, str(mode), ",".join(repr(v) for v in c), ",".join(repr(v) for v in s),
                                 repr(x), repr(y), repr(var), repr(y / sv),
                                 repr(var / sv ** 2 + y ** 2 * var_s / sv ** 4)]) + "\n")
