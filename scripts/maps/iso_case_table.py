#!/usr/bin/python3
"""Generates the isosurface case table of the density-map module.

For every configuration c (bit b set when cube corner b+1 is inside) the cut
edges are joined face by face: a face with one cut pair gets one segment; a
face whose inside corners sit on a diagonal gets two, cutting off the two
corners of the diagonal through the face's lowest corner (the corner with the
smallest coordinates), whichever of its diagonals is inside. The rule looks at
the face only, so two cubes sharing a face and a configuration and its
complement draw the same segments, and the surface closes. Each segment is
directed so that, seen from outside the cube, the inside corners lie on its
right; the segments then chain head to tail into loops that run
counter-clockwise seen from outside the dense region (normals point out).

Rows 0..127 write each configuration's loops as polygons of the module's
kinds, rows 128..255 as triangles (a fan from one vertex of each loop). Row c
and row 255 - c cut the same edges; their loops run in opposite senses.

Writes library/patterns/maps/maps_case_table.cpp between its GENERATED
markers and prints which of the table's published rows it does not
reproduce. Standard library only:
    /usr/bin/python3 scripts/maps/iso_case_table.py
"""
import collections
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TARGET = os.path.join(ROOT, "library", "patterns", "maps", "maps_case_table.cpp")
WIDTH = 20  # groups, kind, 18 edges

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EDGES = [(1, 2), (2, 3), (4, 3), (1, 4), (5, 6), (6, 7), (8, 7), (5, 8), (1, 5), (2, 6), (4, 8), (3, 7)]
# Faces: corners in cyclic order starting at the lowest, and the outward normal.
FACES = [((1, 2, 3, 4), (0, 0, -1)), ((5, 6, 7, 8), (0, 0, 1)), ((1, 2, 6, 5), (0, -1, 0)),
         ((4, 3, 7, 8), (0, 1, 0)), ((1, 4, 8, 5), (-1, 0, 0)), ((2, 3, 7, 6), (1, 0, 0))]
# Rows with the sixth kind (a pentagon, its triangle on the first vertex).
KIND6 = {31, 55, 59}

# The rows the table is published with (groups, kind, edges).
PUBLISHED = {
    1: (1, 1, [1, 4, 9]), 3: (1, 2, [2, 4, 9, 10]), 5: (2, 1, [1, 4, 9, 2, 3, 12]),
    7: (1, 3, [9, 10, 12, 3, 4, 9, 12]), 27: (2, 5, [2, 5, 10, 3, 8, 11, 3, 5]),
    30: (1, 4, [5, 8, 9, 10, 11, 12, 1, 10, 11, 4]), 31: (1, 6, [5, 10, 8, 11, 12, 10, 8]),
    60: (2, 2, [2, 4, 11, 12, 6, 8, 9, 10]), 85: (2, 2, [1, 4, 8, 5, 2, 3, 7, 6]), 127: (1, 1, [7, 8, 11]),
    128: (1, 1, [7, 8, 11]), 224: (3, 1, [5, 8, 10, 8, 10, 11, 10, 11, 12]),
    228: (4, 1, [2, 3, 5, 2, 5, 8, 2, 5, 10, 3, 8, 11]), 248: (3, 1, [3, 4, 12, 4, 9, 12, 9, 10, 12]),
    252: (2, 1, [2, 4, 9, 2, 9, 10]), 254: (1, 1, [1, 4, 9]),
}


def edge_of(a, b):
    for n, (p, q) in enumerate(EDGES):
        if {p, q} == {a, b}:
            return n + 1
    raise ValueError((a, b))


def midpoint(e):
    p, q = EDGES[e - 1]
    return tuple((CORNERS[p - 1][i] + CORNERS[q - 1][i]) / 2 for i in range(3))


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def directed(a, b, corner, inside, normal):
    """Segment a -> b or b -> a, so that the inside corners lie on its right seen from outside."""
    s = dot(cross(sub(midpoint(b), midpoint(a)), sub(CORNERS[corner - 1], midpoint(a))), normal)
    want_negative = inside
    return (a, b) if (s < 0) == want_negative else (b, a)


