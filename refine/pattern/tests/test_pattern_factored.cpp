// The factored intensity block of the normal equations: on a long pattern
// of a crystal phase (two oxygen atoms whose coordinates, B and occupancy
// act on the intensities alone), the block E^T G E, its coupling to the
// profile and background parameters and the vector's part agree with the
// equations the points' own rows give (to the single-precision rounding of
// those rows), YC is the same bit for bit, and the factored equations are
// the same bit for bit for any thread count, with the points in blocks or
// one at a time, and in the vector and the plain forms of its kernels. The
// block takes the parameters of the intensity kind alone that no global
// slot of the pattern names, and none below its minimum size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "refine/pattern/tests/test_pattern_support.h"

namespace {

using namespace refine;
using namespace refine::pattern;
using namespace refine::pattern::test;
namespace ps = refine::job::phase_slot;

struct Ring_Case {
  const char* name;
  int ring;
};
void PrintTo(const Ring_Case& c, std::ostream* os) { *os << c.name << " (ring " << c.ring << ")"; }

class Factored_Block : public ::testing::TestWithParam<Ring_Case> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
  }

  // A pattern of 6,000 points under a few hundred reflections of the
  // oxygen phase, in order of position; the scale, U, W, the a* item, the
  // shape, the zero and the first background coefficient refined, then x, y,
  // z, B and the occupancy of both atoms. Returns the parameters of the
  // atoms (those the block should take).
  std::vector<int> build(int ring) {
    job.npts = 6000;
    job.max_points = 6100;
    job.max_reflections = 900;
    job.max_overlap = ring;
    job.build(5, false);
    Oxygen_Phase(0);
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Step = 0.01f;
    pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(job.npts - 1);
    pc.Wdt = 5.0f;
    auto& a = job::Job().Arrays;
    for (int i = 1; i <= job.npts; ++i) {
      const auto r = static_cast<std::size_t>(i - 1);
      a.TXV(r, 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
      a.Y(r, 0) = 100.0f + 40.0f * std::sin(0.01f * static_cast<float>(i));
    }
    job.nrefl = 0;
    for (int h = 0; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l)
          if ((h > 0 || k > 0 || (k == 0 && l > 0)) && job.nrefl < job.max_reflections)
            job.add_reflection(1, {h, k, l}, 1.0f);
    reflections::Nrefl(1, 1) = job.nrefl;
    ++job::Job().Cycle.Cycle_Number;
    Prepare_Pattern_Cycle(1);
    bool ng = false, nl = false;
    for (int k = 1; k <= job.nrefl; ++k) Reflection_Terms_CW(k, 1, ng, nl);
    std::vector<std::pair<float, int>> list;
    for (int k = 1; k <= job.nrefl; ++k) {
      const auto r = static_cast<std::size_t>(k - 1);
      const float tt = a.REFS(r, 1, 0);
      if (tt > pc.Thmin + 0.5f && tt < pc.Thmax - 0.5f) list.push_back({tt, a.IREFS(r, 0)});
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    job.nrefl = static_cast<int>(list.size());
    for (std::size_t q = 0; q < list.size(); ++q) a.IREFS(q, 0) = list[q].second;
    reflections::Nrefl(1, 1) = job.nrefl;
    int m = 0;
    for (const Item_Ref& it : std::vector<Item_Ref>{{Item_Ref::Where::Phase, ps::kScale},
                                                    {Item_Ref::Where::Phase, ps::kU},
                                                    {Item_Ref::Where::Phase, ps::kW},
                                                    {Item_Ref::Where::Phase, ps::kCellA},
                                                    {Item_Ref::Where::Phase, ps::kShape1},
                                                    {Item_Ref::Where::Global, job::global_slot::kZero},
                                                    {Item_Ref::Where::Global, job::global_slot::kBackgroundFirst}}) {
      it.get().Number = ++m;
      it.get().Multiplier = 1.0f;
    }
    std::vector<int> atoms;
    for (int g = 1; g <= 2; ++g)
      for (int item = 1; item <= 5; ++item) {
        job::Atom(g).N[static_cast<std::size_t>(item - 1)] = ++m;
        job::Atom(g).M[static_cast<std::size_t>(item - 1)] = 1.0f;
        atoms.push_back(m);
      }
    job::Job().Control.Refined_Parameter_Count = m;
    return atoms;
  }

  Point_Loop_Result run(int threads) {
    return Run_Point_Loop_With_Threads(job, &Reflection_Terms_CW, &Profile_Sum_CW, threads);
  }

  Small_Job job;
};

TEST_P(Factored_Block, AgreesWithThePointsOwnRowsAndKeepsItsBitsForAnyThreadCount) {
  const std::vector<int> atoms = build(GetParam().ring);
  ASSERT_GT(job.nrefl, 200);
  const int np = job::Job().Control.Refined_Parameter_Count;
  const auto n = static_cast<std::size_t>(np);
  const Point_Loop_Result direct = run(1);
  ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
  EXPECT_EQ(Pattern_Columns(1).Factored_Count, 0) << "the block is off by default";

  detail::Set_Factor_Intensity(true);
  detail::Set_Factored_Minimum(1);
  const Point_Loop_Result factored = run(1);
  const Column_Table& t = Pattern_Columns(1);
  ASSERT_EQ(t.Factored_Count, static_cast<int>(atoms.size()));
  for (std::size_t s = 0; s < atoms.size(); ++s) EXPECT_EQ(t.Factored_Param[s] + 1, atoms[s]);
  EXPECT_TRUE(factored.yc == direct.yc) << "YC does not depend on the block";
  // Every entry as the rows give it, to their rounding: each difference
  // against the scale of its row and column.
  // The vector's entries against sqrt(M_pp) times a floor of sum w r^2
  // (|V_p| <= sqrt(M_pp sum w r^2)).
  double sum_wr2 = 0.0;
  for (std::size_t p = 0; p < n; ++p)
    sum_wr2 = std::max(sum_wr2, direct.vector[p] * direct.vector[p] / direct.matrix[p * n + p]);
  double worst = 0.0, worst_vector = 0.0;
  for (std::size_t p = 0; p < n; ++p) {
    ASSERT_GT(direct.matrix[p * n + p], 0.0) << "parameter " << p + 1;
    for (std::size_t q = p; q < n; ++q) {
      const double scale = std::sqrt(direct.matrix[p * n + p] * direct.matrix[q * n + q]);
      worst = std::max(worst, std::fabs(factored.matrix[p * n + q] - direct.matrix[p * n + q]) / scale);
    }
    worst_vector = std::max(
        worst_vector, std::fabs(factored.vector[p] - direct.vector[p]) / std::sqrt(direct.matrix[p * n + p] * sum_wr2));
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_LT(worst_vector, 1e-6);
  // The entries the block forms are not copies of the direct ones (the
  // block did the work), but the others are, bit for bit.
  bool any_block_entry_differs = false;
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = p; q < n; ++q) {
      const bool in_block = std::find(atoms.begin(), atoms.end(), static_cast<int>(p) + 1) != atoms.end() ||
                            std::find(atoms.begin(), atoms.end(), static_cast<int>(q) + 1) != atoms.end();
      if (in_block)
        any_block_entry_differs = any_block_entry_differs || factored.matrix[p * n + q] != direct.matrix[p * n + q];
      else
        EXPECT_EQ(factored.matrix[p * n + q], direct.matrix[p * n + q]) << "entry " << p + 1 << ", " << q + 1;
    }
  EXPECT_TRUE(any_block_entry_differs);

  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Expect_Same_Point_Loop_Bits(run(threads), factored);
  }
  detail::Set_Point_Blocks(false);
  for (int threads : {1, 8}) {
    SCOPED_TRACE("one point at a time, threads " + std::to_string(threads));
    Expect_Same_Point_Loop_Bits(run(threads), factored);
  }
  detail::Set_Point_Blocks(true);
  detail::Set_Factor_Intensity(true, detail::Block_Kernel::Sse2);
  for (int threads : {1, 3}) {
    SCOPED_TRACE("the plain kernels, threads " + std::to_string(threads));
    Expect_Same_Point_Loop_Bits(run(threads), factored);
  }
}

