// The point loop over the cores on every constant-wavelength route with the
// profile functions whose point stage needs the peak state of its own
// thread (4, 7, 8, 11 and 12 on the general route, 7 on the TCH route, 7
// and 12 on the fast route): the small job with several refined items, its
// YC and normal matrix and vector the same bit for bit for 1, 2, 3 and 8
// threads (the time-of-flight and energy routes have theirs beside their
// other cases).
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
