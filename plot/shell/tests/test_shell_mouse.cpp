// The mouse tools of vellumar on the headless kit: scripted press, move and
// release messages through the root window's handler, with the status-bar
// read-out against a golden transcript, the view limits, the profiles, the
// clipboard dialog and the window's pixels against the plot picture.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;

// A missing file gives an empty string, which compare_golden_text uses to tell that there is no
// golden.
std::string read_text(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// With the update variable set, the text is written as the new golden and the test is marked
// skipped. The skip leaves only this helper, so the caller goes on with its next statement.
void compare_golden_text(const std::string& name, const std::string& text) {
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/mouse/" + name;
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << text;
    GTEST_SKIP() << "golden " << name << " written";
  }
  const std::string want = read_text(golden);
  // Without this check a missing golden would compare equal to an empty transcript, and the test
  // would pass with nothing read.
  ASSERT_FALSE(want.empty()) << "no golden " << golden;
  EXPECT_EQ(text, want);
}

// The plot picture against a golden PNG (VELLUMAR_UPDATE_GOLDEN writes it).
void compare_golden_picture(const std::string& name) {
  const gfx::Raster* r = gfx::picture_raster(views::Plot().Plot_Bitmap);
  // The pointer is null when no picture has been drawn, and everything below needs it.
  ASSERT_NE(r, nullptr);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/mouse/" + name;
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(gfx::write_png(*r, golden));
    // A plain return without a skip, so the rest of the calling test still runs and can write its
    // further pictures in the same pass.
    return;
  }
  std::string error;
  const auto want = gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  // The tolerance is 0, so a single differing pixel fails the comparison. The message then gives
  // the largest channel difference.
  const gfx::RasterDifference d = gfx::compare_rasters(*r, *want, 0);
  EXPECT_EQ(d.differing, 0) << name << ": largest channel difference " << d.largest;
}

// Every test starts with an empty profile table and a new plot window, adds profiles, draws them
// and sends mouse messages to the root handler. The checks read the shared plot, mouse and shell
// state, and compare the window with the stored picture.
class MouseTools : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    Install_Program_Resources();
    // The window comes after the reset and the resources, and its number is stored in the program
    // state that the reset would clear.
    Program().Window = Open_Plot_Window(1200, 800);
  }
  void TearDown() override { reset(); }
  // It runs before and after each test, and once more inside a test that needs two independent
  // starts, so it has to bring all shared state back to the beginning.
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    views::Reset_HKLGen();
    views::Reset_HKLGen_Tool();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  // A profile of n points from x0 by step, y = base + height * peak.
  int add_profile(const std::string& name, float x0, float step, int n, float base, float height,
                  const char* kind = "XYDATA") {
    // The slot number starts at 1 and is what the accessors and the mouse tools use, so the order
    // of add_profile calls fixes the profile numbers in the checks.
    const int s = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(s);
    auto& prf = pt::Profile_Table().Prf(s);
    prf.Filename = name;
    prf.Kind = kind;
    m.Npts = n;
    m.X.resize(static_cast<std::size_t>(n));
    m.Y.resize(static_cast<std::size_t>(n));
    // The vectors are sized directly here, so the flags that tell the rest of the program about
    // them are set by hand.
    m.X_Allocated = m.Y_Allocated = m.Y_Set = true;
    for (int k = 0; k < n; ++k) {
      // x is computed from the index and not added up, so rounding does not pile up over 2001
      // points.
      const float x = x0 + step * static_cast<float>(k);
      m.X[static_cast<std::size_t>(k)] = x;
      // The peak sits at x = 40 with height "height". A few units away it is gone: at x = 31 the
      // factor is exp(-40.5), so the curve is flat at "base". The tests rely on this when they
      // point at a curve by its base value.
      m.Y[static_cast<std::size_t>(k)] = base + height * std::exp(-0.5f * (x - 40.0f) * (x - 40.0f));
    }
    // The first and last points are the limits because the step is positive.
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = *std::min_element(m.Y.begin(), m.Y.end());
    m.Y_Max = *std::max_element(m.Y.begin(), m.Y.end());
    m.Scattering_Variable = "2theta";
    m.Conversion[0] = 1.5406f;
    m.Conversion[1] = 1.5444f;
    m.Conversion[2] = 1.3922f;
    return s;
  }
  // A .prf profile with one phase and the given reflections.
  int add_prf(const std::vector<float>& positions) {
    // 2001 points with a step of 0.02 from 20 cover x from 20 to 60.
    const int s = add_profile("phase.prf", 20.0f, 0.02f, 2001, 100.0f, 1000.0f, "PRF");
    auto& prf = pt::Profile_Table().Prf(s);
    prf.Nphases = 1;
    prf.Nref = static_cast<int>(positions.size());
    prf.Refl_Pos = positions;
    // All reflections belong to phase 1, so a single row of ticks is expected.
    prf.Refl_Phase.assign(positions.size(), 1);
    prf.Refl_Code.assign(positions.size(), 0);
    prf.Refl_Kindex.assign(positions.size(), 0);
    prf.Refl_Label.resize(positions.size());
    // The label carries the reflection's number counted from 1, so the second one reads "(  2  0
    // 0)". A check can then tell from the text which reflection was found.
    for (std::size_t k = 0; k < positions.size(); ++k) prf.Refl_Label[k] = "(  " + std::to_string(k + 1) + "  0  0)";
    // The loaded flag and the tick switch are set by hand, since no file is read here.
    Shell().Prf_Loaded = true;
    views::Plot().Show_Ticks = true;
    return s;
  }
  void draw() {
    views::Plot_ReMake();
    // ASSERT leaves only this helper. The test goes on after a failure, but it is already marked
    // as failed.
    ASSERT_NE(views::Plot().Plot_Bitmap, 0);
  }
  // Pixel of a plot point on the drawn graph (computed here from the frame).
  std::pair<int, int> pixel_of(float x, float y) const {
    // The frame covers 180 to 1020 across and 120 to 680 upwards in a graphics area of 1200 by
    // 800. Pixel rows count downwards, so y is turned over: with a picture 800 pixels high, the
    // lower edge at 120 falls on 799 - 119.85, which rounds to row 679.
    const views::Plot_State& ps = views::Plot();
    const double gx = 180.0 + (x - ps.Drawn_Xmin) / (ps.Drawn_Xmax - ps.Drawn_Xmin) * 840.0;
    const double gy = 120.0 + (y - ps.Drawn_Ymin) / (ps.Drawn_Ymax - ps.Drawn_Ymin) * 560.0;
    const double w = ps.Pixel_Width - 1, h = ps.Pixel_Height - 1;
    return {static_cast<int>(std::lround(gx * w / 1200.0)), static_cast<int>(std::lround(h - gy * h / 800.0))};
  }
  int win() const { return views::Plot().Window; }
  // The message goes straight to the root handler and is finished on return, so a test can look at
  // the state in the next line.
  void press(int button, float x, float y) {
    const auto [px, py] = pixel_of(x, y);
    ihand_winroot(ui::Message::press(win(), button, px, py));
  }
  void move(float x, float y) {
    const auto [px, py] = pixel_of(x, y);
    ihand_winroot(ui::Message::move(win(), px, py));
  }
  void release(int button, float x, float y) {
    const auto [px, py] = pixel_of(x, y);
    ihand_winroot(ui::Message::release(win(), button, px, py));
  }
  // The pixel forms serve positions outside the frame and drags that have to be counted in pixels.
  void press_px(int button, int px, int py) { ihand_winroot(ui::Message::press(win(), button, px, py)); }
  void move_px(int px, int py) { ihand_winroot(ui::Message::move(win(), px, py)); }
  void release_px(int button, int px, int py) { ihand_winroot(ui::Message::release(win(), button, px, py)); }
  // Pixels of the window that differ from the plot picture.
  long window_differs() const {
    const ui::HeadlessWindow* w = kit_.window(win());
    const gfx::Raster* r = gfx::picture_raster(views::Plot().Plot_Bitmap);
    // The negative results keep a missing window or picture, and a size mismatch, apart from a
    // true count. Both fail a check for 0 as well as a check for more than 0.
    if (w == nullptr || r == nullptr) return -1;
    const auto a = r->rgba();
    if (w->rgba.size() != a.size()) return -2;
    long n = 0;
    // Four bytes make a pixel. Only the colours are compared and the alpha byte is left out.
    for (std::size_t k = 0; k < a.size(); k += 4)
      if (a[k] != w->rgba[k] || a[k + 1] != w->rgba[k + 1] || a[k + 2] != w->rgba[k + 2]) ++n;
    return n;
  }
  // The parts hold the point number or pointed pattern, then X, then Y. Brackets show whether a
  // part is empty or holds a blank.
  std::string status_line() const {
    const Shell_State& s = Shell();
    return "[" + s.Status_Parts[2] + "][" + s.Status_Parts[3] + "][" + s.Status_Parts[4] + "]";
  }

  // The backend is declared ahead of the scope that refers to it and so outlives it.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// ---- Routing and read-out

