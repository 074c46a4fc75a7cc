#!/usr/bin/python3
"""Reference fixtures of the optimiser's cost tests (run once; the output is
committed and the tests never need python).

  /usr/bin/python3 scripts/cost/make_cost_references.py optimise/cost/tests/data/cost

Writes into the folder:
- sf_neutron.tvl, sf_xray.tvl: 10 atoms at general positions of P m -3 m
  (neutrons) and I -4 3 d (X-rays, Cu K-alpha1 with f' f'' of the library's
  table), both of 48 operators;
- sf_<kind>_f2.hkl, sf_<kind>_f.hkl, sf_<kind>_groups.hkl: observations made
  from a displaced copy of the structure (intensities, moduli, groups of up to
  three reflections);
- sf_reference.tsv: cctbx direct-summation |F|^2 of every reflection and the
  costs of slots 0, 1 and 7 computed with numpy from those |F|;
- obs_groups.hkl, obs_groups_reference.tsv: a grouped file of equivalent
  reflections in P 1 21/c 1 with cctbx's asu index, multiplicity and the
  redundancy of merge_equivalents() per member;
- obs_blank.int, obs_int_reference.tsv: an .int file with trailing blank lines
  and the sin(theta)/lambda and multiplicities from cctbx;
- restraints_reference.tsv: distances, angles and torsions of a P 1 21/c 1
  structure with symmetry codes, from gemmi calculate_distance / _angle /
  _dihedral;
- profile_8.spr, profile_9.spr, profile_fc.tsv, profile_reference.tsv: profile
  intensity files with 8 and 9 contributions per point, the Fc they use, and
  numpy's Ycalc, relative cost and chi-square for the variance modes 0, 1, 2.

python3-cctbx, python3-gemmi, python3-numpy (Debian).
"""
import math
import os
import sys

import numpy as np
import gemmi
from cctbx import crystal, miller, xray, sgtbx, uctbx
from cctbx.array_family import flex

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
HERE = os.path.dirname(os.path.abspath(__file__))
LIB = os.path.join(HERE, "..", "..", "library", "scattering", "data")

# Coherent lengths (10^-12 cm) of library/scattering/data/elements.tsv.
FERMI = {"Fe": 0.945, "Si": 0.41491, "O": 0.5803}


