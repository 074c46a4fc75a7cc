// One least-squares cycle of a seeded synthetic constant-wavelength job:
// 10^4 points (2theta 10-110 degrees), 10^3 reflections of three phases of
// fixed intensities, pseudo-Voigt peaks, a polynomial background and 50
// refined parameters. Stages timed apart: the reflection stage of every
// reflection, the point loop (profiles, derivatives and normal-equation
// accumulation), the mirror and solution of the 50 x 50 system, and the
// whole Refinement_Cycles pass. The normal matrix of the same weighted
// design rows is also formed by the cycle's own gather-and-rank-update code
// and, when a BLAS was found at configure time, by cblas_dsyrk (checked
// against the cycle's matrix first, counter vs_cycle).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/pattern_normal.h"
#include "refine/reflections/reflections.h"

#ifdef TAVELOX_BENCH_CBLAS
extern "C" {
#include <cblas.h>
}
#endif

namespace {

using namespace refine;

constexpr int kPoints = 10000;
constexpr int kReflections = 1000;
constexpr int kParameters = 50;
constexpr int kPhases = 3;

job::Parameter_Slot& PS(int p, int s) { return job::Job().Phase_Parameters.slot(p, 1, s); }
job::Parameter_Slot& GS(int s) { return job::Global_Slot(1, s); }

struct Item {
  job::Parameter_Slot* slot;
};
std::vector<Item> g_items;
std::vector<float> g_start;

void refine_item(job::Parameter_Slot& s) {
  g_items.push_back({&s});
  s.Number = static_cast<int>(g_items.size());
  s.Multiplier = 1.0f;
}

void restore() {
  for (std::size_t k = 0; k < g_items.size(); ++k) g_items[k].slot->Value = g_start[k];
}

// The job, built once.
void build_job() {
  static bool built = false;
  if (built) return;
  built = true;
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kReflections + 8;
  j.Sizes.MaxPARAM = kParameters;
  j.Sizes.MaxOVERL = 512;
  j.Sizes.NPATT = 1;
  job::Allocate_Dynamic_Arrays();
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = kPhases;
  j.Control.Cry = 0;
  j.Control.NCY = 1;
  j.Control.Eps = 0.1f;
  j.Control.R_at = j.Control.R_an = j.Control.R_pr = j.Control.R_gl = 1.0f;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 0;
  pc.Iwg = 0;
  pc.W_PAT = 1.0f;
  pc.Lambda1 = pc.Lambda2 = 1.5406f;
  pc.Ratio = {1.0f, 0.0f};
  pc.Thmin = 10.0f;
  pc.Step = 0.01f;
  pc.Thmax = 10.0f + 0.01f * static_cast<float>(kPoints - 1);
  pc.Const_Step = 1;
  pc.Wdt = 8.0f;
  pc.Nba = 0;
  pc.Nba_Sign = 1;
  pc.Bkpos = 60.0f;
  const float a_len[kPhases] = {11.3f, 13.7f, 9.1f};
  struct Refl {
    float tt;
    int phase, h, k, l;
  };
  std::vector<Refl> all;
  for (int p = 1; p <= kPhases; ++p) {
    job::Phase(p).Jbt = 3;
    job::Phase(p).Nsym = 1;
    job::Phase(p).Cen = 1;
    job::Phase_Pattern(p, 1).Contribution = 1;
    job::Phase_Pattern(p, 1).Npr = 5;
    const float A = 1.0f / (a_len[p - 1] * a_len[p - 1]);  // NOLINT
    const float B = A * 1.02f, C = A * 0.97f;
    const float m[6] = {A, B, C, 0.0002f, 0.0001f, 0.00015f};
    for (int c = 0; c < 6; ++c) PS(p, 6 + c).Value = m[c];
    PS(p, 1).Value = 0.01f * static_cast<float>(p);
    PS(p, 3).Value = 0.02f;
    PS(p, 4).Value = -0.01f;
    PS(p, 5).Value = 0.01f;
    PS(p, 15).Value = 0.01f;
    PS(p, 16).Value = 0.005f;
    PS(p, 17).Value = 0.4f;
    for (int h = 0; h < 12; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l) {
          if (h + k + l == 0) continue;
          const float H = static_cast<float>(h), K = static_cast<float>(k), L = static_cast<float>(l);
          const float q = m[0] * H * H + m[1] * K * K + m[2] * L * L + m[3] * K * L + m[4] * H * L + m[5] * H * K;
          const float s = 1.5406f * std::sqrt(q) / 2.0f;
          if (s >= 0.8f) continue;
          const float tt = 2.0f * std::asin(s) * 57.29578f;
          if (tt > 12.0f && tt < 105.0f) all.push_back({tt, p, h, k, l});
        }
  }
  std::sort(all.begin(), all.end(), [](const Refl& x, const Refl& y) { return x.tt < y.tt; });
  // Every third reflection of the sorted list spreads the thousand over the range.
  std::vector<Refl> kept;
  const double stride = static_cast<double>(all.size()) / kReflections;
  for (int r = 0; r < kReflections; ++r) kept.push_back(all[static_cast<std::size_t>(r * stride)]);
  std::mt19937 gen(20261227);
  std::uniform_real_distribution<float> f2(10.0f, 200.0f);
  auto& a = j.Arrays;
  int counts[kPhases] = {};
  for (int r = 0; r < kReflections; ++r) {
    const Refl& x = kept[static_cast<std::size_t>(r)];
    a.IREFS(static_cast<std::size_t>(r), 0) = reflections::Reflection_Code(x.phase, 1, x.h, x.k, x.l);
    a.FF(static_cast<std::size_t>(r), 0) = f2(gen);
    a.REFS(static_cast<std::size_t>(r), 2, 0) = 1000.0f;
    ++counts[x.phase - 1];
  }
  for (int p = 1; p <= kPhases; ++p) reflections::Nrefl(p, 1) = counts[p - 1];
  GS(14).Value = 50.0f;
  GS(15).Value = 5.0f;
  for (int i = 1; i <= kPoints; ++i) {
    a.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
    a.IWW(static_cast<std::size_t>(i - 1), 0) = 1;
  }
  // 50 refined items.
  for (int p = 1; p <= kPhases; ++p)
    for (int s : {1, 3, 4, 5, 6, 7, 8, 15, 17}) refine_item(PS(p, s));
  for (int p = 1; p <= 2; ++p)
    for (int s : {9, 10, 11}) refine_item(PS(p, s));
  for (int s : {9, 10}) refine_item(PS(3, s));
  for (int s : {1, 2, 3}) refine_item(GS(s));
  for (int s = 14; s <= 25; ++s) refine_item(GS(s));
  j.Control.Refined_Parameter_Count = static_cast<int>(g_items.size());
  // Observed pattern: the model with noise, then perturbed start values.
  bool ng = false, nl = false;
  pattern::Prepare_Pattern_Cycle(1);
  pattern::Compute_Pattern_Background(1);
  for (int k = 1; k <= kReflections; ++k) pattern::Reflection_Terms_CW(k, 1, ng, nl);
  pattern::Order_Point_Reflections(1, kPoints);
  pattern::Clear_Normal_Equations();
  pattern::Calc_Pattern_Points(1, &pattern::Reflection_Terms_CW, &pattern::Profile_Sum_CW, ng, nl);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int i = 0; i < kPoints; ++i) {
    const float y = a.YC(static_cast<std::size_t>(i), 0) + a.BK(static_cast<std::size_t>(i), 0);
    a.Y(static_cast<std::size_t>(i), 0) = y + std::sqrt(std::max(y, 1.0f)) * noise(gen);
    a.VAR(static_cast<std::size_t>(i), 0) = std::max(a.Y(static_cast<std::size_t>(i), 0), 1.0f);
  }
  if (job::recording_front_end().stop_requested())
    std::fprintf(stderr, "set-up of the job stopped: %s\n", job::recording_front_end().stop_text().c_str());
  for (auto& it : g_items) it.slot->Value *= 1.001f;
  for (const auto& it : g_items) g_start.push_back(it.slot->Value);
}

