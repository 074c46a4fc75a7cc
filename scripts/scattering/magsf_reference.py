#!/usr/bin/python3
"""Reference magnetic intensities and structure-factor vectors for the
magnetic structure-factor tests (refine/scattering/tests/data/scattering/
magsf_reference.tsv), computed with numpy from the definitions alone:

  F = sum_atoms p sum_ops T_i M_i f (R - i s_c s_phi I) exp(2 pi i phi_i),
  phi_i = s_phi (phase_i + MagPh) + h.t_i + (R_i^T h).x,
  p = 0.26954200863838196 Occ exp(-Biso s2) <j0>(s2),

with the full operator list written out (inverted operators of a combined
phase, inversion partners of a centric phase), the moments of polar and
helical descriptions and of basis functions converted here with a Cartesian
frame built from the cell (x along a), and the intensity
|M_perp|^2 = |Q^ x (M x Q^)|^2 of the real and imaginary parts in Cartesian
components. The file holds each case's definition too, so that the test
builds its job from the same rows. Run once; the tests read the file:

    /usr/bin/python3 scripts/scattering/magsf_reference.py > \
        refine/scattering/tests/data/scattering/magsf_reference.tsv
"""
import numpy as np

C_MAG = 0.26954200863838196
J0 = [0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044]  # Fe3+ <j0>


def j0(s2):
    A, a, B, b, C, c, D = J0
    return A * np.exp(-a * s2) + B * np.exp(-b * s2) + C * np.exp(-c * s2) + D


def frame(cell):
    a, b, c, al, be, ga = cell
    al, be, ga = np.radians([al, be, ga])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    cz = np.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, b * np.cos(ga), cx], [0.0, b * np.sin(ga), cy], [0.0, 0.0, cz]])


def axes_to_cart(cell, v):
    return frame(cell) @ (np.asarray(v) / np.array(cell[:3]))


def cart_to_axes(cell, u):
    return np.array(cell[:3]) * np.linalg.solve(frame(cell), u)


def intensity(cell, h, F, pif, cen1=True):
    A = frame(cell)
    q = np.linalg.inv(A).T @ np.asarray(h, float)
    q /= np.linalg.norm(q)
    total = 0.0
    for part in (F.real, F.imag) if cen1 else (F.real,):
        m = axes_to_cart(cell, part)
        perp = np.cross(q, np.cross(m, q))
        total += perp @ perp
    return pif * total


TABLE = {  # the rotations of the library's table used here, rows of the matrix
    1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    2: [[-1, 0, 0], [0, -1, 0], [0, 0, 1]],
    3: [[-1, 0, 0], [0, 1, 0], [0, 0, -1]],
    4: [[1, 0, 0], [0, -1, 0], [0, 0, -1]],
    25: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    26: [[0, -1, 0], [1, -1, 0], [0, 0, 1]],
    27: [[-1, 1, 0], [-1, 0, 0], [0, 0, 1]],
}


def mag_matrix(code):
    return np.sign(code) * np.array(TABLE[abs(code)], float)


def emit(kind, *values):
    print("\t".join([kind] + [repr(float(v)) if isinstance(v, (float, np.floating)) else str(v) for v in values]))


class Case:
    def __init__(self, name, routine, jbt, isy, hel, cen, nvk, aug, magmat, nbas, pif, paf, cell):
        self.__dict__.update(locals())
        self.ops, self.vecs, self.atoms, self.basis, self.ci = [], [], [], [], [0] * 12
        self.full = None  # the written-out operator list of the reference, when it differs

    def write(self):
        emit("case", self.name, self.routine, self.jbt, self.isy, self.hel, self.cen, self.nvk, self.aug,
             self.magmat, self.nbas, self.pif, self.paf, *self.cell)
        emit("ci", *self.ci)
        for op in self.ops:
            R, t, code, ph, tr = op
            emit("op", *np.array(R).ravel(), *t, code, ph, tr)
        for k in self.vecs:
            emit("vec", *k)
        for a in self.atoms:
            emit("atom", a["label"], *a["x"], a["biso"], a["occ"], *a["m"], *a["beta"], a["mag"], a["vek"], a["nt"])
        for (o, k, slot, re, im) in self.basis:
            emit("bas", o, k, slot, *re, *im)


