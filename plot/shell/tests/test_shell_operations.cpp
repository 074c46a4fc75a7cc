// The Profiles-menu operations on the profile table: scaling maps and their
// refusals, the staggering and its undo, monitor normalisation, the
// excluded-region lists and tree identifiers, and delete and sort with the
// per-profile flags following their records.
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;

// Fixture for the profile-table tests. The table, the plot state, the shell state and the files
// state are process-wide, so they are put back both before and after each test; otherwise profiles
// or flags left by one test would shift the slot numbers the next one counts on. Tests fill the
// table through add() and then address profiles by number from 1, in the order they were added.
class ProfileOperations : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  void reset() {
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Shell_State();
    Reset_Files_State();
    kit_.reset();
  }
  // Profile with x = x0 + k, y = y0 + 10 k, k = 0..n-1.
  int add(const std::string& name, float x0, float y0, int n = 5, float temperature = 0.0f) {
    // Slots are numbered from 1, so the first add() after a reset fills the profile the tests call
    // Mono(1). At least one point is needed, since front() and back() are read below. With the
    // default five points and y0 = 100, y runs 100, 110 .. 140.
    const int s = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(s);
    pt::Profile_Table().Prf(s).Filename = name;
    pt::Profile_Table().Prf(s).Kind = "XYDATA";
    m.Npts = n;
    for (int k = 0; k < n; ++k) {
      m.X.push_back(x0 + static_cast<float>(k));
      m.Y.push_back(y0 + 10.0f * static_cast<float>(k));
      // A constant sigma of 2 lets the scaling cases state their expected value without regard to
      // the point.
      m.Sigma.push_back(2.0f);
    }
    m.Sigma_Allocated = true;
    // The limits are stored beside the points and not derived on reading, so a test that replaces
    // X by hand must set them again too.
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = m.Y.front();
    m.Y_Max = m.Y.back();
    m.T_Sample = temperature;
    return s;
  }
  // The backend is declared before the scope that refers to it: members are built in this order
  // and destroyed in reverse, so the scope ends while the backend still exists.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// The arguments after the axis are reference, present and new value. The map is x -> ref + (x -
// ref) * (new - ref) / (present - ref), here 10 + (x - 10) * 1.2, so 10 stays, 20 becomes 22 and
// 30 becomes 34. The excluded region has to take the same map, or it would cover other points than
// before.
TEST_F(ProfileOperations, ScalingMapKeepsTheReferenceAndMovesThePresentValue) {
  add("a", 10.0f, 0.0f, 3);  // x 10, 11, 12
  auto& m = pt::Profile_Table().Mono(1);
  m.X = {10.0f, 20.0f, 30.0f};
  m.X_Min = 10.0f;
  m.X_Max = 30.0f;
  Add_Excluded_Region(1, 20.0f, 30.0f);
  std::string message;
  ASSERT_TRUE(Scale_Profile_Linear(1, 0, 10.0f, 20.0f, 22.0f, message));
  EXPECT_FLOAT_EQ(m.X[0], 10.0f);
  EXPECT_FLOAT_EQ(m.X[1], 22.0f);
  EXPECT_FLOAT_EQ(m.X[2], 34.0f);
  EXPECT_FLOAT_EQ(m.X_Max, 34.0f);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Prf(1).Excl_Min[0], 22.0f);
  // Present equal to reference: refused, nothing changed.
  EXPECT_FALSE(Scale_Profile_Linear(1, 0, 10.0f, 10.0f, 22.0f, message));
  // With present equal to reference the slope would need a division by zero; the caller learns of
  // the refusal from both the return value and the text.
  EXPECT_FALSE(message.empty());
  EXPECT_FLOAT_EQ(m.X[1], 22.0f);
  // New equal to reference: a factor 0, refused too.
  EXPECT_FALSE(Scale_Profile_Linear(1, 0, 10.0f, 20.0f, 10.0f, message));
  EXPECT_FLOAT_EQ(m.X[1], 22.0f);
}