void BM_Reflection_Stage(benchmark::State& st) {
  build_job();
  bool ng = false, nl = false;
  pattern::Prepare_Pattern_Cycle(1);
  for (auto _ : st) {
    for (int k = 1; k <= kReflections; ++k) pattern::Reflection_Terms_CW(k, 1, ng, nl);
    benchmark::ClobberMemory();
  }
  st.counters["reflections"] = kReflections;
}
BENCHMARK(BM_Reflection_Stage)->Unit(benchmark::kMillisecond);

// Profiles, derivatives and the normal equations of every point (the
// reflection stage of each reflection included, as the loop calls it).
void BM_Point_Loop(benchmark::State& st) {
  build_job();
  bool ng = false, nl = false;
  for (auto _ : st) {
    pattern::Prepare_Pattern_Cycle(1);
    pattern::Clear_Normal_Equations();
    pattern::Calc_Pattern_Points(1, &pattern::Reflection_Terms_CW, &pattern::Profile_Sum_CW, ng, nl);
    pattern::Flush_Normal_Equations();
    benchmark::ClobberMemory();
  }
  st.counters["points"] = kPoints;
}
BENCHMARK(BM_Point_Loop)->Unit(benchmark::kMillisecond);

// Each iteration solves a fresh copy of the system (M, V) of order n.
void time_solve(benchmark::State& st, const std::vector<float>& M, const std::vector<float>& V, int n) {
  std::vector<float> m = M, v = V;
  float cond = 0.0f;
  for (auto _ : st) {
    std::copy(M.begin(), M.end(), m.begin());
    std::copy(V.begin(), V.end(), v.begin());
    refine::cycle::Invert_Normal_Matrix(m.data(), n, v.data(), n, cond);
    benchmark::DoNotOptimize(v.data());
  }
  st.counters["condition"] = cond;
}

