#!/usr/bin/env python3
"""Fails when a literal slot number is used in refine/ outside the slot
catalogue (refine/job/job_slots.h). Run from any directory:
    python3 scripts/check_slot_literals.py [--only <dir>...] [--tests]
Exit 0 when clean; 1 with one "file:line: text" per finding.

What counts as a slot expression:
  - the slot argument of the accessors job::Phase_Slot(phase, pattern, slot),
    job::Global_Slot(pattern, slot), codes::Global_Slot(pattern, slot) and
    Phase_Parameters.slot(phase, pattern, slot);
  - the slot argument of a module's own forward to them: an inline function
    or a lambda whose body returns one of the accessors with one of its parameters as
    the slot argument, unchanged (found in the same folder, used in that
    folder; a function that adds an offset takes an index of its own);
  - the index of an atom's slot arrays: <atom>.P[...], .C[...], .N[...]
    where <atom> is Atom(...), Atom_Data[...] or a name ending in "atom",
    "at" or "a" (Atom_Record references by the names the code gives them).
A slot expression is a literal slot when it holds an integer literal and no
named constant (kName, phase_slot::..., global_slot::..., atom_slot::...):
"kStrain1 + i - 1" is named, "17 + i" is not.

Escape for a number that is not a slot (a count, a component of a
vector held in slot storage by another layout): end the line with the
comment "// slot-literal-ok: <reason>".

Folders tests/ and fuzz/ are skipped unless --tests is given: tests state
the layout's numbers on purpose, as expected values from outside the code.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFINE = os.path.join(ROOT, 'refine')
CATALOGUE = os.path.join('refine', 'job', 'job_slots.h')
ESCAPE = 'slot-literal-ok:'

ACCESSORS = {  # name -> index of the slot argument (from the end: -1 = last), area
    'Phase_Slot': (-1, 'phase'),
    'Global_Slot': (-1, 'global'),
}
SLOT_METHOD = re.compile(r'Phase_Parameters\s*\.\s*slot\s*\(')
INT_LITERAL = re.compile(r'(?<![\w.])\d+(?![\w.])')
NAMED = re.compile(r'\bk[A-Z]\w*|\b(?:phase_slot|global_slot|atom_slot|atom_index)::')
ALIAS_DEF = re.compile(
    r'(?:Parameter_Slot\s*&|float\s*&?|auto\s*&)\s*(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?'
    r'\{\s*return\s+([^;]*?)(Phase_Parameters\s*\.\s*slot|Phase_Slot|Global_Slot)\s*\(([^;]*)\)\s*(?:\.\s*\w+\s*)?;\s*\}')
LAMBDA_DEF = re.compile(
    r'\b(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)[^{;]*\{\s*return\s+([^;]*?)'
    r'(Phase_Parameters\s*\.\s*slot|Phase_Slot|Global_Slot)\s*\(([^;]*)\)\s*(?:\.\s*\w+\s*)?;\s*\}')
ATOM_INDEX = re.compile(
    r'(?:\bAtom\s*\([^()]*\)|\bAtom_Data\s*\[[^\]]*\]|\b\w*(?:atom|Atom|at|a))\s*\.\s*([PCN])\s*\[')


def strip_comments_keep_lines(text):
    """Blanks comments and string literals (keeping newlines and offsets)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(''.join('\n' if ch == '\n' else ' ' for ch in text[i:j]))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def call_args(code, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren and the
    offset where each begins; None when unbalanced."""
    depth, start, args, starts = 0, open_paren + 1, [], []
    for j in range(open_paren, len(code)):
        ch = code[j]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
            if depth == 0:
                args.append(code[start:j])
                starts.append(start)
                return args, starts
        elif ch == ',' and depth == 1:
            args.append(code[start:j])
            starts.append(start)
            start = j + 1
    return None


def bracket_index(code, open_bracket):
    depth = 0
    for j in range(open_bracket, len(code)):
        if code[j] == '[':
            depth += 1
        elif code[j] == ']':
            depth -= 1
            if depth == 0:
                return code[open_bracket + 1:j]
    return None


SMALL_OFFSET = 5  # the largest offset of a variable slot that is not itself a slot
IDENT = re.compile(r'\b(?!static_cast\b|size_t\b|std\b|int\b)[A-Za-z_]\w*')


def literal_slot(expr):
    """A slot expression that holds a literal slot: a number with no named
    constant, unless the numbers are small offsets of a variable (k - 1
    turns a slot number into an index, s + 2 is the third slot of a group
    that starts at s)."""
    if NAMED.search(expr):
        return False
    numbers = INT_LITERAL.findall(expr)
    if not numbers:
        return False
    if IDENT.search(expr):
        return any(int(x) > SMALL_OFFSET for x in numbers)
    return True


def aliases_in(code):
    """Module forwards: name -> position of the slot parameter."""
    found = {}
    for m in ALIAS_DEF.finditer(code):
        name, params, inner = m.group(1), m.group(2), m.group(5)
        if name in ACCESSORS or name == 'slot':
            continue
        pnames = [p.strip().split()[-1].lstrip('&*') if p.strip() else '' for p in params.split(',')]
        inner_args = [a.strip() for a in inner.split(',')]
        if not inner_args or not pnames:
            continue
        last = inner_args[-1]
        for pos, pn in enumerate(pnames):
            if pn and last == pn:
                found[name] = (pos, 'global' if m.group(4) == 'Global_Slot' else 'phase')
    return found


def lambdas_in(code):
    """Slot lambdas of a file: (name, slot parameter position, area, first
    and last offset of their scope, the rest of the enclosing function)."""
    out = []
    for m in LAMBDA_DEF.finditer(code):
        name, params, inner = m.group(1), m.group(2), m.group(5)
        pnames = [p.strip().split()[-1].lstrip('&*') if p.strip() else '' for p in params.split(',')]
        last = [a.strip() for a in inner.split(',')][-1]
        end = code.find('\n}', m.end())
        for pos, pn in enumerate(pnames):
            if pn and last == pn:
                out.append((name, pos, 'global' if m.group(4) == 'Global_Slot' else 'phase', m.end(),
                            len(code) if end < 0 else end))
    return out


def source_files(dirs, with_tests):
    for d in dirs:
        for base, subdirs, files in os.walk(d):
            parts = os.path.relpath(base, ROOT).split(os.sep)
            if not with_tests and ('tests' in parts or 'fuzz' in parts):
                continue
            for f in sorted(files):
                if f.endswith(('.cpp', '.h')):
                    yield os.path.join(base, f)


def check(dirs, with_tests, spans=None):
    """The findings as "file:line: what: text"; spans, when given, receives
    (path, (start, end) of the slot expression, area) for each."""
    findings = []
    by_folder = {}
    for path in source_files(dirs, with_tests):
        by_folder.setdefault(os.path.dirname(path), []).append(path)
    for folder, paths in sorted(by_folder.items()):
        texts = {}
        for p in paths:
            raw = open(p, encoding='utf-8', errors='replace').read()
            texts[p] = (raw, strip_comments_keep_lines(raw))
        # Forwards defined in this folder or in the module's folder above (tests, fuzz).
        alias = {}
        for p, (_, code) in texts.items():
            alias.update(aliases_in(code))
        parent = os.path.dirname(folder)
        if os.path.basename(folder) in ('tests', 'fuzz') and os.path.isdir(parent):
            for f in os.listdir(parent):
                if f.endswith('.h'):
                    alias.update(aliases_in(strip_comments_keep_lines(
                        open(os.path.join(parent, f), encoding='utf-8', errors='replace').read())))
        calls = dict(ACCESSORS)
        calls.update(alias)
        call_re = re.compile(r'(?<![\w.>])(?:(?:job|codes)\s*::\s*)?(%s)\s*\(' % '|'.join(map(re.escape, calls)))
        for p, (raw, code) in texts.items():
            rel = os.path.relpath(p, ROOT)
            if rel == CATALOGUE:
                continue
            lines = raw.split('\n')

            def report(offset, what, span=None, kind=None):
                ln = code.count('\n', 0, offset) + 1
                line = lines[ln - 1]
                # The escape may stand on any line of a call that spans several.
                if ESCAPE in line:
                    return
                findings.append('%s:%d: %s: %s' % (rel, ln, what, line.strip()))
                if spans is not None:
                    spans.append((p, span, kind))

            for m in call_re.finditer(code):
                name = m.group(1)
                # A definition of the forward itself is not a use.
                head = code[max(0, m.start() - 40):m.start()]
                if re.search(r'(Parameter_Slot\s*&|float\s*&?|auto\s*&|int|void)\s*$', head):
                    continue
                res = call_args(code, m.end() - 1)
                if res is None:
                    continue
                args, starts = res
                pos, area = calls[name]
                if pos < 0:
                    pos = len(args) + pos
                if 0 <= pos < len(args) and literal_slot(args[pos]):
                    report(m.start(), 'literal slot in %s(...)' % name, (starts[pos], starts[pos] + len(args[pos])), area)
            for name, pos, area, first, last in lambdas_in(code):
                for m in re.finditer(r'(?<![\w.>])%s\s*\(' % re.escape(name), code[first:last]):
                    res = call_args(code, first + m.end() - 1)
                    if res and pos < len(res[0]) and literal_slot(res[0][pos]):
                        st = res[1][pos]
                        report(first + m.start(), 'literal slot in %s(...)' % name, (st, st + len(res[0][pos])), area)
            for m in SLOT_METHOD.finditer(code):
                res = call_args(code, m.end() - 1)
                if res and len(res[0]) == 3 and literal_slot(res[0][2]):
                    st = res[1][2]
                    report(m.start(), 'literal slot in Phase_Parameters.slot(...)', (st, st + len(res[0][2])), 'phase')
            for m in ATOM_INDEX.finditer(code):
                idx = bracket_index(code, m.end() - 1)
                if idx is not None and literal_slot(idx):
                    report(m.start(), 'literal atom slot in .%s[...]' % m.group(1), (m.end(), m.end() + len(idx)), 'atom')
    return findings


def main(argv):
    with_tests = '--tests' in argv
    dirs = []
    if '--only' in argv:
        for a in argv[argv.index('--only') + 1:]:
            if a.startswith('--'):
                break
            d = a if os.path.isabs(a) else os.path.join(ROOT, a)
            if not os.path.isdir(d):
                print('no folder %s' % a)
                return 2
            dirs.append(os.path.normpath(d))
    else:
        dirs = [REFINE]
    findings = check(dirs, with_tests)
    for f in findings:
        print(f)
    if findings:
        print('%d literal slot number(s); name them from refine/job/job_slots.h '
              '(or mark a genuine non-slot number "// %s <reason>")' % (len(findings), ESCAPE))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