// A map of negative slope (reference 10, present 20 to new 5: x -> 15 - x/2)
// turns the region [11.5, 12.5] into [8.75, 9.25], kept in order, so that it
// still holds the points mapped from inside it.
TEST_F(ProfileOperations, NegativeScalingKeepsExcludedRegionsInOrder) {
  add("a", 10.0f, 0.0f, 5);  // x 10 .. 14
  Add_Excluded_Region(1, 11.5f, 12.5f);
  std::string message;
  ASSERT_TRUE(Scale_Profile_Linear(1, 0, 10.0f, 20.0f, 5.0f, message));
  const auto& prf = pt::Profile_Table().Prf(1);
  // The point at 12 lay inside the region before the map and its image 9 lies between 8.75 and
  // 9.25. Mapping the limits without exchanging them would leave a minimum of 9.25 above a maximum
  // of 8.75.
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).X[2], 9.0f);
  EXPECT_FLOAT_EQ(prf.Excl_Min[0], 8.75f);
  EXPECT_FLOAT_EQ(prf.Excl_Max[0], 9.25f);
}

// Sigma starts at 2 from add(). Kept as a standard deviation it scales with the size of the factor
// (2 * |-0.5| = 1), kept as a variance with its square (2 * 2 * 2 = 8).
struct Y_Scale_Case {
  const char* name;
  bool variance;
  float factor;
  float sigma;  // expected sigma after
};
void PrintTo(const Y_Scale_Case& c, std::ostream* os) { *os << c.name; }
// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class YScaling : public ProfileOperations, public ::testing::WithParamInterface<Y_Scale_Case> {};
TEST_P(YScaling, SigmaFollowsTheIntensities) {
  const Y_Scale_Case& c = GetParam();
  add("a", 0.0f, 100.0f);
  auto& m = pt::Profile_Table().Mono(1);
  m.Sigma_Is_Variance = c.variance;
  Scale_Profile(1, 1, c.factor);
  EXPECT_FLOAT_EQ(m.Y[1], 110.0f * c.factor);
  EXPECT_FLOAT_EQ(m.Sigma[1], c.sigma);
  // A factor of -0.5 turns the range 100 .. 140 into -50 .. -70, so the limits must change places
  // to stay in order.
  EXPECT_LE(m.Y_Min, m.Y_Max);
}
INSTANTIATE_TEST_SUITE_P(Cases, YScaling,
                         ::testing::Values(Y_Scale_Case{"EsdDoubled", false, 2.0f, 4.0f},
                                           Y_Scale_Case{"VarianceDoubled", true, 2.0f, 8.0f},
                                           Y_Scale_Case{"EsdNegated", false, -0.5f, 1.0f},
                                           Y_Scale_Case{"VarianceHalved", true, 0.5f, 0.5f}),
                         [](const auto& i) { return std::string(i.param.name); });

// Steps are absolute settings, but the points are moved by the change since the last call: profile
// i goes by (i - 1) * (new step - old step). Going from 5 to 3 moves profile 3 by 2 * (3 - 5) =
// -4, from 10 to 6, and steps of 0 bring all three back to where they started.
TEST_F(ProfileOperations, StaggeringAppliesTheChangeOfStepsAndCanBeUndone) {
  for (int i = 0; i < 3; ++i) add("p" + std::to_string(i), 0.0f, 0.0f);
  Add_Excluded_Region(3, 1.0f, 2.0f);
  // Starts at a value other than success, so the 0 checked below must come from the call.
  int status = 1;
  std::string message;
  Shift_Profiles(5.0f, 5.0f, status, message);
  ASSERT_EQ(status, 0);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).X[0], 0.0f);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(2).X[0], 5.0f);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(3).X[0], 10.0f);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(3).Y_Max, 50.0f);
  Shift_Profiles(3.0f, 3.0f, status, message);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(3).X[0], 6.0f);
  Shift_Profiles(3.0f, 3.0f, status, message);  // the same steps again: no move
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(3).X[0], 6.0f);
  Shift_Profiles(0.0f, 0.0f, status, message);  // undone
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(i).X[0], 0.0f);
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(i).Y[4], 40.0f);
  }
  // Had the region moved on only some of the calls, it would not end at its first position
  // together with the points.
  EXPECT_FLOAT_EQ(pt::Profile_Table().Prf(3).Excl_Min[0], 1.0f);
  // A loaded PRF blocks the staggering, reported by status -1 and the text.
  Shell().Prf_Loaded = true;
  Shift_Profiles(1.0f, 1.0f, status, message);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, "Profile PRF in memory. Operation not permitted");
}

