#!/usr/bin/python3
"""Reflection vectors of a triclinic phase with two propagation vectors, by a
brute-force numpy enumeration: every nonzero H with s in [s_min, s_max], the
vectors H, H + k_m and -H + k_m kept in the range, the satellites k_m of the
origin, classes of S and -S counted once (the survivor of the generator's
duplicate test depends on its order, its class does not). Each class is
written as its lexicographically larger member.
Writes refine/reflections/tests/data/reflections/satellites.tsv.
Run once: /usr/bin/python3 scripts/reflections/satellites.py"""
import sys
import numpy as np

CELL = (4.1, 5.3, 6.2, 88.0, 95.0, 101.0)
KV = [(0.5, 0.0, 0.0), (0.0, 0.31, 0.12)]
LAMBDA = 1.5406
THMIN, THMAX = 8.0, 60.0

def recip_metric(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    G = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)],
                  [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                  [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    return np.linalg.inv(G)

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/satellites.tsv"
    GR = recip_metric(*CELL)
    s_of = lambda v: 0.5 * np.sqrt(v @ GR @ v)
    s_min = max(np.sin(np.radians(THMIN / 2)) / LAMBDA, 0.001)
    s_max = np.sin(np.radians(THMAX / 2)) / LAMBDA
    classes = set()
    def add(v):
        v = tuple(round(float(x), 6) + 0.0 for x in v)
        w = tuple(-x + 0.0 for x in v)
        classes.add(max(v, w))
    r = range(-12, 13)
    for h in r:
        for k in r:
            for l in r:
                H = np.array([h, k, l], float)
                if not H.any():
                    continue
                s = s_of(H)
                if s < s_min or s > s_max:
                    continue
                for S in [H] + [H + np.array(kv) for kv in KV] + [-H + np.array(kv) for kv in KV]:
                    if s_min <= s_of(S) <= s_max:
                        add(S)
    for kv in KV:
        add(np.array(kv))
    with open(out, "w") as f:
        f.write("# Classes of reflection vectors by numpy %s brute force; scripts/reflections/satellites.py\n"
                % np.__version__)
        f.write("# cell %s, k-vectors %s, lambda %.4f, 2theta %.1f..%.1f\n" % (CELL, KV, LAMBDA, THMIN, THMAX))
        f.write("x\ty\tz\n")
        for v in sorted(classes):
            f.write("%.6f\t%.6f\t%.6f\n" % v)

if __name__ == "__main__":
    main()
