// Space-group symmetry: Hall-symbol parser. Generators are integer rotations
// with translations in twelfths; the table is closed under products with the
// translations reduced modulo the lattice, then freed of lattice duplicates and
// of the inversion coset. Error state: Symmetry_Error.
// Reference: S. R. Hall, Acta Cryst. A37 (1981) 517-525; International Tables
// for Crystallography, Volume B, Section 1.4.2.
#include "spacegroups/symmetry_hall.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/core_intrinsics.h"
#include "spacegroups/symmetry_build_detail.h"
#include "spacegroups/symmetry_exact_op.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

namespace {

using V3 = std::array<int, 3>;

// Left unset by default: the tables of a parse are filled before they are
// read, and clearing their 48 entries on every parse showed in its time.
struct Op12 {
  Mat3<int> r;
  V3 t;  // twelfths, 0..11 once in the table
};

// Room for a table that holds the inversion coset before it is taken out.
constexpr std::size_t kCapacity = 48;

constexpr Mat3<int> kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Mat3<int> kMinusIdentity = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

enum Axis : int { kNone = 0, kX = 1, kY = 2, kZ = 3, kPrime = 4, kDoublePrime = 5, kStar = 6 };

constexpr Mat3<int> M(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  return {{{a, b, c}, {d, e, f}, {g, h, i}}};
}

// The matrix of an order and axis; false for an entry that does not exist.
bool rotation_matrix(int order, int axis, int first_axis, Mat3<int>& m) {
  switch (order) {
    case 1:
      if (axis < kX || axis > kZ) return false;
      m = kIdentity;
      return true;
    case 2:
      if (axis == kX) m = M(1, 0, 0, 0, -1, 0, 0, 0, -1);
      else if (axis == kY) m = M(-1, 0, 0, 0, 1, 0, 0, 0, -1);
      else if (axis == kZ) m = M(-1, 0, 0, 0, -1, 0, 0, 0, 1);
      else if (axis == kPrime || axis == kDoublePrime) {
        const bool p = axis == kPrime;
        switch (first_axis) {
          case kX: m = p ? M(-1, 0, 0, 0, 0, -1, 0, -1, 0) : M(-1, 0, 0, 0, 0, 1, 0, 1, 0); break;
          case kY: m = p ? M(0, 0, -1, 0, -1, 0, -1, 0, 0) : M(0, 0, 1, 0, -1, 0, 1, 0, 0); break;
          case kZ: m = p ? M(0, -1, 0, -1, 0, 0, 0, 0, -1) : M(0, 1, 0, 1, 0, 0, 0, 0, -1); break;
          case kStar:
            if (!p) return false;
            m = M(0, -1, 0, -1, 0, 0, 0, 0, -1);
            break;
          default: return false;
        }
      } else {
        return false;
      }
      return true;
    case 3:
      if (axis == kX) m = M(1, 0, 0, 0, 0, -1, 0, 1, -1);
      else if (axis == kY) m = M(-1, 0, 1, 0, 1, 0, -1, 0, 0);
      else if (axis == kZ) m = M(0, -1, 0, 1, -1, 0, 0, 0, 1);
      else if (axis == kStar) m = M(0, 0, 1, 1, 0, 0, 0, 1, 0);
      else return false;
      return true;
    case 4:
      if (axis == kX) m = M(1, 0, 0, 0, 0, -1, 0, 1, 0);
      else if (axis == kY) m = M(0, 0, 1, 0, 1, 0, -1, 0, 0);
      else if (axis == kZ) m = M(0, -1, 0, 1, 0, 0, 0, 0, 1);
      else return false;
      return true;
    case 6:
      if (axis == kX) m = M(1, 0, 0, 0, 1, -1, 0, 1, 0);
      else if (axis == kY) m = M(0, 0, 1, 0, 1, 0, -1, 0, 1);
      else if (axis == kZ) m = M(1, -1, 0, 1, 0, 0, 0, 0, 1);
      else return false;
      return true;
    default:
      return false;
  }
}

// Vector in twelfths of a translation letter; false for other characters.
bool translation_letter(char c, V3& v) {
  switch (c) {
    case 'A': v = {6, 0, 0}; return true;
    case 'B': v = {0, 6, 0}; return true;
    case 'C': v = {0, 0, 6}; return true;
    case 'N': v = {6, 6, 6}; return true;
    case 'U': v = {3, 0, 0}; return true;
    case 'V': v = {0, 3, 0}; return true;
    case 'W': v = {0, 0, 3}; return true;
    case 'D': v = {3, 3, 3}; return true;
    default: return false;
  }
}

int axis_code(char c) {
  switch (c) {
    case 'X': return kX;
    case 'Y': return kY;
    case 'Z': return kZ;
    case '\'': return kPrime;
    case '"': return kDoublePrime;
    case '*': return kStar;
    default: return kNone;
  }
}

V3 mod12(const V3& t) { return {modulo(t[0], 12), modulo(t[1], 12), modulo(t[2], 12)}; }

// mod12 of a vector whose components lie in -12..23 (sums and differences of
// translations in 0..11), without a division.
V3 wrap12(const V3& t) noexcept {
  V3 r;
  for (std::size_t i = 0; i < 3; ++i) r[i] = t[i] < 0 ? t[i] + 12 : t[i] >= 12 ? t[i] - 12 : t[i];
  return r;
}

V3 mat_vec(const Mat3<int>& r, const V3& t) {
  V3 y{};
  for (std::size_t i = 0; i < 3; ++i) y[i] = r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2];
  return y;
}

