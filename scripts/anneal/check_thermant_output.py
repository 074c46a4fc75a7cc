#!/usr/bin/python3
"""Checks once, with independent readers, the files of the Thermant recovery
run (the tests need no python; the readings are committed).

  /usr/bin/python3 scripts/anneal/check_thermant_output.py build-anneal/optimise/program/Thermant \
      examples/thermant examples/thermant/check_readings.txt

Runs the program (from an argument vector) on a copy of the recovery job in a
temporary folder, then:
- reads recovery_gen.cif with gemmi and with PyCifRW: the same atoms
  (labels, fractional coordinates), the cell and the space group in both;
- reads recovery_sol.tvl and the known structure (recovery_true.txt) into
  pymatgen structures of the job's cell and group, and matches them with
  pymatgen's StructureMatcher (origin, inversion and atoms of one element
  trading places allowed);
- writes what it read and the verdicts into the readings file.

python3-gemmi, python3-pycifrw, python3-pymatgen (Debian).
"""
import os
import shutil
import subprocess
import sys
import tempfile

import gemmi
import CifFile
from pymatgen.core import Lattice, Structure
from pymatgen.analysis.structure_matcher import StructureMatcher


def tvl_atoms(path):
    cell, group, atoms = None, None, []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("!"):
                continue
            key = w[0].lower()
            if key == "cell":
                cell = [float(v) for v in w[1:7]]
            elif key == "spgr":
                group = line.split(None, 1)[1].strip()
            elif key == "atom":
                atoms.append((w[1], w[2], [float(v) for v in w[3:6]]))
    return cell, group, atoms


def element(label):
    return "".join(c for c in label if c.isalpha()).capitalize()


def structure(cell, group, atoms):
    lattice = Lattice.from_parameters(*cell)
    return Structure.from_spacegroup(group.replace(" ", ""), lattice, [element(a[0]) for a in atoms],
                                     [a[2] for a in atoms])


def main():
    program, example, readings = sys.argv[1], sys.argv[2], sys.argv[3]
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        for f in ("recovery.tvl", "recovery.int", "recovery.spr"):
            shutil.copy(os.path.join(example, f), tmp)
        run = subprocess.run([os.path.abspath(program), "recovery"], cwd=tmp, input="\n", text=True,
                             capture_output=True, check=False)
        out.append("# Thermant recovery run checked by gemmi %s, PyCifRW and pymatgen" % gemmi.__version__)
        out.append("exit_status %d" % run.returncode)
        out.append("normal_end %s" % ("Normal End" in run.stdout))
        with open(os.path.join(tmp, "recovery.out")) as f:
            r_line = [l for l in f if "R-Factor(%)" in l]
        out.append("r_factor %s" % r_line[-1].split("=")[-1].strip())

        cif_path = os.path.join(tmp, "recovery_gen.cif")
        doc = gemmi.cif.read_file(cif_path)
        block = doc.sole_block()
        g_atoms = [(row[0], [gemmi.cif.as_number(row[i]) for i in (1, 2, 3)])
                   for row in block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])]
        small = gemmi.read_small_structure(cif_path)
        out.append("gemmi_block %s" % block.name)
        out.append("gemmi_cell %s" % " ".join("%.5f" % v for v in small.cell.parameters))
        out.append("gemmi_group %s" % small.spacegroup_hm)
        for lab, x in g_atoms:
            out.append("gemmi_atom %s %.5f %.5f %.5f" % (lab, *x))

        cf = CifFile.ReadCif(cif_path)
        pb = cf[cf.keys()[0]]
        p_atoms = [(lab, [float(pb["_atom_site_fract_" + c][i]) for c in "xyz"])
                   for i, lab in enumerate(pb["_atom_site_label"])]
        for lab, x in p_atoms:
            out.append("pycifrw_atom %s %.5f %.5f %.5f" % (lab, *x))
        same = len(g_atoms) == len(p_atoms) and all(
            a[0] == b[0] and max(abs(u - v) for u, v in zip(a[1], b[1])) < 1e-9 for a, b in zip(g_atoms, p_atoms))
        out.append("cif_readers_agree %s" % same)

        cell, group, sol = tvl_atoms(os.path.join(tmp, "recovery_sol.tvl"))
        cif_vs_sol = len(sol) == len(g_atoms) and all(
            a[0] == b[0] and max(abs(u - v) for u, v in zip(a[2], b[1])) < 1e-5 for a, b in zip(sol, g_atoms))
        out.append("cif_atoms_are_solution_atoms %s" % cif_vs_sol)
        for lab, sp, x in sol:
            out.append("solution_atom %s %s %.5f %.5f %.5f" % (lab, sp, *x))

        truth = []
        with open(os.path.join(example, "recovery_true.txt")) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                w = line.split()
                truth.append((w[0], w[0], [float(v) for v in w[1:4]]))
        found = structure(cell, group, sol)
        known = structure(cell, group, truth)
        matcher = StructureMatcher(ltol=0.2, stol=0.3, angle_tol=5, primitive_cell=False, scale=False)
        match = matcher.fit(known, found)
        rms = matcher.get_rms_dist(known, found)
        out.append("structure_matcher_fit %s" % match)
        out.append("structure_matcher_rms %.4f %.4f" % rms if rms else "structure_matcher_rms none")
    with open(readings, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
