#!/usr/bin/python3
"""Reference values of the stacking calculation, generated once and committed.

Writes laminex/stacking/tests/data/laminex_stacking/stacking_reference.txt:
  * four small stacking models (two layer types asymmetric and damped, three
    types, a finite crystal of 40 layers, an explicit sequence of 30 layers),
    each with its intensity at 200 values of l from an independent numpy
    implementation of the layer-interference sums: the infinite crystal as the
    explicit series sum_m T^m f (no linear solve), the finite crystal as the
    weighted sum ((N-m)/N) T^m f with T^m built by repeated products, and the
    explicit sequence as the plain sum of the layer waves with accumulated
    stacking phases;
  * the existence probabilities as the left eigenvector of alpha for the
    eigenvalue 1 (numpy.linalg.eig);
  * the 16-point Gauss-Legendre nodes and weights (numpy leggauss);
  * 1/d^2 of (1,0,3) for the layer cell of the hcp model (gemmi);
  * the electron scattering factors of C, Si and Fe from cctbx's electron
    table and the X-ray it1992 coefficients of the same elements;
  * exact Voigt full widths from scipy.special.voigt_profile;
  * |F(hkL)|^2 and multiplicities of hcp from cctbx direct structure factors;
  * the Laue classes of two ordered models from spglib.
Run: /usr/bin/python3 scripts/laminex/make_stacking_fixture.py
"""
import math
import os
import sys

import numpy as np
import scipy.optimize
import scipy.special
import gemmi
import spglib
from cctbx import crystal, xray, miller
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering, e_scattering

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "laminex", "stacking", "tests", "data", "laminex_stacking", "stacking_reference.txt")
SCALE = 0.999  # the program's transition scale, part of the stacking model


def it1992(el):
    g = xray_scattering.it1992(el).fetch()
    a, b = g.array_of_a(), g.array_of_b()
    return [a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], g.c()]


def metric(cell):
    a, b, c, gam = cell
    s, co = math.sin(math.radians(gam)), math.cos(math.radians(gam))
    a0, b0, c0 = 1 / (a * s) ** 2, 1 / (b * s) ** 2, 1 / c ** 2
    d0 = -2 * co / (a * b * s * s)
    return a0, b0, c0, d0


def scatt(model, t, s2):
    if model["radiation"] == 1:
        return model["types"][t]["b"]
    c = model["types"][t]["coef"]
    f = sum(c[2 * i] * math.exp(-c[2 * i + 1] * s2) for i in range(4)) + c[8]
    if model["radiation"] == 2:
        f = (model["types"][t]["Z"] - f) * 0.023934 / s2
    return f


def layer_factor(model, u, h, k, l, s2):
    lay = model["layers"][u]
    f = 0j
    for (t, x, y, z, B, occ) in lay["atoms"]:
        ph = 2 * math.pi * (h * x + k * y + l * z)
        w = occ * math.exp(-B * s2) * scatt(model, t, s2)
        f += 2 * w * math.cos(ph) if lay["centro"] else w * complex(math.cos(ph), math.sin(ph))
    return f


def tmatrix(model, h, k, l):
    n = len(model["layer_of"])
    a0, b0, c0, d0 = metric(model["cell"])
    ab0, bc0, ca0 = math.sqrt(a0 * b0), math.sqrt(b0 * c0), math.sqrt(c0 * a0)
    T = np.zeros((n, n), complex)
    for i in range(n):
        for j in range(n):
            al = model["alpha"][i][j]
            if al < 1e-7:
                continue
            rx, ry, rz = model["vec"][i][j]
            c11, c22, c33, c12, c23, c13 = model["fw"][i][j]
            Q = (c11 * a0 * h * h + c22 * b0 * k * k + c33 * c0 * l * l + 2 * c12 * ab0 * h * k
                 + 2 * c13 * ca0 * h * l + 2 * c23 * bc0 * k * l)
            T[i, j] = SCALE * al * np.exp(-0.25 * Q) * np.exp(2j * np.pi * (h * rx + k * ry + l * rz))
    return T


def existence(model):
    A = np.array(model["alpha"], float)
    w, v = np.linalg.eig(A.T)
    i = int(np.argmin(abs(w - 1)))
    g = np.real(v[:, i])
    return g / g.sum()


