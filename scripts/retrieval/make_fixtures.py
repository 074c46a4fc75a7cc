#!/usr/bin/python3
"""Writes the synthetic numors and reference values of the harvolin tests
into reduction/retrieval/tests/data/retrieval/.

KP2 numors in the block layout of the institute's raw-data files (the third
KP2 layout: header reals in F block 1, the counts as reals in F block 2):
100, 102, 104, 105 (101 and 103 absent), seven numors 200-206, four numors
300-303 at 10.0, 10.4, 12.0 and 13.9 K, two numors 310-311 at 10.0 and
11.0 K, a file 000500 that is no numor, and a compressed copy packed/000400.Z
made with compress(1) (Debian ncompress) and checked by 7z (Debian
p7zip-full), which is what the program unpacks it with. expected_sums.tsv
holds the sums of the counts of each group the tests write.

kx_reference.tsv: a UB matrix and the direct cell that cctbx gives for it,
uctbx.unit_cell(metrical_matrix=(UB^T UB)^-1) (Debian python3-cctbx), and
the reciprocal cell.
    /usr/bin/python3 scripts/retrieval/make_fixtures.py
"""
import os
import shutil
import subprocess
import tempfile

import numpy as np
from cctbx import uctbx

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "reduction", "retrieval", "tests", "data", "retrieval")


def header(*fields):
    f = list(fields) + [0] * (10 - len(fields))
    return "".join("%8d" % v for v in f)


def text_lines(lines):
    return [("%-80s" % s)[:80] for s in lines]


def r_block(numor):
    return ["R" * 80, header(numor, 1, 7)] + text_lines(["run"])


def a_block(data):
    out = ["A" * 80, header(len(data), 0)]
    for i in range(0, len(data), 80):
        out.append(data[i:i + 80].ljust(80))
    return out


def s_block():
    return ["S" * 80, header(1, 2, 3, 4, 1, 6)] + text_lines(["scan"])


def f_block(values):
    out = ["F" * 80, header(len(values), 1)] + text_lines(["real values"])
    for i in range(0, len(values), 5):
        out.append("".join("%16.4f" % v for v in values[i:i + 5]))
    return out


def i_block(values):
    out = ["I" * 80, header(len(values), 1)] + text_lines(["integer values"])
    for i in range(0, len(values), 10):
        out.append("".join("%8d" % v for v in values[i:i + 10]))
    return out


def sx_numor(numor, ub, frames=2, pixels=32 * 32):
    """A KX2 numor (five values a frame, an omega scan) on the 32 x 32 detector:
    header integers, 50 header reals (angles 4-8, UB 9-17, wavelength 18) and
    per frame its values (time and angles in thousandths) and pixel counts."""
    ints = [0] * 31
    for k, v in {2: 2, 4: 3, 5: 2, 7: frames, 9: 1, 24: pixels}.items():
        ints[k - 1] = v
    reals = [0.0] * 50
    for k, v in {1: -2.0, 2: -2.0, 3: -2.0, 4: 10.0, 5: 20.0, 6: 5.0, 7: 40.0, 18: 1.2,
                 22: 2.0, 23: 2.0, 24: 2.0, 46: 2.0, 47: 2.1, 48: 2.3}.items():
        reals[k - 1] = v
    for k, v in enumerate(np.asarray(ub).reshape(9)):
        reals[8 + k] = float(v)
    instrument = ("KX2" + " " + "exp-0042".ljust(10) + "27-Dec-26 10:00:00").ljust(80)
    title = ("KX2 volume numor %d" % numor).ljust(72) + "omega".ljust(8)
    lines = r_block(numor) + a_block(instrument) + a_block(title) + i_block(ints)
    lines += ["F" * 80, header(50, 1)] + text_lines(["real values"])
    for i in range(0, 50, 5):
        lines.append("".join("%16.7f" % v for v in reals[i:i + 5]))
    for f in range(frames):
        lines += f_block([1000.0 * (f + 1), 5000.0, 200.0, 5000.0 + 500.0 * f, 40000.0])
        lines += i_block([(k * k + 7 * f) % 37 for k in range(1, pixels + 1)])
    return "\n".join(lines) + "\n"


