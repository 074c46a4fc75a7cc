#!/usr/bin/python3
"""Reference maps of the bond-valence tests, by brute force over every lattice
translation -3..3 along each axis (numpy), with the cell metric and the
expansion to the whole cell from cctbx and erfc from scipy. Writes, for four
cells (cubic, hexagonal, monoclinic, triclinic) and a lithium oxide, a .tvl
structure and a .ref file of the inputs and the 16^3 maps into
library/bond_valence/tests/data/bond_valence/:
    /usr/bin/python3 scripts/bond_valence/bv_maps_reference.py
Debian bookworm: python3-numpy 1:1.24.2-1+deb12u1, python3-scipy 1.10.1-2,
python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1.

Each .ref also holds the sums of a per-point translation range of
+-Dist_Cutoff/a (b, c) with the range rule lo(v) = trunc(v) - 1 for v <= 0:
that reach is too short in oblique cells, and the maps must differ from it
there. Sums: bond valence occ exp((d0 - d)/B0) of the unlike-charged ions,
repulsion (0.99 (r_t + r)/d)^18 of the like-charged ones; energy D0 occ
[(exp(alpha (Rmin - d)) - 1)^2 - 1] plus 14.399645 q q_t occ / sqrt(n_t n)
(erfc(d/s)/d - erfc(Rc/s)/Rc), s = 0.74 (r_t + r); d at least 0.0001 A and
at most the cut-off."""
import math
import os

import numpy as np
from scipy.special import erfc
from cctbx import crystal, xray
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'library', 'bond_valence', 'tests', 'data', 'bond_valence')
N = 16

RADIUS = {'LI+1': 0.76, 'MG+2': 0.72, 'AL+3': 0.535, 'O-2': 1.40}
QUANTUM = {'LI+1': 2, 'MG+2': 3, 'AL+3': 3, 'O-2': 2}  # the periods
CHARGE = {'LI+1': 1.0, 'MG+2': 2.0, 'AL+3': 3.0, 'O-2': -2.0}
# Li-O: Brown & Altermatt's d0 and the 2011 energy-landscape row of Li(+).
BV = {('LI+1', 'O-2'): (1.466, 0.37)}
BVEL = {('LI+1', 'O-2'): (5.021, 1.17096, 5.5, 0.98816, 1.94001, 1.937984)}
COULOMB = float(np.float32(14.399645))

STRUCTURES = [
    # name, cell, space group, atoms (label, species, x, y, z, weight), cut-off, delta of the mobility count
    ('cubic', (4.1, 4.1, 4.1, 90, 90, 90), 'P m -3 m',
     [('Mg1', 'MG+2', 0, 0, 0, 1.0), ('Li1', 'LI+1', 0.5, 0.5, 0.5, 1.0), ('O1', 'O-2', 0.5, 0, 0, 1.0)], 5.5, 0.3),
    ('hexagonal', (3.1, 3.1, 5.2, 90, 90, 120), 'P -3 m 1',
     [('Mg1', 'MG+2', 0, 0, 0, 1.0), ('Li1', 'LI+1', 0, 0, 0.5, 1.0),
      ('O1', 'O-2', 1 / 3, 2 / 3, 0.23, 1.0)], 5.5, 0.3),
    ('monoclinic', (5.1, 5.3, 5.6, 90, 100, 90), 'P 1 21/c 1',
     [('Li1', 'LI+1', 0.12, 0.23, 0.31, 1.0), ('Mg1', 'MG+2', 0.61, 0.14, 0.27, 1.0),
      ('O1', 'O-2', 0.33, 0.41, 0.08, 1.0), ('O2', 'O-2', 0.84, 0.68, 0.44, 0.5)], 5.5, 0.3),
    ('triclinic', (5.0, 5.6, 6.1, 70, 110, 120), 'P -1',
     [('Li1', 'LI+1', 0.1, 0.2, 0.3, 1.0), ('Al1', 'AL+3', 0.55, 0.35, 0.15, 1.0),
      ('O1', 'O-2', 0.3, 0.1, 0.6, 1.0), ('O2', 'O-2', 0.7, 0.8, 0.2, 1.0),
      ('O3', 'O-2', 0.2, 0.6, 0.9, 0.75)], 6.0, 0.3),
    # Li2O, antifluorite, a = 4.6114 A.
    ('li2o', (4.6114, 4.6114, 4.6114, 90, 90, 90), 'F m -3 m',
     [('Li1', 'LI+1', 0.25, 0.25, 0.25, 1.0), ('O1', 'O-2', 0, 0, 0, 1.0)], 5.5, 0.5),
]
TEST = 'LI+1'


