// Point lists in a new cell and their symmetry orbits, and the atoms of an
// asymmetric unit re-expressed in a new setting. New coordinates are
// x' = M^-1 (x - origin), M the matrix whose columns are the new basis vectors
// in old terms. Errors: Geometry_Error (and the inverse's own error state).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "crystal/geometry_internal.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_eigen3.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::geometry {

namespace {

// Re-expresses points in another cell by inverting the basis matrix, subtracting the origin and
// wrapping the result into the unit cell. When the new cell is larger, whole old-cell translations
// are added first so that it gets filled, and repeats among the added positions are dropped.
// Set_Point_Orbits then numbers the points that the space group links. Change_Setting_SG uses it
// on one atom at a time to see how the old orbit splits, and makes one output atom per new orbit.
// The new atoms wait in a work list because their number is known only after that grouping.
Vec3<float> reduce(const Vec3<float>& v) noexcept {
  return {Reduce_To_Unit_Interval(v[0]), Reduce_To_Unit_Interval(v[1]), Reduce_To_Unit_Interval(v[2])};
}

Vec3<float> mat_vec(const Mat3<float>& m, const Vec3<float>& v) noexcept {
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

}  // namespace

// The rows of t are the new basis vectors, so the inverse is applied transposed further down.
// ifail is 0 on success, 1 when t has no inverse, and 2 when the matrix is too large or npl is
// full. pl and npl must be different lists, since npl is written while pl is still being read.
// npl.P is not set here.
void Transform_Point_List(const Mat3<float>& t, const Vec3<float>& origin, const Point_List_Type& pl,
                          Point_List_Type& npl, int& ifail) {
  ifail = 0;
  Mat3<float> u{};
  int ier = 0;
  small_geometry::Inverse_3x3_Checked(t, u, ier);
  if (ier != 0) {
    ifail = 1;
    return;
  }
  std::array<int, 3> lo{}, hi{};
  for (int k = 0; k < 3; ++k) {
    // Component k of the new cell's eight corners bounds the old cells to visit. With rows
    // (2,0,0), (0,1,0), (0,0,1) the first axis runs from 0 to 2: x = 0.25 gives 0.125, 0.625 and
    // 1.125, and the last wraps to 0.125 and is dropped as a copy.
    const float a = t[0][k], b = t[1][k], c = t[2][k];
    const std::array<float, 8> corners = {0.0f, a, b, c, a + b, a + c, b + c, a + b + c};
    lo[k] = nint(std::min(0.0f, *std::min_element(corners.begin(), corners.end())));
    hi[k] = nint(std::max(1.0f, *std::max_element(corners.begin(), corners.end())));
  }
  // A transformation whose search block is beyond reason (huge or non-finite
  // elements) is refused rather than scanned.
  for (int k = 0; k < 3; ++k) {
    // Widening to long long keeps the subtraction from overflowing int when the two bounds lie at
    // opposite extremes.
    if (hi[k] - static_cast<long long>(lo[k]) > 1000) {
      ifail = 2;
      set_error(Geometry_Error, Geometry_Error_Text,
                " => Transform_Point_List: the transformation matrix is too large");
      return;
    }
  }
  const int np = std::clamp(pl.Np, 0, Point_List_Capacity(pl));
  const int cap = Point_List_Capacity(npl);
  int n = 0;
  for (int p = 0; p < np; ++p) {
    const auto up = static_cast<std::size_t>(p);
    for (int l1 = lo[0]; l1 <= hi[0]; ++l1) {
      for (int l2 = lo[1]; l2 <= hi[1]; ++l2) {
        for (int l3 = lo[2]; l3 <= hi[2]; ++l3) {
          const Vec3<float> d = {pl.X[up][0] + static_cast<float>(l1) - origin[0],
                                 pl.X[up][1] + static_cast<float>(l2) - origin[1],
                                 pl.X[up][2] + static_cast<float>(l3) - origin[2]};
          Vec3<float> x{};
          for (int i = 0; i < 3; ++i) x[i] = u[0][i] * d[0] + u[1][i] * d[1] + u[2][i] * d[2];
          x = reduce(x);
          bool copy = false;
          // A lattice test on the difference, unlike a plain comparison, can match a point just
          // below 1 with one just above 0. Points from different entries of pl are compared too,
          // so the first one found keeps its name.
          for (int q = n - 1; q >= 0 && !copy; --q) {
            const Vec3<float>& e = npl.X[static_cast<std::size_t>(q)];
            copy = symmetry::Test_Lattice_Translation(Vec3<float>{e[0] - x[0], e[1] - x[1], e[2] - x[2]}, "P");
          }
          if (copy) continue;
          if (n >= cap) {
            // The caller's list is full: keep what it holds and say so.
            npl.Np = n;
            ifail = 2;
            set_error(Geometry_Error, Geometry_Error_Text, " => Transform_Point_List: the new point list holds only ",
                      cap, " points");
            return;
          }
          const auto un = static_cast<std::size_t>(n);
          // Raised before the name is built, so suffixes start at 1 and run over the whole new
          // list: if A yields two points and B one, the names are A_1, A_2 and B_3.
          ++n;
          npl.X[un] = x;
          npl.Nam[un] = std::string(pl.Nam[up].trimmed()) + "_" + std::to_string(n);
        }
      }
    }
  }
  npl.Np = n;
}

// Zero in P means not yet assigned. Orbits are numbered in the order of their first point, which
// Change_Setting_SG relies on. One pass of the operators over that first point is enough because
// they form a group, so its images cover the orbit.
void Set_Point_Orbits(const symmetry::SpaceGroup_Type& spg, Point_List_Type& pl) {
  std::fill(pl.P.begin(), pl.P.end(), 0);
  const int np = std::clamp(pl.Np, 0, Point_List_Capacity(pl));
  const int nops = std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
  int norb = 0;
  for (int i = 0; i < np; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    if (pl.P[ui] != 0) continue;
    pl.P[ui] = ++norb;
    for (int k = 0; k < nops; ++k) {
      // With an inversion centre at the origin, a point at (0.1, 0, 0) gives -0.1, wrapped to 0.9,
      // so a listed point (0.9, 0, 0) joins its orbit.
      const Vec3<float> y = reduce(symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(k)], pl.X[ui]));
      for (int m = 0; m < np; ++m) {
        const auto um = static_cast<std::size_t>(m);
        if (pl.P[um] != 0) continue;
        const Vec3<float> v = {pl.X[um][0] - y[0], pl.X[um][1] - y[1], pl.X[um][2] - y[2]};
        if (symmetry::Test_Lattice_Translation(v, spg)) pl.P[um] = norb;
      }
    }
  }
}

