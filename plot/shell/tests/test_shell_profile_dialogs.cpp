// The dialogs of the Profiles menu on the headless kit: the player stepping
// on timer messages and restoring the shown flags, the choosing dialog
// handing the selection to the mouse, and deleting through dialog 138.
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_profile_dialogs.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// Drives the Profiles menu dialogs without a screen, in two ways. The earlier tests queue edits,
// button presses and box answers in the headless backend, then call the dialog's entry point or
// send a menu message through ihand_winroot, which plays the queue out. The typed-value tests open
// a dialog with its Begin function, hand it one message at a time until the handler returns false,
// and then call End_Profile_Dialog. Results are read back from the profile table, the plot and
// shell state, the Dialog_Run record and the transcript. All of that but the record is state
// shared between tests, so the fixture resets it before and after each one.
class ProfileDialogs : public ::testing::Test {
 protected:
  // Three profiles share x 1, 2, 3 and differ in their first y, 10, 20 and 30, and in their file
  // names, so a test can tell which profile landed in which slot. The reset comes first because
  // the slots are appended and the tests count on numbers 1 to 3.
  void SetUp() override {
    reset();
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(800, 500);
    for (int i = 1; i <= 3; ++i) {
      const int s = pt::Append_Profile_Slot();
      auto& m = pt::Profile_Table().Mono(s);
      pt::Profile_Table().Prf(s).Filename = "p" + std::to_string(i) + ".dat";
      pt::Profile_Table().Prf(s).Kind = "XYDATA";
      m.Npts = 3;
      m.X = {1.0f, 2.0f, 3.0f};
      m.Y = {10.0f * static_cast<float>(i), 20.0f, 30.0f};
      m.X_Min = 1.0f;
      m.X_Max = 3.0f;
      m.Y_Min = 10.0f;
      m.Y_Max = 30.0f;
    }
    // Runs once the profiles are in the table. The tests start from all three being shown, so a
    // test that wants one hidden clears its flag after this.
    views::Plot_ReMake();
  }
  void TearDown() override { reset(); }
  // Run from both SetUp and TearDown, so a test that stops early on an ASSERT leaves nothing
  // behind for the next. Resetting the kit as well drops queued input that a test did not use up.
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Files_State();
    Reset_Program_State();
    kit_.reset();
  }
  // Profile numbers start at 1, so element 0 of the result is profile 1 and flag 0 is left out.
  std::vector<bool> shown() const {
    const auto& s = views::Plot().Profile_Shown;
    return {s[1], s[2], s[3]};
  }
  // Stands in for one tick of the player's clock. The tests hand it over themselves, so no real
  // time has to pass between steps.
  static ui::Message timer() { return {ui::kMessageTimer, ui::kMainWindow, kPlayerTimer}; }
  static ui::Message player_button(int b) { return ui::Message::push_button(kDialogPlayer, b); }
  // Must be declared before scope_, which is built from it: members are destroyed in reverse
  // order, so the scope ends while the backend still exists.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// Walks the player through 1, 2, 3 and back to 1. The flags change on the way, so the state from
// before opening, with profile 2 hidden, has to return on closing.
TEST_F(ProfileDialogs, PlayerStepsOnTimerStopsAtTheEndAndRestoresTheFlags) {
  views::Plot().Profile_Shown[2] = false;  // profile 2 hidden before
  const auto style_before = views::Graph_Prefs().Profile_Style[4].line_colour;
  // Entry 0 is given a recognisable colour. While the player is open, entry 4 is expected to carry
  // it too, and Player_Close has to put the saved colour back.
  views::Graph_Prefs().Profile_Style[0].line_colour = 77;
  ASSERT_TRUE(ui::show_modeless_dialog(kDialogPlayer));
  Player_Open();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[4].line_colour, 77);
  ui::Dialog* d = ui::modeless_dialog(kDialogPlayer);
  ASSERT_NE(d, nullptr);
  d->put_check_box(1353, false);  // auto repeat off
  // Setting the box alone does not tell the player anything; the field-changed message makes it
  // take the new value over into its own state.
  ASSERT_TRUE(Player_Message({ui::kMessageFieldChanged, kDialogPlayer, 1353, 0, 0, 0, 0, 1353, 1353}));
  EXPECT_FALSE(Player().auto_repeat);
  ASSERT_TRUE(Player_Message(player_button(1348)));
  EXPECT_TRUE(Player().playing);
  EXPECT_TRUE(ui::timer_running(kPlayerTimer));
  // First tick: position 1 goes to 2, and without the keep box the profile left behind is hidden
  // again.
  Player_Message(timer());
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(d->get_string(1315).value_or(""), "p2.dat");
  Player_Message(timer());
  EXPECT_EQ(Player().position, 3);
  Player_Message(timer());  // at the end without repeat: stops
  EXPECT_EQ(Player().position, 3);
  EXPECT_FALSE(Player().playing);
  EXPECT_FALSE(ui::timer_running(kPlayerTimer));
  // Reverse steps back; keep fills up.
  d->put_check_box(1355, true);
  // No message follows for this box, unlike 1355 above, yet the next steps must respect it. With
  // it ticked, going from 3 to 2 to 1 leaves all three profiles shown.
  d->put_check_box(1734, true);
  Player_Message({ui::kMessageFieldChanged, kDialogPlayer, 1355, 0, 0, 0, 0, 1355, 1355});
  Player_Message(player_button(1354));
  Player_Message(player_button(1354));
  EXPECT_EQ(Player().position, 1);
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
  // Speed 3: 3333 ms.
  d->put_integer(1347, 3);
  Player_Message({ui::kMessageFieldChanged, kDialogPlayer, 1347, 0, 0, 0, 0, 1347, 1347});
  EXPECT_EQ(Player().interval, 3333);
  // False tells the caller that the dialog is finished. The message does not restore the flags by
  // itself; the check of the old state comes after Player_Close.
  EXPECT_FALSE(Player_Message(player_button(1351)));
  Player_Close();
  // Profile 2 is hidden again although the player had just shown it: the flags come from the state
  // saved at opening, not from the last step.
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[4].line_colour, style_before);
}