// Entry by entry in line (std::array's comparison calls memcmp, which the
// closure would call for every pair of operators; the same for vectors).
bool same_rotation(const Mat3<int>& a, const Mat3<int>& b) noexcept {
  bool same = true;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) same &= a[i][j] == b[i][j];
  return same;
}

bool same_vector(const V3& a, const V3& b) noexcept { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

Op12 product(const Op12& a, const Op12& b) {
  Op12 c;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) c.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
    c.t[i] = modulo(a.r[i][0] * b.t[0] + a.r[i][1] * b.t[1] + a.r[i][2] * b.t[2] + a.t[i], 12);
  }
  return c;
}

// Lattice reduction of a translation in 0..11; true when a reduction took place.
[[gnu::always_inline]] inline bool reduce_by_lattice(char lattice, V3& t) {
  switch (lattice) {
    case 'A':
      if (t[1] >= 6 && t[2] >= 6) { t[1] -= 6; t[2] -= 6; return true; }
      return false;
    case 'B':
      if (t[0] >= 6 && t[2] >= 6) { t[0] -= 6; t[2] -= 6; return true; }
      return false;
    case 'C':
      if (t[0] >= 6 && t[1] >= 6) { t[0] -= 6; t[1] -= 6; return true; }
      return false;
    case 'I':
      if (t[0] >= 6 && t[1] >= 6 && t[2] >= 6) { t[0] -= 6; t[1] -= 6; t[2] -= 6; return true; }
      return false;
    case 'R':
      if (t[0] >= 8 && t[1] >= 4 && t[2] >= 4) { t[0] %= 8; t[1] %= 4; t[2] %= 4; return true; }
      if (t[0] >= 4 && t[0] < 8 && t[1] >= 8 && t[2] >= 8) { t[0] %= 4; t[1] %= 8; t[2] %= 8; return true; }
      return false;
    case 'F':
      if (t[1] < 6 && t[0] >= 6 && t[2] >= 6) { t[0] -= 6; t[2] -= 6; return true; }
      if (t[1] >= 6 && t[2] >= 6) { t[1] -= 6; t[2] -= 6; return true; }
      if (t[1] >= 6 && t[2] < 6 && t[0] >= 6) { t[0] -= 6; t[1] -= 6; return true; }
      return false;
    default:
      return false;
  }
}

