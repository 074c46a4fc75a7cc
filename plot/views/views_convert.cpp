// The x-space converters.
#include "plot/views/views_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "foundations/maths_state.h"
#include "foundations/messages.h"

namespace plot::views {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kHuge = std::numeric_limits<float>::max();

enum class Order { Kept, Reversed };

void limits(Pattern& p) {
  p.X_Min = p.Y_Min = kHuge;
  p.X_Max = p.Y_Max = -kHuge;
  const std::size_t n = static_cast<std::size_t>(std::max(0, p.Npts));
  for (std::size_t i = 0; i < n && i < p.X.size(); ++i) {
    p.X_Min = std::min(p.X_Min, p.X[i]);
    p.X_Max = std::max(p.X_Max, p.X[i]);
  }
  for (std::size_t i = 0; i < n && i < p.Y.size(); ++i) {
    p.Y_Min = std::min(p.Y_Min, p.Y[i]);
    p.Y_Max = std::max(p.Y_Max, p.Y[i]);
  }
}

std::size_t point_count(const Pattern& p) {
  return std::min(static_cast<std::size_t>(std::max(0, p.Npts)), p.X.size());
}

void delete_region(Prf_Record& r, int k) {  // k 0-based
  for (int j = k; j + 1 < r.Nexcl; ++j) {
    r.Excl_Min[static_cast<std::size_t>(j)] = r.Excl_Min[static_cast<std::size_t>(j + 1)];
    r.Excl_Max[static_cast<std::size_t>(j)] = r.Excl_Max[static_cast<std::size_t>(j + 1)];
  }
  --r.Nexcl;
}

void report_region(const Prf_Record& r, int k) {
  char index[16];
  std::snprintf(index, sizeof index, "%3d", k + 1);
  tavelox::messages::Error_Stop_Message("The excluded region No. " + std::string(index) + " of\r" +
                                        std::string(r.Filename.trimmed()) +
                                        " contains an invalid value.\rThis excluded region will be deleted");
}

// The whole conversion with the value map f: points, order, limits,
// reflections, regions (swapped for a decreasing map; with check, regions
// with a limit <= 0 are reported and deleted, walking downwards).
template <class F>
void convert(Pattern& p, Prf_Record& r, F f, Order order, bool check) {
  const std::size_t n = point_count(p);
  for (std::size_t i = 0; i < n; ++i) p.X[i] = f(p.X[i]);
  if (order == Order::Reversed) Reverse_Profile_Points(p);
  limits(p);
  const std::size_t nref = std::min(static_cast<std::size_t>(std::max(0, r.Nref)), r.Refl_Pos.size());
  for (std::size_t i = 0; i < nref; ++i) r.Refl_Pos[i] = f(r.Refl_Pos[i]);
  r.Nexcl = std::clamp(r.Nexcl, 0, static_cast<int>(r.Excl_Min.size()));
  auto one = [&](int k) {
    const std::size_t s = static_cast<std::size_t>(k);
    const float lo = r.Excl_Min[s], hi = r.Excl_Max[s];
    if (order == Order::Reversed) {
      r.Excl_Min[s] = f(hi);
      r.Excl_Max[s] = f(lo);
    } else {
      r.Excl_Min[s] = f(lo);
      r.Excl_Max[s] = f(hi);
    }
  };
  if (check) {
    for (int k = r.Nexcl - 1; k >= 0; --k) {
      const std::size_t s = static_cast<std::size_t>(k);
      if (r.Excl_Min[s] <= 0.0f || r.Excl_Max[s] <= 0.0f) {
        report_region(r, k);
        delete_region(r, k);
      } else {
        one(k);
      }
    }
  } else {
    for (int k = 0; k < r.Nexcl; ++k) one(k);
  }
}

float inverse(float v) noexcept { return 1.0f / v; }
float two_pi_over(float v) noexcept { return static_cast<float>(kTwoPi / static_cast<double>(v)); }

}  // namespace

float TwoTheta_To_D(float two_theta, float lambda) noexcept {
  return lambda / (2.0f * tavelox::maths::Sin_Deg_sp(two_theta / 2.0f));
}

float D_To_TwoTheta(float d, float lambda) noexcept {
  return 2.0f * tavelox::maths::ArcSin_Deg_sp(lambda / (2.0f * d));
}

