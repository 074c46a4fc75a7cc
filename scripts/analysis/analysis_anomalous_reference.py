#!/usr/bin/python3
# Reference of the anomalous-difference graphics file of a pair measured at
# two wavelengths: net intensities over the Lorentz-polarisation factor
# (1 - K + K cos^2 2theta) / (2 cos theta sin^2 theta), abscissa 2 sin(theta)/lambda,
# the resonant pattern scaled to the reference's calculated sum, numpy.interp
# onto the even grid over the overlap, the differences and the residual shifted
# by 1.2 times the lowest observed difference. Computed in double precision from
# the single-precision inputs of the test. Run once with Debian's python3-numpy
# 1.24.2; writes refine/analysis/tests/data/analysis/anomalous_pair.tsv.
import os
import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "refine", "analysis", "tests", "data", "analysis")

# (points, first 2theta, step, scale of YC, bump at the middle point, lambda, K, Zero)
REFERENCE = (30, 20.0, 2.0, 1.0, 0.0, 1.54056, 0.5, 0.04)
RESONANT = (45, 12.0, 1.5, 3.0, 400.0, 1.2, 0.8, -0.03)


def f32(v):
    return np.float32(v)


def pattern(spec):
    npts, first, step, scale, bump, lam, K, zero = spec
    t = np.array([f32(f32(first) + f32(i) * f32(step)) for i in range(npts)], dtype=np.float32)
    yc = np.array([f32(f32(scale) * (f32(100.0) + f32(50.0) * np.sin(f32(0.1) * t[i])))
                   + (f32(bump) if i == npts // 2 else f32(0.0)) for i in range(npts)], dtype=np.float32)
    bk = np.full(npts, 20.0, dtype=np.float32)
    y = np.array([f32(yc[i] + bk[i] + (f32(2.0) if i % 3 == 0 else f32(-1.0))) for i in range(npts)],
                 dtype=np.float32)
    th = np.radians((t.astype(np.float64) - float(f32(zero))) / 2.0)
    s, c = np.sin(th), np.cos(th)
    K = float(f32(K))
    lp = (1.0 - K + K * np.cos(2.0 * th) ** 2) / (2.0 * c * s * s)
    x = 2.0 * s / float(f32(lam))
    return x, (y - bk) / lp, yc / lp


def main():
    xm, om, cm = pattern(REFERENCE)
    xn, on, cn = pattern(RESONANT)
    f = cm.sum() / cn.sum()
    on, cn = on * f, cn * f
    M = max(len(xm), len(xn))
    lo, hi = max(xn[0], xm[0]), min(xn[-1], xm[-1])
    X = lo + np.arange(M) * (hi - lo) / (M - 1)
    dobs = np.interp(X, xn, on) - np.interp(X, xm, om)
    dcal = np.interp(X, xn, cn) - np.interp(X, xm, cm)
    g = 1.2 * dobs.min()
    res = dobs - dcal + g
    with open(os.path.join(OUT, "anomalous_pair.tsv"), "w") as out:
        out.write("# numpy %s (Debian), scripts/analysis/analysis_anomalous_reference.py\n" % np.__version__)
        out.write("# xmin %.9g xmax %.9g ymin %.9g ymax %.9g\n" % (lo, hi, g + (dobs - dcal).min(), dobs.max()))
        out.write("j\tx\tdobs\tdcal\tresidual\n")
        for j in range(M):
            out.write("%d\t%.9g\t%.9g\t%.9g\t%.9g\n" % (j, X[j], dobs[j], dcal[j], res[j]))


if __name__ == "__main__":
    main()
