#!/usr/bin/env python3
"""Writes refine/job/job_slots.h from scripts/job/job_slots.tsv: the named
constants of every phase, global and atom slot with their aliases, and the
catalogue rows that the name builders of refine/names read. Run from any
directory:
    python3 scripts/job/job_slots_generate.py          # writes the header
    python3 scripts/job/job_slots_generate.py --check  # exit 1 when it differs
Regenerating from an unchanged table gives the same file."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, 'scripts', 'job', 'job_slots.tsv')
OUT = os.path.join(ROOT, 'refine', 'job', 'job_slots.h')

AREAS = {'phase': ('phase_slot', 'kPhase', 1800), 'global': ('global_slot', 'kGlobal', 300),
         'atom': ('atom_slot', 'kAtom', 64)}
CONDITIONS = {
    'split': 'kSplit', 'pv': 'kPseudoVoigt', 'pearson': 'kPearson', 'sl': 'kAsymmetryLengths',
    'modes': 'kShiftModes', 'basis': 'kBasis', 'helix': 'kHelix', 'components': 'kComponents',
    'spherical': 'kSpherical', 'conical': 'kConical', 'axial': 'kAxial', 'rgb': 'kRgb',
}
MAX_VARIANTS = 5
NAME = re.compile(r'^[A-Z][A-Za-z0-9]*(\{\d+\})?$')


def rows():
    lines = open(TABLE, encoding='utf-8').read().splitlines()
    body = [l for l in lines if l and not l.startswith('#')]
    hdr = body[0].split('\t')
    out = []
    for n, l in enumerate(body[1:], 2):
        f = l.split('\t')
        if len(f) != len(hdr):
            sys.exit('%s: row %d has %d fields, the header %d' % (TABLE, n, len(f), len(hdr)))
        r = dict(zip(hdr, f))
        r['first'], r['last'] = int(r['first']), int(r['last'])
        out.append(r)
    return out


def text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def names_of(field):
    return [] if field == '-' else field.split(',')


def expand(name, first, last):
    """(constant, slot) pairs of a name: one per slot for a {n} name, else the
    name itself for a single slot, or <name>First and <name>Last for a run."""
    if not NAME.match(name):
        sys.exit('bad constant name %r' % name)
    m = re.search(r'\{(\d+)\}', name)
    if m:
        base = int(m.group(1))
        return [(name[:m.start()] + str(base + s - first) + name[m.end():], s) for s in range(first, last + 1)]
    if first == last:
        return [(name, first)]
    return [(name + 'First', first), (name + 'Last', last)]


def variants(field):
    if field == '-':
        return []
    out = []
    for item in field.split(';'):
        cond, stem = item.split(':', 1)
        if cond not in CONDITIONS:
            sys.exit('unknown condition %r' % cond)
        out.append((CONDITIONS[cond], stem))
    if len(out) > MAX_VARIANTS:
        sys.exit('more than %d variants: %r' % (MAX_VARIANTS, field))
    return out


def generate():
    table = rows()
    lines = []
    w = lines.append
    w('// The parameter-slot catalogue of the refinement job: named constants of')
    w('// every phase slot (per phase and pattern, 1..1800), global slot (per')
    w('// pattern, 1..300) and atom slot (1..64) with the aliases that')
    w('// time-of-flight, energy-dispersive and integrated-intensity jobs use, and')
    w('// the rows from which refine/names builds the slot names. Generated from')
    w('// scripts/job/job_slots.tsv by scripts/job/job_slots_generate.py; do not')
    w('// edit by hand. Slot numbers are 1-based, as the accessors take them.')
    w('#ifndef REFINE_JOB_JOB_SLOTS_H')
    w('#define REFINE_JOB_JOB_SLOTS_H')
    w('')
    w('#include <array>')
    w('#include <cstddef>')
    w('#include <cstdint>')
    w('#include <string_view>')
    w('')
    w('namespace refine::job {')
    w('')
    w('enum class Slot_Area : std::uint8_t { kPhase, kGlobal, kAtom };')
    w('')
    w('// The conditions under which a stem variant replaces the stem: of the phase')
    w('// in the pattern (profile 11; profiles 5 or 12; profile 6; profiles 7 or 12;')
    w('// |ModS| >= 100) and of the magnetic description of an atom\'s phase')
    w('// (Isy -2; Hel 2; Jbt 1 or 10; Jbt -1 or -10; Jbt 5; |Jbt| 1 or 10; |Jbt| 4).')
    w('enum class Stem_Condition : std::uint8_t {')
    w('  ' + ', '.join(CONDITIONS[c] for c in CONDITIONS) + ',')
    w('};')
    w('')
    w('struct Stem_Variant {')
    w('  Stem_Condition When = Stem_Condition::kSplit;')
    w('  std::string_view Stem;')
    w('};')
    w('')
    w('inline constexpr int kMaxStemVariants = %d;' % MAX_VARIANTS)
    w('// "-" in a kind-specific stem: as the stem of the pattern kind; "." a blank')
    w('// name; "{n}" the member number, n at the row\'s first slot.')
    w('inline constexpr std::string_view kSameStem = "-";')
    w('inline constexpr std::string_view kBlankStem = ".";')
    w('')
    w('struct Slot_Catalogue_Row {')
    w('  Slot_Area Area = Slot_Area::kPhase;')
    w('  int First = 0;')
    w('  int Last = 0;')
    w('  std::string_view Constant;        // the primary constant (k + this)')
    w('  std::string_view Stem;            // constant wavelength')
    w('  std::string_view Stem_Tof;        // time of flight')
    w('  std::string_view Stem_Energy;     // energy dispersive')
    w('  std::string_view Stem_II;         // integrated intensities')
    w('  std::string_view Stem_II_Domain;  // integrated intensities of a phase with magnetic domains')
    w('  bool Tof_First = false;           // time of flight decides before integrated intensities')
    w('  bool Plain_Cut = false;           // a long name is cut, not marked')
    w('  int Variant_Count = 0;')
    w('  std::array<Stem_Variant, kMaxStemVariants> Variants{};')
    w('  std::string_view Meaning;')
    w('};')
    w('')
    w('// BEGIN GENERATED')
    spans = {}
    for area, (ns, _, top) in AREAS.items():
        seen = {}
        w('namespace %s {' % ns)
        for r in table:
            if r['area'] not in (area, area + '_span'):
                continue
            if not 1 <= r['first'] <= r['last'] <= top:
                sys.exit('slots %d..%d outside 1..%d' % (r['first'], r['last'], top))
            cols = ['constant'] if r['area'].endswith('_span') else ['constant', 'tof', 'energy', 'ii']
            for col in cols:
                for name in names_of(r[col]):
                    for const, slot in expand(name, r['first'], r['last']):
                        if const in seen and seen[const] != slot:
                            sys.exit('%s::k%s is slot %d and %d' % (ns, const, seen[const], slot))
                        if const in seen:
                            continue
                        seen[const] = slot
                        note = r['meaning'] if col == 'constant' else '%s alias' % {
                            'tof': 'time-of-flight', 'energy': 'energy-dispersive',
                            'ii': 'integrated-intensity'}[col]
                        w('inline constexpr int k%s = %d;  // %s' % (const, slot, note))
        w('}  // namespace %s' % ns)
        w('')
        if area == 'atom':
            w('// The storage indices (slot - 1) of the atom slots in the arrays P, C and N.')
            w('namespace atom_index {')
            for const, slot in seen.items():
                w('inline constexpr int k%s = %d;' % (const, slot - 1))
            w('}  // namespace atom_index')
            w('')
    named = [r for r in table if r['area'] in AREAS]
    for area in AREAS:
        prev = 0
        for r in named:
            if r['area'] != area:
                continue
            if r['first'] <= prev:
                sys.exit('%s rows overlap or are out of order at slot %d' % (area, r['first']))
            prev = r['last']
    w('inline constexpr std::array<Slot_Catalogue_Row, %d> kSlotCatalogue = {{' % len(named))
    for i, r in enumerate(named):
        v = variants(r['variants'])
        vs = ', '.join('{Stem_Condition::%s, %s}' % (c, text(s)) for c, s in v)
        w('    // %d: %s slots %d..%d' % (i, r['area'], r['first'], r['last']))
        w('    {Slot_Area::%s, %d, %d, %s, %s, %s, %s, %s, %s, %s, %s, %d, {{%s}},' % (
            AREAS[r['area']][1], r['first'], r['last'], text(r['constant'].split(',')[0]), text(r['stem']),
            text(r['stem_tof']), text(r['stem_energy']), text(r['stem_ii']), text(r['stem_ii_domain']),
            'true' if r['order'] == 'tof' else 'false', 'true' if r['cut'] == 'plain' else 'false', len(v), vs))
        w('     %s},' % text(r['meaning']))
    w('}};')
    w('// END GENERATED')
    w('')
    w('// The catalogue row that holds the slot of the area, or nullptr.')
    w('constexpr const Slot_Catalogue_Row* Find_Slot_Row(Slot_Area area, int slot) noexcept {')
    w('  for (const Slot_Catalogue_Row& r : kSlotCatalogue) {')
    w('    if (r.Area == area && slot >= r.First && slot <= r.Last) return &r;')
    w('  }')
    w('  return nullptr;')
    w('}')
    w('')
    w('}  // namespace refine::job')
    w('')
    w('#endif')
    return '\n'.join(lines) + '\n'


def main():
    out = generate()
    if '--check' in sys.argv[1:]:
        have = open(OUT, encoding='utf-8').read() if os.path.exists(OUT) else ''
        if have != out:
            print('%s differs from the output of %s' % (os.path.relpath(OUT, ROOT), os.path.relpath(__file__, ROOT)))
            return 1
        return 0
    with open(OUT + '.tmp', 'w', encoding='utf-8') as f:
        f.write(out)
    os.replace(OUT + '.tmp', OUT)
    return 0


if __name__ == '__main__':
    sys.exit(main())
