// Per-reflection operations: reciprocal asymmetric units, equivalence,
// multiplicity, systematic absences, s, Cartesian directions and phases of
// equivalents; Reflections_Error is not touched. Reference: International
// Tables for Crystallography, Vol. A, 2.2.13, and Vol. B, 1.4.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystal/reflections.h"
#include "crystal/reflections_internal.h"
#include "foundations/core_ascii.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::reflections {

// Adding 128 makes each index a byte of 0 to 255, so the fields cannot overlap; an index outside
// the range, or a wave above 7, would carry into the next field. Example: phase 9, wave 1,
// (1,0,-2) gives pp = 1, s = -1 and the bytes 129, 128, 126, hence -159481982.
int Reflection_Code(int phase, int wave, int h, int k, int l) noexcept {
  const int pp = phase > 8 ? phase - 8 : phase;
  const int s = phase > 8 ? -1 : 1;
  return s * (pp * (1 << 27) + wave * (1 << 24) + (h + 128) * (1 << 16) + (k + 128) * (1 << 8) + (l + 128));
}

// Inverse of Reflection_Code for codes whose fields were in range.
Decoded_Reflection Decode_Reflection_Code(int code) noexcept {
  Decoded_Reflection d;
  // Integer division truncates towards zero, so q is the signed phase field whatever the lower
  // fields hold. For -159481982 it is -1, and 8 - q restores phase 9. The indices and the wave are
  // then read from the absolute value, because remainders of a negative number would be negative.
  const int q = code / (1 << 27);
  d.Phase = q >= 0 ? q : 8 - q;
  const int a = std::abs(code);
  d.H[2] = a % 256 - 128;
  d.H[1] = (a / 256) % 256 - 128;
  d.H[0] = (a / 65536) % 256 - 128;
  d.Wave = (a / (1 << 24)) % 8;
  return d;
}

namespace {

using symmetry::SpaceGroup_Type;

// Friedel normalisation in the order (p, q, r): the first non-zero of those
// components decides the sign; 000 stays 000.
Vec3<int> friedel_normalised(const Vec3<int>& h, int p, int q, int r) noexcept {
  // The order of the components is what the asymmetric units differ in. With order (l, h, k),
  // (1,2,-3) becomes (-1,-2,3); with order (h, k, l) it stays as it is, because h is already
  // positive.
  for (const int c : {p, q, r}) {
    const int v = h[static_cast<std::size_t>(c)];
    if (v > 0) return h;
    if (v < 0) return detail::neg(h);
  }
  return h;
}

// Left-adjusted, lower-case, trailing blanks removed: how class texts compare.
std::string class_key(std::string_view text) { return std::string(textio::trim(lower_ascii(text))); }

// Strict comparison, first by h, then k, then l. Equal triples are not greater, so
// is_greatest_cyclic accepts (1,1,1), whose cyclic permutations all coincide.
bool lex_greater(const Vec3<int>& a, const Vec3<int>& b) noexcept {
  return a[0] != b[0] ? a[0] > b[0] : (a[1] != b[1] ? a[1] > b[1] : a[2] > b[2]);
}

// -3 on rhombohedral axes: the threefold axis along [111] permutes the indices
// cyclically, so the class of h is its three cyclic permutations and their
// negatives; the representative is the greatest of them in (h, k, l) order.
bool is_greatest_cyclic(const Vec3<int>& h) noexcept {
  const Vec3<int> m = detail::neg(h);
  // For (1,2,3) the member (3,1,2) is greater, so (1,2,3) is refused; (3,1,2) beats its five
  // companions and represents the class.
  const std::array<Vec3<int>, 6> members = {Vec3<int>{h[2], h[0], h[1]}, Vec3<int>{h[1], h[2], h[0]}, m,
                                            Vec3<int>{m[2], m[0], m[1]}, Vec3<int>{m[1], m[2], m[0]}, h};
  for (const auto& x : members)
    if (lex_greater(x, h)) return false;
  return true;
}

int determinant(const Mat3<int>& r) noexcept {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// Unique axis of a monoclinic group: the axis of its first twofold rotation
// (or of the rotation part of a mirror); 0 when the operators do not show one.
char unique_axis_of_ops(const SpaceGroup_Type& spg) noexcept {
  // Only operators with a diagonal matrix can show the axis. For a mirror such as diag(1,-1,1) the
  // determinant is -1, so the signs are flipped to diag(-1,1,-1), whose single +1 stands in row 1
  // and gives b. Identity and inversion both end with three +1 and are passed over.
  const int n = detail::reduced_ops(spg);
  for (int i = 0; i < n; ++i) {
    Mat3<int> m = spg.Ops[static_cast<std::size_t>(i)].Rot;
    const int d = determinant(m);
    // A matrix with another determinant is no crystallographic rotation and tells nothing about
    // the axis.
    if (d != 1 && d != -1) continue;
    if (d < 0)
      for (auto& row : m)
        for (int& v : row) v = -v;
    bool diagonal = true;
    int plus = 0, minus = 0, axis = -1;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const int v = m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (r != c) {
          if (v != 0) diagonal = false;
        } else if (v == 1) {
          ++plus;
          axis = r;
        } else if (v == -1) {
          ++minus;
        }
      }
    if (diagonal && plus == 1 && minus == 2) return "abc"[axis];
  }
  return 0;
}

// The letter the record's Setting_Choice gives: its first two characters moved
// left past blanks, the second taken after a minus sign; b unless a, b or c.
char unique_axis_of_text(const SpaceGroup_Type& spg) noexcept {
  const std::string t = textio::adjustl(spg.Setting_Choice.view().substr(0, 2));
  const char c = t[0] == '-' ? t[1] : t[0];
  return (c == 'a' || c == 'b' || c == 'c') ? c : 'b';
}

// The operators outrank the text of the record, which is consulted only when no twofold axis or
// mirror was found among them.
detail::Asu_Kind monoclinic_kind(const SpaceGroup_Type& spg) noexcept {
  char axis = unique_axis_of_ops(spg);
  if (axis == 0) axis = unique_axis_of_text(spg);
  return axis == 'c' ? detail::Asu_Kind::Mono_c : (axis == 'a' ? detail::Asu_Kind::Mono_a : detail::Asu_Kind::Mono_b);
}

// Trigonal groups on rhombohedral axes: their rotations are signed permutation
// matrices, while on hexagonal axes the threefold rotation has a column such
// as (-1, 1, 0). Without operators the record's axes flag and setting decide.
bool rhombohedral_axes(const SpaceGroup_Type& spg) noexcept {
  const int n = detail::reduced_ops(spg);
  bool any_rotation = false;
  for (int i = 0; i < n; ++i) {
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
    for (int c = 0; c < 3; ++c) {
      const int sum = std::abs(r[0][c]) + std::abs(r[1][c]) + std::abs(r[2][c]);
      // A column with two non-zero entries cannot belong to a signed permutation matrix, so one
      // such operator settles the question for hexagonal axes.
      if (sum > 1) return false;
    }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != b && r[a][b] != 0) any_rotation = true;
  }
  if (any_rotation) return true;
  const std::string_view choice = textio::trim(spg.Setting_Choice.view());
  return !spg.Hexagonal_Axes && !choice.empty() && (choice[0] == 'R' || choice[0] == 'r');
}

