// The normal-matrix update of the integrated-intensity calculation: 2e4
// observations of 300 dense derivatives (about 1e9 multiply-adds), blocked
// rank-k in double, beside OpenBLAS cblas_dsyrk on the same rows (linked
// into this benchmark only; the two matrices are compared first, counters
// vs_dsyrk and rjac_vs_dsyrk), and one whole call of the calculation at that size.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_dimensions.h"
#include "refine/reflections/reflections.h"
#include "spacegroups/symmetry_build.h"

namespace {

// This must equal four times the number of atoms in set_up_job (75 * 4 = 300). One triangle of the
// matrix takes about 300 * 300 / 2 * 20000 = 9 * 10^8 multiply-adds.
constexpr int kParams = 300;
constexpr int kObservations = 20000;

// The derivatives are stored row by row, with observation r starting at r * kParams. They come
// from a fixed-seed generator whose unsigned arithmetic wraps; its top 23 bits divided by 2^23,
// less 0.5, give values from -0.5 up to but not including 0.5.
const std::vector<double>& rows() {
  static const std::vector<double> r = [] {
    std::vector<double> v(static_cast<std::size_t>(kParams) * kObservations);
    unsigned s = 7u;
    for (double& x : v) {
      s = s * 1664525u + 1013904223u;
      x = static_cast<double>(s >> 9) / 8388608.0 - 0.5;
    }
    return v;
  }();
  return r;
}

// Our normal matrix beside cblas_dsyrk's of the same rows, once, untimed:
// the largest difference of the double sums and of the single-precision
// matrix handed to the cycle (RJAC, upper triangle), relative to the largest
// element of the peer's.
struct Matrix_Agreement {
  // The defaults lie far above the accepted limits, so a value that was never filled in cannot
  // pass as agreement.
  double sums = 1.0, rjac = 1.0;
};

Matrix_Agreement peer_matrix_difference() {
  const std::vector<double>& g = rows();
  refine::integrated::Normal_Accumulator acc;
  std::vector<float> rjac(static_cast<std::size_t>(kParams) * kParams), vx(kParams);
  // The accumulator is driven in a fixed order: Begin with the parameter count, one Add per
  // observation, then Finish, which delivers the single-precision results.
  acc.Begin(kParams);
  for (int r = 0; r < kObservations; ++r)
    acc.Add(std::span<const double>(&g[static_cast<std::size_t>(r) * kParams], kParams), 1.0, 0.5);
  acc.Finish(rjac, kParams, vx);
  std::vector<double> c(static_cast<std::size_t>(kParams) * kParams, 0.0);
  // CblasTrans forms A^T A, a 300 x 300 matrix, from the 20000 x 300 rows. Only the upper triangle
  // is written, which is why the loop below starts at j = i.
  cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, kParams, kObservations, 1.0, g.data(), kParams, 0.0, c.data(),
              kParams);
  double top = 0.0, sums = 0.0, single = 0.0;
  for (int i = 0; i < kParams; ++i)
    for (int j = i; j < kParams; ++j) {
      const double theirs = c[static_cast<std::size_t>(i) * kParams + static_cast<std::size_t>(j)];
      top = std::max(top, std::abs(theirs));
      sums = std::max(sums, std::abs(acc.Matrix(i + 1, j + 1) - theirs));
      // Three index schemes meet here. For i = 0, j = 1 the peer's element is c[1] (row-major),
      // ours is Matrix(1, 2) (counted from 1), and the single-precision one is rjac[300]
      // (column-major).
      single = std::max(
          single,
          std::abs(rjac[static_cast<std::size_t>(i) + static_cast<std::size_t>(kParams) * static_cast<std::size_t>(j)] -
                   theirs));
    }
  // Dividing by the largest element avoids huge ratios at off-diagonal sums that nearly cancel.
  // That element lies on the diagonal, near 20000 / 12, or about 1667, for these rows.
  return {sums / top, single / top};
}

