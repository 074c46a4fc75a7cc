// The point loop over the cores on every constant-wavelength route with the
// profile functions whose point stage needs the peak state of its own
// thread (4, 7, 8, 11 and 12 on the general route, 7 on the TCH route, 7
// and 12 on the fast route): the small job with several refined items, its
// YC and normal matrix and vector the same bit for bit for 1, 2, 3 and 8
// threads (the time-of-flight and energy routes have theirs beside their
// other cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "refine/pattern/tests/test_pattern_support.h"

namespace {

using namespace refine;
using namespace refine::pattern;
using namespace refine::pattern::test;
namespace ps = refine::job::phase_slot;

enum class CW_Route { General, Tch, Fast };

struct Route_Case {
  const char* name;
  CW_Route route;
  int fn;
  bool asymmetry;
  std::vector<int> phase_items;  // refined beside the scale, U, V, W, the a* item and the zero
};

void PrintTo(const Route_Case& c, std::ostream* os) { *os << c.name << " (function " << c.fn << ")"; }

const Route_Case kCases[] = {
    {"general_function_4", CW_Route::General, 4, false,
     {ps::kX, ps::kY, ps::kShape1, ps::kExtraShape1, ps::kExtraShape2}},
    {"general_function_7", CW_Route::General, 7, true, {ps::kX, ps::kY, ps::kExtraShape1, ps::kExtraShape2}},
    {"general_function_7_without_asymmetry", CW_Route::General, 7, false, {ps::kX, ps::kY}},
    {"general_function_8", CW_Route::General, 8, true, {ps::kAsym1}},
    {"general_function_11", CW_Route::General, 11, true, {ps::kShape1, ps::kAsym1}},
    {"general_function_12", CW_Route::General, 12, true, {ps::kX, ps::kShape1, ps::kExtraShape1, ps::kExtraShape2}},
    {"tch_function_7", CW_Route::Tch, 7, true, {ps::kX, ps::kY, ps::kExtraShape1, ps::kExtraShape2}},
    {"fast_function_7", CW_Route::Fast, 7, true, {ps::kX, ps::kY, ps::kExtraShape1, ps::kExtraShape2}},
    {"fast_function_12", CW_Route::Fast, 12, true, {ps::kX, ps::kShape1, ps::kExtraShape1, ps::kExtraShape2}},
};

class CW_Routes_Threads : public ::testing::TestWithParam<Route_Case> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
  }
};

TEST_P(CW_Routes_Threads, SameBitsForOneTwoThreeAndEightThreads) {
  const Route_Case& c = GetParam();
  Reflection_Stage rs = &Reflection_Terms_CW;
  Point_Stage pt = &Profile_Sum_CW;
  if (c.route == CW_Route::Tch) rs = &Reflection_Terms_CW_TCH, pt = &Profile_Sum_CW_TCH;
  if (c.route == CW_Route::Fast) rs = &Reflection_Terms_CW_Opt, pt = &Profile_Sum_CW_Opt;
  Small_Job job;
  job.build(c.fn, c.asymmetry);
  std::vector<Item_Ref> items = {{Item_Ref::Where::Phase, ps::kScale},   {Item_Ref::Where::Phase, ps::kU},
                                 {Item_Ref::Where::Phase, ps::kV},       {Item_Ref::Where::Phase, ps::kW},
                                 {Item_Ref::Where::Phase, ps::kCellA},   {Item_Ref::Where::Global, job::global_slot::kZero}};
  for (int s : c.phase_items) items.push_back({Item_Ref::Where::Phase, s});
  int m = 0;
  for (const Item_Ref& it : items) {
    it.get().Number = ++m;
    it.get().Multiplier = 1.0f;
  }
  job::Job().Control.Refined_Parameter_Count = m;
  Expect_Same_Bits_For_Thread_Counts([&](int threads) { return Run_Point_Loop_With_Threads(job, rs, pt, threads); });
}

INSTANTIATE_TEST_SUITE_P(Functions, CW_Routes_Threads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Route_Case>& i) { return std::string(i.param.name); });

// A stage the point loop does not take over the cores: the plain loop.
void plain_tch(int i, int n, float x) { Profile_Sum_CW_TCH(i, n, x); }

// The TCH route with a crystal phase of refined atoms: its structure
// factors go ahead over the cores and give the plain loop's bits.
TEST(Tch_Route_Ahead, CrystalStructureFactorsAheadGiveThePlainLoopsBits) {
  Reset_Pattern_State();
  Small_Job job;
  job.build(7, true);
  int m = 0;
  for (const Item_Ref& it : std::vector<Item_Ref>{{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, ps::kW}})
    it.get().Number = ++m, it.get().Multiplier = 1.0f;
  job::Job().Control.Refined_Parameter_Count = m;
  Expect_Crystal_Ahead_Gives_The_Plain_Bits(job, &Reflection_Terms_CW_TCH, &Profile_Sum_CW_TCH, &plain_tch);
  tavelox::maths::Set_Thread_Count(0);
  Reset_Pattern_State();
}

