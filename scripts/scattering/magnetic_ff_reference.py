#!/usr/bin/python3
"""Reference values of the magnetic form factors of refine/scattering.

Writes refine/scattering/tests/data/scattering/magnetic_ff_reference.tsv:
  slater   n lmax zeta K  j0 j2 j4 j6   <j_L> of the normalised density
           r^2n exp(-2 zeta r), quadrature with scipy.special.spherical_jn
  hydrogen n l Z K        j0 j2 j4 j6   the same for the squared hydrogen-like
           function (scipy.special.genlaguerre), zeta = 2 Z/(n a0)
  mult     the six exponents, the 32 columns 19..50, v (3), s2, f_re, f_im:
           numerical 3-D Fourier transform int rho(r) exp(i K.r) d3r of the
           "MULT" density on a spherical product grid
The radial densities are normalised by quadrature, the density harmonics
d_lm = y_lm / (int |y_lm| dOmega / 2) (d_00 = 1/(4 pi)) from quadrature too,
so nothing here uses the closed forms of the code under test.
Run: /usr/bin/python3 scripts/scattering/magnetic_ff_reference.py > <tsv>
"""
import math
import sys

import numpy as np
import scipy
from scipy import integrate, special

A0 = 0.52917725
rng = np.random.default_rng(20261227)


def radial_quad(f, order, K, scale):
    """int_0^inf f(r) j_order(K r) r^2 dr, split into pieces of the decay length."""
    total = 0.0
    edges = np.linspace(0.0, 60.0 / scale, 61)
    for a, b in zip(edges[:-1], edges[1:]):
        v, _ = integrate.quad(lambda r: f(r) * special.spherical_jn(order, K * r) * r * r, a, b,
                              epsabs=1e-14, epsrel=1e-12, limit=200)
        total += v
    return total


def slater_row(n, lmax, zeta, K):
    f = lambda r: r ** (2 * n) * math.exp(-2.0 * zeta * r)
    norm = radial_quad(f, 0, 0.0, zeta)
    return [radial_quad(f, 2 * i, K, zeta) / norm if 2 * i <= lmax else 0.0 for i in range(4)]


def hydrogen_row(n, l, Z, K):
    zeta = 2.0 * Z / n / A0
    lag = special.genlaguerre(n - l - 1, 2 * l + 1)
    f = lambda r: ((zeta * r) ** l * math.exp(-zeta * r / 2.0) * lag(zeta * r)) ** 2
    norm = radial_quad(f, 0, 0.0, zeta)
    return [radial_quad(f, 2 * i, K, zeta) / norm for i in range(4)]