// The factor is target / Monitor: 2000 / 1000 doubles profile 1, and 2000 / 3000 brings 300 down
// to 200. The monitor is then set to the target, so the second pass has a factor of 1 and must
// change nothing.
TEST_F(ProfileOperations, NormalisationToTheAverageMonitorAndTwiceTheSame) {
  add("a", 0.0f, 100.0f);
  add("b", 0.0f, 300.0f);
  pt::Profile_Table().Mono(1).Monitor = 1000.0f;
  pt::Profile_Table().Mono(2).Monitor = 3000.0f;
  std::string message;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(Normalise_Profile(1, 2000.0f, message));
    ASSERT_TRUE(Normalise_Profile(2, 2000.0f, message));
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).Y[0], 200.0f);
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(2).Y[0], 200.0f);
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(2).Y_Max, 340.0f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).Monitor, 2000.0f);
  }
  // A zero monitor gives no usable factor, so the call is refused and the intensities keep their
  // values.
  pt::Profile_Table().Mono(1).Monitor = 0.0f;
  EXPECT_FALSE(Normalise_Profile(1, 2000.0f, message));
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).Y[0], 200.0f);
}

TEST_F(ProfileOperations, RegionListsAndTheTreeIdentifiers) {
  add("a", 0.0f, 0.0f);
  add("b", 0.0f, 0.0f);
  // One hundred regions fill a profile's list; the next one is refused and not written past the
  // end.
  for (int k = 0; k < 100; ++k) ASSERT_TRUE(Add_Excluded_Region(1, static_cast<float>(k), static_cast<float>(k) + 0.5f));
  EXPECT_FALSE(Add_Excluded_Region(1, 200.0f, 201.0f));
  std::set<int> ids;
  // Two nodes and 2 * 100 leaves must give 202 different identifiers. A clash would shrink the
  // set, and a click in the tree could then be decoded to the wrong region.
  for (int j = 1; j <= 2; ++j) {
    ids.insert(Region_Tree_Node(j));
    for (int k = 1; k <= 100; ++k) ids.insert(Region_Tree_Leaf(j, k));
  }
  EXPECT_EQ(ids.size(), 202u);
  int j = 0, k = 0;
  Region_Tree_Decode(Region_Tree_Leaf(1, 100), j, k);
  EXPECT_EQ(j, 1);
  EXPECT_EQ(k, 100);
  // A profile's own node decodes with k = 0, which no region uses, as regions count from 1.
  Region_Tree_Decode(Region_Tree_Node(2), j, k);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(Region_Tree_Text(100, 1.5f, 2.25f), "(100)      1.5000 /      2.2500");
  // Regions are numbered from 1 while the arrays start at 0: deleting region 2 (1.0 to 1.5) moves
  // the one starting at 2.0 down to index 1.
  Delete_Excluded_Region(1, 2);
  const auto& prf = pt::Profile_Table().Prf(1);
  EXPECT_EQ(prf.Nexcl, 99);
  EXPECT_FLOAT_EQ(prf.Excl_Min[1], 2.0f);
  // The dialog's rules for checked profiles.
  int status = 0;
  std::string message;
  // The vector holds one check mark per profile. Equal limits are an error, whereas the reversed
  // pair 4, 3 further down is stored in order as 3, 4.
  Add_Region_To_Profiles(3.0f, 3.0f, std::vector<int>{1, 1}, status, message);
  EXPECT_EQ(message, "ERROR: minimal X value >= maximal X value");
  Add_Region_To_Profiles(3.0f, 4.0f, std::vector<int>{0, 0}, status, message);
  EXPECT_EQ(message, "ERROR: No profile selected to add excluded region");
  Add_Excluded_Region(1, 300.0f, 301.0f);  // full again
  // A full list stops only its own profile: number 1 is reported in a box, number 2 still gets the
  // region, and the status stays 0.
  Add_Region_To_Profiles(4.0f, 3.0f, std::vector<int>{1, 1}, status, message);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pt::Profile_Table().Prf(2).Nexcl, 1);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Prf(2).Excl_Min[0], 3.0f);
  EXPECT_NE(kit_.transcript_text().find("Profile No     1 has too many Excluded Regions"), std::string::npos);
}

