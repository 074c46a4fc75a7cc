// The 2-D graph, redraw, repaint and hard copy, read back from the plot's
// picture: the legend limit, tick rows per phase, the difference curve in
// excluded regions, damaged reflection tables and sigmas, repaint without a
// graph call, and the files of "Save Graphic".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/os/os_files.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
using test::add_profile;

// The raster is looked up anew from the current Plot_Bitmap and returned by reference. A test that
// compares across a redraw has to take a copy first. An absent picture throws, so no caller
// handles null.
const gfx::Raster& picture() {
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  if (r == nullptr) throw std::runtime_error("no plot picture");
  return *r;
}

// Pixel of a data point in the drawn window (the graph area's mapping).
gfx::PixelPoint data_pixel(double x, double y) {
  // The probe only lends its size to the mapping and nothing is drawn on it. It is made on the
  // first call and kept, so results hold for the plot size of that moment.
  static gfx::Raster probe(Plot().Pixel_Width, Plot().Pixel_Height);
  gfx::Canvas c(probe);
  // These fractions have to match the area the graph is drawn in. On a 1200-wide canvas the data
  // window runs from 180 to 1020. The Drawn_ limits belong to the last drawing, so call this after
  // Plot_ReMake.
  c.set_area({0.15f, 0.15f, 0.85f, 0.85f});
  c.set_units({Plot().Drawn_Xmin, Plot().Drawn_Ymin, Plot().Drawn_Xmax, Plot().Drawn_Ymax});
  return c.to_pixel(x, y);
}

// Maps the fixed 1200 x 800 frame with y up, whatever data window is drawn. It serves the legend
// and the text boxes, whose places are given in frame units.
gfx::PixelPoint frame_pixel(double x, double y) {
  static gfx::Raster probe(Plot().Pixel_Width, Plot().Pixel_Height);
  gfx::Canvas c(probe);
  c.set_units({0, 0, 1200, 800});
  return c.to_pixel(x, y);
}

// Pixels of a colour in the square of half-width h around a pixel.
int count_near(const gfx::Raster& r, gfx::PixelPoint p, int h, int colour) {
  int n = 0;
  const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
  // With h = 0 this tests a single pixel, with h = 1 a 3 x 3 square and with h = 7 a 15 x 15 one.
  // The colour must match exactly, and positions off the raster are skipped.
  for (int y = cy - h; y <= cy + h; ++y)
    for (int x = cx - h; x <= cx + h; ++x)
      if (r.contains(x, y) && r.at(x, y) == static_cast<gfx::Colour>(colour)) ++n;
  return n;
}

// Steps of 7 modulo 30 give 100, 107, 114, 121, 128, 105 and so on. Any 30 points in a row take
// each whole value from 100 to 129 once, so the data range is known exactly.
float wave(int i) { return 100.0f + static_cast<float>((i * 7) % 30); }

class Legend : public ::testing::TestWithParam<int> {};

TEST_P(Legend, DrawnUpToThirtyTwoProfiles) {
  const int n = GetParam();
  for (int k = 0; k < n; ++k) add_profile(50, 10.0f, 1.0f, wave);
  // The curves are hidden so that a profile's colour found beside the legend does not come from
  // its curve. Profile_Shown is indexed from 1, unlike the style rows below.
  for (int k = 1; k <= n; ++k) Plot().Profile_Shown[static_cast<std::size_t>(k)] = false;
  Plot_ReMake();
  const auto& prefs = Graph_Prefs();
  const bool drawn = n <= kLegendLimit;
  // Rows beyond n are skipped. With 33 profiles all three rows are tested and must be missing,
  // because past the limit the whole legend goes, not just the last row.
  for (int k : {1, 12, 32}) {
    if (k > n) continue;
    SCOPED_TRACE(k);
    const int colour = prefs.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)].line_colour;
    // Rows lie 16 units apart: row 1 is probed at 644, row 12 at 468 and row 32 at 148. A
    // half-width of 7 stays inside one row at one pixel per unit, so a neighbour's marker is not
    // counted.
    const double y = (0.8 - 0.02 * (k - 1)) * 800.0 + 4.0;
    EXPECT_EQ(count_near(picture(), frame_pixel(840.0, y), 7, colour) > 0, drawn);
  }
}

