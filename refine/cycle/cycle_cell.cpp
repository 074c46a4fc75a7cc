// Direct cell constants and their standard deviations from the reciprocal
// metric coefficients A..F (1/d^2 = Ah^2 + Bk^2 + Cl^2 + Dkl + Ehl + Fhk)
// and their covariance block: lengths from the cofactors of the metric over
// its determinant, angles from cos^2 = t^2/u, standard deviations by linear
// propagation of the gradients of the squared length and of cos^2. Single
// precision, as the cell is stored and printed. The volume's variance by the
// gradient of the volume through the whole block, so that the constraints
// (slots of one number) and the correlations enter.
#include <cmath>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"

namespace refine::cycle {

using namespace detail;

namespace {

constexpr float kRadToDeg = 180.0f / 3.1415927f;

// g' W g over the upper triangle, off-diagonal terms twice (W symmetric on
// entry; its diagonal holds the variances).
float quadratic_form(const Matrix6& W, const Cell6& g) noexcept {
  float s = 0.0f;
  for (std::size_t i = 0; i < 6; ++i) {
    s += g[i] * g[i] * W[i][i];
    for (std::size_t j = i + 1; j < 6; ++j) s += 2.0f * g[i] * g[j] * W[i][j];
  }
  return s > 0.0f ? s : 0.0f;
}

// The cell of coefficients x = (A..F) with covariance W (variances scaled by
// s); W's diagonal receives the standard deviations.
void convert(Matrix6& W, const Cell6& x, Cell6& cell, float s) {
  const float A = x[0], B = x[1], C = x[2], D = x[3], E = x[4], F = x[5];
  const float delta = 4.0f * A * B * C - A * D * D - B * E * E - C * F * F + D * E * F;
  // Gradient of delta by A..F.
  const Cell6 gd{4.0f * B * C - D * D, 4.0f * A * C - E * E, 4.0f * A * B - F * F,
                 -2.0f * A * D + E * F, -2.0f * B * E + D * F, -2.0f * C * F + D * E};
  // Squared lengths N/delta and the gradients of their numerators.
  const float na = 4.0f * B * C - D * D, nb = 4.0f * C * A - E * E, nc = 4.0f * A * B - F * F;
  const Cell6 gna{0, 4.0f * C, 4.0f * B, -2.0f * D, 0, 0};
  const Cell6 gnb{4.0f * C, 0, 4.0f * A, 0, -2.0f * E, 0};
  const Cell6 gnc{4.0f * B, 4.0f * A, 0, 0, 0, -2.0f * F};
  const auto ratio_gradient = [&](float n, const Cell6& gn) {
    Cell6 g{};
    for (std::size_t i = 0; i < 6; ++i) g[i] = safe_div(gn[i] * delta - n * gd[i], delta * delta);
    return g;
  };
  std::array<float, 3> len{};
  std::array<float, 3> len_sigma{};
  const std::array<float, 3> num{na, nb, nc};
  const std::array<const Cell6*, 3> gnum{&gna, &gnb, &gnc};
  for (std::size_t i = 0; i < 3; ++i) {
    len[i] = std::sqrt(std::fabs(safe_div(num[i], delta)));
    const Cell6 g = ratio_gradient(num[i], *gnum[i]);
    len_sigma[i] = safe_div(std::sqrt(s * quadratic_form(W, g)), 2.0f * len[i]);
  }
  // Angles: t and u, and their gradients, for alpha, beta, gamma.
  const float t[3] = {E * F - 2.0f * A * D, D * F - 2.0f * B * E, D * E - 2.0f * C * F};
  const Cell6 gt[3] = {{-2.0f * D, 0, 0, -2.0f * A, F, E},
                       {0, -2.0f * E, 0, F, -2.0f * B, D},
                       {0, 0, -2.0f * F, E, D, -2.0f * C}};
  // u = P Q with P, Q the numerators of the other two lengths.
  const float P[3] = {nc, nc, na}, Q[3] = {nb, na, nb};
  const Cell6* gP[3] = {&gnc, &gnc, &gna};
  const Cell6* gQ[3] = {&gnb, &gna, &gnb};
  std::array<float, 3> ang{};
  std::array<float, 3> ang_sigma{};
  for (std::size_t i = 0; i < 3; ++i) {
    const float u = P[i] * Q[i];
    const float q = safe_div(t[i] * t[i], u);
    if (std::fabs(q) > 1.0e-10f) {
      float angle = std::atan(std::sqrt(std::fabs(1.0f - q) / q)) * kRadToDeg;
      if (t[i] < 0.0f) angle = 180.0f - angle;
      ang[i] = angle;
      // dq = (2 t dt u - t^2 du)/u^2, du = dP Q + P dQ.
      Cell6 g{};
      for (std::size_t k = 0; k < 6; ++k) {
        const float du = (*gP[i])[k] * Q[i] + P[i] * (*gQ[i])[k];
        g[k] = safe_div(2.0f * t[i] * gt[i][k] * u - t[i] * t[i] * du, u * u);
      }
      ang_sigma[i] = safe_div(std::sqrt(s * quadratic_form(W, g)), 2.0f * std::sqrt(std::fabs(q * (1.0f - q)))) * kRadToDeg;
      if (std::fabs(W[3 + i][3 + i]) <= 1.0e-30f) ang_sigma[i] = 0.0f;
    } else {
      ang[i] = 90.0f;
      ang_sigma[i] = 0.0f;
    }
  }
  if (std::fabs(len[0] - len[1]) < 1.0e-9f) len_sigma[0] = len_sigma[1];
  for (std::size_t i = 0; i < 3; ++i) {
    cell[i] = len[i];
    cell[3 + i] = ang[i];
    W[i][i] = len_sigma[i];
    W[3 + i][3 + i] = ang_sigma[i];
  }
}

// The coefficients A..F of the phase in pattern n and their covariance block
// (from RJAC and the multipliers: slots of one number fully correlated).
void coefficient_block(int n, int phase, Matrix6& W, Cell6& x) {
  auto& params = job::Job().Phase_Parameters;
  std::array<int, 6> k{};
  Cell6 m{};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& sl = params.slot(phase, n, 6 + static_cast<int>(i));
    x[i] = sl.Value;
    k[i] = sl.Number;
    m[i] = sl.Multiplier;
  }
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j)
      W[i][j] = k[i] != 0 && k[j] != 0 ? m[i] * m[j] * rjac(k[i], k[j]) : 0.0f;
}

}  // namespace

