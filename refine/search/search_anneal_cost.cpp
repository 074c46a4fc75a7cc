// The annealing family's structure factors and cost: the work table of a
// phase, the fast nuclear sums (h R, h t and the beta products of every row
// and operator kept per phase; phases in cycles through a single-precision
// sincos over the operators; each atom's sums kept so that a move of one atom
// sums that atom alone), the magnetic parts through the scattering module's
// annealing twins (which read the work table in VAR's place while they run),
// the R-factor and chi-square costs over integrated intensities or profile
// points, and the moves of one parameter through its location map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "foundations/maths_threads.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/search/search_anneal.h"
#include "refine/search/search_anneal_internal.h"
#include "refine/search/search_internal.h"

namespace refine::search {

using detail::ix;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int kAtomItems = 11;  // x, y, z, Biso, occupancy, six betas

// Holds the atom data that the operator sums and the weight in nuclear_sum read. Comparison is by
// float value, so a NaN member makes a snapshot differ even from itself and the atom is then
// summed again. An item that comes to influence the sums must be added here, or its moves would go
// unnoticed.
struct Atom_Snapshot {
  std::array<float, kAtomItems> v{};
  int in = 0, fin = 0;
  bool operator==(const Atom_Snapshot&) const = default;
};

// Per phase: the operator terms of every row and the kept atom sums.
struct Row_Terms_Cache {
  // These seven values are the key of the cache. prepare_cache compares them and discards the
  // built rows and stamps when one differs.
  int pattern = 0, phase = 0, last = 0, nsym = 0, nat = 0, offset = 0, stride = 0;
  // Term b of operator o in row i lies at (10 i + b) stride + o. th is h t in cycles; q0..q5
  // multiply the betas in the order 11, 22, 33, 12, 13, 23.
  std::vector<float> terms;                // row i: 10 blocks of `stride`: h0 h1 h2 th q0..q5
  std::vector<std::array<float, 3>> h;     // the indices each row was built for
  // One char per row is a memory location of its own, so tasks that fill different rows can set
  // their flags at the same time. The packed bits of a vector<bool> would share words between
  // rows.
  std::vector<char> built;
  std::vector<float> sums;                 // (i nat + j) 2: a w, b w
  std::vector<std::uint32_t> stamp;        // version of atom j the sums were made with (0: none)
  std::vector<Atom_Snapshot> snapshot;
  // Raised by one when the atom's snapshot changes. A kept sum is valid while its stamp equals
  // this number; raising it outdates the atom's sums in all rows without touching them.
  std::vector<std::uint32_t> version;
  std::vector<float> tc, ts;  // one atom's terms over the operators (the calling thread's)
  std::vector<float> fpp;     // f'' of each atom's species
  int checked_cycle = -1;  // the cycle counter at the last check of the atoms
};

// One instance serves the whole module and holds one phase in one pattern at a time.
// Form_Factor_Tables fills the table, nuclear_sum reads it and maintains the cache, and the mode
// members belong to build_mode_positions.
struct Anneal_Cost_State {
  Annealing_Work_Table table;
  Annealing_Options_Type options;
  Row_Terms_Cache cache;
  std::array<bool, job::kMaxPhases> modes_built{};
  std::array<int, job::kMaxPhases> modes_cycle{};
  // Indexed by the global atom number less 1, not by the position within the phase, hence the room
  // for kMaxAtoms entries.
  std::vector<std::array<float, 3>> mode_positions = std::vector<std::array<float, 3>>(job::kMaxAtoms);
  bool divisor_warned = false;
};
Anneal_Cost_State& state() noexcept {
  static Anneal_Cost_State s;
  return s;
}

// sin and cos of 2 pi r: r reduced to [-1/2, 1/2] by the rounding constant
// (|r| < 2^22), an octant polynomial, the quadrant by integer selects; no
// branch, so the loops over operators vectorise. Error below 2e-7. A phase
// that is not finite (an atom sent past the float range) gives NaN sums,
// its quadrant taken as 0 rather than converted from NaN.
__attribute__((always_inline)) inline void sin_cos_cycles(float r, float& s, float& c) noexcept {
  // At this magnitude neighbouring floats are 1 apart, so adding the constant and taking it off
  // again rounds to the nearest integer. This needs strict float arithmetic: a compiler allowed to
  // reassociate would cancel the pair and leave t = 0.
  constexpr float kRound = 12582912.0f;  // 1.5 * 2^23
  const float t = r - ((r + kRound) - kRound);
  // The nearest quarter turn. For r = 0.8, t = -0.2 and 4t = -0.8, so qf = -1, q = 3 and u is 0.05
  // of a turn (0.314 rad). Then sn = 0.309 and cs = 0.951 are swapped and the sine negated: s =
  // -0.951, c = 0.309.
  const float qf = (4.0f * t + kRound) - kRound;
  // The mask also maps negative quadrants: -1 becomes 3 and -2 becomes 2. The test qf == qf fails
  // for NaN alone, and converting a NaN to int would be undefined.
  const int q = static_cast<int>(qf == qf ? qf : 0.0f) & 3;
  const float u = (t - 0.25f * qf) * kTwoPi;
  const float u2 = u * u;
  const float sn = u * (1.0f + u2 * (-1.6666667e-1f + u2 * (8.3333333e-3f + u2 * -1.9841270e-4f)));
  const float cs = 1.0f + u2 * (-0.5f + u2 * (4.1666667e-2f + u2 * (-1.3888889e-3f + u2 * 2.4801587e-5f)));
  // Odd quadrants exchange sine and cosine; the sine is negative in quadrants 2 and 3, the cosine
  // in 1 and 2.
  const bool swap = (q & 1) != 0;
  const float s0 = swap ? cs : sn, c0 = swap ? sn : cs;
  s = (q == 2 || q == 3) ? -s0 : s0;
  c = (q == 1 || q == 2) ? -c0 : c0;
}

// Weighting scheme 2 of a cost: sigma^2 + 0.04 ((Io + 2 Ic) / 3)^2, the agreement
// factors' term (the normal equations of the integrated cycle take 0.01).
constexpr double kScheme2Factor = 0.04;

// The variance of an observation in the chi-square cost: the integrated
// cycle's weight `variance`, or for scheme 2 the agreement factors' term with
// the same chi-square factor and floor.
double scheme2_variance(int p, int k, double io, double ic, double sigma, double variance) noexcept {
  if (job::Pattern(p).Iwg != 2) return variance;
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  // With io = 100, ic = 70 and sigma = 10, g is 80 and v = 100 + 0.04 * 6400 = 356, before the
  // factor below.
  const double g = (io + 2.0 * ic) / 3.0;
  double v = sigma * sigma + kScheme2Factor * g * g;
  if (pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.1f) v *= pp.Chi2_Intens;
  // NaN needs its own test because it compares false with the floor. A NaN ic still reaches the
  // cost, through the (io - ic)^2 that this variance divides.
  if (std::isnan(v) || v < integrated::kVarianceFloor) v = integrated::kVarianceFloor;
  return v;
}

// The position comes separately from the record because a mode phase passes the displaced one. A
// moved amplitude then changes the snapshots of the atoms it displaces, although their own x, y, z
// stay as they were.
Atom_Snapshot snapshot_of(const job::Atom_Record& a, const float* pos) noexcept {
  Atom_Snapshot s;
  s.v[0] = pos[0], s.v[1] = pos[1], s.v[2] = pos[2];
  s.v[3] = a.P[job::atom_index::kBiso], s.v[4] = a.P[job::atom_index::kOcc];
  // Relies on the six betas being consecutive in P, starting at kBeta11.
  for (std::size_t k = 0; k < 6; ++k) s.v[5 + k] = a.P[static_cast<std::size_t>(job::atom_index::kBeta11) + k];
  s.in = a.In, s.fin = a.Fin;
  return s;
}

void prepare_cache(int p, int k, int last, int nsym, int nat, int off) {
  Row_Terms_Cache& c = state().cache;
  // Rounds the operator count up to a multiple of 8: 5 gives 8, 8 stays 8, 12 gives 16.
  const int stride = (nsym + 7) / 8 * 8;
  if (c.pattern == p && c.phase == k && c.last == last && c.nsym == nsym && c.nat == nat && c.offset == off &&
      c.stride == stride)
    return;
  c.pattern = p, c.phase = k, c.last = last, c.nsym = nsym, c.nat = nat, c.offset = off, c.stride = stride;
  std::fill(c.built.begin(), c.built.end(), 0);
  std::fill(c.stamp.begin(), c.stamp.end(), 0u);
  c.snapshot.assign(static_cast<std::size_t>(nat), Atom_Snapshot{});
  // Versions start at 1 while cleared stamps are 0, so no kept sum can pass for a current one
  // after a change of key.
  c.version.assign(static_cast<std::size_t>(nat), 1u);
  c.fpp.assign(static_cast<std::size_t>(nat), 0.0f);
  for (auto& s : c.snapshot) s.v[0] = std::numeric_limits<float>::quiet_NaN();  // differs from any atom
  // Makes the next nuclear_sum read the atoms again even when the cycle counter has not moved
  // since the previous phase.
  c.checked_cycle = -1;
  c.tc.assign(static_cast<std::size_t>(stride), 0.0f);
  c.ts.assign(static_cast<std::size_t>(stride), 0.0f);
}

// Grows the cache to hold row index i (allocation only on growth).
void ensure_row(std::size_t i) {
  Row_Terms_Cache& c = state().cache;
  if (i < c.built.size()) return;
  const std::size_t n = std::max(i + 1, c.built.size() * 2);
  c.built.resize(n, 0);
  c.h.resize(n);
  c.terms.resize(n * 10 * static_cast<std::size_t>(c.stride));
  c.sums.resize(n * static_cast<std::size_t>(c.nat) * 2);
  c.stamp.resize(n * static_cast<std::size_t>(c.nat), 0u);
}

float* row_terms(std::size_t i, const std::array<float, 3>& h) {
  Row_Terms_Cache& c = state().cache;
  // Growth may move the arrays, so pointers into them must be taken after this call. nuclear_sum
  // therefore fetches its pointers to the sums and stamps after row_terms has returned.
  ensure_row(i);
  float* t = &c.terms[i * 10 * static_cast<std::size_t>(c.stride)];
  // The indices are compared exactly. A row whose propagation vector has changed has another h,
  // and is rebuilt with its atom sums marked out of date.
  if (c.built[i] && c.h[i] == h) return t;
  const auto& ops = codes::Phase_Areas(c.phase).Space_Group.Ops;
  const auto st = static_cast<std::size_t>(c.stride);
  // Runs over the padding too: operators from nsym up to the stride get zero terms. The sums stop
  // at nsym, so these entries are not added in as cosines of 0.
  for (int o = 0; o < c.stride; ++o) {
    const auto ou = static_cast<std::size_t>(o);
    float hp[3] = {0.0f, 0.0f, 0.0f}, th = 0.0f;
    if (o < c.nsym && ou < ops.size()) {
      const auto& op = ops[ou];
      // h multiplies the rotation from the left, since h (R x + t) = (h R) x + h t. The operators
      // are thus applied once to the indices of a row rather than to every atom at every
      // evaluation.
      for (std::size_t q = 0; q < 3; ++q)
        hp[q] = h[0] * static_cast<float>(op.Rot[0][q]) + h[1] * static_cast<float>(op.Rot[1][q]) +
                h[2] * static_cast<float>(op.Rot[2][q]);
      th = h[0] * op.Trans[0] + h[1] * op.Trans[1] + h[2] * op.Trans[2];
    }
    t[ou] = hp[0], t[st + ou] = hp[1], t[2 * st + ou] = hp[2], t[3 * st + ou] = th;
    t[4 * st + ou] = hp[0] * hp[0], t[5 * st + ou] = hp[1] * hp[1], t[6 * st + ou] = hp[2] * hp[2];
    // The factor 2 stands for the two equal off-diagonal terms of the symmetric beta tensor, so
    // each beta is used once in the exponent.
    t[7 * st + ou] = 2.0f * hp[0] * hp[1], t[8 * st + ou] = 2.0f * hp[0] * hp[2], t[9 * st + ou] = 2.0f * hp[1] * hp[2];
  }
  c.h[i] = h;
  c.built[i] = 1;
  // The atom sums of the row were made for other indices.
  std::fill_n(&c.stamp[i * static_cast<std::size_t>(c.nat)], c.nat, 0u);
  return t;
}

// The terms of one atom over operators o0..o1-1 into tc, ts (a plain loop
// without a reduction, so it vectorises), then their sums in eight lanes of
// partial sums added in a fixed order.
constexpr int kLanes = 8;
// Forced inline so that each of the two callers below compiles the loops for its own instruction
// set. tc and ts need room for o1 - o0 entries and must not overlap the terms, as __restrict__
// promises.
__attribute__((always_inline)) inline void operator_sums_body(const float* __restrict__ t, int stride, int o0, int o1,
                                                              const Atom_Snapshot& s, bool acentric,
                                                              float* __restrict__ tc, float* __restrict__ ts, float& a,
                                                              float& b) noexcept {
  const auto st = static_cast<std::size_t>(stride);
  const float* __restrict__ h0 = t;
  const float* __restrict__ h1 = t + st;
  const float* __restrict__ h2 = t + 2 * st;
  const float* __restrict__ th = t + 3 * st;
  const float x = s.v[0], y = s.v[1], z = s.v[2];
  // With all six betas zero every factor would be exp(0) = 1, so the exponential loop is left out
  // for isotropic atoms.
  const bool aniso = s.v[5] != 0.0f || s.v[6] != 0.0f || s.v[7] != 0.0f || s.v[8] != 0.0f || s.v[9] != 0.0f ||
                     s.v[10] != 0.0f;
  const int n = o1 - o0;
  // An atom whose operator range is empty, such as one starting beyond nsym, contributes nothing.
  if (n <= 0) {
    a = b = 0.0f;
    return;
  }
  // The term pointers move to the first operator of the range, while tc and ts are filled from 0.
  // The q pointers below carry the same o0.
  h0 += o0, h1 += o0, h2 += o0, th += o0;
  for (int o = 0; o < n; ++o) {
    float sn, cs;
    sin_cos_cycles(x * h0[o] + y * h1[o] + z * h2[o] + th[o], sn, cs);
    tc[o] = cs;
    ts[o] = sn;
  }
  if (aniso) {
    const float* __restrict__ q0 = t + 4 * st + o0;
    const float* __restrict__ q1 = t + 5 * st + o0;
    const float* __restrict__ q2 = t + 6 * st + o0;
    const float* __restrict__ q3 = t + 7 * st + o0;
    const float* __restrict__ q4 = t + 8 * st + o0;
    const float* __restrict__ q5 = t + 9 * st + o0;
    for (int o = 0; o < n; ++o) {
      const float tq = std::exp(-(s.v[5] * q0[o] + s.v[6] * q1[o] + s.v[7] * q2[o] + s.v[8] * q3[o] +
                                  s.v[9] * q4[o] + s.v[10] * q5[o]));
      tc[o] *= tq;
      ts[o] *= tq;
    }
  }
  // Float addition depends on its order. Explicit lanes fix that order, so the compiler may use
  // vector additions without changing the result, and both instruction-set forms agree.
  float la[kLanes] = {}, lb[kLanes] = {};
  int o = 0;
  for (; o + kLanes <= n; o += kLanes)
    for (int l = 0; l < kLanes; ++l) la[l] += tc[o + l], lb[l] += ts[o + l];
  // The remainder goes into lane 0: with 12 operators, one pass fills the eight lanes and the last
  // four values join lane 0.
  for (; o < n; ++o) la[0] += tc[o], lb[0] += ts[o];
  float sa = 0.0f, sb = 0.0f;
  for (int l = 0; l < kLanes; ++l) sa += la[l], sb += lb[l];
  a = sa;
  // For a cen other than 1 the sine sum is set to zero; with a centre of symmetry at the origin
  // the sines of x and -x cancel.
  b = acentric ? sb : 0.0f;
}

// A form for processors with AVX2 (without fused multiply-adds: the same
// values as the baseline's), chosen at the first call rather than by the
// loader, whose resolvers run before a sanitizer's runtime is up.
[[gnu::target("avx2")]] void operator_sums_avx2(const float* __restrict__ t, int stride, int o0, int o1,
                                                const Atom_Snapshot& s, bool acentric, float* __restrict__ tc,
                                                float* __restrict__ ts, float& a, float& b) noexcept {
  operator_sums_body(t, stride, o0, o1, s, acentric, tc, ts, a, b);
}

[[gnu::noinline]] void operator_sums_baseline(const float* __restrict__ t, int stride, int o0, int o1,
                                              const Atom_Snapshot& s, bool acentric, float* __restrict__ tc,
                                              float* __restrict__ ts, float& a, float& b) noexcept {
  operator_sums_body(t, stride, o0, o1, s, acentric, tc, ts, a, b);
}

using Operator_Sums = void (*)(const float*, int, int, int, const Atom_Snapshot&, bool, float*, float*, float&,
                               float&) noexcept;
Operator_Sums operator_sums_form() noexcept {
  // The processor is queried once. Initialisation of a function-local static is thread-safe in
  // C++, so tasks may make this call concurrently.
  static const Operator_Sums form = __builtin_cpu_supports("avx2") ? &operator_sums_avx2 : &operator_sums_baseline;
  return form;
}

// The shared body of the crystal and mode sums; pos(j) gives atom j's position.
template <class Pos>
void nuclear_sum(int p, int last, int r, int k, int nsym, int nat, int off, int cen, const std::array<float, 3>& h,
                 float s2, float& result, Pos&& pos) {
  result = 0.0f;
  job::Job_Data& jd = job::Job();
  const auto& tab = state().table;
  const auto& ops = codes::Phase_Areas(k).Space_Group.Ops;
  // Bounds the three counts so that operators off the end of the table and atoms beyond kMaxAtoms
  // are not read. For example, an offset of kMaxAtoms leaves nat = 0 and the atom loops do
  // nothing.
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  off = std::clamp(off, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - off);
  // Rows count down from `last`: r = last is row 0 and r = last - 3 is row 3. The
  // scattering-factor table uses the same order.
  const auto i = static_cast<std::size_t>(std::max(0, last - r));
  // Must come before row_terms, which takes the phase, stride and atom count from the cache key
  // set here.
  prepare_cache(p, k, last, nsym, nat, off);
  const float* t = row_terms(i, h);
  Row_Terms_Cache& c = state().cache;
  const auto& species = job::Species_Table(p);
  const bool acentric = cen == 1;
  const bool keep = state().options.Moved_Atom_Update;
  // The atoms are read once per value of the cycle counter (raised before
  // every evaluation): an atom whose items changed gets a new version, and
  // its kept sums of every row are then out of date.
  if (c.checked_cycle != jd.Cycle.Cycle_Number) {
    // This loop writes state shared by all rows, so it must not run in several tasks at once.
    // structure_factors_over_cores computes one row alone first; the tasks then find checked_cycle
    // equal to the counter and skip the loop.
    for (int j = 0; j < nat; ++j) {
      const int g = off + j + 1;
      const job::Atom_Record& atom = job::Atom(g);
      const Atom_Snapshot s = snapshot_of(atom, pos(j, atom));
      const auto ju = static_cast<std::size_t>(j);
      // Written as a negated equality so that an atom holding NaN counts as changed at each check.
      if (!(c.snapshot[ju] == s)) {
        c.snapshot[ju] = s;
        ++c.version[ju];
      }
      const int sg = std::abs(species.Atom_Species[static_cast<std::size_t>(g - 1)]);
      // A species number outside the table gives f'' = 0 instead of reading past its end.
      c.fpp[ju] = sg >= 1 && sg <= job::kMaxSpecies ? species.Species_F_Double_Prime[ix(sg)] : 0.0f;
    }
    c.checked_cycle = jd.Cycle.Cycle_Number;
  }
  // One atom's terms over the operators: the cache's room on the calling
  // thread, a worker's own in a task over the cores.
  float* tc = c.tc.data();
  float* ts = c.ts.data();
  if (tavelox::maths::In_Worker()) {
    thread_local std::vector<float> tc_own, ts_own;
    // A worker's buffers outlive the task and grow only when a larger stride comes along, so most
    // rows need no allocation.
    if (tc_own.size() < static_cast<std::size_t>(c.stride)) {
      tc_own.resize(static_cast<std::size_t>(c.stride));
      ts_own.resize(static_cast<std::size_t>(c.stride));
    }
    tc = tc_own.data(), ts = ts_own.data();
  }
  // Index of the row's first atom, in the kept sums and in the work table alike. The nat passed in
  // must therefore be the one the table was filled with.
  const std::size_t row0 = i * static_cast<std::size_t>(nat);
  // Without a table, or when the row lies beyond its end, f counts as 0 and only the f'' parts
  // remain in the result.
  const bool table_ok = tab.Columns.allocated() && row0 + static_cast<std::size_t>(nat) <= tab.Columns.extent(0);
  const float* fr = table_ok && nat > 0 ? &tab.Columns(row0, 0) : nullptr;
  float* kept = c.sums.data() + 2 * row0;
  std::uint32_t* stamp = c.stamp.data() + row0;
  float sum1 = 0.0f, sum2 = 0.0f, sum3 = 0.0f, sum4 = 0.0f;
  const Operator_Sums operator_sums = operator_sums_form();
  for (int j = 0; j < nat; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    float aw = 0.0f, bw = 0.0f;
    if (keep && stamp[ju] == c.version[ju]) {
      aw = kept[2 * ju], bw = kept[2 * ju + 1];
    } else {
      const Atom_Snapshot& s = c.snapshot[ju];
      int o0 = 0, o1 = nsym;
      // In and Fin are 1-based and inclusive: 3 and 6 give o0 = 2, o1 = 6, that is four operators.
      // If either is 0 the atom is summed over all nsym operators.
      if (s.in != 0 && s.fin != 0) {
        o0 = std::max(s.in, 1) - 1;
        o1 = std::min(s.fin, nsym);
      }
      float a = 0.0f, b = 0.0f;
      operator_sums(t, c.stride, o0, o1, s, acentric, tc, ts, a, b);
      // Occupancy and the isotropic temperature factor do not depend on the operator, so they
      // multiply the finished sums once. They belong to the snapshot, hence a change of either
      // also renews the kept values.
      const float w = s.v[4] * std::exp(-s.v[3] * s2);
      aw = a * w, bw = b * w;
      if (keep) {
        kept[2 * ju] = aw, kept[2 * ju + 1] = bw;
        stamp[ju] = c.version[ju];
      }
    }
    const float f = fr != nullptr ? fr[ju] : 0.0f;
    const float fpp = c.fpp[ju];
    // With a and b the cosine and sine sums, the four totals are a f, b f, a f'' and b f''. The
    // real part of F(h) is sum1 - sum4 and the imaginary part sum2 + sum3.
    sum1 += aw * f, sum2 += bw * f, sum3 += aw * fpp, sum4 += bw * fpp;
  }
  const job::Phase_Control& pc = job::Phase(k);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  // A factor of 0 counts as 1, which keeps the divisions below defined.
  const float mf = pc.Sym_Factor == 0.0f ? 1.0f : pc.Sym_Factor;
  auto& a = jd.Arrays;
  const bool row_ok = r >= 1 && r <= jd.Sizes.MaxREFLX && a.ASFA.allocated() && a.BSFA.allocated() &&
                      reflections::Row_Index(r, p) < a.ASFA.size() && reflections::Row_Index(r, p) < a.BSFA.size();
  if (row_ok) {
    const std::size_t ri = reflections::Row_Index(r, p);
    // For these kinds the row already holds parts to be added. They are stored multiplied by
    // Sym_Factor, so they are divided by it before they join the unscaled sums. The arrays are
    // left unchanged, so that the next evaluation adds the same parts again.
    if (pp.Irf == 3 || pp.Irf == -4) {
      sum1 += a.ASFA(ri) / mf;
      sum2 += a.BSFA(ri) / mf;
    } else {
      a.ASFA(ri) = mf * (sum1 - sum4);
      a.BSFA(ri) = mf * (sum2 + sum3);
    }
  }
  // The four squares are the mean of |F(h)|^2 and |F(-h)|^2; the cross term below turns the mean
  // into |F(h)|^2. For sums 3, 1, 0.5, 0.2 the mean is 10.29 and the cross term -0.2, giving 10.09
  // = 2.8^2 + 1.5^2.
  float f2 = sum1 * sum1 + sum2 * sum2 + sum3 * sum3 + sum4 * sum4;
  if (std::abs(pp.Irf) == 4 && std::abs(pp.iPow) < 2) f2 += 2.0f * (sum2 * sum3 - sum4 * sum1);
  result = static_cast<float>(pc.Sym_Factor2) * f2;
}

// The displaced positions of a mode phase, once per evaluation.
void build_mode_positions(int k, int nat, int off) {
  auto& st = state();
  const auto ki = ix(k);
  const int cycle = job::Job().Cycle.Cycle_Number;
  // Both tests matter: the flag is cleared at the start of each cost evaluation, and the counter
  // catches calls made in a new cycle without that clearing.
  if (st.modes_built[ki] && st.modes_cycle[ki] == cycle) return;
  auto& jd = job::Job();
  const auto& pc = job::Phase(k);
  auto& table = jd.Phase_Areas.Vector_Modes;
  // Without a mode table for this phase no record is applied and the atoms keep their reference
  // positions.
  const int nvec = table.allocated && k <= table.Columns ? std::clamp(pc.N_vector_modes, 0, table.Rows) : 0;
  const int namp = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  for (int j = 0; j < nat; ++j) {
    const int g = off + j + 1;
    const auto& atom = job::Atom(g);
    std::array<double, 3> x = {atom.P[job::atom_index::kX], atom.P[job::atom_index::kY], atom.P[job::atom_index::kZ]};
    for (int r = 1; r <= nvec; ++r) {
      const job::Vector_Mode_Record& v = table.at(r, k);
      // Records are matched by label, so every atom of the phase with that label is displaced. A
      // record whose amplitude number is outside 1..namp is passed over.
      if (v.Atm.view() != atom.Label.view() || v.Nm < 1 || v.Nm > namp) continue;
      // Amplitudes are read from the slots of pattern 1, whichever pattern is being computed.
      const double amp = job::Phase_Slot(k, 1, job::kDefaultSpRefBase + v.Nm).Value;
      const double cf = v.Coeff;
      // Displacements add up over the records: coefficient 0.5, vector component 0.02 and
      // amplitude 3 move the atom by 0.03.
      x[0] += cf * v.Vx * amp, x[1] += cf * v.Vy * amp, x[2] += cf * v.Vz * amp;
    }
    st.mode_positions[ix(g)] = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
  }
  st.modes_built[ki] = true;
  st.modes_cycle[ki] = cycle;
}

// VAR and the work table change places while a magnetic twin runs, so the
// twins read the table in VAR's place and VAR itself is never written.
struct Table_In_Var {
  // The exchange changes job data seen by the whole program, so an object of this type must not
  // live while other threads read VAR or the table. During its life state().table.Columns holds
  // the variances, and nuclear_sum must not be called. The destructor swaps back on every way out
  // of the scope, exceptions included.
  Table_In_Var() noexcept { std::swap(job::Job().Arrays.VAR, state().table.Columns); }
  ~Table_In_Var() { std::swap(job::Job().Arrays.VAR, state().table.Columns); }
  Table_In_Var(const Table_In_Var&) = delete;
  Table_In_Var& operator=(const Table_In_Var&) = delete;
};

enum class Description { Moments, Basis, Helical };

float magnetic_twin(Description d, int p, int last, int r, int k, int nsym, int nat, int off, int cen,
                    const std::array<float, 3>& h, float s2, const scattering::Magnetic_SF_Options& o) {
  float v = 0.0f;
  switch (d) {
    // The helical routine takes no `last` and runs without the exchange, so it sees VAR itself in
    // its usual place.
    case Description::Helical: scattering::Magnetic_SF_Helical(p, r, k, nsym, nat, off, cen, h, s2, v, o); break;
    case Description::Basis: {
      const Table_In_Var swap;
      scattering::Magnetic_SF_Basis_SA(p, last, r, k, nsym, nat, off, cen, h, s2, v, o);
      break;
    }
    case Description::Moments: {
      const Table_In_Var swap;
      scattering::Magnetic_SF_Moments_SA(p, last, r, k, nsym, nat, off, cen, h, s2, v, o);
      break;
    }
  }
  return v;
}

// Gives nullptr for a set number outside 1..kMaxDomainSets and for a set without domains;
// magnetic_value then treats the phase as having no domain set.
const job::Magnetic_Domain_Set* domain_set(int k) noexcept {
  const int s = job::Phase(k).MagDom_Set;
  if (s < 1 || s > job::kMaxDomainSets) return nullptr;
  const job::Magnetic_Domain_Set& d = job::Job().Magnetic_Domain_Sets[ix(s)];
  return d.N_Dom >= 1 ? &d : nullptr;
}

// The magnetic value with the phase's domains or chirality mixture.
float magnetic_value(Description d, int p, int last, int r, int k, int nsym, int nat, int off, int cen,
                     const std::array<float, 3>& h, float s2, bool chirality_allowed) {
  const job::Phase_Control& pc = job::Phase(k);
  scattering::Magnetic_SF_Options o;
  o.Transform_Mode = 'N';
  if (const job::Magnetic_Domain_Set* set = domain_set(k)) {
    const int n = std::min(set->N_Dom, job::kMaxDomainsPerSet);
    const codes::Magnetic_Domain_Record& pops = codes::Phase_Areas(k).Domains;
    const bool chir = set->Chir && chirality_allowed;
    o.Transform_Mode = set->Twin ? 'T' : 'N';
    // The domains add as intensities, each weighted by its population: values 10 and 20 with
    // populations 0.6 and 0.4 give 14. The weights are used as they stand, with no division by
    // their sum.
    double m = 0.0;
    for (int i = 0; i < n; ++i) {
      const auto iu = static_cast<std::size_t>(i);
      o.Transform = set->Dom_Rot[iu];
      // A domain's origin shift is passed on for the moment description alone. The options object
      // is reused between domains, so what differs from one to the next has to be set in every
      // pass.
      if (d == Description::Moments && set->Dom_Trans_Given) o.Origin_Shift = set->Dom_Trans[iu];
      o.Chirality_Flag = false;
      m += static_cast<double>(magnetic_twin(d, p, last, r, k, nsym, nat, off, cen, h, s2, o)) * pops.Pop[iu][0].Value;
      if (chir) {
        o.Chirality_Flag = true;
        m += static_cast<double>(magnetic_twin(d, p, last, r, k, nsym, nat, off, cen, h, s2, o)) *
             pops.Pop[iu][1].Value;
      }
    }
    return static_cast<float>(m);
  }
  // Reached without a domain set. The slot value f is the share of the reversed chirality: f =
  // 0.25 with values 10 and 30 gives 0.75 * 10 + 0.25 * 30 = 15.
  if (chirality_allowed && pc.K_Not_Minus_K) {
    const float f = job::Phase_Slot(k, p, integrated::kChiralitySlot).Value;
    o.Chirality_Flag = false;
    const float qn = magnetic_twin(d, p, last, r, k, nsym, nat, off, cen, h, s2, o);
    o.Chirality_Flag = true;
    const float qc = magnetic_twin(d, p, last, r, k, nsym, nat, off, cen, h, s2, o);
    return (1.0f - f) * qn + f * qc;
  }
  return magnetic_twin(d, p, last, r, k, nsym, nat, off, cen, h, s2, o);
}

Description description_of(const job::Phase_Control& pc) noexcept {
  // Hel is tested first, so a helical phase stays helical whatever its Isy.
  if (pc.Hel == 2) return Description::Helical;
  if (pc.Isy == -2) return Description::Basis;
  return Description::Moments;
}

}  // namespace

