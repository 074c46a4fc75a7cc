#!/usr/bin/python3
"""Powder reflection lists of six groups by cctbx: miller.build_set(...,
anomalous_flag=False, d_min=...) mapped to the asymmetric unit, with the
powder multiplicity and 2theta at 1.5406 A; each reflection also carries the
lexicographically largest member of its class under the Laue group (h and -h
together), so that another asymmetric-unit choice can be matched to it.
Writes refine/reflections/tests/data/reflections/generated_lists.tsv.
Run once: /usr/bin/python3 scripts/reflections/generated_lists.py"""
import sys

from cctbx import crystal, miller

LAMBDA = 1.5406
CASES = [
    ("P1", "P 1", (5.1, 6.2, 7.3, 81.0, 97.0, 103.0), 1.3),
    ("P21c", "P 1 21/c 1", (5.5, 7.2, 9.1, 90.0, 104.5, 90.0), 1.1),
    ("Fm-3m", "F m -3 m", (5.64, 5.64, 5.64, 90.0, 90.0, 90.0), 0.81),
    ("R-3c", "R -3 c :H", (4.759, 4.759, 12.99, 90.0, 90.0, 120.0), 0.9),
    ("I41amd", "I 41/a m d :2", (3.785, 3.785, 9.514, 90.0, 90.0, 90.0), 0.86),
    ("Fd-3m1", "F d -3 m :1", (5.431, 5.431, 5.431, 90.0, 90.0, 90.0), 0.83),
]

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/generated_lists.tsv"
    with open(out, "w") as f:
        f.write("# %s miller.build_set(anomalous_flag=False, d_min) mapped to the asu; 2theta at %.4f A;\n"
                % ("python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1", LAMBDA))
        f.write("# key: largest member of the class under the Laue group; scripts/reflections/generated_lists.py\n")
        f.write("case\tsymbol\ta\tb\tc\talpha\tbeta\tgamma\td_min\th\tk\tl\tkey_h\tkey_k\tkey_l\tmult\ttwo_theta\n")
        for name, sym, cell, dmin in CASES:
            cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sym)
            ms = miller.build_set(cs, anomalous_flag=False, d_min=dmin).map_to_asu()
            mult = ms.multiplicities().data()
            tt = ms.two_theta(wavelength=LAMBDA, deg=True).data()
            ops = [op.r() for op in cs.space_group().build_derived_laue_group().all_ops()]
            for i, h in enumerate(ms.indices()):
                eq = set()
                for r in ops:
                    m = r.as_double()
                    # row vector h times the rotation
                    hr = tuple(int(round(sum(h[a] * m[3 * a + b] for a in range(3)))) for b in range(3))
                    eq.add(hr)
                    eq.add(tuple(-x for x in hr))
                key = max(eq)
                f.write("%s\t%s\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%.6f\n" % (
                    (name, sym) + cell + (dmin,) + tuple(h) + key + (mult[i], tt[i])))

if __name__ == "__main__":
    main()
