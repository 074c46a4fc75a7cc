// The correction of a Laue observation: CORR = L y Phi(lambda) E, with L the
// geometric factor 1/sin^2(theta) stored by the reader, y the Shelx-like
// extinction (models 1 and 4 of the integrated-intensity code), Phi the
// incident spectrum (constant, exp(-sum c_j (T_j(x) - T_j(x0))), a fixed or a
// refinable histogram) and E the detector efficiency (1/cos(nu) or
// 1 + sum e_j (T_j(x) - T_j(x0))/cos(nu)). Derivatives are d ln(CORR)/dp.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_laue_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

namespace detail {

// Computes the correction of one Laue row into CORR and adds its logarithmic derivatives to DERIV,
// which is not cleared here. Laue_Corrections multiplies the factors into CORR stage by stage, so
// an early return leaves the product reached so far. The Chebyshev functions map a wavelength to
// the variable x and subtract the reference at Lambda_norm, which makes both expansions neutral at
// that wavelength. The refinable histogram goes through interpolate_flux, which also serves the
// public interpolation function.
void chebyshev_differences(double x, double x0, int N, double* d) noexcept {
  // Clamped: the arccos of the cosine form is defined only on [-1, 1].
  x = std::clamp(x, -1.0, 1.0);
  x0 = std::clamp(x0, -1.0, 1.0);
  // Both recurrences T_{j+1} = 2 x T_j - T_{j-1} start from T_0 = 1 and T_1 = x. T_0 cancels in
  // the difference, so d starts with T_1. For x = 0.5 and x0 = 0, d = {0.5, 0.5}, the second being
  // -0.5 - (-1).
  double tm = 1.0, t = x, um = 1.0, u = x0;
  for (int j = 1; j <= N; ++j) {
    d[j - 1] = t - u;
    const double tn = 2.0 * x * t - tm, un = 2.0 * x0 * u - um;
    tm = t;
    t = tn;
    um = u;
    u = un;
  }
}

double chebyshev_variable(int n, double lambda) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const double mid = 0.5 * (static_cast<double>(pc.Lambda_min) + pc.Lambda_max);
  const double w = static_cast<double>(pc.Lambda_max) - pc.Lambda_min;
  // A range of 1 to 3 puts lambda = 2.5 at x = 0.5. Wavelengths outside the range give |x| > 1
  // here and are clamped later in chebyshev_differences.
  return w != 0.0 ? 2.0 * (lambda - mid) / w : 0.0;
}

}  // namespace detail

namespace {

// Adds the derivative by an item of slot s (its multiplier applied) to its
// parameter's entry.
void add_deriv(const job::Parameter_Slot& s, double value) {
  auto& D = job::Job().Arrays.DERIV;
  const int number = s.Number;
  // Parameter numbers count from 1; a slot with number 0 belongs to no parameter and adds nothing.
  if (number < 1 || !D.allocated() || static_cast<std::size_t>(number) > D.size()) return;
  // Accumulated rather than assigned, because several slots may carry the same parameter number.
  D(static_cast<std::size_t>(number - 1)) += static_cast<float>(s.Multiplier * value);
}

void compose_warning(const std::array<float, 3>& H) {
  std::string text = " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ";
  for (float v : H) tio::put_f(text, v, 8, 2);
  text += "  Check cell parameters !!!";
  if (text.size() > 120) text.resize(120);
  // A later warning replaces this text, so the last reflection concerned is the one reported.
  Extinction_Warning_Text() = text;
  Extinction_Warning_Flag() = true;
}

}  // namespace