// The repeat box is left as the player opens it, which is on. Three ticks from position 1 give 2,
// 3 and then 1 again, with playing still true.
TEST_F(ProfileDialogs, PlayerWrapsAroundWithAutoRepeat) {
  ASSERT_TRUE(ui::show_modeless_dialog(kDialogPlayer));
  Player_Open();
  Player_Message(player_button(1348));
  for (int k = 0; k < 3; ++k) Player_Message(timer());
  EXPECT_EQ(Player().position, 1);
  EXPECT_TRUE(Player().playing);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  Player_Message(player_button(1350));
  EXPECT_FALSE(Player().playing);
  Player_Close();
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
}

// The edits name grid, row, column and value. They are queued before the menu message because the
// dialog runs inside that call and takes its input from the queue.
TEST_F(ProfileDialogs, OffsetDialogHandsTheCheckedProfilesToTheMouse) {
  kit_.push_edit({1340, 1, 3, true});
  kit_.push_edit({1340, 3, 3, true});
  kit_.push_event(ui::Message::push_button(kDialogOffset, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40149));
  EXPECT_EQ(Shell().MoveMode, 3);
  // One entry for each profile, with entry 0 standing for profile 1, so rows 1 and 3 ticked give
  // 1, 0, 1.
  EXPECT_EQ(Mouse().Selected_Profiles, (std::vector<int>{1, 0, 1}));
  // In this mode OK only records the choice and switches MoveMode; the x values stay as they were
  // until the mouse is used.
  EXPECT_EQ(pt::Profile_Table().Mono(1).X[0], 1.0f);  // nothing changed yet
}

TEST_F(ProfileDialogs, ScaleDialogWithNothingCheckedSaysSo) {
  kit_.push_event(ui::Message::push_button(kDialogScaleX, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40124));
  // With an empty selection the mouse mode must stay off, or the next mouse action would work on
  // no profile.
  EXPECT_EQ(Shell().MoveMode, 0);
  EXPECT_NE(kit_.transcript_text().find("No files have been selected for scaling X. Operation cancelled"),
            std::string::npos);
}

// Deleting p1 moves p2 to slot 1 and p3 to slot 2. The shown flags are kept by slot number, so
// they must shift along with the profiles; p3, hidden in slot 3, has to be hidden in slot 2
// afterwards.
TEST_F(ProfileDialogs, DeleteDialogAsksThenDeletesTheCheckedProfiles) {
  views::Plot().Profile_Shown[3] = false;
  kit_.push_edit({1220, 1, 3, true});
  kit_.push_event(ui::Message::push_button(kDialogDelete, ui::kButtonOk));
  // Answers the confirmation box that OK brings up; the deletion depends on this yes.
  kit_.push_box_answer(ui::kAnswerYes);
  ihand_winroot(ui::Message::menu(40037));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "p2.dat");
  EXPECT_FALSE(views::Plot().Profile_Shown[2]);  // p3's flag came with it
  // The transcript writes a carriage return as a backslash and an r, hence the doubled backslashes
  // in the expected text.
  EXPECT_NE(kit_.transcript_text().find("The following profiles will be delete:\\r\\rp1.dat\\r\\rAre you sure?"),
            std::string::npos)
      << kit_.transcript_text();
}

// The keys typed for p1, p2 and p3 are 5, 9 and 7, so descending order is p2, p3, p1. This differs
// from both the loading order and its reverse, so neither can pass for a sort by key.
TEST_F(ProfileDialogs, SortDialogByEditedCustomKeysDescending) {
  views::Plot().Profile_Shown[1] = false;
  kit_.push_edit({1290, 1, 4, std::string("5")});
  kit_.push_edit({1290, 2, 4, std::string("9")});
  kit_.push_edit({1290, 3, 4, std::string("7")});
  kit_.push_edit({1022, 0, 0, 2});
  kit_.push_edit({1229, 0, 0, 2});
  kit_.push_event(ui::Message::push_button(kDialogSort, 1320));
  kit_.push_event(ui::Message::push_button(kDialogSort, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40025));
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "p2.dat");
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "p3.dat");
  EXPECT_EQ(pt::Profile_Table().Prf(3).Filename.trimmed(), "p1.dat");
  // Flags travel with their profiles: p1 was hidden in slot 1 and ends in slot 3, while slot 1 now
  // holds p2, which was shown.
  EXPECT_FALSE(views::Plot().Profile_Shown[3]);  // p1's hidden flag came along
  EXPECT_TRUE(views::Plot().Profile_Shown[1]);
}

