// Distance listings of the geometry module: all atoms of a cell in P1 with
// lattice and centring translations (stored in the atoms-in-cell record, with
// distinct distances and the neighbour-count matrix), and an asymmetric unit
// under its reduced operators. Errors: Geometry_Error.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "crystal/geometry_internal.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_numtext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::geometry {

namespace {

using detail::put_f;
using detail::put_f3;
using detail::put_i;
using detail::put_line;

void atom_header(int unit, float dmax, std::string_view name, const Vec3<float>& x, std::string_view columns) {
  detail::distance_block_heading(unit, dmax, name, x, columns);
}

// The common end of a pair line of the P1 and symmetry listings: the names,
// the distance, the translation and, from column `at` on, the image.
void pair_line_tail(std::string& s, const std::string& name1, const std::string& name2, float d, const Vec3<float>& T,
                    const Vec3<float>& p, std::size_t at) {
  s += "   (" + name1 + ")-(" + name2 + "):";
  put_f(s, d, 10, 4);
  std::string tt(40, ' ');
  strings::Fraction_Vector_Text(T, tt);
  s += "  " + tt;
  std::string xs;
  put_f3(xs, p, 8, 4);
  // Everything from `at` on is replaced, including the tail of the translation text. The symmetry
  // listing passes 65 and the P1 listing 61, as the former prints one more four-character index at
  // the start of the line.
  detail::overwrite_at(s, at, xs);
}

// Candidate images y + T (T a lattice translation plus a centring vector) of
// one source position around xo, in the loop order t1, t2, t3, centring; f is
// called for every accepted one and returns false to stop the search.
template <typename F>
bool search_images(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, float dmax, const Vec3<float>& xo,
                   const Vec3<float>& y, std::vector<Vec3<float>>& taken, int& ntaken, F&& f) {
  // At least one pass is made even without stored centring vectors; the loop then adds a zero
  // vector.
  const int ncent =
      spg.Centring_Vectors.empty() ? 1 : std::clamp(spg.Num_Centring, 1, static_cast<int>(spg.Centring_Vectors.size()));
  std::array<int, 3> lo{}, hi{};
  // Multiplying by the reciprocal length turns the distance limit into a fraction of the axis,
  // which bounds the translations worth trying.
  for (int l = 0; l < 3; ++l)
    detail::narrowed_range(xo[l], y[l], static_cast<double>(dmax) * cell.Recip_Lengths[l], lo[l], hi[l]);
  for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
    for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
      for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
        for (int L = 0; L < ncent; ++L) {
          const Vec3<float> c =
              spg.Centring_Vectors.empty() ? Vec3<float>{} : spg.Centring_Vectors[static_cast<std::size_t>(L)];
          const Vec3<float> T = {c[0] + static_cast<float>(t1), c[1] + static_cast<float>(t2),
                                 c[2] + static_cast<float>(t3)};
          const Vec3<float> p = {y[0] + T[0], y[1] + T[1], y[2] + T[2]};
          bool skip = false;
          // Dividing by the reciprocal length multiplies by the plane spacing. The result never
          // exceeds the true distance, so no image within dmax is lost.
          for (int l = 0; l < 3 && !skip; ++l) skip = std::fabs(p[l] - xo[l]) / cell.Recip_Lengths[l] > dmax;
          if (skip) continue;
          // Skips an image already accepted from this source atom, or one that falls on the
          // central position the callers put in slot 0. The tolerance is on summed fractional
          // differences.
          for (int e = 0; e < ntaken && !skip; ++e) {
            const Vec3<float>& q = taken[static_cast<std::size_t>(e)];
            skip = std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) <= 0.001f;
          }
          if (skip) continue;
          const float d = Distance_Fractional(xo, p, cell);
          if (d > dmax || d < 0.001f) continue;
          // Grows the caller's vector in place, from 64 to 136 at the first step, so the larger
          // size is kept for later atoms.
          if (static_cast<std::size_t>(ntaken) >= taken.size()) taken.resize(taken.size() * 2 + 8);
          taken[static_cast<std::size_t>(ntaken++)] = p;
          // The image is recorded before f sees it. A false result leaves all four loops at once
          // and is passed on to the caller.
          if (!f(p, T, d)) return false;
        }
      }
    }
  }
  return true;
}

