// Magnetic structure factors of moment descriptions (components or modulus
// and polar angles), their annealing twin and the helical description: the
// moments are converted once per phase and cycle into real and imaginary
// parts R, I along the unit cell axes (with the cell of the pattern being
// computed), then one pass over the operators of each atom keeps T cos phi
// and T sin phi and forms the 3x3 sums C, S and, for the position
// derivatives, their index-weighted sums, all reused by every derivative.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"

namespace refine::scattering {
namespace {

using detail::M3;
using detail::Magnetic_Call;
using detail::V3;

enum class Form_Kind { Components, Polar, Helix };

// The work form of one atom: R, I and the derivative vectors (dR, dI) of
// columns 6..11 in components along the unit cell axes.
struct Moment_Form {
  V3 R{}, I{};
  std::array<V3, 6> dR{}, dI{};
};

struct Phase_Form {
  bool valid = false;
  int pattern = 0, nat = -1, offset = -1;
  Form_Kind kind = Form_Kind::Components;
  std::vector<Moment_Form> atoms;
};

// Per-atom sums of one call.
struct Atom_Sums {
  bool counted = false;
  float p = 0, p_occ = 0;
  std::array<float, 9> C{}, S{};  // C times Cen; S the plain sine sum
  // By position k: S'_k R, C'_k I, C'_k R, S'_k I (C' = 0 when centric).
  std::array<V3, 3> dSR{}, dCI{}, dCR{}, dSI{};
  V3 vr{}, vi{};  // the contribution before the factor p
};

// The two work forms a phase may hold: its moments (components or polar)
// and its helices. A combined phase with helical satellites and moments on
// its main reflections reads both within one pattern, each kind its own.
struct Phase_Forms {
  Phase_Form moments, helix;
  Phase_Form& of(Form_Kind kind) noexcept { return kind == Form_Kind::Helix ? helix : moments; }
  Phase_Form& other_than(Form_Kind kind) noexcept { return kind == Form_Kind::Helix ? moments : helix; }
};

// The phases' work forms, built on the job's thread (by the first call of a
// cycle, or ahead of reflections summed on other threads) and only read
// after.
std::array<Phase_Forms, job::kMaxPhases>& forms() noexcept {
  static std::array<Phase_Forms, job::kMaxPhases> w;
  return w;
}

// The scratch of one call, the calling thread's own.
struct Moment_Work {
  detail::Operator_Work ops;
  std::array<std::vector<float>, job::kMaxOperatorMatrices> th;  // h.t + s_phi phase, per set
  std::array<std::vector<float>, 3> ur, ui;                      // M_i R and M_i I of one atom
  std::vector<Atom_Sums> sums;
};
Moment_Work& work() noexcept {
  thread_local Moment_Work w;
  return w;
}

std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

V3 polar_direction(float phi_deg, float theta_deg, V3* d_phi, V3* d_theta) noexcept {
  const double ph = phi_deg * kDegree, th = theta_deg * kDegree;
  const double sp = std::sin(ph), cp = std::cos(ph), st = std::sin(th), ct = std::cos(th);
  if (d_phi) *d_phi = {static_cast<float>(kDegree * -st * sp), static_cast<float>(kDegree * st * cp), 0.0f};
  if (d_theta)
    *d_theta = {static_cast<float>(kDegree * ct * cp), static_cast<float>(kDegree * ct * sp),
                static_cast<float>(kDegree * -st)};
  return {static_cast<float>(st * cp), static_cast<float>(st * sp), static_cast<float>(ct)};
}

V3 scaled(const V3& v, float s) noexcept { return {v[0] * s, v[1] * s, v[2] * s}; }

// The work form of atom a by the description.
void convert_atom(const job::Atom_Record& a, Form_Kind kind, const M3& o, const V3& len, Moment_Form& m) {
  m = Moment_Form{};
  const auto& P = a.P;
  if (kind == Form_Kind::Components) {
    m.R = {P[5], P[6], P[7]};
    m.I = {P[8], P[9], P[10]};
    for (std::size_t j = 0; j < 3; ++j) {
      m.dR[j][j] = 1.0f;
      m.dI[3 + j][j] = 1.0f;
    }
    return;
  }
  if (kind == Form_Kind::Polar) {
    for (std::size_t part = 0; part < 2; ++part) {
      const float mod = P[5 + 3 * part];
      V3 dp{}, dt{};
      const V3 e = polar_direction(P[6 + 3 * part], P[7 + 3 * part], &dp, &dt);
      const V3 value = detail::cartesian_to_axes(o, len, scaled(e, mod));
      const V3 de = detail::cartesian_to_axes(o, len, e);
      const V3 dpv = detail::cartesian_to_axes(o, len, scaled(dp, mod));
      const V3 dtv = detail::cartesian_to_axes(o, len, scaled(dt, mod));
      auto& target = part == 0 ? m.dR : m.dI;
      (part == 0 ? m.R : m.I) = value;
      target[3 * part] = de;
      target[3 * part + 1] = dpv;
      target[3 * part + 2] = dtv;
    }
    return;
  }
  // Helix: R along Rz(phi) Ry(theta) (cos chi, sin chi, 0), I along (-sin chi, cos chi, 0).
  const double mr = P[5], mi = P[6];
  const double chi = P[7] * kDegree, phi = P[8] * kDegree, th = P[9] * kDegree;
  const double cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th),
               st = std::sin(th);
  auto v = [](double x, double y, double z) {
    return V3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  };
  // Unit-amplitude parts and their derivatives by chi, phi, theta (radians).
  const V3 r1 = v(cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc);
  const V3 i1 = v(-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc);
  const V3 r_chi = v(-cp * ct * sc - sp * cc, -sp * ct * sc + cp * cc, st * sc);
  const V3 i_chi = v(-cp * ct * cc + sp * sc, -cp * sc - sp * ct * cc, st * cc);
  const V3 r_phi = v(-sp * ct * cc - cp * sc, cp * ct * cc - sp * sc, 0.0);
  const V3 i_phi = v(sp * ct * sc - cp * cc, -sp * cc - cp * ct * sc, 0.0);
  const V3 r_th = v(-cp * st * cc, -sp * st * cc, -ct * cc);
  const V3 i_th = v(cp * st * sc, sp * st * sc, ct * sc);
  const float fm = static_cast<float>(mr), fi = static_cast<float>(mi), d = static_cast<float>(kDegree);
  m.R = detail::cartesian_to_axes(o, len, scaled(r1, fm));
  m.I = detail::cartesian_to_axes(o, len, scaled(i1, fi));
  // Column 6 (Mr) and 7 (Mi) by the unit parts: no division by the amplitude.
  m.dR[0] = detail::cartesian_to_axes(o, len, r1);
  m.dI[1] = detail::cartesian_to_axes(o, len, i1);
  m.dR[2] = detail::cartesian_to_axes(o, len, scaled(r_chi, fm * d));
  m.dI[2] = detail::cartesian_to_axes(o, len, scaled(i_chi, fi * d));
  m.dR[3] = detail::cartesian_to_axes(o, len, scaled(r_phi, fm * d));
  m.dI[3] = detail::cartesian_to_axes(o, len, scaled(i_phi, fi * d));
  m.dR[4] = detail::cartesian_to_axes(o, len, scaled(r_th, fm * d));
  m.dI[4] = detail::cartesian_to_axes(o, len, scaled(i_th, fi * d));
}

// The phase's work form of the kind for the pattern: rebuilt (with the
// reduction of refined MagPh values) when Moments_Prepared is 0, and
// converted again without reduction when another pattern of other cell is
// computed. A rebuild with the reduction drops the phase's form of the
// other kind as well, which its next call then converts afresh from the
// cycle's values (the conversion reads no MagPh, so the reduction made by
// whichever kind comes first leaves both forms as they were before). Built
// forms are only read: calls summed on other threads after both forms were
// prepared (Magnetic_SF_Ahead_Ready) write nothing here.
const Phase_Form& phase_form(int phase, int pattern, int nat, int offset, Form_Kind kind) {
  Phase_Forms& both = forms()[ix(phase)];
  Phase_Form& f = both.of(kind);
  int& prepared = Moments_Prepared(phase);
  const bool reduce = prepared == 0;
  const bool rebuild = reduce || !f.valid || f.nat != nat || f.offset != offset || f.kind != kind ||
                       (kind != Form_Kind::Components && f.pattern != pattern);
  if (!rebuild) return f;
  if (reduce) both.other_than(kind).valid = false;
  const auto cell = detail::pattern_cell(phase, pattern);
  const M3 o = kind == Form_Kind::Components ? M3{} : detail::orth_cr_of(cell);
  const V3 len{cell[0], cell[1], cell[2]};
  f.atoms.resize(static_cast<std::size_t>(nat));
  for (int i = 0; i < nat; ++i) {
    auto& a = job::Atom(offset + i + 1);
    if (reduce && a.N[job::atom_index::kMagneticPhase] != 0)
      a.P[job::atom_index::kMagneticPhase] = detail::fractional_part(a.P[job::atom_index::kMagneticPhase]);
    convert_atom(a, kind, o, len, f.atoms[static_cast<std::size_t>(i)]);
  }
  f.valid = true, f.pattern = pattern, f.nat = nat, f.offset = offset, f.kind = kind;
  prepared = 1;
  return f;
}

// Where f_mag comes from: the tables of the pattern, or VAR(row, 2).
struct Fmag_Source {
  bool from_var = false;
  int row = 0;
};

float fmag_of(const Fmag_Source& src, const Magnetic_Call& c, int j) noexcept {
  const int g = c.offset + j;
  if (!src.from_var) return detail::magnetic_form_factor(c.pattern, g, c.s2);
  const auto& var = job::Job().Arrays.VAR;
  const long long row = (static_cast<long long>(src.row) - c.reflection) * c.nat + j;
  if (!var.allocated() || var.extent(1) < 2 || row < 1 || static_cast<std::size_t>(row) > var.extent(0)) return 0.0f;
  return var(static_cast<std::size_t>(row - 1), 1);
}

void add3(V3& a, const V3& b, float s) noexcept {
  for (std::size_t j = 0; j < 3; ++j) a[j] += s * b[j];
}
V3 matvec(const std::array<float, 9>& M, const V3& v) noexcept {
  return {M[0] * v[0] + M[1] * v[1] + M[2] * v[2], M[3] * v[0] + M[4] * v[1] + M[5] * v[2],
          M[6] * v[0] + M[7] * v[1] + M[8] * v[2]};
}

// T cos phi and T sin phi of one atom over the padded operators, phi in
// cycles x.hR + th + c0 (th holding h.t and the operator phases).
void phase_terms(int n, float x, float y, float z, float c0, const float* __restrict__ h0, const float* __restrict__ h1,
                 const float* __restrict__ h2, const float* __restrict__ th, float* __restrict__ tc,
                 float* __restrict__ ts) noexcept {
  for (int o = 0; o < n; ++o) {
    const float r = x * h0[o] + y * h1[o] + z * h2[o] + (th[o] + c0);
    float sn, cs;
    detail::sin_cos_cycles(r, sn, cs);
    tc[o] = cs;
    ts[o] = sn;
  }
}
void phase_terms_beta(int n, float x, float y, float z, float c0, const std::array<float, 6>& beta,
                      const float* __restrict__ h0, const float* __restrict__ h1, const float* __restrict__ h2,
                      const float* __restrict__ th, const float* __restrict__ q0, const float* __restrict__ q1,
                      const float* __restrict__ q2, const float* __restrict__ q3, const float* __restrict__ q4,
                      const float* __restrict__ q5, float* __restrict__ tc, float* __restrict__ ts) noexcept {
  const float b0 = beta[0], b1 = beta[1], b2 = beta[2], b3 = beta[3], b4 = beta[4], b5 = beta[5];
  for (int o = 0; o < n; ++o) {
    const float r = x * h0[o] + y * h1[o] + z * h2[o] + (th[o] + c0);
    const float q = b0 * q0[o] + b1 * q1[o] + b2 * q2[o] + b3 * q3[o] + b4 * q4[o] + b5 * q5[o];
    float sn, cs;
    detail::sin_cos_cycles(r, sn, cs);
    const float t = detail::exp_fast(-q);
    tc[o] = t * cs;
    ts[o] = t * sn;
  }
}

// The common computation of the moment and helical routines.
void moment_sf(Magnetic_Call& c, const Phase_Form& form, const Fmag_Source& src, float& intensity) {
  auto& w = work();
  intensity = 0.0f;
  const bool cen1 = c.cen == 1;
  V3 MR{}, MI{};
  // A reflection always has S2 > 0; anything else (h = 0) gives nothing.
  if (c.nop <= 0 || c.nat <= 0 || !(c.s2 > 0.0f)) {
    detail::store_mhv(c, MR, MI);
    return;
  }
  detail::fill_operators(w.ops, c, true);
  auto& o = w.ops;
  const int np = o.npad;
  if (w.sums.size() < static_cast<std::size_t>(c.nat)) w.sums.resize(static_cast<std::size_t>(c.nat));
  const auto& pc = job::Phase(c.phase);
  const int sets = std::clamp(pc.MagMat, 0, job::kMaxOperatorMatrices);
  const float sigma = c.sc * c.f * c.sphi;
  const float cenf = static_cast<float>(c.cen);
  // h.t plus the operator phases of each set, with the phase sign of the call.
  for (std::size_t e = 0; e < 3; ++e) {
    if (w.ur[e].size() < static_cast<std::size_t>(np)) w.ur[e].resize(static_cast<std::size_t>(np));
    if (w.ui[e].size() < static_cast<std::size_t>(np)) w.ui[e].resize(static_cast<std::size_t>(np));
  }
  for (int m = 0; m < sets; ++m) {
    auto& th = w.th[static_cast<std::size_t>(m)];
    if (th.size() < static_cast<std::size_t>(np)) th.resize(static_cast<std::size_t>(np));
    const float* mp = o.mph[static_cast<std::size_t>(m)].data();
    for (int i = 0; i < np; ++i) th[static_cast<std::size_t>(i)] = o.ht[static_cast<std::size_t>(i)] + c.sphi * mp[i];
  }
  for (int j = 1; j <= c.nat; ++j) {
    Atom_Sums& s = w.sums[ix(j)];
    s.counted = false;
    const auto& a = job::Atom(c.offset + j);
    if (!detail::atom_selected(a, c.phase, c.b) || a.Mag < 1 || a.Mag > sets) continue;
    const auto sm = ix(a.Mag);
    s.counted = true;
    detail::atom_factor(a, c, fmag_of(src, c, j), s.p, s.p_occ);
    const V3 x = detail::atom_position(a, c);
    const float* th = w.th[sm].data();
    const float c0 = c.sphi * a.P[job::atom_index::kMagneticPhase];
    float *tc = o.tc.data(), *ts = o.ts.data();
    if (detail::has_betas(a))
      phase_terms_beta(np, x[0], x[1], x[2], c0,
                       {a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta22], a.P[job::atom_index::kBeta33],
                        a.P[job::atom_index::kBeta12], a.P[job::atom_index::kBeta13], a.P[job::atom_index::kBeta23]},
                       o.hr[0].data(), o.hr[1].data(), o.hr[2].data(), th, o.hh[0].data(), o.hh[1].data(),
                       o.hh[2].data(), o.hh[3].data(), o.hh[4].data(), o.hh[5].data(), tc, ts);
    else
      phase_terms(np, x[0], x[1], x[2], c0, o.hr[0].data(), o.hr[1].data(), o.hr[2].data(), th, tc, ts);
    const auto& mat = o.mat[sm];
    for (std::size_t e = 0; e < 9; ++e) {
      s.C[e] = cenf * detail::dot_lanes(tc, mat[e].data(), np);
      s.S[e] = detail::dot_lanes(ts, mat[e].data(), np);
    }
    const Moment_Form& m = form.atoms[ix(j)];
    if (c.derivs && (a.N[job::atom_index::kX] != 0 || a.N[job::atom_index::kY] != 0 || a.N[job::atom_index::kZ] != 0)) {
      // M_i R and M_i I per operator, then the index-weighted sums of the
      // four products the position derivatives need.
      for (std::size_t e = 0; e < 3; ++e) {
        const float *m0 = mat[3 * e].data(), *m1 = mat[3 * e + 1].data(), *m2 = mat[3 * e + 2].data();
        float *ur = w.ur[e].data(), *ui = w.ui[e].data();
        const float r0 = m.R[0], r1 = m.R[1], r2 = m.R[2], i0 = m.I[0], i1 = m.I[1], i2 = m.I[2];
        for (int i = 0; i < np; ++i) {
          ur[i] = m0[i] * r0 + m1[i] * r1 + m2[i] * r2;
          ui[i] = m0[i] * i0 + m1[i] * i1 + m2[i] * i2;
        }
      }
      float *w0 = o.w0.data(), *w1 = o.w1.data();
      for (std::size_t k = 0; k < 3; ++k) {
        const float* hk = o.hr[k].data();
        for (int i = 0; i < np; ++i) w0[i] = hk[i] * tc[i], w1[i] = hk[i] * ts[i];
        for (std::size_t e = 0; e < 3; ++e) {
          s.dSR[k][e] = detail::dot_lanes(w1, w.ur[e].data(), np);
          s.dSI[k][e] = detail::dot_lanes(w1, w.ui[e].data(), np);
          s.dCR[k][e] = cen1 ? detail::dot_lanes(w0, w.ur[e].data(), np) : 0.0f;
          s.dCI[k][e] = cen1 ? detail::dot_lanes(w0, w.ui[e].data(), np) : 0.0f;
        }
      }
    }
    const V3 CR = matvec(s.C, m.R), SR = matvec(s.S, m.R), CI = matvec(s.C, m.I), SI = matvec(s.S, m.I);
    for (std::size_t k = 0; k < 3; ++k) {
      s.vr[k] = c.f * CR[k] + (cen1 ? sigma * SI[k] : 0.0f);
      s.vi[k] = cen1 ? c.f * SR[k] - sigma * CI[k] : 0.0f;
    }
    add3(MR, s.vr, s.p);
    if (cen1) add3(MI, s.vi, s.p);
  }
  intensity = c.pif * detail::perp_square(c, MR, MI, cen1);
  detail::store_mhv(c, MR, MI);
  if (!c.derivs) return;
  const V3 gR = detail::perp_gradient(c, MR);
  const V3 gI = cen1 ? detail::perp_gradient(c, MI) : V3{};
  const float two_pi = kTwoPiSp;
  for (int j = 1; j <= c.nat; ++j) {
    const Atom_Sums& s = w.sums[ix(j)];
    if (!s.counted) continue;
    const auto& a = job::Atom(c.offset + j);
    const Moment_Form& m = form.atoms[ix(j)];
    const float ssc = c.sc * c.sphi;
    // Positions (by the transformed positions, then through P).
    if (a.N[job::atom_index::kX] != 0 || a.N[job::atom_index::kY] != 0 || a.N[job::atom_index::kZ] != 0) {
      std::array<V3, 3> dr{}, di{};
      for (std::size_t k = 0; k < 3; ++k) {
        const V3 &SpR = s.dSR[k], &CpI = s.dCI[k], &CpR = s.dCR[k], &SpI = s.dSI[k];
        for (std::size_t e = 0; e < 3; ++e) {
          dr[k][e] = -two_pi * s.p * cenf * c.f * (SpR[e] - ssc * CpI[e]);
          di[k][e] = two_pi * s.p * c.f * (CpR[e] + ssc * SpI[e]);
        }
      }
      for (int k = 1; k <= 3; ++k) {
        if (a.N[ix(k)] == 0) continue;
        V3 vr = dr[ix(k)], vi = di[ix(k)];
        if (c.shift) {
          vr = vi = V3{};
          for (std::size_t q = 0; q < 3; ++q) {
            add3(vr, dr[q], c.P[q][ix(k)]);
            add3(vi, di[q], c.P[q][ix(k)]);
          }
        }
        detail::add_derivative(a, k, c, gR, gI, vr, vi);
      }
    }
    if (a.N[job::atom_index::kBiso] != 0)
      detail::add_derivative(a, 4, c, gR, gI, scaled(s.vr, -c.s2 * s.p), scaled(s.vi, -c.s2 * s.p));
    if (a.N[job::atom_index::kOcc] != 0)
      detail::add_derivative(a, 5, c, gR, gI, scaled(s.vr, s.p_occ), scaled(s.vi, s.p_occ));
    for (int col = 6; col <= 11; ++col) {
      if (a.N[ix(col)] == 0) continue;
      const V3& dR = m.dR[ix(col - 5)];
      const V3& dI = m.dI[ix(col - 5)];
      const V3 CdR = matvec(s.C, dR), SdR = matvec(s.S, dR), CdI = matvec(s.C, dI), SdI = matvec(s.S, dI);
      V3 vr{}, vi{};
      for (std::size_t e = 0; e < 3; ++e) {
        vr[e] = s.p * (c.f * CdR[e] + (cen1 ? sigma * SdI[e] : 0.0f));
        vi[e] = cen1 ? s.p * (c.f * SdR[e] - sigma * CdI[e]) : 0.0f;
      }
      detail::add_derivative(a, col, c, gR, gI, vr, vi);
    }
    if (a.N[job::atom_index::kMagneticPhase] != 0) {
      // d/dMagPh of p sum T M exp(i phi) (f R - i s_c s_phi I) is i 2 pi s_phi
      // times the contribution; a centric phase keeps the cosine sum alone.
      V3 vr{}, vi{};
      if (cen1) {
        vr = scaled(s.vi, -two_pi * c.sphi * s.p);
        vi = scaled(s.vr, two_pi * c.sphi * s.p);
      } else {
        vr = scaled(matvec(s.S, m.R), -two_pi * c.sphi * s.p * c.f * cenf);
      }
      detail::add_derivative(a, 12, c, gR, gI, vr, vi);
    }
  }
}

