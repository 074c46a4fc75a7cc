#!/usr/bin/python3
"""Reference images of atoms expanded over the space group of a
structure-viewer file, generated once with gemmi.

For each structure (the file's symmetry lines: one SPACEG line, or GENR lines
that gemmi closes into a group with GroupOps.add_missing_elements) and each
atom, the distinct images of the position under every operator and centring
are made, reduced into [0, 1) and merged when they meet modulo a lattice
vector (within 1e-4). Special positions, sites on the cell faces, edges and
corners and groups in an origin the library cannot name are among them.
Writes viewer/files/tests/data/expansions.txt:
  S name | the symmetry lines, separated by ';'
  A x y z | number of images
  I x y z      (one line per image)

  /usr/bin/python3 scripts/viewer_files/gen_expansion_refs.py

python3-gemmi (Debian).
"""
import os

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'viewer', 'files', 'tests', 'data', 'expansions.txt')

# name, the file's symmetry lines, gemmi's name of the same setting (None:
# the GENR lines themselves), positions.
STRUCTURES = [
    ('rock_salt', ['SPACEG F m -3 m'], 'F m -3 m',
     [(0, 0, 0), (0.5, 0.5, 0.5), (0.25, 0.25, 0.25), (0.11, 0.23, 0.37)]),
    ('spinel_origin_2', ['SPACEG F d -3 m'], 'F d -3 m:2',
     [(0.125, 0.125, 0.125), (0.5, 0.5, 0.5), (0, 0, 0), (0.26, 0.26, 0.26)]),
    ('hexagonal_close_packed', ['SPACEG P 63/m m c'], 'P 63/m m c',
     [(1 / 3, 2 / 3, 0.25), (0, 0, 0), (0.1, 0.2, 0.3), (0.5, 0, 0), (0.11, 0.23, 0.37)]),
    ('rhombohedral_hexagonal_axes', ['SPACEG R -3 m'], 'R -3 m:H', [(0, 0, 0.5), (0.11, 0.23, 0.37)]),
    ('cube_faces_and_edges', ['SPACEG P m -3 m'], 'P m -3 m', [(0, 0.5, 0.5), (0.5, 0, 0), (1.0, 0.5, 0.0)]),
    ('tetragonal_origin_1', ['SPACEG I 41/a m d:1'], 'I 41/a m d:1', [(0, 0, 0), (0, 0.25, 0.1)]),
    ('inversion_off_the_origin', ['GENR -x+1/2,-y,-z'], None, [(0.1, 0.2, 0.3), (0.25, 0.5, 0.5)]),
    ('orthorhombic_shifted_origin', ['GENR -x+1/2,-y+1/2,-z+1/2', 'GENR -x,-y,z'], None,
     [(0.1, 0.2, 0.3), (0.25, 0.25, 0.25), (0, 0, 0.3)]),
    ('centred_triclinic', ['GENR x+1/2,y+1/2,z', 'GENR -x,-y,-z'], None, [(0.1, 0.2, 0.3), (0, 0, 0)]),
]


def group_ops(lines, name):
    if name:
        return gemmi.find_spacegroup_by_name(name).operations()
    ops = gemmi.GroupOps([gemmi.Op('x,y,z')] + [gemmi.Op(l.split(None, 1)[1]) for l in lines])
    ops.add_missing_elements()
    return ops


def images(ops, xyz):
    found = []
    for op in ops:
        p = [v % 1.0 for v in op.apply_to_xyz(list(xyz))]
        p = [0.0 if abs(v - 1.0) < 1e-9 else v for v in p]
        if not any(sum(min(abs(a - b), 1 - abs(a - b)) for a, b in zip(p, q)) < 1e-4 for q in found):
            found.append(p)
    return sorted(found)


def main():
    with open(OUT, 'w') as f:
        f.write('# images of atoms over the space group of the file (gemmi %s)\n' % gemmi.__version__)
        for name, lines, hm, positions in STRUCTURES:
            ops = group_ops(lines, hm)
            f.write('S %s | %s\n' % (name, ';'.join(lines)))
            for xyz in positions:
                found = images(ops, xyz)
                f.write('A %.7f %.7f %.7f | %d\n' % (*xyz, len(found)))
                for p in found:
                    f.write('I %.7f %.7f %.7f\n' % tuple(p))


if __name__ == '__main__':
    main()
