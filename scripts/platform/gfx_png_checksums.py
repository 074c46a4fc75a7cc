#!/usr/bin/python3
"""Writes platform/gfx/tests/data/gfx/png_checksums.tsv: the scenes of the
PNG test, written as PNG files by the canvas's own writer, decoded by an
independent decoder (python3-pil) and summed as CRC-32 of the decoded RGBA
bytes, which the test compares with its rasters.
    /usr/bin/python3 scripts/platform/gfx_png_checksums.py <gfx_tests binary>
"""
import os
import subprocess
import sys
import tempfile
import zlib

import PIL
from PIL import Image

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "platform", "gfx", "tests", "data", "gfx", "png_checksums.tsv")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, GFX_PNG_DIR=d)
        # The checksum test fails on a missing table; only the files matter here.
        subprocess.run([sys.argv[1], "--gtest_filter=GfxPng.DecodedPixels*"], env=env, check=False,
                       stdout=subprocess.DEVNULL)
        rows = []
        for name in sorted(os.listdir(d)):
            img = Image.open(os.path.join(d, name))
            img.load()
            if img.mode != "RGBA":
                sys.exit("%s decodes as %s, not RGBA" % (name, img.mode))
            rows.append("%s\t%d\t%d\t%08x" % (name[:-4], img.width, img.height, zlib.crc32(img.tobytes())))
    if not rows:
        sys.exit("the test program wrote no PNG files")
    with open(OUT, "w", encoding="ascii") as f:
        f.write("# scene\twidth\theight\tCRC-32 of the RGBA bytes as decoded by python3-pil %s\n" % PIL.__version__)
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
