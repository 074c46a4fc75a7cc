#!/usr/bin/python3
"""Reference level lines of analytic fields on regular and uneven grids, generated once.

Each field is sampled at the grid points x_i = x0 + (x1 - x0) i / (nx - 1),
y_j likewise (so reversed axes run from x0 down to x1), some points may be
made missing, and contourpy's serial algorithm (corner_mask off: a cell with
a missing corner has no line) traces the level lines. Writes
platform/plot/tests/data/plot/contour_lines.txt:

  case NAME NX NY X0 X1 Y0 Y1
  nan I J                      a missing grid point (0-based)
  level L CLOSED OPEN          the numbers of closed and open lines
  p X Y                        a vertex of a line (all lie on grid edges)

Both contourers interpolate linearly along the grid's edges, so the points
where a line crosses a row or column of the grid are the same; the test
compares those and the line counts (the level lines' path inside a cell, over
its diagonal or not, is each contourer's own).

The uneven grids (logarithmic time-of-flight bins, a series of temperatures,
falling and stretched axes) give contourpy their columns' and rows' values;
platform/plot/tests/data/plot/contour_lines_uneven.txt has the same layout with
the values after each case line:

  xs X_0 .. X_NX-1             the columns' x (NX0 NX1 of the case line are the ends)
  ys Y_0 .. Y_NY-1             the rows' y

  /usr/bin/python3 scripts/plot_contour/gen_contourpy_refs.py

python3-contourpy, numpy (Debian).
"""
import os

import contourpy
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'platform', 'plot', 'tests', 'data', 'plot')
OUT = os.path.join(DATA, 'contour_lines.txt')
OUT_UNEVEN = os.path.join(DATA, 'contour_lines_uneven.txt')


def gaussian(x, y):
    return np.exp(-(x * x + y * y) / 2.0)


def offset_gaussian(x, y):
    return np.exp(-((x - 0.7) ** 2 / 1.5 + (y + 0.4) ** 2 / 0.8))


def saddle(x, y):
    return x * x - y * y


def sin_cos(x, y):
    return np.sin(x) * np.cos(y)


def two_peaks(x, y):
    return np.exp(-((x + 1) ** 2 + y ** 2)) + 0.8 * np.exp(-((x - 1.2) ** 2 + (y - 0.5) ** 2) / 0.5)


# name, field, nx, ny, x0, x1, y0, y1, levels, missing points (i, j)
CASES = [
    ('gaussian', gaussian, 31, 23, -3.0, 3.0, -2.5, 2.5, [0.05, 0.3, 0.7, 0.97], []),
    ('saddle', saddle, 21, 21, -1.0, 1.0, -1.0, 1.0, [-0.5, -0.1, 0.3, 0.77], []),
    ('sin_cos', sin_cos, 37, 29, 0.0, 2 * np.pi, -1.3, 4.1, [-0.8, -0.31, 0.2, 0.93], []),
    ('tall_cells', offset_gaussian, 13, 40, -2.0, 2.0, -2.0, 2.0, [0.1, 0.5, 0.9], []),
    ('reversed_axes', offset_gaussian, 25, 21, 3.0, -3.0, 2.5, -2.5, [0.1, 0.5, 0.9], []),
    ('two_peaks', two_peaks, 33, 25, -3.0, 3.0, -2.0, 2.5, [0.2, 0.5, 0.75], []),
    ('missing_points', offset_gaussian, 25, 21, -3.0, 3.0, -2.5, 2.5, [0.05, 0.3, 0.6, 0.9],
     [(15, 9), (4, 3), (0, 20), (24, 10)]),
]


def log_peak(x, y):
    return np.exp(-(np.log(x / 4000.0) ** 2 / 0.3 + ((y - 80.0) / 60.0) ** 2))


def stretched(n, a, b, power):
    t = np.arange(n) / (n - 1)
    return a + (b - a) * t ** power


def wavy(n, a, b):
    t = np.arange(n) / (n - 1)
    return a + (b - a) * (t + 0.15 * np.sin(2 * np.pi * t))


TEMPERATURES = np.array([10.0, 20.0, 35.0, 50.0, 75.0, 100.0, 150.0, 200.0, 300.0])

# name, field, xs, ys, levels, missing points (i, j)
UNEVEN_CASES = [
    ('log_peak', log_peak, 1000.0 * 1.08 ** np.arange(40), TEMPERATURES, [0.1, 0.4, 0.8], []),
    ('two_peaks', two_peaks, stretched(31, 3.0, -3.0, 1.5), stretched(23, 2.5, -2.0, 0.5), [0.2, 0.5, 0.75], []),
    ('offset_gaussian', offset_gaussian, wavy(29, -3.0, 3.0), stretched(25, -2.5, 2.5, 1.8), [0.05, 0.3, 0.6, 0.9],
     [(14, 12), (3, 20), (0, 0), (28, 7)]),
]


def level_lines(lines, name, f, xs, ys, levels, missing, ends=None):
    """Appends a case; the columns' and rows' values follow the case line unless the even grid's ends are given."""
    nx, ny = len(xs), len(ys)
    x, y = np.meshgrid(xs, ys)
    z = f(x, y)
    mask = np.zeros_like(z, dtype=bool)
    for i, j in missing:
        mask[j, i] = True
    gen = contourpy.contour_generator(xs, ys, np.ma.array(z, mask=mask), name='serial', line_type='Separate',
                                      corner_mask=False)
    x0, x1, y0, y1 = ends if ends is not None else (xs[0], xs[-1], ys[0], ys[-1])
    lines.append('case %s %d %d %.17g %.17g %.17g %.17g' % (name, nx, ny, x0, x1, y0, y1))
    if ends is None:
        lines.append('xs ' + ' '.join('%.17g' % v for v in xs))
        lines.append('ys ' + ' '.join('%.17g' % v for v in ys))
    for i, j in missing:
        lines.append('nan %d %d' % (i, j))
    for level in levels:
        found = gen.lines(level)
        closed = sum(1 for p in found if len(p) > 2 and np.array_equal(p[0], p[-1]))
        lines.append('level %.17g %d %d' % (level, closed, len(found) - closed))
        points = np.concatenate(found) if found else np.zeros((0, 2))
        for px, py in np.unique(np.round(points, 12), axis=0):
            lines.append('p %.12g %.12g' % (px, py))


def main():
    head = '# Level lines of contourpy %s (serial, corner_mask off); see scripts/plot_contour/gen_contourpy_refs.py'
    lines = [head % contourpy.__version__]
    for name, f, nx, ny, x0, x1, y0, y1, levels, missing in CASES:
        xs = x0 + (x1 - x0) * np.arange(nx) / (nx - 1)
        ys = y0 + (y1 - y0) * np.arange(ny) / (ny - 1)
        level_lines(lines, name, f, xs, ys, levels, missing, (x0, x1, y0, y1))
    with open(OUT, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    lines = [head % contourpy.__version__]
    for name, f, xs, ys, levels, missing in UNEVEN_CASES:
        level_lines(lines, name, f, xs, ys, levels, missing)
    with open(OUT_UNEVEN, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