TEST_F(ProfileDialogs, ShowDialogAppliesTheTicksAndKeepsThePrfSwitchesWithoutAPrf) {
  views::Plot().Show_Calc = false;
  kit_.push_edit({1033, 1, 3, false});
  kit_.push_edit({1033, 3, 3, false});
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonOk));
  // OK applies the ticks but leaves this dialog open, so a second event is needed to close it.
  // Cancelling after OK does not take the applied ticks back.
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonCancel));
  ihand_winroot(ui::Message::menu(40023));
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(views::Plot().Show_Calc);
  // Reopened, the grid shows the same ticks.
  kit_.clear_transcript();
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonCancel));
  ihand_winroot(ui::Message::menu(40023));
  // The transcript was cleared before reopening, so this line can only come from the second run,
  // where the grid is filled from the flags and not from the user's edits.
  EXPECT_NE(kit_.transcript_text().find("grid 1033 row 2 column 3: check box on"), std::string::npos)
      << kit_.transcript_text();
  EXPECT_NE(kit_.transcript_text().find("grid 1033 row 1 column 3: check box off"), std::string::npos);
}

TEST_F(ProfileDialogs, NormaliseDialogTakesTheAverageMonitor) {
  auto& t = pt::Profile_Table();
  // Leaves profile 3 out of the average and of the uniformity of the series; its data stay in the
  // table.
  t.nperfiles = 2;
  t.Mono(1).Monitor = 1000.0f;
  t.Mono(2).Monitor = 3000.0f;
  t.Mono(2).Y = {30.0f, 60.0f, 90.0f};
  kit_.push_event(ui::Message::push_button(kDialogNormalise, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40026));  // not a uniform series: refused
  EXPECT_NE(kit_.transcript_text().find("Normalization impossible: non-uniform profiles"), std::string::npos);
  EXPECT_FLOAT_EQ(t.Mono(1).Y[0], 10.0f);
  Files().Uniform_Profiles = true;
  // The average monitor is (1000 + 3000) / 2 = 2000, so 10 becomes 10 * 2000 / 1000 = 20 and 90
  // becomes 90 * 2000 / 3000 = 60. The second pass must change nothing: it holds only if the first
  // one also stored 2000 as the monitor, for with 1000 kept the 20 would grow to 40.
  for (int pass = 0; pass < 2; ++pass) {
    kit_.push_event(ui::Message::push_button(kDialogNormalise, ui::kButtonOk));
    ihand_winroot(ui::Message::menu(40026));
    EXPECT_FLOAT_EQ(t.Mono(1).Y[0], 20.0f);
    EXPECT_FLOAT_EQ(t.Mono(2).Y[2], 60.0f);
  }
}

TEST_F(ProfileDialogs, SpectralDialogOpensOnTheAnodeOfKAlphaOne) {
  // A reference into the table, so the checks below see what the dialog wrote without fetching it
  // again.
  auto& w = pt::Profile_Table().Mono(1).Conversion;
  w = {1.5406f, 0.0f, 0.0f, 0.0f, 0.0f};
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonOk));
  Spectral_Lines_Dialog();
  // The float comparison allows only a few units in the last place, far less than the gap between
  // 1.5406 and 1.54059. It therefore proves that the tabulated value replaced the one given, and
  // that the two empty entries were filled from the same anode.
  EXPECT_FLOAT_EQ(w[0], 1.54059f);
  EXPECT_FLOAT_EQ(w[1], 1.54439f);
  EXPECT_FLOAT_EQ(w[2], 1.39220f);
  // No anode near 1.2: user defined, empty rows refused, then cancelled.
  w = {1.2f, 1.3f, 1.1f, 0.0f, 0.0f};
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonOk));
  // Dismisses the message about undefined values. The dialog stays open after the refusal, which
  // is why a Cancel must follow.
  kit_.push_box_answer(ui::kAnswerYes);
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonCancel));
  Spectral_Lines_Dialog();
  EXPECT_NE(kit_.transcript_text().find("Some values were undefined"), std::string::npos);
  EXPECT_FLOAT_EQ(w[0], 1.2f);
}

