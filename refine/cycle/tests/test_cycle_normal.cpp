// Invert_Normal_Matrix: the small cases (n = 1, identity, diag(1,
// 1e-6), pivot ties, a zero leading element), the zero-pivot stop through the
// orderly stop, values that are not finite, and equilibrated SPD matrices up
// to n = 500 against numpy (scripts/cycle/driver_normal_reference.py). The
// grouped elimination against the plain pivot-by-pivot one (kept below as it
// was written), bit for bit, for orders around the group size and beyond,
// on 1, 2, 3 and 8 threads, with and without the AVX2 kernels.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "foundations/maths_threads.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/cycle/tests/test_cycle_driver_support.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

struct Dense {
  int n = 0;
  std::vector<float> a, b;  // column-major, leading dimension n
  explicit Dense(int size) : n(size), a(static_cast<std::size_t>(size * size), 0.0f), b(static_cast<std::size_t>(size), 0.0f) {}
  float& operator()(int i, int j) { return a[static_cast<std::size_t>(i + n * j)]; }
  Solution_Status solve(float& cond) { return Invert_Normal_Matrix(a.data(), n, b.data(), n, cond); }
};

TEST(CycleNormal, OneParameterIsItsReciprocalWithConditionOne) {
  Dense m(1);
  m(0, 0) = 4.0f;
  m.b[0] = 2.0f;
  float cond = -1.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_EQ(m(0, 0), 0.25f);
  EXPECT_EQ(m.b[0], 0.5f);
  EXPECT_EQ(cond, 1.0f);
}

TEST(CycleNormal, NoParameterGivesConditionZero) {
  float cond = -1.0f;
  float a = 1.0f, b = 1.0f;
  EXPECT_EQ(Invert_Normal_Matrix(&a, 1, &b, 0, cond), Solution_Status::Solved);
  EXPECT_EQ(cond, 0.0f);
}

TEST(CycleNormal, IdentityOfEveryOrderReturnsItself) {
  for (int n = 2; n <= 8; ++n) {
    SCOPED_TRACE(n);
    Dense m(n);
    for (int i = 0; i < n; ++i) {
      m(i, i) = 1.0f;
      m.b[static_cast<std::size_t>(i)] = static_cast<float>(i) - 1.5f;
    }
    float cond = 0.0f;
    ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(m.b[static_cast<std::size_t>(i)], static_cast<float>(i) - 1.5f);
      for (int j = 0; j < n; ++j) EXPECT_EQ(m(i, j), i == j ? 1.0f : 0.0f);
    }
    EXPECT_EQ(cond, 1.0f);
  }
}