// The flag arrays do not share a base. Profile_Visible, Profile_Show_Calc and Rietveld_Profile
// hold profile n at index n - 1, the arrays of Plot_State hold it at index n. After the deletion
// old profile 2 is number 1 and old profile 4 is number 2.
TEST_F(ProfileOperations, DeletingOneAndThreeOfFourMovesEveryFlagWithItsRecord) {
  for (int i = 1; i <= 4; ++i) add("p" + std::to_string(i), static_cast<float>(i), 0.0f);
  views::Plot_State& ps = views::Plot();
  pt::Profile_Visible()[3] = false;  // profile 4
  ps.Profile_Shown[2] = false;       // profile 2
  ps.Calc_Shown[4] = true;
  pt::Profile_Show_Calc()[1] = true;  // profile 2
  Files().Rietveld_Profile[3] = true;  // profile 4
  pt::Profile_Table().Prf(4).Kind = "PRF";
  // The number of the active PRF is kept in two places, and both must follow the record from 4 to
  // 2.
  ps.ProfilePRFactive = 4;
  pt::Profile_Table().ProfilePRFactive = 4;
  Delete_Flagged_Profiles(std::vector<int>{1, 0, 1, 0});
  const auto& t = pt::Profile_Table();
  ASSERT_EQ(t.nperfiles, 2);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "p2");
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "p4");
  EXPECT_FALSE(ps.Profile_Shown[1]);
  EXPECT_TRUE(ps.Profile_Shown[2]);
  EXPECT_TRUE(pt::Profile_Show_Calc()[0]);
  EXPECT_FALSE(pt::Profile_Visible()[1]);
  EXPECT_TRUE(pt::Profile_Visible()[0]);
  EXPECT_TRUE(ps.Calc_Shown[2]);
  EXPECT_TRUE(Files().Rietveld_Profile[1]);
  EXPECT_FALSE(Files().Rietveld_Profile[3]);
  EXPECT_EQ(ps.ProfilePRFactive, 2);
  EXPECT_EQ(pt::Profile_Table().ProfilePRFactive, 2);
  // The freed slots go back to their starting state, blank and visible, so a profile appended
  // later does not inherit an old flag.
  EXPECT_TRUE(pt::Profile_Table().Prf(3).Filename.trimmed().empty());
  EXPECT_TRUE(pt::Profile_Visible()[2]);
  EXPECT_TRUE(pt::Profile_Visible()[3]);
}

// Mode 1 sorts upwards and mode 2 downwards; equal keys keep their old order both ways. Keys 300,
// 10, 300, 5 give 4, 2, 1, 3 upwards and 1, 3, 2, 4 downwards, with profile 1 ahead of 3 each
// time.
struct Sort_Case {
  const char* name;
  int mode;
  std::vector<float> keys;
  std::vector<int> order;  // old numbers in the new order
};
void PrintTo(const Sort_Case& c, std::ostream* os) { *os << c.name; }
class SortWithFlags : public ProfileOperations, public ::testing::WithParamInterface<Sort_Case> {};
TEST_P(SortWithFlags, RecordsAndFlagsMoveTogetherStably) {
  const Sort_Case& c = GetParam();
  const int n = static_cast<int>(c.keys.size());
  // The records all have the same sample temperature, so the new order can come only from the keys
  // passed in.
  for (int i = 1; i <= n; ++i) add("p" + std::to_string(i), 0.0f, 0.0f);
  views::Plot_State& ps = views::Plot();
  // Even numbers are shown and odd ones hidden, so a flag left behind by its record shows up as a
  // wrong parity.
  for (int i = 1; i <= n; ++i) ps.Profile_Shown[static_cast<std::size_t>(i)] = (i % 2 == 0);
  ps.ProfilePRFactive = 1;
  pt::Profile_Table().ProfilePRFactive = 1;
  std::vector<float> keys = c.keys;
  Sort_Profiles_With_Flags(c.mode, keys);
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const int old = c.order[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(pt::Profile_Table().Prf(j).Filename.trimmed(), "p" + std::to_string(old));
    EXPECT_EQ(ps.Profile_Shown[static_cast<std::size_t>(j)], old % 2 == 0);
    // The active PRF was profile 1, so its number must now be the place where old profile 1
    // landed.
    if (old == 1) {
      EXPECT_EQ(ps.ProfilePRFactive, j);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SortWithFlags,
    ::testing::Values(Sort_Case{"TemperatureAscendingStable", 1, {300, 10, 300, 5}, {4, 2, 1, 3}},
                      Sort_Case{"TemperatureDescendingStable", 2, {300, 10, 300, 5}, {1, 3, 2, 4}},
                      Sort_Case{"CustomKeyReversed", 1, {4, 3, 2, 1}, {4, 3, 2, 1}},
                      Sort_Case{"AlreadyInOrder", 1, {1, 2, 3}, {1, 2, 3}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::shell
