// Time-of-flight peak kernels. The exponential factors of e^u erfc(y) grow
// as fast as erfc falls, so every product is either split into n factors
// (n = nint(0.003 u)) or, for y >= 20, replaced by its asymptotic series;
// the second form also keeps the back-to-back kernels continuous far out in
// the tail instead of dropping to zero. The kernels use the library erfc, not
// the fit: the fit steps by 6e-8 at 0 and its slope is not -2/sqrt(pi)
// e^(-x^2), and the moderator kernel, a second difference of such terms over
// a 5 % split of alpha, magnifies both about 400 times.
// References: W. H. Press et al., Numerical Recipes, erfc fit (6.2);
// continued fraction and series of E1 from Abramowitz & Stegun 5.1.
#include "scattering/peaks_tof.h"

#include <cmath>
#include <numbers>

#include "foundations/core_intrinsics.h"

namespace tavelox::peaks {
namespace {

constexpr double kSigmaFromFwhm = 0.18033688011112042;  // 1/(8 ln 2)
constexpr double kDSigmaDH = 0.36067376022224085;       // 1/(4 ln 2)
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kTwoOverSqrtPi = 1.128379167096;
constexpr double kEuler = 0.5772156649015328;
constexpr double kMaxwell = 81.799;
constexpr double kSplit = 0.05;
constexpr double kAsymptotic = 20.0;

// The polynomial in the exponent of the erfc fit: erfc(a) = s exp(-a^2 + fit_exponent(s)), a >= 0.
template <typename T>
T fit_exponent(T s) noexcept {
  return -T(1.26551223) +
         s * (T(1.00002368) +
              s * (T(0.37409196) +
                   s * (T(0.09678418) +
                        s * (T(-0.18628806) +
                             s * (T(0.27886807) +
                                  s * (T(-1.13520398) +
                                       s * (T(1.48851587) + s * (T(-0.82215223) + s * T(0.17087277)))))))));
}

template <typename T>
T erfc_fit(T x) noexcept {
  const T a = std::abs(x);
  const T s = T(1) / (T(1) + T(0.5) * a);
  const T r = s * std::exp(-a * a + fit_exponent(s));
  return x < T(0) ? T(2) - r : r;
}


// e^u erfc'(y) = -2/sqrt(pi) e^(u - y^2): the exponents combine exactly, so
// no factor can overflow or underflow on its own.
double exp_erfc_deriv(double u, double y) noexcept { return -kTwoOverSqrtPi * std::exp(u - y * y); }

void store(const detail::TofResult& r, float& V, Deriv_TOF_Type* deriv, int fields) noexcept {
  V = static_cast<float>(r.v);
  if (deriv == nullptr) return;
  deriv->D_Alpha = static_cast<float>(r.d_alpha);
  deriv->D_Beta = static_cast<float>(r.d_beta);
  deriv->D_Dt = static_cast<float>(r.d_dt);
  deriv->D_Sigma2 = static_cast<float>(r.d_sigma2);
  deriv->D_Fwhm = static_cast<float>(r.d_fwhm);
  if (fields >= 6) deriv->D_Eta = static_cast<float>(r.d_eta);
  if (fields >= 7) deriv->D_Tm = static_cast<float>(r.d_tm);
}

}  // namespace

double Compl_Error_Fn_dp(double x) noexcept { return erfc_fit(x); }
float Compl_Error_Fn_sp(float x) noexcept { return erfc_fit(x); }
double Compl_Error_Fn_Deriv_dp(double x) noexcept { return -kTwoOverSqrtPi * std::exp(-x * x); }
float Compl_Error_Fn_Deriv_sp(float x) noexcept { return -1.1283792f * std::exp(-x * x); }

namespace {

// a / b as a b* / |b|^2, in line, with one real division: the library's
// general complex division (a call that scales its operands and handles
// infinities and NaNs apart) costs twice as much, and the continued
// fraction below takes 120 divisions at every evaluation. Its callers keep
// |b| within 1e150, so that |b|^2 cannot overflow.
std::complex<double> divided(std::complex<double> a, std::complex<double> b) noexcept {
  const double br = b.real(), bi = b.imag();
  const double inv = 1.0 / (br * br + bi * bi);
  return {(a.real() * br + a.imag() * bi) * inv, (a.imag() * br - a.real() * bi) * inv};
}

// The continued fraction's divisions: in line while every w + k of the
// fraction stays within 1e150 (|tau| grows no larger than |z| + 120), by
// the library's division past that. One step, tau <- k / (1 + k / (z +
// tau)), as the one division k w / (w + k) with w = z + tau; the value is
// 1 / (z + tau) after the step k = 1.
template <bool Inline>
std::complex<double> fraction_step(std::complex<double> z, std::complex<double> tau, int k) noexcept {
  const std::complex<double> w = z + tau;
  return Inline ? divided(double(k) * w, w + double(k)) : double(k) * w / (w + double(k));
}

template <bool Inline>
std::complex<double> fraction_value(std::complex<double> z, std::complex<double> tau) noexcept {
  return Inline ? divided(1.0, z + tau) : 1.0 / (z + tau);
}

template <bool Inline>
std::complex<double> continued_fraction(std::complex<double> z) noexcept {
  std::complex<double> tau = 0.0;
  for (int k = 120; k >= 1; --k) tau = fraction_step<Inline>(z, tau, k);
  return fraction_value<Inline>(z, tau);
}

bool by_continued_fraction(std::complex<double> z, double rho) noexcept {
  const double x = z.real();
  return (rho > 2.0 && x > 0.0) || rho + x > 10.0 || rho >= 40.0;
}

// The continued fraction's value with the branch term below the negative
// real axis.
std::complex<double> with_branch_term(std::complex<double> z, std::complex<double> r) noexcept {
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9) r -= std::complex<double>(0.0, std::numbers::pi) * std::exp(z);
  return r;
}

// e^z E1(z) of n arguments (n <= 4), as Exp_Times_E1_Complex gives each:
// the continued fractions of those that take it in line run side by side,
// each its own sequence of operations, so that the chains of dependent
// divisions overlap.
template <int N>
void exp_times_e1_side_by_side(const std::complex<double>* z, std::complex<double>* out) noexcept {
  int lane[N];
  int lanes = 0;
  for (int i = 0; i < N; ++i) {
    const double rho = std::abs(z[i]);
    if (rho != 0.0 && rho < 1.0e150 && by_continued_fraction(z[i], rho))
      lane[lanes++] = i;
    else
      out[i] = Exp_Times_E1_Complex(z[i]);
  }
  if (lanes == 1) {
    out[lane[0]] = with_branch_term(z[lane[0]], continued_fraction<true>(z[lane[0]]));
    return;
  }
  if (lanes == 0) return;
  std::complex<double> zl[N], tau[N];
  for (int l = 0; l < N; ++l) {
    zl[l] = z[lane[l < lanes ? l : 0]];
    tau[l] = 0.0;
  }
  for (int k = 120; k >= 1; --k)
    for (int l = 0; l < N; ++l) tau[l] = fraction_step<true>(zl[l], tau[l], k);
  for (int l = 0; l < lanes; ++l) out[lane[l]] = with_branch_term(zl[l], fraction_value<true>(zl[l], tau[l]));
}

}  // namespace