// The general route's pseudo-Voigt peaks, whose point stages take four
// points at a time where the processor has AVX2 alone: YC and the normal
// equations of the plain loop (each peak by itself, no lanes, no blocks),
// bit for bit, with and without the blocks, for 1, 3 and 8 threads, with
// and without the asymmetry.
void plain_general(int i, int n, float x) { Profile_Sum_CW(i, n, x); }

class Point_Blocks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
  }
};

TEST_P(Point_Blocks, PseudoVoigtBlocksGiveThePlainLoopsBits) {
  Small_Job job;
  job.build(5, GetParam());
  std::vector<Item_Ref> items = {{Item_Ref::Where::Phase, ps::kScale},
                                 {Item_Ref::Where::Phase, ps::kU},
                                 {Item_Ref::Where::Phase, ps::kV},
                                 {Item_Ref::Where::Phase, ps::kW},
                                 {Item_Ref::Where::Phase, ps::kCellA},
                                 {Item_Ref::Where::Phase, ps::kShape1},
                                 {Item_Ref::Where::Global, job::global_slot::kZero}};
  if (GetParam()) items.push_back({Item_Ref::Where::Phase, ps::kAsym1});
  int m = 0;
  for (const Item_Ref& it : items) {
    it.get().Number = ++m;
    it.get().Multiplier = 1.0f;
  }
  job::Job().Control.Refined_Parameter_Count = m;
  const Point_Loop_Result plain = Run_Point_Loop_With_Threads(job, &Reflection_Terms_CW, &plain_general, 1);
  ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
  EXPECT_GT(plain.matrix[0], 0.0);
  for (bool blocks : {true, false}) {
    detail::Set_Point_Blocks(blocks);
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::string(blocks ? "blocks" : "one point at a time") + ", threads " + std::to_string(threads));
      Expect_Same_Point_Loop_Bits(Run_Point_Loop_With_Threads(job, &Reflection_Terms_CW, &Profile_Sum_CW, threads),
                                  plain);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Asymmetry, Point_Blocks, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
  return std::string(i.param ? "with_asymmetry" : "without_asymmetry");
});

// A long pattern (9,000 points, several hundred reflections, narrow
// windows): the threaded loop goes window by window, the point stages of
// one window running while the next window's reflections are staged. YC and
// the normal equations are those of the plain point loop in order, bit for
// bit, for 1, 2, 3 and 8 threads (and with the general route's points one
// at a time rather than in blocks), on the general and fast routes, with a
// slot ring that holds two windows' reflections at once and with rings so
// small that a window must wait for the one before. The ordering of the
// points' reflections is the same for any thread count, and so are the
// equations of two loops in a row (the patterns of one job).
struct Long_Case {
  const char* name;
  bool fast;
  int ring;
};
void PrintTo(const Long_Case& c, std::ostream* os) { *os << c.name << " (ring " << c.ring << ")"; }

class Long_Pattern_Threads : public ::testing::TestWithParam<Long_Case> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
  }
};

