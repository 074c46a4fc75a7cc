#!/usr/bin/python3
"""Writes the irrep-database fixtures of tools/irrep_frontend/tests/data/irrep_database.

small_pir.txt holds a handful of irreps in the layout of "PIR_data.txt":
P 21/c at Gamma, at (0,1/2,0) and on the line (alpha,0,0); P m -3 m at Gamma
and X; I 2 2 2 at Gamma and (0,0,1); R 3 at Gamma. Every irrep is checked here
to be a representation of its operators and three primitive lattice
translations (the matrix of a translation t is cos/sin 2 pi k.t per k block),
with numpy, before it is written. The malformed_*.txt files each break one
rule of the loader. Run once: /usr/bin/python3 scripts/irrep_database/make_pir_fixtures.py
"""
import itertools
import math
import os
import sys
from fractions import Fraction

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'irrep_frontend', 'tests',
                   'data', 'irrep_database')

COUNTS = [9, 17, 27, 23, 16, 25, 21, 15, 13, 45, 32, 27, 31, 26, 20, 63, 47, 41, 39, 30, 39, 33, 34, 31, 75, 65, 63,
          55, 51, 49, 49, 49, 47, 49, 45, 39, 39, 45, 43, 35, 33, 39, 26, 34, 32, 32, 125, 71, 89, 71, 90, 59, 68, 68,
          75, 59, 67, 59, 69, 54, 53, 58, 54, 51, 75, 57, 68, 50, 65, 38, 57, 47, 42, 50, 38, 35, 38, 35, 25, 24, 34,
          25, 60, 52, 45, 45, 38, 29, 56, 41, 44, 36, 56, 41, 44, 36, 37, 35, 63, 48, 55, 48, 54, 45, 58, 45, 41, 40,
          30, 29, 55, 50, 42, 39, 58, 50, 43, 43, 37, 34, 41, 29, 105, 76, 72, 62, 75, 58, 70, 55, 90, 81, 62, 72, 62,
          63, 60, 63, 67, 61, 46, 41, 28, 28, 28, 13, 30, 18, 34, 34, 34, 34, 34, 34, 19, 36, 36, 34, 34, 18, 16, 48,
          40, 47, 38, 30, 22, 36, 34, 34, 36, 36, 34, 45, 55, 42, 50, 41, 41, 50, 50, 41, 54, 47, 48, 47, 60, 46, 60,
          46, 90, 66, 66, 66, 31, 23, 24, 23, 23, 56, 38, 39, 27, 35, 31, 30, 41, 41, 32, 30, 34, 29, 29, 33, 40, 32,
          37, 35, 29, 26, 72, 46, 56, 57, 54, 47, 42, 36, 58, 36]
assert len(COUNTS) == 230 and sum(COUNTS) == 10294

# The stored constants: single-precision roundings held as doubles.
CONSTANTS = [0.0, 1.0, -1.0, 0.5, -0.5, 0.25, -0.25] + [float(np.float32(v)) for v in (
    math.sqrt(3) / 2, -math.sqrt(3) / 2, math.sqrt(2) / 2, -math.sqrt(2) / 2, math.sqrt(3) / 4, -math.sqrt(3) / 4,
    (math.sqrt(3) + 1) / 4, -(math.sqrt(3) + 1) / 4, (math.sqrt(3) - 1) / 4, -(math.sqrt(3) - 1) / 4)]
S3 = CONSTANTS[7]
PARAMS = [float(np.float32(v)) for v in (0.11, 0.12, 0.13)]
CENTRING = {  # lattice translations of each letter besides the integral ones
    'P': [(0, 0, 0)], 'I': [(0, 0, 0), (Fraction(1, 2),) * 3],
    'R': [(0, 0, 0), (Fraction(2, 3), Fraction(1, 3), Fraction(1, 3)), (Fraction(1, 3), Fraction(2, 3), Fraction(2, 3))]}
