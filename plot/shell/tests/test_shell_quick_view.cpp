// The Quick View model on the headless kit over a folder of three profile
// files, one damaged: the scan with its "Attention" box, the positions and
// the enabled states of previous and next, the zoom, and the hand-over to
// the main window with the question before a PRF profile is overwritten
// and the refusal when the profile table is full.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace fs = std::filesystem;

constexpr int rgb_value(int r, int g, int b) { return r + 256 * g + 65536 * b; }

class QuickView : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(800, 500);
    dir_ = fs::temp_directory_path() / ("vlmar_quick_view_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path fixtures(PLOT_PROFILE_FIXTURES);
    fs::copy_file(fixtures / "py_columns_p3.prf", dir_ / "a.prf");
    fs::copy_file(fixtures / "py_columns_m3.prf", dir_ / "c.prf");
    { std::ofstream(dir_ / "bad.prf") << "not a profile file\n1 2 3\n"; }
  }
  void TearDown() override {
    reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void reset() {
    Reset_Quick_View();
    Reset_Preferences_Dialog();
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
  int boxes_with(const std::string& part) const {
    int n = 0;
    for (const std::string& l : kit_.transcript())
      if (l.rfind("box ", 0) == 0 && l.find(part) != std::string::npos) ++n;
    return n;
  }
  fs::path dir_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

TEST_F(QuickView, TextsOfTemperatureAndPosition) {
  EXPECT_EQ(Qv_Temperature_Text(295.0f), "   Temperature:   295.00 K --    21.84 C");
  EXPECT_EQ(Qv_Temperature_Text(295.0f).size(), 40u);
  EXPECT_EQ(Qv_Position_Text(7), "007");
  EXPECT_EQ(Qv_Position_Text(2000), "2000");
}

TEST_F(QuickView, ScanNamesTheDamagedFileAndStepsWithinTheList) {
  kit_.push_directory_answer(dir_.string());
  Qv_Choose_Directory();
  const Quick_View_State& q = Quick_View();
  EXPECT_EQ(boxes_with("\"Attention\""), 1);
  EXPECT_EQ(boxes_with("Unkown format files:\\rbad.prf"), 1);
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Files, (std::vector<std::string>{"a.prf", "c.prf"}));
  EXPECT_EQ(q.Status[1], "( 1 / 002 )");
  EXPECT_EQ(q.Status[0], dir_.string() + "/a.prfTemperature:   295.00 K --    21.84 C");
  EXPECT_FALSE(q.Previous_Enabled);
  EXPECT_TRUE(q.Next_Enabled);
  EXPECT_TRUE(q.To_Main_Enabled);
  // Full view of a.prf from its expected table: y from ymin - 0.2 (ymax - ymin).
  EXPECT_NEAR(q.Full.x_low, 19.95306f, 1e-4f);
  EXPECT_NEAR(q.Full.x_high, 20.50316f, 1e-4f);
  EXPECT_NEAR(q.Full.y_low, 9.5f - 0.2f * (79.618f - 9.5f), 1e-3f);
  EXPECT_NEAR(q.Full.y_high, 79.618f, 1e-3f);
  // The progress dialog was shown and is gone.
  EXPECT_EQ(ui::modeless_dialog(kDialogQvProgress), nullptr);
  Qv_Step(+1);
  EXPECT_EQ(q.Status[1], "( 002 / 002 )");
  EXPECT_TRUE(q.Previous_Enabled);
  EXPECT_FALSE(q.Next_Enabled);
  Qv_Step(+1);  // past the end: nothing
  EXPECT_EQ(q.Current, 2);
  Qv_Step(-1);
  EXPECT_EQ(q.Current, 1);
  EXPECT_FALSE(q.Previous_Enabled);
  EXPECT_TRUE(q.Next_Enabled);
}

TEST_F(QuickView, RefusedFoldersKeepTheEarlierList) {
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  EXPECT_FALSE(Qv_Scan_Directory(empty.string()));
  EXPECT_EQ(boxes_with("No PRF/XRF file in the selected directory"), 1);
  EXPECT_EQ(Quick_View().Count(), 2);
  // Only damaged files: nothing valid, previous and next greyed.
  const fs::path bad = dir_ / "bad";
  fs::create_directories(bad);
  { std::ofstream(bad / "x.xrf") << "junk\n"; }
  EXPECT_FALSE(Qv_Scan_Directory(bad.string()));
  EXPECT_EQ(boxes_with("No valid PRF file in the selected directory"), 1);
  EXPECT_FALSE(Quick_View().Previous_Enabled);
  EXPECT_FALSE(Quick_View().Next_Enabled);
  // A cancelled chooser changes nothing.
  kit_.push_directory_answer(std::nullopt);
  Qv_Choose_Directory();
  EXPECT_EQ(Quick_View().Count(), 0);
}

TEST_F(QuickView, ZoomNarrowBandsKeepTheViewAndRightClickGivesTheFullView) {
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  Quick_View_State& q = Quick_View();
  const Qv_Limits full = q.Full;
  Qv_Zoom(20.0f, 10.0f, 20.01f, 50.0f);  // narrower than 0.02
  EXPECT_EQ(q.Zoom, full);
  Qv_Zoom(20.3f, 60.0f, 20.1f, 20.0f);
  EXPECT_EQ(q.Zoom, (Qv_Limits{20.1f, 20.3f, 20.0f, 60.0f}));
  Qv_Step(+1);  // shown in the zoomed window
  EXPECT_EQ(q.Plotted, (Qv_Limits{20.1f, 20.3f, 20.0f, 60.0f}));
  Qv_Full_View();
  EXPECT_EQ(q.Plotted, q.Full);
}

TEST_F(QuickView, HandOverToTheMainWindowAsksBeforeOverwriting) {
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  Qv_Set_To_Main();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  ASSERT_EQ(t.nperfiles, 1);
  EXPECT_TRUE(Shell().Prf_Loaded);
  EXPECT_EQ(tavelox::textio::trim_right(t.Mono(1).Title.view()), tavelox::textio::trim_right(Quick_View().Mono.Title.view()));
  const std::string first_title(tavelox::textio::trim_right(t.Mono(1).Title.view()));
  Qv_Step(+1);
  kit_.push_box_answer(2);  // "No": the main window keeps its profile
  Qv_Set_To_Main();
  EXPECT_EQ(boxes_with("Do you want overwrite this profile?"), 1);
  EXPECT_EQ(t.nperfiles, 1);
  EXPECT_EQ(tavelox::textio::trim_right(t.Mono(1).Title.view()), first_title);
  kit_.push_box_answer(1);
  Qv_Set_To_Main();
  EXPECT_EQ(t.nperfiles, 1);
  EXPECT_EQ(tavelox::textio::trim_right(t.Mono(1).Title.view()),
            tavelox::textio::trim_right(Quick_View().Mono.Title.view()));
}

TEST_F(QuickView, HandOverRefusedForOtherGraphKindsAndAFullTable) {
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  views::Plot().Graph_Kind = "graph3d";
  Qv_Set_To_Main();
  EXPECT_EQ(boxes_with("Unable to add profile to main"), 1);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  views::Plot().Graph_Kind = "multi";
  pt::Profile_Table().nperfiles = pt::kMaxProfiles;
  Qv_Set_To_Main();
  EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles);
  EXPECT_EQ(boxes_with("already holds 2000 profiles"), 1);
  EXPECT_FALSE(Shell().Prf_Loaded);
}