def anomalous_cu():
    table = {}
    with open(os.path.join(LIB, "anomalous_dispersion.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line[0].isdigit():
                continue
            w = line.split("\t")
            sym = w[1].strip("_").capitalize()
            table[sym] = (float(w[4]), float(w[9]))  # column 3 (Cu) of f' and of f''
    return table


def general_sites(rng, n, sym):
    # Sites at least 0.8 A from all of their own images: cctbx would move a
    # site closer than its special-position distance onto the special position.
    sps = sym.special_position_settings(min_distance_sym_equiv=0.8)
    out = []
    while len(out) < n:
        site = tuple(round(float(v), 6) for v in rng.uniform(0.02, 0.98, 3))
        if sps.site_symmetry(site).is_point_group_1():
            out.append(site)
    return out


SPECIES = ["Fe", "Si", "O", "O", "Si", "O", "Fe", "O", "Si", "O"]


def sf_case(kind, symbol, a, seed, f_table):
    rng = np.random.default_rng(seed)
    bs = [round(0.3 + 0.1 * i, 3) for i in range(10)]
    occ = [1.0, 0.9, 1.0, 0.8, 1.0, 1.0, 0.7, 1.0, 1.0, 0.95]
    sym = crystal.symmetry(unit_cell=(a, a, a, 90, 90, 90), space_group_symbol=symbol)
    sites = general_sites(rng, 10, sym)
    assert sym.space_group().order_z() == 48

    def structure(shift):
        sc = flex.xray_scatterer()
        for i, e in enumerate(SPECIES):
            site = tuple(sites[i][k] + shift[i][k] for k in range(3))
            s = xray.scatterer(label="%s%d" % (e, i + 1), site=site, b=bs[i], occupancy=occ[i], scattering_type=e)
            if kind == "xray":
                s.fp, s.fdp = f_table[e]
            sc.append(s)
        xs = xray.structure(special_position_settings=sym.special_position_settings(min_distance_sym_equiv=0.01),
                            scatterers=sc)
        if kind == "xray":
            xs.scattering_type_registry(table="it1992")
        else:
            from cctbx.eltbx import xray_scattering
            xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(FERMI[e]) for e in FERMI})
        return xs

    xs = structure([(0, 0, 0)] * 10)
    ms = miller.build_set(sym, anomalous_flag=False, d_min=1.25).remove_systematic_absences()
    ms = ms.select(ms.d_spacings().data() < 20.0)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    f2 = flex.norm(fc.data()).as_numpy_array()
    moved = structure([tuple(float(v) for v in rng.normal(0, 0.01, 3)) for _ in range(10)])
    fo = np.abs(ms.structure_factors_from_scatterers(moved, algorithm="direct").f_calc().data().as_numpy_array())
    idx = list(ms.indices())
    with open(os.path.join(OUT, "sf_%s.tvl" % kind), "w") as f:
        f.write("Title %s structure-factor reference of the cost tests\n" % kind)
        f.write("Cell %.4f %.4f %.4f 90 90 90\nSpgr %s\n" % (a, a, a, symbol))
        for i, e in enumerate(SPECIES):
            f.write("Atom %s%d %s %.6f %.6f %.6f %.3f %.4f\n" % (e, i + 1, e.upper(), *sites[i], bs[i], occ[i]))
    fmod = np.sqrt(f2)
    io = fo ** 2
    with open(os.path.join(OUT, "sf_%s_f2.hkl" % kind), "w") as f:
        for h, v in zip(idx, io):
            f.write("%4d%4d%4d %14.5f %10.5f\n" % (*h, v, 0.03 * v + 0.1))
    with open(os.path.join(OUT, "sf_%s_f.hkl" % kind), "w") as f:
        for h, v in zip(idx, fo):
            f.write("%4d%4d%4d %14.5f %10.5f\n" % (*h, v, 0.03 * v + 0.1))
    # Groups of 1, 2, 3 reflections in list order; no two members equivalent.
    groups, i, size = [], 0, 1
    while i < len(idx):
        groups.append(list(range(i, min(i + size, len(idx)))))
        i += size
        size = size % 3 + 1
    with open(os.path.join(OUT, "sf_%s_groups.hkl" % kind), "w") as f:
        for g in groups:
            gobs = float(np.sum(fo[g]))
            for m in g[:-1]:
                f.write("%4d%4d%4d %12.5f %10.5f %3d\n" % (*idx[m], 0.0, 0.0, 1))
            f.write("%4d%4d%4d %12.5f %10.5f %3d\n" % (*idx[g[-1]], gobs, 0.02 * gobs + 0.1, 1))
    # Costs with numpy from the cctbx |F|.
    fo_f = np.round(fo, 5)
    io_f = np.round(io, 5)
    s2 = float(np.sum(f2))
    k0 = float(np.sum(np.abs(io_f))) / s2
    c0 = 100.0 * float(np.sum(np.abs(io_f - k0 * f2))) / float(np.sum(np.abs(io_f)))
    s1 = float(np.sum(fmod))
    k1 = float(np.sum(np.abs(fo_f))) / s1
    c1 = 100.0 * float(np.sum(np.abs(fo_f - k1 * fmod))) / float(np.sum(np.abs(fo_f)))
    gobs = np.array([round(float(np.sum(fo[g])), 5) for g in groups])
    k7 = float(np.sum(gobs)) / s1
    gcalc = np.array([k7 * float(np.sum(fmod[g])) for g in groups])
    c7 = 100.0 * float(np.sum(np.abs(gobs - gcalc))) / float(np.sum(gobs))
    mult = ms.multiplicities().data()
    rows = []
    for h, v, m in zip(idx, f2, mult):
        rows.append("F2\t%s\t%d\t%d\t%d\t%.8e\t%d" % (kind, *h, v, m))
    rows.append("COST\t%s\t0\t%.8e" % (kind, c0))
    rows.append("COST\t%s\t1\t%.8e" % (kind, c1))
    rows.append("COST\t%s\t7\t%.8e" % (kind, c7))
    return rows