void BM_Solve_50(benchmark::State& st) {
  build_job();
  auto& a = job::Job().Arrays;
  // The matrix of one cycle, mirrored.
  bool ng = false, nl = false;
  for (int i = 0; i < kParameters; ++i) {
    a.VX(static_cast<std::size_t>(i)) = 0.0f;
    for (int k = 0; k < kParameters; ++k) a.RJAC(static_cast<std::size_t>(i), static_cast<std::size_t>(k)) = 0.0f;
  }
  pattern::Prepare_Pattern_Cycle(1);
  pattern::Clear_Normal_Equations();
  pattern::Calc_Pattern_Points(1, &pattern::Reflection_Terms_CW, &pattern::Profile_Sum_CW, ng, nl);
  pattern::Flush_Normal_Equations();
  for (int i = 0; i < kParameters; ++i)
    for (int k = i + 1; k < kParameters; ++k)
      a.RJAC(static_cast<std::size_t>(k), static_cast<std::size_t>(i)) = a.RJAC(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
  const std::vector<float> M(a.RJAC.data(), a.RJAC.data() + a.RJAC.size());
  const std::vector<float> V(a.VX.data(), a.VX.data() + a.VX.size());
  time_solve(st, M, V, kParameters);
}
BENCHMARK(BM_Solve_50)->Unit(benchmark::kMicrosecond);

// The solution of a larger system: a seeded symmetric positive definite
// matrix of order 212 or 462 (the normal matrix of random design rows with
// a small ridge), at 1, 2, 4, 8 and the machine's threads (0).
void BM_Solve_Large(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto N = static_cast<std::size_t>(n);
  tavelox::maths::Set_Thread_Count(static_cast<int>(st.range(1)));
  std::mt19937 gen(static_cast<unsigned>(n));
  std::normal_distribution<double> g(0.0, 1.0);
  const std::size_t rows = N + 16;
  std::vector<double> D(rows * N);
  for (double& x : D) x = g(gen);
  std::vector<float> M(N * N), V(N);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = i; k < N; ++k) {
      double s = 0.0;
      for (std::size_t r = 0; r < rows; ++r) s += D[r * N + i] * D[r * N + k];
      M[i + N * k] = M[k + N * i] = static_cast<float>(s / static_cast<double>(rows) + (i == k ? 0.05 : 0.0));
    }
    V[i] = static_cast<float>(g(gen));
  }
  time_solve(st, M, V, n);
  st.counters["threads"] = tavelox::maths::Thread_Count();
  tavelox::maths::Set_Thread_Count(0);
}
BENCHMARK(BM_Solve_Large)
    ->ArgsProduct({{212, 462}, {1, 2, 4, 8, 0}})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Full_Cycle(benchmark::State& st) {
  build_job();
  for (auto _ : st) {
    st.PauseTiming();
    restore();
    st.ResumeTiming();
    int abnormal = 0;
    refine::cycle::Refinement_Cycles(abnormal, kParameters);
    benchmark::DoNotOptimize(abnormal);
  }
  st.counters["chi2"] = refine::cycle::Run_Statistics().Cycle_Chi2;
  st.counters["end"] = static_cast<double>(refine::cycle::Cycle_Driver().End);
  for (const auto& l : job::recording_front_end().texts())
    if (l.find("Singular") != std::string::npos) std::fprintf(stderr, "%s\n", l.c_str());
}
BENCHMARK(BM_Full_Cycle)->Unit(benchmark::kMillisecond);