float Tof_To_D(float tof, float dtt1, float dtt2) noexcept {
  if (dtt2 == 0.0f) return tof / dtt1;
  // The root that goes to TOF/dtt1 as dtt2 goes to 0, without the
  // cancellation of (-dtt1 + sqrt(...)) / (2 dtt2).
  const double b = dtt1, a = dtt2, t = tof;
  const double disc = b * b + 4.0 * a * t;
  const double q = b + std::copysign(std::sqrt(disc), b);
  return static_cast<float>(2.0 * t / q);
}

float D_To_Tof(float d, float dtt1, float dtt2) noexcept { return d * (dtt2 * d + dtt1); }

// Every per-point array goes with its points: the calculated curve, the
// background, the point flags and contribution counts of a refinement's
// profile as well as the counts and their deviations (a curve left in the
// old order would be drawn against the other end of the pattern).
void Reverse_Profile_Points(Pattern& p) {
  const std::size_t n = point_count(p);
  if (n < 1) return;
  const auto reverse = [n](auto& v) {
    if (v.size() >= n) std::reverse(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  };
  reverse(p.X);
  reverse(p.Y);
  if (p.Sigma_Allocated) reverse(p.Sigma);
  reverse(p.Ycalc);
  reverse(p.Bgr);
  reverse(p.Point_Status);
  reverse(p.N_Contrib);
}

void Dspace_To_Sspace(Pattern& p, Prf_Record& r) { convert(p, r, inverse, Order::Reversed, false); }
void Sspace_To_Dspace(Pattern& p, Prf_Record& r) { convert(p, r, inverse, Order::Reversed, false); }
void Dspace_To_Qspace(Pattern& p, Prf_Record& r) { convert(p, r, two_pi_over, Order::Reversed, false); }
void Qspace_To_Dspace(Pattern& p, Prf_Record& r) { convert(p, r, two_pi_over, Order::Reversed, false); }

void TwoTheta_To_Dspace(Pattern& p, Prf_Record& r) {
  const float lambda = p.Conversion[0];
  // Points at 2theta <= 0 take the d of the point after them; a last point
  // there takes the d of the nearest point below it at a positive angle
  // (lambda / 2, the d of 180 degrees, when there is none), so every d is
  // finite.
  const std::size_t n = point_count(p);
  float next = lambda / 2.0f;
  for (std::size_t i = n; i-- > 0;) {
    if (p.X[i] > 0.0f) {
      next = TwoTheta_To_D(p.X[i], lambda);
      break;
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    if (p.X[i] > 0.0f) {
      p.X[i] = TwoTheta_To_D(p.X[i], lambda);
    } else {
      p.X[i] = next;
    }
    next = p.X[i];
  }
  // The points are converted: the rest of the map on reflections and
  // regions only (the identity on the points).
  Reverse_Profile_Points(p);
  limits(p);
  Pattern none;
  convert(none, r, [lambda](float v) { return TwoTheta_To_D(v, lambda); }, Order::Reversed, true);
}

void Dspace_To_TwoTheta(Pattern& p, Prf_Record& r) {
  const float lambda = p.Conversion[0];
  convert(p, r, [lambda](float v) { return D_To_TwoTheta(v, lambda); }, Order::Reversed, false);
}

void TOF_To_Dspace(Pattern& p, Prf_Record& r) {
  const float dtt1 = p.Conversion[0], dtt2 = p.Conversion[1];
  convert(p, r, [dtt1, dtt2](float v) { return Tof_To_D(v, dtt1, dtt2); }, Order::Kept, true);
}

void Dspace_To_TOF(Pattern& p, Prf_Record& r) {
  const float dtt1 = p.Conversion[0], dtt2 = p.Conversion[1];
  convert(p, r, [dtt1, dtt2](float v) { return D_To_Tof(v, dtt1, dtt2); }, Order::Kept, false);
}

void Sspace_To_Qspace(Pattern& p, Prf_Record& r) {
  convert(p, r, [](float v) { return static_cast<float>(kTwoPi * static_cast<double>(v)); }, Order::Kept, false);
}

void Qspace_To_Sspace(Pattern& p, Prf_Record& r) {
  convert(p, r, [](float v) { return static_cast<float>(static_cast<double>(v) / kTwoPi); }, Order::Kept, false);
}

}  // namespace plot::views
