#!/usr/bin/python3
"""Fills the derived columns of the space-group information table source.

library/spacegroups/data/sg_info.tsv holds, per setting, the transcribed number,
Hermann-Mauguin key, Hall symbol and setting code (published list of Hall
symbols, International Tables Vol. B, plus the library's own additions). This
script recomputes the columns that follow from them and rewrites the file:
  - Laue_Index and PG_Index, from the point group of the Hermann-Mauguin key in
    its orientation (mm2 / m2m / 2mm, -42m / -4m2, 312 / 321, ...), each checked
    against the point group that the Hall symbol's operators generate; where
    the two differ the operators' point group is kept (and reported);
  - the asymmetric-unit box in 24ths for rows marked asu_src=cctbx: the
    bounding box of the asymmetric unit of python3-cctbx (sgtbx.direct_space_asu)
    for that setting, rounded outward to 24ths; for groups below 143 the
    smallest box of a search grid (sides 1/8 to 1, lower limits 0, -1/8, -1/4,
    -1/2) that covers the cell replaces it where it is smaller; rows marked
    'listed' or 'primitive' keep their values.
Each box is then checked to cover the cell under its setting's operators.
Run with /usr/bin/python3 (Debian python3-cctbx). Rerunning gives the same file.
"""
import math, sys, os
from fractions import Fraction as F
from cctbx import sgtbx
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TSV = os.path.join(HERE, '..', '..', 'library', 'spacegroups', 'data', 'sg_info.tsv')

PG_LIST = ["1", "-1", "2", "m", "2/m", "222", "mm2", "m2m", "2mm", "mmm", "4", "-4", "4/m", "422", "4mm",
           "-42m", "-4m2", "4/mmm", "3", "-3", "32", "3m", "-3m", "312", "31m", "-31m", "6", "-6", "6/m",
           "622", "6mm", "-62m", "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m", "m3", "m3m"]
LAUE_OF_PG = {}
for lo, hi, laue in [(1, 2, 1), (3, 5, 2), (6, 10, 3), (11, 13, 4), (14, 18, 5), (19, 20, 8), (21, 23, 9),
                     (24, 26, 10), (27, 29, 11), (30, 34, 12), (35, 36, 13), (37, 39, 14)]:
    for i in range(lo, hi + 1):
        LAUE_OF_PG[i] = laue


def rotations(group):
    out = []
    for op in group.all_ops():
        r = op.r().as_double()
        m = tuple(int(round(v)) for v in r)
        if m not in out:
            out.append(m)
    return [np.array(m).reshape(3, 3) for m in out]


def axis(r):
    """Direction (integer vector) of the rotation axis of proper rotation r."""
    w, v = np.linalg.eig(r.astype(float))
    k = int(np.argmin(abs(w - 1)))
    d = np.real(v[:, k])
    d = d / min(abs(x) for x in d if abs(x) > 1e-9)
    return tuple(int(round(x)) for x in d)


def signed(d):
    """Axis direction with its first nonzero component positive."""
    for x in d:
        if x:
            return tuple(d) if x > 0 else tuple(-v for v in d)
    return tuple(d)


def point_group_from_ops(group, hexagonal_axes):
    rots = rotations(group)
    pgt = str(group.point_group_type())
    proper2 = [r for r in rots if np.linalg.det(r) > 0 and np.trace(r) == -1]
    improper2 = [-r for r in rots if np.linalg.det(r) < 0 and np.trace(r) == 1]  # mirrors as -R
    dirs2 = {signed(axis(r)) for r in proper2}
    dirsm = {signed(axis(r)) for r in improper2}
    if pgt == 'mm2':
        (d,) = dirs2
        return {(0, 0, 1): 'mm2', (0, 1, 0): 'm2m', (1, 0, 0): '2mm'}[d]
    if pgt == '-42m':
        return '-42m' if (1, 0, 0) in dirs2 or (0, 1, 0) in dirs2 else '-4m2'
    if pgt in ('32', '3m', '-3m'):
        if not hexagonal_axes:
            return pgt
        dirs = dirs2 if pgt != '3m' else dirsm
        if pgt == '-3m':
            dirs = dirs2
        secondary = {(1, 0, 0), (0, 1, 0), (1, 1, 0)}
        if dirs & secondary:
            return pgt
        return {'32': '312', '3m': '31m', '-3m': '-31m'}[pgt]
    if pgt in ('-6m2', '-62m'):
        secondary = {(1, 0, 0), (0, 1, 0), (1, 1, 0)}
        return '-62m' if dirs2 & secondary else '-6m2'
    return {'m-3': 'm-3', 'm-3m': 'm-3m'}.get(pgt, pgt)


