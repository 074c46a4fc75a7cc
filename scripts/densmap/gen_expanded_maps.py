#!/usr/bin/python3
"""Reference maps of the density-map program from explicit sums, generated once.

For each case the structure's atoms are spread over the cell with gemmi's
operators of the group, F(h) is summed over those P 1 atoms for every h of the
sphere sin(theta)/lambda <= s_max, and one representative of each orbit
{h.R, -h.R} goes into the reflection file. The map is then the plain sum
rho(x) = Scale (F000 + sum over the whole sphere of C(h) exp(-2 pi i h.x)) / V
at the grid points, with no symmetry expansion of our own; C(h) is the map
type's coefficient. Writes, under densmap/tests/data/densmap/:
  <case>.fou      h k l Fo Fc phase (h k l A B for the A,B map)
  <case>.map.txt  the grid, the map's range and sampled points "i j k rho"

  /usr/bin/python3 scripts/densmap/gen_expanded_maps.py

python3-gemmi, python3-numpy (Debian).
"""
import itertools
import os
import subprocess

import gemmi
import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "densmap", "tests", "data", "densmap")
STEP = 37  # every 37th point (i fastest); 149th on grids above 32^3
B_ISO = 1.5

# name: (cell, group of gemmi, kind, s_max, grid of the map, F000, scale, atoms of Fo, atoms of Fc;
# Fo and Fc differ so that a map of the wrong column shows.
CASES = {
    # A cubic list kept as h >= k >= l: its images reach |l| = 6 while the file stops at 3.
    "cubic_asu_p23": ((5.0, 5.0, 5.0, 90, 90, 90), "P 2 3", "fobs", 0.65, (32, 32, 32), 0.0, 1.0,
                      [(26, (0.11, 0.33, 0.07)), (8, (0.41, 0.12, 0.21))], None),
    "rhomb_r3_fcal": ((8.1, 8.1, 9.7, 90, 90, 120), "R -3", "fcal", 0.4, (16, 32, 64), 0.0, 1.0,
                      [(26, (0.11, 0.23, 0.07))], [(26, (0.11, 0.23, 0.07)), (8, (0.31, 0.02, 0.21))]),
    "hex_p61_aabb": ((6.3, 6.3, 9.1, 90, 90, 120), "P 61", "aabb", 0.4, (32, 32, 64), 55.0, 1.5,
                     None, [(26, (0.11, 0.33, 0.07)), (8, (0.41, 0.12, 0.21))]),
    "mono_c2c_fcsq": ((9.3, 6.1, 7.4, 90, 112.0, 90), "C 1 2/c 1", "fcsq", 0.45, (64, 32, 32), 0.0, 1.0,
                      [(26, (0.11, 0.23, 0.37))], [(26, (0.11, 0.23, 0.37)), (8, (0.0, 0.31, 0.25))]),
    "cubic_fd3m_fobs": ((9.1, 9.1, 9.1, 90, 90, 90), "F d -3 m:2", "fobs", 0.35, (64, 64, 64), 0.0, 1.0,
                        [(26, (0.125, 0.125, 0.125)), (8, (0.26, 0.26, 0.26))], None),
}


def package_version():
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-gemmi"], capture_output=True, text=True)
    return out.stdout.strip() or "unknown"


def operators(group):
    return [(np.array(op.rot) // 24, np.array(op.tran) / 24.0) for op in gemmi.SpaceGroup(group).operations()]


def p1_atoms(ops, atoms):
    out = []
    for f, x in atoms or []:
        images = []
        for r, t in ops:
            y = (r @ np.array(x) + t) % 1.0
            if not any(np.allclose((y - z + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for z in images):
                images.append(y)
        out += [(f, y) for y in images]
    return out


def structure_factor(h, cell, atoms):
    s2 = cell.calculate_1_d2(list(h)) / 4.0
    return sum(f * np.exp(-B_ISO * s2) * np.exp(2j * np.pi * np.dot(h, y)) for f, y in atoms)


def main():
    for name, (cell_p, group, kind, s_max, grid, f000, scale, atoms_o, atoms_c) in CASES.items():
        cell = gemmi.UnitCell(*cell_p)
        ops = operators(group)
        p1_o = p1_atoms(ops, atoms_o)
        p1_c = p1_atoms(ops, atoms_c or atoms_o)
        top = [int(np.ceil(2 * s_max * cell.parameters[i])) + 1 for i in range(3)]
        sphere = [h for h in itertools.product(*[range(-m, m + 1) for m in top])
                  if h != (0, 0, 0) and cell.calculate_1_d2(list(h)) / 4.0 <= s_max * s_max]
        reps, done = [], set()
        for h in sorted(sphere, reverse=True):
            if h in done:
                continue
            orbit = set()
            for r, _ in ops:
                hr = tuple(int(v) for v in np.array(h) @ r)
                orbit |= {hr, tuple(-v for v in hr)}
            done |= orbit
            # The cubic list keeps the smallest |l| of each orbit, as a file of h >= k >= l does.
            reps.append(max(orbit, key=lambda q: (-abs(q[2]), q)) if name == "cubic_asu_p23" else h)
        fo = {h: structure_factor(h, cell, p1_o) for h in sphere}
        fc = {h: structure_factor(h, cell, p1_c) for h in sphere}
        with open(os.path.join(OUT, name + ".fou"), "w") as f:
            f.write("! %s %s, explicit P 1 sums, python3-gemmi %s\n" % (name, group, package_version()))
            for h in reps:
                if kind == "aabb":
                    f.write("%4d%4d%4d %14.6f %14.6f\n" % (h[0], h[1], h[2], fc[h].real, fc[h].imag))
                else:
                    phase = np.degrees(np.angle(fo[h] if kind == "fobs" else fc[h]))
                    f.write("%4d%4d%4d %14.6f %14.6f %12.6f\n" % (h[0], h[1], h[2], abs(fo[h]), abs(fc[h]), phase))
        coef = {"fobs": fo, "fcal": fc, "aabb": fc, "fcsq": {h: abs(v) ** 2 for h, v in fc.items()}}[kind]
        hkl = np.array(sphere)
        c = np.array([coef[h] for h in sphere])
        nx, ny, nz = grid
        ex, ey, ez = (np.exp(-2j * np.pi * np.outer(hkl[:, a], np.arange(n) / n)) for a, n in enumerate(grid))
        rho = (np.einsum("n,nk,nj,ni->ijk", c, ez, ey, ex).real + f000) * scale / cell.volume
        with open(os.path.join(OUT, name + ".map.txt"), "w") as f:
            f.write("# %s: %s cell %s, %d reflections; i j k rho (counted from 0)\n" % (name, group, cell_p, len(reps)))
            f.write("%d %d %d %.6f %.6f\n" % (nx, ny, nz, rho.min(), rho.max()))
            n = 0
            step = STEP if nx * ny * nz <= 32 ** 3 else 149
            for k in range(nz):
                for j in range(ny):
                    for i in range(nx):
                        if n % step == 0:
                            f.write("%d %d %d %.6f\n" % (i, j, k, rho[i, j, k]))
                        n += 1
        print(name, len(reps), "reflections")


if __name__ == "__main__":
    main()
