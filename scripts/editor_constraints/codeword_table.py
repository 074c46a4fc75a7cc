#!/usr/bin/python3
"""Writes the codeword table of tesmo's constraint tests: for each
(parameter number n, multiplier m) the single-precision codeword
sign(m)(10 n + |m|) and what splitting it gives back (n = nearest integer
of |code|, halves away from zero, divided by 10; m = code - 10 trunc(code/10)
in single precision), computed with numpy float32 arithmetic.

Output: editor/dialogs/constraints/tests/data/editor_constraints/codewords.txt
"""
import math
import os

import numpy as np

PAIRS = [(7, -2.5), (7, 0.5), (7, 9.4), (1, 1.0), (1, -1.0), (12, 0.1), (45, -0.75),
         (123, 0.25), (999, 2.0), (3, -9.4), (290000, 0.5), (8, 9.0)]

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "editor", "dialogs", "constraints", "tests", "data",
                   "editor_constraints", "codewords.txt")


def make(n, m):
    m32 = np.float32(m)
    sign = np.float32(-1.0) if m32 < 0 else np.float32(1.0)
    return np.float32(sign * np.float32(np.float64(10 * n) + abs(np.float64(m32))))


def split(code):
    a = abs(float(code))
    n = int(math.floor(a + 0.5)) // 10
    ten = np.float32(10.0)
    t = np.float32(np.trunc(np.float32(code / ten)))
    m = np.float32(code - np.float32(ten * t))
    return n, m


def main():
    lines = ["# n m code split_n split_m (float32, %.9g)"]
    for n, m in PAIRS:
        c = make(n, m)
        sn, sm = split(c)
        lines.append("%d %.9g %.9g %d %.9g" % (n, float(np.float32(m)), float(c), sn, float(sm)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(OUT + ".tmp", OUT)


if __name__ == "__main__":
    main()