// ---------------------------------------------------------------------------
// Typed values of the offset, scaling, shift, normalisation and focus
// dialogs, driven one message at a time: the user's change of a field goes
// into the shown dialog and its field-changed message to the dialog.
// ---------------------------------------------------------------------------
// Profile 1 holds x 10, 20, 30 (the scaling example), the others 1, 2, 3.
class TypedValues : public ProfileDialogs {
 protected:
  void SetUp() override {
    // Must run first: it wipes the table and creates the slots that the lines below change.
    ProfileDialogs::SetUp();
    auto& m = pt::Profile_Table().Mono(1);
    m.X = {10.0f, 20.0f, 30.0f};
    m.X_Min = 10.0f;
    m.X_Max = 30.0f;
    // An excluded range from 12 to 14 inside the data. Offset and scaling in x have to carry it
    // along with the points, or it would cover other points than before.
    pt::Profile_Table().Prf(1).Nexcl = 1;
    pt::Profile_Table().Prf(1).Excl_Min[0] = 12.0f;
    pt::Profile_Table().Prf(1).Excl_Max[0] = 14.0f;
  }
  // Returns a copy, so a vector taken before a dialog runs still holds the old values afterwards.
  static std::vector<float> xs(int i) { return pt::Profile_Table().Mono(i).X; }
  static std::vector<float> ys(int i) { return pt::Profile_Table().Mono(i).Y; }
  // The user's typing into a field; false when the field refuses it.
  template <class Handler>
  static bool type(int dialog, int field, const ui::FieldValue& v, Handler handler) {
    // Yields no message when the field does not accept the change, as with a greyed one. In that
    // case the handler is not called, just as it would hear nothing from a real user.
    const std::optional<ui::Message> m = ui::modeless_user_change(dialog, field, v);
    if (!m) return false;
    // A field change must not end the dialog, so the handler has to return true here even for text
    // that OK will later refuse.
    EXPECT_TRUE(handler(*m));
    return true;
  }
};

struct Selection_Case {
  const char* name;
  int which;  // 0 offset, 1 scaling X, 2 scaling Y
  // False leaves the manual box ticked; the test then does not enter the typed values at all, and
  // the profiles must stay unchanged.
  bool clear_manual;
  // In field order: dx and dy for the offset, and for scaling the reference r, the present value p
  // and the new value n.
  std::vector<std::string> typed;
  // 0 when the dialog was accepted, -1 when the values were refused.
  int status;
  const char* message;  // a part of the message ("" none)
  std::vector<float> x1, y1, x3, y3;  // profiles 1 and 3 afterwards (profile 2 never chosen)
  // Values stored beside the points of profile 1 that must follow the same map: the excluded
  // range's lower end, the smallest x and the largest y.
  float excl_min1, x_min1, y_max1;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const Selection_Case& c, std::ostream* os) { *os << c.name; }

// The points as SetUp leaves them, used where a case must change nothing. They must stay above the
// table, which copies them: objects in one source file are initialised from top to bottom.
// ScaleXExample, traced: r 10, p 20, n 22 give t = 12 / 10 = 1.2 and o = 10 * -2 / 10 = -2, so 20
// goes to 22, 30 to 34, and the excluded 12 to 12.4. With p equal to r the division has no result;
// with n equal to r, t is 0 and all points would fall on r.
const std::vector<float> kX1{10, 20, 30}, kY1{10, 20, 30}, kX3{1, 2, 3}, kY3{30, 20, 30};