TEST_P(Long_Pattern_Threads, WindowsGiveThePlainLoopsBits) {
  const Long_Case& c = GetParam();
  const Reflection_Stage rs = c.fast ? &Reflection_Terms_CW_Opt : &Reflection_Terms_CW;
  const Point_Stage pt = c.fast ? &Profile_Sum_CW_Opt : &Profile_Sum_CW;
  Small_Job job;
  job.npts = 9000;
  job.max_points = 9100;
  job.max_reflections = 1200;
  job.max_overlap = c.ring;
  job.build(5, false);
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Step = 0.01f;
  pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(job.npts - 1);
  pc.Wdt = 5.0f;
  auto& a = job::Job().Arrays;
  for (int i = 1; i <= job.npts; ++i) a.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * float(i - 1);
  // Every reflection (h >= 0) of the cell, then the list in order of position.
  job.nrefl = 0;
  for (int h = 0; h <= 7; ++h)
    for (int k = -7; k <= 7; ++k)
      for (int l = -7; l <= 7; ++l)
        if ((h > 0 || k > 0 || (k == 0 && l > 0)) && job.nrefl < job.max_reflections)
          job.add_reflection(1, {h, k, l}, 20.0f + static_cast<float>((h * 7 + k * 3 + l * 5 + 200) % 17));
  reflections::Nrefl(1, 1) = job.nrefl;
  ++job::Job().Cycle.Cycle_Number;
  Prepare_Pattern_Cycle(1);
  bool ng = false, nl = false;
  for (int k = 1; k <= job.nrefl; ++k) rs(k, 1, ng, nl);
  std::vector<std::pair<float, std::pair<int, float>>> list;
  for (int k = 1; k <= job.nrefl; ++k) {
    const std::size_t r = static_cast<std::size_t>(k - 1);
    const float tt = a.REFS(r, 1, 0);
    if (tt > pc.Thmin + 0.5f && tt < pc.Thmax - 0.5f) list.push_back({tt, {a.IREFS(r, 0), a.FF(r, 0)}});
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  ASSERT_GT(list.size(), 300u);
  job.nrefl = static_cast<int>(list.size());
  for (std::size_t q = 0; q < list.size(); ++q) {
    a.IREFS(q, 0) = list[q].second.first;
    a.FF(q, 0) = list[q].second.second;
  }
  reflections::Nrefl(1, 1) = job.nrefl;
  std::vector<Item_Ref> items = {{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, ps::kU},
                                 {Item_Ref::Where::Phase, ps::kW},     {Item_Ref::Where::Phase, ps::kCellA},
                                 {Item_Ref::Where::Phase, ps::kShape1}, {Item_Ref::Where::Global, job::global_slot::kZero}};
  int m = 0;
  for (const Item_Ref& it : items) {
    it.get().Number = ++m;
    it.get().Multiplier = 1.0f;
  }
  job::Job().Control.Refined_Parameter_Count = m;
  // The plain loop in order (the route's cycle, one point after another).
  tavelox::maths::Set_Thread_Count(1);
  std::vector<double> y;
  ASSERT_TRUE(job.cycle_route(rs, pt, y)) << job::recording_front_end().stop_text();
  detail::Rank_Update();
  Point_Loop_Result plain;
  for (int i = 0; i < job.npts; ++i) plain.yc.push_back(a.YC(static_cast<std::size_t>(i), 0));
  plain.matrix = detail::State().Matrix;
  plain.vector = detail::State().Vector;
  // The points' reflection ranges as one thread orders them, for any count.
  const std::vector<int> kr(a.KR.data(), a.KR.data() + job.npts);
  for (int threads : {2, 3, 8}) {
    tavelox::maths::Set_Thread_Count(threads);
    std::fill(a.KR.data(), a.KR.data() + job.npts, -1);
    Order_Point_Reflections(1, job.npts);
    EXPECT_TRUE(std::equal(kr.begin(), kr.end(), a.KR.data())) << "the ordering differs with " << threads << " threads";
  }
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Point_Loop_Result r = Run_Point_Loop_With_Threads(job, rs, pt, threads);
    ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
    Expect_Same_Point_Loop_Bits(r, plain);
  }
  // The points one at a time where the route takes them in blocks.
  detail::Set_Point_Blocks(false);
  for (int threads : {1, 8}) {
    SCOPED_TRACE("one point at a time, threads " + std::to_string(threads));
    Expect_Same_Point_Loop_Bits(Run_Point_Loop_With_Threads(job, rs, pt, threads), plain);
  }
  detail::Set_Point_Blocks(true);
  EXPECT_GT(plain.matrix[0], 0.0);
  // Two point loops in a row, as the patterns of a job take their turns:
  // the last window's matrix pieces of the first loop run beside the
  // second loop's first points, and the equations are those of one thread.
  auto twice = [&](int threads) {
    tavelox::maths::Set_Thread_Count(threads);
    Pattern_Statistics(1) = {};
    Clear_Normal_Equations();
    bool g = false, l = false;
    Calc_Pattern_Points(1, rs, pt, g, l);
    const int pending = detail::State().Pending.Count;
    Calc_Pattern_Points(1, rs, pt, g, l);
    detail::Rank_Update();
    tavelox::maths::Set_Thread_Count(0);
    Point_Loop_Result r;
    for (int i = 0; i < job.npts; ++i) r.yc.push_back(a.YC(static_cast<std::size_t>(i), 0));
    r.matrix = detail::State().Matrix;
    r.vector = detail::State().Vector;
    return std::pair(r, pending);
  };
  const auto [one, none_pending] = twice(1);
  EXPECT_EQ(none_pending, 0) << "one thread adds each window's pieces at once";
  EXPECT_NEAR(one.matrix[0], 2.0 * plain.matrix[0], 1e-9 * plain.matrix[0]);
  for (int threads : {2, 8}) {
    SCOPED_TRACE("two loops, threads " + std::to_string(threads));
    const auto [r, pending] = twice(threads);
    EXPECT_GT(pending, 0) << "the first loop's last pieces should wait for the second loop";
    Expect_Same_Point_Loop_Bits(r, one);
  }
}

const Long_Case kLongCases[] = {
    {"general_wide_ring", false, 2024}, {"general_middle_ring", false, 400}, {"general_narrow_ring", false, 150},
    {"fast_wide_ring", true, 2024},     {"fast_narrow_ring", true, 150},
};

INSTANTIATE_TEST_SUITE_P(Rings, Long_Pattern_Threads, ::testing::ValuesIn(kLongCases),
                         [](const ::testing::TestParamInfo<Long_Case>& i) { return std::string(i.param.name); });

}  // namespace
