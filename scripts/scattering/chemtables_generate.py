#!/usr/bin/env python3
"""Writes library/scattering/chemtables_data.cpp from the four TSV sources in
library/scattering/data/. Run from the repository root:
    python3 scripts/scattering/chemtables_generate.py
Regenerating from unchanged sources gives the same file."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, 'library', 'scattering', 'data')
OUT = os.path.join(ROOT, 'library', 'scattering', 'chemtables_data.cpp')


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
    """A float literal as written in the source (empty = 0)."""
    x = x.strip()
    if not x:
        return '0.0f'
    v = float(x)
    t = repr(v) if ('e' in repr(v) or '.' in repr(v)) else repr(v) + '.0'
    return t + 'f'


def text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    lines = []
    w = lines.append
    w('// Constant contents of the chemical-data tables, generated from library/scattering/data/*.tsv')
    w('// by scripts/scattering/chemtables_generate.py; the sources cite the published tables. Do not edit by hand.')
    w('#include "scattering/chemtables_data.h"')
    w('')
    w('namespace tavelox::chemtables::detail {')
    w('')
    w('// BEGIN GENERATED')
    el = rows('elements.tsv')
    assert len(el) == 108
    w('const std::array<ElementRow, 108> kElementRows = {{')
    for r in el:
        st = [s for s in r['ox_states'].split(',') if s]
        ra = [s for s in r['ionic_radii'].split(',') if s]
        assert len(st) == len(ra) <= 5, r['index']
        st += ['0'] * (5 - len(st))
        ra += ['0'] * (5 - len(ra))
        w('    {%s, %s, %s, %s, %s, %s, %s, {%s}, {%s}, %s, %s, %s},  // %s' % (
            text(r['symbol']), text(r['name']), r['Z'], num(r['atomic_weight']), num(r['covalent_radius']),
            num(r['vdw_radius']), num(r['atomic_volume']), ', '.join(st), ', '.join(num(x) for x in ra),
            num(r['fermi_length']), num(r['incoherent_xs']), num(r['absorption_xs']), r['index']))
    w('}};')
    w('')
    an = rows('anomalous_dispersion.tsv')
    assert len(an) == 98
    cols = ['fp_CrKa1', 'fp_FeKa1', 'fp_CuKa1', 'fp_MoKa1', 'fp_AgKa1',
            'fpp_CrKa1', 'fpp_FeKa1', 'fpp_CuKa1', 'fpp_MoKa1', 'fpp_AgKa1']
    w('const std::array<AnomalousRow, 98> kAnomalousRows = {{')
    for r in an:
        v = [num(r[c]) for c in cols]
        w('    {%s, {%s}, {%s}},  // %s' % (text(r['symb'].replace('_', ' ')), ', '.join(v[:5]), ', '.join(v[5:]), r['row']))
    w('}};')
    w('')
    mg = rows('magnetic_form_factors.tsv')
    for tab, n in [('j0', 119), ('j2', 97), ('j4', 97), ('j6', 39)]:
        t = [r for r in mg if r['table'] == tab]
        assert len(t) == n and [int(r['row']) for r in t] == list(range(1, n + 1))
        w('const std::array<MagneticRow, %d> kMagnetic%sRows = {{' % (n, tab.upper()))
        for r in t:
            w('    {%s, {%s}},  // %s' % (text(r['label']), ', '.join(num(r[c]) for c in 'AaBbCcD'), r['row']))
        w('}};')
        w('')
    xr = rows('xray_form_factors.tsv')
    assert len(xr) == 214
    w('const std::array<XrayRow, 214> kXrayRows = {{')
    for r in xr:
        w('    {%s, %s, {%s}, {%s}, %s},  // %s' % (
            text(r['species']), r['Z'], ', '.join(num(r[k]) for k in ['a1', 'a2', 'a3', 'a4']),
            ', '.join(num(r[k]) for k in ['b1', 'b2', 'b3', 'b4']), num(r['c']), r['entry']))
    w('}};')
    w('// END GENERATED')
    w('')
    w('}  // namespace tavelox::chemtables::detail')
    open(OUT, 'w', encoding='utf-8').write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
