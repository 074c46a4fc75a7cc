#!/usr/bin/python3
"""Reference values of the density-map tests, written once into
library/patterns/maps/tests/data/maps/ (the tests never run Python).

  map_<name>.txt        a map: "nx ny nz" then the values, first index fastest
  stats_reference.tsv   numpy float64 maximum, minimum, mean, standard deviation
  trilinear_reference.tsv  scipy map_coordinates(order=1) inside one cube
  box_reference.tsv     scipy map_coordinates(order=1, mode='grid-wrap') on boxes
  section_reference.tsv the same on plane sections
  contour_<n>.txt / contour_<n>_vertices.tsv  a grid and contourpy's line vertices
  iso_<seed>.txt / iso_<seed>_vertices.tsv    a map, three levels and the distinct
                        vertices of skimage marching_cubes on the binarised map
  peaks_p21c.txt        a cctbx P 21/c Fourier map of known atoms
  peaks_p21c_atoms.tsv  its atoms; peaks_p21c_blobs.tsv gemmi's blob centroids

Debian packages used (versions recorded in every file's first line):
python3-numpy, python3-scipy, python3-skimage, python3-contourpy,
python3-cctbx, python3-gemmi.
    /usr/bin/python3 scripts/maps/maps_reference.py
"""
import os

import contourpy
import gemmi
import numpy as np
import scipy
import skimage
from scipy import ndimage
from skimage import measure

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "library", "patterns", "maps", "tests", "data", "maps")
VERSIONS = "# numpy %s scipy %s skimage %s contourpy %s gemmi %s" % (
    np.__version__, scipy.__version__, skimage.__version__, contourpy.__version__, gemmi.__version__)


def path(name):
    return os.path.join(OUT, name)


def write_map(name, rho, extra=None):
    """rho[i, j, k] = Rho(i+1, j+1, k+1); written with the first index fastest."""
    nx, ny, nz = rho.shape
    with open(path(name), "w") as f:
        f.write(VERSIONS + "\n")
        f.write("%d %d %d\n" % (nx, ny, nz))
        if extra is not None:
            f.write(" ".join("%.9g" % v for v in extra) + "\n")
        flat = rho.astype(np.float32).ravel(order="F")
        for s in range(0, len(flat), 8):
            f.write(" ".join("%.9g" % v for v in flat[s:s + 8]) + "\n")
    return rho.astype(np.float32)


def stats():
    rng = np.random.default_rng(20261227)
    maps = {
        "uniform": rng.uniform(-2.0, 5.0, size=(7, 6, 5)),
        "normal": rng.normal(0.3, 1.7, size=(8, 4, 3)),
        # a large offset and sigma 0.001: the spread that 32-bit sums lose
        "narrow": 1000.0 + rng.normal(0.0, 0.001, size=(6, 6, 6)),
    }
    with open(path("stats_reference.tsv"), "w") as f:
        f.write(VERSIONS + "\n")
        f.write("map\tmaximum\tminimum\tmean\tsigma\n")
        for name, m in maps.items():
            m32 = write_map("map_%s.txt" % name, m)
            d = m32.astype(np.float64)
            f.write("%s\t%.10g\t%.10g\t%.10g\t%.10g\n" % (name, d.max(), d.min(), d.mean(), d.std()))


