// Space-group symmetry: operator primitives and lattice tests. Rotations are
// exact integers; translations compare within 2e-4 (operators) or with the
// maths tolerance (lattice tests). Error state: Symmetry_Error.
#include "spacegroups/symmetry_primitives.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "foundations/core_ascii.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/core_intrinsics.h"
#include "foundations/core_thread_scratch.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "spacegroups/symmetry_build_detail.h"
#include "spacegroups/symmetry_optext.h"

namespace tavelox::symmetry {

namespace detail {

// Row-by-column product: the result applies b first and then a, the order Symmetry_Op_Product
// relies on.
Mat3<int> mat_mul(const Mat3<int>& a, const Mat3<int>& b) noexcept {
  Mat3<int> c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}

}  // namespace detail

namespace {


// The single letter of a text that is one character long once padded, else 0.
char single_letter(std::string_view s) noexcept {
  const std::size_t n = textio::len_trim(s);
  // Trailing blanks do not count, so "C  " gives 'C'. An all-blank text gives ' ' and a longer one
  // '\0'; neither equals a lattice letter or a character the tests at the end look for.
  if (n != 1) return n == 0 ? ' ' : '\0';
  return s[0];
}

bool is_integral(const Vec3<float>& v) noexcept { return maths::Is_Integer_Vec(std::span<const float>(v)); }

// Comparing the difference rather than the vectors lets unreduced translations match: (3/2,1/2,0)
// against (1/2,1/2,0) leaves (-1,0,0), which is integral.
bool integral_difference(const Vec3<float>& c, const Vec3<float>& v) noexcept {
  return is_integral({c[0] - v[0], c[1] - v[1], c[2] - v[2]});
}

// Rounding to whole twelfths absorbs float error, so 0.3333 and 1/3 both give 4. Nothing is
// reduced into the cell: -1/2 gives -6, not 6.
std::array<int, 3> twelfths(const Vec3<float>& v) noexcept {
  return {nint(12.0f * v[0]), nint(12.0f * v[1]), nint(12.0f * v[2])};
}

// Written in twelfths, 6 being 1/2, 4 being 1/3 and 8 being 2/3. The last two triples are the pair
// of R vectors and share one letter index, so either of them marks R.
constexpr std::array<std::array<int, 3>, 6> kRefTriples = {
    {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
// Letter index in "PABCIRFZ" of each reference triple.
constexpr std::array<int, 6> kRefLetter = {1, 2, 3, 4, 5, 5};

// Index 1-5 (A B C I R) of the triple a vector matches, -1 for none.
int reference_of(const Vec3<float>& v) noexcept {
  const auto t = twelfths(v);
  for (std::size_t j = 0; j < kRefTriples.size(); ++j)
    if (t == kRefTriples[j]) return kRefLetter[j];
  return -1;
}

constexpr Mat3<int> kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Mat3<int> kMinusIdentity = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

}  // namespace

Vec3<float> Apply_Symmetry_Op(const Symmetry_Op_Type& op, const Vec3<float>& x) noexcept {
  Vec3<float> y{};
  for (std::size_t i = 0; i < 3; ++i)
    y[i] = static_cast<float>(op.Rot[i][0]) * x[0] + static_cast<float>(op.Rot[i][1]) * x[1] +
           static_cast<float>(op.Rot[i][2]) * x[2] + op.Trans[i];
  return y;
}

bool Equal_Symmetry_Ops(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b) noexcept {
  // The negated <= makes a NaN component count as unequal. Translations 0 and 1 are also unequal
  // here; the Equal_Ops_Mod_Lattice functions are the ones that ignore whole cells.
  for (std::size_t i = 0; i < 3; ++i)
    if (!(std::fabs(a.Trans[i] - b.Trans[i]) <= kSymTolerance)) return false;
  return a.Rot == b.Rot;
}

// With the letter "Z" the answer depends on the centring this thread last set; the overload taking
// a group uses that group's own vectors instead.
bool Equal_Ops_Mod_Lattice(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b, std::string_view letter) noexcept {
  const Vec3<float> d = {a.Trans[0] - b.Trans[0], a.Trans[1] - b.Trans[1], a.Trans[2] - b.Trans[2]};
  return Test_Lattice_Translation(d, letter) && a.Rot == b.Rot;
}

bool Equal_Ops_Mod_Lattice(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b, const SpaceGroup_Type& group) noexcept {
  const Vec3<float> d = {a.Trans[0] - b.Trans[0], a.Trans[1] - b.Trans[1], a.Trans[2] - b.Trans[2]};
  return Test_Lattice_Translation(d, group) && a.Rot == b.Rot;
}

bool Op_Not_In_List(const Symmetry_Op_Type& op, int n, std::span<const Symmetry_Op_Type> list) noexcept {
  // A negative n counts as zero and a large one is cut to the list, so an empty range reports the
  // operator as absent.
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), list.size());
  for (std::size_t k = 0; k < count; ++k)
    if (Equal_Symmetry_Ops(op, list[k])) return false;
  return true;
}

Symmetry_Op_Type Symmetry_Op_Product(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b) noexcept {
  Symmetry_Op_Type c;
  c.Rot = detail::mat_mul(a.Rot, b.Rot);
  // a(b(x)) = Ra.(Rb.x + tb) + ta, so the new translation is a applied to b's translation. With a
  // = -x+1/2 and b = x+1/4 it is -1/4 + 1/2 = 1/4, giving -x+1/4.
  c.Trans = Apply_Symmetry_Op(a, b.Trans);
  return c;
}

void Compose_Symmetry_Ops(Symmetry_Op_Type& result, const Symmetry_Op_Type& a, const Symmetry_Op_Type& b,
                          std::optional<bool> reduce) noexcept {
  // The product is complete before it is assigned, so result may be the same object as a or b.
  result = Symmetry_Op_Product(a, b);
  if (reduce.value_or(true)) result.Trans = maths::Reduce_To_Unit_Cell_Vec(result.Trans);
}

bool Is_Hexagonal_Basis(int n, std::span<const Mat3<int>> rotations) noexcept {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), rotations.size());
  for (std::size_t k = 1; k < count; ++k) {
    const Mat3<int>& r = rotations[k];
    // On orthogonal axes the rotations only permute and negate axes, so each column sums to 1. The
    // threefold -y,x-y,z has second column (-1,-1,0) with sum 2, which reveals the oblique axes.
    for (std::size_t col = 0; col < 2; ++col)
      if (std::abs(r[0][col]) + std::abs(r[1][col]) + std::abs(r[2][col]) > 1) return true;
  }
  return false;
}

