#!/usr/bin/python3
"""Checks the committed CIF structure-report fixtures of the results tests
with two independent CIF readers and records what they read back.

Every refine/results/tests/data/results/cif_report_*.cif must parse with
gemmi (cif.read_file) and with iotbx (cif.reader); for every phase block,
gemmi.make_small_structure_from_block and iotbx build_crystal_structures must
give back the cell, the operators (compared as sgtbx groups), the sites, the
occupancies and U of the job the test builds (the values below are those of
test_results_cif_report.cpp), to the written precision. Also prints the Ueq
of the monoclinic Fe atom by cctbx u_star_as_u_iso (the constant of the test).

Run once: /usr/bin/python3 scripts/results/cif_check_report.py
Every file is also read by PyCifRW (CifFile.ReadCif), which must list the
same blocks. Written with python3-gemmi 0.5.7, python3-cctbx 2022.9 and
python3-pycifrw 4.4.4 (Debian 12).
"""
import glob
import math
import os
import sys

import warnings

import gemmi
from cctbx import adptbx, sgtbx, uctbx
from iotbx import cif

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "refine", "results", "tests", "data", "results")
if len(sys.argv) > 1:
    DATA = sys.argv[1]

TWO_PI2 = 2.0 * math.pi ** 2

MONO = {
    "cell": (5.1, 6.2, 7.3, 90.0, 110.0, 90.0),
    "hall": "-P 2ybc",
    "sites": {"Fe1": (0.1012, 0.2034, 0.3056, 1.0), "O1": (-0.1234, 0.25, 0.4321, 1.0),
              "O2": (0.0, 0.0, 0.0, 1.0), "O1q": (0.3, 0.35, 0.4, 1.0)},
    "uiso": {"O1": 0.7895684 / (8 * math.pi ** 2), "O2": 0.5 / (8 * math.pi ** 2), "O1q": 1.0 / (8 * math.pi ** 2)},
    "beta": {"Fe1": (0.0081, 0.0052, 0.0043, 0.0004, 0.0021, -0.0003)},
}
NT = {
    "cell": (5.2, 6.1, 7.0, 90.0, 100.0, 90.0),
    "hall": "-P 2ybc",
    "sites": {"Fe5": (0.11, 0.22, 0.33, 1.0), "Fe7": (0.41, 0.22, 0.33, 1.0)},
    # Fe5 (N_t 5) is "Uani" with its Ueq but has no anisotropic row: gemmi
    # reads the Ueq; Fe7 (N_t 7) has "?" and no U at all.
    "uiso": {},
    "ueq_only": {"Fe5": (0.004, 0.004, 0.004, 0.0, 0.0, 0.0)},
    "beta": {},
}
HEX = {
    "cell": (3.21, 3.21, 5.21, 90.0, 90.0, 120.0),
    "hall": "-P 6c 2c",
    "sites": {"Mg": (1 / 3, 2 / 3, 0.25, 1.0)},
    "uiso": {"Mg": 0.6 / (8 * math.pi ** 2)},
    "beta": {},
}
EXPECTED = {
    "monoclinic_xray_tube": [MONO], "two_phases_one_name": [MONO, NT], "hexagonal_neutron": [HEX],
    "synchrotron": [MONO], "time_of_flight": [HEX], "crystal_form": [MONO], "electrons": [MONO],
    "no_phases": [], "second_pattern": [MONO],
}


def u_cif_from_beta(cell, beta):
    uc = uctbx.unit_cell(cell)
    u_star = adptbx.beta_as_u_star(tuple(beta))
    return uc, u_star, adptbx.u_star_as_u_cif(uc, u_star)


def close(a, b, tol):
    return abs(a - b) <= tol


