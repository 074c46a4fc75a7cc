#!/usr/bin/python3
"""Reference of the expanded P 1 list of the viewer scene, generated once.

For each structure (space group, cell, asymmetric unit) the P 1 list is made
with cctbx (every site's distinct images in the cell), handed to spglib's
get_symmetry_dataset, and the space-group number spglib finds is checked to be
the one the structure was built in. Writes viewer/scene/tests/data/p1_lists.txt:
one header line per structure, then one line per image: the site number and
the fractional position in [0, 1). The test compares the viewer's images with
these lists, so its P 1 list is one that spglib identifies as the original
group.

  /usr/bin/python3 scripts/viewer_scene/gen_spglib_refs.py

python3-cctbx, python3-spglib (Debian).
"""
import os

import numpy as np
import spglib
from cctbx import crystal, sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'scene', 'tests', 'data', 'p1_lists.txt')

STRUCTURES = [
    ('rock_salt', 'F m -3 m', (5.64, 5.64, 5.64, 90, 90, 90), [(11, (0, 0, 0)), (17, (0.5, 0.5, 0.5))]),
    ('perovskite', 'P m -3 m', (3.905, 3.905, 3.905, 90, 90, 90),
     [(38, (0, 0, 0)), (22, (0.5, 0.5, 0.5)), (8, (0.5, 0.5, 0))]),
    ('rutile', 'P 42/m n m', (4.594, 4.594, 2.959, 90, 90, 90), [(22, (0, 0, 0)), (8, (0.3048, 0.3048, 0))]),
    ('monoclinic', 'P 1 21/c 1', (5.2, 6.1, 7.3, 90, 104.5, 90),
     [(26, (0.12, 0.34, 0.56)), (8, (0.0, 0.5, 0.0)), (8, (0.71, 0.08, 0.23))]),
    ('hexagonal', 'P 63/m m c', (3.2, 3.2, 5.2, 90, 90, 120), [(30, (1 / 3, 2 / 3, 0.25)), (8, (0.1, 0.27, 0.33))]),
    ('garnet_sites', 'I a -3 d', (12.0, 12.0, 12.0, 90, 90, 90),
     [(20, (0.125, 0.0, 0.25)), (13, (0.0, 0.0, 0.0)), (8, (0.03, 0.05, 0.65))]),
]


def expand(symbol, cell, sites):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sps = crystal.special_position_settings(cs, min_distance_sym_equiv=0.01)
    group = cs.space_group()
    out = []
    for n, (z, xyz) in enumerate(sites, start=1):
        ss = sps.site_symmetry(xyz)
        images = []
        for op in group.all_ops():
            y = np.mod(np.array(op * xyz, dtype=float), 1.0)
            y[np.abs(y - 1.0) < 1e-9] = 0.0
            if not any(np.max(np.abs(((y - w) + 0.5) % 1.0 - 0.5)) < 1e-6 for w in images):
                images.append(y)
        assert len(images) == ss.multiplicity(), (symbol, xyz)
        out.extend((n, z, y) for y in images)
    return out, sgtbx.space_group_info(symbol).type().number()


def main():
    with open(OUT, 'w') as f:
        f.write('# structure | symbol | a b c alpha beta gamma | sites: x y z ... | images | spglib number\n')
        f.write('# then one line per image: site | x y z (cctbx images, checked by spglib get_symmetry_dataset)\n')
        for name, symbol, cell, sites in STRUCTURES:
            images, number = expand(symbol, cell, [(z, xyz) for z, xyz in sites])
            uc = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol).unit_cell()
            lattice = np.array(uc.orthogonalization_matrix()).reshape(3, 3).T
            data = spglib.get_symmetry_dataset((lattice, [im[2] for im in images], [im[1] for im in images]),
                                               symprec=1e-4)
            assert data['number'] == number, (name, data['number'], number)
            f.write('%s | %s | %s | %s | %d | %d\n' % (
                name, symbol, ' '.join('%.6f' % v for v in cell),
                ' '.join('%.10f %.10f %.10f' % xyz for _, xyz in sites), len(images), data['number']))
            for n, _, y in images:
                f.write('%d | %.10f %.10f %.10f\n' % (n, y[0], y[1], y[2]))


if __name__ == '__main__':
    main()
