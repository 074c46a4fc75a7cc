// Angular half of the harmonics module: Legendre recurrence, real and density-
// normalised spherical harmonics, cubic harmonics and the cubic point-group sets.
// The harmonic routines run the Legendre recurrence in double and round the result;
// normalisation ratios (l - m)!/(l + m)! come from a table built at compile time.
#include "scattering/harmonics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::harmonics {

// ---------------------------------------------------------------------------
// Error messages
// ---------------------------------------------------------------------------

namespace detail {

// Evaluates Legendre functions and the real, density-normalised and cubic harmonics built on them,
// and lists the cubic harmonics of five point groups. A call checks its orders or finds its table
// row, reduces the direction to cos(theta) and phi, multiplies a Legendre value by cos or sin of m
// phi and a normalisation factor, and rounds the double result to float. Cubic harmonics are
// weighted sums of such values, with weights from a constant table. The inner helpers check
// nothing, so the public routines must validate first. The only state that changes is the calling
// thread's error flag and text.
RealText real_text(double v) noexcept {
  RealText t;
  // Seven significant digits need at most 14 characters, as in -1.234567e-300, so the 24-character
  // buffer has room to spare. Should the conversion fail, n = 0 turns the number into an empty
  // text.
  const auto r = std::to_chars(t.buf.data(), t.buf.data() + t.buf.size(), v, std::chars_format::general, 7);
  t.n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - t.buf.data()) : 0;
  return t;
}

}  // namespace detail

namespace {


constexpr double kDegToRad = 0.017453292519943295;
// Shared by the vector forms for l = m = 0, which return it without looking at the direction.
constexpr float kY00 = 0.28209478f;

// ---------------------------------------------------------------------------
// Normalisation ratios u(l, m) = (2l + 1)(l - m)!/(l + m)!, formed by dividing
// 2l + 1 by l - m + 1, ..., l + m in turn, so that no factorial leaves the range.
// ---------------------------------------------------------------------------

constexpr int tri_index(int l, int m) { return l * (l + 1) / 2 + m; }
// Rows of the triangle are packed one after another, row l starting after the l(l + 1)/2 entries
// of the rows before it: (3, 2) is at 6 + 2 = 8. With the highest order 80 the table holds 3240 +
// 80 + 1 = 3321 entries.
constexpr int kRatioCount = tri_index(kMaxHarmonicOrder, kMaxHarmonicOrder) + 1;

// For l = 2, m = 1 the start value 5 is divided by 2 and 3, giving 5/6, which is 5 * 1!/3!. For m
// = 0 the inner loop does not run and u stays 2l + 1.
constexpr std::array<double, kRatioCount> make_ratios() {
  std::array<double, kRatioCount> t{};
  for (int l = 0; l <= kMaxHarmonicOrder; ++l) {
    for (int m = 0; m <= l; ++m) {
      double u = 2.0 * l + 1.0;
      for (int i = l - m + 1; i <= l + m; ++i) u /= i;
      t[static_cast<std::size_t>(tri_index(l, m))] = u;
    }
  }
  return t;
}

constexpr std::array<double, kRatioCount> kRatio = make_ratios();

// Looks up without a range check: callers must have ensured 0 <= m <= l <= kMaxHarmonicOrder.
double ratio(int l, int m) noexcept { return kRatio[static_cast<std::size_t>(tri_index(l, m))]; }

// P_l^m(x), (-1)^m included, for 0 <= m <= l and |x| <= 1.
template <typename Real>
Real legendre(int l, int m, Real x) noexcept {
  // The recurrence starts from P_m^m, the product of the odd numbers up to 2m - 1 with (-sqrt(1 -
  // x^2))^m. For m = 2, x = 0 the loop gives -1, then -1 * -3 = 3.
  Real pmm = 1;
  if (m > 0) {
    // The product form avoids the cancellation that 1 - x * x suffers near the poles. An |x| above
    // 1 would make the root NaN, so callers check or clamp x beforehand.
    const Real somx2 = std::sqrt((1 - x) * (1 + x));
    Real fact = 1;
    for (int i = 1; i <= m; ++i) {
      pmm *= -fact * somx2;
      fact += 2;
    }
  }
  if (l == m) return pmm;
  // Second start value, P_(m+1)^m = x (2m + 1) P_m^m; the loop below needs two consecutive
  // degrees.
  Real pmmp1 = x * static_cast<Real>(2 * m + 1) * pmm;
  if (l == m + 1) return pmmp1;
  Real pll = 0;
  // Raises the degree at fixed m, with pmm and pmmp1 holding degrees ll - 2 and ll - 1. For l = 2,
  // m = 0, x = 0.5 they are 1 and 0.5, and pll = (0.5 * 3 * 0.5 - 1 * 1) / 2 = -0.125.
  for (int ll = m + 2; ll <= l; ++ll) {
    pll = (x * static_cast<Real>(2 * ll - 1) * pmmp1 - static_cast<Real>(ll + m - 1) * pmm) /
          static_cast<Real>(ll - m);
    pmm = pmmp1;
    pmmp1 = pll;
  }
  return pll;
}

// Guards the unchecked table lookup and recurrence. l is tested first, so the message about m can
// rely on a valid l. Success leaves an earlier error standing.
bool orders_ok(std::string_view routine, int l, int m) noexcept {
  if (l < 0 || l > kMaxHarmonicOrder) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": order l = ", l, " outside 0..",
              kMaxHarmonicOrder);
    return false;
  }
  if (m < 0 || m > l) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": order m = ", m, " outside 0..l for l = ", l);
    return false;
  }
  return true;
}

