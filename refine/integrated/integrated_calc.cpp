// The calculated integrated intensities of a cycle with their normal-
// equation contributions (plain scales or magnetic-domain populations), the
// simulated flipping ratios, the scale slot of a code and the one weight of
// an observation. The normal matrix is gathered in double: the weighted group
// vectors of up to kBlockRows observations form one rank-k update of the
// upper triangle (Normal_Accumulator), added into RJAC (row <= column) once
// per call.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/integrated/integrated_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"

namespace refine::integrated {

namespace {

using detail::ix;

struct Work {
  std::vector<double> G;  // the group accumulator
  Normal_Accumulator Normal;
};

Work& work() {
  static Work w;
  return w;
}

void prepare_work(int np) {
  Work& w = work();
  w.G.assign(static_cast<std::size_t>(np), 0.0);
  w.Normal.Begin(np);
}

void add_observation(double weight, double delta) {
  Work& w = work();
  w.Normal.Add(w.G, weight, delta);
}

void flush_normal_equations() {
  Work& w = work();
  job::Dynamic_Arrays& a = job::Job().Arrays;
  if (w.Normal.Size() == 0 || !a.VX.allocated() || !a.RJAC.allocated()) return;
  w.Normal.Finish(a.RJAC.span(), a.RJAC.extent(0), a.VX.span());
}

enum class Mode { Plain, Domains, Simulate };

bool qualifies(int k, int p) noexcept {
  return std::abs(job::Phase_Pattern(k, p).Irf) == 4 || job::Job().Control.Cry == 4;
}

int total_rows(int p) noexcept {
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  long long t = 0;
  for (int k = 1; k <= nph; ++k) t += std::max(0, reflections::Nrefl_Int(k, p));
  return static_cast<int>(std::min<long long>(t, job::Job().Sizes.MaxREFLX));
}

struct Phase_Range {
  int First = 0, Last = 0;  // rows, Last >= First when any
};
Phase_Range phase_range(int k, int p) noexcept {
  const int maxr = job::Job().Sizes.MaxREFLX;
  const int off = reflections::Integrated_Block_Offset(k, p);
  const int n = std::max(0, reflections::Nrefl_Int(k, p));
  return {off + 1, std::min(off + n, maxr)};
}

bool contamination_active(int k, int p) noexcept {
  const job::Parameter_Slot& f = job::Phase_Slot(k, p, kHalfLambdaSlot);
  return f.Number != 0 || f.Value > kHalfLambdaThreshold;
}

int atom_offset(int k) noexcept {
  int o = 0;
  for (int q = 1; q < k; ++q) o += std::max(0, job::Phase(q).Nat);
  return std::min(o, job::kMaxAtoms);
}

std::array<float, 3> real_indices(int k, int nk, const std::array<int, 3>& h) noexcept {
  std::array<float, 3> x{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  if (nk >= 1 && nk <= codes::kMaxVectors) {
    const codes::Propagation_Vector& v = codes::Phase_Areas(k).Vectors[static_cast<std::size_t>(nk)];
    for (std::size_t i = 0; i < 3; ++i) x[i] += v.K[i].Value;
  }
  return x;
}

float stl2(const std::array<double, 6>& m, const std::array<float, 3>& h) noexcept {
  const double a = h[0], b = h[1], c = h[2];
  return static_cast<float>(0.25 * (m[0] * a * a + m[1] * b * b + m[2] * c * c + m[3] * b * c + m[4] * a * c +
                                    m[5] * a * b));
}

// The extinction factor y of a reflection depends on its F^2 as well: the
// derivative of F^2 y by a structural parameter is dF^2/dp (y + F^2 dy/dF^2).
// Returns 1 + (F^2 / y) dy/dF^2 (by a central difference of the model in
// double precision), 1 where the correction takes no model.
double extinction_chain_factor(int p, int r, int k, const std::array<float, 3>& h, float s2, float lambda) {
  const job::Phase_Control& pc = job::Phase(k);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  const float f2 = job::Job().Arrays.FF(reflections::Row_Index(r, p));
  if (pc.Ext_Model < 1 || pc.Ext_Model > 4 || std::abs(pp.iPow) > 1 || !(f2 > 0.0f)) return 1.0;
  if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) <= 1.0e-5f) return 1.0;
  reflections::Extinction_Input<double> in;
  in.Model = pc.Ext_Model;
  in.Jtyp = pp.Jtyp;
  for (int e = 0; e < 6; ++e)
    in.Ext[static_cast<std::size_t>(e)] = job::Phase_Slot(k, p, job::phase_slot::kExt1 + e).Value;
  for (std::size_t i = 0; i < 3; ++i) in.H[i] = h[i];
  in.Stl2 = s2;
  in.Lambda = lambda;
  in.R1 = reflections::REFS(r, 1, p);
  in.A = reflections::REFS(r, 2, p);
  in.B = reflections::REFS(r, 3, p);
  in.F2 = f2;
  const auto y0 = reflections::Extinction_Factor(in);
  if (y0.Outside || !(y0.Y > 0.0)) return 1.0;
  const double e = 1.0e-4 * f2;
  in.F2 = f2 + e;
  const double yp = reflections::Extinction_Factor(in).Y;
  in.F2 = f2 - e;
  const double ym = reflections::Extinction_Factor(in).Y;
  const double c = 1.0 + f2 * (yp - ym) / (2.0 * e) / y0.Y;
  return std::isfinite(c) ? c : 1.0;
}

// DERIV entries 1..npar times c, the extinction parameters' own entries left as set.
void apply_chain_factor(int p, int k, float* D, int npar, double c) {
  if (c == 1.0) return;
  std::array<int, 6> ext{};
  for (int e = 0; e < 6; ++e)
    ext[static_cast<std::size_t>(e)] = job::Phase_Slot(k, p, job::phase_slot::kExt1 + e).Number;
  const float cf = static_cast<float>(c);
  for (int i = 0; i < npar; ++i) {
    bool own = false;
    for (int n : ext) own |= n == i + 1;
    if (!own) D[i] *= cf;
  }
}

bool check_rows(int p) {
  const job::Job_Data& j = job::Job();
  const int need = Companion_Rows_Needed(p);
  if (need < j.Sizes.MaxREFLX) return true;
  job::Stop_Warning_Message(" => Not enough reflection rows for the half-wavelength companions of pattern:" +
                                tavelox::textio::fmt_i(p, 3) + "  rows needed:" + tavelox::textio::fmt_i(need + 1, 8) +
                                "  MaxREFLX:" + tavelox::textio::fmt_i(j.Sizes.MaxREFLX, 8),
                            1);
  return false;
}

// Scale factor of a code and the population rules of the domain form.
struct Scale_Of_Reflection {
  double P = 0.0;
  int Code = 0;  // the code whose scale (or domain) the reflection takes
};

// One phase's pass over its rows: the phase's constants, the scale rules of
// its codes and the group of rows being summed.
class Phase_Pass {
 public:
  Phase_Pass(int pattern, int phase, int parameters, int cycle_number, Mode pass_mode, int rows_before,
             int& companion_count)
      : j(job::Job()),
        a(j.Arrays),
        p(pattern),
        k(phase),
        npar(parameters),
        cycle(cycle_number),
        mode(pass_mode),
        normal(pass_mode != Mode::Simulate),
        maxr(j.Sizes.MaxREFLX),
        T(rows_before),
        companions(companion_count),
        G(work().G),
        D(a.DERIV.data()),
        pc(job::Phase(phase)),
        pp(job::Phase_Pattern(phase, pattern)),
        range(phase_range(phase, pattern)),
        off(atom_offset(phase)),
        nat(std::clamp(pc.Nat, 0, job::kMaxAtoms - off)),
        active(contamination_active(phase, pattern)),
        frac(j.Phase_Parameters.slot(phase, pattern, kHalfLambdaSlot)),
        flipping(std::abs(pc.Jbt) == 10 && pp.Itypdata == 2),
        grouping(std::abs(pp.iPow) > 0),
        ndom(std::clamp(pc.N_Domains, 0, 24)),
        scale1(j.Phase_Parameters.slot(phase, pattern, job::phase_slot::kScale1)) {
    for (int s = 0; s < 6; ++s)
      metric[static_cast<std::size_t>(s)] = j.Phase_Parameters.slot(k, p, job::phase_slot::kCellA + s).Value;
    // Populations of the domain form: 1 .. N-1 from the scale slots of codes
    // 2 .. N, the last the complement, never refined.
    if (pass_mode == Mode::Domains && ndom >= 1) {
      double sum = 0.0;
      for (int m = 1; m < ndom; ++m) {
        const job::Parameter_Slot& s = j.Phase_Parameters.slot(k, p, Scale_Code_Table[static_cast<std::size_t>(m + 1)]);
        pop[static_cast<std::size_t>(m)] = s.Value;
        pop_number[static_cast<std::size_t>(m)] = s.Number;
        pop_multiplier[static_cast<std::size_t>(m)] = s.Multiplier;
        sum += s.Value;
      }
      pop[static_cast<std::size_t>(ndom)] = 1.0 - sum;
    }
  }