bool Is_Hexagonal_Basis(int n, std::span<const Symmetry_Op_Type> ops) noexcept {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), ops.size());
  for (std::size_t k = 1; k < count; ++k) {
    const Mat3<int>& r = ops[k].Rot;
    for (std::size_t col = 0; col < 2; ++col)
      if (std::abs(r[0][col]) + std::abs(r[1][col]) + std::abs(r[2][col]) > 1) return true;
  }
  return false;
}

namespace {

// Kind by trace and determinant alone.
int kind_of(int d, long long t) noexcept {
  // A proper rotation by angle q has trace 1 + 2cos(q): 3, 2, 1, 0, -1 for orders 1, 6, 4, 3, 2.
  // An improper one is minus a proper one, so its trace changes sign. Any other determinant gives
  // 0.
  if (d == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  if (d == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

namespace {

int order_type_of(const Mat3<int>& rot) noexcept;

// The values for rotations with entries in -3..3, kept per thread as they are
// first asked for (the builds ask for the same few dozen rotations again and
// again); the table holds up to 512 of them, and others are worked out anew.
struct Order_Type_Memo {
  // Open-addressed table. The size must stay a power of two for the mask, and its ten index bits
  // match the shift by 22 in Rotation_Order_Type; change all of them together.
  static constexpr std::size_t kSlots = 1024;
  // Key 0 marks an empty slot. Real keys cannot be 0 because they start from a leading 1 bit.
  std::array<std::uint32_t, kSlots> key{};
  std::array<std::int8_t, kSlots> value{};
  std::size_t held = 0;
};

// One table per thread, so lookups and insertions need no lock.
thread_local Thread_Scratch<Order_Type_Memo> t_order_types;

}  // namespace

int Rotation_Order_Type(const Mat3<int>& rot) noexcept {
  // Each entry plus 3 lies in 0..6 and takes three bits; nine entries make 27 bits below the
  // leading 1. Distinct small rotations therefore have distinct keys, and the key fits 32 bits.
  std::uint32_t key = 1;
  bool small = true;
  for (const auto& row : rot)
    for (const int v : row) {
      small &= v >= -3 && v <= 3;
      key = (key << 3) | static_cast<std::uint32_t>(v + 3);
    }
  // Larger entries would spill into their neighbours' bits, so their key is never looked up.
  if (!small) return order_type_of(rot);
  Order_Type_Memo& memo = t_order_types.get();
  std::size_t h = static_cast<std::size_t>((key * 0x9E3779B1u) >> 22) & (Order_Type_Memo::kSlots - 1);
  // Linear probing. Entries are never removed, so the first empty slot proves the key absent, and
  // the whole key is compared, so a hash collision cannot return another rotation's value.
  while (memo.key[h] != 0) {
    if (memo.key[h] == key) return memo.value[h];
    h = (h + 1) & (Order_Type_Memo::kSlots - 1);
  }
  const int v = order_type_of(rot);
  // Filling stops at half the slots, which guarantees that the probe loop meets an empty one. At
  // this point h is that empty slot. The value 0 is stored too, so rejected matrices are also
  // remembered.
  if (memo.held < Order_Type_Memo::kSlots / 2) {
    memo.key[h] = key;
    memo.value[h] = static_cast<std::int8_t>(v);
    ++memo.held;
  }
  return v;
}

namespace {

int order_type_of(const Mat3<int>& rot) noexcept {
  // Elements of a crystallographic rotation in any sensible basis are small;
  // a bound keeps the power check below free of overflow.
  for (const auto& row : rot)
    for (const int v : row)
      if (v > 1000 || v < -1000) return 0;
  const int d = small_geometry::Determinant_3x3_I(rot);
  const long long t = static_cast<long long>(rot[0][0]) + rot[1][1] + rot[2][2];
  const int kind = kind_of(d, t);
  if (kind == 0) return 0;
  // Trace and determinant do not tell a rotation from a shear (x+y,y,z has
  // trace 3): the matrix must also return to the identity at its order.
  const int order = kind == -3 ? 6 : kind == -1 ? 2 : (kind < 0 ? -kind : kind);
  using M64 = std::array<std::array<long long, 3>, 3>;
  M64 p{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) p[i][j] = rot[i][j];
  // acc holds the running power of rot, starting at the first. For kind 1 the loop does not run
  // and rot itself must be the identity, which is what rejects x+y,y,z.
  M64 acc = p;
  // An improper operation of odd order needs twice as many steps, since its third or first power
  // is still minus the identity: hence 6 for kind -3 and 2 for kind -1, while -2, -4 and -6 use 2,
  // 4 and 6.
  for (int k = 1; k < order; ++k) {
    M64 n{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        n[i][j] = acc[i][0] * p[0][j] + acc[i][1] * p[1][j] + acc[i][2] * p[2][j];
    // Checking after every step is enough: entries up to 1e9 times entries up to 1000, three terms
    // each, stay near 3e12, far inside long long.
    acc = n;
    // Entries stay bounded for a periodic matrix; a growing one is not.
    for (const auto& row : acc)
      for (const long long v : row)
        if (v > 1000000000LL || v < -1000000000LL) return 0;
  }
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      if (acc[i][j] != (i == j ? 1 : 0)) return 0;
  return kind;
}

}  // namespace

namespace {

// kind_of(k) is Rotation_Order_Type of rotation k.
template <typename Kind>
void crystal_system_of_kinds(std::size_t count, Kind kind_of, int& system, char& family) {
  // Proper and improper kinds are counted together, so a mirror counts as a twofold. Kinds 1 and
  // -1 are not counted.
  int n2 = 0, n3 = 0, n4 = 0, n6 = 0;
  for (std::size_t k = 0; k < count; ++k) {
    switch (kind_of(k)) {
      case 0:
        detail::set_symmetry_error(" Axes rotation wrong");
        return;
      case 2: case -2: ++n2; break;
      case 3: case -3: ++n3; break;
      case 4: case -4: ++n4; break;
      case 6: case -6: ++n6; break;
      default: break;
    }
  }
  // The order of tests matters: a hexagonal set also has two threefolds, and a tetragonal one also
  // has twofolds. The counts are exact, so centring or inversion copies must be left out: 1, 2,
  // -1, m together count two twofolds and fall through to triclinic. An empty set is triclinic as
  // well.
  if (n3 == 8) { system = 7; family = 'c'; }
  else if (n6 == 2) { system = 6; family = 'h'; }
  else if (n3 == 2) { system = 5; family = 'h'; }
  else if (n4 == 2) { system = 4; family = 't'; }
  else if (n2 == 3) { system = 3; family = 'o'; }
  else if (n2 == 1) { system = 2; family = 'm'; }
  else { system = 1; family = 'a'; }
}

// Turns access to a rotation matrix into access to its kind, so that matrix lists, operator lists
// and numbered rotations share one decision.
template <typename Get>
void crystal_system(std::size_t count, Get rot_of, int& system, char& family) {
  crystal_system_of_kinds(count, [&](std::size_t k) { return Rotation_Order_Type(rot_of(k)); }, system, family);
}

}  // namespace

void Crystal_System_Of_Ops(int n, std::span<const Mat3<int>> rotations, int& system, char& family) {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), rotations.size());
  crystal_system(count, [&](std::size_t k) -> const Mat3<int>& { return rotations[k]; }, system, family);
}

void Crystal_System_Of_Ops(int n, std::span<const Symmetry_Op_Type> ops, int& system, char& family) {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), ops.size());
  crystal_system(count, [&](std::size_t k) -> const Mat3<int>& { return ops[k].Rot; }, system, family);
}

// The same decision for rotations known by number; their kinds come from the shared table, so no
// matrix is touched here.
void detail::crystal_system_of_numbered(std::span<const int> numbers, int& system, char& family) {
  Numbered_Rotations& rt = numbered_rotations();
  crystal_system_of_kinds(numbers.size(), [&](std::size_t k) { return rt.order_type(numbers[k]); }, system, family);
}

void Crystal_System_Of_Texts(int n, std::span<const std::string> texts, int& system, char& family) {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), texts.size());
  std::vector<Mat3<int>> rots(count);
  // Only the rotation part is needed, so no translation is passed.
  for (std::size_t k = 0; k < count; ++k) Read_Symmetry_Op(texts[k], 1, rots[k]);
  crystal_system(count, [&](std::size_t k) -> const Mat3<int>& { return rots[k]; }, system, family);
}

