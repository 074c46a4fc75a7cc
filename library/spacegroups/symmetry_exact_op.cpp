// Space-group symmetry: the exact operator (translations in 24ths) and the
// closure of generators into a finite group modulo whole lattice translations.
// No error state.
#include "spacegroups/symmetry_exact_op.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundations/core_intrinsics.h"
#include "foundations/core_thread_scratch.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

int to_24ths_outside(float x) noexcept {
  if (!std::isfinite(x)) return 0;
  // Whole cells do not change an operator; taking them off first keeps 24 x
  // within the range of int (the rounding of ordinary values is unchanged).
  if (std::fabs(x) >= 1.0e6f) x = std::fmod(x, 1.0f);
  const float y = 24.0f * x;
  int t = static_cast<int>(y);
  const float f = y - static_cast<float>(t);
  if (f >= 0.5f) ++t;
  else if (f <= -0.5f) --t;
  return modulo(t, 24);
}

int to_24ths(float x) noexcept { return to_24ths_inline(x); }

Trans24 reduce_24ths(const Trans24& t) noexcept { return {modulo(t[0], 24), modulo(t[1], 24), modulo(t[2], 24)}; }

Symmetry_Op_Type to_symmetry_op(const ExactOp& op) noexcept { return {op.Rot, from_24ths(op.Trans)}; }

namespace {

[[gnu::always_inline]] inline ExactOp product(const ExactOp& a, const ExactOp& b) noexcept {
  ExactOp c;
  for (std::size_t i = 0; i < 3; ++i) {
    int s = a.Trans[i];
    for (std::size_t j = 0; j < 3; ++j) {
      int v = 0;
      for (std::size_t k = 0; k < 3; ++k) v += a.Rot[i][k] * b.Rot[k][j];
      c.Rot[i][j] = v;
      s += a.Rot[i][j] * b.Trans[j];
    }
    c.Trans[i] = modulo(s, 24);
  }
  return c;
}

}  // namespace

ExactOp operator*(const ExactOp& a, const ExactOp& b) noexcept { return product(a, b); }

int determinant(const Mat3<int>& m) noexcept {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Mat3<int> negated(const Mat3<int>& m) noexcept {
  Mat3<int> r;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = -m[i][j];
  return r;
}

ExactOp inverse(const ExactOp& op) noexcept {
  ExactOp inv;
  const int d = determinant(op.Rot);
  if (d != 1 && d != -1) {
    inv.Rot = {};
    inv.Trans = {0, 0, 0};
    return inv;
  }
  // R^-1 = adj(R) / det, exact for det = +-1.
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv.Rot[i][j] = d * (op.Rot[r0][c0] * op.Rot[r1][c1] - op.Rot[r0][c1] * op.Rot[r1][c0]);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    int s = 0;
    for (std::size_t j = 0; j < 3; ++j) s += inv.Rot[i][j] * op.Trans[j];
    inv.Trans[i] = modulo(-s, 24);
  }
  return inv;
}

int op_order(const ExactOp& op) noexcept {
  ExactOp p = op;
  for (int k = 1; k <= 6; ++k) {
    if (p == kIdentityOp) return k;
    p = p * op;
  }
  return 0;
}

std::string jones_text(const ExactOp& op) { return Symmetry_Op_Text_I(op.Rot, from_24ths(op.Trans)); }

bool small_rotation(const Mat3<int>& r) noexcept {
  for (const auto& row : r)
    for (int v : row)
      if (v < -3 || v > 3) return false;
  return true;
}

std::uint64_t op_key(const ExactOp& op) noexcept {
  std::uint64_t k = 1;
  for (const auto& row : op.Rot)
    for (int v : row) k = (k << 3) | static_cast<std::uint64_t>(v + 3);
  for (int v : op.Trans) k = (k << 5) | static_cast<std::uint64_t>(v);
  return k;
}

namespace {

std::size_t slot_of(std::uint64_t key) noexcept { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54); }

}  // namespace

void ExactGroup::clear() noexcept {
  for (int i = 0; i < n; ++i) slots[slot_index[static_cast<std::size_t>(i)]] = 0;
  n = 0;
}

bool ExactGroup::contains(const ExactOp& op) const noexcept {
  if (!small_rotation(op.Rot)) return false;
  const std::uint64_t k = op_key(op);
  std::size_t h = slot_of(k);
  while (slots[h] != 0) {
    if (slots[h] == k) return true;
    h = (h + 1) & (slots.size() - 1);
  }
  return false;
}