TEST(CycleNormal, DiagonalOneAndOneMillionthGivesReciprocalsAndCondition1e6) {
  Dense m(2);
  m(0, 0) = 1.0f;
  m(1, 1) = 1.0e-6f;
  m.b = {3.0f, 2.0e-6f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_FLOAT_EQ(m(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(m(1, 1), 1.0e6f);
  EXPECT_FLOAT_EQ(m.b[0], 3.0f);
  EXPECT_FLOAT_EQ(m.b[1], 2.0f);
  EXPECT_FLOAT_EQ(cond, 1.0e6f);
}

// A symmetric matrix with a zero leading element is solved through the
// index list (an exchange), without a singular report.
TEST(CycleNormal, ZeroLeadingElementIsSolvedByAnExchange) {
  Dense m(2);
  m(0, 1) = m(1, 0) = 2.0f;
  m(1, 1) = 1.0f;
  m.b = {4.0f, 3.0f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  // [[0 2][2 1]]^-1 = [[-1/4 1/2][1/2 0]]; x = (1/2, 2).
  EXPECT_FLOAT_EQ(m(0, 0), -0.25f);
  EXPECT_FLOAT_EQ(m(0, 1), 0.5f);
  EXPECT_FLOAT_EQ(m(1, 0), 0.5f);
  EXPECT_NEAR(m(1, 1), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(m.b[0], 0.5f);
  EXPECT_FLOAT_EQ(m.b[1], 2.0f);
  EXPECT_FALSE(job::recording_front_end().stop_requested());
}

// Equal candidates: the earlier stays pivot. [[1 1][1 -1]] pivots on row 1
// in column 1; the result is the inverse either way, but the order shows in
// the last bit of the off-diagonal entries only through the identity
// A * inv = I, so the check is that it holds exactly for this case.
TEST(CycleNormal, TiedPivotsKeepTheEarlierRow) {
  Dense m(2);
  m(0, 0) = 1.0f;
  m(0, 1) = m(1, 0) = 1.0f;
  m(1, 1) = -1.0f;
  m.b = {2.0f, 0.0f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_EQ(m(0, 0), 0.5f);
  EXPECT_EQ(m(0, 1), 0.5f);
  EXPECT_EQ(m(1, 0), 0.5f);
  EXPECT_EQ(m(1, 1), -0.5f);
  EXPECT_EQ(m.b[0], 1.0f);
  EXPECT_EQ(m.b[1], 1.0f);
  EXPECT_EQ(cond, 2.0f);
}

TEST(CycleNormal, ZeroPivotStopsThroughTheOrderlyStop) {
  tavelox::textio::open_unit_capture(7);
  tavelox::textio::open_unit_capture(8);
  Dense m(2);
  m(0, 0) = m(0, 1) = m(1, 0) = m(1, 1) = 1.0f;  // singular
  float cond = 0.0f;
  EXPECT_EQ(m.solve(cond), Solution_Status::Singular);
  const auto& r = job::recording_front_end();
  EXPECT_TRUE(r.stop_requested());
  EXPECT_EQ(r.stop_text(), " Singular Matrix!!");
  EXPECT_FALSE(tavelox::textio::unit_is_open(7));
  EXPECT_FALSE(tavelox::textio::unit_is_open(8));
  const auto texts = r.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), " Singular matrix!!, fix some parameters!");
}

TEST(CycleNormal, ValuesThatAreNotFiniteAreReportedNotSolved) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float v : bad) {
    for (int where = 0; where < 3; ++where) {
      SCOPED_TRACE(std::to_string(v) + " at " + std::to_string(where));
      Dense m(3);
      for (int i = 0; i < 3; ++i) m(i, i) = 2.0f;
      m.b = {1.0f, 1.0f, 1.0f};
      if (where == 0) m(1, 1) = v;
      if (where == 1) m(0, 2) = m(2, 0) = v;
      if (where == 2) m.b[2] = v;
      float cond = 0.0f;
      EXPECT_EQ(m.solve(cond), Solution_Status::Not_Finite);
      EXPECT_FALSE(job::recording_front_end().stop_requested());
    }
  }
  Dense one(1);
  one.b[0] = 1.0f;
  float cond = 0.0f;
  EXPECT_EQ(one.solve(cond), Solution_Status::Not_Finite);  // 1/0
}

struct Spd_Case {
  int n = 0;
  double cond = 0, x0 = 0, xl = 0, xm = 0, i00 = 0, il0 = 0, imk = 0;
};
void PrintTo(const Spd_Case& c, std::ostream* os) { *os << "n=" << c.n; }

std::vector<Spd_Case> spd_cases() {
  std::vector<Spd_Case> out;
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/driver_normal_reference.tsv")) {
    Spd_Case c;
    c.n = std::stoi(r[0]);
    c.cond = std::stod(r[1]);
    c.x0 = std::stod(r[2]);
    c.xl = std::stod(r[3]);
    c.xm = std::stod(r[4]);
    c.i00 = std::stod(r[5]);
    c.il0 = std::stod(r[6]);
    c.imk = std::stod(r[7]);
    out.push_back(c);
  }
  return out;
}

class CycleNormalSpd : public ::testing::TestWithParam<Spd_Case> {};

TEST_P(CycleNormalSpd, InverseSolutionAndConditionEqualNumpy) {
  const Spd_Case& c = GetParam();
  const int n = c.n;
  Dense m(n);
  std::vector<double> B(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      B[static_cast<std::size_t>(i * n + j)] = std::sin(0.37 * (i + 1) * (j + 2) + 0.11 * i);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += B[static_cast<std::size_t>(k * n + i)] * B[static_cast<std::size_t>(k * n + j)];
      m(i, j) = static_cast<float>(s / n + (i == j ? 0.05 : 0.0));
    }
  for (int i = 0; i < n; ++i) m.b[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.3 * i));
  const Dense given = m;
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  const double tol = 2e-4;
  EXPECT_NEAR(cond, c.cond, tol * c.cond);
  auto near = [&](double got, double want) { EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))); };
  near(m.b[0], c.x0);
  near(m.b[static_cast<std::size_t>(n - 1)], c.xl);
  near(m.b[static_cast<std::size_t>(n / 2)], c.xm);
  near(m(0, 0), c.i00);
  near(m(n - 1, 0), c.il0);
  near(m(n / 2, n / 3), c.imk);
  // The identity A * inv = I over every entry.
  Dense g = given;
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += static_cast<double>(g(i, k)) * m(k, j);
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-3);
}

