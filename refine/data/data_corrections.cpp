// Extinction factor, cylinder absorption coefficients and the pattern's
// intensity-correction functions. The absorption block is a fit in sin(theta)
// of the transmission of a cylinder of radius R and absorption mu; it was
// checked against a numerical integration of that transmission over the
// cross-section (scripts/data/cylinder_transmission.py).
#include "refine/data/data_corrections.h"

#include <algorithm>
#include <cmath>

#include "foundations/maths_matrix.h"
#include "refine/job/job_data.h"

namespace refine::data {

namespace {
std::array<float, 10>& block() noexcept {
  static std::array<float, 10> c{};
  return c;
}
}  // namespace

void Extinction_Y_Factor(float b, const std::array<float, 4>& R, float c, float d, int model, float& y, float* y_c,
                         float* y_d) {
  const float r0 = R[0], r1 = R[1], a = R[2], bb = R[3];
  const auto none = [&] {
    y = 1.0f;
    if (y_c != nullptr) *y_c = 0.0f;
    if (y_d != nullptr) *y_d = 0.0f;
  };
  if (model != 1 && model != 2) return none();
  // x = k f h with f = 1.5 c/R1, g = 1.5 d. The product f h, its slope in f,
  // (h (1 - f h w)) and dx/dd are written in forms that divide neither by c
  // nor by d, so that c = 0 and d = 0 give their limits: with d = 0 there is
  // no extinction (x = 0) but x still grows with d, and refining d from 0
  // needs that slope (for model 1, where d enters as d^2, the slope from
  // above). With R1 = 0, f is infinite and f h takes its limit.
  constexpr float kSqrt2 = 1.41421356f;
  const float k = r0 * b / 1.5f, g = 1.5f * d;
  const float sd = d < 0.0f ? -1.0f : 1.0f;
  float fh = 0.0f, dfh_df = 0.0f, dx_dd = 0.0f;
  if (r1 == 0.0f) {
    fh = model == 1 ? kSqrt2 * std::fabs(d) : g;
    dx_dd = model == 1 ? k * kSqrt2 * sd : 1.5f * k;
  } else {
    const float f = 1.5f * c / r1;
    if (model == 1) {
      const float q = std::sqrt(2.0f * d * d + f * f);
      if (q == 0.0f) {  // c = d = 0: h = 1, its value for f = 0
        dfh_df = 1.0f;
      } else {
        const float h = kSqrt2 * std::fabs(d) / q;
        fh = f * h;
        dfh_df = h * 2.0f * d * d / (q * q);
        dx_dd = k * kSqrt2 * sd * f * f * f / (q * q * q);
      }
    } else {
      const float sum = g + f;  // h = g/(g + f)
      if (sum == 0.0f) {
        if (f != 0.0f) return none();  // the pole of the model, h infinite
        dfh_df = 1.0f;                 // c = d = 0: h = 1, its value for f = 0
      } else {
        fh = f * g / sum;
        dfh_df = g * g / (sum * sum);
        dx_dd = 1.5f * k * f * f / (sum * sum);
      }
    }
  }
  const float x = k * fh;
  const float q = 1.0f + bb * x;
  y = 1.0f / std::sqrt(1.0f + 2.0f * x + a * x * x / q);
  if (y_c == nullptr && y_d == nullptr) return;
  const float dydx = -y * y * y * (1.0f + a * x * (2.0f + bb * x) / (2.0f * q * q));
  if (y_c != nullptr) *y_c = r1 == 0.0f ? 0.0f : dydx * k * (1.5f / r1) * dfh_df;
  if (y_d != nullptr) *y_d = dydx * dx_dd;
}

void Cylinder_Absorption_Coeffs(float s) {
  std::array<float, 10>& c = block();
  // The pair of the quadratic form is written in sin(theta) and squares it
  // itself; the eight coefficients of the second form are fits in
  // sin^2(theta). Integrating the transmission of a cylinder settles it
  // (tests/data/data/cylinder_transmission.csv): with sin(theta) as their
  // variable the second form is off by 20 % to a factor 3.5 from mu R = 1.5,
  // with sin^2(theta) it agrees within 1.5 % for mu R 0 to 10 and sin(theta)
  // 0.05 to 1. The asymptote C10 takes 0.0004259 in its second term: with
  // 0.004259 it is negative at low angles and the factor turns negative
  // there from mu R = 7.5 (at sin(theta) 0.05 it is off by a third already
  // at mu R = 4).
  const float s2q = s * s;
  c[0] = 1.71133f - 0.0368f * s2q;
  c[1] = -0.0927f - 0.375f * s2q;
  s = s2q;
  const float s2 = s * s, rs = std::sqrt(s), s14 = std::sqrt(rs), s32 = s * rs;
  c[2] = 1.697653f;
  c[3] = (25.99978f - 0.01911f * s14) * std::exp(-0.024514f * s) - 26.0456f + 0.109561f * rs;
  c[4] = (0.871081f * s32 - 0.2327f * s2 - 0.39499f) * s + 1.219077f * s32 - 0.02489f - 1.31268f * s2;
  c[5] = 0.018167f * s + 0.003045f - 0.03305f * s2;
  c[6] = (((0.1002088f - 0.0336778f * s) * s - 0.0877629f) * s + 0.11075504f) * s + 0.01433902f;
  c[7] = (0.013869f - 0.01249f * s) * std::exp(3.27094f * s) +
         (13.77317f * s + 0.337894f) / std::pow(1.0f + 11.53544f * s, 1.555039f);
  c[8] = 1.163198f - 0.13576f * rs + 1.933433f / std::pow(1.0f + 23.12967f * s, 1.686715f);
  c[9] = 0.00044365f - 0.0004259f / std::pow(1.0f + 0.41051f * s, 148.4202f);
}

const std::array<float, 10>& Absorption_Coefficients() noexcept { return block(); }

float Cylinder_Absorption_2(float x) noexcept {
  const std::array<float, 10>& c = block();
  return std::exp(-(c[0] + c[1] * x) * x);
}

float Cylinder_Absorption_4(float x) noexcept {
  const std::array<float, 10>& c = block();
  if (x < 3.0f) return std::exp(-x * (c[2] + x * (c[3] + x * (c[4] + x * c[5]))));
  return c[9] + (c[6] - c[9]) / std::pow(1.0f + c[7] * (x - 3.0f), c[8]);
}

namespace {
float table_value(const job::Pattern_Control& p, float w) {
  const int m = std::clamp(p.Cor_Count, 0, static_cast<int>(p.Cor_X.size()));
  if (m == 0) return 0.0f;
  if (m == 1) return p.Cor_Y[0];
  int j = tavelox::maths::Bisect_Table_N(p.Cor_X, m, w);
  // Past the last entry the last interval extends.
  j = std::clamp(j, 1, m - 1);
  const auto k = static_cast<std::size_t>(j - 1);
  const float dx = p.Cor_X[k + 1] - p.Cor_X[k];
  if (dx == 0.0f) return p.Cor_Y[k];
  return p.Cor_Y[k] + (w - p.Cor_X[k]) * (p.Cor_Y[k + 1] - p.Cor_Y[k]) / dx;
}

float polynomial(const job::Pattern_Control& p, float w) {
  const int m = std::clamp(p.Cor_Count, 0, static_cast<int>(p.Cor_Y.size()));
  float v = p.Cor_Y[0];
  float pw = 1.0f;
  for (int k = 1; k < m; ++k) {
    pw *= w;
    v += p.Cor_Y[static_cast<std::size_t>(k)] * pw;
  }
  return v;
}
}  // namespace

void Correction_Function_Value(int n, float w, float& value) {
  const job::Pattern_Control& p = job::Pattern(n);
  value = p.Cor == 1 ? table_value(p, w) : polynomial(p, w);
}

void Scaled_Correction_Factor(int n, float v, float w, float& value) {
  const job::Pattern_Control& p = job::Pattern(n);
  const float f = 0.5f * v * v * v * v * p.TOF_2Theta;
  if (p.Cor == 1) value = f * table_value(p, w);
  else if (p.Cor_Form == 1) value = f * polynomial(p, w);
  else value = f;
}

void Reset_Corrections() noexcept { block().fill(0.0f); }

}  // namespace refine::data
