#!/usr/bin/python3
"""Reference values of the stacking intensity from explicit crystals, generated
once and pasted into laminex/stacking/tests/test_laminex_stacking.cpp.

None of them uses the recursion of the program:
  * finite crystals: the exact ensemble average of |sum_n f_n exp(2 pi i q.r_n)|^2 / N
    over every sequence of N layers (itertools.product), each sequence weighted
    by g_(L1) alpha_(L1 L2) ... from the Markov chain, a layer pair m - n apart
    weighted by 0.999^(m-n) (the program's transition scale);
  * infinite crystals: Monte Carlo over 16 random stacks of 1e6 layers drawn
    with numpy (default_rng, seeds 1-16), the estimate
    2 Re(conj(a_n) sum_d 0.999^d a_(n+d)) - |a_n|^2 averaged over the layers n,
    with the standard error of the mean of the 16 stacks;
  * perfect stackings: |F(hkL)|^2 of the stacked cell (the layers of one period
    of the stacking, the in-plane shifts folded into the third cell vector) from
    gemmi's StructureFactorCalculatorX (it1992 factors, isotropic B, occupancies).
Layer form factors use gemmi's it1992 coefficients (the same numbers are written
in the model lines). Run: /usr/bin/python3 scripts/laminex/make_ensemble_refs.py
"""
import itertools

import gemmi
import numpy as np
from scipy.signal import lfilter

W = 0.999  # the program's transition scale, part of the stacking model


def coefs(el):
    e = gemmi.Element(el).it92
    return [e.a[0], e.b[0], e.a[1], e.b[1], e.a[2], e.b[2], e.a[3], e.b[3], e.c]


def model_lines(m):
    out = [f"radiation {m['rad']} {m['lam']}", "cell %g %g %g %g" % m['cell']]
    for t, el in enumerate(m['types'], 1):
        out.append("xray %d " % t + " ".join("%.6g" % c for c in coefs(el)))
        out.append("znum %d %d" % (t, gemmi.Element(el).atomic_number))
    for u, (centro, atoms) in enumerate(m['layers'], 1):
        out.append(f"layer {u} {centro}")
        for (t, x, y, z, B, o) in atoms:
            out.append("atom %d %d %.12g %.12g %.12g %g %g" % (u, t, x, y, z, B, o))
    out.append("layer_of " + " ".join(str(u) for u in m['layer_of']))
    n = len(m['layer_of'])
    for i in range(n):
        for j in range(n):
            if m['alpha'][i][j] != 0:
                out.append("alpha %d %d %g" % (i + 1, j + 1, m['alpha'][i][j]))
            out.append("vec %d %d %.12g %.12g %.12g" % ((i + 1, j + 1) + tuple(m['R'][i][j])))
    out.append(m['stacking'])
    return out


def recip(m):
    a, b, c, g = m['cell']
    g = np.radians(g)
    s = np.sin(g)
    return 1 / (a * s) ** 2, 1 / (b * s) ** 2, 1 / c ** 2, -2 * np.cos(g) / (a * b * s * s)


def layer_f(m, h, k, l):
    a0, b0, c0, d0 = recip(m)
    s2 = (h * h * a0 + k * k * b0 + l * l * c0 + h * k * d0) / 4
    out = []
    for u in m['layer_of']:
        centro, atoms = m['layers'][u - 1]
        F = 0j
        for (t, x, y, z, B, o) in atoms:
            el = gemmi.Element(m['types'][t - 1])
            ff = el.it92.calculate_sf(s2)
            if m['rad'] == 2:
                ff = (el.atomic_number - ff) * 0.023934 / s2
            amp = o * ff * np.exp(-B * s2)
            ph = 2 * np.pi * (h * x + k * y + l * z)
            F += amp * np.exp(1j * ph) + (amp * np.exp(-1j * ph) if centro == 1 else 0)
        out.append(F)
    return np.array(out)


def existence(alpha):
    w, v = np.linalg.eig(np.array(alpha).T)
    g = np.real(v[:, np.argmin(abs(w - 1))])
    return g / g.sum()


def step_phases(m, h, k, l):
    return np.exp(2j * np.pi * (np.array(m['R']) @ np.array([h, k, l])))