TEST_F(QuickView, SmallPlotTakesTheQuickViewColoursAndEqualsTheGoldenRaster) {
  Preferences().Qv_Background_Colour = rgb_value(164, 202, 246);
  Preferences().Qv_Foreground_Colour = rgb_value(255, 255, 255);
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  Plot_QVPRF(Quick_View().Full);
  EXPECT_EQ(Quick_View().Plotted, Quick_View().Full);
  const platform::gfx::Raster* r = platform::gfx::picture_raster(Quick_View().Bitmap);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width(), 400);
  ASSERT_EQ(r->height(), 300);
  // A corner shows the background, the plot area the foreground, not the
  // 2-D graph's background.
  const auto px = r->rgba();
  EXPECT_EQ(px[0], 164);
  EXPECT_EQ(px[1], 202);
  EXPECT_EQ(px[2], 246);
  long white = 0, graph_background = 0;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    white += px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
    graph_background += px[i] == 150 && px[i + 1] == 200 && px[i + 2] == 150;
  }
  EXPECT_GT(white, 400L * 300L / 4);
  EXPECT_EQ(graph_background, 0);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/quick_view_small_plot.png";
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(platform::gfx::write_png(*r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = platform::gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  EXPECT_EQ(platform::gfx::compare_rasters(*r, *want, 0).differing, 0);
}

TEST_F(QuickView, WindowOpensScansZoomsWithTheMouseAndCloses) {
  Open_Win_QVPRF();
  const int w = Quick_View().Window;
  ASSERT_GT(w, 0);
  ASSERT_NE(kit_.window(w), nullptr);
  EXPECT_EQ(kit_.window(w)->title, "Quick View PRF Window");
  EXPECT_TRUE(Quick_View_Open());
  // The preferences dialog opens on the Quick View page meanwhile.
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_EQ(kPreferencesPages[static_cast<std::size_t>(Preferences_Tab() - 1)], 113);
  Close_Preferences_Dialog();
  kit_.push_directory_answer(dir_.string());
  EXPECT_TRUE(Quick_View_Command(kQvChooseDirectory));
  EXPECT_EQ(Quick_View().Status[1], "( 1 / 002 )");
  EXPECT_EQ(Quick_View().Plotted, Quick_View().Full);
  // A band over the middle of the plot area zooms in x.
  const ui::WindowSize s = ui::window_size(w);
  ihand_winqvprf(ui::Message::press(w, 1, s.width * 4 / 10, s.height / 2));
  ihand_winqvprf(ui::Message::release(w, 1, s.width * 6 / 10, s.height / 3));
  const Qv_Limits full = Quick_View().Full;
  EXPECT_GT(Quick_View().Plotted.x_low, full.x_low);
  EXPECT_LT(Quick_View().Plotted.x_high, full.x_high);
  ihand_winqvprf(ui::Message::move(w, s.width / 2, s.height / 2));
  EXPECT_EQ(Quick_View().Status[2].rfind("X= ", 0), 0u);
  ihand_winqvprf(ui::Message::press(w, 3, s.width / 2, s.height / 2));
  EXPECT_EQ(Quick_View().Plotted, full);
  EXPECT_TRUE(Quick_View_Command(kQvNext));
  EXPECT_EQ(Quick_View().Status[1], "( 002 / 002 )");
  ihand_winqvprf(ui::Message::close(w));
  EXPECT_FALSE(Quick_View_Open());
  EXPECT_EQ(Quick_View().Window, 0);
  EXPECT_FALSE(Quick_View_Command(kQvNext));
  // The list outlives the window.
  EXPECT_EQ(Quick_View().Count(), 2);
}

// The window's own tool bar 30105: its buttons in order with separators,
// previous, next and the hand-over greyed until a folder is scanned, then
// greyed and enabled as stepping reaches either end; clicks come addressed
// to the window and reach its handler; a greyed button sends nothing; the
// close button takes the bar away with the window.
TEST_F(QuickView, ToolBarFollowsSteppingAndClosesWithTheWindow) {
  Open_Win_QVPRF();
  const int w = Quick_View().Window;
  ASSERT_GT(w, 0);
  const ui::Widget* bar = ui::find_widget(kQvToolBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->owner, w);
  EXPECT_EQ(ui::window_tool_bar(w), kQvToolBar);
  std::vector<int> commands;
  for (const ui::ToolButton& b : bar->buttons) commands.push_back(b.command);
  EXPECT_EQ(commands, (std::vector<int>{40127, 0, 40103, 40131, 0, 40126, 0, 40114}));
  auto states = [] {
    std::string s;
    for (int c : {kQvChooseDirectory, kQvPrevious, kQvNext, kQvToMain, kQvClose})
      s += ui::tool_button_enabled(c) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(states(), "10001");
  auto click = [&](int command) {
    kit_.push_edit({kQvToolBar, 0, 0, command});
    const ui::Message m = ui::wait_message();
    if (m.type != ui::MessageType::MenuSelect) return false;
    EXPECT_EQ(m.window, w);
    ihand_winqvprf(m);
    return true;
  };
  kit_.push_directory_answer(dir_.string());
  ASSERT_TRUE(click(kQvChooseDirectory));
  EXPECT_EQ(Quick_View().Status[1], "( 1 / 002 )");
  EXPECT_EQ(states(), "10111");
  ASSERT_TRUE(click(kQvNext));
  EXPECT_EQ(Quick_View().Status[1], "( 002 / 002 )");
  EXPECT_EQ(states(), "11011");
  EXPECT_FALSE(click(kQvNext));  // greyed at the last file: the script ends instead
  EXPECT_EQ(Quick_View().Current, 2);
  ASSERT_TRUE(click(kQvPrevious));
  EXPECT_EQ(states(), "10111");
  ASSERT_TRUE(click(kQvClose));
  EXPECT_EQ(Quick_View().Window, 0);
  EXPECT_EQ(ui::find_widget(kQvToolBar), nullptr);
  const std::string W = std::to_string(w);
  std::vector<std::string> bar_lines;
  for (const std::string& l : kit_.transcript())
    if (l.find("tool bar 30105") != std::string::npos || l.find("message tool") == 0 || l.rfind("close child", 0) == 0)
      bar_lines.push_back(l);
  EXPECT_EQ(bar_lines, (std::vector<std::string>{
                           "tool bar 30105 in window " + W +
                               " 16x16: 40127 \"Select Directory to Search\" | 40103 \"Previous PRF file\" 40131 "
                               "\"Next PRF file\" | 40126 \"Set PRF file to Main Window\" | 40114 \"Close QuickView "
                               "PRF window\"",
                           "tool bar 30105 button 40103 disabled",
                           "tool bar 30105 button 40131 disabled",
                           "tool bar 30105 button 40126 disabled",
                           "user tool bar 30105 click 40127",
                           "message tool 40127 of window " + W,
                           "tool bar 30105 button 40131 enabled",
                           "tool bar 30105 button 40126 enabled",
                           "user tool bar 30105 click 40131",
                           "message tool 40131 of window " + W,
                           "tool bar 30105 button 40103 enabled",
                           "tool bar 30105 button 40131 disabled",
                           "error: user edit of tool bar 30105: the button is greyed",
                           "user tool bar 30105 click 40103",
                           "message tool 40103 of window " + W,
                           "tool bar 30105 button 40103 disabled",
                           "tool bar 30105 button 40131 enabled",
                           "user tool bar 30105 click 40114",
                           "message tool 40114 of window " + W,
                           "tool bar 30105 removed",
                           "close child " + W,
                       }));
  // Opened again, the bar stands again with the list's states.
  Open_Win_QVPRF();
  EXPECT_EQ(ui::window_tool_bar(Quick_View().Window), kQvToolBar);
  EXPECT_EQ(states(), "10001");
}

// The window's own status bar 30106 of four parts (750, 80, 100 pixels and
// the rest): the file with its temperature and the position after a scan
// and a step, the mouse's X= and Y= inside the plotted window and blanks
// outside it; the bar goes with the window and stands again, empty, when
// the window opens again.
TEST_F(QuickView, StatusBarShowsFilePositionAndMouseAndGoesWithTheWindow) {
  Open_Win_QVPRF();
  const int w = Quick_View().Window;
  ASSERT_GT(w, 0);
  EXPECT_EQ(ui::window_status_bar(w), kQvStatusBar);
  EXPECT_NE(ui::window_status_bar(ui::kMainWindow), kQvStatusBar);  // the main window keeps its own
  const ui::Widget* bar = ui::find_widget(kQvStatusBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind, ui::WidgetKind::StatusBar);
  EXPECT_EQ(bar->owner, w);
  EXPECT_EQ(bar->part_widths, (std::vector<int>{750, 80, 100, -1}));
  EXPECT_EQ(bar->part_texts, (std::vector<std::string>(4)));
  auto parts = [] { return ui::find_widget(kQvStatusBar)->part_texts; };

  kit_.push_directory_answer(dir_.string());
  ASSERT_TRUE(Quick_View_Command(kQvChooseDirectory));
  const std::string a = dir_.string() + "/a.prfTemperature:   295.00 K --    21.84 C";
  EXPECT_EQ(parts(), (std::vector<std::string>{a, "( 1 / 002 )", "", ""}));

  ASSERT_TRUE(Quick_View_Command(kQvNext));
  const std::vector<std::string> after_next = parts();
  EXPECT_EQ(after_next[0].rfind(dir_.string() + "/c.prf", 0), 0u) << after_next[0];
  EXPECT_EQ(after_next[1], "( 002 / 002 )");

  // The middle of the plot area (15 % margins on both sides) is the middle
  // of the plotted limits.
  const ui::WindowSize s = ui::window_size(w);
  ASSERT_EQ(s.width % 2, 0);
  ASSERT_EQ(s.height % 2, 0);
  const Qv_Limits l = Quick_View().Plotted;
  char x_text[64], y_text[64];
  std::snprintf(x_text, sizeof x_text, "X= %.4f", 0.5 * (static_cast<double>(l.x_low) + l.x_high));
  std::snprintf(y_text, sizeof y_text, "Y= %.1f", 0.5 * (static_cast<double>(l.y_low) + l.y_high));
  ihand_winqvprf(ui::Message::move(w, s.width / 2, s.height / 2));
  EXPECT_EQ(parts(), (std::vector<std::string>{after_next[0], "( 002 / 002 )", x_text, y_text}));
  EXPECT_EQ(Quick_View().Status[2], x_text);  // the model keeps what the bar shows
  // Into the left margin: outside the plotted window, both blank.
  ihand_winqvprf(ui::Message::move(w, 2, s.height / 2));
  EXPECT_EQ(parts(), (std::vector<std::string>{after_next[0], "( 002 / 002 )", "", ""}));

  ASSERT_TRUE(Quick_View_Command(kQvClose));
  EXPECT_EQ(ui::find_widget(kQvStatusBar), nullptr);
  EXPECT_EQ(ui::window_status_bar(w), 0);
  const std::string W = std::to_string(w);
  std::vector<std::string> lines;
  for (const std::string& t : kit_.transcript())
    if (t.find("status bar 30106") != std::string::npos || t.rfind("close child", 0) == 0) lines.push_back(t);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "status bar 30106 in window " + W + " 4 parts: 750 80 100 -1",
                       "status bar 30106 part 1 \"" + a + "\"",
                       "status bar 30106 part 2 \"( 1 / 002 )\"",
                       "status bar 30106 part 1 \"" + after_next[0] + "\"",
                       "status bar 30106 part 2 \"( 002 / 002 )\"",
                       "status bar 30106 part 3 \"" + std::string(x_text) + "\"",
                       "status bar 30106 part 4 \"" + std::string(y_text) + "\"",
                       "status bar 30106 part 3 \"\"",
                       "status bar 30106 part 4 \"\"",
                       "status bar 30106 removed",
                       "close child " + W,
                   }));
  // Opened again: the bar stands again, empty.
  Open_Win_QVPRF();
  EXPECT_EQ(ui::window_status_bar(Quick_View().Window), kQvStatusBar);
  EXPECT_EQ(parts(), (std::vector<std::string>(4)));
}

