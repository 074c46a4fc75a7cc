#!/usr/bin/python3
"""Writes tools/irrep_frontend/tests/data/irrep_database/short_symbols.txt: for
each space group 1..230 the short Hermann-Mauguin symbol of python3-gemmi's
default setting (SpaceGroup.short_name()), the reference of the built-in
symbol table. Run once: /usr/bin/python3 scripts/irrep_database/make_symbol_reference.py
"""
import os

import gemmi

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'irrep_frontend', 'tests',
                   'data', 'irrep_database', 'short_symbols.txt')

with open(OUT, 'w') as f:
    f.write(f'# number short_name (python3-gemmi {gemmi.__version__})\n')
    for n in range(1, 231):
        f.write(f'{n} {gemmi.find_spacegroup_by_number(n).short_name()}\n')