// The weighted design rows sqrt(w) D of every point (formed once).
const std::vector<double>& design_rows() {
  static std::vector<double> rows;
  if (!rows.empty()) return rows;
  std::mt19937 gen(7);
  std::normal_distribution<double> g(0.0, 1.0);
  rows.resize(static_cast<std::size_t>(kPoints) * kParameters);
  // Banded rows like a pattern's: every parameter reaches a window of points.
  for (int i = 0; i < kPoints; ++i)
    for (int p = 0; p < kParameters; ++p) rows[static_cast<std::size_t>(i) * kParameters + p] = g(gen);
  return rows;
}

void BM_Normal_Matrix_Cycle(benchmark::State& st) {
  build_job();
  const std::vector<double>& rows = design_rows();
  std::vector<float> d(kParameters);
  for (auto _ : st) {
    pattern::Clear_Normal_Equations();
    for (int i = 0; i < kPoints; ++i) {
      for (int p = 0; p < kParameters; ++p) d[static_cast<std::size_t>(p)] = static_cast<float>(rows[static_cast<std::size_t>(i) * kParameters + p]);
      pattern::detail::Add_Point_To_Normal_Equations(d, kParameters, 1.0, 0.5);
    }
    pattern::detail::Rank_Update();
    benchmark::DoNotOptimize(pattern::detail::State().Matrix.data());
  }
}
BENCHMARK(BM_Normal_Matrix_Cycle)->Unit(benchmark::kMillisecond);

