// Space-group symmetry: changes to an arbitrary cell and origin (real-valued
// operators, new centring vectors) and the conventional group similar to a
// group in such a setting. Rotations Q.R.P are formed in double precision and
// rounded to the integers of a change that keeps the lattice.
// Reference: International Tables for Crystallography, Volume A, Chapter 5.1.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/small_geometry_eigen3.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_settings.h"

namespace tavelox::symmetry {

namespace {

// Looks only at the first two characters, so longer strings that begin "it" or "IT" also select
// the column form. Mixed case such as "It", an empty string or no value at all falls back to the
// row form.
bool column_kind(std::optional<std::string_view> kind) {
  if (!kind) return false;
  const std::string_view k = kind->substr(0, std::min<std::size_t>(2, kind->size()));
  return k == "it" || k == "IT";
}

Mat3<float> transpose(const Mat3<float>& m) {
  Mat3<float> t{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

// Each element is summed in double and rounded to float once at the end, so chained products such
// as Q.R.P lose little before snap_rotation compares them with integers.
Mat3<float> product(const Mat3<float>& a, const Mat3<float>& b) {
  Mat3<float> c{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < 3; ++k) s += static_cast<double>(a[i][k]) * static_cast<double>(b[k][j]);
      c[i][j] = static_cast<float>(s);
    }
  }
  return c;
}

Mat3<float> to_real(const Mat3<int>& r) {
  Mat3<float> m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
  return m;
}

Vec3<float> times(const Mat3<float>& m, const Vec3<float>& v) {
  Vec3<float> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    double s = 0.0;
    for (std::size_t k = 0; k < 3; ++k) s += static_cast<double>(m[i][k]) * static_cast<double>(v[k]);
    out[i] = static_cast<float>(s);
  }
  return out;
}

// Reduce(Q.(t + R.o - o)).
Vec3<float> new_translation(const Mat3<float>& q, const Mat3<int>& r, const Vec3<float>& t, const Vec3<float>& o) {
  // Putting x = P.x' + o into x -> R.x + t and going back with Q leaves Q.(t + R.o - o) as the
  // constant part. For an unchanged cell, an inversion with t = 0 and an origin at (1/4,0,0) gives
  // -1/4 - 1/4 = -1/2, which reduces to 1/2.
  const Vec3<float> ro = times(to_real(r), o);
  return maths::Reduce_To_Unit_Cell_Vec(times(q, {t[0] + ro[0] - o[0], t[1] + ro[1] - o[1], t[2] + ro[2] - o[2]}));
}

float abs_sum(const Vec3<float>& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

// A change of basis read from decimals (0.3333333 for 1/3) leaves the
// rotations and translations of the new cell a little off the exact values:
// within this distance they are taken to be the integers or fractions meant.
constexpr double kSnapTolerance = 1.0e-3;

// Rounds each element of a rotation to the integer within kSnapTolerance;
// false when an element has none (the change does not keep the lattice).
bool snap_rotation(Mat3<float>& r) {
  // The matrix is rounded in place, so after a false result some elements may already be changed
  // and the caller has to discard it.
  for (auto& row : r) {
    for (float& x : row) {
      const double n = std::round(static_cast<double>(x));
      if (std::fabs(static_cast<double>(x) - n) > kSnapTolerance) return false;
      // A small negative element rounds to -0.0; the test turns that into plain zero.
      x = n == 0.0 ? 0.0f : static_cast<float>(n);
    }
  }
  return true;
}

// The denominator of translations in the new cell: the tables' 24ths, made
// finer by a larger cell (a cell n times larger divides them by up to n).
double translation_grid(float det) { return 24.0 * std::max(1.0, std::round(std::fabs(static_cast<double>(det)))); }

// Rounds each component to the nearest multiple of 1/grid when it lies that
// close (within kSnapTolerance, or a quarter step on a finer grid), then
// reduces it to [0, 1); a component off the grid (an origin of 0.1) stays.
Vec3<float> snap_translation(const Vec3<float>& t, double grid) {
  // The quarter step takes over once the grid passes 250, that is from a determinant of 11 (grid
  // 264) upwards; it keeps the tolerance well below the spacing of the grid points. On the basic
  // grid of 24, 0.3333 gives n = 8 and becomes 8/24, while 0.1 gives n = 2, lies 0.017 from 2/24
  // and is kept.
  const double tolerance = std::min(kSnapTolerance, 0.25 / grid);
  Vec3<float> out = t;
  for (float& x : out) {
    const double n = std::round(static_cast<double>(x) * grid);
    if (std::fabs(static_cast<double>(x) - n / grid) <= tolerance) x = static_cast<float>(n / grid);
  }
  return maths::Reduce_To_Unit_Cell_Vec(out);
}

// Brings both input conventions to the column form P, so that the callers can write Q.R.P without
// asking again which kind they were given.
Mat3<float> column_matrix(const Mat3<float>& basis, std::optional<std::string_view> kind) {
  return column_kind(kind) ? basis : transpose(basis);
}

// A translation passes when each component is 0 or lies in [lo, hi].
struct Window {
  double lo = 0.0;
  double hi = 1.0;
  bool passes(const Vec3<float>& t) const {
    return std::all_of(t.begin(), t.end(), [&](float c) {
      const double v = c;
      // Zero passes whatever lo is, because an operator without a translation along an axis is
      // acceptable in each system. The upper bound holds for all values.
      return (v <= 0.0 || lo <= v) && v <= hi;
    });
  }
};

// The bounds are computed in float and then widened, so that a float component holding 1/6 or 5/6
// compares equal to its bound instead of depending on the difference between float and double
// rounding.
constexpr double kSixth = static_cast<double>(1.0f / 6.0f);
constexpr double kFiveSixths = static_cast<double>(5.0f / 6.0f);

// Gives the translation components that a generator may have in a crystal system, using the
// numbers of system_of_name. A component of 1/3 passes for system 5 but not for system 2, where
// only 0 and 1/2 are left. An F lattice widens the orthorhombic window to admit quarters. Unknown
// numbers get the open window [0, 1].
Window window_of_system(int system, char lattice) {
  switch (system) {
    case 1: return {0.0, 1.0};
    case 2: return {0.5, 0.5};
    case 3: return lattice == 'F' ? Window{0.25, 0.75} : Window{0.5, 0.5};
    case 4: return {0.25, 0.75};
    case 5:
    case 6: return {kSixth, kFiveSixths};
    case 7: return {0.25, 0.75};
    default: return {0.0, 1.0};
  }
}

// Hexagonal, trigonal and rhombohedral names all map to 5, which shares its window with 6. A name
// that is not listed gives 0, which similar_SG treats separately for its first window.
int system_of_name(std::string_view name) {
  const std::string_view n = textio::trim(name);
  if (n == "Triclinic") return 1;
  if (n == "Monoclinic") return 2;
  if (n == "Orthorhombic") return 3;
  if (n == "Tetragonal") return 4;
  if (n == "Rhombohedral" || n == "Hexagonal" || n == "Trigonal") return 5;
  if (n == "Cubic") return 7;
  return 0;
}

// Only as many vectors as are needed to generate the centring. For F the third one follows from
// the sum (1/2,1/2,0) + (1/2,0,1/2) = (0,1/2,1/2) modulo 1, and for R twice (2/3,1/3,1/3) gives
// (1/3,2/3,2/3). P and unlisted letters need none and give an empty list.
std::vector<std::string> centring_generators(char letter) {
  switch (letter) {
    case 'A': return {"x,y+1/2,z+1/2"};
    case 'B': return {"x+1/2,y,z+1/2"};
    case 'C': return {"x+1/2,y+1/2,z"};
    case 'I': return {"x+1/2,y+1/2,z+1/2"};
    case 'F': return {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"};
    case 'R': return {"x+2/3,y+1/3,z+1/3"};
    default: return {};
  }
}

}  // namespace

void New_Cell_Text(const Mat3<float>& basis, const Vec3<float>& origin, std::string& text,
                   std::optional<std::string_view> matrix_kind) {
  // The operator text writes one expression per row, so the new basis vectors must stand in the
  // rows here, the opposite of what column_matrix delivers.
  const Mat3<float> s = column_kind(matrix_kind) ? transpose(basis) : basis;
  std::string t = Symmetry_Op_Text_R(s, {0.0f, 0.0f, 0.0f});
  const std::size_t i1 = t.find(',');
  if (i1 != std::string::npos) t = "a'=" + t.substr(0, i1 + 1) + " b'=" + t.substr(i1 + 1);
  // The labels inserted so far contain no comma, so the last comma still separates the second
  // vector from the third.
  const std::size_t i2 = t.rfind(',');
  if (i2 != std::string::npos) t = t.substr(0, i2 + 1) + " c'=" + t.substr(i2 + 1);
  // The vectors were written in x, y, z; renaming the letters afterwards cannot touch the labels,
  // which contain none of these three.
  for (char& c : t) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string o(22, ' ');
  strings::Fraction_Vector_Text_Wide(origin, o);
  text = std::string(textio::trim_right(t)) + "  -> Origin: " + std::string(textio::trim(o));
}

void Search_New_Centrings(const Mat3<float>& q, int det, int old_count, std::span<const Vec3<float>> old_vectors,
                          int& count, std::vector<Vec3<float>>& vectors) {
  vectors.clear();
  count = 0;
  // A change of basis can ask for more lattice vectors than a lattice record
  // holds; the list stops at its capacity instead of growing without bound.
  const auto accept = [&](const Vec3<float>& v) {
    // A vector that reduces to nearly zero is a translation the new cell already has, so it is not
    // a centring. The same false result reports a full list, and callers of the lambda just go on.
    if (abs_sum(v) < kSymTolerance || vectors.size() >= static_cast<std::size_t>(kMaxLatticeVectors - 1)) return false;
    vectors.push_back(v);
    count = static_cast<int>(vectors.size());
    return true;
  };
  for (int k = 1; k < old_count && k < static_cast<int>(old_vectors.size()); ++k)
    accept(maths::Reduce_To_Unit_Cell_Vec(times(q, old_vectors[static_cast<std::size_t>(k)])));
  // The columns of q are the old unit translations seen in the new cell. With a doubled a axis the
  // first column is (1/2,0,0) and is listed, while the other two are integral and vanish. Neither
  // this loop nor the one before it looks for duplicates.
  for (std::size_t j = 0; j < 3; ++j) accept(maths::Reduce_To_Unit_Cell_Vec({q[0][j], q[1][j], q[2][j]}));
  if (det < 2) return;
  // A grid of det^3 points suffices for cells up to the size the callers build.
  const int d = std::min(det, 12);
  // A cell d times larger holds d old lattice points, one of them the origin, so at most d - 1
  // further vectors can turn up and the grid scan can stop there.
  const int limit = count + d - 1;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      for (int k = 0; k < d; ++k) {
        if (i + j + k == 0) continue;
        const Vec3<float> v = maths::Reduce_To_Unit_Cell_Vec(
            times(q, {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
        if (abs_sum(v) < kSymTolerance) continue;
        // The grid meets the same vector many times, because points that differ by a translation
        // of the new cell reduce to one. The comparison covers the vectors listed before the grid
        // as well.
        const bool known = std::any_of(vectors.begin(), vectors.end(), [&](const Vec3<float>& w) {
          return std::fabs(v[0] - w[0]) + std::fabs(v[1] - w[1]) + std::fabs(v[2] - w[2]) < kSymTolerance;
        });
        if (known || !accept(v)) continue;
        if (count == limit) return;
      }
    }
  }
}

// Works in a fixed order: check the basis and the rotations, find and set the new centring,
// transform the reduced operators and the inversion, then expand these to the full operator list.
// Symbols and the Hall text are derived last from that list. On either error return group_out
// stays empty, and Current_Lattice_Centring has not yet been set by this routine.
void Setting_Change_NonConv(const Mat3<float>& basis, const Vec3<float>& origin, const SpaceGroup_Type& group_in,
                            SpaceGroupN_Type& group_out, std::optional<std::string_view> matrix_kind) {
  group_out = {};
  Clear_Error_Symmetry();
  std::string text;
  New_Cell_Text(basis, origin, text, matrix_kind);
  const std::string hm_compact = strings::Remove_Blanks(group_in.HM_Symbol.view());
  const Mat3<float> p = column_matrix(basis, matrix_kind);
  text += " det: ";
  const Mat3<float> unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const bool is_identity = maths::Same_Matrix_R(p, unit, 3);
  // Transposing a matrix leaves its determinant as it is, so basis serves here in either
  // convention.
  const float det = small_geometry::Determinant_3x3_R(basis);
  text += textio::fmt_f(det, 6, 2);
  Mat3<float> q{};
  int ier = 0;
  small_geometry::Inverse_3x3_Checked(p, q, ier);
  if (ier != 0) {
    detail::set_symmetry_error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }
  // Each rotation Q.R.P of a change that keeps the lattice is integral; the
  // check comes before the centring search changes the current centring.
  const int nred = std::min(group_in.Num_Reduced_Ops, static_cast<int>(group_in.Ops.size()));
  // Holds the rotations of operators 1 to nred - 1, so operator m is found at index m - 1.
  // Operator 0 is the identity and needs no transformation.
  std::vector<Mat3<float>> rotations;
  for (int m = 1; m < nred; ++m) {
    Mat3<float> r = product(product(q, to_real(group_in.Ops[static_cast<std::size_t>(m)].Rot)), p);
    if (!snap_rotation(r)) {
      detail::set_symmetry_error("The change of basis does not keep the lattice: Setting_Change_NonConv");
      return;
    }
    rotations.push_back(r);
  }
  const double step = translation_grid(det);
  // A value of 0 makes Search_New_Centrings skip its grid; this happens for each determinant up to
  // 1.
  const int grid = det > 1.0f ? nint(det) : 0;
  int count = 0;
  std::vector<Vec3<float>> found;
  Search_New_Centrings(q, grid, group_in.Num_Centring, group_in.Centring_Vectors, count, found);
  std::vector<Vec3<float>> vectors;
  for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i) {
    // Snapping can make two vectors equal or turn one into zero, so both conditions are tested
    // again on the snapped values before a vector is kept.
    const Vec3<float> v = snap_translation(found[static_cast<std::size_t>(i)], step);
    const bool known = std::any_of(vectors.begin(), vectors.end(), [&](const Vec3<float>& w) {
      return std::fabs(v[0] - w[0]) + std::fabs(v[1] - w[1]) + std::fabs(v[2] - w[2]) < kSymTolerance;
    });
    if (abs_sum(v) >= kSymTolerance && !known) vectors.push_back(v);
  }
  count = static_cast<int>(vectors.size());
  // Complete_Lattice_Centring receives the array at full length, with count telling how many
  // leading entries are meant. It may change count, which is why the span passed on afterwards is
  // cut to the new value.
  vectors.resize(static_cast<std::size_t>(kMaxLatticeVectors - 1));
  char letter = 'P';
  Complete_Lattice_Centring(count, vectors, letter);
  // This has to come before Current_Lattice_Centring is read below for the number and list of
  // centring vectors, which fix the multiplicity.
  Set_Lattice_Centring(std::string(1, letter), count, std::span<const Vec3<float>>(vectors).first(static_cast<std::size_t>(std::max(count, 0))));
  group_out.Lattice_Type = std::string(1, letter);
  // The first character of the old symbol is kept and only the lattice letter is replaced.
  group_out.Lattice_Symbol = std::string(group_in.Lattice_Symbol.view().substr(0, 1)) + letter;

  std::vector<Symmetry_OpN_Type> work;
  if (nred >= 1) work.push_back({to_real(group_in.Ops[0].Rot), group_in.Ops[0].Trans});
  for (int m = 1; m < nred; ++m) {
    const Symmetry_Op_Type& op = group_in.Ops[static_cast<std::size_t>(m)];
    const Mat3<float>& r = rotations[static_cast<std::size_t>(m - 1)];
    // An operator whose rotation is already there differs from it by a
    // translation that the new centring covers.
    if (std::any_of(work.begin(), work.end(), [&](const Symmetry_OpN_Type& w) { return maths::Same_Matrix_R(r, w.Rot, 3); }))
      continue;
    work.push_back({r, snap_translation(new_translation(q, op.Rot, op.Trans, origin), step)});
  }
  const int k = static_cast<int>(work.size());
  group_out.Centric_Code = group_in.Centric_Code;
  group_out.Inversion_Centre = group_in.Inversion_Centre;
  // The operator that follows the reduced ones is taken as the inversion of the group. Its new
  // translation decides whether the centre still lies at the origin.
  if (group_in.Centric_Code != 1 && nred < static_cast<int>(group_in.Ops.size())) {
    const Symmetry_Op_Type& inv = group_in.Ops[static_cast<std::size_t>(nred)];
    const Vec3<float> t = snap_translation(new_translation(q, inv.Rot, inv.Trans, origin), step);
    if (abs_sum(t) > 6.0e-4f) {
      group_out.Centric_Code = 0;
      // The inversion x -> -x + t leaves t/2 fixed, so the centre lies there. Moving the origin of
      // an unchanged cell to (1/8,1/8,1/8) turns a zero translation into -1/4, reduced to 3/4, and
      // the centre becomes (3/8,3/8,3/8).
      group_out.Inversion_Centre = {t[0] / 2, t[1] / 2, t[2] / 2};
    } else {
      group_out.Centric_Code = 2;
      group_out.Inversion_Centre = {};
    }
  }
  const int f = group_out.Centric_Code == 1 ? 1 : 2;
  const Lattice_Centring_Type& lc = Current_Lattice_Centring;
  const int nlv = std::clamp(lc.Num_Lattice_Vectors, 1, kMaxLatticeVectors);
  group_out.Num_Reduced_Ops = k;
  group_out.Multiplicity = k * nlv * f;
  // The list gets its final size before any reference into it is taken; growing it later would
  // invalidate src and dst below. Its layout is the k reduced operators, then their k products
  // with the inversion if there is one, then this block repeated for each further centring vector.
  group_out.Ops.assign(static_cast<std::size_t>(group_out.Multiplicity), {});
  for (int i = 0; i < k; ++i) group_out.Ops[static_cast<std::size_t>(i)] = work[static_cast<std::size_t>(i)];
  group_out.Num_Centring = nlv;
  group_out.Centring_Vectors.assign(lc.Lattice_Vectors.begin(), lc.Lattice_Vectors.begin() + nlv);
  // Outside 1 to 8 there is no entry in the table and the description stays empty.
  if (lc.Lattice_Code >= 1 && lc.Lattice_Code <= 8)
    group_out.Lattice_Description = kLatticeDescriptions[static_cast<std::size_t>(lc.Lattice_Code - 1)];
  group_out.Group_Number = group_in.Group_Number;
  group_out.CrystalSys = group_in.CrystalSys.view();
  group_out.Laue_Class = group_in.Laue_Class.view();
  group_out.Point_Group = group_in.Point_Group.view();
  group_out.Num_Generators = group_in.Num_Generators;
  group_out.Setting_Type = text;
  if (group_out.Centric_Code != 1) {
    std::string c(40, ' ');
    strings::Fraction_Vector_Text_Wide(group_out.Inversion_Centre, c);
    group_out.Centrosymmetry_Text = "Centric, -1 at " + std::string(textio::trim(c));
    const Vec3<float>& ic = group_out.Inversion_Centre;
    for (int i = 0; i < k; ++i) {
      Symmetry_OpN_Type& dst = group_out.Ops[static_cast<std::size_t>(k + i)];
      const Symmetry_OpN_Type& src = group_out.Ops[static_cast<std::size_t>(i)];
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) dst.Rot[a][b] = -src.Rot[a][b];
      // Inversion through c maps x to 2c - x. Applied after (R, t) it gives (-R, 2c - t), which is
      // why the centre found above has to be known before this loop.
      dst.Trans = maths::Reduce_To_Unit_Cell_Vec(
          {2 * ic[0] - src.Trans[0], 2 * ic[1] - src.Trans[1], 2 * ic[2] - src.Trans[2]});
    }
  } else {
    group_out.Centrosymmetry_Text = "Acentric";
  }
  const int m = k * f;
  // Entry 0 is the null vector, whose block of m operators is already in place, so copying starts
  // with block 1. With k = 4, a centre and 2 centring vectors, m is 8 and operator 3 is repeated
  // with the shift at index 11.
  for (int c = 1; c < nlv; ++c) {
    const Vec3<float>& cv = group_out.Centring_Vectors[static_cast<std::size_t>(c)];
    for (int i = 0; i < m; ++i) {
      const Symmetry_OpN_Type& src = group_out.Ops[static_cast<std::size_t>(i)];
      group_out.Ops[static_cast<std::size_t>(c * m + i)] = {
          src.Rot, maths::Reduce_To_Unit_Cell_Vec({src.Trans[0] + cv[0], src.Trans[1] + cv[1], src.Trans[2] + cv[2]})};
    }
  }
  group_out.Op_Symbols.assign(group_out.Ops.size(), {});
  for (std::size_t i = 0; i < group_out.Ops.size(); ++i)
    group_out.Op_Symbols[i] = Symmetry_Op_Text_R(group_out.Ops[i].Rot, group_out.Ops[i].Trans);
  group_out.Hall_Symbol = "From:" + std::string(group_in.Hall_Symbol.trimmed());
  group_out.HM_Symbol = "From:" + std::string(group_in.HM_Symbol.trimmed());
  // An unchanged cell keeps the plain symbol without "From:". In a changed cell a group without a
  // number uses the symbol with its blanks removed, while a numbered one keeps the spaced form set
  // just above.
  if (is_identity) {
    group_out.HM_Symbol = textio::trim_right(hm_compact);
  } else if (group_out.Group_Number == 0) {
    group_out.HM_Symbol = "From:" + std::string(textio::trim_right(hm_compact));
  }
  std::vector<std::string> g;
  const std::string lat(group_out.Lattice_Type.view());
  // With a centre away from the origin the inversion must be given as an operator with its
  // translation; it sits at index k, being the product of the inversion with the identity. A
  // centre at the origin is expressed by the minus sign before the lattice letter.
  if (group_out.Centric_Code == 0) {
    g = {lat, std::string(group_out.Op_Symbols[static_cast<std::size_t>(k)].trimmed())};
  } else if (group_out.Centric_Code == 1) {
    g = {lat};
  } else {
    g = {"-" + lat};
  }
  // Two or three reduced operators form a cyclic group, for which one generator is enough; a
  // second one is added only from four operators on.
  if (k >= 2) g.emplace_back(group_out.Op_Symbols[1].trimmed());
  if (k > 3) g.emplace_back(group_out.Op_Symbols[2].trimmed());
  std::string gh;
  Generalized_Hall_From_Generators(g, static_cast<int>(g.size()), gh);
  group_out.Generalized_Hall_Symbol = gh;
}

void similar_SG(const Mat3<float>& basis, const Vec3<float>& origin, const SpaceGroup_Type& group_in,
                SpaceGroup_Type& group_out, std::optional<std::string_view> matrix_kind,
                std::optional<char> given_lattice) {
  // The output is cleared before group_in is read, so the two arguments must not be the same
  // object.
  group_out = {};
  Symmetry_Error = false;
  std::string text;
  New_Cell_Text(basis, origin, text, matrix_kind);
  const std::string hm_compact = strings::Remove_Blanks(group_in.HM_Symbol.view());
  const Mat3<float> p = column_matrix(basis, matrix_kind);
  const float det = small_geometry::Determinant_3x3_R(basis);
  // A determinant read from text can pass the range of int ("3000a,3000b,3000c"):
  // the truncation saturates there, and a huge cell asks for the largest grid.
  const int n = int_trunc(det);
  Mat3<float> q{};
  int ier = 0;
  small_geometry::Inverse_3x3_Checked(p, q, ier);
  if (ier != 0) {
    detail::set_symmetry_error("Inversion Matrix Failed on: similar_SG");
    return;
  }
  char letter = 'P';
  // A given letter is taken as it stands and the search for centring vectors is skipped.
  if (given_lattice) {
    letter = *given_lattice;
  } else {
    int count = 0;
    std::vector<Vec3<float>> vectors;
    Search_New_Centrings(q, n >= 2 ? n : 0, group_in.Num_Centring, group_in.Centring_Vectors, count, vectors);
    vectors.resize(static_cast<std::size_t>(kMaxLatticeVectors - 1));
    Complete_Lattice_Centring(count, vectors, letter);
    // For the answer 'Z' the vectors are compared, in twelfths, with the standard centrings: three
    // face centrings, the body centring and the two R vectors. Thus (1/2,1/2,0) becomes (6,6,0)
    // and marks C. Two face centrings imply the third, hence F. Otherwise the last marked row
    // gives the letter, and P remains when nothing matches.
    if (letter == 'Z') {
      constexpr std::array<std::array<int, 3>, 6> rows = {{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
      std::array<bool, 6> marked{};
      for (int i = 0; i < count; ++i) {
        const Vec3<float>& v = vectors[static_cast<std::size_t>(i)];
        const std::array<int, 3> nv{nint(12.0f * v[0]), nint(12.0f * v[1]), nint(12.0f * v[2])};
        for (std::size_t r = 0; r < rows.size(); ++r) {
          if (nv == rows[r]) {
            marked[r] = true;
            break;
          }
        }
      }
      if (static_cast<int>(marked[0]) + static_cast<int>(marked[1]) + static_cast<int>(marked[2]) >= 2) {
        letter = 'F';
      } else {
        letter = 'P';
        constexpr std::string_view kLetters = "ABCIRR";
        for (std::size_t r = 0; r < rows.size(); ++r)
          if (marked[r]) letter = kLetters[r];
      }
    }
  }
  // The centring comes first in the list because generators are later removed from the end, so it
  // is the last to be given up.
  std::vector<std::string> gens = centring_generators(letter);
  const Window first = [&] {
    const int s = system_of_name(group_in.CrystalSys.view());
    // With an unrecognised system name only translations of 0 and 1/2 are admitted at this stage.
    return s == 0 ? Window{0.5, 0.5} : window_of_system(s, letter);
  }();
  const int nred = std::min(group_in.Num_Reduced_Ops, static_cast<int>(group_in.Ops.size()));
  for (int m = 1; m < nred; ++m) {
    const Symmetry_Op_Type& op = group_in.Ops[static_cast<std::size_t>(m)];
    const Mat3<float> r = product(product(q, to_real(op.Rot)), p);
    Mat3<int> ni{};
    bool ok = maths::Is_Integer_Mat(r);
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        ni[i][j] = nint(r[i][j]);
        // Elements beyond -1, 0 and 1 do not occur in operators of the conventional cells sought
        // here. Such an operator is passed over and the search continues, whereas
        // Setting_Change_NonConv gives up with an error when a rotation is not integral.
        if (std::abs(ni[i][j]) > 1) ok = false;
      }
    }
    if (!ok) continue;
    const Vec3<float> t = new_translation(q, op.Rot, op.Trans, origin);
    if (!first.passes(t)) continue;
    gens.push_back(Symmetry_Op_Text_I(ni, t));
  }
  // The crystal system of what survived chooses the second window and the axis tests.
  std::vector<Mat3<int>> rots;
  // The generators are read back from their text so that the centring strings and the transformed
  // operators go through one path. The centring strings contribute only identity rotations.
  for (const std::string& g : gens) {
    Mat3<int> r{};
    Read_Symmetry_Op(g, 1, r, nullptr);
    rots.push_back(r);
  }
  int system = 0;
  char family = ' ';
  Crystal_System_Of_Ops(static_cast<int>(rots.size()), rots, system, family);
  // Clears whatever the classification may have flagged, so that it does not count as a failure of
  // this routine.
  Symmetry_Error = false;
  const Window second = window_of_system(system, letter);
  std::vector<std::string> kept;
  for (const std::string& g : gens) {
    Symmetry_Op_Type op;
    Read_Symmetry_Op(g, op);
    if (!second.passes(op.Trans)) continue;
    const std::size_t i1 = g.find(',');
    const std::size_t i2 = g.rfind(',');
    const auto holds = [&](std::size_t from, std::size_t to, std::string_view letters) {
      return g.substr(from, to - from).find_first_of(letters) != std::string::npos;
    };
    if (i1 != std::string::npos && i2 != std::string::npos) {
      // The tests work on the text of the three components. Up to orthorhombic each component may
      // contain only its own letter, so the axes must lie along the cell edges. For systems 4 to 6
      // x and y may mix but z must stay apart: "y,-x,z+1/4" passes there and would be dropped for
      // system 3. Other systems, cubic included, have no such test.
      if (system >= 1 && system <= 3) {
        if (holds(0, i1 + 1, "yz") || holds(i1, i2 + 1, "xz") || holds(i2, g.size(), "xy")) continue;
      } else if (system >= 4 && system <= 6) {
        if (holds(0, i2 + 1, "z") || holds(i2, g.size(), "xy")) continue;
      }
    }
    kept.push_back(g);
  }
  gens = kept;
  if (group_in.Centric_Code != 1 && nred < static_cast<int>(group_in.Ops.size())) {
    const Symmetry_Op_Type& inv = group_in.Ops[static_cast<std::size_t>(nred)];
    Vec3<float> t = new_translation(q, inv.Rot, inv.Trans, origin);
    // A translation that belongs to the lattice is dropped, which puts the centre at the origin.
    // The rotation part is used untransformed, since Q.(-1).P is again -1.
    if (Test_Lattice_Translation(t, std::string(1, letter))) t = {};
    if (second.passes(t)) gens.push_back(Symmetry_Op_Text_I(inv.Rot, t));
  }
  Symmetry_Error = false;
  // Drop the last generator while the group built has a pure translation that
  // its lattice does not explain; the list only shrinks, so this ends.
  while (true) {
    Set_SpaceGroup("  ", group_out, gens, static_cast<int>(gens.size()), "GEN");
    bool spurious = false;
    for (int i = 0; i < group_out.Multiplicity && i < static_cast<int>(group_out.Ops.size()) && !spurious; ++i) {
      // An element symbol starting with 't' marks a pure translation. It counts as spurious only
      // if the lattice of the group just built does not contain it. As the inversion was appended
      // last, it is the first generator to go, followed by the later operators.
      const Symmetry_Op_Type& op = group_out.Ops[static_cast<std::size_t>(i)];
      const std::string sym(textio::trim_left(Symmetry_Element_Symbol(op.Rot, op.Trans)));
      spurious = !sym.empty() && sym[0] == 't' && !Test_Lattice_Translation(op.Trans, group_out.Lattice_Type.view());
    }
    if (!spurious || gens.empty()) break;
    gens.pop_back();
  }
  // The name is set after the final build, since Set_SpaceGroup fills group_out anew on each pass.
  // A group stored as "P n m a" is named "From(Pnma)", with " Lat:F" added if the caller asked for
  // F.
  std::string hm = "From(" + std::string(textio::trim_right(hm_compact)) + ")";
  if (given_lattice) hm += " Lat:" + std::string(1, *given_lattice);
  group_out.HM_Symbol = hm;
  Get_Hall_From_Operators(group_out);
  group_out.Setting_Type = text.substr(0, std::min<std::size_t>(text.size(), 80));
}

}  // namespace tavelox::symmetry
