// The model window in scripted headless runs: wheel limits, the spin on
// timer messages and its stop at closing, the scale dialog refusing 0.19,
// the model file saved under its own name and read back to the same mesh,
// the low-pass filter leaving the shared matrix alone, and the fault line
// for a graph kind the window cannot give back.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/core_version.h"
#include "platform/ui/ui_headless.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/model3d/tests/test_model3d_support.h"
#include "plot/views/views_dialogs.h"
#include "plot/views/views_state.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace plot::views::model3d;
using plot::views::model3d::test::set_matrix;

class Model3DWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("model3d_window_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    set_matrix(12, 6);
    plot::views::Plot().Graph_Kind = "graph3dsurf";
    Set_Model3D_Hooks({});
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool has(const std::string& text) const {
    const auto& t = kit_.transcript();
    return std::any_of(t.begin(), t.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  fs::path dir_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
  int w_ = 1;  // the child window's handle
};

TEST_F(Model3DWindow, WheelTimerAndClosing) {
  for (int k = 0; k < 15; ++k) kit_.push_event(ui::Message::press(w_, 4, 400, 300));
  kit_.push_events({ui::Message::menu(kCmdHigh), ui::Message::timer(kModelTimer), ui::Message::timer(kModelTimer),
                    ui::Message::menu(kCmdExit)});
  Model3D_Main();
  EXPECT_FLOAT_EQ(Model3D().view_distance, 30.0f);
  // Two ticks of 5 degrees from -45.
  EXPECT_FLOAT_EQ(Model3D().view_azimuth, -35.0f);
  EXPECT_TRUE(has("timer 30002 every 30 ms"));
  EXPECT_TRUE(has("timer 30002 stopped"));
  EXPECT_FALSE(Model3D().timer_running);
  EXPECT_TRUE(has("vellumar"));
}

TEST_F(Model3DWindow, WheelNearerStopsAtTwo) {
  for (int k = 0; k < 25; ++k) kit_.push_event(ui::Message::press(w_, 5, 400, 300));
  Model3D_Main();
  EXPECT_FLOAT_EQ(Model3D().view_distance, 2.0f);
}

TEST_F(Model3DWindow, ScaleDialogRefusesOutOfRange) {
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogScale, {{1308, std::string("0.19")}}, ui::kButtonOk));
  kit_.push_events({ui::Message::menu(kCmdScale)});
  Model3D_Main();
  EXPECT_TRUE(has("Invalid value. Try again."));
  EXPECT_FLOAT_EQ(Model3D().scale_x, 1.0f);
}

TEST_F(Model3DWindow, ScaleAcceptedRebuildsModel) {
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogScale, {{1308, std::string("2.0")}, {1310, std::string("0.2")}},
                                           ui::kButtonOk));
  kit_.push_events({ui::Message::menu(kCmdScale)});
  Model3D_Main();
  EXPECT_FLOAT_EQ(Model3D().scale_x, 2.0f);
  const auto& o = Model3D_Object();
  EXPECT_NEAR(o.vertex(12).x - o.vertex(1).x, 6.0, 1e-9);
}

TEST_F(Model3DWindow, SavedModelFileReadsBack) {
  kit_.push_box_answer(ui::kAnswerYes);
  kit_.push_file_answer((dir_ / "data.old.txt").string());
  kit_.push_box_answer(ui::kAnswerYes);
  kit_.push_file_answer((dir_ / "model").string());
  kit_.push_events({ui::Message::menu(kCmdSaveW3d), ui::Message::menu(kCmdSaveW3d)});
  Model3D_Main();
  ASSERT_TRUE(fs::exists(dir_ / "data.old.w3d"));
  ASSERT_TRUE(fs::exists(dir_ / "model.w3d"));
  EXPECT_FALSE(has("3DView"));
  Model3D_Mesh back;
  std::string message;
  ASSERT_TRUE(Read_W3D((dir_ / "model.w3d").string(), back, message)) << message;
  EXPECT_TRUE(back == Build_Model3D_Mesh());
}