PRIMITIVE = {'P': [(1, 0, 0), (0, 1, 0), (0, 0, 1)],
             'I': [(Fraction(-1, 2), Fraction(1, 2), Fraction(1, 2)), (Fraction(1, 2), Fraction(-1, 2), Fraction(1, 2)),
                   (Fraction(1, 2), Fraction(1, 2), Fraction(-1, 2))],
             'R': [(Fraction(2, 3), Fraction(1, 3), Fraction(1, 3)), (Fraction(-1, 3), Fraction(1, 3), Fraction(1, 3)),
                   (Fraction(-1, 3), Fraction(-2, 3), Fraction(1, 3))]}


def first_irrep(group):
    return 1 + sum(COUNTS[:group - 1])


def op(text):
    """(rotation as a 3x3 integer tuple, translation as Fractions) of an x,y,z text."""
    rows, trans = [], []
    for expr in text.split(','):
        row, t = [0, 0, 0], Fraction(0)
        expr = expr.replace('-', '+-')
        for term in filter(None, expr.split('+')):
            if term.lstrip('-') in ('x', 'y', 'z'):
                row['xyz'.index(term.lstrip('-'))] = -1 if term.startswith('-') else 1
            else:
                t += Fraction(term)
        rows.append(tuple(row))
        trans.append(t)
    return tuple(rows), tuple(trans)


def compose(a, b):
    ra, ta = np.array(a[0]), a[1]
    rb, tb = np.array(b[0]), b[1]
    r = ra @ rb
    t = tuple(sum(int(ra[i][j]) * tb[j] for j in range(3)) + ta[i] for i in range(3))
    return tuple(tuple(int(x) for x in row) for row in r), t


class Irrep:
    def __init__(self, group, symbol, label, type_code, arms, kspecs, ops, mats, letter):
        self.group, self.symbol, self.label = group, symbol, label
        self.type_code, self.arms, self.kspecs = type_code, arms, kspecs
        self.ops, self.mats, self.letter = ops, [np.array(m, dtype=float) for m in mats], letter
        self.dim = self.mats[0].shape[0]
        self.fixed = all(kspecs[0][i] == 0 for i in (4, 5, 6, 8, 9, 10, 12, 13, 14))

    def kvec(self, b):
        s = self.kspecs[b]
        k = [s[i] / s[3] for i in range(3)]
        if not self.fixed:
            for g in range(3):
                den = s[4 * (g + 1) + 3]
                if den:
                    for i in range(3):
                        k[i] += PARAMS[g] * s[4 * (g + 1) + i] / den
        return k

    def translation(self, t):
        kc = len(self.kspecs)
        s = self.dim // kc
        h = s // 2
        m = np.zeros((self.dim, self.dim))
        for b in range(kc):
            k = self.kvec(b)
            phi = 2 * math.pi * sum(k[i] * float(t[i]) for i in range(3))
            o = b * s
            for i in range(s):
                m[o + i, o + i] = math.cos(phi)
            if abs(math.sin(phi)) > 1e-6:
                for i in range(h):
                    m[o + i, o + h + i] = math.sin(phi)
                    m[o + h + i, o + i] = -math.sin(phi)
        return m

    def matrix(self, g):
        for u, listed in enumerate(self.ops):
            if listed[0] == g[0]:
                tau = tuple(g[1][i] - listed[1][i] for i in range(3))
                if not any(all((tau[i] - c[i]).denominator == 1 for i in range(3)) for c in CENTRING[self.letter]):
                    raise ValueError('not a lattice translation')
                return self.translation(tau) @ self.mats[u]
        raise ValueError('rotation not listed')

    def check(self):
        pure = [((1, 0, 0), (0, 1, 0), (0, 0, 1))]
        tests = list(self.ops) + [(pure[0], tuple(Fraction(x) for x in t)) for t in PRIMITIVE[self.letter]]
        for g, h in itertools.product(tests, tests):
            d = self.matrix(g) @ self.matrix(h) - self.matrix(compose(g, h))
            if np.abs(d).max() > 1e-6:
                sys.exit(f'{self.label}: not a representation at {g} {h}')
        for m in self.mats:
            assert np.abs(m @ m.T - np.eye(self.dim)).max() < 1e-6

    def text(self, number, commas=False):
        lines = [f'{number:5d}{self.group:4d} "{self.symbol:<10}" "{self.label:<8}"'
                 + ''.join(f'{v:3d}' for v in (self.dim, self.type_code, self.arms, len(self.kspecs), len(self.ops)))]
        flat = [v for s in self.kspecs for v in s]
        sep = ',' if commas else ''
        for i in range(0, len(flat), 24):
            lines.append(sep.join(f'{v:3d}' for v in flat[i:i + 24]))
        for o, m in zip(self.ops, self.mats):
            den = 1
            for t in o[1]:
                den = den * t.denominator // math.gcd(den, t.denominator)
            ints = []
            for i in range(3):
                ints += [o[0][i][j] * den for j in range(3)] + [int(o[1][i] * den)]
            ints += [0, 0, 0, den]
            lines.append(''.join(f'{v:4d}' for v in ints))
            if not self.fixed:
                lines.append('  0  0  0  1')
            elems = []
            for x in m.flatten():
                elems.append({0.0: '0', 1.0: '1', -1.0: '-1'}.get(float(x), f'{x:.5f}'))
            for i in range(0, len(elems), 12):
                lines.append(' ' + ' '.join(elems[i:i + 12]))
        return '\n'.join(lines) + '\n'


