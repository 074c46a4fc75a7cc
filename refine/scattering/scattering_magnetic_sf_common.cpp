// The rules shared by the magnetic structure-factor routines: the call's
// quantities, the operator work, atom selection and factor, the metric in
// components along the unit cell axes, the intensity |M_perp|^2 with its
// gradients, Mhv and the derivatives into DERIV.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystal/cell.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"
#include "spacegroups/symmetry_kvector.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::scattering {
namespace {

// Supplies the steps that the magnetic sums have in common. begin_call gathers the quantities of
// one reflection, fill_operators tabulates h R and h . t per operator, and the selection, position
// and factor helpers serve the atom loop. The finished sums then pass through perp_square,
// store_mhv, perp_gradient and add_derivative. Prepared flags and the table of vectors equivalent
// to their opposites are shared by the whole process, while the sink that can divert results
// belongs to one thread. Most helpers in detail index by phase unchecked, so the phase has to be
// validated first.
constexpr int kVectors = codes::kMaxVectors;

struct Common_State {
  std::array<int, job::kMaxPhases> prepared{};
  // The second index is the vector number itself, with 0 for no vector, hence the extra element.
  std::array<std::array<bool, kVectors + 1>, job::kMaxPhases> minus_k{};
  std::array<bool, job::kMaxPhases> minus_k_valid{};
};
Common_State& common() noexcept {
  static Common_State s;
  return s;
}
std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

}  // namespace

// Hands out the flag itself, so callers read and set it through the reference. An invalid phase
// gets a dummy that is zeroed at each request: it reads as not prepared, and a value written to it
// is lost.
int& Moments_Prepared(int phase) noexcept {
  static int dummy = 0;
  if (phase < 1 || phase > job::kMaxPhases) {
    dummy = 0;
    return dummy;
  }
  return common().prepared[ix(phase)];
}

void Clear_Moments_Prepared() noexcept {
  common().prepared.fill(0);
  common().minus_k_valid.fill(false);
}

bool Minus_K_Equivalent(int phase, int v) noexcept {
  if (v == 0) return true;
  if (phase < 1 || phase > job::kMaxPhases || v < 0 || v > kVectors) return false;
  if (!common().minus_k_valid[ix(phase)]) detail::prepare_vectors(phase);
  return common().minus_k[ix(phase)][static_cast<std::size_t>(v)];
}

namespace detail {

void prepare_vectors(int phase) noexcept {
  auto& s = common();
  auto& mk = s.minus_k[ix(phase)];
  mk.fill(false);
  mk[0] = true;
  const std::string letter(codes::Phase_Areas(phase).Space_Group.Lattice_Type.trimmed());
  const int nv = std::clamp(job::Phase(phase).Nvk, 0, kVectors);
  for (int j = 1; j <= nv; ++j) {
    const auto& k = codes::Vector(phase, j).K;
    mk[static_cast<std::size_t>(j)] =
        tavelox::symmetry::Minus_K_Test({k[0].Value, k[1].Value, k[2].Value}, letter.empty() ? "P" : letter);
  }
  s.minus_k_valid[ix(phase)] = true;
}

void reset_common() noexcept { common() = Common_State{}; }

// Ops counts from 0, so element Nsym is the operator that follows the first Nsym ones. A table
// that ends before it counts as not time-reversed.
bool inversion_time_reversed(int phase) noexcept {
  const auto& pc = job::Phase(phase);
  const int jbt = std::abs(pc.Jbt);
  if (jbt != 10 && jbt != 15) return false;
  const auto& ops = job::Job().Phase_Areas.Symmetry[ix(phase)].Ops;
  const auto k = static_cast<std::size_t>(std::max(pc.Nsym, 0));
  return k < ops.size() && ops[k].Time_Rev == -1;
}

// One non-positive length is enough to drop the whole table entry, angles included, for the
// phase's own cell, so lengths and angles come from one source.
std::array<float, 6> pattern_cell(int phase, int pattern) noexcept {
  std::array<float, 6> c{};
  if (pattern >= 1 && pattern <= job::kMaxPatterns) c = job::Microstructure(phase).Phase_Cell_Table[ix(pattern)];
  if (c[0] <= 0.0f || c[1] <= 0.0f || c[2] <= 0.0f) {
    const auto& cell = codes::Phase_Areas(phase).Cell;
    c = {cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2],
         cell.Cell_Angles[0],  cell.Cell_Angles[1],  cell.Cell_Angles[2]};
  }
  return c;
}