void Chebyshev_Difference_Sum(int n, float lambda, int N, std::span<const float> c, float& y, std::span<float> dy) {
  y = 0.0f;
  N = std::min<int>(N, static_cast<int>(c.size()));
  if (N < 1) return;
  std::array<double, 300> d{};
  // The local buffer holds 300 differences; further terms are dropped from the sum and from dy.
  N = std::min(N, 300);
  detail::chebyshev_differences(detail::chebyshev_variable(n, lambda),
                                detail::chebyshev_variable(n, job::Pattern(n).Lambda_norm), N, d.data());
  double s = 0.0;
  for (int j = 0; j < N; ++j) {
    s += static_cast<double>(c[static_cast<std::size_t>(j)]) * d[static_cast<std::size_t>(j)];
    // The derivative of the sum by c_j is the difference itself. A dy shorter than N, even empty,
    // is allowed.
    if (static_cast<std::size_t>(j) < dy.size()) dy[static_cast<std::size_t>(j)] = static_cast<float>(d[static_cast<std::size_t>(j)]);
  }
  y = static_cast<float>(s);
}

void Incident_Spectrum_Chebyshev(int n, float lambda, int N, std::span<const float> c, float& y, std::span<float> dy) {
  if (N < 1) {
    y = 1.0f;
    return;
  }
  float s = 0.0f;
  Chebyshev_Difference_Sum(n, lambda, N, c, s, dy);
  y = std::exp(-s);
  // dy arrives holding the differences D_j, and d exp(-S)/dc_j = -D_j y, so it is rescaled in
  // place. With c_1 = 0.5 and D_1 = 0.4, S = 0.2, y = 0.819 and dy_1 = -0.327.
  for (int j = 0; j < N && static_cast<std::size_t>(j) < dy.size(); ++j) dy[static_cast<std::size_t>(j)] *= -y;
}

namespace {

// The refinable histogram at lambda: the flux y between the slots s1 and s2
// of its interval, weights 1 - tau and tau; ok false outside the histogram.
struct Flux_Interpolation {
  float Y = 1.0f, Tau = 0.0f;
  const job::Parameter_Slot* S1 = nullptr;
  const job::Parameter_Slot* S2 = nullptr;
  bool Ok = false;
};

Flux_Interpolation interpolate_flux(int n, float lambda) {
  const job::Pattern_Control& pc = job::Pattern(n);
  Flux_Interpolation f;
  const int N = std::min<int>(pc.Inc_Spect, static_cast<int>(pc.Histogram_Wavelength.size()));
  if (N < 2) return f;
  const std::span<const float> W(pc.Histogram_Wavelength.data(), static_cast<std::size_t>(N));
  // Written as a negated test so that a NaN wavelength is rejected too.
  if (!(lambda >= W[0] && lambda <= W[static_cast<std::size_t>(N - 1)])) return f;
  int j = tavelox::maths::Bisect_Table_N(W, N, lambda);
  // W_j <= lambda < W_{j+1}; lambda = W_N takes the last interval.
  while (j > 1 && W[static_cast<std::size_t>(j - 1)] > lambda) --j;
  j = std::clamp(j, 1, N - 1);
  const float x0 = W[static_cast<std::size_t>(j - 1)], x1 = W[static_cast<std::size_t>(j)];
  // Points 1.0 and 1.2 with fluxes 2 and 4 give Tau = 0.25 and Y = 2.5 at lambda = 1.05.
  // Coinciding points take the lower slot's flux instead of dividing by zero.
  f.Tau = x1 > x0 ? (lambda - x0) / (x1 - x0) : 0.0f;
  // Histogram point j, counted from 1, has its flux in slot kLaueFluxSlot + j - 1.
  f.S1 = &job::Global_Slot(n, kLaueFluxSlot - 1 + j);
  f.S2 = &job::Global_Slot(n, kLaueFluxSlot + j);
  f.Y = f.S1->Value + (f.S2->Value - f.S1->Value) * f.Tau;
  f.Ok = true;
  return f;
}

}  // namespace

void Incident_Spectrum_Interpolate(int n, float lambda, float& y, int& i1, float& w1, int& i2, float& w2, bool& ok) {
  const Flux_Interpolation f = interpolate_flux(n, lambda);
  y = f.Y;
  ok = f.Ok;
  i1 = i2 = 0;
  w1 = w2 = 0.0f;
  if (!f.Ok) return;
  // An unrefined end keeps index 0 and weight 0. The weights are derivatives of y itself and do
  // not include the slot's multiplier.
  if (f.S1->Number != 0) {
    i1 = f.S1->Number;
    w1 = 1.0f - f.Tau;
  }
  if (f.S2->Number != 0) {
    i2 = f.S2->Number;
    w2 = f.Tau;
  }
}

