// The display's dialogs and mouse over the headless kit: the level density
// dialog (first offer, the unit switch, Cancel, the greyed Style button),
// its colour and line-type dialogs, the map limits, the layer sum with its
// refusals, the plane with its refusals and status line, the isosurface
// level and box, the display colour choosers, the pointer read-out and the
// drags of modes 3 and 4. Expected values are the worked cases of the
// display's description and identities of the map.
#include <unistd.h>

#include <cmath>

#include "densmap/window/densmap_window_dialogs.h"
#include "densmap/window/densmap_window_draw.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;
namespace ui = platform::ui;
using ui::DialogAnswer;
using ui::Message;
using ui::UserEdit;

// A 12 x 12 x 12 map in a 6 x 6 x 6 cell whose values run from -2 to 10
// (a smooth bump), its statistics, the display entered.
class DisplayDialogs : public Window_Folder_Test {
 protected:
  void SetUp() override {
    Window_Folder_Test::SetUp();
    Reset_Densmap_Window();
    ui::Reset_Resources();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::Reset_Services();
    b_.reset();
    use_ = std::make_unique<ui::ScopedBackend>(b_);
    ui::ResourceTable t;
    t.dialogs = Display_Dialog_Resources();
    ui::set_resources(t);
    constexpr int n = 12;
    std::vector<float> rho(static_cast<std::size_t>(n * n * n));
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const double r2 = std::pow(i - 6.0, 2) + std::pow(j - 6.0, 2) + std::pow(k - 6.0, 2);
          rho[static_cast<std::size_t>(i + n * (j + n * k))] = static_cast<float>(-2.0 + 12.0 * std::exp(-r2 / 8.0));
        }
    set_map(rho, n, n, n, {6, 6, 6}, {90, 90, 90});
    auto& m = Density_Map_Data();
    m.Map_Title = "Dialog test map";
    tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), n, n, n}, m.Map_Max, m.Map_Min, m.Map_Mean,
                                       m.Map_Sigma);
    Set_Display_Size(400, 300);
    Enter_Map_Display();
    b_.clear_transcript();
  }
  void TearDown() override {
    use_.reset();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    Window_Folder_Test::TearDown();
  }
  // The kit's transcript and the messages shown, in one text.
  std::string transcript() const {
    std::string t = b_.transcript_text();
    for (const std::string& m : Program_State().Shown_Messages) t += "message: " + m + "\n";
    return t;
  }
  std::size_t count(const std::string& what) const {
    std::size_t n = 0;
    const std::string t = transcript();
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  }
  void clear() {
    b_.clear_transcript();
    Program_State().Shown_Messages.clear();
  }
  void press(int dialog, int button) { b_.push_event(Message::push_button(dialog, button)); }
  ui::HeadlessBackend b_;
  std::unique_ptr<ui::ScopedBackend> use_;
};

float extended_min() {
  const auto& e = Density_Map_Data().Extended_Map;
  return *std::min_element(e.begin(), e.end());
}
float extended_max() {
  const auto& e = Density_Map_Data().Extended_Map;
  return *std::max_element(e.begin(), e.end());
}

// First use offers the map's range with the increment |max - min| / N; OK
// keeps it as the user's range and the levels lie at min + k (max - min)/(N + 1).
TEST_F(DisplayDialogs, LevelDialogOffersTheMapRangeAndKeepsItOnOk) {
  Map_Display_State_Type& d = Map_Display_State();
  const float lo = extended_min(), hi = extended_max();
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  const std::string t = transcript();
  char inc[32];
  std::snprintf(inc, sizeof inc, "%.4f", std::fabs(hi - lo) / 20.0);
  EXPECT_NE(t.find("modeless dialog 114 \"Level Density\""), std::string::npos) << t;
  EXPECT_NE(t.find(inc), std::string::npos) << t;
  EXPECT_TRUE(d.User_Level_Range);
  EXPECT_FALSE(d.Sigma_Levels);
  EXPECT_NEAR(d.Density_Level_Min, lo, 1e-3);
  EXPECT_NEAR(d.Density_Level_Max, hi, 1e-3);
  Set_Contour_Levels();
  for (int k = 1; k <= 20; ++k)
    EXPECT_NEAR(Section_Data().Level_Values[static_cast<std::size_t>(k - 1)], lo + static_cast<float>(k) * (hi - lo) / 21.0f,
                1e-3);
  EXPECT_NE(t.find("modeless dialog 114 closed"), std::string::npos);
  EXPECT_NE(t.find("picture"), std::string::npos) << "redrawn";
}

