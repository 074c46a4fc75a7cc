// The multi-pattern commands of the root window on the headless kit: each
// Plot-menu command gives its graph kind, picture and read-out or opens its
// window (transcript), the refusals reach the error box and leave the graph
// as it was, the preferences reach the graphs' settings (every field, and
// the colours the pictures are painted in), the contour corrections go back
// to the preferences; then the mouse on the contour map (read-out, row zoom
// by pattern and by temperature, click, right-click reset, failed zoom) and
// the turning of the 3-D graphs with its clamps.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/core_version.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_multi.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

// The 3-D layer's off-screen library keeps a few allocations for the run.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
namespace ct = plot::views::contour;

// Colour number r + 256 g + 65536 b of the preferences, and the picture's colour.
constexpr int pref_colour(int r, int g, int b) { return r + 256 * g + 65536 * b; }

class MultiGraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = fs::temp_directory_path() / ("vellumar_multi_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    old_home_ = std::getenv("HOME") != nullptr ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    fs::current_path(root_);
    reset();
    ASSERT_TRUE(init_configure());
    Install_Shell_Switches();
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(1024, 500);
    // One pixel per graphics unit: pixel (x, y) is the point (x, 800 - y).
    views::Plot().Pixel_Width = 1201;
    views::Plot().Pixel_Height = 801;
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    Reset_Mouse_State();
    views::model3d::Reset_Model3D();
    views::generic::Reset_Generic_Graphics();
    Reset_Multi_State();
    kit_.reset();
  }
  // n profiles of 60 points x = 10 + 0.5 i, a peak moving with the profile
  // number, temperatures t0 + dt (j - 1); then the multi-pattern 2-D graph.
  void load(int n, float t0 = 0.0f, float dt = 0.0f, int points = 60) {
    for (int j = 1; j <= n; ++j) {
      const int slot = pt::Append_Profile_Slot();
      auto& m = pt::Profile_Table().Mono(slot);
      m.Npts = points;
      m.X.resize(static_cast<std::size_t>(points));
      m.Y.resize(static_cast<std::size_t>(points));
      for (int i = 0; i < points; ++i) {
        const float d = static_cast<float>(i) - 10.0f - 6.0f * static_cast<float>(j);
        m.X[static_cast<std::size_t>(i)] = 10.0f + 0.5f * static_cast<float>(i);
        m.Y[static_cast<std::size_t>(i)] = 10.0f + 100.0f * std::exp(-d * d / 8.0f);
      }
      m.X_Allocated = m.Y_Allocated = true;
      m.X_Min = m.X.front();
      m.X_Max = m.X.back();
      m.Y_Min = 10.0f;
      m.Y_Max = 110.0f;
      m.T_Sample = t0 + dt * static_cast<float>(j - 1);
      m.Scattering_Variable = "2theta";
      pt::Profile_Table().Prf(slot).Kind = "DATA";
      pt::Profile_Table().Prf(slot).Filename = "p" + std::to_string(j) + ".dat";
    }
    views::Set_Xspace("2theta");
    Set_Graph_Multi();
    views::Plot_ReMake();
  }
  bool has_line(std::string_view line) const {
    for (const std::string& l : kit_.transcript())
      if (l == line) return true;
    return false;
  }
  bool has_text(std::string_view text) const { return kit_.transcript_text().find(text) != std::string::npos; }
  std::string kind() const { return std::string(views::Plot().Graph_Kind.trimmed()); }
  const gfx::Raster* picture() const { return gfx::picture_raster(views::Plot().Plot_Bitmap); }
  void command(int c) { ihand_winroot(ui::Message::menu(c)); }
  // Pixel of a point of the contour map's plot units (x, row).
  static int px(float x, float x0, float x1) {
    return static_cast<int>(std::lround(views::Graph_Frame::X0 + (x - x0) / (x1 - x0) *
                                                                     (views::Graph_Frame::X1 - views::Graph_Frame::X0)));
  }
  static int py(float y, float y0, float y1) {
    const double g = views::Graph_Frame::Y0 + (y - y0) / (y1 - y0) * (views::Graph_Frame::Y1 - views::Graph_Frame::Y0);
    return static_cast<int>(std::lround(800.0 - g));
  }
  void mouse(const ui::Message& m) { ihand_winroot(m); }
  int window() const { return Program().Window.picture; }

  fs::path old_cwd_, root_;
  std::optional<std::string> old_home_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// ---- The Plot-menu commands

