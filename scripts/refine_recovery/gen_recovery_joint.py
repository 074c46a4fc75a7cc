#!/usr/bin/python3
"""Writes the joint recovery job of the console program's tests: the recovery
job's pattern (recovery_xray.vmf, made by gen_recovery_job.py) twice, as
patterns 1 and 2 of equal weight, every block of pattern 2 a copy of
pattern 1's with the same codes, so that each refined parameter is shared by
both patterns. Pattern 2 reads recovery_xray_twin.dat, a copy of
recovery_xray.dat the test makes (two patterns naming one file read two
consecutive sections of it). Refined on the same data twice, every value is
the single job's and every standard deviation 1/sqrt(2) of it (times the
square root of the ratio of the two chi2 when they exceed 1).

  /usr/bin/python3 scripts/refine_recovery/gen_recovery_joint.py

It writes refine/console/tests/data/console/recovery_xray_joint.vmf.
"""
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "refine", "console", "tests", "data", "console")


def second(lines):
    """The lines of pattern 1's block as pattern 2's."""
    out = []
    for l in lines:
        for a, b in (("Patt#: 1", "Patt#: 2"), ("Patt# 1", "Patt# 2"), ("Pattern#  1", "Pattern#  2"),
                     ("Pattern #  1", "Pattern #  2")):
            l = l.replace(a, b)
        out.append(l)
    return out


def main():
    src = open(os.path.join(DATA, "recovery_xray.vmf")).read().splitlines()
    out = []
    i = 0
    # Blocks of pattern 1 by their first line: how many lines each holds.
    blocks = (("! Lambda1", 2), ("!     Thmin", 2), ("!  Zero    Code", 5), ("!Irf Npr", 4),
              ("!-------> Profile Parameters", 13))
    while i < len(src):
        l = src[i]
        n = next((k for start, k in blocks if l.startswith(start)), 0)
        if n:
            out += src[i:i + n] + second(src[i:i + n])
            i += n
            continue
        if l.startswith("NPATT"):
            out.append("NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)")
        elif l.startswith("W_PAT"):
            out.append("W_PAT   1.000 1.000")
        elif "!-> Patt#: 1" in l or "Current R_Bragg for Pattern#  1" in l:
            out += [l] + second([l])
        elif l.strip() == "recovery_xray.dat":
            out += [l, "recovery_xray_twin.dat"]
        elif l.startswith("!Contributions"):
            out += [l.replace(" 1 patterns", " 2 patterns"), " 1 1"]
            i += 1  # the single pattern's flag line
        else:
            out.append(l)
        i += 1
    out[0] = "Corundum twice: the recovery job's pattern as two patterns of equal weight sharing every parameter"
    with open(os.path.join(DATA, "recovery_xray_joint.vmf"), "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
