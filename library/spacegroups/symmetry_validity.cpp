// Space-group symmetry: the check that a record's operators form a space
// group. Exact arithmetic in 24ths: the operators and the record's centring
// vectors are closed into a group modulo whole lattice translations, whose
// pure translations must be the centring vectors and whose cosets of the
// lattice must each be given. No allocation; the message is returned, not set.
#include <algorithm>
#include <array>
#include <cstdint>

#include "foundations/core_thread_scratch.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"
#include "spacegroups/symmetry_exact_op.h"

namespace tavelox::symmetry {

namespace {

thread_local Thread_Scratch<ExactGroup> t_list;     // the operators given, for repetitions
thread_local Thread_Scratch<ExactGroup> t_closure;  // the group they generate with the lattice
// Work arrays of 19 and 3 KB, held per thread rather than zeroed on each call
// (only the entries a call writes are read).
thread_local Thread_Scratch<std::array<ExactOp, kMaxExactGroupOps + kMaxLatticeVectors>> t_gens;
thread_local std::array<std::uint64_t, kMaxExactGroupOps> t_cosets;

constexpr std::string_view kNot = " Not a space group: ";

bool fail(std::string* message, std::string_view a, std::string_view b = {}, std::string_view c = {},
          std::string_view d = {}, std::string_view e = {}) {
  if (message != nullptr) {
    message->assign(kNot);
    for (std::string_view s : {a, b, c, d, e}) message->append(s);
  }
  return false;
}

std::string translation_text(const Trans24& t) { return jones_text(ExactOp{kIdentityRotation, t}); }

Trans24 rotate(const Mat3<int>& r, const Trans24& t) noexcept {
  Trans24 v{};
  for (std::size_t i = 0; i < 3; ++i) v[i] = r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2];
  return reduce_24ths(v);
}

Trans24 add(const Trans24& a, const Trans24& b) noexcept {
  return {modulo_24(a[0] + b[0]), modulo_24(a[1] + b[1]), modulo_24(a[2] + b[2])};
}

}  // namespace