// Each test gives only the upper bound of a range of group numbers, so the ascending order is
// essential. The listed trigonal numbers have their twofold axes or mirrors in the other hexagonal
// orientation, class -31m; the remaining ones from 149 to 167 may be on either kind of axes and
// are asked.
detail::Asu_Kind kind_of_number(const SpaceGroup_Type& spg) noexcept {
  using K = detail::Asu_Kind;
  const int n = spg.Group_Number;
  if (n <= 2) return K::Triclinic;
  if (n <= 15) return monoclinic_kind(spg);
  if (n <= 74) return K::Ortho;
  if (n <= 88) return K::Tetra_4m;
  if (n <= 142) return K::Tetra_4mmm;
  if (n <= 148) return rhombohedral_axes(spg) ? K::Trig_3_R : K::Trig_3;
  if (n <= 167) {
    switch (n) {
      case 149:
      case 151:
      case 153:
      case 157:
      case 159:
      case 162:
      case 163: return K::Trig_31m;
      default: return rhombohedral_axes(spg) ? K::Trig_3m_R : K::Trig_3m;
    }
  }
  if (n <= 176) return K::Hexa_6m;
  if (n <= 194) return K::Hexa_6mmm;
  if (n <= 206) return K::Cubic_m3;
  return K::Cubic_m3m;
}

// The comparison is exact, trailing blanks included, so the literals must keep their width of five
// characters. A text that is not listed gives None, for which asu_test answers 000 to every
// reflection.
detail::Asu_Kind kind_of_laue(const SpaceGroup_Type& spg) noexcept {
  using K = detail::Asu_Kind;
  const std::string_view l = spg.Laue_Class.view();
  if (l == "-1   ") return K::Triclinic;
  if (l == "2/m  ") return monoclinic_kind(spg);
  if (l == "mmm  ") return K::Ortho;
  if (l == "4/m  ") return K::Tetra_4m;
  if (l == "4/mmm") return K::Tetra_4mmm;
  if (l == "-3   ") return rhombohedral_axes(spg) ? K::Trig_3_R : K::Trig_3;
  // "-3m1" is the class text the group builder itself gives the groups of
  // -3m on hexagonal axes; without it a group of that class off the table
  // (an origin shift, operators given one by one) had no reflections.
  if (l == "-3m  " || l == "-3m1 ") return rhombohedral_axes(spg) ? K::Trig_3m_R : K::Trig_3m;
  if (l == "-31m ") return K::Trig_31m;
  if (l == "-3 R ") return K::Trig_3_R;
  if (l == "-3m R") return K::Trig_3m_R;
  if (l == "6/m  ") return K::Hexa_6m;
  if (l == "6/mmm") return K::Hexa_6mmm;
  if (l == "m-3  ") return K::Cubic_m3;
  if (l == "m-3m ") return K::Cubic_m3m;
  return K::None;
}

