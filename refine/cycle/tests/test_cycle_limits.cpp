// Shifts of refined items: the rule of Update_Refined_Item over a table of
// items and constraints (numbers 0, no box, both limits, one number shared by
// multipliers 1, -1 and 0.5 with and without a box), the recording of the
// first item with a positive multiplier, the listed sigma cap and the report
// of parameters stopped at their limits.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"

namespace refine::cycle {
namespace {

using test::allocate_arrays;

struct Item {
  float value;
  float m;
  float expected;  // value after the update
};

struct Update_Case {
  const char* name;
  int p;                    // shared by every item of the case
  float vx, variance, R;    // solution and relaxation
  bool boxed;
  float lo, hi;
  std::vector<Item> items;  // in road order
  float valx, svalx, dvx;   // what the parameter records (none when p = 0)
  int stopped;              // JPOUT(1): 0 none, -p, +p
};

void PrintTo(const Update_Case& c, std::ostream* os) { *os << c.name; }

class UpdateRefinedItem : public ::testing::TestWithParam<Update_Case> {};

TEST_P(UpdateRefinedItem, EveryItemMovesByItsMultiplierTimesTheParameterShift) {
  const auto& c = GetParam();
  allocate_arrays(4, 3);
  auto& job = job::Job();
  job.Control.Nre = c.boxed ? 1 : 0;
  if (c.p > 0) test::solve(c.p, c.vx, c.variance);
  if (c.boxed) test::box(c.p, c.lo, c.hi);
  Recorded_Flags flags;
  flags.clear(3);
  int count = 0;
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    float v = c.items[i].value;
    const Item_Update u = Update_Refined_Item(v, c.p, c.items[i].m, c.R, count, flags);
    EXPECT_NEAR(v, c.items[i].expected, 1e-6f);
    if (c.p == 0) {
      EXPECT_EQ(u.Shift, 0.0f);
      EXPECT_EQ(u.Sigma, 0.0f);
    } else {
      EXPECT_NEAR(u.Sigma, std::fabs(c.items[i].m) * std::sqrt(c.variance), 1e-6f);
    }
  }
  if (c.p > 0) {
    const auto P = static_cast<std::size_t>(c.p);
    EXPECT_NEAR(job.Arrays.VALX(P), c.valx, 1e-6f);
    EXPECT_NEAR(job.Arrays.SVALX(P), c.svalx, 1e-6f);
    EXPECT_NEAR(job.Arrays.DVX(P - 1), c.dvx, 1e-6f);
  }
  EXPECT_EQ(count, c.stopped != 0 ? 1 : 0);
  EXPECT_EQ(job.Arrays.JPOUT(0), c.stopped);
}

// Parameter shift R*VX = 0.1 (R 0.5, VX 0.2); each item moves by m times it.
const Update_Case kUpdateCases[] = {
    {"NumberZero", 0, 0.2f, 0.04f, 0.5f, false, 0, 0, {{1.0f, 1.0f, 1.0f}}, 0, 0, 0, 0},
    {"NoBox", 2, 0.2f, 0.04f, 0.5f, false, 0, 0, {{1.0f, 1.0f, 1.1f}}, 1.1f, 0.2f, 0.1f, 0},
    {"BoxInside", 2, 0.2f, 0.04f, 0.5f, true, 0.0f, 2.0f, {{1.0f, 1.0f, 1.1f}}, 1.1f, 0.2f, 0.1f, 0},
    {"BoxBelow", 2, -0.4f, 0.04f, 0.5f, true, 0.9f, 2.0f, {{1.0f, 1.0f, 0.9f}}, 0.9f, 0.2f, -0.2f, -2},
    {"BoxAbove", 2, 0.4f, 0.04f, 0.5f, true, 0.0f, 1.05f, {{1.0f, 1.0f, 1.05f}}, 1.05f, 0.2f, 0.2f, 2},
    {"SharedNoBox", 1, 0.2f, 0.01f, 0.5f, false, 0, 0,
     {{1.0f, 1.0f, 1.1f}, {2.0f, -1.0f, 1.9f}, {3.0f, 0.5f, 3.05f}}, 1.1f, 0.1f, 0.1f, 0},
    {"SharedBoxFirstPositive", 1, 0.2f, 0.01f, 0.5f, true, -10.0f, 10.0f,
     {{1.0f, 1.0f, 1.1f}, {2.0f, -1.0f, 1.9f}, {3.0f, 0.5f, 3.05f}}, 1.1f, 0.1f, 0.1f, 0},
    // The first item's multiplier -1 sets SHF; the later items must still
    // move by their own multiplier times the parameter's shift.
    {"SharedBoxFirstNegative", 1, 0.2f, 0.01f, 0.5f, true, -10.0f, 10.0f,
     {{2.0f, -1.0f, 1.9f}, {1.0f, 1.0f, 1.1f}, {3.0f, 0.5f, 3.05f}}, 1.1f, 0.1f, 0.1f, 0},
    {"SharedBoxFirstHalf", 1, 0.2f, 0.01f, 0.5f, true, -10.0f, 10.0f,
     {{3.0f, 0.5f, 3.05f}, {1.0f, 1.0f, 1.1f}, {2.0f, -1.0f, 1.9f}}, 3.05f, 0.05f, 0.05f, 0},
    // Stopped at the lower limit by the first item (m = 0.5, moved 0.25 of
    // the asked 0.5): every item moves by m times (limit - old)/m1 = 0.5.
    {"SharedBoxStoppedFirstHalf", 1, -2.0f, 0.01f, 0.5f, true, 2.75f, 10.0f,
     {{3.0f, 0.5f, 2.75f}, {1.0f, 1.0f, 0.5f}, {2.0f, -1.0f, 2.5f}}, 2.75f, 0.05f, -0.5f, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRefinedItem, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(UpdateRefinedItem, NegativeMultiplierIsNeverRecordedAndTheNextPositiveIs) {
  allocate_arrays(4, 3);
  test::solve(3, 0.2f, 0.01f);
  Recorded_Flags flags;
  flags.clear(3);
  int count = 0;
  float a = 5.0f, b = 7.0f;
  Update_Refined_Item(a, 3, -1.0f, 1.0f, count, flags);
  EXPECT_FALSE(flags.recorded(3));
  EXPECT_EQ(job::Job().Arrays.VALX(3), 0.0f);
  Update_Refined_Item(b, 3, 2.0f, 1.0f, count, flags);
  EXPECT_TRUE(flags.recorded(3));
  EXPECT_NEAR(job::Job().Arrays.VALX(3), 7.4f, 1e-6f);
  EXPECT_NEAR(job::Job().Arrays.SVALX(3), 0.2f, 1e-6f);
}

TEST(UpdateRefinedItem, NumbersBeyondTheFlagTableMoveButAreNotRecorded) {
  // Flags are sized by the refined parameters; p beyond them (and beyond
  // 1800 in a large run) never writes past the table.
  allocate_arrays(4, 2);
  test::solve(4, 1.0f, 1.0f);
  Recorded_Flags flags;
  flags.clear(2);
  int count = 0;
  float v = 0.0f;
  Update_Refined_Item(v, 4, 1.0f, 1.0f, count, flags);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(job::Job().Arrays.VALX(4), 0.0f);
  Recorded_Flags big;
  big.clear(2500);
  EXPECT_TRUE(big.mark(2500));
  EXPECT_TRUE(big.recorded(2500));
  EXPECT_FALSE(big.mark(2501));
}

TEST(ListedSigma, OneOrMoreListsAsSixNines) {
  EXPECT_EQ(Listed_Sigma(2.5f), 0.999999f);
  EXPECT_EQ(Listed_Sigma(1.0f), 0.999999f);
  EXPECT_EQ(Listed_Sigma(0.5f), 0.5f);
}

TEST(WriteOutOfLimits, ListsEachStoppedParameterWithItsLimit) {
  allocate_arrays(4, 3);
  job::Job().Control.Nre = 2;
  test::box(1, 0.5f, 2.0f);
  test::box(3, -1.0f, 0.25f);
  test::solve(1, -1.0f, 0.0f);
  test::solve(3, 1.0f, 0.0f);
  Recorded_Flags flags;
  flags.clear(3);
  int count = 0;
  float a = 1.0f, b = 0.0f;
  Update_Refined_Item(a, 1, 1.0f, 1.0f, count, flags);
  Update_Refined_Item(b, 3, 1.0f, 1.0f, count, flags);
  ASSERT_EQ(count, 2);
  test::capture_units();
  Write_Out_Of_Limits(false, count, 3);
  EXPECT_EQ(test::captured(7),
            "\n => WARNING!! the following parameters have gone out of limits!\n\n"
            "  -> Parameter no.:   1 Fixed to:     0.5000\n"
            "  -> Parameter no.:   3 Fixed to:     0.2500\n"
            " \n");
  EXPECT_EQ(test::captured(8), "");
  test::capture_units();
  Write_Out_Of_Limits(true, count, 3);
  EXPECT_EQ(test::captured(8), test::captured(7));
}

}  // namespace
}  // namespace refine::cycle
