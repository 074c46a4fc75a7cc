// Distance and angle listing with standard deviations over the full operator
// list, with its two by-products: the soft-restraints file (DFIX/AFIX lines)
// and the CIF _geom_bond_/_geom_angle_ loops. Deviations are propagated from
// the atoms' own coordinates (an image is R x + t of its atom's) and the cell
// (Cartesian frame "A") through the exact gradient. Errors: Geometry_Error.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "crystal/geometry_internal.h"
#include "crystal/geometry_sigma.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/strings_numtext.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_listings.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::geometry {

namespace {

using detail::first_chars;
using detail::put_f;
using detail::put_f3;
using detail::put_i;
using detail::put_line;
using textio::trim_right;

// Searches the images of the atoms around each atom, stores the neighbours in the shared
// Coordination_Info, then pairs them into triangles and works out three angles for each.
// Deviations come from an ImageGradient, which gathers derivatives on atom coordinates and cell
// parameters and turns them into a variance. The cell derivatives must be computed and then tied,
// and the coordinate ties built, before the first deviation is asked for. Text for the listing
// goes out as it is found, while restraint lines and CIF rows are collected and written after the
// last atom.
constexpr int kMaxRestraintLines = 500;
// The overflow messages spell out 500, 1500 and 6000 as text, so a change to any of these limits
// has to be made there as well.
constexpr int kMaxCifBonds = 1500;
constexpr int kMaxCifAngles = 6000;

// One copy per thread. List_Distances_Angles_Sigma refills it on each call, and
// tie_cell_parameters then alters it in place, so what it holds between calls belongs to the last
// cell and space group used.
thread_local cell::Cell_Derivatives_Type sigma_derivatives;

// The string is sized to 20 blanks beforehand because the formatter writes into it. Callers either
// trim the result or cut it to its first 12 characters.
std::string value_std(float v, float s) {
  std::string t(20, ' ');
  strings::Value_Std_Text(v, s, t);
  return t;
}

}  // namespace

// Drops decimals one at a time until the text fits. For -123.4567(89) and width 12 the text has 13
// characters and k is 4; at k = 3 the deviation 0.0089 becomes 9 and the result is -123.457(9), 11
// characters long.
std::string Fit_Value_Std_Text(float v, float s, std::size_t width) {
  std::string t = value_std(v, s);
  std::string trimmed(trim_right(t));
  if (trimmed.size() <= width) return trimmed;
  // value(esd) with k decimals: fewer decimals shorten value and esd
  // together (the esd rounded, at least 1 in the last decimal).
  const std::size_t open = trimmed.find('(');
  // Without a bracketed deviation there is nothing to round, so the text is simply cut. The
  // negated comparison also sends a NaN deviation this way.
  if (open == std::string::npos || !(std::fabs(s) >= 1.0e-7f)) return trimmed.substr(0, width);
  const std::size_t dot = trimmed.find('.');
  // With no decimal point before the bracket k is 0, the loop is skipped and the text is cut to
  // width.
  int k = dot == std::string::npos || dot > open ? 0 : static_cast<int>(open - dot - 1);
  // The blank takes the place of the minus sign, so it counts towards the width too.
  const std::string lead = v < 0.0f ? "" : " ";
  while (k > 0) {
    --k;
    const double scale = std::pow(10.0, k);
    // Rounding could bring a small deviation to 0, which would read as an exact value; it is held
    // at 1 in the last decimal kept.
    const long long e = std::max(1LL, std::llround(std::fabs(static_cast<double>(s)) * scale));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", k, static_cast<double>(v));
    std::string out = lead + buf + "(" + std::to_string(e) + ")";
    if (out.size() <= width) return out;
  }
  return trimmed.substr(0, width);
}

namespace {

// The six characters are copied while the temporary from Display_Name still exists; a view of it
// kept beyond this statement would dangle.
std::string dn(const atoms::Atom_Type& a) { return std::string(Display_Name(a.Lab.view()).view()); }

// The restraints file, built in memory and written (through a temporary
// name) only when the listing completes, so that a search that fails leaves
// any earlier file as it was instead of a half-written one.
struct Restraints {
  bool on = false;
  int unit = 0;
  std::string file;
  float dmax = 0.0f;
  float amin = 45.0f;
  std::vector<std::string> out;  // lines of the file in order
  // Entry n here and entry n of dfix describe the same distance, so the two are always extended or
  // replaced together. The entries of table also serve as the keys for finding repeats.
  std::vector<std::string> table;
  std::vector<std::string> dfix;
  std::vector<std::string> afix;
  bool overflow_reported = false;

  // Sets the error but does not stop the listing: the file is still written, with its last entry
  // overwritten by each later one. The flag is shared by distances and angles, so one message is
  // given for both.
  void overflow(std::string_view what) {
    if (overflow_reported) return;
    overflow_reported = true;
    set_error(Geometry_Error, Geometry_Error_Text, " => Restraints file: more than 500 ", what,
              "; the last one replaces entry 500");
  }
};

struct CifBlock {
  bool on = false;
  int unit = 0;
  std::vector<std::string> bonds;
  std::vector<std::string> angles;
  // Shared by bonds and angles, hence the one message that names both limits. Rows past a limit
  // are left out, unlike restraints, where the last entry is replaced.
  bool overflow_reported = false;
};

// " nnn_ddd" with " ?" when flagged, 12 characters.
std::string cif_site(int op, const Vec3<float>& t, bool flag) {
  std::string s = " " + textio::fmt_i(op, 3) + "_";
  for (int l = 0; l < 3; ++l) {
    // Each digit is the translation plus 5: operator 3 with (1, 0, -1) ends in 3_654, and no
    // translation gives 555. Translations outside -5 to 4 do not fit one digit and are shown as an
    // asterisk.
    const long long d = static_cast<long long>(nint(t[l] + 5.0f));
    s += (d >= 0 && d <= 9) ? static_cast<char>('0' + d) : '*';
  }
  if (flag) s += " ?";
  return first_chars(s, 12);
}

std::string six(std::string_view s) { return first_chars(s, 6); }

}  // namespace

namespace {

// Gradient of a distance or an angle gathered on the coordinates of the atoms
// of its points (an atom seen at two points adds both terms before squaring)
// and on the six cell parameters.
struct ImageGradient {
  const cell::Cell_Type& cell;
  const cell::Cell_Derivatives_Type& derivs;
  const atoms::Atom_List_Type& atoms;
  std::span<const Coordinate_Tie> ties;
  // Three slots are enough because an angle has three points. Points on the same atom share a
  // slot, and used counts the slots filled so far.
  std::array<int, 3> atom{};
  std::array<Vec3<double>, 3> coord{};
  int used = 0;
  // Ordered as derivs.Der: the three cell lengths first, then the three angles.
  std::array<double, 6> cell_part{};

