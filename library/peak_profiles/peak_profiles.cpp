// Peak shapes of diffraction profiles and their analytic partial derivatives,
// in single precision. The constants are 2 sqrt(ln2/pi), 4 ln2 and 2/pi for
// the unit-area Gaussian and Lorentzian, and four times the half-areas of the
// unit-height halves per unit width for the split pseudo-Voigt normaliser.
#include "peak_profiles/peak_profiles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelox::peak_profiles {
namespace {

// Computes peak shapes at an offset x from the peak position, each as a plain value function and
// as a routine that returns the value with its derivatives. The derivatives come in a fixed order,
// x first and then the parameters as they stand in par. Small Gaussian and Lorentzian helpers feed
// the symmetric mixtures, while the split shape works with halves of unit height and one common
// normaliser. Nothing is stored between calls, so their order is free. The elements of par are
// read by index without a size check, so the caller must supply all that a shape uses.
constexpr float kGaussNorm = 0.93943727f;   // 2 sqrt(ln 2 / pi)
constexpr float kFourLn2 = 2.7725887f;      // 4 ln 2
constexpr float kLorentzNorm = 0.63661975f; // 2 / pi
constexpr float kGaussHalfArea = 2.128934f; // 4 x half-area of a unit-height Gaussian half
// Four times the half-area of a unit-height Lorentzian half is pi, so this is 3.1415927 -
// 2.128934. Multiplied by eta, it moves the area from the Gaussian value to the Lorentzian one.
constexpr float kLorMinusGauss = 1.0126586f;
// A quarter of the constant above. It is the slope of the normaliser in eta per unit width, so the
// two must change together.
constexpr float kLorMinusGaussQuarter = 0.25316465f;
// Keeps the mixing fraction just above zero when the Lorentzian width is 0.
constexpr float kEtaFloor = 1.0e-6f;

// Copies the first derivatives that fit into the caller's array.
template <std::size_t N>
void put(std::span<float> deriv, const std::array<float, N>& d) noexcept {
  // A short span gets the leading derivatives, an empty one gets nothing, and elements beyond N
  // keep their old contents.
  const std::size_t n = std::min(N, deriv.size());
  for (std::size_t i = 0; i < n; ++i) deriv[i] = d[i];
}

template <std::size_t N>
void put_zero(std::span<float> deriv) noexcept {
  put(deriv, std::array<float, N>{});
}

// The value functions and the derivative routines share these expressions
// operation for operation, so both give the same value to the last bit.
float gaussian(float x, float H) noexcept {
  // H is the full width at half maximum: at x = H/2 the exponent is -ln 2 and the value is half
  // the peak. H is a divisor and must not be zero.
  const float c = kFourLn2 / (H * H);
  return (kGaussNorm / H) * std::exp(-c * x * x);
}

float lorentzian(float x, float H) noexcept {
  // At x = H/2 the term k x x equals 1, which halves the peak, so H has the same meaning as in the
  // Gaussian.
  const float k = 4.0f / (H * H);
  const float c = kLorentzNorm / H;
  return c / (1.0f + k * x * x);
}

// Gaussian value and its derivatives with respect to x and H.
void gaussian_der(float x, float H, float& v, float& dx, float& dH) noexcept {
  const float c = kFourLn2 / (H * H);
  v = gaussian(x, H);
  dx = -2.0f * c * x * v;
  // H acts through the exponent, which gives the first term, and through the 1/H in front, which
  // gives the -1. At the centre only the second remains and the result is -v/H.
  dH = (2.0f * c * x * x - 1.0f) * v / H;
}

// Lorentzian value and its derivatives with respect to x and H.
void lorentzian_der(float x, float H, float& v, float& dx, float& dH) noexcept {
  const float k = 4.0f / (H * H);
  const float c = kLorentzNorm / H;
  v = lorentzian(x, H);
  // v * v / c stands for c divided by the squared denominator, so the denominator need not be
  // computed again.
  dx = -2.0f * k * x * v * v / c;
  dH = (2.0f * k * x * x * v / c - 1.0f) * v / H;
}

// Area under the two unit-height halves joined at x = 0. With both widths 1 and both eta 0 it is
// 0.5 x 2.128934 = 1.064467, whose reciprocal is the Gaussian constant 0.939437, so equal halves
// agree with the symmetric shape.
float split_normaliser(float H1, float H2, float eta1, float eta2) noexcept {
  return 0.25f * (H1 * (kLorMinusGauss * eta1 + kGaussHalfArea) +
                  H2 * (kLorMinusGauss * eta2 + kGaussHalfArea));
}

}  // namespace