std::complex<double> Exp_Times_E1_Complex(std::complex<double> z) noexcept {
  const double rho = std::abs(z);
  if (rho == 0.0) return {1.0e300, 0.0};
  if (by_continued_fraction(z, rho))
    return with_branch_term(z, rho < 1.0e150 ? continued_fraction<true>(z) : continued_fraction<false>(z));
  std::complex<double> sum = 1.0, term = 1.0;
  for (int k = 1; k <= 150; ++k) {
    term = -term * double(k) * z / (double(k + 1) * double(k + 1));
    sum += term;
    // |term| <= 1e-15 |sum|, squared: no square roots in the loop.
    if (std::norm(term) <= 1.0e-30 * std::norm(sum)) break;
  }
  return std::exp(z) * (-kEuler - std::log(z) + z * sum);
}

namespace detail {

int exp_split_count(double u) noexcept {
  const int n = nint(0.003 * u);
  return n < 2 ? 1 : n;
}

double exp_erfc(double u, double y) noexcept {
  if (y >= kAsymptotic) {
    const double w = 1.0 / (2.0 * y * y);
    const double series = 1.0 + w * (-1.0 + w * (3.0 + w * (-15.0 + w * (105.0 + w * (-945.0 + w * 10395.0)))));
    return std::exp(u - y * y) / (kSqrtPi * y) * series;
  }
  if (y >= 0.0) {
    // erfc(y) e^(y^2) stays a normal number below the switch, and the one
    // exponential e^(u - y^2) cannot overflow where the kernels call this.
    return std::exp(u - y * y) * (std::erfc(y) * std::exp(y * y));
  }
  const int n = exp_split_count(u);
  const double g = std::exp(u / n);
  double r = g * std::erfc(y);
  // erfc(y) > 1 here: a product that has overflowed (or is not a number)
  // stays so, and n reaches the range of int for a large u.
  for (int i = 1; i < n && std::isfinite(r); ++i) r *= g;
  return r;
}

TofResult moderator(double t, double d, double alpha, double beta, double H, double eta, double Tm, double f,
                    bool lorentzian, bool derivatives) noexcept {
  TofResult out;
  const double s2 = kSigmaFromFwhm * H * H;
  const double s = std::sqrt(2.0 * s2);
  const double e = 1.0 / s;
  const double lam = d * f;
  const double R = std::exp(-kMaxwell / (Tm * lam * lam));
  const double k = kSplit;
  const double a[4] = {alpha * (1.0 - k), alpha * (1.0 + k), alpha, beta};
  const double N = 0.25 * alpha * (1.0 - k * k) / (k * k);
  const double a1b = a[0] - beta, a2b = a[1] - beta, ab = alpha - beta;
  const double c[4] = {1.0 - R * a[0] / a1b, 1.0 - R * a[1] / a2b, -2.0 * (1.0 - R * alpha / ab),
                       2.0 * R * alpha * alpha * beta * k * k / (a1b * ab * a2b)};
  double y[4], u[4], T[4];
  double G = 0.0;
  for (int i = 0; i < 4; ++i) {
    y[i] = (a[i] * s2 - t) * e;
    u[i] = 0.5 * a[i] * (a[i] * s2 - 2.0 * t);
    T[i] = exp_erfc(u[i], y[i]);
    G += c[i] * T[i];
  }
  std::complex<double> F[4];
  double Lw[4] = {0, 0, 0, 0};
  double L = 0.0;
  const std::complex<double> z3(-alpha * t, 0.5 * alpha * H);
  if (lorentzian) {
    const std::complex<double> z[4] = {(1.0 - k) * z3, (1.0 + k) * z3, z3, {-beta * t, 0.5 * beta * H}};
    exp_times_e1_side_by_side<4>(z, F);
    for (int i = 0; i < 4; ++i) {
      Lw[i] = -kTwoOverPi * F[i].imag();
      L += c[i] * Lw[i];
    }
    out.v = N * ((1.0 - eta) * G + eta * L);
  } else {
    out.v = N * G;
  }
  if (!derivatives) return out;

  const double dca[4] = {R * beta * (1.0 - k) / (a1b * a1b), R * beta * (1.0 + k) / (a2b * a2b),
                         -2.0 * R * beta / (ab * ab),
                         -2.0 * R * alpha * beta * k * k *
                             (alpha * alpha * alpha - 3.0 * alpha * beta * beta - alpha * alpha * alpha * k * k +
                              2.0 * beta * beta * beta) /
                             (a1b * a1b * ab * ab * a2b * a2b)};
  const double dcb[4] = {-R * a[0] / (a1b * a1b), -R * a[1] / (a2b * a2b), 2.0 * R * alpha / (ab * ab),
                         -(alpha / beta) * dca[3]};
  const double tm_factor = kMaxwell / (Tm * Tm * lam * lam) * R;
  const double dcr[4] = {-a[0] / a1b, -a[1] / a2b, 2.0 * alpha / ab, 2.0 * alpha * alpha * beta * k * k / (a1b * ab * a2b)};
  const double rate_scale[3] = {1.0 - k, 1.0 + k, 1.0};

  double gt = 0.0, ga = 0.0, gb = 0.0, gh = 0.0, gtm = 0.0;
  if (static_cast<float>(G) > 1.0e-35f) {
    double Ep[4];
    for (int i = 0; i < 4; ++i) Ep[i] = exp_erfc_deriv(u[i], y[i]);
    double sum_cat = 0.0, sum_cep = 0.0, sum_ca2t = 0.0, sum_cep_h = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum_cat += c[i] * a[i] * T[i];
      sum_cep += c[i] * Ep[i];
      sum_ca2t += c[i] * a[i] * a[i] * T[i];
      sum_cep_h += c[i] * (a[i] * s2 + t) * Ep[i];
      ga += dca[i] * T[i];
      gb += dcb[i] * T[i];
      gtm += dcr[i] * T[i];
    }
    gt = -sum_cat - e * sum_cep;
    for (int i = 0; i < 3; ++i) ga += s * c[i] * rate_scale[i] * (y[i] * T[i] + 0.5 * Ep[i]);
    gb += s * c[3] * (y[3] * T[3] + 0.5 * Ep[3]);
    gh = kSigmaFromFwhm * H * sum_ca2t + kDSigmaDH * H * e * e * e * sum_cep_h;
    gtm *= tm_factor;
    ga += G / alpha;  // N is proportional to alpha
  }
  double lt = 0.0, la = 0.0, lb = 0.0, lh = 0.0, ltm = 0.0;
  if (lorentzian) {
    const std::complex<double> w = alpha / z3;
    double sum_c = 0.0, sum_cal = 0.0, sum_caref = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum_c += c[i];
      sum_cal += c[i] * a[i] * Lw[i];
      sum_caref += c[i] * a[i] * F[i].real();
      la += dca[i] * Lw[i];
      lb += dcb[i] * Lw[i];
      ltm += dcr[i] * Lw[i];
    }
    lt = -sum_cal - kTwoOverPi * w.imag() * sum_c;
    for (int i = 0; i < 3; ++i) la += c[i] * rate_scale[i] * (-t * Lw[i] - H * kOneOverPi * F[i].real());
    lb += c[3] * (-t * Lw[3] - H * kOneOverPi * F[3].real());
    lh = kOneOverPi * (-sum_caref + w.real() * sum_c);
    ltm *= tm_factor;
    out.d_dt = N * ((1.0 - eta) * gt + eta * lt);
    out.d_beta = N * ((1.0 - eta) * gb + eta * lb);
    out.d_fwhm = N * ((1.0 - eta) * gh + eta * lh);
    out.d_tm = N * ((1.0 - eta) * gtm + eta * ltm);
    out.d_alpha = N * ((1.0 - eta) * ga + eta * (la + L / alpha));
    out.d_eta = N * (L - G);
  } else {
    out.d_dt = N * gt;
    out.d_beta = N * gb;
    out.d_fwhm = N * gh;
    out.d_tm = N * gtm;
    out.d_alpha = N * ga;
    out.d_eta = 0.0;
  }
  out.d_sigma2 = out.d_fwhm / (kDSigmaDH * H);
  return out;
}