  ImageGradient(const cell::Cell_Type& c, const cell::Cell_Derivatives_Type& d, const atoms::Atom_List_Type& a,
                std::span<const Coordinate_Tie> t) noexcept
      : cell(c), derivs(d), atoms(a), ties(t) {}

  // Adds g . dP/dX for the point P = M (rot X + t), g the derivative with
  // respect to P's Cartesian position.
  void add_point(const Site_Image& p, const Vec3<double>& g) noexcept {
    // Multiplying by the transpose of the orthogonalisation matrix turns the Cartesian derivative
    // into one on the image's fractional coordinates. The transposed rotation then carries it back
    // to the coordinates of the atom itself.
    const Mat3<float>& m = cell.Cr_Orth_cel;
    Vec3<double> f{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) f[j] += static_cast<double>(m[i][j]) * g[i];
    int s = 0;
    while (s < used && atom[static_cast<std::size_t>(s)] != p.atom) ++s;
    if (s == used) {
      if (used == 3) return;
      atom[static_cast<std::size_t>(used++)] = p.atom;
    }
    // Terms are summed before squaring because points on one atom move together. For an atom and
    // its inversion image, the image adds -u and the atom itself -u, together -2u: the distance
    // gets twice the atom's deviation along the line, where two independent atoms would give the
    // square root of 2 times it.
    Vec3<double>& c = coord[static_cast<std::size_t>(s)];
    for (int l = 0; l < 3; ++l)
      for (int j = 0; j < 3; ++j) c[l] += f[j] * p.rot[j][l];
  }

  // Adds g . (dM/dp) dx for each cell parameter p, g the derivative with
  // respect to the Cartesian vector M dx.
  void add_cell(const Vec3<double>& g, const Vec3<double>& dx) noexcept {
    for (int p = 0; p < 6; ++p) {
      const Mat3<float>& dp = derivs.Der[static_cast<std::size_t>(p)];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cell_part[static_cast<std::size_t>(p)] += g[i] * dp[i][j] * dx[j];
    }
  }

