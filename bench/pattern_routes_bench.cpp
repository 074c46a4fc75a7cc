// The reflection and point stages of every pattern route on one seeded
// synthetic job: 10^4 points, 10^3 reflections of one fixed-F^2 phase, 50
// refined parameters (the scale, widths, cell, zero and shape items of each
// route, the rest intensity-type). Routes: general constant wavelength
// (functions 5 and 7), fast (5 and 7), TCH (7), time of flight (9 and 13)
// and energy dispersive (5). Each benchmark times one full pass of its stage.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"
#include "scattering/peaks_axial.h"

namespace {

using namespace refine;

// Both the array sizes and the loops use these constants. build offers 8,124 candidate
// reflections, so kReflections must not exceed that, or resize would pad the list with (0, 0, 0).
constexpr int kPoints = 10000;
constexpr int kReflections = 1000;
constexpr int kParameters = 50;

enum class Route { General, Fast, Tch, Tof, Energy };

// The two stages of one route belong together: point_stage runs the reflection stage first and
// then calls the point stage on the same job.
struct Stages {
  pattern::Reflection_Stage reflection;
  pattern::Point_Stage point;
};

// General has no case of its own and takes the default.
Stages stages_of(Route r) {
  switch (r) {
    case Route::Fast: return {&pattern::Reflection_Terms_CW_Opt, &pattern::Profile_Sum_CW_Opt};
    case Route::Tch: return {&pattern::Reflection_Terms_CW_TCH, &pattern::Profile_Sum_CW_TCH};
    case Route::Tof: return {&pattern::Reflection_Terms_TOF, &pattern::Profile_Sum_TOF};
    case Route::Energy: return {&pattern::Reflection_Terms_Energy, &pattern::Profile_Sum_Energy};
    default: return {&pattern::Reflection_Terms_CW, &pattern::Profile_Sum_CW};
  }
}

// Slot s of phase 1 in pattern 1, the only ones in this job; gs does the same for the pattern's
// global items.
job::Parameter_Slot& ps(int s) { return job::Job().Phase_Parameters.slot(1, 1, s); }
job::Parameter_Slot& gs(int s) { return job::Global_Slot(1, s); }

// The job of one route and profile function; false when it cannot be built.
bool build(Route route, int fn) {
  // The recording front end is installed and emptied first, so a stop left by an earlier benchmark
  // does not make this build return false.
  job::set_front_end(job::recording_front_end());
  job::recording_front_end().clear();
  // Job, codes and pattern are global state shared by the benchmarks, so each build begins by
  // resetting them.
  job::Reset_Job();
  codes::Reset_Codes();
  pattern::Reset_Pattern();
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = kPoints;
  // One more than the reflection count, because point_stage uses MaxREFLX as the base of a packed
  // pair of reflection numbers. With base 1000, reflection 1000 would decode as 0; with 1001 it
  // stays 1000.
  j.Sizes.MaxREFLX = kReflections + 1;
  j.Sizes.MaxPARAM = kParameters;
  j.Sizes.MaxOVERL = 256;
  j.Sizes.NPATT = 1;
  if (!job::Allocate_Dynamic_Arrays()) return false;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 1;
  job::Pattern_Control& pc = job::Pattern(1);
  // Time of flight is marked by Uni 1 and Job -1, energy dispersive by Uni 2 and Job 1, constant
  // wavelength by Uni 0 and Job 1.
  pc.Uni = route == Route::Tof ? 1 : route == Route::Energy ? 2 : 0;
  pc.Job = route == Route::Tof ? -1 : 1;
  pc.W_PAT = 1.0f;
  // Two equal wavelengths with a second ratio of 0 leave a single line.
  pc.Lambda1 = pc.Lambda2 = 1.5406f;
  pc.Ratio = {1.0f, 0.0f};
  pc.Wdt = 8.0f;
  pc.AsyLim = 0.0f;
  pc.Nba = 0;
  pc.Nba_Sign = 1;
  pc.Const_Step = 1;
  job::Phase(1).Jbt = 2;
  job::Phase(1).Nsym = 1;
  job::Phase(1).Cen = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  job::Phase_Pattern(1, 1).Npr = fn;
  // A large triclinic cell: many reflections per degree.
  const std::array<float, 6> metric = {0.0040f, 0.0036f, 0.0031f, 0.0002f, 0.0003f, 0.0001f};
  // Slots 6 to 11 get the coefficients of h², k², l², kl, hl and hk. The list below is sorted with
  // the same six numbers, so its order agrees with the cell given to the stages.
  for (int c = 0; c < 6; ++c) ps(6 + c).Value = metric[static_cast<std::size_t>(c)];
  ps(1).Value = 0.01f;
  gs(14).Value = 50.0f;
  if (route == Route::Tof) {
    gs(1).Value = 5.0f, gs(2).Value = 5000.0f, gs(9).Value = 1.6f;
    // Kept equal to global slot 2, set just above.
    pc.Dtt1_Eff = 5000.0f;
    ps(3).Value = 0.001f, ps(4).Value = 2.0f, ps(5).Value = 20.0f;
    ps(46).Value = 0.01f, ps(47).Value = 1.0f, ps(48).Value = 0.5f;
    // Functions 13 and 9 use the same four slots with values of quite different size, so a new
    // time-of-flight function needs its own set here.
    if (fn == 13) ps(14).Value = 1.0f, ps(36).Value = 0.5f, ps(35).Value = 10.0f, ps(37).Value = 300.0f;
    else ps(14).Value = 0.2f, ps(36).Value = 0.05f, ps(35).Value = 0.1f, ps(37).Value = 0.08f;
  } else if (route == Route::Energy) {
    gs(2).Value = 60.0f;
    pc.Dtt1_Eff = 60.0f;
    ps(3).Value = 2.0e-6f, ps(4).Value = 1.0e-5f, ps(5).Value = 4.0e-4f;
    ps(17).Value = 0.2f, ps(15).Value = 0.01f;
  } else {
    ps(3).Value = 0.005f, ps(4).Value = -0.002f, ps(5).Value = 0.004f;
    ps(15).Value = fn == 7 ? 0.03f : 0.002f;
    ps(16).Value = 0.02f;
    ps(17).Value = 0.3f;
    // The Gauss-Legendre points are set up here, ahead of the first reflection pass further down.
    if (fn == 7) {
      tavelox::peaks::Init_Gauss_Legendre_Points();
      ps(41).Value = 0.0f, ps(42).Value = 0.0f;
    }
  }
  // Reflections by decreasing d (increasing 2theta and energy), increasing d for time of flight.
  std::vector<std::tuple<float, std::array<int, 3>>> list;
  // The seed is fixed, so successive builds give the reflections the same F² values.
  std::mt19937 rng(20261227);
  for (int h = -12; h <= 12; ++h)
    for (int k = -12; k <= 12; ++k)
      for (int l = 0; l <= 12; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        // This is 1/d². For (1, 1, 1) the six coefficients add up to 0.0113.
        const float q = metric[0] * static_cast<float>(h * h) + metric[1] * static_cast<float>(k * k) +
                        metric[2] * static_cast<float>(l * l) + metric[3] * static_cast<float>(k * l) +
                        metric[4] * static_cast<float>(h * l) + metric[5] * static_cast<float>(h * k);
        list.emplace_back(q, std::array<int, 3>{h, k, l});
      }
  // Rising 1/d² is falling d. The cut to 1000 comes before the reversal, so time of flight keeps
  // the same low-order reflections as the other routes and only their order differs.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  list.resize(kReflections);
  if (route == Route::Tof) std::reverse(list.begin(), list.end());
  auto& a = j.Arrays;
  std::uniform_real_distribution<float> f2(10.0f, 200.0f);
  for (int r = 0; r < kReflections; ++r) {
    const auto& hk = std::get<1>(list[static_cast<std::size_t>(r)]);
    a.IREFS(static_cast<std::size_t>(r), 0) = reflections::Reflection_Code(1, 1, hk[0], hk[1], hk[2]);
    a.FF(static_cast<std::size_t>(r), 0) = f2(rng);
    a.REFS(static_cast<std::size_t>(r), 2, 0) = 1000.0f;
  }
  reflections::Nrefl(1, 1) = kReflections;
  // Parameters: the route's own items, then intensity-type numbers.
  int number = 0;
  // Numbers run on from 1 without gaps: 14 slots get one, or 21 for time of flight, while the
  // parameter count below is 50 on each route.
  auto give = [&](job::Parameter_Slot& s) {
    s.Number = ++number;
    s.Multiplier = 1.0f;
  };
  for (int s : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 17}) give(ps(s));
  give(gs(1));
  give(gs(2));
  if (route == Route::Tof)
    for (int s : {14, 35, 36, 37, 46, 47, 48}) give(ps(s));
  j.Control.Refined_Parameter_Count = kParameters;
  j.Cycle.Derivative_Switch = true;
  // A first reflection pass for the positions, the abscissae over the span, the ordering.
  bool ng = false, nl = false;
  const Stages st = stages_of(route);
  pattern::Prepare_Pattern_Cycle(1);
  // The span of the pattern is not known beforehand: this pass computes the positions, which the
  // next loop reads back from column 1 of REFS to find the lowest and highest.
  for (int k = 1; k <= kReflections; ++k) st.reflection(k, 1, ng, nl);
  float lo = 1e30f, hi = -1e30f;
  for (int k = 1; k <= kReflections; ++k) {
    const float x = a.REFS(static_cast<std::size_t>(k - 1), 1, 0);
    lo = std::min(lo, x), hi = std::max(hi, x);
  }
  pc.Thmin = lo;
  // 10,000 points have 9,999 intervals, so the last point falls on the highest reflection
  // position, within rounding.
  pc.Step = (hi - lo) / static_cast<float>(kPoints - 1);
  pc.Thmax = hi;
  pc.Bkpos = 0.5f * (lo + hi);
  for (int i = 0; i < kPoints; ++i) {
    a.TXV(static_cast<std::size_t>(i), 0) = lo + pc.Step * static_cast<float>(i);
    // A flat pattern whose variance equals its count, as for counting statistics.
    a.Y(static_cast<std::size_t>(i), 0) = 100.0f;
    a.VAR(static_cast<std::size_t>(i), 0) = 100.0f;
    a.IWW(static_cast<std::size_t>(i), 0) = 1;
  }
  // Needs both the reflection positions and the abscissae, so it comes last.
  pattern::Order_Point_Reflections(1, kPoints);
  // A stop recorded at any step above makes the build fail; the two stage benchmarks then show its
  // text in their skip message.
  return !job::recording_front_end().stop_requested();
}

