#!/usr/bin/python3
"""Reference structure factors and peak positions of SrTiO3, written once as
a C++ table for the powder-pattern tests.

SrTiO3, a = 3.9 A, P m -3 m: Sr (1/2 1/2 1/2) B 0.44, Ti (0 0 0) B 0.34,
O (1/2 0 0) B 0.53, full occupancy of each site.
- cctbx direct summation, every unique reflection to d = 0.8 A:
  neutrons with the neutron_news_1992 lengths (fm, divided by 10 for
  10^-12 cm), X-rays with the it1992 form factors and f', f'' of the Cu
  K-alpha1 column of library/scattering/data/anomalous_dispersion.tsv (the
  column the library takes for lambda = 1.56 A).
- gemmi direct summation (X-rays without f', f'': its own it92 table) as a
  second peer of the form-factor part: |F| of the same reflections.
- pymatgen XRDCalculator(wavelength=1.56): the 2theta of every peak to 140
  degrees with its first hkl.
Output: tools/powder_pattern/tests/powder_srtio3_reference.inc
Run: /usr/bin/python3 scripts/powder_pattern/make_srtio3_references.py
"""
import cmath
import math
import os
import sys

import cctbx
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
import gemmi
import pymatgen.core
from pymatgen.analysis.diffraction.xrd import XRDCalculator

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITES = (("Sr", (0.5, 0.5, 0.5), 0.44), ("Ti", (0.0, 0.0, 0.0), 0.34), ("O", (0.5, 0.0, 0.0), 0.53))


def anomalous_cu():
    path = os.path.join(ROOT, "library", "scattering", "data", "anomalous_dispersion.tsv")
    out = {}
    with open(path) as fh:
        for line in fh:
            if line.startswith("#") or line.startswith("row"):
                continue
            f = line.rstrip("\n").split("\t")
            out[f[1].strip("_").capitalize()] = (float(f[4]), float(f[9]))
    return out


def cctbx_f(table, anomalous):
    sym = crystal.symmetry(unit_cell=(3.9, 3.9, 3.9, 90, 90, 90), space_group_symbol="P m -3 m")
    sc = flex.xray_scatterer()
    for elem, x, b in SITES:
        s = xray.scatterer(label=elem, site=x, u=b / (8 * math.pi ** 2), occupancy=1.0, scattering_type=elem)
        if anomalous:
            s.fp, s.fdp = anomalous[elem]
        sc.append(s)
    st = xray.structure(crystal_symmetry=sym, scatterers=sc)
    st.scattering_type_registry(table=table)
    # d_min below 1/(2 Smax) of the template (Smax = sin 75 deg / 1.56).
    mset = miller.build_set(crystal_symmetry=sym, anomalous_flag=False, d_min=0.8)
    fc = mset.structure_factors_from_scatterers(xray_structure=st, algorithm="direct").f_calc()
    return [(tuple(h), complex(v)) for h, v in zip(fc.indices(), fc.data())]


def gemmi_abs_f(hkls):
    cell = gemmi.UnitCell(3.9, 3.9, 3.9, 90, 90, 90)
    small = gemmi.SmallStructure()
    small.cell = cell
    # Every atom of the cell given in P 1, so that gemmi's sum does not rest
    # on its own symmetry expansion.
    small.spacegroup_hm = "P 1"
    cell_atoms = SITES[:2] + (("O", (0.0, 0.5, 0.0), 0.53), ("O", (0.0, 0.0, 0.5), 0.53)) + SITES[2:]
    for elem, x, b in cell_atoms:
        site = gemmi.SmallStructure.Site()
        site.label = elem
        site.element = gemmi.Element(elem)
        site.fract = gemmi.Fractional(*x)
        site.u_iso = b / (8 * math.pi ** 2)
        site.occ = 1.0
        small.add_site(site)
    small.setup_cell_images()
    calc = gemmi.StructureFactorCalculatorX(cell)
    return [abs(calc.calculate_sf_from_small_structure(small, list(h))) for h in hkls]


def pymatgen_peaks():
    lattice = pymatgen.core.Lattice.cubic(3.9)
    s = pymatgen.core.Structure.from_spacegroup("Pm-3m", lattice, ["Sr", "Ti", "O"],
                                                [[0.5, 0.5, 0.5], [0, 0, 0], [0.5, 0, 0]])
    pat = XRDCalculator(wavelength=1.56).get_pattern(s, two_theta_range=(0, 140))
    return [(tuple(int(v) for v in fam[0]["hkl"]), float(t)) for t, fam in zip(pat.x, pat.hkls)]


def main():
    neutron = cctbx_f("neutron", None)
    xr = cctbx_f("it1992", anomalous_cu())
    gem = gemmi_abs_f([h for h, _ in xr])
    peaks = pymatgen_peaks()
    out = os.path.join(ROOT, "tools", "powder_pattern", "tests", "powder_srtio3_reference.inc")
    lines = ["// SrTiO3 structure factors and peak positions from",
             "// scripts/powder_pattern/make_srtio3_references.py (cctbx %s, gemmi %s, pymatgen %s)."
             % (cctbx.__version__ if hasattr(cctbx, "__version__") else "2022.9", gemmi.__version__,
                pymatgen.core.__version__),
             "// BEGIN GENERATED",
             "// h, k, l, neutron |F| (1e-12 cm), phase (deg), X-ray |F|, phase (deg), gemmi X-ray |F| without f', f''.",
             "inline constexpr SrTiO3Reference kSrTiO3Reference[] = {"]
    for (h, fn), (h2, fx), g in zip(neutron, xr, gem):
        assert h == h2
        fn = fn / 10.0
        lines.append("    {{%d, %d, %d}, %r, %r, %r, %r, %r}," % (h[0], h[1], h[2], abs(fn),
                     math.degrees(cmath.phase(fn)), abs(fx), math.degrees(cmath.phase(fx)), g))
    lines.append("};")
    lines.append("// pymatgen XRDCalculator(wavelength=1.56): hkl and 2theta (deg).")
    lines.append("inline constexpr SrTiO3Peak kSrTiO3Peaks[] = {")
    for h, t in peaks:
        lines.append("    {{%d, %d, %d}, %r}," % (h[0], h[1], h[2], t))
    lines.append("};")
    lines.append("// END GENERATED")
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print("wrote", out, len(neutron), "reflections", len(peaks), "peaks")


if __name__ == "__main__":
    sys.exit(main())