  // The rows from the last; the simulation's observed and calculated sums.
  void Run() {
    if (normal) std::fill(G.begin(), G.end(), 0.0);
    for (int r = range.Last; r >= range.First; --r) row(r);
  }
  double observed_sum = 0.0, calculated_sum = 0.0;

 private:
  bool in_range(int n) const { return n >= 1 && n <= npar; }
  double scale_of(int c) const;
  void set_scale_derivative(int c, float f2);
  void row(int r);
  double companion_row(int r, const reflections::Decoded_Reflection& dec, const std::array<float, 3>& h, int nk,
                       int icod, int iww, int code, double P);
  void close_group(int r, int icod);

  job::Job_Data& j;
  job::Dynamic_Arrays& a;
  const int p, k, npar, cycle;
  const Mode mode;
  const bool normal;
  const int maxr, T;
  int& companions;
  std::vector<double>& G;
  float* D;
  const job::Phase_Control& pc;
  const job::Phase_Pattern_Control& pp;
  const Phase_Range range;
  const int off, nat;
  std::array<double, 6> metric{};
  const bool active;
  const job::Parameter_Slot& frac;
  const bool flipping, grouping;
  const int ndom;
  std::array<double, 25> pop{};
  std::array<int, 25> pop_number{};
  std::array<double, 25> pop_multiplier{};
  const job::Parameter_Slot& scale1;
  double group = 0.0;
};

// The scale of code c (a domain's population times the first scale in the
// domain form).
double Phase_Pass::scale_of(int c) const {
  if (mode != Mode::Domains) return j.Phase_Parameters.slot(k, p, Scale_Slot(c)).Value;
  const int m = std::abs(c);
  if (m < 1 || m > ndom) return 0.0;
  return scale1.Value * pop[static_cast<std::size_t>(m)];
}

// The scale derivative of code c, after DERIV was multiplied by P; each
// entry times its item's multiplier.
void Phase_Pass::set_scale_derivative(int c, float f2) {
  if (!normal) return;
  if (mode != Mode::Domains) {
    const job::Parameter_Slot& s = j.Phase_Parameters.slot(k, p, Scale_Slot(c));
    if (in_range(s.Number)) D[ix(s.Number)] += s.Multiplier * f2;
    return;
  }
  const int m = std::abs(c);
  if (m < 1 || m > ndom) return;
  if (in_range(scale1.Number))
    D[ix(scale1.Number)] += static_cast<float>(scale1.Multiplier * pop[static_cast<std::size_t>(m)] * f2);
  if (m < ndom) {
    const int n = pop_number[static_cast<std::size_t>(m)];
    if (in_range(n)) D[ix(n)] += static_cast<float>(pop_multiplier[static_cast<std::size_t>(m)] * scale1.Value * f2);
  } else {
    for (int q = 1; q < ndom; ++q) {
      const int n = pop_number[static_cast<std::size_t>(q)];
      if (in_range(n)) D[ix(n)] -= static_cast<float>(pop_multiplier[static_cast<std::size_t>(q)] * scale1.Value * f2);
    }
  }
}

// One row: F^2 with its corrections and derivatives into the group (a row
// of code 0 only scales a companion), its half-wavelength companion, and
// the group closed at an observation.
void Phase_Pass::row(int r) {
  const std::size_t ri = reflections::Row_Index(r, p);
  const reflections::Decoded_Reflection dec = reflections::Decode_Reflection_Code(a.IREFS(ri));
  const int nk = a.IHKL.allocated() ? a.IHKL(ri) : 0;
  const std::array<float, 3> h = real_indices(k, nk, dec.H);
  const float s2 = stl2(metric, h);
  std::fill(D, D + npar, 0.0f);
  const int icod = a.ICOD(ri);
  const int iww = detail::IWW_Of(r, p);
  double P = 0.0;
  int code = icod;
  bool companion = false;
  if (icod == 0) {
    a.FF(ri) = 0.0f;
    a.CORR(ri) = 1.0f;
    if (active) {
      // The scale that scales the companion: |IWW|, also for its derivative.
      code = std::abs(iww);
      P = scale_of(code);
      companion = iww != 0;
    }
  } else {
    float f2 = 0.0f;
    Structure_Factor_Dispatch(p, r, k, pc.Nsym, nat, off, pc.Cen, dec.H, h, s2, f2, cycle);
    a.FF(ri) = f2;
    if (flipping) {
      a.CORR(ri) = 1.0f;
      P = 1.0;
      if (mode == Mode::Simulate && j.Control.Cry == 4) a.FOBS(ri) = f2;
    } else {
      P = scale_of(icod);
      const float lambda = pp.Jtyp == -1 ? reflections::REFS(r, 5, p) : pp.Lambda;
      reflections::Extinction_Correction(p, r, k, h, s2, lambda);
      if (normal) {
        apply_chain_factor(p, k, D, npar, extinction_chain_factor(p, r, k, h, s2, lambda));
        const float pf = static_cast<float>(P);
        for (int i = 0; i < npar; ++i) D[i] *= pf;
        set_scale_derivative(icod, f2);
      }
    }
    if (normal) {
      const double c = a.CORR(ri);
      for (int i = 0; i < npar; ++i) G[static_cast<std::size_t>(i)] += static_cast<double>(D[i]) * c;
    }
    companion = active && iww != 0;
  }
  const double contamination = companion ? companion_row(r, dec, h, nk, icod, iww, code, P) : 0.0;
  group += P * (contamination + static_cast<double>(a.FF(ri)) * a.CORR(ri));
  close_group(r, icod);
}

// The half-wavelength companion of row r at the doubled indices: its row,
// F^2, extinction and derivatives; its contribution phi F^2 CORR.
double Phase_Pass::companion_row(int r, const reflections::Decoded_Reflection& dec, const std::array<float, 3>& h,
                                 int nk, int icod, int iww, int code, double P) {
  ++companions;
  const int c = maxr - T - companions;
  const std::size_t ci = reflections::Row_Index(c, p);
  const std::array<int, 3> h2i{2 * dec.H[0], 2 * dec.H[1], 2 * dec.H[2]};
  const std::array<float, 3> h2{2.0f * h[0], 2.0f * h[1], 2.0f * h[2]};
  const float s2c = stl2(metric, h2);
  // The companion row carries the reflection's items at the doubled
  // indices, so that the routines reading them by row see its own.
  a.IREFS(ci) = reflections::Reflection_Code(k, 1, std::clamp(h2i[0], -128, 127), std::clamp(h2i[1], -128, 127),
                                             std::clamp(h2i[2], -128, 127));
  if (a.IHKL.allocated()) a.IHKL(ci) = nk;
  a.ICOD(ci) = icod;
  if (int* slot_iww = detail::IWW_At(c, p)) *slot_iww = iww;
  for (int item = 1; item <= 6; ++item) reflections::REFS(c, item, p) = reflections::REFS(r, item, p);
  reflections::REFS(c, 4, p) = 2.0f * reflections::REFS(r, 4, p);
  if (pp.Jtyp == -1) reflections::REFS(c, 5, p) = 0.5f * reflections::REFS(r, 5, p);
  std::fill(D, D + npar, 0.0f);
  float f2c = 0.0f;
  Structure_Factor_Dispatch(p, c, k, pc.Nsym, nat, off, pc.Cen, h2i, h2, s2c, f2c, cycle);
  a.FF(ci) = f2c;
  const float lambda = pp.Jtyp == -1 ? reflections::REFS(r, 5, p) : pp.Lambda;
  reflections::Extinction_Correction(p, c, k, h2, s2c, 0.5f * lambda);
  if (mode == Mode::Simulate) return 0.0;
  apply_chain_factor(p, k, D, npar, extinction_chain_factor(p, c, k, h2, s2c, 0.5f * lambda));
  const float pf = static_cast<float>(P);
  for (int i = 0; i < npar; ++i) D[i] *= pf;
  set_scale_derivative(code, f2c);
  const double cc = a.CORR(ci);
  const double phi = frac.Value;
  for (int i = 0; i < npar; ++i) G[static_cast<std::size_t>(i)] += static_cast<double>(D[i]) * cc * phi;
  if (in_range(frac.Number)) G[ix(frac.Number)] += static_cast<double>(frac.Multiplier) * f2c * P * cc;
  return phi * f2c * cc;
}

// An observation closes the group (into the normal equations, or the
// simulation's sums); a row of a group of grouped data goes on.
void Phase_Pass::close_group(int r, int icod) {
  const std::size_t ri = reflections::Row_Index(r, p);
  const double io = a.FOBS(ri);
  const double sigma = a.SIGM.allocated() ? a.SIGM(ri) : 0.0;
  // A closing row of code 0 is no observation (as the agreement factors
  // count it), so that the chi-square listed is the one minimised.
  if (io >= static_cast<double>(pp.Rmub) * sigma && icod != 0) {
    if (mode == Mode::Simulate) {
      observed_sum += io;
      calculated_sum += group;
    } else {
      const double x = reflections::REFS(r, 4, p);
      const Intensity_Weight wt = Integrated_Intensity_Weight(p, k, io, group, sigma, x);
      add_observation(wt.Weight, io - group);
      std::fill(G.begin(), G.end(), 0.0);
    }
    group = 0.0;
  } else if (io >= 0.0 || !grouping) {
    group = 0.0;
    if (normal) std::fill(G.begin(), G.end(), 0.0);
  }
  // else: a negative FOBS of grouped data; the group goes on with the next row.
}

void run(int p, int npar_in, int cycle, Mode mode, std::array<float, job::kMaxPhases>* ratios) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  if (p < 1 || p > std::min(j.Sizes.NPATT, job::kMaxPatterns)) return;
  if (!a.IREFS.allocated() || !a.FF.allocated() || !a.CORR.allocated() || !a.FOBS.allocated() ||
      !a.DERIV.allocated())
    return;
  if (!Check_Integrated_Phase_Kinds(p) || !check_rows(p)) return;
  const int npar = std::clamp(npar_in, 0, static_cast<int>(a.DERIV.size()));
  const bool normal = mode != Mode::Simulate;
  prepare_work(normal ? npar : 0);
  float* D = a.DERIV.data();
  const int T = total_rows(p);
  const bool extinction_warned_before = reflections::Extinction_Warning_Flag();
  int companions = 0;
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int k = 1; k <= nph; ++k) {
    if (!qualifies(k, p)) continue;
    Phase_Pass pass(p, k, npar, cycle, mode, T, companions);
    pass.Run();
    if (mode == Mode::Simulate && ratios != nullptr)
      (*ratios)[ix(k)] =
          pass.calculated_sum > 0.0 ? static_cast<float>(pass.observed_sum / pass.calculated_sum) : 0.0f;
  }
  if (normal) flush_normal_equations();
  std::fill(D, D + npar, 0.0f);
  // The extinction routine's warning of this pass is followed by one blank line.
  if (reflections::Extinction_Warning_Flag() && !extinction_warned_before) job::Write_Screen_Line(" ");
}

}  // namespace