def indices(group):
    rots = rotations(group)
    threefold_c = any(np.linalg.det(r) > 0 and np.trace(r) in (0, 2) and axis(r) in ((0, 0, 1), (0, 0, -1))
                      for r in rots)
    pg = point_group_from_ops(group, threefold_c)
    pgi = PG_LIST.index(pg) + 1
    laue = LAUE_OF_PG[pgi]
    if laue in (8, 9) and not threefold_c:  # trigonal on rhombohedral axes
        laue = {8: 6, 9: 7}[laue]
    return laue, pgi


def pg_from_hm(hm):
    """Point group of a Hermann-Mauguin key, in the orientation of the symbol."""
    base = hm.split(':')[0].split()[1:]
    parts = []
    for p in base:
        if '/' in p:
            p = p.split('/')[0].lstrip('-')
            p = p[0] + '/m'
        elif p[0] in 'MABCDN':
            p = 'm'
        else:
            p = p[:2] if p.startswith('-') else p[0]
        parts.append(p)
    if len(parts) == 3 and parts[0] == '1' and parts[2] == '1':
        parts = [parts[1]]
    elif len(parts) == 3 and parts[1] == '1' and parts[2] == '1':  # unique axis a
        parts = [parts[0]]
    elif len(parts) == 3 and parts[0] == '1' and parts[1] == '1':  # unique axis c
        parts = [parts[2]]
    if parts[0] in ('3', '-3') and len(parts) == 3 and parts[2] == '1':
        parts = parts[:2]
    s = ''.join(parts)
    s = {'m3': 'm-3', 'm3m': 'm-3m', 'm-3m': 'm-3m', '4/mmm': '4/mmm', '6/mmm': '6/mmm',
         '2/m2/m2/m': 'mmm'}.get(s, s)
    return s


def box24(hall):
    asu = sgtbx.space_group_info(symbol='Hall: ' + hall).direct_space_asu()
    lo = [F(str(v)) for v in asu.box_min()]
    hi = [F(str(v)) for v in asu.box_max()]
    return [math.floor(v * 24) for v in lo] + [math.ceil(v * 24) for v in hi]


def ops24(group):
    out = []
    for op in group.all_ops():
        r = np.array([int(round(v)) for v in op.r().as_double()]).reshape(3, 3)
        t = np.array([int(round(v * 24)) for v in op.t().as_double()]) % 24
        out.append((r, t))
    return out


SIDES = (3, 4, 6, 8, 12, 16, 24)
LOWS = (0, -3, -6, -12)


def covers_fast(ops, box, step):
    g = np.arange(1, 48, step)
    pts = np.array(np.meshgrid(g, g, g, indexing='ij')).reshape(3, -1)
    ok = np.zeros(pts.shape[1], dtype=bool)
    lo = np.array(box[:3]) * 2
    hi = np.array(box[3:]) * 2
    for r, t in ops:
        img = (r @ pts + (2 * t)[:, None]) % 48
        inside = np.ones(pts.shape[1], dtype=bool)
        for a in range(3):
            v = img[a]
            axis_ok = np.zeros_like(inside)
            for sh in (-48, 0, 48):
                axis_ok |= (v + sh >= lo[a]) & (v + sh <= hi[a])
            inside &= axis_ok
        ok |= inside
        if ok.all():
            return True
    return False


