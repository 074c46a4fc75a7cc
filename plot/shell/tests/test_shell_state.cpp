// The graph-kind switches: for each of the seven kinds the menu items and
// tool bars the main window shows, then the switches' special cases, the
// reset of the loaded profiles and the recent-file items.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "testing/test_support_resets.h"

namespace plot::shell {
namespace {

// Runs the graph-kind switches, the profile reset and the recent-file menu against shared global
// state, then reads back what they left in the shell, plot and menu records. No window is opened:
// menu items are looked up by command number through state_of, and bars are compared as stored
// numbers. The table from kind_cases drives one parameterized test, and single tests cover results
// that depend on the kind or flags set before the call. Because the state is global, the order of
// calls inside a test is part of what it checks.
void Reset_Switch_State() {
  plot::profile_tools::Reset_Profile_Table();
  plot::views::Reset_Plot_State();
  Reset_Shell_State();
}
// The constant exists for its initializer, which hands the reset to the test support during static
// initialization, before main runs.
const bool kSwitchResetRegistered = tavelox::test_support::register_reset(&Reset_Switch_State);

// 'E' enabled, '-' greyed, '?' never set.
char state_of(int item) {
  const auto& m = views::Menu_States();
  auto it = m.find(item);
  // The order of the two checks matters: the optional is read only once the item is known to
  // exist. An item without a state gives '?', so it cannot pass for a greyed one.
  if (it == m.end() || !it->second.enabled) return '?';
  return *it->second.enabled ? 'E' : '-';
}

struct KindCase {
  const char* kind;
  void (*enter)();
  // Expected bar numbers; 0 in fourth stands for a kind that shows no fourth bar.
  int first, fourth;
  // Items with their expected state in this kind.
  std::map<int, char> items;
};

// GoogleTest finds this by argument-dependent lookup and prints the kind's name in place of the
// raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.kind; }

// Expectations assume entry from the single kind. The calculation row, for example, expects 30102
// and 30104 because that switch leaves the single bars standing, and 40091 is still 'E' from
// single.
const std::vector<KindCase>& kind_cases() {
  static const std::vector<KindCase> cases = {
      {"none", [] { Set_Graph_None(); }, 30101, 0,
       {{40014, 'E'}, {40009, '-'}, {40021, '-'}, {40006, 'E'}, {40042, '-'}, {40088, '-'}, {40024, '-'},
        {40027, '-'}, {40154, '-'}}},
      {"single", [] { Set_Graph_Single(); }, 30102, 30104,
       {{40014, 'E'}, {40044, 'E'}, {40021, 'E'}, {40141, '-'}, {40149, 'E'}, {40026, '-'}, {40028, '-'},
        {40023, 'E'}, {40158, '-'}, {40006, 'E'}, {40100, '-'}, {40024, 'E'}, {40091, 'E'}, {40120, 'E'},
        {40154, 'E'}, {40113, '-'}}},
      {"multi", [] { Set_Graph_Multi(); }, 30103, 30104,
       {{40016, 'E'}, {40141, 'E'}, {40026, 'E'}, {40027, '-'}, {40028, 'E'}, {40031, 'E'}, {40125, 'E'},
        {40022, 'E'}, {40158, 'E'}, {40100, 'E'}, {40024, '-'}, {40091, '-'}, {40120, 'E'}, {40095, '-'},
        {40099, '-'}, {40150, '-'}}},
      {"graph2dcontour", [] { Set_Graph_2DContour(); }, 30103, 0,
       {{40014, '-'}, {40122, 'E'}, {40021, '-'}, {40027, 'E'}, {40028, 'E'}, {40031, '-'}, {40125, 'E'},
        {40022, 'E'}, {40006, '-'}, {40120, '-'}, {40095, '-'}, {40150, '-'}}},
      {"graph3d", [] { Set_Graph_3D(); }, 30103, 0,
       {{40157, '-'}, {40009, 'E'}, {40027, 'E'}, {40028, '-'}, {40031, 'E'}, {40125, 'E'}, {40022, 'E'},
        {40225, '-'}, {40224, '-'}}},
      {"graph3dsurf", [] { Set_Graph_3DSurface(); }, 30103, 0,
       {{40027, 'E'}, {40028, 'E'}, {40031, 'E'}, {40125, '-'}, {40022, 'E'}, {40023, '-'}, {40224, '-'}}},
      {"calculation", [] { Set_Graph_Calculation(0); }, 30102, 30104,
       {{40014, '-'}, {40044, 'E'}, {40021, 'E'}, {40023, 'E'}, {40149, '-'}, {40027, '-'}, {40006, '-'},
        {40154, '-'}, {40091, 'E'}, {40120, 'E'}, {40095, 'E'}, {40096, 'E'}, {40138, 'E'}, {40099, '-'}}},
  };
  return cases;
}

class GraphKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(GraphKinds, MenusToolBarsAndStatus) {
  const KindCase& c = GetParam();
  // Every kind is entered from the one-profile graph.
  Set_Graph_Single();
  // For the "single" row this is a second switch to the same kind, which leaves the bars alone, so
  // 30102 and 30104 come from the call above.
  c.enter();
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), c.kind);
  EXPECT_EQ(Shell().Toolbar_First, c.first);
  EXPECT_EQ(Shell().Toolbar_Fourth, c.fourth);
  EXPECT_EQ(Shell().Status_Parts[5], c.kind);
  EXPECT_EQ(Shell().MoveMode, 0);
  // Only "none" expects presses and moves off; releases are expected off for all seven kinds.
  const bool data = std::string(c.kind) != "none";
  EXPECT_EQ(Shell().Mouse_Press, data);
  EXPECT_EQ(Shell().Mouse_Move, data);
  EXPECT_FALSE(Shell().Mouse_Release);
  for (const auto& [item, want] : c.items) {
    SCOPED_TRACE(item);
    EXPECT_EQ(state_of(item), want);
  }
}

