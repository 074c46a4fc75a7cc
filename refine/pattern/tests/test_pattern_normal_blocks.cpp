// The block kernel of the normal matrix in register tiles: for a table of
// block shapes (orders around the tile and panel widths, short blocks,
// parameters idle in some blocks, ranges of triangle rows) both instruction
// sets (AVX-512, AVX2 and the baseline, those the processor has) give, bit for bit, each entry's sum over the block's rows in order
// from zero, added to the matrix once, with nothing written below the
// diagonal or outside the given rows; the full blocks of a window do the
// same block after block for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_normal.h"

namespace {

namespace pat = refine::pattern;
namespace th = tavelox::maths;

struct Block_Shape {
  const char* name;
  std::size_t n;      // order of the matrix
  int rows;           // rows of the block
  std::size_t skip;   // every skip-th parameter idle (not among the active ones); 0: none
};

std::ostream& operator<<(std::ostream& os, const Block_Shape& s) {
  return os << s.name << " (order " << s.n << ", " << s.rows << " rows, idle every " << s.skip << ")";
}

// Entries of very different sizes and some exact zeros.
std::vector<double> values(std::size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = i % 11 == 4 ? 0.0 : g(gen) * std::pow(10.0, double(i % 7) - 3.0);
  return v;
}

// Every form of the kernels, with its name for a failure's trace.
struct Kernel_Form {
  pat::detail::Block_Kernel kernel;
  const char* name;
};
constexpr Kernel_Form kForms[] = {{pat::detail::Block_Kernel::Best, " best"},
                                  {pat::detail::Block_Kernel::Avx512, " avx512"},
                                  {pat::detail::Block_Kernel::Avx2, " avx2"},
                                  {pat::detail::Block_Kernel::Sse2, " sse2"}};

std::vector<std::size_t> active_of(const Block_Shape& s) {
  std::vector<std::size_t> act;
  for (std::size_t m = 0; m < s.n; ++m)
    if (s.skip == 0 || m % s.skip != 1) act.push_back(m);
  return act;
}

// The plain form: each entry's products summed in row order from zero,
// then added to the matrix.
void reference(const double* u, int rows, std::size_t na, std::size_t a0, std::size_t a1, const std::size_t* act,
               double* matrix, std::size_t n) {
  for (std::size_t a = a0; a < a1; ++a)
    for (std::size_t b = a; b < na; ++b) {
      double sum = 0.0;
      for (int r = 0; r < rows; ++r) {
        const double* row = u + static_cast<std::size_t>(r) * na;
        sum += row[a] * row[b];
      }
      matrix[act[a] * n + act[b]] += sum;
    }
}

class Normal_Blocks : public ::testing::TestWithParam<Block_Shape> {
 protected:
  void SetUp() override { th::Set_Thread_Count(0); }
  void TearDown() override { th::Set_Thread_Count(0); }
};

TEST_P(Normal_Blocks, TilesSumEachEntryInRowOrder) {
  const Block_Shape& s = GetParam();
  const std::vector<std::size_t> act = active_of(s);
  const std::size_t na = act.size();
  const std::vector<double> u = values(static_cast<std::size_t>(s.rows) * na, 17u + static_cast<unsigned>(s.n));
  // A matrix that already holds sums (and a marker below the diagonal).
  const std::vector<double> start = values(s.n * s.n, 5u);
  const std::size_t mid = na / 3, late = na - std::min<std::size_t>(na, 5);
  const std::pair<std::size_t, std::size_t> ranges[] = {{0, na}, {0, mid}, {mid, na}, {mid, mid + 1}, {late, na}};
  for (const auto& [a0, a1] : ranges) {
    if (a0 >= a1) continue;
    std::vector<double> want = start;
    reference(u.data(), s.rows, na, a0, a1, act.data(), want.data(), s.n);
    for (const auto& [k, kname] : kForms) {
      SCOPED_TRACE("rows " + std::to_string(a0) + ".." + std::to_string(a1) + kname);
      std::vector<double> got = start;
      pat::detail::Add_Block_Triangle(u.data(), s.rows, na, a0, a1, act.data(), got.data(), s.n, k);
      for (std::size_t i = 0; i < s.n * s.n; ++i)
        ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0)
            << "entry " << i / s.n << ", " << i % s.n << ": " << got[i] << " against " << want[i];
    }
  }
}