Magnetic_Call begin_call(int pattern, int reflection, int phase, int nsym, int nat, int offset, int cen, const V3& H,
                         float s2, const Magnetic_SF_Options& o, bool allow_derivs) {
  Magnetic_Call c;
  c.pattern = pattern, c.reflection = reflection, c.phase = phase;
  c.nop = std::max(nsym, 0);
  c.offset = std::clamp(offset, 0, job::kMaxAtoms);
  c.nat = std::clamp(nat, 0, job::kMaxAtoms - c.offset);
  c.s2 = s2;
  const auto& pc = job::Phase(phase);
  // While the prepared flag is 0 the vector table is rebuilt even if it is marked valid, so it
  // follows the current K values.
  if (Moments_Prepared(phase) == 0 || !common().minus_k_valid[ix(phase)]) prepare_vectors(phase);
  // Mode and transformed h.
  c.transform = o.Transform.has_value();
  if (c.transform)
    for (std::size_t k = 0; k < 3; ++k)
      for (std::size_t i = 0; i < 3; ++i) c.P[k][i] = static_cast<float>((*o.Transform)[k][i]);
  c.mode_t = c.transform && o.Transform_Mode.has_value() && *o.Transform_Mode == 'T';
  c.h = H;
  // Mode T moves the transform onto h, as P transposed times H: H = (1,0,0) gives row 0 of P.
  if (c.mode_t)
    for (std::size_t i = 0; i < 3; ++i) c.h[i] = c.P[0][i] * H[0] + c.P[1][i] * H[1] + c.P[2][i] * H[2];
  c.shift = c.transform && o.Origin_Shift.has_value();
  if (c.shift) c.t = *o.Origin_Shift;
  // Vector index, chirality, half factor, phase sign.
  if (o.Kvec_Index) {
    c.b = *o.Kvec_Index;
  } else if (const int* v = reflection_entry(job::Job().Arrays.IHKL, reflection, pattern)) {
    c.b = *v;
  }
  c.sc = o.Chirality_Flag ? -1.0f : 1.0f;
  const bool mk = Minus_K_Equivalent(phase, c.b);
  // The factor is 0.5 just for a phase with vectors where Hel is 1 or k is not equivalent to -k;
  // index 0 counts as equivalent.
  c.f = pc.Nvk != 0 && (pc.Hel == 1 || !mk) ? 0.5f : 1.0f;
  // Integer halving splits the vector list: with Nvk = 4, b = 1 and 2 give -1, while b = 3 and 4
  // give +1 unless k is equivalent to -k, where the sign stays -1.
  c.sphi = c.b <= pc.Nvk / 2 ? -1.0f : (mk ? -1.0f : 1.0f);
  c.combined = std::abs(pc.Jbt) == 10 || std::abs(pc.Jbt) == 15;
  c.cen = cen == 2 ? 2 : 1;
  // Has to come before the choice of the half constant, which reads the final Cen.
  if (c.combined && inversion_time_reversed(phase)) c.cen = 1;
  // The half constant goes with the doubled cosine sums of a combined phase
  // that stays centric; a time-reversed inversion sums every operator instead.
  if (c.combined && c.cen == 2) c.constant = kMagneticHalfConstant;
  const auto cell = pattern_cell(phase, pattern);
  c.len = {cell[0], cell[1], cell[2]};
  c.ca = static_cast<float>(std::cos(cell[3] * kDegree));
  c.cb = static_cast<float>(std::cos(cell[4] * kDegree));
  c.cg = static_cast<float>(std::cos(cell[5] * kDegree));
  c.derivs = allow_derivs && derivatives_wanted(phase) && job::Job().Arrays.DERIV.allocated();
  c.pif = static_cast<float>(pc.Sym_Factor2);
  c.paf = pc.Sym_Factor;
  return c;
}