// Expected profiles worked by hand from the maps: offset x + dx, y + dy;
// scaling x' = t x + o with t = (n - r)/(p - r), o = r (p - n)/(p - r).
const Selection_Case kSelectionCases[] = {
    {"OffsetTyped", 0, true, {"0.5", "-2"}, 0, "", {10.5f, 20.5f, 30.5f}, {8, 18, 28}, {1.5f, 2.5f, 3.5f}, {28, 18, 28}, 12.5f, 10.5f, 28.0f},
    {"OffsetBlanksAround", 0, true, {" 2 ", "0"}, 0, "", {12, 22, 32}, kY1, {3, 4, 5}, kY3, 14.0f, 12.0f, 30.0f},
    {"OffsetText", 0, true, {"abc", "1"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"OffsetTrailingText", 0, true, {"1", "2x"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"OffsetEmpty", 0, true, {"", "1"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"OffsetNotANumber", 0, true, {"nan", "1"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"OffsetInfinite", 0, true, {"1", "inf"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"OffsetManualIgnoresValues", 0, false, {"5", "5"}, 0, "", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleXExample", 1, true, {"10", "20", "22"}, 0, "", {10, 22, 34}, kY1, {-0.8f, 0.4f, 1.6f}, kY3, 12.4f, 10.0f, 30.0f},
    {"ScaleXPresentIsReference", 1, true, {"10", "10", "22"}, -1, "The present X value equals the reference", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleXNewIsReference", 1, true, {"10", "20", "10"}, -1, "the factor would be 0", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleXText", 1, true, {"10", "twenty", "22"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleXOverflow", 1, true, {"10", "20", "1e39"}, -1, "Some values were undefined", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleYTyped", 2, true, {"10", "20", "30"}, 0, "", kX1, {10, 30, 50}, kX3, {50, 30, 50}, 12.0f, 10.0f, 50.0f},
    {"ScaleYPresentIsReference", 2, true, {"3", "3", "9"}, -1, "The present Y value equals the reference", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleYNewIsReference", 2, true, {"3", "6", "3"}, -1, "the factor would be 0", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
    {"ScaleYManualIgnoresValues", 2, false, {"3", "6", "9"}, 0, "", kX1, kY1, kX3, kY3, 12.0f, 10.0f, 30.0f},
};

class TypedSelection : public TypedValues, public ::testing::WithParamInterface<Selection_Case> {};

// One body serves three dialogs, with the case's index choosing the dialog, grid, box and fields.
// Profiles 1 and 3 are ticked and profile 2 is not, so it shows whether the map leaks to an
// unchosen profile.
TEST_P(TypedSelection, ReachesTheProfilesOrIsRefused) {
  const Selection_Case& c = GetParam();
  const int dialogs[3] = {kDialogOffset, kDialogScaleX, kDialogScaleY};
  const int grids[3] = {1340, 1416, 1412}, boxes[3] = {1343, 1417, 1411};
  const std::vector<std::vector<int>> fields = {{1341, 1342}, {1418, 1419, 1420}, {1413, 1414, 1415}};
  const int dialog = dialogs[c.which];
  Dialog_Run r;
  ASSERT_TRUE(Selection_Begin(c.which, r));
  // Captures the run record by reference, so what the handler stores in it can be read after the
  // dialog has ended.
  auto handler = [&](const ui::Message& m) { return Selection_Message(c.which, m, r); };
  ASSERT_TRUE(ui::user_edit({grids[c.which], 1, 3, true}));
  ASSERT_TRUE(ui::user_edit({grids[c.which], 3, 3, true}));
  const auto& f = fields[static_cast<std::size_t>(c.which)];
  // The value fields are greyed while the mouse is to finish the job.
  EXPECT_FALSE(ui::modeless_dialog(dialog)->enabled(f[0]).value_or(true));
  EXPECT_FALSE(type(dialog, f[0], std::string("1"), handler));
  // The box has to be cleared before the values are typed, because the fields refuse input while
  // it is ticked.
  if (c.clear_manual) {
    ASSERT_TRUE(type(dialog, boxes[c.which], false, handler));
    for (std::size_t k = 0; k < f.size(); ++k) ASSERT_TRUE(type(dialog, f[k], c.typed[k], handler));
  }
  // False ends the dialog whether the values were accepted or refused; the two are told apart by
  // the status in the record.
  EXPECT_FALSE(handler(ui::Message::push_button(dialog, ui::kButtonOk)));
  End_Profile_Dialog(dialog);
  EXPECT_EQ(ui::modeless_dialog(dialog), nullptr);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.manual, !c.clear_manual);
  // The selection is filled in for refused values too, so it alone does not say that anything was
  // applied.
  EXPECT_EQ(r.selected, (std::vector<int>{1, 0, 1}));
  if (*c.message == '\0') {
    EXPECT_EQ(r.message, "");
  } else {
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(xs(1)[k], c.x1[k], 1e-5f);
    EXPECT_NEAR(ys(1)[k], c.y1[k], 1e-5f);
    EXPECT_NEAR(xs(3)[k], c.x3[k], 1e-5f);
    EXPECT_NEAR(ys(3)[k], c.y3[k], 1e-5f);
  }
  EXPECT_EQ(xs(2), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ys(2), (std::vector<float>{20, 20, 30}));
  EXPECT_NEAR(pt::Profile_Table().Prf(1).Excl_Min[0], c.excl_min1, 1e-5f);
  EXPECT_NEAR(pt::Profile_Table().Mono(1).X_Min, c.x_min1, 1e-5f);
  EXPECT_NEAR(pt::Profile_Table().Mono(1).Y_Max, c.y_max1, 1e-5f);
}

// The case name becomes part of the test name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ProfileDialogsTyped, TypedSelection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct Shift_Case {
  const char* name;
  // The steps already applied by an earlier run. The dialog moves the profiles by the difference
  // to them, not by the full typed steps.
  float last_x, last_y;
  std::string sx, sy;
  int status;
  const char* message;
  float dx2, dy2, dx3, dy3;  // the moves of profiles 2 and 3 (profile 1 never moves)
  float last_x_after, last_y_after;
};
void PrintTo(const Shift_Case& c, std::ostream* os) { *os << c.name; }

// Profile i moves by (i - 1) * (new step - last step). From 5 to 3 in x that is -2 for profile 2
// and -4 for profile 3. Typing the same steps again gives 0, and typing 0 takes the earlier
// stagger back. A refused entry must also keep the remembered steps, or the next difference would
// be taken from steps that were not applied.
const Shift_Case kShiftCases[] = {
    {"FromZero", 0, 0, "5", "2", 0, "", 5, 2, 10, 4, 5, 2},
    {"FiveToThreeMovesTheThirdBackByFour", 5, 0, "3", "0", 0, "", -2, 0, -4, 0, 3, 0},
    {"SameStepsAgainMoveNothing", 5, 2, "5", "2", 0, "", 0, 0, 0, 0, 5, 2},
    {"ZeroUndoes", 5, 2, "0", "0", 0, "", -5, -2, -10, -4, 0, 0},
    {"TextRefused", 1, 1, "abc", "0", -1, "Some values were undefined", 0, 0, 0, 0, 1, 1},
    {"OverflowRefused", 1, 1, "2", "-1e39", -1, "Some values were undefined", 0, 0, 0, 0, 1, 1},
};

class TypedShift : public TypedValues, public ::testing::WithParamInterface<Shift_Case> {};

TEST_P(TypedShift, StaggersByTheChangeOfTheSteps) {
  const Shift_Case& c = GetParam();
  // Set before Shift_Begin, and after SetUp, whose reset would clear them.
  Shell().Last_Shift_X = c.last_x;
  Shell().Last_Shift_Y = c.last_y;
  const std::vector<float> x2 = xs(2), y2 = ys(2), x3 = xs(3), y3 = ys(3), x1 = xs(1), y1 = ys(1);
  Dialog_Run r;
  ASSERT_TRUE(Shift_Begin(r));
  auto handler = [&](const ui::Message& m) { return Shift_Message(m, r); };
  ASSERT_TRUE(type(kDialogShift, 1334, c.sx, handler));
  ASSERT_TRUE(type(kDialogShift, 1335, c.sy, handler));
  EXPECT_FALSE(handler(ui::Message::push_button(kDialogShift, ui::kButtonOk)));
  End_Profile_Dialog(kDialogShift);
  EXPECT_EQ(r.status, c.status);
  if (*c.message != '\0') {
    EXPECT_EQ(r.message, c.message);
  }
  // Compared exactly, unlike the others: the first profile is the fixed one and must not even pick
  // up a rounding error.
  EXPECT_EQ(xs(1), x1);
  EXPECT_EQ(ys(1), y1);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(xs(2)[k], x2[k] + c.dx2, 1e-5f);
    EXPECT_NEAR(ys(2)[k], y2[k] + c.dy2, 1e-5f);
    EXPECT_NEAR(xs(3)[k], x3[k] + c.dx3, 1e-5f);
    EXPECT_NEAR(ys(3)[k], y3[k] + c.dy3, 1e-5f);
  }
  EXPECT_FLOAT_EQ(Shell().Last_Shift_X, c.last_x_after);
  EXPECT_FLOAT_EQ(Shell().Last_Shift_Y, c.last_y_after);
}

INSTANTIATE_TEST_SUITE_P(ProfileDialogsTyped, TypedShift, ::testing::ValuesIn(kShiftCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The refusal comes at opening, before there is a dialog, so there is nothing to end and the
// reason is found in the record.
TEST_F(TypedValues, ShiftWithAPrfLoadedOpensNoDialog) {
  Shell().Prf_Loaded = true;
  Dialog_Run r;
  EXPECT_FALSE(Shift_Begin(r));
  EXPECT_EQ(r.message, "Profile PRF in memory. Operation not permitted");
  EXPECT_EQ(ui::modeless_dialog(kDialogShift), nullptr);
}

struct Normalise_Case {
  const char* name;
  std::string target;
  // Each y is multiplied by target / monitor. A target of 4000 gives 10 * 4 = 40 and 90 * 4000 /
  // 3000 = 120; a target of 1 gives 0.01 and 0.03. 1 is still taken as typed, while 0.5, negative
  // numbers and text fall back to the average instead of being refused.
  float y1_0, y2_2, monitor_after;  // profile 1's first y, profile 2's last y
};
void PrintTo(const Normalise_Case& c, std::ostream* os) { *os << c.name; }

// Monitors 1000 and 3000 (average 2000); profile 1 y 10, profile 2 y 90.
const Normalise_Case kNormaliseCases[] = {
    {"TheAverage", "2000", 20.0f, 60.0f, 2000.0f},
    {"BelowOneTakesTheAverage", "0.5", 20.0f, 60.0f, 2000.0f},
    {"NegativeTakesTheAverage", "-3", 20.0f, 60.0f, 2000.0f},
    {"TextTakesTheAverage", "abc", 20.0f, 60.0f, 2000.0f},
    {"Typed", "4000", 40.0f, 120.0f, 4000.0f},
    {"One", "1", 0.01f, 0.03f, 1.0f},
};

class TypedNormalise : public TypedValues, public ::testing::WithParamInterface<Normalise_Case> {};

TEST_P(TypedNormalise, ScalesEveryProfileToTheTarget) {
  const Normalise_Case& c = GetParam();
  auto& t = pt::Profile_Table();
  t.nperfiles = 2;
  t.Mono(1).Monitor = 1000.0f;
  t.Mono(2).Monitor = 3000.0f;
  t.Mono(2).Y = {30.0f, 60.0f, 90.0f};
  Files().Uniform_Profiles = true;
  for (int pass = 0; pass < 2; ++pass) {  // twice gives the same
    SCOPED_TRACE(pass);
    // A fresh record for each pass, so the status checked below cannot be left over from the
    // first.
    Dialog_Run r;
    ASSERT_TRUE(Normalise_Begin(r));
    EXPECT_EQ(ui::modeless_dialog(kDialogNormalise)->get_string(1345).value_or(""), "2000.00");  // 2000 both times
    auto handler = [&](const ui::Message& m) { return Normalise_Message(m, r); };
    ASSERT_TRUE(type(kDialogNormalise, 1346, c.target, handler));
    EXPECT_FALSE(handler(ui::Message::push_button(kDialogNormalise, ui::kButtonOk)));
    End_Profile_Dialog(kDialogNormalise);
    EXPECT_EQ(r.status, 0) << r.message;
    // The tolerance is relative because the expected values run from 0.01 to 120; a fixed 1e-4
    // would already be one percent of the smallest.
    EXPECT_NEAR(t.Mono(1).Y[0], c.y1_0, 1e-4f * c.y1_0);
    EXPECT_NEAR(t.Mono(2).Y[2], c.y2_2, 1e-4f * c.y2_2);
    EXPECT_FLOAT_EQ(t.Mono(1).Monitor, c.monitor_after);
    EXPECT_FLOAT_EQ(t.Mono(2).Monitor, c.monitor_after);
    // After a target of 4000 both monitors are 4000, so a second pass would open with that as the
    // average and not with the 2000.00 checked above.
    if (pass == 0 && c.monitor_after != 2000.0f) break;  // a typed target: the next average differs
  }
}

INSTANTIATE_TEST_SUITE_P(ProfileDialogsTyped, TypedNormalise, ::testing::ValuesIn(kNormaliseCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct Normalise_Refusal {
  const char* name;
  float monitor2;
  bool uniform, prf;
  const char* message;
};
void PrintTo(const Normalise_Refusal& c, std::ostream* os) { *os << c.name; }

class NormaliseRefusals : public TypedValues, public ::testing::WithParamInterface<Normalise_Refusal> {};

// These conditions are tested by Normalise_Begin itself, so the refusal comes before a target can
// be typed, with the reason in the record and the data untouched.
TEST_P(NormaliseRefusals, OpenNoDialogAndChangeNothing) {
  const Normalise_Refusal& c = GetParam();
  auto& t = pt::Profile_Table();
  t.nperfiles = 2;
  t.Mono(1).Monitor = 1000.0f;
  t.Mono(2).Monitor = c.monitor2;
  Files().Uniform_Profiles = c.uniform;
  Shell().Prf_Loaded = c.prf;
  Dialog_Run r;
  EXPECT_FALSE(Normalise_Begin(r));
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.message, c.message);
  EXPECT_EQ(ui::modeless_dialog(kDialogNormalise), nullptr);
  EXPECT_EQ(ys(1), (std::vector<float>{10, 20, 30}));
  EXPECT_FLOAT_EQ(t.Mono(1).Monitor, 1000.0f);
}

// Each row breaks one condition and keeps the others, so the message shows which check fired. The
// not-a-number row matters because such a value compares false with everything: a plain test for
// less than 1 would let it through.
const Normalise_Refusal kNormaliseRefusals[] = {
    {"MonitorZero", 0.0f, true, false, "Normalization impossible: some profile has no valid monitor"},
    {"MonitorBelowOne", 0.5f, true, false, "Normalization impossible: some profile has no valid monitor"},
    {"MonitorNotANumber", std::numeric_limits<float>::quiet_NaN(), true, false,
     "Normalization impossible: some profile has no valid monitor"},
    {"NonUniform", 3000.0f, false, false, "Normalization impossible: non-uniform profiles"},
    {"PrfLoaded", 3000.0f, true, true, "Profile PRF in memory. Operation not permitted"},
};
INSTANTIATE_TEST_SUITE_P(ProfileDialogsTyped, NormaliseRefusals, ::testing::ValuesIn(kNormaliseRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

struct Focus_Case {
  const char* name;
  // The same order as the limits below and the field list in the test, which starts with the x
  // fields although their numbers are the higher ones.
  std::array<std::string, 4> typed;  // Xmin, Xmax, Ymin, Ymax
  bool accepted;
  const char* message;
  std::array<float, 4> limits;  // when accepted
};
void PrintTo(const Focus_Case& c, std::ostream* os) { *os << c.name; }

// Limits in the wrong order are swapped within each axis, so 20 and 10 become 10 and 20. Equal
// limits are refused, since a view of zero width or height cannot be drawn, and one bad axis
// rejects the whole entry, the good axis included.
const Focus_Case kFocusCases[] = {
    {"InOrder", {"10", "20", "0", "100"}, true, "", {10, 20, 0, 100}},
    {"WrongOrderSwapped", {"20", "10", "100", "0"}, true, "", {10, 20, 0, 100}},
    {"Exponents", {"1e3", "2.5E3", "-5", "5"}, true, "", {1000, 2500, -5, 5}},
    {"EqualXRefused", {"5", "5", "0", "1"}, false, "The focus limits are equal: the view is left as it was", {}},
    {"EqualYRefused", {"0", "1", "7", "7"}, false, "The focus limits are equal: the view is left as it was", {}},
    {"TextRefused", {"x", "20", "0", "1"}, false, "Some values were undefined", {}},
    {"EmptyRefused", {"1", "20", "", "1"}, false, "Some values were undefined", {}},
    {"NotANumberRefused", {"1", "2", "3", "nan"}, false, "Some values were undefined", {}},
    {"InfiniteRefused", {"-inf", "2", "3", "4"}, false, "Some values were undefined", {}},
};

class TypedFocus : public TypedValues, public ::testing::WithParamInterface<Focus_Case> {};

TEST_P(TypedFocus, SetsTheLimitsOrLeavesThem) {
  const Focus_Case& c = GetParam();
  views::Plot_State& ps = views::Plot();
  // Known limits set before opening: the dialog fills its fields from them, and a refused case
  // must end with the same four numbers.
  ps.Win_Xmin = 1.0f;
  ps.Win_Xmax = 3.0f;
  ps.Win_Ymin = 10.0f;
  ps.Win_Ymax = 30.0f;
  Dialog_Run r;
  ASSERT_TRUE(Focus_Begin(r));
  EXPECT_EQ(ui::modeless_dialog(kDialogFocus)->get_string(1717).value_or(""), "3.0000");
  auto handler = [&](const ui::Message& m) { return Focus_Message(m, r); };
  const int fields[4] = {1716, 1717, 1714, 1715};
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(type(kDialogFocus, fields[k], c.typed[static_cast<std::size_t>(k)], handler));
  EXPECT_FALSE(handler(ui::Message::push_button(kDialogFocus, ui::kButtonOk)));
  End_Profile_Dialog(kDialogFocus);
  const std::array<float, 4> got{ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax};
  if (c.accepted) {
    EXPECT_EQ(r.status, 0);
    // An exact comparison is fine here because the limits in the table are whole numbers that a
    // float holds without rounding.
    EXPECT_EQ(got, c.limits);
  } else {
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(got, (std::array<float, 4>{1, 3, 10, 30}));
  }
}

INSTANTIATE_TEST_SUITE_P(ProfileDialogsTyped, TypedFocus, ::testing::ValuesIn(kFocusCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Runs four dialogs through both ways of leaving without OK. All must report -1 and Cancelled, and
// the data are compared once at the end, so a change made by one of the eight runs would still be
// seen.
TEST_F(TypedValues, CancelChangesNothingInAnyDialog) {
  Files().Uniform_Profiles = true;
  // Without valid monitors on all three profiles and a uniform series, Normalise_Begin would
  // refuse to open and there would be nothing to cancel.
  for (int k = 0; k < 3; ++k) pt::Profile_Table().Mono(k + 1).Monitor = 1000.0f;
  const std::vector<float> x1 = xs(1), y3 = ys(3);
  const float xmin = views::Plot().Win_Xmin;
  // Gives the dialogs one common shape. The selection functions take an extra index, so they are
  // wrapped in lambdas that fix it at 2, scaling Y.
  struct Run {
    int dialog, field;
    std::function<bool(Dialog_Run&)> begin;
    std::function<bool(const ui::Message&, Dialog_Run&)> message;
  };
  const Run runs[] = {
      {kDialogShift, 1334, Shift_Begin, Shift_Message},
      {kDialogNormalise, 1346, Normalise_Begin, Normalise_Message},
      {kDialogFocus, 1716, Focus_Begin, Focus_Message},
      {kDialogScaleY, 0, [](Dialog_Run& r) { return Selection_Begin(2, r); },
       [](const ui::Message& m, Dialog_Run& r) { return Selection_Message(2, m, r); }},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.dialog);
    for (int closing = 0; closing < 2; ++closing) {
      Dialog_Run r;
      ASSERT_TRUE(run.begin(r));
      // Field 0 means that nothing is typed: the value fields of the scaling dialog are greyed
      // while its manual box is ticked. In the others a 7 is entered first, so there is a pending
      // value that cancelling has to drop.
      if (run.field != 0) {
        auto m = ui::modeless_user_change(run.dialog, run.field, std::string("7"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(run.message(*m, r));
      }
      // The first round presses Cancel and the second closes the window; the handler must treat
      // the two alike.
      const ui::Message end = closing == 0 ? ui::Message::push_button(run.dialog, ui::kButtonCancel)
                                           : ui::Message{ui::MessageType::CloseRequest, run.dialog};
      EXPECT_FALSE(run.message(end, r));
      End_Profile_Dialog(run.dialog);
      EXPECT_EQ(r.status, -1);
      EXPECT_EQ(r.message, "Cancelled");
    }
  }
  EXPECT_EQ(xs(1), x1);
  EXPECT_EQ(ys(3), y3);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).Monitor, 1000.0f);
  EXPECT_FLOAT_EQ(views::Plot().Win_Xmin, xmin);
  // The 7 typed into the shift dialog was handed to its handler, but must not be remembered as an
  // applied step, or the next shift would start from the wrong place.
  EXPECT_FLOAT_EQ(Shell().Last_Shift_X, 0.0f);
}

}  // namespace
}  // namespace plot::shell