bool Test_Lattice_Translation(const Vec3<float>& v, std::string_view letter) noexcept {
  const Lattice_Centring_Type& L = Current_Lattice_Centring;
  // Entry 0 is the null vector, already covered by the integral test, so the span starts at entry
  // 1. The cap keeps it inside the array, and a count below 2 leaves it empty.
  const int count = std::min(L.Num_Lattice_Vectors, kMaxLatticeVectors);
  const std::span<const Vec3<float>> z =
      count >= 2 ? std::span<const Vec3<float>>(L.Lattice_Vectors.data() + 1, static_cast<std::size_t>(count - 1))
                 : std::span<const Vec3<float>>();
  return Test_Lattice_Translation(v, letter, z);
}

bool Test_Lattice_Translation(const Vec3<float>& v, std::string_view letter,
                              std::span<const Vec3<float>> z_vectors) noexcept {
  // Whole-cell translations belong to every lattice, so they pass even for P or an unknown letter,
  // which both end in the default branch below.
  if (is_integral(v)) return true;
  constexpr float h = 0.5f;
  constexpr float t1 = 1.0f / 3.0f;
  constexpr float t2 = 2.0f / 3.0f;
  const char c = single_letter(letter);
  const auto any_of = [&v](std::initializer_list<Vec3<float>> list) {
    for (const auto& x : list)
      if (integral_difference(x, v)) return true;
    return false;
  };
  if (c == 'Z') {
    for (const auto& x : z_vectors)
      if (integral_difference(x, v)) return true;
    return false;
  }
  switch (upper_ascii(c)) {
    case 'A': return any_of({{0, h, h}});
    case 'B': return any_of({{h, 0, h}});
    case 'C': return any_of({{h, h, 0}});
    case 'I': return any_of({{h, h, h}});
    // Example: v = (-1/3,1/3,1/3) passes, since (2/3,1/3,1/3) minus v is (1,0,0).
    case 'R': return any_of({{t2, t1, t1}, {t1, t2, t2}});
    case 'F': return any_of({{0, h, h}, {h, 0, h}, {h, h, 0}});
    default: return false;
  }
}

