// Preferred orientation and the intensity corrections of a powder reflection
// that depend on refinable parameters: overall displacement, microabsorption
// and second-wavelength factor (constant wavelength), absorption and
// extinction (time of flight). One template over the scalar: float in the
// run, double for the checks by finite differences. g = sin^2(theta) for
// every caller. The average over equivalents uses the phase's reduced
// operators only: c of -hR equals c of hR, so the centric average over 2n
// operators is the average over n, and no entry past the operator list is
// ever read (explicit operator lists included).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "refine/codes/codes_areas.h"
#include "refine/data/data_corrections.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"

namespace refine::reflections {

namespace {

enum class Family { CW, TOF, Energy };

template <class T>
struct Slot_Value {
  T v = T(0);
  int number = 0;
  T m = T(1);  // the item's multiplier: it moves by m times its parameter's shift
};

template <class T>
Slot_Value<T> phase_slot(int p, int n, int s) {
  const job::Parameter_Slot& q = job::Phase_Slot(p, n, s);
  return {static_cast<T>(q.Value), q.Number, static_cast<T>(q.Multiplier)};
}
template <class T>
Slot_Value<T> global_slot(int n, int s) {
  const job::Parameter_Slot& q = job::Global_Slot(n, s);
  return {static_cast<T>(q.Value), q.Number, static_cast<T>(q.Multiplier)};
}

template <class T>
T projection(const std::array<T, 3>& h, const Form_Matrix<T>& M, const T* P) {
  return M[0][0] * h[0] * P[0] + M[1][1] * h[1] * P[1] + M[2][2] * h[2] * P[2] +
         T(0.5) * (M[0][1] * (h[0] * P[1] + h[1] * P[0]) + M[0][2] * (h[0] * P[2] + h[2] * P[0]) +
                   M[1][2] * (h[1] * P[2] + h[2] * P[1]));
}

// P.P in the metric M the reflections follow: the squared length stored with
// the direction when the control file was read no longer holds once the
// cell refines, and with it cos^2 of the angle would pass 1.
template <class T>
T squared_length(const Form_Matrix<T>& M, const T* P) {
  return projection(std::array<T, 3>{P[0], P[1], P[2]}, M, P);
}

// Q(c, r)^(-3/2) and the term of its derivative by r.
template <class T>
void md_terms(T c, T r, T& value, T& slope) {
  const T a = std::fabs(T(1) - c);
  const T Q = r * r * c + a / r;
  const T rq = T(1) / std::sqrt(Q);
  value = rq * rq * rq;
  slope = (T(2) * r * c - a / (r * r)) * value * rq * rq;
}

struct Operators {
  const tavelox::symmetry::SpaceGroup_Type* g = nullptr;
  int count = 0;
};

Operators phase_operators(int p) {
  const auto& g = codes::Phase_Areas(p).Space_Group;
  const int m = std::min(g.Num_Reduced_Ops, static_cast<int>(g.Ops.size()));
  return {&g, std::max(m, 0)};
}

// sin^2(2 pi k / steps), from a table filled when the step count changes
// (the reader admits no more than kMaxTabulatedSteps in practice; beyond it
// the value is computed).
constexpr int kMaxTabulatedSteps = 1024;
template <class T>
T azimuth_sin2(int k, int steps) {
  static thread_local int tabulated = 0;
  static thread_local std::array<double, kMaxTabulatedSteps + 1> table{};
  constexpr double kTwoPi = 6.283185307179586;
  if (steps > kMaxTabulatedSteps) {
    const double sp = std::sin(kTwoPi * k / steps);
    return static_cast<T>(sp * sp);
  }
  if (tabulated != steps) {
    for (int i = 0; i <= steps; ++i) {
      const double sp = std::sin(kTwoPi * i / steps);
      table[static_cast<std::size_t>(i)] = sp * sp;
    }
    tabulated = steps;
  }
  return static_cast<T>(table[static_cast<std::size_t>(k)]);
}

// The March-Dollase average over equivalents (one when `single`), against
// direction P (three components; its length from M), of ratio r;
// Wright's azimuthal average when steps > 0.
template <class T>
void md_average(const std::array<T, 3>& h, const Form_Matrix<T>& M, T q, const T* P, T r, const Operators& ops,
                bool single, int steps, T g, T& value, T& deriv) {
  T sum = T(0), dsum = T(0);
  const int neq = single || ops.count == 0 ? 1 : ops.count;
  const T qpp = q * squared_length(M, P);
  const T g2 = g * g, ag2 = std::fabs(T(1) - g2);
  for (int j = 0; j < neq; ++j) {
    std::array<T, 3> hj = h;
    if (!single && ops.count > 0) {
      const auto& R = ops.g->Ops[static_cast<std::size_t>(j)].Rot;
      for (int c = 0; c < 3; ++c)
        hj[static_cast<std::size_t>(c)] = h[0] * static_cast<T>(R[0][static_cast<std::size_t>(c)]) +
                                          h[1] * static_cast<T>(R[1][static_cast<std::size_t>(c)]) +
                                          h[2] * static_cast<T>(R[2][static_cast<std::size_t>(c)]);
    }
    const T hp = projection(hj, M, P);
    const T c = qpp != T(0) ? hp * hp / qpp : T(0);
    if (steps <= 0) {
      T v, s;
      md_terms(c, r, v, s);
      sum += v;
      dsum += s;
    } else {
      const T u = c * g2, w = std::fabs(T(1) - c) * ag2;
      T vs = T(0), ss = T(0);
      for (int k = 1; k <= steps; ++k) {
        T v, s;
        md_terms(u + w * azimuth_sin2<T>(k, steps), r, v, s);
        vs += v;
        ss += s;
      }
      sum += vs / static_cast<T>(steps);
      dsum += ss / static_cast<T>(steps);
    }
  }
  value = sum / static_cast<T>(neq);
  deriv = -T(1.5) * dsum / static_cast<T>(neq);
}

void stop(const char* text) { job::Stop_Warning_Message(text, 1); }

// The derivative x of the intensity by the item, into its parameter's entry
// times the item's multiplier.
template <class T>
void add(std::span<T> deriv, const Slot_Value<T>& item, T x) {
  const int number = item.number;
  if (number > 0 && static_cast<std::size_t>(number) <= deriv.size())
    deriv[static_cast<std::size_t>(number - 1)] += item.m * x;
}

// The preferred-orientation factor P of a reflection and what its
// derivatives need: the March-Dollase or modified-Rietveld terms of one
// axis, or the axes' factors and fractions of the multi-axis models.
template <class T>
struct Orientation_Terms {
  Slot_Value<T> G1, G2;
  bool evaluate = false;
  int nor = 0;
  T P = T(1), e = T(0), alpha2 = T(0), pmd = T(0), dmd = T(0);
  std::array<T, 8> ra{}, fa{}, Pa{}, Da{};
  std::array<Slot_Value<T>, 8> rnum{}, fnum{};
  int naxes = 0;
};

// P for the model Nor of the pattern; false (the run stopped) for a model
// the family has not.
template <class T>
bool orientation_factor(Family fam, int n, int p, T q, const std::array<T, 3>& h, const Form_Matrix<T>& M, T g,
                        Orientation_Terms<T>& o) {
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const int nor = pc.Nor;
  o.nor = nor;
  o.G1 = phase_slot<T>(p, n, 12), o.G2 = phase_slot<T>(p, n, 13);
  const bool multi = fam != Family::Energy && (nor == 2 || nor == 3);
  o.evaluate = std::fabs(o.G1.v) >= T(1.0e-7) || o.G1.number != 0 || std::fabs(o.G2.v) >= T(1.0e-7) ||
               o.G2.number != 0 || multi;
  if (!o.evaluate) return true;
  constexpr int kAxes = 5;
  auto fail = [](const char* text) {
    stop(text);
    return false;
  };
  if (fam == Family::TOF && nor == 3) return fail(" Illegal value of NORI for TOF");
  if (fam == Family::Energy && nor == 2) return fail(" P.Orient. Model not available");
  if (nor < 0 || nor > (fam == Family::Energy ? 1 : 3)) return fail(" Illegal value of NORI");
  const Operators ops = phase_operators(p);
  std::array<T, 4> dir{};
  for (int c = 0; c < 4; ++c) dir[static_cast<std::size_t>(c)] = static_cast<T>(pp.PO_Axes[static_cast<std::size_t>(c)]);
  if (nor == 0) {
    const T hp = projection(h, M, dir.data());
    const T qpp = q * squared_length(M, dir.data());
    const T c = qpp != T(0) ? hp * hp / qpp : T(0);
    const T small = fam == Family::Energy ? T(1.0e-7) : T(1.0e-8);
    if (std::fabs(c) < small) {
      o.alpha2 = T(2.4674013);
    } else {
      const T a = std::atan(std::sqrt(std::fabs((T(1) - c) / c)));
      o.alpha2 = a * a;
    }
    o.e = std::exp(o.G1.v * o.alpha2);
    o.P = o.G2.v + (T(1) - o.G2.v) * o.e;
  } else if (nor == 1) {
    md_average(h, M, q, dir.data(), o.G1.v, ops, fam == Family::Energy, 0, g, o.pmd, o.dmd);
    o.P = o.G2.v + (T(1) - o.G2.v) * o.pmd;
  } else {
    o.naxes = std::clamp(pp.naxes, 1, kAxes);
    const int naxes = o.naxes;
    T fsum = T(0);
    for (int a = 1; a <= naxes; ++a) {
      const Slot_Value<T> r = phase_slot<T>(p, n, 83 + 2 * a), f = phase_slot<T>(p, n, 84 + 2 * a);
      o.ra[static_cast<std::size_t>(a - 1)] = r.v;
      o.fa[static_cast<std::size_t>(a - 1)] = f.v;
      o.rnum[static_cast<std::size_t>(a - 1)] = r;
      o.fnum[static_cast<std::size_t>(a - 1)] = f;
      if (a < naxes) fsum += f.v;
    }
    o.fa[static_cast<std::size_t>(naxes - 1)] = T(1) - fsum;
    const int steps = nor == 3 ? std::max(pp.N_Int_steps, 1) : 0;
    o.P = T(0);
    for (int a = 1; a <= naxes; ++a) {
      const std::size_t ax = static_cast<std::size_t>(a - 1);
      std::array<T, 4> d{};
      for (int c = 0; c < 4; ++c) d[static_cast<std::size_t>(c)] = static_cast<T>(pp.PO_Axes[4 * ax + static_cast<std::size_t>(c)]);
      md_average(h, M, q, d.data(), o.ra[ax], ops, false, steps, g, o.Pa[ax], o.Da[ax]);
      o.P += o.fa[ax] * o.Pa[ax];
    }
  }
  return true;
}

// The time-of-flight absorption A and extinction E of row i with their
// logarithmic derivatives by the items.
template <class T>
struct Tof_Factors {
  T A = T(1), dA1 = T(0), dA2 = T(0), E = T(1), dE = T(0);
  Slot_Value<T> Ab1, Ab2, Ext;
};

template <class T>
void tof_factors(int n, int i, int p, Tof_Factors<T>& t) {
  const job::Job_Data& jd = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& jarr = jd.Arrays;
  const bool has_row = i >= 1 && i <= jd.Sizes.MaxREFLX && jarr.REFS.allocated();
  const T b = static_cast<T>(job::Global_Slot(n, job::global_slot::kLambda).Value);
  const T dh = has_row ? static_cast<T>(REFS(i, 4, n)) : T(0);
  const T lh = dh * b;
  t.Ab1 = phase_slot<T>(p, n, 41);
  t.Ab2 = phase_slot<T>(p, n, 42);
  t.Ext = phase_slot<T>(p, n, 17);
  const std::array<float, 10>& cc = data::Absorption_Coefficients();
  auto C = [&](int m) { return static_cast<T>(cc[static_cast<std::size_t>(m - 1)]); };
  T& A = t.A;
  T& dA1 = t.dA1;
  switch (pc.Iabscor) {
    case 1: {
      const T x = t.Ab1.v * lh + t.Ab2.v;
      T L;
      if (x > T(0.001)) {
        A = (T(1) - std::exp(-T(2) * x)) / (T(2) * x);
        L = (std::exp(-T(2) * x) / A - T(1)) / x;
      } else {
        A = T(1) - x * (T(1) - T(2) * x / T(3));
        L = (T(4) * x / T(3) - T(1)) / A;
      }
      dA1 = lh * L;
      t.dA2 = L;
      break;
    }
    case 3:
      A = std::exp(-t.Ab1.v * lh);
      dA1 = -lh;
      break;
    case 2:
    case 4: {
      const T y = t.Ab1.v * lh;
      // The two-term form holds as far as the constant-wavelength cylinder's
      // (muR 0.95): beyond, it rises again above 1 (1.69 at 4.1), and the
      // wide-range form of model 4 takes over.
      if (pc.Iabscor == 2 && y <= static_cast<T>(kTwoTermLimit)) {
        A = std::exp(-(C(1) + C(2) * y) * y);
        dA1 = -lh * (C(1) + T(2) * C(2) * y);
      } else if (y < T(3)) {
        A = std::exp(-y * (C(3) + C(4) * y + C(5) * y * y + C(6) * y * y * y));
        dA1 = -lh * (C(3) + T(2) * C(4) * y + T(3) * C(5) * y * y + T(4) * C(6) * y * y * y);
      } else {
        const T u = T(1) + C(8) * (y - T(3));
        A = C(10) + (C(7) - C(10)) / std::pow(u, C(9));
        dA1 = -lh * C(8) * C(9) * (C(7) - C(10)) / (std::pow(u, C(9) + T(1)) * A);
      }
      break;
    }
    default: break;
  }
  if (!(t.Ext.v > T(0))) return;
  const T V = static_cast<T>(codes::Phase_Areas(p).Cell.Cell_Volume);
  const T ff = has_row ? static_cast<T>(jarr.FF(Row_Index(i, n))) : T(0);
  const T r = V != T(0) ? lh / V : T(0);
  const T x = t.Ext.v * ff * r * r;
  const T EB = T(1) / std::sqrt(T(1) + x);
  const T dEB = -T(0.5) * EB * EB * EB;
  T EL, dEL;
  if (x < T(1)) {
    // The Laue-case series of exp(-x) (I0(x) + I1(x)) up to x^4: without its
    // x^4 term it falls 4 % short at x = 1 and jumps by 3 % onto the
    // asymptotic form there.
    EL = T(1) - x / T(2) + x * x / T(4) - T(5) * x * x * x / T(48) + T(7) * x * x * x * x / T(192);
    dEL = -T(0.5) + x / T(2) - T(5) * x * x / T(16) + T(7) * x * x * x / T(48);
  } else {
    const T z = T(1) / x;
    const T S = T(1) - z / T(8) - T(3) * z * z / T(128) - T(15) * z * z * z / T(1024);
    const T k2p = std::sqrt(T(2) / T(3.141592653589793));
    EL = k2p * std::sqrt(z) * S;
    // d/dx of sqrt(2/(pi x)) S(1/x) = -z^2 d/dz.
    dEL = -z * z * (S / (T(2) * std::sqrt(z)) - std::sqrt(z) * (T(1) / T(8) + T(3) * z / T(64) + T(45) * z * z / T(1024))) * k2p;
  }
  const T sb = b * b / T(4);
  t.E = EL + (EB - EL) * sb;
  t.dE = (x / t.Ext.v) * (sb * dEB + (T(1) - sb) * dEL) / t.E;
}

// The derivatives by the orientation items.
template <class T>
void orientation_derivatives(std::span<T> dv, const Orientation_Terms<T>& o, T I) {
  const T P = o.P;
  if (P == T(0)) return;
  if (o.nor == 0) {
    add(dv, o.G1, o.alpha2 * (T(1) - o.G2.v) * o.e * I / P);
    add(dv, o.G2, (o.evaluate ? T(1) - o.e : T(0)) * I / P);
  } else if (o.nor == 1) {
    add(dv, o.G1, (T(1) - o.G2.v) * o.dmd * I / P);
    add(dv, o.G2, (o.evaluate ? T(1) - o.pmd : T(0)) * I / P);
  } else if (o.naxes > 0) {
    const T last = o.Pa[static_cast<std::size_t>(o.naxes - 1)];
    for (int a = 1; a <= o.naxes; ++a) {
      const std::size_t ax = static_cast<std::size_t>(a - 1);
      add(dv, o.rnum[ax], o.fa[ax] * o.Da[ax] * I / P);
      if (a < o.naxes) add(dv, o.fnum[ax], (o.Pa[ax] - last) * I / P);
    }
  }
}

// The three routines in one. k: the wavelength component (CW).
template <class T>
void correction(Family fam, int n, int k, int i, int p, T q, T s2, const std::array<T, 3>& h, const Form_Matrix<T>& M,
                T g, T& intensity, bool want, std::span<T> deriv) {
  job::Job_Data& jd = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const int nor = pc.Nor;
  const Slot_Value<T> Bov = phase_slot<T>(p, n, 2);
  Orientation_Terms<T> o;
  if (!orientation_factor(fam, n, p, q, h, M, g, o)) return;
  const T P = o.P;
  const T B = std::exp(-T(2) * Bov.v * s2);
  T corr = T(1);
  // Microabsorption (CW).
  T SR = T(1), t = T(0);
  bool micro = false;
  const Slot_Value<T> P0 = global_slot<T>(n, 10), Cp = global_slot<T>(n, 11), Tau = global_slot<T>(n, 12);
  T W = T(1);
  Tof_Factors<T> tof;
  if (fam == Family::CW) {
    micro = (pc.MORE == 1 || pc.MORE == 3) && (pc.Ilo == 0 || pc.Ilo == 3 || pc.Ilo == -1 || pc.Ilo == -2) &&
            (pc.Job == 0 || pc.Job == 2);
    if (micro) {
      t = Tau.v / std::sqrt(g);
      SR = T(1) - P0.v - Cp.v * t * (T(1) - t);
    }
    if (k == 2) W = static_cast<T>(pc.Ratio[1]);
    corr = B * P * SR * W;
  } else if (fam == Family::TOF) {
    tof_factors(n, i, p, tof);
    corr = tof.A * P * B * tof.E;
  } else {
    corr = B * P;
  }
  if (i >= 1 && i <= jd.Sizes.MaxREFLX && jd.Arrays.CORR.allocated()) jd.Arrays.CORR(Row_Index(i, n)) = static_cast<float>(corr);
  intensity *= corr;
  const int npar = std::min(jd.Control.Refined_Parameter_Count, static_cast<int>(deriv.size()));
  if (npar <= 0 || !want) return;
  const bool legal = fam == Family::Energy ? (nor == 0 || nor == 1) : (nor >= 0 && nor <= 3);
  if (!legal) return stop(" P.Orient. Model not available");
  for (int m = 0; m < npar; ++m) deriv[static_cast<std::size_t>(m)] *= corr;
  const T I = intensity;
  std::span<T> dv = deriv.first(static_cast<std::size_t>(npar));
  if (fam == Family::CW && k == 2 && pc.Ratio[1] != 0.0f) add(dv, global_slot<T>(n, 13), I / W);
  add(dv, Bov, -T(2) * s2 * I);
  orientation_derivatives(dv, o, I);
  if (fam == Family::CW && micro && SR != T(0)) {
    add(dv, P0, -I / SR);
    add(dv, Cp, -t * (T(1) - t) * I / SR);
    add(dv, Tau, -Cp.v * (T(1) - T(2) * t) * I / (std::sqrt(g) * SR));
  }
  if (fam == Family::TOF) {
    add(dv, tof.Ab1, tof.dA1 * I);
    add(dv, tof.Ab2, tof.dA2 * I);
    add(dv, tof.Ext, tof.dE * I);
  }
}

std::span<float> job_deriv() {
  auto& d = job::Job().Arrays.DERIV;
  return d.allocated() ? d.span() : std::span<float>();
}

}  // namespace

Form_Matrix<float> Phase_Form_Matrix(int p) noexcept {
  const auto& G = codes::Phase_Areas(p).Cell.GR;
  return {{{G[0][0], 2.0f * G[0][1], 2.0f * G[0][2]}, {0.0f, G[1][1], 2.0f * G[1][2]}, {0.0f, 0.0f, G[2][2]}}};
}

void Pref_Orientation_CW(int n, int k, int i, int p, float q, float s2, const std::array<float, 3>& h,
                         const Form_Matrix<float>& M, float g, float& intensity, bool want) {
  correction<float>(Family::CW, n, k, i, p, q, s2, h, M, g, intensity, want, job_deriv());
}
void Pref_Orientation_TOF(int n, int i, int p, float q, float s2, const std::array<float, 3>& h,
                          const Form_Matrix<float>& M, float& intensity, bool want) {
  correction<float>(Family::TOF, n, 1, i, p, q, s2, h, M, 1.0f, intensity, want, job_deriv());
}
void Pref_Orientation_Energy(int n, int i, int p, float q, float s2, const std::array<float, 3>& h,
                             const Form_Matrix<float>& M, float& intensity, bool want) {
  correction<float>(Family::Energy, n, 1, i, p, q, s2, h, M, 1.0f, intensity, want, job_deriv());
}
void Pref_Orientation_CW_dp(int n, int k, int i, int p, double q, double s2, const std::array<double, 3>& h,
                            const Form_Matrix<double>& M, double g, double& intensity, bool want,
                            std::span<double> deriv) {
  correction<double>(Family::CW, n, k, i, p, q, s2, h, M, g, intensity, want, deriv);
}
void Pref_Orientation_TOF_dp(int n, int i, int p, double q, double s2, const std::array<double, 3>& h,
                             const Form_Matrix<double>& M, double& intensity, bool want, std::span<double> deriv) {
  correction<double>(Family::TOF, n, 1, i, p, q, s2, h, M, 1.0, intensity, want, deriv);
}
void Pref_Orientation_Energy_dp(int n, int i, int p, double q, double s2, const std::array<double, 3>& h,
                                const Form_Matrix<double>& M, double& intensity, bool want,
                                std::span<double> deriv) {
  correction<double>(Family::Energy, n, 1, i, p, q, s2, h, M, 1.0, intensity, want, deriv);
}

}  // namespace refine::reflections