TEST_F(Model3DWindow, FilterSmoothsWindowCopyOnly) {
  const std::vector<float> shared = plot::views::contour::Contour_Data().Contour_Z;
  kit_.push_events({ui::Message::menu(kCmdLowPass)});
  Model3D_Main();
  EXPECT_EQ(plot::views::contour::Contour_Data().Contour_Z, shared);
  // Opening smoothed the copy once and the command once more.
  Model3D_Take_Contour_Data();
  Model3D_LowPass_Filter();
  Model3D_LowPass_Filter();
  const std::vector<float> expected = Model3D().z;
  // A second opening starts again from the shared matrix: smoothed once.
  kit_.push_events({ui::Message::menu(kCmdExit)});
  Model3D_Main();
  EXPECT_NE(Model3D().z, expected);
  EXPECT_EQ(plot::views::contour::Contour_Data().Contour_Z, shared);
}

TEST_F(Model3DWindow, ViewAndLightDialogsMoveObserverAndLight) {
  ui::set_resources({{}, Model3D_Modeless_Dialogs()});
  kit_.push_events({ui::Message::menu(kCmdView)});
  kit_.push_edit({1265, 0, 0, 90});
  kit_.push_edit({1262, 0, 0, 10});
  kit_.push_edit({1263, 0, 0, 90});
  kit_.push_event(ui::Message::push_button(kDialogView, 1257));
  kit_.push_events({ui::Message::menu(kCmdLight)});
  kit_.push_edit({1258, 0, 0, 0});
  kit_.push_edit({1259, 0, 0, 90});
  kit_.push_event(ui::Message::push_button(kDialogLight, ui::kButtonCancel));
  kit_.push_events({ui::Message::menu(kCmdExit)});
  Model3D_Main();
  const Model3D_State& s = Model3D();
  EXPECT_FLOAT_EQ(s.view_azimuth, 90.0f);
  EXPECT_FLOAT_EQ(s.view_distance, 10.0f);
  EXPECT_FLOAT_EQ(s.view_elevation, 89.9f);
  // Light at elevation 0, azimuth 90, distance 12: on the x axis.
  EXPECT_NEAR(s.light.x, 12.0, 1e-4);
  EXPECT_NEAR(s.light.y, 0.0, 1e-4);
  EXPECT_NEAR(s.light.z, 0.0, 1e-4);
  EXPECT_TRUE(has(" Rotation :    90.00"));
}

std::vector<std::string> g_parts;
void record_part(int part, std::string_view text) { g_parts.push_back(std::to_string(part) + ":" + std::string(text)); }
int g_about = 0;
void count_about() { ++g_about; }

// With the program's status bar: "Model 3D" in part 5 at opening, the
// observer's rotation and elevation in parts 3 and 4; About is the program's.
TEST_F(Model3DWindow, StatusBarPartsAndAboutThroughTheProgram) {
  g_parts.clear();
  g_about = 0;
  Model3D_Hooks hooks;
  hooks.status_part = &record_part;
  hooks.about = &count_about;
  Set_Model3D_Hooks(hooks);
  ui::set_resources({{}, Model3D_Modeless_Dialogs()});
  kit_.push_events({ui::Message::menu(kCmdView)});
  kit_.push_edit({1265, 0, 0, 120});
  kit_.push_edit({1263, 0, 0, 30});
  kit_.push_event(ui::Message::push_button(kDialogView, 1257));
  kit_.push_events({ui::Message::menu(kCmdAbout), ui::Message::menu(kCmdExit)});
  Model3D_Main();
  Set_Model3D_Hooks({});
  ASSERT_FALSE(g_parts.empty());
  EXPECT_EQ(g_parts.front(), "5:Model 3D");
  // Opening values -45 and 22.5, then each change of a track bar.
  const std::vector<std::string> want{"5:Model 3D",          "3: Rotation :   -45.00", "4: Elevation :    22.50",
                                      "3: Rotation :   120.00", "4: Elevation :    22.50", "3: Rotation :   120.00",
                                      "4: Elevation :    30.00"};
  EXPECT_EQ(g_parts, want);
  EXPECT_EQ(g_about, 1);
}

