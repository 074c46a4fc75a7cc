// The coordination table and the searches that fill it: allocation, the
// distance-angle listing over the reduced operators and centring vectors, the
// distance with its standard deviation, the cut-off searches of the optimiser,
// and point-list storage. Candidate images pass a per-axis test against the
// lattice-plane spacings first. Errors: Geometry_Error.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "crystal/geometry_internal.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/strings_numtext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::geometry {

namespace {

using detail::put_f;
using detail::put_f3;
using detail::put_i;
using detail::put_line;

// Working storage of the searches, kept between calls so that the optimiser's
// repeated searches allocate nothing once it has grown.
struct SearchStorage {
  // Slot 0 holds the central atom's own position and accepted images follow from slot 1, so the
  // buffer needs one element more than the neighbour limit.
  std::vector<Vec3<float>> taken;      // images accepted for the current atom pair
  // Runs parallel to the table columns of the central atom being listed: element n is the position
  // whose distance sits in column n. The angle loop depends on that match, and the next central
  // atom overwrites it.
  std::vector<Vec3<float>> positions;  // neighbour positions of the current atom
  // Atoms that were neighbours of the moved atom before its row was rebuilt; new_flag marks those
  // that are neighbours afterwards. Both are indexed by atom, not by neighbour.
  std::vector<char> old_flag;
  std::vector<char> new_flag;
};
// Each thread has its own buffers, so searches in different threads do not overwrite each other's
// scratch data. No search relies on contents left by an earlier one.
thread_local SearchStorage storage;

// Grows but never shrinks, so v.size() may exceed what the current search needs: loops must use
// their own counts. Growing can move the elements, so a pointer from data() has to be taken after
// this call.
template <typename T>
void ensure(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// Multiplies the fractional difference by m and takes the length of the result, so the distance is
// in the units of m. With m diagonal (10, 10, 10) and a difference of (0.1, 0, 0) it returns 1.0.
float cart_distance(const Mat3<float>& m, const Vec3<float>& a, const Vec3<float>& b) noexcept {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float c = m[i][0] * d0 + m[i][1] * d1 + m[i][2] * d2;
    s += c * c;
  }
  return std::sqrt(s);
}

// Compares fractional coordinates, not lengths: the three absolute differences together may reach
// 0.001, which along a 10-unit axis is 0.01 units. Nothing is reduced modulo the lattice, so x = 0
// and x = 1 count as different images, as a distance search requires.
bool repeated(const Vec3<float>* taken, int n, const Vec3<float>& p) noexcept {
  for (int e = 0; e < n; ++e) {
    const Vec3<float>& q = taken[e];
    if (std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) <= 0.001f) return true;
  }
  return false;
}

// Bounds the stated count by the array, so a negative or excessive Num_Atoms cannot drive an index
// out of range.
int atom_count(const atoms::Atom_List_Type& atoms) noexcept {
  return std::clamp(atoms.Num_Atoms, 0, static_cast<int>(atoms.Atom.size()));
}

std::string label5(const atoms::Atom_Type& a) { return detail::first_chars(a.Lab.view(), 5); }

}  // namespace

// ---------------------------------------------------------------------------
// Table storage
// ---------------------------------------------------------------------------

void Free_Coordination_Info() noexcept { Coordination_Info = Coordination_Info_Type{}; }