// A window's full blocks (every other block with the idle parameters off)
// against the reference block after block, for 1, 2, 3 and 8 threads.
TEST_P(Normal_Blocks, WindowBlocksInOrderForAnyThreadCount) {
  const Block_Shape& s = GetParam();
  if (s.rows != pat::kGatherRows) GTEST_SKIP() << "a window's blocks hold kGatherRows rows";
  const std::size_t G = static_cast<std::size_t>(pat::kGatherRows), blocks = 5, stride = s.n + 3;
  const std::size_t count = blocks * G * 7 / 6 + 9;
  std::vector<float> rows(count * stride);
  const std::vector<double> v = values(rows.size(), 99u);
  for (std::size_t q = 0; q < count; ++q)
    for (std::size_t m = 0; m < s.n; ++m) {
      const bool idle = s.skip != 0 && m % s.skip == 1 && (q / G) % 2 == 0;
      rows[q * stride + m] = idle ? 0.0f : static_cast<float>(v[q * stride + m]);
    }
  std::vector<double> w(count);
  for (std::size_t q = 0; q < count; ++q) w[q] = 0.05 + 0.37 * double(q % 13);
  // Accepted rows: every one but every seventh.
  std::vector<std::size_t> accepted;
  for (std::size_t q = 0; q < count && accepted.size() < blocks * G; ++q)
    if (q % 7 != 2) accepted.push_back(q);
  ASSERT_EQ(accepted.size(), blocks * G);
  std::vector<double> want(s.n * s.n, 0.0);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::vector<std::size_t> act;
    for (std::size_t m = 0; m < s.n; ++m) {
      bool any = false;
      for (std::size_t k = 0; k < G; ++k) any = any || rows[accepted[b * G + k] * stride + m] != 0.0f;
      if (any) act.push_back(m);
    }
    std::vector<double> u(G * act.size());
    for (std::size_t k = 0; k < G; ++k) {
      const std::size_t r = accepted[b * G + k];
      for (std::size_t a = 0; a < act.size(); ++a)
        u[k * act.size() + a] = std::sqrt(w[r]) * static_cast<double>(rows[r * stride + act[a]]);
    }
    reference(u.data(), static_cast<int>(G), act.size(), 0, act.size(), act.data(), want.data(), s.n);
  }
  for (int threads : {1, 2, 3, 8}) {
    for (const auto& [k, kname] : kForms) {
      SCOPED_TRACE("threads " + std::to_string(threads) + kname);
      th::Set_Thread_Count(threads);
      std::vector<double> got(s.n * s.n, 0.0);
      pat::detail::Add_Blocks_To_Normal_Matrix(rows.data(), stride, w.data(), accepted.data(), blocks, s.n,
                                               got.data(), k);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0);
    }
  }
}

// A value that is not a number makes its parameter active in the block
// (its entries then not numbers), where only zeros of either sign leave it
// idle: the packed panels mark their columns as a value-by-value test does.
TEST(Normal_Block_Marks, NotANumberMarksAndNegativeZeroLeavesIdle) {
  const std::size_t G = static_cast<std::size_t>(pat::kGatherRows), n = 24, stride = n;
  std::vector<float> rows(G * stride);
  for (std::size_t q = 0; q < G; ++q)
    for (std::size_t m = 0; m < n; ++m) rows[q * stride + m] = 0.25f + 0.01f * float(q + m);
  for (std::size_t q = 0; q < G; ++q) rows[q * stride + 5] = rows[q * stride + 14] = -0.0f;
  rows[9 * stride + 14] = std::nanf("");
  std::vector<double> w(G, 1.0);
  std::vector<std::size_t> accepted(G);
  for (std::size_t q = 0; q < G; ++q) accepted[q] = q;
  for (int threads : {1, 3}) {
    for (const auto& [k, kname] : kForms) {
      SCOPED_TRACE("threads " + std::to_string(threads) + kname);
      th::Set_Thread_Count(threads);
      std::vector<double> got(n * n, 0.0);
      pat::detail::Add_Blocks_To_Normal_Matrix(rows.data(), stride, w.data(), accepted.data(), 1, n, got.data(), k);
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) {
          const double e = got[a * n + b];
          if (a == 5 || b == 5)
            EXPECT_EQ(e, 0.0) << a << ", " << b;  // idle: not written
          else if (a == 14 || b == 14)
            EXPECT_TRUE(std::isnan(e)) << a << ", " << b;
          else
            EXPECT_GT(e, 0.0) << a << ", " << b;
        }
    }
  }
  th::Set_Thread_Count(0);
}

const Block_Shape kShapes[] = {
    {"one", 1, 64, 0},           {"below_a_tile", 3, 64, 0},  {"one_panel", 8, 64, 0},
    {"panel_and_one", 9, 64, 0}, {"odd_order", 37, 64, 0},    {"idle_parameters", 61, 64, 3},
    {"large", 212, 64, 0},       {"large_idle", 150, 64, 5},  {"short_block", 23, 7, 0},
    {"single_row", 17, 1, 4},
};

INSTANTIATE_TEST_SUITE_P(Shapes, Normal_Blocks, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Block_Shape>& i) { return std::string(i.param.name); });

}  // namespace