// The rows of a 212-parameter pattern's points (11,501, in windows of 2048
// as the point loop gives them) into the normal equations, at 1, 2, 4, 8
// and the machine's threads (0).
void BM_Normal_Rows_212(benchmark::State& st) {
  constexpr int kN = 212, kRows = 11501, kWindow = 2048;
  tavelox::maths::Set_Thread_Count(static_cast<int>(st.range(0)));
  std::mt19937 gen(11);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> rows(static_cast<std::size_t>(kRows) * kN);
  for (float& x : rows) x = g(gen);
  std::vector<double> w(kRows, 1.5), res(kRows, 0.25);
  std::vector<std::uint8_t> rec(kRows, 1);
  for (auto _ : st) {
    pattern::Clear_Normal_Equations();
    for (int i0 = 0; i0 < kRows; i0 += kWindow) {
      const std::size_t c = static_cast<std::size_t>(std::min(kWindow, kRows - i0));
      const std::size_t o = static_cast<std::size_t>(i0);
      pattern::detail::Add_Rows_To_Normal_Equations(rows.data() + o * kN, kN, w.data() + o, res.data() + o,
                                                    rec.data() + o, c, kN);
    }
    pattern::detail::Rank_Update();
    benchmark::DoNotOptimize(pattern::detail::State().Matrix.data());
  }
  st.counters["threads"] = tavelox::maths::Thread_Count();
  tavelox::maths::Set_Thread_Count(0);
}
BENCHMARK(BM_Normal_Rows_212)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TAVELOX_BENCH_CBLAS
// The cycle's matrix of the design rows (taken to single precision as the
// point loop hands them over) beside cblas_dsyrk's of the same rounded rows,
// once, untimed: the largest difference of the upper triangle relative to
// the largest element of the peer's.
double peer_matrix_difference() {
  build_job();
  const std::vector<double>& rows = design_rows();
  std::vector<float> d(kParameters);
  std::vector<double> rounded(rows.size());
  pattern::Clear_Normal_Equations();
  for (int i = 0; i < kPoints; ++i) {
    for (int p = 0; p < kParameters; ++p) {
      const std::size_t k = static_cast<std::size_t>(i) * kParameters + static_cast<std::size_t>(p);
      d[static_cast<std::size_t>(p)] = static_cast<float>(rows[k]);
      rounded[k] = d[static_cast<std::size_t>(p)];
    }
    pattern::detail::Add_Point_To_Normal_Equations(d, kParameters, 1.0, 0.5);
  }
  pattern::detail::Rank_Update();
  const pattern::detail::Module_State& s = pattern::detail::State();
  if (s.Normal_NP != kParameters) return 1.0;
  std::vector<double> C(static_cast<std::size_t>(kParameters) * kParameters);
  cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, kParameters, kPoints, 1.0, rounded.data(), kParameters, 0.0,
              C.data(), kParameters);
  double top = 0.0, diff = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kParameters); ++i)
    for (std::size_t j = i; j < static_cast<std::size_t>(kParameters); ++j) {
      const double theirs = C[i * kParameters + j];
      top = std::max(top, std::abs(theirs));
      diff = std::max(diff, std::abs(s.Matrix[i * kParameters + j] - theirs));
    }
  return diff / top;
}

void BM_Normal_Matrix_BLAS(benchmark::State& st) {
  const double difference = peer_matrix_difference();
  st.counters["vs_cycle"] = difference;
  if (!(difference <= 1e-12)) {
    st.SkipWithError(("cblas_dsyrk's matrix differs from the cycle's by " + std::to_string(difference)).c_str());
    return;
  }
  const std::vector<double>& rows = design_rows();
  std::vector<double> C(static_cast<std::size_t>(kParameters) * kParameters);
  for (auto _ : st) {
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, kParameters, kPoints, 1.0, rows.data(), kParameters, 0.0,
                C.data(), kParameters);
    benchmark::DoNotOptimize(C.data());
  }
  st.SetLabel(TAVELOX_BENCH_CBLAS_NAME);
}
BENCHMARK(BM_Normal_Matrix_BLAS)->Unit(benchmark::kMillisecond);
#endif

// Each of the eight pieces of a 2048-row window's matrix (212 parameters)
// alone, on one thread: their times show how evenly the cuts share the
// work, the packing of each piece's columns included.
// A window of 2048 seeded rows of 212 derivatives, every one accepted, and
// its matrix.
struct Window_Rows {
  static constexpr int kN = 212, kRows = 2048;
  std::vector<float> rows = std::vector<float>(static_cast<std::size_t>(kRows) * kN);
  std::vector<double> w = std::vector<double>(kRows, 1.5);
  std::vector<std::size_t> acc = std::vector<std::size_t>(kRows);
  std::vector<double> M = std::vector<double>(static_cast<std::size_t>(kN) * kN);
  Window_Rows() {
    std::mt19937 gen(11);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (float& x : rows) x = g(gen);
    std::iota(acc.begin(), acc.end(), std::size_t{0});
  }
};