// Discards the old table first, so on failure the caller has an empty table and capacity 0. The
// number of columns per atom is the larger of atoms times m and the cube of dmax / 0.4. For 10
// atoms, m = 8 and dmax = 2 these are 80 and 125, so each atom gets 125 columns.
void Allocate_Coordination_Info(int n, int m, float dmax, int& capacity) {
  Free_Coordination_Info();
  capacity = 0;
  const long long na = std::max(n, 0);
  const long long nm = na * std::max(m, 0);
  const float q = dmax / 0.4f;
  // A zero, negative or NaN limit fails the comparison and contributes 0, leaving the
  // atoms-times-m figure to decide the width.
  const long long cube = (q > 0.0f) ? int_trunc(q * q * q) : 0;
  const long long cap = std::max(nm, cube);
  // Limits both the row width and the whole table. Dividing the maximum by na tests na * cap
  // without forming a product that might overflow, and the na > 0 test keeps an empty list from
  // dividing by zero.
  if (cap > kMax_Coordination_Entries || (na > 0 && cap > kMax_Coordination_Entries / na)) {
    set_error(Geometry_Error, Geometry_Error_Text,
              " => Allocate_Coordination_Info: the table asked for is too large (atoms x neighbours)");
    return;
  }
  try {
    Coordination_Info_Type& t = Coordination_Info;
    const auto rows = static_cast<std::size_t>(na);
    const auto cols = static_cast<std::size_t>(cap);
    t.Neighbour_Count.assign(rows, 0);
    t.Neighbour_Atom.assign(rows, cols, 0);
    t.Neighbour_Operator.assign(rows, cols, 0);
    t.Neighbour_Distance.assign(rows, cols, 0.0f);
    t.Neighbour_Distance_Std.assign(rows, cols, 0.0f);
    t.Neighbour_Translation.assign(rows, cols, Vec3<float>{});
    t.Atom_Count = static_cast<int>(na);
    t.Max_Neighbours = static_cast<int>(cap);
  } catch (const std::bad_alloc&) {
    // Some arrays may already have their new size when a later one fails; dropping them all keeps
    // the arrays and the two size fields in agreement.
    Free_Coordination_Info();
    set_error(Geometry_Error, Geometry_Error_Text,
              " => Allocate_Coordination_Info: storage for the table cannot be obtained");
    return;
  }
  capacity = static_cast<int>(cap);
}

// ---------------------------------------------------------------------------
// Distance with standard deviation
// ---------------------------------------------------------------------------

