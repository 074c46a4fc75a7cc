#!/usr/bin/python3
"""Reference points of the bank-format fixture refine/data/tests/data/data/banks_two.gsa,
read independently of the reader under test with numpy's fixed-width field
reader (numpy.genfromtxt with field widths): for each bank its BANK items, then
per point the counter number (STD records, 10(I2,F6.0)) or 0, the intensity and
the standard deviation (ESD records, 10F8.0 as pairs) or 0. xylib (Debian
libxy-bin 1.6) has no reader of this format, so it cannot serve here.
Writes banks_two.gsa.ref beside the fixture.
Run: /usr/bin/python3 scripts/data/bank_reference.py
"""
import io
import os

import numpy

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "refine", "data", "tests", "data", "data")


def records(lines, widths, per_point, count):
    values = []
    for line in lines:
        row = numpy.genfromtxt(io.StringIO(line.rstrip("\n").ljust(80)), delimiter=widths, dtype=float)
        row = numpy.atleast_1d(row)
        row = numpy.nan_to_num(row, nan=0.0)  # blank fields read as zero
        values.extend(row.tolist())
        if len(values) >= count * per_point:
            break
    return numpy.array(values[: count * per_point]).reshape(count, per_point)


def main():
    src = os.path.join(HERE, "banks_two.gsa")
    with open(src) as fh:
        lines = fh.readlines()
    out = ["# reference of banks_two.gsa: numpy %s genfromtxt fixed widths, scripts/data/bank_reference.py"
           % numpy.__version__, "# bank point counter intensity sigma"]
    k = 0
    while k < len(lines):
        if not lines[k].startswith("BANK"):
            k += 1
            continue
        items = lines[k][4:80].split()
        bank, nchan = int(items[0]), int(items[1])
        dattyp = items[8] if len(items) >= 9 else "STD"
        nrec = -(-nchan // (10 if dattyp == "STD" else 5))
        data = lines[k + 1:k + 1 + nrec]
        if dattyp == "STD":
            pts = records(data, [2, 6] * 10, 2, nchan)
            rows = [(int(c), y, 0.0) for c, y in pts]
        else:
            pts = records(data, [8] * 10, 2, nchan)
            rows = [(0, y, s) for y, s in pts]
        for i, (c, y, s) in enumerate(rows, 1):
            out.append("%d %d %d %.6g %.6g" % (bank, i, c, y, s))
        k += 1 + nrec
    tmp = os.path.join(HERE, "banks_two.gsa.ref.tmp")
    with open(tmp, "w") as fh:
        fh.write("\n".join(out) + "\n")
    os.replace(tmp, os.path.join(HERE, "banks_two.gsa.ref"))


if __name__ == "__main__":
    main()