// A direction reduced to cos(theta) and phi (radians).
struct Direction {
  double z = 1.0;
  double phi = 0.0;
};

// Unit-length test of the vector form: within 2e-5 of 1 in squared length the
// vector is taken as it is; z is then kept inside [-1, 1] so that a slightly long
// vector along the pole still has P_l^m(+-1). phi is 0 only where it is
// undefined (on the z axis); near the pole atan2 still gives the true azimuth.
bool direction_of(const Vec3<float>& v, std::string_view routine, Direction& d) noexcept {
  double x = v[0];
  double y = v[1];
  double z = v[2];
  // The components are widened to double before squaring, so even the largest finite float cannot
  // overflow s. A non-finite s therefore means that a component itself is infinite or NaN.
  const double s = x * x + y * y + z * z;
  if (!std::isfinite(s)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine,
              ": direction vector with a component that is not a finite number");
    return false;
  }
  if (std::abs(s - 1.0) > 2.0e-5) {
    // The limit applies to the squared length, so vectors up to about 0.0032 long are refused.
    // Anything else is scaled: s = 4 gives f = 0.5.
    if (!(s > 1.0e-5)) {
      set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine,
                ": direction vector of (near) zero length, squared length ", detail::real_text(s));
      return false;
    }
    const double f = 1.0 / std::sqrt(s);
    x *= f;
    y *= f;
    z *= f;
  }
  d.z = std::clamp(z, -1.0, 1.0);
  // The explicit test is needed because atan2 looks at the sign of zero: atan2(0, -0) is pi, not
  // 0.
  d.phi = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
  return true;
}

// y(l, m, +/-) of a prepared direction with the vector form's constants.
double ylm_vector(int l, int m, bool plus, const Direction& d) noexcept {
  const double mphi = m * d.phi;
  // For m = 0 the sine makes the parity - value 0, whatever the direction.
  const double ang = plus ? std::cos(mphi) : std::sin(mphi);
  const double u = ratio(l, m);
  // For m > 0 the factor is sqrt(2) times what the m = 0 formula would give, because cos^2 or
  // sin^2 averages to 1/2 over a full turn. Example: l = 1, m = 0 along +z has u = 3 and P = 1, so
  // y = 1.7320508 / 3.5449078 = 0.4886.
  const double factor = m != 0 ? std::sqrt(u / 2.0) / 1.7724539 : std::sqrt(u) / 3.5449078;
  return ang * legendre<double>(l, m, d.z) * factor;
}

// y(l, m, +/-) of polar angles in degrees with the polar form's constants.
double ylm_polar(int l, int m, bool plus, double theta, double phi) noexcept {
  // The constants here carry more digits than those of ylm_vector, so the two forms may round to
  // slightly different floats for the same direction. theta enters only through its cosine: -30
  // and 30 degrees give the same value, with phi left as given.
  const double mphi = m * phi * kDegToRad;
  const double ang = plus ? std::cos(mphi) : std::sin(mphi);
  const double ct = std::clamp(std::cos(theta * kDegToRad), -1.0, 1.0);
  const double u = ratio(l, m);
  const double factor = m != 0 ? std::sqrt(u / 6.283185307179586) : std::sqrt(u / 12.566370614359172);
  return ang * legendre<double>(l, m, ct) * factor;
}

