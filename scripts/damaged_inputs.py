#!/usr/bin/env python3
"""Runs the console programs on damaged copies of their example inputs.

Each case copies one job's inputs into a folder of its own under the
temporary folder, damages one input in one of the ways a file gets damaged
(cut short at a byte or at a line, a line deleted, doubled, swapped,
repeated thousands of times or made tens of thousands of bytes long, numbers
replaced by extreme values or by text that is not a number, one character
replaced), runs the program there and fails when the program crashes, stops
on a signal, prints a sanitizer report, or runs past the time limit. A
refusal of the damaged input (any exit status below 128) is what the case
expects; its message is not judged here.

The damage of a case follows from its seed alone, so that a failing case can
be run again by itself (--job, --seeds). Each failing case's folder is kept
under <build>/damaged-inputs/ with a REPORT file beside the inputs.

Usage: scripts/damaged_inputs.py <build-dir> [--seeds FIRST:COUNT] [--jobs N]
                                 [--job NAME]... [--timeout SECONDS] [--intact]
--intact also runs each job on its inputs as they are, and fails it unless it
ends with status 0.
The build is best the sanitizer build (scripts/sanitize_build.sh), run with
UBSAN_OPTIONS=halt_on_error=1 so that undefined behaviour ends the program.
"""
import argparse
import concurrent.futures
import gzip
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONSOLE = "refine/console/tests/data/console"
CONTROL = "refine/control/tests/data/control"

# A density-map job over the centric reflections of the map tests.
FOURIER_JOB = (
    "title Centric test map\ncell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\natom Fe1 0.13 0.21 0.08\n"
    "atom O1 0.36 0.07 0.27\natom O2 0.31 0.41 0.12\nfour fobs\nfile fou\nfile bin\nscan 4\nlist dist\nend\n")
# Maps of other kinds over the synthesis tests' reflection files: A and B
# terms in a hexagonal group, Fcal on an uneven rhombohedral grid, and a
# cubic group of 192 operators.
FOURIER_MAPS = {
    "fourier_aabb": ("hex_p61_aabb", "6.3 6.3 9.1 90 90 120", "P 61", "four aabb\nform h k l a b\nf000 55 1.5\n"),
    "fourier_rhomb": ("rhomb_r3_fcal", "8.1 8.1 9.7 90 90 120", "R -3", "four fcal\ngrid 16 32 64\n"),
    "fourier_fd3m": ("cubic_fd3m_fobs", "9.1 9.1 9.1 90 90 90", "F d -3 m", "four fobs\n"),
}
# The hexagonal satellites of the search tests with a small grid of its own,
# so that a damaged K_COMMENSURATE line leaves a short search.
with open(os.path.join(ROOT, "tools/propagation_vectors/tests/data/propagation_vectors/hexagonal.sat")) as _f:
    PROPAMON_JOB = _f.read().replace("K_COMMENSURATE\n", "K_COMMENSURATE\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 10 10 10\n")
# The annealing example with a short schedule (three temperatures of twelve
# cycles), so that a damaged observation list leaves a short run.
with open(os.path.join(ROOT, "examples/thermant/recovery.tvl")) as _f:
    THERMANT_JOB = _f.read().replace("TEMPARM 5.0 0.85 40", "TEMPARM 5.0 0.85 3").replace(
        "ALGOR_T 0 1 80 10 0.01", "ALGOR_T 0 1 12 4 0.01")
# Two more annealing jobs over the cost tests' structures: forsterite by
# bond valences, their Coulomb term, anti-bump distances and distance and
# angle restraints, three configurations at once with a local optimisation;
# and ten atoms of a cubic cell against grouped neutron intensities with a
# distance restraint, an occupancy and a displacement varied.
COST = "optimise/cost/tests/data/cost"
with open(os.path.join(ROOT, COST, "forsterite.tvl")) as _f:
    THERMANT_BOND_VALENCE = _f.read() + (
        "OPTI bond-valence 1.0 bvs_coulomb 0.2 anti_bump 0.5 dis-restr 0.5 ang-restr 0.3\nDMAX 3.0\n"
        "DAMIN Si O 1.4 6\nDAMIN Mg O 1.8 8\nDAMIN O O 2.4 8\nDFIX 1.63 0.02 Si1 O1\nDFIX 1.63 0.02 Si1 O2\n"
        "DANG 109.5 2.0 O1 Si1 O2\nVARY xyz Si1 0.0 1.0 0.05 1\nVARY xyz O1 0.0 1.0 0.05 1\n"
        "VARY xyz O3 0.0 1.0 0.05 1\nFIX Y_O1\nLOCAL_OPT\nSIM_ANN\nCOSTNAM Bond valence and geometry\n"
        "TEMPARM 3.0 0.85 3\nALGOR_T 0 3 12 4 0.01\nSEEDVAL 77\nTHRESHOLD 0.1\n")