void Normal_Accumulator::Begin(int npar) {
  n_ = std::max(npar, 0);
  held_ = 0;
  const std::size_t n = static_cast<std::size_t>(n_);
  rows_.assign(n * kBlockRows, 0.0);
  matrix_.assign(n * n, 0.0);
  vector_.assign(n, 0.0);
}

void Normal_Accumulator::Add(std::span<const double> g, double weight, double delta) noexcept {
  if (n_ == 0 || g.size() < static_cast<std::size_t>(n_)) return;
  if (!(weight > 0.0) || !std::isfinite(weight) || !std::isfinite(delta)) return;
  const double root = std::sqrt(weight);
  const std::size_t n = static_cast<std::size_t>(n_);
  double* u = &rows_[static_cast<std::size_t>(held_) * n];
  const double wd = weight * delta;
  for (std::size_t m = 0; m < n; ++m) {
    vector_[m] += wd * g[m];
    u[m] = root * g[m];
  }
  if (++held_ == kBlockRows) Flush_Block();
}

void Normal_Accumulator::Flush_Block() noexcept {
  const std::size_t n = static_cast<std::size_t>(n_);
  const int rows = held_;
  if (rows == 0 || n == 0) return;
  const double* U = rows_.data();
  for (std::size_t i = 0; i < n; ++i) {
    double* __restrict out = &matrix_[i * n];
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
      const double* u0 = U + static_cast<std::size_t>(r) * n;
      const double* u1 = u0 + n;
      const double* u2 = u1 + n;
      const double* u3 = u2 + n;
      const double a0 = u0[i], a1 = u1[i], a2 = u2[i], a3 = u3[i];
      if (a0 == 0.0 && a1 == 0.0 && a2 == 0.0 && a3 == 0.0) continue;
      for (std::size_t j = i; j < n; ++j) out[j] += a0 * u0[j] + a1 * u1[j] + a2 * u2[j] + a3 * u3[j];
    }
    for (; r < rows; ++r) {
      const double* u0 = U + static_cast<std::size_t>(r) * n;
      const double a0 = u0[i];
      if (a0 == 0.0) continue;
      for (std::size_t j = i; j < n; ++j) out[j] += a0 * u0[j];
    }
  }
  held_ = 0;
}