// The vector form of y(l, m, p), errors reported under the caller's name.
float real_harmonic(std::string_view routine, int l, int m, int p, const Vec3<float>& v) noexcept {
  // Stands before the direction test, so a zero or non-finite vector raises no error for l = m =
  // 0.
  if (l == 0 && m == 0) return kY00;
  if (!orders_ok(routine, l, m)) return 0.0f;
  Direction d;
  if (!direction_of(v, routine, d)) return 0.0f;
  return static_cast<float>(ylm_vector(l, m, p > 0, d));
}

// ---------------------------------------------------------------------------
// Cubic harmonics: the combinations of y(l, m, +/-), single-precision
// coefficients as published (j = 0 where l has one harmonic).
// ---------------------------------------------------------------------------

struct CubicTerm {
  int m = 0;
  float c = 0.0f;
};

// One parity holds for the whole row. Only the first terms slots of t are summed; the rest keep
// their zero defaults.
struct CubicEntry {
  int l = 0;
  int j = 0;
  bool plus = true;
  int terms = 0;
  std::array<CubicTerm, 6> t{};
};

// The squares of the coefficients in each row add up to 1 within rounding, which keeps the
// integral of K^2 at 1: for l = 4, 0.58333 + 0.41667. The evaluators pass l and m on unchecked, so
// a row must keep 0 <= m <= l <= kMaxHarmonicOrder. An l with two harmonics needs rows marked 1
// and 2, since cubic_entry tells them apart by j == 2.
constexpr std::array<CubicEntry, 20> kCubic{{
    {0, 0, true, 1, {{{0, 1.0f}}}},
    {3, 0, false, 1, {{{2, 1.0f}}}},
    {4, 0, true, 2, {{{0, 0.7637626f}, {4, 0.6454972f}}}},
    {6, 1, true, 2, {{{0, 0.35355338f}, {4, -0.9354144f}}}},
    {6, 2, true, 2, {{{2, 0.8291562f}, {6, -0.559017f}}}},
    {7, 0, false, 2, {{{2, 0.7359801f}, {6, 0.6770032f}}}},
    {8, 0, true, 3, {{{0, 0.7180703f}, {4, 0.3818813f}, {8, 0.5818433f}}}},
    {9, 1, false, 2, {{{2, 0.4330127f}, {6, -0.9013878f}}}},
    {9, 2, false, 2, {{{4, 0.8416254f}, {8, -0.5400617f}}}},
    {10, 1, true, 3, {{{0, 0.41142535f}, {4, -0.586302f}, {8, -0.6978389f}}}},
    {10, 2, true, 3, {{{2, 0.8020157f}, {6, 0.15728822f}, {10, -0.5762215f}}}},
    {12, 1, true, 4, {{{0, 0.69550264f}, {4, 0.31412554f}, {8, 0.34844953f}, {12, 0.54422796f}}}},
    {12, 2, true, 3, {{{4, 0.5589794f}, {8, -0.8062675f}, {12, 0.193584f}}}},
    {14, 0, true, 4, {{{0, 0.44009644f}, {4, -0.45768183f}, {8, -0.4911323f}, {12, -0.59634846f}}}},
    {16, 1, true, 5,
     {{{0, 0.6813617f}, {4, 0.275868f}, {8, 0.29048988f}, {12, 0.32756975f}, {16, 0.5176454f}}}},
    {16, 2, true, 4, {{{4, 0.6370482f}, {8, -0.32999033f}, {12, -0.64798075f}, {16, 0.25572816f}}}},
    {18, 1, true, 5,
     {{{0, 0.45791513f}, {4, -0.38645598f}, {8, -0.40209463f}, {12, -0.43746594f}, {16, -0.5365715f}}}},
    {18, 2, true, 4, {{{4, 0.1487275f}, {8, -0.63774604f}, {12, 0.72334164f}, {16, -0.21894515f}}}},
    {20, 1, true, 6,
     {{{0, 0.671415f},
       {4, 0.2498262f},
       {8, 0.25782847f},
       {12, 0.27469334f},
       {16, 0.31248918f},
       {20, 0.49719957f}}}},
    {20, 2, true, 5,
     {{{4, 0.6629954f}, {8, -0.11295259f}, {12, -0.4273844f}, {16, -0.5281043f}, {20, 0.29347435f}}}},
}};