// Stores values by component and then by operator, so that loops run along operators. The buffers
// grow but do not shrink, and the padded stretch of each one used is zeroed first.
void fill_operators(Operator_Work& w, const Magnetic_Call& c, bool magnetic) {
  const auto& ops = codes::Phase_Areas(c.phase).Space_Group.Ops;
  const auto& sym = job::Job().Phase_Areas.Symmetry[ix(c.phase)].Ops;
  w.nop = std::min(c.nop, static_cast<int>(ops.size()));
  // Rounds up to whole lanes: 5 operators with lanes of 8 would give 8. np is at least one lane,
  // so the buffers are not empty even for 0 operators.
  w.npad = (w.nop + kSfLanes - 1) / kSfLanes * kSfLanes;
  const auto np = static_cast<std::size_t>(std::max(w.npad, kSfLanes));
  auto fit = [np](std::vector<float>& v) {
    if (v.size() < np) v.resize(np);
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(np), 0.0f);
  };
  for (auto& v : w.hr) fit(v);
  fit(w.ht);
  for (auto* v : {&w.tc, &w.ts, &w.w0, &w.w1}) fit(*v);
  for (int i = 0; i < w.nop; ++i) {
    const auto& op = ops[static_cast<std::size_t>(i)];
    const auto u = static_cast<std::size_t>(i);
    for (std::size_t j = 0; j < 3; ++j)
      w.hr[j][u] = static_cast<float>(op.Rot[0][j]) * c.h[0] + static_cast<float>(op.Rot[1][j]) * c.h[1] +
                   static_cast<float>(op.Rot[2][j]) * c.h[2];
    w.ht[u] = c.h[0] * op.Trans[0] + c.h[1] * op.Trans[1] + c.h[2] * op.Trans[2];
  }
  // The first operator is taken as the identity: h itself and a zero translation, whatever the
  // table holds.
  if (w.nop > 0) {
    w.hr[0][0] = c.h[0], w.hr[1][0] = c.h[1], w.hr[2][0] = c.h[2];
    w.ht[0] = 0.0f;
  }
  w.set_filled.fill(false);
  // The beta products only when some atom needs them (filled on demand below).
  for (auto& v : w.hh) fit(v);
  // Reads hr, so it must run after the identity was put in. Cross terms are doubled because the
  // symmetric form h beta h meets b12 and b21 separately.
  for (int i = 0; i < w.nop; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const float a = w.hr[0][u], b = w.hr[1][u], d = w.hr[2][u];
    w.hh[0][u] = a * a, w.hh[1][u] = b * b, w.hh[2][u] = d * d;
    w.hh[3][u] = 2.0f * a * b, w.hh[4][u] = 2.0f * a * d, w.hh[5][u] = 2.0f * b * d;
  }
  if (!magnetic) return;
  const int sets = std::clamp(job::Phase(c.phase).MagMat, 0, job::kMaxOperatorMatrices);
  const auto& table = tavelox::symmetry::Rotation_Table();
  for (int m = 0; m < sets; ++m) {
    const auto sm = static_cast<std::size_t>(m);
    fit(w.mph[sm]);
    for (auto& e : w.mat[sm]) fit(e);
    for (int i = 0; i < w.nop; ++i) {
      const auto u = static_cast<std::size_t>(i);
      if (u >= sym.size()) break;
      // The code is a signed one-based index: -3 takes table[2] with its sign reversed. A code of
      // 0 leaves a zero matrix for this operator, though its phase is stored all the same.
      const int code = sym[u].Mag_Rot_Index[sm];
      w.mph[sm][u] = sym[u].Mag_Phase[sm];
      if (code == 0 || std::abs(code) > tavelox::symmetry::kRotationTableSize) continue;
      const auto& r = table[static_cast<std::size_t>(std::abs(code) - 1)];
      const float sg = code < 0 ? -1.0f : 1.0f;
      M3 M{};
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) M[a][b] = sg * static_cast<float>(r[a][b]);
      // P goes to the right of M, so it acts on the moment before the rotation does.
      if (c.transform && !c.mode_t) {
        M3 Q{};
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) Q[a][b] = M[a][0] * c.P[0][b] + M[a][1] * c.P[1][b] + M[a][2] * c.P[2][b];
        M = Q;
      }
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) w.mat[sm][3 * a + b][u] = M[a][b];
    }
    w.set_filled[sm] = true;
  }
}