void BM_Normal_Piece_Each(benchmark::State& st) {
  Window_Rows wr;
  constexpr int kN = Window_Rows::kN, kRows = Window_Rows::kRows;
  const int piece = static_cast<int>(st.range(0));
  auto pc = pattern::detail::Pack_Normal_Blocks(wr.rows.data(), kN, wr.w.data(), wr.acc.data(),
                                                kRows / pattern::kGatherRows, kN, wr.M.data(),
                                                pattern::detail::Block_Kernel::Best, 8);
  for (auto _ : st) {
    pattern::detail::Add_Normal_Block_Piece(pc, piece);
    benchmark::DoNotOptimize(wr.M.data());
  }
  st.counters["rows"] = static_cast<double>(pc.Cuts[piece + 1] - pc.Cuts[piece]);
  st.counters["m0"] = static_cast<double>(pc.Cuts[piece]);
}
BENCHMARK(BM_Normal_Piece_Each)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The kernels' forms side by side (argument: 1 the baseline, 2 AVX2, 3
// AVX-512; a form the processor lacks runs the next narrower one, counter
// width): the column sums of full batches of 16 peaks over a table laid out
// as the 212-parameter job's (one scale, 212 intensity columns, the widths
// of both halves, the position, the shapes, the side peaks and the
// asymmetry: 247 columns), and the normal matrix of 2048 rows of 212
// parameters on one thread.
refine::pattern::detail::Block_Kernel kernel_of(std::int64_t arg) {
  using refine::pattern::detail::Block_Kernel;
  return arg == 1 ? Block_Kernel::Sse2 : arg == 2 ? Block_Kernel::Avx2 : Block_Kernel::Avx512;
}

// The column table of the 212-parameter job's layout.
refine::pattern::Column_Table job_layout() {
  namespace pat = refine::pattern;
  pat::Column_Table t;
  const int widths[pat::kKindCount] = {1, 212, 6, 3, 3, 4, 3, 3, 0, 3, 3, 3, 3};
  int col = 0;
  for (int k = 0; k < pat::kKindCount; ++k) {
    t.Kind_Start[static_cast<std::size_t>(k)] = col;
    col += widths[k];
  }
  t.Kind_Start[pat::kKindCount] = col;
  t.Columns = col;
  pat::Set_Column_Kinds(t);
  return t;
}

void BM_Slot_Batch_Kernel(benchmark::State& st) {
  namespace pat = refine::pattern;
  const auto kernel = kernel_of(st.range(0));
  const pat::Column_Table t = job_layout();
  const int col = t.Columns;
  constexpr int kSlots = 64;
  std::mt19937 gen(5);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> store(static_cast<std::size_t>(kSlots) * static_cast<std::size_t>(col));
  for (float& x : store) x = g(gen);
  std::vector<float> sums(static_cast<std::size_t>(col), 0.0f);
  std::array<float, pat::kKindCount> phi{};
  for (int k = 2; k < 13; ++k) phi[static_cast<std::size_t>(k)] = 0.3f * static_cast<float>(k);
  // Four batches of peaks from rows spread over the slots, formed once.
  std::vector<pat::detail::Slot_Batch> formed(4);
  int slot = 0;
  for (pat::detail::Slot_Batch& b : formed) {
    b.Count = 0;
    for (int p = 0; p < pat::detail::kSlotBatch; ++p, slot = (slot + 7) % kSlots)
      pat::detail::Batch_Slot(b, store.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(col),
                              0.5f + 0.01f * static_cast<float>(p), 1.2f, phi);
  }
  std::size_t next = 0;
  for (auto _ : st) {
    pat::detail::Slot_Batch b = formed[next];
    next = (next + 1) % formed.size();
    pat::detail::Flush_Slot_Batch(t, b, sums.data(), kernel);
    benchmark::DoNotOptimize(sums.data());
  }
  st.counters["width"] = pat::detail::Block_Kernel_Width(kernel);
}
BENCHMARK(BM_Slot_Batch_Kernel)->DenseRange(1, 3)->Unit(benchmark::kNanosecond);

