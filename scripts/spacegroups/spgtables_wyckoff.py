#!/usr/bin/python3
"""Derives and checks the Wyckoff-position table source, library/spacegroups/data/wyckoff.tsv.

Rows marked src=listed hold the published triplets as the table prints them;
rows marked src=cctbx take, for every special position in Wyckoff-letter order,
the first triplet of python3-cctbx 2022.9 (sgtbx.wyckoff_table, special_op
simplified, constants reduced into [0,1)), in the setting of the row's Hall
symbol. This script recomputes the cctbx rows, then compares the letter order
of every row with cctbx and with python3-spglib 2.0.2 (get_symmetry_dataset on
one atom type on the representative's orbit and one on a general orbit; spglib
letters the positions in its own default setting and origin) and rewrites the comment block of the file with the disagreements.
Run with /usr/bin/python3; rerunning gives the same file.
"""
import os, re, sys
from fractions import Fraction as F
import numpy as np
from cctbx import sgtbx
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from spgtables_fixtures import read_tsv, point_of  # noqa: E402

TSV = os.path.join(HERE, '..', '..', 'library', 'spacegroups', 'data', 'wyckoff.tsv')

HEADER = """# Wyckoff-position table: the special positions of 273 space-group settings
# (standard settings of the 230 types; monoclinic cell choices 2 and 3 of 5, 8, 12,
# 13, 14, 15; origin choice 1 of the 24 types with two; the seven rhombohedral
# types on rhombohedral axes), one representative triplet per position, general
# position left out. Reference: International Tables for Crystallography, Volume A.
# src=listed: the row as the table prints it (origin-choice and cell-choice rows,
# rhombohedral rows and rows whose triplets or order are the table's own).
# src=cctbx: first triplet of each position from python3-cctbx 2022.9, in letter
# order, for the standard settings (scripts/spacegroups/spgtables_wyckoff.py).
# reps: the triplets of places 1..num_orbits separated by one blank; '-' if none."""


def cctbx_text(op):
    out = []
    for c in str(op).split(','):
        c = c.replace('2*', '2')
        m = re.match(r'^(-?\d?[xyz])?([+-]?\d+(?:/\d+)?)?$', c)
        assert m, c
        var, k = m.group(1), m.group(2)
        k = F(k) % 1 if k else F(0)
        if var:
            out.append(var + (('+' + str(k)) if k else ''))
        else:
            out.append(str(k) if k else '0')
    return ','.join(out)


def cctbx_reps(hall):
    wt = sgtbx.space_group_info(symbol='Hall: ' + hall).wyckoff_table()
    return [cctbx_text(wt.position(i).special_op_simplified()) for i in range(wt.size() - 1, 0, -1)]


def cctbx_letters(hall, reps):
    si = sgtbx.space_group_info(symbol='Hall: ' + hall)
    uc = si.any_compatible_unit_cell(volume=1000)
    wt = si.wyckoff_table()
    out = []
    for rep in reps:
        ss = sgtbx.site_symmetry(uc, si.group(), point_of(rep), 0.01, True)
        out.append(wt.mapping(ss).position().letter())
    return out


def spglib_letters(hall, reps):
    si = sgtbx.space_group_info(symbol='Hall: ' + hall)
    number = si.type().number()
    lat = np.array(si.any_compatible_unit_cell(volume=1000).orthogonalization_matrix()).reshape(3, 3).T
    rots = np.array([np.array(op.r().as_double()).reshape(3, 3) for op in si.group().all_ops()])
    trs = np.array([op.t().as_double() for op in si.group().all_ops()])

    def orbit(p):
        q = (np.einsum('kij,j->ki', rots, np.array(p)) + trs) % 1.0
        q = np.round(q, 6) % 1.0
        return np.unique(q, axis=0)
    general = orbit([0.3167, 0.1409, 0.2653])  # unrelated to the values put on the representative
    out = []
    for rep in reps:
        site = orbit(point_of(rep))
        pos = np.vstack([general, site])
        num = [1] * len(general) + [2] * len(site)
        ds = spglib.get_symmetry_dataset((lat, pos, num), symprec=1e-4)
        if ds is None or ds['number'] != number:
            out.append('?')
            continue
        out.append(''.join(sorted(set(ds['wyckoffs'][len(general):]))))
    return out


def main():
    rows = read_tsv('wyckoff.tsv')
    hall_of = {}
    for f in read_tsv('sg_info.tsv'):
        hall_of.setdefault(f['hm'], f['hall'])
    notes = []
    body = ['row\thm\tnum_orbits\tsrc\treps']
    for f in rows:
        hall = hall_of[f['hm']]
        reps = [] if f['reps'] == '-' else f['reps'].split(' ')
        if f['src'] == 'cctbx':
            reps = cctbx_reps(hall)
            f['num_orbits'] = str(len(reps))
        cl = cctbx_letters(hall, reps)
        sl = spglib_letters(hall, reps)
        alpha = [chr(ord('a') + i) for i in range(len(reps))]
        if cl != alpha or sl != alpha:
            notes.append('#   %-12s kept %s; cctbx %s; spglib %s' % (
                f['hm'], ' '.join(reps), ''.join(cl), ''.join(sl)))
        body.append('\t'.join([f['row'], f['hm'], f['num_orbits'], f['src'], ' '.join(reps) if reps else '-']))
    block = [HEADER,
             '# Letter order. For each row where a package gives the kept places other letters',
             '# than a, b, c, ... in order, the letters it assigns place by place ("kept" lists the',
             '# representatives). The kept order is the one the table prints: the cell-choice rows',
             '# follow the letters of cell choice 1, an origin-choice-1 row pairs place by place with',
             '# its origin-choice-2 twin, and a few standard rows hold positions of equal',
             '# multiplicity in an order of their own. Multiplicities never decrease along a row',
             '# in either package\'s lettering, and the tests hold counts and multiplicities against',
             '# cctbx, not letters.',
             '# cctbx letters the settings it derives by a change of basis from its reference',
             '# setting: it differs from the kept order in the monoclinic cell-choice-2/3 rows',
             '# (two positions of equal multiplicity swapped), in the origin-choice-1 rows of 134,',
             '# 137, 138, 141, 201 and 224, and in P N -3 M places 9/10 (1/2,y,y+1/2 before',
             '# 1/2,y,-y is kept). spglib letters',
             '# each one-position structure after choosing its own origin and axes, so positions',
             '# that the Euclidean normalizer exchanges come out under one another\'s letters',
             '# (P -1, P 3, P -6); its letters are shown but are no reference for the order.']
    block += notes or ['#   (none)']
    open(TSV, 'w').write('\n'.join(block + body) + '\n')


if __name__ == '__main__':
    main()
