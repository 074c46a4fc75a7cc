// The dialogs of the Profiles menu on the headless kit: the player stepping
// on timer messages and restoring the shown flags, the choosing dialog
// handing the selection to the mouse, and deleting through dialog 138.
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

class ProfileDialogs : public ::testing::Test {
 protected:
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
    views::Plot_ReMake();
  }
  void TearDown() override { reset(); }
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
  std::vector<bool> shown() const {
    const auto& s = views::Plot().Profile_Shown;
    return {s[1], s[2], s[3]};
  }
  static ui::Message timer() { return {ui::kMessageTimer, ui::kMainWindow, kPlayerTimer}; }
  static ui::Message player_button(int b) { return ui::Message::push_button(kDialogPlayer, b); }
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

TEST_F(ProfileDialogs, PlayerStepsOnTimerStopsAtTheEndAndRestoresTheFlags) {
  views::Plot().Profile_Shown[2] = false;  // profile 2 hidden before
  const auto style_before = views::Graph_Prefs().Profile_Style[4].line_colour;
  views::Graph_Prefs().Profile_Style[0].line_colour = 77;
  ASSERT_TRUE(ui::show_modeless_dialog(kDialogPlayer));
  Player_Open();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[4].line_colour, 77);
  ui::Dialog* d = ui::modeless_dialog(kDialogPlayer);
  ASSERT_NE(d, nullptr);
  d->put_check_box(1353, false);  // auto repeat off
  ASSERT_TRUE(Player_Message({ui::kMessageFieldChanged, kDialogPlayer, 1353, 0, 0, 0, 0, 1353, 1353}));
  EXPECT_FALSE(Player().auto_repeat);
  ASSERT_TRUE(Player_Message(player_button(1348)));
  EXPECT_TRUE(Player().playing);
  EXPECT_TRUE(ui::timer_running(kPlayerTimer));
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
  EXPECT_FALSE(Player_Message(player_button(1351)));
  Player_Close();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[4].line_colour, style_before);
}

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

TEST_F(ProfileDialogs, OffsetDialogHandsTheCheckedProfilesToTheMouse) {
  kit_.push_edit({1340, 1, 3, true});
  kit_.push_edit({1340, 3, 3, true});
  kit_.push_event(ui::Message::push_button(kDialogOffset, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40149));
  EXPECT_EQ(Shell().MoveMode, 3);
  EXPECT_EQ(Mouse().Selected_Profiles, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(pt::Profile_Table().Mono(1).X[0], 1.0f);  // nothing changed yet
}

TEST_F(ProfileDialogs, ScaleDialogWithNothingCheckedSaysSo) {
  kit_.push_event(ui::Message::push_button(kDialogScaleX, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40124));
  EXPECT_EQ(Shell().MoveMode, 0);
  EXPECT_NE(kit_.transcript_text().find("No files have been selected for scaling X. Operation cancelled"),
            std::string::npos);
}

TEST_F(ProfileDialogs, DeleteDialogAsksThenDeletesTheCheckedProfiles) {
  views::Plot().Profile_Shown[3] = false;
  kit_.push_edit({1220, 1, 3, true});
  kit_.push_event(ui::Message::push_button(kDialogDelete, ui::kButtonOk));
  kit_.push_box_answer(ui::kAnswerYes);
  ihand_winroot(ui::Message::menu(40037));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "p2.dat");
  EXPECT_FALSE(views::Plot().Profile_Shown[2]);  // p3's flag came with it
  EXPECT_NE(kit_.transcript_text().find("The following profiles will be delete:\\r\\rp1.dat\\r\\rAre you sure?"),
            std::string::npos)
      << kit_.transcript_text();
}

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
  EXPECT_FALSE(views::Plot().Profile_Shown[3]);  // p1's hidden flag came along
  EXPECT_TRUE(views::Plot().Profile_Shown[1]);
}

TEST_F(ProfileDialogs, ShowDialogAppliesTheTicksAndKeepsThePrfSwitchesWithoutAPrf) {
  views::Plot().Show_Calc = false;
  kit_.push_edit({1033, 1, 3, false});
  kit_.push_edit({1033, 3, 3, false});
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonOk));
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonCancel));
  ihand_winroot(ui::Message::menu(40023));
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(views::Plot().Show_Calc);
  // Reopened, the grid shows the same ticks.
  kit_.clear_transcript();
  kit_.push_event(ui::Message::push_button(kDialogShow, ui::kButtonCancel));
  ihand_winroot(ui::Message::menu(40023));
  EXPECT_NE(kit_.transcript_text().find("grid 1033 row 2 column 3: check box on"), std::string::npos)
      << kit_.transcript_text();
  EXPECT_NE(kit_.transcript_text().find("grid 1033 row 1 column 3: check box off"), std::string::npos);
}

TEST_F(ProfileDialogs, NormaliseDialogTakesTheAverageMonitor) {
  auto& t = pt::Profile_Table();
  t.nperfiles = 2;
  t.Mono(1).Monitor = 1000.0f;
  t.Mono(2).Monitor = 3000.0f;
  t.Mono(2).Y = {30.0f, 60.0f, 90.0f};
  kit_.push_event(ui::Message::push_button(kDialogNormalise, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40026));  // not a uniform series: refused
  EXPECT_NE(kit_.transcript_text().find("Normalization impossible: non-uniform profiles"), std::string::npos);
  EXPECT_FLOAT_EQ(t.Mono(1).Y[0], 10.0f);
  Files().Uniform_Profiles = true;
  for (int pass = 0; pass < 2; ++pass) {
    kit_.push_event(ui::Message::push_button(kDialogNormalise, ui::kButtonOk));
    ihand_winroot(ui::Message::menu(40026));
    EXPECT_FLOAT_EQ(t.Mono(1).Y[0], 20.0f);
    EXPECT_FLOAT_EQ(t.Mono(2).Y[2], 60.0f);
  }
}

TEST_F(ProfileDialogs, SpectralDialogOpensOnTheAnodeOfKAlphaOne) {
  auto& w = pt::Profile_Table().Mono(1).Conversion;
  w = {1.5406f, 0.0f, 0.0f, 0.0f, 0.0f};
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonOk));
  Spectral_Lines_Dialog();
  EXPECT_FLOAT_EQ(w[0], 1.54059f);
  EXPECT_FLOAT_EQ(w[1], 1.54439f);
  EXPECT_FLOAT_EQ(w[2], 1.39220f);
  // No anode near 1.2: user defined, empty rows refused, then cancelled.
  w = {1.2f, 1.3f, 1.1f, 0.0f, 0.0f};
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonOk));
  kit_.push_box_answer(ui::kAnswerYes);
  kit_.push_event(ui::Message::push_button(kDialogSpectral, ui::kButtonCancel));
  Spectral_Lines_Dialog();
  EXPECT_NE(kit_.transcript_text().find("Some values were undefined"), std::string::npos);
  EXPECT_FLOAT_EQ(w[0], 1.2f);
}

}  // namespace
}  // namespace plot::shell