with open(os.path.join(ROOT, COST, "sf_neutron.tvl")) as _f:
    THERMANT_GROUPS = _f.read() + (
        "OPTI fofc-powder 1.0 dis-restr 0.3\nRADI NEUTRONS\nWAVE 1.54059\nHKL-OBS obs.hkl\n"
        "DFIX 2.0 0.05 Fe1 O3\nVARY xyz Fe1 0.0 1.0 0.05 1\nVARY xyz O3 0.0 1.0 0.05 1\n"
        "VARY Occ_Fe7 0.5 1.0 0.05 0\nVARY B_O4 0.1 2.0 0.1 0\nSIM_ANN\nCOSTNAM Grouped intensities\n"
        "TEMPARM 2.0 0.9 3\nALGOR_T 0 1 15 4 0.01\nSEEDVAL 5\nINITCON GIVEN\n")
# The stacking-fault program's fit of two transition probabilities and a
# stacking vector's z to a simulated powder pattern, by Levenberg-Marquardt
# (the run tests' fit job with its placeholders filled).
LAMINEX_RUN = "laminex/driver/tests/data/laminex_run"
with open(os.path.join(ROOT, LAMINEX_RUN, "fit.flts")) as _f:
    LAMINEX_FIT = _f.read()
for _key, _value in (("@A11", "0.600000"), ("@A12", "0.400000"), ("@TZ", "0.490000"), ("@C11", "11.0"),
                     ("@C12", "-11.0"), ("@CZ", "21.0"),
                     ("@MODE", "LMA\nCORRMAX 50\nMAXFUN 15\nTOL 0.0001\nNPRINT 0\nREPLACE_FILES\nEXPERIMENTAL\n"
                               "FILE obs.xys 1.8 31.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n45.0\n41.0\n")):
    LAMINEX_FIT = LAMINEX_FIT.replace(_key, _value)
RETRIEVAL = "reduction/retrieval/tests/data/retrieval"
# A retrieval job as an instruction file.
HARVOLIN_COMMANDS = "-ins kp4 -num 55001 -dir . -xmin 10 -xmax 100 -zer \"-0.05\"\n"
# The dimensions file as the tool bar writes it.
DIMENSIONS = ("MaxPOINT  = 50000     ! Maximum number of data points per pattern\n"
              "MaxREFLX  = 20000     ! Maximum number of reflections\n"
              "MaxPARAM  =   300     ! Maximum number of free parameters\n"
              "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n"
              "shorten   =  0.7      ! Control the size of the window corresponding to the wzt2k program\n")
# A data-reduction job over the merge references of the reduction tests.
SIFTONA_JOB = "TITLE c2c merge\nINPFIL data.hkl\nOUTFIL res\ncell 12 8 10 90 110 90\nWAVE 0.7\nSPGR C 1 2/c 1\n"
# Two more: R -3 with statistics and a twin law of one matrix with its
# domains listed, and P 21/c transformed and scaled, without Friedel's law,
# under a law of two domains with a UB matrix.
SIFTONA_TWIN_JOBS = {
    "siftona_r3_twin": ("merge_r3", "TITLE r3 twinned merge\nINPFIL data.hkl\nOUTFIL res\ncell 10 10 15 90 90 120\n"
                        "WAVE 0.7\nSPGR R -3\nSTATI\nTWIN \nTWIN_nam obverse-reverse\nTWIN_typ 1\n"
                        "TWIN_mat -1 0 0 0 -1 0 0 0 1\nTWIN_end\nDOMAI\n"),
    "siftona_p21c_twin": ("merge_p21c", "TITLE p21c transformed\nINPFIL data.hkl\nOUTFIL res\ncell 7 9 11 90 105 90\n"
                          "WAVE 0.7\nSPGR P 1 21/c 1\nTRANS 1 0 0 0 1 0 0 0 1\nSCALE 0.5\nNFRDL\nEPSIL 0.02\nWARN 5\n"
                          "TWIN \nTWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat -1 0 0 0 1 0 1 0 -1\n"
                          "TWIN_ubm 0.12 0.03 -0.02 -0.04 0.15 0.01 0.02 -0.01 0.11\nTWIN_end\n"),
}
# The calculator's dialogue: the reflection screens of its tests, the space
# groups' screens one after another, every geometry entry, the elements'
# lookups, and the atomistics menu on the perovskite structure.
CALCULATOR = "tools/calculator/tests/data/calculator"
CRISTARNO_REFLECTIONS = ("2\n1\nP -1\n\n1 2 3\n\n\n2\nP 21/c\n1 2 3 30\n\n0 0 0 0\n3\nP 21/c\n0 1 0\n\n0 0 0\n"
                         "4\nP -1\n1 2 3 30\n\n0 0 0 0\n6\nP 1\n1 0 0\n\n0 0 0\n"
                         "5\nP 21/c\n5.1 6.2 7.3 90 103 90\n0 0.15\nunique.hkl\n0 0\n0\n0\n\n")