namespace detail {

bool valid_space_group_general(const SpaceGroup_Type& spg, std::string* message) {
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  if (m < 1) return fail(message, "it holds no operator");
  if (m > kMaxExactGroupOps) return fail(message, "more than 384 operators");

  // The lattice: the null vector and the record's centring vectors.
  std::array<Trans24, kMaxLatticeVectors> lat{};
  int nl = 1;
  const int nc = std::min(spg.Num_Centring, static_cast<int>(spg.Centring_Vectors.size()));
  for (int k = 1; k < nc && nl < kMaxLatticeVectors; ++k) {
    const Trans24 v = to_24ths(spg.Centring_Vectors[static_cast<std::size_t>(k)]);
    if (std::find(lat.begin(), lat.begin() + nl, v) != lat.begin() + nl)
      return fail(message, "the centring vector ", translation_text(v), " is null or repeated");
    lat[static_cast<std::size_t>(nl++)] = v;
  }
  const std::span<const Trans24> lattice(lat.data(), static_cast<std::size_t>(nl));
  const auto in_lattice = [&](const Trans24& v) { return std::find(lattice.begin(), lattice.end(), v) != lattice.end(); };
  const std::string_view letter = spg.Lattice_Type.trimmed();

  // Every operator once, the identity among them.
  ExactGroup& list = t_list.get();
  ExactGroup& closure = t_closure.get();
  list.clear();
  for (int i = 0; i < m; ++i) {
    const ExactOp o = exact_op(spg.Ops[static_cast<std::size_t>(i)]);
    const int d = determinant(o.Rot);
    if (!small_rotation(o.Rot) || (d != 1 && d != -1))
      return fail(message, "the rotation of ", jones_text(o), " is not crystallographic");
    if (list.add(o) == 0) {
      if (o == kIdentityOp) return fail(message, "the identity is given more than once");
      return fail(message, "the operator ", jones_text(o), " is given more than once");
    }
  }
  if (!list.contains(kIdentityOp)) return fail(message, "the identity is missing");

  // The group of the operators and the centring translations.
  std::array<ExactOp, kMaxExactGroupOps + kMaxLatticeVectors>& gens = t_gens.get();
  std::size_t ng = 0;
  for (const ExactOp& o : list.view()) gens[ng++] = o;
  for (const Trans24& v : lattice.subspan(1)) gens[ng++] = ExactOp{kIdentityRotation, v};
  const CloseStatus st = close_group(std::span<const ExactOp>(gens.data(), ng), closure);
  if (st == CloseStatus::BadRotation) return fail(message, "products of its operators are not crystallographic");
  if (st == CloseStatus::TooLarge) return fail(message, "products of its operators pass 384 operators");

  // Its pure translations are the lattice: the rotations keep the lattice,
  // and no product is a translation the lattice lacks.
  for (const ExactOp& o : closure.view()) {
    if (o.Rot != kIdentityRotation || in_lattice(o.Trans)) continue;
    for (const ExactOp& g : list.view())
      for (const Trans24& v : lattice)
        if (!in_lattice(rotate(g.Rot, v)))
          return fail(message, "the rotation of ", jones_text(g), " does not keep the lattice ", letter);
    for (const Trans24& a : lattice)
      for (const Trans24& b : lattice)
        if (!in_lattice(add(a, b)))
          return fail(message, "the centring vectors of the lattice ", letter, " are not closed under addition");
    return fail(message, "products of its operators give the translation ", translation_text(o.Trans),
                " outside the lattice ", letter);
  }

  // Each coset of the lattice in the group is given by an operator (a list
  // may hold several operators of one coset: a fixed list holds the centring
  // products). A coset is named by the least key of its operators.
  // op_key packs the rotation above 15 bits of translation (5 per
  // component, each 0..23 once reduced): the keys of one operator's lattice
  // shifts share their rotation part, so the least is that part over the
  // least translation part.
  const auto coset_key = [&](const ExactOp& o) {
    const std::uint64_t rotation_part = op_key(ExactOp{o.Rot, Trans24{0, 0, 0}});
    std::uint64_t best = ~std::uint64_t{0};
    for (const Trans24& v : lattice) {
      const Trans24 t = add(o.Trans, v);
      const std::uint64_t k = (static_cast<std::uint64_t>(t[0]) << 10) | (static_cast<std::uint64_t>(t[1]) << 5) |
                              static_cast<std::uint64_t>(t[2]);
      best = std::min(best, k);
    }
    return rotation_part | best;
  };
  std::array<std::uint64_t, kMaxExactGroupOps>& cosets = t_cosets;
  for (int i = 0; i < list.n; ++i) cosets[static_cast<std::size_t>(i)] = coset_key(list.ops[static_cast<std::size_t>(i)]);
  const auto first = cosets.begin();
  auto last = first + list.n;
  std::sort(first, last);
  last = std::unique(first, last);
  const long long given = last - first;
  if (given * nl == closure.n) return true;
  for (const ExactOp& a : list.view()) {
    for (const ExactOp& b : list.view()) {
      if (!std::binary_search(first, last, coset_key(a * b)))
        return fail(message, "the product of ", jones_text(a), " and ", jones_text(b), " is missing");
    }
  }
  return fail(message, "its operators are not closed under products");
}

}  // namespace detail

namespace {

thread_local Thread_Scratch<std::array<ExactOp, kMaxExactGroupOps>> t_exact_ops;

// The lattices of the space groups have at most four vectors; a record with
// more is left to the general check.
constexpr int kMaxQuickLattice = 8;

// What the quick check keeps per numbered rotation: the translation of the
// first operator given with that rotation (its coset of the lattice stands for
// all), the lattice shifts of it that were given, and whether the closure
// reached it. A slot belongs to the call whose stamp it carries.
struct Rotation_Slot {
  std::uint32_t stamp = 0;
  Trans24 coset{};
  std::uint32_t shifts = 0;
  bool reached = false;
};

thread_local std::array<Rotation_Slot, Numbered_Rotations::kMax> t_slots;
thread_local std::uint32_t t_stamp = 0;

std::uint32_t packed(const Trans24& t) noexcept {
  return (static_cast<std::uint32_t>(t[0]) << 10) | (static_cast<std::uint32_t>(t[1]) << 5) |
         static_cast<std::uint32_t>(t[2]);
}

// The index k of the lattice vector with t = f + lattice[k] (t and f in
// 0..23), -1 when t - f is not a lattice vector; keys are the lattice
// vectors packed, the null vector first.
[[gnu::always_inline]] inline int lattice_index(const Trans24& t, const Trans24& f,
                                                std::span<const std::uint32_t> keys) noexcept {
  if (keys.size() == 1) return t[0] == f[0] && t[1] == f[1] && t[2] == f[2] ? 0 : -1;
  Trans24 d;
  for (std::size_t i = 0; i < 3; ++i) {
    const int v = t[i] - f[i];
    d[i] = v < 0 ? v + 24 : v;
  }
  const std::uint32_t key = packed(d);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == key) return static_cast<int>(k);
  return -1;
}