// The unit switch shows the sigma pair (the range over sigma); OK stores it
// back in density units. Cancel after edits keeps everything.
TEST_F(DisplayDialogs, LevelDialogUnitSwitchAndCancel) {
  Map_Display_State_Type& d = Map_Display_State();
  Density_Map_Data().Map_Sigma = 2.0f;
  const float lo = extended_min(), hi = extended_max();
  b_.push_edit(UserEdit{kLevelUnit, 0, 0, 2});
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.4f", hi / 2.0);
  EXPECT_NE(transcript().find(shown), std::string::npos) << transcript();
  EXPECT_TRUE(d.Sigma_Levels);
  EXPECT_NEAR(d.Sigma_Level_Min, lo, 1e-3);
  EXPECT_NEAR(d.Sigma_Level_Max, hi, 1e-3);

  // Cancel after a new count and minimum: the previous values stay.
  const Map_Display_State_Type before = d;
  clear();
  b_.push_edit(UserEdit{kLevelCount, 0, 0, 5});
  b_.push_edit(UserEdit{kLevelRange, 1, 1, std::string("1.0")});
  b_.push_edit(UserEdit{kLevelUnit, 0, 0, 1});
  press(kLevelDialog, ui::kButtonCancel);
  Display_Command(40047);
  EXPECT_EQ(d.Level_Count, before.Level_Count);
  EXPECT_TRUE(d.Sigma_Levels);
  EXPECT_FLOAT_EQ(d.Sigma_Level_Min, before.Sigma_Level_Min);
  EXPECT_FLOAT_EQ(d.Sigma_Level_Max, before.Sigma_Level_Max);
  EXPECT_NE(transcript().find("picture"), std::string::npos) << "redrawn after Cancel too";
}

// Style is greyed outside the contour-line mode; a letter in the range
// keeps the dialog open with a message.
TEST_F(DisplayDialogs, LevelDialogGreysStyleAndRefusesALetter) {
  Display_Command(40074);
  clear();
  b_.push_edit(UserEdit{kLevelRange, 1, 2, std::string("x")});
  press(kLevelDialog, ui::kButtonOk);
  press(kLevelDialog, ui::kButtonCancel);
  Display_Command(40047);
  const std::string t = transcript();
  EXPECT_NE(t.find("1244"), std::string::npos) << t;
  EXPECT_NE(t.find("greyed"), std::string::npos) << t;
  EXPECT_NE(t.find("The minimum and the maximum of the levels must be numbers"), std::string::npos) << t;
  EXPECT_FALSE(Map_Display_State().User_Level_Range);
}