Form_Kind moment_kind(int phase) noexcept {
  return job::Phase(phase).Jbt > 0 ? Form_Kind::Components : Form_Kind::Polar;
}

void moments_call(int pattern, int reflection, int phase, int nsym, int nat, int offset, int cen, const V3& H, float s2,
                  float& intensity, const Magnetic_SF_Options& o, const Fmag_Source& src) {
  intensity = 0.0f;
  if (phase < 1 || phase > job::kMaxPhases) return;
  Magnetic_Call c = detail::begin_call(pattern, reflection, phase, nsym, nat, offset, cen, H, s2, o, !src.from_var);
  // A combined phase whose inversion reverses time: the operator list holds
  // the inverted operators after the first Nsym, each moment summed once
  // over all of them with the half factor (the amplitude factor carries Cen).
  if (c.combined && detail::inversion_time_reversed(phase)) {
    c.nop = 2 * std::clamp(nsym, 0, job::kMaxOperators);
    c.f = 0.5f;
  }
  const Phase_Form& form = phase_form(phase, pattern, c.nat, c.offset, moment_kind(phase));
  moment_sf(c, form, src, intensity);
}

}  // namespace

void Magnetic_SF_Moments(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                         const std::array<float, 3>& H, float S2, float& Intensity,
                         const Magnetic_SF_Options& options) {
  moments_call(Pattern, Reflection, Phase, Nsym, Nat, Atom_Offset, Cen, H, S2, Intensity, options, {});
}