// 32 and 33 stand on either side of the limit, and 1 is the smallest legend.
INSTANTIATE_TEST_SUITE_P(Counts, Legend, ::testing::Values(1, 32, 33),
                         [](const ::testing::TestParamInfo<int>& i) { return "Profiles" + std::to_string(i.param); });

TEST(Graph2D, OneTickRowPerPhase) {
  for (int phases : {1, 3, 5, 9}) {
    SCOPED_TRACE(phases);
    // Each pass adds a profile of its own, so it starts from a reset state to keep the earlier
    // passes' ticks out of the picture.
    test::Reset_Views_State();
    const int s = add_profile(400, 10.0f, 0.2f, wave, "PRF");
    auto& prf = pt::Profile_Table().Prf(s);
    prf.Nphases = phases;
    for (int p = 1; p <= phases; ++p) {
      // Each phase gets one reflection at its own x, from 24 for phase 1 to 56 for phase 9. All
      // lie within the data, which ends at 89.8, so a tick found at an x can be tied to one phase.
      prf.Refl_Pos.push_back(20.0f + static_cast<float>(p) * 4.0f);
      prf.Refl_Phase.push_back(p);
      prf.Refl_Code.push_back(1);
    }
    prf.Nref = phases;
    Plot().Show_Ticks = true;
    Plot_ReMake();
    const Plot_State& ps = Plot();
    const int green = colour_of(0, 128, 0);
    for (int p = 1; p <= phases; ++p) {
      SCOPED_TRACE(p);
      const double x = 20.0 + 4.0 * p;
      // Tick_High and Tick_Low are offsets from PRF_Base, indexed by phase from 1. The middle of
      // the row is probed to keep clear of its ends.
      const double mid = ps.PRF_Base + 0.5 * (ps.Tick_High[static_cast<std::size_t>(p)] + ps.Tick_Low[static_cast<std::size_t>(p)]);
      EXPECT_GT(count_near(picture(), data_pixel(x, mid), 1, green), 0);
      // The other phases' rows at this x stay free of ticks.
      const int other = p == 1 ? 2 : 1;
      // With a single phase there is no second row to look at.
      if (other <= phases) {
        const double omid = ps.PRF_Base + 0.5 * (ps.Tick_High[static_cast<std::size_t>(other)] +
                                                 ps.Tick_Low[static_cast<std::size_t>(other)]);
        EXPECT_EQ(count_near(picture(), data_pixel(x, omid), 1, green), 0);
      }
    }
  }
}

TEST(Graph2D, DifferenceZeroedInsideRegionsAsGiven) {
  // Y - Ycalc = 2 everywhere; the region 5.5 .. 10.3 puts the difference on
  // the base line there, and only there (5.0 and 10.5 keep theirs).
  const int s = add_profile(41, 0.0f, 0.5f, [](int i) { return 100.0f + static_cast<float>((i % 4) * 10); }, "PRF");
  auto& m = pt::Profile_Table().Mono(s);
  m.Ycalc = m.Y;
  for (float& v : m.Ycalc) v -= 2.0f;
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Nexcl = 1;
  prf.Excl_Min[0] = 5.5f;
  prf.Excl_Max[0] = 10.3f;
  Graph_Prefs().Show_Excluded = false;
  Plot().Show_Diff = true;
  Plot_ReMake();
  // Taken after Plot_ReMake, so it is the base line of the picture being probed.
  const float base = Plot().PRF_Base;
  const int blue = Graph_Prefs().Diff.line_colour;
  struct Probe {
    double x;
    bool on_base;
  };
  // Both heights are read at single pixels, so a curve at the wrong height fails twice. With
  // points every 0.5 the region holds 5.5 to 10.0. At 5.0 the curve is still 2 above the base and
  // slopes down to reach it at 5.5.
  for (const Probe p : {Probe{4.0, false}, Probe{5.0, false}, Probe{6.0, true}, Probe{8.0, true}, Probe{10.0, true},
                        Probe{11.0, false}, Probe{15.0, false}}) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(count_near(picture(), data_pixel(p.x, base), 0, blue) > 0, p.on_base);
    EXPECT_EQ(count_near(picture(), data_pixel(p.x, base + 2.0), 0, blue) > 0, !p.on_base);
  }
}

