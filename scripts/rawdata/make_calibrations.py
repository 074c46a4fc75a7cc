#!/usr/bin/python3
"""Writes small detector-calibration files of the four layouts (KP1, KP3, KP4,
KP5) and the values the tests expect of them, into
library/rawdata/tests/data/rawdata/ (calib_*.cal and calib_expected.tsv).

Layouts: KP1 a text line, 25 positions, 25 efficiencies; KP3 the sections
"angles" (128 positions), "zones" (64 lines of four integers) and
"efficiencies" (per detector 21 lines of six and a closing line of two,
even detectors stored in reversed cell order); KP4 "angles" (nine lines of
detector and position) and "efficiencies" (detector, cell, efficiency lines,
"#" comments allowed); KP5 a first line with the cell count in parentheses,
then the positions and, from the next line on, the efficiencies.
The expected values are computed here from the layout rules, not read back.
Standard library only:
    /usr/bin/python3 scripts/rawdata/make_calibrations.py
"""
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "library", "rawdata", "tests", "data", "rawdata")

expected = []  # (file, field, cell, detector, value); cell/detector from 1


def expect(file, field, cell, det, value):
    expected.append((file, field, cell, det, value))


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def kp1():
    pos = [round(-6.0 * j + 0.01 * (j % 3), 3) for j in range(25)]
    eff = [round(0.9 + 0.01 * j, 3) for j in range(25)]
    eff[4] = -1.0   # detector 5 switched off
    eff[6] = 0.0    # detector 7: zero keeps it in use
    write("calib_kp1.cal", ["KP1 calibration, test fixture",
                            " ".join("%.3f" % v for v in pos),
                            " ".join("%.3f" % v for v in eff),
                            "this line is not read"])
    for j in (1, 5, 7, 25):
        expect("calib_kp1.cal", "Det_Position", 1, j, pos[j - 1])
        expect("calib_kp1.cal", "Efficiency", 1, j, eff[j - 1])
        expect("calib_kp1.cal", "Active", 1, j, 0 if eff[j - 1] < 0 else 1)
    # One position short.
    write("calib_kp1_short.cal", ["KP1 calibration, one position short",
                                  " ".join("%.3f" % v for v in pos[:24]),
                                  " ".join("%.3f" % v for v in eff)])


def kp3():
    angles = [round(0.5 + 1.25 * d, 4) for d in range(128)]
    lines = ["KP3 calibration, test fixture", "angles"]
    for k in range(0, 128, 6):
        lines.append(" ".join("%.4f" % v for v in angles[k:k + 6]))
    lines.append("zones")
    zones = []
    for k in range(64):
        if k == 0:
            z = (10, 20, 200, 210)
        elif k == 1:
            z = (1, 128, 129, 256)
        else:
            z = (5, 120, 140, 250)
        zones.append(z)
        lines.append("%d %d %d %d" % z)
    lines.append("efficiencies")

    def values(det):
        return [round(1.0 + 0.001 * det + 0.0001 * i, 5) for i in range(128)]

    # Detectors 1 and 2 complete, detector 3 with two lines of six only.
    stored = {}
    for det in (1, 2, 3):
        v = values(det)
        six = 21 if det < 3 else 2
        for k in range(six):
            lines.append(" ".join("%.5f" % x for x in v[6 * k:6 * k + 6]))
        tail = v[126:128] if det < 3 else v[12:14]
        lines.append(" ".join("%.5f" % x for x in tail))
        buf = [1.0] * 128
        got = v[:6 * six] + tail
        buf[:len(got)] = got
        stored[det] = buf if det % 2 == 1 else buf[::-1]
    write("calib_kp3.cal", lines)
    for d in (1, 2, 128):
        expect("calib_kp3.cal", "Det_Position", 1, d, angles[d - 1])
    for det, cell in ((1, 1), (1, 128), (2, 1), (2, 128), (3, 1), (3, 14), (3, 15), (4, 1)):
        expect("calib_kp3.cal", "Efficiency", cell, det, stored.get(det, [1.0] * 128)[cell - 1])
    # Zones: detector 2k-1 cells z1..z2, detector 2k cells 257-z4..257-z3.
    for k, z in enumerate(zones[:2]):
        for det, lo, hi in ((2 * k + 1, z[0], z[1]), (2 * k + 2, 257 - z[3], 257 - z[2])):
            for cell in (lo - 1, lo, hi, hi + 1):
                if 1 <= cell <= 128:
                    expect("calib_kp3.cal", "Active", cell, det, 1 if lo <= cell <= hi else 0)