CRISTARNO_GROUPS = ("1\n1\nP 21/c\n\n\n2\n225\nf\n6\nR -3 m\n\n\n4\ny\n62\n\n8\n14\n\n\n\n\n\n"
                    "10\nP 4/m m m\n1 1 0\n-1 1 0\n0 0 1\n0 0.5 0\n\n\n5\n2\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n14\n\n\n0\n\n")
CRISTARNO_GEOMETRY = ("5\n1\n1\nC\n4 4 4 90 90 90\n\n0\n2\n1 0 0\n0 1 0\n\n\n3\n1 0 0\n1 1 0\n\n\n"
                      "4\n1 0 0\n1 1 1\n\n\n5\n0 0 1\n0 0 1\n\n\n6\n1 1 0\n\n\n7\n1 1 0\n\n\n8\n2a+b,c,-b\n\n\n"
                      "9\n0 0 1\n1\n90\n1\n3\n\n\n10\n0 0 1\n90\n90\n90\n4.5\n1\n\n\n11\n1 0 0\n0 0 1\n0 180\n2\n\n\n"
                      "12\n0 0 90\n0 0 1\n1 0 0\n\n\n0\n\n")
CRISTARNO_ELEMENTS = "4\n1\nFe\n\n26\n\nXx\n\n\n0\n0\n\n"
CRISTARNO_ATOMISTICS = "3\n2\nperovskite.tvl\n\n3\n\n\n\n1\nF m -3 m\n0 0 0\n\n\n\n4\n\n0\n0\n\n"
# The magnetic space groups looked up by each key, on the whole database.
with gzip.open(os.path.join(ROOT, "tools/magnetic_groups/tests/data/magnetic_groups/magnetic_data.txt.gz"), "rt") as _f:
    MAGNETIC_DATABASE = _f.read()
ODDIRA_ANSWERS = ("1\n1\n626\n\n\n5\n45.237\n\n\n4\nP11'\n\n\n3\n55.4.444\n\n\n"
                  "5\n47.249\nb,c,a\nd\n\n0\n")
# A single-crystal retrieval that builds its intensity volume from answers.
HARVOLIN_VOLUME = "-1 -1 -1\n1 1 1\n4 4 4\n\n"


def tof_pattern():
    """The time-of-flight pattern of the two-pattern refinement tests: a flat
    background with one peak, 3801 channels from 1000 to 20000 in steps of 5."""
    rows, values = ["  1000.0  5.0  20000.0  TOF pattern of the two-jobs fixture"], []
    for i in range(3801):
        d = (1000.0 + 5.0 * i - 8000.0) / 30.0
        values.append("%9.1f" % (100.0 + 50.0 * math.exp(-d * d)))
        if i % 10 == 9 or i == 3800:
            rows.append("".join(values))
            values = []
    return "\n".join(rows) + "\n"


def density_map(nx, ny, nz):
    """A raw map (little-endian 32-bit reals, first index fastest): two peaks,
    one of them negative, over a small ripple."""
    out = bytearray()
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                x, y, z = i / nx, j / ny, k / nz
                r1 = (x - 0.25) ** 2 + (y - 0.3) ** 2 + (z - 0.2) ** 2
                r2 = (x - 0.7) ** 2 + (y - 0.6) ** 2 + (z - 0.75) ** 2
                v = 9.0 * math.exp(-r1 / 0.01) - 4.0 * math.exp(-r2 / 0.02) + 0.3 * math.cos(2 * math.pi * (x + y))
                out += struct.pack("<f", v)
    return bytes(out)


