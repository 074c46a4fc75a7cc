#!/usr/bin/python3
"""Writes the magnetic space-group database text file in Oddira's layout.

Sources (installed Debian packages, read once; the tests never run this):
  * python3-spglib: group numbers, labels, Litvin number, magnetic type and
    the BNS operators (checked here, as sets modulo lattice translations);
  * python3-pymatgen: the compact integer tables of its magnetic-group data
    (BNS symbols, OG symbols, OG-BNS transformations, the OG descriptions
    and the Wyckoff sites), which spglib does not carry.

Usage: make_magnetic_data.py OUT_DIR
(the fixtures: OUT_DIR = tools/magnetic_groups/tests/data/magnetic_groups,
then delete the uncompressed magnetic_data.txt there)
Writes OUT_DIR/magnetic_data.txt (all 1651 groups) and its gzip copy, OUT_DIR/magnetic_small.txt
(the point operators and the first groups up to the fixture list),
OUT_DIR/magnetic_spglib_reference.txt (one line per group: uni, BNS number,
OG number, Litvin number, type, from spglib; then 1 when the
operators agree with spglib's as sets modulo lattice translations) and
OUT_DIR/magnetic_spglib_operators.txt (the spglib operators of the fixture
groups: uni, count, then per operator 9 rotation elements row by row, 3
translations scaled by 24 and rounded, time reversal).
"""
import gzip
import os
import sqlite3
import sys
from array import array

import numpy as np
import pymatgen.core  # noqa: F401  (initialises pymatgen before maggroups)
from pymatgen.symmetry import maggroups
import spglib

SMALL_LAST = 40  # the small file holds groups 1..SMALL_LAST (types 1-4)


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def blob(b):
    return list(array("b", b))


def chunks(values, n):
    return [values[i:i + n] for i in range(0, len(values), n)]


def write_ints(out, values, per_line=24):
    if not values:
        out.write("\n")
        return
    for part in chunks(values, per_line):
        out.write(" ".join(str(v) for v in part) + "\n")


def wyckoff_letter(idx):
    return chr(97 + idx) if idx <= 25 else "A"


def wyckoff_items(b):
    """Turns a Wyckoff blob into (positions, multiplicity, letter, [22 ints])."""
    if not b:
        return []
    sites = []
    o = 0
    count = b[0]
    for n in range(1, count + 1):
        m = b[1 + o]
        factor = b[2 + o]
        positions = [b[3 + o + j * 22:3 + o + j * 22 + 22] for j in range(m)]
        sites.append((m, factor * m, wyckoff_letter(count - n), positions))
        o += m * 22 + 2
    return sites


def write_description(out, ops, lattice, sites):
    out.write(f"{len(ops) // 6}\n")
    write_ints(out, ops)
    out.write(f"{len(lattice) // 4}\n")
    write_ints(out, lattice)
    out.write(f"{len(sites)}\n")
    for m, mult, letter, positions in sites:
        out.write(f"{m} {mult} {letter}\n")
        for p in positions:
            # stored order: 3 numerators, denominator, x,y,z matrix column by
            # column, moment matrix column by column (as in the source tables)
            out.write(" ".join(str(v) for v in p) + "\n")


def point_op_lines(c, hexagonal):
    rows = c.execute("SELECT idx, symbol, matrix, string FROM point_operators "
                     "WHERE hex=? ORDER BY idx", (hexagonal,)).fetchall()
    lines = []
    for idx, symbol, matrix, xyz in rows:
        m = [int(v) for v in matrix.split(",")]  # row by row
        cols = [m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]]
        lines.append(f"{idx + 1} {quoted(symbol)} {quoted(xyz)} "
                     + " ".join(str(v) for v in cols) + "\n")
    return lines