TEST_F(MouseTools, ReadoutTranscriptOverOneProfileMatchesTheGolden) {
  // One profile gives the graph kind "single", whose read-out shows point number, X and Y.
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  ASSERT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
  std::string transcript;
  // Across the frame in 8 pixel steps on a row through the middle, then
  // over the left and right margins (outside: blanks).
  for (int px = 150; px <= 1060; px += 70) {
    // The positions 150, 220 and so on up to 1060 give fourteen lines. In a window 1200 pixels
    // wide the first lies left of the frame and the last right of it, so the golden also holds the
    // blank read-out.
    move_px(px, 400);
    transcript += std::to_string(px) + " " + status_line() + "\n";
  }
  compare_golden_text("readout_single.transcript", transcript);
}

TEST_F(MouseTools, ScriptedMultiRunGivesTheGoldenStatusTranscript) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  // The second curve runs from 32 to 50 and sits near 250, well above the first one near 10. Each
  // click below is close to one of the two.
  add_profile("b.dat", 32.0f, 0.02f, 901, 250.0f, 300.0f);
  draw();
  Set_Graph_Multi();
  views::Plot_Redraw();
  // The messages of the first drawing are dropped, so the status text begins with the scripted
  // moves.
  kit_.clear_transcript();
  // Hover, a click on each curve, a drag that zooms, moves outside, a
  // right click that resets, and a middle click that does nothing.
  move(33.0f, 100.0f);
  press(1, 33.0f, 12.0f);
  release(1, 33.0f, 12.0f);
  // The first click was 2 above the lower curve; this one is 5 above the upper curve and has to
  // name pattern 2.
  press(1, 34.0f, 255.0f);
  release(1, 34.0f, 255.0f);
  // From 35 to 39 the pointer covers far more than the zoom threshold, so the release redraws the
  // graph and the later moves are read against new limits.
  press(1, 35.0f, 300.0f);
  move(37.0f, 200.0f);
  move(39.0f, 100.0f);
  release(1, 39.0f, 100.0f);
  move(38.0f, 150.0f);
  move_px(3, 3);
  press(3, 36.0f, 200.0f);
  move(45.0f, 400.0f);
  press_px(2, 500, 300);
  std::string status;
  // Only the status bar lines are kept, so drawing and menu lines in the transcript cannot change
  // the golden.
  for (const std::string& l : kit_.transcript())
    if (l.rfind("status bar", 0) == 0) status += l + "\n";
  // These two checks come before the golden and hold in an update run too, so a transcript without
  // the pointed patterns cannot be recorded unnoticed.
  EXPECT_NE(status.find("Pointed Pattern    1"), std::string::npos) << status;
  EXPECT_NE(status.find("Pointed Pattern    2"), std::string::npos) << status;
  compare_golden_text("scripted_multi.transcript", status);
}

// The expected read-out is computed here from the pixel, independently of the handler. It starts
// from the pixel and not from 38.005, because rounding to a column moves the point slightly.
TEST_F(MouseTools, ReadoutGivesPointOfProfileOneAndFormatsTheNumbers) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  add_profile("b.dat", 35.0f, 0.05f, 201, 10.0f, 100.0f);
  draw();
  const views::Plot_State& ps = views::Plot();
  // The pixel column of x = 38.005 and its plot x as the frame gives it.
  const auto [px, py] = pixel_of(38.005f, 200.0f);
  move_px(px, py);
  const double w = ps.Pixel_Width - 1, h = ps.Pixel_Height - 1;
  // This is pixel_of turned round: pixel to graphics, graphics to share of the frame, share to
  // plot value.
  const double x = ps.Drawn_Xmin + (px * 1200.0 / w - 180.0) / 840.0 * (ps.Drawn_Xmax - ps.Drawn_Xmin);
  const double y = ps.Drawn_Ymin + ((h - py) * 800.0 / h - 120.0) / 560.0 * (ps.Drawn_Ymax - ps.Drawn_Ymin);
  char want_x[32], want_y[32];
  std::snprintf(want_x, sizeof want_x, " X= %12.4f", x);
  std::snprintf(want_y, sizeof want_y, " Y= %12.1f", y);
  EXPECT_EQ(Shell().Status_Parts[3], want_x);
  EXPECT_EQ(Shell().Status_Parts[4], want_y);
  // Point number of profile 1 (step 0.01 from 30): x(j) < x <= x(j+1).
  const int j = static_cast<int>(std::ceil((x - 30.0) / 0.01));
  char want_n[32];
  std::snprintf(want_n, sizeof want_n, " N= %6d", j);
  EXPECT_EQ(Shell().Status_Parts[2], want_n);
  EXPECT_TRUE(Mouse().Cursor_In_Plot);
  // A move into the corner leaves the frame, so the flag drops and each part turns into a single
  // blank.
  move_px(5, 5);
  EXPECT_FALSE(Mouse().Cursor_In_Plot);
  EXPECT_EQ(status_line(), "[ ][ ][ ]");
}

TEST_F(MouseTools, MessagesInKindNoneAndMiddleButtonDoNothing) {
  // No profile exists yet, so there is no graph that the move and the press could act on.
  move_px(600, 400);
  press_px(1, 600, 400);
  EXPECT_EQ(Mouse().Zoom_Band_State, 0);
  // The parts are empty here and not blank, because no read-out has been written at all.
  EXPECT_EQ(status_line(), "[][][]");
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  const float x0 = views::Plot().Win_Xmin;
  // A middle press and then releases that no left press came before: none of them may begin a
  // band, change the limits or touch the window.
  press_px(2, 600, 400);
  release_px(2, 700, 400);
  release_px(3, 700, 400);
  EXPECT_EQ(Mouse().Zoom_Band_State, 0);
  EXPECT_EQ(views::Plot().Win_Xmin, x0);
  EXPECT_EQ(window_differs(), 0);
}

TEST_F(MouseTools, UnknownMoveModeStopsTheProgram) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // No tool has this number. The handler must report it as a fault with its own text, which the
  // program state keeps for the check.
  Shell().MoveMode = 7;
  move_px(600, 400);
  EXPECT_TRUE(Program().Faulted);
  EXPECT_EQ(Program().Fault_Text, "Fault: /lvmar_win_root/Ihand_WinRoot/17 Unknown MoveMode ");
}