// The entry of K(l, j), or nullptr (with the error state) when l has none.
const CubicEntry* cubic_entry(std::string_view routine, int l, int j) noexcept {
  const CubicEntry* first = nullptr;
  const CubicEntry* second = nullptr;
  for (const CubicEntry& e : kCubic) {
    if (e.l != l) continue;
    if (e.j == 2) {
      second = &e;
    } else {
      first = &e;
    }
  }
  // Only the first row is tested: an l whose sole row had j = 2 would be reported as having no
  // harmonic.
  if (first == nullptr) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": there is no cubic harmonic of order l = ", l);
    return nullptr;
  }
  // Sets the error but does not return: l = 6, j = 3 is flagged and still yields the (6, 2) row.
  if (j != 1 && j != 2) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": index j = ", j,
              " of a cubic harmonic must be 1 or 2");
  }
  // An l with a single row falls through to it for any j, so (4, 1) and (4, 2) give the same
  // harmonic, without an error.
  if (second != nullptr && j != 1) return second;
  return first;
}

// ---------------------------------------------------------------------------
// Density normalisation factors D(l, m, +/-), l, m <= 10, as published (the
// computed values differ from these by up to 1.2e-5 relative at l = 9, m = 3).
// ---------------------------------------------------------------------------

using DensityTable = std::array<std::array<double, kMaxDensityOrder + 1>, kMaxDensityOrder + 1>;

// Indexed [l][m]. Entries with m > l are not listed and are zero-filled, so a lookup outside the
// triangle would silently give 0.
constexpr DensityTable kDensityPlus{{
    {0.28209481},
    {0.65147001, 0.65146995},
    {0.65552908, 0.68646836, 0.68646848},
    {0.65613419, 0.70087814, 0.69189525, 0.71929145},
    {0.65620995, 0.70847464, 0.69879586, 0.70616263, 0.74899834},
    {0.65617186, 0.71306634, 0.70407319, 0.70547533, 0.72266084, 0.77591383},
    {0.65610999, 0.71609592, 0.70801049, 0.70703244, 0.71554822, 0.73945147, 0.80047959},
    {0.65604913, 0.71822089, 0.71099448, 0.70896578, 0.71344924, 0.72696209, 0.75586903, 0.82308108},
    {0.65599412, 0.71977967, 0.71331161, 0.71081293, 0.71311975, 0.72154731, 0.73882592, 0.7716825, 0.84402764},
    {0.65595061, 0.72096467, 0.71514851, 0.71247137, 0.71349585, 0.7190243, 0.73046678, 0.75072247, 0.78682709,
     0.86356682},
    {0.65590489, 0.72189069, 0.71663243, 0.71390414, 0.71415144, 0.71787423, 0.72590035, 0.73974365, 0.76244813,
     0.80130792, 0.88188988},
}};

// The zero first column matters for l = m = 0: real_harmonic returns its constant there for either
// parity, and this factor is what turns the parity - result into 0.
constexpr DensityTable kDensityMinus{{
    {0.0},
    {0.0, 0.65147001},
    {0.0, 0.68646836, 0.68646848},
    {0.0, 0.7008782, 0.69189525, 0.71929127},
    {0.0, 0.70847464, 0.69879586, 0.70616245, 0.74899846},
    {0.0, 0.71306634, 0.70407319, 0.70547515, 0.7226609, 0.77591366},
    {0.0, 0.71609598, 0.70801049, 0.70703226, 0.71554828, 0.73945135, 0.80047959},
    {0.0, 0.71822095, 0.71099448, 0.7089656, 0.7134493, 0.72696197, 0.75586903, 0.82308108},
    {0.0, 0.71977973, 0.71331161, 0.71081281, 0.7131198, 0.72154719, 0.73882592, 0.7716825, 0.84402764},
    {0.0, 0.72096473, 0.71514851, 0.71247119, 0.71349597, 0.71902418, 0.73046678, 0.75072247, 0.78682709,
     0.86356676},
    {0.0, 0.72189075, 0.71663243, 0.71390396, 0.7141515, 0.71787411, 0.72590035, 0.73974365, 0.76244813,
     0.80130792, 0.88188988},
}};

// ---------------------------------------------------------------------------
// Point groups and their harmonics
// ---------------------------------------------------------------------------

