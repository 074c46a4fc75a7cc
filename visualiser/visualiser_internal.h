// Helpers shared by the visualiser's sources: text splitting, list-directed
// numbers, small double-precision 3x3 arithmetic and the fixed formats.
#ifndef TAVELOX_VISUALISER_VISUALISER_INTERNAL_H
#define TAVELOX_VISUALISER_VISUALISER_INTERNAL_H

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"

namespace tavelox::visualiser::detail {

using V3 = std::array<double, 3>;
using M3 = std::array<std::array<double, 3>, 3>;

inline constexpr double kPi = 3.14159265358979323846;
inline double rad(double deg) { return deg * kPi / 180.0; }
inline double deg(double r) { return r * 180.0 / kPi; }

std::vector<std::string_view> split_words(std::string_view s);  // blanks, tabs and commas separate
std::optional<std::vector<double>> read_reals(std::string_view s, int n);  // the first n words as reals
std::string lower(std::string_view s);
std::string_view trim(std::string_view s);

inline V3 mul(const M3& m, const V3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
inline M3 mul(const M3& a, const M3& b) {
  M3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}
inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const V3& a) { return std::sqrt(dot(a, a)); }
inline double det(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
// Inverse; a singular matrix gives zeros.
M3 inverse(const M3& m);
M3 to_d(const Mat3<float>& m);
Mat3<float> to_f(const M3& m);
inline V3 to_d(const Vec3<float>& v) { return {v[0], v[1], v[2]}; }
inline Vec3<float> to_f(const V3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
// Column-matrix from three vectors.
inline M3 columns(const V3& a, const V3& b, const V3& c) {
  return {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}}};
}

}  // namespace tavelox::visualiser::detail

#endif
