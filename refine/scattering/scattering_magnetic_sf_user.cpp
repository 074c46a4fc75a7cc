// The conical user model (|Jbt| = 5): every atom carries a moment "Mom" on a
// cone of semi-angle "Phic" about one axis of the phase (angles Phi, Theta of
// its first atom); the axial component gives the main reflections with
// Q2 = |1 - q^2|, the rotating one (phase "Phase" per atom) the satellites
// with Q2 = (1 + q^2)/4, q the cosine between the axis and the scattering
// vector. Atoms are taken as listed, without symmetry operators. The axis
// of each phase is formed once per cycle on the job's thread (by the first
// call, or ahead of reflections summed on other threads) and only read by
// the sums, whose scratch is the calling thread's own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"

namespace refine::scattering {
namespace {

using detail::V3;

struct Cone_Axis_Type {
  float Phi = 0.0f, Theta = 0.0f;  // radians
  V3 U{}, dU_dPhi{}, dU_dTheta{};  // crystallographic components
};

struct User_Atom {
  float p = 0, p_occ = 0, g = 0, cs = 0, sn = 0, c = 0, s = 0;
};

// The phases' cone axes, written by the preparation alone.
std::array<Cone_Axis_Type, job::kMaxPhases>& axes() noexcept {
  static std::array<Cone_Axis_Type, job::kMaxPhases> a{};
  return a;
}

// The per-atom terms of one call, the calling thread's own.
std::vector<User_Atom>& atom_scratch() noexcept {
  thread_local std::vector<User_Atom> atoms;
  return atoms;
}

std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

void listing(std::string_view text) {
  if (tavelox::textio::unit_is_open(7)) tavelox::textio::write_record(7, text);
}

V3 to_crystal(const detail::M3& o, const V3& d) noexcept {
  return {o[0][0] * d[0] + o[0][1] * d[1] + o[0][2] * d[2], o[1][0] * d[0] + o[1][1] * d[1] + o[1][2] * d[2],
          o[2][0] * d[0] + o[2][1] * d[1] + o[2][2] * d[2]};
}

void prepare(int phase, int nsym, int nat, int offset, int cen) {
  if (cen != 1) listing(" Warning! ICENT should be equal to 1");
  if (nsym != 0) listing(" Warning! NSYM should be equal to 0");
  Cone_Axis_Type& ax = axes()[ix(phase)];
  const auto& o = codes::Phase_Areas(phase).Cell.Orth_Cr_cel;
  if (nat >= 1) {
    const auto& first = job::Atom(offset + 1);
    ax.Phi = static_cast<float>(first.P[8] * kDegree);
    ax.Theta = static_cast<float>(first.P[9] * kDegree);
  }
  const double ph = ax.Phi, th = ax.Theta;
  const double sp = std::sin(ph), cp = std::cos(ph), st = std::sin(th), ct = std::cos(th);
  ax.U = to_crystal(o, {static_cast<float>(st * cp), static_cast<float>(st * sp), static_cast<float>(ct)});
  for (int i = 1; i <= nat; ++i) {
    auto& a = job::Atom(offset + i);
    if (a.N[job::atom_index::kRz] != 0) a.P[job::atom_index::kRz] = detail::fractional_part(a.P[job::atom_index::kRz]);
  }
  Moments_Prepared(phase) = 1;
  ax.dU_dPhi = to_crystal(o, {static_cast<float>(kDegree * -st * sp), static_cast<float>(kDegree * st * cp), 0.0f});
  ax.dU_dTheta = to_crystal(o, {static_cast<float>(kDegree * ct * cp), static_cast<float>(kDegree * ct * sp),
                                static_cast<float>(kDegree * -st)});
}

// DERIV(n) += multiplier x d, or the entry of the thread's sink.
void add(const job::Atom_Record& a, int col, float d) noexcept {
  const int n = a.N[ix(col)];
  Magnetic_SF_Sink_Scope* const sink = detail::magnetic_sink();
  auto& deriv = job::Job().Arrays.DERIV;
  const std::size_t size = sink != nullptr ? sink->deriv().size() : deriv.size();
  if (n < 1 || static_cast<std::size_t>(n) > size) return;
  float& target = sink != nullptr ? sink->deriv()[ix(n)] : deriv(ix(n));
  target += detail::column_multiplier(a, col) * d;
}

}  // namespace

void Magnetic_SF_User(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                      const std::array<int, 3>& IH, const std::array<float, 3>& H, float S2, float& Intensity,
                      std::optional<int> Kvec_Index) {
  Intensity = 0.0f;
  if (Phase < 1 || Phase > job::kMaxPhases || S2 <= 0.0f) return;
  Magnetic_SF_Options o;
  o.Kvec_Index = Kvec_Index;
  const detail::Magnetic_Call c =
      detail::begin_call(Pattern, Reflection, Phase, 0, Nat, Atom_Offset, 1, H, S2, o, true);
  if (Moments_Prepared(Phase) == 0) prepare(Phase, Nsym, c.nat, c.offset, Cen);
  const Cone_Axis_Type& ax = axes()[ix(Phase)];
  const bool main = c.b == 0;
  const float s = std::sqrt(S2);
  const float q = (ax.U[0] * H[0] + ax.U[1] * H[1] + ax.U[2] * H[2]) / (2.0f * s);
  const float Q2 = main ? std::fabs(1.0f - q * q) : (1.0f + q * q) * 0.25f;
  auto& atoms = atom_scratch();
  if (atoms.size() < static_cast<std::size_t>(c.nat)) atoms.resize(static_cast<std::size_t>(c.nat));
  float Ar = 0.0f, Ai = 0.0f;
  for (int i = 1; i <= c.nat; ++i) {
    const auto& a = job::Atom(c.offset + i);
    User_Atom& u = atoms[ix(i)];
    const double phic = a.P[job::atom_index::kRy] * kDegree;
    u.g = static_cast<float>(main ? std::cos(phic) : std::sin(phic));
    const float psi = main ? 0.0f : c.sphi * a.P[job::atom_index::kRz];
    const float r = static_cast<float>(IH[0]) * a.P[job::atom_index::kX] +
                    static_cast<float>(IH[1]) * a.P[job::atom_index::kY] +
                    static_cast<float>(IH[2]) * a.P[job::atom_index::kZ] + psi;
    detail::sin_cos_cycles(r, u.sn, u.cs);
    const double base = kMagneticConstant * detail::magnetic_form_factor(Pattern, c.offset + i, S2) *
                        std::exp(-static_cast<double>(a.P[job::atom_index::kBiso]) * S2);
    u.p_occ = static_cast<float>(base);
    u.p = static_cast<float>(base * a.P[job::atom_index::kOcc]);
    u.c = u.p * a.P[job::atom_index::kRx] * u.g * u.cs;
    u.s = u.p * a.P[job::atom_index::kRx] * u.g * u.sn;
    Ar += u.c, Ai += u.s;
  }
  Intensity = Q2 * (Ar * Ar + Ai * Ai);
  if (!c.derivs) return;
  const float G = 2.0f * Q2;
  const float tp = kTwoPiSp;
  for (int i = 1; i <= c.nat; ++i) {
    const auto& a = job::Atom(c.offset + i);
    const User_Atom& u = atoms[ix(i)];
    for (int k = 1; k <= 3; ++k) add(a, k, G * tp * static_cast<float>(IH[ix(k)]) * (Ai * u.c - Ar * u.s));
    add(a, 4, -S2 * G * (Ar * u.c + Ai * u.s));
    add(a, 5, G * a.P[job::atom_index::kRx] * u.g * u.p_occ * (Ar * u.cs + Ai * u.sn));
    add(a, 6, G * u.p * u.g * (Ar * u.cs + Ai * u.sn));
    const double phic = a.P[job::atom_index::kRy] * kDegree;
    const float dg = static_cast<float>(kDegree * (main ? -std::sin(phic) : std::cos(phic)));
    add(a, 7, G * u.p * a.P[job::atom_index::kRx] * (Ar * u.cs + Ai * u.sn) * dg);
    // The rotating phase enters the satellites only.
    if (!main) add(a, 8, G * tp * c.sphi * (Ai * u.c - Ar * u.s));
  }
  if (c.nat >= 1) {
    // dI/dq = dQ2/dq (Ar^2 + Ai^2): -2q (sign of 1 - q^2) for main reflections, q/2 for satellites.
    const float dq2 = main ? (1.0f - q * q >= 0.0f ? -2.0f * q : 2.0f * q) : 0.5f * q;
    const float amp = Ar * Ar + Ai * Ai;
    const auto& first = job::Atom(c.offset + 1);
    const float dq_phi = (ax.dU_dPhi[0] * H[0] + ax.dU_dPhi[1] * H[1] + ax.dU_dPhi[2] * H[2]) / (2.0f * s);
    const float dq_theta = (ax.dU_dTheta[0] * H[0] + ax.dU_dTheta[1] * H[1] + ax.dU_dTheta[2] * H[2]) / (2.0f * s);
    add(first, 9, dq2 * dq_phi * amp);
    add(first, 10, dq2 * dq_theta * amp);
  }
}

namespace detail {
void reset_user_work() noexcept {
  axes() = {};
  atom_scratch().clear();
}

void prepare_user_model(int phase, int nsym, int nat, int offset, int cen) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  prepare_vectors_for_call(phase);
  if (Moments_Prepared(phase) != 0) return;
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  prepare(phase, nsym, nat, offset, cen);
}
}  // namespace detail

}  // namespace refine::scattering