def kp4_numor(numor):
    """A KP4 numor: nine banks of 64 cells (bank b, cell k holds 10 b + k)."""
    f1 = [0.0] * 40
    for k, v in {1: 90000.0, 2: 600.0, 5: 1.911, 11: 7.0, 12: 5.5}.items():
        f1[k - 1] = v
    instrument = ("kp4" + " " + "exp-0042".ljust(10) + "27-Dec-26 10:00:00").ljust(80)
    lines = (r_block(numor) + a_block(instrument) + a_block("Title: Sample X Subtitle: run 2".ljust(80))
             + s_block() + f_block(f1) + f_block([295.0, 296.0, 297.0]))
    for b in range(1, 10):
        lines += i_block([10 * b + k for k in range(1, 65)])
    return "\n".join(lines) + "\n"


def j_block(values):
    out = ["J" * 80, header(len(values), 1)] + text_lines(["counts"])
    for i in range(0, len(values), 8):
        out.append("".join("%10d" % v for v in values[i:i + 8]))
    return out


KP5_CELLS = 40
KP5_START = 4.0


def kp5_counts():
    return [(k * 13) % 500 + 1 for k in range(1, KP5_CELLS + 1)]


def kp5_positions():
    """Cell positions of the calibration, out of order in places."""
    pos = [round(0.5 * i, 2) for i in range(KP5_CELLS)]
    pos[3], pos[4] = pos[4], pos[3]
    pos[20], pos[30] = pos[30], pos[20]
    return pos


def kp5_numor(numor):
    """A KP5 numor: F blocks 1 (wavelength 4), 5 (monitor 51, time 52) and 6
    (temperatures 2-4, first angle 5), the cells in J block 1 (the 160
    degrees of the detector over 40 cells: a step of 4)."""
    f1 = [0.0] * 10
    f1[3] = 2.41
    f5 = [0.0] * 60
    f5[50], f5[51] = 1.0e6, 300.0
    f6 = [0.0, 1.5, 1.6, 1.7, KP5_START, 0.0, 0.0, 0.0, 0.0, 0.0]
    instrument = ("KP5" + " " + "exp-0042".ljust(10) + "27-Dec-26 10:00:00").ljust(80)
    sample = "Title :Calibration\tLocal Contact:JD\tSAMPLE             :Silicon\tExperimentalist:A. Smith"
    lines = (r_block(numor) + a_block(instrument) + a_block(sample.ljust(160)) + s_block() + f_block(f1)
             + f_block([float(k) for k in range(1, 8)]) + f_block([0.5] * 3) + f_block([0.25] * 4) + f_block(f5)
             + f_block(f6) + j_block(kp5_counts()))
    return "\n".join(lines) + "\n"


def kp5_calibration():
    lines = ["KP5 detector calibration (%d cells)" % KP5_CELLS]
    pos = kp5_positions()
    for k in range(0, KP5_CELLS, 7):
        lines.append(" ".join("%.2f" % v for v in pos[k:k + 7]))
    for k in range(0, KP5_CELLS, 9):
        lines.append(" ".join("%.3f" % 1.0 for _ in range(min(9, KP5_CELLS - k))))
    return "\n".join(lines) + "\n"


N_POINTS = 10
WAVE = 2.4
START = 8.0


def counts_of(numor):
    return [float((numor % 97) * 10 + 3 * k + 1) for k in range(N_POINTS)]