  // Call it after the points and cell terms have been added. Squares are summed without cross
  // terms, so the free parameters of the atoms and the cell parameters count as uncorrelated.
  double variance() const noexcept {
    const int natoms = std::clamp(atoms.Num_Atoms, 0, static_cast<int>(atoms.Atom.size()));
    double sum = 0.0;
    for (int s = 0; s < used; ++s) {
      const int a = atom[static_cast<std::size_t>(s)];
      if (a < 0 || a >= natoms) continue;
      const Vec3<float>& sx = atoms.Atom[static_cast<std::size_t>(a)].X_Std;
      const Vec3<double>& g = coord[static_cast<std::size_t>(s)];
      // An atom covered by ties is handled wholly here and skips the plain sum below. With Count 0
      // it adds nothing, as its site leaves it no freedom to move. If the span is empty or too
      // short for this atom, its three coordinates count as independent.
      if (static_cast<std::size_t>(a) < ties.size()) {
        // One term per free parameter of the site, its deviation that of
        // its pivot coordinate.
        const Coordinate_Tie& tie = ties[static_cast<std::size_t>(a)];
        for (int j = 0; j < std::clamp(tie.Count, 0, 3); ++j) {
          const Vec3<double>& b = tie.Basis[static_cast<std::size_t>(j)];
          const double t = (g[0] * b[0] + g[1] * b[1] + g[2] * b[2]) *
                           static_cast<double>(sx[tie.Pivot[static_cast<std::size_t>(j)]]);
          sum += t * t;
        }
        continue;
      }
      for (int l = 0; l < 3; ++l) {
        const double t = g[l] * sx[l];
        sum += t * t;
      }
    }
    for (int p = 0; p < 6; ++p) {
      // The angle deviations are held in degrees and converted to radians here, so the angle
      // entries of Der have to be derivatives per radian.
      const double sigma = p < 3 ? static_cast<double>(cell.Cell_Lengths_Std[p])
                                 : static_cast<double>(cell.Cell_Angles_Std[p - 3]) * maths::kRadPerDeg;
      const double t = cell_part[static_cast<std::size_t>(p)] * sigma;
      sum += t * t;
    }
    return sum;
  }
};

// The fractional difference b - a and its Cartesian image.
void cart_difference(const cell::Cell_Type& cell, const Vec3<float>& a, const Vec3<float>& b, Vec3<double>& dx,
                     Vec3<double>& v) noexcept {
  // Both results are needed: the Cartesian vector gives length and direction, and the fractional
  // difference is what add_cell multiplies by the matrix derivatives.
  const Mat3<float>& m = cell.Cr_Orth_cel;
  for (int l = 0; l < 3; ++l) dx[l] = static_cast<double>(b[l]) - static_cast<double>(a[l]);
  for (int i = 0; i < 3; ++i) {
    v[i] = 0.0;
    for (int j = 0; j < 3; ++j) v[i] += static_cast<double>(m[i][j]) * dx[j];
  }
}

double norm(const Vec3<double>& v) noexcept { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3<double> cross(const Vec3<double>& a, const Vec3<double>& b) noexcept {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Cell parameters that a rotation of the group maps onto one another are one
// parameter (a = b on hexagonal axes, a = b = c and alpha = beta = gamma on
// rhombohedral ones): their derivatives are added on the first of them, whose
// deviation then stands for all, so that symmetry-equivalent distances get
// one deviation and a distance or angle that symmetry fixes gets none.
void tie_cell_parameters(const symmetry::SpaceGroup_Type& spg, int nops, cell::Cell_Derivatives_Type& der) noexcept {
  std::array<int, 6> first = {0, 1, 2, 3, 4, 5};
  // Follows the links to the parameter that stands for the whole group; one that points to itself
  // is its own representative.
  const auto root = [&first](int p) {
    while (first[static_cast<std::size_t>(p)] != p) p = first[static_cast<std::size_t>(p)];
    return p;
  };
  const auto unite = [&](int p, int q) {
    p = root(p);
    q = root(q);
    // The smaller index becomes the representative, so lengths that are tied to a end up under a,
    // and angles tied to alpha under alpha.
    if (p != q) first[static_cast<std::size_t>(std::max(p, q))] = std::min(p, q);
  };
  for (int n = 0; n < nops; ++n) {
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(n)].Rot;
    // Axis i goes to sign[i] times axis to[i] when column i is a signed unit vector.
    std::array<int, 3> to = {-1, -1, -1}, sign{};
    // A fourfold rotation about c has first column (0, 1, 0), so axis 0 goes to axis 1 and a is
    // tied to b. On hexagonal axes a threefold rotation has a column (-1, -1, 0) with two nonzero
    // entries; that axis gets -1 and is passed over, and the column (0, 1, 0) still ties a to b.
    for (int i = 0; i < 3; ++i) {
      int nonzero = 0;
      for (int j = 0; j < 3; ++j) {
        if (r[j][i] == 0) continue;
        ++nonzero;
        to[i] = j;
        sign[i] = r[j][i];
      }
      if (nonzero != 1 || (sign[i] != 1 && sign[i] != -1)) to[i] = -1;
    }
    for (int i = 0; i < 3; ++i)
      if (to[i] >= 0) unite(i, to[i]);
    // The angle between axes q and r (index 3 + p) goes to the one between
    // their images; with opposite signs it would be its supplement, which
    // only a right angle (no deviation) can be.
    for (int p = 0; p < 3; ++p) {
      const int q = (p + 1) % 3, w = (p + 2) % 3;
      // The index of the axis left over by the two images names the angle between them. For the
      // rhombohedral rotation that takes axes 0, 1, 2 to 1, 2, 0 and p = 0, the images of axes 1
      // and 2 are 2 and 0, which leaves 1, so alpha is tied to beta.
      if (to[q] >= 0 && to[w] >= 0 && sign[q] * sign[w] == 1) unite(3 + p, 3 + (3 - to[q] - to[w]));
    }
  }
  for (int p = 0; p < 6; ++p) {
    const int f = root(p);
    if (f == p) continue;
    // Moving the derivative rather than copying it matters: the tied parameter is left at zero, so
    // its own deviation adds nothing and the shared change is counted once.
    Mat3<float>& d = der.Der[static_cast<std::size_t>(f)];
    Mat3<float>& e = der.Der[static_cast<std::size_t>(p)];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        d[i][j] += e[i][j];
        e[i][j] = 0.0f;
      }
  }
}

// The angle at p0 between p1 and p2 in degrees, through the metric built in
// double from the cell constants: an angle that symmetry fixes (60 or 90
// degrees) comes out as it is to the fifth decimal, where the law of cosines
// over single-precision sides gave 90.00001 (printed so when it carries no
// deviation).
float metric_angle(const cell::Cell_Type& cell, const Vec3<float>& p0, const Vec3<float>& p1,
                   const Vec3<float>& p2) noexcept {
  const double a = cell.Cell_Lengths[0], b = cell.Cell_Lengths[1], c = cell.Cell_Lengths[2];
  const double ca = std::cos(static_cast<double>(cell.Cell_Angles[0]) * maths::kRadPerDeg),
               cb = std::cos(static_cast<double>(cell.Cell_Angles[1]) * maths::kRadPerDeg),
               cg = std::cos(static_cast<double>(cell.Cell_Angles[2]) * maths::kRadPerDeg);
  // The metric tensor: the scalar product of two fractional vectors is u G v, so no Cartesian
  // frame is needed.
  const double g[3][3] = {
      {a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  double u[3], v[3];
  for (int l = 0; l < 3; ++l) {
    u[l] = static_cast<double>(p1[l]) - static_cast<double>(p0[l]);
    v[l] = static_cast<double>(p2[l]) - static_cast<double>(p0[l]);
  }
  // For a = b = 1, gamma = 120 and arms (1, 0, 0) and (1, 1, 0), uu is 1, vv is 1 - 1 + 1 = 1 and
  // uv is 1 - 0.5 = 0.5. The cross term is then the square root of 0.75, and the angle comes out
  // as 60 degrees.
  double uu = 0.0, vv = 0.0, uv = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      uu += u[i] * g[i][j] * u[j];
      vv += v[i] * g[i][j] * v[j];
      uv += u[i] * g[i][j] * v[j];
    }
  // Rounding can push the difference slightly below zero for arms on one line, and the square root
  // would then be NaN. Using atan2 keeps precision near 0 and 180 degrees, where an arc cosine
  // loses it.
  const double cross = std::sqrt(std::max(0.0, uu * vv - uv * uv));
  return static_cast<float>(std::atan2(cross, uv) / maths::kRadPerDeg);
}

}  // namespace

// Entry a of the result belongs to atom a of the list, and ImageGradient looks it up by that
// index. Ties depend on the coordinates and the space group, so they have to be rebuilt when
// either changes.
std::vector<Coordinate_Tie> Coordinate_Ties(const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms) {
  const int natoms = std::clamp(atoms.Num_Atoms, 0, static_cast<int>(atoms.Atom.size()));
  const int nops = detail::usable_ops(spg, spg.Multiplicity);
  std::vector<Coordinate_Tie> ties(static_cast<std::size_t>(natoms));
  std::vector<int> stabiliser(static_cast<std::size_t>(std::max(nops, 1)));
  for (int a = 0; a < natoms; ++a) {
    const Vec3<float>& x = atoms.Atom[static_cast<std::size_t>(a)].X;
    // The mean of the rotations that keep the site (the stabiliser the
    // automatic codes take): the projector onto the displacements its
    // symmetry allows.
    int kept = 0;
    symmetry::Site_Stabilizer_Ops(x, spg, kept, stabiliser, {});
    kept = std::min(kept, static_cast<int>(stabiliser.size()));
    std::array<std::array<double, 3>, 3> p{};
    for (int k = 0; k < kept; ++k) {
      // Operators are reported by numbers that start at 1, while Ops is indexed from 0.
      const int n = stabiliser[static_cast<std::size_t>(k)] - 1;
      if (n < 0 || n >= nops) continue;
      const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(n)];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p[i][j] += op.Rot[i][j];
    }
    if (kept == 0) continue;  // no operators: left free
    // The rows of the projector's transpose (its columns) span the allowed
    // displacements: their reduced echelon form gives the pivoted basis.
    std::array<std::array<double, 3>, 3> m{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = p[j][i] / kept;
    Coordinate_Tie& t = ties[static_cast<std::size_t>(a)];
    t.Count = 0;
    int row = 0;
    // For a site x, x, z kept by the identity and the swap of x and y, the mean is (0.5, 0.5, 0),
    // (0.5, 0.5, 0), (0, 0, 1). Reduction leaves rows (1, 1, 0) and (0, 0, 1) with pivots 0 and 2,
    // so Count is 2: x and y move as one parameter with the deviation of x, and z moves alone.
    for (int col = 0; col < 3 && row < 3; ++col) {
      int best = row;
      // Taking the largest entry left in the column keeps the division below from magnifying
      // rounding errors.
      for (int r = row + 1; r < 3; ++r)
        if (std::fabs(m[r][col]) > std::fabs(m[best][col])) best = r;
      // No independent direction starts in this column, so the same row is tried on the next one.
      // A coordinate that the site fixes, or ties to an earlier one, ends up here.
      if (std::fabs(m[best][col]) < 1.0e-6) continue;
      std::swap(m[row], m[best]);
      // Copied first, because the division changes m[row][col] itself while the row is being
      // scaled. The same holds for g in the elimination below.
      const double f = m[row][col];
      for (double& v : m[row]) v /= f;
      for (int r = 0; r < 3; ++r) {
        if (r == row || m[r][col] == 0.0) continue;
        const double g = m[r][col];
        for (int c = 0; c < 3; ++c) m[r][c] -= g * m[row][c];
      }
      // After scaling, the basis vector has 1 at its pivot, so one unit of the parameter is one
      // unit of that coordinate. This is why variance can use the pivot's deviation directly.
      t.Pivot[static_cast<std::size_t>(row)] = col;
      ++row;
    }
    t.Count = row;
    for (int r = 0; r < row; ++r) {
      Vec3<double>& b = t.Basis[static_cast<std::size_t>(r)];
      // Clears rounding residue, so that a coordinate not involved in this parameter gets an exact
      // zero.
      for (int c = 0; c < 3; ++c) b[c] = std::fabs(m[r][c]) < 1.0e-9 ? 0.0 : m[r][c];
    }
  }
  return ties;
}

// Takes derivs as prepared by the caller: for symmetry-equal distances to get equal deviations
// they must already have been tied. The points carry the atom index and rotation of their image,
// so a distance between two images of one atom is handled like any other.
float Image_Distance_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs,
                         const atoms::Atom_List_Type& atoms, const Site_Image& p0, const Site_Image& p1,
                         std::span<const Coordinate_Tie> ties) noexcept {
  Vec3<double> dx{}, v{};
  cart_difference(cell, p0.x, p1.x, dx, v);
  const double d = norm(v);
  // Two points on one site have no direction: reported as 0.
  if (!(d > 0.0)) return 0.0f;
  ImageGradient g{cell, derivs, atoms, ties};
  // The derivative of the length with respect to p1 is the unit vector along the line, and with
  // respect to p0 its opposite. A move common to both ends cancels, as it should.
  const Vec3<double> u = {v[0] / d, v[1] / d, v[2] / d};
  g.add_point(p1, u);
  g.add_point(p0, {-u[0], -u[1], -u[2]});
  g.add_cell(u, dx);
  return static_cast<float>(std::sqrt(g.variance()));
}

