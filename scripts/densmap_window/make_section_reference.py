#!/usr/bin/python3
"""Reference values of gdensmap's display grid and sections.

Writes densmap/window/tests/data/section_reference.txt: an analytic density
map (float32), then the display grid over a box, a layer of a hexagonal cell
resampled on the Cartesian plot grid and a general plane section, each from
scipy.ndimage.map_coordinates(order=1, mode="grid-wrap") on the periodic map;
and the vertex count and area of skimage.measure.marching_cubes on a second
map at 1.5 sigma. Run once; the tests read the file and need no python.
"""
import math
import os
import sys

import numpy as np
from scipy import ndimage
from skimage import measure

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "densmap", "window", "tests", "data", "section_reference.txt")

NX, NY, NZ = 24, 20, 16


def density(nx, ny, nz):
    x = np.arange(nx) / nx
    y = np.arange(ny) / ny
    z = np.arange(nz) / nz
    X, Y, Z = np.meshgrid(x, y, z, indexing="ij")
    two_pi = 2 * np.pi
    rho = (np.sin(two_pi * X) + 0.5 * np.cos(two_pi * 2 * Y) + 0.3 * np.sin(two_pi * (X + Z))
           + 0.2 * np.cos(two_pi * (Y - 2 * Z)))
    return rho.astype(np.float32)


def cart_matrix(a, b, c, al, be, ga):
    """Fractional to Cartesian with z along c, y in the bc plane, x = y ^ z."""
    al, be, ga = (math.radians(t) for t in (al, be, ga))
    cvec = np.array([0.0, 0.0, c])
    bvec = np.array([0.0, b * math.sin(al), b * math.cos(al)])
    az = a * math.cos(be)
    ay = (a * b * math.cos(ga) - az * b * math.cos(al)) / (b * math.sin(al))
    ax = math.sqrt(a * a - ay * ay - az * az)
    return np.column_stack([np.array([ax, ay, az]), bvec, cvec])


def zero_small(v):
    v = np.array(v, dtype=np.float64)
    v[np.abs(v) <= 1e-4] = 0.0
    return v


def wrap01(t):
    s = t + 10.0
    return s - np.floor(s)


def into_cell(c):
    if abs(c) <= 1e-4:
        return 0.0
    if abs(c - 1) <= 1e-4:
        return 1.0
    if c < 0:
        c += 1
    if c > 1:
        c -= 1
    return c


def interp3(rho, fx, fy, fz):
    n = rho.shape
    coords = np.array([[fx * n[0]], [fy * n[1]], [fz * n[2]]])
    return float(ndimage.map_coordinates(rho.astype(np.float64), coords, order=1, mode="grid-wrap")[0])


