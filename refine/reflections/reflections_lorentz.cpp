// Lorentz, polarisation, absorption and user-correction factor of a powder
// reflection. Angles in degrees, single precision. The cylinder's wide-range
// fit is written in sin^2(theta): integrating the transmission of a cylinder
// (scripts/reflections/cylinder_absorption.py) gives at mu R = 2, theta = 10
// degrees 0.0504, the fit 0.0506 in sin^2(theta) and 0.0668 in sin(theta);
// its asymptote takes 0.0004259 (as refine/data's coefficient block). The
// two-term form leaves the integral by 1 % near mu R = 1 (at mu R = 4,
// theta = 80 degrees it gives 1.81 for 0.076); beyond kTwoTermLimit the
// wide-range fit replaces it.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"

namespace refine::reflections {

namespace tm = tavelox::maths;
namespace tio = tavelox::textio;

namespace {
std::array<bool, job::kMaxPatterns> g_wide_range_noted{};
std::array<bool, job::kMaxPatterns> g_transmission_noted{};
// The angle factor in REFS item 3 of each row (Row_Index), 0 for none.
std::vector<float> g_angle_factor;

float* angle_slot(int k, int n) noexcept {
  const job::Job_Data& j = job::Job();
  if (k < 1 || k > j.Sizes.MaxREFLX || n < 1 || n > job::kMaxPatterns) return nullptr;
  const std::size_t i = Row_Index(k, n);
  if (i >= g_angle_factor.size()) {
    const std::size_t want = static_cast<std::size_t>(std::max(j.Sizes.MaxREFLX, 1)) *
                             static_cast<std::size_t>(std::max(n, std::max(j.Sizes.NPATT, 1)));
    g_angle_factor.resize(std::max(want, i + 1), 0.0f);
  }
  return &g_angle_factor[i];
}

float sind(float a) { return tm::Sin_Deg_sp(a); }

// The user's intensity correction at x: a table (Cor = 1) or a polynomial.
float user_correction(const job::Pattern_Control& pc, float x) {
  const int m = std::clamp(pc.Cor_Count, 0, 150);
  if (pc.Cor == 1) {
    if (m <= 0) return 1.0f;
    if (m == 1) return pc.Cor_Y[0];
    int j = tm::Bisect_Table_N(std::span<const float>(pc.Cor_X.data(), static_cast<std::size_t>(m)), m, x);
    if (j < 1) j = 1;
    // Beyond the last abscissa the last interval extends (a row m + 1 does not exist).
    if (j >= m) j = m - 1;
    const std::size_t a = static_cast<std::size_t>(j - 1);
    const float dx = pc.Cor_X[a + 1] - pc.Cor_X[a];
    if (dx == 0.0f) return pc.Cor_Y[a];
    return pc.Cor_Y[a] + (x - pc.Cor_X[a]) * (pc.Cor_Y[a + 1] - pc.Cor_Y[a]) / dx;
  }
  if (pc.Cor_Form == 1) {
    if (m < 1) return 1.0f;
    float y = pc.Cor_Y[0], xp = 1.0f;
    for (int k = 1; k < m; ++k) {
      xp *= x;
      y += pc.Cor_Y[static_cast<std::size_t>(k)] * xp;
    }
    return y;
  }
  return 1.0f;
}
}  // namespace

namespace detail {
void reset_lorentz_notes() noexcept {
  g_wide_range_noted.fill(false);
  g_transmission_noted.fill(false);
  std::vector<float>().swap(g_angle_factor);
}
}  // namespace detail

float Cylinder_Absorption_Two_Term(float mu, float s) noexcept {
  const float s2 = s * s;
  return std::exp(-(1.7133f - 0.0368f * s2) * mu + (0.0927f + 0.375f * s2) * mu * mu);
}

float Cylinder_Absorption_Wide_Range(float mu, float s) noexcept {
  const float v = s * s;  // the fit's variable
  const float rv = std::sqrt(v);
  if (mu < 3.0f) {
    const float a = 0.109561f * rv - 26.0456f + (25.99978f - 0.01911f * std::sqrt(rv)) * std::exp(-0.024514f * v);
    const float b = v * ((0.871081f * v + 1.219077f) * rv - 0.39499f - 0.2327f * v * v) - 0.02489f - 1.31268f * v * v;
    const float e = 0.003045f + 0.018167f * v - 0.03305f * v * v;
    return std::exp(-mu * (1.697653f + mu * (a + mu * (b + mu * e))));
  }
  const float g = 0.00044365f - 0.0004259f / std::pow(1.0f + 0.41051f * v, 148.4202f);
  const float q = 0.01433902f + v * (0.11075504f + v * (-0.0877629f + v * (0.1002088f - 0.0336778f * v)));
  const float base = 1.0f + (mu - 3.0f) * ((0.013869f - 0.01249f * v) * std::exp(3.27094f * v) +
                                           (13.77317f * v + 0.337894f) / std::pow(1.0f + 11.53544f * v, 1.555039f));
  const float expo = 1.163198f - 0.13576f * rv + 1.933433f / std::pow(1.0f + 23.12967f * v, 1.686715f);
  return g + (q - g) / std::pow(base, expo);
}

void Lorentz_Absorption_Factor(int phase, int n, float d, float sinth, float costh, float position, float& factor,
                               int w) {
  const job::Pattern_Control& pc = job::Pattern(n);
  if (pc.Uni == 1) {
    const float L = 0.5f * job::Global_Slot(n, job::global_slot::kLambda).Value * d * d * d * d;
    factor = L * user_correction(pc, position);
    return;
  }
  if (pc.Uni == 2) {
    factor = d * d;
    return;
  }
  const float s = sinth, c = costh, x = position;
  const float mu = pc.Absorption[w == 2 ? 1 : 0];
  const float K = (1.0f - 2.0f * s * s) * (1.0f - 2.0f * s * s);
  const float C = pc.Cthm, R = pc.Rpolarz;
  const bool xray = pc.Job == 0 || pc.Job == 2;
  const int ilo = pc.Ilo;
  const float lorentz = 1.0f / (2.0f * s * s * c);
  float F = 1.0f;
  if (ilo == 1) F = 1.0f + sind(pc.PSD) / sind(x - pc.PSD);
  float V = 1.0f;
  if (ilo == 0 && xray && pc.Sent0 > 0.0f) {
    const float s0 = sind(0.5f * pc.Sent0);
    V = s0 >= s ? s / s0 : 1.0f;
  }
  float D = lorentz;
  const bool absorbing = mu >= 1.0e-6f;
  switch (ilo) {
    case -1: D = 1.0f; break;
    case 0:
    case 3:
    case -2:
      if (absorbing) {
        float A = 1.0f;
        if (pc.Iabscor == 4) {
          A = Cylinder_Absorption_Wide_Range(mu, s);
        } else if (pc.Iabscor == 2) {
          if (mu <= kTwoTermLimit) {
            A = Cylinder_Absorption_Two_Term(mu, s);
          } else {
            A = Cylinder_Absorption_Wide_Range(mu, s);
            bool& noted = g_wide_range_noted[static_cast<std::size_t>(n - 1)];
            if (!noted) {
              noted = true;
              detail::listing(" => Cylinder absorption of pattern# " + tio::fmt_i(n, 3) + ": muR = " +
                              tio::fmt_f(mu, 8, 4) + " is beyond the two-term form (muR <= " +
                              tio::fmt_f(kTwoTermLimit, 4, 2) + "), the wide-range form is used");
            }
          }
        }
        D = A * lorentz;
      }
      break;
    case 1: D = lorentz / F; break;
    case 2: D = absorbing ? std::exp(-mu / c) / (2.0f * s * s * c * c) : lorentz; break;
    case 4:
      if (absorbing) {
        // [exp(-mu/sxp) - exp(-mu/sp)] / (1 - sp/sxp) with e = 1/sp - 1/sxp
        // is exp(-mu/sxp) (1 - exp(-mu e)) / (sp e): formed so, with the
        // difference of the sines as a product, it keeps its digits where
        // the two sines meet (2theta = 180 - 2 PSD) and takes its limit
        // mu exp(-mu/sp) / sp there, where the quotient of differences is 0/0.
        const double psd = static_cast<double>(pc.PSD) * tm::kRadPerDeg, xr = static_cast<double>(x) * tm::kRadPerDeg;
        const double sp = std::sin(psd), sxp = std::sin(xr + psd);
        if (sxp <= 0.0) {
          // 2theta + PSD at or past 180 degrees: the diffracted ray leaves
          // through the face the beam enters, so no transmitted intensity
          // (the factor's limit is 0 as sin(2theta + PSD) falls to 0+; the
          // formula itself would grow past any bound there).
          D = 0.0f;
          bool& noted = g_transmission_noted[static_cast<std::size_t>(n - 1)];
          if (!noted) {
            noted = true;
            detail::listing(
                " => Transmission geometry of pattern# " + tio::fmt_i(n, 3) + ": PSD = " + tio::fmt_f(pc.PSD, 8, 3) +
                ", reflections at 2theta >= " + tio::fmt_f(180.0f - pc.PSD, 8, 3) + " are not transmitted (factor 0)");
          }
          break;
        }
        const double e = 2.0 * std::cos(0.5 * xr + psd) * std::sin(0.5 * xr) / (sp * sxp);
        const double m = static_cast<double>(mu);
        // The same quotient as exp(-mu/sp) (exp(mu e) - 1) / (sp e) where e < 0
        // (sxp below sp): there the first form would multiply exp(-mu/sxp),
        // falling to 0, by 1 - exp(-mu e), growing past any bound, as sxp
        // falls to 0+ (2theta + PSD near 180 degrees).
        const double At = e > 0.0   ? std::exp(-m / sxp) * -std::expm1(-m * e) / (sp * e)
                          : e < 0.0 ? std::exp(-m / sp) * std::expm1(m * e) / (sp * e)
                                    : m * std::exp(-m / sp) / sp;
        D = static_cast<float>(At) * lorentz;
      }
      break;
    case 5:
    case 6:
      if (xray) {
        float A = 1.0f;
        for (int j = 1; j < phase && j <= job::kMaxPhases; ++j) A *= std::exp(-2.0f * job::Phase_Pattern(j, n).Rmua / s);
        const float own = phase >= 1 && phase <= job::kMaxPhases ? job::Phase_Pattern(phase, n).Rmua : 0.0f;
        if (own > 1.0e-5f) A *= 0.5f * (1.0f - std::exp(-2.0f * own / s)) / own;
        D = A * lorentz;
      }
      break;
    default: break;
  }
  if (pc.Job == 0 || (pc.Job == 2 && ilo != -1)) {
    if (pc.INSTR == 4) {
      D *= 1.0f - R + R * K;
    } else if (ilo == 0 || ilo == 1 || ilo == 6) {
      D *= V * (1.0f + C * K);
    } else if (ilo == 2 || ilo == 4) {
      const float rc = std::sqrt(std::max(C, 0.0f));
      D *= R * (1.0f + C * K) / (1.0f + C) + (1.0f - R) * (1.0f + rc * K) / (1.0f + rc);
    } else if (ilo == 3 || ilo == -2) {
      D *= 1.0f - R + R * K;
    }
  }
  if (ilo == 6) {
    const float alpha = 0.5f * pc.Sent0, theta = 0.5f * x;
    const float t = static_cast<float>(std::tan(alpha * tm::kRadPerDeg)), r = sind(alpha);
    const float num = 2.0f * s * t / (s * s - t * t * c * c);
    const float den = r * (1.0f / sind(theta + alpha) + 1.0f / sind(theta - alpha));
    // At theta = alpha both vanish; the factor is left without the term there.
    if (std::isfinite(num) && std::isfinite(den) && den != 0.0f && std::isfinite(num / den)) D *= num / den;
  }
  factor = D * user_correction(pc, x);
}

void Keep_Angle_Factor(int k, int n, float factor) noexcept {
  if (float* f = angle_slot(k, n)) *f = factor;
}

float Kept_Angle_Factor(int k, int n) noexcept {
  const float* f = angle_slot(k, n);
  return f != nullptr ? *f : 0.0f;
}

void Re_Angle_Factor(int k, int n, int phase, float d, float sinth, float costh, float position, int w) {
  float* kept = angle_slot(k, n);
  if (kept == nullptr || !(*kept > 0.0f) || !std::isfinite(*kept)) return;
  float now = 0.0f;
  Lorentz_Absorption_Factor(phase, n, d, sinth, costh, position, now, w);
  if (!(now > 0.0f) || !std::isfinite(now)) return;
  if (now == *kept) return;
  REFS(k, 3, n) *= now / *kept;
  *kept = now;
}

void Permute_Angle_Factors(int n, int o, std::span<const int> perm) {
  const std::size_t count = perm.size();
  if (count == 0 || n < 1) return;
  const std::size_t first = Row_Index(o + 1, n);
  if (first + count > g_angle_factor.size()) return;  // nothing kept for these rows
  std::vector<float> copy(g_angle_factor.begin() + static_cast<std::ptrdiff_t>(first),
                          g_angle_factor.begin() + static_cast<std::ptrdiff_t>(first + count));
  for (std::size_t i = 0; i < count; ++i) g_angle_factor[first + i] = copy[static_cast<std::size_t>(perm[i])];
}

}  // namespace refine::reflections