detail::Asu_Kind trigonal_kind_of_text(std::string_view laue) {
  using K = detail::Asu_Kind;
  const std::string k = class_key(laue);
  if (k == "-3") return K::Trig_3;
  if (k == "-3m") return K::Trig_3m;
  if (k == "-31m") return K::Trig_31m;
  if (k == "-3 r") return K::Trig_3_R;
  if (k == "-3m r") return K::Trig_3m_R;
  return K::None;
}

template <typename V>
bool same_real(const V& a, const V& b) noexcept {
  // Each component is compared on its own, with 0.0002 still counted as equal.
  return std::fabs(a[0] - b[0]) <= kHkl_Tolerance && std::fabs(a[1] - b[1]) <= kHkl_Tolerance &&
         std::fabs(a[2] - b[2]) <= kHkl_Tolerance;
}

Vec3<float> neg_r(const Vec3<float>& h) noexcept { return {-h[0], -h[1], -h[2]}; }

double dot_t(const Vec3<int>& h, const Vec3<float>& t) noexcept {
  // The sum is formed in double, so with large indices the rounding of the products does not eat
  // into the small tolerance of the integrality tests.
  return static_cast<double>(h[0]) * t[0] + static_cast<double>(h[1]) * t[1] + static_cast<double>(h[2]) * t[2];
}
double dot_t(const Vec3<float>& h, const Vec3<float>& t) noexcept {
  return static_cast<double>(h[0]) * t[0] + static_cast<double>(h[1]) * t[1] + static_cast<double>(h[2]) * t[2];
}