def observation_cases():
    sym = crystal.symmetry(unit_cell=(5.1, 6.3, 7.7, 90, 103.5, 90), space_group_symbol="P 1 21/c 1")
    g = sym.space_group()
    base = [(1, 1, 1), (2, 1, 0), (1, 2, 3), (0, 2, 1), (3, 1, 2), (1, 0, 2), (2, 3, 1), (0, 1, 3)]
    members, lines = [], []
    for n, h in enumerate(base):
        eq = [h, (-h[0], h[1], -h[2]), (h[0], -h[1], h[2]), (-h[0], -h[1], -h[2])][: 1 + n % 4]
        for j, m in enumerate(eq):
            gval = 10.0 + n if j == len(eq) - 1 else 0.0
            lines.append("%4d%4d%4d %10.3f %8.3f %3d" % (*m, gval, 0.5 if gval else 0.0, n + 1))
            members.append(m)
    with open(os.path.join(OUT, "obs_groups.hkl"), "w") as f:
        f.write("\n".join(lines) + "\n")
    arr = miller.array(miller.set(sym, flex.miller_index(members), anomalous_flag=False),
                       data=flex.double(len(members), 1.0))
    merged = arr.merge_equivalents()
    red = dict(zip(merged.array().indices(), merged.redundancies().data()))
    asu = arr.map_to_asu().indices()
    mset = miller.set(sym, merged.array().indices(), anomalous_flag=False)
    mult = dict(zip(mset.indices(), mset.multiplicities().data()))
    stol = dict(zip(mset.indices(), (0.5 * mset.d_star_sq().data().as_numpy_array() ** 0.5).tolist()))
    with open(os.path.join(OUT, "obs_groups_reference.tsv"), "w") as f:
        f.write("# member h k l, asu h k l, multiplicity, redundancy (merge_equivalents), sin(theta)/lambda\n")
        for m, a in zip(members, asu):
            f.write("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%.7f\n" % (*m, *a, mult[a], red[a], stol[a]))
    # .int file with trailing blank lines.
    lam = 1.5406
    hs = [(1, 0, 0), (0, 1, 1), (2, 1, -1), (1, 1, 0), (0, 0, 2), (1, 2, 2)]
    ms = miller.set(sym, flex.miller_index(hs), anomalous_flag=False)
    tth = ms.two_theta(lam, deg=True).data()
    with open(os.path.join(OUT, "obs_blank.int"), "w") as f:
        f.write("Integrated intensities of the cost tests\n(3i4,2f12.3,3f8.3,f10.4)\n%.5f 0 0\n" % lam)
        for n, (h, t) in enumerate(zip(hs, tth)):
            f.write("%4d%4d%4d%12.3f%12.3f%8.3f%8.3f%8.3f%10.4f\n" % (*h, 100.0 - 7 * n, 1.5, 0, 0, 0, t))
        f.write("   \n\n")
    with open(os.path.join(OUT, "obs_int_reference.tsv"), "w") as f:
        f.write("# h k l, sin(theta)/lambda, multiplicity (cctbx)\n")
        for h, s, m in zip(hs, (0.5 * ms.d_star_sq().data().as_numpy_array() ** 0.5), ms.multiplicities().data()):
            f.write("%d\t%d\t%d\t%.7f\t%d\n" % (*h, s, m))