// Colours: "Use Set User" with no swatch clicked applies the user set and
// marks the settings; a swatch click with the chooser sets that level.
TEST_F(DisplayDialogs, LevelColoursTakeTheUserSet) {
  Map_Display_State_Type& d = Map_Display_State();
  for (std::size_t k = 0; k < 20; ++k) d.User_Red[k] = 10, d.User_Green[k] = 20, d.User_Blue[k] = 30;
  press(kLevelDialog, kLevelColoursButton);
  b_.push_dialog_answer(DialogAnswer(kLevelColourDialog, {}, kFirstSwatch,
                                     {UserEdit{kColourSet, 0, 0, 3}, UserEdit{kSwatchLevel, 0, 0, 4}}));
  b_.push_colour_answer(0x102030);
  b_.push_dialog_answer(DialogAnswer(kLevelColourDialog, {}, ui::kButtonOk));
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  EXPECT_EQ(d.Level_Colour_Set, 3);
  EXPECT_TRUE(d.User_Colours_Defined);
  EXPECT_TRUE(Program_State().Settings_Changed);
  EXPECT_EQ(d.User_Red[3], 0x10);
  EXPECT_EQ(d.User_Green[3], 0x20);
  EXPECT_EQ(d.User_Blue[3], 0x30);
  EXPECT_EQ(d.User_Red[2], 10);
  EXPECT_EQ(Display_Palette().entry(kFirstLevelEntry + 3), platform::gfx::rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(Display_Palette().entry(kFirstLevelEntry), platform::gfx::rgb(10, 20, 30));

  // OK with the user set in use and nothing edited marks nothing.
  Program_State().Settings_Changed = false;
  press(kLevelDialog, kLevelColoursButton);
  b_.push_dialog_answer(DialogAnswer(kLevelColourDialog, {}, ui::kButtonOk));
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  EXPECT_FALSE(Program_State().Settings_Changed);
  // Set #2 then: the built-in colours.
  press(kLevelDialog, kLevelColoursButton);
  b_.push_dialog_answer(DialogAnswer(kLevelColourDialog, {}, ui::kButtonOk, {UserEdit{kColourSet, 0, 0, 2}}));
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  EXPECT_EQ(Display_Palette().entry(kFirstLevelEntry), platform::gfx::rgb(68, 120, 57));
}

// Styles of levels 3 and 7 recorded with OK apply after Cancel too.
TEST_F(DisplayDialogs, LevelStylesRecordedWithOkApplyAfterCancel) {
  Map_Display_State_Type& d = Map_Display_State();
  press(kLevelDialog, kLevelStyleButton);
  b_.push_dialog_answer(DialogAnswer(kLevelTypeDialog, {}, ui::kButtonOk,
                                     {UserEdit{kStyleLevel, 0, 0, 3}, UserEdit{kStyleWidth, 0, 0, 2},
                                      UserEdit{kStyleType, 0, 0, 2}}));
  b_.push_dialog_answer(DialogAnswer(kLevelTypeDialog, {}, ui::kButtonOk,
                                     {UserEdit{kStyleLevel, 0, 0, 7}, UserEdit{kStyleWidth, 0, 0, 4},
                                      UserEdit{kStyleType, 0, 0, 3}}));
  b_.push_dialog_answer(DialogAnswer(kLevelTypeDialog, {}, ui::kButtonCancel));
  press(kLevelDialog, ui::kButtonOk);
  Display_Command(40047);
  EXPECT_EQ(d.Level_Styles[2].Line_Width, 2);
  EXPECT_EQ(d.Level_Styles[2].Line_Type, 2);
  EXPECT_EQ(d.Level_Styles[6].Line_Width, 4);
  EXPECT_EQ(d.Level_Styles[6].Line_Type, 3);
  EXPECT_EQ(d.Level_Styles[0].Line_Type, 0);
  EXPECT_EQ(d.Level_Styles[0].Line_Width, 1);
  EXPECT_TRUE(Program_State().Settings_Changed);
}

// Limits: new limits, the steps from them; a letter shows the dialog again
// with the limits in force; a zero step becomes 1.
TEST_F(DisplayDialogs, LimitsDialogSetsLimitsAndSteps) {
  Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State().Layer_Z = 5;
  b_.push_dialog_answer(DialogAnswer(kLimitsDialog, {{1074, std::string("abc")}}));
  b_.push_dialog_answer(DialogAnswer(kLimitsDialog, {{1074, std::string("0.5")}, {1073, std::string("0.25")},
                                                     {1076, std::string("0.25")}}));
  Display_Command(40035);
  EXPECT_EQ(count("dialog 110 \"Limits of Fourier Map\""), 2u) << transcript();
  EXPECT_NE(transcript().find("The limits of the map must be numbers"), std::string::npos);
  EXPECT_FLOAT_EQ(m.Map_Limits[1], 0.5f);
  EXPECT_FLOAT_EQ(m.Map_Steps[0], 0.5f / 12.0f);
  EXPECT_FLOAT_EQ(m.Map_Steps[2], 1.0f);
  EXPECT_EQ(Map_Display_State().Layer_Z, 1);
  // Cancel leaves the limits.
  Display_Command(40035);
  EXPECT_FLOAT_EQ(m.Map_Limits[1], 0.5f);
}

struct Sum_Case {
  const char* name;
  const char* from;
  const char* to;
  int count;
  float f1, t1, f2, t2;
  const char* message;  // nullptr: accepted
};

TEST_F(DisplayDialogs, SumDialogRangesAndRefusals) {
  const Sum_Case cases[] = {
      {"Wrapping", "0.8", "1.3", 2, 0.8f, 1.0f, 0.0f, 0.3f, nullptr},
      {"BothNegative", "-0.3", "-0.1", 1, 0.7f, 0.9f, 0, 0, nullptr},
      {"OppositeSigns", "-0.5", "0.25", 2, 0.0f, 0.25f, 0.5f, 1.0f, nullptr},
      {"TooWide", "-0.9", "1.5", 0, 0, 0, 0, 0, "Interval exceedes 2 units"},
      {"AboveTheUnit", "-0.2", "1.5", 0, 0, 0, 0, 0, "Upper conditions exceedes the unit"},
  };
  for (const Sum_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map_Display_State_Type& d = Map_Display_State();
    d.Layer_Sum_Mode = false;
    clear();
    b_.push_dialog_answer(DialogAnswer(kSumDialog, {{1115, std::string(c.from)}, {1173, std::string(c.to)}}));
    Display_Command(40048);
    EXPECT_TRUE(d.Layer_Sum_Mode);
    if (c.message != nullptr) {
      EXPECT_NE(transcript().find(c.message), std::string::npos) << transcript();
      EXPECT_EQ(transcript().find("picture"), std::string::npos) << "no redraw";
      continue;
    }
    ASSERT_EQ(d.Layer_Range_Count, c.count);
    EXPECT_NEAR(d.Layer_Range_From[0], c.f1, 1e-5);
    EXPECT_NEAR(d.Layer_Range_To[0], c.t1, 1e-5);
    if (c.count == 2) {
      EXPECT_NEAR(d.Layer_Range_From[1], c.f2, 1e-5);
      EXPECT_NEAR(d.Layer_Range_To[1], c.t2, 1e-5);
    }
  }
  // The status line of the first case.
  Map_Display_State().Layer_Sum_Mode = false;
  b_.push_dialog_answer(DialogAnswer(kSumDialog, {{1115, std::string("0.8")}, {1173, std::string("1.3")}}));
  Display_Command(40048);
  EXPECT_EQ(Show_Section_Status(), " Add Layers Z            0.8000 <-> 1.3000");
  // A value outside -1 .. 1.999 shows the dialog again; Cancel there ends the sum.
  clear();
  b_.push_dialog_answer(DialogAnswer(kSumDialog, {{1115, std::string("2.5")}}));
  b_.push_dialog_answer(DialogAnswer(kSumDialog, {}, ui::kButtonCancel));
  Display_Command(40048);
  EXPECT_EQ(count("dialog 108 \"Adding Layers\""), 2u) << transcript();
  EXPECT_FALSE(Map_Display_State().Layer_Sum_Mode);
  EXPECT_EQ(Map_Display_State().Layer_Range_Count, 1);
}

// The plane: refusals leave the section; a general plane enters plane mode,
// shows its equation in the status line and keeps its points' texts.
TEST_F(DisplayDialogs, PlaneDialogRefusalsAndStatusLine) {
  Map_Display_State_Type& d = Map_Display_State();
  auto points = [](const char* a, const char* b, const char* c, const char* r = "5.00") {
    return DialogAnswer(kPlaneDialog, {{1095, std::string(a)}, {1096, std::string(b)}, {1097, std::string(c)},
                                       {1059, std::string(r)}});
  };
  b_.push_dialog_answer(points("0 0 0.5", "1 0 0.5", "0 1 0.5"));
  Display_Command(40038);
  EXPECT_NE(transcript().find("For these points you don't need define a plane"), std::string::npos);
  b_.push_dialog_answer(points("0 0 0", "0.5 0.5 0.5", "1 1 1"));
  Display_Command(40038);
  EXPECT_NE(transcript().find("The points aren't defining a plane"), std::string::npos);
  EXPECT_FALSE(d.Plane_Mode);
  // A letter in the radius shows the dialog again.
  clear();
  b_.push_dialog_answer(points("0 0 0", "1 0 0", "0 0 1", "r"));
  b_.push_dialog_answer(points("0 0 0", "1 0 0", "0 0 1", "3"));
  Display_Command(40038);
  EXPECT_EQ(count("dialog 101 \"Plane defined by 3 points\""), 2u) << transcript();
  ASSERT_TRUE(d.Plane_Mode);
  // P1 (0,0,0), P2 (6,0,0), P3 (0,0,6) angstrom: n = (0, -36, 0).
  EXPECT_NEAR(d.Plane_Normal[1], -36.0f, 1e-3);
  const std::string s = Show_Section_Status();
  EXPECT_EQ(s.substr(0, 16), "Plane      0.000");
  EXPECT_NE(s.find(" X    -36.000 Y + "), std::string::npos) << s;
  EXPECT_EQ(s.substr(s.size() - 5), "  = 0") << s;
  EXPECT_EQ(d.Plane_Point_Texts[1], "1.0000   0.0000   0.0000");
  // The dialog shows the texts again.
  clear();
  Display_Command(40038);
  EXPECT_NE(transcript().find("1.0000   0.0000   0.0000"), std::string::npos) << transcript();
  EXPECT_TRUE(d.Plane_Mode);
}

// Mode 4: the level dialog (the same level changes nothing) and the box.
TEST_F(DisplayDialogs, IsosurfaceLevelAndLimitsDialogs) {
  Map_Display_State_Type& d = Map_Display_State();
  Display_Command(40076);
  const int whole = d.Iso_Vertex_Count;
  ASSERT_GT(whole, 0);
  clear();
  b_.push_dialog_answer(DialogAnswer(kIsoLevelDialog, {{1256, std::string("1.5")}}));
  Display_Command(40047);
  EXPECT_EQ(transcript().find("picture"), std::string::npos) << "the same level: no redraw";
  EXPECT_NE(transcript().find("dialog 120 \"IsoSurface Level\""), std::string::npos);
  b_.push_dialog_answer(DialogAnswer(kIsoLevelDialog, {{1256, std::string("0.5")}}));
  Display_Command(40047);
  EXPECT_FLOAT_EQ(d.Iso_Sigma_Level, 0.5f);
  EXPECT_NE(d.Iso_Vertex_Count, whole);
  // A box of 1.5 angstrom about the centre cuts the surface.
  const int level_half = d.Iso_Vertex_Count;
  b_.push_dialog_answer(DialogAnswer(kIsoLimitsDialog, {{1261, std::string("0.5")}, {1262, std::string("0.5")},
                                                        {1263, std::string("0.5")}, {1260, std::string("1.5")}}));
  Display_Command(40035);
  EXPECT_TRUE(d.Iso_Limits_Set);
  EXPECT_GT(d.Iso_Vertex_Count, 0);
  EXPECT_LT(d.Iso_Vertex_Count, level_half);
  // Cancel changes nothing.
  const int boxed = d.Iso_Vertex_Count;
  Display_Command(40035);
  EXPECT_EQ(d.Iso_Vertex_Count, boxed);
}

// The display colours through the kit's chooser (0xRRGGBB in, the packed
// red + 256 green + 65536 blue kept); Cancel keeps the colour.
TEST_F(DisplayDialogs, DisplayColourChoosers) {
  Map_Display_State_Type& d = Map_Display_State();
  b_.push_colour_answer(0xFF0000);
  Display_Command(40002);
  EXPECT_EQ(d.Background_Colour, 255);
  EXPECT_EQ(Display_Palette().entry(kBackgroundEntry), platform::gfx::rgb(255, 0, 0));
  EXPECT_TRUE(Program_State().Settings_Changed);
  EXPECT_EQ(Screen_Bitmap().at(0, 0), platform::gfx::rgb(255, 0, 0));
  b_.push_colour_answer(std::nullopt);
  Display_Command(40003);
  EXPECT_EQ(d.Foreground_Colour, 0xFFFFFF);
  b_.push_colour_answer(0x0000FF);
  Display_Command(40003);
  EXPECT_EQ(d.Foreground_Colour, 65536 * 255);
}

// The pointer: inside the section the coordinates and the density of the
// section there; outside it the section status.
TEST_F(DisplayDialogs, PointerReadsCoordinatesAndDensity) {
  Map_Display_State_Type& d = Map_Display_State();
  Display_Command(40030);
  ASSERT_TRUE(d.Pointer_On);
  const platform::gfx::Raster& r = Screen_Bitmap();
  float u = 0, v = 0;
  ASSERT_TRUE(Section_Pixel_To_Plot(r.width() / 2, r.height() / 2, u, v));
  EXPECT_NEAR(u, 0.5f, 0.02f);
  EXPECT_NEAR(v, 0.5f, 0.02f);
  clear();
  Display_Mouse(Message::move(ui::kMainWindow, r.width() / 2, r.height() / 2));
  char expect[96];
  std::snprintf(expect, sizeof expect, "X:%7.3f   Y:%7.3f   Z:%7.3f   Density:%9.3f", static_cast<double>(u),
                static_cast<double>(v), 0.0, static_cast<double>(Section_Value_At(u, v)));
  EXPECT_NE(transcript().find(expect), std::string::npos) << transcript() << "\n" << expect;
  EXPECT_EQ(Pointer_Text_At(1, 1), Show_Section_Status());
  // Off: nothing is read out.
  Display_Command(40030);
  clear();
  Display_Mouse(Message::move(ui::kMainWindow, r.width() / 2, r.height() / 2));
  EXPECT_EQ(transcript().find("Density:"), std::string::npos);
}

// Mode 3: the elevation stays in 0..45 and the azimuth turns by one degree
// a step; mode 4: a drag turns the scene.
TEST_F(DisplayDialogs, DragsTurnTheViews) {
  Map_Display_State_Type& d = Map_Display_State();
  Display_Command(40075);
  ASSERT_EQ(d.Display_Mode, 3);
  Display_Mouse(Message::press(ui::kMainWindow, 1, 100, 100));
  for (int i = 1; i <= 80; ++i) Display_Mouse(Message::move(ui::kMainWindow, 100 + i, 100 - i));
  EXPECT_FLOAT_EQ(d.View_Elevation, 45.0f);
  EXPECT_FLOAT_EQ(d.View_Azimuth, -10.0f);
  for (int i = 1; i <= 80; ++i) Display_Mouse(Message::move(ui::kMainWindow, 180 - i, 20 + i));
  EXPECT_FLOAT_EQ(d.View_Elevation, 0.0f);
  EXPECT_FLOAT_EQ(d.View_Azimuth, -90.0f);
  Display_Mouse(Message::release(ui::kMainWindow, 1, 100, 100));
  // Without a button nothing turns.
  Display_Mouse(Message::move(ui::kMainWindow, 150, 150));
  EXPECT_FLOAT_EQ(d.View_Azimuth, -90.0f);

  Display_Command(40076);
  ASSERT_EQ(d.Display_Mode, 4);
  const auto before = d.Scene_Rotation;
  Display_Mouse(Message::press(ui::kMainWindow, 1, 100, 100));
  Display_Mouse(Message::move(ui::kMainWindow, 140, 100));
  EXPECT_NE(d.Scene_Rotation[0], before[0]);
  // The rows stay orthonormal.
  for (const auto& row : d.Scene_Rotation)
    EXPECT_NEAR(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0f, 1e-5);
}

}  // namespace