// Combines a Gaussian and a Lorentzian width into one width and a mixing fraction. With HL = 0 the
// sum is the fifth power of HG, so H = HG and eta sits at its floor; with HG = 0, H = HL and eta =
// 1.36603 - 0.47719 + 0.11116 = 1. At least one width must differ from zero, because q divides by
// H.
TCHWidths TCH_Width_And_Eta(float HG, float HL) noexcept {
  const float g2 = HG * HG;
  const float l2 = HL * HL;
  const float h5 = g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 +
                   4.47163f * g2 * l2 * HL + 0.07842f * HG * l2 * l2 + l2 * l2 * HL;
  TCHWidths w;
  // A negative base with a fractional exponent gives NaN, hence the absolute value before the
  // fifth root.
  w.H = std::pow(std::fabs(h5), 0.2f);
  const float q = HL / w.H;
  w.eta = std::max(kEtaFloor, 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
  return w;
}

// ---------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------

float Profile_BackToBack_Exp(float x, std::span<const float> par) noexcept {
  const float alpha = par[0];
  const float beta = par[1];
  // The height at x = 0, where both branches meet: alpha = 1 and beta = 3 give 0.375. Both rates
  // must be positive for the two sides to fall away from the peak.
  const float n = 0.5f * alpha * beta / (alpha + beta);
  return x < 0.0f ? n * std::exp(alpha * x) : n * std::exp(-beta * x);
}

float Profile_Exponential(float x, std::span<const float> par) noexcept {
  const float alpha = par[0];
  // x = 0 belongs to the decaying side, so the value jumps there from 0 to alpha.
  return x < 0.0f ? 0.0f : alpha * std::exp(-alpha * x);
}

float Profile_Gaussian(float x, std::span<const float> par) noexcept { return gaussian(x, par[0]); }

float Profile_Hat(float x, std::span<const float> par) noexcept {
  const float H = par[0];
  const float half = 0.5f * H;
  // Both edges count as inside: for H = 4 the value is 0.25 from -2 to 2 inclusive.
  return (x >= -half && x <= half) ? 1.0f / H : 0.0f;
}

float Profile_Ikeda_Carpenter(float x, std::span<const float> par) noexcept {
  if (x < 0.0f) return 0.0f;
  const float alpha = par[0];
  const float beta = par[1];
  const float R = par[2];
  const float D = alpha - beta;
  const float g = std::exp(-alpha * x);
  const float f = std::exp(-beta * x);
  // The first three terms of the series of exp(D x). As f equals g exp(D x), the difference f - m
  // g keeps only terms from the third power of D upward, which match the cube in K.
  const float m = 1.0f + D * x + 0.5f * D * D * x * x;
  // D is a divisor, so alpha and beta must not be equal.
  const float K = 2.0f * R * beta / (D * D * D);
  return 0.5f * alpha * alpha * alpha * ((1.0f - R) * x * x * g + K * (f - m * g));
}

float Profile_Lorentzian(float x, std::span<const float> par) noexcept { return lorentzian(x, par[0]); }

float Profile_PseudoVoigt(float x, std::span<const float> par) noexcept {
  const float H = par[0];
  const float eta = par[1];
  // Both parts have the same width and unit area, so eta shifts the shape without changing the
  // area: 0 gives the pure Gaussian and 1 the pure Lorentzian.
  return (1.0f - eta) * gaussian(x, H) + eta * lorentzian(x, H);
}

float Profile_Split_PseudoVoigt(float x, std::span<const float> par) noexcept {
  // x = 0 goes to the right half. Both halves have height 1 there, so the curve stays continuous
  // even when widths and fractions differ.
  const bool left = x < 0.0f;
  const float H = left ? par[0] : par[1];
  const float eta = left ? par[2] : par[3];
  const float u = x * x / (H * H);
  const float gs = std::exp(-kFourLn2 * u);
  const float ls = 1.0f / (1.0f + 4.0f * u);
  return ((1.0f - eta) * gs + eta * ls) / split_normaliser(par[0], par[1], par[2], par[3]);
}

float Profile_TCH_PseudoVoigt(float x, std::span<const float> par) noexcept {
  const TCHWidths w = TCH_Width_And_Eta(par[0], par[1]);
  return (1.0f - w.eta) * gaussian(x, w.H) + w.eta * lorentzian(x, w.H);
}

// ---------------------------------------------------------------------------
// Derivative routines
// ---------------------------------------------------------------------------

void Profile_BackToBack_Exp_Der(float x, std::span<const float> par, float& value,
                                std::span<float> deriv) noexcept {
  const float alpha = par[0];
  const float beta = par[1];
  const float n = 0.5f * alpha * beta / (alpha + beta);
  const float s = alpha + beta;
  if (x < 0.0f) {
    const float v = n * std::exp(alpha * x);
    value = v;
    // The factor beta / (alpha s) is the relative change of n with alpha. The extra x comes from
    // the exponent, which on this side depends on alpha alone.
    put(deriv, std::array<float, 3>{alpha * v, (beta / (alpha * s) + x) * v, alpha / (beta * s) * v});
  } else {
    const float v = n * std::exp(-beta * x);
    value = v;
    // On the right the exponent depends on beta instead, so the term in x moves to the third entry
    // and is subtracted.
    put(deriv, std::array<float, 3>{-beta * v, beta / (alpha * s) * v, (alpha / (beta * s) - x) * v});
  }
}

void Profile_Exponential_Der(float x, std::span<const float> par, float& value,
                             std::span<float> deriv) noexcept {
  if (x < 0.0f) {
    value = 0.0f;
    // The derivatives are cleared as well, so that the caller does not add up values left from an
    // earlier point.
    put_zero<kExponentialDerivs>(deriv);
    return;
  }
  const float alpha = par[0];
  const float v = alpha * std::exp(-alpha * x);
  value = v;
  // The prefactor gives 1/alpha and the exponent -x, so the second entry changes sign at x =
  // 1/alpha, which is 0.5 for alpha = 2.
  put(deriv, std::array<float, 2>{-alpha * v, (1.0f / alpha - x) * v});
}

void Profile_Gaussian_Der(float x, std::span<const float> par, float& value,
                          std::span<float> deriv) noexcept {
  float dx = 0.0f;
  float dH = 0.0f;
  gaussian_der(x, par[0], value, dx, dH);
  put(deriv, std::array<float, 2>{dx, dH});
}

void Profile_Hat_Der(float x, std::span<const float> par, float& value, std::span<float> deriv) noexcept {
  const float H = par[0];
  const float half = 0.5f * H;
  if (x >= -half && x <= half) {
    value = 1.0f / H;
    // The top is flat, so only the height reacts to H: for H = 2 the entry is -0.25. The jumps at
    // the edges do not appear in the derivatives.
    put(deriv, std::array<float, 2>{0.0f, -1.0f / (H * H)});
  } else {
    value = 0.0f;
    put_zero<kHatDerivs>(deriv);
  }
}

void Profile_Ikeda_Carpenter_Der(float x, std::span<const float> par, float& value,
                                 std::span<float> deriv) noexcept {
  if (x < 0.0f) {
    value = 0.0f;
    put_zero<kIkedaCarpenterDerivs>(deriv);
    return;
  }
  const float alpha = par[0];
  const float beta = par[1];
  const float R = par[2];
  const float D = alpha - beta;
  const float D3 = D * D * D;
  const float g = std::exp(-alpha * x);
  const float f = std::exp(-beta * x);
  const float m = 1.0f + D * x + 0.5f * D * D * x * x;
  // m without its last term. The derivative of m is D A with respect to x and x A with respect to
  // alpha, so A returns in the partials below.
  const float A = 1.0f + D * x;
  const float o = f - m * g;
  const float K = 2.0f * R * beta / D3;
  const float v = 0.5f * alpha * alpha * alpha;
  const float V = v * ((1.0f - R) * x * x * g + K * o);
  value = V;
  // The value is already stored, so an empty span asks for the value alone and skips the partials.
  if (deriv.empty()) return;
  const float dx = v * ((1.0f - R) * (2.0f * x - alpha * x * x) * g + K * ((alpha * m - D * A) * g - beta * f));
  // 3 V / alpha comes from the cubed prefactor, the next term from g, and the bracket with K from
  // o and from the cube of D in K.
  const float da = 3.0f * V / alpha + v * (-(1.0f - R) * x * x * x * g + K * (x * g * (m - A) - 3.0f * o / D));
  // The first term of the shape does not contain beta, so only K and o contribute. D falls as beta
  // rises, which makes the 3/D term positive here and negative for alpha.
  const float db = v * K * ((1.0f / beta + 3.0f / D) * o + x * (A * g - f));
  // Written out with beta and D3 instead of K / R, so that R = 0 needs no division by zero.
  const float dR = v * (2.0f * beta * o / D3 - x * x * g);
  put(deriv, std::array<float, 4>{dx, da, db, dR});
}

void Profile_Lorentzian_Der(float x, std::span<const float> par, float& value,
                            std::span<float> deriv) noexcept {
  float dx = 0.0f;
  float dH = 0.0f;
  lorentzian_der(x, par[0], value, dx, dH);
  put(deriv, std::array<float, 2>{dx, dH});
}

void Profile_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                             std::span<float> deriv) noexcept {
  const float H = par[0];
  const float eta = par[1];
  float g = 0.0f, gx = 0.0f, gH = 0.0f;
  float l = 0.0f, lx = 0.0f, lH = 0.0f;
  gaussian_der(x, H, g, gx, gH);
  lorentzian_der(x, H, l, lx, lH);
  value = (1.0f - eta) * g + eta * l;
  // The value is linear in eta, so its derivative is just the difference between the two shapes.
  put(deriv, std::array<float, 3>{(1.0f - eta) * gx + eta * lx, (1.0f - eta) * gH + eta * lH, l - g});
}

