// Geometry utilities: small linear systems with integer coefficients and real
// right-hand sides, answered in parametric form (e.g. the fixed points of a
// symmetry operator: A = R - I, t = -translation). Every solver clears
// Geom_Error / Geom_Error_Text on entry and sets them on failure.
#ifndef TAVELOX_FOUNDATIONS_GEOMETRY_INTSYS_H
#define TAVELOX_FOUNDATIONS_GEOMETRY_INTSYS_H

#include <array>

#include "foundations/small_geometry_vectors.h"
#include "foundations/core_matrix.h"

namespace tavelox::small_geometry {

// The parametric answer, per variable k (0-based here; the numbers stored in
// ix are the 1-based variable numbers 1 = x, 2 = y, 3 = z):
//   ix[k] = 0: variable k is fixed at ts[k] (x1[k] = 0);
//   ix[k] = f: variable k = ts[k] + x1[k] * (value of variable f).
// A free variable has ix[k] = k + 1, ts[k] = 0, x1[k] = 1. A right-hand side
// counts as zero against Geom_Tolerance. Every equation of the system is
// checked against the answer, so an inconsistent system (a screw axis, a
// glide plane) is reported as such instead of yielding a fixed point; on any
// failure the outputs hold ts = 0, x1 = 1, ix = 0.
using Mat2x3I = std::array<std::array<int, 3>, 2>;
using Mat2x2I = std::array<std::array<int, 2>, 2>;

void Solve_Integer_System_3x3(const Mat3<int>& a, const Vec3<float>& t, Vec3<float>& ts, Vec3<float>& x1,
                              Vec3<int>& ix) noexcept;
void Solve_Integer_System_2x3(const Mat2x3I& a, const std::array<float, 2>& t, Vec3<float>& ts, Vec3<float>& x1,
                              Vec3<int>& ix) noexcept;
void Solve_Integer_System_2x2(const Mat2x2I& a, const std::array<float, 2>& t, std::array<float, 2>& ts,
                              std::array<float, 2>& x1, std::array<int, 2>& ix) noexcept;
// a1 x + a2 y + a3 z = t. Only planes with at least one zero coefficient can
// be written with one parameter per variable; the others are reported.
void Solve_Integer_System_1x3(const Vec3<int>& a, float t, Vec3<float>& ts, Vec3<float>& x1, Vec3<int>& ix) noexcept;
void Solve_Integer_System_1x2(const std::array<int, 2>& a, float t, std::array<float, 2>& ts,
                              std::array<float, 2>& x1, std::array<int, 2>& ix) noexcept;

}  // namespace tavelox::small_geometry

#endif
