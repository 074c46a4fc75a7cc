#!/usr/bin/python3
"""Checks that the refinement core stands on straight floors.

The stages of refine/ are ordered by refine/CMakeLists.txt (the list
TAVELOX_REFINE_STAGES, or the order of its add_subdirectory calls): a stage
builds on the stages before it. This script fails on
  - an upward include: a file of a stage (its sources, headers, tests and
    fuzz harnesses) that includes "refine/<later stage>/...";
  - an upward link: a refine target of a stage that links the target of a
    later stage;
  - a link cycle between refine targets (each target's
    target_link_libraries, PUBLIC and PRIVATE alike);
  - an include of another module's internal header (*_internal.h,
    *_detail.h): a header of that name belongs to the module folder it lies
    in (the nearest folder above it whose CMakeLists.txt defines a library),
    and only that folder, its tests and its fuzz harnesses include it. This
    holds for library/, platform/, refine/ and every other folder of the
    tree that defines libraries.
A few includes of another module's internal header that this check found
when it was written wait for their owner's public entry point; they are
listed in KNOWN_INTERNAL_INCLUDES and reported as notes; a listed include
that no longer occurs is a note too, so that its line goes.

Prints each violation as file:line: text; exit 1 on any. check_layout.py
calls find_violations(); standard library only:
    /usr/bin/python3 scripts/check_floors.py [repository root]
"""
import os
import re
import sys

