#!/usr/bin/python3
"""Reference maps of the density-map program, from cctbx (python3-cctbx).

For each case it writes, under densmap/tests/data/densmap/:
  <case>.fou      the reflections of the asymmetric unit: h k l Fo Fc phase
  <case>.map.txt  the grid, the map's range and sampled points "i j k rho"
The Fourier maps are miller.array.fft_map(...).apply_volume_scaling()
.real_map_unpadded() on a 32^3 grid; the Patterson map is patterson_map() on
the amplitudes (squared by cctbx). Run once; the tests do not need Python.
"""
import math
import os
import sys

from cctbx import crystal, maptbx, miller, xray
from cctbx.array_family import flex
import subprocess


def package_version():
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"], capture_output=True, text=True)
    return out.stdout.strip() or "unknown"

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "densmap", "tests", "data", "densmap")
GRID = (32, 32, 32)
STEP = 37  # every 37th point of the map (i fastest in our order)

CASES = {
    # name: (cell, space group, atoms, kind)
    "centric_p21c": ((7.1, 8.3, 7.7, 90, 104.5, 90), "P 1 21/c 1",
                     [("Fe1", 0.13, 0.21, 0.08), ("O1", 0.36, 0.07, 0.27), ("O2", 0.31, 0.41, 0.12)], "fobs"),
    "acentric_p212121": ((7.4, 8.1, 6.9, 90, 90, 90), "P 21 21 21",
                         [("Cu1", 0.11, 0.23, 0.31), ("O1", 0.38, 0.12, 0.06), ("N1", 0.27, 0.44, 0.19)], "fobs"),
    "icentred_i422": ((7.2, 7.2, 8.4, 90, 90, 90), "I 4 2 2",
                      [("Zn1", 0.17, 0.29, 0.11), ("O1", 0.33, 0.08, 0.37)], "fobs"),
    "difference_p21c": ((7.1, 8.3, 7.7, 90, 104.5, 90), "P 1 21/c 1",
                        [("Fe1", 0.13, 0.21, 0.08), ("O1", 0.36, 0.07, 0.27), ("O2", 0.31, 0.41, 0.12)], "diff"),
    "patterson_p21c": ((7.1, 8.3, 7.7, 90, 104.5, 90), "P 1 21/c 1",
                       [("Fe1", 0.13, 0.21, 0.08), ("O1", 0.36, 0.07, 0.27), ("O2", 0.31, 0.41, 0.12)], "patt"),
}


def structure(cell, group, atoms):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scatterers = flex.xray_scatterer()
    for label, x, y, z in atoms:
        scatterers.append(xray.scatterer(label=label, site=(x, y, z), u=0.01, scattering_type=label.rstrip("0123456789")))
    return xray.structure(crystal_symmetry=sym, scatterers=scatterers)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (cell, group, atoms, kind) in CASES.items():
        xrs = structure(cell, group, atoms)
        fc = xrs.structure_factors(d_min=1.6, algorithm="direct").f_calc()
        if kind == "diff":
            # Fo from the structure with its second atom removed: Fo - Fc shows it as a hole.
            obs = structure(cell, group, atoms[:1] + atoms[2:])
            fo_amp = obs.structure_factors(d_min=1.6, algorithm="direct").f_calc().common_set(fc).amplitudes()
        else:
            fo_amp = fc.amplitudes()
        amp = fc.amplitudes()
        phases = fc.phases(deg=True)
        gridding = maptbx.crystal_gridding(unit_cell=xrs.unit_cell(), space_group_info=xrs.space_group_info(),
                                           pre_determined_n_real=GRID)
        if kind == "fobs":
            coeffs = fc
            rho = coeffs.fft_map(crystal_gridding=gridding).apply_volume_scaling().real_map_unpadded()
        elif kind == "diff":
            d = (fo_amp.data() - amp.data())
            coeffs = fc.customized_copy(data=flex.complex_double(
                [complex(di * math.cos(math.radians(p)), di * math.sin(math.radians(p))) for di, p in zip(d, phases.data())]))
            rho = coeffs.fft_map(crystal_gridding=gridding).apply_volume_scaling().real_map_unpadded()
        else:
            pat = amp.set_observation_type_xray_amplitude()
            f_patt = pat.patterson_symmetry()
            pgrid = maptbx.crystal_gridding(unit_cell=xrs.unit_cell(),
                                            space_group_info=f_patt.space_group_info(), pre_determined_n_real=GRID)
            rho = miller.patterson_map(crystal_gridding=pgrid, f_patt=f_patt).apply_volume_scaling().real_map_unpadded()
        with open(os.path.join(OUT, name + ".fou"), "w") as f:
            f.write("! %s %s, python3-cctbx %s\n" % (name, group, package_version()))
            for h, fo, fcv, ph in zip(fc.indices(), fo_amp.data(), amp.data(), phases.data()):
                f.write("%4d%4d%4d %12.5f %12.5f %10.4f\n" % (h[0], h[1], h[2], fo, fcv, ph))
        nx, ny, nz = GRID
        with open(os.path.join(OUT, name + ".map.txt"), "w") as f:
            f.write("# %s: %s cell %s, %d reflections; i j k rho (counted from 0)\n" % (name, group, cell, fc.size()))
            f.write("%d %d %d %.6f %.6f\n" % (nx, ny, nz, flex.min(rho.as_1d()), flex.max(rho.as_1d())))
            n = 0
            for k in range(nz):
                for j in range(ny):
                    for i in range(nx):
                        if n % STEP == 0:
                            f.write("%d %d %d %.6f\n" % (i, j, k, rho[i, j, k]))
                        n += 1
        print(name, fc.size(), "reflections")


if __name__ == "__main__":
    sys.exit(main())