// Near x = 31 the first three curves are flat at 10, 210 and 110, so the distances can be read
// from the numbers.
TEST_F(MouseTools, PointedPatternIsTheNearestCurveAndTheLowerOnATie) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  add_profile("b.dat", 30.0f, 0.01f, 2001, 210.0f, 500.0f);
  add_profile("c.dat", 30.0f, 0.01f, 2001, 110.0f, 500.0f);  // halfway: ties a and b at y 110
  add_profile("d.dat", 60.0f, 0.01f, 100, 0.0f, 0.0f);       // does not cover x
  struct Case {
    float y;
    // For y = 150 the distances are 140, 60 and 40, so pattern 3 wins. At y = 60 curves 1 and 3
    // are both 50 away, and at 160 curves 2 and 3 are; each time the lower number is expected.
    // Curve 4 starts at x = 60 and never takes part.
    int want;
  } cases[] = {{15.0f, 1}, {205.0f, 2}, {150.0f, 3}, {60.0f, 1}, {160.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    int p = 0;
    Search_Pointed_Pattern(31.0f, c.y, p);
    EXPECT_EQ(p, c.want);
  }
  // At x = 10 there is no curve, and the result must stay as the caller set it. The odd starting
  // value shows that nothing was written.
  int p = -5;
  Search_Pointed_Pattern(10.0f, 0.0f, p);
  EXPECT_EQ(p, -5);
  // a tie between profiles 1 and 2 only: the lower number wins
  pt::Profile_Table().nperfiles = 2;
  p = 0;
  Search_Pointed_Pattern(31.0f, 110.0f, p);
  EXPECT_EQ(p, 1);
}

TEST_F(MouseTools, ClickInMultiShowsThePointedPattern) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  add_profile("b.dat", 35.0f, 0.01f, 1001, 300.0f, 500.0f);
  draw();
  Set_Graph_Multi();
  views::Plot_Redraw();
  press(1, 36.0f, 305.0f);
  release(1, 36.0f, 305.0f);
  EXPECT_EQ(Shell().Status_Parts[2], "Pointed Pattern    2");
  // The same height as before, but the second curve begins at 35 and does not reach x = 31. The
  // first one is taken although it lies almost 300 lower.
  press(1, 31.0f, 305.0f);
  release(1, 31.0f, 305.0f);
  EXPECT_EQ(Shell().Status_Parts[2], "Pointed Pattern    1");
  // A click in this view writes only to the status bar, so the window must still show the plain
  // picture.
  EXPECT_EQ(window_differs(), 0);
}

// ---- Zoom, reset, pan

struct Zoom_Case {
  const char* name;
  float x1, x2;
  bool zoom;
};
void PrintTo(const Zoom_Case& c, std::ostream* os) { *os << c.name; }
// The threshold is a plain function of two numbers, so these cases need no window or fixture.
class ZoomThreshold : public ::testing::TestWithParam<Zoom_Case> {};
TEST_P(ZoomThreshold, OnlyTheHorizontalExtentAboveTwoThousandthsZooms) {
  EXPECT_EQ(Is_Zoom_Drag(GetParam().x1, GetParam().x2), GetParam().zoom);
}
// Only the distance counts and not the direction, and exactly 0.002 is too little. Near 40 a float
// holds 40.002 as about 40.0019989, so that difference also stays below the limit.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomThreshold,
                         ::testing::Values(Zoom_Case{"ByThreeThousandths", 0.0f, 0.003f, true},
                                           Zoom_Case{"ByTwoThousandths", 0.0f, 0.002f, false},
                                           Zoom_Case{"LeftwardsByThree", 0.003f, 0.0f, true},
                                           Zoom_Case{"AtForty", 40.0f, 40.003f, true},
                                           Zoom_Case{"AtFortyByTwo", 40.0f, 40.002f, false},
                                           Zoom_Case{"Click", 12.5f, 12.5f, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(MouseTools, DragZoomsToTheBandAndRightClickResetsTheView) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // The reference follows the live state, so later checks see new values through it. The starting
  // limits on the next line are copies.
  const views::Plot_State& ps = views::Plot();
  const float x0 = ps.Win_Xmin, x1 = ps.Win_Xmax, y0 = ps.Win_Ymin, y1 = ps.Win_Ymax;
  // The counter rises with each drawing of the graph, which tells a real zoom from a band that was
  // only drawn and wiped.
  const long calls = ps.Graph_Calls;
  press(1, 35.0f, 400.0f);
  // The flag marks that a release is awaited, and it has to drop again once the drag ends.
  EXPECT_TRUE(Shell().Mouse_Release);
  move(38.0f, 200.0f);
  EXPECT_GT(window_differs(), 0);  // the band is on the window
  move(42.0f, 100.0f);
  release(1, 42.0f, 100.0f);
  EXPECT_FALSE(Shell().Mouse_Release);
  // Pressing and releasing both round to whole pixels, so the new limits can miss the plot values
  // by about a pixel. Two pixels are allowed.
  const float px = (ps.Drawn_Xmax - ps.Drawn_Xmin) / 839.0f * 2.0f;  // two pixels
  EXPECT_NEAR(ps.Win_Xmin, 35.0f, px);
  EXPECT_NEAR(ps.Win_Xmax, 42.0f, px);
  // The drag went from 400 down to 100, and the limits must come out in rising order all the same.
  EXPECT_NEAR(ps.Win_Ymin, 100.0f, 2.0f);
  EXPECT_NEAR(ps.Win_Ymax, 400.0f, 2.0f);
  // Two moves and a release lead to a single redraw; the band itself must not draw the graph
  // again.
  EXPECT_EQ(ps.Graph_Calls, calls + 1);
  EXPECT_EQ(window_differs(), 0);  // the new graph, nothing over it
  compare_golden_picture("zoom_band.png");
  // The right press alone brings back the full view, without a release. The picture is compared
  // and then each limit with its copy from the start.
  press(3, 38.0f, 200.0f);
  compare_golden_picture("zoom_reset.png");
  EXPECT_FLOAT_EQ(ps.Win_Xmin, x0);
  EXPECT_FLOAT_EQ(ps.Win_Xmax, x1);
  EXPECT_FLOAT_EQ(ps.Win_Ymin, y0);
  EXPECT_FLOAT_EQ(ps.Win_Ymax, y1);
}

TEST_F(MouseTools, VerticalDragIsAClickAndTheBandIsWiped) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  const views::Plot_State& ps = views::Plot();
  const float x0 = ps.Win_Xmin, x1 = ps.Win_Xmax;
  const long calls = ps.Graph_Calls;
  // The pointer stays in column 600 for the whole drag, so its extent in x is zero however far it
  // travels down.
  press_px(1, 600, 200);
  for (int py = 210; py <= 600; py += 30) {
    move_px(600, py);
    // A band is visible after each move, and the final check shows that the last one was wiped as
    // well.
    EXPECT_GT(window_differs(), 0);
  }
  release_px(1, 600, 600);
  // A release without horizontal extent counts as a click, so no new graph may be drawn.
  EXPECT_EQ(ps.Graph_Calls, calls);  // no zoom
  EXPECT_FLOAT_EQ(ps.Win_Xmin, std::min(x0, ps.Drawn_Xmin));
  EXPECT_FLOAT_EQ(ps.Win_Xmax, std::max(x1, ps.Drawn_Xmax));
  EXPECT_EQ(window_differs(), 0);
}

TEST_F(MouseTools, OnePixelDragZoomsOnlyWhenItSpansMoreThanTwoThousandths) {
  // Drawn range chosen so that one pixel column spans 0.0015 or 0.003.
  for (const auto& [per_pixel, zooms] : {std::pair{0.0015, false}, std::pair{0.003, true}}) {
    SCOPED_TRACE(per_pixel);
    // Each of the two cases starts from nothing, window included, so the first case's limits and
    // counter cannot reach the second.
    reset();
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(1200, 800);
    add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
    draw();
    views::Plot_State& ps = views::Plot();
    // The frame takes 840 of 1200 units, so the span is the wanted step times the number of
    // columns in the frame. For a picture 1200 wide, 0.0015 gives 0.0015 * 1199 * 0.7, about 1.26.
    const double span = per_pixel * (ps.Pixel_Width - 1) * 840.0 / 1200.0;
    ps.Win_Xmin = 39.0f;
    ps.Win_Xmax = static_cast<float>(39.0 + span);
    views::Plot_Redraw();
    const long calls = ps.Graph_Calls;
    press_px(1, 600, 300);
    // One column to the right and 50 rows down. The columns span 0.0015 or 0.003, which lie on
    // either side of the 0.002 limit, and the vertical part must not matter.
    move_px(601, 350);
    release_px(1, 601, 350);
    EXPECT_EQ(ps.Graph_Calls != calls, zooms);
  }
}

