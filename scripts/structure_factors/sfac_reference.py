#!/usr/bin/python3
"""Reference values of the structure-factor tests, generated once with cctbx.

Writes into library/structure_factors/tests/data/sfac/:
  - sfac_<name>.ref for six structures (centric P 1 21/c 1, acentric
    P 21 21 21, I-centred I -4 2 d, anisotropic C 1 2/c 1, and P n n n:1 and
    F d -3 m:1 with the centre off the origin): cell, group,
    wavelength, radiation, atoms (label, scattering symbol, x y z, occupancy,
    B, the six betas, f', f'') and per reflection h k l, sin(theta)/lambda,
    |F| and its phase in degrees from
    xray.structure(...).structure_factors(d_min, algorithm="direct").f_calc()
    with the "it1992" or "neutron" table; f' and f'' are the library's own
    (library/scattering/data/anomalous_dispersion.tsv, Cu K-alpha1 column) so
    that only the summation is compared. The acentric structures list both
    members of every Bijvoet pair (anomalous flag set).
  - sfac_xray_ff.ref: it1992(label).fetch().at_stol(s) for every entry of the
    library's X-ray table at five s.
  - sfac_fermi.ref: neutron_news_1992_table(label).bound_coh_scatt_length()
    (fm) / 10 per element symbol of the library's element table.
  - sfac_anomalous.ref: sasaki.table(label).at_angstrom(lambda) f', f'' at
    1.54059 and 0.70932 A.
Package: python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian). Run from the
repository root: /usr/bin/python3 scripts/structure_factors/sfac_reference.py
"""
import csv
import math
import os

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import neutron, sasaki, xray_scattering

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "library", "structure_factors", "tests", "data", "sfac")
DATA = os.path.join(ROOT, "library", "scattering", "data")
VERSION = "python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1"
CU = 1.54059


def tsv_rows(name):
    with open(os.path.join(DATA, name)) as f:
        lines = [l for l in f if not l.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))


ANOM = {r["symb"].strip().rstrip("_").lower(): r for r in tsv_rows("anomalous_dispersion.tsv")}


def our_fp_fdp(symbol):
    r = ANOM.get(symbol.lower())
    if r is None:
        return 0.0, 0.0
    return float(r["fp_CuKa1"]), float(r["fpp_CuKa1"])


def cctbx_label(species):
    """'fe+3' -> 'Fe3+', 'o-1' -> 'O1-', 'h' -> 'H'."""
    s = species.strip()
    elem = ""
    i = 0
    while i < len(s) and s[i].isalpha():
        elem += s[i]
        i += 1
    elem = elem.capitalize()
    rest = s[i:]
    if rest and rest[0] in "+-":
        return elem + rest[1:] + rest[0]
    return elem


