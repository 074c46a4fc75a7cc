// Angular half of the harmonics module: Legendre functions, real spherical harmonics y(l, m, +/-)
// (Condon-Shortley phase, unit integral of y^2), density-normalised and cubic harmonics K(l, j), and
// the sets allowed by the cubic point groups. Angles in degrees; errors in Harmonics_Error. Refs: Von
// der Lage & Bethe, Phys. Rev. 71, 612 (1947); Hansen & Coppens, Acta Cryst. A34, 909 (1978).
#ifndef TAVELOX_SCATTERING_HARMONICS_H
#define TAVELOX_SCATTERING_HARMONICS_H

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::harmonics {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------

// pikout_lj_cubic clears the state on entry. The evaluation routines only set
// it (they never clear it), so that a caller can run a whole loop over
// reflections and test the flag once afterwards; the value returned for a bad
// argument is always 0.
inline thread_local bool Harmonics_Error = false;
inline thread_local ErrorText Harmonics_Error_Text;

inline void Clear_Error_Harmonics() noexcept { clear_error(Harmonics_Error, Harmonics_Error_Text); }
// The module's only state between calls is its error state.
inline void Reset_Harmonics_State() noexcept { Clear_Error_Harmonics(); }

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

// Highest order l of the Legendre functions and spherical harmonics. Beyond it
// the normalisation (l - m)!/(l + m)! leaves the double range (near l = 85).
inline constexpr int kMaxHarmonicOrder = 80;
// Highest l, m of the density normalisation factors.
inline constexpr int kMaxDensityOrder = 10;
// Room that pikout_lj_cubic may need (the group 23 has eleven harmonics).
inline constexpr int kMaxCubicPairs = 11;

// ---------------------------------------------------------------------------
// Associated Legendre functions and real spherical harmonics
// ---------------------------------------------------------------------------

// P_l^m(x) with the factor (-1)^m, by the upward recurrence in single
// precision. 0 (and the error state) when m < 0, m > l, l > kMaxHarmonicOrder,
// |x| > 1 or x is not a number, or when the value overflows single precision
// (large m only: (2m - 1)!! passes 3.4e38 near m = 29).
float Assoc_Legendre(int l, int m, float x) noexcept;

// y(l, m, p) of the direction of v: parity + (cos m phi) for p > 0, - (sin m
// phi) otherwise. l = m = 0 gives 0.28209478 whatever p and v. A vector whose
// squared length is within 2e-5 of 1 is used as it is, a longer or shorter one
// is scaled; a vector with squared length up to 1e-5 gives 0 (and the error
// state), as do m < 0, m > l and l > kMaxHarmonicOrder.
float Real_Spher_Harmonic(int l, int m, int p, const Vec3<float>& v) noexcept;

// y(l, m, p) of the direction at polar angle theta from z and azimuth phi from
// x towards y, both in degrees. No special case for l = m = 0 (p <= 0 gives 0).
float Real_Spher_Harmonic_Polar(int l, int m, int p, float theta, float phi) noexcept;

// D(l, m, +/-) * y(l, m, p) with the factors of parity + for p = +1 and of
// parity - for p <= 0 (the m = 0 factor of parity - is 0). 0 and the error
// state for l or m above kMaxDensityOrder, m < 0 or m > l.
float Density_Spher_Harmonic(int l, int m, int p, const Vec3<float>& v) noexcept;

// ---------------------------------------------------------------------------
// Cubic harmonics
// ---------------------------------------------------------------------------

// K(l, j) of the direction of v: the fixed combination of y(l, m, +/-) for
// l = 0, 3, 4, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20. Where l has two harmonics,
// j = 1 selects the first and any other j the second; where it has one, j is
// not looked at. Every K is invariant under the rotations of 23 and has unit
// integral of K^2. Other l give 0 and set the error state. A j outside 1..2
// also sets it, the value still following the rule above.
float Cubic_Harmonic(int l, int j, const Vec3<float>& v) noexcept;

// K(l, j) of the polar angles (degrees), for l <= 10 only; l >= 12 gives 0
// and sets the error state (use Cubic_Harmonic for those orders).
float Cubic_Harmonic_Polar(int l, int j, float theta, float phi) noexcept;

// Cubic harmonic index pair (l, j).
using Harmonic_Pair = std::array<int, 2>;

// The cubic harmonics allowed by the point group "23", "m3", "432", "-43m" or
// "m3m" (trailing blanks do not count): pairs[0 .. count-1] receive them and,
// when unit is given and >= 1, a three-line listing is written to it. Another
// symbol, or fewer than count entries of room in pairs, sets the error state
// and leaves pairs and count unchanged. A failed write sets the error state
// after the pairs have been stored.
void pikout_lj_cubic(std::string_view symbol, std::span<Harmonic_Pair> pairs, int& count,
                     std::optional<int> unit = std::nullopt);

namespace detail {

// A real number in an error message: seven significant digits, shortest
// form (to_chars general), held in place so that a failing call inside a
// reflection loop allocates nothing. Passed to set_error as a text.
struct RealText {
  std::array<char, 24> buf{};
  std::size_t n = 0;
  operator std::string_view() const noexcept { return {buf.data(), n}; }
};
RealText real_text(double v) noexcept;

}  // namespace detail

}  // namespace tavelox::harmonics

// The namespace's other public header (it includes this one first):
// harmonics.h gives the whole of tavelox::harmonics.
#include "scattering/harmonics_radial.h"

#endif