// Rotations to loop over for equivalence: the reduced set, and the products
// with the inversion that follow it in a centric group (centre at the origin
// or off it: the rotations are the same).
int equivalence_ops(const SpaceGroup_Type& spg) noexcept {
  // The reduced set leaves out the inversion, so in a centric group the range is doubled to reach
  // the products stored after it. The cap at the usable operators keeps the loop inside the list
  // when fewer are stored.
  const int n = detail::reduced_ops(spg);
  const bool follows = detail::origin_centric(spg) || (spg.Centric_Code == 0 && detail::group_has_inversion(spg));
  return follows ? std::min(2 * n, detail::usable_ops(spg)) : n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Asymmetric units
// ---------------------------------------------------------------------------

namespace detail {

// A valid group number takes precedence over the Laue text. Groups with number 0 or outside 1 to
// 230, such as those built from operators alone, are classified by the text.
Asu_Kind asu_kind(const SpaceGroup_Type& spg) noexcept {
  if (spg.Group_Number >= 1 && spg.Group_Number <= 230) return kind_of_number(spg);
  return kind_of_laue(spg);
}

// The reflection is first replaced by whichever of h and -h the class prefers, then tested against
// the inequalities of the unit. The result is that representative or 000. Since 000 itself also
// returns 000, a caller that must tell the two apart has to check the input.
Vec3<int> asu_test(Asu_Kind kind, const Vec3<int>& h) noexcept {
  if (is_zero(h)) return h;
  const Vec3<int> none{};
  switch (kind) {
    case Asu_Kind::None: return none;
    case Asu_Kind::Triclinic: return friedel_normalised(h, 2, 0, 1);
    // On the monoclinic axes l is made non-negative first, then one inequality halves the rest.
    // When l is 0 the second component has fixed the sign, so the condition moves to the remaining
    // one: with unique axis b, (-1,2,0) is refused and (1,2,0) kept.
    case Asu_Kind::Mono_b: {
      const Vec3<int> n = friedel_normalised(h, 2, 1, 0);
      return ((n[2] != 0 && n[1] >= 0) || (n[2] == 0 && n[0] >= 0)) ? n : none;
    }
    case Asu_Kind::Mono_c: {
      const Vec3<int> n = friedel_normalised(h, 2, 1, 0);
      return (n[1] > 0 || (n[1] == 0 && n[0] >= 0)) ? n : none;
    }
    case Asu_Kind::Mono_a: {
      const Vec3<int> n = friedel_normalised(h, 2, 0, 1);
      return ((n[2] != 0 && n[0] >= 0) || (n[2] == 0 && n[1] >= 0)) ? n : none;
    }
    default: break;
  }
  const Vec3<int> n = friedel_normalised(h, 0, 1, 2);
  // The wider type keeps the sums a + b and a + c below from overflowing for extreme index values.
  const long long a = n[0], b = n[1], c = n[2];
  bool ok = false;
  switch (kind) {
    case Asu_Kind::Ortho: ok = a >= 0 && b >= 0 && c >= 0; break;
    case Asu_Kind::Tetra_4m:
    // The ray with k = 0 is left out because the fourfold or sixfold axis carries it to the ray
    // with h = 0, which is kept. So (0,2,1) is accepted and (2,0,1) refused; accepting both would
    // list one class twice.
    case Asu_Kind::Hexa_6m: ok = c >= 0 && ((a > 0 && b > 0) || (a == 0 && b >= 0)); break;
    case Asu_Kind::Tetra_4mmm:
    case Asu_Kind::Hexa_6mmm: ok = a >= b && b >= 0 && c >= 0; break;
    case Asu_Kind::Trig_3:
      // The test relies on the sign choice above, which makes h non-negative. The images (3,-1,1)
      // and (-2,3,1) both have h+k > 0 and l > 0, but the second arrives here as (2,-3,-1) and is
      // refused for its negative l.
      ok = (a == 0 && b == 0 && c > 0) || (a + b > 0 && c > 0) || (a > 0 && b >= 0 && c == 0);
      break;
    case Asu_Kind::Trig_3m:
      // Every class of -3m1 has exactly one member with h, k, l >= 0 and
      // (h >= k or l > 0): the threefold axis brings two of h, k, -h-k to
      // non-negative values, the twofold axes exchange h and k with l -> -l.
      ok = a >= 0 && b >= 0 && c >= 0 && (a >= b || c > 0);
      break;
    case Asu_Kind::Trig_31m: ok = (a >= b && b > 0) || (b == 0 && a >= 0 && c >= 0); break;
    case Asu_Kind::Trig_3_R: ok = is_greatest_cyclic(n); break;
    case Asu_Kind::Trig_3m_R:
      // All permutations and their negatives: sorted h >= k >= l, and of the
      // two sorted triples (h,k,l), (-l,-k,-h) the greater in (h, k, l) order.
      ok = a >= b && b >= c && (a + c > 0 || (a + c == 0 && b >= 0));
      break;
    // A cyclic rotation brings the smallest index to the last place. On a tie the equal pair must
    // stand at the end: (2,1,1) is accepted, (1,2,1) and (1,1,2) are not.
    case Asu_Kind::Cubic_m3: ok = c >= 0 && ((b == c && a >= c) || (a > c && b > c)); break;
    case Asu_Kind::Cubic_m3m: ok = a >= b && b >= c && c >= 0; break;
    default: break;
  }
  return ok ? n : none;
}

// Unlike the origin_centric test alone, this also finds a centre off the origin, because the
// translation of the inversion operator is not looked at. The full usable list is searched, as the
// reduced set does not hold the inversion.
bool group_has_inversion(const SpaceGroup_Type& spg) noexcept {
  if (origin_centric(spg)) return true;
  const int n = usable_ops(spg);
  const Mat3<int> inv{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  for (int i = 0; i < n; ++i)
    if (spg.Ops[static_cast<std::size_t>(i)].Rot == inv) return true;
  return false;
}

namespace {

constexpr Mat3<int> kIdentityRotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

bool integral(double x) noexcept { return std::fabs(x - std::round(x)) <= kHkl_Tolerance; }

bool integral(const Vec3<float>& t) noexcept { return integral(t[0]) && integral(t[1]) && integral(t[2]); }

Vec3<float> difference(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// Condenses the operator list into the few tests that can make a reflection absent, for use by
// is_absent on many reflections. The centring translations must be collected first, because the
// second loop uses them to recognise repeated operators.
Absence_Tests absence_tests(const SpaceGroup_Type& spg) {
  Absence_Tests out;
  const int n = usable_ops(spg);
  for (int i = 0; i < n; ++i) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(i)];
    // An identity rotation maps every h to itself, so its translation applies to all reflections;
    // an integral one can never cause an absence and is dropped.
    if (op.Rot != kIdentityRotation || integral(op.Trans)) continue;
    bool known = false;
    for (const auto& t : out.translations) known = known || integral(difference(op.Trans, t));
    if (!known) out.translations.push_back(op.Trans);
  }
  // Classes met so far (integral translations included, so that a centring
  // copy of an operator without translation is recognised as such).
  std::vector<std::pair<Mat3<int>, Vec3<float>>> seen;
  for (int i = 0; i < n; ++i) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(i)];
    if (op.Rot == kIdentityRotation) continue;
    bool known = false;
    for (const auto& [rot, t] : seen) {
      if (rot != op.Rot) continue;
      const Vec3<float> d = difference(op.Trans, t);
      // Two operators with the same rotation are equal for this purpose when their translations
      // differ by a lattice or centring vector. With C centring, a glide (0,0,1/2) and its copy
      // (1/2,1/2,1/2) differ by (1/2,1/2,0), so the copy is skipped.
      known = integral(d);
      for (std::size_t c = 0; c < out.translations.size() && !known; ++c)
        known = integral(difference(d, out.translations[c]));
      if (known) break;
    }
    if (known) continue;
    seen.emplace_back(op.Rot, op.Trans);
    if (integral(op.Trans)) continue;
    out.rotations.push_back(op.Rot);
    out.shifts.push_back(op.Trans);
  }
  return out;
}

bool is_absent(const Vec3<int>& h, const Absence_Tests& tests) noexcept {
  // Centring comes first and not only for speed: the copies dropped by absence_tests give the same
  // phase shift as the kept operator only for reflections whose centring products are integral,
  // and that is what this loop ensures.
  for (const auto& t : tests.translations)
    if (!integral(dot_t(h, t))) return true;
  for (std::size_t i = 0; i < tests.rotations.size(); ++i) {
    if (hkl_times(h, tests.rotations[i]) != h) continue;
    if (!integral(dot_t(h, tests.shifts[i]))) return true;
  }
  return false;
}

// A reflection is centric when some rotation turns it into its own negative. With a centre at the
// origin this holds for every h; without one it can hold for special zones, such as (h,0,l) under
// a twofold axis along b.
bool hkl_is_centric(const Vec3<int>& h, const SpaceGroup_Type& spg) noexcept {
  if (origin_centric(spg)) return true;
  const Vec3<int> m = neg(h);
  const int n = usable_ops(spg);
  for (int i = 0; i < n; ++i)
    if (hkl_times(h, spg.Ops[static_cast<std::size_t>(i)].Rot) == m) return true;
  return false;
}

// The views refer to string literals and stay valid after the call. None gives an empty view, the
// sign of an unrecognised class.
std::string_view asu_text(Asu_Kind kind) noexcept {
  switch (kind) {
    case Asu_Kind::Triclinic: return "hkl: l >=0    hk0: h >=0    0k0: k >=0";
    case Asu_Kind::Mono_b: return "hkl: k >=0, l >=0   hk0: h >=0";
    case Asu_Kind::Mono_c: return "hkl: k >=0, l >=0   h0l: h >=0";
    case Asu_Kind::Mono_a: return "hkl: h >=0, l >=0   hk0: k >=0";
    case Asu_Kind::Ortho: return "hkl: h >=0, k >=0, l >=0";
    case Asu_Kind::Tetra_4m: return "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0";
    case Asu_Kind::Tetra_4mmm: return "hkl: h >=0, k >=0, l >=0 and h >=k";
    case Asu_Kind::Trig_3: return "hkl: h+k>0, l>0    hk0: h>0, k>=0";
    case Asu_Kind::Trig_3m: return "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 ";
    case Asu_Kind::Trig_31m: return "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0";
    case Asu_Kind::Trig_3_R: return "hkl: the greatest in (h,k,l) order of hkl, lhk, klh and -h-k-l, -l-h-k, -k-l-h";
    case Asu_Kind::Trig_3m_R: return "hkl: h >=k >=l, h+l >=0, with k >=0 if h+l =0";
    case Asu_Kind::Hexa_6m: return "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0 ";
    case Asu_Kind::Hexa_6mmm: return "hkl: h >=0, k >=0, l >=0 with h >=k";
    case Asu_Kind::Cubic_m3: return "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k";
    case Asu_Kind::Cubic_m3m: return "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
    case Asu_Kind::None: break;
  }
  return {};
}

}  // namespace detail

