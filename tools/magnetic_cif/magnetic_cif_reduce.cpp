// Reduction of a magnetic operator list: the centring translations and the
// anti-translations, the centre of symmetry, the reduced operators and the
// whole list rebuilt in the order reduced / centre / centrings /
// anti-translations, with every moment matrix t.det(R).R.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "spacegroups/symmetry_optext.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

constexpr Mat3<int> kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Mat3<int> negated(const Mat3<int>& m) {
  Mat3<int> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = -m[i][j];
  return r;
}

// Expansion along the first row, exact in integers. For a symmetry rotation the result is 1
// (proper) or -1 (improper), and that sign enters the moment matrices.
int determinant(const Mat3<int>& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Mat3<int> scaled(const Mat3<int>& m, int s) {
  Mat3<int> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s * m[i][j];
  return r;
}

// True when b = -a, the relation between the rotation parts of an operator and its product with
// the centre.
bool sum_is_zero(const Mat3<int>& a, const Mat3<int>& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (a[i][j] + b[i][j] != 0) return false;
  return true;
}

Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3<float> add(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Nearest integer, halves away from zero; values beyond the int range saturate.
int nearest(float x) {
  // The negated comparison also catches NaN, which falls through both sign tests and gives 0;
  // lround never sees a value that int could not hold.
  if (!(std::fabs(x) < 1.0e9f)) return x > 0 ? 1000000000 : (x < 0 ? -1000000000 : 0);
  return static_cast<int>(std::lround(x));
}

}  // namespace

// True when v is an integer vector or differs by one from an entry among the first n. found is 0
// for a plain integer vector, otherwise the 1-based entry. With (0.5, 0.5, 0) as first entry, v =
// (0.5, 0.5, 1) leaves (0, 0, 1), so found is 1. On failure found is 0 too, so only the return
// value tells the two apart.
bool Is_Lattice_Vec(const Vec3<float>& v, const std::vector<Vec3<float>>& list, int n, int& found) noexcept {
  found = 0;
  if (tavelox::maths::Is_Integer_Vec(v)) return true;
  const int m = std::min<int>(n, static_cast<int>(list.size()));
  for (int k = 0; k < m; ++k) {
    if (tavelox::maths::Is_Integer_Vec(sub(v, list[static_cast<std::size_t>(k)]))) {
      found = k + 1;
      return true;
    }
  }
  return false;
}

// Formats the rotation with a zero translation, then puts an m before each axis letter: -x,y,-z
// becomes -mx,my,-mz.
std::string Moment_Text(const Mat3<int>& rot) {
  const std::string t = tavelox::symmetry::Symmetry_Op_Text_I(rot, Vec3<float>{0.0f, 0.0f, 0.0f});
  std::string out;
  out.reserve(t.size() + 6);
  for (const char c : t) {
    if (c == 'x' || c == 'y' || c == 'z') out += 'm';
    out += c;
  }
  return out;
}

// MSym_Op must be at least as long as Sym_Op, as both are read with the same index.
void Rebuild_Operator_Texts(Magnetic_Space_Group_Type& g) {
  const std::size_t n = g.Sym_Op.size();
  g.Sym_Op_Text.resize(n);
  g.MSym_Op_Text.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& op = g.Sym_Op[k];
    // Zero matrices in both lists mark an empty place, which gets empty texts instead of a
    // formatted operator.
    const bool cleared = op.Rot == Mat3<int>{} && g.MSym_Op[k].Rot == Mat3<int>{};
    if (cleared) {
      g.Sym_Op_Text[k].clear();
      g.MSym_Op_Text[k].clear();
      continue;
    }
    g.Sym_Op_Text[k] = tavelox::symmetry::Symmetry_Op_Text_I(op.Rot, op.Trans);
    g.MSym_Op_Text[k] = Moment_Text(g.MSym_Op[k].Rot);
  }
}