def loops(c):
    ins = [(c >> b) & 1 for b in range(8)]
    nxt = {}
    for f, normal in FACES:
        s = [ins[x - 1] for x in f]
        if s[0] == s[2] and s[1] == s[3] and s[0] != s[1]:
            # cut off f[0] and f[2], the diagonal through the lowest corner
            for k in (0, 2):
                a, b = edge_of(f[k - 1], f[k]), edge_of(f[k], f[(k + 1) % 4])
                a, b = directed(a, b, f[k], bool(s[k]), normal)
                nxt[a] = b
            continue
        cut = [edge_of(f[i], f[(i + 1) % 4]) for i in range(4) if s[i] != s[(i + 1) % 4]]
        if not cut:
            continue
        inside_corner = next(x for x in f if ins[x - 1])
        a, b = directed(cut[0], cut[1], inside_corner, True, normal)
        nxt[a] = b
    out, seen = [], set()
    for v in sorted(nxt):
        if v in seen:
            continue
        lp = [v]
        seen.add(v)
        while nxt[lp[-1]] != v:
            lp.append(nxt[lp[-1]])
            seen.add(lp[-1])
        out.append(lp)
    # smallest loops first, each from its smallest edge (already so by the scan)
    out.sort(key=lambda lp: (len(lp), lp[0]))
    return out


def on_common_face(a, b):
    """Both midpoints on one cube face: a diagonal between them would lie in the face."""
    ma, mb = midpoint(a), midpoint(b)
    return any(ma[i] == mb[i] and ma[i] in (0, 1) for i in range(3))


def flux(c, piece):
    """Newell normal of a piece against the inside-to-outside directions of its cut edges."""
    n = [0.0, 0.0, 0.0]
    for q in range(len(piece)):
        a, b = midpoint(piece[q]), midpoint(piece[(q + 1) % len(piece)])
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    total = 0.0
    for e in piece:
        p, q = EDGES[e - 1]
        inside, outside = (p, q) if (c >> (p - 1)) & 1 else (q, p)
        total += dot(n, sub(CORNERS[outside - 1], CORNERS[inside - 1]))
    return total


def sound(c, pieces, diagonals):
    """Pieces that face out of the dense region and cut no diagonal across a cube face.

    A diagonal in a face plane would coincide with one of the neighbouring
    cube's, and the mesh would meet there four times."""
    return all(flux(c, p) > 1e-12 for p in pieces) and not any(on_common_face(a, b) for a, b in diagonals)


def rotations(lp, first=0):
    n = len(lp)
    for r in list(range(first, n)) + list(range(0, first)):
        yield lp[r:] + lp[:r]


def triangulations(lp):
    """Every triangulation of a polygon, as (triangles, diagonals)."""
    n = len(lp)
    if n < 3:
        yield [], []
        return
    if n == 3:
        yield [list(lp)], []
        return
    # the side lp[0]-lp[-1] belongs to one triangle, with apex lp[k]
    for k in range(1, n - 1):
        for lt, ld in triangulations(lp[:k + 1]):
            for rt, rd in triangulations(lp[k:]):
                diags = ld + rd
                if k >= 2:
                    diags = diags + [(lp[0], lp[k])]
                if k <= n - 3:
                    diags = diags + [(lp[k], lp[-1])]
                yield lt + rt + [[lp[0], lp[k], lp[-1]]], diags


def triangulate(c, lp, apex):
    """Triangles of a loop: the fan from apex when sound, else the first sound triangulation."""
    k = lp.index(apex)
    r = lp[k:] + lp[:k]
    fan = [[r[0], r[i], r[i + 1]] for i in range(1, len(r) - 1)]
    fan_diags = [(r[0], r[i]) for i in range(2, len(r) - 1)]
    if sound(c, fan, fan_diags):
        return fan
    for rot in rotations(r):
        for tris, diags in triangulations(rot):
            if sound(c, tris, diags):
                return tris
    raise ValueError("no sound triangulation of %s in configuration %d" % (lp, c))


def layout(c, p, pattern, diagonals, prefer=0):
    """The first rotation of loop p (from prefer) whose pieces by pattern are sound, or None."""
    for q in rotations(p, prefer):
        pieces = [[q[i] for i in piece] for piece in pattern]
        if sound(c, pieces, [(q[a], q[b]) for a, b in diagonals]):
            return q
    return None


# Piece patterns over a loop's positions, and the diagonals they cut.
KIND3_PENTAGON = ([[2, 3, 4], [0, 1, 2, 4]], [(2, 4)])
KIND6_PENTAGON = ([[0, 1, 4], [1, 2, 3, 4]], [(1, 4)])
KIND4_PENTAGON = ([[1, 2, 3], [0, 1, 3, 4]], [(1, 3)])
HEXAGON = ([[4, 5, 0, 1], [1, 2, 3, 4]], [(1, 4)])
OCTAGON = ([[0, 1, 2, 3], [0, 3, 4, 7], [4, 5, 6, 7]], [(0, 3), (4, 7)])