def kp4():
    pos = [0.0, 0.0625, -0.031, 0.02, 0.0, 0.01, -0.02, 0.0, 0.03]
    lines = ["# KP4 calibration, test fixture", "Detector angles"]
    for b, p in enumerate(pos):
        if b == 4:
            lines.append("# a comment between data lines")
        # The first number is not used: the positions go to banks in order.
        lines.append("  %d %.4f" % (7 if b == 2 else b + 1, p))
    lines.append("Detector efficiencies")
    effic = {(1, 1): 0.95, (64, 1): 1.05, (10, 2): -1.0, (11, 2): 0.0, (33, 9): 1.25}
    for (cell, det), e in effic.items():
        lines.append("%d %d %.3f" % (det, cell, e))
        lines.append("")
    write("calib_kp4.cal", lines)
    for b in range(9):
        expect("calib_kp4.cal", "Det_Position", 1, b + 1, pos[b])
    for (cell, det), e in effic.items():
        expect("calib_kp4.cal", "Efficiency", cell, det, e)
        expect("calib_kp4.cal", "Active", cell, det, 0 if e < 0 else 1)
    expect("calib_kp4.cal", "Efficiency", 2, 1, 1.0)
    expect("calib_kp4.cal", "Active", 2, 1, 1)


def kp5():
    n = 40
    # Positions out of order in places, so that the sort index matters.
    pos = [round(0.1 * i, 2) for i in range(n)]
    pos[3], pos[4] = pos[4], pos[3]
    pos[20], pos[30] = pos[30], pos[20]
    eff = [1.0] * n
    eff[0] = 0.5
    eff[5] = 0.0
    eff[6] = -1.0
    eff[7] = 1.25
    lines = ["KP5 detector calibration (%d cells)" % n]
    for k in range(0, n, 7):
        lines.append(" ".join("%.2f" % v for v in pos[k:k + 7]))
    for k in range(0, n, 9):
        lines.append(" ".join("%.3f" % v for v in eff[k:k + 9]))
    write("calib_kp5.cal", lines)
    for c in (1, 4, 5, 21, 31, 40):
        # The record holds the KP5 cells as its detectors (one cell each).
        expect("calib_kp5.cal", "Det_Position", 1, c, pos[c - 1])
    for c in (1, 6, 7, 8, 9):
        e = eff[c - 1]
        expect("calib_kp5.cal", "Efficiency", 1, c, 1.0 / e if e > 0 else e)
        expect("calib_kp5.cal", "Active", 1, c, 1 if e > 0 else 0)
    order = sorted(range(n), key=lambda i: pos[i])
    for rank in (1, 4, 5, 21, 31, 40):
        expect("calib_kp5.cal", "Sort_Index", 1, rank, order[rank - 1] + 1)


def main():
    os.makedirs(OUT, exist_ok=True)
    kp1()
    kp3()
    kp4()
    kp5()
    with open(os.path.join(OUT, "calib_expected.tsv"), "w", newline="\n") as f:
        f.write("# Written by scripts/rawdata/make_calibrations.py; cell and detector count from 1.\n")
        f.write("file\tfield\tcell\tdetector\tvalue\n")
        for row in expected:
            f.write("%s\t%s\t%d\t%d\t%r\n" % row)


if __name__ == "__main__":
    main()
