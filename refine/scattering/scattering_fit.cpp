// Fit of the X-ray coefficient form fx(s) = sum a_i exp(-b_i s^2) + c to a
// pattern's tabulated points by a few Davidon-Fletcher-Powell steps with a
// cubic line interpolation (W. C. Davidon, AEC R&D Report ANL-5990, 1959;
// R. Fletcher & M. J. D. Powell, Comput. J. 6 (1963) 163).
#include <cmath>

#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"

namespace refine::scattering {
namespace {

// The fit routines share this store: Fit_Xray_Coefficients loads the points and their count, and
// the objective and gradient read them from here instead of from arguments, so two fits must not
// overlap.
FF_Fit_Work_Type g_work;

// Free coefficients and Gaussian terms of the model for the points in use.
int free_count() noexcept {
  // At most nine coefficients are free, and no more than there are points; a negative count gives
  // 0. Callers turn the result q into (q + 1) / 2 terms: 9 gives 5, 4 gives 2.
  const int n = g_work.Fit_Point_Count;
  return n < 9 ? (n > 0 ? n : 0) : 9;
}

float model(const Fit_Vector& p, float s2, int terms) noexcept {
  float v = 0.0f;
  for (int k = 0; k < terms; ++k)
    v += p[static_cast<std::size_t>(2 * k)] * std::exp(-p[static_cast<std::size_t>(2 * k + 1)] * s2);
  return v;
}

bool finite(std::span<const float> v) noexcept {
  for (const float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

FF_Fit_Work_Type& FF_Fit_Work() noexcept { return g_work; }

void Reset_Scattering_State() noexcept {
  g_work = FF_Fit_Work_Type{};
  detail::reset_object_tables();
  detail::reset_crystal_work();
  Reset_Mode_State();
  Reset_Modulated_State();
}
[[maybe_unused]] const bool kRunResetScattering = job::Register_Run_Reset("scattering.state", &Reset_Scattering_State);

void FF_Fit_Objective(const Fit_Vector& p, float& f) noexcept {
  f = 0.0f;
  const int n = g_work.Fit_Point_Count;
  const int terms = (free_count() + 1) / 2;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n > 0 ? n : 0); ++j) {
    const float r = g_work.Fit_Values[j] - model(p, g_work.Fit_S2[j], terms);
    f += r * r;
  }
}

void FF_Fit_Gradient(const Fit_Vector& p, Fit_Vector& gradient) noexcept {
  gradient.fill(0.0f);
  const int n = g_work.Fit_Point_Count;
  const int q = free_count();
  const int terms = (q + 1) / 2;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n > 0 ? n : 0); ++j) {
    const float s2 = g_work.Fit_S2[j];
    const float r = g_work.Fit_Values[j] - model(p, s2, terms);
    for (std::size_t k = 0; k < static_cast<std::size_t>(terms); ++k) {
      const float e = std::exp(-p[2 * k + 1] * s2);
      gradient[2 * k] += -2.0f * r * e;
      gradient[2 * k + 1] += 2.0f * p[2 * k] * r * s2 * e;
    }
  }
  // For odd q the loop has also filled the slope of the last exponent. Clearing it holds that
  // exponent at its start of 0, so with q = 9 the pair p[8], p[9] stays the constant c.
  for (std::size_t i = static_cast<std::size_t>(q); i < gradient.size(); ++i) gradient[i] = 0.0f;
}

