// The close of a cycle: the Rietveld partition of Phase_R_Factors over a
// two-phase constant-wavelength pattern (20000 points, 2000 reflections,
// pseudo-Voigt peaks), End_Of_Cycle_Results over a phase of 200 atoms with
// every item refined (result units closed, so the shifts and recording are
// timed with the formatting of no-op writes), and Update_Refined_Item over
// 500 parameters with box limits.
#include <benchmark/benchmark.h>

#include <cmath>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"

namespace {

using namespace refine;

// Sizes the job's arrays for npar parameters, npts points and nrefl reflections of one pattern,
// and gives every element a starting value. The benchmarks call it after Reset_Job and before they
// write any element, since the loops that follow index straight into these arrays.
void allocate(int npar, int npts, int nrefl) {
  auto& j = job::Job();
  j.Sizes.MaxPARAM = npar;
  j.Sizes.MaxPOINT = npts;
  j.Sizes.MaxREFLX = nrefl;
  j.Sizes.NPATT = 1;
  const auto P = static_cast<std::size_t>(npar), N = static_cast<std::size_t>(npts), R = static_cast<std::size_t>(nrefl);
  auto& a = j.Arrays;
  for (auto* v : {&a.SHF, &a.VLIM1, &a.VLIM2, &a.VX, &a.DVX}) v->assign({P, 1, 1}, 0, 0.0f);
  for (auto* v : {&a.NUMPAR, &a.IANA, &a.JPOUT}) v->assign({P, 1, 1}, 0, 0);
  a.VALX.assign({P + 1, 1, 1}, 0, 0.0f);
  a.SVALX.assign({P + 1, 1, 1}, 0, 0.0f);
  // A full square matrix, so memory grows with the square of npar: the 1002 parameters of the atom
  // benchmark take about a million floats, 4 MB.
  a.RJAC.assign({P, P, 1}, 0, 0.0f);
  for (auto* v : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) v->assign({N, 1, 1}, 0, 0.0f);
  a.KR.assign({N, 1, 1}, 0, 1);
  a.IREFS.assign({R, 1, 1}, 0, 0);
  a.IHKL.assign({R, 1, 1}, 0, 0);
  a.REFS.assign({R, 6, 1}, 0, 0.0f);
  // No benchmark here fills these six afterwards, so each reflection keeps the value 1 in all of
  // them.
  for (auto* v : {&a.FF, &a.CORR, &a.HALFL, &a.GAM, &a.SL_I, &a.DL_I}) v->assign({R, 1, 1}, 0, 1.0f);
}

void BM_Phase_R_Factors(benchmark::State& st) {
  job::Reset_Job();
  constexpr int kPoints = 20000, kRefl = 2000;
  allocate(8, kPoints, kRefl);
  auto& j = job::Job();
  j.Control.Nph = 2;
  j.Sizes.NPTS[0] = kPoints;
  auto& p = job::Pattern(1);
  p.Thmin = 5.0f;
  p.Step = 0.005f;
  p.Const_Step = 1;
  p.Wdt = 8.0f;
  p.Pattern_Ymax = 1000.0f;
  for (int l = 1; l <= 2; ++l) {
    auto& pp = job::Phase_Pattern(l, 1);
    pp.Contribution = 1;
    pp.Npr = 5;
    // Half the reflections for each phase, which must agree with the alternating phase numbers
    // packed into IREFS below.
    pp.Nrefl = kRefl / 2;
    j.Phase_Parameters.slot(l, 1, 1).Value = 1.0f;
    j.Phase_Parameters.slot(l, 1, 17).Value = 0.3f;
  }
  auto& a = j.Arrays;
  for (std::size_t i = 0; i < kPoints; ++i) {
    a.TXV(i, 0) = 5.0f + 0.005f * static_cast<float>(i);
    a.Y(i, 0) = 100.0f + 10.0f * std::sin(static_cast<float>(i) * 0.01f);
    a.YC(i, 0) = 100.0f;
    a.BK(i, 0) = 50.0f;
  }
  for (std::size_t k = 0; k < kRefl; ++k) {
    a.REFS(k, 0, 0) = 0.1f;
    // Positions run from 6 to 6 + 0.045 * 1999 = 95.955, inside the points' range of 5 to 104.995,
    // so no peak centre falls off the pattern.
    a.REFS(k, 1, 0) = 6.0f + 0.045f * static_cast<float>(k);
    a.REFS(k, 2, 0) = 1.0f;
    // The phase number sits above bit 27: even k gives phase 1 (134217728 + 16777216 = 150994944),
    // odd k gives phase 2 (285212672). Both fit in an int.
    a.IREFS(k, 0) = static_cast<int>(1 + k % 2) * (1 << 27) + (1 << 24);
  }
  for (auto _ : st) {
    refine::cycle::Phase_R_Factors(false, 1);
    benchmark::DoNotOptimize(refine::cycle::Pattern_Statistics(1).Bragg_R_Factor[0]);
  }
  st.SetItemsProcessed(st.iterations() * kRefl);
}
BENCHMARK(BM_Phase_R_Factors)->Unit(benchmark::kMillisecond);

void BM_End_Of_Cycle_Atoms(benchmark::State& st) {
  job::Reset_Job();
  codes::Reset_Codes();
  constexpr int kAtoms = 200;
  allocate(kAtoms * 5 + 2, 4, 4);
  auto& j = job::Job();
  j.Control.Nph = 1;
  j.Control.NCY = 100;
  j.Control.Sho = 1;
  j.Control.R_at = j.Control.R_pr = j.Control.R_gl = 1.0f;
  j.Control.Refined_Parameter_Count = kAtoms * 5;
  auto& pc = job::Phase(1);
  pc.Nat = kAtoms;
  int p = 1;
  for (int g = 1; g <= kAtoms; ++g)
    for (std::size_t i = 0; i < 5; ++i, ++p) {
      auto& at = job::Atom(g);
      at.N[i] = p;
      at.C[i] = 1.0f;
      j.Arrays.VX(static_cast<std::size_t>(p - 1)) = 0.0f;
      j.Arrays.RJAC(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(p - 1)) = 1e-6f;
    }
  for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(1, 1, s).Value = 0.01f;
  job::Phase_Pattern(1, 1).Contribution = 1;
  for (auto _ : st) refine::cycle::End_Of_Cycle_Results(1, 0);
  st.SetItemsProcessed(st.iterations() * kAtoms * 5);
}
BENCHMARK(BM_End_Of_Cycle_Atoms)->Unit(benchmark::kMillisecond);

void BM_Update_Refined_Item_Boxed(benchmark::State& st) {
  job::Reset_Job();
  constexpr int kPar = 500;
  allocate(kPar, 4, 4);
  auto& j = job::Job();
  j.Control.Nre = kPar;
  j.Control.Refined_Parameter_Count = kPar;
  for (std::size_t i = 0; i < kPar; ++i) {
    j.Arrays.NUMPAR(i) = 1;
    j.Arrays.VLIM1(i) = -1.0f;
    j.Arrays.VLIM2(i) = 1.0f;
    j.Arrays.VX(i) = 1e-4f;
    j.Arrays.RJAC(i, i) = 1e-6f;
  }
  refine::cycle::Recorded_Flags flags;
  // One value serves all 500 parameters and is not set back between iterations; it starts at 0, in
  // the middle of the box from -1 to 1.
  float v = 0.0f;
  for (auto _ : st) {
    // The flags and IANA are cleared before each pass, so no pass starts with the marks of the one
    // before. This clearing is part of the measured time.
    flags.clear(kPar);
    for (std::size_t i = 0; i < kPar; ++i) j.Arrays.IANA(i) = 0;
    int n_out = 0;
    for (int p = 1; p <= kPar; ++p) refine::cycle::Update_Refined_Item(v, p, 1.0f, 1.0f, n_out, flags);
    benchmark::DoNotOptimize(v);
  }
  st.SetItemsProcessed(st.iterations() * kPar);
}
BENCHMARK(BM_Update_Refined_Item_Boxed);

}  // namespace
