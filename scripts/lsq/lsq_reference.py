#!/usr/bin/python3
"""Reference fits of the least-squares module's tests, run once with Debian's
python3-scipy / python3-numpy; the output is committed under
library/patterns/lsq/tests/data/lsq/ and the tests never run Python.

Writes:
  lsq_data_<problem>.tsv   observations (x, y) of the problems with data
  lsq_leastsq.tsv          scipy.optimize.leastsq(Dfun=analytic Jacobian,
                           full_output=True, gtol=0, factor=100,
                           ftol=xtol=tol) (MINPACK's lmder) per problem: ier, x,
                           sqrt(diag(cov_x)), chi2 = sum(r^2)/max(m-n, 1)
  lsq_certified.tsv        three problems of Moré, Garbow and Hillstrom (ACM
                           TOMS 7 (1981) 17-41) with non-zero residual, fitted
                           to convergence (ftol = xtol = 1e-15): x, the
                           deviations sqrt(diag(cov_x) * s^2) with
                           s^2 = sum(r^2)/(m-n), and the published sum of squares
  lsq_curve_fit.tsv        scipy.optimize.curve_fit(sigma=1/sqrt(w),
                           absolute_sigma=True) of the weighted Gaussian-plus-line
                           fit of the Marquardt tests: popt and sqrt(diag(pcov))

The residuals of every problem are y - model (unit weights). The models are
written again in C++ in the tests (test_lsq_support.h).
    /usr/bin/python3 scripts/lsq/lsq_reference.py [output folder]
"""
import os
import sys

import numpy as np
import scipy
from scipy.optimize import curve_fit, leastsq

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "patterns", "lsq", "tests", "data", "lsq")

VERSIONS = f"# scipy {scipy.__version__}, numpy {np.__version__}\n"


def f32(a):
    """Values as the tests read them: 32-bit reals printed in full."""
    return np.asarray(a, dtype=np.float32).astype(np.float64)


# ---------------------------------------------------------------- data sets
def gauss_line_data():
    rng = np.random.default_rng(20240521)
    x = np.arange(201) * 0.05
    y = 10.0 * np.exp(-0.5 * ((x - 5.0) / 0.7) ** 2) + 1.0 + 0.2 * x
    y = y + rng.normal(0.0, 0.05, x.size)
    return f32(x), f32(y)


def pv(x, i0, c, h, eta):
    t = ((x - c) / h) ** 2
    return i0 * (eta / (1.0 + 4.0 * t) + (1.0 - eta) * np.exp(-4.0 * np.log(2.0) * t))


def pseudo_voigt_data():
    rng = np.random.default_rng(77)
    x = 3.0 + np.arange(161) * 0.025
    y = pv(x, 8.0, 4.8, 0.5, 0.3) + pv(x, 5.0, 5.25, 0.6, 0.6) + 0.5
    y = y + rng.normal(0.0, 0.03, x.size)
    return f32(x), f32(y)


BARD_Y = [0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39]
KOWALIK_Y = [0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246]
KOWALIK_U = [4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625]
DATA = {
    "gauss_line": gauss_line_data(),
    "pseudo_voigts": pseudo_voigt_data(),
    "bard": (f32(np.arange(1, 16)), f32(BARD_Y)),
    "kowalik_osborne": (f32(KOWALIK_U), f32(KOWALIK_Y)),
}


# ------------------------------------------------------------------- models
def model_gauss_line(p, x):
    a, c, s, b0, b1 = p
    return a * np.exp(-0.5 * ((x - c) / s) ** 2) + b0 + b1 * x


def model_pseudo_voigts(p, x):
    return pv(x, *p[0:4]) + pv(x, *p[4:8]) + p[8]


def model_bard(p, x):
    u = x
    v = 16.0 - x
    w = np.minimum(u, v)
    return p[0] + u / (p[1] * v + p[2] * w)


def model_kowalik(p, u):
    return p[0] * (u * u + p[1] * u) / (u * u + p[2] * u + p[3])


def data_residuals(model, name):
    x, y = DATA[name]
    return lambda p: y - model(p, x)


def data_jacobian(_model, name):
    """Analytic Jacobians of y - model for the data problems (below)."""
    x, _ = DATA[name]
    return lambda p: -JACOBIANS[name](np.asarray(p, float), x)


def jac_gauss_line(p, x):
    a, c, s, _, _ = p
    u = (x - c) / s
    g = np.exp(-0.5 * u * u)
    return np.column_stack([g, a * g * u / s, a * g * u * u / s, np.ones_like(x), x])


