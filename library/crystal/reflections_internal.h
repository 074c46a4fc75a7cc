// Internals shared by the sources of the reflections module: the kind of
// reciprocal asymmetric unit a group gets, the bounded operator counts of a
// record and overflow-safe integer index arithmetic. No error state.
#ifndef TAVELOX_CRYSTAL_REFLECTIONS_INTERNAL_H
#define TAVELOX_CRYSTAL_REFLECTIONS_INTERNAL_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "crystal/reflections.h"

namespace tavelox::reflections::detail {

enum class Asu_Kind {
  None,
  Triclinic,
  Mono_b,
  Mono_c,
  Mono_a,
  Ortho,
  Tetra_4m,
  Tetra_4mmm,
  Trig_3,
  Trig_3m,
  Trig_31m,
  Trig_3_R,   // -3 on rhombohedral axes
  Trig_3m_R,  // -3m on rhombohedral axes
  Hexa_6m,
  Hexa_6mmm,
  Cubic_m3,
  Cubic_m3m,
};

// The asymmetric unit the group gets: by number (1..230) or by Laue class,
// with the monoclinic unique axis and the trigonal axes read off the operators.
Asu_Kind asu_kind(const symmetry::SpaceGroup_Type& spg) noexcept;
// h or -h when in the asymmetric unit of the kind, else 000.
Vec3<int> asu_test(Asu_Kind kind, const Vec3<int>& h) noexcept;

// Operators a routine may read: the record's counts bounded by the array.
inline int usable_ops(const symmetry::SpaceGroup_Type& spg) noexcept {
  return std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
}
inline int reduced_ops(const symmetry::SpaceGroup_Type& spg) noexcept {
  return std::clamp(spg.Num_Reduced_Ops, 0, static_cast<int>(spg.Ops.size()));
}
// Centric_Code 2: the inversion at the origin is factored out of the reduced set.
inline bool origin_centric(const symmetry::SpaceGroup_Type& spg) noexcept { return spg.Centric_Code == 2; }

// The group holds an operator with rotation -1 (at the origin or not).
bool group_has_inversion(const symmetry::SpaceGroup_Type& spg) noexcept;
// Some rotation of the group sends h onto -h (a centric reflection).
bool hkl_is_centric(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg) noexcept;

// The operators of a record that can make a reflection absent, for testing
// many reflections against one group: the pure translations (operators with
// the identity rotation and a translation that is not integral: the centring
// vectors), and of the other operators one per rotation and translation
// modulo those, leaving out the integral translations, which never extinguish.
// A reflection that no pure translation extinguishes has h.t' = h.t modulo 1
// for two operators whose translations differ by one, so the list gives the
// answer of Is_Extinct_Hkl_I with a few tests instead of Multiplicity.
struct Absence_Tests {
  std::vector<Vec3<float>> translations;
  std::vector<Mat3<int>> rotations;
  std::vector<Vec3<float>> shifts;  // translation of rotations[i]
};
Absence_Tests absence_tests(const symmetry::SpaceGroup_Type& spg);
bool is_absent(const Vec3<int>& h, const Absence_Tests& tests) noexcept;

// Saturating, so that no index triple a caller passes can overflow.
inline int clamp_int(long long v) noexcept {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}
inline int neg(int v) noexcept { return v == INT_MIN ? INT_MAX : -v; }
inline Vec3<int> neg(const Vec3<int>& h) noexcept { return {neg(h[0]), neg(h[1]), neg(h[2])}; }

// h.R: component j is sum_i h_i R(i, j).
inline Vec3<int> hkl_times(const Vec3<int>& h, const Mat3<int>& r) noexcept {
  Vec3<int> k{};
  for (int j = 0; j < 3; ++j) {
    const long long v = static_cast<long long>(h[0]) * r[0][j] + static_cast<long long>(h[1]) * r[1][j] +
                        static_cast<long long>(h[2]) * r[2][j];
    k[static_cast<std::size_t>(j)] = clamp_int(v);
  }
  return k;
}

// s = 0.5 sqrt(h.GR.h), summed in single precision in this order (the
// generators inline it, so that their s is that of SinTheta_Over_Lambda_I).
template <typename V>
inline float sin_theta_over_lambda(const V& h, const cell::Cell_Type& cell) noexcept {
  float q = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    const float hi = static_cast<float>(h[i]);
    q += cell.GR[i][i] * hi * hi;
    for (std::size_t j = i + 1; j < 3; ++j) q += 2.0f * cell.GR[i][j] * hi * static_cast<float>(h[j]);
  }
  return q > 0.0f ? 0.5f * std::sqrt(q) : 0.0f;
}

inline bool is_zero(const Vec3<int>& h) noexcept { return h[0] == 0 && h[1] == 0 && h[2] == 0; }

// Text of the kind for the reciprocal asymmetric-unit report.
std::string_view asu_text(Asu_Kind kind) noexcept;

}  // namespace tavelox::reflections::detail

#endif
