#!/usr/bin/python3
"""Reference wavelengths of the X-ray anode lines: K-alpha1 (KL3), K-alpha2
(KL2) and K-beta1 (KM3) of Cr, Fe, Cu, Mo, Ag, Co and Ni from xraylib's line
energies, lambda = 12.39842 / E (keV -> angstrom). The plot shell's test
compares its table with them. Writes
plot/shell/tests/data/mouse/tube_lines_reference.txt."""
import os
import xraylib

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "..", "plot", "shell", "tests", "data", "mouse", "tube_lines_reference.txt")
anodes = ["Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"]
lines = ["# anode k_alpha1 k_alpha2 k_beta (angstrom, 12.39842 / xraylib LineEnergy)"]
for a in anodes:
    z = xraylib.SymbolToAtomicNumber(a)
    vals = [12.39842 / xraylib.LineEnergy(z, line) for line in (xraylib.KL3_LINE, xraylib.KL2_LINE, xraylib.KM3_LINE)]
    lines.append("%s %.6f %.6f %.6f" % (a, *vals))
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