def real_harmonic(l, m, parity, ct, phi):
    """Orthonormal real harmonic with the Condon-Shortley phase (lpmv carries it)."""
    if m == 0:
        return math.sqrt((2 * l + 1) / (4 * math.pi)) * special.lpmv(0, l, ct) * (1.0 if parity > 0 else 0.0)
    nrm = math.sqrt((2 * l + 1) / (2 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    trig = np.cos(m * phi) if parity > 0 else np.sin(m * phi)
    return nrm * special.lpmv(m, l, ct) * trig


# Angular product grid: Gauss-Legendre in cos(theta), uniform in phi.
NT, NP = 72, 144
ct_nodes, ct_w = special.roots_legendre(NT)
phi_nodes = np.arange(NP) * 2 * math.pi / NP
CT, PHI = np.meshgrid(ct_nodes, phi_nodes, indexing="ij")
W_ANG = np.outer(ct_w, np.full(NP, 2 * math.pi / NP))
ST = np.sqrt(1 - CT ** 2)
UX, UY, UZ = ST * np.cos(PHI), ST * np.sin(PHI), CT


def abs_harmonic_integral(l, m):
    """int |y_lm| dOmega: the azimuth gives 4 (m > 0) or 2 pi (m = 0) times
    the normalisation; |P_lm| by adaptive quadrature between its roots."""
    nrm = math.sqrt((2 * l + 1) / ((4 if m == 0 else 2) * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    x = np.linspace(-1, 1, 20001)
    p = special.lpmv(m, l, x)
    roots = [float(x[i]) for i in range(len(x) - 1) if p[i] * p[i + 1] < 0]
    edges = [-1.0] + roots + [1.0]
    total = sum(integrate.quad(lambda t: abs(special.lpmv(m, l, t)), a, b, epsabs=1e-13, epsrel=1e-12)[0]
                for a, b in zip(edges[:-1], edges[1:]))
    return nrm * total * (2 * math.pi if m == 0 else 4.0)


DENSITY_NORM = {}


def density_harmonic(l, m, parity):
    y = real_harmonic(l, m, parity, CT, PHI)
    if l == 0:
        return np.full_like(CT, 1.0 / (4 * math.pi))
    if (l, m) not in DENSITY_NORM:
        DENSITY_NORM[(l, m)] = 2.0 / abs_harmonic_integral(l, m)
    return y * DENSITY_NORM[(l, m)]


def radial_grid(scale):
    x, w = special.roots_legendre(400)
    rmax = 45.0 / scale
    return 0.5 * rmax * (x + 1), 0.5 * rmax * w


def mult_reference(ints, cols, v, s2):
    K = 4 * math.pi * math.sqrt(s2)
    vn = np.asarray(v) / np.linalg.norm(v)
    kdotu = K * (vn[0] * UX + vn[1] * UY + vn[2] * UZ)
    terms = [(0, 0, 19, 20), (1, 0, 21, 22), (2, 1, 23, 26), (3, 2, 27, 32), (4, 3, 33, 40), (5, 4, 41, 50)]
    f = 0j
    for ni, l, first, zedc in terms:
        zeta = cols[zedc - 19] / A0
        if zeta <= 0:
            continue
        n = ints[ni]
        r, wr = radial_grid(zeta)
        R = r ** n * np.exp(-zeta * r)
        R /= np.sum(R * r * r * wr)
        ang = np.zeros_like(CT)
        for m in range(-l, l + 1):
            ang += cols[first + m + l - 19] * density_harmonic(l, abs(m), -1 if m < 0 else 1)
        # int R(r) ang(u) exp(i K r u.v) r^2 dr dOmega
        phase = np.exp(1j * np.multiply.outer(r, kdotu))
        f += np.sum((R * r * r * wr)[:, None, None] * phase * (ang * W_ANG)[None, :, :])
    return f


def orbital_basis(l):
    return [(l - k // 2, 1 if k % 2 == 0 else -1) for k in range(2 * l + 1)]


def radial_function(model, l, zeff):
    """R(r) of the orbital (unnormalised) and its decay scale."""
    if model < 0:
        n = -model
        return (lambda r: r ** n * np.exp(-zeff * r)), zeff
    n = model
    zeta = 2.0 * zeff / n / A0
    lag = special.genlaguerre(n - l - 1, 2 * l + 1)
    return (lambda r: (zeta * r) ** l * np.exp(-zeta * r / 2.0) * lag(zeta * r)), zeta / 2


def orbital_reference(l, model, coefs, phases_deg, zeff, occ, v, s2):
    """Fourier transform of occ |psi|^2, psi = R(r) sum_k c_k exp(i phi_k) y_k."""
    K = 4 * math.pi * math.sqrt(s2)
    c = np.asarray(coefs) / np.linalg.norm(coefs)
    ang = np.zeros_like(CT, dtype=complex)
    for (m, par), ck, ph in zip(orbital_basis(l), c, phases_deg):
        ang += ck * np.exp(1j * math.radians(ph)) * real_harmonic(l, m, par, CT, PHI)
    dens_ang = np.abs(ang) ** 2
    Rf, scale = radial_function(model, l, zeff)
    r, wr = radial_grid(scale)
    R2 = Rf(r) ** 2
    R2 /= np.sum(R2 * r * r * wr)
    vn = np.asarray(v) / np.linalg.norm(v)
    kdotu = K * (vn[0] * UX + vn[1] * UY + vn[2] * UZ)
    phase = np.exp(1j * np.multiply.outer(r, kdotu))
    f = np.sum((R2 * r * r * wr)[:, None, None] * phase * (dens_ang * W_ANG)[None, :, :])
    return occ * f


def main():
    out = sys.stdout
    out.write("# Generated by scripts/scattering/magnetic_ff_reference.py with python3-scipy %s, numpy %s (Debian 12).\n"
              % (scipy.__version__, np.__version__))
    out.write("kind\t" + "\t".join("c%d" % i for i in range(1, 45)) + "\n")
    for n in (1, 2, 3, 4):
        for zeta in (1.5, 3.0, 6.0):
            for K in (0.0, 0.7, 2.5, 6.0, 11.0):
                j = slater_row(n, 6, zeta, K)
                out.write("slater\t%d\t6\t%.17g\t%.17g\t" % (n, zeta, K) + "\t".join("%.12e" % x for x in j) + "\n")
    for n, l in ((1, 0), (2, 0), (2, 1), (3, 0), (3, 1), (3, 2), (4, 2), (4, 3), (5, 3)):
        for Z in (1.0, 3.5, 8.0):
            for K in (0.0, 1.3, 4.0, 9.0):
                j = hydrogen_row(n, l, Z, K)
                out.write("hydrogen\t%d\t%d\t%.17g\t%.17g\t" % (n, l, Z, K) + "\t".join("%.12e" % x for x in j) + "\n")
    for case in range(12):
        ints = [int(rng.integers(0, 4)) + 2, int(rng.integers(0, 4)) + 2, int(rng.integers(1, 4)) + 1,
                int(rng.integers(2, 5)), int(rng.integers(3, 6)), int(rng.integers(4, 7))]
        cols = list(rng.uniform(-1, 1, 32))
        for zc in (20, 22, 26, 32, 40, 50):
            cols[zc - 19] = float(rng.uniform(1.5, 4.0))
        if case == 5:
            cols[32 - 19] = 0.0  # a skipped term
        v = list(rng.normal(size=3))
        s2 = float(rng.uniform(0.005, 0.25))
        f = mult_reference(ints, cols, v, s2)
        out.write("mult\t" + "\t".join(str(i) for i in ints) + "\t" + "\t".join("%.17g" % c for c in cols) + "\t" +
                  "\t".join("%.17g" % x for x in v) + "\t%.17g\t%.12e\t%.12e\n" % (s2, f.real, f.imag))


def orbital_rows(out):
    # l, radial model code, Zeff, then random coefficients, phases, v, s2.
    plan = [(1, -2, 3.0), (1, 2, 2.2), (1, 3, 4.0), (2, -3, 5.0), (2, 3, 6.5), (2, 4, 9.0),
            (3, -4, 7.0), (3, 4, 12.0), (3, 5, 15.0), (1, -1, 2.5), (2, -2, 4.0), (3, -3, 6.0)]
    for l, model, zeff in plan:
        nb = 2 * l + 1
        coefs = list(rng.uniform(-1, 1, nb))
        phases = [0.0] + list(rng.uniform(-400, 400, nb - 1))
        occ = float(rng.uniform(0.5, 1.5))
        v = list(rng.normal(size=3))
        s2 = float(rng.uniform(0.01, 0.2))
        f = orbital_reference(l, model, coefs, phases, zeff, occ, v, s2)
        out.write("orbital\t%d\t%d\t%.17g\t%.17g\t" % (l, model, zeff, occ) +
                  "\t".join("%.17g" % x for x in coefs + phases + v) + "\t%.17g\t%.12e\t%.12e\n" % (s2, f.real, f.imag))


def hybrid_reference(n, slater, coefs, phases_deg, zp, zs, occ, v, s2):
    """Fourier transform of occ |psi|^2 of the sp hybrid (both functions of n)."""
    K = 4 * math.pi * math.sqrt(s2)
    c = np.asarray(coefs) / np.linalg.norm(coefs)
    if slater:
        Rp, sp_ = (lambda r: r ** n * np.exp(-zp * r)), zp
        Rs, ss_ = (lambda r: r ** n * np.exp(-zs * r)), zs
    else:
        Rp, sp_ = radial_function(n, 1, zp)
        Rs, ss_ = radial_function(n, 0, zs)
    r, wr = radial_grid(min(sp_, ss_))
    p = Rp(r)
    s = Rs(r)
    p /= math.sqrt(np.sum(p * p * r * r * wr))
    s /= math.sqrt(np.sum(s * s * r * r * wr))
    ph = [0.0] + [math.radians(x) for x in phases_deg]
    angp = (c[0] * real_harmonic(1, 1, 1, CT, PHI) + c[1] * np.exp(1j * ph[1]) * real_harmonic(1, 1, -1, CT, PHI) +
            c[2] * np.exp(1j * ph[2]) * real_harmonic(1, 0, 1, CT, PHI))
    angs = c[3] * np.exp(1j * ph[3]) * real_harmonic(0, 0, 1, CT, PHI)
    # psi = p(r) angp + s(r) angs; |psi|^2 on the (r, theta, phi) grid.
    psi = np.multiply.outer(p, angp) + np.multiply.outer(s, angs)
    dens = np.abs(psi) ** 2
    vn = np.asarray(v) / np.linalg.norm(v)
    kdotu = K * (vn[0] * UX + vn[1] * UY + vn[2] * UZ)
    phase = np.exp(1j * np.multiply.outer(r, kdotu))
    return occ * np.sum((r * r * wr)[:, None, None] * phase * dens * W_ANG[None, :, :])


def hybrid_rows(out):
    # n, Slater (1) or hydrogen-like (0), Zeff(p), Zeff(s), then random values.
    plan = [(2, 0, 3.2, 3.6), (3, 0, 5.0, 5.5), (2, 1, 3.0, 3.4), (3, 1, 4.5, 4.0), (4, 1, 6.0, 6.5), (4, 0, 8.0, 7.0)]
    for n, slater, zp, zs in plan:
        coefs = list(rng.uniform(-1, 1, 4))
        phases = list(rng.uniform(-400, 400, 3))
        occ = float(rng.uniform(0.5, 1.5))
        v = list(rng.normal(size=3))
        s2 = float(rng.uniform(0.01, 0.2))
        f = hybrid_reference(n, slater, coefs, phases, zp, zs, occ, v, s2)
        out.write("hybrid\t%d\t%d\t%.17g\t%.17g\t%.17g\t" % (n, slater, zp, zs, occ) +
                  "\t".join("%.17g" % x for x in coefs + phases + v) + "\t%.17g\t%.12e\t%.12e\n" % (s2, f.real, f.imag))


if __name__ == "__main__":
    main()
    orbital_rows(sys.stdout)
    hybrid_rows(sys.stdout)
