#!/usr/bin/python3
"""Reference grids of the detector window's mapping of a numor's frames into
reciprocal space, worked out here from the written geometry alone (numpy
1.24.2): the detector position of each pixel (a flat detector and a cylinder
about the vertical, each with unequal pixel counts and pitches), the
scattering vector (k_out - k_in) / lambda turned back through OMEGA, CHI and
PHI written out by hand, h = UB^-1 z, the box of the eight corners, the
steps from the centre pixel's neighbours, the divisions scaled to about one
cell per measured pixel, the cells centred on their axis values, the means
of the whole-number counts and the inner holes filled from the six face
neighbours of the unfilled grid.

Pixel x runs 1..Vert_Pixels (the first pixel index, fastest in a frame), y
1..Horiz_Pixels, as the window passes them to the scattering-vector routine;
the position on the detector counts rows and columns from 0 (x - 1, y - 1).
Writes plot/views/detector/tests/data/detector/map_frames.txt; checks that
no point lies within 1e-4 step of a cell edge and no division within 2e-3 of
a half, so that single-precision work bins every point alike.
"""
import os

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plot", "views", "detector", "tests",
                   "data", "detector", "map_frames.txt")

UB = np.array([[0.0123457, -0.0456789, 0.0012345], [0.0234567, 0.0087654, -0.0345678],
               [0.0011111, 0.0222222, 0.0333333]], dtype=np.float32).astype(np.float64)
WAVE = float(np.float32(1.1745))

# name, kind, distance, horizontal pitch, vertical pitch, horizontal pixels,
# vertical pixels, scan, angles (phi, chi, omega, gamma_det), scanned values
CASES = [
    ("flat_omega", 2, 300.0, 3.0, 4.0, 10, 6, "omega", (12.5, -45.25, 30.125, 60.5), [30.0, 30.5, 31.0, 31.5, 32.0]),
    ("cylinder_phi", 3, 250.0, 2.5, 3.5, 7, 9, "phi", (12.5, -45.25, 30.125, 60.5), [10.0, 10.75, 11.5, 12.25]),
]


def rot_phi(a):  # also OMEGA
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def rot_chi(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def scattering_vector(case, x, y, f):
    _, kind, dist, hp, vp, nh, nv, scan, (phi, chi, omega, gdet), values = case
    if scan == "omega":
        omega = values[f - 1]
    elif scan == "phi":
        phi = values[f - 1]
    xc, zc = 0.5 * (nh - 1), 0.5 * (nv - 1)
    X = (xc - (y - 1)) * hp  # column: the second index
    if kind == 2:
        Y, Z = dist, -(zc - (x - 1)) * vp
        gamma = gdet + np.degrees(np.arctan2(X, Y))
        nu = np.degrees(np.arctan2(Z, np.hypot(X, Y)))
    else:  # kind 3: arc over radius
        Y, Z = dist, (zc - (x - 1)) * vp
        gamma = gdet + np.degrees(X / Y)
        nu = np.degrees(np.arctan2(Z, Y))
    g, n = np.radians(gamma), np.radians(nu)
    q = np.array([np.sin(g) * np.cos(n), np.cos(g) * np.cos(n) - 1.0, np.sin(n)]) / WAVE
    return rot_phi(phi).T @ rot_chi(chi).T @ rot_phi(omega).T @ q


def counts(case, p, f):
    # fractions, cut to whole numbers by the binning; pixel p 1-based
    return ((p * 37 + f * 11) % 53) + 0.7


def nearest(v):
    return int(np.floor(v + 0.5))


def build(case):
    name, kind, dist, hp, vp, nh, nv, scan, angles, values = case
    nx, ny, nf = nv, nh, len(values)
    m = np.linalg.inv(UB)
    hkl = lambda x, y, f: m @ scattering_vector(case, x, y, f)
    start = np.round(hkl(nx // 2, ny // 2, max(nf // 2, 1)), 3)
    lo, hi = start.copy(), start.copy()
    for f in (1, nf):
        for y in (1, ny):
            for x in (1, nx):
                v = hkl(x, y, f)
                lo, hi = np.minimum(lo, v), np.maximum(hi, v)
    x0, y0, f0 = max(nx // 2, 1), max(ny // 2, 1), max(nf // 2, 1)
    c0 = hkl(x0, y0, f0)
    step = np.zeros(3)
    for v in (hkl(x0 + 1, y0, f0), hkl(x0, y0 + 1, f0), hkl(x0, y0, f0 + 1)):
        step = np.maximum(step, np.abs(v - c0))
    rng = hi - lo
    for r in rng / step:
        assert abs(r - np.floor(r) - 0.5) > 2e-3, (name, r)
    div = [nearest(r) for r in rng / step]
    factor = np.cbrt(div[0] * div[1] * div[2] / (nf * ny * nx))
    step = step * factor
    for r in rng / step:
        assert abs(r - np.floor(r) - 0.5) > 2e-3, (name, r)
    div = [nearest(r) for r in rng / step]
    sums = np.zeros(div[::-1])
    hits = np.zeros(div[::-1])
    margin = 1.0
    for f in range(1, nf + 1):
        p = 0
        for y in range(1, ny + 1):
            for x in range(1, nx + 1):
                p += 1
                t = (hkl(x, y, f) - lo) / step
                margin = min(margin, float(np.min(np.abs(t - np.floor(t) - 0.5))))
                idx = [nearest(v) for v in t]
                if all(0 <= idx[a] < div[a] for a in range(3)):
                    sums[idx[2], idx[1], idx[0]] += np.trunc(counts(case, p, f))
                    hits[idx[2], idx[1], idx[0]] += 1
    assert margin > 1e-4, (name, margin)
    means = np.where(hits > 0, sums / np.maximum(hits, 1), 0.0)
    filled = means.copy()
    if min(div) >= 3:
        for l in range(1, div[2] - 1):
            for k in range(1, div[1] - 1):
                for h in range(1, div[0] - 1):
                    if not means[l, k, h] >= 0.001:
                        filled[l, k, h] = (means[l, k, h - 1] + means[l, k, h + 1] + means[l, k - 1, h] +
                                           means[l, k + 1, h] + means[l - 1, k, h] + means[l + 1, k, h]) / 6.0
    return start, lo, step, div, filled, int(hits.sum()), margin


def main():
    rows = ["# numpy %s; per case: the inputs, then the box minimum, the steps, the divisions, the cell count" %
            np.__version__ + " and the filled grid (h fastest, then k, then l)"]
    for case in CASES:
        name, kind, dist, hp, vp, nh, nv, scan, angles, values = case
        start, lo, step, div, grid, hit, margin = build(case)
        rows.append("case %s" % name)
        rows.append("detector %d %.6f %.6f %.6f %d %d" % (kind, dist, hp, vp, nh, nv))
        rows.append("scan %s %s" % (scan, " ".join("%.6f" % a for a in angles)))
        rows.append("frames %d %s" % (len(values), " ".join("%.6f" % v for v in values)))
        rows.append("start %s" % " ".join("%.3f" % v for v in start))
        rows.append("minimum %s" % " ".join("%.9g" % v for v in lo))
        rows.append("step %s" % " ".join("%.9g" % v for v in step))
        rows.append("divisions %d %d %d" % tuple(div))
        rows.append("# %d points binned, closest to a cell edge %.4f of a step" % (hit, margin))
        rows.append("grid %s" % " ".join("%.9g" % v for v in grid.ravel()))
    with open(OUT + ".tmp", "w", newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    os.replace(OUT + ".tmp", OUT)


if __name__ == "__main__":
    main()