# name, cell, group, radiation, anomalous flag, d_min, atoms:
# (label, sfac symbol, x, y, z, occ, B, betas or None)
STRUCTURES = [
    ("p21c", (7.12, 9.34, 5.21, 90, 104.3, 90), "P 1 21/c 1", "X", False, 1.6, [
        ("Fe1", "Fe+3", 0.1132, 0.2341, 0.3712, 1.0, 0.45, None),
        ("O1", "O", 0.3021, 0.0914, 0.1876, 1.0, 0.80, None),
        ("O2", "O-1", 0.7123, 0.4120, 0.0541, 0.85, 1.10, None),
        ("C1", "C", 0.5500, 0.1700, 0.6200, 1.0, 1.50, None),
    ]),
    ("p21c_neutron", (7.12, 9.34, 5.21, 90, 104.3, 90), "P 1 21/c 1", "N", False, 1.6, [
        ("Fe1", "Fe", 0.1132, 0.2341, 0.3712, 1.0, 0.45, None),
        ("O1", "O", 0.3021, 0.0914, 0.1876, 1.0, 0.80, None),
        ("O2", "O", 0.7123, 0.4120, 0.0541, 0.85, 1.10, None),
        ("C1", "C", 0.5500, 0.1700, 0.6200, 1.0, 1.50, None),
    ]),
    ("p212121", (5.43, 6.71, 8.05, 90, 90, 90), "P 21 21 21", "X", True, 1.5, [
        ("Cu1", "Cu+2", 0.0712, 0.1523, 0.2264, 1.0, 0.60, None),
        ("Si1", "Si", 0.4101, 0.3377, 0.0950, 1.0, 0.50, None),
        ("O1", "O", 0.2250, 0.6120, 0.4410, 0.7, 1.20, None),
    ]),
    ("i42d", (6.02, 6.02, 9.87, 90, 90, 90), "I -4 2 d", "X", True, 1.4, [
        ("Fe1", "Fe", 0.0, 0.0, 0.0, 1.0, 0.40, None),
        ("S1", "S", 0.2301, 0.25, 0.125, 1.0, 0.70, None),
        ("Cu1", "Cu", 0.0, 0.0, 0.5, 0.5, 0.55, None),
        ("O1", "O", 0.1400, 0.3300, 0.2100, 1.0, 1.00, None),
    ]),
    ("c2c_aniso", (9.71, 8.86, 5.27, 90, 107.5, 90), "C 1 2/c 1", "X", False, 1.5, [
        ("Ca1", "Ca+2", 0.0, 0.3011, 0.25, 1.0, 0.0, (0.0021, 0.0030, 0.0080, 0.0, 0.0011, 0.0)),
        ("Si1", "Si", 0.2866, 0.0934, 0.2296, 1.0, 0.0, (0.0015, 0.0019, 0.0062, -0.0001, 0.0007, 0.0002)),
        ("O1", "O", 0.1156, 0.0872, 0.1418, 1.0, 0.55, None),
        ("O2", "O-1", 0.3611, 0.2508, 0.3186, 1.0, 0.0, (0.0030, 0.0025, 0.0110, -0.0006, 0.0015, 0.0004)),
    ]),
    # Centres of symmetry off the origin (the first origin choices).
    ("pnnn1", (6.10, 7.20, 8.30, 90, 90, 90), "P n n n:1", "X", False, 1.5, [
        ("Ti1", "Ti", 0.0, 0.0, 0.0, 1.0, 0.50, None),
        ("V1", "V", 0.25, 0.25, 0.60, 1.0, 0.70, None),
        ("O1", "O", 0.11, 0.33, 0.07, 0.9, 0.90, None),
    ]),
    ("fd3m1_neutron", (8.08, 8.08, 8.08, 90, 90, 90), "F d -3 m:1", "N", False, 1.2, [
        ("Mg1", "Mg", 0.0, 0.0, 0.0, 1.0, 0.40, None),
        ("Al1", "Al", 0.625, 0.625, 0.625, 1.0, 0.35, None),
        ("O1", "O", 0.387, 0.387, 0.387, 1.0, 0.50, None),
    ]),
]


def element_of(sfac):
    return "".join(c for c in sfac if c.isalpha()).capitalize()


