#!/usr/bin/python3
"""Reference moment set of a commensurate magnetic structure, generated once.

The structure: a parent cell 4 x 4 x 6 A (orthogonal) with the operators x,y,z
and -x,-y,-z, one Fe at (0.1, 0.2, 0.3) carrying the moment (2, 0, 1) along
a, b, c, modulated by k = (1/2, 0, 0): the moments change sign from one cell to
the next along a. In the magnetic cell (2a, b, c) spglib's
get_magnetic_symmetry gives the magnetic space group; the moment set written is
the orbit of the first atom under those operations (axial moments: time
reversal times det(R) R), checked to be the structure given. The structure is
the one that keeps the inversion at the origin: the moment at -r equals the
moment at r, so the image -r + (1, 1, 1) of the cell carries the opposite
moment for this k. Writes
viewer/scene/tests/data/magnetic_set.txt: one line per site of the magnetic
cell, its fractional position in that cell and its moment along a, b, c.

  /usr/bin/python3 scripts/viewer_scene/gen_magnetic_refs.py

python3-spglib (Debian).
"""
import os

import numpy as np
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'scene', 'tests', 'data', 'magnetic_set.txt')


def main():
    lattice = np.diag([8.0, 4.0, 6.0])
    parent = [np.array([0.1, 0.2, 0.3]), np.array([0.9, 0.8, 0.7])]
    m = np.array([2.0, 0.0, 1.0])
    positions, moments = [], []
    for t in (0, 1):
        for n, p in enumerate(parent):
            positions.append(np.array([(p[0] + t) / 2.0, p[1], p[2]]))
            sign = (-1.0) ** (t + n)  # the second site sits one cell along a from -r
            moments.append(sign * m)
    data = spglib.get_magnetic_symmetry((lattice, positions, [26] * 4, moments), symprec=1e-5)
    orbit = []
    for rot, tr, rev in zip(data['rotations'], data['translations'], data['time_reversals']):
        x = np.mod(rot @ positions[0] + tr, 1.0)
        mm = (-1.0 if rev else 1.0) * np.linalg.det(rot) * (rot @ moments[0])
        if not any(np.allclose(x, y, atol=1e-6) for y, _ in orbit):
            orbit.append((x, mm))
    assert len(orbit) == 4
    for x, mm in orbit:
        k = [i for i, y in enumerate(positions) if np.allclose(x, y, atol=1e-6)]
        assert len(k) == 1 and np.allclose(mm, moments[k[0]]), (x, mm)
    with open(OUT, 'w') as f:
        f.write('# x y z (magnetic cell 2a, b, c) | m(a) m(b) m(c): the orbit of the first site under the\n')
        f.write('# magnetic space group spglib finds (%d operations)\n' % len(data['rotations']))
        for x, mm in orbit:
            f.write('%.6f %.6f %.6f | %.6f %.6f %.6f\n' % (x[0], x[1], x[2], mm[0], mm[1], mm[2]))


if __name__ == '__main__':
    main()