bool ranges(const cell::Cell_Type& cell, float dmax, float add, std::array<int, 3>& m, std::string_view who) {
  // The cell is checked first because the loop below divides by its lengths. The margin `add` is
  // in whole cells: dmax = 4 on an axis of 5 with add = 3 gives nint(3.8) = 4. This decides
  // whether the limit is acceptable; search_images works out its own bounds for each image.
  if (!detail::usable_cell(cell)) {
    set_error(Geometry_Error, Geometry_Error_Text, " => ", who, ": the cell is not usable");
    return false;
  }
  for (int l = 0; l < 3; ++l) {
    m[l] = nint(dmax / cell.Cell_Lengths[l] + add);
    if (m[l] > detail::kMaxTranslationRange || detail::search_too_wide(cell, dmax)) {
      set_error(Geometry_Error, Geometry_Error_Text, " => ", who, ": the distance limit is too large for the cell");
      return false;
    }
  }
  return true;
}

}  // namespace

// Takes the atoms of the record as the complete cell content and applies only lattice and centring
// translations, no symmetry operators. For each atom the neighbours go into its row of ac, while
// distances not met before are added to one list for the whole cell. The arrays of ac must already
// have their sizes, since nothing here enlarges them.
void P1_dist(float dmax, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
             atoms::Atoms_In_Cell_Type& ac, std::optional<int> unit) {
  Clear_Error_Geometry();
  const bool print = unit.has_value() && *unit >= 1;
  const int lun = print ? *unit : 0;
  const float q = dmax / 1.1f;
  // A ceiling on neighbours per atom that grows with the cube of dmax. For dmax = 3.3, q is about
  // 3, the rounded term is 20 and the limit is 60.
  const long long limit = 3LL * nint(0.74048f * q * q * q);
  std::array<int, 3> m{};
  if (!ranges(cell, dmax, 3.0f, m, "P1_dist")) return;
  // The smallest of the atom count and the row counts of the arrays, so one index i is valid in
  // all of them.
  const int n = static_cast<int>(
      std::min({static_cast<std::size_t>(std::max(ac.Num_Atoms, 0)), ac.XYZ.size(), ac.Lab.size(), ac.Neighb.size(),
                ac.Neighb_Atom.rows(), ac.Neighb_Dist.rows(), ac.Neighb_Trans.rows()}));
  const int cap = static_cast<int>(std::min({ac.Neighb_Atom.cols(), ac.Neighb_Dist.cols(), ac.Neighb_Trans.cols()}));
  const int dist_cap = static_cast<int>(std::min(ac.Dist_List.size(), ac.Dist_Label.size()));
  int num_dist = 0;
  std::vector<Vec3<float>> taken(64);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const Vec3<float> xo = ac.XYZ[ui];
    const std::string name1 = detail::first_chars(ac.Lab[ui].view(), 6);
    if (print)
      atom_header(lun, dmax, name1, xo,
                  " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    int count = 0;
    bool failed = false;
    for (int k = 0; k < n && !failed; ++k) {
      const std::string name2 = detail::first_chars(ac.Lab[static_cast<std::size_t>(k)].view(), 6);
      // Reset for each source atom, so two atoms on the same coordinates are both reported as
      // neighbours. Slot 0 excludes the central position itself.
      int ntaken = 1;
      taken[0] = xo;
      search_images(cell, spg, dmax, xo, ac.XYZ[static_cast<std::size_t>(k)], taken, ntaken,
                    [&](const Vec3<float>& p, const Vec3<float>& T, float d) {
                      if (print) {
                        std::string s = " ";
                        put_i(s, i + 1, 4);
                        put_i(s, k + 1, 4);
                        pair_line_tail(s, name1, name2, d, T, p, 61);
                        put_line(lun, s);
                      }
                      ++count;
                      // This ceiling depends on dmax alone, while the next test is on the columns
                      // the record has. Both must precede the writes below, and reaching either
                      // number exactly is still accepted.
                      if (count > limit) {
                        set_error(Geometry_Error, Geometry_Error_Text, "Too many connected atoms! in sub. P1_dist");
                        failed = true;
                        return false;
                      }
                      if (count > cap) {
                        set_error(Geometry_Error, Geometry_Error_Text, " => P1_dist: more neighbours of atom ", i + 1,
                                  " than the atoms-in-cell record holds (", cap, ")");
                        failed = true;
                        return false;
                      }
                      const auto uc = static_cast<std::size_t>(count - 1);
                      ac.Neighb_Atom(ui, uc) = k;
                      ac.Neighb_Dist(ui, uc) = d;
                      ac.Neighb_Trans(ui, uc) = T;
                      // A distance counts as known when it lies within 0.001 of a listed one and
                      // joins the same pair of names. With 2.5000 listed, 2.5006 for that pair is
                      // not added but 2.5020 is. The first value found stays as the
                      // representative.
                      for (int e = 0; e < num_dist; ++e) {
                        const auto ue = static_cast<std::size_t>(e);
                        if (std::fabs(d - ac.Dist_List[ue]) <= 0.001f &&
                            atoms::Same_Bond_Pair(name1, name2, ac.Dist_Label[ue].view()))
                          return true;
                      }
                      // Reached only by a new distance, so a list that is exactly full causes no
                      // error until another distinct one turns up.
                      if (num_dist >= dist_cap) {
                        set_error(Geometry_Error, Geometry_Error_Text,
                                  " => P1_dist: more distinct distances than the atoms-in-cell record holds");
                        failed = true;
                        return false;
                      }
                      ac.Dist_List[static_cast<std::size_t>(num_dist)] = d;
                      ac.Dist_Label[static_cast<std::size_t>(num_dist)] = atoms::Bond_Pair_Label(name1, name2).view();
                      ++num_dist;
                      return true;
                    });
    }
    // The lambda can only end the search of one source atom, so the flag carries the failure out
    // here. Num_Dist and this atom's Neighb entry are not updated in that case, although some of
    // the row may have been written.
    if (failed) return;
    ac.Neighb[ui] = count;
  }
  ac.Num_Dist = num_dist;
  if (!print || n < 1) return;
  // The neighbour-count matrix, one row at a time from the stored neighbours
  // (a full n x n matrix would not fit for large cells).
  detail::blank_lines(lun, 2);
  put_line(lun, " -------------------");
  put_line(lun, " Neighbouring matrix");
  put_line(lun, " -------------------");
  put_line(lun, "");
  std::string s = "     ";
  // Five blanks and then three characters per atom match the rows below, which begin with a
  // three-character index and two blanks.
  for (int k = 1; k <= n; ++k) put_i(s, k, 3);
  put_line(lun, s);
  put_line(lun, "");
  std::vector<int> row(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::fill(row.begin(), row.end(), 0);
    const auto ui = static_cast<std::size_t>(i);
    for (int c = 0; c < ac.Neighb[ui]; ++c) {
      const int k = ac.Neighb_Atom(ui, static_cast<std::size_t>(c));
      // Counts images, not atoms, so an entry can exceed 1 and the diagonal can be non-zero. One
      // atom in a cubic cell of edge 4, with dmax = 4.1 and no centring, has six images of itself,
      // and its diagonal entry is 6.
      if (k >= 0 && k < n) ++row[static_cast<std::size_t>(k)];
    }
    s.clear();
    put_i(s, i + 1, 3);
    s += "  ";
    for (const int v : row) put_i(s, v, 3);
    put_line(lun, s);
  }
  put_line(lun, "");
}