void Distance_With_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs, const Vec3<float>& x0,
                       const Vec3<float>& x1, const Vec3<float>& s0, const Vec3<float>& s1, float& d,
                       float& sd) noexcept {
  // Propagates the deviations through d = |m dx|. Each derivative of d is some scalar product with
  // w, divided by d; the loops add up the squares without that divisor, and the last line divides
  // the root by d once. The contributions are summed as independent, with no covariance terms.
  const Mat3<float>& m = cell.Cr_Orth_cel;
  const Vec3<float> dx = {x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
  Vec3<float> w{};
  for (int i = 0; i < 3; ++i) w[i] = m[i][0] * dx[0] + m[i][1] * dx[1] + m[i][2] * dx[2];
  d = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  Vec3<float> u{};
  // u is the transpose of m applied to w, that is d times the gradient of d with respect to x1.
  // For x0 the gradient only changes sign, which squaring removes, so u serves both points. With m
  // diagonal (10, 10, 10), dx = (0.1, 0, 0) and s1 = (0.001, 0, 0), u[0] is 10, the sum is 0.01
  // squared and, with no other deviations, sd is 0.01.
  for (int j = 0; j < 3; ++j) u[j] = m[0][j] * w[0] + m[1][j] * w[1] + m[2][j] * w[2];
  float sum = 0.0f;
  for (int l = 0; l < 3; ++l) {
    const float a = u[l] * s1[l];
    const float b = u[l] * s0[l];
    sum += a * a + b * b;
  }
  for (int p = 0; p < 6; ++p) {
    // Der[p] acts as the derivative of the orthogonalising matrix with respect to cell parameter
    // p: the three lengths first, then the three angles. g is then d times the derivative of d for
    // that parameter.
    const Mat3<float>& dp = derivs.Der[static_cast<std::size_t>(p)];
    float g = 0.0f;
    for (int i = 0; i < 3; ++i) g += w[i] * (dp[i][0] * dx[0] + dp[i][1] * dx[1] + dp[i][2] * dx[2]);
    // Angle deviations are converted from degrees to radians before they multiply the derivatives;
    // length deviations are used as stored.
    const float sigma = p < 3
                            ? cell.Cell_Lengths_Std[p]
                            : static_cast<float>(static_cast<double>(cell.Cell_Angles_Std[p - 3]) * maths::kRadPerDeg);
    const float t = g * sigma;
    sum += t * t;
  }
  // Two points on one site have no direction: the deviation is undefined and
  // reported as 0 (callers discard such pairs before using it).
  sd = d > 0.0f ? std::sqrt(sum) / d : 0.0f;
}

// ---------------------------------------------------------------------------
// Distance-angle listing over the reduced operators
// ---------------------------------------------------------------------------

void List_Distances_Angles(float dmax, float dangl, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                           const atoms::Atom_List_Type& atoms, std::optional<int> unit) {
  Clear_Error_Geometry();
  const bool print = unit.has_value() && *unit >= 1;
  const int lun = print ? *unit : 0;
  const int natoms = atom_count(atoms);
  // This has to come before anything divides by the lengths or reciprocal lengths. Returning here
  // leaves the table of an earlier call in place, because it has not been freed yet.
  if (!detail::usable_cell(cell)) {
    set_error(Geometry_Error, Geometry_Error_Text, " => List_Distances_Angles: the cell is not usable");
    return;
  }
  int capacity = 0;
  // capacity comes back as the number of columns per atom, and it bounds both the table writes and
  // the scratch buffers below.
  Allocate_Coordination_Info(natoms, spg.Multiplicity, dmax, capacity);
  if (Geometry_Error) return;
  Coordination_Info_Type& ci = Coordination_Info;

  Vec3<float> q{};
  std::array<int, 3> nrange{};
  // Fills q with the lattice-plane spacings used by the per-axis test. If the limit is refused,
  // the table stays allocated with every count at 0.
  if (!detail::listing_ranges(cell, dmax, "List_Distances_Angles", q, nrange)) return;
  const int reduced = std::max(spg.Num_Reduced_Ops, 0);
  // The reduced operators, or twice as many when their inversion products follow them in the list:
  // 4 reduced operators then give 8, bounded by the operator arrays.
  const int nops = detail::listing_ops(spg);
  // At least 1, so the innermost loop still runs when no centring vectors are stored; the lambda
  // below then supplies a zero vector.
  const int ncent = std::clamp(spg.Num_Centring, 1, std::max(1, static_cast<int>(spg.Centring_Vectors.size())));
  const auto centring = [&spg](int L) {
    return spg.Centring_Vectors.empty() ? Vec3<float>{} : spg.Centring_Vectors[static_cast<std::size_t>(L)];
  };
  if (print && detail::inversion_products_follow(spg)) {
    put_line(lun, "");
    put_line(lun, " => Symmetry operators combined with inversion centre:");
    detail::write_inversion_operators(lun, spg, reduced);
  }

  // The extra element is for the central position in slot 0. ensure() must run before the loops,
  // which index the buffers without checking.
  ensure(storage.taken, static_cast<std::size_t>(capacity) + 1);
  ensure(storage.positions, static_cast<std::size_t>(capacity) + 1);
  const std::string r58 = "   " + std::string(55, '-');
  const Mat3<float>& cm = cell.Cr_Orth_cel;

  for (int i = 0; i < natoms; ++i) {
    const atoms::Atom_Type& ai = atoms.Atom[static_cast<std::size_t>(i)];
    const Vec3<float> xo = ai.X;
    const std::string li = label5(ai);
    if (print) detail::distance_block_heading(lun, dmax, li, xo);
    ci.Neighbour_Count[static_cast<std::size_t>(i)] = 0;
    int c = 0;
    for (int k = 0; k < natoms; ++k) {
      const atoms::Atom_Type& ak = atoms.Atom[static_cast<std::size_t>(k)];
      // The list restarts for each source atom, so duplicates are removed among the images of one
      // atom only: two different atoms sharing a site are both listed. Starting with xo removes
      // the central atom's own zero-distance image.
      int ntaken = 1;
      storage.taken[0] = xo;
      for (int j = 0; j < nops; ++j) {
        const Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(j)], ak.X);
        std::array<int, 3> lo{}, hi{};
        // dmax / q[l] is the limit expressed as a fraction of the axis. For xo = 0.1, y = 0.9 and
        // a fraction of 0.4 the range is -3 to 0. Without centring only -1 passes the per-axis
        // test; the surplus leaves room for a centring component.
        for (int l = 0; l < 3; ++l) detail::narrowed_range(xo[l], y[l], static_cast<double>(dmax) / q[l], lo[l], hi[l]);
        for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
          for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
            for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
              for (int L = 0; L < ncent; ++L) {
                const Vec3<float> v = centring(L);
                const Vec3<float> t = {v[0] + static_cast<float>(t1), v[1] + static_cast<float>(t2),
                                       v[2] + static_cast<float>(t3)};
                const Vec3<float> x = {y[0] + t[0], y[1] + t[1], y[2] + t[2]};
                // The coordinate difference times the plane spacing can never exceed the true
                // distance, so this discards distant images without losing a neighbour and before
                // the costlier steps below.
                if (std::fabs(x[0] - xo[0]) * q[0] > dmax || std::fabs(x[1] - xo[1]) * q[1] > dmax ||
                    std::fabs(x[2] - xo[2]) * q[2] > dmax)
                  continue;
                // An atom on a special position is mapped to the same point by several operators.
                // The first one in loop order is recorded and the others are dropped.
                if (repeated(storage.taken.data(), ntaken, x)) continue;
                const float d = cart_distance(cm, x, xo);
                // Written as a negated range so that a NaN distance is rejected too.
                if (!(d >= 0.001f && d <= dmax)) continue;
                ++c;
                // On overflow the routine stops at once. Rows of earlier atoms are complete, while
                // this atom's count is still the 0 set before its search.
                if (c > capacity) {
                  set_error(Geometry_Error, Geometry_Error_Text, " => Too many distances around atom: ", li);
                  return;
                }
                storage.taken[static_cast<std::size_t>(ntaken++)] = x;
                const auto ui = static_cast<std::size_t>(i);
                const auto un = static_cast<std::size_t>(c - 1);
                storage.positions[un] = x;
                // Atom and operator indices are stored from 0, whereas the printed listing adds 1
                // to each.
                ci.Neighbour_Distance(ui, un) = d;
                ci.Neighbour_Atom(ui, un) = k;
                ci.Neighbour_Operator(ui, un) = j;
                // This translation includes the centring vector, so it can be fractional;
                // CutoffSearch::rebuild stores whole lattice translations only.
                ci.Neighbour_Translation(ui, un) = t;
                if (print) {
                  std::string s = " ";
                  put_i(s, i + 1, 4);
                  put_i(s, k + 1, 4);
                  put_i(s, j + 1, 4);
                  s += "  (" + li + ")-(" + label5(ak) + "):";
                  put_f(s, d, 9, 4);
                  s += "   ";
                  put_f3(s, x, 8, 4);
                  std::string tt(40, ' ');
                  strings::Fraction_Vector_Text(t, tt);
                  s += "  " + tt;
                  // overwrite_at cuts the line at position 84 before appending, so the symbol
                  // replaces the tail of the translation field. Padding must come afterwards, or
                  // the cut would remove it.
                  detail::overwrite_at(s, 84, spg.Op_Symbols[static_cast<std::size_t>(j)].trimmed());
                  detail::pad_to(s, 109);
                  put_line(lun, s);
                }
              }
            }
          }
        }
      }
    }
    ci.Neighbour_Count[static_cast<std::size_t>(i)] = c;

    // Angles use the distances just stored, so a dangl above dmax brings in no further neighbours,
    // and one of 0.001 or less switches this part off.
    if (dangl > 0.001f) {
      if (print) {
        detail::blank_lines(lun, 2);
        put_line(lun, r58);
        std::string s = "   -  Angles around atom: " + li;
        put_f3(s, xo, 8, 4);
        put_line(lun, s);
        put_line(lun, r58);
        put_line(lun, "");
      }
      const auto ui = static_cast<std::size_t>(i);
      for (int a = 0; a < c; ++a) {
        const float da = ci.Neighbour_Distance(ui, static_cast<std::size_t>(a));
        if (da < 0.001f || da > dangl) continue;
        // Starting at a + 1 takes each pair of neighbours once.
        for (int b = a + 1; b < c; ++b) {
          const float db = ci.Neighbour_Distance(ui, static_cast<std::size_t>(b));
          if (db < 0.001f || db > dangl) continue;
          const Vec3<float>& xa = storage.positions[static_cast<std::size_t>(a)];
          const Vec3<float>& xb = storage.positions[static_cast<std::size_t>(b)];
          const float dab = cart_distance(cm, xb, xa);
          // Two neighbours on one site: no triangle (the angle formula divides by dab).
          if (dab < 0.0001f) continue;
          // The cosine rule written with ratios of the sides. For da = 3, db = 4 and dab = 5 the
          // bracket is 0.75 + 1.3333 - 2.0833 = 0, giving 90 degrees at the central atom. The next
          // line gives 36.87 degrees at neighbour b, and the remainder to 180, 53.13, belongs to
          // neighbour a.
          const float ti = maths::ArcCos_Deg_sp((da / db + db / da - dab * dab / da / db) / 2.0f);
          const float tb = maths::ArcCos_Deg_sp((dab / db + db / dab - da * da / dab / db) / 2.0f);
          const float ta = 180.0f - ti - tb;
          // Angles are printed but not stored, so a call without a unit only fills the distance
          // table.
          if (!print) continue;
          const std::string la =
              label5(atoms.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(ui, static_cast<std::size_t>(a)))]);
          const std::string lb =
              label5(atoms.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(ui, static_cast<std::size_t>(b)))]);
          put_line(lun, "");
          // In this heading atom 2 is the central one and atoms 1 and 3 are the neighbours a and
          // b, so d13 is the distance between the neighbours.
          std::string s = "     Atm-1   Atm-2   Atm-3            d12 =";
          put_f(s, da, 8, 4);
          s += "  d23 =";
          put_f(s, db, 8, 4);
          s += "   d13 =";
          put_f(s, dab, 8, 4);
          put_line(lun, s);
          s = "    (" + la + ")-(" + li + ")-(" + lb + "):";
          put_f(s, ti, 8, 3);
          put_line(lun, s);
          s = "    (" + li + ")-(" + lb + ")-(" + la + "):";
          put_f(s, tb, 8, 3);
          put_line(lun, s);
          s = "    (" + li + ")-(" + la + ")-(" + lb + "):";
          put_f(s, ta, 8, 3);
          put_line(lun, s);
          s = "         (" + la + ") :";
          put_f3(s, xa, 8, 4);
          s += "  (" + lb + ") :";
          put_f3(s, xb, 8, 4);
          put_line(lun, s);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cut-off searches
