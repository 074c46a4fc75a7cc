#!/usr/bin/python3
"""Reference values of the annealing tests, generated once with Debian's packages.

Writes under refine/search/tests/data/search/:
  anneal_sf.tsv    structures (cell, group, atoms with it1992 coefficients from
                   gemmi Element.it92, f', f'', betas via adptbx.u_star_as_beta)
                   and per reflection s2, F(h) and F(-h) of cctbx xray.structure
                   (direct summation, anomalous flag on);
  anneal_table.tsv gemmi it92 f(s) of three elements at a few s2, and the
                   electron constant m e^2 / (8 pi eps0 h^2) in A from
                   scipy.constants;
  anneal_toy.tsv   the toy recovery: two independent atoms in P 1 21/c 1, about
                   300 reflections |F|^2 (cctbx direct), the images of each
                   site under the group (sgtbx) and the origin shifts that keep
                   every |F|^2 (tested with cctbx).
Run once: /usr/bin/python3 scripts/search/anneal_reference.py
"""
import itertools
import os
import subprocess

import gemmi
import scipy
import scipy.constants as sc
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "refine", "search", "tests", "data", "search")


def version(pkg):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", pkg], capture_output=True, text=True).stdout


HEADER = "# python3-cctbx %s, python3-gemmi %s (%s), python3-scipy %s; scripts/search/anneal_reference.py\n" % (
    version("python3-cctbx"), version("python3-gemmi"), gemmi.__version__, version("python3-scipy"))


def coefficients(symbol):
    it = gemmi.Element(symbol).it92
    out = []
    for a, b in zip(it.a, it.b):
        out += [a, b]
    out.append(it.c)
    return out


def sf_file():
    cases = [
        ("p1_anom", (5.1, 6.2, 7.3, 81.0, 97.0, 103.0), "P 1",
         [("Fe1", "Fe", (0.9564, 0.8929, 0.8027), 0.6, 1.0, None, -1.1336, 3.1974),
          ("O1", "O", (0.697, 0.1395, 0.5768), 0.9, 0.7, None, 0.0492, 0.0322),
          ("Si1", "Si", (0.6481, 0.3171, 0.9675), 0.8, 1.0, None, 0.2541, 0.3302)]),
        ("p21c_beta", (6.1, 5.4, 9.2, 90.0, 106.0, 90.0), "P 1 21/c 1",
         [("Fe1", "Fe", (0.6107, 0.3912, 0.759), 0.0, 1.0, (0.012, 0.015, 0.006, 0.0, 0.002, 0.0), -1.1336, 3.1974),
          ("O1", "O", (0.113, 0.808, 0.5234), 0.7, 0.55, None, 0.0492, 0.0322)]),
        ("p212121_anom", (7.2, 8.3, 9.4, 90.0, 90.0, 90.0), "P 21 21 21",
         [("Cu1", "Cu", (0.11, 0.23, 0.37), 0.5, 1.0, (0.004, 0.003, 0.002, 0.0005, -0.0003, 0.0002), -1.9646, 0.5888),
          ("N1", "N", (0.41, 0.07, 0.81), 1.1, 1.0, None, 0.0311, 0.0180),
          ("C1", "C", (0.72, 0.55, 0.12), 1.4, 0.9, None, 0.0181, 0.0091)]),
    ]
    with open(os.path.join(OUT, "anneal_sf.tsv"), "w") as o:
        o.write(HEADER)
        o.write("# structure name group a b c alpha beta gamma | atom label el x y z biso occ beta11..beta23"
                " a1 b1 .. a4 b4 c f' f'' | refl h k l s2 ReF(h) ImF(h) ReF(-h) ImF(-h)\n")
        o.write("kind\t" + "\t".join("c%d" % i for i in range(1, 26)) + "\n")
        for name, cell, group, atoms in cases:
            cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
            scs = []
            betas = []
            for label, el, site, b, occ, u_star, fp, fdp in atoms:
                if u_star is not None:
                    # u_star from a small Cartesian U (A^2), then the betas.
                    u_star = adptbx.u_cart_as_u_star(cs.unit_cell(), u_star)
                    s = xray.scatterer(label=label, site=site, u=u_star, occupancy=occ, scattering_type=el)
                    beta = adptbx.u_star_as_beta(u_star)
                    b = 0.0
                else:
                    s = xray.scatterer(label=label, site=site, b=b, occupancy=occ, scattering_type=el)
                    beta = (0.0,) * 6
                s.fp, s.fdp = fp, fdp
                scs.append(s)
                betas.append((b, beta))
            xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(scs))
            reg = xs.scattering_type_registry(table="it1992")
            o.write("structure\t%s\t%s\t%s\n" % (name, group, "\t".join("%.6f" % v for v in cell)))
            for (label, el, site, b, occ, u_star, fp, fdp), (biso, beta) in zip(atoms, betas):
                g = reg.gaussian_not_optional(el)
                co = []
                for a_, b_ in zip(g.array_of_a(), g.array_of_b()):
                    co += [a_, b_]
                co.append(g.c())
                o.write("atom\t%s\t%s\t%s\t%.6f\t%.6f\t%s\t%s\t%.6f\t%.6f\n" % (
                    label, el, "\t".join("%.6f" % v for v in site), biso, occ,
                    "\t".join("%.10g" % v for v in beta), "\t".join("%.6f" % v for v in co), fp, fdp))
            base = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.6).indices()[:40]
            both = flex.miller_index()
            for h in base:
                both.append(h)
                both.append((-h[0], -h[1], -h[2]))
            ms = miller.set(crystal_symmetry=cs, indices=both, anomalous_flag=True)
            f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
            uc = cs.unit_cell()
            for n in range(0, len(both), 2):
                h = both[n]
                fp_, fm_ = f.data()[n], f.data()[n + 1]
                s2 = uc.d_star_sq(h) / 4.0
                o.write("refl\t%d\t%d\t%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n" % (
                    h[0], h[1], h[2], s2, fp_.real, fp_.imag, fm_.real, fm_.imag))