// The job is built once, outside the timed loop. Each iteration then runs the stage over all 1000
// reflections with unchanged parameter values.
void reflection_stage(benchmark::State& state, Route route, int fn) {
  if (!build(route, fn)) {
    state.SkipWithError(("job not built:" + job::recording_front_end().stop_text()).c_str());
    return;
  }
  const Stages st = stages_of(route);
  bool ng = false, nl = false;
  for (auto _ : state) {
    for (int k = 1; k <= kReflections; ++k) st.reflection(k, 1, ng, nl);
    // Results go to global arrays, not to a local value, so the compiler is told that memory is
    // observed.
    benchmark::ClobberMemory();
  }
  // This counter kind multiplies by the iterations itself, so it is given the 1000 reflections of
  // one pass.
  state.counters["reflections/s"] = benchmark::Counter(static_cast<double>(kReflections), benchmark::Counter::kIsIterationInvariantRate);
}

// Times the point stage over the whole pattern. The reflection terms it needs are computed along
// the way with the clock paused.
void point_stage(benchmark::State& state, Route route, int fn) {
  if (!build(route, fn)) {
    state.SkipWithError(("job not built:" + job::recording_front_end().stop_text()).c_str());
    return;
  }
  const Stages st = stages_of(route);
  auto& a = job::Job().Arrays;
  const int maxr = job::Job().Sizes.MaxREFLX;
  bool ng = false, nl = false;
  int max_span = 0;
  for (auto _ : state) {
    // Without this the sums of one iteration would carry over into the next.
    pattern::Clear_Normal_Equations();
    pattern::Pattern_Statistics_Type& ps_ = pattern::Pattern_Statistics(1);
    int next = 1;
    for (int i = 1; i <= kPoints; ++i) {
      // KR packs the first and last reflection of the point as first + maxr x last. With maxr =
      // 1001, the code 15027 gives first 12 and last 15.
      const int c = a.KR(static_cast<std::size_t>(i - 1), 0);
      // This code has first = 0 and last = 1. It is passed over before the statistics are touched,
      // unlike the zero check below.
      if (c == maxr) continue;
      const int first = c % maxr, last = (c / maxr) % maxr;
      ps_.Point_First_Reflection = first;
      ps_.Point_Last_Reflection = last;
      if (first == 0 || last == 0) continue;
      // Only reflections not yet reached are computed, so each runs at most once per pass, in
      // rising order.
      state.PauseTiming();
      for (int k = next; k <= last; ++k) st.reflection(k, 1, ng, nl);
      state.ResumeTiming();
      // last may drop from one point to the next; the maximum keeps next from going back, so no
      // reflection is computed twice.
      next = std::max(next, last + 1);
      max_span = std::max(max_span, last - first + 1);
      st.point(i, 1, a.TXV(static_cast<std::size_t>(i - 1), 0));
    }
    // Inside the timed loop, so that finishing the normal equations counts as part of the pass.
    pattern::Flush_Normal_Equations();
  }
  state.counters["max_reflections_per_point"] = max_span;
}