// ---------------------------------------------------------------------------

namespace {

// State of one cut-off search, shared by the full and the single-atom update. It holds references,
// so the cell, group and atom list must outlive it. rebuild() may be called only after prepare()
// has returned true, since that sets the counts and spacings and grows the scratch buffer.
struct CutoffSearch {
  const cell::Cell_Type& cell;
  const symmetry::SpaceGroup_Type& spg;
  const atoms::Atom_List_Type& atoms;
  int natoms = 0;
  int nops = 0;
  // Already cut to the table's column count by prepare(), so rebuild() can compare against this
  // alone before writing.
  int max_coor = 0;
  float d_max = 0.0f;
  // Lattice-plane spacings, the reciprocals of the reciprocal lengths, for the per-axis test.
  Vec3<float> s{};
  std::array<int, 3> m{};

  // Rebuilds atom i's list; translations stored only when asked for.
  void rebuild(int i, bool store_translations) {
    // Replaces one row by scanning source atoms, operators and whole translations. Unlike the
    // listing it adds no centring vectors, taking its operators from the list up to the group's
    // multiplicity. The count is written last, so it covers the entries stored even when the
    // search stops early.
    Coordination_Info_Type& ci = Coordination_Info;
    const auto ui = static_cast<std::size_t>(i);
    const Vec3<float> xi = atoms.Atom[ui].X;
    const Mat3<float>& cm = cell.Cr_Orth_cel;
    // Stays valid for the whole call because nothing below resizes the buffer.
    Vec3<float>* taken = storage.taken.data();
    int count = 0;
    bool full = false;
    for (int j = 0; j < natoms && !full; ++j) {
      int ntaken = 1;
      taken[0] = xi;
      for (int k = 0; k < nops && !full; ++k) {
        const Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(k)],
                                                          atoms.Atom[static_cast<std::size_t>(j)].X);
        std::array<int, 3> lo{}, hi{};
        for (int l = 0; l < 3; ++l)
          detail::narrowed_range(xi[l], y[l], static_cast<double>(d_max) / s[l], lo[l], hi[l]);
        for (int t1 = lo[0]; t1 <= hi[0] && !full; ++t1) {
          const float p0 = y[0] + static_cast<float>(t1);
          // Testing each axis in its own loop lets a failing t1 or t2 skip every translation
          // nested inside it.
          if (std::fabs(p0 - xi[0]) * s[0] > d_max) continue;
          for (int t2 = lo[1]; t2 <= hi[1] && !full; ++t2) {
            const float p1 = y[1] + static_cast<float>(t2);
            if (std::fabs(p1 - xi[1]) * s[1] > d_max) continue;
            for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
              const Vec3<float> p = {p0, p1, y[2] + static_cast<float>(t3)};
              if (std::fabs(p[2] - xi[2]) * s[2] > d_max) continue;
              if (repeated(taken, ntaken, p)) continue;
              const float d = cart_distance(cm, p, xi);
              if (d > d_max || d < 0.001f) continue;
              // Checked only once a further valid neighbour has been found, so a row that is
              // exactly full is no error: with a limit of 12, the thirteenth neighbour triggers
              // it. The break leaves the innermost loop and the full flag ends the others.
              if (count == max_coor) {
                full = true;
                set_error(Geometry_Error, Geometry_Error_Text, " => Neighbour search: more than ", max_coor,
                          " neighbours around atom ", i + 1, "; the first ones are kept");
                break;
              }
              taken[ntaken++] = p;
              const auto un = static_cast<std::size_t>(count);
              ci.Neighbour_Distance(ui, un) = d;
              ci.Neighbour_Atom(ui, un) = j;
              ci.Neighbour_Operator(ui, un) = k;
              // When this is false, Neighbour_Translation keeps its earlier values, which need not
              // belong to the neighbours now in the row.
              if (store_translations)
                ci.Neighbour_Translation(ui, un) = {static_cast<float>(t1), static_cast<float>(t2),
                                                    static_cast<float>(t3)};
              ++count;
            }
          }
        }
      }
    }
    ci.Neighbour_Count[ui] = count;
  }
};