struct CubicGroup {
  std::string_view symbol;
  std::string_view title;
  std::string_view count_text;
  // Number of pairs in use, the slots after it being {0, 0}. count_text spells out the same number
  // for the listing, so the two must be changed together.
  int count = 0;
  std::array<Harmonic_Pair, kMaxCubicPairs> pairs{};
};

// The pairs stop at l = 10, although kCubic goes up to 20. An l with one harmonic is listed with j
// = 1 where kCubic has j = 0; cubic_entry accepts this, so the pairs can be passed straight to
// Cubic_Harmonic. Group m3 keeps only even l, because inversion changes the sign of odd orders,
// and the m3m pairs are those common to the other four groups.
constexpr std::array<CubicGroup, 5> kGroups{{
    {"23",
     " => Allowed cubic harmonics for point group < T, 23 >",
     " => Eleven coefficients",
     11,
     {{{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}}},
    {"m3",
     " => Allowed cubic harmonics for point group < Th, m3 >",
     " => Seven coefficients",
     7,
     {{{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}}},
    {"432",
     " => Allowed cubic harmonics for point group < O, 432 >",
     " => Six coefficients",
     6,
     {{{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}}},
    {"-43m",
     " => Allowed cubic harmonics for point group < Td, -43m >",
     " => Eight coefficients",
     8,
     {{{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}}},
    {"m3m",
     " => Allowed cubic harmonics for point group < Oh, m3m >",
     " => Five coefficients",
     5,
     {{{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}}},
}};

}  // namespace

// ---------------------------------------------------------------------------
// Legendre functions and spherical harmonics
// ---------------------------------------------------------------------------

float Assoc_Legendre(int l, int m, float x) noexcept {
  if (!orders_ok("Assoc_Legendre", l, m)) return 0.0f;
  // Written as a negated <= so that a NaN, for which every comparison is false, is rejected too.
  if (!(std::abs(x) <= 1.0f)) {
    set_error(Harmonics_Error, Harmonics_Error_Text,
              " Assoc_Legendre: argument x = ", detail::real_text(static_cast<double>(x)), " outside [-1, 1]");
    return 0.0f;
  }
  float p = legendre<float>(l, m, x);
  // Near the top of the range the intermediate terms of the single-precision
  // recurrence can overflow although P itself is representable: the double
  // recurrence then gives the value.
  if (!std::isfinite(p)) {
    const double pd = legendre<double>(l, m, static_cast<double>(x));
    // The range is tested before the cast, because converting a double beyond the float range is
    // undefined. If the test fails, p stays non-finite and the next check reports it.
    if (std::abs(pd) <= static_cast<double>(std::numeric_limits<float>::max())) p = static_cast<float>(pd);
  }
  if (!std::isfinite(p)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Assoc_Legendre: P(l = ", l, ", m = ", m,
              ") overflows single precision");
    return 0.0f;
  }
  return p;
}

float Real_Spher_Harmonic(int l, int m, int p, const Vec3<float>& v) noexcept {
  return real_harmonic("Real_Spher_Harmonic", l, m, p, v);
}

float Real_Spher_Harmonic_Polar(int l, int m, int p, float theta, float phi) noexcept {
  // With no shortcut for l = m = 0, non-finite angles are an error for that order as well.
  if (!orders_ok("Real_Spher_Harmonic_Polar", l, m)) return 0.0f;
  if (!std::isfinite(theta) || !std::isfinite(phi)) {
    set_error(Harmonics_Error, Harmonics_Error_Text,
              " Real_Spher_Harmonic_Polar: polar angle that is not a finite number");
    return 0.0f;
  }
  return static_cast<float>(ylm_polar(l, m, p > 0, theta, phi));
}

float Density_Spher_Harmonic(int l, int m, int p, const Vec3<float>& v) noexcept {
  // Needs its own check ahead of the table lookup: the tables end at order 10, far below what
  // orders_ok accepts, and a negative order would become a huge index once cast to size_t.
  if (l < 0 || l > kMaxDensityOrder || m < 0 || m > l) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Density_Spher_Harmonic: orders l = ", l, ", m = ", m,
              " outside 0 <= m <= l <= ", kMaxDensityOrder);
    return 0.0f;
  }
  const auto li = static_cast<std::size_t>(l);
  const auto mi = static_cast<std::size_t>(m);
  const double factor = p > 0 ? kDensityPlus[li][mi] : kDensityMinus[li][mi];
  // The table factor multiplies the already normalised y. For l = 1, m = 0, p = 1 along +z this is
  // 0.65147 * 0.48860 = 0.31831. A rejected vector makes y, and so the product, 0.
  return static_cast<float>(factor * real_harmonic("Density_Spher_Harmonic", l, m, p, v));
}

// ---------------------------------------------------------------------------
// Cubic harmonics
// ---------------------------------------------------------------------------

float Cubic_Harmonic(int l, int j, const Vec3<float>& v) noexcept {
  // The lookup precedes the l = 0 shortcut, so a j outside 1..2 is flagged for l = 0 too.
  const CubicEntry* e = cubic_entry("Cubic_Harmonic", l, j);
  if (e == nullptr) return 0.0f;
  // K(0) is the constant y(0, 0, +), whatever the vector.
  if (l == 0) return kY00;
  Direction d;
  if (!direction_of(v, "Cubic_Harmonic", d)) return 0.0f;
  // Summed in double and rounded once at the end. Along +z the terms with m > 0 vanish, so K(4, 1)
  // there is 0.7637626 * 0.846284 = 0.64636.
  double k = 0.0;
  for (int i = 0; i < e->terms; ++i) {
    const CubicTerm& t = e->t[static_cast<std::size_t>(i)];
    k += static_cast<double>(t.c) * ylm_vector(l, t.m, e->plus, d);
  }
  return static_cast<float>(k);
}

float Cubic_Harmonic_Polar(int l, int j, float theta, float phi) noexcept {
  const CubicEntry* e = cubic_entry("Cubic_Harmonic_Polar", l, j);
  if (e == nullptr) return 0.0f;
  // Reached only by orders that have a table row: l = 12 gets this message, while l = 11 has
  // already failed in cubic_entry.
  if (l > 10) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Cubic_Harmonic_Polar: order l = ", l,
              " is given for l <= 10 only; use Cubic_Harmonic for it");
    return 0.0f;
  }
  if (!std::isfinite(theta) || !std::isfinite(phi)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Cubic_Harmonic_Polar: polar angle that is not a finite number");
    return 0.0f;
  }
  // l = 0 also goes through the sum, as its single term, y(0, 0, +) with weight 1.
  double k = 0.0;
  for (int i = 0; i < e->terms; ++i) {
    const CubicTerm& t = e->t[static_cast<std::size_t>(i)];
    k += static_cast<double>(t.c) * ylm_polar(l, t.m, e->plus, theta, phi);
  }
  return static_cast<float>(k);
}