// The menu command switches to the pan tool; a left drag then moves the view while the button is
// held, and a right press returns to the zoom tool.
TEST_F(MouseTools, PanMovesTheViewByHalfTheDragAndRightClickLeavesTheMode) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // The mode is entered through the menu, so the menu entries are switched too, which the last two
  // checks look at.
  ihand_winroot(ui::Message::menu(40105));
  ASSERT_EQ(Shell().MoveMode, 1);
  views::Plot_State& ps = views::Plot();
  const float x0 = ps.Win_Xmin, x1 = ps.Win_Xmax, y0 = ps.Win_Ymin;
  const auto [ax, ay] = pixel_of(40.0f, 200.0f);
  press_px(1, ax, ay);
  EXPECT_TRUE(Mouse().Drag_Active);
  // The plot point of the pixel the move lands on, before the redraw.
  const int bx = ax + 84, by = ay - 56;
  float px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  // Both points are converted before the move. The move redraws the graph with new limits, and the
  // same pixels would then give other plot values.
  Graphics_To_Plot(Pixel_To_Graphics(ax, ay), px0, py0);
  Graphics_To_Plot(Pixel_To_Graphics(bx, by), px1, py1);
  move_px(bx, by);
  // The limits move by half the drag and against it: dragging 2 units to the right lowers both x
  // limits by 1.
  EXPECT_NEAR(ps.Win_Xmin - x0, 0.5f * (px0 - px1), 1e-4f);
  EXPECT_NEAR(ps.Win_Xmax - x1, 0.5f * (px0 - px1), 1e-4f);
  EXPECT_NEAR(ps.Win_Ymin - y0, 0.5f * (py0 - py1), 1e-2f);
  release_px(1, bx, by);
  EXPECT_FALSE(Mouse().Drag_Active);
  EXPECT_EQ(window_differs(), 0);
  compare_golden_picture("pan.png");
  const float after = ps.Win_Xmin;
  // The button is up, so this move only updates the read-out and the limits keep their value.
  move_px(bx + 50, by);  // no button held: no pan
  EXPECT_EQ(ps.Win_Xmin, after);
  press_px(3, bx, by);
  EXPECT_EQ(Shell().MoveMode, 0);
  // Leaving the mode makes the pan entry available again and turns the other one off.
  EXPECT_EQ(views::Menu_States().at(40105).enabled, std::optional<bool>(true));
  EXPECT_EQ(views::Menu_States().at(40113).enabled, std::optional<bool>(false));
}

// ---- Spectral lines

TEST(SpectralLines, KAlpha2OfFortyDegreesAndAnArgumentAboveOne) {
  // Both lines come from the same lattice spacing, so the sine of the half angle grows with the
  // wavelength: sin 20 is 0.34202, times 1.5444 / 1.5406 gives 0.34286, and twice its angle is
  // about 40.10 degrees.
  EXPECT_NEAR(Two_Theta_For_Lambda(40.0f, 1.5406f, 1.5444f), 40.10f, 0.005f);
  // sin 85 times 1.5 is about 1.49, which has no angle. The result then stops at 180 degrees and
  // is not a NaN.
  EXPECT_FLOAT_EQ(Two_Theta_For_Lambda(170.0f, 1.0f, 1.5f), 180.0f);
}

// Each row holds a cell, the indices, two wavelengths and the angle at each. The first angle is
// converted to the second wavelength and compared with the second angle.
TEST(SpectralLines, AgreesWithTheCellAnglesAtTwoWavelengths) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/mouse/two_theta_reference.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  double largest = 0.0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double cell[6];
    int h, k, l;
    double l1, l2, t1, t2;
    // The six cell values are read only to get past them; the conversion needs nothing but the
    // angle and the wavelengths.
    for (double& c : cell) s >> c;
    s >> h >> k >> l >> l1 >> l2 >> t1 >> t2;
    // The stream is checked after the last field, so a row that is too short or not numeric fails
    // and shows its text.
    ASSERT_TRUE(s) << line;
    const double got = Two_Theta_For_Lambda(static_cast<float>(t1), static_cast<float>(l1), static_cast<float>(l2));
    largest = std::max(largest, std::fabs(got - t2));
    EXPECT_NEAR(got, t2, 1e-3) << line;
    ++rows;
  }
  // An empty or nearly empty file would otherwise pass without a comparison.
  EXPECT_GT(rows, 20);
  RecordProperty("largest_difference_deg", std::to_string(largest));
}

// The rows of the reference have to come in the same order as the table, because they are matched
// by position and then by the anode's name.
TEST(SpectralLines, TubeTableAgreesWithTheLineEnergies) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/mouse/tube_lines_reference.txt");
  ASSERT_TRUE(in);
  std::string line;
  double largest = 0.0;
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string anode;
    double a1, a2, b;
    s >> anode >> a1 >> a2 >> b;
    ASSERT_TRUE(s) << line;
    // This has to stand before the next line, which uses the row number as an index and then
    // raises it.
    ASSERT_LT(rows, kXrayTubeLines.size());
    const Tube_Lines& t = kXrayTubeLines[rows++];
    EXPECT_EQ(t.anode, anode);
    for (const auto& [mine, ref] : {std::pair{t.k_alpha1, a1}, std::pair{t.k_alpha2, a2}, std::pair{t.k_beta, b}}) {
      EXPECT_NEAR(mine, ref, 7e-4) << anode;
      largest = std::max(largest, std::fabs(mine - ref));
    }
  }
  // Together with the check in the loop this makes the file cover the table exactly, with no entry
  // left uncompared.
  EXPECT_EQ(rows, kXrayTubeLines.size());
  RecordProperty("largest_difference_angstrom", std::to_string(largest));
  std::printf("largest difference of the tube table: %.6f A\n", largest);
}

// Wavelengths close to no tabulated anode, here 1.2 and 0.04, fall back to option 1. The value
// 0.709 shows that a near match is enough for Mo.
TEST(SpectralLines, AnodeOptionFollowsKAlphaOne) {
  EXPECT_EQ(Anode_Option(1.5406f), 4);  // Cu
  EXPECT_EQ(Anode_Option(1.2f), 1);
  EXPECT_EQ(Anode_Option(0.04f), 1);
  EXPECT_EQ(Anode_Option(0.709f), 5);  // Mo
  EXPECT_FLOAT_EQ(kXrayTubeLines[2].k_alpha2, 1.54439f);
}

TEST_F(MouseTools, SpectralLineDragNeverZoomsAndLeavesThePicture) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // The switch is set directly in the mouse state, so the left drag below belongs to the spectral
  // lines and not to the zoom band.
  Mouse().Spectral_Lines_On = true;
  const views::Plot_State& ps = views::Plot();
  const long calls = ps.Graph_Calls;
  const float x0 = ps.Win_Xmin, x1 = ps.Win_Xmax;
  press(1, 36.0f, 200.0f);
  EXPECT_GT(window_differs(), 0);
  // Nine moves from 36.5 to 44.5. The lines have to be on the window after each, and wiping the
  // old ones must not disturb the picture below.
  for (float x = 36.5f; x < 45.0f; x += 1.0f) {
    move(x, 200.0f);
    EXPECT_GT(window_differs(), 0);
  }
  // Outside the x limits the lines stay where they were.
  const Graphics_Point before = Mouse().Zoom_Band_End;
  move_px(5, 300);
  EXPECT_EQ(Mouse().Zoom_Band_End.x, before.x);
  release(1, 44.0f, 200.0f);
  // From 36 to 44 an ordinary drag would zoom. Here neither the counter nor the limits may change.
  EXPECT_EQ(ps.Graph_Calls, calls);
  EXPECT_EQ(ps.Win_Xmin, x0);
  EXPECT_EQ(ps.Win_Xmax, x1);
  EXPECT_EQ(window_differs(), 0);
}

