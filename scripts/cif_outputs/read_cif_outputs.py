#!/usr/bin/python3
"""The CIF outputs of two refinement jobs as outside programs read them.

Runs the console program zt2k (from the build folder given) on the two jobs
of refine/results/tests/data/results/peer_jobs/, each in a temporary folder
with its pattern from examples/:

  cif_corundum  the shipped corundum example (Cu Ka1/Ka2 X-rays) with the CIF
                outputs and the geometry listing switched on: structure
                report, powder-profile CIF, geometry CIF;
  cif_magnetic  the shipped lead sulphate example (Pb occupancy 0.45, that is
                0.9 of its site) with a magnetic phase (Mn2+ form factor,
                k = (1/2 0 1/2), refined moment): structure report, profile
                CIF and magnetic CIF.

Every file is read with gemmi (gemmi.cif and its small-structure builder),
PyCifRW (the raw item texts) and cctbx (iotbx.cif: the strict parser's error
count, build_crystal_structures, the crystal-symmetry builder; distances of
the geometry rows computed from the structure report's atoms). The readings
go to refine/results/tests/data/results/cif_peer_readings.tsv, one line per
item: file, block, item, row label, the text PyCifRW reads, gemmi's value
and cctbx's value ("-" where a reader gives none). The C++ test
(refine/results/tests/test_results_cif_peers.cpp) runs the same jobs, checks
that the written texts are still the ones read here and compares every
reading with the job's listing.

Usage: scripts/cif_outputs/read_cif_outputs.py <build-dir>
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

warnings.filterwarnings("ignore")

import CifFile  # PyCifRW
import gemmi
import iotbx.cif
from cctbx import adptbx, sgtbx
from cctbx.eltbx import xray_scattering
from iotbx.cif import builders

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "refine", "results", "tests", "data", "results")
JOBS = {
    "cif_corundum": "examples/xray_hexagonal/xray_hexagonal.dat",
    "cif_magnetic": "examples/neutron_orthorhombic/neutron_orthorhombic.dat",
}
ESD = re.compile(r"^(-?[0-9]*\.?[0-9]*)(\(([0-9]+)\))?$")


def number_of(text):
    """The value of a value(esd) text, or nan when it is not one."""
    m = ESD.match(text)
    return float(m.group(1)) if m and m.group(1) not in ("", "-", ".") else math.nan


def g(x):
    if isinstance(x, str):
        return x
    if x is None or (isinstance(x, float) and math.isnan(x)):
        return "nan"
    return "%.8g" % x


class Readings:
    def __init__(self):
        self.rows = []

    def add(self, file, block, item, label, text, gemmi_value, cctbx_value):
        self.rows.append((file, block, item, label, text, g(gemmi_value), g(cctbx_value)))

    def write(self, path):
        with open(path, "w") as out:
            out.write("# CIF outputs of the jobs in peer_jobs/ as read by gemmi, PyCifRW and cctbx\n")
            out.write("# (scripts/cif_outputs/read_cif_outputs.py); text = PyCifRW's item text.\n")
            out.write("# file\tblock\titem\tlabel\ttext\tgemmi\tcctbx\n")
            for r in self.rows:
                out.write("\t".join(r) + "\n")


def run_job(zt2k, name, work):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(os.path.join(DATA, "peer_jobs", name + ".vmf"), folder)
    shutil.copy(os.path.join(ROOT, JOBS[name]), folder)
    subprocess.run([zt2k, name], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return folder


def strict_errors(path):
    return iotbx.cif.reader(file_path=path, strict=True).error_count()


def structure_report(rd, path, name):
    cf = CifFile.ReadCif(path)
    doc = gemmi.cif.read(path)
    rd.add(name, "-", "cctbx_errors", "-", "-", "-", float(strict_errors(path)))
    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    for block in doc:
        if block.name == "global":
            continue
        pb = cf[block.name]
        ss = gemmi.make_small_structure_from_block(block)
        xs = structures[block.name]
        uc = xs.unit_cell()
        for i, item in enumerate(("_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                                  "_cell_angle_beta", "_cell_angle_gamma")):
            gv = [ss.cell.a, ss.cell.b, ss.cell.c, ss.cell.alpha, ss.cell.beta, ss.cell.gamma][i]
            rd.add(name, block.name, item, "-", pb[item], gv, uc.parameters()[i])
        rd.add(name, block.name, "_symmetry_space_group_name_H-M", "-", pb["_symmetry_space_group_name_H-M"],
               ss.spacegroup_hm, str(xs.space_group_info()).replace(" ", "_"))
        rd.add(name, block.name, "group_order", "-", "-", float(len(block.find_loop("_symmetry_equiv_pos_as_xyz"))),
               float(xs.space_group().order_z()))
        labels = list(pb["_atom_site_label"])
        scat = {s.label: s for s in xs.scatterers()}
        sites = {s.label: s for s in ss.sites}
        table = xs.site_symmetry_table()
        mult = {c.label: table.get(i).multiplicity() for i, c in enumerate(xs.scatterers())}
        for r, lab in enumerate(labels):
            s, c = sites[lab], scat[lab]
            rd.add(name, block.name, "_atom_site_type_symbol", lab, pb["_atom_site_type_symbol"][r],
                   s.element.name + ("%+d" % s.charge if s.charge else ""), c.scattering_type)
            for k, item in enumerate(("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z")):
                rd.add(name, block.name, item, lab, pb[item][r], number_of_gemmi(block, item, r), c.site[k])
            rd.add(name, block.name, "_atom_site_occupancy", lab, pb["_atom_site_occupancy"][r], s.occ, c.occupancy)
            rd.add(name, block.name, "_atom_site_U_iso_or_equiv", lab, pb["_atom_site_U_iso_or_equiv"][r],
                   number_of_gemmi(block, "_atom_site_U_iso_or_equiv", r), c.u_iso_or_equiv(uc))
            rd.add(name, block.name, "multiplicity", lab, "-", "-", float(mult[lab]))
        if "_atom_site_aniso_label" in pb:
            for r, lab in enumerate(pb["_atom_site_aniso_label"]):
                s, c = sites[lab], scat[lab]
                ucif = adptbx.u_star_as_u_cif(uc, c.u_star)
                gv = [s.aniso.u11, s.aniso.u22, s.aniso.u33, s.aniso.u12, s.aniso.u13, s.aniso.u23]
                for k, ij in enumerate(("11", "22", "33", "12", "13", "23")):
                    item = "_atom_site_aniso_U_" + ij
                    rd.add(name, block.name, item, lab, pb[item][r], gv[k], ucif[k])
        agreement(rd, name, block, pb)


def number_of_gemmi(block, item, row):
    return gemmi.cif.as_number(block.find_values(item)[row])


def agreement(rd, name, block, pb):
    for item in ("_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected",
                 "_pd_proc_ls_prof_cR_factor", "_pd_proc_ls_prof_cwR_factor", "_pd_proc_ls_prof_cwR_expected",
                 "_refine_ls_R_I_factor"):
        if item in pb:
            model = iotbx.cif.reader(input_string="data_x\n%s %s\n" % (item, pb[item])).model()
            rd.add(name, block.name, item, "-", pb[item], gemmi.cif.as_number(block.find_value(item)),
                   float(model["x"][item]))


def profile_cif(rd, path, name):
    cf = CifFile.ReadCif(path)
    doc = gemmi.cif.read(path)
    rd.add(name, "-", "cctbx_errors", "-", "-", "-", float(strict_errors(path)))
    model = iotbx.cif.reader(file_path=path).model()
    for block in doc:
        pb = cf[block.name]
        agreement(rd, name, block, pb)
        h, k, l, ph = (pb[t] for t in ("_refln_index_h", "_refln_index_k", "_refln_index_l", "_pd_refln_phase_id"))
        keys = list(zip(h, k, l, ph))
        fobs = [gemmi.cif.as_number(v) for v in block.find_values("_refln_F_squared_meas")]
        cb = model[block.name]
        rd.add(name, block.name, "reflections", "-", str(len(keys)), float(len(block.find_values("_refln_index_h"))),
               float(len(cb["_refln_index_h"])))
        rd.add(name, block.name, "distinct_reflections", "-", str(len(set(keys))), "-", "-")
        rd.add(name, block.name, "reflections_without_observed", "-", str(sum(1 for f in fobs if f == 0.0)),
               "-", "-")
        rd.add(name, block.name, "points", "-", pb["_pd_proc_number_of_points"],
               float(len(block.find_values("_pd_proc_point_id"))), float(len(cb["_pd_proc_point_id"])))


def magnetic_cif(rd, path, name):
    cf = CifFile.ReadCif(path)
    doc = gemmi.cif.read(path)
    block = doc.sole_block()
    pb = cf[block.name]
    rd.add(name, "-", "cctbx_errors", "-", "-", "-", float(strict_errors(path)))
    ss = gemmi.make_small_structure_from_block(block)
    cb = iotbx.cif.reader(file_path=path).model()[block.name]
    uc = builders.crystal_symmetry_builder(cb).crystal_symmetry.unit_cell()
    for i, item in enumerate(("_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                              "_cell_angle_beta", "_cell_angle_gamma")):
        gv = [ss.cell.a, ss.cell.b, ss.cell.c, ss.cell.alpha, ss.cell.beta, ss.cell.gamma][i]
        rd.add(name, block.name, item, "-", pb[item], gv, uc.parameters()[i])
    sites = {s.label: s for s in ss.sites}
    for r, lab in enumerate(pb["_atom_site_label"]):
        s = sites[lab]
        typ = pb["_atom_site_type_symbol"][r]
        try:
            known = xray_scattering.get_standard_label(typ)
        except Exception:
            known = "unknown"
        rd.add(name, block.name, "_atom_site_type_symbol", lab, typ,
               s.element.name + ("%+d" % s.charge if s.charge else ""), known)
        for k, item in enumerate(("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z")):
            rd.add(name, block.name, item, lab, pb[item][r], s.fract[k], float(cb[item][r]))
        rd.add(name, block.name, "_atom_site_occupancy", lab, pb["_atom_site_occupancy"][r], s.occ,
               number_of(cb["_atom_site_occupancy"][r]))
    for r, lab in enumerate(pb["_atom_site_moment_label"]):
        for axis in "xyz":
            item = "_atom_site_moment_crystalaxis_" + axis
            rd.add(name, block.name, item, lab, pb[item][r], number_of_gemmi(block, item, r),
                   number_of(cb[item][r]))


def geometry_cif(rd, path, structure_path, structure_block, name):
    cf = CifFile.ReadCif(path)
    doc = gemmi.cif.read(path)
    block = doc.sole_block()
    pb = cf[block.name]
    rd.add(name, "-", "cctbx_errors", "-", "-", "-", float(strict_errors(path)))
    ops = [sgtbx.rt_mx(s) for s in pb["_symmetry_equiv_pos_as_xyz"]]
    xs = iotbx.cif.reader(file_path=structure_path).build_crystal_structures()[structure_block]
    uc = xs.unit_cell()
    sites = {s.label: s.site for s in xs.scatterers()}
    seen = {}

    def image(label, code):
        n, t = code.split("_")
        op = ops[int(n) - 1]
        shift = [int(c) - 5 for c in t]
        x = op * sites[label]
        return [x[i] + shift[i] for i in range(3)]

    for r, (a, b, text, code) in enumerate(zip(pb["_geom_bond_atom_site_label_1"],
                                               pb["_geom_bond_atom_site_label_2"],
                                               pb["_geom_bond_distance"], pb["_geom_bond_site_symmetry_2"])):
        label = "%s-%s_%s" % (a, b, code)
        seen[label] = seen.get(label, 0) + 1
        if seen[label] > 1:
            label += "_%d" % seen[label]
        d = uc.distance(sites[a], image(b, code))
        rd.add(name, block.name, "_geom_bond_distance", label, text, number_of_gemmi(block, "_geom_bond_distance", r), d)
    seen = {}
    for r, (a, b, c, text, c1, c3) in enumerate(zip(
            pb["_geom_angle_atom_site_label_1"], pb["_geom_angle_atom_site_label_2"],
            pb["_geom_angle_atom_site_label_3"], pb["_geom_angle"], pb["_geom_angle_site_symmetry_1"],
            pb["_geom_angle_site_symmetry_3"])):
        label = "%s-%s-%s_%s_%s" % (a, b, c, c1, c3)
        seen[label] = seen.get(label, 0) + 1
        if seen[label] > 1:
            label += "_%d" % seen[label]
        angle = uc.angle(image(a, c1), sites[b], image(c, c3))
        rd.add(name, block.name, "_geom_angle", label, text, number_of_gemmi(block, "_geom_angle", r), angle)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    zt2k = os.path.join(os.path.abspath(sys.argv[1]), "refine", "console", "zt2k")
    rd = Readings()
    with tempfile.TemporaryDirectory() as work:
        c = run_job(zt2k, "cif_corundum", work)
        structure_report(rd, os.path.join(c, "cif_corundum.cif"), "cif_corundum.cif")
        profile_cif(rd, os.path.join(c, "xray_hexagonal_prof.cif"), "xray_hexagonal_prof.cif")
        geometry_cif(rd, os.path.join(c, "cif_corundum_1_dis.cif"), os.path.join(c, "cif_corundum.cif"),
                     "Corundum_Al2O3", "cif_corundum_1_dis.cif")
        m = run_job(zt2k, "cif_magnetic", work)
        structure_report(rd, os.path.join(m, "cif_magnetic.cif"), "cif_magnetic.cif")
        profile_cif(rd, os.path.join(m, "neutron_orthorhombic_prof.cif"), "neutron_orthorhombic_prof.cif")
        magnetic_cif(rd, os.path.join(m, "cif_magnetic2.mcif"), "cif_magnetic2.mcif")
    rd.write(os.path.join(DATA, "cif_peer_readings.tsv"))


if __name__ == "__main__":
    main()
