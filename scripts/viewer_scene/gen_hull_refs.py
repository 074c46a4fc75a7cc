#!/usr/bin/python3
"""Reference hulls of the viewer scene tests, generated once with
scipy.spatial.ConvexHull; writes viewer/scene/tests/data/hulls.txt.
Line: name | points (x y z ...) | hull vertices (1-based) | facets | volume |
unit outward normals of the facets (nx ny nz ...); "none" for sets without
a solid hull."""
import os
import numpy as np
from scipy.spatial import ConvexHull

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'scene', 'tests', 'data', 'hulls.txt')


def sets():
    rng = np.random.default_rng(1261)
    yield 'random_12', rng.uniform(-2, 2, (12, 3))
    yield 'random_40', rng.uniform(-3, 3, (40, 3))
    s = rng.normal(size=(30, 3))
    s /= np.linalg.norm(s, axis=1)[:, None]
    yield 'sphere_30_with_inner', np.vstack([s * 2.0, rng.uniform(-0.5, 0.5, (10, 3))])
    yield 'tetrahedron', np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], float)
    o = np.array([[2, 0, 0], [-2, 0, 0], [0, 2, 0], [0, -2, 0], [0, 0, 2], [0, 0, -2]], float)
    yield 'octahedron', o
    yield 'octahedron_duplicate_and_centre', np.vstack([o, o[2:3], [[0.1, 0.0, -0.2]]])
    yield 'cube', np.array([[x, y, z] for x in (0, 1) for y in (0, 1) for z in (0, 1)], float) * 1.5


def fmt(a):
    return ' '.join('%.12f' % v for v in np.ravel(a))


def main():
    with open(OUT, 'w') as f:
        f.write('# name | points | hull vertices | facets | volume | unit outward normals\n')
        for name, p in sets():
            h = ConvexHull(p)
            normals = h.equations[:, :3]
            f.write('%s | %s | %s | %d | %.12f | %s\n' % (name, fmt(p), ' '.join(str(i + 1) for i in sorted(h.vertices)),
                                                        len(h.simplices), h.volume, fmt(normals)))


if __name__ == '__main__':
    main()