namespace {

// The Gaussian part shared by both back-to-back kernels.
struct B2BGauss {
  double N, s2, s, e, u1, y1, u2, y2, T1, T2, G;
};

B2BGauss b2b_gauss(double t, double alpha, double beta, double s2) noexcept {
  B2BGauss g{};
  g.s2 = s2;
  g.s = std::sqrt(2.0 * s2);
  g.e = 1.0 / g.s;
  g.N = 0.5 * alpha * beta / (alpha + beta);
  g.u1 = 0.5 * alpha * (alpha * s2 + 2.0 * t);
  g.y1 = (alpha * s2 + t) * g.e;
  g.u2 = 0.5 * beta * (beta * s2 - 2.0 * t);
  g.y2 = (beta * s2 - t) * g.e;
  g.T1 = exp_erfc(g.u1, g.y1);
  g.T2 = exp_erfc(g.u2, g.y2);
  g.G = g.N * (g.T1 + g.T2);
  return g;
}

// Gaussian partials with respect to t, alpha, beta and sigma^2.
void b2b_gauss_partials(const B2BGauss& g, double t, double alpha, double beta, double& dt, double& da, double& db,
                        double& ds2) noexcept {
  const double E1 = exp_erfc_deriv(g.u1, g.y1);
  const double E2 = exp_erfc_deriv(g.u2, g.y2);
  const double e3 = g.e * g.e * g.e;
  dt = g.N * (alpha * g.T1 - beta * g.T2 + g.e * (E1 - E2));
  da = g.N * (2.0 * g.G / (alpha * alpha) + g.s * (g.y1 * g.T1 + 0.5 * E1));
  db = g.N * (2.0 * g.G / (beta * beta) + g.s * (g.y2 * g.T2 + 0.5 * E2));
  ds2 = 0.5 * g.N *
        (alpha * alpha * g.T1 + beta * beta * g.T2 + 2.0 * e3 * (alpha * g.s2 - t) * E1 +
         2.0 * e3 * (beta * g.s2 + t) * E2);
}

}  // namespace