// Works on the copy p and writes back the last accepted point, so a break inside the loop costs
// the later steps, not the point already reached. x is left untouched when iter is 0 or no
// coefficient remains.
void Variable_Metric_Minimise(std::span<float> x, int iter, int n) noexcept {
  if (iter == 0) return;
  if (n > kFitCoefficients) n = kFitCoefficients;
  if (n > static_cast<int>(x.size())) n = static_cast<int>(x.size());
  if (n < 1) return;
  const auto nn = static_cast<std::size_t>(n);
  Fit_Vector p{};
  for (std::size_t i = 0; i < nn; ++i) p[i] = x[i];
  Fit_Vector g{}, gt{}, d{}, xt{}, s{}, y{}, hy{};
  FF_Fit_Gradient(p, g);
  float f0 = 0.0f;
  FF_Fit_Objective(p, f0);
  float h[kFitCoefficients][kFitCoefficients] = {};
  // With the unit matrix the first direction is the plain gradient, and coefficients whose slope
  // stays 0 do not move.
  for (std::size_t i = 0; i < nn; ++i) h[i][i] = 1.0f;
  for (int it = 0; it < iter; ++it) {
    float g0 = 0.0f;
    for (std::size_t i = 0; i < nn; ++i) {
      d[i] = 0.0f;
      for (std::size_t j = 0; j < nn; ++j) d[i] += h[i][j] * g[j];
      g0 -= g[i] * d[i];
    }
    if (g0 == 0.0f || !std::isfinite(g0)) break;
    // The trial step is 2 f0 / |g0|, at most 1: f0 = 1 and g0 = -2 give 1. An exact fit gives 0
    // and ends the loop.
    float alpha = std::fabs(2.0f * f0 / g0);
    if (alpha > 1.0f) alpha = 1.0f;
    if (alpha == 0.0f) break;
    for (std::size_t i = 0; i < nn; ++i) xt[i] = p[i] - alpha * d[i];
    FF_Fit_Gradient(xt, gt);
    float g1 = 0.0f;
    for (std::size_t i = 0; i < nn; ++i) g1 -= gt[i] * d[i];
    float f1 = 0.0f;
    FF_Fit_Objective(xt, f1);
    // Cubic through both ends of the trial step. For f = (1 - t)^2 and alpha = 1: f0 = 1, g0 = -2,
    // f1 = g1 = 0, so z = 1, w = 1, den = 4 and step = 1, the true minimum.
    const float z = 3.0f * std::fabs(f0 - f1) / alpha + g0 + g1;
    const float disc = z * z - g0 * g1;
    if (!(disc >= 0.0f)) break;
    const float w = std::sqrt(disc);
    const float den = g1 - g0 + 2.0f * w;
    if (den == 0.0f) break;
    const float step = alpha * (1.0f - (g1 + w - z) / den);
    Fit_Vector next = p;
    for (std::size_t i = 0; i < nn; ++i) {
      s[i] = -step * d[i];
      next[i] = p[i] + s[i];
    }
    Fit_Vector gn{};
    FF_Fit_Gradient(next, gn);
    float fn = 0.0f;
    FF_Fit_Objective(next, fn);
    if (!finite(next) || !finite(gn) || !std::isfinite(fn)) break;
    for (std::size_t i = 0; i < nn; ++i) y[i] = gn[i] - g[i];
    float sy = 0.0f, yhy = 0.0f;
    for (std::size_t i = 0; i < nn; ++i) {
      hy[i] = 0.0f;
      for (std::size_t j = 0; j < nn; ++j) hy[i] += h[i][j] * y[j];
      sy += s[i] * y[i];
    }
    for (std::size_t i = 0; i < nn; ++i) yhy += y[i] * hy[i];
    // The new point is finite: it is kept even when the metric cannot be updated.
    p = next;
    g = gn;
    f0 = fn;
    if (sy == 0.0f || yhy == 0.0f) break;
    // hy was formed from the old matrix before this loop overwrites h, and both denominators were
    // tested against 0 above.
    for (std::size_t i = 0; i < nn; ++i)
      for (std::size_t j = 0; j < nn; ++j) h[i][j] += s[i] * s[j] / sy - hy[i] * hy[j] / yhy;
    bool ok = true;
    for (std::size_t i = 0; i < nn && ok; ++i) ok = finite(std::span<const float>(h[i], nn));
    if (!ok) break;
  }
  for (std::size_t i = 0; i < nn; ++i) x[i] = p[i];
}

void Fit_Xray_Coefficients(int s, int n, int g) {
  if (n < 1 || n > job::kSpeciesRecordLength || s < 1 || s > job::kMaxSpecies || g < 1 || g > job::kMaxPatterns) {
    job::Write_Screen_Line_Value(" Fit_Xray_Coefficients: number of points outside 1..60 or no such species:", n, 0.0f,
                                 1);
    return;
  }
  const auto& t = job::Species_Table(g);
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    g_work.Fit_S2[j] = t.FF_Fit_Abscissa[j] * t.FF_Fit_Abscissa[j];
    g_work.Fit_Values[j] = t.FF_Fit_Values[j];
  }
  g_work.Fit_Point_Count = n;
  const int q = n < 9 ? n : 9;
  auto& p = g_work.Fit_Coefficients;
  // Five points start as a1 = 1, b1 = 2, a2 = 3, b2 = 4 and the constant 5, with zeros after them.
  for (int k = 0; k < kFitCoefficients; ++k) p[static_cast<std::size_t>(k)] = k < q ? static_cast<float>(k + 1) : 0.0f;
  Variable_Metric_Minimise(p, 3, kFitCoefficients);
  // A second amplitude within 1e-10 of zero is stored as -1e-6. With one or two points p[2] was
  // not free and takes this value too.
  if (std::fabs(p[2]) <= 1e-10f) p[2] = -1e-6f;
  auto& rec = job::Species_Table(g).Species_Record[static_cast<std::size_t>(s - 1)];
  for (std::size_t i = 0; i < 9; ++i) rec[i] = p[i];
  // This is the model at s = 0, summed after p[2] may have been replaced. species_factor reads
  // rec[0..8] as four pairs and a constant, the order written above.
  rec[9] = p[0] + p[2] + p[4] + p[6] + p[8];
}

}  // namespace refine::scattering