// ---- Reflections under the cursor

TEST_F(MouseTools, TickSearchUsesStrictBoundsTheTickBandAndFileOrder) {
  std::vector<float> pos;
  // The 40 positions run from 50 down to 49.961, so all of them are close to x = 50 and none is in
  // rising order.
  for (int k = 0; k < 40; ++k) pos.push_back(50.0f - 0.001f * static_cast<float>(k));  // 40 near 50, descending
  pos.push_back(30.0f);
  add_prf(pos);
  draw();
  const views::Plot_State& ps = views::Plot();
  Preferences().Live_Reflections = true;
  // The search reaches two hundredths of the visible range to each side of the pointer, so it
  // widens and narrows with the zoom.
  const float t = 0.02f * (ps.Win_Xmax - ps.Win_Xmin);
  // The middle of the tick band of phase 1. The search looks at height as well as at x, so the
  // pointer has to be inside this band.
  const float yband = ps.PRF_Base + 0.5f * (ps.Tick_High[1] + ps.Tick_Low[1]);
  bool show = false, clear = false;
  int count = 0;
  std::array<int, kMaxFoundReflections> list{};
  Search_PRF_Refl(50.0f, yband, show, clear, count, list);
  // All 40 match, but the list has room for 28. The first 28 in file order are kept, and their
  // numbers start at 1.
  ASSERT_EQ(count, 28);
  for (int k = 0; k < 28; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)], k + 1);
  EXPECT_TRUE(show);
  // The same 28 again: no new box; then none: the old one is wiped.
  Search_PRF_Refl(50.0f, yband, show, clear, count, list);
  // The same list as the call before means that the box on the window is still right and need not
  // be drawn again.
  EXPECT_FALSE(show);
  // One unit above the band nothing is found, and the caller is told to wipe the old box.
  Search_PRF_Refl(50.0f, ps.PRF_Base + ps.Tick_High[1] + 1.0f, show, clear, count, list);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(clear);
  // Strict bounds at x - t and x + t of the reflection at 30.
  Search_PRF_Refl(30.0f + t, yband, show, clear, count, list);
  EXPECT_EQ(count, 0);
  Search_PRF_Refl(30.0f + 0.9f * t, yband, show, clear, count, list);
  ASSERT_EQ(count, 1);
  // The reflection at 30 was added after the 40 others, so its number in the file is 41.
  EXPECT_EQ(list[0], 41);
}

// The search is compared with a simple walk over all reflections at many positions, which covers
// lists that are unsorted and partly full.
TEST_F(MouseTools, TickSearchEqualsAWalkOverTheReflections) {
  std::vector<float> pos;
  unsigned seed = 12345;
  for (int k = 0; k < 3000; ++k) {
    // A fixed seed and unsigned arithmetic, which wraps round by definition, give the same 3000
    // positions in each run.
    seed = seed * 1103515245u + 12345u;
    pos.push_back(20.0f + 40.0f * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f);
  }
  add_prf(pos);
  draw();
  const views::Plot_State& ps = views::Plot();
  const float t = 0.02f * (ps.Win_Xmax - ps.Win_Xmin);
  const float yband = ps.PRF_Base + 0.5f * (ps.Tick_High[1] + ps.Tick_Low[1]);
  for (float x = 20.0f; x <= 60.0f; x += 0.37f) {
    SCOPED_TRACE(x);
    std::vector<int> want;
    // The expected list follows the same rules as the search: strict bounds, file order, numbers
    // from 1 and a stop at 28.
    for (std::size_t i = 0; i < pos.size() && want.size() < 28; ++i)
      if (x - t < pos[i] && pos[i] < x + t) want.push_back(static_cast<int>(i) + 1);
    bool show = false, clear = false;
    int count = 0;
    std::array<int, kMaxFoundReflections> list{};
    Search_PRF_Refl(x, yband, show, clear, count, list);
    // A fatal check, because the loop below reads as many expected entries as the search has
    // found.
    ASSERT_EQ(count, static_cast<int>(want.size()));
    for (int k = 0; k < count; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]);
  }
}

TEST_F(MouseTools, HoverShowsTheBoxAndClicksCopyBlocksNewestOnTop) {
  // Around 40.02 only 40.0 and 40.05 are within reach; 39 and 45 are there to be left out.
  add_prf({39.0f, 40.0f, 40.05f, 45.0f});
  draw();
  Preferences().Live_Reflections = true;
  const views::Plot_State& ps = views::Plot();
  const float yband = ps.PRF_Base + 0.5f * (ps.Tick_High[1] + ps.Tick_Low[1]);
  move(40.02f, yband);
  EXPECT_EQ(Mouse().Found_Refl_Count, 2);
  EXPECT_EQ(Mouse().Found_Refl_Text[0], "(  2  0  0)                   ");  // 30 characters
  EXPECT_GT(window_differs(), 0);  // the box and the red ticks
  // Two clicks without a move in between copy the same find twice, so the dialog must hold the
  // block two times.
  press(1, 40.02f, yband);
  release(1, 40.02f, yband);
  press(1, 40.02f, yband);
  release(1, 40.02f, yband);
  ui::Dialog* d = ui::modeless_dialog(kClipboardDialog);
  ASSERT_NE(d, nullptr);
  // Within a block the last find comes first. The number in front counts the finds, not the
  // reflections of the file: entry 2 carries the label of reflection 3.
  const std::string block = "   2)    40.0500(  3  0  0)\r\n   1)    40.0000(  2  0  0)\r\n---------\r\n";
  EXPECT_EQ(d->get_string(kClipboardText).value_or(""), block + block);
  EXPECT_TRUE(Shell().Clipboard_Open);
}

// The found list may come from the ticks or from the generated marks, and a click has to read the
// positions and labels from the source that the hover used.
TEST_F(MouseTools, HklMarksAreCopiedAsMarks) {
  add_prf({40.0f});
  draw();
  Preferences().Live_Reflections = true;
  views::HKLGen_Refl_Type r;
  r.Position = 41.0f;
  r.Height = 5000.0f;
  r.Label = "( 1 1 1)";
  // Two marks are made and the second is moved to 55, so that exactly one lies near the pointer.
  views::HKLGen().Refl = {r, r};
  views::HKLGen().Refl[1].Position = 55.0f;
  views::HKLGen_Tool_State().Active = true;
  // The height 300 is meant for the marks, so the tool has to note them as the source of what it
  // finds.
  move(41.0f, 300.0f);
  EXPECT_EQ(Mouse().Found_From, Found_Source::HKLGen);
  ASSERT_EQ(Mouse().Found_Refl_Count, 1);
  press(1, 41.0f, 300.0f);
  release(1, 41.0f, 300.0f);
  ui::Dialog* d = ui::modeless_dialog(kClipboardDialog);
  ASSERT_NE(d, nullptr);
  // The mark's own position and label, not reflection 1 of the .prf.
  EXPECT_EQ(d->get_string(kClipboardText).value_or(""), "   1)    41.0000( 1 1 1)\r\n---------\r\n");
}

// ---- Region sweep