# The density-map harness's arguments, one to a line, so that they are
# damaged as a file is.
MAP_TOOL_ARGS = ("map.raw\n12\n10\n8\n--group\nP 1 21/c 1\n--cell\n7.1\n8.3\n7.7\n90\n104.5\n90\n"
                 "--peaks\n12\n--level\n2.5\n--sigma\n1.5\n--sigma\n-1\n--triangles\n")


def refinement(name, vmf, data, extra=(), data_name=None, intact_status=0):
    code = os.path.splitext(os.path.basename(vmf))[0]
    return {"name": name, "program": "refine/console/zt2k", "args": [code],
            "inputs": [(vmf, None), (data, data_name)] + list(extra), "intact_status": intact_status}


# name, program (in the build), its arguments, its inputs (source in the tree,
# or None with the text or bytes, and the name in the run folder), and where
# a job has them the input given as standard input ("stdin"), the input that
# holds the arguments after the given ones, one to a line ("args_file"), and
# the environment it needs ("env", {folder} standing for the run folder);
# for a job made to fail, the status it ends with as it is ("intact_status",
# 0 when not given); and for a job whose time grows with its lines (each a
# piece of work of its own), the times a line is repeated ("repeats").
JOBS = [
    refinement("far_start", "examples/far_start/far_start.vmf", "examples/far_start/far_start.dat"),
    refinement("neutron_orthorhombic", "examples/neutron_orthorhombic/neutron_orthorhombic.vmf",
               "examples/neutron_orthorhombic/neutron_orthorhombic.dat"),
    refinement("two_phases", "examples/two_phases/two_phases.vmf", "examples/two_phases/two_phases.dat"),
    refinement("two_stage", "examples/two_stage/two_stage_all.vmf", "examples/two_stage/two_stage.dat"),
    refinement("xray_hexagonal", "examples/xray_hexagonal/xray_hexagonal.vmf",
               "examples/xray_hexagonal/xray_hexagonal.dat"),
    refinement("magnetic_phases", CONTROL + "/magnetic_phases.vmf", "scripts/refine/magnetic_phases.dat"),
    refinement("flipping_simulation", CONSOLE + "/flipping_simulation.vmf", CONSOLE + "/flipping_simulation.int"),
    refinement("recovery_crystal", CONSOLE + "/recovery_crystal.vmf", CONSOLE + "/recovery_crystal.int"),
    refinement("recovery_rigid_restraints", CONSOLE + "/recovery_rigid_restraints.vmf",
               CONSOLE + "/recovery_rigid_restraints.dat"),
    refinement("recovery_rigid_tls", CONSOLE + "/recovery_rigid_tls.vmf", CONSOLE + "/recovery_rigid_tls.dat"),
    refinement("recovery_rigid_zmatrix", CONSOLE + "/recovery_rigid_zmatrix.vmf",
               CONSOLE + "/recovery_rigid_zmatrix.dat"),
    refinement("recovery_tof", CONSOLE + "/recovery_tof.vmf", CONSOLE + "/recovery_tof.dat"),
    refinement("recovery_xray", CONSOLE + "/recovery_xray.vmf", CONSOLE + "/recovery_xray.dat"),
    refinement("recovery_xray_joint", CONSOLE + "/recovery_xray_joint.vmf", CONSOLE + "/recovery_xray.dat",
               [(CONSOLE + "/recovery_xray.dat", "recovery_xray_twin.dat")]),
    refinement("recovery_fractions", CONSOLE + "/recovery_fractions.vmf", "examples/two_phases/two_phases.dat"),
    refinement("recovery_derived", CONSOLE + "/recovery_derived.vmf", CONSOLE + "/recovery_xray.dat"),
    refinement("search_recovery", "refine/search/tests/data/search/search_recovery.vmf",
               "refine/search/tests/data/search/search_recovery.int"),
    refinement("tof_multi", CONSOLE + "/two_jobs_tof_multi.vmf",
               "examples/neutron_orthorhombic/neutron_orthorhombic.dat", [(None, ("tof.int", tof_pattern()))],
               "neutron.dat", 1),
    refinement("impossible_start", CONSOLE + "/examples_impossible_start.vmf",
               "examples/xray_hexagonal/xray_hexagonal.dat", intact_status=1),
    refinement("viewer_cycles", "refine/windowed/tests/data/windowed/viewer_cycles.vmf",
               "examples/xray_hexagonal/xray_hexagonal.dat"),
    # The crystallographic result files, of a nuclear and of a magnetic phase.
    refinement("cif_corundum", "refine/results/tests/data/results/peer_jobs/cif_corundum.vmf",
               "examples/xray_hexagonal/xray_hexagonal.dat"),
    refinement("cif_magnetic", "refine/results/tests/data/results/peer_jobs/cif_magnetic.vmf",
               "examples/neutron_orthorhombic/neutron_orthorhombic.dat"),
    refinement("neutron_dimensions", "examples/neutron_orthorhombic/neutron_orthorhombic.vmf",
               "examples/neutron_orthorhombic/neutron_orthorhombic.dat", [(None, ("zenthrop.dim", DIMENSIONS))]),
    {"name": "laminex", "program": "laminex/driver/laminex", "args": ["hcp.flts"],
     "inputs": [("examples/laminex/hcp.flts", None), ("examples/laminex/data.sfc", None)]},
    {"name": "laminex_fit", "program": "laminex/driver/laminex", "args": ["fit.flts"],
     "inputs": [(None, ("fit.flts", LAMINEX_FIT)), (LAMINEX_RUN + "/fit_obs.xys", "obs.xys"),
                (LAMINEX_RUN + "/data.sfc", None)],
     # The fit's time grows with its points: 31,000 of them take some 35 s in
     # the Release build, far past the time limit under the sanitizers.
     "repeats": (100, 1000, 3000)},
    {"name": "laminex_crystal", "program": "laminex/driver/laminex", "args": ["crystal.flts"],
     "inputs": [(LAMINEX_RUN + "/crystal.flts", None), (LAMINEX_RUN + "/data.sfc", None)]},
    {"name": "pairolin", "program": "tools/pair_distribution/Pairolin", "args": ["ni"],
     "inputs": [("examples/pdf/ni.tvl", None)]},
] + [
    # Three phases at once, partial pair functions, and anisotropic
    # displacements in a trigonal cell.
    {"name": "pairolin_" + code, "program": "tools/pair_distribution/Pairolin", "args": [code],
     "inputs": [("tools/pair_distribution/tests/data/pair_distribution/%s.tvl" % code, None)]}
    for code in ("three_phases", "pdf_nacl_partial", "pdf_trigonal_aniso")
] + [
    {"name": "mordanic", "program": "tools/magnetic_cif/Mordanic", "args": ["mno2.mcif"],
     "inputs": [("examples/magnetic_cif/mno2.mcif", None)]},
    {"name": "mordanic_fe_ho", "program": "tools/magnetic_cif/Mordanic", "args": ["fe_ho.mcif"],
     "inputs": [("tools/magnetic_cif/tests/data/magnetic_cif/fe_ho.mcif", None)]},
    {"name": "propamon", "program": "tools/propagation_vectors/propamon", "args": ["hexagonal"],
     "inputs": [(None, ("hexagonal.sat", PROPAMON_JOB))]},
] + [
    # Satellites in time of flight (R -3 m) and in d-spacing (P 21/c).
    {"name": "propamon_" + code, "program": "tools/propagation_vectors/propamon", "args": [code],
     "inputs": [("tools/propagation_vectors/tests/data/propagation_vectors/%s.sat" % code, None)]}
    for code in ("rcentred", "monoclinic")
] + [
    {"name": "lindrath", "program": "tools/rigid_bodies/Lindrath", "args": ["two_molecules"],
     "inputs": [("tools/rigid_bodies/tests/data/rigid_bodies/two_molecules.tvl", None)]},
] + [
    # Rigid groups by their descriptions, by their frames, and twelve of them.
    {"name": "lindrath_" + code, "program": "tools/rigid_bodies/Lindrath", "args": [code],
     "inputs": [("tools/rigid_bodies/tests/data/rigid_bodies/%s.tvl" % code, None)]}
    for code in ("descriptions", "frames", "twelve")
] + [
    {"name": "fourier", "program": "densmap/fourier", "args": ["abc"],
     "inputs": [(None, ("abc.inp", FOURIER_JOB)), ("densmap/tests/data/densmap/centric_p21c.fou", "abc.fou")]},
] + [
    {"name": name, "program": "densmap/fourier", "args": ["map"],
     "inputs": [(None, ("map.inp", "title %s\ncell %s\nspgr %s\n%sfile fou\nend\n" % (fou, cell, group, lines))),
                ("densmap/tests/data/densmap/%s.fou" % fou, "map.fou")]}
    for name, (fou, cell, group, lines) in FOURIER_MAPS.items()
] + [
    {"name": "thermant", "program": "optimise/program/Thermant", "args": ["recovery"],
     "inputs": [(None, ("recovery.tvl", THERMANT_JOB)), ("examples/thermant/recovery.int", None),
                ("examples/thermant/recovery.spr", None)]},
    # Each evaluation of its costs goes over every pair of atoms, and the
    # local optimisation makes thousands: an atom line repeated 1,000 times
    # takes some 190 s in the Release build, 200 times some 100 s under the
    # sanitizers.
    {"name": "thermant_bond_valence", "program": "optimise/program/Thermant", "args": ["bvs"],
     "inputs": [(None, ("bvs.tvl", THERMANT_BOND_VALENCE))], "repeats": (10, 30, 60)},
    {"name": "thermant_groups", "program": "optimise/program/Thermant", "args": ["groups"],
     "inputs": [(None, ("groups.tvl", THERMANT_GROUPS)), (COST + "/sf_neutron_groups.hkl", "obs.hkl")]},
    # Each line of the instruction file is a retrieval of its own.
    {"name": "harvolin_kp4", "program": "reduction/retrieval/harvolin", "args": ["-fil", "commands"],
     "inputs": [(None, ("commands", HARVOLIN_COMMANDS)), (RETRIEVAL + "/kp4/055001", None)],
     "repeats": (100, 1000, 3000)},
    {"name": "harvolin_kp5", "program": "reduction/retrieval/harvolin",
     "args": ["-ins", "kp5", "-num", "210100", "-cal", "calib_kp5.cal", "-dir", "."],
     "inputs": [(RETRIEVAL + "/kp5/210100", None), (RETRIEVAL + "/kp5/calib_kp5.cal", None)]},
    {"name": "harvolin_kp2", "program": "reduction/retrieval/harvolin",
     "args": ["-ins", "kp2", "-num", "100", "102", "2", "-add", "-dir", "."],
     "inputs": [(RETRIEVAL + "/kp2/000100", None), (RETRIEVAL + "/kp2/000102", None)]},
    # The same retrieval with its command line damaged, over the options of
    # the powder retrievals.
    {"name": "harvolin_kp2_arguments", "program": "reduction/retrieval/harvolin", "args": [],
     "inputs": [(RETRIEVAL + "/kp2/000100", None), (RETRIEVAL + "/kp2/000102", None),
                (None, ("arguments", "-ins\nkp2\n-num\n100\n102\n2\n-add\nT\n5\n-dir\n.\n-xmin\n10.5\n-xmax\n"
                                     "150\n-zer\n0.02\n-dex\n3\n7\n-cod\nsum\n-fmt\n1\n"))],
     "args_file": "arguments"},
    {"name": "visualiser", "program": "visualiser/visualiser_driver", "args": ["fcubic.tvl", "-cell"],
     "inputs": [("visualiser/tests/data/omnira/fcubic.tvl", None), ("visualiser/tests/data/omnira/fcubic.hkl", None)]},
    {"name": "harvolin_kx2", "program": "reduction/retrieval/harvolin",
     "args": ["-ins", "kx2", "-num", "600", "-dir", "."],
     "inputs": [(RETRIEVAL + "/kx2/000600", None), (None, ("answers", HARVOLIN_VOLUME))], "stdin": "answers"},
    # A repeated answer asks for a list of unique reflections again.
    {"name": "cristarno_reflections", "program": "tools/calculator/cristarno", "args": [],
     "inputs": [(None, ("answers", CRISTARNO_REFLECTIONS))], "stdin": "answers", "repeats": (100, 1000, 3000)},
    {"name": "cristarno_groups", "program": "tools/calculator/cristarno", "args": [],
     "inputs": [(None, ("answers", CRISTARNO_GROUPS))], "stdin": "answers"},
    {"name": "cristarno_geometry", "program": "tools/calculator/cristarno", "args": [],
     "inputs": [(None, ("answers", CRISTARNO_GEOMETRY))], "stdin": "answers"},
    {"name": "cristarno_elements", "program": "tools/calculator/cristarno", "args": [],
     "inputs": [(None, ("answers", CRISTARNO_ELEMENTS))], "stdin": "answers"},
    {"name": "cristarno_atomistics", "program": "tools/calculator/cristarno", "args": [],
     "inputs": [(CALCULATOR + "/perovskite.tvl", None), (None, ("answers", CRISTARNO_ATOMISTICS))],
     "stdin": "answers"},
    {"name": "oddira", "program": "tools/magnetic_groups/Oddira", "args": [],
     "inputs": [(None, ("Docs/magnetic_data.txt", MAGNETIC_DATABASE)), (None, ("answers", ODDIRA_ANSWERS))],
     "stdin": "answers", "env": {"ZENTHROP": "{folder}"}},
    {"name": "map_tool", "program": "tools/map_tool/map_tool", "args": [],
     "inputs": [(None, ("map.raw", density_map(12, 10, 8))), (None, ("arguments", MAP_TOOL_ARGS))],
     "args_file": "arguments"},
    {"name": "siftona", "program": "reduction/reduce/siftona", "args": ["job"],
     "inputs": [(None, ("job.red", SIFTONA_JOB)), ("reduction/reduce/tests/data/reduce/merge_c2c.hkl", "data.hkl")]},
] + [
    {"name": name, "program": "reduction/reduce/siftona", "args": ["job"],
     "inputs": [(None, ("job.red", job)), ("reduction/reduce/tests/data/reduce/%s.hkl" % data, "data.hkl")]}
    for name, (data, job) in SIFTONA_TWIN_JOBS.items()
]