void Profile_Split_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                                   std::span<float> deriv) noexcept {
  const float H1 = par[0];
  const float H2 = par[1];
  const float eta1 = par[2];
  const float eta2 = par[3];
  const bool left = x < 0.0f;
  const float H = left ? H1 : H2;
  const float eta = left ? eta1 : eta2;
  const float S = split_normaliser(H1, H2, eta1, eta2);
  const float u = x * x / (H * H);
  const float gs = std::exp(-kFourLn2 * u);     // unit-height Gaussian side
  const float ls = 1.0f / (1.0f + 4.0f * u);    // unit-height Lorentzian side
  const float P = (1.0f - eta) * gs + eta * ls;
  const float V = P / S;
  value = V;
  if (deriv.empty()) return;
  // Derivatives of the unit-height side with respect to x and its own H, eta.
  const float Px = (1.0f - eta) * gs * (-2.0f * kFourLn2 * x / (H * H)) + eta * ls * ls * (-8.0f * x / (H * H));
  const float PH = (1.0f - eta) * gs * (2.0f * kFourLn2 * u / H) + eta * ls * ls * (8.0f * u / H);
  const float Peta = ls - gs;
  // Every parameter acts through the normaliser; the side's own two also
  // through the shape.
  const float dS_dH1 = 0.25f * (kLorMinusGauss * eta1 + kGaussHalfArea);
  const float dS_dH2 = 0.25f * (kLorMinusGauss * eta2 + kGaussHalfArea);
  const float dS_deta1 = kLorMinusGaussQuarter * H1;
  const float dS_deta2 = kLorMinusGaussQuarter * H2;
  // Quotient rule for P / S: the share of the normaliser is -P dS / S^2, which is -V dS / S. At a
  // point on the left, H2 and eta2 act through this share alone.
  float dH1 = -V * dS_dH1 / S;
  float dH2 = -V * dS_dH2 / S;
  float deta1 = -V * dS_deta1 / S;
  float deta2 = -V * dS_deta2 / S;
  if (left) {
    dH1 += PH / S;
    deta1 += Peta / S;
  } else {
    dH2 += PH / S;
    deta2 += Peta / S;
  }
  put(deriv, std::array<float, 5>{Px / S, dH1, dH2, deta1, deta2});
}