def enumerate_finite(m, h, k, l, N):
    A = np.array(m['alpha'])
    g, f, P = existence(A), layer_f(m, h, k, l), step_phases(m, h, k, l)
    total = 0.0
    for seq in itertools.product(range(len(A)), repeat=N):
        p = g[seq[0]] * np.prod([A[a, b] for a, b in zip(seq, seq[1:])])
        if p == 0:
            continue
        ph = np.concatenate([[1], np.cumprod([P[a, b] for a, b in zip(seq, seq[1:])])])
        a = f[list(seq)] * ph
        s = np.sum(abs(a) ** 2) + sum(2 * W ** d * np.real(np.sum(np.conj(a[:-d]) * a[d:])) for d in range(1, N))
        total += p * s
    return total / N


def random_stack(A, M, rng):
    cum = np.cumsum(A, axis=1)
    seq = np.empty(M, int)
    seq[0] = rng.choice(len(A), p=existence(A))
    u = rng.random(M)
    for t in range(1, M):
        seq[t] = min(np.searchsorted(cum[seq[t - 1]], u[t]), len(A) - 1)
    return seq


def monte_carlo_infinite(m, hkl, M=1000000, seeds=range(1, 17), tail=12000):
    """mean over independent stacks (one per seed) and its standard error"""
    A = np.array(m['alpha'])
    stacks = [random_stack(A, M, np.random.default_rng(seed)) for seed in seeds]
    out = []
    for (h, k, l) in hkl:
        f, P = layer_f(m, h, k, l), step_phases(m, h, k, l)
        means = []
        for seq in stacks:
            a = f[seq] * np.concatenate([[1], np.cumprod(P[seq[:-1], seq[1:]])])
            B = lfilter([1], [1, -W], a[::-1])[::-1]  # B_n = sum_d W^d a_(n+d)
            means.append(np.mean(2 * np.real(np.conj(a[:-tail]) * B[:-tail]) - abs(a[:-tail]) ** 2))
        out.append((np.mean(means), np.std(means, ddof=1) / np.sqrt(len(means))))
    return out


def stacked_cell_F2(m, cycle, hkL):
    a, b, c, gam = m['cell']
    R = np.array(m['R'])
    steps = [R[cycle[i]][cycle[(i + 1) % len(cycle)]] for i in range(len(cycle))]
    cs = np.sum(steps, axis=0)
    A = np.array(gemmi.UnitCell(a, b, c, 90, 90, gam).orth.mat.tolist())
    va, vb, vc = A[:, 0], A[:, 1], A @ cs
    ang = lambda p, q: np.degrees(np.arccos(p @ q / np.linalg.norm(p) / np.linalg.norm(q)))
    ss = gemmi.SmallStructure()
    ss.cell = gemmi.UnitCell(np.linalg.norm(va), np.linalg.norm(vb), np.linalg.norm(vc), ang(vb, vc), ang(va, vc),
                             ang(va, vb))
    ss.spacegroup_hm = 'P 1'
    to_stacked = np.linalg.inv(np.column_stack([[1, 0, 0], [0, 1, 0], cs]))
    origin = np.zeros(3)
    for p, t in enumerate(cycle):
        centro, atoms = m['layers'][m['layer_of'][t] - 1]
        for (ty, x, y, z, B, o) in atoms:
            for sgn in ((1, -1) if centro == 1 else (1,)):
                site = gemmi.SmallStructure.Site()
                site.fract = gemmi.Fractional(*(to_stacked @ (origin + sgn * np.array([x, y, z]))))
                site.occ, site.u_iso = o, B / (8 * np.pi ** 2)
                site.element = gemmi.Element(m['types'][ty - 1])
                site.label = "%s%d%d" % (m['types'][ty - 1], p, len(ss.sites))
                ss.add_site(site)
        origin = origin + steps[p]
    ss.setup_cell_images()
    calc = gemmi.StructureFactorCalculatorX(ss.cell)
    return [((L - h * cs[0] - k * cs[1]) / cs[2], abs(calc.calculate_sf_from_small_structure(ss, [h, k, L])) ** 2,
             cs[2]) for (h, k, L) in hkL]


TWO = dict(rad=0, lam=1.5406, cell=(2.5, 2.5, 6.0, 120), types=['Si', 'O'],
           layers=[(0, [(1, 0.0, 0.0, 0.0, 0.6, 1.0), (2, 1 / 3, 2 / 3, 0.2, 1.1, 0.8)]),
                   (0, [(1, 0.1, 0.3, 0.0, 0.4, 0.9), (2, 0.6, 0.2, -0.15, 1.3, 1.0), (2, 0.3, 0.8, 0.1, 0.7, 0.5)])],
           layer_of=[1, 2], alpha=[[0.7, 0.3], [0.4, 0.6]],
           R=[[(0.0, 0.0, 1.0), (0.37, 0.12, 0.95)], [(-0.2, 0.41, 1.05), (0.5, 0.0, 1.0)]],
           stacking="stacking finite 8")
