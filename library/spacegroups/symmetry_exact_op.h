// Space-group symmetry: the exact operator x' = Rot.x + Trans/24, an integer
// rotation with the translation in 24ths of the cell edges reduced to 0..23,
// with its product, inverse, equality, order and Jones text ("-x+1/2,y,z+1/4");
// and the closure of generators into a finite group modulo whole lattice
// translations (fixed capacity, no allocation). No error state.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_EXACT_OP_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_EXACT_OP_H

#include <array>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// A translation in 24ths, each component 0..23 once reduced.
using Trans24 = std::array<int, 3>;

inline constexpr Mat3<int> kIdentityRotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr Mat3<int> kInversionRotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// x' = Rot.x + Trans/24. Equal operators have identical rotations and
// translations; the order sorts rotation rows first, then the translation.
struct ExactOp {
  Mat3<int> Rot = kIdentityRotation;
  Trans24 Trans{};
  friend bool operator==(const ExactOp&, const ExactOp&) = default;
  friend auto operator<=>(const ExactOp&, const ExactOp&) = default;
};

inline constexpr ExactOp kIdentityOp{};
inline constexpr ExactOp kInversionOp{kInversionRotation, {0, 0, 0}};

// n modulo 24 (n below 512) and modulo 12 (n below 256) by table: the closures
// and the orbit loop reduce sums of a known range, offset to be positive.
inline constexpr std::array<std::uint8_t, 512> kModulo24 = [] {
  std::array<std::uint8_t, 512> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i % 24);
  return t;
}();
inline constexpr std::array<std::uint8_t, 256> kModulo12 = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i % 12);
  return t;
}();

// One real component in 24ths, rounded half away from zero and reduced to
// 0..23; NaN and infinities give 0, and huge values are reduced before rounding.
int to_24ths(float x) noexcept;
// The same for values whose magnitude is not below 10^6, NaN and infinities.
int to_24ths_outside(float x) noexcept;
// In line: every build converts each of its operators, and almost every value
// is a small fraction already in 0..23 once rounded. nint in line: y - t is
// the exact fraction of y (|y| below 2^25, t exact as a float), rounded away
// from zero at one half as nint rounds.
[[gnu::always_inline]] inline int to_24ths_inline(float x) noexcept {
  if (!(std::fabs(x) < 1.0e6f)) return to_24ths_outside(x);
  const float y = 24.0f * x;
  int t = static_cast<int>(y);
  const float f = y - static_cast<float>(t);
  t += static_cast<int>(f >= 0.5f) - static_cast<int>(f <= -0.5f);
  if (static_cast<unsigned>(t) < 24u) return t;
  return t < 0 && t >= -24 ? t + 24 : modulo(t, 24);
}
inline Trans24 to_24ths(const Vec3<float>& v) noexcept {
  return {to_24ths_inline(v[0]), to_24ths_inline(v[1]), to_24ths_inline(v[2])};
}
inline Vec3<float> from_24ths(const Trans24& t) noexcept {
  return {static_cast<float>(t[0]) / 24.0f, static_cast<float>(t[1]) / 24.0f, static_cast<float>(t[2]) / 24.0f};
}
// Floor modulo 24 of each component.
Trans24 reduce_24ths(const Trans24& t) noexcept;
// Floor modulo 24 of one value, with a wrap for -24..47 (sums and
// differences of reduced translations) and the division for any other.
[[gnu::always_inline]] inline int modulo_24(int s) noexcept {
  const auto u = static_cast<unsigned>(s);
  if (u < 24u) return s;
  if (u + 24u < 24u) return s + 24;  // -24..-1
  if (u - 24u < 24u) return s - 24;  // 24..47
  return modulo(s, 24);
}

inline ExactOp exact_op(const Mat3<int>& rot, const Vec3<float>& trans) noexcept { return {rot, to_24ths(trans)}; }
inline ExactOp exact_op(const Symmetry_Op_Type& op) noexcept { return exact_op(op.Rot, op.Trans); }
Symmetry_Op_Type to_symmetry_op(const ExactOp& op) noexcept;

// a.b, b applied first; the translation reduced modulo 24.
ExactOp operator*(const ExactOp& a, const ExactOp& b) noexcept;
// The operator whose product with op is the identity modulo whole lattice
// translations. The rotation must have determinant +-1; otherwise the result
// carries the zero rotation.
ExactOp inverse(const ExactOp& op) noexcept;
// Smallest k >= 1 with op^k the identity (translations modulo 1), 0 when none
// up to 6 (a rotation that is not crystallographic, or a pure translation of
// order above 6 such as 1/24).
int op_order(const ExactOp& op) noexcept;

int determinant(const Mat3<int>& m) noexcept;
Mat3<int> negated(const Mat3<int>& m) noexcept;

// "-x+1/2,y,z+1/4", the module's operator text (Symmetry_Op_Text_I).
std::string jones_text(const ExactOp& op);

// Every rotation entry lies in -3..3, the range of the operator key.
bool small_rotation(const Mat3<int>& r) noexcept;
// Packed key of an operator with a small rotation: 27 bits of rotation (3 per
// entry) and 15 of translation (5 per component); never 0. Equal keys mean
// equal operators.
std::uint64_t op_key(const ExactOp& op) noexcept;

// The small rotations a thread has met, numbered in the order met, with
// their products as they are first needed: a product of two numbered
// rotations is then a look-up (a group has a few dozen rotations, and the
// closures form each of their products many times). One table per thread
// (numbered_rotations()); its numbers stay valid for the thread's life.
class Numbered_Rotations {
 public:
  static constexpr int kMax = 128;
  static constexpr int kUnknown = -2;
  static constexpr int kNotSmall = -3;