struct Command_Case {
  const char* name;
  int command;
  const char* kind;        // the graph kind afterwards
  const char* transcript;  // a line the command leaves in the transcript ("" none)
  bool angles;             // the angle read-out in status parts 3 and 4
  int contour_rows;        // rows of the contour matrix afterwards (0: not built)
};
void PrintTo(const Command_Case& c, std::ostream* os) { *os << c.name; }

class MultiGraphCommands : public MultiGraphs, public ::testing::WithParamInterface<Command_Case> {};

TEST_P(MultiGraphCommands, CommandGivesItsGraphOrWindow) {
  const Command_Case& c = GetParam();
  load(5);
  const long calls = views::Plot().Graph_Calls;
  kit_.clear_transcript();
  command(c.command);
  EXPECT_EQ(kind(), c.kind) << kit_.transcript_text();
  if (*c.transcript != 0) {
    EXPECT_TRUE(has_text(c.transcript)) << kit_.transcript_text();
  }
  EXPECT_FALSE(has_text("box \"Error Message\"")) << kit_.transcript_text();
  EXPECT_FALSE(Program().Faulted);
  EXPECT_GT(views::Plot().Graph_Calls, calls);
  if (c.angles) {
    EXPECT_EQ(Shell().Status_Parts[3], " Rotation :     0.00");
    EXPECT_EQ(Shell().Status_Parts[4], " Elevation :    22.00");
    EXPECT_EQ(views::Plot().View_Rotation, 0.0f);
    EXPECT_EQ(views::Plot().View_Elevation, 22.0f);
  }
  const ct::Contour_Data_Type& d = ct::Contour_Data();
  if (c.contour_rows > 0) {
    ASSERT_TRUE(d.Built);
    EXPECT_EQ(d.ny(), c.contour_rows);
    EXPECT_EQ(d.Contour_Y_Title.trimmed(), "Pattern");
  } else {
    EXPECT_FALSE(d.Built);
  }
}

const std::string kModelTitle = "child 1 \"vellumar " + std::string(tavelox::kSuiteVersion) + "\" size 800";

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiGraphCommands,
    ::testing::Values(Command_Case{"Graph3D", kCmdGraph3D, "graph3d", "", true, 0},
                      Command_Case{"Contour", kCmdGraph2DContour, "graph2dcontour", "", false, 5},
                      Command_Case{"Surface", kCmdGraph3DSurface, "graph3dsurf", "", true, 5},
                      // The model window opens with its menu; when the script ends it
                      // closes and the main window keeps its kind.
                      Command_Case{"Model", kCmdModel3D, "multi", "\" size 800\nmenu 30002\n", false, 5},
                      Command_Case{"Generic", kCmdGenericGraphics, "multi", "Generic Graphics on Vellumar", false, 0}),
    [](const ::testing::TestParamInfo<Command_Case>& i) { return std::string(i.param.name); });

TEST_F(MultiGraphs, ModelWindowGivesTheMainMenuBackAndRedrawsTheKindItFound) {
  load(5);
  command(kCmdGraph2DContour);
  ASSERT_EQ(kind(), "graph2dcontour");
  const long calls = views::Plot().Graph_Calls;
  kit_.clear_transcript();
  command(kCmdModel3D);
  const std::string t = kit_.transcript_text();
  const std::size_t model_menu = t.find("menu 30002\n");
  const std::size_t main_menu = t.find("menu 30001\n", model_menu == std::string::npos ? 0 : model_menu);
  ASSERT_NE(model_menu, std::string::npos) << t;
  EXPECT_NE(main_menu, std::string::npos) << t;
  EXPECT_EQ(kind(), "graph2dcontour");
  EXPECT_EQ(views::model3d::Model3D().window, 0);
  // The map drawn before the window and once more after it.
  EXPECT_GE(views::Plot().Graph_Calls, calls + 1);
}