Vec3<int> Hkl_Asym_Unit_Test(const Vec3<int>& h, const SpaceGroup_Type& spg) noexcept {
  return detail::asu_test(detail::asu_kind(spg), h);
}

Vec3<int> Asu_Hkl_Triclinic(const Vec3<int>& h) noexcept { return detail::asu_test(detail::Asu_Kind::Triclinic, h); }

Vec3<int> Asu_Hkl_Monoclinic(const Vec3<int>& h, std::optional<std::string_view> axis) noexcept {
  // Only the first character of the trimmed, lower-case text counts. A missing or blank axis means
  // b; any other first character than a, b or c gives 000.
  const std::string k = axis ? class_key(*axis) : std::string();
  const char c = k.empty() ? 'b' : k[0];
  switch (c) {
    case 'b': return detail::asu_test(detail::Asu_Kind::Mono_b, h);
    case 'c': return detail::asu_test(detail::Asu_Kind::Mono_c, h);
    case 'a': return detail::asu_test(detail::Asu_Kind::Mono_a, h);
    default: return {};
  }
}

Vec3<int> Asu_Hkl_Orthorhombic(const Vec3<int>& h) noexcept { return detail::asu_test(detail::Asu_Kind::Ortho, h); }

Vec3<int> Asu_Hkl_Tetragonal(const Vec3<int>& h, std::string_view laue) noexcept {
  const std::string k = class_key(laue);
  if (k == "4/m") return detail::asu_test(detail::Asu_Kind::Tetra_4m, h);
  if (k == "4/mmm") return detail::asu_test(detail::Asu_Kind::Tetra_4mmm, h);
  return {};
}

Vec3<int> Asu_Hkl_Trigonal(const Vec3<int>& h, std::string_view laue) noexcept {
  const detail::Asu_Kind kind = trigonal_kind_of_text(laue);
  return kind == detail::Asu_Kind::None ? Vec3<int>{} : detail::asu_test(kind, h);
}

Vec3<int> Asu_Hkl_Hexagonal(const Vec3<int>& h, std::string_view laue) noexcept {
  const std::string k = class_key(laue);
  if (k == "6/m") return detail::asu_test(detail::Asu_Kind::Hexa_6m, h);
  if (k == "6/mmm") return detail::asu_test(detail::Asu_Kind::Hexa_6mmm, h);
  return {};
}

Vec3<int> Asu_Hkl_Cubic(const Vec3<int>& h, std::string_view laue) noexcept {
  const std::string k = class_key(laue);
  if (k == "m-3") return detail::asu_test(detail::Asu_Kind::Cubic_m3, h);
  if (k == "m-3m") return detail::asu_test(detail::Asu_Kind::Cubic_m3m, h);
  return {};
}

