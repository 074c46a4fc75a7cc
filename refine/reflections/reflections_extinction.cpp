// Extinction of one integrated-intensity reflection: the factor y of the
// phase's model (1 Shelx-like isotropic, 2/3 Becker-Coppens Gaussian and
// Lorentzian, 4 Shelx-like anisotropic) with dy/dExt, around it the satellite
// multiplicity of non-equivalent k-vectors, the time-of-flight factor and the
// stored correction of peak clusters. The model itself is a template so that
// the double form checks the derivatives by finite differences.
// P. J. Becker and P. Coppens, Acta Cryst. A30 (1974) 129 and 148.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

namespace {

struct Warning_State {
  std::string text;
  bool flag = false;
};
// The static lives inside the function, so it is built on first use and does not depend on the
// order in which namespace-scope objects are initialised.
Warning_State& warning() {
  static Warning_State w;
  return w;
}

template <class T>
Extinction_Output<T> factor(const Extinction_Input<T>& in) noexcept {
  Extinction_Output<T> out;
  if (in.Model < 1 || in.Model > 4) return out;
  // Stl2 is (sin(theta)/lambda) squared, so its root times Lambda is sin(theta). Stl2 = 0.25 with
  // Lambda = 1.5 gives 0.75; with Lambda = 2.5 it gives 1.25, which sets Outside before asin could
  // return a NaN.
  const T sin_t = std::sqrt(in.Stl2) * in.Lambda;
  if (std::fabs(sin_t) > T(1)) {
    out.Outside = true;
    return out;
  }
  const T theta = std::asin(sin_t);
  const T s2t = std::sin(T(2) * theta);
  const T F2 = in.F2;
  const T l3 = in.Lambda * in.Lambda * in.Lambda;
  if (in.Model == 1 || in.Model == 4) {
    // A reflection at 2theta = 0 or 180 has no finite path term.
    if (s2t == T(0) || in.Stl2 <= T(0)) return out;
    if (in.Model == 1) {
      const T m = T(0.001) * l3 * F2 / s2t;
      out.Y = T(1) / std::sqrt(T(1) + in.Ext[0] * m);
      // With u = Ext[0] * m, y = (1 + u)^(-1/2), so dy/dExt = -m y^3 / 2. For u = 3, y = 0.5 and
      // the derivative is -0.0625 m.
      out.Dy[0] = T(-0.5) * m * out.Y * out.Y * out.Y;
    } else {
      const T c = (in.Jtyp == 0 || in.Jtyp == 2) ? T(1.0e-6) : T(1.0e-3);
      // By Bragg's law 0.25 / Stl2 is d^2, which offsets the growth of the quadratic form Q with
      // the indices.
      const T m = c * l3 * F2 / s2t * T(0.25) / in.Stl2;
      const auto& H = in.H;
      // This order fixes the meaning of Ext[0..5]: hh, kk, ll, hk, hl, kl. The cross terms carry
      // no factor 2. H = (1, 2, 0) gives Q = Ext[0] + 4 Ext[1] + 2 Ext[3].
      const std::array<T, 6> terms{H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
      T Q = 0;
      for (std::size_t k = 0; k < 6; ++k) Q += in.Ext[k] * terms[k];
      out.Y = T(1) / std::sqrt(T(1) + Q * m);
      const T d = T(-0.5) * m * out.Y * out.Y * out.Y;
      for (std::size_t k = 0; k < 6; ++k) out.Dy[k] = terms[k] * d;
    }
    return out;
  }
  // Models 2 and 3; Ext2 = 0 is refused at set-up and gives no correction here.
  const T e1 = in.Ext[0], e2 = in.Ext[1];
  if (e2 == T(0) || s2t == T(0) || sin_t == T(0)) return out;
  const T v = in.Jtyp == -1 ? (in.Lambda / sin_t) * (in.Lambda / sin_t) : in.Lambda / s2t;
  const T C = T(1.5) * e1 / v;
  T K, N;
  if (in.Model == 2) {
    K = T(1) / std::sqrt(T(1) + C * C / (T(2) * e2 * e2));
    // N is chosen in both branches so that dK/dC = -K^2 N. That lets the two models share the
    // derivative lines below; a new form of K needs its own N.
    N = C * K / (T(2) * e2 * e2);
  } else {
    K = T(1) / (T(1) + C / (T(1.5) * e2));
    N = T(1) / (T(1.5) * e2);
  }
  const T q = in.R1 * F2 / T(1.5);
  const T x = C * q * K;
  const T A = in.A, B = in.B;
  const T den = T(1) + B * x;
  const T g = T(1) + T(2) * x + A * x * x / den;
  out.Y = T(1) / std::sqrt(g);
  // dy/dx = -y^3/2 dg/dx with dg/dx = 2 + A x (2 + B x) / (1 + B x)^2.
  const T dydx = T(-0.5) * out.Y * out.Y * out.Y * (T(2) + A * x * (T(2) + B * x) / (den * den));
  const T dx1 = (T(1.5) / v) * q * K * (T(1) - C * K * N);
  // K depends on C / e2 alone, so dK/de2 = C K^2 N / e2, and multiplying by C q gives this
  // expression.
  const T dx2 = x * C * K * N / e2;
  out.Dy[0] = dydx * dx1;
  out.Dy[1] = dydx * dx2;
  return out;
}

}  // namespace

Extinction_Output<float> Extinction_Factor(const Extinction_Input<float>& in) noexcept { return factor(in); }
Extinction_Output<double> Extinction_Factor(const Extinction_Input<double>& in) noexcept { return factor(in); }

std::string& Extinction_Warning_Text() noexcept { return warning().text; }
bool& Extinction_Warning_Flag() noexcept { return warning().flag; }

void Write_Extinction_Warning() {
  if (warning().flag) job::Write_Screen_Line(warning().text);
}

// Models 2 and 3 divide by Ext2. Read_Integrated_Intensities calls this before it opens the file
// and returns on false.
bool Check_Extinction_Parameters(int p, int n) {
  const int model = job::Phase(p).Ext_Model;
  if ((model == 2 || model == 3) && job::Phase_Slot(p, n, job::phase_slot::kExt2).Value == 0.0f) {
    job::Stop_Warning_Message(" => Extinction model " + std::to_string(model) + " (" +
                                  std::string(tio::trim_right(Extinction_Model_Name(model))) + ") of phase " +
                                  std::to_string(p) + " in pattern " + std::to_string(n) +
                                  " needs Ext2 > 0 (the mosaic term): Ext2 = 0 is not allowed",
                              1);
    return false;
  }
  return true;
}

// Each path writes CORR for the row; the derivatives follow only when a model was really applied.
// FF and the REFS items of the row must be filled beforehand, since F2, R1, A and B are taken from
// them.
void Extinction_Correction(int n, int i, int ph, const std::array<float, 3>& H, float stl2, float lambda) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  const job::Phase_Control& pc = job::Phase(ph);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, n);
  const std::size_t ri = Row_Index(i, n);
  // 1-2. The base factor.
  float f0 = 1.0f;
  // With Nvk = 3 a satellite starts from f0 = 3, while a fundamental reflection (IHKL = 0) keeps
  // 1.
  if (pc.Nvk_Negative == 'Y' && pc.Eff_Moment && a.IHKL(ri) != 0) f0 = static_cast<float>(pc.Nvk);
  if (pp.Jtyp == -1 && REFS(i, 6, n) > 0.0f) f0 *= REFS(i, 6, n);
  // 4-5.
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) {
    a.CORR(ri) = f0;
    return;
  }
  if (std::abs(pp.iPow) > 1) {
    // For clusters REFS item 1 already holds the whole factor set by the reader, so it replaces f0
    // and no extinction model is applied.
    a.CORR(ri) = REFS(i, 1, n);
    return;
  }
  const int model = pc.Ext_Model;
  if (model < 1 || model > 4) {
    a.CORR(ri) = f0;
    return;
  }
  auto& ext1 = j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1);
  // The replacement goes into the parameter slot itself, not just into this calculation. A
  // negative value could make 1 + Ext1 * m zero or negative under the square root.
  if (model == 1 && ext1.Value < 0.0f) ext1.Value = 1.0e-5f;
  Extinction_Input<float> in;
  in.Model = model;
  in.Jtyp = pp.Jtyp;
  for (int k = 0; k < 6; ++k)
    in.Ext[static_cast<std::size_t>(k)] = j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1 + k).Value;
  in.H = H;
  in.Stl2 = stl2;
  in.Lambda = lambda;
  in.F2 = a.FF(ri);
  in.R1 = REFS(i, 1, n);
  in.A = REFS(i, 2, n);
  in.B = REFS(i, 3, n);
  const Extinction_Output<float> out = factor(in);
  if (out.Outside) {
    a.CORR(ri) = f0;
    std::string text = " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ";
    for (float v : H) tio::put_f(text, v, 8, 2);
    text += "  Check cell parameters !!!";
    if (text.size() > 120) text.resize(120);
    warning().text = text;
    warning().flag = true;
    return;
  }
  a.CORR(ri) = f0 * out.Y;
  const int used = model == 4 ? 6 : (model == 1 ? 1 : 2);
  // Written as a negated comparison, the test also turns away a NaN; a zero Y would divide by zero
  // in the scale.
  if (!a.DERIV.allocated() || !(out.Y > 0.0f)) return;
  const float scale = in.F2 / (f0 * out.Y);
  // Coefficients sharing one code add their terms, each times its multiplier
  // (the caller clears DERIV for every reflection).
  for (int k = 0; k < used; ++k) {
    const job::Parameter_Slot& e = j.Phase_Parameters.slot(ph, n, job::phase_slot::kExt1 + k);
    // Number is a 1-based parameter number and DERIV is indexed from 0, so Number = 3 adds to
    // DERIV(2). Below 1 there is no element to add to.
    if (e.Number < 1 || static_cast<std::size_t>(e.Number) > a.DERIV.size()) continue;
    a.DERIV(static_cast<std::size_t>(e.Number - 1)) += e.Multiplier * scale * out.Dy[static_cast<std::size_t>(k)];
  }
}

void Reset_Integrated_Warning() noexcept { warning() = {}; }
// The constant exists for the side effect of its initialiser, which registers the reset so that a
// warning of one run does not carry over into the next.
[[maybe_unused]] const bool kRunResetExtinctionWarning = job::Register_Run_Reset("reflections.extinction_warning", &Reset_Integrated_Warning);

}  // namespace refine::reflections
