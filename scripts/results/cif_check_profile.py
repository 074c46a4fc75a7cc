#!/usr/bin/python3
"""Checks the committed powder-profile CIF fixtures of the results tests
with gemmi (cif.read_file) and PyCifRW (CifFile.ReadCif).

For every block the point loop must equal, point by point, the observed
intensity with sqrt(VAR) as its deviation, YC and BK of the points outside
the excluded region 11..12 (limits inclusive) of the job that
test_results_cif_profile.cpp builds (TXV = 10 + 0.5 (i - 1), Y = 100 + 10 i,
VAR = 1.21 Y, YC = 98.5 + 10 i, BK = 50.25 - i, zero 0.05), and the
reflection loop the in-range reflections (positions between Thmin - zero and
Thmax - zero and outside the excluded region).

Run once: /usr/bin/python3 scripts/results/cif_check_profile.py
Written with python3-gemmi 0.5.7 and python3-pycifrw 4.4.4 (Debian 12).
"""
import glob
import math
import os
import sys
import warnings

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "refine", "results", "tests", "data", "results")
if len(sys.argv) > 1:
    DATA = sys.argv[1]

POINTS = [i for i in range(1, 11) if not (11.0 <= 10 + 0.5 * (i - 1) <= 12.0)]
REFLECTIONS = [(1, 0, 0, 6, 1), (1, 1, 1, 8, 1), (1, 2, 0.5, 24, 2)]  # h k l mult phase (in range)


def value_esd(text):
    """'110(12)' -> (110.0, 12.0 in units of the last digit)."""
    if "(" not in text:
        return float(text), 0.0
    v, e = text.rstrip(")").split("(")
    dec = len(v.split(".")[1]) if "." in v else 0
    return float(v), float(e) * 10.0 ** (-dec)


def check_block(b, path):
    x_tags = [t for t in ("_pd_proc_2theta_corrected", "_pd_proc_d_spacing", "_pd_proc_energy_incident")
              if b.find_value(t) is not None or b.find_loop(t)]
    cols = ["_pd_proc_point_id"] + x_tags + ["_pd_proc_intensity_total", "_pd_calc_intensity_total",
                                              "_pd_proc_intensity_bkg_calc"]
    t = b.find(cols)
    assert len(t) == len(POINTS), (path, len(t))
    for row, i in zip(t, POINTS):
        assert int(row[0]) == i, (path, row[0], i)
        y, s = value_esd(row[len(cols) - 3])
        want_y = 100.0 + 10.0 * i
        assert abs(y - want_y) < 0.5, (path, i, y)
        want_s = math.sqrt(1.21 * want_y)
        assert abs(s - want_s) <= 0.51 * 10 ** math.floor(math.log10(want_s) - 1 + 1e-9) + 0.5, (path, i, s, want_s)
        assert abs(float(row[len(cols) - 2]) - (98.5 + 10.0 * i)) < 1e-3, (path, i)
        assert abs(float(row[len(cols) - 1]) - (50.25 - i)) < 1e-3, (path, i)
    assert int(b.find_value("_pd_proc_number_of_points")) == len(POINTS)
    r = b.find(["_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id"])
    got = [(float(x[0]), float(x[1]), float(x[2]), int(x[3]), int(x[4])) for x in r]
    assert got == [tuple(float(v) if k < 3 else v for k, v in enumerate(e)) for e in REFLECTIONS], (path, got)
    return len(t), len(got)


def main():
    out = []
    for path in sorted(glob.glob(os.path.join(DATA, "cif_profile_*.cif"))):
        doc = gemmi.cif.read_file(path)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            import CifFile
            keys = list(CifFile.ReadCif(path).keys())
        assert [b.name.lower() for b in doc] == keys, (path, keys)
        for b in doc:
            assert len(b.name) <= 75
            n, m = check_block(b, path)
            out.append("%s %s: %d points, %d reflections ok" % (os.path.basename(path), b.name, n, m))
    print("\n".join(out))


if __name__ == "__main__":
    main()
