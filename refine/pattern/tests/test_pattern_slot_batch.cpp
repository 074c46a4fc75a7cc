// The column sums of a point's peaks in batches: for a table of column
// layouts (kinds empty, narrower than one vector, around the vector and
// group widths, runs of one kind longer than a pass, more chunks of several
// kinds than a pass takes beside a run) and batch sizes from one peak to a
// full batch, with terms that are zero for some kinds and peaks, every
// instruction set the processor has (AVX-512, AVX2, the baseline) gives
// every sum bit for bit as the peaks added one by one (Accumulate_Slot),
// starting from sums that already hold values, and write no column outside
// the table. The sums reach the parameters' derivatives (Sums_To_Derivatives)
// in every form as a cleared row taking each column's sum in column order,
// and a dense derivative row's nonzero entries (Nonzero_Entries) are found
// in every form as one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/pattern_normal.h"

namespace {

namespace pat = refine::pattern;
namespace det = refine::pattern::detail;

struct Batch_Case {
  const char* name;
  std::vector<int> widths;  // columns of each kind, in kind order (the rest none)
  int peaks;                // peaks of the point (several batches past kSlotBatch)
};

std::ostream& operator<<(std::ostream& os, const Batch_Case& c) {
  os << c.name << " (" << c.peaks << " peaks, widths";
  for (int w : c.widths) os << ' ' << w;
  return os << ")";
}

pat::Column_Table table_of(const Batch_Case& c) {
  pat::Column_Table t;
  int col = 0;
  for (int k = 0; k < pat::kKindCount; ++k) {
    t.Kind_Start[static_cast<std::size_t>(k)] = col;
    if (static_cast<std::size_t>(k) < c.widths.size()) col += c.widths[static_cast<std::size_t>(k)];
  }
  t.Kind_Start[pat::kKindCount] = col;
  t.Columns = col;
  pat::Set_Column_Kinds(t);
  return t;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Slot_Batches : public ::testing::TestWithParam<Batch_Case> {};

TEST_P(Slot_Batches, BatchSumsEqualPeaksAddedOneByOne) {
  const Batch_Case& c = GetParam();
  const pat::Column_Table t = table_of(c);
  const auto columns = static_cast<std::size_t>(t.Columns);
  std::mt19937 gen(1234u + static_cast<unsigned>(columns) * 7u + static_cast<unsigned>(c.peaks));
  std::normal_distribution<float> g(0.0f, 1.0f);
  // Slot rows with entries of mixed sizes and exact zeros, padded on both
  // sides with values that must never be read into the sums.
  const std::size_t pad = 16;
  std::vector<float> store((columns + 2 * pad) * static_cast<std::size_t>(c.peaks), 1.0e30f);
  std::vector<const float*> rows;
  for (int p = 0; p < c.peaks; ++p) {
    float* r = store.data() + static_cast<std::size_t>(p) * (columns + 2 * pad) + pad;
    for (std::size_t k = 0; k < columns; ++k) r[k] = k % 5 == 3 ? 0.0f : g(gen) * (1.0f + static_cast<float>(k % 4));
    rows.push_back(r);
  }
  struct Peak {
    float unscaled, scale;
    std::array<float, pat::kKindCount> phi;
  };
  std::vector<Peak> peaks;
  for (int p = 0; p < c.peaks; ++p) {
    Peak pk{g(gen), p % 4 == 2 ? 0.0f : 0.5f + static_cast<float>(p % 3), {}};
    // Some kinds' factors zero for some peaks (the asymmetry above its limit).
    for (int k = 0; k < pat::kKindCount; ++k)
      pk.phi[static_cast<std::size_t>(k)] = (k + p) % 3 == 0 ? 0.0f : g(gen);
    peaks.push_back(pk);
  }
  // A peak whose terms are all zero adds nothing, whatever its row holds
  // (an infinite entry times zero would leave a NaN).
  for (int p = 0; p < c.peaks; ++p)
    if (peaks[static_cast<std::size_t>(p)].scale == 0.0f)
      for (std::size_t k = 1; k < columns; k += 7)
        store[static_cast<std::size_t>(p) * (columns + 2 * pad) + pad + k] = std::numeric_limits<float>::infinity();
  std::vector<float> start(columns + 2 * pad, -7.0f);
  for (std::size_t k = 0; k < columns; ++k) start[pad + k] = k % 6 == 0 ? 0.0f : g(gen);
  std::vector<float> expected = start;
  for (int p = 0; p < c.peaks; ++p)
    det::Accumulate_Slot(t, rows[static_cast<std::size_t>(p)], peaks[static_cast<std::size_t>(p)].unscaled,
                         peaks[static_cast<std::size_t>(p)].scale, peaks[static_cast<std::size_t>(p)].phi,
                         expected.data() + pad);
  const std::pair<det::Block_Kernel, const char*> forms[] = {{det::Block_Kernel::Best, "best kernel"},
                                                              {det::Block_Kernel::Avx512, "AVX-512 kernel"},
                                                              {det::Block_Kernel::Avx2, "AVX2 kernel"},
                                                              {det::Block_Kernel::Sse2, "baseline kernel"}};
  for (const auto& [kernel, kname] : forms) {
    SCOPED_TRACE(kname);
    std::vector<float> sums = start;
    det::Slot_Batch batch;
    for (int p = 0; p < c.peaks; ++p) {
      const Peak& pk = peaks[static_cast<std::size_t>(p)];
      det::Batch_Slot(batch, rows[static_cast<std::size_t>(p)], pk.unscaled, pk.scale, pk.phi);
      if (batch.Count == det::kSlotBatch) det::Flush_Slot_Batch(t, batch, sums.data() + pad, kernel);
    }
    if (batch.Count > 0) det::Flush_Slot_Batch(t, batch, sums.data() + pad, kernel);
    EXPECT_EQ(batch.Count, 0);
    int differ = 0;
    for (std::size_t k = 0; k < sums.size(); ++k)
      if (!same_bits(sums[k], expected[k]) && differ++ < 5)
        ADD_FAILURE() << "column " << static_cast<long>(k) - static_cast<long>(pad) << ": " << sums[k]
                      << " against " << expected[k];
    EXPECT_EQ(differ, 0);
  }
}

// Points of a block over the rows they share: each point takes its own
// run of the rows (one none at all), the rows no point takes holding
// infinities that must never reach the sums;
// every form gives each point's sums bit for bit as its own rows added one
// by one, and writes nothing past a point's columns.
TEST_P(Slot_Batches, BlockSumsEqualEachPointsPeaksAddedOneByOne) {
  const Batch_Case& c = GetParam();
  const pat::Column_Table t = table_of(c);
  const auto columns = static_cast<std::size_t>(t.Columns);
  constexpr int kB = det::kBlockPoints;
  const int m = c.peaks + 3;
  std::mt19937 gen(4321u + static_cast<unsigned>(columns) * 5u + static_cast<unsigned>(m));
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> store(columns * static_cast<std::size_t>(m));
  std::vector<const float*> rows;
  for (int j = 0; j < m; ++j) {
    float* r = store.data() + static_cast<std::size_t>(j) * columns;
    for (std::size_t k = 0; k < columns; ++k) r[k] = k % 5 == 3 ? 0.0f : g(gen) * (1.0f + static_cast<float>(k % 4));
    rows.push_back(r);
  }
  // Point b takes rows [first[b], last[b]); point 2 none, the last two rows
  // no point, and they hold infinities (times the zero terms a NaN).
  int first[kB], last[kB];
  for (int b = 0; b < kB; ++b) {
    first[b] = std::min(b, m);
    last[b] = std::max(first[b], m - 5 + b);
  }
  last[2] = first[2];
  for (int j = m - 2; j < m; ++j)
    for (std::size_t k = 1; k < columns; k += 7)
      store[static_cast<std::size_t>(j) * columns + k] = std::numeric_limits<float>::infinity();
  std::vector<float> terms(static_cast<std::size_t>(m) * kB * pat::kKindCount, 0.0f);
  std::vector<std::vector<float>> expected(kB), start(kB);
  for (int b = 0; b < kB; ++b) {
    start[static_cast<std::size_t>(b)].assign(columns + 16, -7.0f);
    for (std::size_t k = 0; k < columns; ++k)
      start[static_cast<std::size_t>(b)][k] = k % 6 == static_cast<std::size_t>(b) ? 0.0f
                                              : k % 11 == 5                        ? -0.0f
                                                                                   : g(gen);
    expected[static_cast<std::size_t>(b)] = start[static_cast<std::size_t>(b)];
  }
  for (int j = 0; j < m; ++j)
    for (int b = 0; b < kB; ++b) {
      if (j < first[b] || j >= last[b]) continue;
      std::array<float, pat::kKindCount> phi{};
      for (int k = 0; k < pat::kKindCount; ++k) phi[static_cast<std::size_t>(k)] = (k + j + b) % 3 == 0 ? 0.0f : g(gen);
      const float unscaled = g(gen), scale = (j + b) % 5 == 2 ? 0.0f : 0.5f + static_cast<float>(j % 3);
      det::Slot_Terms_Of(
          unscaled, scale, phi,
          terms.data() + (static_cast<std::size_t>(j) * kB + static_cast<std::size_t>(b)) * pat::kKindCount);
      det::Accumulate_Slot(t, rows[static_cast<std::size_t>(j)], unscaled, scale, phi,
                           expected[static_cast<std::size_t>(b)].data());
    }
  const std::pair<det::Block_Kernel, const char*> forms[] = {{det::Block_Kernel::Best, "best kernel"},
                                                             {det::Block_Kernel::Avx2, "AVX2 kernel"},
                                                             {det::Block_Kernel::Sse2, "baseline kernel"}};
  for (const auto& [kernel, kname] : forms) {
    SCOPED_TRACE(kname);
    std::vector<std::vector<float>> sums = start;
    float* out[kB];
    for (int b = 0; b < kB; ++b) out[b] = sums[static_cast<std::size_t>(b)].data();
    det::Block_Point_Sums(t, rows.data(), terms.data(), m, out, kernel);
    for (int b = 0; b < kB; ++b) {
      int differ = 0;
      for (std::size_t k = 0; k < sums[static_cast<std::size_t>(b)].size(); ++k)
        if (!same_bits(sums[static_cast<std::size_t>(b)][k], expected[static_cast<std::size_t>(b)][k]) && differ++ < 5)
          ADD_FAILURE() << "point " << b << ", column " << k << ": " << sums[static_cast<std::size_t>(b)][k]
                        << " against " << expected[static_cast<std::size_t>(b)][k];
      EXPECT_EQ(differ, 0) << "point " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Slot_Batches,
    ::testing::Values(Batch_Case{"one_peak_one_column_per_kind", {1, 1, 1, 1, 1}, 1},
                      Batch_Case{"empty_kinds_between", {0, 5, 0, 3, 0, 0, 7}, 5},
                      Batch_Case{"below_one_vector", {2, 7, 3}, det::kSlotBatch},
                      Batch_Case{"vector_widths", {4, 8, 16, 9}, 9}, Batch_Case{"group_widths", {1, 32, 33, 31}, 16},
                      Batch_Case{"wide_group_widths", {15, 16, 17, 63, 64, 65, 80, 127}, 21},
                      Batch_Case{"wide_intensity_and_many_batches", {1, 212, 3, 6, 0, 10, 0, 0, 0, 0, 0, 2, 2}, 59},
                      Batch_Case{"every_kind", std::vector<int>(pat::kKindCount, 3), 33},
                      // A run of one kind past the longest a pass takes, its last chunk with the others.
                      Batch_Case{"run_past_a_pass", {1, 160, 3, 5, 2, 0, 0, 0, 0, 0, 0, 4, 4, 2, 2}, 40},
                      // More chunks of several kinds than a run takes beside it.
                      Batch_Case{"many_mixed_chunks", {1, 64, 17, 17, 17, 17, 17, 17, 17}, 23},
                      // Whole vectors of the later kinds (terms past the first eight and sixteen) among
                      // the mixed ones, a run of the last kind, groups of mixed vectors alone.
                      Batch_Case{"late_kinds_in_whole_vectors",
                                 {1, 24, 0, 0, 0, 0, 0, 0, 16, 8, 0, 0, 0, 0, 0, 8, 17, 40},
                                 det::kSlotBatch + 3},
                      // Vectors whose kinds span more than eight (their terms picked from all of a
                      // peak's), alone and beside a run with a vector whose kinds lie within eight.
                      Batch_Case{
                          "kinds_far_apart_in_one_vector", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3}, 7},
                      Batch_Case{"far_and_near_vectors_beside_a_run",
                                 {1, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},
                                 det::kSlotBatch + 5}),
    [](const ::testing::TestParamInfo<Batch_Case>& i) { return std::string(i.param.name); });

// Parameters of every kind of map: without a column, with one, with several
// (their columns apart and adjacent), counts around the vector width; sums
// of either sign of zero, infinities and NaN among ordinary values.
struct Map_Case {
  const char* name;
  int np;
  std::vector<int> column_param;  // column -> parameter
};

std::ostream& operator<<(std::ostream& os, const Map_Case& c) {
  return os << c.name << " (" << c.np << " parameters, " << c.column_param.size() << " columns)";
}

class Parameter_Columns : public ::testing::TestWithParam<Map_Case> {};

TEST_P(Parameter_Columns, DerivativesAsAClearedRowTakingEachColumnInOrder) {
  const Map_Case& c = GetParam();
  pat::Column_Table t;
  t.NP = c.np;
  t.Columns = static_cast<int>(c.column_param.size());
  t.Column_Param = c.column_param;
  pat::Set_Parameter_Columns(t);
  std::mt19937 gen(17u + static_cast<unsigned>(c.np));
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  const float specials[] = {-0.0f, 0.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  std::vector<float> sums(c.column_param.size());
  for (std::size_t k = 0; k < sums.size(); ++k) sums[k] = k % 7 == 3 ? specials[(k / 7) % 4] : value(gen);
  std::vector<float> expected(static_cast<std::size_t>(c.np), 0.0f);
  for (std::size_t k = 0; k < sums.size(); ++k) expected[static_cast<std::size_t>(c.column_param[k])] += sums[k];
  const std::pair<det::Block_Kernel, const char*> forms[] = {{det::Block_Kernel::Best, "best kernel"},
                                                             {det::Block_Kernel::Avx512, "AVX-512 kernel"},
                                                             {det::Block_Kernel::Avx2, "AVX2 kernel"},
                                                             {det::Block_Kernel::Sse2, "baseline kernel"}};
  pat::Column_Table unmapped = t;  // without the parameters' side of the map
  unmapped.Param_First_Column.clear();
  unmapped.Param_Later_Columns.clear();
  for (const pat::Column_Table* table : {&t, &unmapped})
    for (const auto& [kernel, kname] : forms) {
      SCOPED_TRACE(std::string(kname) + (table == &t ? "" : ", table without the parameters' map"));
      std::vector<float> deriv(static_cast<std::size_t>(c.np) + 1, -7.0f);
      det::Sums_To_Derivatives(*table, sums.data(), deriv.data(), kernel);
      EXPECT_EQ(deriv.back(), -7.0f) << "written past the parameters";
      for (int m = 0; m < c.np; ++m)
        EXPECT_TRUE(same_bits(deriv[static_cast<std::size_t>(m)], expected[static_cast<std::size_t>(m)]))
            << "parameter " << m << ": " << deriv[static_cast<std::size_t>(m)] << " against "
            << expected[static_cast<std::size_t>(m)];
    }
}

std::vector<int> spread_map(int np, int columns) {
  // Columns grouped by kind, parameters ascending within a kind: a
  // parameter in several kinds has columns far apart.
  std::vector<int> map;
  for (int kind = 0; static_cast<int>(map.size()) < columns; ++kind)
    for (int m = kind % 3; m < np && static_cast<int>(map.size()) < columns; m += 1 + kind % 4) map.push_back(m);
  return map;
}

std::vector<int> runs_map() {
  std::vector<int> map{23};
  for (int m = 0; m < 20; ++m) map.push_back(m);
  map.push_back(21);
  map.push_back(5);
  return map;
}

INSTANTIATE_TEST_SUITE_P(Maps, Parameter_Columns,
                         ::testing::Values(Map_Case{"one_parameter_one_column", 1, {0}},
                                           Map_Case{"one_parameter_three_columns", 1, {0, 0, 0}},
                                           Map_Case{"fifteen_without_columns_between", 15, {14, 0, 7, 7}},
                                           Map_Case{"sixteen_each_its_column", 16, spread_map(16, 16)},
                                           Map_Case{"seventeen_some_twice", 17, spread_map(17, 25)},
                                           Map_Case{"thirty_three_in_kinds", 33, spread_map(33, 70)},
                                           Map_Case{"two_hundred_twelve_in_kinds", 212, spread_map(212, 247)},
                                           // First columns one after another from an odd column, the run broken
                                           // within a vector, and a parameter without a column before a run.
                                           Map_Case{"runs_from_an_odd_column", 24, runs_map()},
                                           Map_Case{"none_then_a_run", 8, {1, 2, 3, 4, 5, 6, 7}}),
                         [](const ::testing::TestParamInfo<Map_Case>& i) { return std::string(i.param.name); });

// Rows of every length around the vector widths, with zeros of both signs,
// NaN, infinities and runs of zeros, found as the loop one by one finds
// them; an earlier longer list is left with the new entries alone.
TEST(Nonzero_Entries, EveryFormFindsTheEntriesOneByOneFinds) {
  const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -1.0e-38f, 3.5f};
  std::mt19937 gen(5u);
  std::uniform_int_distribution<int> pick(0, 9);
  const std::pair<det::Block_Kernel, const char*> forms[] = {{det::Block_Kernel::Best, "best kernel"},
                                                             {det::Block_Kernel::Avx512, "AVX-512 kernel"},
                                                             {det::Block_Kernel::Avx2, "AVX2 kernel"},
                                                             {det::Block_Kernel::Sse2, "baseline kernel"}};
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 212u, 500u}) {
    std::vector<float> dense(n);
    for (std::size_t d = 0; d < n; ++d) {
      const int r = pick(gen);
      // Whole zero vectors among the others (the kernels skip them).
      const float v = r < 6 ? specials[static_cast<std::size_t>(r)] : 0.25f * static_cast<float>(d);
      dense[d] = (d / 16) % 3 == 1 ? 0.0f : v;
    }
    std::vector<std::pair<int, float>> expected;
    for (std::size_t d = 0; d < n; ++d)
      if (dense[d] != 0.0f) expected.emplace_back(static_cast<int>(d), dense[d]);
    for (const auto& [kernel, kname] : forms) {
      SCOPED_TRACE(std::string(kname) + ", " + std::to_string(n) + " entries");
      std::vector<std::pair<int, float>> got(600, {-1, -1.0f});
      det::Nonzero_Entries(dense.data(), n, got, kernel);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "entry " << i;
        EXPECT_TRUE(same_bits(got[i].second, expected[i].second)) << "entry " << i << ": " << got[i].second;
      }
    }
  }
}

}  // namespace
