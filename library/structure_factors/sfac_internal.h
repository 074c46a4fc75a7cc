// Shared inner steps of the structure-factor module: the extents of the
// records it is given, the phase of one atom under one operator (formed the
// same way everywhere so that an update reproduces a full computation), the
// anisotropic factor, the radiation codes and the listing writer.
#ifndef TAVELOX_STRUCTURE_FACTORS_SFAC_INTERNAL_H
#define TAVELOX_STRUCTURE_FACTORS_SFAC_INTERNAL_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/textio_units.h"
#include "structure_factors/sfac.h"

namespace tavelox::structure_factors::detail {

inline constexpr double kTwoPi = 6.283185307179586;

template <typename... Parts>
void set_sfac_error(const Parts&... parts) {
  set_error(Sfac_Error, Sfac_Error_Text, parts...);
}

// Atoms a routine may read: the count, never more than the array holds.
inline int atom_count(const atoms::Atom_List_Type& atm) noexcept {
  return std::clamp(atm.Num_Atoms, 0, static_cast<int>(atm.Atom.size()));
}
inline int reflection_count(const reflections::Reflection_List_Type& rl) noexcept {
  return std::clamp(rl.NRef, 0, static_cast<int>(rl.Ref.size()));
}
// The operators every sum runs over: the first centring block. The group's
// reduced operators leave out the inversion-related half of any centric
// group; only where the centre is at the origin (code 2) does the sum take
// that half as the factor 2 of Centring_Factor. With the centre elsewhere
// (code 0, as in P n n n :1 or F d -3 m :1) the half follows the reduced
// operators in the list and is summed with them.
inline int operator_count(const symmetry::SpaceGroup_Type& g) noexcept {
  const int n = g.Centric_Code == 0 ? 2 * g.Num_Reduced_Ops : g.Num_Reduced_Ops;
  return std::clamp(n, 0, static_cast<int>(g.Ops.size()));
}

// "aniso" exactly, five lower-case letters.
inline bool is_aniso(const atoms::Atom_Type& a) noexcept { return a.ThType.view() == "aniso"; }

// 2 pi (h'.x + t): the sum in single precision, the product with 2 pi in
// double, rounded to single before the sine and cosine are taken.
inline float phase_angle(const Vec3<int>& hr, float htr, const Vec3<float>& x) noexcept {
  const float arg =
      static_cast<float>(hr[0]) * x[0] + static_cast<float>(hr[1]) * x[1] + static_cast<float>(hr[2]) * x[2] + htr;
  return static_cast<float>(static_cast<double>(arg) * kTwoPi);
}
inline float phase_angle(const Vec3<float>& hr, float htr, const Vec3<float>& x) noexcept {
  const float arg = hr[0] * x[0] + hr[1] * x[1] + hr[2] * x[2] + htr;
  return static_cast<float>(static_cast<double>(arg) * kTwoPi);
}

// cos(phi) and sin(phi) of a single-precision angle, rounded to single: the
// reduction by pi/2 and the Taylor polynomials (error below 1e-11 on
// |r| <= pi/4) run in double, so the results are those of a correctly
// rounded cosf and sinf but for rare ties, and the loops over atoms that call
// this inline form vectorise where the library call would not.
inline void cos_sin(float phi, float& c, float& s) noexcept {
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kPiOver2Hi = 1.5707963267341256e+00;  // 33 bits of pi/2
  constexpr double kPiOver2Lo = 6.0771005065061922e-11;  // the rest
  const double x = static_cast<double>(phi);
  // Round to the nearest integer by the 1.5 * 2^52 shift (|x| is far below
  // 2^51), which the vectoriser handles and nearbyint without SSE4.1 is not.
  constexpr double kShift = 6755399441055744.0;
  const double k = (x * kTwoOverPi + kShift) - kShift;
  const double r = (x - k * kPiOver2Hi) - k * kPiOver2Lo;
  const double z = r * r;
  const double sr =
      r * (1.0 + z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800))))));
  const double cr =
      1.0 + z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z / 479001600)))));
  // Quadrant k mod 4 as a double in {-2, -1, 0, 1, 2} (both 2 and -2 are the
  // half turn), chosen by masks rather than branches.
  const double q = k - 4.0 * ((k * 0.25 + kShift) - kShift);
  const bool odd = (q == 1.0) | (q == -1.0);
  const bool half = (q == 2.0) | (q == -2.0);
  const double c0 = odd ? sr : cr;
  const double s0 = odd ? cr : sr;
  const double cq = ((q == 1.0) | half) ? -c0 : c0;
  const double sq = ((q == -1.0) | half) ? -s0 : s0;
  c = static_cast<float>(cq);
  s = static_cast<float>(sq);
}

// exp(-(b11 h1^2 + b22 h2^2 + b33 h3^2 + 2 b12 h1 h2 + 2 b13 h1 h3 + 2 b23 h2 h3)).
inline float aniso_factor(const atoms::Tensor6& b, float h1, float h2, float h3) noexcept {
  const float q =
      b[0] * h1 * h1 + b[1] * h2 * h2 + b[2] * h3 * h3 + 2.0f * (b[3] * h1 * h2 + b[4] * h1 * h3 + b[5] * h2 * h3);
  return std::exp(-q);
}

// The radiation of a set-up code (first three characters, upper case).
enum class Radiation { Xray, Electron, Neutron, Other };
Radiation setup_radiation(std::optional<std::string_view> mode, bool accept_neu);
// The summation of a list by the first letter of its code, any case
// (absent: X-rays); Other for an unknown letter.
Radiation sum_radiation(std::optional<std::string_view> rad);

// K-alpha1 column (0-based) of the anomalous table, or -1.
int anomalous_column_index(float lambda) noexcept;

// Writes one record when a listing unit is given.
inline void put_line(std::optional<int> lun, std::string_view line) {
  if (lun) textio::write_record(*lun, line);
}

// A message into a text of the caller's length (size 0: as long as the text).
inline void assign_message(std::string& mess, std::string_view text) {
  if (mess.empty()) {
    mess.assign(text);
  } else {
    textio::assign_padded(mess, text);
  }
}

// Zeroed vector of n elements (n < 0 counts as 0).
template <typename T>
void zeroed(std::vector<T>& v, long long n) {
  v.assign(static_cast<std::size_t>(std::max(0LL, n)), T{});
}

}  // namespace tavelox::structure_factors::detail

#endif
