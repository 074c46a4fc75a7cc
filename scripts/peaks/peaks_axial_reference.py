#!/usr/bin/python3
"""Reference profiles of the axial-divergence kernel (tavelox::peaks).

The quadrature of the kernel in float64 with numpy: the weight function
W = (A rho - [next to 2phi_min]) / |cos 2phi| of the axial-divergence model,
rho = |cos 2theta0| / sqrt(cos^2 2phi - cos^2 2theta0), over the Gauss-Legendre
rule of numpy.polynomial.legendre.leggauss rounded to float32 (the kernel stores
its rules in single precision), P = sum(w W pV) / sum(w W). The derivatives
are Richardson-extrapolated central differences in float64 with steps small
enough that the rule and the nodes below the inflection angle stay the same.

Writes the table between the GENERATED markers of
library/scattering/tests/test_peaks_axial_reference.cpp.
Run: /usr/bin/python3 scripts/peaks/peaks_axial_reference.py
"""
import pathlib
import re

import numpy as np

D2R = 0.017453292519943295
POINTS = [6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000]
RULES = []
for n in POINTS:
    x, w = np.polynomial.legendre.leggauss(n)
    keep = x > 0
    RULES.append((x[keep].astype(np.float32).astype(np.float64), w[keep].astype(np.float32).astype(np.float64)))


def f32(v):
    return float(np.float32(v))


def profile(eta, H, sl, dl, x, t0, sum_form):
    """Value, rule points and nodes below the inflection angle."""
    if sum_form:
        p, q = (sl - dl) / 2.0, (sl + dl) / 2.0
    else:
        p, q = sl, dl
    c0 = np.cos(t0 * D2R)
    T = np.sqrt(1.0 + (p - q) ** 2) * c0
    infl = np.arccos(T) / D2R if (abs(T) <= 1.0 and abs(c0) < abs(T)) else t0
    if abs(p) <= 1e-6 or abs(q) <= 1e-6 or abs(p - q) < 1e-5:
        infl = t0
    Tp = np.sqrt(1.0 + (p + q) ** 2) * c0
    pmin = np.arccos(Tp) / D2R if abs(Tp) <= 1.0 else (0.0 if Tp > 0 else 180.0)
    m = int(abs(t0 - pmin) * 1000.0)
    k = next((i for i in range(13) if m <= POINTS[i]), 13)
    xi, wi = RULES[k]
    half = (t0 - pmin) / 2.0
    below = np.concatenate([half * (1.0 - xi), half * (1.0 + xi)])
    w = np.concatenate([wi, wi])
    phi = t0 - below
    c = np.cos(phi * D2R)
    gap = c * c - c0 * c0
    rho = np.where(gap > 0, abs(c0) / np.sqrt(np.where(gap > 0, gap, 1.0)), 0.0)
    near = np.abs(phi - pmin) <= abs(infl - pmin)
    W = np.where(near, ((p + q) * rho - 1.0) / np.abs(c), 2.0 * min(p, q) * rho / np.abs(c))
    d = x - phi
    g = np.where(np.abs(d) / H <= 6.0, 0.93943727 / H * np.exp(-(1.6651093 * d / H) ** 2), 0.0)
    lor = 0.63661975 * H / (H * H + 4.0 * d * d)
    pv = (1.0 - eta) * g + eta * lor
    return float(np.sum(w * W * pv) / np.sum(w * W)), POINTS[k], int(np.count_nonzero(near))


def derivative(args, i, sum_form):
    """d P / d args[i] by central differences at h and h/2 within one piece."""
    base = profile(*args, sum_form)
    h = 1e-5 * max(abs(args[i]), 1e-2)
    for _ in range(30):
        vals = []
        for s in (h, -h, h / 2, -h / 2):
            a = list(args)
            a[i] += s
            vals.append(profile(*a, sum_form))
        if all(v[1:] == base[1:] for v in vals):
            d1 = (vals[0][0] - vals[1][0]) / (2 * h)
            d2 = (vals[2][0] - vals[3][0]) / h
            return (4 * d2 - d1) / 3
        h /= 4
    raise RuntimeError("no step within one piece")


# name, 2theta0, H, eta, S_L, D_L, sum form, offsets x - 2theta0
CASES = [
    ("low_angle_8", 8.0, 0.08, 0.2, 0.03, 0.02, False, [-0.4, -0.12, -0.03, 0.0, 0.04, 0.15]),
    ("mid_angle_20", 20.0, 0.12, 0.35, 0.025, 0.015, False, [-0.4, -0.15, -0.03, 0.0, 0.05, 0.2]),
    ("source_narrower_45", 45.0, 0.1, 0.5, 0.008, 0.02, False, [-0.3, -0.1, -0.02, 0.0, 0.05]),
    ("sum_form_20", 20.0, 0.1, 0.3, 0.03, 0.01, True, [-0.3, -0.08, 0.0, 0.06]),
    ("one_width_12", 12.0, 0.1, 0.4, 0.02, 0.0, False, [-0.3, -0.06, 0.0, 0.05]),
    ("back_reflection_130", 130.0, 0.15, 0.3, 0.03, 0.02, False, [-0.05, 0.0, 0.03, 0.12, 0.4]),
    ("narrow_6_points", 30.0, 0.05, 0.1, 0.0008, 0.0005, False, [-0.06, -0.01, 0.0, 0.02]),
    ("lowest_angle_clamped_2", 2.0, 0.06, 0.3, 0.09, 0.06, False, [-1.5, -0.5, -0.1, 0.0, 0.05]),
]


def flt(z):
    """A float literal for C++ (always with a point or an exponent)."""
    t = f"{z:.9g}"
    return (t if any(ch in t for ch in ".e") else t + ".0") + "f"


def main():
    rows = []
    for name, t0, H, eta, sl, dl, sf, offs in CASES:
        t0, H, eta, sl, dl = map(f32, (t0, H, eta, sl, dl))
        # the kernel's own choice: one width below 1e-6 means the sum form
        sf_eff = sf or dl < 1e-6
        for off in offs:
            x = f32(t0 + off)
            args = [eta, H, sl, dl, x, t0]
            v, n, near = profile(*args, sf_eff)
            d = [derivative(args, i, sf_eff) for i in (5, 1, 0, 2, 3)]
            rows.append((name, t0, H, eta, sl, dl, sf, x, v, n, near, d))
    lines = []
    for name, t0, H, eta, sl, dl, sf, x, v, n, near, d in rows:
        nums = ", ".join(flt(z) for z in (t0, H, eta, sl, dl))
        ds = ", ".join(f"{z:.12g}" for z in d)
        lines.append(f'    {{"{name}", {nums}, {"true" if sf else "false"}, {flt(x)}, {v:.12g}, {n}, {near}, {{{ds}}}}},')
    path = pathlib.Path(__file__).resolve().parents[2] / "library/scattering/tests/test_peaks_axial_reference.cpp"
    text = path.read_text()
    block = "// BEGIN GENERATED\n" + "\n".join(lines) + "\n    // END GENERATED"
    text = re.sub(r"// BEGIN GENERATED\n.*?// END GENERATED", lambda _: block, text, flags=re.S)
    path.write_text(text)
    print(f"{len(rows)} rows, numpy {np.__version__}")


if __name__ == "__main__":
    main()