void Change_Setting_SG(const symmetry::SpaceGroup_Type& spgn, const atoms::Atom_Orbit_List_Type& ate,
                       const Mat3<float>& mat, const Vec3<float>& orig, atoms::Atom_List_Type& an_list,
                       std::optional<std::string_view> kind, bool debug) {
  // Cleared before anything can fail, so the error returns leave an empty list.
  an_list.Atom = {};
  an_list.Num_Atoms = 0;
  // Only a kind that starts with "it" or "IT" takes mat as it stands, with the new basis vectors
  // in its columns. Anything else, including no kind at all, means rows and is transposed.
  const bool columns = kind.has_value() && (kind->substr(0, 2) == "it" || kind->substr(0, 2) == "IT");
  Mat3<float> M = mat;
  if (!columns) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) M[i][j] = mat[j][i];
  }
  Mat3<float> Minv{};
  int ier = 0;
  small_geometry::Inverse_3x3_Checked(M, Minv, ier);
  if (ier != 0) {
    set_error(Geometry_Error, Geometry_Error_Text, "Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  // The value -1 stands for no debug file. If no unit is free or the file cannot be opened, the
  // calculation goes on without it.
  int dbg = -1;
  if (debug) {
    dbg = strings::Get_Free_Logical_Unit();
    if (dbg >= 1 && textio::open_unit(dbg, "similar_debug.lis", textio::OpenMode::Write) == 0) {
      textio::write_record(dbg, "  Debugging SIMILAR calculations  ");
      textio::write_record(dbg, "  ============================== ");
      textio::write_record(dbg, "");
    } else {
      dbg = -1;
    }
  }
  const auto close_debug = [&dbg]() {
    if (dbg >= 1) textio::close_unit(dbg);
    dbg = -1;
  };
  // The new cell's volume over the old one's, and so the factor by which the number of positions
  // per cell grows.
  const float det = std::fabs(small_geometry::Determinant_3x3_R(M));

  std::vector<Vec3<float>> extra;
  if (det > 1.0001f) {
    std::array<int, 3> n{};
    for (int l = 0; l < 3; ++l) {
      const float big = std::max({std::fabs(M[0][l]), std::fabs(M[1][l]), std::fabs(M[2][l])});
      n[l] = std::max(nint(big) - 1, 1);
      // Holds the block to 101 cells per axis, so that extra stays within 101^3 - 1 = 1030300
      // translations.
      if (n[l] > 100) {
        set_error(Geometry_Error, Geometry_Error_Text, " => Change_Setting_SG: the transformation matrix is too large");
        close_debug();
        return;
      }
    }
    for (int i = 0; i <= n[0]; ++i)
      for (int j = 0; j <= n[1]; ++j)
        for (int k = 0; k <= n[2]; ++k)
          if (i != 0 || j != 0 || k != 0)
            extra.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
  }

  int maxmult = 0;
  for (const atoms::Atom_Orbit_Type& a : ate.Atom) maxmult = std::max(maxmult, a.Mult);
  // With a largest Mult of 4 and a doubled cell this is 16, twice the 8 positions expected. It is
  // also the count at which the search over extra translations stops.
  const int g = int_trunc(2.0f * static_cast<float>(maxmult) * det);
  const int natoms = std::clamp(ate.Num_Atoms, 0, static_cast<int>(ate.Atom.size()));
  // Each atom needs room for all its own positions even when the new cell is
  // smaller (g below Mult): the per-atom capacity is the larger of the two.
  const long long per_atom = std::max(g, maxmult);
  const long long h = static_cast<long long>(natoms) * per_atom;
  Point_List_Type pl;
  int status = 1;
  // status starts at 1, so a total of zero or one above kMax_Atom_List ends in the same error as a
  // failed allocation.
  if (h >= 1 && h <= atoms::kMax_Atom_List) Allocate_Point_List(static_cast<int>(h), pl, status);
  if (status != 0) {
    set_error(Geometry_Error, Geometry_Error_Text, " Error allocating PL for ", textio::fmt_i(g, 8), " values");
    close_debug();
    return;
  }
  struct WorkAtom {
    textio::FixedText<20> Lab;
    Vec3<float> X{};
  };
  std::vector<WorkAtom> work;
  const auto debug_line = [&](int cnt, std::string_view base, const Vec3<float>& xold, const Vec3<float>& xnew) {
    if (dbg < 1) return;
    std::string s = textio::fmt_i(cnt, 4) + "  Atom: " + detail::first_chars(base, 12) + " at (";
    detail::put_f3(s, xold, 8, 4);
    s += ") trasform to (";
    detail::put_f3(s, xnew, 8, 4);
    s += ")";
    textio::write_record(dbg, s);
  };
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  const int cap = Point_List_Capacity(pl);
  for (int n = 0; n < natoms; ++n) {
    const atoms::Atom_Orbit_Type& at = ate.Atom[static_cast<std::size_t>(n)];
    // A label such as Fe1_3 is cut to Fe1, the stem of the new labels.
    std::string_view first = at.Lab.empty() ? std::string_view() : at.Lab[0].view();
    const std::size_t us = first.find('_');
    if (us != std::string_view::npos) first = first.substr(0, us);
    const std::string base = detail::first_chars(first, 12);
    pl.Nam[static_cast<std::size_t>(n)] = base;
    std::fill(pl.X.begin(), pl.X.end(), Vec3<float>{});
    std::fill(pl.P.begin(), pl.P.end(), 0);
    const int mult = std::clamp(at.Mult, 0, static_cast<int>(at.X.size()));
    int cnt = 0;
    // The atom's own positions go in without a repeat check. Those that coincide in a smaller cell
    // get one number from Set_Point_Orbits and so add no atom.
    for (int m = 0; m < mult && cnt < cap; ++m) {
      const Vec3<float>& xm = at.X[static_cast<std::size_t>(m)];
      const Vec3<float> p = mat_vec(Minv, {xm[0] - orig[0], xm[1] - orig[1], xm[2] - orig[2]});
      ++cnt;
      debug_line(cnt, base, xm, p);
      pl.X[static_cast<std::size_t>(cnt - 1)] = reduce(p);
    }
    if (det > 1.0f && !extra.empty() && cnt < g) {
      bool stop = false;
      for (int m = 0; m < mult && !stop; ++m) {
        const Vec3<float>& xm = at.X[static_cast<std::size_t>(m)];
        for (const Vec3<float>& t : extra) {
          const Vec3<float> y =
              reduce(mat_vec(Minv, {xm[0] + t[0] - orig[0], xm[1] + t[1] - orig[1], xm[2] + t[2] - orig[2]}));
          bool near = false;
          for (int q = 0; q < cnt && !near; ++q) {
            const Vec3<float>& e = pl.X[static_cast<std::size_t>(q)];
            // The three differences are summed: 0.0005 on each axis gives 0.0015 and counts as a
            // repeat, while 0.001 on each gives 0.003 and does not.
            near = std::fabs(y[0] - e[0]) + std::fabs(y[1] - e[1]) + std::fabs(y[2] - e[2]) < 0.002f;
          }
          if (near) continue;
          ++cnt;
          pl.X[static_cast<std::size_t>(cnt - 1)] = y;
          debug_line(cnt, base, xm, y);
          if (cnt >= g || cnt >= cap) {
            stop = true;
            break;
          }
        }
      }
    }
    pl.Np = cnt;
    if (cnt < 1) continue;
    // The first position stands for orbit 1 and keeps the plain label.
    work.push_back(WorkAtom{textio::FixedText<20>(base), pl.X[0]});
    Set_Point_Orbits(spgn, pl);
    int current = 1;
    int letter = 0;
    const std::string stem(textio::trim_right(base));
    for (int k = 1; k < cnt; ++k) {
      // Since orbits are numbered by first appearance, a number above current marks the first
      // point of a new one. For P = 1, 1, 2, 1, 3 and stem Fe1, the third point becomes Fe1a and
      // the fifth Fe1b.
      if (pl.P[static_cast<std::size_t>(k)] > current) {
        work.push_back(
            WorkAtom{textio::FixedText<20>(stem + std::string(1, kLetters[static_cast<std::size_t>(letter)])),
                     pl.X[static_cast<std::size_t>(k)]});
        letter = (letter + 1) % 26;
        ++current;
      }
    }
  }
  const int nout = static_cast<int>(work.size());
  int astat = 0;
  atoms::Allocate_Atom_List(nout, an_list, &astat);
  if (astat != 0) {
    if (dbg >= 1) textio::write_record(dbg, "  Error on Allocate_Atom_List for " + textio::fmt_i(nout, 4) + " atoms");
    an_list.Atom = {};
    an_list.Num_Atoms = 0;
    close_debug();
    return;
  }
  std::array<Vec3<float>, 192> orbit{};  // a general position has at most 192 images
  for (int i = 0; i < nout; ++i) {
    atoms::Atom_Type& a = an_list.Atom[static_cast<std::size_t>(i)];
    a.X = work[static_cast<std::size_t>(i)].X;
    a.Lab = work[static_cast<std::size_t>(i)].Lab;
    int mult = 0;
    {
      // At the site tolerance, as the site multiplicities: a position given
      // to four decimals (0.3333 for 1/3) meets its images only to some 1e-4.
      const maths::Tolerance_Scope site_tolerance(symmetry::kSiteTolerance);
      symmetry::Orbit_Of_Point(a.X, spgn, mult, orbit);
    }
    a.Mult = mult;
    // The occupancy is the site fraction alone: 4 images in a group of multiplicity 8 give 0.5,
    // and a general position gives 1.
    a.Occ = spgn.Multiplicity > 0 ? static_cast<float>(a.Mult) / static_cast<float>(spgn.Multiplicity) : 0.0f;
  }
  close_debug();
}

}  // namespace tavelox::geometry
