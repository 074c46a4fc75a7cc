#!/usr/bin/python3
"""Writes optimise/anneal/tests/local_references.h: for a few smooth test
functions of the annealing tests, the start point and the point that scipy's
simplex minimiser (Nelder-Mead, tight tolerances) reaches from it. Run once;
the output is committed and the tests do not need python."""
import os
import numpy as np
from scipy.optimize import minimize

# The same formulas as in test_anneal_local.cpp (kept in step by hand).
CASES = [
    ("quartic_bowl", lambda x: (x[0] - 0.3) ** 2 + (x[0] - 0.3) ** 4 + (x[0] - 2.0 * x[1]) ** 2 + np.cosh(x[2] - 0.1) - 1.0,
     [0.9, -0.6, 0.7]),
    ("correlated_bowl", lambda x: (x[0] - 1.0) ** 2 + 2.0 * (x[1] + 0.5) ** 2 + 0.5 * x[0] * x[1],
     [-1.5, 1.5]),
    ("rosen_2d", lambda x: 100.0 * (x[1] - x[0] ** 2) ** 2 + (1.0 - x[0]) ** 2, [0.5, 0.5]),
]

def lit(t):
    s = "%.9g" % t
    if not any(c in s for c in ".en"):
        s += ".0"
    return s + "f"


def vec(v):
    return ", ".join(lit(t) for t in v)


here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "..", "optimise", "anneal", "tests", "local_references.h")
lines = [
    "// Generated once by scripts/anneal/make_local_references.py (scipy Nelder-Mead);",
    "// do not edit by hand.",
    "#ifndef TAVELOX_OPTIMISE_ANNEAL_LOCAL_REFERENCES_H",
    "#define TAVELOX_OPTIMISE_ANNEAL_LOCAL_REFERENCES_H",
    "",
    "#include <ostream>",
    "#include <vector>",
    "",
    "namespace tavelox::anneal::test {",
    "",
    "struct Simplex_Reference {",
    "  const char* name;",
    "  std::vector<float> start;",
    "  std::vector<float> minimum;",
    "  float cost;",
    "};",
    "inline void PrintTo(const Simplex_Reference& r, std::ostream* os) { *os << r.name; }",
    "",
    "inline const Simplex_Reference kSimplex_References[] = {",
]
for name, f, x0 in CASES:
    r = minimize(f, np.array(x0, dtype=float), method="Nelder-Mead",
                 options={"xatol": 1e-10, "fatol": 1e-14, "maxiter": 100000, "maxfev": 100000})
    lines.append('    {"%s", {%s}, {%s}, %s},' % (name, vec(x0), vec(r.x), lit(r.fun)))
lines += ["};", "", "}  // namespace tavelox::anneal::test", "", "#endif", ""]
with open(out, "w") as fh:
    fh.write("\n".join(lines))
