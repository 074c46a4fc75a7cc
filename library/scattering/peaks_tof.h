// Time-of-flight peak kernels: a moderator pulse and two back-to-back
// exponentials convoluted with a Gaussian or a pseudo-Voigt, with their
// derivatives, and the special functions they are built on (erfc and its
// derivative, the scaled complex exponential integral e^z E1(z)).
// Arguments and results are single precision; all intermediates are double.
// t is the offset from the peak position (time-of-flight units), H the FWHM.
// No routine reports errors: callers pass positive rates with alpha != beta.
#ifndef TAVELOX_SCATTERING_TOF_KERNELS_H
#define TAVELOX_SCATTERING_TOF_KERNELS_H

#include <complex>

namespace tavelox::peaks {

// Partial derivatives of a kernel value V.
struct Deriv_TOF_Type {
  float D_Alpha = 0.0f;   // rise (fast decay) rate alpha
  float D_Beta = 0.0f;    // slow decay rate beta
  float D_Dt = 0.0f;      // offset t
  float D_Sigma2 = 0.0f;  // Gaussian variance
  float D_Fwhm = 0.0f;    // FWHM H
  float D_Eta = 0.0f;     // pseudo-Voigt mixing eta
  float D_Tm = 0.0f;      // moderator temperature parameter
};

// When true the pseudo-Voigt kernels mix in the Lorentzian part with eta;
// callers set it before each call (per thread).
inline thread_local bool Tof_Lorentzian_Flag = false;

// Puts Tof_Lorentzian_Flag back to its initial false.
inline void Reset_Tof_State() noexcept { Tof_Lorentzian_Flag = false; }

// erfc(x) from a ten-coefficient Chebyshev fit (fractional error below 1.2e-7).
double Compl_Error_Fn_dp(double x) noexcept;
float Compl_Error_Fn_sp(float x) noexcept;
// d erfc/dx = -2/sqrt(pi) exp(-x^2).
double Compl_Error_Fn_Deriv_dp(double x) noexcept;
float Compl_Error_Fn_Deriv_sp(float x) noexcept;

// e^z E1(z): continued fraction for Re z > 0 with |z| > 2, and on the left
// half plane for |z| >= 40 or |z| + Re z > 10 (where the series would cancel);
// power series otherwise; (1e300, 0) at z = 0.
std::complex<double> Exp_Times_E1_Complex(std::complex<double> z) noexcept;

// Exp_Times_E1_Complex of n arguments into out, each value that function's
// bit for bit, those of one method taken side by side in vectors.
void Exp_Times_E1_Complex_Many(const std::complex<double>* z, std::complex<double>* out, int n) noexcept;

// Moderator pulse (fast rate alpha split into alpha(1 -+ 0.05), slow rate
// beta, Maxwellian weight exp(-81.799/(Tm lambda^2)) with lambda = d f).
// Writes all seven derivatives when deriv is given. The Lorentzian part's
// four values e^z E1(z) are formed here, or taken from e1 when given (see
// Tof_Moderator_E1_Arguments).
void Tof_Moderator_PVoigt(float t, float d, float alpha, float beta, float H, float eta, float Tm, float f, float& V,
                          Deriv_TOF_Type* deriv = nullptr, const std::complex<double>* e1 = nullptr) noexcept;

// Back-to-back exponentials with a Gaussian or pseudo-Voigt of FWHM H; leaves
// D_Tm alone. The Lorentzian part's two values e^z E1(z) as above.
void Tof_BackToBack_PVoigt(float t, float alpha, float beta, float H, float eta, float& V,
                           Deriv_TOF_Type* deriv = nullptr, const std::complex<double>* e1 = nullptr) noexcept;

// The arguments z of the values e^z E1(z) the kernels above take at (t,
// alpha, beta, H): four for the moderator, two for back-to-back. Their
// values from Exp_Times_E1_Complex_Many, passed as e1, give a kernel its own
// results bit for bit, so that the values of many peaks can be formed side
// by side first.
void Tof_Moderator_E1_Arguments(float t, float alpha, float beta, float H, std::complex<double>* z) noexcept;
void Tof_BackToBack_E1_Arguments(float t, float alpha, float beta, float H, std::complex<double>* z) noexcept;

// Back-to-back exponentials with a Gaussian of variance sigma2; leaves D_Eta and D_Tm alone.
void Tof_BackToBack_Gauss(float t, float alpha, float beta, float sigma2, float& V,
                          Deriv_TOF_Type* deriv = nullptr) noexcept;

namespace detail {

// The product e^u erfc(y) without overflow, with the library erfc (the
// kernels' derivatives use its exact slope): the asymptotic series for
// y >= 20, e^(u - y^2) (e^(y^2) erfc(y)) for 0 <= y < 20, otherwise e^(u/n)
// multiplied in n times.
double exp_erfc(double u, double y) noexcept;
// The number of factors e^u is split into.
int exp_split_count(double u) noexcept;

// Double-precision kernels behind the single-precision routines (for checks
// of the derivatives by finite differences).
struct TofResult {
  double v = 0.0;
  double d_alpha = 0.0, d_beta = 0.0, d_dt = 0.0, d_sigma2 = 0.0, d_fwhm = 0.0, d_eta = 0.0, d_tm = 0.0;
};
TofResult moderator(double t, double d, double alpha, double beta, double H, double eta, double Tm, double f,
                    bool lorentzian, bool derivatives, const std::complex<double>* e1 = nullptr) noexcept;
TofResult back_to_back_pvoigt(double t, double alpha, double beta, double H, double eta, bool lorentzian,
                              bool derivatives, const std::complex<double>* e1 = nullptr) noexcept;
// The widest form of Exp_Times_E1_Complex_Many's lanes that it may use
// where the processor has it: 2 AVX-512 (the default), 1 AVX2, 0 the
// baseline (for tests; every form gives the same bits).
void Limit_E1_Lanes(int level) noexcept;
void moderator_arguments(double t, double alpha, double beta, double H, std::complex<double>* z) noexcept;
void back_to_back_arguments(double t, double alpha, double beta, double H, std::complex<double>* z) noexcept;
TofResult back_to_back_gauss(double t, double alpha, double beta, double sigma2, bool derivatives) noexcept;

}  // namespace detail
}  // namespace tavelox::peaks

#endif
