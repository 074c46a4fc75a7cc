// Space-group symmetry: the check that a record's operators form a space
// group. Exact arithmetic in 24ths: the operators and the record's centring
// vectors are closed into a group modulo whole lattice translations, whose
// pure translations must be the centring vectors and whose cosets of the
// lattice must each be given. No allocation; the message is returned, not set.
#include <algorithm>
#include <array>

#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_exact_op.h"

namespace tavelox::symmetry {

namespace {

thread_local ExactGroup t_list;     // the operators given, for repetitions
thread_local ExactGroup t_closure;  // the group they generate with the lattice
// Work arrays of 19 and 3 KB, held per thread rather than zeroed on each call
// (only the entries a call writes are read).
thread_local std::array<ExactOp, kMaxExactGroupOps + kMaxLatticeVectors> t_gens;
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

Trans24 add(const Trans24& a, const Trans24& b) noexcept { return reduce_24ths({a[0] + b[0], a[1] + b[1], a[2] + b[2]}); }

}  // namespace

bool valid_space_group(const SpaceGroup_Type& spg, std::string* message) {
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
  t_list.clear();
  for (int i = 0; i < m; ++i) {
    const ExactOp o = exact_op(spg.Ops[static_cast<std::size_t>(i)]);
    const int d = determinant(o.Rot);
    if (!small_rotation(o.Rot) || (d != 1 && d != -1))
      return fail(message, "the rotation of ", jones_text(o), " is not crystallographic");
    if (t_list.add(o) == 0) {
      if (o == kIdentityOp) return fail(message, "the identity is given more than once");
      return fail(message, "the operator ", jones_text(o), " is given more than once");
    }
  }
  if (!t_list.contains(kIdentityOp)) return fail(message, "the identity is missing");

  // The group of the operators and the centring translations.
  std::array<ExactOp, kMaxExactGroupOps + kMaxLatticeVectors>& gens = t_gens;
  std::size_t ng = 0;
  for (const ExactOp& o : t_list.view()) gens[ng++] = o;
  for (const Trans24& v : lattice.subspan(1)) gens[ng++] = ExactOp{kIdentityRotation, v};
  const CloseStatus st = close_group(std::span<const ExactOp>(gens.data(), ng), t_closure);
  if (st == CloseStatus::BadRotation) return fail(message, "products of its operators are not crystallographic");
  if (st == CloseStatus::TooLarge) return fail(message, "products of its operators pass 384 operators");

  // Its pure translations are the lattice: the rotations keep the lattice,
  // and no product is a translation the lattice lacks.
  for (const ExactOp& o : t_closure.view()) {
    if (o.Rot != kIdentityRotation || in_lattice(o.Trans)) continue;
    for (const ExactOp& g : t_list.view())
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
  for (int i = 0; i < t_list.n; ++i) cosets[static_cast<std::size_t>(i)] = coset_key(t_list.ops[static_cast<std::size_t>(i)]);
  const auto first = cosets.begin();
  auto last = first + t_list.n;
  std::sort(first, last);
  last = std::unique(first, last);
  const long long given = last - first;
  if (given * nl == t_closure.n) return true;
  for (const ExactOp& a : t_list.view()) {
    for (const ExactOp& b : t_list.view()) {
      if (!std::binary_search(first, last, coset_key(a * b)))
        return fail(message, "the product of ", jones_text(a), " and ", jones_text(b), " is missing");
    }
  }
  return fail(message, "its operators are not closed under products");
}

}  // namespace tavelox::symmetry