def kp2_numor(numor, temperature):
    reals = [0.0] * 20
    reals[0] = 5000.0      # monitor
    reals[1] = 120.0       # time
    reals[2] = START       # first angle
    reals[14] = temperature
    reals[15] = temperature
    reals[16] = temperature
    reals[17] = WAVE
    instrument = ("KP2" + " " + "exp-0042".ljust(10) + "27-Dec-26 10:00:00").ljust(80)
    title = ("Synthetic KP2 numor %d" % numor).ljust(80)
    lines = (r_block(numor) + a_block(instrument) + a_block(title) + s_block() + f_block(reals)
             + f_block(counts_of(numor)) + i_block([0] * 7 + [9, 0, 0]))
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    kp2 = os.path.join(OUT, "kp2")
    if os.path.isdir(kp2):
        shutil.rmtree(kp2)
    numors = {100: 300.0, 102: 300.0, 104: 300.0, 105: 300.0}
    numors.update({200 + i: 50.0 for i in range(7)})
    numors.update({300: 10.0, 301: 10.4, 302: 12.0, 303: 13.9, 310: 10.0, 311: 11.0})
    for num, t in numors.items():
        write(os.path.join(kp2, "%06d" % num), kp2_numor(num, t))
    write(os.path.join(kp2, "000500"), "this file is no numor\n")
    kp4 = os.path.join(OUT, "kp4")
    if os.path.isdir(kp4):
        shutil.rmtree(kp4)
    write(os.path.join(kp4, "055001"), kp4_numor(55001))
    write(os.path.join(OUT, "kp5", "210100"), kp5_numor(210100))
    write(os.path.join(OUT, "kp5", "calib_kp5.cal"), kp5_calibration())
    # What the three orders give: the cells in file order on the steps; by
    # position with the positions as angles (-ang); by position on the steps (-prm).
    counts, pos = kp5_counts(), kp5_positions()
    order = sorted(range(KP5_CELLS), key=lambda i: pos[i])
    with open(os.path.join(OUT, "kp5_expected.tsv"), "w") as f:
        f.write("# order\tpoint\tx\ty\n")
        for i in range(KP5_CELLS):
            f.write("steps\t%d\t%.4f\t%.1f\n" % (i + 1, KP5_START + 4.0 * i, counts[i]))
        for i, k in enumerate(order):
            f.write("positions\t%d\t%.4f\t%.1f\n" % (i + 1, KP5_START + pos[k], counts[k]))
        for i, k in enumerate(order):
            f.write("permutation\t%d\t%.4f\t%.1f\n" % (i + 1, KP5_START + 4.0 * i, counts[k]))
    # The compressed numor: compress(1) output, checked by the archiver itself.
    work = tempfile.mkdtemp()
    try:
        plain = os.path.join(work, "000400")
        write(plain, kp2_numor(400, 300.0))
        subprocess.run(["compress", "-f", plain], check=True)
        os.makedirs(os.path.join(OUT, "packed"), exist_ok=True)
        shutil.copyfile(plain + ".Z", os.path.join(OUT, "packed", "000400.Z"))
        subprocess.run(["7z", "e", "-y", "-o" + os.path.join(work, "x"), plain + ".Z"], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "x", "000400")) as f:
            assert f.read() == kp2_numor(400, 300.0)
    finally:
        shutil.rmtree(work)

    groups = {
        "single_100": [100], "all_100_105": [100, 102, 104, 105],
        "block_200_202": [200, 201, 202], "block_203_205": [203, 204, 205],
        "t_10": [300, 301], "t_12": [302], "t_14": [303], "packed_400": [400],
    }
    with open(os.path.join(OUT, "expected_sums.tsv"), "w") as f:
        f.write("# group\tpoint\tx\tsum_of_counts (the variance too)\n")
        for name, nums in groups.items():
            s = np.sum([counts_of(n) for n in nums], axis=0)
            for k, v in enumerate(s):
                f.write("%s\t%d\t%.4f\t%.1f\n" % (name, k + 1, START + 0.2 * k, v))

    ub = np.array([[0.0123457, -0.0456789, 0.0012345],
                   [0.0234567, 0.0087654, -0.0345678],
                   [0.0111111, 0.0222222, 0.0333333]]) * 4.0
    write(os.path.join(OUT, "kx2", "000600"), sx_numor(600, ub))
    g = np.linalg.inv(ub.T @ ub)
    uc = uctbx.unit_cell(metrical_matrix=(g[0, 0], g[1, 1], g[2, 2], g[0, 1], g[0, 2], g[1, 2]))
    rc = uc.reciprocal()
    with open(os.path.join(OUT, "kx_reference.tsv"), "w") as f:
        f.write("# UB rows; direct cell from uctbx.unit_cell(metrical_matrix=(UB^T UB)^-1); its reciprocal\n")
        for row in ub:
            f.write("UB\t%s\n" % "\t".join("%.9f" % v for v in row))
        f.write("direct\t%s\n" % "\t".join("%.6f" % v for v in uc.parameters()))
        f.write("reciprocal\t%s\n" % "\t".join("%.8f" % v for v in rc.parameters()))


if __name__ == "__main__":
    main()
