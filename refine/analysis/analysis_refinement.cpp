// Analysis of the refinement of one pattern in the run summary (unit 8) and
// the parameter-results file (unit 2): the expected profile R-factor by
// Poisson noise drawn on the observed counts, the effective number of
// reflections at three overlap levels, the classes of the refined parameters
// and the ones shared by several items, the phases' sharpest reflections,
// SCOR estimates (J.-F. Berar & P. Lelann, J. Appl. Cryst. 24 (1991) 1;
// H. G. Scott, J. Appl. Cryst. 16 (1983) 159; G. S. Pawley, J. Appl. Cryst.
// 13 (1980) 630), warnings and a verdict. Single precision as the figures
// are printed; every division is guarded so that no field shows NaN.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/random_discrete.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

// Works out figures that judge the refinement of one pattern and prints them to the summary, with
// short tagged records for the parameter unit when asked. Write_Refinement_Analysis checks the
// pattern number, builds one Refinement_Analysis object and runs its Write. The early steps fill
// members with phase weights, expected residuals, parameter classes and effective reflection
// counts, and the later steps print from those members and add up warnings, so the order of calls
// in Write matters. Job data and arrays are read through references, but the caller's phase areas
// are overwritten with fractions of their total.
bool Is_In_Window(float x, float lo, float hi) noexcept { return lo <= x && x <= hi; }