void Profile_TCH_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                                 std::span<float> deriv) noexcept {
  const float HG = par[0];
  const float HL = par[1];
  const TCHWidths w = TCH_Width_And_Eta(HG, HL);
  const float H = w.H;
  const float eta = w.eta;
  float g = 0.0f, gx = 0.0f, gH = 0.0f;
  float l = 0.0f, lx = 0.0f, lH = 0.0f;
  gaussian_der(x, H, g, gx, gH);
  lorentzian_der(x, H, l, lx, lH);
  value = (1.0f - eta) * g + eta * l;
  if (deriv.empty()) return;
  const float dV_dH = (1.0f - eta) * gH + eta * lH;
  const float dV_deta = l - g;
  const float g2 = HG * HG;
  const float l2 = HL * HL;
  // Term-by-term derivatives of the fifth-power sum in TCH_Width_And_Eta, for instance 4 x 2.69269
  // = 10.77076. A coefficient changed there must be changed here and in the HL line as well.
  const float dH5_dHG = 5.0f * g2 * g2 + 10.77076f * g2 * HG * HL + 7.28529f * g2 * l2 +
                        8.94326f * HG * l2 * HL + 0.07842f * l2 * l2;
  const float dH5_dHL = 2.69269f * g2 * g2 + 4.85686f * g2 * HG * HL + 13.41489f * g2 * l2 +
                        0.31368f * HG * l2 * HL + 5.0f * l2 * l2;
  const float H4 = H * H * H * H;
  // H is the fifth root of the sum, so its derivative is that of the sum divided by 5 H^4. With HL
  // = 0 this gives 5 HG^4 / (5 HG^4) = 1, as it should when H = HG.
  const float dH_dHG = dH5_dHG / (5.0f * H4);
  const float dH_dHL = dH5_dHL / (5.0f * H4);
  const float q = HL / H;
  // Taken as is also when eta sits at its floor.
  const float deta_dq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
  const float dq_dHG = -q / H * dH_dHG;
  // HL enters q directly as well as through H, which adds the 1/H that the HG line lacks.
  const float dq_dHL = 1.0f / H - q / H * dH_dHL;
  // Each width acts along two paths, through H and through eta, and the contributions are added.
  // The offset x changes neither, so its entry is the plain mixture of the two slopes.
  put(deriv, std::array<float, 3>{(1.0f - eta) * gx + eta * lx,
                                  dV_dH * dH_dHG + dV_deta * deta_dq * dq_dHG,
                                  dV_dH * dH_dHL + dV_deta * deta_dq * dq_dHL});
}

}  // namespace tavelox::peak_profiles
