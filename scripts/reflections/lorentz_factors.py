#!/usr/bin/python3
"""Expected Lorentz-polarisation-absorption factors of powder reflections:
the constant-wavelength formulas evaluated in double precision over the
geometries (Ilo), radiations (Job) and data formats (Ins), with the
flat-plate transmission and layered-sample absorption integrated by scipy
quad (not by their closed forms). Writes
refine/reflections/tests/data/reflections/lorentz_factors.tsv.
Run once: /usr/bin/python3 scripts/reflections/lorentz_factors.py"""
import math
import sys
import numpy as np
import scipy
from scipy.integrate import quad

D = math.pi / 180.0

def factor(c):
    tt = c["two_theta"]
    s, co = math.sin(tt * D / 2), math.cos(tt * D / 2)
    mu, ilo, job = c["mur"], c["ilo"], c["job"]
    K = (1 - 2 * s * s) ** 2
    C, R = c["cthm"], c["rpolarz"]
    xray = job in (0, 2)
    lor = 1 / (2 * s * s * co)
    Dv = lor
    if ilo == -1:
        Dv = 1.0
    elif ilo == 1:
        Dv = lor / (1 + math.sin(c["psd"] * D) / math.sin((tt - c["psd"]) * D))
    elif ilo == 2:
        Dv = math.exp(-mu / co) / (2 * s * s * co * co) if mu >= 1e-6 else lor
    elif ilo == 4 and mu >= 1e-6:
        s1, s2 = math.sin(c["psd"] * D), math.sin((tt + c["psd"]) * D)
        integral = quad(lambda u: math.exp(-mu * u / s1 - mu * (1 - u) / s2), 0, 1, epsabs=1e-13)[0]
        Dv = (mu / s1) * integral * lor
    elif ilo in (5, 6) and xray:
        rm = c["rmua"]  # the layers above and the phase's own
        A = 1.0
        for r in rm[:-1]:
            A *= math.exp(-2 * r / s)
        if rm[-1] > 1e-5:
            A *= quad(lambda u: math.exp(-2 * u / s), 0, rm[-1], epsabs=1e-13)[0] / (s * rm[-1])
        Dv = A * lor
    V = 1.0
    if ilo == 0 and xray and c["sent0"] > 0:
        s0 = math.sin(c["sent0"] * D / 2)
        V = s / s0 if s0 >= s else 1.0
    if job == 0 or (job == 2 and ilo != -1):
        if c["ins"] == 4:
            Dv *= 1 - R + R * K
        elif ilo in (0, 1, 6):
            Dv *= V * (1 + C * K)
        elif ilo in (2, 4):
            rc = math.sqrt(C)
            Dv *= R * (1 + C * K) / (1 + C) + (1 - R) * (1 + rc * K) / (1 + rc)
        elif ilo in (3, -2):
            Dv *= 1 - R + R * K
    if ilo == 6:
        a = c["sent0"] / 2 * D
        th = tt / 2 * D
        t, r = math.tan(a), math.sin(a)
        Dv *= (2 * s * t / (s * s - t * t * co * co)) / (r * (1 / math.sin(th + a) + 1 / math.sin(th - a)))
    return Dv

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/lorentz_factors.tsv"
    base = dict(ilo=0, job=0, ins=0, mur=0.0, cthm=0.8, rpolarz=0.5, psd=0.0, sent0=0.0, rmua=[0.0], two_theta=40.0)
    cases = []
    def add(name, **kw):
        c = dict(base); c.update(kw); c["name"] = name; cases.append(c)
    for ilo in (-1, 0, 1, 2, 3, -2, 4, 5, 6, 7):
        for job in (0, 1, 2):
            for ins in (0, 4):
                add("ilo%d_job%d_ins%d" % (ilo, job, ins), ilo=ilo, job=job, ins=ins, psd=12.0 if ilo in (1, 4) else 0.0,
                    sent0=8.0 if ilo == 6 else 0.0, mur=0.3 if ilo in (2, 4) else 0.0, rmua=[0.02, 0.05, 0.1])
    add("illumination_partial", ilo=0, job=0, sent0=30.0, two_theta=20.0)
    add("illumination_full", ilo=0, job=0, sent0=10.0, two_theta=60.0)
    add("sent0_ilo3", ilo=3, job=0, sent0=30.0, two_theta=20.0)
    add("ilo2_mu_below", ilo=2, job=1, mur=5e-7)
    add("ilo2_mu_above", ilo=2, job=1, mur=2e-6)
    add("layer_top_phase", ilo=5, job=0, rmua=[0.07])
    add("layer_neutrons", ilo=5, job=1, rmua=[0.1, 0.2])
    add("layer_thin_own", ilo=6, job=0, sent0=8.0, rmua=[0.1, 1e-6])
    add("flat_transmission_thick", ilo=4, job=1, mur=1.5, psd=25.0, two_theta=70.0)
    with open(out, "w") as f:
        f.write("# Lorentz-polarisation-absorption factors (double precision, scipy %s quad for the\n" % scipy.__version__)
        f.write("# flat-plate and layered absorption, numpy %s); scripts/reflections/lorentz_factors.py\n" % np.__version__)
        f.write("name\tilo\tjob\tins\tmur\tcthm\trpolarz\tpsd\tsent0\trmua1\trmua2\trmua3\tlayers\ttwo_theta\tfactor\n")
        for c in cases:
            rm = (c["rmua"] + [0.0, 0.0, 0.0])[:3]
            f.write("%s\t%d\t%d\t%d\t%.8g\t%.8g\t%.8g\t%.8g\t%.8g\t%.8g\t%.8g\t%.8g\t%d\t%.8g\t%.10e\n" % (
                c["name"], c["ilo"], c["job"], c["ins"], c["mur"], c["cthm"], c["rpolarz"], c["psd"], c["sent0"],
                rm[0], rm[1], rm[2], len(c["rmua"]), c["two_theta"], factor(c)))

if __name__ == "__main__":
    main()