def restraint_cases():
    cell = gemmi.UnitCell(7.3, 8.1, 9.4, 90, 101.0, 90)
    x = {1: (0.12, 0.23, 0.34), 2: (0.31, 0.18, 0.41), 3: (0.44, 0.37, 0.29), 4: (0.09, 0.52, 0.11),
         5: (0.27, 0.71, 0.46)}
    # Operators of P 1 21/c 1 in the group's order.
    ops = {1: "x,y,z", 2: "-x,y+1/2,-z+1/2", 3: "-x,-y,-z", 4: "x,-y+1/2,z+1/2"}

    def image(atom, code):
        p = gemmi.Fractional(*x[atom])
        if code:
            n, t = code
            p = gemmi.Op(ops[n]).apply_to_xyz([p.x, p.y, p.z])
            p = gemmi.Fractional(p[0] + t[0], p[1] + t[1], p[2] + t[2])
        return cell.orthogonalize(p)

    def code_text(code):
        if not code:
            return ""
        n, t = code
        return "_%d.%d%d%d" % (n, t[0] + 5, t[1] + 5, t[2] + 5)

    rows = ["# atoms (1-based) and codes, then the value: D distance, A angle, T torsion (gemmi)"]
    for (a1, a2, c2) in [(1, 2, None), (1, 3, (2, (0, 0, 0))), (2, 4, (3, (1, 0, 0))), (3, 5, (4, (0, -1, 0)))]:
        d = image(a1, None).dist(image(a2, c2))  # this gemmi names calculate_distance Position.dist
        rows.append("D\t%d\t%d\t%s\t%.6f" % (a1, a2, code_text(c2) or "-", d))
    for (a1, a2, a3, c2, c3) in [(1, 2, 3, None, None), (2, 1, 4, (2, (0, 0, 0)), (3, (1, 1, 0))),
                                 (5, 3, 1, None, (4, (0, 0, -1)))]:
        v = math.degrees(gemmi.calculate_angle(image(a1, None), image(a2, c2), image(a3, c3)))
        rows.append("A\t%d\t%d\t%d\t%s\t%s\t%.6f" % (a1, a2, a3, code_text(c2) or "-", code_text(c3) or "-", v))
    for (a, c) in [((1, 2, 3, 4), (None, None, None)), ((4, 3, 2, 1), (None, None, None)),
                   ((1, 2, 3, 5), ((2, (0, 0, 0)), None, (3, (1, 1, 1)))),
                   ((5, 1, 2, 4), (None, (4, (0, 0, 0)), None))]:
        v = math.degrees(gemmi.calculate_dihedral(image(a[0], None), image(a[1], c[0]), image(a[2], c[1]),
                                                  image(a[3], c[2])))
        rows.append("T\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%.6f" % (*a, *(code_text(k) or "-" for k in c), v))
    with open(os.path.join(OUT, "restraints_reference.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")
    with open(os.path.join(OUT, "restraints.tvl"), "w") as f:
        f.write("Title restraint geometry of the cost tests\nCell 7.3 8.1 9.4 90 101.0 90\nSpgr P 1 21/c 1\n")
        for k, v in x.items():
            f.write("Atom C%d C %.4f %.4f %.4f 0.5 1.0\n" % (k, *v))


def profile_cases():
    rng = np.random.default_rng(131)
    nref = 40
    fc = rng.uniform(1.0, 30.0, nref)
    with open(os.path.join(OUT, "profile_fc.tsv"), "w") as f:
        f.write("# reflection number, Fc\n")
        for i, v in enumerate(fc):
            f.write("%d\t%.5f\n" % (i + 1, v))
    rows = ["# file, point, Ycalc; then COST file mode value (mode -1: relative form) with P = 3 parameters"]
    for name, ncon in (("profile_8.spr", 8), ("profile_9.spr", 9)):
        npts = 12
        pts = []
        for i in range(npts):
            n = 0 if i == 5 else ncon
            first = 1 + (i * 3) % (nref - ncon)
            last = first + n - 1
            contrib = np.round(rng.uniform(0.0, 0.5, n), 4)
            yobs = float(np.round(rng.uniform(50, 500), 3))
            var = float(np.round(rng.uniform(20, 80), 3))
            pts.append((first, last, contrib, yobs, var))
        with open(os.path.join(OUT, name), "w") as f:
            f.write("Profile intensities of the cost tests\n%d %d 2THETA\n" % (npts, nref))
            f.write("  N   i  NRef1 NRef2  yobs variance ycal backg x\n ---\n")
            for i, (first, last, c, yobs, var) in enumerate(pts):
                f.write("%5d%5d%7d%7d%12.3f%12.3f%12.3f%12.3f%10.4f\n" %
                        (i + 1, i + 1, first, last, yobs, var, 0.0, 10.0, 10.0 + 0.05 * i))
                for j in range(0, len(c), 8):
                    chunk = c[j:j + 8]
                    # Fields with a decimal point, and one without (four implied decimals).
                    fields = "".join(("%12.4f" % v) if (k + j) % 5 else ("%12d" % int(round(v * 1e4)))
                                     for k, v in enumerate(chunk))
                    f.write(" " * 24 + fields + "\n")
        b = sum(float(np.sum(c * fc[first - 1:last] ** 2)) for first, last, c, _, _ in pts)
        sumobs = sum(p[3] for p in pts)
        scale = sumobs / b
        yc = np.array([scale * float(np.sum(c * fc[first - 1:last] ** 2)) for first, last, c, _, _ in pts])
        yo = np.array([p[3] for p in pts])
        va = np.array([p[4] for p in pts])
        for i, v in enumerate(yc):
            rows.append("Y\t%s\t%d\t%.6f" % (name, i + 1, v))
        rows.append("COST\t%s\t-1\t%.8e" % (name, 100.0 * np.sum(np.abs(yo - yc)) / sumobs))
        dof = npts - 3
        rows.append("COST\t%s\t0\t%.8e" % (name, np.sum((yo - yc) ** 2 / va) / dof))
        rows.append("COST\t%s\t1\t%.8e" % (name, np.sum((yo - yc) ** 2 / np.mean(va)) / dof))
        v2 = 0.04 * ((yo + 2 * yc) / 3) ** 2 + va
        rows.append("COST\t%s\t2\t%.8e" % (name, np.sum((yo - yc) ** 2 / v2) / dof))
    with open(os.path.join(OUT, "profile_reference.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = ["# kind h k l |F|^2 (cctbx direct) multiplicity; COST kind slot value (numpy from those |F|)"]
    rows += sf_case("neutron", "P m -3 m", 8.7, 7, None)
    rows += sf_case("xray", "I -4 3 d", 10.3, 11, anomalous_cu())
    with open(os.path.join(OUT, "sf_reference.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")
    observation_cases()
    restraint_cases()
    profile_cases()


if __name__ == "__main__":
    main()
