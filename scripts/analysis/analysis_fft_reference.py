#!/usr/bin/python3
# Reference values of the Fourier filter tests: scipy.fft.rfft of fixed
# profiles and the parabolic-window low-pass irfft(rfft(y) * max(0, 1 - (k w/L)^2))
# cut after its first zero. Run once with Debian's python3-numpy 1.24.2 and
# python3-scipy 1.10.1; writes refine/analysis/tests/data/analysis/*.tsv.
import math
import os
import numpy as np
import scipy
import scipy.fft

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "analysis", "tests", "data", "analysis")


def profile(n):
    # Two Gaussian peaks on a sloping background with a deterministic ripple.
    i = np.arange(n, dtype=np.float64)
    y = 50.0 + 0.1 * i + 400.0 * np.exp(-0.5 * ((i - 0.3 * n) / 2.5) ** 2) \
        + 250.0 * np.exp(-0.5 * ((i - 0.62 * n) / 4.0) ** 2) + 7.0 * np.sin(1.3 * i) * np.cos(0.37 * i)
    return y.astype(np.float32).astype(np.float64)


def padded_length(n, w):
    L = 2
    while L < math.trunc(n + 2.0 * w):
        L *= 2
    return L


def header(f, what):
    f.write("# %s\n# numpy %s, scipy %s (Debian), scripts/analysis/analysis_fft_reference.py\n"
            % (what, np.__version__, scipy.__version__))


def main():
    os.makedirs(OUT, exist_ok=True)
    # rfft of L = 64 points, in the half-complex layout with the imaginary parts negated.
    n = 64
    y = profile(n)
    r = scipy.fft.rfft(y)
    with open(os.path.join(OUT, "rfft_64.tsv"), "w") as f:
        header(f, "input y and the half-complex layout of rfft(y) with imaginary parts negated")
        f.write("i\ty\thalfcomplex\n")
        hc = np.zeros(n)
        hc[0] = r[0].real
        hc[1] = r[n // 2].real
        for k in range(1, n // 2):
            hc[2 * k] = r[k].real
            hc[2 * k + 1] = -r[k].imag
        for i in range(n):
            f.write("%d\t%.9g\t%.9g\n" % (i, y[i], hc[i]))
    # The complex transform of 32 points: numpy.fft.ifft * N is the +i convention.
    nn = 32
    z = profile(2 * nn)
    c = z[0::2] + 1j * z[1::2]
    fz = np.fft.ifft(c) * nn
    with open(os.path.join(OUT, "cfft_32.tsv"), "w") as f:
        header(f, "interleaved input of 32 complex points and numpy.fft.ifft(c)*32 (exp(+2 pi i jk/N))")
        f.write("i\tre_in\tim_in\tre_out\tim_out\n")
        for i in range(nn):
            f.write("%d\t%.9g\t%.9g\t%.9g\t%.9g\n" % (i, c[i].real, c[i].imag, fz[i].real, fz[i].imag))
    # Filtered profiles: n points followed by n zeros, as the cycle passes them.
    for npts, w in ((100, 10.0), (100, 14.5), (150, 6.0), (150, 1.5)):
        nn2 = 2 * npts
        L = padded_length(nn2, w)
        x = np.zeros(L)
        x[:npts] = profile(npts)
        r = np.fft.rfft(x)
        k = np.arange(len(r), dtype=np.float64)
        win = np.maximum(0.0, 1.0 - (k * w / L) ** 2)
        # Cut after the first zero of the window.
        zeros = np.nonzero(win <= 0.0)[0]
        if len(zeros):
            win[zeros[0]:] = 0.0
        out = np.fft.irfft(r * win, n=L)
        name = "filter_%d_%g.tsv" % (npts, w)
        with open(os.path.join(OUT, name), "w") as f:
            header(f, "n = %d (values then %d zeros), w = %g, L = %d: irfft(rfft(y) * window)" % (nn2, npts, w, L))
            f.write("i\ty\tfiltered\n")
            for i in range(L):
                f.write("%d\t%.9g\t%.9g\n" % (i, x[i], out[i]))


if __name__ == "__main__":
    main()