// Works in place and returns the number of operators the rebuild produced, 0 for an empty group; a
// result other than the multiplicity means that the list was not recovered. Operator 0 must be the
// identity, since the searches start at 1. The texts of rebuilt operators are not refreshed here,
// so Rebuild_Operator_Texts has to follow where they are needed.
int Reduce_Magnetic_Group(Magnetic_Space_Group_Type& g) {
  const int n = std::min<int>(g.Multiplicity, static_cast<int>(std::min(g.Sym_Op.size(), g.MSym_Op.size())));
  if (n <= 0) return 0;
  const auto idx = [](int k) { return static_cast<std::size_t>(k); };
  std::vector<char> dependent(idx(n), 0);
  std::vector<Vec3<float>> centring, anti;
  int centre = -1;
  std::vector<int> t(idx(n));
  // Time-reversal signs are taken out now because MSym_Op is overwritten during the rebuild.
  for (int k = 0; k < n; ++k) t[idx(k)] = nearest(g.MSym_Op[idx(k)].Phas);

  // 1. Pure translations and the centre of symmetry. A group with the
  // time-reversed centre -1' and no -1 (P-1', R-3'c', ...) takes -1' as its
  // centre: without it half of the group would not be rebuilt.
  const Mat3<int> minus_identity = negated(kIdentity);
  int reversed_centre = -1;
  for (int k = 1; k < n; ++k) {
    const auto& op = g.Sym_Op[idx(k)];
    if (op.Rot == kIdentity) {
      (t[idx(k)] == 1 ? centring : anti).push_back(op.Trans);
      dependent[idx(k)] = 1;
    } else if (op.Rot == minus_identity) {
      dependent[idx(k)] = 1;
      // The first centre found is kept. Further ones are still marked dependent, as they come back
      // as products of the centre with a translation.
      if (t[idx(k)] == 1 && centre < 0) centre = k;
      if (t[idx(k)] == -1 && reversed_centre < 0) reversed_centre = k;
    }
  }
  if (centre < 0) centre = reversed_centre;
  const int t_centre = centre >= 0 ? t[idx(centre)] : 1;
  // 2.
  if (!centring.empty()) {
    // Entry 0 is the zero translation, so Num_Lat is one more than the centrings found: a single
    // (1/2, 1/2, 0) gives 2. The anti-translations below get no such entry, and Num_ALat is their
    // plain count.
    g.Latt_Trans.assign(1, Vec3<float>{0.0f, 0.0f, 0.0f});
    g.Latt_Trans.insert(g.Latt_Trans.end(), centring.begin(), centring.end());
    g.Num_Lat = static_cast<int>(g.Latt_Trans.size());
  }
  if (!anti.empty()) {
    g.ALatt_Trans = anti;
    g.Num_ALat = static_cast<int>(anti.size());
  }
  const int nc = static_cast<int>(centring.size());
  const int na = static_cast<int>(anti.size());
  // 3. Operators that differ from an earlier one by a translation or by the centre.
  int found = 0;
  for (int i = 1; i < n - 1; ++i) {
    if (dependent[idx(i)]) continue;
    const auto& oi = g.Sym_Op[idx(i)];
    for (int j = i + 1; j < n; ++j) {
      if (dependent[idx(j)]) continue;
      const auto& oj = g.Sym_Op[idx(j)];
      if (oj.Rot == oi.Rot) {
        const Vec3<float> d = sub(oj.Trans, oi.Trans);
        // Anti-translations count as well, since step 7 produces the operator with its reversed
        // moment.
        if (Is_Lattice_Vec(d, centring, nc, found) || Is_Lattice_Vec(d, anti, na, found)) {
          dependent[idx(j)] = 1;
          continue;
        }
      }
      if (centre >= 0 && sum_is_zero(oj.Rot, oi.Rot)) {
        // The centre {-1 | tc} times {R | ti} is {-R | tc - ti}, so operator j is that product
        // when tc - tj - ti is a lattice vector. With tc = 0 and ti = tj = (0, 1/2, 1/2) the
        // difference is (0, -1, -1), and j is dropped.
        const Vec3<float> d = sub(sub(g.Sym_Op[idx(centre)].Trans, oj.Trans), oi.Trans);
        if (Is_Lattice_Vec(d, centring, nc, found) || Is_Lattice_Vec(d, anti, na, found)) dependent[idx(j)] = 1;
      }
    }
  }
  // 4. The reduced operators, copied before anything is overwritten.
  std::vector<Rur_Ivaz_Odav> reduced;
  std::vector<int> reduced_t;
  for (int k = 0; k < n; ++k) {
    if (dependent[idx(k)] || k == centre) continue;
    reduced.push_back(g.Sym_Op[idx(k)]);
    reduced_t.push_back(t[idx(k)]);
  }
  const Vec3<float> tc = centre >= 0 ? g.Sym_Op[idx(centre)].Trans : Vec3<float>{0.0f, 0.0f, 0.0f};
  const int m = static_cast<int>(reduced.size());
  g.Num_Ops = m;
  int built = 0;
  // Stores operator number built (0-based) when it has room.
  const auto put = [&](const Rur_Ivaz_Odav& op, const MRur_Ivaz_Odav& mop) {
    // Surplus operators are counted but not stored, so the lists never grow past n and the final
    // check still sees the excess.
    if (built < n) {
      g.Sym_Op[idx(built)] = op;
      g.MSym_Op[idx(built)] = mop;
    }
    ++built;
  };
  for (int r = 0; r < m; ++r) {
    const auto& op = reduced[idx(r)];
    const int tr = reduced_t[idx(r)];
    // A moment is an axial vector, hence the determinant. For the mirror diag(1, -1, 1) with t = 1
    // the determinant is -1 and the moment matrix is diag(-1, 1, -1).
    put(op, MRur_Ivaz_Odav{scaled(op.Rot, tr * determinant(op.Rot)), static_cast<float>(tr)});
  }
  // 5. Products with the centre; with -1' each takes the centre's time
  // reversal (t det(-R) (-R) = t det(R) R, the moment matrix of R itself).
  if (centre >= 0) {
    for (int r = 0; r < m; ++r) {
      const auto& op = reduced[idx(r)];
      const int tr = reduced_t[idx(r)] * t_centre;
      put(Rur_Ivaz_Odav{negated(op.Rot), tavelox::maths::Reduce_To_Unit_Cell_Vec(sub(tc, op.Trans))},
          MRur_Ivaz_Odav{scaled(op.Rot, tr * determinant(op.Rot)), static_cast<float>(tr)});
    }
  }
  // The first c0 operators are the block that each translation copies; the limit n keeps the reads
  // below inside the stored list.
  const int c0 = std::min(built, n);
  // 6. and 7. Centring translations, then anti-translations.
  if (g.Num_Lat > 1) {
    for (int l = 1; l < g.Num_Lat; ++l)
      for (int r = 0; r < c0; ++r) {
        const Rur_Ivaz_Odav op = g.Sym_Op[idx(r)];
        const MRur_Ivaz_Odav mop = g.MSym_Op[idx(r)];
        put(Rur_Ivaz_Odav{op.Rot, tavelox::maths::Reduce_To_Unit_Cell_Vec(add(op.Trans, g.Latt_Trans[idx(l)]))}, mop);
      }
  }
  // The anti-translations in the list already include their sums with the centrings, so only the
  // first block is copied. A block of 4 with Num_Lat = 2 and Num_ALat = 2 gives 4 * (2 + 2) = 16
  // operators.
  if (g.Num_ALat > 0) {
    for (int a = 0; a < g.Num_ALat; ++a)
      for (int r = 0; r < c0; ++r) {
        const Rur_Ivaz_Odav op = g.Sym_Op[idx(r)];
        const MRur_Ivaz_Odav mop = g.MSym_Op[idx(r)];
        put(Rur_Ivaz_Odav{op.Rot, tavelox::maths::Reduce_To_Unit_Cell_Vec(add(op.Trans, g.ALatt_Trans[idx(a)]))},
            MRur_Ivaz_Odav{negated(mop.Rot), -mop.Phas});
      }
  }
  // 8.
  if (built != n) {
    Magnetic_Console() << "   Problem! the multiplicity has not been recovered, value of ng=" << built << '\n';
    // Places that were not refilled still hold operators of the old order, so they are reset
    // together with their texts. With a surplus this loop does not run.
    for (int k = built; k < n; ++k) {
      g.Sym_Op[idx(k)] = Rur_Ivaz_Odav{};
      g.MSym_Op[idx(k)] = MRur_Ivaz_Odav{};
      if (idx(k) < g.Sym_Op_Text.size()) g.Sym_Op_Text[idx(k)].clear();
      if (idx(k) < g.MSym_Op_Text.size()) g.MSym_Op_Text[idx(k)].clear();
    }
  }
  return built;
}

}  // namespace tools::magnetic_cif
