// Density-map peak search: local maxima of an integer copy of the map scaled
// to -1000..1000, taken in bands of 1 % of the largest magnitude, refined by a
// quadratic fit to the logarithm of the 19 nearest points, moved into the
// asymmetric unit and kept when no symmetry equivalent of a listed peak lies
// within 0.25 (Cartesian, nearest lattice image). No error state is set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "patterns/maps/maps.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::maps {

namespace {

constexpr float kEquivalenceDistance = 0.25f;
constexpr float kAsuTolerance = 1.0e-5f;

float reduce_unit(float x) noexcept { return (x + 10.0f) - std::floor(x + 10.0f); }

// First and last (unwrapped) grid index of the search along one axis.
void search_range(float low, float high, int n, int& first, int& last) noexcept {
  first = low >= 0.0f ? nint(low * static_cast<float>(n)) + 1 : nint(low * static_cast<float>(n));
  last = std::min(nint(high * static_cast<float>(n)) + 1, n);
  // A range wider than the cell would visit points twice.
  if (last - first + 1 > n) last = first + n - 1;
}

// Inside the asymmetric-unit interval, allowing rounding on both bounds, as
// the coordinate or its lattice image one cell down: units with a negative
// lower bound (-1/4 in P m n m) hold points that reduce to just below 1. The
// coordinate stays in [0, 1); one within rounding of 1 becomes 0.
bool in_asu_interval(float& v, float low, float high) noexcept {
  if (v >= low - kAsuTolerance && v <= high + kAsuTolerance) return true;
  const float below = v - 1.0f;
  if (below >= low - kAsuTolerance && below <= high + kAsuTolerance) {
    if (std::fabs(below) <= kAsuTolerance) v = 0.0f;
    return true;
  }
  return false;
}

int operator_count(const symmetry::SpaceGroup_Type& SpG) noexcept {
  return std::clamp(SpG.Multiplicity, 0, static_cast<int>(SpG.Ops.size()));
}

Vec3<float> into_asymmetric_unit(const Vec3<float>& x, const symmetry::SpaceGroup_Type& SpG) noexcept {
  const int nops = operator_count(SpG);
  Vec3<float> img{reduce_unit(x[0]), reduce_unit(x[1]), reduce_unit(x[2])};
  for (int op = 0; op < nops; ++op) {
    const Vec3<float> y = symmetry::Apply_Symmetry_Op(SpG.Ops[static_cast<std::size_t>(op)], x);
    img = {reduce_unit(y[0]), reduce_unit(y[1]), reduce_unit(y[2])};
    bool inside = true;
    for (int a = 0; a < 3 && inside; ++a)
      inside = in_asu_interval(img[static_cast<std::size_t>(a)], SpG.Asym_Unit[static_cast<std::size_t>(a)][0],
                               SpG.Asym_Unit[static_cast<std::size_t>(a)][1]);
    if (inside) return img;
  }
  return img;  // no image inside: the last operator's
}

bool equivalent_to_listed(const Vec3<float>& x, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                          int npeaks, const Matrix<float>& peaks) noexcept {
  const int nops = std::max(operator_count(SpG), 1);
  for (int n = 0; n < npeaks; ++n) {
    const auto col = static_cast<std::size_t>(n);
    const Vec3<float> p{peaks(0, col), peaks(1, col), peaks(2, col)};
    for (int op = 0; op < nops; ++op) {
      const Vec3<float> y =
          operator_count(SpG) > 0 ? symmetry::Apply_Symmetry_Op(SpG.Ops[static_cast<std::size_t>(op)], p) : p;
      Vec3<float> near = x;
      for (std::size_t a = 0; a < 3; ++a) {
        float d = reduce_unit(y[a]) - x[a];
        d -= std::round(d);  // the nearest lattice image
        near[a] = x[a] + d;
      }
      if (geometry::Distance_Fractional(x, near, Cell) <= kEquivalenceDistance) return true;
    }
  }
  return false;
}

bool append_unique(const Vec3<float>& x, float density, const symmetry::SpaceGroup_Type& SpG,
                   const cell::Cell_Type& Cell, int& npeaks, Matrix<float>& peaks) noexcept {
  if (peaks.rows() < 4 || npeaks < 0 || static_cast<std::size_t>(npeaks) >= peaks.cols()) return false;
  const Vec3<float> pos = into_asymmetric_unit(x, SpG);
  if (npeaks > 0 && equivalent_to_listed(pos, SpG, Cell, npeaks, peaks)) return false;
  const auto col = static_cast<std::size_t>(npeaks);
  peaks(0, col) = pos[0];
  peaks(1, col) = pos[1];
  peaks(2, col) = pos[2];
  peaks(3, col) = density;
  ++npeaks;
  return true;
}

// Refinement offsets in grid steps from the 19 values f(a, b, c) around a point.
template <typename F>
Vec3<float> quadratic_offsets(F f) noexcept {
  const float f0 = f(0, 0, 0);
  std::array<float, 3> g{};
  std::array<float, 3> hd{};
  for (int ax = 0; ax < 3; ++ax) {
    // e(ax, s) is the unit offset s along axis ax
    auto at = [&](int a0, int s0, int a1, int s1) {
      std::array<int, 3> o{};
      o[static_cast<std::size_t>(a0)] += s0;
      o[static_cast<std::size_t>(a1)] += s1;
      return f(o[0], o[1], o[2]);
    };
    const int o1 = (ax + 1) % 3;
    const int o2 = (ax + 2) % 3;
    float grad = 0.0f;
    float faces = 0.0f;
    float other_faces = 0.0f;
    float edges = 0.0f;
    for (int s = -1; s <= 1; s += 2) {
      faces += at(ax, s, ax, 0);
      other_faces += at(o1, s, o1, 0) + at(o2, s, o2, 0);
      for (int t = -1; t <= 1; t += 2) {
        const float e1 = at(ax, s, o1, t);
        const float e2 = at(ax, s, o2, t);
        grad += static_cast<float>(s) * (e1 + e2);
        edges += e1 + e2;
      }
      grad += static_cast<float>(s) * at(ax, s, ax, 0);
    }
    float plane_edges = 0.0f;
    for (int s = -1; s <= 1; s += 2)
      for (int t = -1; t <= 1; t += 2) plane_edges += at(o1, s, o2, t);
    g[static_cast<std::size_t>(ax)] = grad / 10.0f;
    hd[static_cast<std::size_t>(ax)] =
        (-10.0f * f0 + faces - 6.0f * other_faces + 5.0f * edges - 2.0f * plane_edges) / 21.0f;
  }
  auto mixed = [&](int a0, int a1) {
    auto at = [&](int s0, int s1) {
      std::array<int, 3> o{};
      o[static_cast<std::size_t>(a0)] = s0;
      o[static_cast<std::size_t>(a1)] = s1;
      return f(o[0], o[1], o[2]);
    };
    return (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / 4.0f;
  };
  const float hxy = mixed(0, 1);
  const float hxz = mixed(0, 2);
  const float hyz = mixed(1, 2);
  const Mat3<float> h{{{hd[0], hxy, hxz}, {hxy, hd[1], hyz}, {hxz, hyz, hd[2]}}};
  auto det3 = [](const Mat3<float>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const float det = det3(h);
  Vec3<float> d{};
  // A flat neighbourhood leaves only the rounding of the sums in H: singular.
  float hmax = 0.0f;
  for (const auto& r : h)
    for (const float x : r) hmax = std::max(hmax, std::fabs(x));
  if (hmax <= 1.0e-5f * std::max(1.0f, std::fabs(f0)) || !std::isfinite(det) ||
      std::fabs(det) <= 1.0e-6f * hmax * hmax * hmax)
    return d;
  for (std::size_t c = 0; c < 3; ++c) {
    Mat3<float> m = h;
    for (std::size_t r = 0; r < 3; ++r) m[r][c] = -g[r];
    d[c] = det3(m) / det;
  }
  for (const float v : d)
    if (!std::isfinite(v) || std::fabs(v) > 1.0f) return Vec3<float>{};
  return d;
}

}  // namespace

Vec3<float> Refine_Peak_Position(const Int_Map_View& map, int i, int j, int k) noexcept {
  if (!map.usable()) return {};
  const int wi = wrap_index(i, map.nx);
  const int wj = wrap_index(j, map.ny);
  const int wk = wrap_index(k, map.nz);
  const Vec3<float> d = quadratic_offsets([&](int a, int b, int c) {
    return std::log(static_cast<float>(std::max(1, map.wrapped(wi + a, wj + b, wk + c))));
  });
  const std::array<int, 3> idx{wi, wj, wk};
  const std::array<int, 3> n{map.nx, map.ny, map.nz};
  Vec3<float> x{};
  for (std::size_t a = 0; a < 3; ++a) {
    const float fn = static_cast<float>(n[a]);
    float v = reduce_unit(static_cast<float>(idx[a] - 1) / fn + d[a] / fn);
    if (std::fabs(v) <= 0.001f) v = 0.0f;
    if (std::fabs(1.0f - v) <= 0.001f) v = 0.0f;
    x[a] = v;
  }
  return x;
}

void Add_Unique_Peak(const std::array<float, 4>& point, const symmetry::SpaceGroup_Type& SpG,
                     const cell::Cell_Type& Cell, int& npeaks, Matrix<float>& peaks) noexcept {
  append_unique({point[0], point[1], point[2]}, point[3], SpG, Cell, npeaks, peaks);
}

void Search_Map_Peaks(const Map_View& Rho, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                      int& npeaks, Matrix<float>& peaks, std::optional<bool> abs_code) {
  Clear_Error_Maps();
  peaks.fill(0.0f);
  const int wanted = peaks.rows() < 4 ? 0 : std::min(npeaks, static_cast<int>(std::min<std::size_t>(peaks.cols(), 1u << 30)));
  npeaks = 0;
  if (wanted <= 0 || !Rho.usable()) return;

  const std::size_t n = Rho.points();
  const std::span<const float> v = Rho.values.first(n);
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const float scale = std::max(*hi, std::fabs(*lo));
  if (!(scale > 0.0f)) return;
  const bool magnitude = abs_code.value_or(false);
  std::vector<int> imap(n);
  for (std::size_t p = 0; p < n; ++p) {
    const int c = nint(v[p] * 1000.0f / scale);
    imap[p] = magnitude ? std::abs(c) : c;
  }
  const Int_Map_View im{imap, Rho.nx, Rho.ny, Rho.nz};

  std::array<int, 3> first{};
  std::array<int, 3> last{};
  const std::array<int, 3> dims{Rho.nx, Rho.ny, Rho.nz};
  for (std::size_t a = 0; a < 3; ++a) search_range(SpG.Asym_Unit[a][0], SpG.Asym_Unit[a][1], dims[a], first[a], last[a]);

  // Every pass T = 1000, 990, ..., 0 rescans the region and meets the maxima
  // of earlier passes again, only to drop them as equivalent to themselves.
  // Listing each maximum once, in the pass where it first exceeds T and in
  // scan order within the pass, stores the same peaks in the same order.
  struct Candidate {
    int pass;
    int i, j, k;
  };
  std::vector<Candidate> cands;
  // Neighbour indices (from 0) along each axis, wrapped once here rather than per point.
  std::array<std::vector<std::size_t>, 3> prev;
  std::array<std::vector<std::size_t>, 3> next;
  for (std::size_t a = 0; a < 3; ++a)
    for (int i = 1; i <= dims[a]; ++i) {
      prev[a].push_back(static_cast<std::size_t>(wrap_index(i - 1, dims[a]) - 1));
      next[a].push_back(static_cast<std::size_t>(wrap_index(i + 1, dims[a]) - 1));
    }
  const auto sx = static_cast<std::size_t>(Rho.nx);
  const auto sxy = sx * static_cast<std::size_t>(Rho.ny);
  for (int kk = first[2]; kk <= last[2]; ++kk) {
    const int k = wrap_index(kk, Rho.nz);
    const std::size_t z0 = static_cast<std::size_t>(k - 1) * sxy;
    const std::size_t zm = prev[2][static_cast<std::size_t>(k - 1)] * sxy;
    const std::size_t zp = next[2][static_cast<std::size_t>(k - 1)] * sxy;
    for (int jj = first[1]; jj <= last[1]; ++jj) {
      const int j = wrap_index(jj, Rho.ny);
      const std::size_t y0 = static_cast<std::size_t>(j - 1) * sx;
      const std::size_t ym = prev[1][static_cast<std::size_t>(j - 1)] * sx;
      const std::size_t yp = next[1][static_cast<std::size_t>(j - 1)] * sx;
      for (int ii = first[0]; ii <= last[0]; ++ii) {
        const int i = wrap_index(ii, Rho.nx);
        const std::size_t x0 = static_cast<std::size_t>(i - 1);
        const int c = imap[x0 + y0 + z0];
        if (c <= 0) continue;
        const std::size_t xm = prev[0][x0];
        const std::size_t xp = next[0][x0];
        auto at = [&](std::size_t x, std::size_t y, std::size_t z) { return imap[x + y + z]; };
        // strictly above the neighbours met earlier in scan order, at least
        // the later ones: a plateau keeps its first point only
        if (!(c > at(xm, y0, z0) && c > at(xp, ym, z0) && c > at(x0, ym, z0) && c > at(xm, ym, z0) &&
              c > at(x0, y0, zm) && c > at(xp, y0, zm) && c > at(xm, y0, zm) && c > at(x0, yp, zm) &&
              c > at(x0, ym, zm)))
          continue;
        if (!(c >= at(xp, y0, z0) && c >= at(xm, yp, z0) && c >= at(x0, yp, z0) && c >= at(xp, yp, z0) &&
              c >= at(x0, y0, zp) && c >= at(xp, y0, zp) && c >= at(xm, y0, zp) && c >= at(x0, yp, zp) &&
              c >= at(x0, ym, zp)))
          continue;
        const int threshold = 10 * ((c - 1) / 10);  // the first T below c
        cands.push_back({(1000 - threshold) / 10, i, j, k});
      }
    }
  }
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.pass < b.pass; });
  for (const Candidate& cd : cands) {
    if (npeaks >= wanted) break;
    const Vec3<float> x = Refine_Peak_Position(im, cd.i, cd.j, cd.k);
    append_unique(x, Rho(cd.i, cd.j, cd.k), SpG, Cell, npeaks, peaks);
  }
}

}  // namespace tavelox::maps