def intensity(model, h, k, l):
    a0, b0, c0, d0 = metric(model["cell"])
    S = h * h * a0 + k * k * b0 + l * l * c0 + h * k * d0
    s2 = S / 4
    f = np.array([layer_factor(model, u, h, k, l, s2) for u in model["layer_of"]])
    kind = model["stacking"]
    if kind[0] == "explicit":
        seq = [t - 1 for t in kind[2]]
        amp, phase = 0j, 1 + 0j
        for p, t in enumerate(seq):
            if p > 0:
                rx, ry, rz = model["vec"][seq[p - 1]][t]
                phase *= np.exp(2j * np.pi * (h * rx + k * ry + l * rz))
            amp += f[t] * phase
        return abs(amp) ** 2 / len(seq), None
    g = existence(model)
    T = tmatrix(model, h, k, l)
    if kind[0] == "infinite":
        psi, term = np.zeros_like(f), f.copy()
        for _ in range(40000):  # SCALE**40000 ~ 4e-18
            psi += term
            term = T @ term
    else:
        N = kind[1]
        psi, term = np.zeros_like(f), f.copy()
        for m in range(N):
            psi += (N - m) / N * term
            term = T @ term
    I = 2 * np.sum(g * np.real(np.conj(f) * psi)) - np.sum(g * abs(f) ** 2)
    return I, psi


def base_two_types():
    return {
        "radiation": 0, "lambda": 1.5406, "cell": (2.5, 2.5, 2.06, 120.0),
        "types": [{"el": "Si", "coef": it1992("Si")}, {"el": "O", "coef": it1992("O")},
                  {"el": "C", "coef": it1992("C")}],
        "layers": [{"centro": False, "atoms": [(0, 0.0, 0.0, 0.0, 0.5, 1.0), (1, 1 / 3, 2 / 3, 0.3, 1.0, 1.0)]},
                   {"centro": False, "atoms": [(2, 0.0, 0.0, 0.0, 0.3, 1.0)]}],
        "layer_of": [0, 1],
        "alpha": [[0.7, 0.3], [0.6, 0.4]],
        "vec": [[(1 / 3, 2 / 3, 1.0), (2 / 3, 1 / 3, 1.1)], [(0.0, 0.0, 0.9), (1 / 3, 2 / 3, 1.0)]],
        "fw": [[(0,) * 6, (0.02, 0.02, 0.01, 0.01, 0.0, 0.0)], [(0,) * 6, (0,) * 6]],
        "stacking": ("infinite",), "row": (1, 0),
    }


def models():
    A = base_two_types()
    B = {
        "radiation": 1, "lambda": 1.2, "cell": (3.0, 3.2, 3.1, 95.0),
        "types": [{"el": "NI", "b": 1.03}, {"el": "O", "b": 0.5803}],
        "layers": [{"centro": True, "atoms": [(0, 0.25, 0.1, 0.05, 0.4, 1.0)]},
                   {"centro": False, "atoms": [(0, 0.0, 0.0, 0.0, 0.4, 1.0), (1, 0.5, 0.3, 0.2, 0.8, 0.9)]}],
        "layer_of": [0, 1, 0],
        "alpha": [[0.5, 0.3, 0.2], [0.1, 0.6, 0.3], [0.25, 0.25, 0.5]],
        "vec": [[(0.0, 0.0, 1.0), (0.5, 0.0, 1.0), (0.1, 0.2, 1.05)],
                [(0.3, 0.0, 0.95), (0.0, 0.5, 1.0), (0.2, 0.1, 1.0)],
                [(0.0, 0.3, 1.0), (0.4, 0.4, 1.02), (0.0, 0.0, 1.0)]],
        "fw": [[(0,) * 6] * 3 for _ in range(3)],
        "stacking": ("infinite",), "row": (1, 1),
    }
    C = base_two_types()
    C["stacking"] = ("finite", 40)
    D = base_two_types()
    seq = [1, 1, 2, 1, 2, 2, 1, 1, 1, 2, 1, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 2, 2]
    D["stacking"] = ("explicit", 30, seq)
    return [("two_types", A), ("three_types", B), ("finite40", C), ("explicit30", D)]