// Checks the table against the list and prepares the search; false when the
// search cannot run (the error state then says why).
bool prepare(CutoffSearch& cs, int max_coor, float d_max, std::string_view who) {
  const Coordination_Info_Type& ci = Coordination_Info;
  cs.natoms = atom_count(cs.atoms);
  // The table may have more rows than the list has atoms, and the surplus rows are left alone.
  // Fewer rows would send rebuild() past the end.
  if (cs.natoms > ci.Atom_Count || static_cast<std::size_t>(ci.Atom_Count) > ci.Neighbour_Count.size()) {
    set_error(Geometry_Error, Geometry_Error_Text, " => ", who,
              ": the coordination table is not allocated for this atom list");
    return false;
  }
  if (!detail::usable_cell(cs.cell)) {
    set_error(Geometry_Error, Geometry_Error_Text, " => ", who, ": the cell is not usable");
    return false;
  }
  // A request beyond the table's width is reduced without an error; one arises only if an atom
  // then has more neighbours than fit.
  cs.max_coor = std::clamp(max_coor, 0, ci.Max_Neighbours);
  cs.d_max = d_max;
  cs.nops = detail::usable_ops(cs.spg, cs.spg.Multiplicity);
  for (int l = 0; l < 3; ++l) {
    cs.s[l] = 1.0f / cs.cell.Recip_Lengths[l];
    const float r = d_max / cs.cell.Cell_Lengths[l];
    cs.m[l] = (r > 0.0f ? int_trunc(r) : 0) + 1;
    // The negated comparison also refuses a NaN ratio. A cut-off of 5000 on an axis of 4 gives
    // 1250, above the limit of 1000, and is rejected.
    if (!(r < static_cast<float>(detail::kMaxTranslationRange)) || detail::search_too_wide(cs.cell, d_max)) {
      set_error(Geometry_Error, Geometry_Error_Text, " => ", who, ": the cut-off is too large for the cell");
      return false;
    }
  }
  ensure(storage.taken, static_cast<std::size_t>(cs.max_coor) + 1);
  return true;
}

}  // namespace