  Numbered_Rotations();
  // The number of a rotation; kNotSmall when an entry lies outside -3..3,
  // -1 when the table is full.
  int index_if_small(const Mat3<int>& r) noexcept {
    // op_key of the rotation with a null translation, each entry's field
    // formed on its own.
    std::uint64_t key = std::uint64_t{1} << 42;
    bool small = true;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        const int v = r[i][j];
        small &= static_cast<unsigned>(v + 3) <= 6u;
        key |= static_cast<std::uint64_t>(static_cast<unsigned>(v + 3) & 7u) << (15 + 3 * (8 - (3 * i + j)));
      }
    if (!small) return kNotSmall;
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54) & (kSlots - 1);
    while (slot_key_[h] != 0) {
      if (slot_key_[h] == key) return slot_index_[h];
      h = (h + 1) & (kSlots - 1);
    }
    return insert(r, key, h);
  }
  // The number of a small rotation; -1 when the table is full.
  int index(const Mat3<int>& r) noexcept {
    const int i = index_if_small(r);
    return i == kNotSmall ? -1 : i;
  }
  // The number of rotation a times rotation b; kNotSmall when the product
  // has an entry outside -3..3, -1 when it cannot be numbered.
  int product(int a, int b) noexcept {
    const std::int16_t p = product_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
    return p != kUnknown ? p : form_product(a, b);
  }
  const Mat3<int>& rotation(int i) const noexcept { return rot_[static_cast<std::size_t>(i)]; }
  // op_key of the rotation with a null translation.
  std::uint64_t key(int i) const noexcept { return key_[static_cast<std::size_t>(i)]; }
  // The columns of rotation i plus 4 (entries 1..7) as three 16-bit fields
  // of one integer each: sum_k columns(i)[k] t_k is R t + 4 sum_k t_k in
  // each field, so that a product's translation costs three products.
  const std::array<std::uint64_t, 3>& columns(int i) const noexcept { return columns_[static_cast<std::size_t>(i)]; }
  // The columns as signed sums over the rows, 18 bits a row and then 15
  // bits a row: the orbit loop keys a point's matrix and its text with them.
  const std::array<std::uint64_t, 6>& signed_columns(int i) const noexcept {
    return signed_columns_[static_cast<std::size_t>(i)];
  }
  // The number of minus rotation i (index of its negation), worked out once;
  // -1 when it cannot be numbered.
  int negated(int i) noexcept {
    const std::int16_t k = negated_[static_cast<std::size_t>(i)];
    return k != kUnknown ? k : form_negated(i);
  }
  // Rotation_Order_Type of rotation i, worked out once (the crystal system
  // of every build counts the kinds of its rotations).
  int order_type(int i) noexcept {
    const std::int8_t k = order_type_[static_cast<std::size_t>(i)];
    return k != kNoOrderType ? k : form_order_type(i);
  }

 private:
  static constexpr std::size_t kSlots = 512;
  int insert(const Mat3<int>& r, std::uint64_t key, std::size_t h) noexcept;
  int form_product(int a, int b) noexcept;
  int form_order_type(int i) noexcept;
  int form_negated(int i) noexcept;
  static constexpr std::int8_t kNoOrderType = 127;  // the kinds lie in -6..6

  std::array<Mat3<int>, kMax> rot_{};
  std::array<std::uint64_t, kMax> key_{};
  int n_ = 0;
  std::array<std::uint64_t, kSlots> slot_key_{};
  std::array<std::int16_t, kSlots> slot_index_{};
  std::array<std::array<std::int16_t, kMax>, kMax> product_{};
  std::array<std::int8_t, kMax> order_type_{};
  std::array<std::int16_t, kMax> negated_{};
  std::array<std::array<std::uint64_t, 3>, kMax> columns_{};
  std::array<std::array<std::uint64_t, 6>, kMax> signed_columns_{};
};

Numbered_Rotations& numbered_rotations() noexcept;

// ---------------------------------------------------------------------------
// Finite groups modulo whole lattice translations
// ---------------------------------------------------------------------------

// Largest group the closure holds (a space group with its centring
// translations has at most 192 operators; twice that leaves room for the
// lattice-free operator lists a user may give).
inline constexpr int kMaxExactGroupOps = 384;

// Operators in the order they were added, with an open-addressing set of their
// keys. About 26 KB: keep one per thread rather than one per call.
struct ExactGroup {
  std::array<ExactOp, kMaxExactGroupOps> ops{};
  int n = 0;
  std::array<std::uint64_t, 1024> slots{};
  // The slot of each operator, so that a clear empties only those (a group
  // is cleared on every build, and most hold a few dozen operators).
  std::array<std::uint16_t, kMaxExactGroupOps> slot_index{};

  void clear() noexcept;
  bool contains(const ExactOp& op) const noexcept;
  // 1 added, 0 present already, -1 full. The rotation must be small.
  int add(const ExactOp& op) noexcept;
  std::span<const ExactOp> view() const noexcept { return {ops.data(), static_cast<std::size_t>(n)}; }
};

enum class CloseStatus { Ok, TooLarge, BadRotation };

// The group generated by gens: the identity first, then the generators in the
// order given, then their products in the order found. BadRotation for a
// generator or product whose rotation is not small or has determinant other
// than +-1; TooLarge beyond kMaxExactGroupOps.
CloseStatus close_group(std::span<const ExactOp> gens, ExactGroup& g) noexcept;

// Centring translations (identity rotation, translation not zero) of a group,
// in the order held; returns how many were written (at most out.size()).
int centring_of(const ExactGroup& g, std::span<Trans24> out) noexcept;

// Letter P A B C I R F of an exact centring set without the null vector; Z for
// any other set.
char letter_of_centring(std::span<const Trans24> centrings) noexcept;

}  // namespace tavelox::symmetry

#endif
