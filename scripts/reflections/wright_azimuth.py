#!/usr/bin/python3
"""March-Dollase-Wright factor of one reflection and one axis: the azimuthal
mean (1/2pi) int_0^2pi Q(u + v sin^2 phi, r)^(-3/2) dphi with
Q(b, r) = r^2 b + |1 - b|/r, u = c g^2, v = |1 - c| |1 - g^2| (g = sin^2
theta), by scipy quad. Writes
refine/reflections/tests/data/reflections/wright_azimuth.tsv.
Run once: /usr/bin/python3 scripts/reflections/wright_azimuth.py"""
import math
import sys
import scipy
from scipy.integrate import quad

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "refine/reflections/tests/data/reflections/wright_azimuth.tsv"
    with open(out, "w") as f:
        f.write("# Azimuthal mean of the March-Dollase term by scipy %s quad; scripts/reflections/wright_azimuth.py\n"
                % scipy.__version__)
        f.write("alpha\ttheta\tr\tmean\n")
        for alpha in (0.0, 20.0, 45.0, 70.0, 90.0):
            for theta in (10.0, 35.0, 60.0):
                for r in (0.7, 1.0, 1.3):
                    c = math.cos(math.radians(alpha)) ** 2
                    g = math.sin(math.radians(theta)) ** 2
                    u, v = c * g * g, abs(1 - c) * abs(1 - g * g)
                    fq = lambda p: (r * r * (u + v * math.sin(p) ** 2) + abs(1 - u - v * math.sin(p) ** 2) / r) ** -1.5
                    m = quad(fq, 0, 2 * math.pi, epsabs=1e-13, epsrel=1e-12, limit=200)[0] / (2 * math.pi)
                    f.write("%.1f\t%.1f\t%.2f\t%.12e\n" % (alpha, theta, r, m))

if __name__ == "__main__":
    main()