void Magnetic_SF_Moments_SA(int Pattern, int Row, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset,
                            int Cen, const std::array<float, 3>& H, float S2, float& Intensity,
                            const Magnetic_SF_Options& options) {
  Magnetic_SF_Options o = options;
  o.Kvec_Index.reset();
  moments_call(Pattern, Reflection, Phase, Nsym, Nat, Atom_Offset, Cen, H, S2, Intensity, o, {true, Row});
}

void Magnetic_SF_Helical(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                         const std::array<float, 3>& H, float S2, float& Intensity,
                         const Magnetic_SF_Options& options) {
  Intensity = 0.0f;
  if (Phase < 1 || Phase > job::kMaxPhases) return;
  Magnetic_Call c = detail::begin_call(Pattern, Reflection, Phase, Nsym, Nat, Atom_Offset, Cen, H, S2, options, true);
  c.f = 0.5f;
  const Phase_Form& form = phase_form(Phase, Pattern, c.nat, c.offset, Form_Kind::Helix);
  moment_sf(c, form, {}, Intensity);
}

namespace detail {
void reset_moment_work() noexcept {
  for (auto& f : forms()) f = Phase_Forms{};
  work().sums.clear();
}

void forget_moment_forms(int phase) noexcept {
  if (phase < 1 || phase > job::kMaxPhases) return;
  Phase_Forms& both = forms()[ix(phase)];
  both.moments.valid = both.helix.valid = false;
}

void prepare_moment_form(int pattern, int phase, int nat, int offset, bool helix) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  phase_form(phase, pattern, nat, offset, helix ? Form_Kind::Helix : moment_kind(phase));
}
}  // namespace detail

}  // namespace refine::scattering
