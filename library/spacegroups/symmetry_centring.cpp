// Space-group symmetry: completion of a set of centring vectors into a set
// closed under addition modulo lattice translations. No error state; vectors
// compare within 6e-4 (sum of absolute differences).
#include <cmath>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace tavelox::symmetry {

namespace {

// Completes a caller's list of centring vectors in place and names the lattice they form with a
// letter. Null and repeated vectors are dropped first; then sums of multiples of each pair,
// reduced to the cell, are appended until a full pass adds nothing or the span is full. The letter
// comes last, because it depends on how many vectors the finished set holds.
constexpr float kCentringTol = 6.0e-4f;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

bool is_null(const Vec3<float>& v) noexcept { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) < kCentringTol; }

// Plain distance without wrap-around: 0 and 1 in a component count as different, so sums are
// reduced to the cell before they are compared.
bool same(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < kCentringTol;
}

// The largest rounded 1/c bounds the multiples to try: (1/4,1/2,0) gives 4, since four steps lead
// back to a lattice point. Negative components add nothing, as g starts at 0.
int multiplier_bound(const Vec3<float>& v) noexcept {
  int g = 0;
  for (float c : v)
    if (std::fabs(c) > kCentringTol) g = std::max(g, nint(1.0f / c));
  // A component near -1 or a tiny one would otherwise give no or huge multiples.
  return std::clamp(g, 0, 24);
}

bool equals_any(const Vec3<float>& v, std::span<const Vec3<float>> refs) noexcept {
  for (const auto& r : refs)
    if (same(v, r)) return true;
  return false;
}

}  // namespace

void Complete_Lattice_Centring(int& num, std::span<Vec3<float>> vectors, char& letter) {
  letter = 'P';
  if (num <= 0) return;
  const int cap = static_cast<int>(vectors.size());
  num = std::min(num, cap);

  // Repetitions and null vectors go; the order of the rest is kept.
  int m = 0;
  // Compacting in place works because m never passes j, so no vector is overwritten before it is
  // read.
  for (int j = 0; j < num; ++j) {
    const Vec3<float> v = vectors[static_cast<std::size_t>(j)];
    if (is_null(v)) continue;
    bool repeated = false;
    for (int k = 0; k < m && !repeated; ++k) repeated = same(vectors[static_cast<std::size_t>(k)], v);
    if (!repeated) vectors[static_cast<std::size_t>(m++)] = v;
  }
  num = m;

  bool overflow = false;
  bool appended = true;
  // Vectors appended during a pass lie beyond n0, so another pass is needed to combine them in
  // turn.
  while (appended && !overflow) {
    appended = false;
    const int n0 = num;
    for (int j = 0; j < n0 && !overflow; ++j) {
      const int kmax = num;
      for (int k = j; k < kmax && !overflow; ++k) {
        const Vec3<float> vj = vectors[static_cast<std::size_t>(j)];
        const Vec3<float> vk = vectors[static_cast<std::size_t>(k)];
        const int gj = multiplier_bound(vj);
        const int gk = multiplier_bound(vk);
        // From (0,1/2,1/2) and (1/2,0,1/2), l = mm = 1 gives (1/2,1/2,1), reduced to (1/2,1/2,0):
        // the third vector of an F lattice.
        for (int l = 0; l <= gj && !overflow; ++l) {
          for (int mm = 0; mm <= gk && !overflow; ++mm) {
            const Vec3<float> w = maths::Reduce_To_Unit_Cell_Vec(
                {static_cast<float>(l) * vj[0] + static_cast<float>(mm) * vk[0],
                 static_cast<float>(l) * vj[1] + static_cast<float>(mm) * vk[1],
                 static_cast<float>(l) * vj[2] + static_cast<float>(mm) * vk[2]});
            if (is_null(w) || w[0] > 0.9994f || w[1] > 0.9994f || w[2] > 0.9994f) continue;
            if (equals_any(w, vectors.first(static_cast<std::size_t>(num)))) continue;
            // A full span ends the search with the set possibly incomplete, and the letter stays
            // 'Z'.
            if (num >= cap) {
              overflow = true;
              break;
            }
            vectors[static_cast<std::size_t>(num++)] = w;
            appended = true;
          }
        }
      }
    }
  }

  letter = 'Z';
  if (overflow) return;
  const auto v = [&](int i) { return vectors[static_cast<std::size_t>(i)]; };
  if (num == 1) {
    if (same(v(0), {0.5f, 0.5f, 0.5f})) letter = 'I';
    else if (same(v(0), {0.0f, 0.5f, 0.5f})) letter = 'A';
    else if (same(v(0), {0.5f, 0.0f, 0.5f})) letter = 'B';
    else if (same(v(0), {0.5f, 0.5f, 0.0f})) letter = 'C';
  } else if (num == 2) {
    // Either order is accepted, but only this pair: (1/3,2/3,1/3) with (2/3,1/3,2/3) stays 'Z'.
    const std::array<Vec3<float>, 2> r = {{{kTwoThirds, kThird, kThird}, {kThird, kTwoThirds, kTwoThirds}}};
    if (equals_any(v(0), r) && equals_any(v(1), r)) letter = 'R';
  } else if (num == 3) {
    const std::array<Vec3<float>, 3> f = {{{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}}};
    if (equals_any(v(0), f) && equals_any(v(1), f) && equals_any(v(2), f)) letter = 'F';
  }
}

}  // namespace tavelox::symmetry
