#!/usr/bin/python3
"""A reader of the profile file's column layouts by the plotting program's rules.

Run once with Debian's numpy (1.24.2) over the committed goldens:
    for f in profile_columns_3 profile_columns_m3; do
      /usr/bin/python3 scripts/analysis/profile_parse.py \
          refine/analysis/tests/data/analysis/$f.prf \
          > refine/analysis/tests/data/analysis/${f}_parsed.tsv
    done
The rules: the temperature is the number after "TEMP:" in the first 256
characters of line 1; the counts line has 8 blank-separated fields (7 in old
files, time of flight when the sixth exceeds 10) read in fixed widths
I3, I7, 5F12.5, I5; the phase counts are free-format numbers (one line up to
8 phases, two from 9); then sum(Nvk) vector lines 3F10.5 and Nex region lines
2F14.5; the column-title line is 46 characters long for Prf 3 and 52 for
Prf -3 (anything else is refused); data lines are read in fixed columns with
each tab, "(" and ")" a one-character field. A file whose first line begins
with "IGOR" is refused. Prints one row per point and per reflection.
"""
import sys

import numpy as np


def fixed(line, fields):
    """fields: list of (kind, width) with kind 'f', 'i' or a literal character."""
    out, pos = [], 0
    for kind, width in fields:
        text = line[pos:pos + width]
        pos += width
        if kind == "f":
            out.append(float(text))
        elif kind == "i":
            out.append(int(text))
        elif kind == "blank":
            assert text.strip() == "", (line, text)
        else:
            assert text == kind, (line, pos, text, kind)
    return out


POINT = [("f", 12), ("\t", 1), ("f", 8), ("\t", 1), ("f", 8), ("\t", 1), ("f", 8), ("\t", 1), ("f", 8)]
MARKS = [("f", 12), ("i", 8), ("\t", 1), ("(", 1), ("i", 3), ("i", 3), ("i", 3), (")", 1), ("\t", 1),
         ("i", 3), ("i", 3)]
SPACER = [("\t", 1), ("blank", 8)] * 4 + [("\t", 1)]


def main(path):
    with open(path) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if lines[0].startswith("IGOR"):
        sys.exit("IGOR file refused")
    head = lines[0][:256]
    temp = float(head[head.index("TEMP:") + 5:].split()[0]) if "TEMP:" in head else 0.0
    counts = lines[1].split()
    assert len(counts) in (7, 8)
    nph, npts = int(lines[1][0:3]), int(lines[1][3:10])
    reals = [float(lines[1][10 + 12 * k:22 + 12 * k]) for k in range(5)]
    uni = int(lines[1][70:75]) if len(counts) == 8 else (1 if float(counts[5]) > 10 else 0)
    at = 2
    numbers = [int(v) for v in lines[at].split()]
    at += 1
    if nph >= 9:
        numbers = numbers[:16] + [int(v) for v in lines[at].split()]
        at += 1
        nref = numbers[0:8] + numbers[16:16 + nph - 8]
        nvk = numbers[8:16] + numbers[16 + nph - 8:16 + 2 * (nph - 8)]
    else:
        nref, nvk = numbers[0:nph], numbers[nph:2 * nph]
    nex = numbers[-1]
    vectors = np.array([fixed(lines[at + k], [("f", 10)] * 3) for k in range(sum(nvk))]).reshape(-1, 3)
    at += sum(nvk)
    regions = np.array([fixed(lines[at + k], [("f", 14)] * 2) for k in range(nex)]).reshape(-1, 2)
    at += nex
    title = lines[at]
    at += 1
    if len(title) == 46:
        layout = 3
    elif len(title) == 52:
        layout = -3
    else:
        sys.exit("column titles of %d characters refused" % len(title))
    points, marks = [], []
    data = lines[at:]
    if layout == 3:
        for line in data[:npts]:
            points.append(fixed(line, POINT))
        for line in data[npts:]:
            marks.append(fixed(line, [("f", 12)] + SPACER + MARKS[1:]))
    else:
        for line in data:
            points.append(fixed(line[:48], POINT))
            if len(line) > 48:
                marks.append(fixed(line[48:], [("\t", 1)] + MARKS)[0:])
    points = np.array(points)
    marks = np.array(marks).reshape(-1, 7)
    assert len(points) == npts and len(marks) == sum(nref)
    print("kind\ti\tvalues (temperature %.2f, uni %d, layout %d, reals %s, vectors %d, regions %d)"
          % (temp, uni, layout, " ".join("%.5f" % r for r in reals), len(vectors), len(regions)))
    for i, p in enumerate(points, 1):
        print("point\t%d\t%s" % (i, "\t".join("%.4f" % v for v in p)))
    for i, m in enumerate(marks, 1):
        print("reflection\t%d\t%.4f\t%s" % (i, m[0], "\t".join("%d" % v for v in m[1:])))


if __name__ == "__main__":
    main(sys.argv[1])
