#!/usr/bin/python3
"""Writes the binary copy of the first group by the documented layout.

Independent of the C++ writer: 4-byte little-endian integers and blank-padded
texts, from the point operators of magnetic_small.txt and the group P1 (BNS
1.1) typed out here. The tests compare it with the reader's result; the fuzz
corpus takes it as a seed.

Usage: make_binary_fixture.py SMALL_TXT OUT_FILE...
"""
import shlex
import struct
import sys


def txt(s, w):
    return s.encode()[:w].ljust(w, b" ")


def main():
    lines = open(sys.argv[1]).read().split("\n")
    out = b""
    for i in range(72):
        f = shlex.split(lines[i])
        out += struct.pack("<i", int(f[0])) + txt(f[1], 8) + txt(f[2], 10) + struct.pack("<9i", *map(int, f[3:12]))
    out += struct.pack("<2i", 1, 1) + txt("1.1", 12) + txt("P1", 14)
    out += struct.pack("<3i", 1, 1, 1) + txt("1.1.1", 12) + txt("P1", 14)
    out += struct.pack("<i", 1)                                   # type
    out += struct.pack("<i", 1) + struct.pack("<6i", 1, 0, 0, 0, 1, 1)  # one operator
    out += struct.pack("<i", 3) + struct.pack("<12i", 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1)
    out += struct.pack("<i", 1) + struct.pack("<2i", 1, 1) + b"a"
    out += struct.pack("<22i", 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1)
    for path in sys.argv[2:]:
        with open(path, "wb") as f:
            f.write(out)


if __name__ == "__main__":
    main()