TEST_F(MouseTools, SweptRegionIsStoredInOrderAndClampsAtTheFrame) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  const views::Plot_State& ps = views::Plot();
  struct Sweep {
    float from, to;
  };
  for (const Sweep& s : {Sweep{35.0f, 38.0f}, Sweep{45.0f, 42.0f}}) {
    // The command is given again for each sweep, because the release puts the mode back to 0.
    ihand_winroot(ui::Message::menu(40110));
    ASSERT_EQ(Shell().MoveMode, 2);
    press(1, s.from, 200.0f);
    move(0.5f * (s.from + s.to), 200.0f);
    EXPECT_GT(window_differs(), 0);
    move(s.to, 200.0f);
    release(1, s.to, 200.0f);
    EXPECT_EQ(Shell().MoveMode, 0);
  }
  // Past the right end: the band stops at graphics x 1020.
  ihand_winroot(ui::Message::menu(40110));
  press(1, 48.0f, 200.0f);
  // The pointer goes beyond the frame, and the region has to end at the last drawn x and not at a
  // value read off the margin.
  move_px(ps.Pixel_Width - 5, 300);
  release_px(1, ps.Pixel_Width - 5, 300);
  const auto& prf = pt::Profile_Table().Prf(1);
  ASSERT_EQ(prf.Nexcl, 3);
  // One pixel column in plot units, the most that rounding should shift an end.
  const float px = (ps.Drawn_Xmax - ps.Drawn_Xmin) / 839.0f;
  EXPECT_NEAR(prf.Excl_Min[0], 35.0f, px);
  EXPECT_NEAR(prf.Excl_Max[0], 38.0f, px);
  EXPECT_NEAR(prf.Excl_Min[1], 42.0f, px);
  EXPECT_NEAR(prf.Excl_Max[1], 45.0f, px);
  EXPECT_NEAR(prf.Excl_Max[2], ps.Drawn_Xmax, 1e-3f);
  // The menu entry has to be available again once the sweep is done.
  EXPECT_EQ(views::Menu_States().at(40110).enabled, std::optional<bool>(true));
}

TEST_F(MouseTools, SweptRegionShowsInTheAdminTreeAndCanBeDeleted) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // The bytes are copied because the raster changes with the redraw, and a mere view would then
  // show the new picture on both sides.
  const std::vector<std::uint8_t> before(gfx::picture_raster(views::Plot().Plot_Bitmap)->rgba().begin(),
                                         gfx::picture_raster(views::Plot().Plot_Bitmap)->rgba().end());
  ihand_winroot(ui::Message::menu(40110));
  press(1, 35.0f, 200.0f);
  move(38.0f, 200.0f);
  release(1, 38.0f, 200.0f);
  const auto& prf = pt::Profile_Table().Prf(1);
  ASSERT_EQ(prf.Nexcl, 1);
  // The plot marks the region: the picture changed after the redraw.
  const auto after = gfx::picture_raster(views::Plot().Plot_Bitmap)->rgba();
  EXPECT_FALSE(std::equal(after.begin(), after.end(), before.begin()));
  kit_.clear_transcript();
  // The dialog runs inside the menu call below, so its closing event has to be queued before the
  // command is sent.
  kit_.push_event(ui::Message::push_button(kDialogAdminRegions, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40034));
  // The wanted text is built by the function that labels the tree's entries, from the limits as
  // stored and not from the 35 and 38 of the sweep.
  const std::string leaf = Region_Tree_Text(1, prf.Excl_Min[0], prf.Excl_Max[0]);
  EXPECT_NE(kit_.transcript_text().find(leaf), std::string::npos) << kit_.transcript_text();
  // Select the leaf, Delete, confirm.
  kit_.push_edit({kAdminRegionsTree, 0, 0, Region_Tree_Leaf(1, 1)});
  // The order matters: the edit selects the leaf, this button asks to delete it, the box answer
  // confirms and the last event closes the dialog.
  kit_.push_event(ui::Message::push_button(kDialogAdminRegions, 1322));
  kit_.push_box_answer(ui::kAnswerYes);
  kit_.push_event(ui::Message::push_button(kDialogAdminRegions, ui::kButtonOk));
  ihand_winroot(ui::Message::menu(40034));
  // prf refers to the live table entry, so the count shows the deletion without being fetched
  // again.
  EXPECT_EQ(prf.Nexcl, 0);
}

// With more than one profile the program cannot know which one is meant, so the sweep opens a
// dialog with the range filled in and the user ticks the profiles.
TEST_F(MouseTools, SweepOverSeveralProfilesGoesThroughTheAddDialog) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  add_profile("b.dat", 30.0f, 0.01f, 2001, 60.0f, 500.0f);
  draw();
  ihand_winroot(ui::Message::menu(40110));
  // Row 2 of the grid is the second profile. Row 1 is left alone, and the first profile must
  // therefore end without a region.
  kit_.push_edit({kAddRegionGrid, 2, 3, true});
  kit_.push_event(ui::Message::push_button(kDialogAddRegion, ui::kButtonOk));
  // The sweep goes from right to left, so the dialog also has to receive the ends in rising order.
  press(1, 38.0f, 200.0f);
  move(35.0f, 200.0f);
  release(1, 35.0f, 200.0f);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nexcl, 0);
  ASSERT_EQ(pt::Profile_Table().Prf(2).Nexcl, 1);
  // The dialog's fields hold F10.2 of the swept ends.
  EXPECT_NEAR(pt::Profile_Table().Prf(2).Excl_Min[0], 35.0f, 0.011f);
  EXPECT_NEAR(pt::Profile_Table().Prf(2).Excl_Max[0], 38.0f, 0.011f);
  // Cancelled: nothing stored and no box.
  ihand_winroot(ui::Message::menu(40110));
  kit_.push_event(ui::Message::push_button(kDialogAddRegion, ui::kButtonCancel));
  kit_.clear_transcript();
  press(1, 40.0f, 200.0f);
  release(1, 41.0f, 200.0f);
  EXPECT_EQ(pt::Profile_Table().Prf(2).Nexcl, 1);
  // A line that begins with "box" would be a message box; cancelling has to stay silent.
  for (const std::string& l : kit_.transcript()) EXPECT_NE(l.rfind("box \"", 0), 0u) << l;
}

TEST_F(MouseTools, SweepStartingBelowZeroStartsAtZero) {
  // The profile runs from -10 to 20, so the frame has room to the left of zero.
  add_profile("a.dat", -10.0f, 0.01f, 3001, 10.0f, 500.0f);
  draw();
  ihand_winroot(ui::Message::menu(40110));
  press(1, -5.0f, 200.0f);
  move(5.0f, 200.0f);
  release(1, 5.0f, 200.0f);
  const auto& prf = pt::Profile_Table().Prf(1);
  ASSERT_EQ(prf.Nexcl, 1);
  // The press at -5 is moved to 0, while the other end keeps its place at 5.
  EXPECT_NEAR(prf.Excl_Min[0], 0.0f, 0.05f);
  EXPECT_NEAR(prf.Excl_Max[0], 5.0f, 0.05f);
}

TEST_F(MouseTools, FullProfileRefusesTheSweptRegion) {
  add_profile("a.dat", 30.0f, 0.01f, 2001, 10.0f, 500.0f);
  draw();
  // The regions are 0.05 wide and 0.1 apart, so they do not touch, and the hundred of them fill
  // the profile's list.
  for (int k = 0; k < 100; ++k) ASSERT_TRUE(Add_Excluded_Region(1, 30.0f + 0.1f * static_cast<float>(k), 30.05f + 0.1f * static_cast<float>(k)));
  ihand_winroot(ui::Message::menu(40110));
  press(1, 35.0f, 200.0f);
  release(1, 36.0f, 200.0f);
  // The sweep must neither be stored as number 101 nor take the place of an earlier one.
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nexcl, 100);
  EXPECT_NE(kit_.transcript_text().find("Profile No a.dathas too much number of Excluded Regions"), std::string::npos)
      << kit_.transcript_text();
}

// ---- Arrow and pivot tools