namespace {

constexpr int kSummary = job::kSummaryUnit;  // ".sum"
constexpr int kRpa = job::kParameterUnit;    // ".rpa"
constexpr float kTwoPi = 6.28318531f;
const std::string kDashes = "       ----------------------------------------------------";

// A zero divisor, a NaN or an overflowing quotient all give 0, so a printed 0 can mean "not
// available" as well as a true zero. Callers chain on this: an s of 0 gives a d of 0 and then a Q
// of 0.
float safe_div(float a, float b) noexcept {
  if (b == 0.0f) return 0.0f;
  const float v = a / b;
  return std::isfinite(v) ? v : 0.0f;
}
// Negative, NaN and infinite arguments give 0, because the comparison with 0 fails for NaN and
// isfinite rejects infinity.
float safe_sqrt(float v) noexcept { return v > 0.0f && std::isfinite(v) ? std::sqrt(v) : 0.0f; }
float finite(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

std::string F(float v, int w, int d) { return tx::fmt_f(finite(v), w, d); }
std::string I(long long v, int w) { return tx::fmt_i(v, w); }

// A small function object bound to one unit, so that out("...") and rpa("...") each write one
// record.
struct Lines {
  int unit;
  void operator()(const std::string& s) const { tx::write_record(unit, s); }
};

// The reflection kind of a packed code (its wavelength bits 24-26).
int code_kind(int code) noexcept {
  // The magnitude is taken in 64 bits because negating the lowest int would overflow. The sign of
  // a code plays no part: 33554435 and -33554435 are both 2 * 2^24 + 3 and give kind 2.
  const long long m = code < 0 ? -static_cast<long long>(code) : code;
  return static_cast<int>((m >> 24) & 7);
}

// Cell volume from a, b, c, alpha, beta, gamma (degrees).
float cell_volume(const std::array<float, 6>& c) noexcept {
  const float ca = tavelox::maths::Cos_Deg_sp(c[3]), cb = tavelox::maths::Cos_Deg_sp(c[4]),
              cg = tavelox::maths::Cos_Deg_sp(c[5]);
  // The bracket of the triclinic volume formula. With three right angles it is 1 and the volume is
  // a*b*c; with gamma = 120 and the others 90 it is 1 - 0.25 = 0.75, a factor of 0.866. Angles
  // that form no cell make it 0 or negative, and the volume is then 0.
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  return c[0] * c[1] * c[2] * safe_sqrt(r);
}

// The analysis of one pattern: the steps share what the earlier ones found.
class Refinement_Analysis {
 public:
  // The pattern number must already be in range, since it is used here to look up the pattern and,
  // less 1, as an unsigned array column. The tables are held by reference and must outlive the
  // object. Members are initialised in the order of their declaration, so j has to stay declared
  // before arr, maxreflx and want_rpa, which read it.
  Refinement_Analysis(int pattern, int phases, int parameters, const Phase_Table& s_int, const Phase_Table& rb,
                      const Phase_Table& rf, Phase_Table& a)
      : n(pattern),
        Nph(std::clamp(phases, 0, job::kMaxPhases)),
        NP(std::max(parameters, 0)),
        S_int(s_int),
        RB(rb),
        RF(rf),
        A(a),
        j(job::Job()),
        arr(j.Arrays),
        pc(job::Pattern(pattern)),
        st(Pattern_Statistics(pattern)),
        maxreflx(j.Sizes.MaxREFLX),
        want_rpa(j.Control.Rpa > 0),
        col(static_cast<std::size_t>(pattern - 1)) {}

  // The weights x must exist before effective_reflections sums them. That step also needs N, txv,
  // const_step, kr_ok and the exclusion count from expected_rp, and the printing steps need nint,
  // E and Eph. write_standard_deviations reads fwhm_step, which write_global_indicators sets.
  void Write() {
    phase_weights();
    // 2. The run's seed (0: the clock).
    const std::array<std::int32_t, 2> seed{Seed_Random(), 0};
    // The seed has to be set before expected_rp, the step here that draws random numbers.
    job::Init_Random_Seed(seed);
    expected_rp();
    parameter_classes();
    effective_reflections();
    write_global_indicators();
    write_sharpest_reflections();
    write_phase_table();
    write_standard_deviations();
    const int W = write_correlated_parameters();
    write_verdict(W);
  }

 private:
  int irf(int ph) const { return job::Phase_Pattern(ph, n).Irf; }
  bool contributes(int ph) const { return job::Phase_Pattern(ph, n).Contribution == 1; }
  // Takes a reflection and an item counted from 1 and turns them into zero-based indices. The
  // items read in this class are 1 for the width, 2 for the position and 4 for the d value used in
  // the shift.
  float refs(int r, int item) const {
    return arr.REFS(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(item - 1), col);
  }
  int code(int r) const { return arr.IREFS(static_cast<std::size_t>(r - 1), col); }
  int point_index(float v) const;
  float corrected(int r) const;
  float s_of(float P) const;

  void phase_weights();
  void expected_rp();
  void parameter_classes();
  void effective_reflections();
  void write_global_indicators();
  void write_sharpest_reflections();
  void write_phase_table();
  void write_standard_deviations();
  int write_correlated_parameters();
  void write_verdict(int W);

  const int n;
  const int Nph, NP;
  const Phase_Table &S_int, &RB, &RF;
  Phase_Table& A;
  job::Job_Data& j;
  const job::Dynamic_Arrays& arr;
  const job::Pattern_Control& pc;
  const Pattern_Statistics_Type& st;
  const int maxreflx;
  const bool want_rpa;
  const std::size_t col;
  const Lines out{kSummary};
  const Lines rpa{kRpa};

  // 1. Phase weights.
  std::array<float, job::kMaxPhases + 1> x{};
  // Averages of the two R-factor tables weighted by the phase fractions; they stay 0 when the
  // total area is 0.
  float rb_avg = 0.0f, rf_avg = 0.0f;
  // 3. The points and the expected Rp.
  int N = 0;
  bool kr_ok = false, const_step = false;
  float x1 = 0.0f;
  // A view into the job's position array, not a copy. It stays empty when N is 0, so it must not
  // be indexed before N has been tested.
  std::span<const float> txv;
  int nex = 0;
  // Signed sums of observed minus calculated over four quarters of the point range, so residuals
  // of opposite sign cancel within a quarter.
  std::array<float, 4> region{};
  float exp_rp = 0.0f, exp_crp = 0.0f;
  // 4., 5. The refined parameters.
  std::vector<int> cls, appear, kinds;
  int nglob = 0, nprof = 0, nint = 0;
  bool pref = false;
  // Indexed by the phase number itself, with entry 0 unused. The S_int, RB, RF and A tables are
  // indexed by phase number less 1, so the two kinds of index must not be mixed.
  std::array<int, job::kMaxPhases + 1> nintdp{}, nprofp{};
  // 6. The reflections.
  float zero = 0.0f, sycos = 0.0f, sysin = 0.0f;
  bool cos2t = false;
  // The three entries follow the overlap levels p = 1, 0.5 and 0.25, in that order. Eph, R and
  // chi2ph use the same order, and the printed lines pick their entries by it.
  std::array<float, 3> E{};
  std::array<std::array<float, 3>, job::kMaxPhases + 1> Eph{};
  std::array<int, job::kMaxPhases + 1> nref_ph{};
  std::array<float, job::kMaxPhases + 1> sharp_h{}, sharp_p{};
  int nref = 0, first_r = 0, last_r = 0;
  float sum_h = 0.0f;
  // 7. Global indicators.
  float fwhm_step = 0.0f;
  std::array<float, 3> R{};
  // 10. Per-phase chi^2.
  std::array<std::array<float, 3>, job::kMaxPhases + 1> chi2ph{};
};

// Gives the 1-based number of the point at position v. The result is not confined to 1..N, so a
// caller that indexes an array with it must clamp it first.
int Refinement_Analysis::point_index(float v) const {
  int i = 0;
  if (const_step) {
    // Adding 1.5 before truncation rounds to the nearest point and makes the count start at 1.
    // With x1 = 10, a step of 0.5 and v = 11.1, t is 2.2 + 1.5 = 3.7, which gives point 3 at
    // position 11.
    const float t = (v - x1) / pc.Step + 1.5f;
    // The clamp keeps the value inside the range of int, since converting a larger float would be
    // undefined. A t that is not finite falls back to the first point.
    i = std::isfinite(t) ? static_cast<int>(std::clamp(t, -2.0e9f, 2.0e9f)) : 1;
  } else {
    i = tavelox::maths::Bisect_Table_N(txv, N, v);
  }
  return i;
}

// The position of reflection r with the zero and displacement terms.
float Refinement_Analysis::corrected(int r) const {
  // Reads zero, sycos, sysin and cos2t, which effective_reflections sets before its loop, so
  // calling this earlier would leave out the pattern's own terms. A phase number out of range adds
  // no phase terms.
  const float P = refs(r, 2);
  const int ph = code_phase(code(r));
  float zp = 0.0f, cp = 0.0f, sp = 0.0f;
  if (ph >= 1 && ph <= job::kMaxPhases) {
    zp = j.Phase_Parameters.slot(ph, n, kSlotZero_ph).Value;
    cp = j.Phase_Parameters.slot(ph, n, kSlotSyCos_ph).Value;
    sp = j.Phase_Parameters.slot(ph, n, kSlotSySin_ph).Value;
  }
  float shift = 0.0f;
  if (pc.Uni == 0) {
    // The cosine term uses the full angle when cos2t is set and half of it otherwise, while the
    // sine term below uses the full angle in both cases.
    const float c = cos2t ? tavelox::maths::Cos_Deg_sp(P) : tavelox::maths::Cos_Deg_sp(0.5f * P);
    shift = (sycos + cp) * c + (sysin + sp) * tavelox::maths::Sin_Deg_sp(P) + zp;
  } else {
    const float d = refs(r, 4);
    // The quadratic term grows with d squared when Uni is 1 and falls with d squared for the other
    // non-zero values; the guarded division gives no shift when d is 0.
    shift = pc.Uni == 1 ? pc.Dtt2_Eff * d * d : safe_div(pc.Dtt2_Eff, d * d);
  }
  return P + zero + shift;
}

// Returns s = 1/d for a position. Uni 1 takes d as P / Dtt1_Eff, Uni 2 takes s as P / Dtt1_Eff,
// and otherwise s = 2 sin(theta) / lambda with theta half of P. In the first two cases a position
// of 0 or below gives 0.
float Refinement_Analysis::s_of(float P) const {
  if (pc.Uni == 1) return P > 0.0f ? safe_div(pc.Dtt1_Eff, P) : 0.0f;
  if (pc.Uni == 2) return P > 0.0f ? safe_div(P, pc.Dtt1_Eff) : 0.0f;
  return safe_div(2.0f * tavelox::maths::Sin_Deg_sp(0.5f * P), pc.Lambda1);
}

// 1. Phase weights (a total of 0 gives weights 0).
void Refinement_Analysis::phase_weights() {
  // Phases with Irf 4 are left out of the total, keep weight 0 in x, and their entries of A are
  // not touched.
  float T = 0.0f;
  for (int ph = 1; ph <= Nph; ++ph)
    if (irf(ph) != 4) T += A[static_cast<std::size_t>(ph - 1)];
  for (int ph = 1; ph <= Nph; ++ph) {
    if (irf(ph) == 4) continue;
    const auto k = static_cast<std::size_t>(ph - 1);
    x[static_cast<std::size_t>(ph)] = safe_div(A[k], T);
    // The caller's table is overwritten with the fraction: areas of 30 and 10 become 0.75 and
    // 0.25. The two averages below rely on A already holding fractions.
    A[k] = x[static_cast<std::size_t>(ph)];
    rb_avg += RB[k] * A[k];
    rf_avg += RF[k] * A[k];
  }
}

// 3. Expected Rp (Poisson counts drawn on the observed points) and the four
// regional residual sums.
void Refinement_Analysis::expected_rp() {
  // The point count is cut to what the arrays hold, so the loops below stay within them.
  N = std::min(j.Sizes.NPTS[static_cast<std::size_t>(n - 1)], held_points(n, j.Sizes.NPTS[static_cast<std::size_t>(n - 1)]));
  // Records whether the KR table covers this pattern and all N points; effective_reflections tests
  // the flag again before reading the table.
  kr_ok = arr.KR.allocated() && arr.KR.extent(1) >= static_cast<std::size_t>(n) &&
          arr.KR.extent(0) >= static_cast<std::size_t>(std::max(N, 0));
  const bool var_ok = point_in_range(arr.VAR, std::max(N, 1), n);
  const_step = pc.Const_Step != 0 && pc.Step != 0.0f;
  x1 = pc.Thmin;
  // One span can cover the pattern because its points lie next to each other in the first index.
  // With N = 0 the address must not be formed, hence the test.
  if (N > 0) txv = std::span<const float>(&arr.TXV(0, static_cast<std::size_t>(n - 1)), static_cast<std::size_t>(N));
  // The clamp to 30 matches the size of the two arrays of bounds below.
  nex = std::clamp(pc.Nex, 0, 30);
  std::array<int, 30> ex_lo{}, ex_hi{};
  for (int e = 0; e < nex; ++e) {
    const float u1 = pc.Excl_Low[static_cast<std::size_t>(e)], u2 = pc.Excl_High[static_cast<std::size_t>(e)];
    if (const_step) {
      ex_lo[static_cast<std::size_t>(e)] = point_index(u1);
      ex_hi[static_cast<std::size_t>(e)] = point_index(u2);
    } else {
      // The points with u1 <= x <= u2, as the refinement and the profile file exclude them.
      std::tie(ex_lo[static_cast<std::size_t>(e)], ex_hi[static_cast<std::size_t>(e)]) =
          tavelox::maths::Table_Range_Within(txv, u1, u2);
    }
  }
  const bool all_points = Analysis_Items(n).All_Points;
  float sum_sim = 0.0f;
  // The division truncates, and the last region takes the remainder: with N = 10, q is 2 and the
  // regions are points 1-2, 3-4, 5-6 and 7-10.
  const int q = N / 4;
  for (int i = 1; i <= N; ++i) {
    const int kr = kr_ok ? arr.KR(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)) : 0;
    // Points with a KR entry of 0 are left out unless all points are wanted, and an entry equal to
    // maxreflx is left out in both cases. When the table is not usable every entry reads as 0, so
    // only the all-points setting keeps any point.
    if ((!all_points && kr == 0) || kr == maxreflx) continue;
    bool excluded = false;
    for (int e = 0; e < nex && !excluded; ++e)
      excluded = ex_lo[static_cast<std::size_t>(e)] <= i && i <= ex_hi[static_cast<std::size_t>(e)];
    if (excluded) continue;
    const float yo = point(arr.Y, i, n);
    const float var = var_ok ? point(arr.VAR, i, n) : 0.0f;
    // A variance of 0 or below, or a tiny ratio, counts the intensity itself.
    float r = var > 0.0f ? yo / var : 1.0f;
    if (!(r >= 1.0e-4f) || !std::isfinite(r)) r = 1.0f;
    // Scaling by r = yo / var turns the intensity into counts whose Poisson spread matches the
    // variance. For yo = 400 and var = 100, r is 4 and mu is 1600 with a deviation of 40; divided
    // by r again, that is 10, the square root of 100.
    const float mu = std::max(0.0f, yo * r);  // a negative intensity draws 0 counts
    int counts = 0;
    tavelox::random::Poisson_Deviate(mu, counts);
    // The draw is brought back to the intensity scale before comparison: with yo = 400 and r = 4,
    // a draw of 1560 counts is 390 and adds 10 to the sum.
    sum_sim += std::fabs(yo - static_cast<float>(counts) / r);
    const int g = i <= q ? 0 : i <= 2 * q ? 1 : i <= 3 * q ? 2 : 3;
    region[static_cast<std::size_t>(g)] += yo - point(arr.YC, i, n);
  }
  // The simulated deviations take the place of observed minus calculated in the numerator of Rp.
  // Both expected values share that numerator and differ only in dividing by the observed sum with
  // or without background.
  exp_rp = safe_div(100.0f * sum_sim, st.Sum_Yobs);
  exp_crp = safe_div(100.0f * sum_sim, st.Sum_Yobs_Net);
}

// 4., 5. Classes, appearances and distinct kinds of the refined parameters.
void Refinement_Analysis::parameter_classes() {
  // One extra entry lets the arrays be indexed by the parameter number itself, with entry 0
  // unused.
  cls.assign(static_cast<std::size_t>(NP) + 1, 0);
  appear.assign(cls.size(), 0);
  kinds.assign(cls.size(), 0);
  // Every place in search order: (number, kind, phase, preferred orientation):
  // the pattern's own slots, then per phase its slots in the pattern, its
  // propagation vectors and its atoms.
  auto visit = [&](auto&& f) {
    codes::For_Each_Pattern_Slot_Item(n, [&](const codes::Refinable_Item& it) { f(it.Stored_Number(), 1, 0, false); });
    for (int ph = 1; ph <= Nph; ++ph) {
      codes::For_Each_Phase_Slot_Item(ph, n, [&](const codes::Refinable_Item& it) {
        // Preferred orientation slots are given kind 4, the same as atom parameters, so they count
        // among the intensity parameters rather than the profile ones.
        const bool po = it.Address.Slot == kSlotPref1 || it.Address.Slot == kSlotPref2;
        f(it.Stored_Number(), po ? 4 : 2, ph, po);
      });
      codes::For_Each_Vector_Item(ph, [&](const codes::Refinable_Item& it) { f(it.Stored_Number(), 3, ph, false); });
      codes::For_Each_Atom_Item(ph, [&](const codes::Refinable_Item& it) { f(it.Stored_Number(), 4, ph, false); });
    }
  };
  visit([&](int p, int kind, int ph, bool po) {
    // Numbers outside 1..NP are dropped, which also keeps the index inside the arrays.
    if (p < 1 || p > NP) return;
    const auto k = static_cast<std::size_t>(p);
    ++appear[k];
    // The first place found fixes the class, and later places only raise the appearance count. A
    // parameter shared by several items is therefore counted once in the totals, for the phase
    // where it was met first.
    if (cls[k] != 0) return;
    cls[k] = kind;
    if (kind == 1) {
      ++nglob;
    } else if (kind == 2 || kind == 3) {
      ++nprof;
      ++nprofp[static_cast<std::size_t>(ph)];
    } else {
      ++nint;
      ++nintdp[static_cast<std::size_t>(ph)];
      if (po) pref = true;
    }
  });
  visit([&](int p, int kind, int, bool) {
    if (p < 1 || p > NP) return;
    const auto k = static_cast<std::size_t>(p);
    // Counts the places whose kind differs from the class of the first. A parameter met in a phase
    // slot (2) and then in two atoms (4) has class 2, 3 appearances and a count of 2 here.
    if (kind != cls[k]) ++kinds[k];
  });
}

// 6. The reflection loop: the effective number of reflections at three
// overlap levels, per phase and in all, and each phase's sharpest reflection.
void Refinement_Analysis::effective_reflections() {
  zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  sycos = job::Global_Slot(n, job::global_slot::kSyCos).Value;
  sysin = job::Global_Slot(n, job::global_slot::kSySin).Value;
  cos2t = pc.Job == 1 || pc.Job == 3 || pc.Ilo == 3 || pc.Ilo == -2;
  // The exclusion limits are widened by Wdt times the reflection's own width only when Dum is 3;
  // otherwise they apply as given.
  const float widen = pc.Wdt * (j.Control.Dum == 3 ? 1.0f : 0.0f);
  long long listed = 0;
  for (int ph = 1; ph <= std::min(j.Control.Nph, job::kMaxPhases); ++ph)
    if (!job::Phase(ph).Phase_Excluded) listed += std::max(0, job::Phase_Pattern(ph, n).Nrefl);
  const bool refl_ok = arr.IREFS.allocated() && arr.REFS.allocated() && arr.IREFS.extent(1) >= static_cast<std::size_t>(n) &&
                       arr.REFS.extent(2) >= static_cast<std::size_t>(n) && arr.REFS.extent(1) >= 6;
  // The listed total is limited by the size of IREFS, and the list is taken as empty when the
  // arrays are missing or too small.
  const int nlist = refl_ok ? static_cast<int>(std::min<long long>(listed, static_cast<long long>(arr.IREFS.extent(0)))) : 0;
  constexpr std::array<float, 3> kLevels{1.0f, 0.5f, 0.25f};
  // The starting value marks a phase with no reflection recorded; write_sharpest_reflections tests
  // against the same 1000, so the two must change together.
  sharp_h.fill(1000.0f);
  for (int r = 1; r <= nlist; ++r) {
    const float H = refs(r, 1);
    const float C = corrected(r);
    // Only reflections of kind 1 are counted, and the neighbour loop below applies the same test,
    // so a line listed for other kinds does not add to the overlap.
    bool skip = code_kind(code(r)) != 1;
    for (int e = 0; e < nex && !skip; ++e)
      skip = pc.Excl_Low[static_cast<std::size_t>(e)] - widen * H <= C && C <= pc.Excl_High[static_cast<std::size_t>(e)] + widen * H;
    if (skip) continue;
    ++nref;
    if (first_r == 0) first_r = r;
    last_r = r;
    sum_h += H;
    const int ph = code_phase(code(r));
    const bool own = ph >= 1 && ph <= Nph;
    const auto pk = static_cast<std::size_t>(own ? ph : 0);
    if (own && H < sharp_h[pk]) {
      sharp_h[pk] = H;
      sharp_p[pk] = refs(r, 2);
    }
    std::array<float, 3> S{}, Sph{};
    if (N > 0 && kr_ok) {
      // A reflection whose corrected position falls outside the pattern uses the KR entry of the
      // nearest end point.
      const int ir = std::clamp(point_index(C), 1, N);
      const int kr = arr.KR(static_cast<std::size_t>(ir - 1), col);
      // KR packs the first and last contributing reflection in base maxreflx. With maxreflx =
      // 1000, an entry of 5003 gives first 3 and last 5. A maxreflx of 0 would divide by zero, so
      // it yields the empty range 1..0 instead.
      const int first = maxreflx > 0 ? std::max(1, kr % maxreflx) : 1;
      const int last = maxreflx > 0 ? std::min((kr / maxreflx) % maxreflx, nlist) : 0;
      for (int k = first; k <= last; ++k) {
        if (code_kind(code(k)) != 1) continue;
        const float Ck = corrected(k);
        const int kph = code_phase(code(k));
        const float xk = kph >= 1 && kph <= Nph ? x[static_cast<std::size_t>(kph)] : 0.0f;
        for (std::size_t l = 0; l < 3; ++l) {
          if (!Is_In_Window(Ck, C - kLevels[l] * H, C + kLevels[l] * H)) continue;
          // Neighbours are summed by phase weight over all phases in S, and over the reflection's
          // own phase only in Sph. The reflection itself also lies within its own window and is
          // included when the range holds it.
          S[l] += xk;
          if (own && kph == ph) Sph[l] += x[pk];
        }
      }
    }
    const float xr = own ? x[pk] : 0.0f;
    for (std::size_t l = 0; l < 3; ++l) {
      // Overlapping reflections share one count: two of a single phase with weight 1 give S = 2,
      // so each adds 0.5 and the pair counts as 1. The floor of 1 keeps an isolated reflection of
      // weight 0.75 at 0.75 instead of raising it to 1.
      E[l] += xr / std::max(1.0f, S[l]);
      if (own) Eph[pk][l] += xr / std::max(1.0f, Sph[l]);
    }
    if (own) ++nref_ph[pk];
  }
}

// 7. Global indicators and the summary's first block.
void Refinement_Analysis::write_global_indicators() {
  // These are the first and last reflections kept in list order, at their positions before
  // correction; both are 0 when none was kept.
  const float p_first = nref > 0 ? refs(first_r, 2) : 0.0f;
  const float p_last = nref > 0 ? refs(last_r, 2) : 0.0f;
  const float s1 = nref > 0 ? s_of(p_first) : 0.0f, s2 = nref > 0 ? s_of(p_last) : 0.0f;
  const float d1 = safe_div(1.0f, s1), d2 = safe_div(1.0f, s2);
  const float h_avg = safe_div(sum_h, static_cast<float>(nref));
  if (const_step) {
    fwhm_step = safe_div(h_avg, pc.Step);
  } else if (N > 1) {
    // Without a constant step the mean step is used, (last - first) / (N - 1). At least two points
    // are needed, otherwise the ratio stays 0.
    fwhm_step = safe_div(static_cast<float>(N - 1) * h_avg, txv[static_cast<std::size_t>(N - 1)] - txv[0]);
  }
  const float ratio_rp = safe_div(st.Rp, exp_rp);
  // The floor of 1 means that with no intensity parameters the ratio equals the effective number
  // itself.
  for (std::size_t l = 0; l < 3; ++l) R[l] = E[l] / std::max(1.0f, static_cast<float>(nint));

  // Summary.
  out("");
  out("");
  out(kDashes);
  out("       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # " + I(n, 2) + "   -");
  out(kDashes);
  out("");
  out("");
  out(" => GLOBAL INDICATORS:");
  out("");
  out("    The first and last reflections appears at:");
  out("    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => " + F(p_first, 14, 3) + F(p_last, 14, 3));
  out("    s (angstroms-1) => " + F(s1, 10, 4) + F(s2, 10, 4));
  out("    D (angstroms  ) => " + F(d1, 10, 4) + F(d2, 10, 4));
  // Half of s, since sin(theta)/lambda = 1/(2d).
  out("    sin(theta/lamb) => " + F(safe_div(0.5f, d1), 10, 4) + F(safe_div(0.5f, d2), 10, 4));
  out("    Q (angstroms-1) => " + F(safe_div(kTwoPi, d1), 10, 4) + F(safe_div(kTwoPi, d2), 10, 4));
  out("");
  out("    The average FWHM is: " + F(h_avg, 8, 4) + "  Fwhm(av)/step = " + F(fwhm_step, 8, 4));
  out("");
  out(" => Sum(Yiobs-Yical): " + F(region[0], 11, 2) + F(region[1], 11, 2) + F(region[2], 11, 2) + F(region[3], 11, 2) +
      " <- Four regions");
  out("            Total ->  " + F(region[0] + region[1] + region[2] + region[3], 11, 2));
  out("");
  out("  Expected Rp (background uncorrected): " + F(exp_rp, 8, 2) + " Observed-> " + F(st.Rp, 8, 2));
  out("  Expected cRp(background   corrected): " + F(exp_crp, 8, 2) + " Observed-> " + F(st.cRp, 8, 2));
  out("  -> Ratio Rp/Exp=cRp/cExp: " + F(ratio_rp, 8, 2));
  out("  Weighted Average Bragg R-factor: " + F(rb_avg, 8, 2));
  out("  Weighted Average      RF-factor: " + F(rf_avg, 8, 2));
  out("  Reduced Chi-square : " + F(st.Chi2, 8, 2));
  out("");
  out(" => Total number of \"independent\" reflections: " + I(nref, 6));
  out("    Effective number (account for resolution) of reflections: ");
  out("                      at level p=1.00  :" + F(E[0], 6, 1));
  out("                      at level p=0.50  :" + F(E[1], 6, 1));
  out("                      at level p=0.25  :" + F(E[2], 6, 1));
  out("");
  out("    A reflection contributes as x/(x+nearest), where \"x\"  ");
  out("    is the fraction of the total area of the current phase and ");
  out("   \"nearest\" is the number of adjacent reflections verifying the formula:");
  out("");
  out("    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ");
  out("");
  out("   \"nearest\" is weighted by the corresponding \"x(s)\" ");
  out("");
  out(" =>             Number of global  refined parameters: " + I(nglob, 6));
  out("                Number of profile refined parameters: " + I(nprof, 6));
  out("    Number of intensity-affecting refined parameters: " + I(nint, 6));
  out("      (Preferred orientation belongs to this class)   ");
  out("");
  out(" => (Effective Number of reflections)/(Number of intensity parameters)= refni");
  out("      Ratio ( Optimistic view,p=0.25): " + F(R[2], 6, 1));
  out("      Ratio (Pessimistic view,p=1.00): " + F(R[0], 6, 1));
  out("      Ratio (   Eclectic view,p=0.50): " + F(R[1], 6, 1));
  if (want_rpa) {
    rpa("EXRP " + F(exp_rp, 8, 3) + F(ratio_rp, 8, 3));
    rpa("REFL " + I(nref, 5) + F(E[0], 8, 2) + F(E[1], 8, 2) + F(E[2], 8, 2));
    rpa("REFP " + I(nglob, 5) + I(nprof, 5) + I(nint, 5));
    rpa("SOLV " + F(R[0], 8, 2) + F(R[1], 8, 2) + F(R[2], 8, 2));
  }
}

// 8. The sharpest reflection of each phase.
void Refinement_Analysis::write_sharpest_reflections() {
  out("");
  out(" => PHASE DEPENDENT INDICATORS:");
  out("");
  out(" => Positions and FWHM of the sharpest reflection");
  out("");
  out("     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
  out("");
  for (int ph = 1; ph <= Nph; ++ph) {
    // Skipped here are the phases that do not contribute and those with Irf 4; the phase table
    // applies the same test, so both blocks list the same phases.
    if (!contributes(ph) || irf(ph) == 4) continue;
    const auto k = static_cast<std::size_t>(ph);
    const bool found = sharp_h[k] < 1000.0f;
    const float P = found ? sharp_p[k] : 0.0f;
    const float H = found ? sharp_h[k] : 0.0f;
    float Q = 0.0f, dQ = 0.0f, dd = 0.0f;
    if (pc.Uni == 1 || pc.Uni == 2) {
      if (P > 0.0f) {
        Q = pc.Uni == 1 ? safe_div(kTwoPi * pc.Dtt1_Eff, P) : safe_div(kTwoPi * P, pc.Dtt1_Eff);
        // Q is proportional to P or to 1/P in these two cases, so the relative width is H / P
        // either way.
        dQ = safe_div(Q * H, P);
        dd = safe_div(100.0f * H, P);
      }
    } else {
      Q = safe_div(2.0f * kTwoPi * tavelox::maths::Sin_Deg_sp(0.5f * P), pc.Lambda1);
      // The derivative of Q = 4 pi sin(theta) / lambda. The width H is in degrees of 2theta, so it
      // is halved and turned into radians, and 4 pi * pi / 360 gives the factor 0.1096622.
      dQ = safe_div(0.1096622f * H * tavelox::maths::Cos_Deg_sp(0.5f * P), pc.Lambda1);
      dd = safe_div(100.0f * dQ, Q);
    }
    const float V = cell_volume(job::Microstructure(ph).Phase_Cell_Table[col]);
    // The factor is 2 pi^2. A shell of thickness dQ holds V * Q^2 * dQ / (2 pi^2) lattice points,
    // and dividing by Nsym and setting the number to 1 gives this step. A zero volume or Q gives
    // 0.
    const float delta = safe_div(19.739208f * static_cast<float>(job::Phase(ph).Nsym), V * Q * Q);
    out(I(ph, 8) + "  " + F(P, 9, 2) + F(H, 9, 4) + F(Q, 9, 4) + F(dQ, 9, 5) + F(delta, 9, 5) + F(dd, 7, 3));
  }
  out("");
  out("   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms");
  out(" Delta is the expected step between consecutive reflections at Q");
  out("");
}

// 9. Phase table.
void Refinement_Analysis::write_phase_table() {
  out(" Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  out("                                         R:p=1  R:p=1/2  R:p=1/4");
  for (int ph = 1; ph <= Nph; ++ph) {
    if (!contributes(ph) || irf(ph) == 4) continue;
    const auto k = static_cast<std::size_t>(ph);
    const float den = std::max(1.0f, static_cast<float>(nintdp[k]));
    out(" " + I(ph, 5) + F(100.0f * x[k], 8, 2) + I(nintdp[k], 8) + I(nprofp[k], 8) + I(nref_ph[k], 8) +
        F(Eph[k][0], 8, 2) + F(Eph[k][1], 8, 2) + F(Eph[k][2], 8, 2));
    // The second line of each phase holds the same three numbers divided by its count of intensity
    // parameters, where a count of 0 is taken as 1.
    out(std::string(38, ' ') + F(Eph[k][0] / den, 8, 2) + F(Eph[k][1] / den, 8, 2) + F(Eph[k][2] / den, 8, 2));
  }
  out("  Where:");
  out("  %Cont: percentage of the total integrated intensity (100x)");
  out(" Nintdp: Number of intensity-affecting refined parameters");
  out(" Nprofp: Number of profile refined parameters");
  out("   Nref: Number \"independent\" contributing reflections");
  out("  Enref: Effective Number of reflections for each p-value");
  out("R:p=1/n: Ratio Enref(Effective)/Nintdp");
  out("");
}

// 10. Standard deviations; 11. Scott's formula and the SCOR estimates.
void Refinement_Analysis::write_standard_deviations() {
  out("");
  out(" => ANALYSIS OF STANDARD DEVIATIONS");
  out("");
  for (int ph = 1; ph <= Nph; ++ph) {
    if (irf(ph) == 4) continue;
    const auto k = static_cast<std::size_t>(ph);
    std::array<float, 3> f{};
    for (std::size_t l = 0; l < 3; ++l) {
      // The floor of 1 covers a phase with more intensity parameters than effective reflections:
      // 12.4 reflections and 20 parameters give 1, not -7.6.
      f[l] = std::max(1.0f, Eph[k][l] - static_cast<float>(nintdp[k]));
      chi2ph[k][l] = safe_div(S_int[k - 1], f[l]);
    }
    // The test comes after the chi-square values are stored because the SCOR loop further down
    // also lists phases that do not contribute and needs their values.
    if (!contributes(ph)) continue;
    out("    Phase: " + I(ph, 2) + " Degrees of freedom for p=1, 1/2, 1/4: " + F(f[0], 8, 2) + F(f[1], 8, 2) +
        F(f[2], 8, 2));
    out(std::string(13, ' ') + " Chi2 based on integrated intensities: " + F(chi2ph[k][0], 8, 2) +
        F(chi2ph[k][1], 8, 2) + F(chi2ph[k][2], 8, 2));
  }
  // 11. Scott's formula.
  const float nprime = std::trunc(finite(static_cast<float>(nglob + nprof - st.N_B) + st.Degrees_Of_Freedom));
  std::array<float, 3> scor_s{};
  for (std::size_t l = 0; l < 3; ++l) {
    const float den = E[l] - static_cast<float>(nint);
    // With nprime = 3000, E = 150 and nint = 50 the result is 3000 / 100 + 1 = 31. The difference
    // can be negative when parameters outnumber reflections, hence the absolute value; a
    // difference of exactly 0 gives 0.
    scor_s[l] = den != 0.0f ? std::fabs(safe_div(nprime, den) + 1.0f) : 0.0f;
  }
  out(std::string(13, ' ') + " Calculated with Scott'S FORMULA     : " + F(scor_s[0], 8, 2) + F(scor_s[1], 8, 2) +
      F(scor_s[2], 8, 2));
  out("");
  out(" => Standard deviations concern the PRECISION of parameters and");
  out("    represent ACCURACY only if there is no systematic errors");
  out("    A better estimate of the accuracy of structural parameters");
  out("    is obtained multiplying sigmas by the parameter SCOR");
  out(" -> SCOR = " + F(st.SCOR_Berar, 8, 4) + " { Berar'S FORMULA}");
  // The square root of the number of steps in an average width: a width of 0.1 on a step of 0.02
  // is 5 steps and gives 2.2361.
  out(" -> SCOR = " + F(safe_sqrt(fwhm_step), 8, 4) + " {Pawley'S FORMULA}");
  if (want_rpa) rpa("SCOR " + F(st.SCOR_Berar, 10, 4));
  out(" -> Application of modified Scott'S FORMULA");
  for (int ph = 1; ph <= Nph; ++ph) {
    if (irf(ph) == 4) continue;
    const auto k = static_cast<std::size_t>(ph);
    std::array<float, 3> sc{};
    // The root of the ratio between the phase's integrated-intensity chi-square and the pattern's:
    // 8 against 2 gives 2. A pattern chi-square of 0 gives 0.
    for (std::size_t l = 0; l < 3; ++l) sc[l] = safe_sqrt(safe_div(chi2ph[k][l], st.Chi2));
    out("    SCOR(p=1,1/2,1/4) = " + F(sc[0], 8, 4) + F(sc[1], 8, 4) + F(sc[2], 8, 4));
    if (want_rpa) rpa("SCOR" + I(ph, 1) + "  " + F(sc[0], 8, 2) + F(sc[1], 8, 2) + F(sc[2], 8, 2));
  }
  out("    SCOR(expected Si) = " + F(safe_sqrt(safe_div(scor_s[0], st.Chi2)), 8, 4) +
      F(safe_sqrt(safe_div(scor_s[1], st.Chi2)), 8, 4) + F(safe_sqrt(safe_div(scor_s[2], st.Chi2)), 8, 4));
  out("   Warning! Do not take into account Scott'S SCOR");
  out("            These indicators are under test....");
}

// 12. Correlated parameters; the warning count of their distinct kinds.
int Refinement_Analysis::write_correlated_parameters() {
  out("");
  out(" => ANALYSIS OF CORRELATED PARAMETERS ");
  out("");
  int correlated = 0, distinct = 0;
  for (int p = 1; p <= NP; ++p) {
    // A parameter counts as correlated when it appears in more than one place, whether or not the
    // places are of the same kind.
    if (appear[static_cast<std::size_t>(p)] <= 1) continue;
    ++correlated;
    out("  -> The parameter: " + I(p, 4) + " appears" + I(appear[static_cast<std::size_t>(p)], 4) + " times");
  }
  out("  -> The number of correlated parameters is :" + I(correlated, 4));
  out("");
  for (int p = 1; p <= NP; ++p) {
    if (kinds[static_cast<std::size_t>(p)] <= 0) continue;
    ++distinct;
    out(" => WARNING!!!  Parameter: " + I(p, 4) + " -> correlation of distinct kind");
  }
  // The factor 4 lets a single parameter of mixed kinds reach the threshold of 4 in write_verdict,
  // which brings up the request to check and holds back the favourable sentences.
  return 4 * distinct;
}

// 13. Warnings and the verdict.
void Refinement_Analysis::write_verdict(int W) {
  const float chi2 = st.Chi2;
  // At most one of b and z is set below, and each selects a closing sentence. Both stay 0 when
  // chi-square is above 10, so that case ends with its warning alone.
  int b = 0, z = 0;
  if (chi2 < 0.9f) {
    out(" => WARNING!:");
    out("  Reduced Chi-square  TOO LOW, probably the standard deviations");
    out("  of the data are not correct and/or you are using an excessive");
    out("  number of parameters");
    ++W;
  }
  if (pref && std::abs(pc.Job) == 1) {
    out(" => WARNING!:");
    out("  Are you really dealing with a preferred orientation problem?");
    ++W;
  }
  if (chi2 > 10.0f) {
    if (rb_avg < 8.0f) {
      out(" => WARNING!:");
      out("  Reduced Chi-square  TOO HIGH, the model is probably good but");
      out("  the residuals are dominated by systematic errors in profile.");
      if (rb_avg > 5.0f) out("  Try to improve the peak shape model!");
    } else {
      out(" => WARNING!:");
      out("  Reduced Chi-square and average R-Bragg are TOO HIGH");
      out("  the model should be improved  ");
      ++W;
    }
  } else if (rb_avg < 8.0f) {
    // With an average R-Bragg of 4 and a chi-square of 2, b is 10; with chi-square 6 it is 5; with
    // an R-Bragg of 6 it is 1 whatever the chi-square up to 10.
    if (rb_avg < 5.0f && chi2 < 3.0f) b = 10;
    else if (rb_avg < 5.0f && chi2 > 3.0f) b = 5;
    else b = 1;
  } else if (rb_avg < 15.0f) {
    z = chi2 < 3.0f ? 5 : 1;
  } else {
    z = 1;
  }
  // Tests the ratio at p = 0.5, the middle entry of R, so write_global_indicators must have run.
  if (R[1] < 4.0f) {
    out(" => WARNING!:");
    out("  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint");
    out("  your intensity-affecting parameters could be rather inaccurate !");
    ++W;
  }
  // A total of 2 or 3 prints no closing sentence, since the warnings above have already been
  // written.
  if (W >= 4) {
    out(" => Please, check carefully what are you doing!");
  } else if (W <= 1) {
    if (b == 1) out(" => Your refinement could still be improved!");
    if (b == 5) out(" => Your refinement seems to be rather good!");
    // The best verdict needs a total of exactly 0, while the other closing sentences tolerate one
    // warning.
    if (b == 10 && W == 0) out(" => Your refinement seems to be very good!");
    if (z == 1) {
      out(" => Your Chi-square is NOT HIGH but the model could be improved");
      out("    if the statistic is good enough!");
    }
    if (z == 5) {
      out(" => Chi-square is LOW but the HIGH R-Bragg factor can be due to");
      out("    a bad structural model and/or a rather poor statistic");
    }
  }
}

}  // namespace

void Write_Refinement_Analysis(int n, int Nph, int NP, const Phase_Table& S_int, const Phase_Table& RB,
                               const Phase_Table& RF, Phase_Table& A) {
  // Returning before the object is built matters, because its constructor already looks up the
  // pattern with n; an invalid number writes nothing and leaves A as it was.
  if (n < 1 || n > job::kMaxPatterns) return;
  Refinement_Analysis(n, Nph, NP, S_int, RB, RF, A).Write();
}

}  // namespace refine::analysis