namespace {

// The print folders of this run in the temporary folder (prefix, the
// process number and six characters of their own), taken away at the end.
struct Print_Folders {
  std::string prefix;
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    const std::string tmp = platform::os::temporary_folder();
    for (const std::string& d : platform::os::list_directories(tmp, prefix + std::to_string(::getpid()) + "_??????"))
      out.push_back(tmp + "/" + d);
    return out;
  }
  ~Print_Folders() {
    std::error_code ec;
    for (const std::string& d : list()) fs::remove_all(d, ec);
  }
};

// 40040: the view as PostScript to the spooler of the settings, which gets
// the file as its last argument, in a folder of the run made for it (no
// name foreseen in the shared temporary folder); a spooler that fails, or
// none, keeps the file there and names it.
TEST_F(DisplayDialogs, PrintTheViewThroughTheSpooler) {
  const Print_Folders folders{"gdensmap_view_"};
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  Program_State().Print_Command = "test -s";
  Display_Command(40040);
  EXPECT_NE(transcript().find("The view was sent to the printer"), std::string::npos) << transcript();
  EXPECT_TRUE(folders.list().empty());
  // A link planted at the name a print once had is left alone.
  const std::string foreseen =
      platform::os::temporary_folder() + "/gdensmap_view_" + std::to_string(::getpid()) + "_gdensmap.ps";
  const tavelox::test_support::Removed_File remove_link{foreseen};
  const fs::path victim = fs::current_path() / "victim.txt";
  { std::ofstream(victim) << "kept"; }
  fs::create_symlink(victim, foreseen);
  for (const char* spooler : {"false", ""}) {
    SCOPED_TRACE(spooler);
    clear();
    Program_State().Print_Command = spooler;
    Display_Command(40040);
    const std::vector<std::string> made = folders.list();
    ASSERT_FALSE(made.empty());
    const std::string kept = made.back() + "/gdensmap.ps";
    EXPECT_NE(transcript().find(*spooler != 0 ? "message: Error: " : ".ps"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find("sent to the printer"), std::string::npos);
    EXPECT_NE(transcript().find(kept), std::string::npos) << transcript();
    EXPECT_TRUE(fs::exists(kept));
    std::error_code ec;
    fs::remove_all(made.back(), ec);
  }
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(fs::is_symlink(foreseen));
}

}  // namespace

namespace {

// A folder given as the binary map opens but cannot be read: the load stops
// with the message that names it, as for a map that is not there.
TEST_F(DisplayDialogs, FolderGivenAsTheBinaryMapStopsTheLoad) {
  std::filesystem::create_directory("map.bin.d");
  Program_State().Input_Kind = 1;
  Density_Map_Data().Binary_File = "map.bin.d";
  Load_Density_Map();
  EXPECT_TRUE(Program_State().Load_Error);
  EXPECT_NE(transcript().find("Error opening the binary file: map.bin.d"), std::string::npos) << transcript();
}

// An ASCII section that is not there (or not readable) stops the load
// before the binary map of its name is read.
TEST_F(DisplayDialogs, MissingAsciiSectionStopsTheLoad) {
  Program_State().Input_Kind = 2;
  Density_Map_Data().Ascii_File = "gone.asc";
  Load_Density_Map();
  EXPECT_TRUE(Program_State().Load_Error);
  EXPECT_NE(transcript().find("Opening the Ascii File"), std::string::npos) << transcript();
  EXPECT_NE(transcript().find("gone.asc"), std::string::npos);
  EXPECT_EQ(transcript().find("Error opening the binary file"), std::string::npos);
}

}  // namespace