TEST_F(MouseTools, ArrowOffsetConfirmsAndShiftsTheChosenProfiles) {
  add_profile("a.dat", 0.0f, 0.05f, 1001, 0.0f, 500.0f);
  add_profile("b.dat", 0.0f, 0.05f, 1001, 50.0f, 500.0f);
  draw();
  // The region is there to show that stored limits move together with the data they belong to.
  Add_Excluded_Region(1, 5.0f, 6.0f);
  views::Plot_State& ps = views::Plot();
  // Plot units whose pixels fall on round numbers: x 0..20, y 0..1000.
  ps.Win_Xmin = 0.0f;
  ps.Win_Xmax = 20.0f;
  ps.Win_Ymin = 0.0f;
  ps.Win_Ymax = 1000.0f;
  views::Plot_Redraw();
  // The list is closed by a 0, so only profile 1 is chosen and profile 2 serves as the one that
  // must not change.
  Mouse().Selected_Profiles = {1, 0};
  Shell().MoveMode = 3;
  // Copies of the values, taken before the drag, since the shift writes into the same vectors.
  const auto before = pt::Profile_Table().Mono(1).X;
  const auto y_before = pt::Profile_Table().Mono(1).Y;
  press(1, 10.0f, 100.0f);
  move(11.0f, 200.0f);
  move(12.0f, 350.0f);
  // The release asks for confirmation and shifts in the same call, so the Yes has to be queued
  // before it.
  kit_.push_box_answer(ui::kAnswerYes);
  release(1, 12.0f, 350.0f);
  EXPECT_EQ(Shell().MoveMode, 0);
  // The arrow's extent in plot units as the pixels give it.
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The arrow's ends stay stored after the release. Reading them back gives the exact shift, which
  // differs a little from 2 and 250 because the pointer sits on whole pixels.
  Graphics_To_Plot(Mouse().Offset_Start, x1, y1);
  Graphics_To_Plot(Mouse().Offset_End, x2, y2);
  // One pixel is about 20 / 840, or 0.024, so the allowance is little more than a pixel.
  EXPECT_NEAR(x2 - x1, 2.0f, 0.03f);
  EXPECT_NEAR(y2 - y1, 250.0f, 2.0f);
  const auto& m = pt::Profile_Table().Mono(1);
  EXPECT_FLOAT_EQ(m.X[0], before[0] + (x2 - x1));
  EXPECT_FLOAT_EQ(m.Y[10], y_before[10] + (y2 - y1));
  EXPECT_FLOAT_EQ(pt::Profile_Table().Prf(1).Excl_Min[0], 5.0f + (x2 - x1));
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(2).X[0], 0.0f);
  EXPECT_NE(kit_.transcript_text().find("The following profiles will be shift to\\rthe relative position: "),
            std::string::npos)
      << kit_.transcript_text();
  EXPECT_NE(kit_.transcript_text().find("\\ra.dat\\r"), std::string::npos);
}

TEST_F(MouseTools, ArrowOffsetOfThePartExampleReadsItsNumbers) {
  // Plot (10, 100) to (12, 350) exactly: the dialog path with the same values.
  add_profile("a.dat", 0.0f, 0.05f, 1001, 0.0f, 500.0f);
  Add_Excluded_Region(1, 5.0f, 6.0f);
  const auto x = pt::Profile_Table().Mono(1).X;
  // The shift is called with exact numbers here, so no pixel rounding enters and the results can
  // be compared closely.
  Offset_Profile(1, 2.0f, 250.0f);
  const auto& m = pt::Profile_Table().Mono(1);
  EXPECT_FLOAT_EQ(m.X[3], x[3] + 2.0f);
  // The stored limits follow the data: the profile began at 0 and now begins at 2.
  EXPECT_FLOAT_EQ(m.X_Min, 2.0f);
  // The region's upper end was 6 and moves by the same 2 units to 8.
  EXPECT_FLOAT_EQ(pt::Profile_Table().Prf(1).Excl_Max[0], 8.0f);
  // Each number is set in eight columns, with three decimals for x and one for y, so 2 gives "
  // 2.000" and 250 gives "   250.0".
  EXPECT_EQ(tavelox::textio::fmt_f(2.0f, 8, 3) + " , " + tavelox::textio::fmt_f(250.0f, 8, 1), "   2.000 ,    250.0");
}

// Two equal profiles are changed by the two routes, the first by the drag and the second by the
// dialog's function, and must end up the same.
TEST_F(MouseTools, ScaleXByPivotDragGivesTheDialogsProfiles) {
  add_profile("a.dat", 0.0f, 0.05f, 1001, 0.0f, 500.0f);
  add_profile("a2.dat", 0.0f, 0.05f, 1001, 0.0f, 500.0f);
  draw();
  Add_Excluded_Region(1, 5.0f, 6.0f);
  Add_Excluded_Region(2, 5.0f, 6.0f);
  views::Plot_State& ps = views::Plot();
  ps.Win_Xmin = 0.0f;
  ps.Win_Xmax = 40.0f;
  views::Plot_Redraw();
  Mouse().Selected_Profiles = {1, 0};
  // Scaling takes two steps: a click that sets the reference and then the drag from the pivot.
  // Releasing the first click must not scale anything.
  Shell().MoveMode = 5;
  // Reference click, then a drag from x = 20 to x = 22.
  press(1, 10.0f, 300.0f);
  release(1, 10.0f, 300.0f);
  // Without the reference the next press would be taken for the reference click again, so the test
  // stops here and prints the state.
  ASSERT_TRUE(Mouse().Scale[0].Ref_Set) << ps.Drawn_Xmin << " " << ps.Drawn_Xmax << " " << ps.Drawn_Ymin << " " << ps.Drawn_Ymax << " " << Mouse().Scale[0].State << kit_.transcript_text();
  press(1, 20.0f, 300.0f);
  move(21.0f, 300.0f);
  move(22.0f, 320.0f);
  kit_.push_box_answer(ui::kAnswerYes);
  release(1, 22.0f, 320.0f);
  float px = 0, py = 0, ex = 0, ey = 0;
  Graphics_To_Plot(Mouse().Scale[0].Pivot, px, py);
  Graphics_To_Plot(Mouse().Scale[0].End, ex, ey);
  // Drawing 20 out to 22 is a factor of 1.1.
  EXPECT_NEAR(ex / px, 1.1f, 0.005f);
  // The dialog's map with reference 0 gives the same profile.
  std::string message;
  // The second profile gets the pivot and end as the drag stored them, so both routes work from
  // the same rounded numbers.
  ASSERT_TRUE(Scale_Profile_Linear(2, 0, 0.0f, px, ex, message));
  const auto& a = pt::Profile_Table().Mono(1);
  const auto& b = pt::Profile_Table().Mono(2);
  // The allowance grows with the size of the value, as float rounding does in a multiplication.
  for (std::size_t k = 0; k < a.X.size(); k += 100) EXPECT_NEAR(a.X[k], b.X[k], 1e-4f * (1.0f + std::fabs(b.X[k])));
  EXPECT_NEAR(a.X_Max, b.X_Max, 1e-3f);
  EXPECT_NEAR(pt::Profile_Table().Prf(1).Excl_Min[0], pt::Profile_Table().Prf(2).Excl_Min[0], 1e-4f);
  EXPECT_EQ(Shell().MoveMode, 0);
}

