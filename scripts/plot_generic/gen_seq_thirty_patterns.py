#!/usr/bin/python3
"""A sequential-results file of two 30-pattern runs, generated once.

Each block is laid out as the refinement program writes it: NUMPAR, N_PATT
and NPHASE with I5; PARVAL, the count (I5), two blanks and 25 pairs of
temperature (F10.4) and numor (I9) a record, the last five pairs on a record
of their own; GLOBAL_CHI_2 as a general real of width 17; the phase records
and the parameter record as I6, A20 (right-adjusted) and two general reals of
width 18. The temperature of the first pattern is thus on the PARVAL line and
the line before GLOBAL_CHI_2 holds the pairs of patterns 26 to 30. Writes
plot/views/generic/tests/data/thirty_patterns.seq; the reader's test checks
the values given here.

  /usr/bin/python3 scripts/plot_generic/gen_seq_thirty_patterns.py
"""
import os

# code, first temperature, chi-square, R-Bragg, RF, volume, its sigma, scale, its sigma
BLOCKS = [("run1", 1.0, 1.2345, 5.5, 3.25, 160.25, 0.5, 1.5, 0.0625),
          ("run2", 41.0, 2.5, 6.0, 4.0, 161.0, 0.25, 1.75, 0.125)]


def block(code, t0, chi, rb, rf, vol, svol, sc, ssc):
    lines = ["NEW_REFINEMENT       " + code, "NUMPAR %5d" % 1, "N_PATT %5d" % 30, "NPHASE %5d" % 1]
    pairs = ["%10.4f%9d" % (t0 + n, 101 + n) for n in range(30)]
    lines.append("PARVAL %5d  " % 3 + "".join(pairs[:25]))
    lines.append("".join(pairs[25:]))
    lines.append("GLOBAL_CHI_2 %17s" % ("%.6G" % chi))
    for label, v, s in (("R_Bragg(%):", rb, rf), ("Unit_Cell_Volume:", vol, svol), ("Weight_Fraction:", 100.0, 0.0)):
        lines.append("%6d%20s%18s%18s" % (1, label, "%.8G" % v, "%.8G" % s))
    lines.append("%6d%20s%18s%18s" % (1, "Scale_ph1_pat1", "%.8G" % sc, "%.8G" % ssc))
    return lines


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "plot", "views", "generic", "tests", "data",
                       "thirty_patterns.seq")
    with open(out, "w") as f:
        for b in BLOCKS:
            for line in block(*b):
                f.write(line + "\n")


if __name__ == "__main__":
    main()