// s (0..11) is a centring translation of the lattice, or zero.
bool lattice_test(char lattice, const V3& s) {
  const auto pair = [](int a, int b) { return (a == 0 && b == 0) || (a == 6 && b == 6); };
  switch (lattice) {
    case 'A': return pair(s[1], s[2]);
    case 'B': return pair(s[0], s[2]);
    case 'C': return pair(s[0], s[1]);
    case 'I': return same_vector(s, {0, 0, 0}) || same_vector(s, {6, 6, 6});
    case 'R': return same_vector(s, {0, 0, 0}) || same_vector(s, {8, 4, 4}) || same_vector(s, {4, 8, 8});
    case 'F': return pair(s[1], s[2]) || pair(s[0], s[2]) || pair(s[0], s[1]);
    default: return same_vector(s, {0, 0, 0});
  }
}

// Is s (in twelfths, 0..11) a translation of the lattice, the whole vector
// compared: a centre shifted by one of them is at the origin, while (0 0 6)
// in a C lattice moves it.
bool centring_vector(char lattice, const V3& s) {
  const auto is = [&s](int a, int b, int c) { return same_vector(s, {a, b, c}); };
  if (is(0, 0, 0)) return true;
  switch (lattice) {
    case 'A': return is(0, 6, 6);
    case 'B': return is(6, 0, 6);
    case 'C': return is(6, 6, 0);
    case 'I': return is(6, 6, 6);
    case 'R': return is(8, 4, 4) || is(4, 8, 8);
    case 'F': return is(0, 6, 6) || is(6, 0, 6) || is(6, 6, 0);
    default: return false;
  }
}

bool same_mod_lattice(char lattice, const V3& a, const V3& b) {
  // a and b in 0..11.
  return lattice_test(lattice, wrap12({a[0] - b[0], a[1] - b[1], a[2] - b[2]}));
}

struct Table {
  std::array<Op12, kCapacity> e;  // the first n are set
  std::size_t n = 0;
};

void fail(std::string_view message, std::string_view symbol) {
  detail::set_symmetry_error(message, symbol);
}

}  // namespace