// The vertex is p0, the first point given, and p1 and p2 end the two arms. The result is in
// degrees; it is 0 when either arm has no length, since there is then no angle.
float Image_Angle_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs,
                      const atoms::Atom_List_Type& atoms, const Site_Image& p0, const Site_Image& p1,
                      const Site_Image& p2, std::span<const Coordinate_Tie> ties) noexcept {
  Vec3<double> dxa{}, a{}, dxb{}, b{};
  cart_difference(cell, p0.x, p1.x, dxa, a);
  cart_difference(cell, p0.x, p2.x, dxb, b);
  const double na = norm(a), nb = norm(b);
  if (!(na > 0.0) || !(nb > 0.0)) return 0.0f;
  const Vec3<double> ua = {a[0] / na, a[1] / na, a[2] / na}, ub = {b[0] / nb, b[1] / nb, b[2] / nb};
  const double c = ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2];
  // Taken from the cross product rather than from the cosine, which hardly changes near 0 and 180
  // degrees and would give a poor sine there.
  const double s = norm(cross(ua, ub));
  // The variance for the derivatives ga, gb with respect to the two arms.
  const auto variance = [&](const Vec3<double>& ga, const Vec3<double>& gb) {
    // A new gradient for each call, because its sums only ever grow and the straight-line case
    // below calls this twice.
    ImageGradient g{cell, derivs, atoms, ties};
    g.add_point(p1, ga);
    g.add_point(p2, gb);
    // Moving the vertex shifts both arms the opposite way, so it takes minus the sum of the two
    // derivatives.
    g.add_point(p0, {-ga[0] - gb[0], -ga[1] - gb[1], -ga[2] - gb[2]});
    g.add_cell(ga, dxa);
    g.add_cell(gb, dxb);
    return g.variance();
  };
  double var = 0.0;
  if (s > 1.0e-5) {
    // d theta = -(d cos theta) / sin theta.
    Vec3<double> ga{}, gb{};
    for (int l = 0; l < 3; ++l) {
      // At a right angle c is 0 and s is 1, so ga is -ub / na: moving p1 towards p2 closes the
      // angle by 1 / na radians per unit of length, less the longer the arm.
      ga[l] = (c * ua[l] - ub[l]) / (na * s);
      gb[l] = (c * ub[l] - ua[l]) / (nb * s);
    }
    var = variance(ga, gb);
  } else {
    // Arms along one line: a move normal to it bends the angle, in whichever
    // direction; the mean of the variances along two normals.
    int axis = 0;
    // The axis least aligned with the arm is used for the cross product, so its length stays well
    // away from zero and the division by n1 cannot fail.
    for (int l = 1; l < 3; ++l)
      if (std::fabs(ua[l]) < std::fabs(ua[axis])) axis = l;
    Vec3<double> e{};
    e[axis] = 1.0;
    Vec3<double> e1 = cross(ua, e);
    const double n1 = norm(e1);
    for (double& x : e1) x /= n1;
    const Vec3<double> e2 = cross(ua, e1);
    // With the arms opposite (180 degrees), moving both ends the same way bends the line, so k is
    // 1. With the arms parallel (0 degrees) the ends must move apart to open the angle, so k is
    // -1.
    const double k = c > 0.0 ? -1.0 : 1.0;
    for (const Vec3<double>& n : {e1, e2}) {
      const Vec3<double> ga = {n[0] / na, n[1] / na, n[2] / na};
      const Vec3<double> gb = {k * n[0] / nb, k * n[1] / nb, k * n[2] / nb};
      var += 0.5 * variance(ga, gb);
    }
  }
  return static_cast<float>(57.29577951308232 * std::sqrt(var));
}