def spec(c, a=(0, 0, 0, 0)):
    return list(c) + list(a) + [0, 0, 0, 0] * 2


def p21c():
    ops = [op('x,y,z'), op('-x,y+1/2,-z+1/2'), op('-x,-y,-z'), op('x,-y+1/2,z+1/2')]
    gamma = [Irrep(14, 'P2_1/c', lab, 1, 1, [spec((0, 0, 0, 1))], ops, [[[v]] for v in ch], 'P')
             for lab, ch in (('GM1+', (1, 1, 1, 1)), ('GM1-', (1, 1, -1, -1)), ('GM2+', (1, -1, 1, -1)),
                             ('GM2-', (1, -1, -1, 1)))]
    j = [[0, 1], [-1, 0]]
    f = [[1, 0], [0, -1]]
    y = Irrep(14, 'P2_1/c', 'Y1', 2, 1, [spec((0, 1, 0, 2))], ops, [np.eye(2), j, f, np.array(j) @ np.array(f)], 'P')
    line = Irrep(14, 'P2_1/c', 'LD1', 1, 2, [spec((0, 0, 0, 1), (1, 0, 0, 1))], ops, [np.eye(2), f, f, np.eye(2)], 'P')
    return gamma + [y, line]


def pm3m():
    # The 48 signed permutations, the identity first.
    ops = []
    for perm in itertools.permutations(range(3)):
        for signs in itertools.product((1, -1), repeat=3):
            r = [[0] * 3 for _ in range(3)]
            for i in range(3):
                r[i][perm[i]] = signs[i]
            ops.append((tuple(tuple(row) for row in r), (Fraction(0),) * 3))
    ops.sort(key=lambda o: o[0] != ((1, 0, 0), (0, 1, 0), (0, 0, 1)))
    det = [round(np.linalg.det(np.array(o[0]))) for o in ops]
    b = np.array([[1, -1, 0], [1, 1, -2]], dtype=float)
    b[0] /= math.sqrt(2)
    b[1] /= math.sqrt(6)
    eg = []
    for o in ops:
        p = np.abs(np.array(o[0], dtype=float))
        m = b @ p @ b.T
        eg.append(np.array([[{0.5: 0.5, -0.5: -0.5}.get(round(x, 6), round(x)) if abs(abs(x) - S3) > 1e-4
                             else math.copysign(S3, x) for x in row] for row in m]))
    arms = [1, 2, 0]  # X arms (0,1/2,0), (0,0,1/2), (1/2,0,0): axis of each
    xp = []
    for o in ops:
        p = np.abs(np.array(o[0], dtype=int))
        m = np.zeros((3, 3))
        for j, aj in enumerate(arms):
            ai = int(np.nonzero(p[:, aj])[0][0])  # R maps axis aj to axis ai
            m[arms.index(ai), j] = 1
        xp.append(m)
    xk = [spec((0, 1, 0, 2)), spec((0, 0, 1, 2)), spec((1, 0, 0, 2))]
    return [Irrep(221, 'Pm-3m', 'GM1+', 1, 1, [spec((0, 0, 0, 1))], ops, [[[1]]] * 48, 'P'),
            Irrep(221, 'Pm-3m', 'GM1-', 1, 1, [spec((0, 0, 0, 1))], ops, [[[d]] for d in det], 'P'),
            Irrep(221, 'Pm-3m', 'GM3+', 1, 1, [spec((0, 0, 0, 1))], ops, eg, 'P'),
            Irrep(221, 'Pm-3m', 'X1+', 1, 3, xk, ops, xp, 'P'),
            Irrep(221, 'Pm-3m', 'X1-', 1, 3, xk, ops, [d * m for d, m in zip(det, xp)], 'P')]