const Ring_Case kRings[] = {{"wide_ring", 900}, {"narrow_ring", 120}};

INSTANTIATE_TEST_SUITE_P(Rings, Factored_Block, ::testing::ValuesIn(kRings),
                         [](const ::testing::TestParamInfo<Ring_Case>& i) { return std::string(i.param.name); });

// Which parameters the block takes: an atom's item of the intensity kind
// alone; not one that a profile item shares (its number acts on a width
// too), nor one that a global slot names (the background's terms go into a
// point's row directly); none below the block's minimum size.
TEST(Factored_Block_Columns, TakesTheParametersOfTheIntensitiesAlone) {
  Reset_Pattern_State();
  Small_Job job;
  job.build(5, false);
  Oxygen_Phase(0);
  detail::Set_Factor_Intensity(true);
  detail::Set_Factored_Minimum(1);
  phase_slot(ps::kScale).Number = 1;
  phase_slot(ps::kU).Number = 2;
  for (int item = 1; item <= 4; ++item) job::Atom(1).N[static_cast<std::size_t>(item - 1)] = 2 + item;  // 3..6
  job::Atom(2).N[0] = 2;  // shares U's number
  job::Atom(2).N[1] = 7;
  global_slot(job::global_slot::kBackgroundFirst).Number = 7;  // and the background's
  job::Atom(2).N[2] = 8;
  job::Job().Control.Refined_Parameter_Count = 8;
  auto& st = detail::State();
  st.Factor_Pattern[0] = true;
  Prepare_Pattern_Cycle(1);
  const Column_Table& t = Pattern_Columns(1);
  EXPECT_EQ(t.Factored_Param, (std::vector<int>{2, 3, 4, 5, 7})) << "parameters 3 to 6 and 8";
  EXPECT_EQ(t.Factored_Count, 5);
  EXPECT_EQ(t.Stored_Columns(), t.Columns + 5);
  for (const int m : t.Factored_Param) {
    EXPECT_EQ(t.Column_Of[static_cast<std::size_t>(m) * kKindCount + kIntensity],
              t.Columns + static_cast<int>(std::find(t.Factored_Param.begin(), t.Factored_Param.end(), m) -
                                           t.Factored_Param.begin()));
    EXPECT_EQ(t.Param_First_Column[static_cast<std::size_t>(m)], -1) << "no column sum takes it";
  }
  EXPECT_GE(t.Column_Of[1 * kKindCount + kIntensity], 0);
  EXPECT_LT(t.Column_Of[1 * kKindCount + kIntensity], t.Columns) << "U's number keeps its intensity column";
  detail::Set_Factored_Minimum(6);
  Prepare_Pattern_Cycle(1);
  EXPECT_EQ(Pattern_Columns(1).Factored_Count, 0) << "five parameters are below a minimum of six";
  st.Factor_Pattern[0] = false;
  detail::Set_Factored_Minimum(1);
  Prepare_Pattern_Cycle(1);
  EXPECT_EQ(Pattern_Columns(1).Factored_Count, 0) << "a pattern not set up for the block";
  Reset_Pattern_State();
}

}  // namespace
