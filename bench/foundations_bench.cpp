// Timings of the hot foundations routines: 3x3 determinants, inverses,
// eigen-analysis, matrix-vector lengths and cross products; the degree
// trigonometry against the standard functions of radians; the index sort of
// real keys against std::sort of an index array; formatted writes that stop
// at the output bounds and Replace_Text on 5000 characters. Run a Release
// build by hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "foundations/small_geometry_eigen3.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/maths_sort.h"
#include "foundations/maths_state.h"
#include "foundations/maths_threads.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"

namespace {

using tavelox::Mat3;
using tavelox::Vec3;
namespace geo = tavelox::small_geometry;
namespace maths = tavelox::maths;

// A pool of inputs cycled through, so that neither the branch predictor nor
// the optimiser sees one constant argument.
constexpr std::size_t kPool = 1024;

// One generator with a fixed seed feeds the random pools in this program. Each pool is filled on
// first use, so its values depend on which pools drew before it; running a subset of the
// benchmarks can therefore give a pool different numbers.
std::mt19937& rng() {
  static std::mt19937 gen(20261221u);
  return gen;
}

// The lambda runs once, on the first call, and later calls return the same vector by reference.
// Callers take that reference before their timed loop, so filling the pool is not measured.
const std::vector<Mat3<float>>& float_matrices() {
  static const std::vector<Mat3<float>> pool = [] {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::vector<Mat3<float>> p(kPool);
    for (auto& m : p) {
      for (auto& row : m) {
        for (auto& x : row) x = u(rng());
      }
    }
    return p;
  }();
  return pool;
}

// Widened copies of the float pool, so that the single and double inverses are timed on the same
// matrices. The conversion from float to double is exact, and no random numbers are drawn here
// beyond those that fill the float pool.
const std::vector<Mat3<double>>& double_matrices() {
  static const std::vector<Mat3<double>> pool = [] {
    std::vector<Mat3<double>> p(kPool);
    const auto& f = float_matrices();
    for (std::size_t k = 0; k < kPool; ++k) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) p[k][i][j] = f[k][i][j];
      }
    }
    return p;
  }();
  return pool;
}

// Symmetric positive-definite, like displacement tensors: B B^T + 0.1 I.
const std::vector<Mat3<float>>& symmetric_matrices() {
  static const std::vector<Mat3<float>> pool = [] {
    std::vector<Mat3<float>> p(kPool);
    const auto& f = float_matrices();
    for (std::size_t k = 0; k < kPool; ++k) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          // The 0.1 on the diagonal keeps the matrix positive-definite even where B is singular.
          // Entries of B stay within 2 in size, so a diagonal sum is at most 12 + 0.1, and the
          // factor 0.01 below brings it to about 0.121. Elements (i,j) and (j,i) add the same
          // products in the same order, which keeps the two halves equal.
          float s = i == j ? 0.1f : 0.0f;
          for (int l = 0; l < 3; ++l) s += f[k][i][l] * f[k][j][l];
          p[k][i][j] = 0.01f * s;
        }
      }
    }
    return p;
  }();
  return pool;
}

// Entries run from -3 to 3, both ends included. A determinant is six products of three entries, so
// its size cannot exceed 6 * 27 = 162 and int arithmetic has ample room.
const std::vector<Mat3<int>>& int_matrices() {
  static const std::vector<Mat3<int>> pool = [] {
    std::uniform_int_distribution<int> u(-3, 3);
    std::vector<Mat3<int>> p(kPool);
    for (auto& m : p) {
      for (auto& row : m) {
        for (auto& x : row) x = u(rng());
      }
    }
    return p;
  }();
  return pool;
}

template <typename T>
const std::vector<Vec3<T>>& vectors() {
  // Each T has its own static pool. Numbers are drawn in double and then narrowed, but the float
  // and double pools hold different vectors, since the second one filled continues from where the
  // generator stood.
  static const std::vector<Vec3<T>> pool = [] {
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    std::vector<Vec3<T>> p(kPool);
    for (auto& v : p) {
      for (auto& x : v) x = static_cast<T>(u(rng()));
    }
    return p;
  }();
  return pool;
}

