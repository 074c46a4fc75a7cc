#!/usr/bin/python3
"""Writes the merge references of the data-reduction tests.

For a random structure in P 21/c, C 2/c and R -3 (hexagonal axes) it writes
reduction/reduce/tests/data/reduce/merge_<name>.hkl, a free-format reflection
list (h k l I sigma) with several noisy observations of each reflection at
symmetry-equivalent and Friedel-related indices, systematic absences
included, and merge_<name>.ref with what cctbx makes of the same list:

  cell a b c alpha beta gamma / wave lambda / spgr symbol
  absent h k l                  (is_sys_absent, in file order)
  merged h k l mean redundancy multiplicity
                                (merge_equivalents on the non-absent data,
                                 mean weighted by 1/sigma^2; multiplicities()
                                 of the merged set, Friedel law obeyed)
  rint value                    (r_linear of merge_equivalents over the
                                 reflections observed at least twice, in %)

Run once with /usr/bin/python3 (python3-cctbx, python3-numpy); the tests only
read the written files.
"""
import os
import random
import sys

import numpy as np
from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex
from cctbx.development import random_structure
import cctbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reduction", "reduce", "tests", "data",
                   "reduce")

CASES = [
    ("p21c", "P 1 21/c 1", (7.0, 9.0, 11.0, 90.0, 105.0, 90.0), "P 1 21/c 1"),
    ("c2c", "C 1 2/c 1", (12.0, 8.0, 10.0, 90.0, 110.0, 90.0), "C 1 2/c 1"),
    ("r3", "R -3 :H", (10.0, 10.0, 15.0, 90.0, 90.0, 120.0), "R -3"),
]
WAVE = 0.7
D_MIN = 1.8


def one(name, symbol, cell, our_symbol, rng):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    seed = int(rng.integers(1, 10**6))
    random.seed(seed)
    flex.set_random_seed(seed)
    xs = random_structure.xray_structure(sym.space_group_info(), elements=["C"] * 5 + ["O"] * 2,
                                         unit_cell=sym.unit_cell())
    fc = xs.structure_factors(d_min=D_MIN, anomalous_flag=False).f_calc()
    inten = fc.intensities()
    sg = sym.space_group()
    # The full sphere of indices, absences included, so that they appear in the file.
    asu_test = sgtbx.reciprocal_space_asu(sg.type())
    uc = sym.unit_cell()
    hmax = [int(cell[i] / D_MIN) + 1 for i in range(3)]
    full_all = [(h, k, l) for h in range(-hmax[0], hmax[0] + 1) for k in range(-hmax[1], hmax[1] + 1)
                for l in range(-hmax[2], hmax[2] + 1)
                if (h, k, l) != (0, 0, 0) and asu_test.is_inside((h, k, l)) and uc.d((h, k, l)) >= D_MIN]
    lookup = {}
    for h, v in zip(inten.indices(), inten.data()):
        for e in miller.sym_equiv_indices(sg, h).indices():
            lookup[tuple(e.h())] = v
            lookup[tuple(-x for x in e.h())] = v
    obs = []
    for h in full_all:
        h = tuple(h)
        if h == (0, 0, 0):
            continue
        absent = sg.is_sys_absent(h)
        base = 0.0 if absent else lookup.get(h, 0.0)
        equivs = [tuple(e.h()) for e in miller.sym_equiv_indices(sg, h).indices()]
        equivs += [tuple(-x for x in e) for e in equivs]
        nobs = int(rng.integers(1, 4))
        for _ in range(nobs):
            e = equivs[int(rng.integers(0, len(equivs)))]
            i_true = base + 20.0
            sig = 0.05 * i_true + 2.0
            i_obs = i_true + rng.normal(0.0, sig)
            obs.append((e, round(float(i_obs), 3), round(float(sig), 3), absent))
    with open(os.path.join(OUT, "merge_%s.hkl" % name), "w") as f:
        for e, i, s, _ in obs:
            f.write("%4d %4d %4d %12.3f %10.3f\n" % (e[0], e[1], e[2], i, s))
    present = [(e, i, s) for e, i, s, a in obs if not a]
    ms = miller.set(sym, flex.miller_index([e for e, _, _ in present]), anomalous_flag=False)
    ma = miller.array(ms, data=flex.double([i for _, i, _ in present]), sigmas=flex.double([s for _, _, s in present]))
    merged = ma.merge_equivalents()
    arr = merged.array()
    red = merged.redundancies().data()
    mult = arr.multiplicities().data()
    # r_linear over the reflections observed at least twice
    keep_asu = set(tuple(h) for h, r in zip(arr.indices(), red) if r >= 2)
    ma_asu = ma.map_to_asu()
    sel = flex.bool([tuple(h) in keep_asu for h in ma_asu.indices()])
    multi = ma_asu.select(sel)
    mm = multi.merge_equivalents().array()
    means = {tuple(h): v for h, v in zip(mm.indices(), mm.data())}
    num = sum(abs(means[tuple(h)] - v) for h, v in zip(multi.indices(), multi.data()))
    den = sum(v for v in multi.data())
    r_lin = num / max(den, 1.0)
    with open(os.path.join(OUT, "merge_%s.ref" % name), "w") as f:
        f.write("# cctbx %s, numpy %s: scripts/reduce/make_merge_references.py\n" % (cctbx_version(), np.__version__))
        f.write("cell %g %g %g %g %g %g\n" % cell)
        f.write("wave %g\n" % WAVE)
        f.write("spgr %s\n" % our_symbol)
        for e, _, _, a in obs:
            if a:
                f.write("absent %d %d %d\n" % e)
        for h, v, r, m in zip(arr.indices(), arr.data(), red, mult):
            f.write("merged %d %d %d %.6f %d %d\n" % (h[0], h[1], h[2], v, r, m))
        f.write("rint %.6f\n" % (100.0 * r_lin))


def cctbx_version():
    try:
        import libtbx.version
        return libtbx.version.get_version()
    except Exception:
        return getattr(cctbx, "__version__", "unknown")


def main():
    rng = np.random.default_rng(20261228)
    for c in CASES:
        one(*c, rng)
    return 0


if __name__ == "__main__":
    sys.exit(main())