def table_file():
    const = sc.m_e * sc.e ** 2 / (8.0 * sc.pi * sc.epsilon_0 * sc.h ** 2) * 1.0e-10
    with open(os.path.join(OUT, "anneal_table.tsv"), "w") as o:
        o.write(HEADER)
        o.write("# electron constant m e^2/(8 pi eps0 h^2) in A (scipy.constants); it92 f(s2) of gemmi\n")
        o.write("kind\tc1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\tc9\tc10\tc11\n")
        o.write("electron\t%.10g\n" % const)
        for el in ("Fe", "O", "Cu"):
            e = gemmi.Element(el)
            o.write("element\t%s\t%d\t%s\n" % (el, e.atomic_number, "\t".join("%.6f" % v for v in coefficients(el))))
            for s2 in (0.0, 0.01, 0.05, 0.1, 0.25, 0.5):
                o.write("f\t%s\t%.4f\t%.8f\n" % (el, s2, e.it92.calculate_sf(s2)))


def toy_file():
    cell = (6.1, 5.4, 9.2, 90.0, 106.0, 90.0)
    group = "P 1 21/c 1"
    atoms = [("Fe1", "Fe", (0.213, 0.147, 0.371), 0.8), ("Si1", "Si", (0.620, 0.410, 0.080), 1.0)]
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)

    def f2_of(sites):
        scs = [xray.scatterer(label=l, site=s, b=b, scattering_type=t) for (l, t, _, b), s in zip(atoms, sites)]
        xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(scs))
        xs.scattering_type_registry(table="it1992")
        ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=0.99)
        f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
        return f, xs

    sites = [a[2] for a in atoms]
    f, xs = f2_of(sites)
    reg = xs.scattering_type_registry()
    ref = [abs(v) ** 2 for v in f.data()]
    shifts = []
    for t in itertools.product((0.0, 0.5), repeat=3):
        g, _ = f2_of([tuple(s[i] + t[i] for i in range(3)) for s in sites])
        other = [abs(v) ** 2 for v in g.data()]
        if max(abs(a - b) for a, b in zip(ref, other)) < 1e-6 * max(ref):
            shifts.append(t)
    with open(os.path.join(OUT, "anneal_toy.tsv"), "w") as o:
        o.write(HEADER)
        o.write("kind\tc1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\tc9\tc10\tc11\tc12\tc13\tc14\tc15\n")
        o.write("cell\t%s\t%s\n" % ("\t".join("%.4f" % v for v in cell), group))
        for l, t, s, b in atoms:
            g = reg.gaussian_not_optional(t)
            co = []
            for a_, b_ in zip(g.array_of_a(), g.array_of_b()):
                co += [a_, b_]
            co.append(g.c())
            o.write("atom\t%s\t%s\t%.6f\t%.6f\t%.6f\t%.4f\t1.0\t%s\n" % (l, t, s[0], s[1], s[2], b,
                                                                     "\t".join("%.6f" % c for c in co)))
        for n, (l, t, s, b) in enumerate(atoms):
            for op in cs.space_group().all_ops():
                x = op * s
                o.write("image\t%d\t%.6f\t%.6f\t%.6f\t%s\n" % (n + 1, x[0] % 1.0, x[1] % 1.0, x[2] % 1.0, op.as_xyz()))
        for t in shifts:
            o.write("shift\t%.1f\t%.1f\t%.1f\n" % t)
        for h, v in zip(f.indices(), f.data()):
            o.write("refl\t%d\t%d\t%d\t%.6f\n" % (h[0], h[1], h[2], abs(v) ** 2))
    print("toy reflections", len(ref), "shifts", len(shifts))


if __name__ == "__main__":
    sf_file()
    table_file()
    toy_file()
    print("written under", OUT, "scipy", scipy.__version__)