void Normal_Accumulator::Finish(std::span<float> rjac, std::size_t ld, std::span<float> vx) noexcept {
  Flush_Block();
  const std::size_t n = static_cast<std::size_t>(n_);
  if (n == 0 || ld < n || rjac.size() < ld * (n - 1) + n || vx.size() < n) return;
  for (std::size_t i = 0; i < n; ++i) {
    vx[i] += static_cast<float>(vector_[i]);
    const double* row = &matrix_[i * n];
    for (std::size_t j = i; j < n; ++j)
      if (row[j] != 0.0) rjac[i + ld * j] += static_cast<float>(row[j]);
  }
}

double Normal_Accumulator::Matrix(int i, int j) const noexcept {
  if (i < 1 || j < 1 || i > n_ || j > n_) return 0.0;
  if (i > j) std::swap(i, j);
  return matrix_[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j - 1)];
}

int Scale_Slot(int code) noexcept {
  const int c = std::abs(code);
  return c <= 24 ? Scale_Code_Table[static_cast<std::size_t>(c)] : 1;
}

Intensity_Weight Integrated_Intensity_Weight(int p, int k, double io, double ic, double sigma, double stl,
                                             Weight_Use use) noexcept {
  job::Job_Data& j = job::Job();
  const job::Pattern_Control& pat = job::Pattern(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  Intensity_Weight w;
  const double s2 = sigma * sigma;
  double v = s2;
  double q = 1.0;
  switch (pat.Iwg) {
    case 1: v = pp.Mean_Variance_Int; break;
    case 2: {
      const double g = (2.0 * ic + io) / 3.0;
      v = s2 + (use == Weight_Use::Agreement ? 0.04 : 0.01) * g * g;
      break;
    }
    case 3: {
      const auto vals = j.Arrays.WGHT.allocated() && j.Arrays.WGHT.size() >= static_cast<std::size_t>(p)
                            ? j.Arrays.WGHT(ix(p)).Values
                            : job::Weight_Record{}.Values;
      const double A = vals[0], B = vals[1], C = vals[2], Dd = vals[3], E = vals[4], F = vals[5];
      const double pw = F * io + (1.0 - F) * ic;
      v = s2 + Dd + E * stl + (A * pw) * (A * pw) + B * pw;
      if (C < -1.0e-4)
        q = 1.0 - std::exp(C * stl * stl);
      else if (C > 1.0e-4)
        q = std::exp(C * stl * stl);
      break;
    }
    default: break;
  }
  if (pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.1f) v *= pp.Chi2_Intens;
  if (std::isnan(v) || v < kVarianceFloor) v = kVarianceFloor;
  w.Variance = v;
  w.Factor = q;
  w.Weight = q * pp.Rmua * pat.W_PAT / v;
  return w;
}

bool Check_Integrated_Phase_Kinds(int p) {
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int k = 1; k <= nph; ++k) {
    if (!qualifies(k, p) || Dispatch_Supports(job::Phase(k).Jbt)) continue;
    job::Stop_Warning_Message(" => Integrated intensities are not calculated for phases of Jbt =" +
                                  tavelox::textio::fmt_i(job::Phase(k).Jbt, 4) + ": phase" + tavelox::textio::fmt_i(k, 3) +
                                  " of pattern" + tavelox::textio::fmt_i(p, 3),
                              1);
    return false;
  }
  return true;
}