void detail::hall_operators_into(std::string_view hall, Reduced_Operator_Set& result) {
  // Every field as a fresh set holds it but the operator arrays, of which
  // only the first Num_Ops are read.
  result.Crystal_System = 0;
  result.Centric_Code = 1;
  result.Lattice_Code = 0;
  result.Num_Ops = 0;
  result.Bravais = textio::FixedText<2>{};
  result.Inversion_Centre = {0.0f, 0.0f, 0.0f};
  result.Num_Generators = 1;
  int& crystal_system = result.Crystal_System;
  int& centric_code = result.Centric_Code;
  int& ibravl = result.Lattice_Code;
  int& num_ops = result.Num_Ops;
  const std::span<Mat3<int>> rot(result.Rot);
  const std::span<Vec3<float>> trans(result.Trans);
  textio::FixedText<2>& bravais = result.Bravais;
  Vec3<float>& inversion_centre = result.Inversion_Centre;
  int& num_generators = result.Num_Generators;
  Clear_Error_Symmetry();

  // Working text: 16 characters, upper case, left-adjusted.
  // (In a buffer: a symbol of 16 characters would not fit a short string.)
  std::array<char, 16> upper;
  const std::size_t length = std::min<std::size_t>(upper.size(), hall.size());
  for (std::size_t i = 0; i < length; ++i) upper[i] = upper_ascii(hall[i]);
  const std::string_view H = textio::trim(std::string_view(upper.data(), length));
  const std::string_view quoted = H;
  std::size_t n = H.size();

  // Change of basis: the last item, "(" ... ")".
  std::size_t cob = H.find('(');
  V3 shift{};
  bool has_shift = false;
  if (cob != std::string::npos) {
    if (H.back() != ')') {
      fail(" Wrong change of basis in the Hall symbol: ", quoted);
      return;
    }
    int comp = 0;
    std::size_t i = cob + 1;
    while (i + 1 < H.size()) {
      if (H[i] == ' ') {
        ++i;
        continue;
      }
      int sgn = 1;
      if (H[i] == '-') {
        sgn = -1;
        ++i;
      }
      int v = 0;
      bool any = false;
      while (i + 1 < H.size() && H[i] >= '0' && H[i] <= '9' && v < 1000) {
        v = 10 * v + (H[i++] - '0');
        any = true;
      }
      if (!any || comp >= 3 || (i + 1 < H.size() && H[i] != ' ')) {
        fail(" Wrong change of basis in the Hall symbol: ", quoted);
        return;
      }
      shift[static_cast<std::size_t>(comp++)] = sgn * v;
    }
    if (comp != 3) {
      fail(" Wrong change of basis in the Hall symbol: ", quoted);
      return;
    }
    has_shift = true;
    n = cob;
    while (n > 0 && H[n - 1] == ' ') --n;
  }

  // Centre: a leading "-", or an explicit "-1..." matrix symbol.
  std::size_t lat_pos = 0;
  V3 centre{};  // twice the centre, in twelfths
  if (!H.empty() && H[0] == '-') {
    centric_code = 2;
    lat_pos = 1;
  } else {
    const std::size_t m = std::string_view(H).substr(0, n).rfind("-1");
    if (m != std::string::npos && m > 0 && H[m - 1] == ' ') {
      std::size_t end = m + 2;
      while (end < n && H[end] != ' ') ++end;
      V3 sum{};
      for (std::size_t k = m + 2; k < end; ++k) {
        V3 v{};
        if (!translation_letter(H[k], v)) {
          fail(" Wrong translation symbol of the centre in the Hall symbol: ", quoted);
          return;
        }
        for (std::size_t j = 0; j < 3; ++j) sum[j] += v[j];
      }
      if (end < n) {
        fail(" The centre must be the last matrix symbol of the Hall symbol: ", quoted);
        return;
      }
      centre = mod12(sum);
      centric_code = centre == V3{0, 0, 0} ? 2 : 0;
      // The inversion is the centre of the group, not one of its generators:
      // read as a generator it would come back as a duplicate of every
      // operator once the builder adds the inversion products.
      n = m - 1;
    }
  }

  if (lat_pos >= H.size()) {
    fail(" IBRAVL is Equal Zero", "");
    return;
  }
  const char lattice = H[lat_pos];
  const std::size_t lp = std::string_view("PABCIRF").find(lattice);
  if (lp == std::string_view::npos) {
    fail(" IBRAVL is Equal Zero", "");
    return;
  }
  const int code = static_cast<int>(lp) + 1;
  // A centre shifted by a centring vector ("B 2ab 2c -1ac") is at the origin.
  if (centric_code == 0 && centring_vector(lattice, centre)) {
    centric_code = 2;
    centre = {0, 0, 0};
  }
  if (lat_pos + 1 < n && H[lat_pos + 1] != ' ') {
    fail(" The lattice letter must be followed by a blank in the Hall symbol: ", quoted);
    return;
  }

  // Matrix symbols.
  std::array<Op12, 4> gen{};
  std::array<int, 4> orders{};
  std::array<int, 4> axes{};
  int g = 0;
  std::size_t p = lat_pos + 1;
  while (true) {
    while (p < n && H[p] == ' ') ++p;
    if (p >= n) break;
    std::size_t end = p;
    while (end < n && H[end] != ' ') ++end;
    const std::string_view sym = std::string_view(H).substr(p, end - p);
    if (g >= 4) {
      fail(" More than four matrix symbols in the Hall symbol: ", quoted);
      return;
    }
    std::size_t q = 0;
    int sign = 1;
    if (sym[0] == '-') {
      sign = -1;
      q = 1;
    }
    const char oc = q < sym.size() ? sym[q] : ' ';
    const int order = (oc == '1' || oc == '2' || oc == '3' || oc == '4' || oc == '6') ? oc - '0' : 0;
    if (order == 0) {
      fail(" Wrong rotation order in the Hall symbol: ", quoted);
      return;
    }
    int axis = g == 0 ? kZ : kNone;
    const auto implied = [&]() -> int {
      if (g == 1) return (order == 2 && (orders[0] == 3 || orders[0] == 6)) ? kPrime : kX;
      if (g == 2) return order == 3 ? kStar : kX;
      return kX;
    };
    V3 t{};
    int screw = 0;
    if (q + 1 >= sym.size()) {
      if (axis == kNone) axis = implied();
    } else {
      for (std::size_t k = q + 1; k < sym.size(); ++k) {
        const char c = sym[k];
        if (const int a = axis_code(c); a != kNone) {
          axis = a;
          continue;
        }
        if (axis == kNone) axis = implied();
        V3 v{};
        if (translation_letter(c, v)) {
          for (std::size_t j = 0; j < 3; ++j) t[j] += v[j];
        } else if (c >= '1' && c <= '5') {
          if (order != 3 && order != 4 && order != 6) {
            fail(" A screw digit needs the order 3, 4 or 6 in the Hall symbol: ", quoted);
            return;
          }
          if (screw != 0) {
            fail(" Two screw digits in one matrix symbol of the Hall symbol: ", quoted);
            return;
          }
          screw = c - '0';
        } else {
          fail(" Wrong character in the Hall symbol: ", quoted);
          return;
        }
      }
    }
    if (screw != 0) {
      if (axis < kX || axis > kZ) {
        fail(" A screw digit needs the axis x, y or z in the Hall symbol: ", quoted);
        return;
      }
      t[static_cast<std::size_t>(axis - 1)] += 12 * screw / order;
    }
    Mat3<int> m{};
    if (!rotation_matrix(order, axis, g == 0 ? axis : axes[0], m)) {
      fail(" Axis not allowed for the rotation order in the Hall symbol: ", quoted);
      return;
    }
    if (sign < 0)
      for (auto& row : m)
        for (int& x : row) x = -x;
    gen[static_cast<std::size_t>(g)] = {m, t};
    orders[static_cast<std::size_t>(g)] = order;
    axes[static_cast<std::size_t>(g)] = axis;
    ++g;
    p = end;
  }

  // Origin shift V: (R, t) becomes (R, t + V - R.V).
  if (has_shift) {
    for (int k = 0; k < g; ++k) {
      Op12& o = gen[static_cast<std::size_t>(k)];
      const V3 rv = mat_vec(o.r, shift);
      for (std::size_t j = 0; j < 3; ++j) o.t[j] += shift[j] - rv[j];
    }
    // The inversion (-1, 2c) becomes (-1, 2c + 2V).
    if (centric_code != 1) {
      centre = mod12({centre[0] + 2 * shift[0], centre[1] + 2 * shift[1], centre[2] + 2 * shift[2]});
      centric_code = centring_vector(lattice, centre) ? 2 : 0;
      if (centric_code == 2) centre = {0, 0, 0};
    }
  }

  Table tab;
  tab.e[0] = {kIdentity, {0, 0, 0}};
  tab.n = 1;
  const bool identity_only = g == 0 || (g == 1 && orders[0] == 1);
  std::array<std::size_t, 4> gen_index{};
  int num_gen_entries = 0;
  if (!identity_only) {
    for (int k = 0; k < g; ++k) {
      const Op12 o{gen[static_cast<std::size_t>(k)].r, mod12(gen[static_cast<std::size_t>(k)].t)};
      gen_index[static_cast<std::size_t>(num_gen_entries++)] = tab.n;
      tab.e[tab.n++] = o;
    }
  }
  num_generators = g;

  const auto exact_in_table = [&tab](const Op12& o) {
    for (std::size_t k = 0; k < tab.n; ++k)
      if (same_rotation(tab.e[k].r, o.r) && same_vector(tab.e[k].t, o.t)) return true;
    return false;
  };

  // Powers of each generator. With the generator's rotation numbered (see
  // the closure below), a power's rotation is a look-up and its kind is kept;
  // past the table's room the products are formed.
  Numbered_Rotations& rt = numbered_rotations();
  const int identity_number = rt.index_if_small(kIdentity);
  for (int k = 0; k < num_gen_entries; ++k) {
    const Op12 G = tab.e[gen_index[static_cast<std::size_t>(k)]];
    const int gn = identity_number >= 0 ? rt.index_if_small(G.r) : -1;
    const int kind = gn >= 0 ? rt.order_type(gn) : Rotation_Order_Type(G.r);
    const int ord = kind == -3 ? 6 : kind == -1 ? 2 : std::abs(kind);
    Op12 P{kIdentity, {0, 0, 0}};
    int pn = gn >= 0 ? identity_number : -1;
    for (int s = 1; s < ord; ++s) {
      const int cn = pn >= 0 ? rt.product(pn, gn) : -1;
      if (cn >= 0) {
        // product(P, G) with the rotation looked up.
        for (std::size_t i = 0; i < 3; ++i)
          P.t[i] = modulo(P.r[i][0] * G.t[0] + P.r[i][1] * G.t[1] + P.r[i][2] * G.t[2] + P.t[i], 12);
        P.r = rt.rotation(cn);
      } else {
        P = product(P, G);
      }
      pn = cn;
      if (exact_in_table(P)) continue;
      const bool reduced = reduce_by_lattice(lattice, P.t);
      if (reduced && same_vector(P.t, {0, 0, 0})) continue;
      if (tab.n >= kCapacity) {
        fail(" Dimension of Table exceeded (I)", "");
        return;
      }
      tab.e[tab.n++] = P;
    }
  }

  // Closure under products. A pass tries the pairs i <= j of the table as it
  // stood at the pass's start; a pair of entries that were there before the
  // previous pass was tried in that pass, and its product is known ever since
  // (the table only grows), so each pass tries only the pairs with an entry
  // that the previous pass added (j >= the previous size), in the same order.
  std::array<int, kCapacity> number{};
  bool numbered = tab.n > 1;
  if (tab.n > 1) {
    bool added = true;
    std::size_t tried = 0;  // the size up to which every pair was tried
    // The entries' rotations by their number in the closures' rotation table
    // (symmetry_exact_op.h): while every entry is numbered, the product of
    // two rotations is a look-up, and the entries of each rotation are
    // chained from its number, so that a product is compared with the
    // entries of its own rotation only (whether it is known does not depend
    // on the order in which they are looked at). A rotation that cannot be
    // numbered (an entry past 3, or a full table) ends that: from there on
    // products are formed and compared with every entry.
    for (std::size_t k = 0; k < tab.n && numbered; ++k) {
      number[k] = std::max(rt.index_if_small(tab.e[k].r), -1);
      numbered = number[k] >= 0;
    }
    std::array<int, Numbered_Rotations::kMax> head;
    std::array<int, kCapacity> next{};
    // While numbered, the entries' rotations (in -3..3) are packed for the
    // products' translations: columns of R + 4 (1..7) as three 16-bit fields
    // (as the rotation table keeps them) and t as another, with the offset (120 - 4 sum_k t_k) of each field
    // as the right factor. A field of sum_k col_k(i) t_k(j) + t(i) + off(j)
    // is then R_i t_j + t_i + 120, in 21..230 (a field never borrows: the
    // exact sum of fields in range is their packed value).
    constexpr std::uint64_t kLanes = 1 | (std::uint64_t{1} << 16) | (std::uint64_t{1} << 32);
    std::array<std::array<std::uint64_t, 4>, kCapacity> packed;
    std::array<std::uint64_t, kCapacity> offset;
    const auto pack = [&](std::size_t k) {
      const Op12& e = tab.e[k];
      const std::array<std::uint64_t, 3>& c = rt.columns(number[k]);
      packed[k] = {c[0], c[1], c[2], 0};
      packed[k][3] = static_cast<std::uint64_t>(e.t[0]) | (static_cast<std::uint64_t>(e.t[1]) << 16) |
                     (static_cast<std::uint64_t>(e.t[2]) << 32);
      offset[k] = 120 * kLanes - static_cast<std::uint64_t>(4 * (e.t[0] + e.t[1] + e.t[2])) * kLanes;
    };
    if (numbered) {
      head.fill(-1);
      for (std::size_t k = 0; k < tab.n; ++k) {
        next[k] = head[static_cast<std::size_t>(number[k])];
        head[static_cast<std::size_t>(number[k])] = static_cast<int>(k);
        pack(k);
      }
    }
    while (added) {
      added = false;
      const std::size_t N = tab.n;
      for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = std::max(i, tried); j < N; ++j) {
          const Op12& ei = tab.e[i];
          const Op12& ej = tab.e[j];
          Op12 P;
          int pn = -1;
          if (numbered) {
            pn = rt.product(number[i], number[j]);
            numbered = pn >= 0;
          }
          if (numbered) {
            // The rotation is copied only when the product is added.
            const std::array<std::uint64_t, 4>& pi = packed[i];
            const std::uint64_t sum = pi[0] * static_cast<std::uint64_t>(ej.t[0]) +
                                      pi[1] * static_cast<std::uint64_t>(ej.t[1]) +
                                      pi[2] * static_cast<std::uint64_t>(ej.t[2]) + pi[3] + offset[j];
            for (std::size_t r = 0; r < 3; ++r) P.t[r] = kModulo12[(sum >> (16 * r)) & 0xFFu];
          } else {
            P = product(ei, ej);
          }
          reduce_by_lattice(lattice, P.t);
          const auto same_coset = [&](const Op12& e) {
            return same_vector(e.t, P.t) || lattice_test(lattice, wrap12({e.t[0] + P.t[0], e.t[1] + P.t[1], e.t[2] + P.t[2]})) ||
                   lattice_test(lattice, wrap12({e.t[0] - P.t[0], e.t[1] - P.t[1], e.t[2] - P.t[2]}));
          };
          bool known = false;
          if (numbered) {
            for (int k = head[static_cast<std::size_t>(pn)]; k >= 0 && !known; k = next[static_cast<std::size_t>(k)])
              known = same_coset(tab.e[static_cast<std::size_t>(k)]);
          } else {
            for (std::size_t k = 0; k < tab.n && !known; ++k) {
              const Op12& e = tab.e[k];
              if (!same_rotation(e.r, P.r)) continue;
              known = same_coset(e);
            }
          }
          if (known) continue;
          if (tab.n >= kCapacity) {
            fail(" Dimension of Table exceeded (II)", "");
            return;
          }
          if (numbered) {
            tab.e[tab.n].r = rt.rotation(pn);
            tab.e[tab.n].t = P.t;
            number[tab.n] = pn;
            next[tab.n] = head[static_cast<std::size_t>(pn)];
            head[static_cast<std::size_t>(pn)] = static_cast<int>(tab.n);
            pack(tab.n);
          } else {
            tab.e[tab.n] = P;
          }
          ++tab.n;
          added = true;
        }
      }
      tried = N;
    }
  }

  // One operator per lattice coset, and, for a centric group, one per coset
  // of the inversion: the builder adds the centring translations and the
  // inversion products itself.
  Table out;
  std::size_t inv = kCapacity;
  for (std::size_t k = 0; k < tab.n; ++k)
    if (same_rotation(tab.e[k].r, kMinusIdentity)) {
      inv = k;
      break;
    }
  if (inv < kCapacity && centric_code == 1) {
    centric_code = centring_vector(lattice, tab.e[inv].t) ? 2 : 0;
    centre = centric_code == 2 ? V3{0, 0, 0} : tab.e[inv].t;
  }
  const V3 inv_t = centre;
  const bool drop_inversion_coset = centric_code != 1;
  // With the table's rotations numbered, equal rotations are equal numbers;
  // the negated rotation of each kept entry is numbered once (-1: compared
  // entry by entry).
  std::array<int, kCapacity> out_number{};
  std::array<int, kCapacity> out_negated{};
  for (std::size_t k = 0; k < tab.n; ++k) {
    const Op12& e = tab.e[k];
    bool dup = false;
    for (std::size_t j = 0; j < out.n && !dup; ++j) {
      const Op12& o = out.e[j];
      const bool same = numbered ? out_number[j] == number[k] : same_rotation(o.r, e.r);
      if (same && same_mod_lattice(lattice, o.t, e.t)) dup = true;
      if (drop_inversion_coset) {
        // (-1, inv_t).(R, t) = (-R, inv_t - t)
        bool negated_same = false;
        if (numbered && out_negated[j] >= 0) {
          negated_same = out_negated[j] == number[k];
        } else {
          Mat3<int> mr = o.r;
          for (auto& row : mr)
            for (int& x : row) x = -x;
          negated_same = same_rotation(mr, e.r);
        }
        if (!negated_same) continue;
        const V3 it = wrap12({inv_t[0] - o.t[0], inv_t[1] - o.t[1], inv_t[2] - o.t[2]});
        if (same_mod_lattice(lattice, it, e.t)) dup = true;
      }
    }
    if (dup) continue;
    if (numbered) {
      out_number[out.n] = number[k];
      out_negated[out.n] = drop_inversion_coset ? rt.negated(number[k]) : -1;
    }
    out.e[out.n++] = e;
  }
  if (out.n > static_cast<std::size_t>(kMaxHallOps)) {
    fail(" Dimension of Table exceeded (II)", "");
    return;
  }

  for (std::size_t k = 0; k < out.n; ++k) {
    rot[k] = out.e[k].r;
    for (std::size_t j = 0; j < 3; ++j) trans[k][j] = static_cast<float>(out.e[k].t[j]) / 12.0f;
  }
  num_ops = static_cast<int>(out.n);
  ibravl = code;
  if (centric_code == 0) {
    for (std::size_t j = 0; j < 3; ++j) inversion_centre[j] = static_cast<float>(centre[j]) / 24.0f;
  }
  char family = ' ';
  if (numbered) detail::crystal_system_of_numbered(std::span<const int>(out_number.data(), out.n), crystal_system, family);
  else Crystal_System_Of_Ops(num_ops, std::span<const Mat3<int>>(rot.data(), out.n), crystal_system, family);
  if (Symmetry_Error) return;
  bravais[0] = family;
  bravais[1] = lattice;
  Set_Lattice_Centring(std::string_view(&lattice, 1));
}