def pycifrw_blocks(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import CifFile
        return [k for k in CifFile.ReadCif(path).keys()]


def check(path, expected):
    doc = gemmi.cif.read_file(path)
    assert [b.name.lower() for b in doc] == pycifrw_blocks(path), path
    blocks = [b for b in doc if b.name != "global"]
    assert len(blocks) == len(expected), (path, len(blocks))
    ios = cif.reader(file_path=path).build_crystal_structures()
    assert len(ios) == len(expected), (path, list(ios.keys()))
    out = []
    for b, exp in zip(blocks, expected):
        ss = gemmi.make_small_structure_from_block(b)
        c = ss.cell
        for got, want in zip((c.a, c.b, c.c, c.alpha, c.beta, c.gamma), exp["cell"]):
            assert close(got, want, 2e-3), (path, b.name, got, want)
        xs = ios[b.name]
        g_ref = sgtbx.space_group(exp["hall"])
        assert xs.space_group() == g_ref, (path, b.name)
        ops = [str(o) for o in b.find_loop("_symmetry_equiv_pos_as_xyz")]
        g_ops = sgtbx.space_group()
        for o in ops:
            g_ops.expand_smx(sgtbx.rt_mx(o.strip("'")))
        assert g_ops == g_ref and g_ops.order_z() == len(ops), (path, b.name)
        sites = {s.label: s for s in ss.sites}
        for lab, (x, y, z, occ) in exp["sites"].items():
            s = sites[lab]
            for got, want in zip((s.fract.x, s.fract.y, s.fract.z, s.occ), (x, y, z, occ)):
                assert close(got, want, 1.5e-4), (path, b.name, lab, got, want)
        scat = {s.label: s for s in xs.scatterers()}
        for lab, (x, y, z, occ) in exp["sites"].items():
            s = scat[lab]
            for got, want in zip(tuple(s.site) + (s.occupancy,), (x, y, z, occ)):
                assert close(got, want, 1.5e-4), (path, b.name, lab, got, want)
        for lab, u in exp["uiso"].items():
            assert close(sites[lab].u_iso, u, 6e-6), (path, lab, sites[lab].u_iso, u)
            assert close(scat[lab].u_iso, u, 6e-6), (path, lab, scat[lab].u_iso, u)
        for lab, beta in exp["beta"].items():
            uc, u_star, u_cif = u_cif_from_beta(exp["cell"], beta)
            got = scat[lab].u_star
            got_cif = adptbx.u_star_as_u_cif(uc, got)
            for g, w in zip(got_cif, u_cif):
                assert close(g, w, 6e-5), (path, lab, got_cif, u_cif)
            assert close(sites[lab].u_iso, adptbx.u_star_as_u_iso(uc, u_star), 6e-6), (path, lab)
        for lab, beta in exp.get("ueq_only", {}).items():
            uc, u_star, _ = u_cif_from_beta(exp["cell"], beta)
            assert close(sites[lab].u_iso, adptbx.u_star_as_u_iso(uc, u_star), 6e-6), (path, lab)
        out.append("%s %s cell ok, %d operators ok, %d sites ok" % (os.path.basename(path), b.name,
                                                                   len(ops), len(exp["sites"])))
    return out


def main():
    lines = []
    for name, exp in EXPECTED.items():
        path = os.path.join(DATA, "cif_report_%s.cif" % name)
        lines += check(path, exp) or ["%s global block only" % os.path.basename(path)]
    uc, u_star, _ = u_cif_from_beta(MONO["cell"], MONO["beta"]["Fe1"])
    lines.append("Ueq(Fe1, monoclinic, cctbx u_star_as_u_iso) = %.9f" % adptbx.u_star_as_u_iso(uc, u_star))
    lines.append("trace/3 = %.9f" % (sum(adptbx.u_star_as_u_cif(uc, u_star)[:3]) / 3.0))
    for l in lines:
        print(l)
    left = [p for p in glob.glob(os.path.join(DATA, "cif_report_*.cif"))
            if os.path.basename(p)[11:-4] not in EXPECTED]
    assert not left, left


if __name__ == "__main__":
    main()