def interpolation():
    rng = np.random.default_rng(7)
    rho = write_map("map_interp.txt", rng.normal(0.0, 1.0, size=(5, 4, 6)))
    n = np.array(rho.shape)
    with open(path("trilinear_reference.tsv"), "w") as f:
        f.write(VERSIONS + "\n")
        f.write("t\tu\tw\tf000\tf001\tf010\tf011\tf100\tf101\tf110\tf111\tvalue\n")
        for _ in range(12):
            c = rng.normal(0.0, 2.0, size=(2, 2, 2)).astype(np.float32)
            t, u, w = rng.uniform(0.0, 1.0, size=3).astype(np.float32)
            v = ndimage.map_coordinates(c.astype(np.float64), [[t], [u], [w]], order=1)[0]
            corners = [c[a, b, d] for a in (0, 1) for b in (0, 1) for d in (0, 1)]
            f.write("\t".join("%.9g" % x for x in [t, u, w] + corners + [v]) + "\n")
    boxes = [(0.0, 0.5, 0.0, 0.5, 0.0, 0.5), (0.1, 0.7, -0.2, 0.5, 0.3, 1.4), (-0.6, 0.2, 0.25, 1.75, 0.9, 0.35)]
    with open(path("box_reference.tsv"), "w") as f:
        f.write(VERSIONS + "\n")
        f.write("box\ti\tj\tk\tvalue\n")
        for b, lim in enumerate(boxes):
            axes = []
            for a in range(3):
                x1, x2 = lim[2 * a], lim[2 * a + 1]
                xs = np.float32(x1) + np.arange(n[a] + 1, dtype=np.float32) * np.float32(abs(x2 - x1) / n[a])
                xs = np.where(xs < 0, xs + 1, xs)
                xs = np.where(xs > 1, xs - 1, xs)
                axes.append(xs.astype(np.float64) * n[a])
            gi, gj, gk = np.meshgrid(*axes, indexing="ij")
            vals = ndimage.map_coordinates(rho.astype(np.float64), [gi.ravel(), gj.ravel(), gk.ravel()], order=1,
                                           mode="grid-wrap").reshape(gi.shape)
            for k in range(n[2] + 1):
                for j in range(n[1] + 1):
                    for i in range(n[0] + 1):
                        f.write("%d\t%d\t%d\t%d\t%.9g\n" % (b, i + 1, j + 1, k + 1, vals[i, j, k]))
            with open(path("box_limits_%d.txt" % b), "w") as g:
                g.write(VERSIONS + "\n" + " ".join("%.9g" % v for v in lim) + "\n")
    sections = [(1, 2, (0.1, 0.05, 0.9, 0.8), 6, 5), (2, 5, (0.8, -0.3, 0.2, 0.6), 4, 7), (3, 7, (0.0, 0.0, 1.0, 1.0), 5, 5)]
    with open(path("section_reference.tsv"), "w") as f:
        f.write(VERSIONS + "\n")
        f.write("axis\tplane\tu1\tw1\tu2\tw2\tp1\tp2\ti\tj\tvalue\n")
        for axis, plane, (u1, w1, u2, w2), p1, p2 in sections:
            first = {1: 0, 2: 1, 3: 2}[axis]
            second = {1: 1, 2: 2, 3: 0}[axis]
            normal = {1: 2, 2: 0, 3: 1}[axis]
            for i in range(p1):
                u = np.float32(u1) + np.float32(u2 - u1) * np.float32(i) / np.float32(p1 - 1)
                u = (u + 10) - np.floor(u + 10)
                for j in range(p2):
                    w = np.float32(w1) + np.float32(w2 - w1) * np.float32(j) / np.float32(p2 - 1)
                    w = (w + 10) - np.floor(w + 10)
                    coord = [0.0, 0.0, 0.0]
                    coord[first] = float(u) * n[first]
                    coord[second] = float(w) * n[second]
                    coord[normal] = float((plane - 1) % n[normal])
                    v = ndimage.map_coordinates(rho.astype(np.float64), [[c] for c in coord], order=1,
                                                mode="grid-wrap")[0]
                    f.write("%d\t%d\t%.9g\t%.9g\t%.9g\t%.9g\t%d\t%d\t%d\t%d\t%.9g\n" %
                            (axis, plane, u1, w1, u2, w2, p1, p2, i + 1, j + 1, v))


def contours():
    rng = np.random.default_rng(31)
    for n, (ni, nj) in enumerate([(9, 7), (6, 11)]):
        x = np.cumsum(rng.uniform(0.5, 1.5, size=ni)).astype(np.float32)
        y = np.cumsum(rng.uniform(0.5, 1.5, size=nj)).astype(np.float32)
        d = rng.normal(0.0, 1.0, size=(ni, nj)).astype(np.float32)
        levels = np.array([-0.5, 0.1, 0.7], dtype=np.float32)
        with open(path("contour_%d.txt" % n), "w") as f:
            f.write(VERSIONS + "\n%d %d %d\n" % (ni, nj, len(levels)))
            f.write(" ".join("%.9g" % v for v in x) + "\n")
            f.write(" ".join("%.9g" % v for v in y) + "\n")
            f.write(" ".join("%.9g" % v for v in levels) + "\n")
            for j in range(nj):  # d(i, j), i fastest
                f.write(" ".join("%.9g" % d[i, j] for i in range(ni)) + "\n")
        gen = contourpy.contour_generator(x.astype(np.float64), y.astype(np.float64), d.T.astype(np.float64),
                                          name="serial", line_type=contourpy.LineType.Separate, corner_mask=False)
        with open(path("contour_%d_vertices.tsv" % n), "w") as f:
            f.write(VERSIONS + "\n")
            f.write("level\tx\ty\n")
            for k, lev in enumerate(levels):
                pts = set()
                for line in gen.lines(float(lev)):
                    for px, py in line:
                        pts.add((round(float(px), 6), round(float(py), 6)))
                for px, py in sorted(pts):
                    f.write("%d\t%.6f\t%.6f\n" % (k + 1, px, py))