// The crystal structure factor of both routines over the 10^3 reflections of
// the general job, for a phase of 24 atoms in P 21/c: with refined atoms the
// first two atoms' x, y, z, Biso and Occ (10 items, F^2 and its derivatives),
// else no refined atom (F^2 alone).
void structure_factor(benchmark::State& state, bool opt, bool refined_atoms) {
  // build serves here for its reflection list and arrays; the phase is then changed from fixed F²
  // to atoms.
  if (!build(Route::General, 5)) {
    state.SkipWithError("job not built");
    return;
  }
  auto& pa = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup("P 21/c", pa.Space_Group);
  job::Phase_Control& ph = job::Phase(1);
  ph.Jbt = 0;
  ph.Nat = 24;
  // Read after Set_SpaceGroup has filled the group. P 21/c is centrosymmetric, hence Cen = 2, the
  // factor 2 and its square 4.
  ph.Nsym = pa.Space_Group.Num_Reduced_Ops;
  ph.Cen = 2;
  ph.Sym_Factor = 2.0f;
  ph.Sym_Factor2 = 4;
  auto& t = job::Species_Table(1);
  const float coef[] = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
  for (std::size_t q = 0; q < 9; ++q) t.Species_Record[0][q] = coef[q];
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int g = 1; g <= ph.Nat; ++g) {
    // Species numbers count from 1, so all 24 atoms use record 0, filled above.
    t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
    job::Atom_Record& at = job::Atom(g);
    at.P[0] = u(rng), at.P[1] = u(rng), at.P[2] = u(rng), at.P[3] = 0.5f, at.P[4] = 1.0f;
    if (refined_atoms && g <= 2)
      for (int item = 1; item <= 5; ++item) {
        // Atom 1 gets numbers 21 to 25 and atom 2 gets 26 to 30, clear of the 14 that build gave
        // out and within the 50 allocated.
        at.N[static_cast<std::size_t>(item - 1)] = 20 + 5 * (g - 1) + item;
        at.M[static_cast<std::size_t>(item - 1)] = 1.0f;
      }
  }
  // Must agree with the numbering above: it is set when no atom has refined items.
  job::Job().Cycle.No_Refined_Atoms_Flag[0] = !refined_atoms;
  std::vector<std::array<float, 4>> refl;
  for (int k = 1; k <= kReflections; ++k) {
    // Indices are decoded before timing starts, so the loop measures the structure factor alone.
    // The fourth value is a plain ramp from 0.0201 to 0.12, not derived from the indices.
    const auto d = reflections::Decode_Reflection_Code(job::Job().Arrays.IREFS(static_cast<std::size_t>(k - 1), 0));
    const std::array<float, 3> h = {static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    refl.push_back({h[0], h[1], h[2], 0.02f + 0.0001f * static_cast<float>(k)});
  }
  float sum = 0.0f;
  for (auto _ : state) {
    // Each pass runs under a new cycle number.
    ++job::Job().Cycle.Cycle_Number;
    for (int k = 1; k <= kReflections; ++k) {
      const auto& r = refl[static_cast<std::size_t>(k - 1)];
      float f2 = 0.0f;
      // Both routines get identical arguments, so their times compare directly.
      if (opt) pattern::Nuclear_SF_Crystal_Opt(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, {r[0], r[1], r[2]}, r[3], f2);
      else scattering::Nuclear_SF_Crystal(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, {r[0], r[1], r[2]}, r[3], f2);
      sum += f2;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

// General, fast and TCH entries with the same function build the same job, so a difference in time
// comes from the stages. Functions 9 and 13 go with time of flight, where build has values for
// them.
BENCHMARK_CAPTURE(reflection_stage, general_f5, Route::General, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, general_f7, Route::General, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, fast_f5, Route::Fast, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, fast_f7, Route::Fast, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, tch_f7, Route::Tch, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, tof_f9, Route::Tof, 9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, tof_f13, Route::Tof, 13)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reflection_stage, energy_f5, Route::Energy, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, general_f5, Route::General, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, general_f7, Route::General, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, fast_f5, Route::Fast, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, fast_f7, Route::Fast, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, tch_f7, Route::Tch, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, tof_f9, Route::Tof, 9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, tof_f13, Route::Tof, 13)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(point_stage, energy_f5, Route::Energy, 5)->Unit(benchmark::kMillisecond);
// The flags are the optimised routine, then refined atoms. Compare the first two with each other,
// and the last two likewise.
BENCHMARK_CAPTURE(structure_factor, crystal_general, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structure_factor, crystal_opt, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structure_factor, crystal_general_f2_alone, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structure_factor, crystal_opt_f2_alone, true, false)->Unit(benchmark::kMillisecond);