def structure_reference(name, cell, group, rad, anomalous, d_min, atoms):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    ucell = sym.unit_cell()
    scatterers = flex.xray_scatterer()
    rows = []
    for lab, sfac, x, y, z, occ, b, betas in atoms:
        elem = element_of(sfac)
        fp, fdp = our_fp_fdp(elem) if rad == "X" else (0.0, 0.0)
        st = cctbx_label(sfac.lower()) if rad == "X" else elem
        if betas is None:
            sc = xray.scatterer(label=lab, site=(x, y, z), b=b, occupancy=occ, scattering_type=st,
                                fp=fp, fdp=fdp)
        else:
            # beta = 2 pi^2 u*, with 2 beta12 h k in the exponent as in u*.
            u_star = tuple(v / (2.0 * math.pi ** 2) for v in betas)
            sc = xray.scatterer(label=lab, site=(x, y, z), u=u_star, occupancy=occ, scattering_type=st,
                                fp=fp, fdp=fdp)
        scatterers.append(sc)
        rows.append((lab, sfac, x, y, z, occ, b, betas or (0.0,) * 6, fp, fdp))
    xs = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    # Our sums count an atom on a special position once per operator; cctbx
    # counts each distinct image once: its occupancy is ours x order / site
    # multiplicity.
    order_z = sym.space_group().order_z()
    for sc in xs.scatterers():
        sc.occupancy *= order_z / sc.multiplicity()
    # cctbx sums f'' only into an anomalous set (Friedel mates listed apart).
    anomalous = anomalous or any(r[9] != 0.0 for r in rows)
    xs.scattering_type_registry(table="it1992" if rad == "X" else "neutron")
    ms = miller.build_set(crystal_symmetry=sym, anomalous_flag=anomalous, d_min=d_min)
    ms = ms.sort(by_value="resolution", reverse=True)
    fc = xs.structure_factors(d_min=d_min, algorithm="direct", anomalous_flag=anomalous).f_calc()
    fc = fc.common_set(ms)
    path = os.path.join(OUT, "sfac_%s.ref" % name)
    with open(path, "w") as f:
        f.write("# generated by scripts/structure_factors/sfac_reference.py (%s)\n" % VERSION)
        f.write("# cctbx direct summation, table %s\n" % ("it1992" if rad == "X" else "neutron"))
        f.write("cell %s\n" % " ".join("%.4f" % v for v in cell))
        f.write("group %s\n" % group)
        f.write("lambda %.5f\n" % CU)
        f.write("radiation %s\n" % rad)
        for r in rows:
            f.write("atom %s %s %.4f %.4f %.4f %.4f %.4f %s %.3f %.3f\n" % (
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], " ".join("%.5f" % v for v in r[7]), r[8], r[9]))
        stol = fc.sin_theta_over_lambda_sq().data()
        for h, v, s2 in zip(fc.indices(), fc.data(), stol):
            amp = abs(v)
            ph = math.degrees(math.atan2(v.imag, v.real)) % 360.0
            if rad == "N":
                amp /= 10.0  # fm -> 1e-12 cm
            f.write("refl %d %d %d %.6f %.6f %.5f\n" % (h[0], h[1], h[2], math.sqrt(s2), amp, ph))
    print(path, fc.size())


def table_references():
    s_values = (0.0, 0.25, 0.5, 1.0, 1.5)
    with open(os.path.join(OUT, "sfac_xray_ff.ref"), "w") as f:
        f.write("# generated by scripts/structure_factors/sfac_reference.py (%s)\n" % VERSION)
        f.write("# entry species f(s) for s = %s, it1992(label).fetch().at_stol(s)\n" % " ".join(map(str, s_values)))
        for r in tsv_rows("xray_form_factors.tsv"):
            label = cctbx_label(r["species"])
            try:
                g = xray_scattering.it1992(label).fetch()
            except Exception:
                f.write("# %s %s: no it1992 entry\n" % (r["entry"], r["species"]))
                continue
            f.write("%s %s %s\n" % (r["entry"], r["species"], " ".join("%.6f" % g.at_stol(s) for s in s_values)))
    with open(os.path.join(OUT, "sfac_fermi.ref"), "w") as f:
        f.write("# generated by scripts/structure_factors/sfac_reference.py (%s)\n" % VERSION)
        f.write("# symbol b (1e-12 cm) = neutron_news_1992_table(label).bound_coh_scatt_length().real / 10\n")
        for r in tsv_rows("elements.tsv"):
            sym = r["symbol"].strip()
            try:
                b = neutron.neutron_news_1992_table(sym.capitalize(), True).bound_coh_scatt_length().real
            except Exception:
                continue
            f.write("%s %.5f\n" % (sym, b / 10.0))
    with open(os.path.join(OUT, "sfac_anomalous.ref"), "w") as f:
        f.write("# generated by scripts/structure_factors/sfac_reference.py (%s)\n" % VERSION)
        f.write("# symbol f'(Cu) f''(Cu) f'(Mo) f''(Mo): sasaki.table(label).at_angstrom(1.54059, 0.70932)\n")
        for sym in ANOM:
            if sym in ("ze",):
                continue
            try:
                t = sasaki.table(sym.capitalize())
                if t.label() != sym.capitalize():
                    continue  # cctbx falls back on a shorter label (Po -> P): no entry
                cu = t.at_angstrom(1.54059)
                mo = t.at_angstrom(0.70932)
            except Exception:
                continue
            f.write("%s %.4f %.4f %.4f %.4f\n" % (sym, cu.fp(), cu.fdp(), mo.fp(), mo.fdp()))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for s in STRUCTURES:
        structure_reference(*s)
    table_references()
