#!/usr/bin/python3
"""Reads the size diagram of a phase without size broadening (a sphere of
radius 1/1.05 on the 61^3 grid) with Debian's python3-vtk9 and prints what
the test compares: the number of points, the distinct values and the number
of points inside the body (value 20).

Produce the file with:
  mkdir -p /tmp/vts && TAVELOX_KEEP_VTS=/tmp/vts \\
    refine_results_tests --gtest_filter='*SphereDiagramAsVtkReadsIt'
then run this script on /tmp/vts/ms_size_1.vts.
"""
import sys

import vtk
from vtk.util.numpy_support import vtk_to_numpy

r = vtk.vtkXMLStructuredGridReader()
r.SetFileName(sys.argv[1] if len(sys.argv) > 1 else "/tmp/vts/ms_size_1.vts")
r.Update()
g = r.GetOutput()
pd = g.GetPointData()
arr = pd.GetArray(0) if pd.GetNumberOfArrays() else None
vals = vtk_to_numpy(arr)
print("VTK", vtk.vtkVersion.GetVTKVersion())
print("points", g.GetNumberOfPoints(), "dims", g.GetDimensions())
print("values", sorted(set(float(v) for v in vals)))
print("inside", int((vals == 20.0).sum()))