void Cell_Param_Covariance(int n, Matrix6& W, Cell6& cell, int phase) {
  Cell6 x{};
  coefficient_block(n, phase, W, x);
  convert(W, x, cell, 1.0f);
}

float Cell_Volume_Variance(int n, int phase) {
  Matrix6 W{};
  Cell6 x{};
  coefficient_block(n, phase, W, x);
  const double A = x[0], B = x[1], C = x[2], D = x[3], E = x[4], F = x[5];
  const double delta = 4.0 * A * B * C - A * D * D - B * E * E - C * F * F + D * E * F;
  if (!(delta > 0.0)) return 0.0f;
  const std::array<double, 6> gd{4.0 * B * C - D * D,  4.0 * A * C - E * E,  4.0 * A * B - F * F,
                                 -2.0 * A * D + E * F, -2.0 * B * E + D * F, -2.0 * C * F + D * E};
  double q = 0.0;
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) q += gd[i] * gd[j] * static_cast<double>(W[i][j]);
  // V = 2/sqrt(delta): dV = -delta^(-3/2) d(delta), var V = gd' W gd / delta^3.
  const double v = q / (delta * delta * delta);
  return v > 0.0 && std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

void Cell_Param_Covariance_Given(Matrix6& W, Cell6& cell, float s) {
  const Cell6 x = cell;
  convert(W, x, cell, s);
}

float Linear_Function_Sigma(const Matrix6& W, const Cell6& g, float s) noexcept {
  const float v = s * quadratic_form(W, g);
  return v > 0.0f ? std::sqrt(v) : 0.0f;
}

}  // namespace refine::cycle
