#!/usr/bin/python3
"""Single symmetric pseudo-Voigt peaks on a linear background (Poisson noise),
fitted once with Debian's fityk (cfityk, PseudoVoigt + Linear, Levenberg-
Marquardt, weights from the variance column) for the profile-fitting tests.

Writes into plot/profile_tools/peak_fit/tests/data/:
  fityk_peak_<k>.txt   2theta  counts  variance (all points; the fit uses the
                       points strictly between the first and the last)
  fityk_reference.txt  per peak: the start values and fityk's height,
                       center, hwhm and shape
Needs: apt-get install fityk (only to regenerate; the tests never run it).
Run from the repository root: /usr/bin/python3 scripts/peak_fit/make_fityk_reference.py
"""
import os
import subprocess
import tempfile

import numpy as np

OUT = os.path.join("plot", "profile_tools", "peak_fit", "tests", "data")
# center, FWHM, shape (eta), integrated intensity, background a0 at the centre, slope
PEAKS = [(30.0, 0.12, 0.25, 400.0, 80.0, -5.0),
         (47.5, 0.20, 0.55, 900.0, 120.0, 10.0),
         (88.0, 0.30, 0.85, 600.0, 60.0, 0.0)]


def pv(x, c, H, eta):
    d = x - c
    g = 0.93943727 / H * np.exp(-(1.6651093 * d / H) ** 2)
    l = 0.63661975 * H / (H * H + 4.0 * d * d)
    return (1.0 - eta) * g + eta * l


def main():
    rng = np.random.default_rng(1997)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    version = subprocess.run(["cfityk", "--version"], capture_output=True, text=True).stdout.strip()
    rows = []
    for k, (c, H, eta, I, a0, a1) in enumerate(PEAKS, start=1):
        x = np.round(np.arange(c - 2.0, c + 2.0 + 1e-9, 0.01), 4)
        mu = a0 + a1 * (x - c) + I * pv(x, c, H, eta)
        y = rng.poisson(mu).astype(float)
        var = np.maximum(y, 1.0)
        with open(os.path.join(OUT, f"fityk_peak_{k}.txt"), "w") as f:
            f.write(f"# single pseudo-Voigt, seed 1997 peak {k}: 2theta counts variance\n")
            for a, b, v in zip(x, y, var):
                f.write(f"{a:.4f} {b:.1f} {v:.1f}\n")
        start = (c + 0.01, 1.2 * H, 0.5, 0.9 * I)
        h0 = start[3] * ((1 - start[2]) * 0.93943727 + start[2] * 0.63661975) / start[1]
        inner = slice(1, len(x) - 1)
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, "d.dat")
            np.savetxt(data, np.c_[x[inner], y[inner], np.sqrt(var[inner])])
            script = os.path.join(tmp, "s.fit")
            with open(script, "w") as f:
                f.write(f"@0 < '{data}:1:2:3:'\n")
                f.write("set fitting_method = levenberg_marquardt\n")
                f.write(f"F = Linear(a0=~{a0 * 1.1 - a1 * c}, a1=~{a1}) + PseudoVoigt(height=~{h0}, "
                        f"center=~{start[0]}, hwhm=~{start[1] / 2}, shape=~{start[2]})\n")
                f.write("@0: fit\n")
                f.write("print %_2.height, %_2.center, %_2.hwhm, %_2.shape\n")
            out = subprocess.run(["cfityk", "-q", script], capture_output=True, text=True, env=env).stdout
        values = [float(v) for v in out.strip().splitlines()[-1].split()]
        rows.append((k, start, values))
    with open(os.path.join(OUT, "fityk_reference.txt"), "w") as f:
        f.write(f"# {version}: PseudoVoigt + Linear on the points strictly inside each file\n")
        f.write("# k start_center start_fwhm start_eta start_intensity height center hwhm shape\n")
        for k, s, v in rows:
            f.write(f"{k} {s[0]:.6g} {s[1]:.6g} {s[2]:.6g} {s[3]:.6g} {v[0]:.9g} {v[1]:.9g} {v[2]:.9g} {v[3]:.9g}\n")


if __name__ == "__main__":
    main()
