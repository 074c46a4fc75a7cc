// Sampled curves in single precision: cubic-spline curvatures (given end
// slopes, or the end chords), values and knot slopes, seven-point smoothing of
// a profile, points along a 2-D segment. No error state. Reference: C. de
// Boor, A Practical Guide to Splines (1978), ch. IV (complete cubic splines).
#ifndef TAVELOX_FOUNDATIONS_MATHS_SPLINE_H
#define TAVELOX_FOUNDATIONS_MATHS_SPLINE_H

#include <array>
#include <optional>
#include <span>

#include "foundations/core_matrix.h"

namespace tavelox::maths {

// An end slope strictly greater than this asks for a natural end (y2 = 0).
inline constexpr float kNaturalEndSlope = 1.0e30f;

// Second derivatives y2(1..n) of the spline through (x, y) with end slopes yp1
// and ypn. n is cut to the shortest array; n = 1 gives y2 = 0, n <= 0 nothing.
void Spline_Curvatures(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn,
                       std::span<float> y2);
// The same with the end chords as end slopes.
void Spline_Curvatures_Secant(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2);

// The spline's value at x0; outside [x(1), x(n)] the end cubics extrapolate.
// n <= 0 leaves value unchanged.
void Spline_Value(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n, float x0,
                  float& value) noexcept;

// Centred difference of the spline over the next knot interval at each knot.
void Spline_Slopes(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                   std::span<float> slopes) noexcept;

// passes rounds of seven-point smoothing of y(1..n), n >= 6, in place or into
// out (y then stays unchanged). passes < 1 or n < 6 change nothing.
void Smooth_Profile(std::span<float> y, int n, int passes, std::optional<std::span<float>> out = std::nullopt) noexcept;

// n points from p1 to p2, equally spaced, into columns 0..n-1 of points (row 0
// x, row 1 y; 2 rows, at least n columns). Every element is zeroed first.
void Segment_Points_2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n,
                       Matrix<float>& points) noexcept;

}  // namespace tavelox::maths

#endif
