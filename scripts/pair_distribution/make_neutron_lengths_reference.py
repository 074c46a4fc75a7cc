#!/usr/bin/python3
"""Writes neutron_lengths.tsv for the pair-distribution tests: the bound
coherent scattering length (fm, real part) of a few elements from the
Neutron News 1992 table of python3-cctbx, against which the element table's
lengths (1e-12 cm = 10 fm) are checked.
Run: /usr/bin/python3 scripts/pair_distribution/make_neutron_lengths_reference.py
"""
import os
import subprocess

from cctbx.eltbx import neutron

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pair_distribution", "tests", "data",
                   "pair_distribution", "neutron_lengths.tsv")
ELEMENTS = ["H", "Li", "C", "O", "Na", "Mg", "Al", "Si", "Cl", "Ca", "Ti", "Fe", "Co", "Zn", "Sr"]

version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"], capture_output=True,
                         text=True).stdout
with open(OUT, "w") as f:
    f.write("# python3-cctbx %s neutron_news_1992_table: symbol, b_coh (fm)\n" % version)
    for e in ELEMENTS:
        f.write("%s\t%.4f\n" % (e, neutron.neutron_news_1992_table(e).bound_coh_scatt_length().real))