void pikout_lj_cubic(std::string_view symbol, std::span<Harmonic_Pair> pairs, int& count, std::optional<int> unit) {
  Clear_Error_Harmonics();
  const CubicGroup* group = nullptr;
  for (const CubicGroup& g : kGroups) {
    // The symbols are distinct, so at most one entry matches and the scan need not stop early.
    if (textio::equal_padded(symbol, g.symbol)) group = &g;
  }
  if (group == nullptr) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
    return;
  }
  // Tested before anything is stored, so a span that is too short is never partly filled.
  if (pairs.size() < static_cast<std::size_t>(group->count)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " pikout_lj_cubic: room for ", group->count,
              " (l, j) pairs is needed, ", static_cast<int>(pairs.size()), " given");
    return;
  }
  for (int i = 0; i < group->count; ++i) pairs[static_cast<std::size_t>(i)] = group->pairs[static_cast<std::size_t>(i)];
  count = group->count;

  // The pairs and count are already delivered at this point; the listing is an optional extra.
  if (!unit.has_value() || *unit < 1) return;
  std::string line;
  for (int i = 0; i < group->count; ++i) {
    const Harmonic_Pair& lj = group->pairs[static_cast<std::size_t>(i)];
    line += "  (";
    textio::put_i(line, lj[0], 3);
    textio::put_i(line, lj[1], 3);
    line += ")";
  }
  int status = textio::write_record(*unit, group->title);
  // Each record is written only if the one before succeeded, so status keeps the first failure.
  // Records already written stay in the unit.
  if (status == 0) status = textio::write_record(*unit, group->count_text);
  if (status == 0) status = textio::write_record(*unit, line);
  if (status != 0) {
    set_error(Harmonics_Error, Harmonics_Error_Text,
              " pikout_lj_cubic: the list of harmonics could not be written to unit ", *unit);
  }
}

}  // namespace tavelox::harmonics