int ExactGroup::add(const ExactOp& op) noexcept {
  if (!small_rotation(op.Rot)) return -1;
  const std::uint64_t k = op_key(op);
  std::size_t h = slot_of(k);
  while (slots[h] != 0) {
    if (slots[h] == k) return 0;
    h = (h + 1) & (slots.size() - 1);
  }
  if (n >= kMaxExactGroupOps) return -1;
  slots[h] = k;
  slot_index[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(h);
  ops[static_cast<std::size_t>(n++)] = op;
  return 1;
}

namespace {

// op_key of an operator whose rotation is small, with the test of that: false
// (key unset) when an entry lies outside -3..3.
[[gnu::always_inline]] inline bool small_key(const ExactOp& op, std::uint64_t& key) noexcept {
  std::uint64_t k = 1;
  bool small = true;
  for (const auto& row : op.Rot)
    for (const int v : row) {
      small &= v >= -3 && v <= 3;
      k = (k << 3) | static_cast<std::uint64_t>(v + 3);
    }
  for (const int v : op.Trans) k = (k << 5) | static_cast<std::uint64_t>(v);
  key = k;
  return small;
}

// ExactGroup::add of an operator with a small rotation whose key is known.
[[gnu::always_inline]] inline int add_keyed(ExactGroup& g, const ExactOp& op, std::uint64_t k) noexcept {
  std::size_t h = slot_of(k);
  while (g.slots[h] != 0) {
    if (g.slots[h] == k) return 0;
    h = (h + 1) & (g.slots.size() - 1);
  }
  if (g.n >= kMaxExactGroupOps) return -1;
  g.slots[h] = k;
  g.slot_index[static_cast<std::size_t>(g.n)] = static_cast<std::uint16_t>(h);
  g.ops[static_cast<std::size_t>(g.n++)] = op;
  return 1;
}

}  // namespace

namespace {

thread_local Thread_Scratch<Numbered_Rotations> t_rotations;

}  // namespace

Numbered_Rotations& numbered_rotations() noexcept { return t_rotations.get(); }

Numbered_Rotations::Numbered_Rotations() {
  for (auto& row : product_) row.fill(static_cast<std::int16_t>(kUnknown));
  order_type_.fill(kNoOrderType);
  negated_.fill(static_cast<std::int16_t>(kUnknown));
}

int Numbered_Rotations::form_negated(int i) noexcept {
  const int k = index(symmetry::negated(rot_[static_cast<std::size_t>(i)]));
  // Past the table's room the negation is looked up again each time.
  if (k >= 0) negated_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(k);
  return k;
}

int Numbered_Rotations::form_order_type(int i) noexcept {
  const int k = Rotation_Order_Type(rot_[static_cast<std::size_t>(i)]);
  order_type_[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(k);
  return k;
}

int Numbered_Rotations::insert(const Mat3<int>& r, std::uint64_t key, std::size_t h) noexcept {
  if (n_ >= kMax) return -1;
  slot_key_[h] = key;
  slot_index_[h] = static_cast<std::int16_t>(n_);
  rot_[static_cast<std::size_t>(n_)] = r;
  key_[static_cast<std::size_t>(n_)] = key;
  for (std::size_t c = 0; c < 3; ++c) {
    columns_[static_cast<std::size_t>(n_)][c] = static_cast<std::uint64_t>(r[0][c] + 4) |
                                                (static_cast<std::uint64_t>(r[1][c] + 4) << 16) |
                                                (static_cast<std::uint64_t>(r[2][c] + 4) << 32);
    std::uint64_t c18 = 0, c15 = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      c18 += static_cast<std::uint64_t>(static_cast<std::int64_t>(r[a][c])) << (18 * (2 - a));
      c15 += static_cast<std::uint64_t>(static_cast<std::int64_t>(r[a][c])) << (15 * (2 - a));
    }
    signed_columns_[static_cast<std::size_t>(n_)][c] = c18;
    signed_columns_[static_cast<std::size_t>(n_)][3 + c] = c15;
  }
  return n_++;
}

int Numbered_Rotations::form_product(int a, int b) noexcept {
  const Mat3<int>& ra = rot_[static_cast<std::size_t>(a)];
  const Mat3<int>& rb = rot_[static_cast<std::size_t>(b)];
  Mat3<int> c;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) c[i][j] = ra[i][0] * rb[0][j] + ra[i][1] * rb[1][j] + ra[i][2] * rb[2][j];
  const int r = index_if_small(c);
  // A product that could not be numbered is formed again each time.
  if (r != -1) product_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = static_cast<std::int16_t>(r);
  return r;
}