def isosurfaces():
    for seed in (3, 11, 42):
        rng = np.random.default_rng(seed)
        rho = rng.normal(0.0, 1.0, size=(6, 5, 7)).astype(np.float32)
        levels = np.quantile(rho, [0.3, 0.5, 0.8]).astype(np.float32)
        write_map("iso_%d.txt" % seed, rho, extra=levels)
        n = np.array(rho.shape)
        with open(path("iso_%d_vertices.tsv" % seed), "w") as f:
            f.write(VERSIONS + "\n")
            f.write("level\tx\ty\tz\n")
            for l, lev in enumerate(levels):
                # grid indices -1 .. n+2 (the cubes -1 .. n+1 of the default limits), periodic
                idx = [np.mod(np.arange(-1, n[a] + 3) - 1, n[a]) for a in range(3)]
                binary = (rho >= lev).astype(np.float64)[np.ix_(idx[0], idx[1], idx[2])]
                verts, _, _, _ = measure.marching_cubes(binary, level=0.5)
                pts = set()
                for v in verts:
                    frac = [(v[a] - 2.0) / n[a] for a in range(3)]
                    pts.add(tuple(round(c, 6) for c in frac))
                for p in sorted(pts):
                    f.write("%d\t%.6f\t%.6f\t%.6f\n" % (l + 1, p[0], p[1], p[2]))


def peaks():
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    symm = crystal.symmetry(unit_cell=(6.1, 7.3, 8.2, 90, 101.5, 90), space_group_symbol="P 1 21/c 1")
    atoms = [("Fe1", "Fe", (0.1234, 0.2111, 0.3050)), ("S1", "S", (0.3820, 0.0610, 0.1470)),
             ("Si1", "Si", (0.2170, 0.4190, 0.8120)), ("Cu1", "Cu", (0.0, 0.1500, 0.6000))]
    scat = flex.xray_scatterer()
    for label, el, site in atoms:
        scat.append(xray.scatterer(label=label, scattering_type=el, site=site, u=0.01))
    xs = xray.structure(crystal_symmetry=symm, scatterers=scat)
    fc = xs.structure_factors(d_min=0.8).f_calc()
    fmap = fc.fft_map(resolution_factor=1.0 / 3.0)
    fmap.apply_volume_scaling()
    rho = fmap.real_map_unpadded().as_numpy_array().astype(np.float32)
    write_map("peaks_p21c.txt", rho, extra=list(symm.unit_cell().parameters()))
    with open(path("peaks_p21c_atoms.tsv"), "w") as f:
        f.write(VERSIONS + " cctbx fft_map, d_min 0.8, resolution factor 1/3, U 0.01\n")
        f.write("label\tx\ty\tz\n")
        for label, _, site in atoms:
            f.write("%s\t%.6f\t%.6f\t%.6f\n" % (label, site[0], site[1], site[2]))
    grid = gemmi.FloatGrid(rho.astype(np.float32))
    grid.unit_cell = gemmi.UnitCell(*symm.unit_cell().parameters())
    grid.spacegroup = gemmi.find_spacegroup_by_name("P 1 21/c 1")
    blobs = gemmi.find_blobs_by_flood_fill(grid, cutoff=float(rho.std()) * 3.0, min_volume=0.05, min_score=0.0)
    with open(path("peaks_p21c_blobs.tsv"), "w") as f:
        f.write(VERSIONS + " find_blobs_by_flood_fill, cutoff 3 sigma\n")
        f.write("x\ty\tz\tpeak\n")
        for b in blobs:
            fr = grid.unit_cell.fractionalize(b.centroid)
            f.write("%.6f\t%.6f\t%.6f\t%.6f\n" % (fr.x, fr.y, fr.z, b.peak_value))


def main():
    os.makedirs(OUT, exist_ok=True)
    stats()
    interpolation()
    contours()
    isosurfaces()
    peaks()


if __name__ == "__main__":
    main()
