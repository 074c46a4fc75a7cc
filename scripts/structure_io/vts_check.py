#!/usr/bin/env python3
"""One-off check of the committed .vts grid with python3-vtk9's reader.

Reads library/structure_io/tests/data/structure_io/small_grid.vts (written by
the test GridVts.SmallGridReproducesTheCheckedFile: 4 x 3 x 2 points, cell
4 5 6 80 95 105, box x 0..1, y -0.25..0.5, z 0.1..0.6, values 0.5 k - 1.25)
and compares extents, points and values with numpy's own computation.
"""
import math
import os
import sys

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

PATH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "library", "structure_io", "tests", "data", "structure_io", "small_grid.vts")


def cr_orth(a, b, c, al, be, ga):
    """Crystal to orthonormal, c along z and b in the yz plane (the library's default frame)."""
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    cas, cbs, cgs = math.cos(al), math.cos(be), math.cos(ga)
    sa = math.sin(al)
    # reciprocal gamma* gives the a vector's components
    cgst = (cas * cbs - cgs) / (sa * math.sin(be))
    sgst = math.sqrt(1 - cgst * cgst)
    return np.array([[a * math.sin(be) * sgst, 0, 0],
                     [-a * math.sin(be) * cgst, b * sa, 0],
                     [a * cbs, b * cas, c]])


def main():
    r = vtk.vtkXMLStructuredGridReader()
    r.SetFileName(PATH)
    r.Update()
    g = r.GetOutput()
    dims = g.GetDimensions()
    pts = vtk_to_numpy(g.GetPoints().GetData())
    vals = vtk_to_numpy(g.GetPointData().GetArray("density"))
    nx, ny, nz = 4, 3, 2
    M = cr_orth(4, 5, 6, 80, 95, 105)
    want = []
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                x = np.array([i * 1.0 / nx, j * 0.75 / ny - 0.25, k * 0.5 / nz + 0.1])
                want.append(M @ x)
    want = np.array(want)
    ok = dims == (nx, ny, nz)
    ok &= np.allclose(pts, want, atol=1e-5)
    ok &= np.allclose(vals, 0.5 * np.arange(nx * ny * nz) - 1.25, atol=0)
    print("vtk %s: dims %s, max point difference %.2e, values %s -> %s"
          % (vtk.vtkVersion.GetVTKVersion(), dims, np.abs(pts - want).max(), vals[:4], "ok" if ok else "MISMATCH"))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