TofResult back_to_back_pvoigt(double t, double alpha, double beta, double H, double eta, bool lorentzian,
                              bool derivatives) noexcept {
  TofResult out;
  const B2BGauss g = b2b_gauss(t, alpha, beta, kSigmaFromFwhm * H * H);
  std::complex<double> F1, F2;
  double L1 = 0.0, L2 = 0.0, L = 0.0;
  if (lorentzian) {
    const std::complex<double> z[2] = {{alpha * t, 0.5 * alpha * H}, {-beta * t, 0.5 * beta * H}};
    std::complex<double> F[2];
    exp_times_e1_side_by_side<2>(z, F);
    F1 = F[0];
    F2 = F[1];
    L1 = -kTwoOverPi * F1.imag();
    L2 = -kTwoOverPi * F2.imag();
    L = g.N * (L1 + L2);
    out.v = (1.0 - eta) * g.G + eta * L;
  } else {
    out.v = g.G;
  }
  if (!derivatives) return out;
  double gt = 0.0, ga = 0.0, gb = 0.0, gs2 = 0.0;
  if (static_cast<float>(g.G) > 1.0e-30f) b2b_gauss_partials(g, t, alpha, beta, gt, ga, gb, gs2);
  const double gh = gs2 * kDSigmaDH * H;  // dsigma2/dH = H/(4 ln 2)
  if (lorentzian) {
    const double Q1 = -kTwoOverPi * F1.real(), Q2 = -kTwoOverPi * F2.real();
    const double lt = g.N * (alpha * L1 - beta * L2);
    const double la = g.N * (2.0 * L / (alpha * alpha) + t * L1 + 0.5 * H * Q1);
    const double lb = g.N * (2.0 * L / (beta * beta) - t * L2 + 0.5 * H * Q2);
    const double lh = 0.5 * g.N * (alpha * Q1 + beta * Q2);
    out.d_dt = (1.0 - eta) * gt + eta * lt;
    out.d_alpha = (1.0 - eta) * ga + eta * la;
    out.d_beta = (1.0 - eta) * gb + eta * lb;
    out.d_fwhm = (1.0 - eta) * gh + eta * lh;
    out.d_eta = L - g.G;
  } else {
    out.d_dt = gt;
    out.d_alpha = ga;
    out.d_beta = gb;
    out.d_fwhm = gh;
    out.d_eta = 0.0;
  }
  out.d_sigma2 = out.d_fwhm / (kDSigmaDH * H);
  return out;
}