def moment_parts(case, a):
    m = a["m"]
    if case.routine == "helical":
        mr, mi, chi, phi, th = m[0], m[1], *np.radians(m[2:5])
        Rz = np.array([[np.cos(phi), -np.sin(phi), 0], [np.sin(phi), np.cos(phi), 0], [0, 0, 1]])
        Ry = np.array([[np.cos(th), 0, np.sin(th)], [0, 1, 0], [-np.sin(th), 0, np.cos(th)]])
        r = mr * Rz @ Ry @ np.array([np.cos(chi), np.sin(chi), 0])
        i = mi * Rz @ Ry @ np.array([-np.sin(chi), np.cos(chi), 0])
        return cart_to_axes(case.cell, r), cart_to_axes(case.cell, i)
    if case.jbt <= 0:
        def polar(mod, phi, th):
            phi, th = np.radians([phi, th])
            return cart_to_axes(case.cell, mod * np.array([np.sin(th) * np.cos(phi), np.sin(th) * np.sin(phi), np.cos(th)]))
        return polar(*m[0:3]), polar(*m[3:6])
    return np.array(m[0:3]), np.array(m[3:6])


def signs(case, b, chir):
    minus_k = b == 0 or bool(np.allclose(2 * np.array(case.vecs[b - 1]), np.round(2 * np.array(case.vecs[b - 1]))))
    f = 0.5 if case.nvk != 0 and (case.hel == 1 or not minus_k) else 1.0
    if case.routine == "helical":
        f = 0.5
    sphi = -1.0 if b <= case.nvk // 2 else (-1.0 if minus_k else 1.0)
    return f, sphi, (-1.0 if chir else 1.0)


