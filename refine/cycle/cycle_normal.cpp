// Invert_Normal_Matrix: equilibrated Gauss-Jordan elimination in double on
// a row-major work copy (the inner loops run along rows), pivot order kept
// in an index list. The work vectors grow once to the largest n met and are
// reused, so a cycle allocates nothing here. A pivot is compared with the
// running maximum held in single precision, so that of two equal candidates
// the earlier stays, as the listing's pivots always did. Each pivot's row
// updates of a large matrix run over the cores (each row from the pivot
// row alone, so the result does not depend on the thread count), in AVX2
// where the processor has it (the same bits: no fused multiply-add).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "foundations/textio_units.h"
#include "refine/job/job_run_files.h"

namespace refine::cycle {

namespace {

constexpr double kPivotFloor = 9.99999991097579e-38;  // the single-precision 1e-37
// From this order on the elimination of each pivot goes over the cores.
constexpr std::size_t kParallelOrder = 320;
constexpr std::size_t kRowsPerTask = 24;

struct Work {
  std::vector<double> M, v, s;
  std::vector<int> idx;
  void size_for(std::size_t n) {
    if (M.size() < n * n) M.resize(n * n);
    if (v.size() < n) {
      v.resize(n);
      s.resize(n);
      idx.resize(n);
    }
  }
};
Work& work() {
  thread_local Work w;
  return w;
}

// Rows r0 .. r1 - 1 (positions in idx) other than the pivot's K, each from
// the pivot row alone: one product and one subtraction per entry (no fused
// multiply-add), so that the AVX2 form and the baseline give the same bits.
[[gnu::always_inline]] inline void eliminate_rows_body(double* M, std::size_t N, const int* idx, std::size_t K,
                                                       const double* prow, double* v, double vp, std::size_t r0,
                                                       std::size_t r1) noexcept {
  for (std::size_t rr = r0; rr < r1; ++rr) {
    if (rr == K) continue;
    const std::size_t S = static_cast<std::size_t>(idx[rr]);
    double* __restrict srow = M + S * N;
    const double u = srow[K];
    if (u == 0.0) continue;
    v[S] -= vp * u;
    for (std::size_t j = 0; j < N; ++j) srow[j] -= prow[j] * u;
    srow[K] = -prow[K] * u;
  }
}

[[gnu::target("avx2")]] void eliminate_rows_avx2(double* M, std::size_t N, const int* idx, std::size_t K,
                                                 const double* prow, double* v, double vp, std::size_t r0,
                                                 std::size_t r1) noexcept {
  eliminate_rows_body(M, N, idx, K, prow, v, vp, r0, r1);
}

void eliminate_rows_baseline(double* M, std::size_t N, const int* idx, std::size_t K, const double* prow, double* v,
                             double vp, std::size_t r0, std::size_t r1) noexcept {
  eliminate_rows_body(M, N, idx, K, prow, v, vp, r0, r1);
}

void eliminate_rows(double* M, std::size_t N, const int* idx, std::size_t K, const double* prow, double* v, double vp,
                    std::size_t r0, std::size_t r1) noexcept {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    eliminate_rows_avx2(M, N, idx, K, prow, v, vp, r0, r1);
  else
    eliminate_rows_baseline(M, N, idx, K, prow, v, vp, r0, r1);
}

}  // namespace

Solution_Status Invert_Normal_Matrix(float* A, int lda, float* b, int n, float& condition) {
  if (n < 1) {
    condition = 0.0f;
    return Solution_Status::Solved;
  }
  const auto L = static_cast<std::size_t>(lda);
  auto a = [&](int i, int j) -> float& { return A[static_cast<std::size_t>(i) + L * static_cast<std::size_t>(j)]; };
  if (n == 1) {
    if (!std::isfinite(a(0, 0)) || !std::isfinite(b[0]) || a(0, 0) == 0.0f) return Solution_Status::Not_Finite;
    const float r = 1.0f / a(0, 0);
    a(0, 0) = r;
    b[0] = r * b[0];
    condition = 1.0f;
    return std::isfinite(r) && std::isfinite(b[0]) ? Solution_Status::Solved : Solution_Status::Not_Finite;
  }
  const auto N = static_cast<std::size_t>(n);
  Work& w = work();
  w.size_for(N);
  double* M = w.M.data();
  double* v = w.v.data();
  double* s = w.s.data();
  int* idx = w.idx.data();
  // Copy (row-major) and equilibrate each row by its largest element.
  float C = 0.0f;
  for (std::size_t j = 0; j < N; ++j) {
    double big = 0.0, sum = 0.0;
    double* row = M + j * N;
    for (std::size_t k = 0; k < N; ++k) {
      const double x = a(static_cast<int>(j), static_cast<int>(k));
      row[k] = x;
      big = std::max(big, std::fabs(x));
      sum += std::fabs(x);
    }
    v[j] = b[j];
    if (!std::isfinite(sum) || !std::isfinite(v[j])) return Solution_Status::Not_Finite;
    C = std::max(C, static_cast<float>(sum));
    idx[j] = static_cast<int>(j);
    s[j] = big;
    // A zero row cannot be scaled; it gives a zero pivot below.
    if (big > 0.0) {
      const double inv = 1.0 / big;
      v[j] *= inv;
      for (std::size_t k = 0; k < N; ++k) row[k] *= inv;
    }
  }
  for (std::size_t K = 0; K < N; ++K) {
    // Pivot among positions K..n-1; the running maximum is held in single precision.
    std::size_t r = K;
    float amax = static_cast<float>(std::fabs(M[static_cast<std::size_t>(idx[K]) * N + K]));
    for (std::size_t q = K + 1; q < N; ++q) {
      const double m = std::fabs(M[static_cast<std::size_t>(idx[q]) * N + K]);
      if (m > static_cast<double>(amax)) {
        amax = static_cast<float>(m);
        r = q;
      }
    }
    std::swap(idx[K], idx[r]);
    const std::size_t p = static_cast<std::size_t>(idx[K]);
    double* prow = M + p * N;
    const double q = prow[K];
    if (!std::isfinite(q)) return Solution_Status::Not_Finite;
    if (std::fabs(q) < kPivotFloor) {
      tavelox::textio::write_record(job::kListingUnit, " ==> Singular matrix!!, fix some parameters!");
      job::Write_Screen_Line(" Singular matrix!!, fix some parameters!");
      Stop_Job(" Singular Matrix!! ");
      return Solution_Status::Singular;
    }
    const double t = 1.0 / q;
    for (std::size_t j = 0; j < N; ++j) prow[j] *= t;
    prow[K] = t;
    v[p] *= t;
    const double vp = v[p];
    auto eliminate = [=](std::size_t r0, std::size_t r1) {
      eliminate_rows(M, N, idx, K, prow, v, vp, r0, r1);
    };
    // Every row is updated from the pivot row alone: the rows go over the
    // cores in pieces for a large matrix, with the same result.
    if (N < kParallelOrder || tavelox::maths::Thread_Count() < 2) {
      eliminate(0, N);
    } else {
      const int pieces = tavelox::maths::Task_Count(N, kRowsPerTask);
      tavelox::maths::Parallel_For(pieces, [&](int piece) {
        const std::size_t r0 = static_cast<std::size_t>(piece) * kRowsPerTask;
        eliminate(r0, std::min(N, r0 + kRowsPerTask));
      });
    }
  }
  // Back to the given order and scale; the row sums of the inverse.
  for (std::size_t k = 0; k < N; ++k) {
    b[k] = static_cast<float>(v[static_cast<std::size_t>(idx[k])]);
    if (!std::isfinite(b[k])) return Solution_Status::Not_Finite;
  }
  for (std::size_t k = 0; k < N; ++k) {
    const double* row = M + static_cast<std::size_t>(idx[k]) * N;
    for (std::size_t j = 0; j < N; ++j) {
      const std::size_t col = static_cast<std::size_t>(idx[j]);
      a(static_cast<int>(k), static_cast<int>(col)) = static_cast<float>(row[j] / s[col]);
    }
  }
  float D = 0.0f;
  for (std::size_t k = 0; k < N; ++k) {
    float sum = 0.0f;
    for (std::size_t j = 0; j < N; ++j) sum += std::fabs(a(static_cast<int>(k), static_cast<int>(j)));
    D = std::max(D, sum);
  }
  if (!std::isfinite(D)) return Solution_Status::Not_Finite;
  condition = C * D;
  return Solution_Status::Solved;
}

Solution_Status Invert_Normal_Matrix(int n, float& condition) {
  auto& a = job::Job().Arrays;
  const int lda = static_cast<int>(a.RJAC.extent(0));
  if (n > lda || static_cast<std::size_t>(n) > a.VX.size() || static_cast<std::size_t>(n) > a.RJAC.extent(1))
    n = std::min({lda, static_cast<int>(a.VX.size()), static_cast<int>(a.RJAC.extent(1))});
  return Invert_Normal_Matrix(a.RJAC.data(), lda, a.VX.data(), n, condition);
}

}  // namespace refine::cycle