CloseStatus close_group(std::span<const ExactOp> gens, ExactGroup& g) noexcept {
  Numbered_Rotations& rt = t_rotations.get();
  // The number of each element's rotation (-1: not numbered) and of each
  // generator's.
  std::array<std::int16_t, kMaxExactGroupOps> element_rot;
  std::array<std::int16_t, 32> ess_rot;
  g.clear();
  g.add(kIdentityOp);
  element_rot[0] = static_cast<std::int16_t>(rt.index(kIdentityRotation));
  // Only generators that the group so far does not hold are used for the
  // products: a full operator list then costs little more than its generators.
  std::array<ExactOp, 32> ess;
  std::size_t ne = 0;
  for (const ExactOp& o : gens) {
    if (!small_rotation(o.Rot) || std::abs(determinant(o.Rot)) != 1) return CloseStatus::BadRotation;
    if (g.contains(o)) continue;
    if (ne == ess.size()) return CloseStatus::TooLarge;
    ess_rot[ne] = static_cast<std::int16_t>(rt.index(o.Rot));
    ess[ne++] = o;
    // The set before this generator is closed under right multiplication by
    // the earlier ones: its products with them are held already (their add
    // would change nothing), so only its products with the new generator and
    // the products of the elements added from here on are formed.
    const int closed = g.n;
    if (g.add(o) < 0) return CloseStatus::TooLarge;
    element_rot[static_cast<std::size_t>(g.n - 1)] = ess_rot[ne - 1];
    // Every element times every generator: a finite set closed under right
    // multiplication by the generators is the group they generate.
    for (int i = 0; i < g.n; ++i) {
      const ExactOp& a = g.ops[static_cast<std::size_t>(i)];
      const int ra = element_rot[static_cast<std::size_t>(i)];
      for (std::size_t k = i < closed ? ne - 1 : 0; k < ne; ++k) {
        const int rb = ess_rot[k];
        const int rc = ra >= 0 && rb >= 0 ? rt.product(ra, rb) : -1;
        if (rc == Numbered_Rotations::kNotSmall) return CloseStatus::BadRotation;
        if (rc >= 0) {
          // a.b with the product's rotation looked up: the translation is
          // a.Rot b.Trans + a.Trans, and the key op_key's.
          Trans24 t;
          for (std::size_t r = 0; r < 3; ++r)
            t[r] = modulo(a.Trans[r] + a.Rot[r][0] * ess[k].Trans[0] + a.Rot[r][1] * ess[k].Trans[1] +
                              a.Rot[r][2] * ess[k].Trans[2],
                          24);
          const std::uint64_t key = rt.key(rc) | (static_cast<std::uint64_t>(t[0]) << 10) |
                                    (static_cast<std::uint64_t>(t[1]) << 5) | static_cast<std::uint64_t>(t[2]);
          std::size_t h = slot_of(key);
          while (g.slots[h] != 0 && g.slots[h] != key) h = (h + 1) & (g.slots.size() - 1);
          if (g.slots[h] == key) continue;
          if (g.n >= kMaxExactGroupOps) return CloseStatus::TooLarge;
          g.slots[h] = key;
          g.slot_index[static_cast<std::size_t>(g.n)] = static_cast<std::uint16_t>(h);
          element_rot[static_cast<std::size_t>(g.n)] = static_cast<std::int16_t>(rc);
          g.ops[static_cast<std::size_t>(g.n++)] = ExactOp{rt.rotation(rc), t};
          continue;
        }
        const ExactOp p = product(a, ess[k]);
        std::uint64_t key = 0;
        if (!small_key(p, key)) return CloseStatus::BadRotation;
        const int added = add_keyed(g, p, key);
        if (added < 0) return CloseStatus::TooLarge;
        if (added > 0) element_rot[static_cast<std::size_t>(g.n - 1)] = static_cast<std::int16_t>(rt.index(p.Rot));
      }
    }
  }
  return CloseStatus::Ok;
}

int centring_of(const ExactGroup& g, std::span<Trans24> out) noexcept {
  int n = 0;
  for (const ExactOp& o : g.view())
    if (o.Rot == kIdentityRotation && o.Trans != Trans24{0, 0, 0} && static_cast<std::size_t>(n) < out.size())
      out[static_cast<std::size_t>(n++)] = o.Trans;
  return n;
}

char letter_of_centring(std::span<const Trans24> c) noexcept {
  const auto has = [&](const Trans24& v) { return std::find(c.begin(), c.end(), v) != c.end(); };
  switch (c.size()) {
    case 0: return 'P';
    case 1:
      if (has({0, 12, 12})) return 'A';
      if (has({12, 0, 12})) return 'B';
      if (has({12, 12, 0})) return 'C';
      if (has({12, 12, 12})) return 'I';
      return 'Z';
    case 2: return has({16, 8, 8}) && has({8, 16, 16}) ? 'R' : 'Z';
    case 3: return has({0, 12, 12}) && has({12, 0, 12}) && has({12, 12, 0}) ? 'F' : 'Z';
    default: return 'Z';
  }
}

}  // namespace tavelox::symmetry