def smaller_box(group, box):
    """The smallest box of the search grid that covers the cell, if smaller than box."""
    ops = ops24(group)
    order = len(ops)
    vol = (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2])
    cands = []
    for sx in SIDES:
        for sy in SIDES:
            for sz in SIDES:
                v = sx * sy * sz
                if v * order < 24 ** 3 or v >= vol:
                    continue
                for lx in LOWS:
                    for ly in LOWS:
                        for lz in LOWS:
                            cands.append((v, (lx != 0) + (ly != 0) + (lz != 0), [lx, ly, lz, lx + sx, ly + sy, lz + sz]))
    cands.sort(key=lambda c: (c[0], c[1], [-x for x in c[2]]))
    for v, _, b in cands:
        if covers_fast(ops, b, 4) and covers_fast(ops, b, 2):
            return b
    return None


def covers(group, box):
    """Every point of a 48th-offset grid (in 48ths) has an image in the closed box."""
    ops = ops24(group)
    lo = np.array(box[:3]) * 2
    hi = np.array(box[3:]) * 2
    g = np.arange(1, 48, 2)
    pts = np.array(np.meshgrid(g, g, g, indexing='ij')).reshape(3, -1)
    ok = np.zeros(pts.shape[1], dtype=bool)
    for r, t in ops:
        img = (r @ pts + (2 * t)[:, None]) % 48
        # the box may reach outside [0,1): try the lattice shifts that bring img into reach
        for sx in (-48, 0, 48):
            for sy in (-48, 0, 48):
                for sz in (-48, 0, 48):
                    q = img + np.array([sx, sy, sz])[:, None]
                    ok |= np.all((q >= lo[:, None]) & (q <= hi[:, None]), axis=0)
        if ok.all():
            return True
    return bool(ok.all())


def main():
    lines = open(TSV).read().split('\n')
    head = [l for l in lines if l.startswith('#')]
    body = [l for l in lines if l and not l.startswith('#')]
    cols = body[0].split('\t')
    out = [body[0]]
    bad = 0
    for l in body[1:]:
        f = dict(zip(cols, l.split('\t')))
        g = sgtbx.space_group('Hall: ' + f['hall'] if False else f['hall'])
        # The indices follow the key; where the key's point group differs from
        # the one its operators generate (entry 457), the operators win.
        laue_ops, pg_ops = indices(g)
        pg = PG_LIST.index(pg_from_hm(f['hm'])) + 1
        if pg != pg_ops:
            print('point group of the key differs from the operators, operators kept:', f['entry'], f['hm'],
                  PG_LIST[pg - 1], PG_LIST[pg_ops - 1], file=sys.stderr)
            pg = pg_ops
        laue = LAUE_OF_PG[pg]
        if f['hm'].endswith(':R'):
            laue = {8: 6, 9: 7}[laue]
        if laue != laue_ops:
            print('Laue class of the key differs from the operators:', f['entry'], f['hm'], file=sys.stderr)
            bad += 1
        f['laue'], f['pg'] = str(laue), str(pg)
        if f['asu_src'] == 'cctbx':
            b = box24(f['hall'])
            # cctbx transforms the asymmetric unit of its reference setting; for
            # other monoclinic cells and axis settings its bounding box can be
            # far larger than a box that serves (trigonal, hexagonal and cubic
            # asymmetric units are no boxes: their bounding box is kept)
            if int(f['number']) < 143:
                tighter = smaller_box(g, b)
                if tighter is not None:
                    b = tighter
            # a lattice translation brings a box that lies wholly below the origin
            # up to it
            for a in range(3):
                while b[a + 3] <= 0:
                    b[a] += 24
                    b[a + 3] += 24
            for k, v in zip(['xlo', 'ylo', 'zlo', 'xhi', 'yhi', 'zhi'], b):
                f[k] = str(v)
        box = [int(f[k]) for k in ['xlo', 'ylo', 'zlo', 'xhi', 'yhi', 'zhi']]
        if not covers(g, box):
            print('box does not cover the cell:', f['entry'], f['hm'], box, file=sys.stderr)
            bad += 1
        out.append('\t'.join(f[c] for c in cols))
    open(TSV, 'w').write('\n'.join(head + out) + '\n')
    if bad:
        sys.exit(1)


if __name__ == '__main__':
    main()
