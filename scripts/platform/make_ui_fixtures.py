#!/usr/bin/env python3
"""Writes the pictures of the ui tests: tool-bar buttons of 24 x 24 and
16 x 16 pixels and a 40 x 30 picture-field image, as RGB PNG files built with
Python's zlib and struct (no part of the code under test).

Usage: make_ui_fixtures.py [output folder]  (default platform/ui/tests/data/ui)
"""
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "platform", "ui", "tests", "data", "ui")
    os.makedirs(out, exist_ok=True)
    pictures = {
        # A blue square on white with a red diagonal.
        "tool24_open.png": png(24, 24, lambda x, y: (255, 0, 0) if x == y else ((0, 0, 255) if 4 <= x < 20 and 4 <= y < 20 else (255, 255, 255))),
        # A green frame.
        "tool24_run.png": png(24, 24, lambda x, y: (0, 160, 0) if x in (1, 22) or y in (1, 22) else (255, 255, 255)),
        "tool16_help.png": png(16, 16, lambda x, y: (255, 200, 0) if (x - 8) ** 2 + (y - 8) ** 2 < 36 else (255, 255, 255)),
        # Left half red, right half blue.
        "picture40x30.png": png(40, 30, lambda x, y: (220, 0, 0) if x < 20 else (0, 0, 220)),
    }
    for name, data in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "not_a_png.png"), "wb") as f:
        f.write(b"GIF89a this is no PNG file at all\n")


if __name__ == "__main__":
    main()