// The kind becomes the end of the test name, so it must be unique and hold only letters, digits or
// underscores, as in Seven/GraphKinds.MenusToolBarsAndStatus/graph3d.
INSTANTIATE_TEST_SUITE_P(Seven, GraphKinds, ::testing::ValuesIn(kind_cases()),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.kind); });

TEST(GraphSwitches, NoneFromMultiGreysXspaceItems) {
  Set_Graph_Multi();
  // Gives the x space a real value first, so that the "----" expected below must come from the
  // switch to none.
  views::Set_Xspace("2theta");
  Set_Graph_None();
  EXPECT_EQ(state_of(40006), 'E');
  for (int item : {40042, 40043, 40017, 40089, 40081, 40087, 40088}) EXPECT_EQ(state_of(item), '-') << item;
  EXPECT_EQ(Shell().Toolbar_First, kToolbarNone);
  EXPECT_EQ(Shell().Toolbar_Fourth, 0);
  EXPECT_EQ(views::Xspace_Vars().Xspace.trimmed(), "----");
  EXPECT_TRUE(views::Xspace_Vars().Xaxis_Title.blank());
}

TEST(GraphSwitches, SingleAgainKeepsToolBarsButResetsFit) {
  Set_Graph_Single();
  Shell().Toolbar_First = 1;  // marks what the switch must leave alone
  views::Plot().Fit_Peaks[0].in_use = true;
  // The call with true has to come first: the plain call below clears the fit peak, after which
  // there would be nothing left to keep.
  Set_Graph_Single(true);
  EXPECT_EQ(Shell().Toolbar_First, 1);
  EXPECT_TRUE(views::Plot().Fit_Peaks[0].in_use);
  Set_Graph_Single();
  EXPECT_EQ(Shell().Toolbar_First, 1);
  EXPECT_FALSE(views::Plot().Fit_Peaks[0].in_use);
}