// The model window's item states reach its menu: the opening greys two
// render methods and checks the fourth, a render command moves the check.
TEST_F(MultiGraphs, ModelMenuItemStatesReachTheFrame) {
  load(5);
  kit_.push_events({ui::Message::menu(views::model3d::kCmdWireframe + 3)});
  kit_.clear_transcript();
  command(kCmdModel3D);
  const std::string t = kit_.transcript_text();
  const std::size_t opened = t.find("menu 30002\n");
  ASSERT_NE(opened, std::string::npos) << t;
  for (const char* line : {"menu 40051 enabled off", "menu 40055 enabled off", "menu 40054 checked on",
                           "menu 40053 checked on", "menu 40054 checked off"})
    EXPECT_NE(t.find(std::string(line) + "\n", opened), std::string::npos) << line << "\n" << t;
  // Neither the window's own items nor, after it, the main window's.
  for (const char* command : {"4005", "4001", "4002", "4003", "4012"})
    EXPECT_EQ(t.find(std::string("the menu has no command ") + command), std::string::npos) << command << "\n" << t;
  EXPECT_EQ(views::model3d::Model3D().render_method, 3);
}

// The model window writes "Model 3D" into part 5 of the frame's status bar
// and its About shows the program's About dialog; on closing the main
// window's parts come back.
TEST_F(MultiGraphs, ModelStatusBarAndAboutThenTheMainPartsBack) {
  load(5);
  command(kCmdGraph3D);
  ASSERT_EQ(Shell().Status_Parts[3], " Rotation :     0.00");
  kit_.push_events({ui::Message::menu(views::model3d::kCmdAbout)});
  kit_.push_dialog_answer({kDialogAbout, {}, ui::kButtonOk});
  kit_.clear_transcript();
  command(kCmdModel3D);
  const std::string t = kit_.transcript_text();
  const std::size_t model = t.find("status bar 30100 part 5 \"Model 3D\"");
  ASSERT_NE(model, std::string::npos) << t;
  const std::size_t about = t.find("\"Vellumar-2006\"", model);
  EXPECT_NE(about, std::string::npos) << t;
  EXPECT_EQ(Status_Text(5), "graph3d");
  EXPECT_EQ(Status_Text(3), " Rotation :     0.00");
  EXPECT_EQ(Status_Text(4), " Elevation :    22.00");
}

TEST_F(MultiGraphs, SequentialResultsButtonOpensTheGenericWindowAndAsksForAFile) {
  load(5);
  kit_.push_file_answer(std::nullopt);
  kit_.clear_transcript();
  command(kCmdSequentialResults);
  EXPECT_TRUE(has_text("Generic Graphics on Vellumar")) << kit_.transcript_text();
  EXPECT_TRUE(has_text("selector open ")) << kit_.transcript_text();
  EXPECT_EQ(views::generic::Generic_State().window, 0);
  EXPECT_EQ(kind(), "multi");
}

class GenericFromEveryKind : public MultiGraphs, public ::testing::WithParamInterface<int> {};

// Leaving the generic window rebuilds or redraws the main graph of any kind
// (the rebuild alone would stop the program on the 3-D and contour kinds).
TEST_P(GenericFromEveryKind, LeavingRedrawsTheMainGraph) {
  load(5);
  command(GetParam());
  const std::string before = kind();
  const Toolbar_Positions bars = Shown_Toolbars();
  ASSERT_NE(bars.first, 0);
  const long calls = views::Plot().Graph_Calls;
  kit_.clear_transcript();
  command(kCmdGenericGraphics);
  EXPECT_FALSE(Program().Faulted);
  EXPECT_EQ(kind(), before);
  // The window's own bar stood on the frame; the main window's is back.
  EXPECT_TRUE(has_text("30108 16x16: 40200")) << kit_.transcript_text();
  EXPECT_EQ(Shown_Toolbars().first, bars.first);
  EXPECT_EQ(Shown_Toolbars().fourth, bars.fourth);
  EXPECT_EQ(ui::find_widget(views::generic::kGenericToolbar), nullptr);
  EXPECT_GT(views::Plot().Graph_Calls, calls);
  // The main menu is back on the frame after the generic window's own.
  const std::string t = kit_.transcript_text();
  const std::size_t own = t.find("menu 30003\n");
  ASSERT_NE(own, std::string::npos) << t;
  EXPECT_NE(t.find("menu 30001\n", own), std::string::npos) << t;
}

INSTANTIATE_TEST_SUITE_P(Kinds, GenericFromEveryKind,
                         ::testing::Values(kCmdGraph3D, kCmdGraph2DContour, kCmdGraph3DSurface, 40027),
                         [](const ::testing::TestParamInfo<int>& i) { return "Command" + std::to_string(i.param); });

