#!/usr/bin/python3
"""Reference values of the viewer scene tests, generated once with cctbx,
gemmi and scipy; writes viewer/scene/tests/data/{cells,sites,rotations}.txt."""
import os
import numpy as np
from cctbx import uctbx, sgtbx, crystal
import gemmi
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'scene', 'tests', 'data')

CELLS = [
    ('triclinic', (5.1, 6.2, 7.3, 81.0, 97.5, 104.2)),
    ('monoclinic', (9.8, 4.5, 11.2, 90.0, 113.4, 90.0)),
    ('hexagonal', (3.0, 3.0, 5.0, 90.0, 90.0, 120.0)),
    ('cubic', (10.0, 10.0, 10.0, 90.0, 90.0, 90.0)),
    ('rhombohedral', (6.0, 6.0, 6.0, 70.0, 70.0, 70.0)),
]

SITES = [
    ('general_Fm3m', 'F m -3 m', (0.11, 0.23, 0.37)),
    ('origin_Fm3m', 'F m -3 m', (0.0, 0.0, 0.0)),
    ('half_Fm3m', 'F m -3 m', (0.5, 0.5, 0.5)),
    ('quarter_Fm3m', 'F m -3 m', (0.25, 0.25, 0.25)),
    ('edge_Fm3m', 'F m -3 m', (0.0, 0.0, 0.5)),
    ('near_one_Fm3m', 'F m -3 m', (1.0 - 1e-5, 0.0, 0.0)),
    ('near_one_Pm3m', 'P m -3 m', (1.0 - 1e-5, 1.0 - 1e-5, 1.0 - 1e-5)),
    ('face_Pm3m', 'P m -3 m', (0.5, 0.5, 0.0)),
    ('general_P21c', 'P 1 21/c 1', (0.12, 0.34, 0.56)),
    ('inversion_P21c', 'P 1 21/c 1', (0.0, 0.5, 0.0)),
    ('axis_P63mmc', 'P 63/m m c', (1.0 / 3.0, 2.0 / 3.0, 0.25)),
    ('general_P63mmc', 'P 63/m m c', (0.1, 0.27, 0.33)),
    ('zero_edge_P4mmm', 'P 4/m m m', (0.0, 0.5, 1.0 - 1e-5)),
    ('general_Ia3d', 'I a -3 d', (0.05, 0.13, 0.21)),
    ('site_Ia3d', 'I a -3 d', (0.125, 0.0, 0.25)),
]


def write_cells():
    with open(os.path.join(OUT, 'cells.txt'), 'w') as f:
        f.write('# name a b c alpha beta gamma volume M11 M12 M13 M21 M22 M23 M31 M32 M33 (cctbx);'
                ' gemmi differences below\n')
        for name, p in CELLS:
            uc = uctbx.unit_cell(p)
            m = uc.orthogonalization_matrix()  # row-major
            g = gemmi.UnitCell(*p)
            gm = np.array(g.orth.mat.tolist())
            assert np.allclose(np.array(m).reshape(3, 3), gm, atol=1e-10), name
            assert abs(g.volume - uc.volume()) < 1e-8, name
            f.write(name + ' ' + ' '.join('%.10f' % v for v in p) + ' %.12f ' % uc.volume() +
                    ' '.join('%.14f' % v for v in m) + '\n')


def write_sites():
    uc = uctbx.unit_cell((10, 10, 10, 90, 90, 90))
    with open(os.path.join(OUT, 'sites.txt'), 'w') as f:
        f.write('# name | symbol | x y z | multiplicity (cctbx site_symmetry)\n')
        for name, sym, xyz in SITES:
            info = sgtbx.space_group_info(sym)
            cs = crystal.symmetry(unit_cell=info.any_compatible_unit_cell(volume=1000), space_group_info=info)
            ss = crystal.special_position_settings(cs, min_distance_sym_equiv=0.01).site_symmetry(xyz)
            f.write('%s | %s | %.10f %.10f %.10f | %d\n' % (name, sym, xyz[0], xyz[1], xyz[2], ss.multiplicity()))
    del uc


def write_rotations():
    rng = np.random.default_rng(126)
    with open(os.path.join(OUT, 'rotations.txt'), 'w') as f:
        f.write('# p(s x y z) q(s x y z) | p*q (s x y z) | matrix of p, row-major | rotvec of p (deg axis)\n')
        for _ in range(6):
            p = Rotation.random(random_state=rng)
            q = Rotation.random(random_state=rng)
            pq = p * q
            ps = np.roll(p.as_quat(), 1)
            qs = np.roll(q.as_quat(), 1)
            r = np.roll(pq.as_quat(), 1)
            # the Hamilton product keeps the sign of s from the inputs
            prod = np.array([ps[0] * qs[0] - ps[1:] @ qs[1:], *(ps[0] * qs[1:] + qs[0] * ps[1:] + np.cross(ps[1:], qs[1:]))])
            if prod @ r < 0:
                r = -r
            assert np.allclose(prod, r, atol=1e-12)
            rv = p.as_rotvec()
            ang = np.degrees(np.linalg.norm(rv))
            f.write(' '.join('%.15f' % v for v in (*ps, *qs)) + ' | ' + ' '.join('%.15f' % v for v in r) +
                    ' | ' + ' '.join('%.15f' % v for v in p.as_matrix().ravel()) +
                    ' | %.12f ' % ang + ' '.join('%.15f' % v for v in rv / np.linalg.norm(rv)) + '\n')


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    write_cells()
    write_sites()
    write_rotations()
