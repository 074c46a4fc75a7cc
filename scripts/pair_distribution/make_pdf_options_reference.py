#!/usr/bin/python3
"""Writes the G(r) fixtures of Pairolin's calculation tests for cells that are
not orthogonal and for the width and scale options: pdf_<name>.tvl and
pdf_<name>_reference.tsv (r, G) from a brute-force sum over a box of cells,
  G(r) = [(1/N) sum_ij w_ij g(r; d_ij, s_ij) / r - 4 pi rho0 r] D(r) scale,
independent of cctbx and ase: python3-gemmi (0.5.7) only for the symmetry
operators, numpy (1.24.2) for the rest (cctbx only for the tvl occupancies). Each image R x + t of an atom carries
U* = R U* R^T (U* = N U N, N = diag(a*, b*, c*); B / 8 pi^2 G* for isotropic
atoms), sigma^2 = dx^T G (U*_i + U*_j) G dx / d^2 along the pair; N the occupied
sites of the cell, rho0 = N / V, w_ij = occ_i occ_j b_i b_j / <b>^2 with the
occupancy-weighted mean <b>; g a Gaussian of unit area with standard
deviation sqrt(sigma^2 (1 + d^2 Broad^2 - Delta1 / d - Delta2 / d^2)), times
Sratio below Rcut (Rcut the range's end when a width option is given alone),
pairs with a negative factor left out; D(r) = exp(-(Damp r)^2 / 2).
The tvl occupancies are those of the library's structure files, the site
fraction times Mult/M (Mult from python3-cctbx's site symmetry, M the order of
the group), with an atom that fills its site first: the reader scales every
occupancy so that the first atom fills its site. The sum uses the site
fractions as listed below.
Run: /usr/bin/python3 scripts/pair_distribution/make_pdf_options_reference.py
"""
import math
import os
import sys

import gemmi
import numpy as np
from tvl_sites import tvl_atom_lines

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tools",
                                                        "pair_distribution", "tests", "data", "pair_distribution")

Z = {"Mg": 12, "Si": 14, "O": 8, "Fe": 26, "Zn": 30, "Al": 13}
B_NEUTRON = {"Mg": 0.5375, "Si": 0.41491, "O": 0.5803, "Fe": 0.945, "Zn": 0.568, "Al": 0.3449}

# name, cell, group, radiation, (rmin, dr, rmax), options, atoms (label, el, x, y, z, B, occ, U_ij or None)
CASES = [
    ("trigonal_aniso", (4.9, 4.9, 5.4, 90, 90, 120), "P -3", "xrays", (0.5, 0.01, 10.0),
     {"DAMP": 0.03, "SCALE_FACTOR": 0.8},
     [("Mg1", "Mg", 0.0, 0.0, 0.0, 0.5, 1.0, None),
      ("Si1", "Si", 0.31, 0.12, 0.23, 0.4, 1.0, (0.0080, 0.0120, 0.0100, 0.0020, -0.0015, 0.0025)),
      ("O1", "O", 0.62, 0.27, 0.41, 0.7, 0.8, (0.0150, 0.0090, 0.0130, -0.0030, 0.0020, 0.0010))]),
    ("triclinic_widths", (4.1, 5.2, 6.3, 81, 95, 102), "P -1", "neutrons", (0.5, 0.01, 9.0),
     {"BROAD": 0.02, "DELTAS": (0.3, 0.4), "RCUT": 3.0, "SRATIO": 0.7},
     [("Fe1", "Fe", 0.5, 0.0, 0.0, 0.6, 0.7, None),
      ("Si1", "Si", 0.21, 0.37, 0.14, 0.5, 1.0, (0.0070, 0.0110, 0.0090, 0.0012, -0.0020, 0.0030)),
      ("O1", "O", 0.74, 0.18, 0.63, 0.8, 1.0, None),
      ("O2", "O", 0.12, 0.81, 0.42, 0.8, 0.9, (0.0140, 0.0080, 0.0120, -0.0025, 0.0030, -0.0010))]),
]


def metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def cell_sites(cell, group, atoms):
    g = metric(cell)
    gstar = np.linalg.inv(g)
    rl = np.sqrt(np.diag(gstar))
    ops = gemmi.SpaceGroup(group).operations()
    sites = []
    for lab, el, x, y, z, b, occ, u in atoms:
        if u is None:
            ustar = b / (8 * math.pi ** 2) * gstar  # isotropic: U* = U_iso G*
        else:
            um = np.array([[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]])
            ustar = np.diag(rl) @ um @ np.diag(rl)
        seen = []
        for op in ops:
            rot = np.array(op.rot, dtype=float) / op.DEN
            tr = np.array(op.tran, dtype=float) / op.DEN
            p = (rot @ np.array([x, y, z]) + tr) % 1.0
            if any(np.allclose(((p - q + 0.5) % 1.0) - 0.5, 0, atol=1e-6) for q in seen):
                continue
            seen.append(p)
            sites.append((el, p, occ, rot @ ustar @ rot.T))
    return sites, g


def g_of_r(cell, group, radiation, rng, opts, atoms):
    sites, g = cell_sites(cell, group, atoms)
    rmin, dr, rmax = rng
    n = int(round((rmax - rmin) / dr)) + 1
    r = rmin + dr * np.arange(n)
    occ = np.array([s[2] for s in sites])
    blen = np.array([Z[s[0]] if radiation == "xrays" else B_NEUTRON[s[0]] for s in sites])
    ncell = occ.sum()
    mean_b = (occ * blen).sum() / ncell
    volume = math.sqrt(np.linalg.det(g))
    rho0 = ncell / volume
    r_lo, r_hi = max(rmin - 0.5, 0.1), rmax + 0.5
    broad = opts.get("BROAD", 0.0)
    d1, d2 = opts.get("DELTAS", (0.0, 0.0))
    rcut = opts.get("RCUT", rmax if (broad > 0 or d1 > 0 or d2 > 0) else 0.0)
    sratio = opts.get("SRATIO", 1.0)
    # A box of cells wide enough for every pair up to r_hi.
    rl = np.sqrt(np.diag(np.linalg.inv(g)))
    nbox = [int(math.ceil(r_hi * rl[k])) + 2 for k in range(3)]
    grid = np.array([(i, j, k) for i in range(-nbox[0], nbox[0] + 1) for j in range(-nbox[1], nbox[1] + 1)
                     for k in range(-nbox[2], nbox[2] + 1)], dtype=float)
    total = np.zeros(n)
    for i, si in enumerate(sites):
        for j, sj in enumerate(sites):
            delta = grid + (sj[1] - si[1])
            d2s = np.einsum("ni,ij,nj->n", delta, g, delta)
            keep = (d2s >= r_lo ** 2) & (d2s <= r_hi ** 2)
            for dl, dsq in zip(delta[keep], d2s[keep]):
                d = math.sqrt(dsq)
                v = g @ dl
                s2 = v @ (si[3] + sj[3]) @ v / dsq
                f = 1 + dsq * broad ** 2 - d1 / d - d2 / dsq
                if f < 0:
                    continue
                s = math.sqrt(s2 * f) * (sratio if d < rcut else 1.0)
                amp = occ[i] * occ[j] * blen[i] * blen[j] / mean_b ** 2
                total += amp * np.exp(-0.5 * ((r - d) / s) ** 2) / (s * math.sqrt(2 * math.pi))
    gr = total / ncell / r - 4 * math.pi * rho0 * r
    damp = opts.get("DAMP", 0.0)
    if damp > 0:
        gr *= np.exp(-0.5 * (damp * r) ** 2)
    return r, gr * opts.get("SCALE_FACTOR", 1.0)


def tvl_text(name, cell, group, radiation, rng, opts, atoms):
    lines = ["TITLE " + name, "radiation " + radiation, "Cell " + " ".join("%.4f" % v for v in cell),
             "Spgr " + group]
    lines += tvl_atom_lines(cell, group, atoms)
    lines.append("PDF_RANGE %.2f %.3f %.2f" % rng)
    for k, v in opts.items():
        lines.append(k + " " + (" ".join("%.4f" % x for x in v) if isinstance(v, tuple) else "%.4f" % v))
    return "\n".join(lines) + "\n"


for name, cell, group, radiation, rng, opts, atoms in CASES:
    with open(os.path.join(OUT, "pdf_%s.tvl" % name), "w") as f:
        f.write(tvl_text(name, cell, group, radiation, rng, opts, atoms))
    r, gr = g_of_r(cell, group, radiation, rng, opts, atoms)
    with open(os.path.join(OUT, "pdf_%s_reference.tsv" % name), "w") as f:
        f.write("# r\tG\n")
        for x, y in zip(r, gr):
            f.write("%.5f\t%.9g\n" % (x, y))
