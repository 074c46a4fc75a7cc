// Building the intensity matrix: the refusals in their order of checking,
// the kept x range, the pattern or temperature axis and the matrix values.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/views/contour/tests/test_contour_support.h"

namespace {

namespace pt = plot::profile_tools;
using namespace plot::views::contour;
using plot::views::contour::test::add_peak_profile;

// One build that must be refused. setup is a plain function pointer, so the table's lambdas can
// capture nothing and work on the global profile table; first and last are profile numbers from 1,
// both included.
struct Refusal {
  const char* name;
  void (*setup)();
  float x_from, x_to;
  int first, last;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal; failures then show the case name instead of raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Four is the smallest number of rows a build accepts. Their common x axis has 40 points, 10.0 to
// 29.5 in steps of 0.5.
void four_profiles() {
  for (int j = 1; j <= 4; ++j) add_peak_profile(j);
}

// Some cases break two rules at once to pin the order of checking: in RowsCheckedBeforeColumns the
// range 10..11 holds only the point 10.5 and there are only three rows, yet the row message must
// win.
const Refusal kRefusals[] = {
    {"DSpaceRefused",
     [] {
       // The profiles are valid in themselves, so only the xspace can cause the refusal.
       four_profiles();
       plot::views::Set_Xspace("d-space");
     },
     0, 100, 1, 4, "Graphic type not permitted in present xspace"},
    {"QSpaceRefused",
     [] {
       four_profiles();
       plot::views::Set_Xspace("q-space");
     },
     0, 100, 1, 4, "Graphic type not permitted in present xspace"},
    {"SizeMismatchBeforeValues",
     [] {
       add_peak_profile(1);
       add_peak_profile(2, 41);
       add_peak_profile(3);
       add_peak_profile(4);
       // Profile 2 already has 41 points against 40, so this changed value must not be the fault
       // that gets reported.
       pt::Profile_Table().Mono(3).X[5] += 1.0f;
     },
     0, 100, 1, 4, "X Size mismatch data"},
    {"OneValueDiffersOutsideWindow",
     [] {
       four_profiles();
       float& x = pt::Profile_Table().Mono(3).X[39];
       // The last x, 29.5, moves up by the smallest possible float step. It lies outside the
       // window 11..20, so this fails if the comparison gets a tolerance or is limited to the
       // window.
       x = std::nextafter(x, 1e9f);
     },
     11, 20, 1, 4, "X-values of different patterns are not equal "},
    {"NaNCountsUnequal",
     [] {
       four_profiles();
       // NaN equals nothing, itself included, so the same NaN in two profiles does not make their
       // axes agree. X[0] is below the window and still counts.
       pt::Profile_Table().Mono(1).X[0] = std::numeric_limits<float>::quiet_NaN();
       pt::Profile_Table().Mono(2).X[0] = std::numeric_limits<float>::quiet_NaN();
     },
     11, 20, 1, 4, "X-values of different patterns are not equal "},
    {"OneProfileTooFewRows", [] { add_peak_profile(1); }, 0, 100, 1, 1, "Data points along Y < 4"},
    {"ThreeProfilesTooFewRows",
     [] {
       for (int j = 1; j <= 3; ++j) add_peak_profile(j);
     },
     0, 100, 1, 3, "Data points along Y < 4"},
    // x 10.0 .. 14.5 holds 10 points; the limits themselves are left out.
    {"NinePointsInsideWindow", four_profiles, 10.0f, 14.5f, 1, 4, "Data points along X < 10"},
    {"RowsCheckedBeforeColumns", four_profiles, 10.0f, 11.0f, 1, 3, "Data points along Y < 4"},
};

// Runs once for each row of kRefusals.
class ContourBuildRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ContourBuildRefusal, GivesItsMessageAndKeepsOldMatrix) {
  // A matrix built before must survive the failed build.
  four_profiles();
  // Starts as true so that the assertion below proves a successful build clears it.
  bool failed = true;
  std::string message;
  Build_Contour_Data(0.0f, 100.0f, 1, 4, failed, message);
  ASSERT_FALSE(failed) << message;
  // A copy, since a reference to the shared matrix would compare it with itself after the second
  // build.
  const Contour_Data_Type before = Contour_Data();
  // The case's setup must start from an empty table; with the four profiles left in,
  // OneProfileTooFewRows would not have just one.
  pt::Empty_Profile_Table();
  GetParam().setup();
  Build_Contour_Data(GetParam().x_from, GetParam().x_to, GetParam().first, GetParam().last, failed, message);
  EXPECT_TRUE(failed);
  // The whole text is compared, including the trailing space of the x-values message.
  EXPECT_EQ(message, GetParam().message);
  EXPECT_EQ(Contour_Data().Contour_Z, before.Contour_Z);
  EXPECT_EQ(Contour_Data().Contour_X, before.Contour_X);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ContourBuildRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ContourBuild, FourProfilesGiveMatrixOfPointsStrictlyInsideWindow) {
  four_profiles();
  bool failed = true;
  std::string message;
  // x = 10.0, 10.5, ...: 10.0 and 20.0 are limits and are left out.
  Build_Contour_Data(10.0f, 20.0f, 1, 4, failed, message);
  ASSERT_FALSE(failed) << message;
  const Contour_Data_Type& d = Contour_Data();
  ASSERT_EQ(d.nx(), 19);
  ASSERT_EQ(d.ny(), 4);
  EXPECT_FLOAT_EQ(d.Contour_X.front(), 10.5f);
  EXPECT_FLOAT_EQ(d.Contour_X.back(), 19.5f);
  for (int l = 1; l <= 4; ++l)
    for (int i = 1; i <= 19; ++i) {
      SCOPED_TRACE(testing::Message() << "i " << i << " l " << l);
      // z counts from 1 and Y from 0, but the point 10.0 at Y[0] is left out, so the two shifts
      // cancel: z(1, l) is Y[1], at x = 10.5.
      EXPECT_EQ(d.z(i, l), pt::Profile_Table().Mono(l).Y[static_cast<std::size_t>(i)]);
    }
  EXPECT_EQ(d.Contour_Y, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(d.Contour_Y_Title.trimmed(), "Pattern");
}

TEST(ContourBuild, SubsetOfProfilesTakesTheirRows) {
  for (int j = 1; j <= 6; ++j) add_peak_profile(j);
  bool failed = true;
  std::string message;
  Build_Contour_Data(0.0f, 100.0f, 2, 5, failed, message);
  ASSERT_FALSE(failed) << message;
  const Contour_Data_Type& d = Contour_Data();
  ASSERT_EQ(d.ny(), 4);
  ASSERT_EQ(d.nx(), 40);
  EXPECT_EQ(d.Contour_Y, (std::vector<float>{2, 3, 4, 5}));
  // Rows count from the first chosen profile, so row 1 is profile 2. No point is left out here, so
  // column 7 is Y[6].
  EXPECT_EQ(d.z(7, 1), pt::Profile_Table().Mono(2).Y[6]);
  EXPECT_EQ(d.z(40, 4), pt::Profile_Table().Mono(5).Y[39]);
}

// Points beyond Npts are not data: arrays allocated longer, with other
// values there, still make one common axis.
TEST(ContourBuild, XComparedOverPointsInUseOnly) {
  four_profiles();
  auto& m = pt::Profile_Table().Mono(2);
  // Npts stays at 40 while the arrays grow to 60; a check on the array sizes would report a size
  // mismatch.
  m.X.resize(60, -7.0f);
  m.Y.resize(60, 0.0f);
  bool failed = true;
  std::string message;
  Build_Contour_Data(0.0f, 100.0f, 1, 4, failed, message);
  EXPECT_FALSE(failed) << message;
  EXPECT_EQ(Contour_Data().nx(), 40);
}

// t holds one temperature per profile added, which may be more than first to last select; y is the
// axis expected for the selected ones.
struct Temperatures {
  const char* name;
  std::vector<float> t;
  int first, last;
  const char* title;
  std::vector<float> y;
};
void PrintTo(const Temperatures& c, std::ostream* os) { *os << c.name; }

// The order is judged over the whole table, not just the selection: in AllSixLookedAt profiles 2
// to 5 rise from 20 to 50, but the sixth at 45 breaks the order and the axis falls back to pattern
// numbers.
const Temperatures kTemperatures[] = {
    {"Rising", {10, 20, 30, 40}, 1, 4, "Temperature", {10, 20, 30, 40}},
    {"Falling", {40, 30, 20, 10}, 1, 4, "Temperature", {40, 30, 20, 10}},
    {"RepeatInside", {10, 20, 20, 30}, 1, 4, "Pattern", {1, 2, 3, 4}},
    // Equal first two are not ordered either.
    {"EqualFirstPair", {30, 30, 20, 10}, 1, 4, "Pattern", {1, 2, 3, 4}},
    {"AllSixLookedAt", {10, 20, 30, 40, 50, 45}, 2, 5, "Pattern", {2, 3, 4, 5}},
    {"SixOrdered", {10, 20, 30, 40, 50, 60}, 2, 5, "Temperature", {20, 30, 40, 50}},
};

class ContourBuildAxis : public ::testing::TestWithParam<Temperatures> {};

TEST_P(ContourBuildAxis, TemperatureAxisOnlyWhenStrictlyOrdered) {
  const Temperatures& c = GetParam();
  // The profile number is j + 1, so t[0] belongs to profile 1.
  for (std::size_t j = 0; j < c.t.size(); ++j) add_peak_profile(static_cast<int>(j) + 1, 40, c.t[j]);
  bool failed = true;
  std::string message;
  Build_Contour_Data(0.0f, 100.0f, c.first, c.last, failed, message);
  ASSERT_FALSE(failed) << message;
  EXPECT_EQ(Contour_Data().Contour_Y_Title.trimmed(), c.title);
  EXPECT_EQ(Contour_Data().Contour_Y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourBuildAxis, ::testing::ValuesIn(kTemperatures),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ContourBuild, AllowedXspacesBuild) {
  for (const char* xs : {"2theta", "TOF", "mono", "Distance", "Lambda"}) {
    SCOPED_TRACE(xs);
    // Each pass starts with no profiles, so the build sees exactly four.
    pt::Empty_Profile_Table();
    four_profiles();
    plot::views::Set_Xspace(xs);
    bool failed = true;
    std::string message;
    Build_Contour_Data(0.0f, 100.0f, 1, 4, failed, message);
    // EXPECT rather than ASSERT, so one refused xspace does not keep the remaining ones from being
    // tried.
    EXPECT_FALSE(failed) << message;
  }
}

}  // namespace