void BM_Normal_Accumulator(benchmark::State& state) {
  const std::vector<double>& g = rows();
  const Matrix_Agreement agreement = peer_matrix_difference();
  state.counters["vs_dsyrk"] = agreement.sums;
  state.counters["rjac_vs_dsyrk"] = agreement.rjac;
  // The limits follow the two precisions. Writing the test as a negated acceptance also rejects a
  // NaN quotient, such as 0/0 from matrices that are all zero.
  if (!(agreement.sums <= 1e-12 && agreement.rjac <= 1e-6)) {
    state.SkipWithError(("the normal matrix differs from cblas_dsyrk's by " + std::to_string(agreement.sums) +
                         " (RJAC " + std::to_string(agreement.rjac) + ")")
                            .c_str());
    return;
  }
  refine::integrated::Normal_Accumulator acc;
  std::vector<float> rjac(static_cast<std::size_t>(kParams) * kParams), vx(kParams);
  for (auto _ : state) {
    // The whole sequence from Begin to Finish is timed, so each iteration builds the matrix from
    // all rows.
    acc.Begin(kParams);
    for (int r = 0; r < kObservations; ++r)
      acc.Add(std::span<const double>(&g[static_cast<std::size_t>(r) * kParams], kParams), 1.0, 0.5);
    acc.Finish(rjac, kParams, vx);
    benchmark::DoNotOptimize(rjac.data());
  }
  state.counters["madds"] = benchmark::Counter(0.5 * kParams * kParams * kObservations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Normal_Accumulator)->Unit(benchmark::kMillisecond);

void BM_Cblas_Dsyrk(benchmark::State& state) {
  const std::vector<double>& g = rows();
  std::vector<double> c(static_cast<std::size_t>(kParams) * kParams);
  for (auto _ : state) {
    std::fill(c.begin(), c.end(), 0.0);
    // C = A^T A with A the kObservations x kParams rows (row-major).
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, kParams, kObservations, 1.0, g.data(), kParams, 0.0,
                c.data(), kParams);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["madds"] = benchmark::Counter(0.5 * kParams * kParams * kObservations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cblas_Dsyrk)->Unit(benchmark::kMillisecond);

// One call of the calculation: 75 atoms of P 1 with x, y, z and Biso refined
// (300 parameters), 19682 reflections of a 20 A cubic cell, scale fixed.
void set_up_job() {
  using namespace refine;
  // The job is global state and the benchmark function can be entered more than once, so each
  // setup starts from a reset job.
  job::Reset_Job();
  job::Job_Data& j = job::Job();
  // The sizes come before the allocation call that follows them. The reflection limit must cover
  // the 19682 reflections generated below.
  j.Sizes.MaxREFLX = 19700;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPARAM = kParams;
  j.Sizes.MaxPOINT = 100;
  j.Sizes.MaxOVERL = 4;
  if (!job::Allocate_Dynamic_Arrays()) return;
  j.Control.Nph = 1;
  j.Control.Refined_Parameter_Count = kParams;
  j.Cycle.Derivative_Switch = true;
  j.Cycle.Cycle_Number = 1;
  tavelox::symmetry::Set_SpaceGroup("P 1", codes::Phase_Areas(1).Space_Group);
  auto& pc = job::Phase(1);
  pc.Nat = 75, pc.Nsym = 1, pc.Cen = 1, pc.Jbt = 0, pc.Sym_Factor = 1.0f, pc.Sym_Factor2 = 1;
  job::Phase_Pattern(1, 1).Irf = 4;
  job::Phase_Pattern(1, 1).Rmua = 1.0f;
  job::Phase_Pattern(1, 1).Lambda = 0.8f;
  job::Microstructure(1).Irf[0] = 4;
  auto& t = job::Species_Table(1);
  const float coef[9] = {2.31f, 20.84f, 1.02f, 10.21f, 1.59f, 0.57f, 0.87f, 51.65f, 0.22f};
  for (int i = 0; i < 9; ++i) t.Species_Record[0][static_cast<std::size_t>(i)] = coef[i];
  j.Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
  // 1/400 is 1/20^2, the squared reciprocal edge of the 20 A cell, set alike for the three axes.
  for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(1, 1, s).Value = 1.0f / 400.0f;
  unsigned seed = 3u;
  auto next = [&] {
    // The top 24 bits divided by 2^24 give a float from 0 up to but not including 1; 24 bits fit a
    // float exactly, so nothing rounds up to 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int g = 1; g <= 75; ++g) {
    auto& a = job::Atom(g);
    t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
    a.P[0] = next(), a.P[1] = next(), a.P[2] = next(), a.P[3] = 1.0f, a.P[4] = 1.0f;
    for (int c = 0; c < 4; ++c) {
      // Each atom gets four consecutive numbers: atom 1 takes 1 to 4 and atom 75 takes 297 to 300,
      // ending exactly at kParams.
      a.N[static_cast<std::size_t>(c)] = 4 * (g - 1) + c + 1;
      a.M[static_cast<std::size_t>(c)] = 1.0f;
    }
  }
  int n = 0;
  auto& ar = j.Arrays;
  for (int h = -13; h <= 13; ++h)
    for (int k = -13; k <= 13; ++k)
      for (int l = -13; l <= 13; ++l) {
        // The cube of indices has 27^3 = 19683 points; leaving out the origin gives 19682
        // reflections.
        if (h == 0 && k == 0 && l == 0) continue;
        // Rows are filled from the top down: the first reflection goes to row 19700 and the last
        // to 19700 - 19681 = 19. A wider index range needs a larger MaxREFLX, or r would fall
        // below 1.
        const int r = j.Sizes.MaxREFLX - n;
        const std::size_t ri = refine::reflections::Row_Index(r, 1);
        ar.IREFS(ri) = refine::reflections::Reflection_Code(1, 1, h, k, l);
        ar.ICOD(ri) = 1, ar.IHKL(ri) = 0;
        ar.FOBS(ri) = 100.0f * next(), ar.SIGM(ri) = 1.0f;
        ++n;
      }
  refine::reflections::Nrefl_Int(1, 1) = n;
}

void BM_Integrated_Intensities_Calc(benchmark::State& state) {
  // Setup stays outside the timed loop.
  set_up_job();
  auto& j = refine::job::Job();
  for (auto _ : state) {
    // Matrix and vector are cleared before each call, so every iteration starts from the same
    // values. The clearing is included in the time.
    std::fill(j.Arrays.RJAC.span().begin(), j.Arrays.RJAC.span().end(), 0.0f);
    std::fill(j.Arrays.VX.span().begin(), j.Arrays.VX.span().end(), 0.0f);
    refine::integrated::Integrated_Intensities_Calc(1, kParams, 2);
    benchmark::DoNotOptimize(j.Arrays.RJAC.data());
  }
  state.counters["reflections"] = static_cast<double>(refine::reflections::Nrefl_Int(1, 1));
}
BENCHMARK(BM_Integrated_Intensities_Calc)->Unit(benchmark::kMillisecond);

}  // namespace