def jac_pv(x, i0, c, h, eta):
    u = (x - c) / h
    t = u * u
    lo = 1.0 / (1.0 + 4.0 * t)
    g = np.exp(-4.0 * np.log(2.0) * t)
    dt = i0 * (eta * (-4.0 * lo * lo) + (1.0 - eta) * (-4.0 * np.log(2.0)) * g)
    return [eta * lo + (1.0 - eta) * g, dt * (-2.0 * u / h), dt * (-2.0 * t / h), i0 * (lo - g)]


def jac_pseudo_voigts(p, x):
    return np.column_stack(jac_pv(x, *p[0:4]) + jac_pv(x, *p[4:8]) + [np.ones_like(x)])


def jac_bard(p, x):
    u = x
    v = 16.0 - x
    w = np.minimum(u, v)
    d = p[1] * v + p[2] * w
    return np.column_stack([np.ones_like(x), -u * v / d ** 2, -u * w / d ** 2])


def jac_kowalik(p, u):
    num = u * u + p[1] * u
    den = u * u + p[2] * u + p[3]
    return np.column_stack([num / den, p[0] * u / den, -p[0] * num * u / den ** 2, -p[0] * num / den ** 2])


JACOBIANS = {"gauss_line": jac_gauss_line, "pseudo_voigts": jac_pseudo_voigts, "bard": jac_bard,
             "kowalik_osborne": jac_kowalik}


def rosenbrock_jac(p):
    return np.array([[-20.0 * p[0], 10.0], [-1.0, 0.0]])


def box3d_jac(p):
    t = 0.1 * np.arange(1, 11)
    return np.column_stack([-t * np.exp(-t * p[0]), t * np.exp(-t * p[1]), -(np.exp(-t) - np.exp(-10.0 * t))])


def helical_valley_jac(p):
    rho2 = p[0] ** 2 + p[1] ** 2
    rho = np.sqrt(rho2)
    tp = 2.0 * np.pi
    return np.array([[100.0 * p[1] / (tp * rho2), -100.0 * p[0] / (tp * rho2), 10.0],
                     [10.0 * p[0] / rho, 10.0 * p[1] / rho, 0.0], [0.0, 0.0, 1.0]])


BD_T = np.arange(1, 21) / 5.0


def brown_dennis(p):
    return (p[0] + BD_T * p[1] - np.exp(BD_T)) ** 2 + (p[2] + p[3] * np.sin(BD_T) - np.cos(BD_T)) ** 2


def brown_dennis_jac(p):
    u = p[0] + BD_T * p[1] - np.exp(BD_T)
    v = p[2] + p[3] * np.sin(BD_T) - np.cos(BD_T)
    return np.column_stack([2.0 * u, 2.0 * u * BD_T, 2.0 * v, 2.0 * v * np.sin(BD_T)])


def rosenbrock(p):
    return np.array([10.0 * (p[1] - p[0] ** 2), 1.0 - p[0]])


def box3d(p):
    t = 0.1 * np.arange(1, 11)
    return np.exp(-t * p[0]) - np.exp(-t * p[1]) - p[2] * (np.exp(-t) - np.exp(-10.0 * t))


def helical_valley(p):
    theta = np.arctan2(p[1], p[0]) / (2.0 * np.pi)
    return np.array([10.0 * (p[2] - 10.0 * theta), 10.0 * (np.hypot(p[0], p[1]) - 1.0), p[2]])


# name, residual function, its Jacobian, start, tolerance
PROBLEMS = [
    ("gauss_line", data_residuals(model_gauss_line, "gauss_line"), data_jacobian(None, "gauss_line"),
     [8.0, 4.8, 1.0, 0.5, 0.0], 1e-6),
    ("pseudo_voigts", data_residuals(model_pseudo_voigts, "pseudo_voigts"), data_jacobian(None, "pseudo_voigts"),
     [7.0, 4.75, 0.45, 0.5, 6.0, 5.3, 0.5, 0.5, 0.4], 1e-6),
    ("rosenbrock", rosenbrock, rosenbrock_jac, [-1.2, 1.0], 1e-6),
    ("box3d", box3d, box3d_jac, [0.0, 10.0, 20.0], 1e-6),
    ("helical_valley", helical_valley, helical_valley_jac, [-1.0, 0.0, 0.0], 1e-6),
    ("bard", data_residuals(model_bard, "bard"), data_jacobian(None, "bard"), [1.0, 1.0, 1.0], 1e-6),
    ("kowalik_osborne", data_residuals(model_kowalik, "kowalik_osborne"), data_jacobian(None, "kowalik_osborne"),
     [0.25, 0.39, 0.415, 0.39], 1e-6),
]