Reduced_Operator_Set Hall_Operators(std::string_view hall) {
  Reduced_Operator_Set result;
  detail::hall_operators_into(hall, result);
  return result;
}

void Operators_From_Hall_Symbol(int& crystal_system, int& centric_code, int& ibravl, int& num_ops,
                                std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                textio::FixedText<2>& bravais, Vec3<float>& inversion_centre, int& num_generators,
                                std::string_view hall) {
  std::fill(rot.begin(), rot.end(), Mat3<int>{});
  std::fill(trans.begin(), trans.end(), Vec3<float>{});
  const Lattice_Centring_Type lattice_before = Current_Lattice_Centring;
  const Reduced_Operator_Set r = Hall_Operators(hall);
  centric_code = r.Centric_Code;
  num_generators = r.Num_Generators;
  const auto n = static_cast<std::size_t>(r.Num_Ops);
  if (rot.size() < n || trans.size() < n) {
    // Nothing of the result is handed over, and the lattice stays as it was.
    crystal_system = 0;
    ibravl = 0;
    num_ops = 0;
    bravais = "  ";
    inversion_centre = {0.0f, 0.0f, 0.0f};
    Current_Lattice_Centring = lattice_before;
    std::string quoted;
    for (const char c : hall.substr(0, std::min<std::size_t>(16, hall.size()))) quoted += upper_ascii(c);
    fail(" Operators_From_Hall_Symbol: the operator arrays are too short for ", textio::trim(quoted));
    return;
  }
  crystal_system = r.Crystal_System;
  ibravl = r.Lattice_Code;
  num_ops = r.Num_Ops;
  bravais = r.Bravais.view();
  inversion_centre = r.Inversion_Centre;
  std::copy(r.Rot.begin(), r.Rot.begin() + static_cast<std::ptrdiff_t>(n), rot.begin());
  std::copy(r.Trans.begin(), r.Trans.begin() + static_cast<std::ptrdiff_t>(n), trans.begin());
}

}  // namespace tavelox::symmetry