// The elimination of a large matrix goes over the cores: the inverse, the
// solution and the condition are the same bits for 1, 2, 3 and 8 threads
// (orders on both sides of the threshold).
TEST(CycleNormal, LargeMatrixSameBitsForAnyThreadCount) {
  for (int n : {319, 320, 401, 470}) {
    SCOPED_TRACE("n " + std::to_string(n));
    Dense m(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const double v = std::sin(0.31 * (i + 1) * (j + 3)) * std::exp(-0.02 * (i - j)) + (i == j ? 2.0 + 0.01 * i : 0.0);
        m(i, j) = m(j, i) = static_cast<float>(v * (1.0 + 1e3 * (i % 5 == 0)));
      }
    for (int i = 0; i < n; ++i) m.b[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.7 * i));
    std::vector<Dense> out;
    std::vector<float> conds;
    for (int threads : {1, 2, 3, 8}) {
      tavelox::maths::Set_Thread_Count(threads);
      Dense d = m;
      float cond = 0.0f;
      ASSERT_EQ(d.solve(cond), Solution_Status::Solved);
      out.push_back(d);
      conds.push_back(cond);
    }
    tavelox::maths::Set_Thread_Count(0);
    for (std::size_t t = 1; t < out.size(); ++t) {
      EXPECT_EQ(std::memcmp(out[t].a.data(), out[0].a.data(), out[0].a.size() * sizeof(float)), 0) << t;
      EXPECT_EQ(std::memcmp(out[t].b.data(), out[0].b.data(), out[0].b.size() * sizeof(float)), 0) << t;
      EXPECT_EQ(conds[t], conds[0]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Numpy, CycleNormalSpd, ::testing::ValuesIn(spd_cases()),
                         [](const auto& p) { return "n" + std::to_string(p.param.n); });


// The elimination as it stood before the pivots went in groups: one pivot
// at a time over whole rows. Kept word for word as the reference of the
// grouped form, which must give the same bits.
namespace unblocked {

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

}  // namespace unblocked

// The matrices of the comparison.
enum class Kind {
  Normal,        // a normal matrix of random design rows with a ridge
  Ill_Posed,     // the same of as many rows as columns, no ridge: a rounding shows
  Pivoting,      // symmetric, indefinite, every third diagonal element zero: row exchanges
  Blocks,        // block diagonal with signed zeros off the blocks: multipliers of zero
  Singular,      // a zero row and column half way: the zero pivot
  Overflow,      // a solution beyond the single-precision range
  Not_A_Number,  // a NaN in the matrix
};
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Normal: return "Normal";
    case Kind::Ill_Posed: return "IllPosed";
    case Kind::Pivoting: return "Pivoting";
    case Kind::Blocks: return "Blocks";
    case Kind::Singular: return "Singular";
    case Kind::Overflow: return "Overflow";
    case Kind::Not_A_Number: return "NaN";
  }
  return "?";
}