THREE = dict(rad=2, lam=0.0251, cell=(3.1, 2.7, 5.0, 100), types=['C', 'N', 'Fe'],
             layers=[(1, [(1, 0.12, 0.23, 0.05, 0.5, 1.0), (2, 0.4, 0.1, 0.2, 0.5, 0.7)]),
                     (0, [(3, 0.0, 0.0, 0.0, 0.3, 1.0), (2, 0.55, 0.45, 0.1, 0.9, 0.6)])],
             layer_of=[1, 2, 1], alpha=[[0.1, 0.6, 0.3], [0.5, 0.2, 0.3], [0.25, 0.25, 0.5]],
             R=[[(0.0, 0.0, 1.0), (0.31, 0.07, 0.9), (0.5, 0.5, 1.1)],
                [(0.2, -0.3, 1.0), (0.0, 0.5, 0.95), (0.13, 0.71, 1.02)],
                [(-0.41, 0.2, 0.98), (0.6, 0.1, 1.0), (0.25, 0.25, 1.0)]],
             stacking="stacking finite 7")
PERFECT = dict(rad=0, lam=1.5406, cell=(3.1, 2.7, 5.0, 100), types=['Si', 'O', 'Fe'],
               layers=[(0, [(1, 0.0, 0.0, 0.0, 0.6, 1.0), (2, 0.4, 0.7, 0.2, 1.1, 0.8), (3, 0.7, 0.2, -0.1, 0.4, 0.5)]),
                       (1, [(3, 0.1, 0.3, 0.05, 0.45, 0.9), (2, 0.6, 0.2, 0.15, 0.45, 1.0)])],
               layer_of=[1, 2], alpha=[[0.0, 1.0], [1.0, 0.0]],
               R=[[(0.0, 0.0, 1.0), (0.37, 0.12, 0.95)], [(-0.2, 0.41, 1.05), (0.0, 0.0, 1.0)]],
               stacking="stacking infinite")
POINTS = [(1, 0, 0.13), (1, 0, 0.5), (0, 1, 0.77), (1, 1, 1.21), (2, -1, 0.3), (0, 0, 0.9), (-1, 2, 2.45)]


def print_lines(name, m):
    print("// %s" % name)
    for line in model_lines(m):
        print('    "%s",' % line)


def main():
    for name, m, N in (("TWO", TWO, 8), ("THREE", THREE, 7)):
        print_lines(name, m)
        for (h, k, l) in POINTS:
            print("    {%d, %d, %g, %.12g}," % (h, k, l, enumerate_finite(m, h, k, l, N)))
    infinite = [("mixed", TWO, None), ("rare faults", TWO, [[0.98, 0.02], [0.05, 0.95]]),
                ("near alternation", TWO, [[0.03, 0.97], [0.96, 0.04]]), ("three types", THREE, None)]
    for name, base, alpha in infinite:
        m = dict(base, stacking="stacking infinite")
        if alpha:
            m['alpha'] = alpha
        print("// infinite, %s" % name)
        for (h, k, l), (v, e) in zip(POINTS[:4], monte_carlo_infinite(m, POINTS[:4])):
            print("    {%d, %d, %g, %.6g, %.2g}," % (h, k, l, v, e))
    one = dict(PERFECT, layer_of=[1], alpha=[[1.0]], R=[[(1 / 3, 0.25, 1.0)]])
    hkL = [(1, 0, 1), (0, 1, -1), (1, 1, 2), (2, -1, 0), (0, 0, 1), (0, 0, 2), (-1, 2, 3)]
    for name, m, cyc in (("one layer, oblique shift", one, [0]), ("two alternating layers", PERFECT, [0, 1])):
        print_lines(name, m)
        for (h, k, L), (l, F2, rz) in zip(hkL, stacked_cell_F2(m, cyc, hkL)):
            print("    {%d, %d, %d, %.12g, %.10g}," % (h, k, L, l, F2 / (len(cyc) * rz)))


if __name__ == "__main__":
    main()