def lower_row(c):
    """Groups, kind, edges, and the fan apex of each loop for the triangulated complement."""
    lps = loops(c)
    sizes = [len(lp) for lp in lps]
    apexes = [lp[0] for lp in lps]
    if not lps:
        return 0, 0, [], apexes
    if all(s == 3 for s in sizes):
        return len(lps), 1, sum(lps, []), apexes
    if all(s == 4 for s in sizes):
        return len(lps), 2, sum(lps, []), apexes
    if sizes == [5] and c in KIND6:
        p = layout(c, lps[0], *KIND6_PENTAGON)
        if p:
            apexes[0] = p[1]
            return 1, 6, [p[0], p[1], p[4], p[1], p[2], p[3], p[4]], apexes
    if sizes == [5]:
        p = layout(c, lps[0], *KIND3_PENTAGON)
        if p:
            apexes[0] = p[4]
            return 1, 3, [p[2], p[3], p[4], p[0], p[1], p[2], p[4]], apexes
    if sizes == [3, 4]:
        return 1, 3, lps[0] + lps[1], apexes
    if sizes == [3, 5]:
        p = layout(c, lps[1], *KIND4_PENTAGON)
        if p:
            return 1, 4, lps[0] + [p[1], p[2], p[3], p[0], p[1], p[3], p[4]], apexes
    if sizes == [6]:
        p = layout(c, lps[0], *HEXAGON, prefer=0)
        if p:
            return 2, 5, [p[4], p[5], p[0], p[1], p[1], p[2], p[3], p[4]], apexes
    if sizes == [8]:
        p = layout(c, lps[0], *OCTAGON)
        if p:
            return 3, 5, [p[0], p[1], p[2], p[3], p[0], p[3], p[4], p[7], p[4], p[5], p[6], p[7]], apexes
    # anything else: triangles
    tris = sum((sum(triangulate(c, lp, lp[0]), []) for lp in lps), [])
    return len(tris) // 3, 1, tris, apexes


def upper_row(c):
    """Triangles of configuration c >= 128, fanned from the apex its complement's polygons share."""
    lps = loops(c)
    _, _, _, apexes = lower_row(255 - c)
    comp = loops(255 - c)
    tris = []
    for lp in lps:
        # the complement's loop over the same edges
        k = next(i for i, q in enumerate(comp) if set(q) == set(lp))
        tris += sum(triangulate(c, lp, apexes[k]), [])
    return len(tris) // 3, 1 if tris else 0, tris


def table():
    rows = []
    for c in range(256):
        if c < 128:
            g, kind, edges, _ = lower_row(c)
        else:
            g, kind, edges = upper_row(c)
        assert len(edges) <= WIDTH - 2, (c, edges)
        rows.append([g, kind] + edges + [0] * (WIDTH - 2 - len(edges)))
    return rows


def main():
    rows = table()
    lines = ["// BEGIN GENERATED by scripts/maps/iso_case_table.py: groups, kind, edges",
             "const std::array<Case_Table_Row, 256> Isosurface_Case_Table = {{"]
    for c, r in enumerate(rows):
        lines.append("    {{" + ", ".join(str(v) for v in r) + "}},  // %d" % c)
    lines.append("}};")
    lines.append("// END GENERATED")
    with open(TARGET) as f:
        text = f.read()
    begin = text.index("// BEGIN GENERATED")
    end = text.index("// END GENERATED") + len("// END GENERATED")
    new = text[:begin] + "\n".join(lines) + text[end:]
    if new != text:
        with open(TARGET, "w") as f:
            f.write(new)
    counts = collections.Counter()
    for c in range(1, 128):
        g, kind = rows[c][0], rows[c][1]
        counts[(kind, g)] += 1
    print("lower half (kind, groups): entries:", dict(sorted(counts.items())))
    for c, (g, kind, edges) in sorted(PUBLISHED.items()):
        mine = rows[c][:2 + len(edges)]
        same = mine[:2] == [g, kind] and mine[2:] == edges and all(v == 0 for v in rows[c][2 + len(edges):])
        print("row %3d %s: published %s, table %s" % (c, "same" if same else "differs", [g, kind] + edges,
                                                      [v for v in rows[c] if v] if rows[c][0] else [0, 0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
