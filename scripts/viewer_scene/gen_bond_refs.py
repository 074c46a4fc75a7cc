#!/usr/bin/python3
"""Reference bond counts and lengths of the viewer's bond search, generated
once with pymatgen neighbour lists; writes viewer/scene/tests/data/bonds.txt.
Line: structure | a b c alpha beta gamma | space group | atoms (label symbol
x y z, ';' between) | label1 label2 dmin dmax | count | sorted lengths.
For an atom paired with itself the search visits each unordered pair of
distinct sites once and each site with its own translates in both
directions, so its count is n(same site) + n(different sites) / 2."""
import os
import numpy as np
from pymatgen.core import Lattice, Structure

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'scene', 'tests', 'data', 'bonds.txt')

STRUCTURES = [
    ('rock_salt', (5.64, 5.64, 5.64, 90, 90, 90), 'Fm-3m', 'F m -3 m',
     [('Na1', 'Na', (0, 0, 0)), ('Cl1', 'Cl', (0.5, 0.5, 0.5))],
     [('Na1', 'Cl1', 0.0, 3.0), ('Na1', 'Cl1', 3.0, 5.0), ('Cl1', 'Cl1', 0.0, 4.1)]),
    ('perovskite', (3.905, 3.905, 3.905, 90, 90, 90), 'Pm-3m', 'P m -3 m',
     [('Ti1', 'Ti', (0, 0, 0)), ('Sr1', 'Sr', (0.5, 0.5, 0.5)), ('O1', 'O', (0.5, 0, 0))],
     [('Ti1', 'O1', 0.0, 2.2), ('Sr1', 'O1', 0.0, 3.0), ('O1', 'O1', 0.0, 3.0), ('Ti1', 'Sr1', 3.0, 3.5)]),
    ('monoclinic', (7.1, 5.3, 9.4, 90, 104.3, 90), 'P2_1/c', 'P 1 21/c 1',
     [('Fe1', 'Fe', (0.131, 0.247, 0.379)), ('O1', 'O', (0.301, 0.112, 0.455)), ('O2', 'O', (0.912, 0.403, 0.188))],
     [('Fe1', 'O1', 0.0, 3.2), ('Fe1', 'O2', 1.0, 3.4), ('O1', 'O1', 0.0, 3.6), ('O1', 'O2', 2.0, 3.3)]),
]


def main():
    with open(OUT, 'w') as f:
        f.write('# structure | cell | group | atoms | request | count | sorted lengths (pymatgen)\n')
        for name, cell, pm_sg, sg, atoms, requests in STRUCTURES:
            lat = Lattice.from_parameters(*cell)
            s = Structure.from_spacegroup(pm_sg, lat, [a[1] for a in atoms], [a[2] for a in atoms],
                                          site_properties={'label': [a[0] for a in atoms]})
            labels = s.site_properties['label']
            for l1, l2, dmin, dmax in requests:
                centres, points, images, dist = s.get_neighbor_list(dmax + 1e-6)
                same, diff = [], []
                for c, p, d in zip(centres, points, dist):
                    if labels[c] != l1 or labels[p] != l2 or d < dmin or d > dmax or d <= 0.01:
                        continue
                    (same if (l1 == l2 and c == p) else diff).append(d)
                if l1 == l2:
                    lengths = sorted(same + sorted(diff)[::2])
                    count = len(same) + len(diff) // 2
                else:
                    lengths = sorted(diff)
                    count = len(diff)
                f.write('%s | %s | %s | %s | %s %s %.4f %.4f | %d | %s\n' % (
                    name, ' '.join(str(v) for v in cell), sg,
                    ';'.join('%s %s %.6f %.6f %.6f' % (a[0], a[1], *a[2]) for a in atoms),
                    l1, l2, dmin, dmax, count, ' '.join('%.6f' % v for v in lengths)))


if __name__ == '__main__':
    main()
