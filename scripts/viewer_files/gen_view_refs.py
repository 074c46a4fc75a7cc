#!/usr/bin/python3
"""Reference orientations of the view keywords of the structure-viewer file,
generated once with scipy.spatial.transform.Rotation.

ROTXYZ ax ay az turns about x by ax, then about y by ay, then about z by az
(fixed axes: Rotation.from_euler('xyz', ..., degrees=True)); VIEW u v w is the
shortest rotation that takes z onto the direction (u, v, w): the rotation
vector along z x d of length acos(d_z) (Rotation.from_rotvec), checked to take
z onto d. Writes viewer/files/tests/data/views.txt: the
keyword line | the quaternion s x y z (scalar first, s >= 0).

  /usr/bin/python3 scripts/viewer_files/gen_view_refs.py

python3-scipy (Debian).
"""
import os

import numpy as np
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'files', 'tests', 'data', 'views.txt')


def scalar_first(r):
    q = np.roll(r.as_quat(), 1)
    return -q if q[0] < 0 else q


def main():
    rows = []
    for angles in ((30, 0, 0), (0, 45, 0), (10, 20, 30), (-75, 120, 15), (90, 90, 90)):
        rows.append(('ROTXYZ %g %g %g' % angles, scalar_first(Rotation.from_euler('xyz', angles, degrees=True))))
    for d in ((1, 0, 0), (0, 1, 0), (1, 1, 1), (-0.3, 0.4, -2.0)):
        v = np.array(d, dtype=float) / np.linalg.norm(d)
        axis = np.cross([0.0, 0.0, 1.0], v)
        r = Rotation.from_rotvec(axis / np.linalg.norm(axis) * np.arccos(v[2]))
        assert np.allclose(r.apply([0.0, 0.0, 1.0]), v)
        rows.append(('VIEW %g %g %g' % d, scalar_first(r)))
    with open(OUT, 'w') as f:
        f.write('# keyword line | quaternion s x y z (scipy Rotation, scalar first)\n')
        for line, q in rows:
            f.write('%s | %.12f %.12f %.12f %.12f\n' % (line, *q))


if __name__ == '__main__':
    main()