def main():
    rho = density(NX, NY, NZ)
    lines = []
    lines.append("# density %d %d %d (i fastest)" % (NX, NY, NZ))
    flat = rho.flatten(order="F")
    for k in range(0, flat.size, 8):
        lines.append(" ".join("%.9g" % v for v in flat[k:k + 8]))

    # Display grid over a box: x 0.25..0.75 (step 0.5/nx), y -0.1..0.9, z 0.3..1.3.
    limits = (0.25, 0.75, -0.1, 0.9, 0.3, 1.3)
    steps = (0.5 / NX, 1.0 / NY, 1.0 / NZ)
    vals = []
    for k in range(NZ + 1):
        for j in range(NY + 1):
            for i in range(NX + 1):
                u = into_cell(np.float32(limits[0] + i * np.float32(steps[0])))
                v = into_cell(np.float32(limits[2] + j * np.float32(steps[1])))
                w = into_cell(np.float32(limits[4] + k * np.float32(steps[2])))
                vals.append(interp3(rho, u, v, w))
    lines.append("# display_grid %d" % len(vals))
    for k in range(0, len(vals), 8):
        lines.append(" ".join("%.9g" % v for v in vals[k:k + 8]))

    # Layer 4 along c of a hexagonal cell (a = b = 6, c = 5, gamma = 120), view axis 1.
    M = cart_matrix(6.0, 6.0, 5.0, 90.0, 90.0, 120.0)
    Minv = np.linalg.inv(M)
    layer = 4
    w = (layer - 1) / NZ
    corners = [(0, 0), (0, 1), (1, 1), (1, 0)]
    pts = [zero_small(M @ np.array([u, v, w])) for u, v in corners]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    xmin, xmax, ymin, ymax = min(xs), max(xs), min(ys), max(ys)
    xstep = (xmax - xmin) / (2 * NX)
    ystep = (ymax - ymin) / (2 * NY)
    zfix = zero_small(M @ np.array([0.0, 0.0, w]))[2]
    layer2d = rho[:, :, layer - 1].astype(np.float64)
    vals = []
    for j in range(2 * NY + 1):
        for i in range(2 * NX + 1):
            X = np.array([xmin + i * xstep, ymin + j * ystep, zfix])
            f = zero_small(Minv @ X)
            u, v = wrap01(f[0]), wrap01(f[1])
            vals.append(float(ndimage.map_coordinates(layer2d, np.array([[u * NX], [v * NY]]), order=1,
                                                      mode="grid-wrap")[0]))
    lines.append("# oblique_layer %d %d" % (2 * NX + 1, 2 * NY + 1))
    for k in range(0, len(vals), 8):
        lines.append(" ".join("%.9g" % v for v in vals[k:k + 8]))

    # A general plane in a monoclinic cell (a 7, b 8, c 6, beta 105): angles 30 and 50 degrees,
    # u -4..4, v -3..5 (angstrom), offset 1.2 along the normal.
    M = cart_matrix(7.0, 8.0, 6.0, 90.0, 105.0, 90.0)
    Minv = np.linalg.inv(M)
    a1, a2 = math.radians(30.0), math.radians(50.0)
    Ry = np.array([[math.cos(a1), 0, math.sin(a1)], [0, 1, 0], [-math.sin(a1), 0, math.cos(a1)]])
    Rz = np.array([[math.cos(a2), -math.sin(a2), 0], [math.sin(a2), math.cos(a2), 0], [0, 0, 1]])
    vals = []
    du, dv = 8.0 / 49, 8.0 / 49
    for j in range(50):
        for i in range(50):
            p = np.array([-4 + i * du, -3 + j * dv, 1.2])
            f = zero_small(Minv @ (Rz @ (Ry @ p)))
            vals.append(interp3(rho, wrap01(f[0]), wrap01(f[1]), wrap01(f[2])))
    lines.append("# plane %d %d" % (50, 50))
    for k in range(0, len(vals), 8):
        lines.append(" ".join("%.9g" % v for v in vals[k:k + 8]))

    # Isosurface of a sum of three Gaussian blobs on a 32^3 grid of a 10 x 12 x 8 cell at
    # mean + 1.5 sigma: the vertices and area of marching cubes on the closed periodic grid.
    n = 32
    g = np.arange(n) / n
    X, Y, Z = np.meshgrid(g, g, g, indexing="ij")
    blob = np.zeros((n, n, n))
    for cx, cy, cz, s in ((0.3, 0.4, 0.5, 0.08), (0.7, 0.6, 0.4, 0.1), (0.5, 0.2, 0.75, 0.06)):
        dx = (X - cx + 0.5) % 1 - 0.5
        dy = (Y - cy + 0.5) % 1 - 0.5
        dz = (Z - cz + 0.5) % 1 - 0.5
        blob += 10 * np.exp(-((dx * 10) ** 2 + (dy * 12) ** 2 + (dz * 8) ** 2) / (2 * (s * 10) ** 2))
    blob = blob.astype(np.float32)
    level = float(blob.mean() + 1.5 * blob.std())
    closed = np.pad(blob, ((0, 1), (0, 1), (0, 1)), mode="wrap")
    verts, faces, _, _ = measure.marching_cubes(closed.astype(np.float64), level=level,
                                                spacing=(10.0 / n, 12.0 / n, 8.0 / n))
    area = measure.mesh_surface_area(verts, faces)
    lines.append("# blob %d" % n)
    flat = blob.flatten(order="F")
    for k in range(0, flat.size, 8):
        lines.append(" ".join("%.9g" % v for v in flat[k:k + 8]))
    lines.append("# marching_cubes level %.9g triangles %d area %.9g" % (level, len(faces), area))

    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", OUT, file=sys.stderr)


if __name__ == "__main__":
    main()