void Laue_Corrections(int n, int i, int ph, const std::array<float, 3>& H, float s, float lambda, float F2, int c) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Phase_Control& phc = job::Phase(ph);
  const std::size_t ri = Row_Index(i, n);
  Laue_Correction_Lists_Type& lists = detail::laue_state().Lists;
  // c is the 1-based column in the correction lists; a value outside them still gives CORR and
  // derivatives but records nothing.
  const bool entry = c >= 1 && static_cast<std::size_t>(c) <= lists.Wavelength.size();
  const std::size_t e = entry ? static_cast<std::size_t>(c - 1) : 0;
  // 1-3.
  const bool none = pc.Inc_Spect == 0 && pc.Abs_Model == 0 && pc.Det_Eff == 0;
  float L = none ? 1.0f : REFS(i, 3, n);
  const double cos_nu = std::cos(static_cast<double>(a.BETI(ri)) * 0.017453292519943295);
  // Rows with a non-zero IHKL carry the factor Nvk, so Nvk = 2 doubles L.
  if (phc.Nvk_Negative == 'Y' && phc.Eff_Moment && a.IHKL(ri) != 0) L *= static_cast<float>(phc.Nvk);
  // 4. Extinction.
  a.CORR(ri) = L;
  // The reflection 0 0 0 keeps CORR = L, without derivatives or a list entry.
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) return;
  const int model = phc.Ext_Model;
  if (model == 1 || model == 4) {
    auto& ext1 = j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1);
    Extinction_Input<float> in;
    in.Model = model;
    in.Jtyp = job::Phase_Pattern(ph, n).Jtyp;
    in.H = H;
    in.Stl2 = s * s;
    in.Lambda = lambda;
    in.F2 = F2;
    // s is sin(theta)/lambda, so the product is sin(theta). With s = 0.6 and lambda = 2 it is 1.2,
    // which no angle satisfies.
    if (std::fabs(s * lambda) > 1.0f) {
      compose_warning(H);
      if (model == 4 || none) return;
    } else {
      // ext1 is a reference, so the reset changes the stored parameter for the following
      // reflections as well.
      if (model == 1 && ext1.Value < 0.0f) ext1.Value = 1.0e-5f;
      for (int k = 0; k < 6; ++k)
        in.Ext[static_cast<std::size_t>(k)] = j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1 + k).Value;
      const Extinction_Output<float> out = Extinction_Factor(in);
      if (entry) lists.Extinction[e] = out.Y;
      a.CORR(ri) = L * out.Y;
      // Turns dy/dp into d ln(y)/dp; a vanishing y gives zero derivatives instead of huge ones.
      const double inv_y = out.Y < 1.0e-10f ? 0.0 : 1.0 / out.Y;
      for (int k = 0; k < (model == 1 ? 1 : 6); ++k)
        add_deriv(j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1 + k),
                  out.Dy[static_cast<std::size_t>(k)] * inv_y);
    }
  }
  if (none) return;
  // 5. Incident spectrum.
  const double x = detail::chebyshev_variable(n, lambda);
  const double x0 = detail::chebyshev_variable(n, pc.Lambda_norm);
  std::array<double, kLaueMaxChebyshev> d{};
  double phi = 1.0;
  if (pc.Inc_Spect == 1) {
    // The first coefficient that is practically zero ends the expansion: 0.3, 0, 0.2 gives N = 1.
    int N = 0;
    while (N < kLaueMaxChebyshev && std::fabs(job::Global_Slot(n, kLaueFluxSlot + N).Value) > 1.0e-10f) ++N;
    if (N > 0) {
      detail::chebyshev_differences(x, x0, N, d.data());
      double S = 0.0;
      for (int k = 0; k < N; ++k)
        S += static_cast<double>(job::Global_Slot(n, kLaueFluxSlot + k).Value) * d[static_cast<std::size_t>(k)];
      phi = std::exp(-S);
      if (phi >= 1.0e-10)
        for (int k = 0; k < N; ++k) add_deriv(job::Global_Slot(n, kLaueFluxSlot + k), -d[static_cast<std::size_t>(k)]);
    }
  } else if (pc.Inc_Spect == 2) {
    const auto& h = detail::laue_state().Fixed[static_cast<std::size_t>(n - 1)];
    // An empty table leaves phi at 1.
    const int m = static_cast<int>(std::min(h.X.size(), h.B.size()));
    if (m == 1) {
      phi = h.B[0];
    } else if (m >= 2) {
      // Outside the table the end values hold (no read past its last point).
      if (lambda <= h.X[0]) {
        phi = h.B[0];
      } else if (lambda >= h.X[static_cast<std::size_t>(m - 1)]) {
        phi = h.B[static_cast<std::size_t>(m - 1)];
      } else {
        const int jj = std::clamp(tavelox::maths::Bisect_Table_N(h.X, m, lambda), 1, m - 1);
        const std::size_t q = static_cast<std::size_t>(jj - 1);
        const double dx = static_cast<double>(h.X[q + 1]) - h.X[q];
        // Points 1.0 and 1.4 with values 10 and 20 give 12.5 at lambda = 1.1. This histogram is
        // fixed, so no derivative follows.
        phi = dx != 0.0 ? h.B[q] + (static_cast<double>(h.B[q + 1]) - h.B[q]) * (lambda - h.X[q]) / dx : h.B[q];
      }
    }
  } else if (pc.Inc_Spect > 2) {
    const Flux_Interpolation f = interpolate_flux(n, lambda);
    if (!f.Ok) {
      // The calculation goes on with phi = 1 and without flux derivatives.
      tio::write_record(tio::kStdOut, "  Error in Incident_Spectrum_Interpolate");
    } else {
      phi = f.Y;
      // For Y = 2.5 and Tau = 0.25 the two logarithmic derivatives are 0.3 and 0.1.
      const double inv = f.Y < 1.0e-10f ? 0.0 : 1.0 / f.Y;
      add_deriv(*f.S1, (1.0f - f.Tau) * inv);
      add_deriv(*f.S2, f.Tau * inv);
    }
  }
  if (entry) lists.Flux[e] = static_cast<float>(phi);
  a.CORR(ri) = static_cast<float>(a.CORR(ri) * phi);
  // 6. Detector efficiency.
  double E = 1.0;
  if (pc.Det_Eff == 0) {
    E = 1.0 / cos_nu;
  } else if (pc.Det_Eff == 1) {
    // d is reused; the spectrum's differences are finished with by now.
    detail::chebyshev_differences(x, x0, kLaueEfficiencyTerms, d.data());
    double S = 0.0;
    for (int k = 0; k < kLaueEfficiencyTerms; ++k)
      S += static_cast<double>(job::Global_Slot(n, 1 + k).Value) * d[static_cast<std::size_t>(k)];
    E = 1.0 + S / cos_nu;
    // d ln(E)/de_k = D_k / (cos(nu) E). With S = 0.1 and cos(nu) = 0.5, E = 1.2, and D_k = 0.3
    // gives 0.5.
    const double inv = E < 1.0e-10 ? 0.0 : 1.0 / E;
    for (int k = 0; k < kLaueEfficiencyTerms; ++k)
      add_deriv(job::Global_Slot(n, 1 + k), d[static_cast<std::size_t>(k)] / cos_nu * inv);
  }
  if (entry) {
    lists.Efficiency[e] = static_cast<float>(E);
    // The list holds whole numbers, so fractional indices are rounded.
    for (int k = 0; k < 3; ++k) lists.Hkl[e][static_cast<std::size_t>(k)] = tavelox::nint(H[static_cast<std::size_t>(k)]);
  }
  a.CORR(ri) = static_cast<float>(a.CORR(ri) * E);
}

}  // namespace refine::reflections