TEST(Graph2D, PhaseOutsideTheTableIsReported) {
  const int s = add_profile(100, 10.0f, 0.2f, wave, "PRF");
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Filename = "broken.prf";
  prf.Nphases = 2;
  prf.Refl_Pos = {12.0f, 13.0f, 14.0f, 15.0f};
  prf.Refl_Phase = {1, 3, 0, 17};
  prf.Refl_Code = {1, 1, 1, 1};
  prf.Nref = 6;  // more than the arrays hold
  Plot().Show_Ticks = true;
  Plot_ReMake();
  ASSERT_EQ(Plot().Messages.size(), 1u);
  EXPECT_NE(Plot().Messages[0].find("broken.prf"), std::string::npos);
  // Phases 3, 0 and 17 fall outside 1 to 2, which makes three. The two entries that Nref claims
  // beyond the four stored ones are not counted, and all bad reflections share one message.
  EXPECT_NE(Plot().Messages[0].find("3 reflection"), std::string::npos);
}

TEST(Graph2D, MonoErrorBarsNeedSigmas) {
  const int s = add_profile(60, 0.0f, 0.01f, wave, "MONO", "mono");
  auto& m = pt::Profile_Table().Mono(s);
  m.Sigma.assign(10, 3.0f);  // shorter than Y
  for (bool allocated : {false, true}) {
    SCOPED_TRACE(allocated);
    // The flag decides, not the array: the first pass has sigmas stored but must draw no bars.
    m.Sigma_Allocated = allocated;
    Plot().Graph_Kind = "none";
    Plot_ReMake();
    const int red = Graph_Prefs().Profile_Style[0].line_colour;
    // A bar 3 above point 5 only with sigmas; none at point 20 (no sigma).
    EXPECT_EQ(count_near(picture(), data_pixel(0.05, m.Y[5] + 2.5), 0, red) > 0, allocated);
    // Point 5 has Y = 105 and a bar up to 108, so 107.5 is on it. Point 20 has Y = 120 but lies
    // past the 10 stored sigmas, so 122.5 stays free even when bars are on.
    EXPECT_EQ(count_near(picture(), data_pixel(0.2, m.Y[20] + 2.5), 0, red), 0);
  }
}

TEST(Redraw, RepaintMakesNoGraphCallAndRedrawMatches) {
  add_profile(300, 10.0f, 0.1f, wave);
  add_profile(300, 10.0f, 0.1f, [](int i) { return 90.0f + static_cast<float>(i % 11); });
  Plot_ReMake();
  // A copy, since a reference would compare the redrawn picture with itself at the end.
  const gfx::Raster before = picture();
  const long calls = Plot().Graph_Calls;
  Plot_Repaint();
  EXPECT_EQ(Plot().Graph_Calls, calls);
  Plot_Redraw();
  // A redraw counts as exactly one graph call, while the repaint before it left the counter alone.
  // The result must equal the first picture pixel for pixel.
  EXPECT_EQ(Plot().Graph_Calls, calls + 1);
  EXPECT_EQ(picture(), before);
}

TEST(Redraw, LongCurvesDrawnPerColumnKeepTheirPeaks) {
  // 10^5 points with one spike: the spike's column reaches its height.
  const int n = 100000;
  add_profile(n, 0.0f, 1.0f, [](int i) { return i == 54321 ? 500.0f : 10.0f + static_cast<float>(i % 3); });
  Graph_Prefs().Profile_Style[0].marker_type = 1;
  Plot_ReMake();
  const int red = Graph_Prefs().Profile_Style[0].line_colour;
  // 480 is below the spike's 500 and far above the other values of 10 to 12. On a 1200-pixel
  // picture about 119 points share each column, so thinning that kept one point per column could
  // lose the spike. The probe at 20000 is the control.
  EXPECT_GT(count_near(picture(), data_pixel(54321.0, 480.0), 1, red), 0);
  EXPECT_EQ(count_near(picture(), data_pixel(20000.0, 480.0), 1, red), 0);
}