// The X space menu (popup 40006) is greyed for the contour and 3-D kinds
// and given back for the 2-D ones: its conversions rebuild a 2-D graph.
TEST_F(MultiGraphs, XspaceMenuGreyedForTheMultiPatternKinds) {
  load(5);
  for (int c : {kCmdGraph3D, kCmdGraph2DContour, kCmdGraph3DSurface}) {
    SCOPED_TRACE(c);
    kit_.clear_transcript();
    command(c);
    EXPECT_TRUE(has_line("menu 40006 enabled off")) << kit_.transcript_text();
    EXPECT_FALSE(has_text("no command 40006")) << kit_.transcript_text();
  }
  kit_.clear_transcript();
  command(40027);
  EXPECT_TRUE(has_line("menu 40006 enabled on")) << kit_.transcript_text();
}

struct Refusal_Case {
  const char* name;
  int command;
  int profiles;
  int points;
  const char* message;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

class MultiGraphRefusals : public MultiGraphs, public ::testing::WithParamInterface<Refusal_Case> {};

// Too few rows or points: the error box with "ERROR: " and the message, the
// graph and the matrix as they were.
TEST_P(MultiGraphRefusals, RefusedBuildShowsTheErrorAndKeepsTheGraph) {
  const Refusal_Case& c = GetParam();
  load(c.profiles, 0.0f, 0.0f, c.points);
  const long calls = views::Plot().Graph_Calls;
  kit_.clear_transcript();
  command(c.command);
  EXPECT_TRUE(has_text(std::string("ERROR: ") + c.message)) << kit_.transcript_text();
  EXPECT_EQ(kind(), "multi");
  EXPECT_EQ(views::Plot().Graph_Calls, calls);
  EXPECT_FALSE(ct::Contour_Data().Built);
  EXPECT_FALSE(has_text("menu 30002"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiGraphRefusals,
    ::testing::Values(Refusal_Case{"ContourThreeRows", kCmdGraph2DContour, 3, 60, "Data points along Y < 4"},
                      Refusal_Case{"SurfaceThreeRows", kCmdGraph3DSurface, 3, 60, "Data points along Y < 4"},
                      Refusal_Case{"ModelThreeRows", kCmdModel3D, 3, 60, "Data points along Y < 4"},
                      Refusal_Case{"ContourNinePoints", kCmdGraph2DContour, 4, 9, "Data points along X < 10"},
                      Refusal_Case{"SurfaceNinePoints", kCmdGraph3DSurface, 4, 9, "Data points along X < 10"}),
    [](const ::testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

// ---- The preferences in the graphs

TEST_F(MultiGraphs, EveryPreferenceReachesTheGraphSettings) {
  Preferences_Type& p = Preferences();
  p.Graph3D_Title = "three d";
  p.Graph3D_Background_Colour = 11;
  p.Surface_Title = "surface";
  p.Surface_Colours = {21, 22, 23, 24};
  p.Surface_Type = 3;
  p.Contour_Title = "contour map";
  p.Contour_Colours = {31, 32, 33, 34};
  p.Contour_Type = 4;
  p.Contour_Levels = 12;
  p.Contour_Granularity = 17;
  for (int k = 0; k < 20; ++k) p.Custom_Level_Colours[static_cast<std::size_t>(k)] = 100 + k;
  p.Title_Text = {41, 2, 3, 2, 14};
  p.Label_X_Text = {42, 4, 1, 1, 15};
  p.Label_Y_Text = {43, 3, 2, 1, 16};
  p.Scale_X_Text = {44, 3, 1, 1, 17};
  p.Scale_Y_Text = {45, 3, 1, 1, 18};
  for (int k = 0; k < 12; ++k) p.Curve_Styles[static_cast<std::size_t>(k)].Line_Colour = 200 + k;
  Apply_Graph_Preferences();
  const ct::Multi_Graph_Preferences& m = ct::Multi_Prefs();
  EXPECT_EQ(m.Graph3D_Title.trimmed(), "three d");
  EXPECT_EQ(m.Graph3D_Background, 11);
  EXPECT_EQ(m.Surface_Title.trimmed(), "surface");
  EXPECT_EQ(m.Surface_Background, 21);
  EXPECT_EQ(m.Surface_Lattice, 22);
  EXPECT_EQ(m.Surface_Min_Z, 23);
  EXPECT_EQ(m.Surface_Max_Z, 24);
  EXPECT_EQ(m.Surface_Type, 3);
  EXPECT_EQ(m.Contour_Title.trimmed(), "contour map");
  EXPECT_EQ(m.Contour_Background, 31);
  EXPECT_EQ(m.Contour_Foreground, 32);
  EXPECT_EQ(m.Contour_Min_Z, 33);
  EXPECT_EQ(m.Contour_Max_Z, 34);
  EXPECT_EQ(m.Contour_Type, 4);
  EXPECT_EQ(m.Contour_Levels, 12);
  EXPECT_EQ(m.Contour_Granularity, 17);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(m.Contour_Custom_Colours[static_cast<std::size_t>(k)], 100 + k) << k;
  const std::pair<const ct::Text_Look*, std::array<int, 3>> looks[] = {
      {&m.Title, {41, 2, 14}}, {&m.X_Title, {42, 4, 15}}, {&m.Y_Title, {43, 3, 16}},
      {&m.X_Scale, {44, 3, 17}}, {&m.Y_Scale, {45, 3, 18}}};
  for (const auto& [look, want] : looks) {
    EXPECT_EQ(look->colour, want[0]);
    EXPECT_EQ(look->position, want[1]);
    EXPECT_EQ(look->size, want[2]);
  }
  for (int k = 0; k < 12; ++k) EXPECT_EQ(m.Line_Colours[static_cast<std::size_t>(k)], 200 + k) << k;
}

struct Colour_Case {
  const char* name;
  int command;
  int r, g, b;
};
void PrintTo(const Colour_Case& c, std::ostream* os) { *os << c.name; }

class MultiGraphColours : public MultiGraphs, public ::testing::WithParamInterface<Colour_Case> {};

// The background the preferences name is the colour of the picture's corner.
TEST_P(MultiGraphColours, PreferenceBackgroundPaintsThePicture) {
  const Colour_Case& c = GetParam();
  Preferences().Graph3D_Background_Colour = pref_colour(c.r, c.g, c.b);
  Preferences().Surface_Colours[0] = pref_colour(c.r, c.g, c.b);
  Preferences().Contour_Colours[0] = pref_colour(c.r, c.g, c.b);
  Apply_Graph_Preferences();
  load(5);
  command(c.command);
  const gfx::Raster* r = picture();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->at(1, 1), gfx::rgb(c.r, c.g, c.b));
  EXPECT_EQ(r->at(r->width() - 2, r->height() - 2), gfx::rgb(c.r, c.g, c.b));
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiGraphColours,
                         ::testing::Values(Colour_Case{"Graph3D", kCmdGraph3D, 220, 200, 253},
                                           Colour_Case{"Surface", kCmdGraph3DSurface, 193, 193, 132},
                                           Colour_Case{"Contour", kCmdGraph2DContour, 214, 214, 214},
                                           Colour_Case{"ContourOther", kCmdGraph2DContour, 12, 34, 56}),
                         [](const ::testing::TestParamInfo<Colour_Case>& i) { return std::string(i.param.name); });

struct Correction_Case {
  const char* name;
  int levels, granularity;
  int want_levels, want_granularity;
};
void PrintTo(const Correction_Case& c, std::ostream* os) { *os << c.name; }

class ContourCorrections : public MultiGraphs, public ::testing::WithParamInterface<Correction_Case> {};

// Contour type 5 draws corrected levels and granularity, and the
// preferences then hold the corrected values (the examples of the map).
TEST_P(ContourCorrections, CorrectedValuesGoBackToThePreferences) {
  const Correction_Case& c = GetParam();
  Preferences().Contour_Type = 5;
  Preferences().Contour_Levels = c.levels;
  Preferences().Contour_Granularity = c.granularity;
  load(5);
  command(kCmdGraph2DContour);
  ASSERT_EQ(kind(), "graph2dcontour");
  EXPECT_EQ(Preferences().Contour_Levels, c.want_levels);
  EXPECT_EQ(Preferences().Contour_Granularity, c.want_granularity);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourCorrections,
                         ::testing::Values(Correction_Case{"Seven", 7, 1, 4, 3}, Correction_Case{"TwentyOne", 21, 60, 20, 50},
                                           Correction_Case{"Zero", 0, 20, 4, 20},
                                           Correction_Case{"Twelve", 12, 30, 12, 30}),
                         [](const ::testing::TestParamInfo<Correction_Case>& i) { return std::string(i.param.name); });

TEST_F(MultiGraphs, OtherContourTypesLeaveThePreferencesAlone) {
  Preferences().Contour_Type = 1;
  Preferences().Contour_Levels = 7;
  Preferences().Contour_Granularity = 1;
  load(5);
  command(kCmdGraph2DContour);
  EXPECT_EQ(Preferences().Contour_Levels, 7);
  EXPECT_EQ(Preferences().Contour_Granularity, 1);
}

// ---- The mouse on the contour map

class ContourMouse : public MultiGraphs {
 protected:
  // The map of all n rows over the whole x range.
  void map(int n, float t0 = 0.0f, float dt = 0.0f) {
    load(n, t0, dt);
    command(kCmdGraph2DContour);
    ASSERT_EQ(kind(), "graph2dcontour");
    const ct::Contour_Data_Type& d = ct::Contour_Data();
    x0_ = d.Contour_X.front();
    x1_ = d.Contour_X.back();
    y0_ = d.Contour_Y.front();
    y1_ = d.Contour_Y.back();
  }
  void drag(float xa, float ya, float xb, float yb) {
    mouse(ui::Message::press(window(), 1, px(xa, x0_, x1_), py(ya, y0_, y1_)));
    mouse(ui::Message::move(window(), px(0.5f * (xa + xb), x0_, x1_), py(0.5f * (ya + yb), y0_, y1_)));
    mouse(ui::Message::move(window(), px(xb, x0_, x1_), py(yb, y0_, y1_)));
    mouse(ui::Message::release(window(), 1, px(xb, x0_, x1_), py(yb, y0_, y1_)));
  }
  float x0_ = 0, x1_ = 1, y0_ = 0, y1_ = 1;
};

TEST_F(ContourMouse, DragUpwardsFromRowTwoPointFourToFivePointSixShowsRowsTwoToSix) {
  map(8);
  drag(15.2f, 2.4f, 29.8f, 5.6f);
  const views::Plot_State& ps = views::Plot();
  EXPECT_EQ(ps.Contour_First, 2);
  EXPECT_EQ(ps.Contour_Last, 6);
  const ct::Contour_Data_Type& d = ct::Contour_Data();
  ASSERT_EQ(d.ny(), 5);
  EXPECT_EQ(d.Contour_Y.front(), 2.0f);
  EXPECT_EQ(d.Contour_Y.back(), 6.0f);
  EXPECT_EQ(d.Contour_Drawn_First, 2);
  EXPECT_EQ(d.Contour_Drawn_Last, 6);
  // The x window is the band's, to a pixel's width (0.5 units of x per 28 pixels).
  const float pixel = (x1_ - x0_) / 840.0f;
  EXPECT_NEAR(ps.Win_Xmin, 15.2f, pixel);
  EXPECT_NEAR(ps.Win_Xmax, 29.8f, pixel);
  EXPECT_NEAR(ps.Drawn_Xmin, 15.2f, pixel);
  // Points strictly inside the window: x = 15.5 .. 29.5.
  EXPECT_EQ(d.Contour_X.front(), 15.5f);
  EXPECT_EQ(d.Contour_X.back(), 29.5f);
  EXPECT_EQ(Multi_Mouse().Contour_Band_State, 0);
  EXPECT_FALSE(Shell().Mouse_Release);
}

TEST_F(ContourMouse, DownwardDragGivesTheSameRows) {
  map(8);
  drag(30.0f, 5.6f, 15.0f, 2.4f);
  EXPECT_EQ(views::Plot().Contour_First, 2);
  EXPECT_EQ(views::Plot().Contour_Last, 6);
}

// Rows by temperature: 100, 150, ..., 450; the first row is the one below
// the band's low temperature, the last the one below its high temperature.
struct Temperature_Case {
  const char* name;
  float t_low, t_high;
  int first, last;
};
void PrintTo(const Temperature_Case& c, std::ostream* os) { *os << c.name; }

class ContourMouseTemperature : public ContourMouse, public ::testing::WithParamInterface<Temperature_Case> {};

TEST_P(ContourMouseTemperature, BandRowsFollowTheTemperatureTable) {
  const Temperature_Case& c = GetParam();
  map(8, 100.0f, 50.0f);
  ASSERT_EQ(ct::Contour_Data().Contour_Y_Title.trimmed(), "Temperature");
  drag(15.0f, c.t_low, 30.0f, c.t_high);
  EXPECT_EQ(views::Plot().Contour_First, c.first);
  EXPECT_EQ(views::Plot().Contour_Last, c.last);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourMouseTemperature,
                         ::testing::Values(Temperature_Case{"Middle", 160.0f, 360.0f, 2, 6},
                                           Temperature_Case{"FromTheBottom", 100.0f, 270.0f, 1, 4},
                                           Temperature_Case{"ToTheTop", 210.0f, 450.0f, 3, 8}),
                         [](const ::testing::TestParamInfo<Temperature_Case>& i) { return std::string(i.param.name); });

TEST_F(ContourMouse, ClickGoesBackToTheDrawnMap) {
  map(8);
  drag(15.2f, 2.4f, 29.8f, 5.6f);
  const views::Plot_State& ps = views::Plot();
  const float xmin = ps.Drawn_Xmin, xmax = ps.Drawn_Xmax;
  // A press and release at one place: the view and rows stay the drawn ones.
  y0_ = 2.0f;
  y1_ = 6.0f;
  x0_ = ct::Contour_Data().Contour_X.front();
  x1_ = ct::Contour_Data().Contour_X.back();
  drag(20.0f, 3.0f, 20.0f, 5.0f);
  EXPECT_EQ(ps.Contour_First, 2);
  EXPECT_EQ(ps.Contour_Last, 6);
  EXPECT_EQ(ps.Win_Xmin, xmin);
  EXPECT_EQ(ps.Win_Xmax, xmax);
}

TEST_F(ContourMouse, RightPressShowsAllRowsOverTheWholeRange) {
  map(8);
  drag(15.2f, 2.4f, 29.8f, 5.6f);
  mouse(ui::Message::press(window(), 3, 500, 400));
  const views::Plot_State& ps = views::Plot();
  EXPECT_EQ(ps.Contour_First, 1);
  EXPECT_EQ(ps.Contour_Last, 8);
  EXPECT_EQ(ps.Win_Xmin, ps.Data_Xmin);
  EXPECT_EQ(ps.Win_Xmax, ps.Data_Xmax);
  EXPECT_EQ(ct::Contour_Data().ny(), 8);
  EXPECT_EQ(kind(), "graph2dcontour");
}

TEST_F(ContourMouse, TooFewRowsInTheBandFallBackToTheDrawnMap) {
  map(8);
  kit_.clear_transcript();
  drag(15.0f, 2.4f, 30.0f, 3.4f);  // rows 2..3: three fewer than four
  EXPECT_TRUE(has_text("ERROR: Data points along Y < 4")) << kit_.transcript_text();
  const views::Plot_State& ps = views::Plot();
  EXPECT_EQ(ps.Contour_First, 1);
  EXPECT_EQ(ps.Contour_Last, 8);
  EXPECT_EQ(ct::Contour_Data().ny(), 8);
  EXPECT_EQ(ps.Win_Xmin, ps.Drawn_Xmin);
}

struct Readout_Case {
  const char* name;
  float x, y;
  const char* part3;
  const char* part4;
};
void PrintTo(const Readout_Case& c, std::ostream* os) { *os << c.name; }

class ContourReadout : public ContourMouse, public ::testing::WithParamInterface<Readout_Case> {};

TEST_P(ContourReadout, CursorGivesXAndPatternNumber) {
  const Readout_Case& c = GetParam();
  map(8);
  mouse(ui::Message::move(window(), px(c.x, x0_, x1_), py(c.y, y0_, y1_)));
  EXPECT_EQ(Shell().Status_Parts[3], c.part3);
  EXPECT_EQ(Shell().Status_Parts[4], c.part4);
}

// The map's x runs over the points 10.5 .. 39.0 on 840 pixels: x = 20 is
// pixel 280 exactly, x = 25 falls between pixels and reads as pixel 427's
// 10.5 + 427 / 840 * 28.5 = 24.9875.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContourReadout,
    ::testing::Values(Readout_Case{"Inside", 20.0f, 3.3f, " X=      20.0000", " Pattern:   3"},
                      Readout_Case{"RoundsUp", 25.0f, 6.6f, " X=      24.9875", " Pattern:   7"},
                      Readout_Case{"LeftOfTheMap", 9.0f, 3.0f, " ", " "},
                      Readout_Case{"AboveTheLastRow", 20.0f, 8.4f, " ", " "}),
    [](const ::testing::TestParamInfo<Readout_Case>& i) { return std::string(i.param.name); });

// ---- Turning the 3-D graphs

struct Turn_Case {
  const char* name;
  const char* kind;
  float rotation, elevation;     // before the drag
  std::vector<std::pair<int, int>> moves;  // pixel steps after the press at (600, 400)
  float want_rotation, want_elevation;
};
void PrintTo(const Turn_Case& c, std::ostream* os) { *os << c.name; }

class Turning : public MultiGraphs, public ::testing::WithParamInterface<Turn_Case> {};

TEST_P(Turning, EachMoveTurnsOneDegreeWithinTheLimits) {
  const Turn_Case& c = GetParam();
  load(5);
  command(std::string(c.kind) == "graph3d" ? kCmdGraph3D : kCmdGraph3DSurface);
  ASSERT_EQ(kind(), c.kind);
  views::Plot().View_Rotation = c.rotation;
  views::Plot().View_Elevation = c.elevation;
  int x = 600, y = 400;
  mouse(ui::Message::press(window(), 1, x, y));
  EXPECT_TRUE(Multi_Mouse().Turn_Active);
  const long calls = views::Plot().Graph_Calls;
  for (const auto& [dx, dy] : c.moves) {
    x += dx;
    y += dy;
    mouse(ui::Message::move(window(), x, y));
  }
  // Every move redraws the whole graph.
  EXPECT_EQ(views::Plot().Graph_Calls, calls + static_cast<long>(c.moves.size()));
  mouse(ui::Message::release(window(), 1, x, y));
  EXPECT_FALSE(Multi_Mouse().Turn_Active);
  EXPECT_EQ(views::Plot().View_Rotation, c.want_rotation);
  EXPECT_EQ(views::Plot().View_Elevation, c.want_elevation);
  EXPECT_EQ(Shell().View_Rotation, c.want_rotation);
  // A move after the release turns nothing.
  mouse(ui::Message::move(window(), x + 5, y - 5));
  EXPECT_EQ(views::Plot().View_Rotation, c.want_rotation);
}

// Pixel y grows downwards: a move up (dy < 0) raises the graphics y.
INSTANTIATE_TEST_SUITE_P(
    Cases, Turning,
    ::testing::Values(
        Turn_Case{"RightAndUp", "graph3d", 0.0f, 22.0f, {{3, -2}, {3, -2}, {3, -2}}, 3.0f, 25.0f},
        Turn_Case{"RotationStaysAt180", "graph3d", 180.0f, 22.0f, {{4, -1}, {4, -1}}, 180.0f, 24.0f},
        Turn_Case{"LeftAfter180", "graph3d", 180.0f, 22.0f, {{4, -1}, {-4, -1}}, 179.0f, 24.0f},
        Turn_Case{"HorizontalDragLowersElevationToZero", "graph3dsurf", 0.0f, 2.0f,
                  {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 4.0f, 0.0f},
        Turn_Case{"ElevationStaysAt45", "graph3dsurf", 0.0f, 44.0f, {{-1, -1}, {-1, -1}}, -2.0f, 45.0f},
        Turn_Case{"RotationStopsAtMinus180", "graph3d", -179.0f, 10.0f, {{-1, 1}, {0, 1}, {0, 1}}, -180.0f, 7.0f}),
    [](const ::testing::TestParamInfo<Turn_Case>& i) { return std::string(i.param.name); });

TEST_F(MultiGraphs, TurningWritesTheAnglesIntoTheStatusBar) {
  load(5);
  command(kCmdGraph3D);
  mouse(ui::Message::press(window(), 3, 600, 400));
  mouse(ui::Message::move(window(), 610, 390));
  EXPECT_EQ(Shell().Status_Parts[3], " Rotation :     1.00");
  EXPECT_EQ(Shell().Status_Parts[4], " Elevation :    23.00");
  mouse(ui::Message::release(window(), 3, 610, 390));
}

}  // namespace
}  // namespace plot::shell