// Refills the row of every atom in a table that must have been allocated beforehand. An empty list
// returns without an error. A full row sets the error state, but the remaining atoms are still
// searched.
void Coordination_Within_Cutoff(int max_coor, float d_max, const cell::Cell_Type& cell,
                                const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms) {
  CutoffSearch cs{cell, spg, atoms};
  if (atom_count(atoms) == 0) return;
  if (!prepare(cs, max_coor, d_max, "Coordination_Within_Cutoff")) return;
  for (int i = 0; i < cs.natoms; ++i) cs.rebuild(i, true);
}

// Updates the table after atom i0 has moved. Its row must still hold the neighbours from before
// the move, because the rows to refresh are those of its old and new neighbours together. If they
// were atoms 1 and 2 and are now 2 and 3, rows 1, 2 and 3 are rebuilt as well as its own.
void Coordination_Of_Atom_Cutoff(int i0, int max_coor, float d_max, const cell::Cell_Type& cell,
                                 const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms) {
  CutoffSearch cs{cell, spg, atoms};
  if (!prepare(cs, max_coor, d_max, "Coordination_Of_Atom_Cutoff")) return;
  if (i0 < 0 || i0 >= cs.natoms) {
    set_error(Geometry_Error, Geometry_Error_Text,
              " => Coordination_Of_Atom_Cutoff: the moved atom is not in the list");
    return;
  }
  Coordination_Info_Type& ci = Coordination_Info;
  const auto n = static_cast<std::size_t>(cs.natoms);
  ensure(storage.old_flag, n);
  ensure(storage.new_flag, n);
  // The buffers can be longer than n and hold flags from an earlier call, so the part in use is
  // cleared each time.
  std::fill_n(storage.old_flag.begin(), n, 0);
  std::fill_n(storage.new_flag.begin(), n, 0);
  const auto u0 = static_cast<std::size_t>(i0);
  // Flags the atoms in the row of i0 as it stands at the time of the call, skipping indices
  // outside the current list.
  const auto mark = [&](std::vector<char>& flags) {
    const int cnt = std::min(ci.Neighbour_Count[u0], ci.Max_Neighbours);
    for (int k = 0; k < cnt; ++k) {
      const int a = ci.Neighbour_Atom(u0, static_cast<std::size_t>(k));
      if (a >= 0 && a < cs.natoms) flags[static_cast<std::size_t>(a)] = 1;
    }
  };
  storage.old_flag[u0] = 1;
  // Must come before the rebuild, which overwrites the old neighbours.
  mark(storage.old_flag);
  cs.rebuild(i0, false);
  // Symmetry images can make an atom its own neighbour. Its flags are cleared here and after the
  // second mark so that its finished row is not built again.
  storage.old_flag[u0] = 0;
  storage.new_flag[u0] = 0;
  mark(storage.new_flag);
  storage.new_flag[u0] = 0;
  for (int c = 0; c < cs.natoms; ++c) {
    const auto uc = static_cast<std::size_t>(c);
    if (storage.old_flag[uc] != 0 || storage.new_flag[uc] != 0) cs.rebuild(c, false);
  }
}