TofResult back_to_back_gauss(double t, double alpha, double beta, double sigma2, bool derivatives) noexcept {
  TofResult out;
  const B2BGauss g = b2b_gauss(t, alpha, beta, sigma2);
  out.v = g.G;
  if (!derivatives || static_cast<float>(out.v) <= 1.0e-30f) return out;
  b2b_gauss_partials(g, t, alpha, beta, out.d_dt, out.d_alpha, out.d_beta, out.d_sigma2);
  out.d_fwhm = 2.0 * out.d_sigma2 * std::sqrt(kSigmaFromFwhm * sigma2);
  return out;
}

}  // namespace detail

void Tof_Moderator_PVoigt(float t, float d, float alpha, float beta, float H, float eta, float Tm, float f, float& V,
                          Deriv_TOF_Type* deriv) noexcept {
  store(detail::moderator(t, d, alpha, beta, H, eta, Tm, f, Tof_Lorentzian_Flag, deriv != nullptr), V, deriv, 7);
}

void Tof_BackToBack_PVoigt(float t, float alpha, float beta, float H, float eta, float& V,
                           Deriv_TOF_Type* deriv) noexcept {
  store(detail::back_to_back_pvoigt(t, alpha, beta, H, eta, Tof_Lorentzian_Flag, deriv != nullptr), V, deriv, 6);
}

void Tof_BackToBack_Gauss(float t, float alpha, float beta, float sigma2, float& V, Deriv_TOF_Type* deriv) noexcept {
  store(detail::back_to_back_gauss(t, alpha, beta, sigma2, deriv != nullptr), V, deriv, 5);
}

}  // namespace tavelox::peaks