def write_model(out, name, m):
    out.append(f"model {name}")
    out.append(f"radiation {m['radiation']} {m['lambda']!r}")
    out.append("cell " + " ".join(repr(x) for x in m["cell"]))
    for t, ty in enumerate(m["types"]):
        if m["radiation"] == 1:
            out.append(f"neutron {t + 1} {ty['b']!r}")
        else:
            out.append(f"xray {t + 1} " + " ".join(repr(float(c)) for c in ty["coef"]))
    for u, lay in enumerate(m["layers"]):
        out.append(f"layer {u + 1} {1 if lay['centro'] else 0}")
        for (t, x, y, z, B, occ) in lay["atoms"]:
            out.append(f"atom {u + 1} {t + 1} {x!r} {y!r} {z!r} {B!r} {occ!r}")
    n = len(m["layer_of"])
    out.append("layer_of " + " ".join(str(u + 1) for u in m["layer_of"]))
    for i in range(n):
        for j in range(n):
            out.append(f"alpha {i + 1} {j + 1} {m['alpha'][i][j]!r}")
            out.append(f"vec {i + 1} {j + 1} " + " ".join(repr(float(v)) for v in m["vec"][i][j]))
            out.append(f"fw {i + 1} {j + 1} " + " ".join(repr(float(v)) for v in m["fw"][i][j]))
    st = m["stacking"]
    if st[0] == "infinite":
        out.append("stacking infinite")
    elif st[0] == "finite":
        out.append(f"stacking finite {st[1]}")
    else:
        out.append(f"stacking explicit {st[1]} " + " ".join(str(t) for t in st[2]))
    if st[0] != "explicit":
        out.append("existence " + " ".join(repr(float(x)) for x in existence(m)))
    h, k = m["row"]
    out.append(f"row {h} {k}")
    for l in np.linspace(-1.4873, 2.9317, 200):
        I, psi = intensity(m, h, k, float(l))
        line = f"point {float(l)!r} {float(I)!r}"
        if st[0] == "finite":
            line += " " + " ".join(f"{float(z.real)!r} {float(z.imag)!r}" for z in psi)
        out.append(line)
    out.append("end")


def voigt_fwhm(hg, hl):
    sigma, gamma = hg / (2 * math.sqrt(2 * math.log(2))), hl / 2
    peak = scipy.special.voigt_profile(0.0, sigma, gamma)
    half = scipy.optimize.brentq(lambda x: scipy.special.voigt_profile(x, sigma, gamma) - peak / 2, 1e-9, 10 * (hg + hl))
    return 2 * half


def hcp_structure(symbol="P1", sites=((0, 0, 0), (1 / 3, 2 / 3, 0.5))):
    cs = crystal.symmetry(unit_cell=(2.5, 2.5, 4.12, 90, 90, 120), space_group_symbol=symbol)
    sc = flex.xray_scatterer()
    for site in sites:
        sc.append(xray.scatterer(label="Si", site=site, u=0.5 / (8 * math.pi ** 2), occupancy=1.0, scattering_type="Si"))
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    return xs