INTERNAL_HEADER = re.compile(r"_(internal|detail)\.(h|hpp|hh)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
CODE_EXT = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hh", ".inc")
SKIP_DIRS = {".git", ".cache", "__pycache__", "node_modules"}

# (including file, included header): waiting for a public entry point of the
# header's module (see the module's owner).
KNOWN_INTERNAL_INCLUDES = {
    ("refine/reflections/reflections_rigid_sf.cpp", "refine/scattering/scattering_internal.h"):
        "the vector lanes of the crystal structure factor",
    ("refine/search/search_solutions.cpp", "refine/control/control_write_detail.h"):
        "the control-file writer's atom lines of one phase",
    ("refine/results/tests/test_results_final_files.cpp", "refine/control/control_write_detail.h"):
        "the control-file writer's failure switch for tests",
    ("refine/console/tests/test_console_sequential.cpp", "refine/cycle/cycle_driver_detail.h"):
        "the cycle driver's abnormal-end switch for tests",
    ("optimise/cost/cost_combined.cpp", "library/structure_factors/sfac_internal.h"):
        "the structure-factor kernels' phase and anisotropy helpers",
}


def _strip_comments(text):
    """CMake text without # comments (quoted # kept)."""
    out = []
    for line in text.split("\n"):
        res, quoted = [], False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            if ch == "#" and not quoted:
                break
            res.append(ch)
        out.append("".join(res))
    return "\n".join(out)


def _cmake_calls(path, name):
    """The argument lists (words, first line) of every call of command name."""
    text = _strip_comments(open(path, encoding="utf-8").read())
    calls = []
    for m in re.finditer(r"\b%s\s*\(" % re.escape(name), text, re.I):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        calls.append((re.findall(r'"[^"]*"|[^\s()]+', body), text.count("\n", 0, m.start()) + 1))
    return calls


def _walk(top):
    for dirpath, dirnames, filenames in os.walk(top):
        if "CMakeCache.txt" in filenames:
            dirnames[:] = []
            continue
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build")
                             and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        yield dirpath, sorted(filenames)


def stage_order(root):
    """The refine stages in their order, from refine/CMakeLists.txt."""
    path = os.path.join(root, "refine", "CMakeLists.txt")
    if not os.path.isfile(path):
        return [], path
    for words, _ in _cmake_calls(path, "set"):
        if words and words[0] == "TAVELOX_REFINE_STAGES":
            return [w for w in words[1:] if os.path.isdir(os.path.join(root, "refine", w))], path
    order = []
    for words, _ in _cmake_calls(path, "add_subdirectory"):
        if words and "$" not in words[0]:
            order.append(words[0])
    return order, path


def library_folders(root):
    """Folders (relative) whose CMakeLists.txt defines a library, and the
    refine targets with the stage folder that defines them."""
    folders, targets = set(), {}
    for dirpath, filenames in _walk(root):
        if "CMakeLists.txt" not in filenames:
            continue
        rel = os.path.relpath(dirpath, root)
        parts = rel.split(os.sep)
        if "tests" in parts or "fuzz" in parts:
            continue
        for words, _ in _cmake_calls(os.path.join(dirpath, "CMakeLists.txt"), "add_library"):
            if words and "ALIAS" not in words and "IMPORTED" not in words:
                folders.add(rel)
                if parts[0] == "refine" and len(parts) == 2:
                    targets[words[0]] = parts[1]
    return folders, targets


def owner(rel_path, folders):
    """The module folder a file belongs to: the nearest library folder above it."""
    d = os.path.dirname(rel_path)
    while d:
        if d in folders:
            return d
        d = os.path.dirname(d)
    return None


def resolve(root, including, inc):
    """The tree file an include names (relative), or None."""
    for base in (os.path.dirname(os.path.join(root, including)), root, os.path.join(root, "library")):
        p = os.path.normpath(os.path.join(base, inc))
        if os.path.isfile(p):
            return os.path.relpath(p, root)
    return None


def find_violations(root):
    """(file, line, text) of every violation, and the notes of known ones."""
    root = os.path.abspath(root)
    violations, notes = [], []
    order, order_file = stage_order(root)
    stage_index = {s: i for i, s in enumerate(order)}
    folders, targets = library_folders(root)
    refine_dir = os.path.join(root, "refine")
    if os.path.isdir(refine_dir):
        for name in sorted(os.listdir(refine_dir)):
            if os.path.isfile(os.path.join(refine_dir, name, "CMakeLists.txt")) and name not in stage_index:
                violations.append((os.path.relpath(order_file, root), 1,
                                   "refine/%s is missing from the stage order" % name))

    # Includes.
    seen_known = set()
    for dirpath, filenames in _walk(root):
        for fname in filenames:
            if not fname.endswith(CODE_EXT):
                continue
            path = os.path.join(dirpath, fname)
            rel = os.path.relpath(path, root)
            try:
                text = open(path, encoding="utf-8", errors="replace").read()
            except OSError:
                continue
            parts = rel.split(os.sep)
            own_stage = parts[1] if parts[0] == "refine" and len(parts) > 2 else None
            mod = owner(rel, folders)
            for m in INCLUDE.finditer(text):
                inc = m.group(1)
                line = text.count("\n", 0, m.start()) + 1
                ip = inc.split("/")
                if own_stage in stage_index and len(ip) > 2 and ip[0] == "refine" and ip[1] in stage_index \
                        and stage_index[ip[1]] > stage_index[own_stage]:
                    violations.append((rel, line, "upward include: stage %s includes %s of the later stage %s" %
                                       (own_stage, inc, ip[1])))
                if INTERNAL_HEADER.search(inc):
                    target = resolve(root, rel, inc)
                    if target is None or mod is None:
                        continue
                    their = owner(target, folders)
                    if their is not None and their != mod:
                        key = (rel, target)
                        if key in KNOWN_INTERNAL_INCLUDES:
                            seen_known.add(key)
                            notes.append((rel, line, "known: includes %s, the internal header of %s (%s)" %
                                          (inc, their, KNOWN_INTERNAL_INCLUDES[key])))
                        else:
                            violations.append((rel, line, "includes %s, the internal header of %s" % (inc, their)))
    for key in sorted(set(KNOWN_INTERNAL_INCLUDES) - seen_known):
        notes.append(("scripts/check_floors.py", 1, "KNOWN_INTERNAL_INCLUDES lists %s -> %s, which no longer "
                      "occurs: remove its line" % key))

    # Links between refine targets.
    graph = {t: set() for t in targets}
    link_line = {}
    for t, stage in targets.items():
        cmake = os.path.join(root, "refine", stage, "CMakeLists.txt")
        for words, line in _cmake_calls(cmake, "target_link_libraries"):
            if not words or words[0] != t:
                continue
            for w in words[1:]:
                if w in targets and w != t:
                    graph[t].add(w)
                    link_line.setdefault((t, w), (os.path.relpath(cmake, root), line))
    for (t, w), (cmake, line) in sorted(link_line.items()):
        a, b = targets[t], targets[w]
        if a in stage_index and b in stage_index and stage_index[b] > stage_index[a]:
            violations.append((cmake, line, "upward link: %s (stage %s) links %s of the later stage %s" %
                               (t, a, w, b)))
    # Cycles: depth-first search, each cycle reported once by its members.
    state, stack, cycles = {}, [], set()

    def visit(v):
        state[v] = 1
        stack.append(v)
        for w in sorted(graph[v]):
            if state.get(w) == 1:
                cyc = stack[stack.index(w):]
                k = cyc.index(min(cyc))
                cycles.add(tuple(cyc[k:] + cyc[:k]))
            elif w not in state:
                visit(w)
        stack.pop()
        state[v] = 2

    for v in sorted(graph):
        if v not in state:
            visit(v)
    for cyc in sorted(cycles):
        cmake, line = link_line[(cyc[0], cyc[1 % len(cyc)])]
        violations.append((cmake, line, "link cycle: %s" % " -> ".join(cyc + (cyc[0],))))
    return violations, notes


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    violations, notes = find_violations(root)
    for path, line, text in sorted(set(notes)):
        print("%s:%d: note: %s" % (path, line, text))
    for path, line, text in sorted(set(violations)):
        print("%s:%d: %s" % (path, line, text))
    if violations:
        print("floors: %d violations" % len(set(violations)))
        return 1
    print("floors: stages, includes and links straight")
    return 0


if __name__ == "__main__":
    sys.exit(main())