// The reduced rotations suffice, because asu_test tries both signs of each image. In P2 with
// unique axis b, (1,2,-3) itself fails, while its twofold image (-1,2,3) is accepted. If no image
// is accepted the last one is returned, and without operators h itself.
Vec3<int> Hkl_Equiv_In_Asym_Unit(const Vec3<int>& h, const SpaceGroup_Type& spg) noexcept {
  const detail::Asu_Kind kind = detail::asu_kind(spg);
  const int n = detail::reduced_ops(spg);
  Vec3<int> k = h;
  for (int i = 0; i < n; ++i) {
    k = detail::hkl_times(h, spg.Ops[static_cast<std::size_t>(i)].Rot);
    const Vec3<int> r = detail::asu_test(kind, k);
    if (!detail::is_zero(r)) return r;
  }
  return k;
}

// ---------------------------------------------------------------------------
// Equality, equivalence, multiplicity
// ---------------------------------------------------------------------------

bool Same_Hkl_I(const Vec3<int>& h1, const Vec3<int>& h2) noexcept { return h1 == h2; }

bool Same_Vector3_R(const Vec3<float>& a, const Vec3<float>& b) noexcept { return same_real(a, b); }

bool Equivalent_Hkl_I(const Vec3<int>& h1, const Vec3<int>& h2, const SpaceGroup_Type& spg,
                      std::optional<bool> friedel) noexcept {
  const bool fr = friedel.value_or(false);
  // The range already contains the products with the inversion in a centric group, so the Friedel
  // flag changes the answer only for groups without a centre.
  const int n = equivalence_ops(spg);
  for (int i = 0; i < n; ++i) {
    const Vec3<int> k = detail::hkl_times(h1, spg.Ops[static_cast<std::size_t>(i)].Rot);
    if (k == h2) return true;
    if (fr && detail::neg(k) == h2) return true;
  }
  return false;
}

bool Equivalent_Hkl_R(const Vec3<float>& h1, const Vec3<float>& h2, const SpaceGroup_Type& spg,
                      std::optional<bool> friedel) noexcept {
  const bool fr = friedel.value_or(false);
  const int n = equivalence_ops(spg);
  for (int i = 0; i < n; ++i) {
    // Real images carry rounding errors, so they are compared within kHkl_Tolerance and not for
    // equality.
    const Vec3<float> k = Hkl_Times_Matrix_R(h1, spg.Ops[static_cast<std::size_t>(i)].Rot);
    if (same_real(k, h2)) return true;
    if (fr && same_real(neg_r(k), h2)) return true;
  }
  return false;
}

// The distinct images of h under every rotation of the point group (the
// reduced set, with its negatives when the group is centric: the inversion is
// taken out of the reduced set whether it sits at the origin, Centric_Code 2,
// or off it, Centric_Code 0, as in F d d d :1), and the negatives of all when
// Friedel's law is assumed. Counting +-pairs and doubling only for Friedel or
// an origin centre would give 1 for (1,0,1) in P2 and half the true value in
// groups centred off the origin (4 for (-6,-6,-6) in F d d d :1, truly 8).
template <typename V, typename Same, typename Times, typename Neg>
int distinct_images(const V& h, const SpaceGroup_Type& spg, bool friedel, Same same, Times times, Neg negate) noexcept {
  // Room for 48 images and their negatives, since a negative is entered beside its image.
  std::array<V, 2 * kMax_Equiv_Hkl> seen{};
  int count = 0;
  const auto add = [&](const V& k) {
    for (int j = 0; j < count; ++j)
      if (same(seen[static_cast<std::size_t>(j)], k)) return;
    if (count < static_cast<int>(seen.size())) seen[static_cast<std::size_t>(count++)] = k;
  };
  const bool with_negatives = friedel || detail::group_has_inversion(spg);
  const int n = std::max(1, detail::reduced_ops(spg));
  for (int i = 0; i < n; ++i) {
    // Without operators the group is treated as the identity alone, so the result is 1, or 2 with
    // Friedel's law. In P2 the images of (1,0,1) are (1,0,1) and (-1,0,-1); their negatives are
    // the same two, so the count is 2 with or without the flag.
    const V k = detail::reduced_ops(spg) == 0 ? h : times(h, spg.Ops[static_cast<std::size_t>(i)].Rot);
    add(k);
    if (with_negatives) add(negate(k));
  }
  return count;
}

int Reflection_Multiplicity(const Vec3<int>& h, const SpaceGroup_Type& spg, bool friedel) noexcept {
  return distinct_images(
      h, spg, friedel, [](const Vec3<int>& a, const Vec3<int>& b) { return a == b; },
      [](const Vec3<int>& a, const Mat3<int>& r) { return detail::hkl_times(a, r); },
      [](const Vec3<int>& a) { return detail::neg(a); });
}

