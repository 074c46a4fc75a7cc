#!/usr/bin/python3
"""Writes the control file of the weight-fraction test of the console
program: the shipped two-phase example (examples/two_phases, ceria and zinc
oxide, its pattern two_phases.dat) with the inverse matrix listed (Mat 3).

With a built program it also measures the listed weight fractions and their
deviations against their scatter over noise realisations (Poisson counts of
the model that made the example, scripts/examples/simulate_examples.py,
numpy default_rng seeds 5000.., each refined from the example's true
values), in a temporary folder:

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_fractions.py [build/refine/console/zt2k [N]]

For every realisation W_i = S_i ATZ_i V_i / sum_j S_j ATZ_j V_j comes from the
refined scales and cells with the listed ATZ, and the full propagation of its
deviation from the listed inverse matrix (scales and cells with their
correlations). Over 200 realisations (Debian 12, python3-numpy
1:1.24.2-1+deb12u1) the ceria fraction scattered by 0.352 % (sampling error
about 5 %) against a mean listed deviation of 0.373 % (the same for both
phases) and a mean full propagation of 0.380 %; the scales' correlation
was -0.04. The deviation without the term -2 w_i r_i / sum w of the phase's
own share would be 0.457 % for ceria and 0.990 % for zinc oxide. It writes
refine/console/tests/data/console/recovery_fractions.vmf.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refine", "console", "tests", "data", "console")
EXAMPLE = os.path.join(ROOT, "examples", "two_phases", "two_phases.vmf")
sys.path.insert(0, os.path.join(ROOT, "scripts", "examples"))
import simulate_examples as se  # noqa: E402

MAT = ("!Mat Vmf NLI Rpa Sym Sho\n   0   2", "!Mat Vmf NLI Rpa Sym Sho\n   3   2")
# Scale and cell parameters of the two phases: ceria (cubic), zinc oxide (hexagonal).
NAMES = ("Scale_ph1_pat1", "Cell_A_ph1_pat1", "Scale_ph2_pat1", "Cell_A_ph2_pat1", "Cell_C_ph2_pat1")


def with_matrix(text):
    assert text.count(MAT[0]) == 1
    return text.replace(MAT[0], MAT[1])


def listing_values(out):
    """Refined values (number, value, sigma), inverse matrix, (W, sW) and ATZ of both phases."""
    row = re.compile(r"Parameter number\s+(\d+) :\s+(\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\)")
    table = out[out.rfind("SYMBOLIC NAMES AND FINAL"):]
    v = {m[1]: (int(m[0]), float(m[2]), float(m[3])) for m in row.findall(table)}
    n = len(v)
    lines = out[out.find(" ==> Inverse of the LSQ matrix"):].splitlines()[3:3 + n]
    C = np.array([[float(l[4 + 11 * b:15 + 11 * b]) for b in range(n)] for l in lines])
    fr = [(float(a), float(b)) for a, b in re.findall(r"Fract\(%\):\s*(\S+)\(\s*(\S+)\)", out)[-2:]]
    atz = [float(a) for a in re.findall(r"ATZ:\s*(\S+)", out)[-2:]]
    return v, C, fr, atz


def fraction_and_sigma(v, C, atz):
    """W of phase 1 (%) and its deviation through the covariance of scales and cells."""
    s1, a1, s2, a2, c2 = (v[nm][1] for nm in NAMES)
    w1 = s1 * a1 ** 3 * atz[0]
    w2 = s2 * np.sqrt(3.0) / 2.0 * a2 * a2 * c2 * atz[1]
    S = w1 + w2
    J = 100.0 * np.array([w2 / S ** 2 * w1 / s1, w2 / S ** 2 * 3.0 * w1 / a1, -w1 / S ** 2 * w2 / s2,
                          -w1 / S ** 2 * 2.0 * w2 / a2, -w1 / S ** 2 * w2 / c2])
    i = [v[nm][0] - 1 for nm in NAMES]
    cs = C[np.ix_(i, i)]
    return 100.0 * w1 / S, float(np.sqrt(J @ cs @ J)), cs[0, 2] / np.sqrt(cs[0, 0] * cs[2, 2])


def realisations(zt2k, count):
    ex = [e for e in se.EXAMPLES if e["name"] == "two_phases"][0]
    x, ycalc, _, _, _, _ = se.simulate(ex)
    with open(os.path.join(OUT, "examples_two_phases_true_start.vmf")) as f:
        control = with_matrix(f.read())
    work = tempfile.mkdtemp(prefix="fractions.")
    rows = []
    try:
        for k in range(count):
            counts = np.random.default_rng(5000 + k).poisson(ycalc).astype(float)
            with open(os.path.join(work, "two_phases.dat"), "w") as f:
                f.write("XYDATA\n!\n!\n!\n!\n!\n")
                for a, b, c in zip(x, counts, np.sqrt(np.maximum(counts, 1.0))):
                    f.write("%10.4f %10.1f %9.3f\n" % (a, b, c))
            with open(os.path.join(work, "two_phases.vmf"), "w") as f:
                f.write(control)
            subprocess.run([zt2k, "two_phases"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           check=True)
            with open(os.path.join(work, "two_phases.out")) as f:
                v, C, fr, atz = listing_values(f.read())
            W, full, rho = fraction_and_sigma(v, C, atz)
            rows.append((W, fr[0][0], fr[0][1], fr[1][1], full, rho))
    finally:
        shutil.rmtree(work)
    r = np.array(rows)
    print("%d realisations: W1 from the values - listed W1 at most %.4f; scatter of W1 %.4f, mean listed sW %.4f "
          "(phase 2 %.4f), mean full propagation %.4f, mean scale correlation %.3f"
          % (count, np.abs(r[:, 0] - r[:, 1]).max(), np.std(r[:, 0], ddof=1), r[:, 2].mean(), r[:, 3].mean(),
             r[:, 4].mean(), r[:, 5].mean()))


def main():
    with open(EXAMPLE) as f:
        text = with_matrix(f.read())
    with open(os.path.join(OUT, "recovery_fractions.vmf"), "w") as f:
        f.write(text)
    if len(sys.argv) >= 2:
        realisations(os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) >= 3 else 200)
    return 0


if __name__ == "__main__":
    sys.exit(main())