void List_Distances(int unit, float dmax, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                    const atoms::Atom_List_Type& atoms) {
  // Prints the neighbours of each listed atom, applying the group's operators as well as the
  // translations, and stores nothing in the coordination table or elsewhere. A refused cell or
  // limit returns before anything is written.
  std::array<int, 3> m{};
  if (!ranges(cell, dmax, 1.0f, m, "List_Distances")) return;
  const int r = std::max(spg.Num_Reduced_Ops, 0);
  // Includes the inversion products when they follow the reduced operators, the same condition
  // that prints their table below.
  const int nops = detail::listing_ops(spg);
  if (detail::inversion_products_follow(spg)) {
    put_line(unit, " => Symmetry operators combined with inversion centre:");
    detail::write_inversion_operators(unit, spg, r);
  }
  const int natoms = std::clamp(atoms.Num_Atoms, 0, static_cast<int>(atoms.Atom.size()));
  std::vector<Vec3<float>> taken(64);
  for (int i = 0; i < natoms; ++i) {
    const atoms::Atom_Type& ai = atoms.Atom[static_cast<std::size_t>(i)];
    const std::string name1 = detail::first_chars(ai.Lab.view(), 5);
    atom_header(unit, dmax, name1, ai.X,
                " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    for (int j = 0; j < natoms; ++j) {
      const atoms::Atom_Type& aj = atoms.Atom[static_cast<std::size_t>(j)];
      const std::string name2 = detail::first_chars(aj.Lab.view(), 5);
      // Set once per atom pair and not per operator: ntaken carries on through the operator loop,
      // so a point reached by several operators is printed once, under the first.
      int ntaken = 1;
      taken[0] = ai.X;
      for (int k = 0; k < nops; ++k) {
        const Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(k)], aj.X);
        search_images(cell, spg, dmax, ai.X, y, taken, ntaken,
                      [&](const Vec3<float>& p, const Vec3<float>& T, float d) {
                        std::string s = " ";
                        put_i(s, i + 1, 4);
                        put_i(s, j + 1, 4);
                        put_i(s, k + 1, 4);
                        pair_line_tail(s, name1, name2, d, T, p, 65);
                        put_line(unit, s);
                        // Nothing is stored here, so there is no capacity to exceed and the search
                        // always runs to its end.
                        return true;
                      });
      }
    }
  }
}

}  // namespace tavelox::geometry
