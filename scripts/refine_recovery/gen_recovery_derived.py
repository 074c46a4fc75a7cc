#!/usr/bin/python3
"""Writes the control file of the derived-quantities test of the console
program: the recovery job of gen_recovery_job.py (same pattern file
recovery_xray.dat, same start values) with the inverse matrix listed
(Mat 3), the CIF files written (Rpa -1) and the distance and angle report
of the phase (Jdi 3, up to 3.2 A).

With a built program it also checks the listed derived quantities against
their scatter over noise realisations (Poisson counts of the model at the
true values, numpy default_rng seeds 1000.., refined from the start values),
in a temporary folder:

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_derived.py [build/refine/console/zt2k [N]]

Over 200 realisations (Debian 12, python3-numpy 1:1.24.2-1+deb12u1) the
scatter of V = sqrt(3)/2 a^2 c was 0.00677 A^3 against a mean listed
deviation of 0.00707 (the a-c correlation 0.46 and a = b counted; the sides
taken as independent would give 0.0048); Biso_O/Occ_O correlated by 0.824
(listed 80 %). It writes refine/console/tests/data/console/recovery_derived.vmf.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_recovery_job as job  # noqa: E402

OUT = job.OUT


def derived(text):
    """The recovery job's control file with the derived outputs asked for."""
    steps = [
        ("   0   2   0   0   0   0\n!Ipr", "   3   2   0  -1   0   0\n!Ipr"),
        ("611.7678   0   0\n", "611.7678   0   1\n!Jvi Jdi Hel Sol Mom Ter  N_Domains\n   0   3   0   0   0   0   0\n"),
        ("  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n!\nR -3 c",
         "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n!  Max_dst(dist)  (angles)  Bond-Valence Calc.\n"
         "   3.2000   3.2000   \n!\nR -3 c"),
    ]
    for old, new in steps:
        assert text.count(old) == 1, old
        text = text.replace(old, new)
    return text


def realisations(zt2k, count):
    """Scatter of the volume and of Biso_O/Occ_O over noise realisations."""
    truth = {name: v for name, v, _ in job.PARAMETERS}
    start = {name: s for name, _, s in job.PARAMETERS}
    x = np.round(np.arange(15.0, 140.0 + 0.01, 0.02), 6)
    work = tempfile.mkdtemp(prefix="derived.")
    try:
        with open(os.path.join(work, "recovery_xray.dat"), "w") as f:
            f.write("XYDATA\n!\n!\n!\n!\n!\n")
            for i, a in enumerate(x):
                f.write("%10.4f %10.1f %9.3f\n" % (a, 1000.0 + i, 31.623))
        with open(os.path.join(work, "recovery_xray.vmf"), "w") as f:
            f.write(job.control(truth, False))
        subprocess.run([zt2k, "recovery_xray"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       check=True)
        with open(os.path.join(work, "recovery_xray.prf")) as f:
            ycalc = np.array([float(l.split("\t")[2]) for l in f.read().splitlines()[4:4 + len(x)]])
        with open(os.path.join(work, "recovery_derived.vmf"), "w") as f:
            f.write(derived(job.control(start, True)))
        row = re.compile(r"Parameter number\s+\d+ :\s+(\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\)")
        vols, listed, pairs = [], [], []
        for k in range(count):
            counts = np.random.default_rng(1000 + k).poisson(ycalc).astype(float)
            with open(os.path.join(work, "recovery_xray.dat"), "w") as f:
                f.write("XYDATA\n!\n!\n!\n!\n!\n")
                for a, b, c in zip(x, counts, np.sqrt(np.maximum(counts, 1.0))):
                    f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
            subprocess.run([zt2k, "recovery_derived"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, check=True)
            with open(os.path.join(work, "recovery_derived.out")) as f:
                out = f.read()
            v = {n: float(a) for n, a, _ in row.findall(out[out.rfind("SYMBOLIC NAMES"):])}
            vols.append(np.sqrt(3.0) / 2.0 * v["Cell_A_ph1_pat1"] ** 2 * v["Cell_C_ph1_pat1"])
            listed.append(float(re.search(r"Vol:\s*\S+\(\s*(\S+)\)", out).group(1)))
            pairs.append((v["Biso_O_ph1"], v["Occ_O_ph1"]))
    finally:
        shutil.rmtree(work)
    p = np.array(pairs).T
    print("%d realisations: volume scatter %.5f, mean listed %.5f; Biso_O/Occ_O correlation %.3f"
          % (count, np.std(vols, ddof=1), np.mean(listed), np.corrcoef(p)[0, 1]))


def main():
    with open(os.path.join(OUT, "recovery_derived.vmf"), "w") as f:
        f.write(derived(job.control({name: s for name, _, s in job.PARAMETERS}, True)))
    if len(sys.argv) >= 2:
        realisations(os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) >= 3 else 200)
    return 0


if __name__ == "__main__":
    sys.exit(main())