struct Drag_Case {
  const char* name;
  int mode;  // 3 offset, 5 scale X, 4 scale Y
  float x1, y1, x2, y2;
};
void PrintTo(const Drag_Case& c, std::ostream* os) { *os << c.name; }
class DragEqualsDialog : public MouseTools, public ::testing::WithParamInterface<Drag_Case> {};
// The same comparison of drag and dialog for all three tools: profile 1 takes the drag, profile 2
// the direct call with the ends read back from the mouse state.
TEST_P(DragEqualsDialog, TheDraggedChangeIsTheDialogsChange) {
  const Drag_Case& c = GetParam();
  add_profile("a.dat", -10.0f, 0.05f, 1201, 50.0f, 500.0f);
  add_profile("a2.dat", -10.0f, 0.05f, 1201, 50.0f, 500.0f);
  Add_Excluded_Region(1, 5.0f, 6.0f);
  Add_Excluded_Region(2, 5.0f, 6.0f);
  draw();
  views::Plot_State& ps = views::Plot();
  ps.Win_Xmin = -10.0f;
  ps.Win_Xmax = 50.0f;
  ps.Win_Ymin = -100.0f;
  ps.Win_Ymax = 800.0f;
  views::Plot_Redraw();
  Mouse().Selected_Profiles = {1, 0};
  Shell().MoveMode = c.mode;
  // The offset tool has no reference, so the extra click is made only for the two scaling modes.
  // Index 0 holds the X tool and index 1 the Y tool.
  if (c.mode != 3) {
    press(1, c.x1, c.y1);
    release(1, c.x1, c.y1);
    ASSERT_TRUE(Mouse().Scale[c.mode == 5 ? 0 : 1].Ref_Set);
  }
  press(1, c.x1, c.y1);
  move(0.5f * (c.x1 + c.x2), 0.5f * (c.y1 + c.y2));
  move(c.x2, c.y2);
  kit_.push_box_answer(ui::kAnswerYes);
  release(1, c.x2, c.y2);
  EXPECT_EQ(Shell().MoveMode, 0);
  // The dialog's change with the values the drag ended on.
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string message;
  if (c.mode == 3) {
    Graphics_To_Plot(Mouse().Offset_Start, x1, y1);
    Graphics_To_Plot(Mouse().Offset_End, x2, y2);
    EXPECT_NEAR(x2 - x1, c.x2 - c.x1, 0.1f);
    EXPECT_NEAR(y2 - y1, c.y2 - c.y1, 2.0f);
    // The shift uses the ends that were stored, not the numbers of the row, so pixel rounding is
    // the same for both profiles.
    Offset_Profile(2, x2 - x1, y2 - y1);
  } else {
    const auto& st = Mouse().Scale[c.mode == 5 ? 0 : 1];
    Graphics_To_Plot(st.Pivot, x1, y1);
    Graphics_To_Plot(st.End, x2, y2);
    if (c.mode == 5) {
      EXPECT_NEAR(x2 / x1, c.x2 / c.x1, 0.01f);
      ASSERT_TRUE(Scale_Profile_Linear(2, 0, 0.0f, x1, x2, message));
    } else {
      EXPECT_NEAR(y2 / y1, c.y2 / c.y1, 0.02f);
      // The arguments are the profile, the axis with 0 for X and 1 for Y, the reference, and then
      // the value before and after.
      ASSERT_TRUE(Scale_Profile_Linear(2, 1, 0.0f, y1, y2, message));
    }
  }
  const auto& a = pt::Profile_Table().Mono(1);
  const auto& b = pt::Profile_Table().Mono(2);
  for (std::size_t k = 0; k < a.X.size(); k += 50) {
    EXPECT_NEAR(a.X[k], b.X[k], 1e-4f * (1.0f + std::fabs(b.X[k])));
    EXPECT_NEAR(a.Y[k], b.Y[k], 1e-4f * (1.0f + std::fabs(b.Y[k])));
  }
  EXPECT_NEAR(a.X_Min, b.X_Min, 1e-3f);
  EXPECT_NEAR(a.Y_Max, b.Y_Max, 1e-2f);
  EXPECT_NEAR(pt::Profile_Table().Prf(1).Excl_Max[0], pt::Profile_Table().Prf(2).Excl_Max[0], 1e-4f);
}
// Each tool gets a growing and a shrinking or backward case: offsets of (2, 250) and (-8, -250), X
// factors of 1.1 and 0.75, Y factors of 2 and 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, DragEqualsDialog,
                         ::testing::Values(Drag_Case{"OffsetOfThePart", 3, 10.0f, 100.0f, 12.0f, 350.0f},
                                           Drag_Case{"OffsetLeftDown", 3, 30.0f, 400.0f, 22.0f, 150.0f},
                                           Drag_Case{"ScaleXOfThePart", 5, 20.0f, 300.0f, 22.0f, 300.0f},
                                           Drag_Case{"ScaleXShrink", 5, 40.0f, 300.0f, 30.0f, 300.0f},
                                           Drag_Case{"ScaleYDouble", 4, 20.0f, 200.0f, 20.0f, 400.0f},
                                           Drag_Case{"ScaleYHalf", 4, 20.0f, 600.0f, 20.0f, 300.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

// A factor of zero would collapse the profile and a pivot at zero has no factor at all. The test
// reaches both and checks that the data stay as they are.
TEST_F(MouseTools, PivotScalingKeepsTheHeadOnThePivotsSideAndRefusesAZeroPivot) {
  add_profile("a.dat", -10.0f, 0.05f, 1201, 50.0f, 500.0f);
  draw();
  views::Plot_State& ps = views::Plot();
  ps.Win_Xmin = -10.0f;
  ps.Win_Xmax = 50.0f;
  views::Plot_Redraw();
  Mouse().Selected_Profiles = {1};
  Shell().MoveMode = 5;
  press(1, 20.0f, 300.0f);
  release(1, 20.0f, 300.0f);
  press(1, 20.0f, 300.0f);
  // Going on to -5 would turn the factor negative. The head is held at 0 and the status bar gives
  // a warning instead.
  move(-5.0f, 300.0f);  // past zero: the head stops at 0
  float ex = 1, ey = 0;
  Graphics_To_Plot(Mouse().Scale[0].End, ex, ey);
  EXPECT_NEAR(ex, 0.0f, 1e-3f);
  EXPECT_EQ(Shell().Status_Parts[1], "Warning, X final value can't be lower that X ref selected.");
  EXPECT_EQ(Status_Text(1), Shell().Status_Parts[1]);
  // One point is remembered, and both refusals below are checked against it.
  const float x5 = pt::Profile_Table().Mono(1).X[5];
  kit_.clear_transcript();
  release(1, -5.0f, 300.0f);  // factor 0: refused before any confirmation
  EXPECT_EQ(Shell().MoveMode, 0);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).X[5], x5);
  EXPECT_NE(kit_.transcript_text().find("The scaling factor is 0"), std::string::npos) << kit_.transcript_text();
  // A pivot on x = 0 gives no factor: refused with a message, data kept.
  Shell().MoveMode = 5;
  // The tool's state is put together by hand as if a drag were under way, because a click is
  // rounded to a pixel and need not fall exactly on x = 0.
  Mouse().Scale[0] = {};
  Mouse().Scale[0].Ref_Set = true;
  Mouse().Scale[0].State = 1;
  Mouse().Scale[0].Inside = true;
  Mouse().Scale[0].Pivot = Mouse().Scale[0].End = Plot_To_Graphics(0.0f, 300.0f);
  kit_.clear_transcript();
  release(1, 0.0f, 300.0f);
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).X[5], x5);
  EXPECT_NE(kit_.transcript_text().find("no scaling factor"), std::string::npos) << kit_.transcript_text();
}

// The reference of the Y tool is set by a click in place. Here the pointer goes from 5 to 12 in x
// between press and release, so the click is refused.
TEST_F(MouseTools, ScaleYReferenceClickThatMovesSidewaysIsRefused) {
  add_profile("a.dat", 0.0f, 0.05f, 1001, 0.0f, 500.0f);
  draw();
  Shell().MoveMode = 4;
  Mouse().Selected_Profiles = {1};
  press(1, 5.0f, 300.0f);
  release(1, 12.0f, 300.0f);
  EXPECT_FALSE(Mouse().Scale[1].Ref_Set);
  EXPECT_NE(kit_.transcript_text().find("Error selecting Y ref. Try again!"), std::string::npos);
  // The mode stays on after the refusal, so the user can click again, and a right press is the way
  // out.
  EXPECT_EQ(Shell().MoveMode, 4);
  press(3, 5.0f, 300.0f);
  EXPECT_EQ(Shell().MoveMode, 0);
}

}  // namespace
}  // namespace plot::shell