def selected(case, a, b):
    if a["nt"] in (0, 2):
        return False
    n = a["vek"]
    if n == 0:
        return True
    if n > 0:
        return n == b
    return -n == b or (case.aug == "Y" and b == case.nvk // 2 - n)


def structure_factor(case, h, b, chir, s2):
    f, sphi, sc = signs(case, b, chir)
    ops = case.full if case.full is not None else case.ops
    F = np.zeros(3, complex)
    for a in case.atoms:
        if not selected(case, a, b):
            continue
        p = C_MAG * a["occ"] * np.exp(-a["biso"] * s2) * j0(s2)
        x = np.array(a["x"])
        b11, b22, b33, b12, b13, b23 = a["beta"]
        magph = a["m"][6]
        if case.isy == -2:
            for o, (R, t, code, ph, tr) in enumerate(ops):
                hr = np.array(R, float).T @ h
                phase = 2 * np.pi * (hr @ x + h @ np.array(t) + sphi * magph)
                mom = np.zeros(3, complex)
                for k in range(case.nbas):
                    coef = f * (a["m"][k] if k < 6 else a["m"][k + 1])
                    ak = (1 - case.ci[k]) - 1j * sphi * case.ci[k]
                    re = next((e[3] for e in case.basis if e[0] == o % len(case.ops) + 1 and e[1] == k + 1), [0, 0, 0])
                    im = next((e[4] for e in case.basis if e[0] == o % len(case.ops) + 1 and e[1] == k + 1), [0, 0, 0])
                    mom += coef * ak * (np.array(re) - 1j * sc * sphi * np.array(im))
                F += p * np.exp(1j * phase) * mom
            continue
        R_, I_ = moment_parts(case, a)
        for (R, t, code, ph, tr) in ops:
            hr = np.array(R, float).T @ h
            T = np.exp(-(b11 * hr[0] ** 2 + b22 * hr[1] ** 2 + b33 * hr[2] ** 2 + 2 * b12 * hr[0] * hr[1] +
                         2 * b13 * hr[0] * hr[2] + 2 * b23 * hr[1] * hr[2]))
            phase = 2 * np.pi * (sphi * (ph + magph) + h @ np.array(t) + hr @ x)
            F += p * T * np.exp(1j * phase) * (mag_matrix(code) @ (f * (R_ - 1j * sc * sphi * I_)))
    return F


def reflection(case, hkl, b, chir=False, cen1=True):
    k = np.array(case.vecs[b - 1]) if b > 0 else np.zeros(3)
    h = np.array(hkl, float) + k
    A = frame(case.cell)
    q = np.linalg.inv(A).T @ h
    s2 = (q @ q) / 4.0
    F = structure_factor(case, h, b, chir, s2)
    I = intensity(case.cell, h, F, getattr(case, "ref_pif", case.pif), cen1)
    M = getattr(case, "ref_paf", case.paf) * F
    emit("refl", b, *h, s2, int(chir), I, *M.real, *M.imag)


def atom(label, x, m, biso=0.3, occ=1.0, beta=(0, 0, 0, 0, 0, 0), mag=1, vek=0, nt=1):
    m = list(m) + [0.0] * (7 - len(m))
    return {"label": label, "x": x, "biso": biso, "occ": occ, "m": m, "beta": list(beta), "mag": mag, "vek": vek,
            "nt": nt}


I3 = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
cases = []

# A ferromagnet in P1, orthorhombic: the moment along a gives nothing at (h00).
c = Case("ferro_ortho", "moments", 1, 1, 0, 1, 0, "N", 1, 0, 1, 1.0, [4.1, 5.2, 6.3, 90, 90, 90])
c.ops = [(I3, [0, 0, 0], 1, 0.0, 1)]
c.atoms = [atom("Fe1", [0.1, 0.2, 0.3], [2.0, 0.0, 0.0])]
c.refl = [((1, 0, 0), 0), ((2, 0, 0), 0), ((0, 1, 0), 0), ((1, 1, 1), 0), ((0, 2, 1), 0)]
cases.append(c)

# A collinear antiferromagnet with k = (1/2 1/2 1/2) in a monoclinic cell, a
# two-fold axis along b with its operator phase, betas, a magnetic phase.
c = Case("afm_mono", "moments", 1, 1, 0, 1, 1, "N", 1, 0, 1, 1.0, [5.2, 6.1, 7.3, 90, 104.3, 90])
c.ops = [(I3, [0, 0, 0], 1, 0.0, 1), ([[-1, 0, 0], [0, 1, 0], [0, 0, -1]], [0, 0.5, 0], 3, 0.25, 1)]
c.vecs = [[0.5, 0.5, 0.5]]
c.atoms = [atom("Fe1", [0.11, 0.23, 0.37], [1.2, -0.7, 2.1, 0, 0, 0, 0.13], beta=(0.004, 0.003, 0.002, 0.0005, 0.0004, -0.0003)),
           atom("Fe2", [0.61, 0.05, 0.82], [0.4, 1.8, -0.9, 0.2, 0.0, 0.1, 0.0], biso=0.5, occ=0.8)]
c.refl = [((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, -1), 1), ((1, 1, 0), 1), ((-1, 2, 1), 1), ((2, 0, -2), 1)]
cases.append(c)

# An incommensurate helix in a hexagonal cell, list augmented with -k, the
# three-fold axis with operator phases: both satellites, both chiralities.
hexops = [(I3, [0, 0, 0], 25, 0.0, 1), ([[0, -1, 0], [1, -1, 0], [0, 0, 1]], [0, 0, 1.0 / 3], 26, 0.1, 1),
          ([[-1, 1, 0], [-1, 0, 0], [0, 0, 1]], [0, 0, 2.0 / 3], 27, 0.2, 1)]
c = Case("helix_hex", "moments", 1, 1, 0, 1, 2, "Y", 1, 0, 1, 1.0, [5.5, 5.5, 4.2, 90, 90, 120])
c.ops = hexops
c.vecs = [[0.0, 0.0, 0.31], [0.0, 0.0, -0.31]]
c.atoms = [atom("Mn1", [0.27, 0.0, 0.0], [1.5, 0.0, 0.0, 0.75, 1.5, 0.0, 0.07], vek=-1),
           atom("Mn2", [0.0, 0.41, 0.5], [0.0, 2.0, 0.3, -1.0, 0.0, 0.4, 0.0], vek=-1)]
c.refl = [((1, 0, 0), 1, False), ((1, 0, 0), 1, True), ((1, 0, 0), 2, False), ((1, 0, 0), 2, True),
          ((1, 1, 1), 1, False), ((2, -1, 0), 2, True), ((0, 1, -1), 1, True)]
cases.append(c)

# The same helix given by modulus and polar angles (Jbt = -1).
c2 = Case("helix_hex_polar", "moments", -1, 1, 0, 1, 2, "Y", 1, 0, 1, 1.0, [5.5, 5.5, 4.2, 90, 90, 120])
c2.ops, c2.vecs = hexops, c.vecs
c2.atoms = [atom("Mn1", [0.27, 0.0, 0.0], [1.8, 20.0, 70.0, 1.1, 110.0, 30.0, 0.07], vek=-1)]
c2.refl = [((1, 0, 0), 1, False), ((1, 0, 0), 2, True), ((1, 1, 1), 1, True), ((0, 1, 2), 2, False)]
cases.append(c2)

# A combined phase (Jbt = 10) whose inversion reverses time: the reference
# sums the four operators of the magnetic group with amplitude factor 1.
c = Case("combined_trev", "moments", 10, 1, 0, 2, 0, "N", 1, 0, 4, 2.0, [4.4, 5.6, 3.9, 90, 90, 90])
rot2 = [[-1, 0, 0], [0, -1, 0], [0, 0, 1]]
c.ops = [(I3, [0, 0, 0], 1, 0.0, 1), (rot2, [0.5, 0, 0.5], 2, 0.0, 1)]
c.inv = [([[-1, 0, 0], [0, -1, 0], [0, 0, -1]], [0, 0, 0], -1, 0.0, -1), ([[1, 0, 0], [0, 1, 0], [0, 0, -1]], [0.5, 0, 0.5], -2, 0.0, -1)]
c.atoms = [atom("Co1", [0.12, 0.31, 0.22], [1.1, 0.6, 2.2])]
c.full = c.ops + c.inv
c.ref_pif, c.ref_paf = 1.0, 1.0  # the whole magnetic group, no centric factor
c.refl = [((1, 0, 0), 0), ((0, 1, 1), 0), ((1, 1, 1), 0), ((2, 1, 0), 0), ((1, 2, 3), 0)]
cases.append(c)

# Basis functions with a complex second function and imaginary BASI parts,
# k = (0.3 0 0.1) not equivalent to -k, monoclinic cell.
c = Case("basis_mono", "basis", 1, -2, 0, 1, 1, "N", -1, 2, 1, 1.0, [5.2, 6.1, 7.3, 90, 104.3, 90])
c.ops = [(I3, [0, 0, 0], 0, 0.0, 1), ([[-1, 0, 0], [0, 1, 0], [0, 0, -1]], [0, 0.5, 0], 0, 0.0, 1)]
c.vecs = [[0.3, 0.0, 0.1]]
c.ci = [0, 1] + [0] * 10
c.basis = [(1, 1, 1, [1, 0, 0], [0, 0.3, 0]), (1, 2, 1, [0, 0, 1], [0.2, 0, 0]),
           (2, 1, 1, [-1, 0, 0], [0, 0.5, 0]), (2, 2, 1, [0, 0, -1], [0, 0, 0.4])]
c.atoms = [atom("Fe1", [0.11, 0.23, 0.37], [1.4, 0.8, 0, 0, 0, 0, 0.11]),
           atom("Fe2", [0.55, 0.71, 0.09], [-0.6, 1.2, 0, 0, 0, 0, 0.0], biso=0.2)]
c.refl = [((0, 0, 0), 1, False), ((0, 0, 0), 1, True), ((1, 1, 0), 1, False), ((1, 1, 0), 1, True), ((-1, 2, 1), 1, True)]
cases.append(c)

# A centric basis-function phase with real functions: the reference sums the
# inversion partners written out.
c = Case("basis_centric", "basis", 1, -2, 0, 2, 0, "N", 1, 2, 1, 1.0, [4.4, 5.6, 3.9, 90, 90, 90])
c.ops = [(I3, [0, 0, 0], 0, 0.0, 1), (rot2, [0.5, 0, 0.5], 0, 0.0, 1)]
c.basis = [(1, 1, 1, [1, 0, 0], [0, 0, 0]), (1, 2, 1, [0, 1, 0], [0, 0, 0]),
           (2, 1, 1, [-1, 0, 0], [0, 0, 0]), (2, 2, 1, [0, -1, 0], [0, 0, 0])]
c.atoms = [atom("Co1", [0.12, 0.31, 0.22], [1.3, -0.4])]
c.full = c.ops + [([[-1, 0, 0], [0, -1, 0], [0, 0, -1]], [0, 0, 0], 0, 0.0, 1), ([[1, 0, 0], [0, 1, 0], [0, 0, -1]], [0.5, 0, 0.5], 0, 0.0, 1)]
c.refl = [((1, 0, 0), 0), ((0, 1, 1), 0), ((1, 1, 1), 0), ((2, 1, 0), 0)]
cases.append(c)

# The helical description (Hel = 2) in a monoclinic cell.
c = Case("helical_mono", "helical", 1, 1, 2, 1, 1, "N", 1, 0, 1, 1.0, [5.2, 6.1, 7.3, 90, 104.3, 90])
c.ops = [(I3, [0, 0, 0], 1, 0.0, 1), ([[-1, 0, 0], [0, 1, 0], [0, 0, -1]], [0, 0.5, 0], 3, 0.15, 1)]
c.vecs = [[0.0, 0.27, 0.0]]
c.atoms = [atom("Ho1", [0.11, 0.23, 0.37], [2.5, 1.7, 25.0, 40.0, 65.0, 0.0, 0.05])]
c.refl = [((0, 0, 0), 1, False), ((0, 0, 0), 1, True), ((1, 0, 0), 1, True), ((1, 1, -1), 1, False)]
cases.append(c)

# A helix of zero imaginary amplitude: a sinusoidal moment (derivatives by Mi at 0).
c = Case("helical_flat", "helical", 1, 1, 2, 1, 1, "N", 1, 0, 1, 1.0, [5.2, 6.1, 7.3, 90, 104.3, 90])
c.ops = cases[-1].ops
c.vecs = [[0.0, 0.27, 0.0]]
c.atoms = [atom("Ho1", [0.11, 0.23, 0.37], [2.5, 0.0, 25.0, 40.0, 65.0, 0.0, 0.05])]
c.refl = [((1, 0, 0), 1, False), ((1, 0, 0), 1, True), ((1, 1, -1), 1, False)]
cases.append(c)

print("# magnetic structure-factor references: numpy", np.__version__, "(Debian python3-numpy)")
print("# generated by scripts/scattering/magsf_reference.py")
print("kind\tvalues")
for c in cases:
    c.write()
    if getattr(c, "inv", None):
        for op in c.inv:
            R, t, code, ph, tr = op
            emit("inv", *np.array(R).ravel(), *t, code, ph, tr)
    for r in c.refl:
        hkl, b = r[0], r[1]
        chir = r[2] if len(r) > 2 else False
        reflection(c, hkl, b, chir, cen1=c.cen == 1 or c.jbt == 10)