bool Test_Lattice_Translation(const Vec3<float>& v, const SpaceGroup_Type& group) noexcept {
  if (is_integral(v)) return true;
  for (const auto& x : group.Centring_Vectors)
    if (integral_difference(x, v)) return true;
  return false;
}

void Lattice_Type_From_Centring(int n, std::span<const Vec3<float>> vectors, char& letter) {
  if (n <= 0) {
    letter = 'P';
    return;
  }
  // F has the most vectors of the standard lattices, three besides the null one, so four or more
  // cannot be a standard letter.
  if (n >= 4) {
    letter = 'Z';
    return;
  }
  const std::size_t count = std::min(static_cast<std::size_t>(n), vectors.size());
  std::array<bool, 8> marked{};
  for (std::size_t k = 0; k < count; ++k) {
    // The null vector matches no reference triple and would turn the answer into Z, so the list
    // must hold only the real centring vectors, reduced into the cell.
    const int r = reference_of(vectors[k]);
    if (r < 0) {
      letter = 'Z';
      return;
    }
    marked[static_cast<std::size_t>(r)] = true;
  }
  // Two face centrings imply the third: (0,1/2,1/2) + (1/2,0,1/2) = (1/2,1/2,1), which is C plus a
  // whole cell.
  if (static_cast<int>(marked[1]) + static_cast<int>(marked[2]) + static_cast<int>(marked[3]) >= 2) {
    letter = 'F';
    return;
  }
  letter = 'P';
  for (std::size_t k = 1; k <= 5; ++k)
    if (marked[k]) letter = kLatticeLetters[k];
}

