#!/usr/bin/python3
"""Writes the G(r) fixtures of Pairolin's calculation tests: one tvl file per
structure (pdf_<name>.tvl) and pdf_<name>_reference.tsv with r and G(r)
computed independently of the program:
  G(r) = (1/N) sum_ij w_ij g(r; d_ij, sigma_ij) / r - 4 pi rho0 r,
with the cell's atoms from python3-cctbx (expand_to_p1: positions,
occupancies and U_cart rotated by the symmetry), every pair (i in the cell,
j anywhere) from python3-ase neighbor_list('ijdD'), N the occupied sites of
the cell, rho0 = N / V, w_ij = occ_i occ_j b_i b_j / <b>^2 with <b> the
occupancy-weighted mean, and g a Gaussian of unit area with sigma^2 =
e^T (U_i + U_j) e along the pair (B / 8 pi^2 for isotropic atoms).
Also pdf_ni_qmax_reference.tsv: the Ni curve cut at Qmax through numpy.fft
with norm="ortho" on the 2 Npts - 1 point array.
The tvl occupancies are those of the library's structure files, the site
fraction times Mult/M (Mult from cctbx's site symmetry, M the order of the
group with its centring), with an atom that fills its site first: the reader
scales every occupancy so that the first atom fills its site. The sum uses the
site fractions as listed below.
Run: /usr/bin/python3 scripts/pair_distribution/make_pdf_reference.py
"""
import math
import os

import numpy as np
from ase import Atoms
from ase.neighborlist import neighbor_list
from cctbx import crystal, xray, adptbx
from cctbx.array_family import flex
from tvl_sites import tvl_atom_lines

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pair_distribution", "tests", "data",
                   "pair_distribution")

Z = {"Ni": 28, "Na": 11, "Cl": 17, "Ca": 20, "Ti": 22, "O": 8}
# Coherent scattering lengths (1e-12 cm), the values of the suite's table.
B_NEUTRON = {"Ni": 1.030, "Na": 0.363, "Cl": 0.9577, "Ca": 0.470, "Ti": -0.3438, "O": 0.5803}

# name, cell, tvl group, cctbx group, radiation, range (rmin, dr, rmax), extra lines,
# atoms (label, element, x, y, z, B, site occupancy, U_ij or None)
CASES = [
    ("ni", (3.524, 3.524, 3.524, 90, 90, 90), "F m -3 m", "F m -3 m", "xrays", (0.1, 0.01, 20.0), [],
     [("Ni1", "Ni", 0, 0, 0, 0.5, 1.0, None)]),
    ("ni_super", (3.524, 3.524, 3.524, 90, 90, 90), "F m -3 m", "F m -3 m", "xrays", (0.1, 0.01, 20.0),
     ["SUPCEL 2 2 2 n"], [("Ni1", "Ni", 0, 0, 0, 0.5, 1.0, None)]),
    ("nacl_x", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", "F m -3 m", "xrays", (1.0, 0.01, 15.0), [],
     [("Na1", "Na", 0, 0, 0, 0.7, 1.0, None), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, None)]),
    ("nacl_n", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", "F m -3 m", "neutrons", (1.0, 0.01, 15.0), [],
     [("Na1", "Na", 0, 0, 0, 0.7, 1.0, None), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, None)]),
    ("nacl_partial", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", "F m -3 m", "xrays", (1.0, 0.01, 15.0), [],
     [("Na1", "Na", 0, 0, 0, 0.7, 0.9, None), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, None)]),
    ("catio3", (5.44, 7.64, 5.38, 90, 90, 90), "P n m a", "P n m a", "neutrons", (0.5, 0.01, 12.0), [],
     [("Ca1", "Ca", 0.006, 0.25, 0.993, 0.6, 1.0, (0.0080, 0.0060, 0.0070, 0.0, 0.0005, 0.0)),
      ("Ti1", "Ti", 0.0, 0.0, 0.5, 0.4, 1.0, (0.0040, 0.0050, 0.0045, 0.0003, -0.0002, 0.0004)),
      ("O1", "O", 0.571, 0.25, 0.073, 0.7, 1.0, (0.0090, 0.0060, 0.0110, 0.0, -0.0010, 0.0)),
      ("O2", "O", 0.289, 0.037, 0.711, 0.7, 1.0, (0.0070, 0.0100, 0.0080, -0.0015, 0.0012, 0.0020))]),
    # Diagonal tensors: the same for every atom of an orbit in P n m a, so one
    # tensor per pair kind describes every pair of the kind. Up to 3.7 A no two
    # distances of one kind lie within half a step, so the histogram keeps
    # every distance as it is.
    ("catio3_diagonal", (5.44, 7.64, 5.38, 90, 90, 90), "P n m a", "P n m a", "neutrons", (0.5, 0.01, 3.2), [],
     [("Ca1", "Ca", 0.006, 0.25, 0.993, 0.6, 1.0, (0.0080, 0.0060, 0.0070, 0.0, 0.0, 0.0)),
      ("Ti1", "Ti", 0.0, 0.0, 0.5, 0.4, 1.0, (0.0040, 0.0050, 0.0045, 0.0, 0.0, 0.0)),
      ("O1", "O", 0.571, 0.25, 0.073, 0.7, 1.0, (0.0090, 0.0060, 0.0110, 0.0, 0.0, 0.0)),
      ("O2", "O", 0.289, 0.037, 0.711, 0.7, 1.0, (0.0070, 0.0100, 0.0080, 0.0, 0.0, 0.0))]),
]