// ---------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------

int Point_List_Capacity(const Point_List_Type& list) noexcept {
  // The smallest of the three arrays, since a point needs an element in each.
  return static_cast<int>(std::min({list.Nam.size(), list.P.size(), list.X.size()}));
}

// Status is 1 for a non-positive n, which leaves the list untouched, 0 on success and -1 when
// memory runs out. Arrays that already have elements keep their size: asking for 20 on a list of
// 10 clears it and leaves 10. Call Free_Point_List first to change the size.
void Allocate_Point_List(int n, Point_List_Type& list, int& status) {
  if (n <= 0) {
    status = 1;
    return;
  }
  status = 0;
  try {
    const auto un = static_cast<std::size_t>(n);
    if (list.Nam.empty()) list.Nam.resize(un);
    if (list.P.empty()) list.P.resize(un);
    if (list.X.empty()) list.X.resize(un);
  } catch (const std::bad_alloc&) {
    status = -1;
    return;
  }
  list.Np = 0;
  std::fill(list.Nam.begin(), list.Nam.end(), textio::FixedText<12>{});
  std::fill(list.P.begin(), list.P.end(), 0);
  std::fill(list.X.begin(), list.X.end(), Vec3<float>{});
}

// Leaves the arrays empty, which is the condition under which Allocate_Point_List gives them a new
// size.
void Free_Point_List(Point_List_Type& list) noexcept {
  list.Nam = {};
  list.P = {};
  list.X = {};
  list.Np = 0;
}

}  // namespace tavelox::geometry