int Reflection_Multiplicity_R(const Vec3<float>& h, const SpaceGroup_Type& spg, bool friedel) noexcept {
  return distinct_images(
      h, spg, friedel, [](const Vec3<float>& a, const Vec3<float>& b) { return same_real(a, b); },
      [](const Vec3<float>& a, const Mat3<int>& r) { return Hkl_Times_Matrix_R(a, r); },
      [](const Vec3<float>& a) { return neg_r(a); });
}

template <typename V, typename List, typename Same, typename Times, typename Neg>
void equiv_list(const V& h, const SpaceGroup_Type& spg, bool friedel, int& count, List& list, Same same, Times times,
                Neg negate) noexcept {
  list.fill(V{});
  const bool doubled = friedel || detail::group_has_inversion(spg);
  // When negatives are to be appended, the first half may take only 24 entries, or the copy below
  // would run past the end of the list.
  const int room = doubled ? kMax_Equiv_Hkl / 2 : kMax_Equiv_Hkl;
  int n = 1;
  list[0] = h;
  const int ops = detail::reduced_ops(spg);
  // h is already in place as the first entry, so the loop starts at the second operator and takes
  // the first to be the identity.
  for (int j = 1; j < ops && n < room; ++j) {
    const V k = times(h, spg.Ops[static_cast<std::size_t>(j)].Rot);
    bool is_new = true;
    for (int i = 0; i < n && is_new; ++i) {
      const V& e = list[static_cast<std::size_t>(i)];
      // When negatives are appended later, an image that is the negative of a listed one must not
      // be entered, or it would appear twice. For (1,0,1) in P2 the twofold image (-1,0,-1) is
      // skipped here and supplied by the second half.
      if (same(e, k) || (doubled && same(negate(e), k))) is_new = false;
    }
    if (is_new) list[static_cast<std::size_t>(n++)] = k;
  }
  if (doubled) {
    for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(n + i)] = negate(list[static_cast<std::size_t>(i)]);
    count = 2 * n;
  } else {
    count = n;
  }
}

void Hkl_Equiv_List_I(const Vec3<int>& h, const SpaceGroup_Type& spg, bool friedel, int& count,
                      Hkl_Equiv_List_I_Type& list) noexcept {
  equiv_list(
      h, spg, friedel, count, list, [](const Vec3<int>& a, const Vec3<int>& b) { return a == b; },
      [](const Vec3<int>& a, const Mat3<int>& r) { return detail::hkl_times(a, r); },
      [](const Vec3<int>& a) { return detail::neg(a); });
}

void Hkl_Equiv_List_R(const Vec3<float>& h, const SpaceGroup_Type& spg, bool friedel, int& count,
                      Hkl_Equiv_List_R_Type& list) noexcept {
  equiv_list(
      h, spg, friedel, count, list, [](const Vec3<float>& a, const Vec3<float>& b) { return same_real(a, b); },
      [](const Vec3<float>& a, const Mat3<int>& r) { return Hkl_Times_Matrix_R(a, r); },
      [](const Vec3<float>& a) { return neg_r(a); });
}

// ---------------------------------------------------------------------------
// Absences
// ---------------------------------------------------------------------------

bool Is_Extinct_Hkl_I(const Vec3<int>& h, const SpaceGroup_Type& spg) noexcept {
  const int n = detail::usable_ops(spg);
  for (int i = 0; i < n; ++i) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(i)];
    // Only an operator that leaves h unchanged can cancel it, by demanding that its amplitude
    // equal itself times a phase factor. For a 21 axis along b, (0,3,0) has h.t = 1.5 and is
    // absent, while (0,2,0) has h.t = 1 and survives.
    if (detail::hkl_times(h, op.Rot) != h) continue;
    const double x = dot_t(h, op.Trans);
    // The tolerance absorbs translations such as 1/3 that a float cannot hold exactly.
    if (std::fabs(x - std::round(x)) > kHkl_Tolerance) return true;
  }
  return false;
}

bool Is_Extinct_Hkl_R(const Vec3<float>& h, const SpaceGroup_Type& spg) noexcept {
  const int n = detail::usable_ops(spg);
  for (int i = 0; i < n; ++i) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(i)];
    // The fixed-point test is approximate too, so an h within the tolerance of a symmetry element
    // is treated as lying on it.
    if (!same_real(Hkl_Times_Matrix_R(h, op.Rot), h)) continue;
    const double x = dot_t(h, op.Trans);
    if (std::fabs(x - std::round(x)) > kHkl_Tolerance) return true;
  }
  return false;
}

bool Hkl_Lattice_Vector_Test(const Vec3<int>& h, const Lattice_Vectors_Type& lattice) noexcept {
  if (!lattice.Active || lattice.Num_Vectors <= 0) return false;
  // The first three rows of column 0 are read below, so a smaller matrix is answered with false
  // even if the list is marked active.
  if (lattice.Vectors.rows() < 3 || lattice.Vectors.cols() < 1) return false;
  const Vec3<float> t{lattice.Vectors(0, 0), lattice.Vectors(1, 0), lattice.Vectors(2, 0)};
  const double x = dot_t(h, t);
  // With a fourth row of zero or less, the test accepts integral h.t. Otherwise it accepts odd
  // values of 2 h.t, that is half-integral products. For t = (1/2,1/2,0), (1,1,0) passes the first
  // test and (1,0,0) the second.
  if (lattice.Vectors.rows() >= 4 && lattice.Vectors(3, 0) <= 0.0f)
    return std::fabs(x - std::round(x)) < kHkl_Tolerance;
  return (nint(2.0 * x) % 2) != 0;
}