namespace detail {

// Has to agree with the cases of Annealing_Structure_Factor, where an unlisted kind yields 0. Kind
// 4 is accepted with a positive sign only, as the switch there has no case -4.
bool Annealing_Kind_Supported(int jbt) noexcept {
  switch (std::abs(jbt)) {
    case 0: case 1: case 5: case 6: case 10: return true;
    case 4: return jbt == 4;
    default: return false;
  }
}

std::array<float, 6> Phase_Metric(int pattern, int phase) noexcept {
  std::array<float, 6> m{};
  for (int s = 0; s < 6; ++s)
    m[static_cast<std::size_t>(s)] = job::Phase_Slot(phase, pattern, job::phase_slot::kCellFirst + s).Value;
  return m;
}

Row_Indices Indices_Of_Row(int pattern, int phase, int r, const std::array<float, 6>& m) noexcept {
  const auto& a = job::Job().Arrays;
  const std::size_t ri = reflections::Row_Index(r, pattern);
  Row_Indices out;
  const reflections::Decoded_Reflection dec = reflections::Decode_Reflection_Code(a.IREFS(ri));
  out.ih = dec.H;
  // Without the array of vector numbers, or for a row beyond its end, the reflection is treated as
  // one without a propagation vector.
  out.kv = a.IHKL.allocated() && ri < a.IHKL.size() ? a.IHKL(ri) : 0;
  out.h = {static_cast<float>(dec.H[0]), static_cast<float>(dec.H[1]), static_cast<float>(dec.H[2])};
  if (out.kv > 0 && out.kv <= codes::kMaxVectors) {
    // The indices become H + k, and s2 below is computed from this sum. A satellite thus has its
    // own sin(theta)/lambda and not that of its parent reflection.
    const auto& v = codes::Vector(phase, out.kv).K;
    for (std::size_t i = 0; i < 3; ++i) out.h[i] += v[i].Value;
  }
  const auto& h = out.h;
  // The metric form gives 1/d^2, and a quarter of it is (sin(theta)/lambda)^2. A cubic cell of 5 A
  // has A = B = C = 0.04, so 1 1 1 gives 0.25 * 0.12 = 0.03.
  out.s2 = 0.25f * (m[0] * h[0] * h[0] + m[1] * h[1] * h[1] + m[2] * h[2] * h[2] + m[3] * h[1] * h[2] +
                    m[4] * h[0] * h[2] + m[5] * h[0] * h[1]);
  return out;
}

float Annealing_Structure_Factor(int p, int last, int r, int k, int nat, int off, const Row_Indices& ri) {
  const job::Phase_Control& pc = job::Phase(k);
  const int nsym = pc.Nsym, cen = pc.Cen;
  float q = 0.0f, m = 0.0f;
  bool magnetic = false;
  switch (pc.Jbt) {
    case 0: Nuclear_SF_Squared_SA(p, last, r, k, nsym, nat, off, cen, ri.h, ri.s2, q); break;
    case 4: reflections::Nuclear_SF_Rigid_Body_SA(p, r, k, nsym, nat, off, cen, ri.h, ri.s2, q); break;
    case 6: case -6: Nuclear_SF_Symmetry_Modes_SA(p, last, r, k, nsym, nat, off, cen, ri.h, ri.s2, q); break;
    case 1: case -1:
      m = magnetic_value(description_of(pc), p, last, r, k, nsym, nat, off, cen, ri.h, ri.s2, true);
      q = m;
      magnetic = true;
      break;
    case 5: case -5:
      scattering::Magnetic_SF_User(p, r, k, nsym, nat, off, cen, ri.ih, ri.h, ri.s2, m);
      q = m;
      magnetic = true;
      break;
    case 10: case -10:
      // The multipole routine delivers its value directly in q. `magnetic` is still false at this
      // break, so no magnetic part is stored for the row.
      if (job::Phase_Pattern(k, p).Itypdata == 2) {
        scattering::Magnetic_SF_Multipoles(p, r, k, nsym, nat, off, cen, ri.h, ri.s2, q);
        break;
      }
      magnetic = true;
      // A row with a propagation vector is magnetic alone. A row without one gets the nuclear
      // part, plus a magnetic part if the phase has magnetic atoms and no propagation vectors at
      // all.
      if (ri.kv != 0) {
        m = magnetic_value(description_of(pc), p, last, r, k, nsym, nat, off, cen, ri.h, ri.s2, true);
        q = m;
      } else {
        Nuclear_SF_Squared_SA(p, last, r, k, nsym, nat, off, cen, ri.h, ri.s2, q);
        if (pc.MagMat >= 1 && pc.Nvk == 0)
          m = magnetic_value(pc.Isy == -2 ? Description::Basis : Description::Moments, p, last, r, k, nsym, nat, off,
                             cen, ri.h, ri.s2, false);
        q += m;
      }
      break;
    default: return 0.0f;  // no structure factor of this kind: FF stays 0
  }
  // Stores m even when it is 0, so that a row without a magnetic part does not keep a value from
  // earlier.
  if (magnetic) job::Store_Reflection_Magnetic(r, p, m);
  return q;
}

// Discards what was prepared from the previous configuration, in the scattering module and for the
// modes. Annealing_Cost calls it before the first structure factor; without it, moved moments or
// amplitudes could be evaluated with old values.
void Clear_Evaluation_Flags() noexcept {
  scattering::Clear_Moments_Prepared();
  scattering::Clear_Mode_Ready_Flags();
  state().modes_built.fill(false);
}

void Reset_Cost_Warnings() noexcept { state().divisor_warned = false; }

}  // namespace detail