// Entry by entry in line (std::array's comparison calls memcmp).
bool same_translation(const Trans24& a, const Trans24& b) noexcept {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

namespace detail {

// True only when the general check would find the group valid. The lattice
// T (the null vector and the centring vectors) must be closed under addition,
// each rotation given with one coset of T only (the operators of a coset
// distinct), and the cosets closed under products, found by closing the
// cosets of a few generators within the given ones. With that, the rotations
// of the generators keeping T and the identity's coset T itself, the group
// the operators and T generate is the union of the given cosets: its pure
// translations are T and every coset is given, which is what the general
// check establishes by closing every operator with T. Anything else (or an
// unusual record: more than eight lattice vectors, rotations past the
// numbered ones) is left to the general check.
bool valid_space_group_fast(const SpaceGroup_Type& spg, std::span<const ExactOp> ops,
                            std::span<const int> numbers) noexcept {
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  if (m < 1 || m > kMaxExactGroupOps || static_cast<int>(ops.size()) < m) return false;
  const bool numbered = !numbers.empty();
  if (numbered && static_cast<int>(numbers.size()) < m) return false;
  const int nc = std::min(spg.Num_Centring, static_cast<int>(spg.Centring_Vectors.size()));
  if (nc > kMaxQuickLattice) return false;
  std::array<Trans24, kMaxQuickLattice> lat{};
  int nl = 1;
  for (int k = 1; k < nc; ++k) {
    const Trans24 v = to_24ths(spg.Centring_Vectors[static_cast<std::size_t>(k)]);
    for (int j = 0; j < nl; ++j)
      if (same_translation(lat[static_cast<std::size_t>(j)], v)) return false;
    lat[static_cast<std::size_t>(nl++)] = v;
  }
  const std::span<const Trans24> lattice(lat.data(), static_cast<std::size_t>(nl));
  std::array<std::uint32_t, kMaxQuickLattice> lat_keys{};
  for (int k = 0; k < nl; ++k) lat_keys[static_cast<std::size_t>(k)] = packed(lat[static_cast<std::size_t>(k)]);
  const std::span<const std::uint32_t> keys(lat_keys.data(), static_cast<std::size_t>(nl));
  const auto in_lattice = [&](const Trans24& v) {
    for (const Trans24& l : lattice)
      if (same_translation(l, v)) return true;
    return false;
  };
  for (const Trans24& a : lattice)
    for (const Trans24& b : lattice)
      if (!in_lattice(add(a, b))) return false;

  std::array<Rotation_Slot, Numbered_Rotations::kMax>& slot = t_slots;
  if (++t_stamp == 0) {
    slot.fill(Rotation_Slot{});
    t_stamp = 1;
  }
  const std::uint32_t stamp = t_stamp;
  // The rotations in the order first given.
  std::array<std::int16_t, Numbered_Rotations::kMax> rotations;
  std::size_t nr = 0;
  Numbered_Rotations& rt = numbered_rotations();
  const int id = rt.index(kIdentityRotation);
  if (id < 0) return false;
  bool identity = false;
  for (int i = 0; i < m; ++i) {
    const ExactOp& o = ops[static_cast<std::size_t>(i)];
    const int r = numbered ? numbers[static_cast<std::size_t>(i)] : rt.index_if_small(o.Rot);
    if (r < 0) return false;
    // The translations reduced, as exact_op gives them (the products below rely on it).
    for (const int v : o.Trans)
      if (static_cast<unsigned>(v) >= 24u) return false;
    Rotation_Slot& s = slot[static_cast<std::size_t>(r)];
    if (s.stamp != stamp) {
      // The sign of a rotation's kind is its determinant (kind 0: worked out).
      const int kind = rt.order_type(r);
      const int d = kind > 0 ? 1 : kind < 0 ? -1 : determinant(o.Rot);
      if (d != 1 && d != -1) return false;
      s.stamp = stamp;
      s.coset = o.Trans;
      s.shifts = 1u;
      s.reached = false;
      rotations[nr++] = static_cast<std::int16_t>(r);
    } else {
      // One coset per rotation, each operator of it once.
      const int k = lattice_index(o.Trans, s.coset, keys);
      if (k < 0 || (s.shifts & (1u << k)) != 0) return false;
      s.shifts |= 1u << k;
    }
    identity |= r == id && same_translation(o.Trans, {0, 0, 0});
  }
  // The identity given: the coset of its rotation is the lattice.
  if (!identity) return false;
  if (static_cast<long long>(nr) * nl > kMaxExactGroupOps) return false;

  // The cosets reached from the identity by right products with the
  // generators; each given coset not reached yet becomes a generator. The
  // set reached before a generator is closed under the earlier ones, so only
  // its products with the new one are formed, and every product of the
  // elements added from there on.
  std::array<std::int16_t, Numbered_Rotations::kMax> reached;
  std::size_t n_reached = 0;
  reached[n_reached++] = static_cast<std::int16_t>(id);
  slot[static_cast<std::size_t>(id)].reached = true;
  std::array<std::int16_t, 16> gens;
  // Per generator, 240 - 4 sum_k tg_k in each of three 16-bit fields: with
  // the packed columns of a rotation (numbered_rotations()) and a packed
  // translation, a field of the sum is ta + Ra tg + 240 (33..470).
  constexpr std::uint64_t kLanes = 1 | (std::uint64_t{1} << 16) | (std::uint64_t{1} << 32);
  std::array<std::uint64_t, 16> gen_offset;
  const auto lanes_of = [](const Trans24& t) {
    return static_cast<std::uint64_t>(t[0]) | (static_cast<std::uint64_t>(t[1]) << 16) |
           (static_cast<std::uint64_t>(t[2]) << 32);
  };
  std::size_t ng = 0;
  for (std::size_t q = 0; q < nr; ++q) {
    const int r = rotations[q];
    if (slot[static_cast<std::size_t>(r)].reached) continue;
    if (ng == gens.size()) return false;
    {
      const Trans24& tr = slot[static_cast<std::size_t>(r)].coset;
      gen_offset[ng] = 240 * kLanes - static_cast<std::uint64_t>(4 * (tr[0] + tr[1] + tr[2])) * kLanes;
    }
    gens[ng++] = static_cast<std::int16_t>(r);
    const std::size_t closed = n_reached;
    reached[n_reached++] = static_cast<std::int16_t>(r);
    slot[static_cast<std::size_t>(r)].reached = true;
    for (std::size_t i = 0; i < n_reached; ++i) {
      const int a = reached[i];
      const std::array<std::uint64_t, 3>& ca = rt.columns(a);
      const std::uint64_t ta = lanes_of(slot[static_cast<std::size_t>(a)].coset);
      for (std::size_t k = i < closed ? ng - 1 : 0; k < ng; ++k) {
        const int g = gens[k];
        const int p = rt.product(a, g);
        if (p < 0) return false;
        Rotation_Slot& sp = slot[static_cast<std::size_t>(p)];
        if (sp.stamp != stamp) return false;
        const Trans24& tg = slot[static_cast<std::size_t>(g)].coset;
        const std::uint64_t sum = ca[0] * static_cast<std::uint64_t>(tg[0]) + ca[1] * static_cast<std::uint64_t>(tg[1]) +
                                  ca[2] * static_cast<std::uint64_t>(tg[2]) + ta + gen_offset[k];
        Trans24 t;
        for (std::size_t j = 0; j < 3; ++j) t[j] = kModulo24[(sum >> (16 * j)) & 0x1FFu];
        if (lattice_index(t, sp.coset, keys) < 0) return false;
        if (!sp.reached) {
          sp.reached = true;
          reached[n_reached++] = static_cast<std::int16_t>(p);
        }
      }
    }
  }
  // The rotations of the generators, and so of every operator, keep T.
  for (std::size_t k = 0; k < ng; ++k)
    for (const Trans24& v : lattice.subspan(1))
      if (!in_lattice(rotate(rt.rotation(gens[k]), v))) return false;
  return true;
}

bool valid_space_group_of(const SpaceGroup_Type& spg, std::span<const ExactOp> ops, std::span<const int> numbers,
                          std::string* message) {
  if (valid_space_group_fast(spg, ops, numbers)) return true;
  return valid_space_group_general(spg, message);
}

}  // namespace detail

bool valid_space_group(const SpaceGroup_Type& spg, std::string* message) {
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  if (m >= 1 && m <= kMaxExactGroupOps) {
    std::array<ExactOp, kMaxExactGroupOps>& ops = t_exact_ops.get();
    for (int i = 0; i < m; ++i) ops[static_cast<std::size_t>(i)] = exact_op(spg.Ops[static_cast<std::size_t>(i)]);
    if (detail::valid_space_group_fast(spg, std::span<const ExactOp>(ops.data(), static_cast<std::size_t>(m)))) return true;
  }
  return detail::valid_space_group_general(spg, message);
}

}  // namespace tavelox::symmetry