struct Grouped_Case {
  int n = 0;
  Kind kind = Kind::Normal;
};
void PrintTo(const Grouped_Case& c, std::ostream* os) { *os << "n=" << c.n << " " << kind_name(c.kind); }

// A small generator of its own (the same numbers everywhere).
struct Lcg {
  unsigned long long x;
  double next() {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5;
  }
};

Dense grouped_matrix(const Grouped_Case& c) {
  const int n = c.n;
  Dense m(n);
  Lcg g{static_cast<unsigned long long>(n) * 7919ULL + static_cast<unsigned long long>(c.kind)};
  if (c.kind == Kind::Normal || c.kind == Kind::Ill_Posed || c.kind == Kind::Overflow || c.kind == Kind::Not_A_Number) {
    const bool ill = c.kind == Kind::Ill_Posed;
    const int rows = ill ? n : n + 8;
    std::vector<double> D(static_cast<std::size_t>(rows * n));
    for (double& x : D) x = g.next();
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        double s = 0.0;
        for (int r = 0; r < rows; ++r)
          s += D[static_cast<std::size_t>(r * n + i)] * D[static_cast<std::size_t>(r * n + j)];
        m(i, j) = m(j, i) =
            static_cast<float>(s * (1.0 + 0.1 * (i % 7)) * (1.0 + 0.1 * (j % 7)) + (i == j && !ill ? 0.02 : 0.0));
      }
  } else if (c.kind == Kind::Pivoting || c.kind == Kind::Singular) {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j)
        m(i, j) = m(j, i) = static_cast<float>(i == j ? (i % 3 == 0 ? 0.0 : g.next()) : g.next());
    if (c.kind == Kind::Singular && n > 1) {
      const int z = n / 2;
      for (int k = 0; k < n; ++k) m(z, k) = m(k, z) = 0.0f;
    }
  } else {
    // Blocks of 1 to 12 along the diagonal, off them signed zeros; each
    // second block coupled to the one before it through its first row, so
    // that pairs of blocks fill in and the zeros between pairs stay.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m(i, j) = (i + j) % 2 == 0 ? 0.0f : -0.0f;
    int b0 = 0, prev = -1, count = 0;
    while (b0 < n) {
      const int size = std::min(n - b0, 1 + static_cast<int>((g.next() + 0.5) * 12.0));
      for (int i = b0; i < b0 + size; ++i)
        for (int j = i; j < b0 + size; ++j)
          m(i, j) = m(j, i) = static_cast<float>(i == j ? 2.0 + g.next() : g.next() * 0.5);
      if (count % 2 == 1) m(b0, prev) = m(prev, b0) = 0.25f;
      prev = b0;
      ++count;
      b0 += size;
    }
  }
  for (int i = 0; i < n; ++i)
    m.b[static_cast<std::size_t>(i)] = static_cast<float>(c.kind == Kind::Overflow ? 3.0e38 : std::cos(0.7 * i));
  if (c.kind == Kind::Overflow) {
    // Scaled down: the inverse, and so the solution, grows beyond the range.
    for (float& x : m.a) x *= 1.0e-3f;
  }
  if (c.kind == Kind::Not_A_Number) m(n - 1, n / 2) = std::nanf("");
  return m;
}

std::vector<Grouped_Case> grouped_cases() {
  std::vector<Grouped_Case> out;
  // Around the group size and the order where the grouping starts, and
  // last groups of 1, 16 and 17 pivots (a half or two halves of a panel).
  for (int n : {1, 2, 7, 31, 32, 33, 55, 56, 64, 65, 80, 81, 100, 212, 333, 462})
    for (Kind k : {Kind::Normal, Kind::Ill_Posed, Kind::Pivoting, Kind::Blocks, Kind::Singular, Kind::Overflow,
                   Kind::Not_A_Number})
      out.push_back({n, k});
  return out;
}