const Annealing_Work_Table& Work_Table() noexcept { return state().table; }
Annealing_Options_Type& Annealing_Options() noexcept { return state().options; }

bool Form_Factor_Tables(int pattern, int phase, int atom_offset, int last, int first,
                        const std::array<float, 6>& metric) {
  auto& jd = job::Job();
  const int p = pattern, k = phase;
  const int nat = std::max(0, job::Phase(k).Nat);
  const int nref = std::max(0, last - first + 1);
  // Computed in 64 bits because the product can pass the int range: 1000 atoms times 3000000
  // reflections is 3000000000.
  const long long rows = static_cast<long long>(nat) * nref;
  Annealing_Work_Table& t = state().table;
  const std::int64_t bytes = rows * 2 * static_cast<std::int64_t>(sizeof(float));
  // The limit is optional; when one is set, the request is refused before any allocation is tried.
  const bool over_limit = jd.Allocation_Limit && jd.Allocated_Memory + bytes > *jd.Allocation_Limit;
  bool ok = !over_limit;
  if (ok) {
    try {
      t.Columns.assign({static_cast<std::size_t>(rows), 2, 1}, bytes, 0.0f);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    // Empties the table so that nothing filled for an earlier phase stays behind after the
    // failure. nuclear_sum then finds no columns and takes f as 0.
    t = Annealing_Work_Table{};
    job::Write_Screen_Line_Value(" W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =",
                                 static_cast<int>(std::min<long long>(rows, std::numeric_limits<int>::max())), 0.0f,
                                 1);
    job::Stop_Warning_Message(" The work table of NATM x NREF scattering factors could not be allocated", 1);
    return false;
  }
  t.Pattern = p, t.Phase = k, t.Offset = atom_offset, t.Nat = nat, t.First = first, t.Last = last;
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  const job::Pattern_Control& pat = job::Pattern(p);
  const auto& sp = job::Species_Table(p);
  const bool electron = std::abs(pp.Jtyp) == 4;
  const int nsc = pat.Nsc;
  std::size_t m = 0;
  // m runs on through both loops, which makes the entry of atom j (from 1) in row r equal to (last
  // - r) nat + j - 1. Skipping an atom without advancing m would shift all entries after it.
  for (int r = last; r >= first; --r) {
    const detail::Row_Indices ri = detail::Indices_Of_Row(p, k, r, metric);
    // For Jtyp -1 each reflection carries its own wavelength in its row; the other types share the
    // one of the phase.
    const float lambda = pp.Jtyp == -1 ? reflections::REFS(r, 5, p) : pp.Lambda;
    reflections::Extinction_Correction(p, r, k, ri.h, ri.s2, lambda);
    // Rounding, or a metric that is not positive, could make s2 slightly negative, and its square
    // root would be NaN.
    const float stl = std::sqrt(std::max(ri.s2, 0.0f));
    for (int j = 1; j <= nat; ++j, ++m) {
      const int g = atom_offset + j;
      const int sg = g >= 1 && g <= job::kMaxAtoms ? std::abs(sp.Atom_Species[ix(g)]) : 0;
      float f = 0.0f;
      if (sg >= 1 && sg <= job::kMaxSpecies) {
        const auto si = ix(sg);
        // A negative Nsc marks species 1..-Nsc as given by a table of points. Those are
        // interpolated at 2000 sin(theta)/lambda, so 0.25 is looked up at 500.
        if (nsc < 0 && sg <= -nsc && sp.Species_Table_Points[si] > 0) {
          float y = 0.0f;
          scattering::Interpolate_Species_Table(p, 2000.0f * stl, sg, y);
          f = y + sp.Species_F_Prime[si];
        } else {
          const auto& rec = sp.Species_Record[si];
          f = rec[8] + sp.Species_F_Prime[si];
          // Four Gaussians, amplitude and exponent in turn in rec[0..7], on top of the constant
          // rec[8].
          for (std::size_t c = 0; c < 4; ++c) f += rec[2 * c] * std::exp(-rec[2 * c + 1] * ri.s2);
          // The Mott-Bethe relation turns the X-ray factor into the electron one, with rec[10] in
          // the place of the nuclear charge. At s2 = 0 the quotient is undefined and the factor is
          // set to 0.
          if (electron) f = ri.s2 > 0.0f ? (rec[10] - f) * kElectronConstant / ri.s2 : 0.0f;
        }
      }
      t.Columns(m, 0) = f;
      const int ms = g >= 1 && g <= job::kMaxAtoms ? std::abs(sp.Atom_Magnetic_Species[ix(g)]) : 0;
      if (ms >= 1 && ms <= job::kMaxSpecies) {
        float fm = 0.0f;
        if (nsc < 0 && ms <= -nsc) {
          scattering::Interpolate_Species_Table(p, 2000.0f * stl, ms, fm);
        } else {
          const auto& rec = sp.Species_Record[ix(ms)];
          fm = rec[0] * std::exp(-rec[1] * ri.s2) + rec[2] * std::exp(-rec[3] * ri.s2) +
               rec[4] * std::exp(-rec[5] * ri.s2) + rec[6];
        }
        t.Columns(m, 1) = fm;
      }
    }
  }
  return true;
}

void Nuclear_SF_Squared_SA(int pattern, int last, int r, int phase, int nsym, int nat, int atom_offset, int cen,
                           const std::array<float, 3>& h, float s2, float& result) {
  // Hands over the start of P as the position, which relies on x, y and z being its first three
  // entries.
  nuclear_sum(pattern, last, r, phase, nsym, nat, atom_offset, cen, h, s2, result,
              [](int, const job::Atom_Record& a) { return a.P.data(); });
}

void Nuclear_SF_Symmetry_Modes_SA(int pattern, int last, int r, int phase, int nsym, int nat, int atom_offset,
                                  int cen, const std::array<float, 3>& h, float s2, float& result) {
  // The mode flags are indexed by phase, so the number is tested before anything is looked up.
  if (phase < 1 || phase > job::kMaxPhases) {
    result = 0.0f;
    return;
  }
  const int off = std::clamp(atom_offset, 0, job::kMaxAtoms);
  const int n = std::clamp(nat, 0, job::kMaxAtoms - off);
  // Has to precede nuclear_sum, whose check of the atoms compares these positions with the last
  // snapshots.
  build_mode_positions(phase, n, off);
  const auto& pos = state().mode_positions;
  nuclear_sum(pattern, last, r, phase, nsym, n, off, cen, h, s2, result,
              [&](int j, const job::Atom_Record&) { return pos[static_cast<std::size_t>(off + j)].data(); });
}

namespace {

// A crystal phase's reflections over the cores, or false where they go on
// one thread: each writes its own squared structure factor, A and B, and
// its own row of the kept terms and atom sums, whose value does not depend
// on the order. The first row alone before them sets the evaluation up (the
// cache's phase, the atoms read once per evaluation); the room of every
// row is made before too.
[[gnu::noinline]] bool structure_factors_over_cores(int p, int k, int atom_offset, int last, int first, int nat,
                                                    const std::array<float, 6>& metric) {
  constexpr int kTaskRows = 32;
  const int rows = last - first + 1;
  // Kinds other than 0 stay on one thread: mode positions are built on demand in shared state, and
  // the magnetic twins exchange VAR with the work table. Short lists are not worth distributing.
  if (job::Phase(k).Jbt != 0 || rows <= kTaskRows || tavelox::maths::Thread_Count() <= 1) return false;
  auto& a = job::Job().Arrays;
  const auto structure_factor = [&](int r) {
    const detail::Row_Indices ri = detail::Indices_Of_Row(p, k, r, metric);
    a.FF(reflections::Row_Index(r, p)) = detail::Annealing_Structure_Factor(p, last, r, k, nat, atom_offset, ri);
  };
  structure_factor(last);
  // Growth inside a task would move the arrays while other tasks hold pointers into them.
  ensure_row(static_cast<std::size_t>(rows - 1));
  tavelox::maths::Parallel_For(tavelox::maths::Task_Count(static_cast<std::size_t>(rows - 1), kTaskRows), [&](int t) {
    // Each task takes a block of rows downwards, after the row already done. With last = 100 and
    // first = 1, task 0 computes rows 99 to 68 and task 3 the remaining rows 3 to 1.
    const int r0 = last - 1 - t * kTaskRows, r1 = std::max(first, r0 - kTaskRows + 1);
    for (int r = r0; r >= r1; --r) structure_factor(r);
  });
  return true;
}

}  // namespace

void Annealing_Cost(int pattern, int phase, int atom_offset, int last, int first, double observed_sum, float& cost,
                    bool plot) {
  auto& jd = job::Job();
  auto& a = jd.Arrays;
  const int p = pattern, k = phase;
  // Comes first, because everything below must see the configuration as it is after the latest
  // move.
  detail::Clear_Evaluation_Flags();
  const int nat = std::max(0, job::Phase(k).Nat);
  const std::array<float, 6> metric = detail::Phase_Metric(p, k);
  if (!structure_factors_over_cores(p, k, atom_offset, last, first, nat, metric))
    for (int r = last; r >= first; --r) {
      const detail::Row_Indices ri = detail::Indices_Of_Row(p, k, r, metric);
      a.FF(reflections::Row_Index(r, p)) = detail::Annealing_Structure_Factor(p, last, r, k, nat, atom_offset, ri);
    }
  const job::Pattern_Control& pat = job::Pattern(p);
  const bool chi2 = jd.Control.Chi2_Cost;
  const int nre = std::max(0, jd.Control.Nre);
  // The degrees of freedom: 12 observations with 15 parameters would give -3 and turn the cost
  // negative, so 1 is used instead. The message appears once until Reset_Cost_Warnings, not at
  // each of the many evaluations.
  auto divisor = [&](double d) {
    if (d > 0.0) return d;
    if (!state().divisor_warned) {
      job::Write_Screen_Line(" => Warning: observations - parameters <= 0 in the annealing chi2: divided by 1");
      state().divisor_warned = true;
    }
    return 1.0;
  };
  const bool can_plot = plot && a.Y.allocated() && a.YC.allocated() && a.TXV.allocated();
  int n_plot = 0;
  auto put_plot = [&](double yo, double yc, float x) {
    const auto n = static_cast<std::size_t>(n_plot);
    // Points beyond the plot arrays are dropped without being counted, so n_plot is the number
    // actually stored.
    if (!can_plot || n >= a.Y.extent(0) || static_cast<std::size_t>(p) > a.Y.extent(1)) return;
    a.Y(n, ix(p)) = static_cast<float>(yo);
    a.YC(n, ix(p)) = static_cast<float>(yc);
    a.TXV(n, ix(p)) = x;
    ++n_plot;
  };
  if (pat.Ipr == -1 || pat.Ipr == -2) {
    auto& list = jd.Phase_Areas.Profile_Intensity;
    const int npts = std::clamp(list.Npoi_Used, 0, static_cast<int>(list.Points.size()));
    job::Parameter_Slot& scale = job::Phase_Slot(k, p, job::phase_slot::kScale);
    auto calc = [&](const job::Profile_Point_Type& pt, double s) {
      double y = 0.0;
      for (int c = 0; c < pt.N_Contrib && static_cast<std::size_t>(c) < pt.Contrib.size(); ++c) {
        // The contributions of a point belong to consecutive rows counted down from
        // Ref_Index_High: with 12 and three contributions, they are rows 12, 11 and 10.
        const int row = pt.Ref_Index_High - c;
        if (row < 1 || row > jd.Sizes.MaxREFLX) continue;
        y += static_cast<double>(pt.Contrib[static_cast<std::size_t>(c)]) * s * a.FF(reflections::Row_Index(row, p));
      }
      return y;
    };
    if (jd.Control.Nscalef != 0) {
      double sc = 0.0;
      for (int i = 0; i < npts; ++i) sc += calc(list.Points[static_cast<std::size_t>(i)], scale.Value);
      // Brings the calculated total to the observed one before the cost is taken: scale 2 with 500
      // observed and 400 calculated becomes 2.5. A zero or non-finite total leaves the scale as it
      // was, so one bad move does not spoil it for the next.
      if (sc != 0.0 && std::isfinite(sc)) scale.Value = static_cast<float>(scale.Value * list.Sum_Yobs / sc);
    }
    double num = 0.0, den = 0.0;
    for (int i = 0; i < npts; ++i) {
      job::Profile_Point_Type& pt = list.Points[static_cast<std::size_t>(i)];
      const double yc = calc(pt, scale.Value);
      pt.Ycal = static_cast<float>(yc);
      const double yo = pt.Yobs;
      if (chi2) {
        double v = pt.Sigma2;
        switch (pat.Iwg) {
          case 1: v = list.Mean_Sigma2; break;
          case 2: {
            const double g = (yo + 2.0 * yc) / 3.0;
            v += kScheme2Factor * g * g;
            break;
          }
          case 3: {
            // Without a weight record for the pattern, the values of a default-constructed one are
            // used.
            const auto w = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(p) ? a.WGHT(ix(p)).Values
                                                                                               : job::Weight_Record{}.Values;
            // P mixes the observed and calculated values: w[5] = 0.25 with yo = 80 and yc = 60
            // gives 65. It enters the variance both squared and linearly.
            const double P = w[5] * yo + (1.0 - w[5]) * yc;
            v += (w[0] * P) * (w[0] * P) + w[1] * P + w[3];
            break;
          }
          default: break;
        }
        num += (yo - yc) * (yo - yc) / std::max(v, integrated::kVarianceFloor);
      } else {
        num += std::fabs(yo - yc);
        den += yo;
      }
      put_plot(yo, yc, pt.X_Value);
    }
    if (chi2)
      cost = static_cast<float>(num / divisor(static_cast<double>(npts) - nre));
    else
      cost = den > 0.0 ? static_cast<float>(100.0 * num / den) : std::numeric_limits<float>::quiet_NaN();
  } else {
    if (jd.Control.Nscalef != 0) {
      double sc = 0.0;
      for (int r = last; r >= first; --r) {
        const std::size_t ri = reflections::Row_Index(r, p);
        if (a.ICOD(ri) == 0) continue;
        sc += static_cast<double>(job::Phase_Slot(k, p, integrated::Scale_Slot(a.ICOD(ri))).Value) * a.CORR(ri) *
              a.FF(ri);
      }
      if (sc != 0.0 && std::isfinite(sc)) {
        // One ratio multiplies all the scale slots, so the proportions between them stay as they
        // are while the calculated total is fitted to observed_sum.
        const double ratio = observed_sum / sc;
        // The 24 distinct scale slots (codes 0 and 1 share slot 1).
        for (std::size_t c = 1; c < integrated::Scale_Code_Table.size(); ++c) {
          job::Parameter_Slot& sl = job::Phase_Slot(k, p, integrated::Scale_Code_Table[c]);
          sl.Value = static_cast<float>(sl.Value * ratio);
        }
      }
    }
    double ic = 0.0, num = 0.0;
    int groups = 0;
    // Overlapping reflections form a group: rows with a negative FOBS add their intensity to ic,
    // and the next row with an observation closes the group. With calculated parts 60, 90 and 80
    // and FOBS -1, -1 and 250, 230 is compared with 250. This depends on going from last down to
    // first.
    for (int r = last; r >= first; --r) {
      const std::size_t ri = reflections::Row_Index(r, p);
      if (a.ICOD(ri) == 0) continue;
      ic +=
          static_cast<double>(job::Phase_Slot(k, p, integrated::Scale_Slot(a.ICOD(ri))).Value) * a.CORR(ri) * a.FF(ri);
      const double io = a.FOBS(ri);
      if (io < 0.0) continue;
      ++groups;
      if (chi2) {
        const double sigma = a.SIGM(ri);
        const integrated::Intensity_Weight w =
            integrated::Integrated_Intensity_Weight(p, k, io, ic, sigma, reflections::REFS(r, 4, p));
        // The factor and, for schemes other than 2, the variance come from the
        // integrated-intensity cycle; scheme2_variance replaces the variance for scheme 2.
        num += w.Factor * (io - ic) * (io - ic) / scheme2_variance(p, k, io, ic, sigma, w.Variance);
      } else {
        num += std::fabs(io - ic);
      }
      put_plot(io, ic, reflections::REFS(r, 4, p));
      // Starts the next group. The rows passed over above leave ic standing on purpose of the sum,
      // as their intensity belongs to the observation still to come.
      ic = 0.0;
    }
    if (chi2) {
      // Uses the phase's count of observations when it is set, and otherwise the number of groups
      // closed in the loop above.
      const int nobs = job::Phase_Pattern(k, p).Nobs_Int > 0 ? job::Phase_Pattern(k, p).Nobs_Int : groups;
      cost = static_cast<float>(num / divisor(static_cast<double>(nobs) - nre));
    } else {
      // Without a positive observed total the R-factor is undefined. NaN is returned rather than
      // 0, which would look like a perfect fit.
      cost = observed_sum > 0.0 ? static_cast<float>(100.0 * num / observed_sum)
                                : std::numeric_limits<float>::quiet_NaN();
    }
  }
  if (can_plot) jd.Sizes.NPTS[ix(p)] = n_plot;
}

bool Apply_Configuration_Shift(int pattern, int phase, int i, int& overflow, const Location_Map& map, float& shift) {
  const auto iu = static_cast<std::size_t>(i);
  if (i < 0 || iu >= map.Count.size()) return false;
  const int count = map.Count[iu];
  // The first place is stored at entry i itself, so a count of 3, or -3 for domains, means two
  // further places.
  const int extra = std::max(0, std::abs(count) - 1);
  auto place = [&](const std::vector<int>& list, int n) {
    // n = 0: the first place; n >= 1: the n-th further one.
    const std::size_t at = n == 0 ? iu : static_cast<std::size_t>(overflow + n - 1);
    return at < list.size() ? list[at] : 0;
  };
  if (count > 0 && iu < map.Atoms.size() && map.Atoms[iu] != 0) {
    for (int n = 0; n <= extra; ++n) {
      const int code = place(map.Atoms, n);
      // Undoes the code 65 g + s: 458 is atom 7, slot 3. A remainder of 0 is no slot and is
      // skipped.
      const int g = code / 65, s = code % 65;
      if (g < 1 || g > job::kMaxAtoms || s < 1) continue;
      job::Atom_Record& at = job::Atom(g);
      at.P[ix(s)] += at.M[ix(s)] * shift;
    }
    // Moves the index to the further places of the next parameter. The caller must therefore start
    // at the number of parameters and go through them in order from 0. With counts 2, 1 and 3,
    // parameter 0 has its further place at entry 3 and parameter 2 at entries 4 and 5.
    overflow += extra;
    return false;
  }
  if (count > 0 && iu < map.Phase_Slots.size() && map.Phase_Slots[iu] != 0) {
    for (int n = 0; n <= extra; ++n) {
      const int e = place(map.Phase_Slots, n);
      if (e < 1 || e > job::kPhaseSlots) continue;
      job::Parameter_Slot& sl = job::Phase_Slot(phase, pattern, e);
      sl.Value += sl.Multiplier * shift;
    }
    overflow += extra;
    return false;
  }
  if (count < 0) {
    auto& d = codes::Phase_Areas(phase).Domains;
    const int nd = std::clamp(d.N_Domains, 0, codes::kMaxDomains);
    auto pop_of = [&](int code) -> codes::Domain_Population* {
      if (code < 1 || code > 2 * nd) return nullptr;
      // With nd = 4, code 2 is the first population of domain 2 and code 6 its chirality one.
      return code <= nd ? &d.Pop[ix(code)][0] : &d.Pop[ix(code - nd)][1];
    };
    // The last population gives up what the others gain, which keeps their total constant. With
    // chirality it is the second population of the last domain, otherwise the first.
    codes::Domain_Population* balance = nd >= 1 ? &d.Pop[ix(nd)][d.Chirality ? 1 : 0] : nullptr;
    double u = 0.0;
    for (int n = 0; n <= extra; ++n)
      if (codes::Domain_Population* pp = pop_of(place(map.Domains, n)); pp != nullptr && pp != balance)
        u += pp->Multiplier;
    bool reduced = false;
    if (balance != nullptr) {
      auto outside = [&](float s) {
        const double v = balance->Value - u * s;
        return v < 0.0 || v > 1.0;
      };
      // For a balance of 0.25, u = 1 and a shift of 0.8, the trials 0.8 and 0.4 leave it negative
      // and 0.2 is taken, leaving 0.05. Repeated halving reaches 0 in the end, so the loop
      // terminates.
      while (shift != 0.0f && outside(shift)) {
        shift *= 0.5f;
        reduced = true;
      }
      if (outside(shift)) shift = 0.0f;  // the balancing population lies outside [0, 1] already
      balance->Value = static_cast<float>(balance->Value - u * shift);
    }
    // The balancing population is left out here, as it was already changed above; moving it again
    // would break the constant total.
    for (int n = 0; n <= extra; ++n)
      if (codes::Domain_Population* pp = pop_of(place(map.Domains, n)); pp != nullptr && pp != balance)
        pp->Value += pp->Multiplier * shift;
    overflow += extra;
    return reduced;
  }
  return false;
}

void Locate_Refined_Parameters(int pattern, int phase, int atom_count, int atom_offset, int n, Location_Map& map) {
  const auto& a = job::Job().Arrays;
  n = std::clamp(n, 0, static_cast<int>(a.ILI.size()));
  const auto nu = static_cast<std::size_t>(n);
  map.Atoms.assign(nu, 0);
  map.Phase_Slots.assign(nu, 0);
  map.Domains.assign(nu, 0);
  map.Count.assign(nu, 0);
  auto add = [&](std::vector<int>& list, std::size_t i, int code, int& found) {
    if (found == 0) {
      list[i] = code;
    } else {
      // All three lists grow together, so one overflow index is valid in whichever of them the
      // parameter's places are stored.
      map.Atoms.push_back(0), map.Phase_Slots.push_back(0), map.Domains.push_back(0);
      list.back() = code;
    }
    ++found;
  };
  for (std::size_t i = 0; i < nu; ++i) {
    const int v = a.ILI(i);
    int found = 0;
    // A number of 0 leaves the count at 0, and Apply_Configuration_Shift then moves nothing for
    // this entry.
    if (v == 0) continue;
    for (int g = atom_offset + 1; g <= atom_offset + atom_count && g <= job::kMaxAtoms; ++g) {
      if (g < 1) continue;
      const job::Atom_Record& at = job::Atom(g);
      for (int s = 1; s <= job::kAtomSlots; ++s)
        if (at.N[ix(s)] == v) add(map.Atoms, i, 65 * g + s, found);
    }
    // The kinds are searched in turn, and a later one only if the earlier gave nothing. All places
    // of a parameter are thus of one kind, as Apply_Configuration_Shift expects when it picks a
    // list by the first place.
    if (found == 0)
      for (int e = 1; e <= job::kPhaseSlots; ++e)
        if (job::Phase_Slot(phase, pattern, e).Number == v) add(map.Phase_Slots, i, e, found);
    if (found == 0) {
      const auto& d = codes::Phase_Areas(phase).Domains;
      const int nd = std::clamp(d.N_Domains, 0, codes::kMaxDomains);
      for (int side = 0; side < 2; ++side)
        for (int dd = 1; dd <= nd; ++dd)
          if (static_cast<int>(std::lround(d.Pop[ix(dd)][static_cast<std::size_t>(side)].Number)) == v)
            add(map.Domains, i, dd + side * nd, found);
      // The sign tells Apply_Configuration_Shift to treat the parameter as a population with
      // balancing. A number found nowhere ends with a count of 0.
      map.Count[i] = -found;
      continue;
    }
    map.Count[i] = found;
  }
}

// The mode positions themselves are kept: with the flags cleared they are rebuilt before they are
// next read.
void Reset_Annealing_Cost() noexcept {
  Anneal_Cost_State& s = state();
  s.table = Annealing_Work_Table{};
  s.options = Annealing_Options_Type{};
  s.cache = Row_Terms_Cache{};
  s.modes_built.fill(false);
  s.modes_cycle.fill(0);
  s.divisor_warned = false;
}
// Registers the reset while this translation unit's static objects are initialised; the constant
// exists for that side effect and its value is not read here.
[[maybe_unused]] const bool kRunResetAnnealingCost = job::Register_Run_Reset("search.annealing_cost", &Reset_Annealing_Cost);

}  // namespace refine::search