template <typename T>
const std::vector<T>& angles_deg() {
  // Angles cover a full turn in both directions, so all quadrants and both signs occur. The unary
  // and binary runners share this pool, and the arccosine benchmark rescales it to its own domain.
  static const std::vector<T> pool = [] {
    std::uniform_real_distribution<double> u(-360.0, 360.0);
    std::vector<T> p(kPool);
    for (auto& x : p) x = static_cast<T>(u(rng()));
    return p;
  }();
  return pool;
}

// ---------------------------------------------------------------------------
// 3x3 geometry
// ---------------------------------------------------------------------------

void BM_Determinant_3x3_R(benchmark::State& state) {
  const auto& m = float_matrices();
  std::size_t k = 0;
  for (auto _ : state) {
    // DoNotOptimize makes the result count as used; without it the compiler could drop an inlined
    // call whose value nobody reads.
    benchmark::DoNotOptimize(geo::Determinant_3x3_R(m[k]));
    // The mask replaces a modulo and works only because kPool is a power of two: after k = 1023
    // comes 1024 & 1023 = 0. With another pool size, some elements would never be visited.
    k = (k + 1) & (kPool - 1);
  }
  // With one item per iteration, the items-per-second figure reads as calls per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Determinant_3x3_R);

void BM_Determinant_3x3_I(benchmark::State& state) {
  const auto& m = int_matrices();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(geo::Determinant_3x3_I(m[k]));
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Determinant_3x3_I);

void BM_Inverse_3x3_sp(benchmark::State& state) {
  const auto& m = float_matrices();
  std::size_t k = 0;
  for (auto _ : state) {
    Mat3<float> inv = geo::Inverse_3x3_sp(m[k]);
    benchmark::DoNotOptimize(inv);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Inverse_3x3_sp);

void BM_Inverse_3x3_dp(benchmark::State& state) {
  const auto& m = double_matrices();
  std::size_t k = 0;
  for (auto _ : state) {
    Mat3<double> inv = geo::Inverse_3x3_dp(m[k]);
    benchmark::DoNotOptimize(inv);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Inverse_3x3_dp);

void BM_Inverse_3x3_Checked(benchmark::State& state) {
  const auto& m = float_matrices();
  std::size_t k = 0;
  // The outputs live outside the loop and are overwritten by successive calls, so their
  // initialisation is not timed.
  Mat3<float> inv{};
  int ier = 0;
  for (auto _ : state) {
    geo::Inverse_3x3_Checked(m[k], inv, ier);
    benchmark::DoNotOptimize(inv);
    // The error code is kept alive as well as the matrix, so that the work of determining it stays
    // in the measurement.
    benchmark::DoNotOptimize(ier);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Inverse_3x3_Checked);

void BM_Eigen_Symmetric_3x3(benchmark::State& state) {
  const auto& m = symmetric_matrices();
  std::size_t k = 0;
  Vec3<float> val{};
  Mat3<float> vec{};
  for (auto _ : state) {
    geo::Eigen_Symmetric_3x3(m[k], val, vec);
    benchmark::DoNotOptimize(val);
    benchmark::DoNotOptimize(vec);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
  // Failure is signalled by a flag, not by a return value. It is tested after the loop to keep the
  // check out of the timing, and a set flag turns the result into an error instead of a time.
  if (geo::Geom_Error) state.SkipWithError("diagonalisation did not converge");
}
BENCHMARK(BM_Eigen_Symmetric_3x3);

void BM_Matrix_Vector_Norm(benchmark::State& state) {
  const auto& m = float_matrices();
  const auto& v = vectors<float>();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(geo::Matrix_Vector_Norm(m[k], v[k]));
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix_Vector_Norm);

// The plain product M v the callers write inline, for comparison.
void BM_Matrix_Vector_Product_sp(benchmark::State& state) {
  const auto& m = float_matrices();
  const auto& v = vectors<float>();
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& a = m[k];
    const auto& x = v[k];
    Vec3<float> w = {a[0][0] * x[0] + a[0][1] * x[1] + a[0][2] * x[2], a[1][0] * x[0] + a[1][1] * x[1] + a[1][2] * x[2],
                     a[2][0] * x[0] + a[2][1] * x[1] + a[2][2] * x[2]};
    benchmark::DoNotOptimize(w);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix_Vector_Product_sp);

void BM_Vector_Product_sp(benchmark::State& state) {
  const auto& v = vectors<float>();
  std::size_t k = 0;
  for (auto _ : state) {
    // Each vector is paired with its neighbour, and the mask wraps the second index too: k = 1023
    // multiplies v[1023] by v[0] and does not read past the end.
    Vec3<float> w = geo::Vector_Product_sp(v[k], v[(k + 1) & (kPool - 1)]);
    benchmark::DoNotOptimize(w);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Vector_Product_sp);

void BM_Vector_Product_dp(benchmark::State& state) {
  const auto& v = vectors<double>();
  std::size_t k = 0;
  for (auto _ : state) {
    Vec3<double> w = geo::Vector_Product_dp(v[k], v[(k + 1) & (kPool - 1)]);
    benchmark::DoNotOptimize(w);
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Vector_Product_dp);

// ---------------------------------------------------------------------------
// Degree trigonometry against the standard functions of radians
// ---------------------------------------------------------------------------

template <typename T, typename F>
void run_unary(benchmark::State& state, F f) {
  // F is deduced as the type of the lambda, so the compiler can inline the function under test
  // into this loop; a function pointer or std::function could add an indirect call to each
  // measurement. T selects the angle pool.
  const auto& a = angles_deg<T>();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(a[k]));
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Sin_Deg_sp(benchmark::State& s) { run_unary<float>(s, [](float x) { return maths::Sin_Deg_sp(x); }); }
void BM_Cos_Deg_sp(benchmark::State& s) { run_unary<float>(s, [](float x) { return maths::Cos_Deg_sp(x); }); }
void BM_Sin_Deg_dp(benchmark::State& s) { run_unary<double>(s, [](double x) { return maths::Sin_Deg_dp(x); }); }
void BM_Cos_Deg_dp(benchmark::State& s) { run_unary<double>(s, [](double x) { return maths::Cos_Deg_dp(x); }); }
void BM_ArcCos_Deg_sp(benchmark::State& s) {
  // The pool spans -360 to 360, so dividing by 360 gives arguments from -1 to 1, the domain of the
  // arccosine. The division is part of the timed call.
  run_unary<float>(s, [](float x) { return maths::ArcCos_Deg_sp(x / 360.0f); });
}
// The standard functions on arguments already in radians.
void BM_std_sin_float(benchmark::State& s) {
  // The factor is pi/180 in single precision, so 90 becomes about 1.5707963. The multiplication is
  // timed together with the sine, which makes the comparison one of degree input on both sides.
  run_unary<float>(s, [](float x) { return std::sin(x * 0.017453292f); });
}
void BM_std_sin_double(benchmark::State& s) {
  run_unary<double>(s, [](double x) { return std::sin(x * 0.017453292519943295); });
}
void BM_std_cos_double(benchmark::State& s) {
  run_unary<double>(s, [](double x) { return std::cos(x * 0.017453292519943295); });
}
BENCHMARK(BM_Sin_Deg_sp);
BENCHMARK(BM_Cos_Deg_sp);
BENCHMARK(BM_Sin_Deg_dp);
BENCHMARK(BM_Cos_Deg_dp);
BENCHMARK(BM_ArcCos_Deg_sp);
BENCHMARK(BM_std_sin_float);
BENCHMARK(BM_std_sin_double);
BENCHMARK(BM_std_cos_double);

template <typename T, typename F>
void run_binary(benchmark::State& state, F f) {
  const auto& a = angles_deg<T>();
  std::size_t k = 0;
  for (auto _ : state) {
    // The two arguments come from the same pool, seven places apart, so that y and x are different
    // draws. The second index wraps: k = 1020 pairs with 1027 & 1023 = 3.
    benchmark::DoNotOptimize(f(a[k], a[(k + 7) & (kPool - 1)]));
    k = (k + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ArcTan2_Deg_dp(benchmark::State& s) {
  run_binary<double>(s, [](double y, double x) { return maths::ArcTan2_Deg_dp(y, x); });
}
void BM_ArcTan2_Deg_sp(benchmark::State& s) {
  run_binary<float>(s, [](float y, float x) { return maths::ArcTan2_Deg_sp(y, x); });
}
void BM_std_atan2_double(benchmark::State& s) {
  run_binary<double>(s, [](double y, double x) { return std::atan2(y, x); });
}
BENCHMARK(BM_ArcTan2_Deg_dp);
BENCHMARK(BM_ArcTan2_Deg_sp);
BENCHMARK(BM_std_atan2_double);

// ---------------------------------------------------------------------------
// Index sort of 10^6 random real keys
// ---------------------------------------------------------------------------

constexpr int kSortN = 1000000;

// Both sort benchmarks read this one array through a const reference, so they order identical keys
// and no iteration finds them already sorted.
const std::vector<float>& sort_keys() {
  static const std::vector<float> keys = [] {
    std::uniform_real_distribution<float> u(0.0f, 1000.0f);
    std::vector<float> k(kSortN);
    for (auto& x : k) x = u(rng());
    return k;
  }();
  return keys;
}

void BM_SORT_R(benchmark::State& state) {
  const auto& keys = sort_keys();
  std::vector<int> index(kSortN);
  for (auto _ : state) {
    maths::SORT_R(keys, kSortN, index);
    benchmark::DoNotOptimize(index.data());
    // ClobberMemory makes the compiler assume that memory is read here, so the writes to the index
    // array cannot be dropped or postponed past the iteration.
    benchmark::ClobberMemory();
  }
  // The permutation counts from 1; check the order once, outside the timing.
  if (maths::Maths_Error) {
    // An error leaves before the order check, which uses the entries of index as subscripts and so
    // relies on a completed sort.
    state.SkipWithError("SORT_R reported an error");
    return;
  }
  for (int i = 1; i < kSortN; ++i) {
    // Comparing neighbours is enough to establish the whole order. Subtracting 1 turns an entry
    // into a subscript, so entry 1 reads keys[0]. The strict comparison lets equal keys stand in
    // either order.
    if (keys[static_cast<std::size_t>(index[i - 1] - 1)] > keys[static_cast<std::size_t>(index[i] - 1)]) {
      state.SkipWithError("SORT_R result out of order");
      return;
    }
  }
  // The items are keys, not calls, so the rate is in keys sorted per second.
  state.SetItemsProcessed(state.iterations() * kSortN);
}
BENCHMARK(BM_SORT_R)->Unit(benchmark::kMillisecond);

void BM_std_sort_index(benchmark::State& state) {
  const auto& keys = sort_keys();
  std::vector<int> index(kSortN);
  for (auto _ : state) {
    // The indices are reset in every iteration; otherwise the second one would sort an array that
    // is already in order. This linear fill is included in the time. The indices count from 0
    // here, unlike those of SORT_R.
    std::iota(index.begin(), index.end(), 0);
    std::sort(index.begin(), index.end(), [&](int a, int b) {
      return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    benchmark::DoNotOptimize(index.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSortN);
}
BENCHMARK(BM_std_sort_index)->Unit(benchmark::kMillisecond);

// Formats whose nested repeat counts ask for about 10^12 records or
// characters: each write ends at kMaxWriteRecords or kMaxWriteCharacters with
// kIoOutputLimit. Counters: records and characters written per call.
void run_bounded_write(benchmark::State& state, const char* text) {
  // The format is parsed once, before the loop, so only writing is timed. The item list passed
  // below is empty, which suits formats made only of literals, blanks and slashes.
  const tavelox::textio::Format f = tavelox::textio::Format::parse(text);
  std::string out;
  int status = 0;
  for (auto _ : state) {
    status = tavelox::textio::write(out, f, std::span<const tavelox::textio::OutItem>());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["status"] = status;
  state.counters["characters"] = static_cast<double>(out.size());
  // Newlines separate records, so there is one more record than newlines: "a\nb" has one newline
  // and counts as two.
  state.counters["records"] = static_cast<double>(std::count(out.begin(), out.end(), '\n') + 1);
}
// Four nested counts of 999 ask for 999^4 slashes, about 9.96 * 10^11.
void BM_Write_Nested_Slashes(benchmark::State& s) { run_bounded_write(s, "(999(999(999(999/))))"); }
// The blanks asked for before the literal number 999 * 999 * 2 * 1000, about 2.0 * 10^9.
void BM_Write_Nested_X_Then_Literal(benchmark::State& s) { run_bounded_write(s, "(999(999(2(1000x))),'a')"); }
// 999^3 copies of an eight-character literal come to about 8.0 * 10^9 characters.
void BM_Write_Nested_Literals(benchmark::State& s) { run_bounded_write(s, "(999(999(999('abcdefgh'))))"); }
BENCHMARK(BM_Write_Nested_Slashes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nested_X_Then_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nested_Literals)->Unit(benchmark::kMillisecond);

// Replace_Text on 5000 characters: the blanks of "a a a ..." removed, and
// the chain "ab" by "ba" over "abab...".
void run_replace(benchmark::State& state, const std::string& unit, const char* old, const char* repl) {
  // Whole units are appended until the length reaches 5000; the two-character units used below
  // give exactly 2500 copies. The unit must not be empty, or the length would never grow.
  std::string source;
  while (source.size() < 5000) source += unit;
  std::string text;
  std::string warning(69, ' ');
  for (auto _ : state) {
    // Replace_Text edits its argument in place, so each iteration starts again from the untouched
    // source. The copy of 5000 characters is part of the time.
    text = source;
    tavelox::strings::Replace_Text(text, old, repl, warning);
    benchmark::DoNotOptimize(text.data());
  }
}
void BM_Replace_Text_Blanks_5000(benchmark::State& s) { run_replace(s, "a ", " ", ""); }
// Replacing both pairs of "abab" gives "baba", which holds a new "ab" in its middle. The
// replacement thus creates fresh matches where its copies meet.
void BM_Replace_Text_Chain_5000(benchmark::State& s) { run_replace(s, "ab", "ab", "ba"); }
BENCHMARK(BM_Replace_Text_Blanks_5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replace_Text_Chain_5000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The worker pool's cost per loop: a loop of 8 empty tasks, and one of 8
// tasks of about 20 microseconds each (the size of a window's smaller
// loops in the refinement cycle), at 2, 4 and 8 threads and the machine's
// count (argument 0).
namespace pool_bench {

// Busy waiting keeps the thread on its processor, so the task length does not depend on how
// quickly the system wakes a sleeper. The steady clock is unaffected by changes of the system
// time. A zero or negative duration returns after the first test.
void spin_for(double microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::micro>(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

void BM_Pool_Empty_Loop(benchmark::State& st) {
  tavelox::maths::Set_Thread_Count(static_cast<int>(st.range(0)));
  // Tasks may add from several threads at once, hence the atomic. Relaxed order is enough because
  // the additions guard no other data.
  std::atomic<int> sum{0};
  for (auto _ : st) tavelox::maths::Parallel_For(8, [&](int t) { sum.fetch_add(t, std::memory_order_relaxed); });
  benchmark::DoNotOptimize(sum.load());
  // The thread count is a setting that outlives this function, so it is put back to the default
  // for the benchmarks that follow.
  tavelox::maths::Set_Thread_Count(0);
}
// Real time is used because the processor time of the calling thread would not show what the
// workers do or how long it waits for them.
BENCHMARK(BM_Pool_Empty_Loop)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Pool_Short_Tasks(benchmark::State& st) {
  const int threads = static_cast<int>(st.range(0));
  tavelox::maths::Set_Thread_Count(threads);
  // There is one task per thread, so an ideal split takes about 20 microseconds whatever the
  // count: 4 threads share 80 microseconds of work. The time above 20 is the cost of the pool.
  for (auto _ : st) tavelox::maths::Parallel_For(threads > 0 ? threads : 8, [](int) { spin_for(20.0); });
  tavelox::maths::Set_Thread_Count(0);
}
BENCHMARK(BM_Pool_Short_Tasks)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace pool_bench