def tvl_text(name, cell, group, cctbx_group, radiation, rng, extra, atoms):
    lines = ["TITLE " + name, "radiation " + radiation, "Cell " + " ".join("%.4f" % v for v in cell),
             "Spgr " + group]
    lines += tvl_atom_lines(cell, cctbx_group, atoms)
    lines.append("PDF_RANGE %.2f %.3f %.2f" % rng)
    lines += extra
    return "\n".join(lines) + "\n"


def cell_sites(cell, group, atoms):
    """Every atom of the cell: element, fractional position, occupancy, U_cart."""
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scatterers = []
    for lab, el, x, y, z, b, occ, u in atoms:
        if u is None:
            scatterers.append(xray.scatterer(label=lab, site=(x, y, z), u=adptbx.b_as_u(b), occupancy=occ,
                                             scattering_type=el))
        else:
            # U_ij on the reciprocal axes (the CIF convention): U* = N U N.
            ustar = adptbx.u_cif_as_u_star(sym.unit_cell(), u)
            scatterers.append(xray.scatterer(label=lab, site=(x, y, z), u=ustar, occupancy=occ,
                                             scattering_type=el))
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scatterers))
    p1 = xs.expand_to_p1(sites_mod_positive=True)
    uc = p1.unit_cell()
    out = []
    for s in p1.scatterers():
        if s.flags.use_u_aniso():
            ucart = adptbx.u_star_as_u_cart(uc, s.u_star)
        else:
            ucart = adptbx.u_iso_as_u_cart(s.u_iso)
        m = np.array([[ucart[0], ucart[3], ucart[4]], [ucart[3], ucart[1], ucart[5]],
                      [ucart[4], ucart[5], ucart[2]]])
        out.append((s.scattering_type, np.array(s.site), s.occupancy, m))
    return out


def g_of_r(cell, group, radiation, rng, supercell, atoms):
    sites = cell_sites(cell, group, atoms)
    rmin, dr, rmax = rng
    n = int(round((rmax - rmin) / dr)) + 1
    r = rmin + dr * np.arange(n)
    # The super-cell changes nothing physical: the reference is the cell's own.
    del supercell
    # The lattice vectors are the columns of cctbx's orthogonalisation matrix,
    # the frame its U_cart refer to.
    orth = np.array(crystal.symmetry(unit_cell=cell, space_group_symbol=group).unit_cell()
                    .orthogonalization_matrix()).reshape(3, 3)
    a = Atoms(symbols=[s[0] for s in sites], scaled_positions=[s[1] for s in sites], cell=orth.T, pbc=True)
    r_lo = max(rmin - 0.5, 0.1)
    r_hi = rmax + 0.5
    ii, jj, dd, vv = neighbor_list("ijdD", a, r_hi, self_interaction=False)
    occ = np.array([s[2] for s in sites])
    blen = np.array([Z[s[0]] if radiation == "xrays" else B_NEUTRON[s[0]] for s in sites])
    ncell = occ.sum()
    mean_b = (occ * blen).sum() / ncell
    volume = a.get_volume()
    rho0 = ncell / volume
    total = np.zeros(n)
    for i, j, d, v in zip(ii, jj, dd, vv):
        if d < r_lo:
            continue
        e = v / d
        s2 = e @ (sites[i][3] + sites[j][3]) @ e
        w = 2.35482 * math.sqrt(s2)
        amp = occ[i] * occ[j] * blen[i] * blen[j] / mean_b ** 2
        total += amp * (0.93943727 / w) * np.exp(-2.7725887 * (r - d) ** 2 / w ** 2)
    return r, total / ncell / r - 4.0 * math.pi * rho0 * r


def qmax_cut(g, qmax, dr):
    npts = len(g)
    m_all = 2 * npts - 1
    a = np.zeros(m_all, dtype=complex)
    a[:npts] = g
    f = np.fft.fft(a, norm="ortho")
    m = math.ceil(qmax * dr * m_all / (2 * math.pi))
    lo, hi = max(m, 1), min(2 * npts - m + 1, m_all)
    if 2 * npts - 2 * m + 2 > 0:
        f[lo - 1:hi] = 0
    return np.fft.ifft(f, norm="ortho").real[:npts]


def write_tsv(path, r, g):
    with open(path, "w") as f:
        f.write("# r\tG\n")
        for x, y in zip(r, g):
            f.write("%.5f\t%.9g\n" % (x, y))


def main():
    for name, cell, tvl_group, cctbx_group, radiation, rng, extra, atoms in CASES:
        with open(os.path.join(OUT, "pdf_%s.tvl" % name), "w") as f:
            f.write(tvl_text(name, cell, tvl_group, cctbx_group, radiation, rng, extra, atoms))
        r, g = g_of_r(cell, cctbx_group, radiation, rng, extra, atoms)
        write_tsv(os.path.join(OUT, "pdf_%s_reference.tsv" % name), r, g)
        if name == "ni":
            write_tsv(os.path.join(OUT, "pdf_ni_qmax_reference.tsv"), r, qmax_cut(g, 25.0, rng[1]))


if __name__ == "__main__":
    main()
