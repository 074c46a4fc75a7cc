#!/usr/bin/python3
"""Reads the files of one fourier run with independent readers.

Usage: check_densmap_outputs.py FOURIER_PROGRAM
Runs fourier on a small P 21/c job in a temporary folder, then reads
  .bin   with struct, from the section and offset tables of the binary map
         (cell, space-group operators, atoms, grid, density, peaks);
  .pdb   with gemmi (python3-gemmi): cell and atom records;
  .vts   with VTK (python3-vtk9): point count and the "density" array.
Exit status 0 when every check holds. Not run by ctest (the C++ tests need
no Python): scripts/regenerate_fixtures.sh runs it over a built fourier.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "densmap", "tests")
JOB = """title Centric test map
cell 7.1 8.3 7.7 90 104.5 90
spgr P 1 21/c 1
atom Fe1 0.13 0.21 0.08
atom O1 0.36 0.07 0.27
atom O2 0.31 0.41 0.12
four fobs
file fou
file bin
scan 4
end
"""


def read_bin(path):
    data = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        size = struct.calcsize("<" + fmt)
        values = struct.unpack_from("<" + fmt, data, pos)
        pos += size
        return values

    title = take("80s")[0].decode().rstrip()
    release = take("5s")[0].decode()
    cell = take("74f1s")  # 3+3+3+3+3+3 + 6*9 + 2 reals, frame letter
    lengths, angles, volume = cell[0:3], cell[3:6], cell[72]
    assert pos == 382, pos
    number, = take("i")
    take("20s16s12s5s5s5s90s")
    take("i1s2s")
    nc, = take("i")
    take("%df" % (3 * nc))
    take("51s80s")
    take("i3f")
    nops, mult, ngen = take("3i")
    ops = []
    for _ in range(mult):
        rot = take("9i")
        trans = take("3f")
        take("50s")
        ops.append((rot, trans))
    take("6f")
    nw, = take("i")
    for _ in range(nw):
        npts, = take("i")
        take("40s")
        take("%ds" % (40 * npts))

    def atoms():
        count, = take("i")
        out = []
        for _ in range(count):
            entry = data[pos:pos + 599]
            label = entry[0:20].decode().rstrip()
            x = struct.unpack_from("<3f", entry, 38)
            out.append((label, x))
            take("599s")
        return out

    atom_list = atoms()
    take("600s")
    take("10i3f")
    f000, scale, ftype, smin, smax, sig, npeaks = take("2fi3fi")
    nx, ny, nz = take("3i")
    take("2f6f3f")
    mean, sigma = take("2f")
    rho = take("%df" % (nx * ny * nz))
    peaks = atoms() if npeaks > 0 else []
    assert pos == len(data), (pos, len(data))
    return dict(title=title, release=release, lengths=lengths, angles=angles, volume=volume, number=number,
                ops=ops, atoms=atom_list, grid=(nx, ny, nz), rho=rho, mean=mean, peaks=peaks)


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="densmap_check_")
    open(os.path.join(work, "abc.inp"), "w").write(JOB)
    shutil.copy(os.path.join(HERE, "data", "densmap", "centric_p21c.fou"), os.path.join(work, "abc.fou"))
    status = subprocess.run([program, os.path.join(work, "abc")]).returncode
    assert status == 0, status
    b = read_bin(os.path.join(work, "abc.bin"))
    assert b["title"] == "Centric test map", b["title"]
    assert abs(b["lengths"][1] - 8.3) < 1e-5 and abs(b["angles"][1] - 104.5) < 1e-4
    assert b["number"] == 14 and len(b["ops"]) == 4
    # The 21 screw: rotation diag(-1, 1, -1), translation (0, 1/2, 1/2).
    assert any(rot == (-1, 0, 0, 0, 1, 0, 0, 0, -1) and abs(t[1] - 0.5) < 1e-6 for rot, t in b["ops"])
    assert [a[0] for a in b["atoms"]] == ["Fe1", "O1", "O2"]
    assert b["grid"] == (32, 64, 32), b["grid"]  # 7.1, 8.3, 7.7 A at about 0.25 A a step
    mean = sum(b["rho"]) / len(b["rho"])
    assert abs(mean - b["mean"]) < 1e-4, (mean, b["mean"])
    assert len(b["peaks"]) >= 3
    print("bin: ok,", len(b["peaks"]), "entries in the peak section")

    import gemmi
    st = gemmi.read_structure(os.path.join(work, "abc.pdb"))
    assert abs(st.cell.b - 8.3) < 1e-3 and abs(st.cell.beta - 104.5) < 1e-2
    n_atoms = sum(1 for _ in st[0].all())
    assert n_atoms == 12, n_atoms  # 3 atoms on general positions, 4 images each
    print("pdb: ok, gemmi", gemmi.__version__)

    import vtk
    reader = vtk.vtkXMLStructuredGridReader()
    reader.SetFileName(os.path.join(work, "abc.vts"))
    reader.Update()
    grid = reader.GetOutput()
    assert grid.GetNumberOfPoints() == 32 * 64 * 32
    dens = grid.GetPointData().GetArray("density")
    assert abs(dens.GetValue(100) - b["rho"][100]) < 1e-5
    print("vts: ok, vtk", vtk.vtkVersion.GetVTKVersion())
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
