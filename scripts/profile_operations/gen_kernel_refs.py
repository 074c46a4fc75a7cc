#!/usr/bin/env python3
"""Reference values of the smoothing kernels and transforms of the profile
operations, from numpy/scipy (run once; output committed).

Writes plot/profile_tools/operations/tests/data/profile_operations/kernels_ref.txt:
  real  n k re im      numpy.fft.rfft of the test sequence of n values
  cfwd  nn k re im     numpy.fft.fft of nn complex values
  cinv  nn k re im     numpy.fft.ifft * nn of the same values
  savgol n / values    input, then scipy.signal.savgol_filter(y, 5, 2)
  window n pts / in / out   an independent numpy form of the Fourier window
The test sequence of n values is v(j) = float32(((7919 j + 13) mod 1009) / 1009) - 0.5,
j = 0 .. n-1, computed alike in the tests (float32 division is exact-rounded).
"""
import os
import sys

import numpy as np
import scipy
import scipy.signal

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plot", "profile_tools",
                   "operations", "tests", "data", "profile_operations", "kernels_ref.txt")


def sequence(n):
    j = np.arange(n, dtype=np.int64)
    k = ((7919 * j + 13) % 1009).astype(np.float32)
    return (k / np.float32(1009.0)) - np.float32(0.5)


def bins(count):
    ks = {0, 1, 2, count // 3, count // 2, count - 1}
    return sorted(k for k in ks if 0 <= k < count)


def window(y, n, pts):
    """Low-pass window on the zero-padded sequence, independent of the C++ code."""
    t = int(np.float32(2 * n) + np.float32(2.0) * np.float32(pts))
    m = 2
    while m < t:
        m *= 2
    L = m // 2
    z = np.zeros(L)
    z[:n] = y[:n]
    X = np.fft.rfft(z)
    prev = 1.0
    for k in range(1, L // 2):
        if abs(prev) <= 1e-8:
            X[k] = 0.0
        else:
            w = max(0.0, 1.0 - (k * pts / m) ** 2)
            prev = w / L
            X[k] *= w
    X[L // 2] *= max(0.0, 1.0 - 0.25 * pts * pts)
    f = np.fft.irfft(X, L)
    out = np.array(y[:n], dtype=np.float64)
    out[1:n - 1] = f[1:n - 1]
    out[0] = out[1]
    out[n - 1] = out[n - 2]
    return out


def main():
    lines = [f"# numpy {np.__version__}, scipy {scipy.__version__}"]
    for p in range(1, 17):
        n = 2 ** p
        v = sequence(n).astype(np.float64)
        c = np.fft.rfft(v)
        for k in bins(n // 2 + 1):
            lines.append(f"real {n} {k} {c[k].real:.10e} {c[k].imag:.10e}")
        z = v[0::2] + 1j * v[1::2]
        nn = n // 2
        fw = np.fft.fft(z)
        iv = np.fft.ifft(z) * nn
        for k in bins(nn):
            lines.append(f"cfwd {nn} {k} {fw[k].real:.10e} {fw[k].imag:.10e}")
            lines.append(f"cinv {nn} {k} {iv[k].real:.10e} {iv[k].imag:.10e}")
    rng = np.random.default_rng(20060)
    y = (100.0 + 50.0 * rng.random(20)).astype(np.float32)
    s = scipy.signal.savgol_filter(y.astype(np.float64), 5, 2)
    lines.append("savgol 20")
    lines.append(" ".join(f"{a:.9e}" for a in y))
    lines.append(" ".join(f"{a:.9e}" for a in s))
    x = np.arange(100)
    cases = [(100, 5.0, (1000.0 * np.exp(-0.5 * ((x - 50) / 4.0) ** 2) + 20.0).astype(np.float32))]
    for n, pts in ((100, 5.0), (37, 1.0), (500, 17.0), (1000, 250.0), (2, 3.0), (3, 2.0)):
        cases.append((n, pts, (10.0 + 90.0 * rng.random(n)).astype(np.float32)))
    for n, pts, y in cases:
        out = window(y.astype(np.float64), n, pts)
        lines.append(f"window {n} {pts:g}")
        lines.append(" ".join(f"{a:.9e}" for a in y))
        lines.append(" ".join(f"{a:.9e}" for a in out))
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