int Companion_Rows_Needed(int p) noexcept {
  const job::Job_Data& j = job::Job();
  const job::Dynamic_Arrays& a = j.Arrays;
  long long n = total_rows(p);
  if (!a.ICOD.allocated()) return static_cast<int>(n);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int k = 1; k <= nph; ++k) {
    if (!qualifies(k, p) || !contamination_active(k, p)) continue;
    const Phase_Range range = phase_range(k, p);
    for (int r = range.First; r <= range.Last; ++r)
      if (detail::IWW_Of(r, p) != 0) ++n;
  }
  return static_cast<int>(std::min<long long>(n, 1LL << 30));
}

void Integrated_Intensities_Calc(int pattern, int npar, int cycle) { run(pattern, npar, cycle, Mode::Plain, nullptr); }
void Integrated_Intensities_Calc_Domains(int pattern, int npar, int cycle) {
  run(pattern, npar, cycle, Mode::Domains, nullptr);
}
void Simulate_Flipping_Ratios(int pattern, std::array<float, job::kMaxPhases>& ratios, int cycle) {
  run(pattern, 0, cycle, Mode::Simulate, &ratios);
}

bool Flipping_Ratio_Data(int pattern) noexcept {
  if (pattern < 1 || pattern > job::kMaxPatterns) return false;
  // A simulation job reads no .int file: its control file gives the kind
  // of phase 1's data (itypd of the single-crystal line).
  return job::Phase(1).itypd == 2 || job::Phase_Pattern(1, pattern).Itypdata == 2;
}

void Reset_Integrated() noexcept {
  detail::Scratch() = Domain_Scratch{};
  work() = Work{};
  Reset_Integrated_Lists();
}
[[maybe_unused]] const bool kRunResetIntegrated = job::Register_Run_Reset("integrated.calc", &Reset_Integrated);

}  // namespace refine::integrated