// Four neighbouring points' column sums over the 62 rows they share (each
// point taking 59 of them, the pseudo-Voigt's kinds only), per point: one
// by one in batches (argument 0) or the four at once (argument 1).
void BM_Point_Block_Sums(benchmark::State& st) {
  namespace pat = refine::pattern;
  const pat::Column_Table t = job_layout();
  constexpr int kRows = 62, kStride = 256, kB = pat::detail::kBlockPoints, kTake = 59;
  std::mt19937 gen(5);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> store(static_cast<std::size_t>(kRows) * kStride + 16);
  float* base = store.data() + (16 - reinterpret_cast<std::uintptr_t>(store.data()) / 4 % 16) % 16;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kRows) * kStride; ++i) base[i] = g(gen);
  std::vector<const float*> rows;
  for (int j = 0; j < kRows; ++j) rows.push_back(base + static_cast<std::size_t>(j) * kStride);
  std::array<float, pat::kKindCount> phi{};
  for (int k : {2, 5, 6, 11, 12}) phi[static_cast<std::size_t>(k)] = 0.3f * static_cast<float>(k);
  std::vector<float> terms(static_cast<std::size_t>(kRows) * kB * pat::kKindCount, 0.0f);
  for (int j = 0; j < kRows; ++j)
    for (int b = 0; b < kB; ++b)
      if (j >= b && j < b + kTake)
        pat::detail::Slot_Terms_Of(0.5f + 0.01f * static_cast<float>(j), 1.2f, phi,
                                   terms.data() + (static_cast<std::size_t>(j) * kB + b) * pat::kKindCount);
  std::vector<float> sums(static_cast<std::size_t>(kB) * kStride, 0.0f);
  float* out[kB];
  for (int b = 0; b < kB; ++b) out[b] = sums.data() + static_cast<std::size_t>(b) * kStride;
  const bool block = st.range(0) == 1;
  for (auto _ : st) {
    if (block) {
      pat::detail::Block_Point_Sums(t, rows.data(), terms.data(), kRows, out);
    } else {
      for (int b = 0; b < kB; ++b) {
        pat::detail::Slot_Batch batch;
        batch.Count = 0;
        for (int j = b; j < b + kTake; ++j) {
          std::memcpy(batch.Terms[batch.Count], terms.data() + (static_cast<std::size_t>(j) * kB + b) * pat::kKindCount,
                      sizeof(float) * pat::kKindCount);
          batch.Rows[batch.Count++] = rows[static_cast<std::size_t>(j)];
          if (batch.Count == pat::detail::kSlotBatch) pat::detail::Flush_Slot_Batch(t, batch, out[b]);
        }
        if (batch.Count > 0) pat::detail::Flush_Slot_Batch(t, batch, out[b]);
      }
    }
    benchmark::DoNotOptimize(sums.data());
  }
  st.SetItemsProcessed(st.iterations() * kB);
}
BENCHMARK(BM_Point_Block_Sums)->DenseRange(0, 1)->Unit(benchmark::kNanosecond);

void BM_Normal_Block_Kernel(benchmark::State& st) {
  namespace pat = refine::pattern;
  const auto kernel = kernel_of(st.range(0));
  Window_Rows wr;
  constexpr int kN = Window_Rows::kN, kRows = Window_Rows::kRows;
  tavelox::maths::Set_Thread_Count(1);
  for (auto _ : st) {
    pat::detail::Add_Blocks_To_Normal_Matrix(wr.rows.data(), kN, wr.w.data(), wr.acc.data(), kRows / pat::kGatherRows,
                                             kN, wr.M.data(), kernel);
    benchmark::DoNotOptimize(wr.M.data());
  }
  tavelox::maths::Set_Thread_Count(0);
  st.counters["width"] = pat::detail::Block_Kernel_Width(kernel);
}
BENCHMARK(BM_Normal_Block_Kernel)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