class CycleNormalGrouped : public ::testing::TestWithParam<Grouped_Case> {
 protected:
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    Use_Normal_Kernels(Normal_Kernels::Best);
  }
};

// The inverse, the solution (as far as written), the condition, the status
// and the messages are those of the pivot-by-pivot elimination, bit for
// bit, on every thread count and with every kernel.
TEST_P(CycleNormalGrouped, SameBitsAsThePivotByPivotElimination) {
  const Grouped_Case& c = GetParam();
  const Dense given = grouped_matrix(c);
  auto& fe = job::recording_front_end();
  Dense want = given;
  float want_cond = -2.0f;
  tavelox::maths::Set_Thread_Count(1);
  const Solution_Status want_status =
      unblocked::Invert_Normal_Matrix(want.a.data(), c.n, want.b.data(), c.n, want_cond);
  const std::vector<std::string> want_lines = fe.lines();
  const std::string want_stop = fe.stop_text();
  if (c.kind == Kind::Pivoting && c.n == 1) {
    EXPECT_EQ(want_status, Solution_Status::Not_Finite);  // a zero
  } else if (c.kind == Kind::Normal || c.kind == Kind::Ill_Posed || c.kind == Kind::Pivoting ||
             c.kind == Kind::Blocks) {
    EXPECT_EQ(want_status, Solution_Status::Solved);
  } else if (c.kind == Kind::Singular && c.n > 1) {
    EXPECT_EQ(want_status, Solution_Status::Singular);
  } else if (c.kind == Kind::Overflow || c.kind == Kind::Not_A_Number) {
    EXPECT_EQ(want_status, Solution_Status::Not_Finite);
  }
  for (Normal_Kernels kernels : {Normal_Kernels::Best, Normal_Kernels::Avx2, Normal_Kernels::Baseline}) {
    Use_Normal_Kernels(kernels);
    for (int threads : {1, 2, 3, 8, 15}) {
      SCOPED_TRACE(std::string(kernels == Normal_Kernels::Baseline ? "baseline"
                               : kernels == Normal_Kernels::Avx2   ? "AVX2"
                                                                   : "machine") +
                   " kernels, " + std::to_string(threads) + " threads");
      tavelox::maths::Set_Thread_Count(threads);
      job::Reset_Front_End();
      Dense got = given;
      float cond = -2.0f;
      EXPECT_EQ(Invert_Normal_Matrix(got.a.data(), c.n, got.b.data(), c.n, cond), want_status);
      EXPECT_EQ(std::memcmp(got.a.data(), want.a.data(), want.a.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(got.b.data(), want.b.data(), want.b.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&cond, &want_cond, sizeof cond), 0);
      EXPECT_EQ(fe.lines(), want_lines);
      EXPECT_EQ(fe.stop_text(), want_stop);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, CycleNormalGrouped, ::testing::ValuesIn(grouped_cases()),
                         [](const auto& p) { return "n" + std::to_string(p.param.n) + "_" + kind_name(p.param.kind); });

// The cycle's matrix sits in an array sized for the most parameters (a
// leading dimension above the order), and the matrix given need not be
// symmetric: the copies in and out must take row i, column j for what it is
// and leave the rows beyond the order alone. Orders below and above the
// one where the tiles go over the cores, and a last tile of one row.
TEST(CycleNormal, UnsymmetricMatrixInAWiderArraySameBitsAsThePivotByPivotElimination) {
  for (int n : {33, 95, 100, 212, 337}) {
    const int lda = n + 7;
    SCOPED_TRACE("n " + std::to_string(n));
    Dense given = grouped_matrix({n, Kind::Normal});
    std::vector<float> A(static_cast<std::size_t>(lda * n), std::nanf(""));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        A[static_cast<std::size_t>(i + lda * j)] =
            given(i, j) + static_cast<float>(0.05 * std::sin(0.37 * i + 1.9 * j) * (i < j ? 1.0 : -0.5));
    std::vector<float> want = A, want_b = given.b;
    float want_cond = -2.0f;
    tavelox::maths::Set_Thread_Count(1);
    ASSERT_EQ(unblocked::Invert_Normal_Matrix(want.data(), lda, want_b.data(), n, want_cond), Solution_Status::Solved);
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      tavelox::maths::Set_Thread_Count(threads);
      std::vector<float> got = A, got_b = given.b;
      float cond = -2.0f;
      EXPECT_EQ(Invert_Normal_Matrix(got.data(), lda, got_b.data(), n, cond), Solution_Status::Solved);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(got_b.data(), want_b.data(), want_b.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&cond, &want_cond, sizeof cond), 0);
    }
    tavelox::maths::Set_Thread_Count(0);
    // The padding rows are still NaN, the inverse itself finite and not
    // its own transpose.
    for (int j = 0; j < n; ++j)
      for (int i = n; i < lda; ++i) ASSERT_TRUE(std::isnan(want[static_cast<std::size_t>(i + lda * j)]));
    EXPECT_NE(want[static_cast<std::size_t>(1)], want[static_cast<std::size_t>(lda)]);
  }
}

// The covariance's factor applied by the inversion: each element of the
// inverse times the factor, as a pass over the inverse after it gives it,
// with the solution, the condition and the rows beyond the order as they
// are without it; at one element, and over and below the orders whose
// tiles go over the cores, on one thread and on eight.
TEST(CycleNormal, ScaledInverseIsTheInverseTimesTheScale) {
  for (int n : {1, 40, 212}) {
    const int lda = n + 3;
    SCOPED_TRACE("n " + std::to_string(n));
    Dense given = grouped_matrix({std::max(n, 2), Kind::Normal});
    std::vector<float> A(static_cast<std::size_t>(lda * n), std::nanf(""));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i + lda * j)] = given(i, j);
    given.b.resize(static_cast<std::size_t>(n));
    for (int threads : {1, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      tavelox::maths::Set_Thread_Count(threads);
      std::vector<float> plain = A, plain_b = given.b, scaled = A, scaled_b = given.b;
      float plain_cond = -1.0f, scaled_cond = -2.0f;
      ASSERT_EQ(Invert_Normal_Matrix(plain.data(), lda, plain_b.data(), n, plain_cond), Solution_Status::Solved);
      ASSERT_EQ(Invert_Normal_Matrix(scaled.data(), lda, scaled_b.data(), n, scaled_cond, 2.7f),
                Solution_Status::Solved);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < lda; ++i) {
          const std::size_t at = static_cast<std::size_t>(i + lda * j);
          const float want = i < n ? plain[at] * 2.7f : plain[at];
          ASSERT_EQ(std::memcmp(&scaled[at], &want, sizeof want), 0) << "row " << i << " column " << j;
        }
      EXPECT_EQ(std::memcmp(scaled_b.data(), plain_b.data(), plain_b.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&scaled_cond, &plain_cond, sizeof plain_cond), 0);
    }
    tavelox::maths::Set_Thread_Count(0);
  }
}

// The pivot rows do change: the pivoting matrices exchange rows (a zero
// leading element cannot be a pivot), and the block matrices leave rows
// with multipliers of zero, signed zeros among them, whose entries in the
// pivot's column must stay as they were.
TEST(CycleNormal, GroupedCasesExchangeRowsAndSkipZeroMultipliers) {
  const Dense piv = grouped_matrix({100, Kind::Pivoting});
  EXPECT_EQ(piv.a[0], 0.0f);
  const Dense blk = grouped_matrix({100, Kind::Blocks});
  int negative_zeros = 0;
  for (float x : blk.a) negative_zeros += (x == 0.0f && std::signbit(x)) ? 1 : 0;
  EXPECT_GT(negative_zeros, 1000);
}

}  // namespace
}  // namespace refine::cycle