// N_t of 0 or 2 excludes the atom, and Vek = 0 matches any vector. For Vek = -2 and Nvk = 8 the
// atom takes b = 2 and, with Nvk_Negative 'Y', also b = 4 + 2 = 6.
bool atom_selected(const job::Atom_Record& a, int phase, int b) noexcept {
  if (a.N_t == 0 || a.N_t == 2) return false;
  const long long n = a.Vek;
  if (n == 0) return true;
  if (n > 0) return n == b;
  const auto& pc = job::Phase(phase);
  // A negative Vek takes its vector and, in a list augmented with the
  // opposite vectors, the opposite one; in a plain list nothing else.
  if (-n == b) return true;
  return pc.Nvk_Negative == 'Y' && b == pc.Nvk / 2 - n;
}

V3 atom_position(const job::Atom_Record& a, const Magnetic_Call& c) noexcept {
  V3 x{a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
  if (!c.shift) return x;
  V3 y{};
  for (std::size_t k = 0; k < 3; ++k) y[k] = c.P[k][0] * x[0] + c.P[k][1] * x[1] + c.P[k][2] * x[2] + c.t[k];
  return y;
}

float magnetic_form_factor(int pattern, int g, float s2) noexcept {
  const auto& t = job::Species_Table(pattern);
  const int s = std::abs(t.Atom_Magnetic_Species[ix(g)]);
  if (s < 1 || s > job::kMaxSpecies) return 0.0f;
  const int nsc = job::Pattern(pattern).Nsc;
  // A negative Nsc makes species 1 to -Nsc use the interpolated table, at the argument 2000
  // sqrt(s2): s2 = 0.04 is looked up at 400. Other species use three Gaussians and a constant.
  if (nsc < 0 && s <= -nsc) {
    float y = 0.0f;
    Interpolate_Species_Table(pattern, 2000.0f * std::sqrt(s2), s, y);
    return y;
  }
  const auto& r = t.Species_Record[ix(s)];
  return r[0] * std::exp(-r[1] * s2) + r[2] * std::exp(-r[3] * s2) + r[4] * std::exp(-r[5] * s2) + r[6];
}

void atom_factor(const job::Atom_Record& a, const Magnetic_Call& c, float fmag, float& p, float& p_occ) noexcept {
  const double base = c.constant * std::exp(-static_cast<double>(a.P[job::atom_index::kBiso]) * c.s2) * fmag;
  p_occ = static_cast<float>(base);
  p = static_cast<float>(base * a.P[job::atom_index::kOcc]);
}

bool has_betas(const job::Atom_Record& a) noexcept {
  for (std::size_t k = job::atom_index::kBetasFirst; k <= job::atom_index::kBetasLast; ++k)
    if (a.P[k] != 0.0f) return true;
  return false;
}

// The components run along unit vectors of the cell axes, so only the cosines enter: gamma = 120
// degrees and v = (1,1,0) give 1 + 1 - 1 = 1.
float metric_square(const Magnetic_Call& c, const V3& v) noexcept {
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2.0f * v[0] * v[1] * c.cg + 2.0f * v[0] * v[2] * c.cb +
         2.0f * v[1] * v[2] * c.ca;
}

// Dividing by the axis lengths makes the components fractional, and their product with h is then a
// plain sum.
float h_dot(const Magnetic_Call& c, const V3& v) noexcept {
  return c.h[0] * v[0] / c.len[0] + c.h[1] * v[1] / c.len[1] + c.h[2] * v[2] / c.len[2];
}

// |h|^2 equals 4 s2, hence q = 1/|h|^2, and s2 must be positive. With right angles, c = 10, h =
// (0,0,2) and M = (0,0,5): s2 = 0.01, q = 25, h . M = 1, and 25 - 25 = 0, as a moment along h
// gives no intensity.
float perp_square(const Magnetic_Call& c, const V3& mr, const V3& mi, bool cen1) noexcept {
  const float q = 0.25f / c.s2;
  const float hr = h_dot(c, mr);
  float v = metric_square(c, mr) - hr * hr * q;
  if (cen1) {
    const float hi = h_dot(c, mi);
    v += metric_square(c, mi) - hi * hi * q;
  }
  return v;
}

// Gradient of one part of perp_square by the components of v, so the two must change together. gv
// is half the gradient of metric_square, and the factor 2 covers both terms.
V3 perp_gradient(const Magnetic_Call& c, const V3& v) noexcept {
  const float q = 0.25f / c.s2;
  const float hv = h_dot(c, v);
  const V3 gv{v[0] + v[1] * c.cg + v[2] * c.cb, v[1] + v[0] * c.cg + v[2] * c.ca, v[2] + v[0] * c.cb + v[1] * c.ca};
  V3 g{};
  for (std::size_t j = 0; j < 3; ++j) g[j] = 2.0f * (gv[j] - hv * (c.h[j] / c.len[j]) * q);
  return g;
}

// Returned by reference so that a sink scope can install itself and later put the previous one
// back. Null means that results go straight to the job arrays.
Magnetic_SF_Sink_Scope*& magnetic_sink() noexcept {
  thread_local Magnetic_SF_Sink_Scope* sink = nullptr;
  return sink;
}

void prepare_vectors_for_call(int phase) noexcept {
  if (phase < 1 || phase > job::kMaxPhases) return;
  if (Moments_Prepared(phase) == 0 || !common().minus_k_valid[ix(phase)]) prepare_vectors(phase);
}

// With a sink in place the values go to its parts and Mhv is not written, but Mhv must still be
// allocated and cover the reflection.
void store_mhv(const Magnetic_Call& c, const V3& mr, const V3& mi) noexcept {
  auto& m = job::Job().Arrays.Mhv;
  if (!m.allocated() || m.extent(0) < 1 || c.reflection < 1 || static_cast<std::size_t>(c.reflection) > m.extent(1))
    return;
  const std::size_t n = std::min<std::size_t>(3, m.extent(0));
  if (Magnetic_SF_Sink_Scope* sink = magnetic_sink()) {
    Magnetic_Stored_Parts& parts = sink->parts();
    parts.Has_Mhv = true;
    parts.Reflection = c.reflection;
    parts.Count = static_cast<int>(n);
    for (std::size_t j = 0; j < n; ++j) parts.Re[j] = c.paf * mr[j], parts.Im[j] = c.paf * mi[j];
    return;
  }
  for (std::size_t j = 0; j < n; ++j) m(j, ix(c.reflection)) = {c.paf * mr[j], c.paf * mi[j]};
}

float column_multiplier(const job::Atom_Record& a, int col) noexcept { return a.M[ix(col)]; }

// n is the one-based parameter number of the column, and below 1 nothing is added. Adding rather
// than assigning lets columns that share a number sum up, each with its own multiplier, as the
// chain rule asks.
void add_derivative(const job::Atom_Record& a, int col, const Magnetic_Call& c, const V3& gR, const V3& gI,
                    const V3& dmr, const V3& dmi) noexcept {
  const int n = a.N[ix(col)];
  Magnetic_SF_Sink_Scope* const sink = magnetic_sink();
  auto& d = job::Job().Arrays.DERIV;
  const std::size_t size = sink != nullptr ? sink->deriv().size() : d.size();
  if (n < 1 || static_cast<std::size_t>(n) > size) return;
  float v = gR[0] * dmr[0] + gR[1] * dmr[1] + gR[2] * dmr[2];
  if (c.cen == 1) v += gI[0] * dmi[0] + gI[1] * dmi[1] + gI[2] * dmi[2];
  float& target = sink != nullptr ? sink->deriv()[ix(n)] : d(ix(n));
  target += column_multiplier(a, col) * c.pif * v;
}

// The matrix gives fractional components, and the lengths turn them into components along unit
// axis vectors, the form that metric_square expects.
V3 cartesian_to_axes(const M3& o, const V3& len, const V3& u) noexcept {
  V3 r{};
  for (std::size_t j = 0; j < 3; ++j) r[j] = len[j] * (o[j][0] * u[0] + o[j][1] * u[1] + o[j][2] * u[2]);
  return r;
}

M3 orth_cr_of(const std::array<float, 6>& cell) noexcept {
  tavelox::cell::Cell_Type t;
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, t, "A");
  return t.Orth_Cr_cel;
}

}  // namespace detail
}  // namespace refine::scattering
