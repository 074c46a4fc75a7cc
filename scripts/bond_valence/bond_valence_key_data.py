#!/usr/bin/env python3
"""Keys the source tables of the bond-valence module into library/bond_valence/data/.

Reads the published-value files (default: ../shared/data beside the repository,
or the folder given as the first argument) and writes the five TSV files that
scripts/bond_valence/bond_valence_generate.py compiles in:
    bv_species.tsv, bond_valence_params.tsv, bond_valence_references.tsv, softbv_params.tsv, bvel_params.tsv
Every value that the suite's reference edition holds differently from the
published files is set here, with a note on the row. Standard library only:
    python3 scripts/bond_valence/bond_valence_key_data.py [source folder]
Keying unchanged sources again gives the same files."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, '..', 'shared', 'data'))
OUT = os.path.join(ROOT, 'library', 'bond_valence', 'data')

ANIONS = ['O-2', 'F-1', 'CL-1', 'BR-1', 'I-1', 'S-2', 'SE-2', 'TE-2', 'N-3', 'P-3', 'AS-3', 'H-1', 'O-1', 'SE-1']


def rows(name):
    lines = open(os.path.join(SRC, name), encoding='utf-8').read().splitlines()
    body = [l for l in lines if l and not l.startswith('#')]
    hdr = body[0].split('\t')
    out = []
    for l in body[1:]:
        f = l.split('\t')
        f += [''] * (len(hdr) - len(f))
        out.append(dict(zip(hdr, f)))
    return out


def header_of(name):
    lines = open(os.path.join(SRC, name), encoding='utf-8').read().splitlines()
    return [l for l in lines if l and not l.startswith('#')][0].split('\t')


def write(name, comments, header, table):
    with open(os.path.join(OUT, name), 'w', encoding='utf-8', newline='\n') as f:
        for c in comments:
            f.write('# ' + c + '\n')
        f.write('\t'.join(header) + '\n')
        for r in table:
            f.write('\t'.join(str(r.get(h, '')) for h in header) + '\n')


# ------------------------------------------------------------ ion species

def key_species():
    src = rows('bv_species.tsv')
    assert len(src) == 183
    # One atomic mass per element: the source prints two for As, Sn and Ta
    # (and cadmium's mass on TA+4); the element values are kept.
    element_mass = {'AS': '74.9216', 'SN': '118.71', 'TA': '180.948'}
    out = []
    for r in src:
        r = dict(r)
        sym = r['Symb'].split('+')[0].split('-')[0]
        notes = []
        # Li and B sit in period 2 like Be to F; the source's 1 would halve the
        # Morse well depth D0 = 14.4 b^2 VA |VX| / (2 Rmin sqrt(nA nX)) of their
        # pairs (LI+1: 1.397 eV instead of the tabulated 0.98816 eV).
        if r['Symb'] in ('LI+1', 'B+3') and r['Quantum_Number'] == '1':
            r['Quantum_Number'] = '2'
            notes.append('principal quantum number 2 (period 2); source 1')
        if sym in element_mass and r['Mass'] != element_mass[sym]:
            notes.append('element mass; source ' + r['Mass'])
            r['Mass'] = element_mass[sym]
        r['notes'] = '; '.join(notes)
        out.append(r)
    write('bv_species.tsv', [
        'Ion species of the bond-valence module, 183 rows in table order: Z (-1 for NH+1 and DU-1), label,',
        'oxidation state, characteristic oxidation state, atomic mass (u), principal quantum number, group (1-8',
        'of the short table, 0 for La-Yb, Th, U), class (0 H and pseudo-species, 1 main group, 2 transition metal,',
        '3 lanthanide/actinide), radius (angstrom, 0 = none) and softness (dimensionless).',
        'Source: the ion-property table (2016 edition) of the bond-softness-sensitive bond-valence parameters of',
        'S. Adams, Structure and Bonding 158, 91-128 (2014), as distributed with H. Chen, L. L. Wong & S. Adams,',
        'Acta Cryst. B75, 18-33 (2019). Departures from the source are noted on their rows.',
        'Keyed by scripts/bond_valence/bond_valence_key_data.py.',
    ], ['index', 'Symb', 'Z', 'Oxid_State', 'Main_Oxid_State', 'Mass', 'Quantum_Number', 'Group', 'Ion_Class',
        'Ion_Radius', 'Softness', 'notes'], out)


# ------------------------------------------------- classical parameters

def key_params():
    src = rows('bond_valence_params.tsv')
    # The source marks the entry each cell of the table holds (Y) and the one
    # cell held in another form (~) in its eleventh column.
    mark = header_of('bond_valence_params.tsv')[10]
    assert mark.endswith('_cell')
    # Anion-anion lines of the compilation that the cation rule files under a cation label.
    filed = {('N+3', 'N-3'): 'compilation line is the anion-anion pair N -3 N -3, filed under N+3',
             ('O+2', 'O-2'): 'compilation line is the anion-anion pair O -2 O -2, filed under O+2'}
    cells = []
    for r in src:
        if r[mark] not in ('Y', '~'):
            continue
        c = {'record': int(r['record']), 'cation': r['cation'], 'anion': r['anion'], 'column': int(r['column']),
             'R0': r['R0'], 'B0': r['B'], 'ref_code': r['ref_code'], 'ref_id': r['ref_id'], 'notes': ''}
        c['notes'] = filed.get((r['cation'], r['anion']), '')
        if r[mark] == '~':
            # H+1 with F-1: the suite carries the unrounded value of the
            # 2004 proton parameter (0.708 as printed), cited as reference 34.
            assert (r['cation'], r['anion']) == ('H+1', 'F-1')
            c.update(R0='0.70779', B0='0.558', ref_code='34', ref_id='',
                     notes='unrounded form of the printed 0.708/0.558 (ref_id ax); cited as reference 34')
        cells.append(c)
    # Record 43 repeats the label of record 38 with the stray second
    # "Cf 3 Cl -1 2.45 0.37 b" line of the 2006 printing; a look-up of CF+3
    # stops at record 38, so it is carried but never returned.
    cells.append({'record': 43, 'cation': 'CF+3', 'anion': 'CL-1', 'column': 3, 'R0': '2.45', 'B0': '0.37',
                  'ref_code': '2', 'ref_id': 'b',
                  'notes': 'repeated CF+3 line of the 2006 printing; record 38 holds the same cell'})
    cells.sort(key=lambda c: (c['record'], c['column']))
    seen = set()
    for c in cells:
        assert (c['record'], c['column']) not in seen
        seen.add((c['record'], c['column']))
        assert ANIONS[c['column'] - 1] == c['anion']
    assert len(cells) == 1312 and sorted({c['record'] for c in cells}) == list(range(1, 248))
    write('bond_valence_params.tsv', [
        'Classical bond-valence parameters: s = exp((R0 - d)/B0), R0 and B0 in angstrom. One line per filled cell,',
        'by record (table order) and anion column (position in the anion list O-2 F-1 CL-1 BR-1 I-1 S-2 SE-2 TE-2',
        'N-3 P-3 AS-3 H-1 O-1 SE-1). ref_code = index into the reference list, ref_id = the compilation\'s code.',
        'Source: I. D. Brown, "Accumulated table of bond valence parameters" (IUCr bvparm.cif), edition of',
        '2006-05-02, references a..af, first entry of each pair; code 2 = N. E. Brese & M. O\'Keeffe, Acta Cryst.',
        'B47, 192-197 (1991); code 1 = I. D. Brown & D. Altermatt, Acta Cryst. B41, 244-247 (1985).',
        'A cation label is the symbol, "+" and the last digit of the printed valence. Cells not listed are empty',
        '(R0 0, B0 0.37, code 0). Keyed by scripts/bond_valence/bond_valence_key_data.py.',
    ], ['record', 'cation', 'anion', 'column', 'R0', 'B0', 'ref_code', 'ref_id', 'notes'], cells)


# ------------------------------------------------------------ references

def key_references():
    src = [r for r in rows('bond_valence_references.tsv') if r['ref_code']]
    out = []
    for r in src:
        text = (r['citation_2006'] or r['citation']).rstrip()
        note = '2006 printing' if r['citation_2006'] else ''
        if r['ref_code'] == '34':
            # The chapter appeared on line in 2013 and in print in 2014; the
            # editors are left out to stay within 80 characters.
            text = 'S. Adams (2013) Structure and Bonding 158, 91-128 [print 2014]'
            note = 'online 2013, print 2014'
        assert len(text) <= 80, r['ref_code']
        out.append({'ref_code': int(r['ref_code']), 'ref_id': r['ref_id'], 'citation': text, 'notes': note})
    out.sort(key=lambda r: r['ref_code'])
    assert [r['ref_code'] for r in out] == list(range(36))
    write('bond_valence_references.tsv', [
        'Literature references of the bond-valence tables, codes 0 to 35 (at most 80 characters each).',
        'Codes 1-31: the reference list of I. D. Brown, "Accumulated table of bond valence parameters" (IUCr',
        'bvparm.cif), 2006-05-02 printing (ref_id a..af, no "ad"); 32 a private communication; 33 S. Adams &',
        'R. Prasada Rao (2011); 34 S. Adams (2013/2014); 35 ref_id ax of the 2009 and later editions.',
        'Keyed by scripts/bond_valence/bond_valence_key_data.py.',
    ], ['ref_code', 'ref_id', 'citation', 'notes'], out)


# ----------------------------------------------------- soft parameters

# The suite's reference edition of the soft table, in full for these six
# cations (every cell of theirs not listed here is empty): R0, b, CN, cut-off, code.
SOFT_EDITION = {
    'AG+1': {'O-2': ('1.78239', '0.394', '4.438', '5', '33'), 'F-1': ('1.58298', '0.498', '9', '5', '34'),
             'CL-1': ('1.98819', '0.429', '5.667', '5', '34'), 'BR-1': ('2.03699', '0.47', '5', '5.5', '34'),
             'I-1': ('2.08036', '0.53', '4.692', '6', '34'), 'S-2': ('2.11006', '0.365', '3.308', '5', '34'),
             'SE-2': ('2.17409', '0.385', '0', '5', '34'), 'TE-2': ('2.34487', '0.42', '0', '5', '34')},
    'AL+3': {'O-2': ('1.59901', '0.424', '5.327', '5', '33'), 'F-1': ('1.4197', '0.519', '0', '5.5', '34'),
             'CL-1': ('1.89795', '0.646', '0', '6.5', '34'), 'BR-1': ('2.04045', '0.687', '0', '7', '34'),
             'I-1': ('2.24648', '0.747', '0', '7', '34'), 'S-2': ('2.05965', '0.55', '4.077', '6', '34'),
             'SE-2': ('2.17392', '0.582', '0', '6.5', '34'), 'TE-2': ('2.38658', '0.632', '0', '7', '34'),
             'N-3': ('1.69564', '0.502', '0', '6', '34')},
    'FE+3': {'O-2': ('1.7084', '0.42', '5.733', '5', '33'), 'F-1': ('1.63674', '0.411', '5.992', '5', '34'),
             'CL-1': ('1.98266', '0.538', '5.429', '6', '34'), 'BR-1': ('2.13627', '0.578', '4', '6.5', '34'),
             'I-1': ('2.37658', '0.523', '4', '6', '34')},
    'H+1': {'O-2': ('0.87045', '0.457', '1.923', '4', '33'), 'F-1': ('0.70779', '0.558', '2', '4.5', '35'),
            'CL-1': ('1.0104', '0.685', '6.333', '5.5', '34'), 'BR-1': ('1.2', '0.725', '0', '6', '34'),
            'I-1': ('1.29', '0.786', '0', '6.5', '34'), 'S-2': ('1.19164', '0.591', '1', '5.5', '35'),
            'SE-2': ('1.2975', '0.625', '0', '6', '34'), 'TE-2': ('1.4039', '0.678', '0', '6.5', '34'),
            'N-3': ('0.91281', '0.54', '0', '5', '34')},
    'SI+4': {'O-2': ('1.60817', '0.432', '4.1', '5', '34'), 'F-1': ('1.45654', '0.529', '0', '5.5', '34'),
             'S-2': ('2.09975', '0.56', '4', '6.5', '34'), 'SE-2': ('2.23551', '0.529', '0', '5.5', '34'),
             'N-3': ('1.69319', '0.511', '0', '6', '34')},
    'ZR+4': {'O-2': ('1.84505', '0.49', '6.765', '5.5', '33'), 'F-1': ('1.83174', '0.388', '7.146', '5.5', '34'),
             'CL-1': ('2.18437', '0.608', '6', '6.5', '34'), 'BR-1': ('2.32815', '0.648', '6', '7', '34'),
             'S-2': ('2.26265', '0.626', '6.333', '7', '34')},
}


def same(a, b):
    return float(a or '0') == float(b or '0')


def key_soft():
    src = rows('softbv_params.tsv')
    out, dropped = [], []
    for r in src:
        c = {'row': int(r['row']), 'cation': r['cation'], 'anion': r['anion'], 'column': int(r['column']),
             'R0': r['R0'], 'b': r['b'], 'CN': r['CN'] or '0', 'Rcut': r['Rcut'], 'ref_code': r['ref_code'],
             'source': r['source'], 'notes': ''}
        ed = SOFT_EDITION.get(r['cation'])
        if ed is not None:
            if r['anion'] not in ed:
                dropped.append(r['cation'] + ' ' + r['anion'] + ' (' + r['source'] + ')')
                continue
            want = ed[r['anion']]
            changed = [name + ' ' + (old or 'empty') for name, old, new in
                       zip(('R0', 'b', 'CN', 'Rcut', 'ref_code'), (r['R0'], r['b'], r['CN'], r['Rcut'],
                                                                   r['ref_code']), want) if not same(old, new)]
            c.update(R0=want[0], b=want[1], CN=want[2], Rcut=want[3], ref_code=want[4])
            if changed:
                c['notes'] = 'reference edition; source ' + ', '.join(changed)
        out.append(c)
    got = {(c['cation'], c['anion']) for c in out}
    for cat, cells in SOFT_EDITION.items():
        for an in cells:
            assert (cat, an) in got, (cat, an)
    assert len({c['cation'] for c in out}) == 168
    write('softbv_params.tsv', [
        'Soft bond-valence parameters: s = exp((R0 - d)/b), R0 and b in angstrom; CN = average coordination',
        'number of the cation by that anion (0 = not given), Rcut = cut-off of the sums (angstrom), ref_code =',
        'index into the reference list. One line per filled cell; rows in table order (168 cations), columns',
        '1-9 of the anion list (O-2 ... N-3; columns 10-14 are empty).',
        'Sources: oxides S. Adams & R. Prasada Rao, Phys. Status Solidi A 208, 1746-1753 (2011); other anions',
        'S. Adams, Structure and Bonding 158, 91-128 (2014) (source A, public transcriptions, b = 1/alpha to 3',
        'decimals); cells that source lacks from H. Chen & S. Adams, IUCrJ 4, 614-625 (2017) (source R2017).',
        'ref_code inferred: O-2 -> 33, H+1 with F-1 or S-2 -> 35, otherwise 34. The suite\'s reference',
        'edition binds for AG+1, AL+3, FE+3, H+1, SI+4 and ZR+4 (noted where it differs); it lacks the',
        'source cells ' + ', '.join(dropped) + ', which are left out.',
        'Keyed by scripts/bond_valence/bond_valence_key_data.py.',
    ], ['row', 'cation', 'anion', 'column', 'R0', 'b', 'CN', 'Rcut', 'ref_code', 'source', 'notes'], out)


# ------------------------------------------- energy-landscape parameters

BVEL_NOTES = {
    'LI+1': 'Rcut 6 in one transcription, 5.5 in the other; 5.5 taken (it matches the Rcut counts of the 2011 table '
            'and the 2017 revision)',
    'NA+1': 'one transcription prints D0 0.482, which is the b of this pair (column slip); 0.57523 agrees with the '
            'soft-parameter Morse rule with n(Li, Na) = 2, 3',
}


def key_bvel():
    src = rows('bvel_params.tsv')
    assert [int(r['row']) for r in src] == list(range(1, 133))
    out = []
    for r in src:
        assert r['reference'] == '33'
        row = {h: r[h] for h in ('row', 'species', 'Nc', 'R0', 'Rcut', 'D0', 'Rmin', 'alpha', 'reference', 'notes')}
        # Two of the source's notes cite documents of their own; these say what they mean.
        if row['species'] in BVEL_NOTES:
            assert row['notes']
            row['notes'] = BVEL_NOTES[row['species']]
        out.append(row)
    assert len({r['species'] for r in out}) == 132
    write('bvel_params.tsv', [
        'Energy-landscape (Morse) parameters of cation-oxide pairs, 132 rows in table order:',
        'E(d) = D0 [(exp(alpha (Rmin - d)) - 1)^2 - 1]; Nc = average coordination number, R0 = bond-valence',
        'parameter (angstrom), Rcut = cut-off (angstrom), D0 (eV), Rmin (angstrom), alpha (1/angstrom),',
        'reference = index into the reference list.',
        'Source: S. Adams & R. Prasada Rao, Phys. Status Solidi A 208, 1746-1753 (2011), as transcribed in two',
        'public data files (D0 and Rmin to 5 decimals); where they disagree the row\'s note says which is taken.',
        'Keyed by scripts/bond_valence/bond_valence_key_data.py.',
    ], ['row', 'species', 'Nc', 'R0', 'Rcut', 'D0', 'Rmin', 'alpha', 'reference', 'notes'], out)


def main():
    os.makedirs(OUT, exist_ok=True)
    key_species()
    key_params()
    key_references()
    key_soft()
    key_bvel()


if __name__ == '__main__':
    main()