def main():
    out = ["# Reference values of the stacking calculation; written by",
           "# scripts/laminex/make_stacking_fixture.py (numpy, scipy, gemmi, cctbx, spglib)."]
    for name, m in models():
        write_model(out, name, m)
    x, w = np.polynomial.legendre.leggauss(16)
    out.append("leggauss " + " ".join(repr(float(v)) for v in x[8:]))
    out.append("legweights " + " ".join(repr(float(v)) for v in w[8:]))
    for (a, b, c, gam) in [(2.5, 2.5, 2.06, 120), (2.88, 2.88, 14.3, 120), (5.0, 5.0, 6.0, 90), (3.0, 3.2, 3.1, 95)]:
        cell = gemmi.UnitCell(a, b, c, 90, 90, gam)
        out.append(f"metric {a} {b} {c} {gam} 1 0 3 {cell.calculate_1_d2([1, 0, 3])!r}")
    Z = {"C": 6, "Si": 14, "Fe": 26}
    for el in ("C", "Si", "Fe"):
        eg = e_scattering.ito_vol_c_2011_table_4_3_2_2_entry_as_gaussian(label=el)
        out.append(f"xraycoef {el} {Z[el]} " + " ".join(repr(float(c)) for c in it1992(el)))
        for s in (0.1, 0.2, 0.3, 0.5):
            out.append(f"electron {el} {s!r} {float(eg.at_x(s))!r}")
    for hg, hl in [(0.1, 0.01), (0.1, 0.05), (0.1, 0.1), (0.05, 0.1), (0.02, 0.1), (0.2, 0.15)]:
        out.append(f"voigt {hg!r} {hl!r} {voigt_fwhm(hg, hl)!r}")
    # the same crystal in its space group (origin shifted by (1/3, 2/3, 1/4))
    xs = hcp_structure("P63/mmc", ((1 / 3, 2 / 3, 0.25),))
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=1.2)
    fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    mult = ms.multiplicities().data()
    for (hkl, f, mu, d) in zip(ms.indices(), fc.data(), mult, ms.d_spacings().data()):
        out.append(f"hcp {hkl[0]} {hkl[1]} {hkl[2]} {int(mu)} {float(abs(f) ** 2)!r} {float(d)!r}")
    for hkl in [(1, 0, 0), (1, 0, 1), (1, 0, 2), (1, 0, 3), (0, 0, 2), (0, 0, 0)]:
        if hkl == (0, 0, 0):
            continue
        f = hcp_structure().structure_factors(d_min=1.0, algorithm="direct").f_calc()
        neg = tuple(-x for x in hkl)
        sel = [i for i, h in enumerate(f.indices()) if tuple(h) in (hkl, neg)]
        if sel:
            out.append(f"hcpF {hkl[0]} {hkl[1]} {hkl[2]} {float(abs(f.data()[sel[0]]) ** 2)!r}")
    # Spots of the hcp (h, 0, L) rows in the selected-area image of plane 1
    # with l_upper = 2 (lowered by half a step, 2 - 1/128, for the horizontal
    # scale; one line per l step of 2/128): column and line (1-based) from
    # cctbx's reciprocal cell lengths of the hcp cell and of the layer cell.
    from cctbx import uctbx
    hcp_cell = uctbx.unit_cell((2.5, 2.5, 4.12, 90, 90, 120))
    layer_cell = uctbx.unit_cell((2.5, 2.5, 2.06, 90, 90, 120))
    astar = hcp_cell.reciprocal_parameters()[0]
    cstar_layer = layer_cell.reciprocal_parameters()[2]
    for L in (1, 2, 3):
        q_c = L * hcp_cell.reciprocal_parameters()[2]
        column = 129 + int(math.floor(astar * 128 / (1.9921875 * cstar_layer) + 0.5))
        line = 128 - int(math.floor(q_c / (cstar_layer * 2 / 128) + 0.5))
        out.append(f"sadp 1 0 {L} {column} {line}")
    # Laue classes of two ordered models by spglib.
    def laue(lattice, positions, numbers):
        ds = spglib.get_symmetry_dataset((lattice, positions, numbers), symprec=1e-5)
        pg = ds.pointgroup if hasattr(ds, "pointgroup") else ds["pointgroup"]
        table = {"mmm": "mmm", "222": "mmm", "mm2": "mmm", "2/m": "2/m", "2": "2/m", "m": "2/m",
                 "6/mmm": "6/mmm", "-6m2": "6/mmm", "622": "6/mmm", "6mm": "6/mmm", "-3m": "-3m", "3m": "-3m",
                 "32": "-3m", "-1": "-1", "1": "-1"}
        return table.get(pg, pg)
    # orthorhombic: one layer type, a = 3, b = 4, gamma = 90, atoms at (0,0,0) and (1/2,1/2,0.2), R = (0,0,1)
    lat = np.array([[3.0, 0, 0], [0, 4.0, 0], [0, 0, 2.5]])
    out.append("laue ortho " + laue(lat, [[0, 0, 0], [0.5, 0.5, 0.2]], [14, 8]))
    # monoclinic: the same layer stacked with R = (0.3, 0, 1)
    lat = np.array([[3.0, 0, 0], [0, 4.0, 0], [0.9, 0, 2.5]])
    out.append("laue mono " + laue(lat, [[0, 0, 0], [0.5, 0.5, 0.2]], [14, 8]))
    # hcp itself
    lat = np.array([[2.5, 0, 0], [-1.25, 2.5 * math.sqrt(3) / 2, 0], [0, 0, 4.12]])
    out.append("laue hcp " + laue(lat, [[0, 0, 0], [1 / 3, 2 / 3, 0.5]], [14, 14]))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