def expand(cell, group, atoms):
    """The cell's atoms other than the test ion's (species, fractional position in [0,1), weight)."""
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scat = [xray.scatterer(label=a[0], site=a[2:5], u=0.0, occupancy=1.0) for a in atoms]
    st = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(scat))
    p1 = st.expand_to_p1(sites_mod_positive=True)
    out = []
    for s in p1.scatterers():
        src = next(a for a in atoms if a[0] == s.label.split('_')[0])
        if src[1] != TEST:  # the test ion's own sites are taken out
            out.append((src[1], np.array(s.site) % 1.0, src[5]))
    return cs.unit_cell(), out


def sums(uc, cell_atoms, cutoff, part_reach):
    m = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    g = np.array([(i / N, j / N, k / N) for k in range(N) for j in range(N) for i in range(N)])
    t = np.array([(a, b, c) for c in range(-3, 4) for b in range(-3, 4) for a in range(-3, 4)], dtype=float)
    if part_reach:
        reach = np.array([cutoff / x for x in uc.parameters()[:3]])
        lo_v = g - reach
        lo = np.trunc(lo_v) - (lo_v <= 0)
        hi = np.trunc(g + reach)
        inside = np.all((t[None, :, :] >= lo[:, None, :]) & (t[None, :, :] <= hi[:, None, :]), axis=2)
    else:
        for k, recip in enumerate(uc.reciprocal_parameters()[:3]):
            assert cutoff * recip < 3.0, 'translations -3..3 do not cover the cut-off'
        inside = np.ones((len(g), len(t)), dtype=bool)
    r_t = RADIUS[TEST]
    q_t = CHARGE[TEST]
    bvs = np.zeros(len(g))
    rep = np.zeros(len(g))
    energy = np.zeros(len(g))
    terms = np.zeros(len(g), dtype=int)
    for sp, x, w in cell_atoms:
        diff = (x[None, None, :] + t[None, :, :] - g[:, None, :]) @ m.T
        d = np.maximum(np.sqrt((diff ** 2).sum(axis=2)), 1.0e-4)
        near = (d <= cutoff) & inside
        # The C++ maps work from single-precision positions: no image may lie
        # so close to the cut-off that rounding could move it across.
        assert np.min(np.abs(d - cutoff)) > 2.0e-6, (sp, np.min(np.abs(d - cutoff)))
        terms += near.sum(axis=1)
        if (CHARGE[sp] < 0) == (q_t < 0):
            c = 0.99 * (r_t + RADIUS[sp])
            rep += np.where(near, (c / d) ** 18, 0.0).sum(axis=1)
            s = 0.74 * (r_t + RADIUS[sp])
            q = CHARGE[sp] * q_t / math.sqrt(QUANTUM[TEST] * QUANTUM[sp]) * w
            shift = erfc(cutoff / s) / cutoff
            energy += COULOMB * np.where(near, (erfc(d / s) / d - shift) * q, 0.0).sum(axis=1)
        else:
            d0, b0 = BV[(TEST, sp)]
            bvs += np.where(near, w * np.exp((d0 - d) / b0), 0.0).sum(axis=1)
            _, _, _, dd, rmin, alpha = BVEL[(TEST, sp)]
            energy += np.where(near, w * dd * ((np.exp(alpha * (rmin - d)) - 1.0) ** 2 - 1.0), 0.0).sum(axis=1)
    return bvs, rep, energy, terms