# Published minima (sum of squares) of the three substitute reference sets.
CERTIFIED = [
    ("bard", data_residuals(model_bard, "bard"), data_jacobian(None, "bard"), [1.0, 1.0, 1.0], "lower",
     8.21487e-3),
    ("kowalik_osborne", data_residuals(model_kowalik, "kowalik_osborne"), data_jacobian(None, "kowalik_osborne"),
     [0.25, 0.39, 0.415, 0.39], "average", 3.07505e-4),
    ("brown_dennis", brown_dennis, brown_dennis_jac, [25.0, 5.0, -5.0, -1.0], "higher", 85822.2),
]


def joined(v):
    return " ".join(repr(float(a)) for a in v)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (x, y) in DATA.items():
        if name in ("bard", "kowalik_osborne", "gauss_line", "pseudo_voigts"):
            with open(os.path.join(OUT, f"lsq_data_{name}.tsv"), "w") as f:
                f.write(f"# observations of the problem {name}\n" + VERSIONS + "x\ty\n")
                for a, b in zip(x, y):
                    f.write(f"{float(a)!r}\t{float(b)!r}\n")

    with open(os.path.join(OUT, "lsq_leastsq.tsv"), "w") as f:
        f.write("# scipy.optimize.leastsq(full_output=True, gtol=0, factor=100, ftol=xtol=tol)\n" + VERSIONS)
        f.write("problem\ttol\tier\tchi2\tmax_abs_corr\tstart\tx\tsigma\n")
        for name, fun, jac, start, tol in PROBLEMS:
            x, cov, info, _, ier = leastsq(fun, np.array(start, float), Dfun=jac, full_output=True, gtol=0.0,
                                           factor=100, ftol=tol, xtol=tol)
            r = info["fvec"]
            m, n = r.size, x.size
            chi2 = float(np.sum(r * r) / max(m - n, 1))
            sig = np.sqrt(np.diag(cov))
            corr = cov / np.outer(sig, sig)
            off = np.abs(corr - np.diag(np.diag(corr))).max() if n > 1 else 0.0
            f.write(f"{name}\t{tol!r}\t{ier}\t{chi2!r}\t{off:.6f}\t{joined(start)}\t{joined(x)}\t{joined(sig)}\n")
            print(name, ier, x, sig, chi2, off)

    with open(os.path.join(OUT, "lsq_certified.tsv"), "w") as f:
        f.write("# converged fits (ftol = xtol = 1e-15) of three problems of More, Garbow and Hillstrom (1981)\n"
                "# with their published sums of squares; deviation = sqrt(diag(cov_x) * ssq / (m - n))\n" + VERSIONS)
        f.write("problem\tdifficulty\tpublished_ssq\tssq\tstart\tx\tdeviation\n")
        for name, fun, jac, start, level, published in CERTIFIED:
            x, cov, info, _, _ = leastsq(fun, np.array(start, float), Dfun=jac, full_output=True, gtol=0.0,
                                         factor=100, ftol=1e-15, xtol=1e-15, maxfev=100000)
            r = info["fvec"]
            ssq = float(np.sum(r * r))
            dev = np.sqrt(np.diag(cov) * ssq / (r.size - x.size))
            f.write(f"{name}\t{level}\t{published!r}\t{ssq!r}\t{joined(start)}\t{joined(x)}\t{joined(dev)}\n")
            print(name, ssq, published, x, dev)

    # Weighted Gaussian plus line, weights 1/y.
    xg, yg = DATA["gauss_line"]
    w = 1.0 / yg
    popt, pcov = curve_fit(lambda t, a, c, s, b0, b1: model_gauss_line([a, c, s, b0, b1], t), xg, yg,
                           p0=[8.0, 4.8, 1.0, 0.5, 0.0], sigma=1.0 / np.sqrt(w), absolute_sigma=True)
    chi2 = float(np.sum(w * (yg - model_gauss_line(popt, xg)) ** 2) / (xg.size - 5))
    with open(os.path.join(OUT, "lsq_curve_fit.tsv"), "w") as f:
        f.write("# scipy.optimize.curve_fit(sigma=1/sqrt(w), absolute_sigma=True), w = 1/y, Gaussian plus line\n"
                + VERSIONS)
        f.write("problem\tchi2\tpopt\tsigma\n")
        f.write(f"gauss_line_weighted\t{chi2!r}\t{joined(popt)}\t{joined(np.sqrt(np.diag(pcov)))}\n")
    print("curve_fit", popt, np.sqrt(np.diag(pcov)), chi2)


if __name__ == "__main__":
    main()