def group_lines(c, row, pm_ops):
    (magtype, bns1, bns2, bns_symbol, og1, og2, og3, og_symbol,
     tr, bns_ops, bns_lat, bns_wy, og_ops, og_lat, og_wy) = row
    out = []

    class Sink:
        def write(self, s):
            out.append(s)
    s = Sink()
    s.write(f"{bns1} {bns2} {quoted(f'{bns1}.{bns2}')} {quoted(bns_symbol)} "
            f"{og1} {og2} {og3} {quoted(f'{og1}.{og2}.{og3}')} "
            f"{quoted(og_symbol)}\n")
    s.write(f"{magtype}\n")
    if magtype == 4:
        write_ints(s, blob(tr))
    write_description(s, blob(bns_ops), blob(bns_lat), wyckoff_items(blob(bns_wy)))
    if magtype == 4:
        write_description(s, blob(og_ops), blob(og_lat), wyckoff_items(blob(og_wy)))
    return "".join(out)


def operators_of(c, row):
    """BNS operators of a row as (rotation, translation, time reversal)."""
    hexagonal = 1 if 143 <= row[1] <= 194 else 0
    pts = {idx: [int(v) for v in m.split(",")] for idx, m in c.execute(
        "SELECT idx, matrix FROM point_operators WHERE hex=?", (hexagonal,))}
    ops = []
    for r in chunks(blob(row[9]), 6):
        rot = np.array(pts[r[0] - 1]).reshape(3, 3)
        ops.append((rot, np.array(r[1:4]) / r[4], r[5]))
    return ops


def op_key(rot, tr, tinv):
    t = np.round((np.asarray(tr) % 1.0) * 24).astype(int) % 24
    return (tuple(int(v) for v in np.asarray(rot).flatten()), tuple(t), int(tinv))


def main():
    outdir = sys.argv[1]
    db = sqlite3.connect(maggroups.MAGSYMM_DATA)
    c = db.cursor()
    rows = c.execute("SELECT * FROM space_groups ORDER BY BNS1, BNS2").fetchall()
    assert len(rows) == 1651
    head = point_op_lines(c, 0) + point_op_lines(c, 1)
    assert len(head) == 72
    ref = []
    fixture_ops = []
    bodies = []
    for g, row in enumerate(rows, start=1):
        t = spglib.get_magnetic_spacegroup_type(g)
        assert t["bns_number"] == f"{row[1]}.{row[2]}", (g, t)
        assert t["og_number"] == f"{row[4]}.{row[5]}.{row[6]}", (g, t)
        assert t["type"] == row[0] and t["litvin_number"] == row[6], (g, t)
        sym = spglib.get_magnetic_symmetry_from_database(g)
        mine = {op_key(*o) for o in operators_of(c, row)}
        theirs = {op_key(r, tr, -1 if tv else 1) for r, tr, tv in
                  zip(sym["rotations"], sym["translations"], sym["time_reversals"])}
        # spglib lists the operators of a conventional cell with its
        # centrings; the table lists one per coset and the lattice apart.
        # For 230 groups spglib keeps another setting (axes or origin
        # choice) than the tables: the last column says whether the table's
        # operators are a subset of spglib's (1) or not (0).
        same = 1 if mine <= theirs else 0
        ref.append(f"{g} {t['bns_number']} {t['og_number']} {t['litvin_number']} {t['type']} {same}\n")
        if g <= SMALL_LAST:
            keys = sorted(theirs)
            fixture_ops.append(f"{g} {len(keys)}\n" + "".join(
                " ".join(str(v) for v in k[0] + k[1]) + f" {k[2]}\n" for k in keys))
        bodies.append(group_lines(c, row, None))
    os.makedirs(outdir, exist_ok=True)

    def write(name, text):
        tmp = os.path.join(outdir, name + ".tmp")
        with open(tmp, "w") as f:
            f.write(text)
        os.replace(tmp, os.path.join(outdir, name))
    full = "".join(head) + "".join(bodies)
    write("magnetic_data.txt", full)
    # The tests read the whole table from a gzip copy (the text is 6 MB).
    tmp = os.path.join(outdir, "magnetic_data.txt.gz.tmp")
    with open(tmp, "wb") as f:
        f.write(gzip.compress(full.encode(), compresslevel=9, mtime=0))
    os.replace(tmp, os.path.join(outdir, "magnetic_data.txt.gz"))
    write("magnetic_small.txt", "".join(head) + "".join(bodies[:SMALL_LAST]))
    write("magnetic_spglib_reference.txt", "".join(ref))
    write("magnetic_spglib_operators.txt", "".join(fixture_ops))


if __name__ == "__main__":
    main()
