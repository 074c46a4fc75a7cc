#!/usr/bin/python3
"""Transmission factor A(muR, theta) of a cylindrical powder sample in the
equatorial plane, by 2-D numerical integration over the cross-section (numpy,
Gauss-Legendre in polar coordinates), beside the two-term form A2 and the
wide-range form A4 (fit variable sin^2 theta). Writes
refine/reflections/tests/data/reflections/cylinder_absorption.tsv.
Run once: /usr/bin/python3 scripts/reflections/cylinder_absorption.py"""
import math
import sys
import numpy as np

def exact(mur, theta_deg, n=256):
    if mur == 0.0:
        return 1.0
    t2 = math.radians(2.0 * theta_deg)
    xr, wr = np.polynomial.legendre.leggauss(n)
    xp, wp = np.polynomial.legendre.leggauss(2 * n)
    r = 0.5 * (xr + 1.0)
    wr = 0.5 * wr
    phi = math.pi * (xp + 1.0)
    wp = math.pi * wp
    R, P = np.meshgrid(r, phi, indexing="ij")
    W = np.outer(wr, wp) * R
    x = R * np.cos(P)
    y = R * np.sin(P)
    # incoming along +x: path back to the surface; outgoing at 2theta.
    din = x
    lin = din + np.sqrt(din * din - (x * x + y * y) + 1.0)
    dout = x * math.cos(t2) + y * math.sin(t2)
    lout = -dout + np.sqrt(dout * dout - (x * x + y * y) + 1.0)
    return float(np.sum(W * np.exp(-mur * (lin + lout))) / math.pi)

def a2(mur, s):
    s2 = s * s
    return math.exp(-(1.7133 - 0.0368 * s2) * mur + (0.0927 + 0.375 * s2) * mur * mur)

def a4(mur, s):
    v = s * s  # the fit variable
    if mur < 3.0:
        a = 0.109561 * math.sqrt(v) - 26.0456 + (25.99978 - 0.01911 * v ** 0.25) * math.exp(-0.024514 * v)
        b = v * ((0.871081 * v + 1.219077) * math.sqrt(v) - 0.39499 - 0.2327 * v * v) - 0.02489 - 1.31268 * v * v
        e = 0.003045 + 0.018167 * v - 0.03305 * v * v
        return math.exp(-mur * (1.697653 + mur * (a + mur * (b + mur * e))))
    # 0.0004259: with 0.004259 the asymptote is negative at low angles (see
    # refine/data/data_corrections.cpp); the integration confirms the smaller one.
    g = 0.00044365 - 0.0004259 / (1 + 0.41051 * v) ** 148.4202
    q = 0.01433902 + v * (0.11075504 + v * (-0.0877629 + v * (0.1002088 - 0.0336778 * v)))
    p = (1 + (mur - 3) * ((0.013869 - 0.01249 * v) * math.exp(3.27094 * v)
                          + (13.77317 * v + 0.337894) / (1 + 11.53544 * v) ** 1.555039)) ** (
        1.163198 - 0.13576 * math.sqrt(v) + 1.933433 / (1 + 23.12967 * v) ** 1.686715)
    return g + (q - g) / p

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/cylinder_absorption.tsv"
    rows = []
    for mur in [0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0]:
        for th in [5.0, 10.0, 20.0, 30.0, 45.0, 60.0, 70.0, 80.0, 85.0]:
            rows.append((mur, th, exact(mur, th)))
    with open(out, "w") as f:
        f.write("# Cylinder transmission factor A(muR, theta), equatorial plane, 2-D Gauss-Legendre\n")
        f.write("# integration (256 x 512 points) with numpy %s; scripts/reflections/cylinder_absorption.py\n"
                % np.__version__)
        f.write("mur\ttheta\texact\n")
        for mur, th, a in rows:
            f.write("%.2f\t%.1f\t%.8e\n" % (mur, th, a))
    # The muR where A2 leaves the exact factor by 1 % (printed, not stored).
    for mur in np.arange(0.1, 2.01, 0.05):
        worst = max(abs(a2(mur, math.sin(math.radians(t))) / exact(mur, t) - 1) for t in range(5, 86, 5))
        worst4 = max(abs(a4(mur, math.sin(math.radians(t))) / exact(mur, t) - 1) for t in range(5, 86, 5))
        print("muR %.2f  A2 worst %.4f  A4 worst %.4f" % (mur, worst, worst4))
    s = math.sin(math.radians(10))
    print("check muR=2 theta=10: exact %.4f A4(sin^2) %.4f" % (exact(2, 10), a4(2, s)))
    s = math.sin(math.radians(80))
    print("check muR=4 theta=80: exact %.4f A2 %.4f" % (exact(4, 80), a2(4, s)))

if __name__ == "__main__":
    main()
