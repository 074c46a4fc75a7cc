#!/usr/bin/env python3
"""Writes library/bond_valence/bond_valence_data.cpp from the five TSV sources in
library/bond_valence/data/ (keyed by bond_valence_key_data.py). Run from anywhere:
    python3 scripts/bond_valence/bond_valence_generate.py
Regenerating from unchanged sources gives the same file."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, 'library', 'bond_valence', 'data')
OUT = os.path.join(ROOT, 'library', 'bond_valence', 'bond_valence_data.cpp')

N_ANIONS = 14
EMPTY_B0 = '0.37'


def rows(name):
    lines = open(os.path.join(DATA, name), encoding='utf-8').read().splitlines()
    body = [l for l in lines if l and not l.startswith('#')]
    hdr = body[0].split('\t')
    out = []
    for l in body[1:]:
        f = l.split('\t')
        f += [''] * (len(hdr) - len(f))
        out.append(dict(zip(hdr, f)))
    return out


def num(x):
    """A float literal of the source value (empty = 0)."""
    x = x.strip()
    v = float(x) if x else 0.0
    t = repr(v)
    if 'e' not in t and '.' not in t:
        t += '.0'
    return t + 'f'


def text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def floats(v):
    return '{' + ', '.join(num(x) for x in v) + '}'


def ints(v):
    return '{' + ', '.join(str(int(x)) for x in v) + '}'


def main():
    lines = []
    w = lines.append
    w('// Constant contents of the bond-valence tables, generated from library/bond_valence/data/*.tsv')
    w('// by scripts/bond_valence/bond_valence_generate.py; the sources cite the published tables. Do not edit by hand.')
    w('#include "bond_valence/bond_valence.h"')
    w('#include "bond_valence/bond_valence_data.h"')
    w('')
    w('namespace tavelox::bond_valence {')
    w('')
    w('// BEGIN GENERATED')

    refs = rows('bond_valence_references.tsv')
    assert [int(r['ref_code']) for r in refs] == list(range(36))
    w('const std::array<std::string_view, 36> BV_Reference_List = {{')
    for r in refs:
        assert len(r['citation']) <= 80
        w('    %s,  // %s' % (text(r['citation']), r['ref_code']))
    w('}};')
    w('')
    w('namespace detail {')
    w('')

    sp = rows('bv_species.tsv')
    assert [int(r['index']) for r in sp] == list(range(1, 184))
    w('const std::array<SpeciesRow, 183> kSpeciesRows = {{')
    for r in sp:
        w('    {%s, %s, %s, %s, %s, %s, %s, %s, %s, %s},  // %s' % (
            r['Z'], text(r['Symb']), r['Oxid_State'], r['Main_Oxid_State'], num(r['Mass']), r['Quantum_Number'],
            r['Group'], r['Ion_Class'], num(r['Ion_Radius']), num(r['Softness']), r['index']))
    w('}};')
    w('')

    cells = rows('bond_valence_params.tsv')
    recs = {}
    for c in cells:
        k = int(c['record'])
        rec = recs.setdefault(k, {'symb': c['cation'], 'r0': ['0'] * N_ANIONS, 'b0': [EMPTY_B0] * N_ANIONS,
                                  'ref': ['0'] * N_ANIONS})
        assert rec['symb'] == c['cation']
        j = int(c['column']) - 1
        assert rec['ref'][j] == '0'
        rec['r0'][j], rec['b0'][j], rec['ref'][j] = c['R0'], c['B0'], c['ref_code']
    assert sorted(recs) == list(range(1, 248))
    w('const std::array<ParamRow, 247> kParamRows = {{')
    for k in range(1, 248):
        rec = recs[k]
        w('    {%s, %s, %s, %s},  // %d' % (text(rec['symb']), floats(rec['r0']), floats(rec['b0']), ints(rec['ref']), k))
    w('}};')
    w('')

    soft = rows('softbv_params.tsv')
    srecs = {}
    for c in soft:
        k = int(c['row'])
        rec = srecs.setdefault(k, {'symb': c['cation'], 'r0': ['0'] * N_ANIONS, 'b0': ['0'] * N_ANIONS,
                                   'nc': ['0'] * N_ANIONS, 'rcut': ['0'] * N_ANIONS, 'ref': ['0'] * N_ANIONS})
        assert rec['symb'] == c['cation']
        j = int(c['column']) - 1
        assert rec['ref'][j] == '0' and float(c['R0']) > 0.0
        rec['r0'][j], rec['b0'][j], rec['nc'][j] = c['R0'], c['b'], c['CN'] or '0'
        rec['rcut'][j], rec['ref'][j] = c['Rcut'], c['ref_code']
    assert sorted(srecs) == list(range(1, 169))
    w('const std::array<SoftRow, 168> kSoftRows = {{')
    for k in range(1, 169):
        rec = srecs[k]
        w('    {%s, %s, %s, %s, %s, %s},  // %d' % (
            text(rec['symb']), floats(rec['r0']), floats(rec['b0']), floats(rec['nc']), floats(rec['rcut']),
            ints(rec['ref']), k))
    w('}};')
    w('')

    bvel = rows('bvel_params.tsv')
    assert [int(r['row']) for r in bvel] == list(range(1, 133))
    w('const std::array<BVELRow, 132> kBVELRows = {{')
    for r in bvel:
        assert 0 < len(r['species']) <= 5
        w('    {%s, %s, %s, %s, %s, %s, %s, %s},  // %s' % (
            text(r['species']), num(r['Nc']), num(r['R0']), num(r['Rcut']), num(r['D0']), num(r['Rmin']),
            num(r['alpha']), int(r['reference']), r['row']))
    w('}};')
    w('')
    w('}  // namespace detail')
    w('// END GENERATED')
    w('')
    w('}  // namespace tavelox::bond_valence')
    with open(OUT, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