// ---------------------------------------------------------------------------
// The small plot's scales, labels and text codes
// ---------------------------------------------------------------------------
TEST(QuickViewText, FontAndStyleChoicesMapToTheKitsCodes) {
  // The preferences' choices and the kit's codes, as the preferences pages
  // list them; a choice outside the range takes the nearer end.
  const std::pair<int, int> fonts[] = {{1, 101}, {2, 102}, {3, 103}, {4, 104}, {0, 101}, {5, 104}, {-7, 101}};
  for (const auto& [choice, code] : fonts) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(Qv_Font_Code(choice), code);
  }
  const std::pair<int, int> styles[] = {{1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {6, 3},
                                        {7, 7}, {8, 6}, {9, 5}, {0, 0}, {10, 5}};
  for (const auto& [choice, code] : styles) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(Qv_Style_Code(choice), code);
  }
}

TEST(QuickViewText, AxisLabelsFollowTheScatteringVariable) {
  const struct {
    const char* variable;
    Qv_Axis_Labels labels;
  } cases[] = {
      {"2theta", {"2Theta", "Intensity (arb. units)"}},
      {"  2THETA  ", {"2Theta", "Intensity (arb. units)"}},
      {"TOF", {"TOF (usec)", "Intensity (arb. units)"}},
      {"mono", {"Intensity (arb. units)", "Fcalc. - Fobs."}},
      {"Q", {"", ""}},
      {"", {"", ""}},
      {"2theta deg", {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    EXPECT_EQ(Qv_Labels(c.variable), c.labels);
  }
}

struct Qv_Scale_Case {
  const char* name;
  double lo, hi;
  std::vector<std::string> texts;  // worked by hand: step 1, 2 or 5 x 10^k for about six intervals
};
void PrintTo(const Qv_Scale_Case& c, std::ostream* os) { *os << c.name; }

const Qv_Scale_Case kQvScaleCases[] = {
    {"Tens", 0.0, 80.0, {"0", "10", "20", "30", "40", "50", "60", "70", "80"}},
    {"TenthsOfADegree", 19.95, 20.55, {"20.0", "20.1", "20.2", "20.3", "20.4", "20.5"}},
    {"AroundZeroNoMinusZero", -1.0, 1.0, {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
    {"FiveHundreds", 1000.0, 4500.0, {"1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500"}},
    {"SmallSpan", 0.001, 0.0025, {"0.0010", "0.0012", "0.0014", "0.0016", "0.0018", "0.0020", "0.0022", "0.0024"}},
    {"Empty", 5.0, 5.0, {}},
    {"Reversed", 5.0, 3.0, {}},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 3.0, {}},
    {"Infinite", 0.0, std::numeric_limits<double>::infinity(), {}},
};

class QuickViewScale : public ::testing::TestWithParam<Qv_Scale_Case> {};

TEST_P(QuickViewScale, TicksAtRoundStepsWithinTheRange) {
  const Qv_Scale_Case& c = GetParam();
  const std::vector<Qv_Tick> ticks = Qv_Scale(c.lo, c.hi);
  std::vector<std::string> texts;
  for (const Qv_Tick& t : ticks) {
    texts.push_back(t.text);
    EXPECT_GE(t.value, c.lo - 1e-9);
    EXPECT_LE(t.value, c.hi + 1e-9);
    EXPECT_NEAR(t.value, std::strtod(t.text.c_str(), nullptr), 1e-9);
  }
  EXPECT_EQ(texts, c.texts);
}

INSTANTIATE_TEST_SUITE_P(QuickViewScales, QuickViewScale, ::testing::ValuesIn(kQvScaleCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(QuickView, SmallPlotWritesTheScaleNumbersInTheLabelColourOutsideTheFrame) {
  Preferences().Qv_Background_Colour = rgb_value(255, 255, 255);
  Preferences().Label_X_Text.Colour = rgb_value(200, 0, 200);
  Preferences().Title_Text.Font = 2;
  Preferences().Scale_X_Text.Font = 3;
  Preferences().Scale_X_Text.Style = 5;
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  Plot_QVPRF(Quick_View().Full);
  EXPECT_EQ(Quick_View().Title_Font, 102);
  EXPECT_EQ(Quick_View().Scale_Font, 103);
  EXPECT_EQ(Quick_View().Scale_Style, 8);
  const platform::gfx::Raster* r = platform::gfx::picture_raster(Quick_View().Bitmap);
  ASSERT_NE(r, nullptr);
  const auto px = r->rgba();
  // Pixels of the label colour: below the frame (x numbers and label), left
  // of it (y numbers and label), never inside the plot area.
  long below = 0, left = 0, inside = 0;
  for (int y = 0; y < r->height(); ++y)
    for (int x = 0; x < r->width(); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(r->width()) + static_cast<std::size_t>(x)) * 4u;
      if (!(px[i] == 200 && px[i + 1] == 0 && px[i + 2] == 200)) continue;
      const double fx = (x + 0.5) / r->width(), fy = 1.0 - (y + 0.5) / r->height();
      if (fx > 0.16 && fx < 0.84 && fy > 0.16 && fy < 0.84) ++inside;
      else if (fy < 0.15) ++below;
      else if (fx < 0.15) ++left;
    }
  EXPECT_GT(below, 50);
  EXPECT_GT(left, 50);
  EXPECT_EQ(inside, 0);
}

// The text preferences change what the small plot draws: a bold scale
// style about doubles the label-colour pixels of the numbers and labels,
// italic keeps their count but moves them, another scale font changes them
// and leaves the title alone, and the title's font changes only the title.
TEST_F(QuickView, SmallPlotTextsFollowTheFontAndStylePreferences) {
  Preferences().Qv_Background_Colour = rgb_value(255, 255, 255);
  Preferences().Label_X_Text.Colour = rgb_value(200, 0, 200);
  Preferences().Title_Text.Colour = rgb_value(0, 150, 0);
  ASSERT_TRUE(Qv_Scan_Directory(dir_.string()));
  struct Counts {
    long scale = 0, title = 0;
    std::vector<std::uint8_t> rgba;
  };
  auto draw = [&](int title_font, int scale_font, int scale_style) {
    Preferences().Title_Text.Font = title_font;
    Preferences().Scale_X_Text.Font = scale_font;
    Preferences().Scale_X_Text.Style = scale_style;
    Plot_QVPRF(Quick_View().Full);
    const platform::gfx::Raster* r = platform::gfx::picture_raster(Quick_View().Bitmap);
    Counts c;
    if (r == nullptr) return c;
    const auto px = r->rgba();
    c.rgba.assign(px.begin(), px.end());
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
      c.scale += px[i] == 200 && px[i + 1] == 0 && px[i + 2] == 200;
      c.title += px[i] == 0 && px[i + 1] == 150 && px[i + 2] == 0;
    }
    return c;
  };
  // Choices: fonts 1 Courier, 2 Helvetica/Arial, 3 Times Roman; styles 1
  // Normal, 2 Bold, 3 Italic, 4 Underline.
  const Counts plain = draw(2, 2, 1), bold = draw(2, 2, 2), italic = draw(2, 2, 3), under = draw(2, 2, 4);
  const Counts courier = draw(2, 1, 1), times_title = draw(3, 2, 1);
  ASSERT_GT(plain.scale, 100);
  ASSERT_GT(plain.title, 50);
  EXPECT_GT(bold.scale, plain.scale * 16 / 10);
  EXPECT_LE(bold.scale, plain.scale * 2);
  EXPECT_EQ(bold.title, plain.title);  // the title takes no scale style
  EXPECT_NEAR(static_cast<double>(italic.scale), static_cast<double>(plain.scale), static_cast<double>(plain.scale) * 0.1);
  EXPECT_NE(italic.rgba, plain.rgba);
  EXPECT_GT(under.scale, plain.scale + 50);  // a line under every number and label
  EXPECT_NE(courier.rgba, plain.rgba);
  EXPECT_EQ(courier.title, plain.title);
  EXPECT_GT(times_title.title, plain.title);  // the serifs
  EXPECT_EQ(times_title.scale, plain.scale);
  // Drawing leaves the kit's default face for the next picture.
  EXPECT_EQ(platform::gfx::canvas().typeface(), platform::gfx::Typeface::Helvetica);
  EXPECT_EQ(platform::gfx::canvas().text_style(), 0);
}

}  // namespace
}  // namespace plot::shell