void Lattice_And_Centre_From_Ops(int& system, int& centric_code, int& lattice_code, int n,
                                 std::span<const Mat3<int>> rotations, std::span<const Vec3<float>> translations,
                                 textio::FixedText<2>& lattice_symbol, Vec3<float>& inversion_centre, char& letter,
                                 std::optional<char> given_letter) {
  system = 0;
  centric_code = 1;
  lattice_code = 0;
  lattice_symbol = "  ";
  inversion_centre = {0.0f, 0.0f, 0.0f};
  letter = ' ';
  // P in either case is treated as not given: the letter is then worked out from the operators,
  // and P remains only if they hold no centring translation.
  if (given_letter && *given_letter != 'P' && *given_letter != 'p') letter = *given_letter;
  const std::size_t count =
      n <= 0 ? 0 : std::min({static_cast<std::size_t>(n), rotations.size(), translations.size()});

  std::vector<Vec3<float>> centrings;
  if (letter == ' ') {
    std::array<bool, 8> marked{};  // index in "PABCIRFZ"
    marked[0] = true;
    for (std::size_t k = 0; k < count; ++k) {
      // A centring vector shows up as an operator with identity rotation and a non-null
      // translation.
      if (rotations[k] != kIdentity) continue;
      if (twelfths(translations[k]) == std::array<int, 3>{0, 0, 0}) continue;
      // Stops at 191 vectors, leaving room for the null vector that Set_Lattice_Centring puts
      // first; it refuses a longer list.
      if (centrings.size() < static_cast<std::size_t>(kMaxLatticeVectors - 1)) centrings.push_back(translations[k]);
      const int r = reference_of(translations[k]);
      marked[static_cast<std::size_t>(r < 0 ? 7 : r)] = true;
    }
    if (static_cast<int>(marked[1]) + static_cast<int>(marked[2]) + static_cast<int>(marked[3]) >= 2) {
      marked[1] = marked[2] = marked[3] = marked[4] = false;
      marked[6] = true;
    }
    // Later marks overwrite earlier ones, so the highest index wins: P stands only if nothing else
    // is marked, and one unrecognised vector (index 7) gives Z even beside F. For F, index 6, the
    // code is 7.
    for (std::size_t k = 0; k < 8; ++k) {
      if (marked[k]) {
        letter = kLatticeLetters[k];
        lattice_code = static_cast<int>(k) + 1;
      }
    }
  }
  if (letter == ' ') {
    detail::set_symmetry_error(" Lattice Type couldn't be determined");
    return;
  }
  // Must come before Crystal_System_Of_Ops: setting the centring clears Symmetry_Error and would
  // wipe out an error raised there. The collected vectors are used only for Z and X; other letters
  // bring their own.
  Set_Lattice_Centring(std::string_view(&letter, 1), static_cast<int>(centrings.size()), centrings);
  for (std::size_t k = 0; k < count; ++k) {
    // Each operator with rotation -1 overwrites centric_code, so the last one in the list decides
    // it.
    if (rotations[k] != kMinusIdentity) continue;
    if (twelfths(translations[k]) == std::array<int, 3>{0, 0, 0}) {
      centric_code = 2;
    } else {
      centric_code = 0;
      // The point fixed by -x+t satisfies 2x = t, so t = (1/2,0,0) puts the centre at (1/4,0,0).
      inversion_centre = {0.5f * translations[k][0], 0.5f * translations[k][1], 0.5f * translations[k][2]};
    }
  }
  // Stays blank, with system still 0, when a rotation is not crystallographic.
  char family = ' ';
  Crystal_System_Of_Ops(static_cast<int>(count), rotations, system, family);
  lattice_symbol[0] = family;
  // lattice_code is set only when the letter was worked out from the operators; with a given
  // letter it stays 0 and this character is blank.
  lattice_symbol[1] = lattice_code >= 1 && lattice_code <= 8 ? kLatticeLetters[static_cast<std::size_t>(lattice_code - 1)] : ' ';
}

bool Is_Axis_Digit(std::string_view s) noexcept {
  const char c = single_letter(s);
  return c >= '1' && c <= '6';
}

bool Is_Digit(std::string_view s) noexcept { return textio::index("0123456789", s) != 0; }

// Capitals only, unlike Is_Xyz_Letter, which takes both cases.
bool Is_Plane_Letter(std::string_view s) noexcept {
  const char c = single_letter(s);
  return c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'M' || c == 'N';
}

bool Is_Xyz_Letter(std::string_view s) noexcept {
  const char c = single_letter(s);
  return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z';
}

}  // namespace tavelox::symmetry