// Shifts short labels to the right within six characters: one character starts at the third place,
// two to five at the second. Six or more start at the first and are cut to six. So O is shown with
// two blanks before it and Fe1 with one.
textio::FixedText<6> Display_Name(std::string_view label) noexcept {
  const std::size_t n = textio::len_trim(label);
  textio::FixedText<6> out;
  char buf[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t start = 0;
  if (n == 1)
    start = 2;
  else if (n >= 2 && n <= 5)
    start = 1;
  for (std::size_t i = 0; start + i < 6 && i < label.size(); ++i) buf[start + i] = label[i];
  out = std::string_view(buf, 6);
  return out;
}

// dmax limits the neighbours and dangl the arms of the angles; with dangl at 0.001 or less no
// angles are made. The three units are independent, and without any of them the neighbours are
// still stored in Coordination_Info for the caller. Geometry_Error can be set although the listing
// was completed, when a restraint or CIF limit was reached.
void List_Distances_Angles_Sigma(float dmax, float dangl, const cell::Cell_Type& cell,
                                 const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms,
                                 std::optional<int> unit, std::optional<int> restraints_unit,
                                 std::optional<int> cif_unit, std::optional<std::string_view> restraints_file,
                                 std::optional<float> restraint_dmax, std::optional<float> restraint_amin) {
  // Cleared first, so that the check after the allocation sees an error of this call and not one
  // left from before.
  Clear_Error_Geometry();
  const bool print = unit.has_value() && *unit >= 1;
  const int lun = print ? *unit : 0;
  const int natoms = std::clamp(atoms.Num_Atoms, 0, static_cast<int>(atoms.Atom.size()));
  if (!detail::usable_cell(cell)) {
    set_error(Geometry_Error, Geometry_Error_Text, " => List_Distances_Angles_Sigma: the cell is not usable");
    return;
  }
  int capacity = 0;
  Allocate_Coordination_Info(natoms, spg.Multiplicity, dmax, capacity);
  if (Geometry_Error) return;
  Coordination_Info_Type& ci = Coordination_Info;
  // The derivatives have to be for the same Cartesian frame as cell.Cr_Orth_cel, since directions
  // worked out with that matrix are multiplied by them. Tying must follow at once, before the
  // listing asks for any deviation.
  cell::Cartesian_Matrix_Derivatives(cell, sigma_derivatives, "A");
  const int nops = detail::usable_ops(spg, spg.Multiplicity);
  tie_cell_parameters(spg, nops, sigma_derivatives);
  const cell::Cell_Derivatives_Type& der = sigma_derivatives;
  const std::vector<Coordinate_Tie> ties = Coordinate_Ties(spg, atoms);

  Restraints rs;
  if (restraints_unit.has_value()) {
    rs.on = true;
    rs.unit = *restraints_unit;
    rs.file = restraints_file.has_value() ? std::string(trim_right(*restraints_file)) : "TVLX_Restraints.tvmf";
    // Without its own limit the file takes all the distances of the listing. The angle limit
    // applies to each of a triangle's three angles separately.
    rs.dmax = restraint_dmax.value_or(dmax);
    rs.amin = restraint_amin.value_or(45.0f);
    rs.out = {" FILE with lines for soft distance and angle constraints (restraints).",
              " It is intended to help editing VMF files with restraints by pasting, ",
              " after correcting the values as wished, to the appropriate lines.  ",
              " Lines with repeated identical distances have been excluded because symmetry ",
              " already force a hard constraint.",
              " Accidental coincidences have also been excluded, check that in list of distances! ",
              "",
              " Warning! ",
              " Symmetry constrained angles have not been eliminated,",
              " this has to be performed by hand!",
              ""};
    const int first = spg.Hexagonal_Axes ? 25 : 1;
    const int last = spg.Hexagonal_Axes ? 36 : 24;
    // Cleared so that operators not covered by this group read as 0 instead of keeping numbers
    // from an earlier call.
    Rotation_Index_Table.fill(0);
    for (int j = 0; j < std::min(nops, 192); ++j)
      symmetry::Search_Rotation_Table(spg.Ops[static_cast<std::size_t>(j)].Rot, first, last,
                                      Rotation_Index_Table[static_cast<std::size_t>(j)]);
  }
  const auto itnum = [](int j) { return j >= 0 && j < 192 ? Rotation_Index_Table[static_cast<std::size_t>(j)] : 0; };

  CifBlock cb;
  if (cif_unit.has_value()) {
    // The heading can go out now, but the bond and angle rows cannot: they are found in turn, atom
    // by atom, while each CIF loop needs its rows in one block.
    cb.on = true;
    cb.unit = *cif_unit;
    const int u = cb.unit;
    const std::string eq = "#=============================================================================#";
    put_line(u, " ");
    put_line(u, eq);
    put_line(u, "#                      UNIT CELL INFORMATION                                  #");
    put_line(u, eq);
    put_line(u, "_symmetry_cell_setting                " + std::string(spg.CrystalSys.trimmed()));
    put_line(u, "_symmetry_space_group_name_H-M       '" + std::string(spg.HM_Symbol.trimmed()) + "'");
    put_line(u, "_symmetry_space_group_name_Hall      '" + std::string(spg.Hall_Symbol.trimmed()) + "'");
    put_line(u, " ");
    put_line(u, "loop_");
    put_line(u, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    for (int j = 0; j < nops; ++j)
      put_line(u, "'" + std::string(spg.Op_Symbols[static_cast<std::size_t>(j)].trimmed()) + "'");
    put_line(u, " ");
    put_line(u, eq);
    put_line(u, "#                       MOLECULAR GEOMETRY                                    #");
    put_line(u, eq);
  }

  // q[l] turns a fractional difference along axis l into a length to compare with dmax, and dmax /
  // q[l] is the matching half-width of the search.
  Vec3<float> q{};
  std::array<int, 3> nrange{};
  if (!detail::listing_ranges(cell, dmax, "List_Distances_Angles_Sigma", q, nrange)) return;

  // The extra place is for taken, which holds the central position as well as up to capacity
  // neighbours.
  const auto ucap = static_cast<std::size_t>(capacity) + 1;
  std::vector<Vec3<float>> taken(ucap), pos(ucap), trn(ucap);
  // pos, trn and img run parallel to the neighbour rows of the current atom and are overwritten
  // for the next one. The angle part reads them by the same index.
  std::vector<Site_Image> img(ucap);
  const std::string r58 = "   " + std::string(55, '-');

  for (int i = 0; i < natoms; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const atoms::Atom_Type& ai = atoms.Atom[ui];
    const Vec3<float> x0 = ai.X;
    const Site_Image centre{i, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, x0};
    const std::string dni = dn(ai);
    if (print) detail::distance_block_heading(lun, dmax, dni, x0);
    int n = 0;
    for (int k = 0; k < natoms; ++k) {
      const atoms::Atom_Type& ak = atoms.Atom[static_cast<std::size_t>(k)];
      // The list starts afresh for each atom k, so repeats are sought among images of that atom
      // alone. On a special position several operators lead to the same point; the first one in
      // the operator list is kept and becomes the one reported. Starting with x0 keeps an image at
      // the centre itself from being listed.
      int ntaken = 1;
      taken[0] = x0;
      for (int j = 0; j < nops; ++j) {
        const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(j)];
        const Vec3<float> y = symmetry::Apply_Symmetry_Op(op, ak.X);
        std::array<int, 3> lo{}, hi{};
        for (int l = 0; l < 3; ++l) detail::narrowed_range(x0[l], y[l], static_cast<double>(dmax) / q[l], lo[l], hi[l]);
        for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
          for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
            for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
              const Vec3<float> t = {static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
              const Vec3<float> x1 = {y[0] + t[0], y[1] + t[1], y[2] + t[2]};
              // A cheap test before the full distance. With dmax 3 and q 10, x0 = 0.1 and y = 0.9,
              // the translation 0 gives 0.8 * 10 = 8 and is skipped, while -1 gives 0.2 * 10 = 2
              // and goes on.
              if (std::fabs(x1[0] - x0[0]) * q[0] > dmax || std::fabs(x1[1] - x0[1]) * q[1] > dmax ||
                  std::fabs(x1[2] - x0[2]) * q[2] > dmax)
                continue;
              bool rep = false;
              for (int e = 0; e < ntaken && !rep; ++e) {
                const Vec3<float>& p = taken[static_cast<std::size_t>(e)];
                rep = std::fabs(p[0] - x1[0]) + std::fabs(p[1] - x1[1]) + std::fabs(p[2] - x1[2]) <= 0.001f;
              }
              if (rep) continue;
              // An image of atom i that its site's stabiliser takes for the
              // atom itself (within the site tolerance per coordinate, the
              // test of its constraints) is no neighbour: the deviations
              // hold the atom on that site.
              if (k == i && std::fabs(x1[0] - x0[0]) <= symmetry::kSiteTolerance &&
                  std::fabs(x1[1] - x0[1]) <= symmetry::kSiteTolerance &&
                  std::fabs(x1[2] - x0[2]) <= symmetry::kSiteTolerance)
                continue;
              float d = 0.0f, sd = 0.0f;
              // Only the distance is used from this call; the deviation it returns is replaced
              // further down.
              Distance_With_Std(cell, der, x0, x1, {}, {}, d, sd);
              // Written as a negated range so that a NaN distance is skipped as well.
              if (!(d >= 0.001f && d <= dmax)) continue;
              // The image's deviation follows from atom k's own coordinates.
              const Site_Image image{k, op.Rot, x1};
              sd = Image_Distance_Std(cell, der, atoms, centre, image, ties);
              ++n;
              // Checked before anything is stored, so the rows stay within their bounds. The
              // return also skips the writing of the restraints file and the CIF loops.
              if (n > capacity) {
                set_error(Geometry_Error, Geometry_Error_Text, " => Too many distances around atom: ", dni);
                return;
              }
              const auto un = static_cast<std::size_t>(n - 1);
              taken[static_cast<std::size_t>(ntaken++)] = x1;
              ci.Neighbour_Distance(ui, un) = d;
              ci.Neighbour_Distance_Std(ui, un) = sd;
              ci.Neighbour_Atom(ui, un) = k;
              // Atom and operator are stored counting from 0, whereas the listing, the symmetry
              // codes and the CIF rows show them counting from 1.
              ci.Neighbour_Operator(ui, un) = j;
              ci.Neighbour_Translation(ui, un) = t;
              pos[un] = x1;
              img[un] = image;
              trn[un] = t;
              const std::string vs = value_std(d, sd);
              if (print) {
                std::string s = " ";
                put_i(s, i + 1, 4);
                put_i(s, k + 1, 4);
                put_i(s, j + 1, 4);
                s += "  (" + dni + ")-(" + dn(ak) + "):" + vs.substr(0, 12);
                put_f3(s, x1, 8, 4);
                std::string tt(40, ' ');
                strings::Fraction_Vector_Text(t, tt);
                s += "  " + tt;
                detail::overwrite_at(s, 84, spg.Op_Symbols[static_cast<std::size_t>(j)].trimmed());
                detail::pad_to(s, 111);
                put_line(lun, s);
              }
              if (rs.on && !(d > rs.dmax)) {
                // The layout is fixed, as the repeat test below cuts it by position: labels at 0
                // to 3 and 6 to 9, the rotation number in 5 places, the translation in 30, five
                // blanks, then the distance from position 50 and its deviation.
                std::string line = first_chars(ai.Lab.view(), 4) + "  " + first_chars(ak.Lab.view(), 4);
                put_i(line, itnum(j), 5);
                // The operator's own translation is added to the lattice one, so the three numbers
                // are the whole shift that goes with the rotation.
                put_f3(line, {t[0] + op.Trans[0], t[1] + op.Trans[1], t[2] + op.Trans[2]}, 10, 5);
                line += "     ";
                put_f(line, d, 7, 4);
                put_f(line, sd, 7, 4);
                line = first_chars(line, 132);
                std::string fix = "DFIX ";
                put_f(fix, d, 9, 5);
                put_f(fix, sd, 9, 5);
                fix += "  " + std::string(ai.Lab.trimmed()) + "  " + std::string(ak.Lab.trimmed()) +
                       std::string(textio::trim_right(symmetry::Symmetry_Code_Text(j + 1, t)));
                bool repeat = false;
                const std::string_view l1 = std::string_view(line).substr(0, 4);
                const std::string_view l2 = std::string_view(line).substr(6, 4);
                for (auto e = rs.table.rbegin(); e != rs.table.rend() && !repeat; ++e) {
                  const std::string_view a = std::string_view(*e).substr(0, 4);
                  const std::string_view b = std::string_view(*e).substr(6, 4);
                  // A pair counts in either order, because the distance from A to B turns up again
                  // when B is the centre. Together with the text from position 50, this compares
                  // distances as printed, to four decimals.
                  const bool labels = (a == l1 && b == l2) || (a == l2 && b == l1);
                  repeat = labels && std::string_view(*e).substr(50) == std::string_view(line).substr(50);
                }
                if (!repeat) {
                  if (static_cast<int>(rs.table.size()) < kMaxRestraintLines) {
                    rs.table.push_back(line);
                    rs.dfix.push_back(fix);
                  } else {
                    // Both lists are changed so that they keep describing the same distance.
                    rs.table.back() = line;
                    rs.dfix.back() = fix;
                    rs.overflow("distinct distances");
                  }
                }
              }
              if (cb.on) {
                if (static_cast<int>(cb.bonds.size()) < kMaxCifBonds) {
                  cb.bonds.push_back(first_chars(ai.Lab.view(), 4) + "  " + first_chars(ak.Lab.view(), 4) + " " +
                                     first_chars(Fit_Value_Std_Text(d, sd, 12), 12) + cif_site(j + 1, t, true));
                } else if (!cb.overflow_reported) {
                  cb.overflow_reported = true;
                  set_error(Geometry_Error, Geometry_Error_Text,
                            " => CIF block: more than 1500 bonds or 6000 angles; the further rows are left out");
                }
              }
            }
          }
        }
      }
    }
    // Stored once the atom's search is finished, so the count matches the rows filled.
    ci.Neighbour_Count[ui] = n;

    if (!(dangl > 0.001f)) continue;
    if (rs.on) rs.out.push_back("=> Help for possible angle restraints around atom " + std::string(ai.Lab.view()));
    if (print) {
      detail::blank_lines(lun, 2);
      put_line(lun, r58);
      std::string s = "   -  Angles around atom: " + dni;
      put_f3(s, x0, 8, 4);
      put_line(lun, s);
      put_line(lun, r58);
      put_line(lun, "");
    }
    // Each pair is taken once, with k above j. Neighbours stand in the order they were found and
    // not by distance, so one that is too far is skipped and the loop goes on.
    for (int j = 0; j < n; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      const float dj = ci.Neighbour_Distance(ui, uj);
      if (dj < 0.001f || dj > dangl) continue;
      for (int k = j + 1; k < n; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        const float dk = ci.Neighbour_Distance(ui, uk);
        if (dk < 0.001f || dk > dangl) continue;
        float djk = 0.0f, sjk = 0.0f;
        Distance_With_Std(cell, der, pos[uk], pos[uj], {}, {}, djk, sjk);
        // Two different atoms may share a position, since repeats are sought within one atom only.
        // Such a pair spans no triangle and is passed over.
        if (djk < 0.0001f) continue;
        sjk = Image_Distance_Std(cell, der, atoms, img[uk], img[uj], ties);
        const float A = dj, B = dk, C = djk;
        const float sA = ci.Neighbour_Distance_Std(ui, uj), sB = ci.Neighbour_Distance_Std(ui, uk), sC = sjk;
        // The first point given is the vertex: ti is the angle at the central atom, tk at
        // neighbour k and tj at neighbour j. The deviations si, sk and sj below follow the same
        // order.
        const float ti = metric_angle(cell, x0, pos[uj], pos[uk]);
        const float tk = metric_angle(cell, pos[uk], x0, pos[uj]);
        const float tj = metric_angle(cell, pos[uj], x0, pos[uk]);
        // Each angle from the three points' coordinates, not from the sides
        // as independent lengths: the sides share their ends.
        const float si = Image_Angle_Std(cell, der, atoms, centre, img[uj], img[uk], ties);
        const float sk = Image_Angle_Std(cell, der, atoms, img[uk], centre, img[uj], ties);
        const float sj = Image_Angle_Std(cell, der, atoms, img[uj], centre, img[uk], ties);
        const atoms::Atom_Type& aj = atoms.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(ui, uj))];
        const atoms::Atom_Type& ak = atoms.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(ui, uk))];
        const std::string dnj = dn(aj), dnk = dn(ak);
        if (print) {
          put_line(lun, "");
          const auto f21 = [](std::string s) { return first_chars(s, 21); };
          // Here atom 1 is neighbour j, atom 2 the centre and atom 3 neighbour k, so d12 and d23
          // are the arms and d13 the side between the neighbours. The first angle line keeps that
          // order; the next two put another atom in the middle.
          put_line(lun, "     Atm-1   Atm-2   Atm-3           " + f21(" d12 =" + value_std(A, sA)) +
                            f21("  d23 =" + value_std(B, sB)) + f21("   d13 =" + value_std(C, sC)));
          put_line(lun, "    (" + dnj + ")-(" + dni + ")-(" + dnk + "):" + value_std(ti, si).substr(0, 12));
          put_line(lun, "    (" + dni + ")-(" + dnk + ")-(" + dnj + "):" + value_std(tk, sk).substr(0, 12));
          put_line(lun, "    (" + dni + ")-(" + dnj + ")-(" + dnk + "):" + value_std(tj, sj).substr(0, 12));
          std::string s = "         (" + dnj + ") :";
          put_f3(s, pos[uj], 9, 5);
          s += "  (" + dnk + ") :";
          put_f3(s, pos[uk], 9, 5);
          put_line(lun, s);
        }
        const int opj = ci.Neighbour_Operator(ui, uj), opk = ci.Neighbour_Operator(ui, uk);
        if (rs.on) {
          const auto full_t = [&spg](int op, const Vec3<float>& t) {
            const Vec3<float>& tr = spg.Ops[static_cast<std::size_t>(op)].Trans;
            return Vec3<float>{t[0] + tr[0], t[1] + tr[1], t[2] + tr[2]};
          };
          const Vec3<float> Tj = full_t(opj, trn[uj]), Tk = full_t(opk, trn[uk]);
          const int itj = itnum(opj), itk = itnum(opk);
          const std::string codej(textio::trim_right(symmetry::Symmetry_Code_Text(opj + 1, trn[uj])));
          const std::string codek(textio::trim_right(symmetry::Symmetry_Code_Text(opk + 1, trn[uk])));
          const auto in_place = [](int it, const Vec3<float>& T) {
            return it == 1 && std::fabs(T[0]) + std::fabs(T[1]) + std::fabs(T[2]) < 0.001f;
          };
          const bool jin = in_place(itj, Tj), kin = in_place(itk, Tk);
          // The middle name is the vertex, and i1 with ta and i2 with tb describe the images of
          // the two neighbours in the order the caller gives.
          const auto help = [&rs](const std::string& n1, const std::string& n2, const std::string& n3, int i1, int i2,
                                  const Vec3<float>& ta, const Vec3<float>& tb, float ang, float sang) {
            std::string s = n1 + " " + n2 + " " + n3 + " ";
            put_i(s, i1, 3);
            put_i(s, i2, 4);
            s += " ";
            put_f3(s, ta, 8, 4);
            s += " ";
            put_f3(s, tb, 8, 4);
            put_f(s, ang, 7, 2);
            put_f(s, sang, 7, 2);
            rs.out.push_back(s);
          };
          const std::string labi6 = six(ai.Lab.view());
          const std::string labi(ai.Lab.trimmed());
          const std::string tdnj(trim_right(dnj)), tdnk(trim_right(dnk));
          std::vector<std::string> lines;
          // Collects the lines of this triangle first, so that they can be compared with the
          // earlier ones below.
          const auto afix = [&lines](float ang, float sang, const std::string& atoms_text) {
            std::string s = "AFIX ";
            put_f(s, ang, 9, 3);
            put_f(s, sang, 9, 3);
            lines.push_back(s + atoms_text);
          };
          if (tj >= rs.amin) help(labi6, dnj, dnk, itj, itk, Tj, Tk, tj, sj);
          if (tk >= rs.amin) help(labi6, dnk, dnj, itk, itj, Tk, Tj, tk, sk);
          if (ti >= rs.amin && jin) help(textio::adjustl(dnj), labi6, dnk, itj, itk, Tj, Tk, ti, si);
          if (ti >= rs.amin && kin)
            help(textio::adjustl(dnk), " " + first_chars(ai.Lab.view(), 5), dnj, itk, itj, Tk, Tj, ti, si);
          if (tj >= rs.amin) afix(tj, sj, "  " + labi + " " + tdnj + codej + " " + tdnk + codek);
          if (tk >= rs.amin) afix(tk, sk, "  " + labi + " " + tdnk + codek + " " + tdnj + codej);
          // The first atom is written without a symmetry code, so the angle at the centre needs a
          // neighbour that passes in_place to start the line. If both pass, it is written from
          // either end; if neither does, it is left out.
          if (ti >= rs.amin && jin) afix(ti, si, " " + tdnj + "  " + labi + " " + tdnk + codek);
          if (ti >= rs.amin && kin) afix(ti, si, " " + tdnk + "  " + labi + " " + tdnj + codej);
          // The lines of the first triangle go in as they are; later ones are compared with what
          // is already there.
          if (rs.afix.empty()) {
            for (const std::string& l : lines) rs.afix.push_back(l);
          } else {
            for (const std::string& l : lines) {
              const std::size_t us = l.find('_');
              // The key runs up to and including the first underscore, or over the whole trimmed
              // line if there is none. It covers the angle, its deviation and the names before
              // that point, so lines that differ only further on count as repeats and the first is
              // kept.
              const std::size_t p = us == std::string::npos ? textio::len_trim(l) : us + 1;
              const std::string_view key = std::string_view(l).substr(0, p);
              const bool rep = std::any_of(rs.afix.begin(), rs.afix.end(), [key](const std::string& e) {
                return e.size() >= key.size() && std::string_view(e).substr(0, key.size()) == key;
              });
              if (rep) continue;
              if (static_cast<int>(rs.afix.size()) < kMaxRestraintLines) {
                rs.afix.push_back(l);
              } else {
                rs.afix.back() = l;
                rs.overflow("angle restraints");
              }
            }
          }
        }
        // The CIF rows take just the angle at the central atom, and the limit of 45 degrees is
        // fixed here: it does not follow restraint_amin.
        if (cb.on && ti > 45.0f) {
          if (static_cast<int>(cb.angles.size()) < kMaxCifAngles) {
            cb.angles.push_back(dnj.substr(0, 4) + " " + dni.substr(0, 4) + " " + dnk +
                                first_chars(Fit_Value_Std_Text(ti, si, 12), 12) + " " +
                                std::string(trim_right(cif_site(opj + 1, trn[uj], false))) + " " +
                                std::string(trim_right(cif_site(opk + 1, trn[uk], true))));
          } else if (!cb.overflow_reported) {
            cb.overflow_reported = true;
            set_error(Geometry_Error, Geometry_Error_Text,
                      " => CIF block: more than 1500 bonds or 6000 angles; the further rows are left out");
          }
        }
      }
    }
  }

  // Reached only when the search ran through all the atoms, since the earlier returns leave before
  // it.
  if (rs.on) {
    std::vector<std::string>& o = rs.out;
    o.push_back("");
    o.push_back("=> Total number of independent distances: " +
                textio::fmt_i(static_cast<long long>(rs.table.size()), 5));
    o.push_back("   List of possible restraints: ");
    o.push_back("");
    o.push_back(" At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
    for (const std::string& l : rs.table) o.push_back("  " + std::string(trim_right(l)));
    o.push_back("");
    o.push_back("   ========================================= ");
    o.push_back("   List of possible restraints in TVL format ");
    o.push_back("   ========================================= ");
    o.push_back("");
    o.push_back("");
    o.push_back("=> Total number of independent distance restraints: " +
                textio::fmt_i(static_cast<long long>(rs.dfix.size()), 5));
    for (const std::string& l : rs.dfix) o.push_back(std::string(trim_right(l)));
    o.push_back("");
    o.push_back("=> Total number of possible angle restraints: " +
                textio::fmt_i(static_cast<long long>(rs.afix.size()), 5));
    for (const std::string& l : rs.afix) o.push_back(std::string(trim_right(l)));
    // Remembered before writing, so that a failed write does not replace the message of an error
    // found during the search, such as a full restraint list.
    const bool keep_error = Geometry_Error;
    int status = textio::open_unit(rs.unit, rs.file, textio::OpenMode::Write);
    // Stops at the first record that fails, and writes nothing if the file could not be opened.
    for (std::size_t e = 0; status == 0 && e < o.size(); ++e) status = textio::write_record(rs.unit, o[e]);
    // Its status is checked too, because a file can still fail when it is closed although each
    // record seemed to be written.
    const int cstatus = textio::close_unit(rs.unit);
    if ((status != 0 || cstatus != 0) && !keep_error) {
      set_error(Geometry_Error, Geometry_Error_Text, " => The restraints file could not be written: ", rs.file);
    }
  }
  if (cb.on) {
    const int u = cb.unit;
    // A CIF loop must have at least one row, so its heading is written only when there are bonds
    // to follow; the angle loop below is treated the same way.
    if (!cb.bonds.empty()) {
      for (const char* h : {"loop_", "   _geom_bond_atom_site_label_1", "   _geom_bond_atom_site_label_2",
                            "   _geom_bond_distance", "   _geom_bond_site_symmetry_2", "   _geom_bond_publ_flag"})
        put_line(u, h);
      for (const std::string& l : cb.bonds) put_line(u, trim_right(l));
    }
    if (!cb.angles.empty()) {
      put_line(u, "");
      for (const char* h : {"loop_", "   _geom_angle_atom_site_label_1", "   _geom_angle_atom_site_label_2",
                            "   _geom_angle_atom_site_label_3", "   _geom_angle", "   _geom_angle_site_symmetry_1",
                            "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
        put_line(u, h);
      for (const std::string& l : cb.angles) put_line(u, trim_right(l));
    }
  }
}

}  // namespace tavelox::geometry
