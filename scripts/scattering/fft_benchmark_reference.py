#!/usr/bin/python3
"""Writes library/scattering/tests/data/fft/fft_benchmark_sizes.tsv: sample
values of the transforms of the benchmark sizes, computed with numpy's FFT in
double precision (an independent implementation) on inputs the test rebuilds
exactly.

Input of n points: a 64-bit linear congruential sequence (Knuth's MMIX
constants), state_0 = n, state_{j+1} = a*state_j + c mod 2^64; point j takes
re = (state >> 40) / 2^24 - 0.5 and im = ((state >> 16) & 0xFFFFFF) / 2^24 - 0.5
from the state after j+1 steps, exact in single precision.
Conventions: "nd" rows are FFT_ND_In_Place forward (exp(-2 pi i jk/N), scaled
by 1/sqrt(N), all dimensions; shapes column-major, first extent fastest),
"pow2" rows FFT_1D_Pow2 forward (unscaled). Samples: indices 0, 1, N-1 and
(i * 2654435761 + 12345) mod N for i < 61.

Usage: /usr/bin/python3 scripts/scattering/fft_benchmark_reference.py
"""
import os

import numpy as np

A = 6364136223846793005
C = 1442695040888963407
MASK = (1 << 64) - 1

CASES = [
    ("nd", (1 << 10,)),
    ("nd", (1 << 16,)),
    ("nd", (1 << 20,)),
    ("nd", (1000,)),
    ("nd", (1000000,)),
    ("nd", (10007,)),
    ("nd", (64, 64, 64)),
    ("nd", (96, 96, 96)),
    ("nd", (100, 100, 100)),
    ("nd", (128, 128, 128)),
    ("pow2", (1 << 20,)),
]


def lcg_input(n):
    re = np.empty(n)
    im = np.empty(n)
    s = n
    for j in range(n):
        s = (A * s + C) & MASK
        re[j] = (s >> 40) / 16777216.0 - 0.5
        im[j] = ((s >> 16) & 0xFFFFFF) / 16777216.0 - 0.5
    return re + 1j * im


def samples(n):
    return [0, 1, n - 1] + [(i * 2654435761 + 12345) % n for i in range(61)]


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "library", "scattering", "tests", "data", "fft", "fft_benchmark_sizes.tsv")
    lines = [
        "# Transforms of the benchmark sizes, sample values, from numpy %s (numpy.fft, double precision)." % np.__version__,
        "# Written by scripts/scattering/fft_benchmark_reference.py; inputs and conventions described there.",
        "kind\tshape\tindex\tre\tim",
    ]
    for kind, shape in CASES:
        n = int(np.prod(shape))
        x = lcg_input(n)
        # Column-major with the first extent fastest is C order of the reversed shape.
        grid = x.reshape(tuple(reversed(shape)))
        if kind == "nd":
            y = np.fft.fftn(grid).reshape(n) / np.sqrt(n)
        else:
            y = np.fft.fft(x)
        label = "x".join(str(e) for e in shape)
        for k in samples(n):
            lines.append("%s\t%s\t%d\t%.17g\t%.17g" % (kind, label, k, y[k].real, y[k].imag))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