def i222():
    ops = [op('x,y,z'), op('-x,-y,z'), op('-x,y,-z'), op('x,-y,-z')]
    irreps = [Irrep(23, 'I222', lab, 1, 1, [spec((0, 0, 0, 1))], ops, [[[v]] for v in ch], 'I')
              for lab, ch in (('GM1', (1, 1, 1, 1)), ('GM2', (1, 1, -1, -1)), ('GM3', (1, -1, 1, -1)),
                              ('GM4', (1, -1, -1, 1)))]
    irreps.append(Irrep(23, 'I222', 'H1', 1, 1, [spec((0, 0, 1, 1))], ops, [[[1]]] * 4, 'I'))
    return irreps


def r3():
    ops = [op('x,y,z'), op('-y,x-y,z'), op('-x+y,-x,z')]
    rot = np.array([[-0.5, -S3], [S3, -0.5]])
    return [Irrep(146, 'R3', 'GM1', 1, 1, [spec((0, 0, 0, 1))], ops, [[[1]]] * 3, 'R'),
            Irrep(146, 'R3', 'GM2GM3', 2, 1, [spec((0, 0, 0, 1))], ops, [np.eye(2), rot, rot.T], 'R')]


HEAD = ('Physically Irreducible Representations: test table\n'
        'small fixture\n'
        'written by scripts/irrep_database/make_pir_fixtures.py\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    groups = [(14, p21c()), (23, i222()), (146, r3()), (221, pm3m())]
    body = ''
    numbers = {}
    for g, irreps in groups:
        for i, ir in enumerate(irreps):
            ir.check()
            numbers[f'{g} {ir.label}'] = first_irrep(g) + i
            body += ir.text(first_irrep(g) + i, commas=(ir.label == 'GM2+'))
    with open(os.path.join(OUT, 'small_pir.txt'), 'w') as f:
        f.write(HEAD + body)
    with open(os.path.join(OUT, 'small_pir_numbers.txt'), 'w') as f:
        f.write('# irrep numbers of small_pir.txt: group label number\n')
        for key, n in numbers.items():
            f.write(f'{key} {n}\n')
    with open(os.path.join(OUT, 'only_head.txt'), 'w') as f:
        f.write(HEAD)

    one = p21c()[0].text(first_irrep(14))
    line = p21c()[5].text(first_irrep(14))
    bad = {
        'irrep_number': one.replace(f'{first_irrep(14):5d}  14', '10295  14', 1),
        'operators': one.replace('  1  1  1  1  4\n', '  1  1  1  1 49\n', 1),
        'dimension': one.replace('  1  1  1  1  4\n', ' 49  1  1  1  4\n', 1),
        'k_pool': one.replace('  1  1  1  1  4\n', '  1  1  1 21876  4\n', 1),
        'byte_range': one.replace('   1   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1',
                                  ' 200   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1', 1),
        'truncated': one[:one.rindex(' 1\n')] + '\n',
        'constant': one[:one.rindex(' 1\n')] + ' 0.8\n',
        'phase_range': line.replace('  0  0  0  1\n', '  0  0  0 200\n', 1),
    }
    for name, text in bad.items():
        assert text not in (one, line), name
        with open(os.path.join(OUT, f'malformed_{name}.txt'), 'w') as f:
            f.write(HEAD + text)


if __name__ == '__main__':
    main()