struct Disc_Case {
  const char* name;
  bool view;
  float azimuth, elevation;
  // The two discs' centres in graphics units (y upwards), from
  // (75 + 40 sin a, 50 - 40 cos a) and (225 + 40 cos e, 50 + 40 sin e).
  double top_x, top_y, side_x, side_y;
};
void PrintTo(const Disc_Case& c, std::ostream* os) { *os << c.name; }

class PositionPicture : public Model3DWindow, public ::testing::WithParamInterface<Disc_Case> {};

TEST_P(PositionPicture, DiscsStandWhereTheAnglesPutThem) {
  const Disc_Case& c = GetParam();
  Model3D_State& s = Model3D();
  (c.view ? s.view_azimuth : s.light_azimuth) = c.azimuth;
  (c.view ? s.view_elevation : s.light_elevation) = c.elevation;
  const platform::gfx::Raster r = Model3D_Position_Picture(c.view);
  ASSERT_EQ(r.width(), 300);
  ASSERT_EQ(r.height(), 100);
  const platform::gfx::Colour disc = c.view ? platform::gfx::rgb(0, 120, 255) : platform::gfx::rgb(255, 220, 0);
  // Units 0..300 x 0..100 over 300 x 100 pixels, row 0 at the top.
  auto at = [&](double x, double y) {
    return r.at(static_cast<int>(std::lround(x * 299.0 / 300.0)), static_cast<int>(std::lround((100.0 - y) * 99.0 / 100.0)));
  };
  EXPECT_EQ(at(c.top_x, c.top_y), disc);
  EXPECT_EQ(at(c.side_x, c.side_y), disc);
  // Nowhere else: the opposite points of the circles hold no disc.
  EXPECT_NE(at(150.0 - c.top_x, 100.0 - c.top_y), disc);
  EXPECT_NE(at(450.0 - c.side_x, 100.0 - c.side_y), disc);
  // The model's bar in the material colour at the centre of the top view.
  EXPECT_EQ(at(75.0, 50.0), s.material_colour);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionPicture,
    ::testing::Values(Disc_Case{"LightNorth", false, 0.0f, 0.0f, 75.0, 10.0, 265.0, 50.0},
                      Disc_Case{"LightEastHigh", false, 90.0f, 90.0f, 115.0, 50.0, 225.0, 90.0},
                      Disc_Case{"ObserverSouthWest", true, -135.0f, 30.0f, 75.0 - 28.2843, 50.0 + 28.2843,
                                225.0 + 34.6410, 70.0},
                      Disc_Case{"ObserverBelow", true, 180.0f, -60.0f, 75.0, 90.0, 245.0, 50.0 - 34.6410}),
    [](const ::testing::TestParamInfo<Disc_Case>& i) { return std::string(i.param.name); });

TEST_F(Model3DWindow, ViewDialogShowsItsPicture) {
  ui::set_resources({{}, Model3D_Modeless_Dialogs()});
  kit_.push_events({ui::Message::menu(kCmdView)});
  kit_.push_edit({1265, 0, 0, 30});
  kit_.push_event(ui::Message::push_button(kDialogView, 1257));
  kit_.push_events({ui::Message::menu(kCmdExit)});
  Model3D_Main();
  EXPECT_TRUE(has("1311 in 123")) << kit_.transcript_text();
  // Through a picture in a folder of the run.
  EXPECT_TRUE(has("/vellumar-model_" + std::to_string(::getpid()) + "_")) << kit_.transcript_text();
  EXPECT_TRUE(has("/position-")) << kit_.transcript_text();
}