// ---------------------------------------------------------------------------
// Index transformation, metrics, phases
// ---------------------------------------------------------------------------

Vec3<int> Hkl_Times_Matrix_I(const Vec3<int>& h, const Mat3<int>& m) noexcept { return detail::hkl_times(h, m); }

Vec3<float> Hkl_Times_Matrix_R(const Vec3<float>& h, const Mat3<int>& m) noexcept {
  Vec3<float> k{};
  // h is a row vector, so component j runs down column j of the matrix; exchanging the subscripts
  // would apply the transposed rotation.
  for (std::size_t j = 0; j < 3; ++j)
    k[j] = h[0] * static_cast<float>(m[0][j]) + h[1] * static_cast<float>(m[1][j]) + h[2] * static_cast<float>(m[2][j]);
  return k;
}

float SinTheta_Over_Lambda_I(const Vec3<int>& h, const cell::Cell_Type& cell) noexcept {
  return detail::sin_theta_over_lambda(h, cell);
}
float SinTheta_Over_Lambda_R(const Vec3<float>& h, const cell::Cell_Type& cell) noexcept {
  return detail::sin_theta_over_lambda(h, cell);
}

Vec3<float> Hkl_To_Cartesian(const Vec3<float>& h, const cell::Cell_Type& cell) noexcept {
  Vec3<float> v{}, u{};
  // The reciprocal metric turns the indices into components along the direct axes, which
  // Cr_Orth_cel then carries into the Cartesian frame.
  for (std::size_t i = 0; i < 3; ++i) v[i] = cell.GR[i][0] * h[0] + cell.GR[i][1] * h[1] + cell.GR[i][2] * h[2];
  for (std::size_t i = 0; i < 3; ++i)
    u[i] = cell.Cr_Orth_cel[i][0] * v[0] + cell.Cr_Orth_cel[i][1] * v[1] + cell.Cr_Orth_cel[i][2] * v[2];
  const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // Written as a negation so that a length that is not a number is caught as well, before the
  // division.
  if (!(len > 0.0f)) return {};
  return {u[0] / len, u[1] / len, u[2] / len};
}

Vec3<float> Hkl_To_Cartesian_I(const Vec3<int>& h, const cell::Cell_Type& cell) noexcept {
  return Hkl_To_Cartesian(Vec3<float>{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])},
                          cell);
}

void Equiv_Hkl_Phase(const Vec3<int>& h, float phase, const symmetry::Symmetry_Op_Type& op, Vec3<int>& k,
                     float& new_phase) noexcept {
  // The product is taken before k is written, so the phase belongs to the original h even when the
  // caller passes the same vector for both.
  const double ht = dot_t(h, op.Trans);
  k = detail::hkl_times(h, op.Rot);
  // The offset of ten turns makes the usual result non-negative: phase 30 with h.t = 0.5 gives 30
  // - 180 + 3600 = 3450 and so 210. fmod keeps the sign of its argument, so a larger shift can
  // still come out negative: phase 0 with h.t = 10.5 gives -180.
  new_phase = static_cast<float>(std::fmod(static_cast<double>(phase) - 360.0 * ht + 3600.0, 360.0));
}

void Equiv_Hkl_Phase_R(const Vec3<float>& h, float phase, const symmetry::Symmetry_Op_Type& op, Vec3<float>& k,
                       float& new_phase) noexcept {
  const double ht = dot_t(h, op.Trans);
  k = Hkl_Times_Matrix_R(h, op.Rot);
  new_phase = static_cast<float>(std::fmod(static_cast<double>(phase) - 360.0 * ht + 3600.0, 360.0));
}

int Estimate_Num_Reflections(float s_max, float volume, std::optional<float> s_min, std::optional<int> mult) noexcept {
  // The reciprocal sphere has radius 2s, hence the factor 8; multiplied by 4 pi/3 and the cell
  // volume it counts lattice points. With s_max = 0.5 and volume 1000 this is 1.05 * 4188.8, or
  // 4398 reflections. The inner sphere is subtracted without the margin, so the estimate leans
  // high.
  float x = 8.0f * s_max * s_max * s_max * 1.05f;
  if (s_min) x -= 8.0f * *s_min * *s_min * *s_min;
  const double v = static_cast<double>(x) * 12.566370614359172 * static_cast<double>(volume) / 3.0;
  // A count cannot be negative (limits in the wrong order, a bad volume).
  const long long n = std::max(0, int_trunc(v));
  if (!mult) return static_cast<int>(n);
  // Doubling in the wide type cannot overflow, and the result is limited to the range of int
  // afterwards. A multiplicity of zero or less is taken as 1. For 4398 reflections and
  // multiplicity 8 the result is 1099.
  return detail::clamp_int(2 * n / std::max(1, *mult));
}

}  // namespace tavelox::reflections