TEST(GraphSwitches, CalculationSubModes) {
  struct Case {
    const char* label;
    bool from_multi, prf_loaded;
    int mode, item;
    char want;
  };
  // Cases that share a mode differ in one input: mode 2 enables 40180 only with a profile file
  // flagged as loaded, and mode 3 enables 40159 from single but greys it from multi.
  for (const Case c : {Case{"PeaksNoPrf", false, false, 2, 40180, '-'}, Case{"PeaksPrf", false, true, 2, 40180, 'E'},
                       Case{"BackgroundSingle", false, false, 3, 40159, 'E'},
                       Case{"BackgroundMulti", true, false, 3, 40159, '-'}, Case{"Fitting", false, false, 1, 40150, 'E'},
                       Case{"FiveLikeFour", false, false, 5, 40095, '-'}}) {
    SCOPED_TRACE(c.label);
    // All cases run in one test body, so without this a flag or kind from one case would carry
    // over into the next.
    Reset_Switch_State();
    if (c.from_multi) Set_Graph_Multi(); else Set_Graph_Single();
    // Must precede the calculation switch, whose result for 40180 depends on this flag.
    Shell().Prf_Loaded = c.prf_loaded;
    Set_Graph_Calculation(c.mode);
    EXPECT_EQ(views::Plot().Calc_Mode, c.mode);
    EXPECT_EQ(state_of(c.item), c.want);
  }
}

TEST(RecentFiles, EmptyAndFilledItems) {
  Shell().Recent_Files[0] = "a.prf";
  // A dash followed by blanks counts as an unused entry: its text becomes "2. <Empty>" and its
  // item 40067 is greyed.
  Shell().Recent_Files[1] = "-   ";
  Shell().Recent_Files[2] = "";
  Show_Recent_Files_Menu();
  // The length is the three characters of "1. " plus a name field of 200, so a short name such as
  // a.prf is padded.
  EXPECT_EQ(Shell().Recent_Items[0].size(), 203u);
  EXPECT_EQ(Shell().Recent_Items[0].substr(0, 8), "1. a.prf");
  EXPECT_EQ(Shell().Recent_Items[1], "2. <Empty>");
  EXPECT_EQ(Shell().Recent_Items[2].substr(0, 3), "3. ");
  EXPECT_EQ(Shell().Recent_Items[2].size(), 203u);
  EXPECT_EQ(state_of(40038), 'E');
  EXPECT_EQ(state_of(40067), '-');
  EXPECT_EQ(state_of(40068), 'E');
  // Entry 4 is not assigned in this test, so the expectation rests on its starting value.
  EXPECT_EQ(Shell().Recent_Items[4], "5. <Empty>");
}

TEST(ResetLoaded, ClearsProfilesAndFlags) {
  namespace pt = plot::profile_tools;
  const int s = pt::Append_Profile_Slot();
  pt::Profile_Table().Mono(s).Npts = 3;
  pt::Profile_Table().Mono(s).X = {1, 2, 3};
  // The flags here are set opposite to what the reset should leave, so each later check proves a
  // change. Show_Bgr is the exception: it is true before and must still be true afterwards.
  views::Plot().Profile_Shown[1] = false;
  views::Plot().Calc_Shown[1] = true;
  views::Plot().Show_Bgr = true;
  Shell().Insert_Peak_Mode = true;
  Reset_Loaded_Profiles();
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  // Record 1 is read although the count is already 0, which shows that the reset empties the
  // stored points as well as the count.
  EXPECT_TRUE(pt::Profile_Table().Mono(1).X.empty());
  EXPECT_TRUE(views::Plot().Profile_Shown[1]);
  EXPECT_FALSE(views::Plot().Calc_Shown[1]);
  EXPECT_TRUE(views::Plot().Show_Calc && views::Plot().Show_Diff && views::Plot().Show_Ticks);
  EXPECT_TRUE(views::Plot().Show_Bgr);
  EXPECT_FALSE(Shell().Insert_Peak_Mode);
  // The cleared status part is a single blank, not an empty string.
  EXPECT_EQ(Shell().Status_Parts[3], " ");
}

}  // namespace
}  // namespace plot::shell