// The printed page carries the stamp: blue text ending 1 % of the width from
// the right edge with its baseline 2 % of the height above the bottom; the
// PostScript file is written.
TEST_F(Model3DWindow, PrintedPageCarriesTheStamp) {
  kit_.push_events({ui::Message::menu(kCmdExit)});
  Model3D_Main();
  ASSERT_GT(Model3D_Object().facet_count(), 0);
  EXPECT_EQ(Model3D_Stamp_Text(), "vellumar " + std::string(tavelox::kSuiteVersion));
  std::string error;
  const std::optional<platform::gfx::Raster> page = Model3D_Print_Page(800, 600, &error);
  ASSERT_TRUE(page) << error;
  int blue = 0, left = 800, right = -1, low = 600, high = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (page->at(x, y) == platform::gfx::rgb(0, 0, 255)) {
        ++blue;
        left = std::min(left, x);
        right = std::max(right, x);
        low = std::min(low, 599 - y);
        high = std::max(high, 599 - y);
      }
  EXPECT_GT(blue, 30);
  EXPECT_NEAR(right, 792, 3);              // 800 - 1 %
  EXPECT_GE(low, 10);                      // the baseline at 12 pixels
  EXPECT_LE(high, 12 + 12);                // one line of text of 9 pixels
  EXPECT_GT(left, 400);                    // right-justified: the text stands in the right half
  const std::string file = (dir_ / "print.ps").string();
  std::string message;
  ASSERT_TRUE(Model3D_Print("LINU", message, file)) << message;
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%!PS");
}

struct Print_Options_Case {
  const char* name;
  const char* file;  // typed into the options dialog ("" blank; "*" the test's folder)
  int button;
  bool written;
  bool incorrect;  // "Incorrect Filename " shown
};
void PrintTo(const Print_Options_Case& c, std::ostream* os) { *os << c.name; }

class Model3DPrintOptions : public Model3DWindow, public ::testing::WithParamInterface<Print_Options_Case> {};

// Print shows the kit's hard-copy options with the print file name; the
// name typed there is written, a blank one refused, Cancel prints nothing.
TEST_P(Model3DPrintOptions, OptionsDialogNamesThePrintFile) {
  const Print_Options_Case& c = GetParam();
  ui::set_resources({{}, plot::views::Views_Dialog_Resources("LINU")});
  const std::string file = std::string(c.file) == "*" ? (dir_ / "model print.ps").string() : std::string(c.file);
  kit_.push_dialog_answer({plot::views::kDialogHardCopyOptions, {{plot::views::kOptionsFile, file}}, c.button});
  kit_.push_events({ui::Message::menu(kCmdPrint), ui::Message::menu(kCmdExit)});
  Model3D_Main();
  EXPECT_TRUE(has("\"Hardcopy Options\"")) << kit_.transcript_text();
  EXPECT_TRUE(has("filename.ps")) << kit_.transcript_text();  // the name offered
  if (std::string(c.file) == "*") {
    EXPECT_EQ(fs::exists(file), c.written);
  }
  EXPECT_EQ(has("Incorrect Filename"), c.incorrect) << kit_.transcript_text();
}

INSTANTIATE_TEST_SUITE_P(Cases, Model3DPrintOptions,
                         ::testing::Values(Print_Options_Case{"Written", "*", ui::kButtonOk, true, false},
                                           Print_Options_Case{"Cancelled", "*", ui::kButtonCancel, false, false},
                                           Print_Options_Case{"Blank", "  ", ui::kButtonOk, false, true}),
                         [](const ::testing::TestParamInfo<Print_Options_Case>& i) { return std::string(i.param.name); });

TEST_F(Model3DWindow, AboutWithoutTheProgramNamesTheWindow) {
  kit_.push_events({ui::Message::menu(kCmdAbout), ui::Message::menu(kCmdExit)});
  Model3D_Main();
  EXPECT_TRUE(has("\"About...\"")) << kit_.transcript_text();
}

TEST_F(Model3DWindow, WebSiteWithoutBrowserGivesMessage) {
  kit_.push_events({ui::Message::menu(kCmdWebSite)});
  Model3D_Main();
  EXPECT_TRUE(has("No web browser is set in the preferences"));
}

TEST_F(Model3DWindow, UnknownGraphKindWritesFaultLine) {
  plot::views::Plot().Graph_Kind = "single";
  testing::internal::CaptureStdout();
  Model3D_Main();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Fault: /lvmar_3dmodel/Model3D_Main/019"), std::string::npos);
  EXPECT_EQ(plot::views::Plot().Graph_Kind.trimmed(), "single");
}

}  // namespace