def values(v):
    return '\n'.join(' '.join('%.9g' % x for x in v[i:i + 8]) for i in range(0, len(v), 8))


def main():
    for name, cell, group, atoms, cutoff, delta in STRUCTURES:
        uc, cell_atoms = expand(cell, group, atoms)
        bvs, rep, energy, terms = sums(uc, cell_atoms, cutoff, False)
        bvs_p, _, energy_p, terms_p = sums(uc, cell_atoms, cutoff, True)
        # The accessible points of the sum map's mobility mode, and the
        # energy window's count; no point may sit on the edge of either.
        dev = np.abs(bvs - 1.0)
        mobile = (dev <= delta) & (rep <= 0.01)
        margin = np.min(np.abs(dev - delta))
        emin = energy.min()
        npix = int((energy <= emin + delta).sum())
        e_margin = np.min(np.abs(energy - (emin + delta)))
        assert margin > 1e-4 and e_margin > 1e-4, (name, margin, e_margin)
        missed = int((terms != terms_p).sum())
        print('%-10s cell atoms %2d  points where the short reach misses images %4d  mobile %4d  Npix %4d  Emin %.5f  V %.6f' %
              (name, len(cell_atoms), missed, mobile.sum(), npix, emin, uc.volume()))
        with open(os.path.join(OUT, 'maps_%s.tvl' % name), 'w', newline='\n') as f:
            f.write('Title %s cell of the map tests (scripts/bond_valence/bv_maps_reference.py)\n' % name)
            f.write('Cell %s\n' % ' '.join('%g' % v for v in cell))
            f.write('Spgr %s\n' % group)
            for lab, sp, x, y, z, _ in atoms:
                f.write('Atom %s %s %.9g %.9g %.9g 0.5 1.0\n' % (lab, sp, x, y, z))
        with open(os.path.join(OUT, 'maps_%s.ref' % name), 'w', newline='\n') as f:
            f.write('# generated by scripts/bond_valence/bv_maps_reference.py (numpy 1.24.2, scipy 1.10.1, cctbx 2022.9)\n')
            f.write('test %s\ncutoff %g\ngrid %d %d %d\n' % (TEST, cutoff, N, N, N))
            for sp in sorted({a[1] for a in atoms}):
                f.write('radius %s %g\n' % (sp, RADIUS[sp]))
            for i, a in enumerate(atoms):
                f.write('weight %d %g\n' % (i + 1, a[5]))
            for (c, x), (d0, b0) in BV.items():
                f.write('bvline %s %s %.9g %.9g\n' % (c, x, d0, b0))
            for (c, x), p in BVEL.items():
                f.write('bvelline %s %s %s\n' % (c, x, ' '.join('%.9g' % v for v in p)))
            f.write('cell_atoms %d\n' % len(cell_atoms))
            f.write('volume %.9g\n' % uc.volume())
            f.write('delta %g\nmobile %d\nemin %.9g\nnpix %d\n' % (delta, int(mobile.sum()), emin, npix))
            f.write('missed %d\n' % missed)
            for key, v in (('bvs', bvs), ('bvs_short_reach', bvs_p), ('bvel', energy), ('bvel_short_reach', energy_p),
                           ('terms', terms), ('terms_short_reach', terms_p)):
                f.write('%s\n%s\n' % (key, values(v)))


def screened():
    """The screened Coulomb term of one Mg(2+) beside a Li(+) test ion at the
    distances of the identity test (radii 0.72, 0.76 A; cut-off 6 A)."""
    s = 0.74 * (RADIUS['LI+1'] + RADIUS['MG+2'])
    q = CHARGE['MG+2'] * CHARGE['LI+1'] / math.sqrt(QUANTUM['LI+1'] * QUANTUM['MG+2'])
    for d in (1.0e-4, 0.8, 1.5, 3.0, 6.0):
        print('%g %.9g' % (d, COULOMB * q * (erfc(d / s) / d - erfc(6.0 / s) / 6.0)))


if __name__ == '__main__':
    import sys
    if '--screened' in sys.argv:
        screened()
    else:
        main()
