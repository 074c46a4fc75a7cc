#!/usr/bin/python3
"""Checks that the README's layout table matches the tree.

The table (columns: folder, CMake target, namespace, file prefix, test data
folder) is the one mapping a newcomer follows from a module's name to its
files, so this script holds the tree to it:
  - every add_library target of a CMakeLists.txt under library/, platform/
    and refine/ is listed with the folder it is defined in, and every listed
    target of an existing folder exists;
  - every file of a target (its add_library/target_sources list and the
    headers in its folder) is named <prefix>.<ext> or <prefix>_*.<ext>, and
    no source in a target folder is left out of every target's list;
  - the namespaces that these files open are the table's (inner namespaces
    such as `detail` and anonymous ones are allowed; blocks that only
    forward-declare another module's types are not declarations of it);
  - every tavelox_add_test call sits in <folder>/tests/CMakeLists.txt, tests
    one target of its folder, names sources test_<prefix>*.cpp in that tests/
    folder and either no DATA or DATA tests/data/<prefix>, as the table says;
    every folder under tests/data/ is a prefix of a target of the folder, and
    a DATA folder exists with files in it (git keeps no empty folder); a
    library defined in tests/CMakeLists.txt is the module's test support, its
    sources test_<prefix>* files in that tests/ folder;
  - fuzz harnesses under <folder>/fuzz/ are fuzz_<name>.cpp (or .h);
  - no *.cmake fragment exists outside cmake/;
  - the stages of refine/ stand on straight floors and no module includes
    another's internal header (scripts/check_floors.py, run from here).
Prints each violation as file:line: text and exits 1, otherwise prints
"layout: N targets checked, no violations". Standard library only:
    /usr/bin/python3 scripts/check_layout.py [repository root]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_floors  # noqa: E402

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
MODULE_ROOTS = ("library", "platform", "refine")
SOURCE_EXT = (".cpp", ".cc", ".cxx", ".c")
HEADER_EXT = (".h", ".hpp", ".hh", ".inc")
CODE_EXT = SOURCE_EXT + HEADER_EXT
ADD_LIBRARY_KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "MODULE", "UNKNOWN", "ALIAS", "IMPORTED",
                        "GLOBAL", "EXCLUDE_FROM_ALL"}
TARGET_SOURCES_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "FILE_SET", "TYPE", "BASE_DIRS", "FILES", "HEADERS",
                           "CXX_MODULES"}
NONE_TEXTS = {"", "-", "--", "\u2014", "\u2013", "none", "n/a", "(none)"}

violations = []


def rel(path):
    return os.path.relpath(path, ROOT)


def report(path, line, text):
    violations.append((rel(path), line, text))


def is_build_dir(path, names):
    return "CMakeCache.txt" in names or os.path.basename(path) in (".git", ".cache", "__pycache__")


def walk(top):
    """os.walk without .git and build trees."""
    for dirpath, dirnames, filenames in os.walk(top):
        if is_build_dir(dirpath, filenames):
            dirnames[:] = []
            continue
        dirnames[:] = sorted(d for d in dirnames if d not in (".git", ".cache", "__pycache__")
                             and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        yield dirpath, dirnames, sorted(filenames)


# ---------------------------------------------------------------- CMake ----

class Command:
    def __init__(self, name, args, line, path):
        self.name, self.args, self.line, self.path = name, args, line, path


def parse_cmake(path):
    """The commands of a CMake file: name, arguments (text, line) and line."""
    text = open(path, encoding="utf-8").read()
    commands = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c == "#":
            m = re.match(r"#\[(=*)\[", text[i:])
            if m:
                end = text.find("]" + m.group(1) + "]", i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                line += text.count("\n", i, end)
                i = end
            else:
                while i < n and text[i] != "\n":
                    i += 1
        elif c.isalpha() or c == "_":
            m = re.match(r"[A-Za-z_][A-Za-z0-9_]*", text[i:])
            name = m.group(0)
            j = i + len(name)
            while j < n and text[j] in " \t":
                j += 1
            if j >= n or text[j] != "(":
                i = j
                continue
            start_line = line
            args, depth, k, tok, tok_line = [], 1, j + 1, "", line
            while k < n and depth > 0:
                ch = text[k]
                if ch == '"':
                    end = k + 1
                    while end < n and text[end] != '"':
                        end += 2 if text[end] == "\\" else 1
                    if not tok:
                        tok_line = line
                    tok += text[k + 1:end]
                    line += text.count("\n", k, end)
                    k = end + 1
                    continue
                if ch == "#":
                    while k < n and text[k] != "\n":
                        k += 1
                    continue
                if ch in " \t\n\r" or (ch in "()" and depth >= 1):
                    if tok:
                        args.append((tok, tok_line))
                        tok = ""
                    if ch == "\n":
                        line += 1
                    elif ch == "(":
                        depth += 1
                    elif ch == ")":
                        depth -= 1
                    k += 1
                    continue
                if not tok:
                    tok_line = line
                tok += ch
                k += 1
            commands.append(Command(name.lower(), args, start_line, path))
            i = k
        else:
            i += 1
    return commands


class Target:
    def __init__(self, name, kind, folder, cmake, line):
        self.name, self.kind, self.folder, self.cmake, self.line = name, kind, folder, cmake, line
        self.sources = []  # (absolute path, cmake line)
        self.row = None
        self.files = []  # (absolute path, how it belongs: 'listed' or 'header')


class TestCall:
    def __init__(self, cmake, line):
        self.cmake, self.line = cmake, line
        self.name, self.data, self.data_line = None, None, line
        self.sources, self.libs = [], []


def split_keywords(args, keywords):
    """Groups the arguments of a keyword-style call: {KEYWORD: [(value, line)]}."""
    groups, current = {}, None
    for tok, ln in args:
        if tok in keywords:
            current = tok
            groups.setdefault(current, [])
        elif current is not None:
            groups[current].append((tok, ln))
    return groups


def collect_cmake():
    targets, tests, cmake_files = {}, [], []
    program_sources = set()
    for top in MODULE_ROOTS:
        base = os.path.join(ROOT, top)
        if not os.path.isdir(base):
            continue
        for dirpath, _, filenames in walk(base):
            if "CMakeLists.txt" in filenames:
                cmake_files.append(os.path.join(dirpath, "CMakeLists.txt"))
    for cmake in cmake_files:
        folder = os.path.dirname(cmake)
        for cmd in parse_cmake(cmake):
            if cmd.name == "add_library" and cmd.args:
                name = cmd.args[0][0]
                rest = cmd.args[1:]
                words = [t for t, _ in rest]
                if "ALIAS" in words or "IMPORTED" in words:
                    continue
                kind = next((w for w in words if w in ("STATIC", "SHARED", "OBJECT", "INTERFACE", "MODULE")),
                            "STATIC")
                if name in targets:
                    report(cmake, cmd.line, "target %s is defined twice" % name)
                    continue
                t = Target(name, kind, folder, cmake, cmd.line)
                for tok, ln in rest:
                    if tok not in ADD_LIBRARY_KEYWORDS:
                        t.sources.append((tok, ln))
                targets[name] = t
            elif cmd.name == "add_executable" and cmd.args:
                for tok, _ in cmd.args[1:]:
                    if "$" not in tok:
                        program_sources.add(os.path.normpath(os.path.join(folder, tok)))
            elif cmd.name == "target_sources" and cmd.args:
                name = cmd.args[0][0]
                if name in targets:
                    for tok, ln in cmd.args[1:]:
                        if tok not in TARGET_SOURCES_KEYWORDS:
                            targets[name].sources.append((tok, ln))
            elif cmd.name == "tavelox_add_test":
                g = split_keywords(cmd.args, {"NAME", "SOURCES", "LIBS", "DATA", "LABELS"})
                tc = TestCall(cmake, cmd.line)
                if g.get("NAME"):
                    tc.name = g["NAME"][0][0]
                if g.get("DATA"):
                    tc.data, tc.data_line = g["DATA"][0]
                tc.sources = g.get("SOURCES", [])
                tc.libs = [t for t, _ in g.get("LIBS", [])]
                tests.append(tc)
    # Resolve source paths relative to the defining CMakeLists.txt; skip
    # variables and generator expressions, which this check cannot follow.
    for t in targets.values():
        resolved = []
        for tok, ln in t.sources:
            if "$" in tok:
                continue
            path = os.path.normpath(tok if os.path.isabs(tok) else os.path.join(t.folder, tok))
            resolved.append((path, ln))
        t.sources = resolved
    return targets, tests, program_sources, cmake_files


# --------------------------------------------------------------- README ----

def cell_values(cell):
    vals = re.findall(r"`([^`]*)`", cell)
    if not vals:
        plain = cell.strip()
        vals = [] if plain.lower() in NONE_TEXTS else [plain]
    return [v.strip() for v in vals if v.strip().lower() not in NONE_TEXTS]


def parse_table():
    path = os.path.join(ROOT, "README.md")
    if not os.path.isfile(path):
        report(path, 0, "no README.md")
        return []
    lines = open(path, encoding="utf-8").read().split("\n")
    rows, i = [], 0
    while i < len(lines):
        if not lines[i].lstrip().startswith("|"):
            i += 1
            continue
        block = []
        while i < len(lines) and lines[i].lstrip().startswith("|"):
            block.append((i + 1, lines[i]))
            i += 1
        header = [c.strip().lower() for c in block[0][1].strip().strip("|").split("|")]

        def column(*words):
            for k, h in enumerate(header):
                if all(w in h for w in words):
                    return k
            return None
        cols = {"folder": column("folder"), "target": column("target"), "namespace": column("namespace"),
                "prefix": column("prefix"), "data": column("data")}
        if cols["data"] == cols["folder"]:
            cols["folder"] = next((k for k, h in enumerate(header) if "folder" in h and "data" not in h), None)
        if any(v is None for v in cols.values()):
            continue
        for ln, text in block[1:]:
            cells = [c for c in text.strip().strip("|").split("|")]
            if all(re.fullmatch(r"\s*:?-+:?\s*", c) for c in cells):
                continue
            cells += [""] * (len(header) - len(cells))
            row = {key: cell_values(cells[k]) for key, k in cols.items()}
            row["line"] = ln
            rows.append(row)
    if not rows:
        report(path, 0, "no layout table with columns folder, target, namespace, prefix and data folder")
    return rows


def norm_prefix(p):
    return p.rstrip("*").rstrip("_")


def norm_data(d, folder):
    d = d.rstrip("/")
    if d.startswith(folder + "/"):
        d = d[len(folder) + 1:]
    if d.startswith("data/"):
        d = "tests/" + d
    return d


# ------------------------------------------------------------ C++ files ----

def strip_code(text):
    """Blanks comments, string and character literals and preprocessor lines,
    keeping newlines so that offsets map to the same lines."""
    out, i, n = [], 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            while i < n:
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                if text[i] == "\n":
                    break
                out.append(" ")
                i += 1
            continue
        at_line_start = False
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or
                                                                           text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append(re.sub(r"[^\n]", " ", text[i:end]))
                i = end
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(re.sub(r"[^\n]", " ", text[i:j + 1]))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


NAMESPACE_OPEN = re.compile(r"\b(?:inline\s+)?namespace\s+((?:[A-Za-z_]\w*\s*::\s*)*(?:inline\s+)?[A-Za-z_]\w*)?"
                            r"\s*(?:\[\[[^\]]*\]\]\s*)?\{")
FORWARD_ONLY = re.compile(r"(\s*(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
                          r"[A-Za-z_]\w*(?:\s*:\s*[\w:\s]+)?\s*;)*\s*")


def namespace_blocks(path):
    """The namespace blocks of a file: (path of named parts, line, own text)."""
    code = strip_code(open(path, encoding="utf-8", errors="replace").read())
    blocks, stack = [], []  # stack entries: None for other braces, index into blocks for namespaces
    i, n = 0, len(code)
    while i < n:
        m = NAMESPACE_OPEN.match(code, i) if code[i] in "in" and (i == 0 or not (code[i - 1].isalnum() or
                                                                                 code[i - 1] == "_")) else None
        if m:
            parent = next((blocks[s][0] for s in reversed(stack) if s is not None), [])
            names = [p.strip() for p in (m.group(1) or "").replace("inline", "").split("::") if p.strip()]
            blocks.append([parent + names, code.count("\n", 0, i) + 1, []])
            stack.append(len(blocks) - 1)
            i = m.end()
            continue
        c = code[i]
        if c == "{":
            if stack and stack[-1] is not None:
                blocks[stack[-1]][2].append(c)
            stack.append(None)
        elif c == "}":
            if stack:
                top = stack.pop()
                if top is None and stack and stack[-1] is not None:
                    blocks[stack[-1]][2].append(c)
        elif stack and stack[-1] is not None:
            blocks[stack[-1]][2].append(c)
        i += 1
    return [(names, line, "".join(chars)) for names, line, chars in blocks]


def check_namespaces(path, namespace, others):
    want = namespace.split("::")
    inner_modules = [o.split("::") for o in others if o != namespace and o.startswith(namespace + "::")]
    for names, line, own in namespace_blocks(path):
        if not own.strip():
            continue  # only nested namespaces inside
        if names[:len(want)] == want and not any(names[:len(o)] == o for o in inner_modules):
            continue  # the module's namespace or one inside it that is no other module's
        if FORWARD_ONLY.fullmatch(own):
            continue  # forward declarations of another module's types
        shown = "::".join(names) if names else "the global namespace"
        report(path, line, "namespace %s is not the table's %s" % (shown, namespace))


def has_prefix(stem, prefix):
    return stem == prefix or stem.startswith(prefix + "_")


def longest_prefix(stem, prefixes):
    best = None
    for p in prefixes:
        if has_prefix(stem, p) and (best is None or len(p) > len(best)):
            best = p
    return best


# ----------------------------------------------------------------- main ----

def main():
    targets, tests, program_sources, cmake_files = collect_cmake()
    rows = parse_table()
    # A library defined in a module's tests/CMakeLists.txt is that module's
    # test support: it is checked with the tests, not listed in the table.
    support = {n: t for n, t in targets.items() if os.path.basename(t.folder) == "tests"}
    for n in support:
        del targets[n]

    # Table rows by target; check each row against the tree.
    by_target = {}
    for row in rows:
        if not row["target"]:
            continue
        name = row["target"][0]
        folder = row["folder"][0].rstrip("/") if row["folder"] else ""
        if name in by_target:
            report(os.path.join(ROOT, "README.md"), row["line"], "target %s is listed twice" % name)
            continue
        by_target[name] = row
        if name in support:
            continue
        if name not in targets:
            if folder and os.path.isdir(os.path.join(ROOT, folder)) and \
                    os.path.isfile(os.path.join(ROOT, folder, "CMakeLists.txt")) and \
                    not re.search(r"[<>*]", name):
                # A program row names an executable; only libraries must exist as add_library.
                if not any(c.name == "add_executable" and c.args and c.args[0][0] == name
                           for c in parse_cmake(os.path.join(ROOT, folder, "CMakeLists.txt"))):
                    report(os.path.join(ROOT, "README.md"), row["line"],
                           "table lists %s in %s, which defines no such target" % (name, folder))
            continue
        t = targets[name]
        t.row = row
        if rel(t.folder) != folder:
            report(os.path.join(ROOT, "README.md"), row["line"],
                   "table puts %s in %s; it is defined in %s" % (name, folder or "no folder", rel(t.cmake)))

    for t in sorted(targets.values(), key=lambda t: (t.cmake, t.line)):
        if t.row is None:
            report(t.cmake, t.line, "target %s is not in the README's layout table" % t.name)

    # Files of each target folder, assigned by the longest matching prefix.
    folders = {}
    for t in targets.values():
        folders.setdefault(t.folder, []).append(t)
    for folder, ts in sorted(folders.items()):
        prefixes = {}
        for t in ts:
            if t.row and t.row["prefix"]:
                prefixes[norm_prefix(t.row["prefix"][0])] = t
        listed = set(program_sources)
        for t in ts:
            prefix = norm_prefix(t.row["prefix"][0]) if t.row and t.row["prefix"] else None
            for path, ln in t.sources:
                listed.add(path)
                if t.row is None:
                    continue  # reported once above
                if not os.path.exists(path):
                    report(t.cmake, ln, "%s lists %s, which does not exist" % (t.name, rel(path)))
                    continue
                if prefix is None:
                    report(t.cmake, ln, "%s has sources but the table gives it no prefix" % t.name)
                    continue
                stem = os.path.splitext(os.path.basename(path))[0]
                if os.path.dirname(path) != t.folder:
                    report(t.cmake, ln, "%s of %s is outside its folder %s" % (rel(path), t.name, rel(t.folder)))
                if not has_prefix(stem, prefix):
                    report(t.cmake, ln, "%s of %s does not carry the prefix %s" % (os.path.basename(path), t.name,
                                                                                  prefix))
                elif prefixes.get(longest_prefix(stem, prefixes)) is not t:
                    other = prefixes[longest_prefix(stem, prefixes)]
                    report(t.cmake, ln, "%s carries the prefix of %s but is listed in %s" % (
                        os.path.basename(path), other.name, t.name))
                t.files.append(path)
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            stem, ext = os.path.splitext(name)
            if not os.path.isfile(path) or ext not in CODE_EXT:
                continue
            if ext in SOURCE_EXT:
                if path not in listed:
                    report(path, 1, "source is in no target's list in %s" % rel(os.path.join(folder,
                                                                                           "CMakeLists.txt")))
                continue
            owner = prefixes.get(longest_prefix(stem, prefixes))
            if owner is None and prefixes:
                report(path, 1, "header carries no prefix of the targets in %s (%s)" % (
                    rel(folder), ", ".join(sorted(prefixes)) or "none listed"))
            elif owner is not None and path not in owner.files:
                owner.files.append(path)
        fuzz = os.path.join(folder, "fuzz")
        if os.path.isdir(fuzz):
            for name in sorted(os.listdir(fuzz)):
                stem, ext = os.path.splitext(name)
                if ext in CODE_EXT and not stem.startswith("fuzz_"):
                    report(os.path.join(fuzz, name), 1, "fuzz harness files are fuzz_<name>%s" % ext)

    # Namespaces of each target's files.
    table_namespaces = {row["namespace"][0] for row in rows if row["namespace"]}
    for t in sorted(targets.values(), key=lambda t: t.name):
        if not t.files:
            continue
        if not (t.row and t.row["namespace"]):
            report(t.cmake, t.line, "%s has files but the table gives it no namespace" % t.name)
            continue
        for path in sorted(set(t.files)):
            if os.path.isfile(path) and os.path.splitext(path)[1] in CODE_EXT:
                check_namespaces(path, t.row["namespace"][0], table_namespaces)

    # Tests.
    # Helper programs of the tests (add_executable in tests/) count as used.
    test_sources = {path for t in support.values() for path, _ in t.sources} | program_sources
    for t in sorted(support.values(), key=lambda t: t.name):
        module = os.path.dirname(t.folder)
        prefixes = ["test_" + norm_prefix(m.row["prefix"][0]) for m in targets.values()
                    if m.folder == module and m.row and m.row["prefix"]]
        for path, ln in t.sources:
            if not os.path.exists(path):
                report(t.cmake, ln, "%s lists %s, which does not exist" % (t.name, rel(path)))
            if os.path.dirname(path) != t.folder:
                report(t.cmake, ln, "test support source %s of %s is not in %s" % (rel(path), t.name, rel(t.folder)))
            if prefixes and longest_prefix(os.path.splitext(os.path.basename(path))[0], prefixes) is None:
                report(t.cmake, ln, "test support source %s of %s carries no test_<prefix> of the targets in %s" % (
                    os.path.basename(path), t.name, rel(module)))
    for tc in tests:
        for tok, _ in tc.sources:
            test_sources.add(os.path.normpath(os.path.join(os.path.dirname(tc.cmake), tok)))
    for tc in tests:
        tests_dir = os.path.dirname(tc.cmake)
        module = os.path.dirname(tests_dir)
        label = tc.name or "tavelox_add_test"
        if os.path.basename(tests_dir) != "tests":
            report(tc.cmake, tc.line, "%s is not in a module's tests/CMakeLists.txt" % label)
            module = tests_dir
        if tc.data is not None:
            full = os.path.normpath(os.path.join(tests_dir, tc.data))
            if not os.path.isdir(full):
                report(tc.cmake, tc.data_line, "%s names the data folder %s, which does not exist" % (label,
                                                                                                     rel(full)))
            elif not any(files for _, _, files in os.walk(full)):
                report(tc.cmake, tc.data_line, "%s names the empty folder %s, which git does not keep (a fresh "
                       "clone fails to configure); give no DATA when the tests have no fixtures" % (label,
                                                                                                  rel(full)))
        mine = [targets[l] for l in tc.libs if l in targets and targets[l].folder == module]
        if not mine:
            report(tc.cmake, tc.line, "%s links no target of %s" % (label, rel(module)))
            continue
        if len(mine) > 1:
            named = [t for t in mine if t.row and t.row["prefix"] and tc.name and
                     has_prefix(tc.name, norm_prefix(t.row["prefix"][0]))]
            mine = sorted(named or mine, key=lambda t: -len(norm_prefix(t.row["prefix"][0]))
                          if t.row and t.row["prefix"] else 0)
        t = mine[0]
        if not (t.row and t.row["prefix"]):
            continue
        prefix = norm_prefix(t.row["prefix"][0])
        for tok, ln in tc.sources:
            if "$" in tok:
                continue
            path = os.path.normpath(os.path.join(tests_dir, tok))
            if os.path.dirname(path) != os.path.join(module, "tests"):
                report(tc.cmake, ln, "test source %s of %s is not in %s" % (tok, label,
                                                                          rel(os.path.join(module, "tests"))))
            if not has_prefix(os.path.splitext(os.path.basename(path))[0], "test_" + prefix):
                report(tc.cmake, ln, "test source %s of %s does not carry the prefix test_%s" % (
                    os.path.basename(path), label, prefix))
            if not os.path.exists(path):
                report(tc.cmake, ln, "test source %s does not exist" % tok)
        want = "tests/data/" + prefix
        table = norm_data(t.row["data"][0], rel(t.folder)) if t.row["data"] else None
        if tc.data is not None:
            got = os.path.relpath(os.path.normpath(os.path.join(tests_dir, tc.data)), module)
            if got != want:
                report(tc.cmake, tc.data_line, "%s uses the data folder %s; the target's is %s" % (
                    label, got, want))
            elif table != want:
                report(tc.cmake, tc.data_line, "%s uses %s but the table gives %s for %s" % (
                    label, got, table or "none", t.name))
        if table is not None and not os.path.isdir(os.path.join(t.folder, table)):
            report(os.path.join(ROOT, "README.md"), t.row["line"], "table gives the data folder %s for %s, "
                   "which does not exist" % (table, t.name))
        if tc.data is None and table is not None and table != want:
            report(os.path.join(ROOT, "README.md"), t.row["line"], "table gives the data folder %s for %s; "
                   "the rule is %s" % (table, t.name, want))

    # Module code in a folder that no CMakeLists.txt builds.
    built = {os.path.dirname(c) for c in cmake_files}
    for top in MODULE_ROOTS:
        base = os.path.join(ROOT, top)
        if not os.path.isdir(base):
            continue
        for dirpath, _, filenames in walk(base):
            parts = rel(dirpath).split(os.sep)
            if "tests" in parts or "fuzz" in parts or "data" in parts or dirpath in built:
                continue
            code = [f for f in filenames if f.endswith(SOURCE_EXT)]
            if code:
                report(os.path.join(dirpath, code[0]), 1, "%s holds sources but no CMakeLists.txt" % rel(dirpath))

    # Headers in tests/ carry test_<prefix>; data folders are named after prefixes.
    for folder, ts in sorted(folders.items()):
        prefixes = [norm_prefix(t.row["prefix"][0]) for t in ts if t.row and t.row["prefix"]]
        tdir = os.path.join(folder, "tests")
        if not prefixes or not os.path.isdir(tdir):
            continue
        for name in sorted(os.listdir(tdir)):
            stem, ext = os.path.splitext(name)
            path = os.path.join(tdir, name)
            if not os.path.isfile(path) or ext not in CODE_EXT:
                continue
            if longest_prefix(stem, ["test_" + p for p in prefixes]) is None:
                report(path, 1, "test file carries no test_<prefix> of the targets in %s" % rel(folder))
            elif ext in SOURCE_EXT and path not in test_sources:
                report(path, 1, "test source is in no tavelox_add_test of %s" % rel(os.path.join(tdir,
                                                                                               "CMakeLists.txt")))
        ddir = os.path.join(tdir, "data")
        if os.path.isdir(ddir):
            for name in sorted(os.listdir(ddir)):
                if os.path.isdir(os.path.join(ddir, name)) and name not in prefixes and \
                        any(files for _, _, files in os.walk(os.path.join(ddir, name))):
                    report(os.path.join(ddir, name), 0, "data folder is not named after a target's prefix in %s" %
                           rel(folder))
                elif os.path.isfile(os.path.join(ddir, name)):
                    report(os.path.join(ddir, name), 0, "fixture outside the data/<prefix> folders")

    # No CMake fragments outside cmake/.
    for dirpath, _, filenames in walk(ROOT):
        if rel(dirpath).split(os.sep)[0] == "cmake":
            continue
        for name in filenames:
            if name.endswith(".cmake"):
                report(os.path.join(dirpath, name), 0, "CMake fragment outside cmake/")

    # Straight floors of the refinement core and no other module's internal
    # headers (scripts/check_floors.py).
    floor_violations, floor_notes = check_floors.find_violations(ROOT)
    violations.extend(floor_violations)
    for path, line, text in sorted(set(floor_notes)):
        print("%s:%d: note: %s" % (path, line, text))

    for path, line, text in sorted(set(violations)):
        print("%s:%d: %s" % (path, line, text))
    if violations:
        print("layout: %d violations" % len(set(violations)))
        return 1
    print("layout: %d targets checked, no violations" % len(targets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
