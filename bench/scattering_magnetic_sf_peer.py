#!/usr/bin/python3
"""The numpy peer of scattering_magnetic_sf_bench: the same magnetic sums for
5000 satellites x 192 operators x 20 atoms, vectorised over reflections,
operators and atoms (chunks of 250 reflections), with the intensity
|M_perp|^2 of a cubic cell. Prints the time per pass and reflections per
second. Run by hand: /usr/bin/python3 bench/scattering_magnetic_sf_peer.py
[<build>/bench/scattering_magnetic_sf_bench]. Given the benchmark program, also
evaluates the sums on its own atoms and satellites (TAVELOX_MAGNETIC_DUMP) and
checks its intensities: the largest difference at most 1e-4 of the largest.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

R24 = [  # the 24 proper cubic rotations of the library's table, in order
    "x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
    "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z", "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y",
    "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x"]


def matrix(text):
    m = np.zeros((3, 3))
    for i, t in enumerate(text.split(",")):
        m[i, "xyz".index(t[-1])] = -1.0 if t.startswith("-") else 1.0
    return m


rng = np.random.default_rng(7)
a = 10.2
k = np.array([0.13, 0.21, 0.37])
rots, trans, mags, mph = [], [], [], []
for t in [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)]:
    for inv in (1, -1):
        for r, txt in enumerate(R24, start=1):
            rots.append(inv * matrix(txt))
            trans.append([t[0] + 0.25 * (r % 2), t[1], t[2]])
            mags.append(matrix(txt))
            mph.append(0.05 * (r % 3))
rots, trans, mags, mph = map(np.array, (rots, trans, mags, mph))
# The routine takes the first operator as the identity without translation
# (h.t_1 = 0); the benchmark's list gives it 0.25 along a, which it ignores.
trans[0] = 0.0
x = rng.random((20, 3))
R = 2 * rng.random((20, 3)) - 1
I = 2 * rng.random((20, 3)) - 1
magph = 0.1 * rng.random(20)
H = rng.integers(-8, 9, size=(5000, 3)) + k
s2 = (H * H).sum(1) / (4 * a * a)
J0 = [0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044]


def run(H=H, s2=s2, x=x, R=R, I=I, magph=magph):
    out = np.empty(len(H))
    f, sphi, sc = 0.5, 1.0, 1.0
    MU = np.einsum("oij,aj->oai", mags, f * (R - 1j * sc * sphi * I))  # (ops, atoms, 3)
    for c0 in range(0, len(H), 250):
        h, q = H[c0:c0 + 250], s2[c0:c0 + 250]
        fmag = J0[0] * np.exp(-J0[1] * q) + J0[2] * np.exp(-J0[3] * q) + J0[4] * np.exp(-J0[5] * q) + J0[6]
        p = 0.26954200863838196 * np.exp(-0.4 * q) * fmag  # (refl,)
        hr = np.einsum("rk,okj->roj", h, rots)  # R^T h
        phase = (np.einsum("roj,aj->roa", hr, x) + (h @ trans.T)[:, :, None] +
                 sphi * (mph[None, :, None] + magph[None, None, :]))
        e = np.exp(2j * np.pi * phase)  # (refl, ops, atoms)
        F = p[:, None] * np.einsum("roa,oai->ri", e, MU)
        for part in (F.real, F.imag):
            hq = (h * part).sum(1) / a
            out[c0:c0 + 250] = (part * part).sum(1) - hq * hq * 0.25 / q if part is F.real else \
                out[c0:c0 + 250] + (part * part).sum(1) - hq * hq * 0.25 / q
    return out


run()
times = []
for _ in range(3):
    t0 = time.perf_counter()
    run()
    times.append(time.perf_counter() - t0)
best = min(times)
print(f"numpy {np.__version__}: {best * 1e3:.1f} ms per pass of {len(H)} reflections, {len(H) / best:.0f} reflections/s")

if len(sys.argv) > 1:
    # The benchmark's own atoms and satellites (its random numbers are not
    # numpy's) with its intensities, TAVELOX_MAGNETIC_DUMP.
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "job.txt")
        subprocess.run([sys.argv[1], "--benchmark_filter=NONE"], check=True, capture_output=True,
                       env=dict(os.environ, TAVELOX_MAGNETIC_DUMP=dump))
        rows = [line.split() for line in open(dump)]
    atoms = np.array([[float(v) for v in r[1:]] for r in rows if r[0] == "atom"])
    refl = np.array([[float(v) for v in r[1:]] for r in rows if r[0] == "refl"])
    want = run(H=refl[:, :3], s2=refl[:, 3], x=atoms[:, :3], R=atoms[:, 3:6], I=atoms[:, 6:9], magph=atoms[:, 9])
    worst = np.abs(refl[:, 4] - want).max() / np.abs(want).max()
    print(f"benchmark's intensities: largest difference from numpy's {worst:.2e} of the largest")
    if not worst <= 1e-4:
        sys.exit("the magnetic intensities differ from numpy's")