// Gives each test an empty scratch directory and removes it afterwards.
class SaveGraphic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() /
           ("views_save_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same name may have left. A directory that does not exist
    // is no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the whole file byte for byte. A file that cannot be opened gives an empty string,
  // which then fails the checks on its beginning.
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

TEST_F(SaveGraphic, DevicesWriteTheirKindWithSignature) {
  add_profile(100, 10.0f, 0.2f, wave);
  Plot_ReMake();
  const gfx::Raster before = picture();
  struct Case {
    int device;
    const char* file;
    const char* head;
  };
  for (const Case c : {Case{2, "plot.ps", "%!PS"}, Case{3, "plot.svg", "<"}}) {
    SCOPED_TRACE(c.file);
    std::string msg;
    ASSERT_TRUE(Save_Plot_Graphics(c.device, (dir_ / c.file).string(), msg)) << msg;
    EXPECT_EQ(gfx::hard_copy_device(), c.device);
    const std::string body = read(dir_ / c.file);
    // rfind with position 0 can match only at the start, so this tests that the file begins with
    // the given text.
    EXPECT_EQ(body.rfind(c.head, 0), 0u);
    if (c.device == 3) {
      EXPECT_NE(body.find("svg"), std::string::npos);
    }
  }
  // PNG: the signature's blue strokes at the lower right, the plot unchanged.
  std::string msg;
  ASSERT_TRUE(Save_Plot_Graphics(6, (dir_ / "plot.png").string(), msg)) << msg;
  const auto png = gfx::read_png((dir_ / "plot.png").string());
  ASSERT_TRUE(png.has_value());
  int blue = 0;
  // Raster rows count downwards from the top, so rows 770 to 799 are the lowest 30 of 800.
  for (int y = 770; y < 800; ++y)
    for (int x = 1050; x < 1200; ++x) blue += png->at(x, y) == gfx::kBlue ? 1 : 0;
  EXPECT_GT(blue, 10);
  // The signature belongs to the saved file and must not be left in the plot's own picture.
  EXPECT_EQ(picture(), before);
  // One file per device: plot.ps, plot.svg and plot.png, with no temporary file left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 3);
}

TEST_F(SaveGraphic, FailuresAreReported) {
  add_profile(100, 10.0f, 0.2f, wave);
  Plot_ReMake();
  struct Case {
    int device;
    std::string file;
  };
  // Devices 8 and 9 get valid paths in an existing directory, so their refusal must come from the
  // device. The last case has a working device but a directory that does not exist.
  for (const Case& c : {Case{3, "   "}, Case{8, (dir_ / "x.dxf").string()}, Case{9, (dir_ / "x.cgm").string()},
                        Case{3, (dir_ / "missing" / "x.svg").string()}}) {
    SCOPED_TRACE(c.file);
    std::string msg;
    EXPECT_FALSE(Save_Plot_Graphics(c.device, c.file, msg));
    EXPECT_FALSE(msg.empty());
  }
  // Failed saves leave no partial file, and the missing directory is not created for them.
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace plot::views

namespace plot::views {
namespace {

// Reads whatever target the canvas has at this moment. It shows the window only after a drawing
// call that left the window selected; CalcMarks::surface selects it itself.
const gfx::Raster& window_surface() {
  const gfx::Raster* r = gfx::canvas().target();
  if (r == nullptr) throw std::runtime_error("no window surface");
  return *r;
}

TEST(Highlights, ListedTicksAndMarksOnTheWindow) {
  platform::ui::WindowOpen({"vellumar", 1200, 800, 0, 0});
  // The plot takes the size the window really got, so that data_pixel gives positions valid for
  // both the window and the picture.
  const auto size = platform::ui::window_size(platform::ui::kMainWindow);
  Plot().Pixel_Width = size.width;
  Plot().Pixel_Height = size.height;
  const int s = add_profile(200, 10.0f, 0.1f, wave, "PRF");
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Nphases = 2;
  prf.Refl_Pos = {12.0f, 15.0f, 20.0f};
  prf.Refl_Phase = {1, 2, 7};
  prf.Nref = 3;
  Plot_ReMake();
  // The numbers count reflections from 1: entry 2 is the one at x = 15 in phase 2.
  const int listed[] = {2, 3, 0, 99};  // 3: phase outside; 0 and 99: no such reflection
  Draw_Profile_Ticks(listed);
  const Plot_State& ps = Plot();
  const int red = colour_of(255, 0, 0);
  const double mid2 = ps.PRF_Base + 0.5 * (ps.Tick_High[2] + ps.Tick_Low[2]);
  EXPECT_GT(count_near(window_surface(), data_pixel(15.0, mid2), 0, red), 0);
  const double mid1 = ps.PRF_Base + 0.5 * (ps.Tick_High[1] + ps.Tick_Low[1]);
  // Reflection 1 is valid but not listed, so its tick must not turn red.
  EXPECT_EQ(count_near(window_surface(), data_pixel(12.0, mid1), 2, red), 0);
  // The picture itself keeps no highlight.
  EXPECT_EQ(count_near(picture(), data_pixel(15.0, mid2), 0, red), 0);
  Plot().HKLGen_Refl = {{13.0f, 120.0f}, {18.0f, 110.0f}};
  // Mark 2 is the reflection at x = 18, and 5 is past the end of the list. The probes at 105 lie
  // below both heights, 120 and 110, so a mark wrongly drawn at 13 would show too.
  const int marks[] = {2, 5};
  Draw_Listed_Marks(marks);
  const int magenta = colour_of(255, 0, 255);
  EXPECT_GT(count_near(window_surface(), data_pixel(18.0, 105.0), 0, magenta), 0);
  EXPECT_EQ(count_near(window_surface(), data_pixel(13.0, 105.0), 2, magenta), 0);
}

TEST(Highlights, TextBoxOfThreeLinesIsSixtyUnitsHigh) {
  add_profile(200, 10.0f, 0.1f, wave);
  Plot_ReMake();
  // The box is meant for the picture that is read back below, so the picture is made the drawing
  // target first.
  ASSERT_TRUE(gfx::IGrSelect(gfx::kTargetPicture, Plot().Plot_Bitmap));
  const std::string lines[] = {"first", "second", "third"};
  // The box's lower left corner at the graph area's centre (600, 400).
  const float x = 0.5f * (Plot().Win_Xmin + Plot().Win_Xmax), y = 0.5f * (Plot().Win_Ymin + Plot().Win_Ymax);
  Draw_Text_Box(x, y, 20, lines);
  const int grey = colour_of(220, 220, 220);
  // Three rows of 20 reach from 400 to 460, so 457 is inside and 464 above. The width of 120 ends
  // at 720, so 700 is inside and 725 outside.
  EXPECT_GT(count_near(picture(), frame_pixel(700.0, 457.0), 1, grey), 0);
  EXPECT_EQ(count_near(picture(), frame_pixel(700.0, 464.0), 1, grey), 0);
  EXPECT_EQ(count_near(picture(), frame_pixel(725.0, 430.0), 1, grey), 0);  // 6 x 20 columns wide
  // Text in the lowest row only for a one-line box.
  const std::string one[] = {"MMMMMMMMMM"};
  // Starts over so that the text of the three-line box is not in the picture. The single row then
  // spans 400 to 420, with its middle at the probed 410.
  test::Reset_Views_State();
  add_profile(200, 10.0f, 0.1f, wave);
  Plot_ReMake();
  ASSERT_TRUE(gfx::IGrSelect(gfx::kTargetPicture, Plot().Plot_Bitmap));
  Draw_Text_Box(x, y, 20, one);
  EXPECT_GT(count_near(picture(), frame_pixel(630.0, 410.0), 6, 0), 0);
}

class PrintPlot : public SaveGraphic {};

TEST_F(PrintPlot, ByOperatingSystem) {
  add_profile(100, 10.0f, 0.2f, wave);
  Plot_ReMake();
  const std::string here = platform::os::current_directory();
  // Print_Plot writes filename.ps into the current directory, so the test moves into its scratch
  // directory. The checks that follow are EXPECTs, which do not end the test, so a failed one
  // still reaches the change back.
  ASSERT_TRUE(platform::os::change_directory(dir_.string()));
  std::string msg;
  EXPECT_TRUE(Print_Plot("LINU", msg)) << msg;
  EXPECT_EQ(read(dir_ / "filename.ps").rfind("%!PS", 0), 0u);
  EXPECT_FALSE(Print_Plot("UNKN", msg));
  EXPECT_EQ(msg, "Error detecting the Operating System");
  // The printer needs a spooler; none is set, and that is said.
  EXPECT_FALSE(Print_Plot("WIND", msg));
  EXPECT_NE(msg.find("spooler"), std::string::npos) << msg;
  ASSERT_TRUE(platform::os::change_directory(here));
}

}  // namespace
}  // namespace plot::views

namespace plot::views {
namespace {

class CalcMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::WindowOpen({"vellumar", 1200, 800, 0, 0});
    const auto size = platform::ui::window_size(platform::ui::kMainWindow);
    Plot().Pixel_Width = size.width;
    Plot().Pixel_Height = size.height;
    // Two flat curves at 100 and 200 leave the space between them empty, so the marks probed there
    // are not mixed up with a curve.
    add_profile(200, 10.0f, 0.1f, [](int) { return 100.0f; });
    add_profile(200, 10.0f, 0.1f, [](int) { return 200.0f; });
    Plot_ReMake();
  }
  // Selects the window first, since Plot_ReMake or a test may have left another target. The
  // reference shows later drawings too, so copy it to keep a state.
  const gfx::Raster& surface() {
    gfx::IGrSelect(gfx::kTargetWindow, Plot().Window);
    return *gfx::canvas().target();
  }
};

TEST_F(CalcMarks, PeakLinesComeBackOnRepaintWithoutGraphCall) {
  Set_Graph_Calculation(2);
  Plot().Peak_Marks = {{15.0f, 180.0f, 0.0f}};
  Plot_Redraw();
  const long calls = Plot().Graph_Calls;
  // The mark stands at x = 15 with height 180, so 150 is on its line and clear of both curves.
  EXPECT_GT(count_near(surface(), data_pixel(15.0, 150.0), 0, 0), 0);
  // Covered window: the picture is put back and the line drawn again.
  gfx::WBitmapPut(Plot().Plot_Bitmap, Plot().Window, 0, 0);
  EXPECT_EQ(count_near(surface(), data_pixel(15.0, 150.0), 0, 0), 0);
  Plot_Repaint();
  EXPECT_EQ(Plot().Graph_Calls, calls);
  EXPECT_GT(count_near(surface(), data_pixel(15.0, 150.0), 0, 0), 0);
}

TEST_F(CalcMarks, BackgroundNeedsTwoPointsAndFitMarksNeedTheLine) {
  const int blue = colour_of(0, 0, 255);
  Set_Graph_Calculation(3);
  Plot().Background_Points = {{12.0f, 150.0f}};
  Plot_Redraw();
  // A single background point draws nothing, not even its disc.
  EXPECT_EQ(count_near(surface(), data_pixel(12.0, 150.0), 4, colour_of(0, 0, 200)), 0);
  Plot().Background_Points.push_back({20.0f, 150.0f});
  Plot_Redraw();
  // 16 is halfway between the points at 12 and 20, so blue there comes from the joining line and
  // not from a disc.
  EXPECT_GT(count_near(surface(), data_pixel(16.0, 150.0), 0, blue), 0);
  // Sub-mode 1: a first point alone (and a line with no extent) draws its
  // disc and no drop line from a slope that is not known.
  Set_Graph_Calculation(1);
  Plot().Fit_Background_Line = {14.0f, 130.0f, 14.0f, 130.0f, true, false};
  Plot().Fit_Peaks[0] = {16.0f, 190.0f, true, 0.0f, 0.0f, false};
  Plot_Redraw();
  EXPECT_GT(count_near(surface(), data_pixel(14.0, 130.0), 1, colour_of(0, 0, 200)), 0);
  // 160 lies between the peak's 190 and the line's 130, where a drop line would pass. None is
  // drawn until the background line is complete.
  EXPECT_EQ(count_near(surface(), data_pixel(16.0, 160.0), 0, blue), 0);
  // Both ends are at x = 14, so a slope would divide by zero, and the common height of 130 is used
  // instead.
  Plot().Fit_Background_Line.complete = true;  // vertical line: drops end at its height
  Plot_Redraw();
  EXPECT_GT(count_near(surface(), data_pixel(16.0, 160.0), 0, blue), 0);
  // Hides the marks while the line and the peak stay set.
  Plot().Fit_Marks_Hidden = true;
  Plot_Redraw();
  EXPECT_EQ(count_near(surface(), data_pixel(16.0, 160.0), 0, blue), 0);
}

// The window-parameter forms draw what the redraw draws in its sub-mode:
// the same raster when given the plot window.
TEST_F(CalcMarks, WindowFormsOfTheMarksEqualTheRedraw) {
  // All three kinds are filled at once, so a mode that also drew another kind's marks would differ
  // from the single direct call.
  Plot().Peak_Marks = {{12.0f, 180.0f, 0.0f}, {17.0f, 150.0f, 0.0f}};
  Plot().Background_Points = {{11.0f, 120.0f}, {15.0f, 130.0f}, {22.0f, 125.0f}};
  Plot().HKLGen_Refl = {{13.0f, 170.0f}, {19.0f, 160.0f}};
  struct Case {
    int mode;
    void (*draw)(float, float, float, float);
  };
  for (const Case& k : {Case{2, &Draw_Peak_Marks}, Case{3, &Draw_Background_Points}, Case{4, &Draw_HKL_Marks}}) {
    SCOPED_TRACE(k.mode);
    Set_Graph_Calculation(k.mode);
    Plot_Redraw();
    const gfx::Raster redrawn = surface();
    // Leaves the sub-mode, so this redraw gives the plain graph and the marks come from the direct
    // call alone.
    Set_Graph_Single();
    Plot_Redraw();
    gfx::IGrSelect(gfx::kTargetWindow, Plot().Window);
    const Plot_State& ps = Plot();
    k.draw(ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
    const gfx::RasterDifference d = gfx::compare_rasters(surface(), redrawn, 0);
    EXPECT_EQ(d.differing, 0);
    // And the marks are there at all: the plain graph differs.
    Plot_Redraw();
    EXPECT_GT(gfx::compare_rasters(surface(), redrawn, 0).differing, 0);
  }
}

TEST_F(CalcMarks, ReflectionLabelsBoxIs160UnitsWide) {
  auto& prf = pt::Profile_Table().Prf(1);
  prf.Kind = "PRF";
  prf.Nphases = 1;
  prf.Nref = 2;
  prf.Refl_Pos = {12.0f, 14.0f};
  prf.Refl_Phase = {1, 1};
  prf.Refl_Label = {tavelox::textio::FixedText<80>("( 1 1 1)"), tavelox::textio::FixedText<80>("( 2 0 0)")};
  // The fixture had already drawn profile 1 as it was, so the graph is made again with its
  // reflections.
  Plot_ReMake();
  gfx::IGrSelect(gfx::kTargetPicture, Plot().Plot_Bitmap);
  const float x = 0.5f * (Plot().Win_Xmin + Plot().Win_Xmax), y = 0.5f * (Plot().Win_Ymin + Plot().Win_Ymax);
  const int list[] = {1, 2, 7};  // 7 is no reflection: left out
  Draw_Reflection_Labels(x, y, list);
  const int grey = colour_of(220, 220, 220);
  EXPECT_GT(count_near(picture(), frame_pixel(755.0, 435.0), 1, grey), 0);
  EXPECT_EQ(count_near(picture(), frame_pixel(765.0, 435.0), 1, grey), 0);  // 600 + 160 wide
  // Counting entry 7 would make the box three rows and 60 high, and 445 would then be grey.
  EXPECT_EQ(count_near(picture(), frame_pixel(700.0, 445.0), 1, grey), 0);  // two lines: 40 high
}

struct ExcludedCase {
  const char* name;
  float lo, hi, xmin, xmax;
  bool skip;
  std::size_t first, count;  // of the points x = 10, 11, ..., 19
};
// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const ExcludedCase& c, std::ostream* os) { *os << c.name; }

class ExtractExcluded : public ::testing::TestWithParam<ExcludedCase> {
 protected:
  void SetUp() override { test::Reset_Views_State(); }
};

TEST_P(ExtractExcluded, RegionTestAndCopy) {
  const ExcludedCase& k = GetParam();
  // x and y both carry the point's index, so the copied values show which points were taken.
  const int s = add_profile(10, 10.0f, 1.0f, [](int i) { return 100.0f + static_cast<float>(i); });
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Nexcl = 1;
  prf.Excl_Min[0] = k.lo;
  prf.Excl_Max[0] = k.hi;
  std::vector<float> xs, ys;
  // True means there is nothing to draw, and both lists then come back empty.
  const bool skip = Extract_Excluded_Points(pt::Profile_Table().Mono(s), prf, 1, k.xmin, k.xmax, xs, ys);
  EXPECT_EQ(skip, k.skip);
  ASSERT_EQ(xs.size(), k.count);
  for (std::size_t i = 0; i < k.count; ++i) {
    EXPECT_EQ(xs[i], 10.0f + static_cast<float>(k.first + i));
    EXPECT_EQ(ys[i], 100.0f + static_cast<float>(k.first + i));
  }
  EXPECT_TRUE(Extract_Excluded_Points(pt::Profile_Table().Mono(s), prf, 2, k.xmin, k.xmax, xs, ys));  // no region 2
}

// Inside takes 13, 14 and 15, so a point on the region's end counts. Reversed limits are not
// swapped. A region that just touches the window's edge at 12.5 or 15 is skipped, and so is one
// holding a single point, here 13.
INSTANTIATE_TEST_SUITE_P(
    Regions, ExtractExcluded,
    ::testing::Values(ExcludedCase{"Inside", 12.5f, 15.0f, 0.0f, 100.0f, false, 3, 3},
                      ExcludedCase{"Reversed", 15.0f, 12.5f, 0.0f, 100.0f, true, 0, 0},
                      ExcludedCase{"RightOfWindow", 12.5f, 15.0f, 0.0f, 12.5f, true, 0, 0},
                      ExcludedCase{"LeftOfWindow", 12.5f, 15.0f, 15.0f, 100.0f, true, 0, 0},
                      ExcludedCase{"RightOfProfile", 19.5f, 25.0f, 0.0f, 100.0f, true, 0, 0},
                      ExcludedCase{"LeftOfProfile", 2.0f, 9.5f, 0.0f, 100.0f, true, 0, 0},
                      ExcludedCase{"OnePoint", 12.5f, 13.5f, 0.0f, 100.0f, true, 0, 0},
                      ExcludedCase{"WholeProfile", 0.0f, 50.0f, 0.0f, 100.0f, false, 0, 10}),
    [](const ::testing::TestParamInfo<ExcludedCase>& i) { return std::string(i.param.name); });

class MultiPatternRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Views_State();
    add_profile(100, 10.0f, 0.5f, wave);
    add_profile(100, 10.0f, 0.5f, wave);
    Plot_ReMake();
  }
  // The installed graphs outlive the test object, so they are taken out again for the tests that
  // expect none.
  void TearDown() override { Set_Multi_Pattern_Graphs({}); }
  // Static so that the lambdas, which capture nothing, can reach it. It lasts beyond one test and
  // is cleared before use.
  static inline std::vector<std::string> calls;
};

TEST_F(MultiPatternRedraw, KindsWithoutTheirGraphAreRefusedWithAMessage) {
  for (const char* kind : {"graph2dcontour", "graph3d", "graph3dsurf"}) {
    SCOPED_TRACE(kind);
    Plot().Graph_Kind = kind;
    const long before = Plot().Graph_Calls;
    const int bitmap = Plot().Plot_Bitmap;
    Plot_Redraw();
    EXPECT_EQ(Plot().Graph_Calls, before);
    EXPECT_EQ(Plot().Plot_Bitmap, bitmap);  // the picture is kept
    // The test does not clear the list between kinds, so each redraw has to begin it anew for the
    // count to stay at one.
    ASSERT_EQ(Plot().Messages.size(), 1u);
    EXPECT_NE(Plot().Messages[0].find(kind), std::string::npos) << Plot().Messages[0];
    Plot_Repaint();  // the kept picture is put again
  }
}

TEST_F(MultiPatternRedraw, InstalledGraphsGetThePlotState) {
  calls.clear();
  Multi_Pattern_Graphs g;
  g.contour = [](float x1, float x2, int a, int b) {
    calls.push_back("contour " + std::to_string(x1) + " " + std::to_string(x2) + " " + std::to_string(a) + " " +
                    std::to_string(b));
  };
  g.lines3d = [](int n, float x1, float x2, float y1, float y2, float r, float e) {
    calls.push_back("lines " + std::to_string(n) + " " + std::to_string(x1) + " " + std::to_string(x2) + " " +
                    std::to_string(y1) + " " + std::to_string(y2) + " " + std::to_string(r) + " " + std::to_string(e));
  };
  g.surface = [](float r, float e) { calls.push_back("surface " + std::to_string(r) + " " + std::to_string(e)); };
  Set_Multi_Pattern_Graphs(g);
  Plot().Win_Xmin = 11.0f;
  Plot().Win_Xmax = 15.0f;
  Plot().View_Rotation = -30.0f;
  for (const char* kind : {"graph2dcontour", "graph3d", "graph3dsurf"}) {
    Plot().Graph_Kind = kind;
    Plot_Redraw();
    EXPECT_TRUE(Plot().Messages.empty());
  }
  // The contour gets the window limits set above and profiles 1 to 2. The 3-D lines get the full
  // data range instead, with 10 + 99 x 0.5 = 59.5 as the last x and 100 to 129 from wave. The 22
  // is the state's own second angle, not set here.
  const std::vector<std::string> want{"contour 11.000000 15.000000 1 2",
                                      "lines 2 10.000000 59.500000 100.000000 129.000000 -30.000000 22.000000",
                                      "surface -30.000000 22.000000"};
  EXPECT_EQ(calls, want);
}

}  // namespace
}  // namespace plot::views