NUMBER = re.compile(rb"[-+]?\d+\.?\d*(?:[eE][-+]?\d+)?")
REPLACEMENTS = [b"1e38", b"-1e38", b"NaN", b"Inf", b"0", b"-0", b"1e-38", b"99999999", b"-1", b"2147483648", b"",
                b"-99999", b"1.5", b"7", b"1000000"]
CHARACTERS = [0, 9, 13, 32, 33, 44, 47, 61, 255, ord("A"), ord("*")]
BAD_TEXT = re.compile(r"runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer|terminate called|Assertion")


# How often a repeated line stands, unless a job holds it lower.
REPEATS = (100, 1000, 30000)


def damage(data, rng, repeats=REPEATS):
    """The damaged data and a description of the damage."""
    if not data:
        return data, "empty as it was"
    lines = data.split(b"\n")
    kind = rng.randrange(11)
    if kind == 0:
        at = rng.randrange(len(data))
        return data[:at], "cut at byte %d" % at
    if kind == 1:
        at = rng.randrange(len(lines))
        return b"\n".join(lines[:at]) + b"\n", "cut after line %d" % at
    if kind == 2:
        at = rng.randrange(len(lines))
        return b"\n".join(lines[:at] + lines[at + 1:]), "line %d deleted" % (at + 1)
    if kind == 3:
        at = rng.randrange(len(lines))
        return b"\n".join(lines[:at + 1] + lines[at:]), "line %d doubled" % (at + 1)
    if kind in (4, 5, 6):
        out, what = data, []
        for _ in range(1 if kind < 6 else 3):
            found = list(NUMBER.finditer(out))
            if not found:
                break
            m = rng.choice(found)
            r = rng.choice(REPLACEMENTS)
            what.append("%r for %r at byte %d" % (r.decode(), m.group().decode(), m.start()))
            out = out[:m.start()] + r + out[m.end():]
        return out, "numbers: " + ", ".join(what) if what else "no number"
    if kind == 7:
        at = rng.randrange(len(data))
        c = rng.choice(CHARACTERS)
        return data[:at] + bytes([c]) + data[at + 1:], "byte %d made %d" % (at, c)
    if kind == 9:
        # Past the tables a reader fills: one line many times over.
        at, times = rng.randrange(len(lines)), rng.choice(list(repeats))
        return b"\n".join(lines[:at + 1] + [lines[at]] * times + lines[at + 1:]), "line %d repeated %d times" % (
            at + 1, times)
    if kind == 10:
        # Past a reader's line buffer: one line's text many times over.
        at = rng.randrange(len(lines))
        text = lines[at] or b"x"
        lines[at] = text * (70000 // len(text) + 1)
        return b"\n".join(lines), "line %d made %d bytes long" % (at + 1, len(lines[at]))
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    lines[i], lines[j] = lines[j], lines[i]
    return b"\n".join(lines), "lines %d and %d swapped" % (i + 1, j + 1)


def prepare(job, folder):
    names = []
    for source, target in job["inputs"]:
        if source is None:
            name, text = target
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb" if isinstance(text, bytes) else "w") as f:
                f.write(text)
        else:
            name = target or os.path.basename(source)
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            shutil.copyfile(os.path.join(ROOT, source), os.path.join(folder, name))
        names.append(name)
    return names


def run_job(build, job, folder, timeout):
    """Runs job's program in folder as the job says; its status ("timeout"
    past the limit) and what it printed."""
    env = dict(os.environ, TMPDIR=folder)
    # An allocation too large for the sanitizer's allocator fails as it
    # would in the plain build, for the program to report.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":allocator_may_return_null=1"
    env.pop("ZENTHROP", None)
    env.update({k: v.replace("{folder}", folder) for k, v in job.get("env", {}).items()})
    args = list(job["args"])
    if "args_file" in job:
        with open(os.path.join(folder, job["args_file"]), "rb") as f:
            text = f.read().decode("latin-1")
        # An argument cannot hold a NUL byte; a damaged one ends there.
        args += [a.split("\0")[0] for a in (text[:-1] if text.endswith("\n") else text).split("\n")]
    stdin = open(os.path.join(folder, job["stdin"]), "rb") if "stdin" in job else subprocess.DEVNULL
    try:
        p = subprocess.run([os.path.join(build, job["program"])] + args, cwd=folder,
                           stdin=stdin, capture_output=True, timeout=timeout, env=env)
        return p.returncode, (p.stdout + p.stderr).decode("latin-1")
    except subprocess.TimeoutExpired:
        return "timeout", ""
    finally:
        if stdin is not subprocess.DEVNULL:
            stdin.close()


def run_case(build, job, which, seed, timeout, keep_root):
    folder = tempfile.mkdtemp(prefix="damaged_")
    try:
        names = prepare(job, folder)
        if which >= 0:
            path = os.path.join(folder, names[which])
            with open(path, "rb") as f:
                data = f.read()
            damaged, what = damage(data, random.Random(seed), job.get("repeats", REPEATS))
            with open(path, "wb") as f:
                f.write(damaged)
        else:
            what = "intact"
        status, text = run_job(build, job, folder, timeout)
        bad = status == "timeout" or status < 0 or status >= 128 or BAD_TEXT.search(text) is not None
        # The job as shipped must run to its end (or, made to fail, to its
        # failure), or its damaged cases would test little more than its
        # first refusal.
        bad = bad or (which < 0 and status != job.get("intact_status", 0))
        label = names[which] if which >= 0 else "inputs"
        case = "%s %s seed %d (%s)" % (job["name"], label, seed, what)
        if bad:
            kept = os.path.join(keep_root, "%s_%s_%d" % (job["name"], label.replace("/", "_"), seed))
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(folder, kept)
            with open(os.path.join(kept, "REPORT"), "w") as f:
                f.write("%s\nstatus %s\n%s" % (case, status, text[-6000:]))
        return case, status, bad
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--seeds", default="1:4", help="FIRST:COUNT seeds per input (default 1:4)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--job", action="append", help="only this job (repeatable)")
    ap.add_argument("--timeout", type=float, default=120.0)
    ap.add_argument("--intact", action="store_true", help="also run each job undamaged, expecting it to succeed")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    first, count = (int(x) for x in a.seeds.split(":"))
    jobs = [j for j in JOBS if not a.job or j["name"] in a.job]
    if not jobs:
        sys.exit("damaged_inputs: no job named %s" % ", ".join(a.job))
    for j in jobs:
        if not os.access(os.path.join(build, j["program"]), os.X_OK):
            sys.exit("damaged_inputs: no program %s in %s" % (j["program"], build))
    keep_root = os.path.join(build, "damaged-inputs")
    cases = [(j, w, s) for j in jobs for w in range(len(j["inputs"])) for s in range(first, first + count)]
    if a.intact:
        cases = [(j, -1, 0) for j in jobs] + cases
    failed, refused = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        runs = [pool.submit(run_case, build, j, w, s, a.timeout, keep_root) for j, w, s in cases]
        for r in runs:
            case, status, bad = r.result()
            if bad:
                failed.append((case, status))
            elif status != 0:
                refused += 1
    for case, status in failed:
        print("FAILED %s: status %s" % (case, status))
    print("damaged_inputs: %d cases of %d jobs, %d refused, %d failed%s" %
          (len(cases), len(jobs), refused, len(failed),
           " (folders kept in %s)" % keep_root if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
