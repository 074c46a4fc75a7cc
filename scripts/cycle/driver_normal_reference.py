#!/usr/bin/python3
"""Reference values of the normal-matrix inversion (refine/cycle tests).

For n in the list below, the matrix A = B^T B / n + 0.05 I with
B[i][j] = sin(0.37 (i + 1)(j + 2) + 0.11 i) (0-based indices), rounded to
single precision, and b[i] = cos(0.3 i) also rounded. numpy gives the
infinity-norm condition number, the solution of A x = b and three entries
of the inverse. Writes refine/cycle/tests/data/cycle/driver_normal_reference.tsv.
    /usr/bin/python3 scripts/cycle/driver_normal_reference.py
"""
import os
import numpy as np

SIZES = [2, 3, 5, 20, 100, 500]
out = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "cycle", "tests", "data", "cycle",
                   "driver_normal_reference.tsv")
rows = []
for n in SIZES:
    i = np.arange(n)[:, None]
    j = np.arange(n)[None, :]
    B = np.sin(0.37 * (i + 1) * (j + 2) + 0.11 * i)
    A = (B.T @ B / n + 0.05 * np.eye(n)).astype(np.float32).astype(np.float64)
    b = np.cos(0.3 * np.arange(n)).astype(np.float32).astype(np.float64)
    inv = np.linalg.inv(A)
    x = np.linalg.solve(A, b)
    cond = np.linalg.cond(A, np.inf)
    picks = [(0, 0), (n - 1, 0), (n // 2, n // 3)]
    fields = [str(n), repr(cond), repr(x[0]), repr(x[n - 1]), repr(x[n // 2])]
    fields += [repr(inv[a, c]) for a, c in picks]
    rows.append("\t".join(fields))
with open(out, "w") as f:
    f.write("# numpy %s: n, cond_inf, x[0], x[n-1], x[n/2], inv[0,0], inv[n-1,0], inv[n/2,n/3]\n" % np.__version__)
    f.write("n\tcond_inf\tx0\tx_last\tx_mid\tinv00\tinv_last0\tinv_mid\n")
    f.write("\n".join(rows) + "\n")
