// The graphics pane's drawings: the image of a frame as a filled colour map,
// its section for a zoom, and the omega-scan and cross-section curves, with
// the cross-section values checked against scipy's linear grid interpolator
// (values committed by scripts/plot_detector/make_cross_section.py, over the
// detector's pixels and over reciprocal-space cuts) and the drawings against
// golden rasters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/gfx/gfx_raster.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/detector/detector_maps.h"
#include "test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace gfx = platform::gfx;
namespace rd = tavelox::rawdata;
namespace ct = plot::views::contour;

// The image follows the contour preferences: every case starts from their
// defaults.
const bool kContourResetRegistered = tavelox::test_support::register_reset(&ct::Reset_Contour_Data);

// The committed 16 x 12 image and the path across it. Entry p of path and entry p of values belong
// together, and the image is stored row by row with the column running fastest.
struct Reference {
  int nx = 16, ny = 12;
  std::vector<float> image;
  std::vector<Path_Point> path;
  std::vector<double> values;
};

// The file is parsed on the first call and the result kept in a function static, so the tests
// share one read-only copy. The first word of a line tells whether a pixel or a path point
// follows.
const Reference& reference() {
  static const Reference r = [] {
    Reference ref;
    // Zero-filled before reading, so the pixel lines may come in whatever order and a pixel not
    // listed counts as 0.
    ref.image.assign(static_cast<std::size_t>(ref.nx * ref.ny), 0.0f);
    std::ifstream in(data_path("cross_section.tsv"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind == "pixel") {
        int i = 0, j = 0;
        double v = 0;
        words >> i >> j >> v;
        // The file counts columns and rows from 1, the vector from 0: pixel (13, 8) goes to 7 * 16
        // + 12 = 124.
        ref.image[static_cast<std::size_t>((j - 1) * ref.nx + (i - 1))] = static_cast<float>(v);
      } else if (kind == "path") {
        int p = 0;
        double x = 0, y = 0, v = 0;
        words >> p >> x >> y >> v;
        ref.path.push_back({static_cast<float>(x), static_cast<float>(y)});
        ref.values.push_back(v);
      }
    }
    return ref;
  }();
  return r;
}

// Puts the reference image into the shared window state as if a KX2 frame of that size had been
// read. Tests that go on to draw or compute a curve set the path, display kind or picture size
// themselves afterwards.
void load_reference_image() {
  const Reference& ref = reference();
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KX2";
  s.Detector_NX = ref.nx;
  s.Detector_NY = ref.ny;
  // Comes after the two sizes and before the image: other tests index Detector_Image right after
  // this call without sizing it, so the call has to see the new NX and NY, and the pixels have to
  // be filled in last.
  Set_Pixel_Grid();
  s.Detector_Image = ref.image;
}

// Copies what a headless window shows into a raster, so that window drawings can go through the
// same golden comparison as the picture bitmap. An unknown handle gives a 0 x 0 raster, which then
// fails against a golden file of real size.
gfx::Raster raster_of_window(int handle) {
  const ui::HeadlessWindow* w = headless().window(handle);
  gfx::Raster r(w == nullptr ? 0 : w->size.width, w == nullptr ? 0 : w->size.height);
  // The sizes must agree before the copy, because std::copy does not check the room at its
  // destination.
  if (w != nullptr && w->rgba.size() == r.rgba().size()) std::copy(w->rgba.begin(), w->rgba.end(), r.rgba().begin());
  return r;
}

// The drawing against its golden raster; with TAVELOX_WRITE_GOLDEN set the
// golden file is written instead (once, when a drawing changes on purpose).
void expect_golden(const gfx::Raster& drawn, const std::string& name) {
  const std::string path = data_path(name);
  if (std::getenv("TAVELOX_WRITE_GOLDEN") != nullptr) {
    ASSERT_TRUE(gfx::write_png(drawn, path));
    return;
  }
  std::string error;
  const std::optional<gfx::Raster> golden = gfx::read_png(path, &error);
  // An ASSERT leaves only this helper, not the test that called it. It is needed here because the
  // golden raster is dereferenced next.
  ASSERT_TRUE(golden.has_value()) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(drawn, *golden, 0);
  EXPECT_EQ(d.differing, 0) << name << ": largest difference " << d.largest;
}

// Counts exact matches only; a blended or neighbouring shade does not count.
long count_colour(const gfx::Raster& r, gfx::Colour c) {
  long n = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) n += r.at(x, y) == c ? 1 : 0;
  return n;
}

// The ties tell this rule from its neighbours: rounding halves to even would give 8 for 8.5 and -2
// for -2.5, and truncating x + 0.5 would also give -2 for -2.5.
TEST(DetectorImage, NearestIntegerGoesHalvesAwayFromZero) {
  struct Case {
    double x;
    int n;
  };
  for (const Case& c : {Case{10.4, 10}, Case{20.6, 21}, Case{1.5, 2}, Case{8.5, 9}, Case{-2.5, -3}, Case{2.49, 2},
                        Case{-0.5, -1}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Nearest_Integer(c.x), c.n);
  }
}

TEST(DetectorImage, ZoomDrawsTheNearestColumnsAndRows) {
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KX2";
  s.Detector_NX = 32;
  s.Detector_NY = 32;
  Set_Pixel_Grid();
  // Each value spells out its own position, 100 times the column plus the row, so the lowest and
  // highest Z of the section show exactly which corner pixels were taken.
  for (int j = 1; j <= 32; ++j)
    for (int i = 1; i <= 32; ++i) s.Detector_Image[static_cast<std::size_t>((j - 1) * 32 + i - 1)] = static_cast<float>(i * 100 + j);
  Plot().Pixel_Width = 240;
  Plot().Pixel_Height = 160;
  Draw_Detector_Image(10.4f, 20.6f, 1.5f, 8.5f);
  // The limits round to the nearest pixel: 10.4 to 10 and 20.6 to 21 give 12 columns, 1.5 to 2 and
  // 8.5 to 9 give 8 rows.
  EXPECT_EQ(s.Section_Work.size(), 12u * 8u) << "columns 10..21, rows 2..9";
  const Detector_View_Type v = Get_Detector_View(1);
  // The view keeps the limits as asked for, not the rounded ones; only the choice of pixels is
  // rounded.
  EXPECT_FLOAT_EQ(v.Plot_X1, 10.4f);
  EXPECT_FLOAT_EQ(v.Plot_X2, 20.6f);
  EXPECT_FLOAT_EQ(v.Z_Low, 10 * 100 + 2) << "the colour scale is the section's";
  EXPECT_FLOAT_EQ(v.Z_High, 21 * 100 + 9);
  EXPECT_FLOAT_EQ(v.Frame_X1, 0.15f);
  EXPECT_FLOAT_EQ(v.Frame_X2, 0.85f);
  EXPECT_FLOAT_EQ(Plot().Drawn_Xmin, 10.4f);
  // The hit test follows the unrounded limits too: column 21 is drawn, yet x = 21.0 lies beyond
  // 20.6 and is outside.
  EXPECT_TRUE(Point_In_Image_Area(15.0f, 5.0f));
  EXPECT_FALSE(Point_In_Image_Area(21.0f, 5.0f));
}

// The custom fill of 20 levels in the preferences' default custom colours.
void custom_twenty_levels() {
  ct::Multi_Graph_Preferences& mp = ct::Multi_Prefs();
  mp.Contour_Type = 5;
  mp.Contour_Levels = 20;
  const int rgb[20][3] = {{0, 0, 191},    {0, 0, 251},     {23, 23, 255},  {62, 62, 255},   {31, 131, 184},
                          {78, 176, 214}, {128, 128, 255}, {3, 222, 222},  {103, 254, 213}, {10, 245, 169},
                          {10, 245, 128}, {16, 248, 33},   {135, 222, 18}, {199, 247, 53},  {234, 234, 0},
                          {255, 255, 0},  {255, 62, 62},   {255, 60, 60},  {255, 0, 0},     {223, 0, 0}};
  // Colours are packed with red in the lowest byte, then green, then blue, so {223, 0, 0} becomes
  // 223 and {0, 0, 1} would become 65536.
  for (std::size_t k = 0; k < 20; ++k) mp.Contour_Custom_Colours[k] = rgb[k][0] + 256 * rgb[k][1] + 65536 * rgb[k][2];
}

TEST(DetectorImage, ImageEqualsItsGoldenRaster) {
  load_reference_image();
  // Must precede the drawing, which takes its levels and colours from the preferences. The two
  // counts below look for the first and last colour of this table.
  custom_twenty_levels();
  Plot().Pixel_Width = 240;
  Plot().Pixel_Height = 160;
  Detector_State().Contour_Title = "Numor 12345 frame 2";
  Draw_Detector_Image(1.0f, 16.0f, 1.0f, 12.0f);
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width(), 240);
  // The lowest and highest bands are both shown, and the frame's outside is the background.
  EXPECT_GT(count_colour(*r, gfx::rgb(0, 0, 191)), 0);
  EXPECT_GT(count_colour(*r, gfx::rgb(223, 0, 0)), 0);
  // Two rows up from the bottom edge and one column in, a spot left of and below the plot frame.
  // No background is set in this test, so it shows the default one.
  EXPECT_EQ(r->at(1, r->height() - 2), gfx::kWhite);
  expect_golden(*r, "image_golden.png");
}

// ---- The map by the contour preferences

// A ramp along the columns, z(i, j) = (i - 1) / 15 over 16 x 12 pixels,
// drawn whole into a 480 x 320 picture.
const gfx::Raster& draw_ramp() {
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KX2";
  s.Detector_NX = 16;
  s.Detector_NY = 12;
  // The sizes above must be set before this call and the ramp written after it, as the loop
  // indexes the image without resizing it.
  Set_Pixel_Grid();
  for (int j = 1; j <= 12; ++j)
    for (int i = 1; i <= 16; ++i)
      s.Detector_Image[static_cast<std::size_t>((j - 1) * 16 + i - 1)] = static_cast<float>(i - 1) / 15.0f;
  Plot().Pixel_Width = 480;
  Plot().Pixel_Height = 320;
  s.Contour_Title = "Ramp";
  Draw_Detector_Image(1.0f, 16.0f, 1.0f, 12.0f);
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  EXPECT_NE(r, nullptr);
  // The function returns a reference, so an ASSERT cannot be used here. Without a picture the
  // caller gets this empty raster, which lives as long as the program, and has to check that the
  // width is above 0 before reading a pixel.
  static const gfx::Raster none;
  return r != nullptr ? *r : none;
}

// The picture's pixel of a point in the window's units 0..1200 x 0..800.
gfx::Colour at_units(const gfx::Raster& r, double x, double y) {
  // Window units count y upwards while raster rows count downwards, hence the 1 - y / 800 below.
  // The clamp keeps the far edges inside: on a 480 x 320 picture x = 1200 gives 480 and is held at
  // 479, y = 0 gives 320 and is held at 319.
  const int px = std::clamp(static_cast<int>(x / 1200.0 * r.width()), 0, r.width() - 1);
  const int py = std::clamp(static_cast<int>((1.0 - y / 800.0) * r.height()), 0, r.height() - 1);
  return r.at(px, py);
}
// The picture's pixel of image point (i, j), from the drawing's view record.
gfx::Colour at_node(const gfx::Raster& r, double i, double j) {
  const Detector_View_Type v = Get_Detector_View(1);
  // Linear from the plotted limits to the frame's edges. With limits 1 to 16 and edges 0.15 and
  // 0.85, i = 8.5 lands at 0.5, which is 600 units. The view record is filled by the drawing, so
  // this is valid only after one.
  const double fx = v.Frame_X1 + (i - v.Plot_X1) / (v.Plot_X2 - v.Plot_X1) * (v.Frame_X2 - v.Frame_X1);
  const double fy = v.Frame_Y1 + (j - v.Plot_Y1) / (v.Plot_Y2 - v.Plot_Y1) * (v.Frame_Y2 - v.Frame_Y1);
  return at_units(r, fx * 1200.0, fy * 800.0);
}
// The colours inside the plot frame, a few pixels clear of its border.
std::set<gfx::Colour> frame_colours(const gfx::Raster& r, long& foreground, gfx::Colour fg) {
  const Detector_View_Type v = Get_Detector_View(1);
  std::set<gfx::Colour> out;
  foreground = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      // Takes the pixel's centre, with y turned to count upwards like the frame's limits. The 0.01
      // margin is 4.8 pixels across and 3.2 down on a 480 x 320 picture, enough to keep the border
      // line out of the colour set.
      const double fx = (x + 0.5) / r.width(), fy = 1.0 - (y + 0.5) / r.height();
      if (fx > v.Frame_X1 + 0.01 && fx < v.Frame_X2 - 0.01 && fy > v.Frame_Y1 + 0.01 && fy < v.Frame_Y2 - 0.01) {
        out.insert(r.at(x, y));
        foreground += r.at(x, y) == fg;
      }
    }
  return out;
}

// Packed like the custom colours, red lowest. The map cases use custom greys 5, 15 and so on to
// 195, so neither the 214 grey of the background nor the other three colours can be mistaken for a
// band.
constexpr int kBackground = 214 + 256 * 214 + 65536 * 214;
constexpr int kForeground = 255 + 256 * 255 + 65536 * 202;
constexpr int kMinZ = 50 + 256 * 50 + 65536 * 235;
constexpr int kMaxZ = 235 + 256 * 50 + 65536 * 50;

// One setting of the preferences and what must come of it: the bands drawn, and the levels and
// granularity found in the preferences after the drawing.
struct Map_Case {
  std::string name;
  int type, levels, granularity;
  int bands;                          // filled bands drawn (0: lines or no map)
  int kept_levels, kept_granularity;  // in the preferences afterwards
};
// gtest finds this by argument-dependent lookup and prints the case's name in messages instead of
// the raw bytes of the struct.
void PrintTo(const Map_Case& c, std::ostream* os) { *os << c.name; }

class DetectorImageMap : public ::testing::TestWithParam<Map_Case> {};

// Each contour type draws the ramp as the main window's contour map draws
// its matrix, on the preferences' background and foreground: band k of n
// holds the z from k / n to (k + 1) / n of the range, in custom colour k + 1
// (type 5) or running from the minimum-Z colour (lowest band) to the
// maximum-Z colour (highest band); line types leave the foreground between
// their lines; other types draw no map.
TEST_P(DetectorImageMap, FollowsTheContourPreferences) {
  const Map_Case& c = GetParam();
  ct::Multi_Graph_Preferences& mp = ct::Multi_Prefs();
  mp.Contour_Type = c.type;
  mp.Contour_Levels = c.levels;
  mp.Contour_Granularity = c.granularity;
  mp.Contour_Background = kBackground;
  mp.Contour_Foreground = kForeground;
  mp.Contour_Min_Z = kMinZ;
  mp.Contour_Max_Z = kMaxZ;
  // Twenty different greys, 10 k + 5 in all three channels, so a pixel's colour alone tells its
  // band: k = 2 gives (25, 25, 25).
  for (std::size_t k = 0; k < 20; ++k) mp.Contour_Custom_Colours[k] = static_cast<int>(0x010101 * (10 * k + 5));
  const gfx::Raster& r = draw_ramp();
  ASSERT_GT(r.width(), 0);
  // Drawing writes corrected settings back into the preferences: for type 5, 7 levels come back as
  // 4 and a granularity of 60 as 50. Values it accepts stay as they were.
  EXPECT_EQ(mp.Contour_Levels, c.kept_levels);
  EXPECT_EQ(mp.Contour_Granularity, c.kept_granularity);
  EXPECT_EQ(r.at(1, r.height() - 2), static_cast<gfx::Colour>(kBackground));
  long foreground = 0;
  const std::set<gfx::Colour> inside = frame_colours(r, foreground, static_cast<gfx::Colour>(kForeground));
  const long area = static_cast<long>(r.width()) * r.height() / 4;  // well below the frame's area
  if (c.bands == 0) {
    EXPECT_GT(foreground, area) << "the foreground shows between the lines";
    if (c.type == 1 || c.type == 2) {
      EXPECT_TRUE(inside.count(static_cast<gfx::Colour>(kMinZ))) << "the lowest line";
      EXPECT_TRUE(inside.count(static_cast<gfx::Colour>(kMaxZ))) << "the highest line";
    } else {
      // The set holds one colour, and the foreground count above has already shown which one it
      // is.
      EXPECT_EQ(inside.size(), 1u) << "no map at all";
    }
    return;
  }
  EXPECT_EQ(foreground, 0) << "the bands cover the frame";
  // An exact count is asked only of the custom fill, where each band has a known colour of its
  // own. The other fills are checked at their two ends.
  if (c.type == 5) {
    EXPECT_EQ(inside.size(), static_cast<std::size_t>(c.bands));
  }
  // Just inside the frame's left and right sides: the lowest and the highest band.
  EXPECT_EQ(at_node(r, 1.2, 6), static_cast<gfx::Colour>(c.type == 5 ? mp.Contour_Custom_Colours[0] : kMinZ));
  // The probes sit close enough to the sides even for the 32 smooth bands: i = 1.2 has z = 0.2 /
  // 15 = 0.013, below 1 / 32 = 0.031, and i = 15.8 has z = 0.987, above 31 / 32 = 0.969.
  EXPECT_EQ(
      at_node(r, 15.8, 6),
      static_cast<gfx::Colour>(c.type == 5 ? mp.Contour_Custom_Colours[static_cast<std::size_t>(c.bands - 1)] : kMaxZ));
  if (c.type != 5) return;
  // Every inner node clear of a level lies in band floor(n z).
  for (int i = 2; i <= 15; ++i) {
    const double t = (i - 1) / 15.0 * c.bands;
    // A node on a level could fall in either neighbouring band. With 20 bands i = 4 gives t = 3 /
    // 15 * 20 = 4 and is passed over, as are 7, 10 and 13; with 8 bands i = 4 gives 1.6 and must
    // show band 1.
    if (std::fabs(t - std::round(t)) < 0.05) continue;
    const int band = static_cast<int>(std::floor(t));
    // The ramp does not depend on the row, so the same band is expected low, in the middle and
    // high in the frame.
    for (int j : {2, 7, 11}) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      EXPECT_EQ(at_node(r, i, j), static_cast<gfx::Colour>(mp.Contour_Custom_Colours[static_cast<std::size_t>(band)]));
    }
  }
  // The key beside the frame: one box per band from the bottom up.
  const Detector_View_Type v = Get_Detector_View(1);
  // The key is as tall as the frame and shared equally among the bands. Each box is probed at half
  // its height, 35 units to the right of the frame.
  const double h = (v.Frame_Y2 - v.Frame_Y1) * 800.0 / c.bands;
  for (int k = 0; k < c.bands; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at_units(r, v.Frame_X2 * 1200.0 + 35.0, v.Frame_Y1 * 800.0 + (k + 0.5) * h),
              static_cast<gfx::Colour>(mp.Contour_Custom_Colours[static_cast<std::size_t>(k)]));
  }
}

// Columns are name, type, levels, granularity, bands, kept levels, kept granularity. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. In the type 3 and 4 rows the bands, 8 and 32, differ from the 30 levels set.
INSTANTIATE_TEST_SUITE_P(Types, DetectorImageMap,
                         ::testing::ValuesIn(std::vector<Map_Case>{{"custom_8", 5, 8, 20, 8, 8, 20},
                                                                   {"custom_7_is_4", 5, 7, 1, 4, 4, 3},
                                                                   {"custom_21_is_20", 5, 21, 60, 20, 20, 50},
                                                                   {"custom_0_is_4", 5, 0, 20, 4, 4, 20},
                                                                   {"granulated", 3, 30, 20, 8, 30, 20},
                                                                   {"smooth", 4, 30, 20, 32, 30, 20},
                                                                   {"lines_fine", 1, 30, 20, 0, 30, 20},
                                                                   {"lines_coarse", 2, 30, 20, 0, 30, 20},
                                                                   {"no_map", 6, 30, 20, 0, 30, 20}}),
                         [](const ::testing::TestParamInfo<Map_Case>& i) { return i.param.name; });

// The "Preferences" button redraws the image shown with the contour
// settings the dialog left.
TEST(DetectorImage, PreferencesButtonRedrawsWithTheNewContourSettings) {
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  // The state is filled by hand as if one numor had been read. Current_Numor_Index counts from 1,
  // so index 1 is element 0 of this vector.
  s.SXTAL_Numors.assign(1, rd::SXTAL_Numor_Type{});
  rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[0];
  n.Numor = 12345;
  n.N_Frames = 1;
  // One row per pixel and one column per frame. The values p % 16 run from 0 to 15 along each
  // detector row, again a ramp over the columns.
  n.Counts = tavelox::Matrix<float>(16 * 12, 1);
  for (std::size_t p = 0; p < 16 * 12; ++p) n.Counts(p, 0) = static_cast<float>(p % 16);
  s.Current_Numor_Index = 1;
  s.Current_Numor = 12345;
  s.Numors_Loaded = true;
  s.Detector_Instrument = "KX2";
  s.Detector_NX = 16;
  s.Detector_NY = 12;
  Set_Pixel_Grid();
  s.Current_Frame = 1;
  s.Frames_Shown = 1;
  Plot_Detector_Contour();
  ASSERT_TRUE(s.Image_Shown);
  // Changed only after the first drawing, so the colours found below can come only from the redraw
  // that the button command makes.
  ct::Multi_Graph_Preferences& mp = ct::Multi_Prefs();
  mp.Contour_Type = 5;
  mp.Contour_Levels = 8;
  for (std::size_t k = 0; k < 20; ++k) mp.Contour_Custom_Colours[k] = static_cast<int>(0x010101 * (10 * k + 5));
  Numor_Dialog_Command(kPreferencesButton);
  EXPECT_EQ(Plot().Graph_Kind.trimmed(), "graph_2dcontour");
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  long foreground = 0;
  const std::set<gfx::Colour> inside = frame_colours(*r, foreground, static_cast<gfx::Colour>(mp.Contour_Foreground));
  std::set<gfx::Colour> custom;
  for (std::size_t k = 0; k < 8; ++k) custom.insert(static_cast<gfx::Colour>(mp.Contour_Custom_Colours[k]));
  // Equality of the sets asks for two things at once: all eight bands are present, and no
  // foreground or colour of the earlier drawing is left in the frame.
  EXPECT_EQ(inside, custom);
}

TEST(DetectorCurve, CrossSectionMatchesLinearGridInterpolation) {
  load_reference_image();
  const Reference& ref = reference();
  // Checked before the copy, since the whole path is written into Curve_Path, which is not resized
  // here.
  ASSERT_EQ(ref.path.size(), static_cast<std::size_t>(kPathPoints));
  Detector_Window_State& s = Detector_State();
  std::copy(ref.path.begin(), ref.path.end(), s.Curve_Path.begin());
  s.Display_Kind = 0;
  Compute_Detector_Curve();
  for (std::size_t p = 0; p < ref.values.size(); ++p) {
    SCOPED_TRACE(p + 1);
    // Relative above 1 and absolute below: a value of 250 may be off by 0.025, a value of 0.2 by
    // 0.0001. The results are floats, the reference values doubles.
    EXPECT_NEAR(s.Cross_Section_Values[p], ref.values[p], 1e-4 * std::max(1.0, std::fabs(ref.values[p])));
  }
  // The point (13, 8) is the pixel's own value (cell 12, 7 with u = v = 1).
  EXPECT_EQ(s.Cross_Section_Values[1], ref.image[static_cast<std::size_t>(7 * ref.nx + 12)]);
}

// A reciprocal-space cut of the reference file: its axes, its cells (h
// fastest) and the path with scipy's values.
struct Cut_Reference {
  std::string name;
  int ncol = 0, nrow = 0;
  float h0 = 0, dh = 0, k0 = 0, dk = 0;
  std::vector<float> cells;
  std::vector<Path_Point> path;
  std::vector<double> values;
};
void PrintTo(const Cut_Reference& c, std::ostream* os) { *os << c.name << " " << c.ncol << "x" << c.nrow; }

// A grid line starts a new cut, and the cell and path lines after it belong to the latest one, so
// the order of lines in the file matters. Cell or path lines ahead of the first grid line are
// ignored.
std::vector<Cut_Reference> reciprocal_cuts() {
  std::vector<Cut_Reference> cuts;
  std::ifstream in(data_path("cross_section_reciprocal.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, name;
    // Each line carries the cut's name after its kind. It must be taken off here even where it is
    // not used, or the numbers that follow would not parse.
    words >> kind >> name;
    if (kind == "grid") {
      Cut_Reference c;
      c.name = name;
      words >> c.ncol >> c.nrow >> c.h0 >> c.dh >> c.k0 >> c.dk;
      c.cells.assign(static_cast<std::size_t>(c.ncol * c.nrow), 0.0f);
      cuts.push_back(c);
    } else if (kind == "cell" && !cuts.empty()) {
      int i = 0, j = 0;
      double v = 0;
      words >> i >> j >> v;
      // The row length is the cut's own ncol, not the detector's 16.
      cuts.back().cells[static_cast<std::size_t>((j - 1) * cuts.back().ncol + (i - 1))] = static_cast<float>(v);
    } else if (kind == "path" && !cuts.empty()) {
      int p = 0;
      double x = 0, y = 0, v = 0;
      words >> p >> x >> y >> v;
      cuts.back().path.push_back({static_cast<float>(x), static_cast<float>(y)});
      cuts.back().values.push_back(v);
    }
  }
  return cuts;
}

class DetectorReciprocalCurve : public ::testing::TestWithParam<Cut_Reference> {};

// In reciprocal space the image is the cut, of its own columns and rows: the
// cross section interpolates it on its h and k axes, whatever the size of
// the 16 x 12 detector behind it.
TEST_P(DetectorReciprocalCurve, CrossSectionOfACutMatchesLinearGridInterpolation) {
  const Cut_Reference& c = GetParam();
  ASSERT_EQ(c.path.size(), static_cast<std::size_t>(kPathPoints));
  // Leaves a 16 x 12 image and grid in the state on purpose: a curve that still used the
  // detector's size would miss the cut's values.
  load_reference_image();
  Detector_Window_State& s = Detector_State();
  s.Reciprocal_Space = true;
  s.View_Along_H = s.View_Along_K = false;
  s.View_Along_L = true;
  s.Projection_Mode = false;
  s.Current_Frame = 1;
  s.Cut_Count_H = c.ncol;
  s.Cut_Count_K = c.nrow;
  s.Cut_Count_L = 1;
  s.Axis_H.clear();
  s.Axis_K.clear();
  for (int i = 0; i < c.ncol; ++i) s.Axis_H.push_back(c.h0 + static_cast<float>(i) * c.dh);
  for (int j = 0; j < c.nrow; ++j) s.Axis_K.push_back(c.k0 + static_cast<float>(j) * c.dk);
  // A single l plane, so the cells of the cut are the whole grid and frame 1 is the only one to
  // show.
  s.Axis_L = {0.5f};
  s.HKL_Grid = c.cells;
  Build_Reciprocal_Image();
  // Shows that the cut has replaced the detector image, whose size was 192, before the curve is
  // computed from it.
  ASSERT_EQ(s.Detector_Image.size(), c.cells.size());
  std::copy(c.path.begin(), c.path.end(), s.Curve_Path.begin());
  s.Display_Kind = 0;
  Compute_Detector_Curve();
  for (std::size_t p = 0; p < c.values.size(); ++p) {
    SCOPED_TRACE(::testing::Message() << "point " << p + 1 << " (" << c.path[p].x << ", " << c.path[p].y << ")");
    EXPECT_NEAR(s.Cross_Section_Values[p], c.values[p], 1e-4 * std::max(1.0, std::fabs(c.values[p])));
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, DetectorReciprocalCurve, ::testing::ValuesIn(reciprocal_cuts()),
                         [](const ::testing::TestParamInfo<Cut_Reference>& i) { return i.param.name; });

TEST(DetectorCurve, CrossSectionAndOmegaScanEqualTheirGoldenRasters) {
  load_reference_image();
  Detector_Window_State& s = Detector_State();
  std::copy(reference().path.begin(), reference().path.end(), s.Curve_Path.begin());
  const int pane = ui::backend().open_child_window("Graphics in 2D", 200);
  // The two curves go to different windows: the cross section to Curve_Window with view 3, the
  // omega scan to the graphics pane with view 2. Both handles must be in the state before the
  // first plot.
  s.Detector_Panes = {kDialogDetector, pane};
  s.Curve_Window = ui::backend().open_child_window("", 160);
  s.Display_Kind = 0;
  Compute_Detector_Curve();
  Plot_Detector_Curve();
  const Detector_View_Type v3 = Get_Detector_View(3);
  EXPECT_FLOAT_EQ(v3.Plot_Y1, 0.0f) << "positive values are plotted from 0";
  EXPECT_FLOAT_EQ(v3.Plot_X1, 1.0f);
  EXPECT_FLOAT_EQ(v3.Plot_X2, 16.0f);
  expect_golden(raster_of_window(s.Curve_Window), "cross_section_golden.png");

  rd::SXTAL_Numor_Type n;
  n.N_Frames = 6;
  // Five values per frame, one column for each frame. The scan is taken from row 2, counted from
  // 0, so the other rows can stay 0.
  n.Per_Frame_Values.assign(5, 6, 0.0f);
  const float totals[6] = {100, 400, 900, 1600, 900, 400};
  for (std::size_t f = 0; f < 6; ++f) n.Per_Frame_Values(2, f) = totals[f];
  s.SXTAL_Numors = {n};
  s.Numors_Read = 1;
  s.Current_Numor_Index = 1;
  s.Frames_Shown = 6;
  s.Display_Kind = 1;
  Compute_Detector_Curve();
  Plot_Detector_Curve();
  const Detector_View_Type v2 = Get_Detector_View(2);
  EXPECT_FLOAT_EQ(v2.Plot_Y1, 90.0f) << "0.9 of the smallest total";
  // The upper limit is 1.1 times the largest total, 1.1 * 1600 = 1760, as the lower one is 0.9 *
  // 100 = 90.
  EXPECT_FLOAT_EQ(v2.Plot_Y2, 1760.0f);
  EXPECT_FLOAT_EQ(Plot().Drawn_Xmax, 6.0f);
  expect_golden(raster_of_window(pane), "omega_scan_golden.png");
}

// The totals include 0 and -1 to pin down the values for which a logarithm or a square root has no
// usable result.
TEST(DetectorCurve, OmegaScanScales) {
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KX3";
  rd::SXTAL_Numor_Type n;
  n.N_Frames = 4;
  n.Per_Frame_Values.assign(5, 4, 0.0f);
  const float totals[4] = {0.0f, 4.0f, 9.0f, -1.0f};
  for (std::size_t f = 0; f < 4; ++f) n.Per_Frame_Values(2, f) = totals[f];
  s.SXTAL_Numors = {n};
  s.Current_Numor_Index = 1;
  s.Frames_Shown = 4;
  s.Display_Kind = 1;
  struct Case {
    int scale;
    std::vector<float> values;
  };
  // Scale 1 is the natural logarithm and scale 2 the square root, both giving 0 for totals of 0 or
  // below. Scale 0 and the unlisted 7 leave the totals unchanged, the negative one included.
  for (const Case& c : {Case{0, {0, 4, 9, -1}}, Case{1, {0, std::log(4.0f), std::log(9.0f), 0}}, Case{2, {0, 2, 3, 0}},
                        Case{7, {0, 4, 9, -1}}}) {
    SCOPED_TRACE(c.scale);
    s.Intensity_Scale = c.scale;
    Compute_Detector_Curve();
    ASSERT_EQ(s.Curve_Work.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.Curve_Work[i], c.values[i]) << i;
  }
  // With no frames shown the curve becomes empty rather than keeping the four values of the last
  // case.
  s.Frames_Shown = 0;
  Compute_Detector_Curve();
  EXPECT_TRUE(s.Curve_Work.empty());
}

TEST(DetectorCurve, OtherInstrumentsShowNoEarlierValues) {
  load_reference_image();
  Detector_Window_State& s = Detector_State();
  std::copy(reference().path.begin(), reference().path.end(), s.Curve_Path.begin());
  s.Display_Kind = 0;
  Compute_Detector_Curve();
  // Without a value other than 0 to begin with, the zeros expected below would prove nothing.
  ASSERT_NE(s.Cross_Section_Values[0], 0.0f);
  for (const char* inst : {"KX5", "KP3"}) {
    SCOPED_TRACE(inst);
    s.Detector_Instrument = inst;
    s.Display_Kind = 0;
    Compute_Detector_Curve();
    for (float v : s.Cross_Section_Values) EXPECT_EQ(v, 0.0f);
    // Leftovers planted by hand: the scan must overwrite them with one 0 for each of the three
    // frames shown.
    s.Curve_Work = {5, 6, 7};
    s.Frames_Shown = 3;
    s.Display_Kind = 1;
    Compute_Detector_Curve();
    EXPECT_EQ(s.Curve_Work, (std::vector<float>{0, 0, 0}));
    // Back to KX2 to fill the cross section again, so that the next instrument also starts from
    // values that have to be cleared.
    s.Detector_Instrument = "KX2";
    s.Display_Kind = 0;
    Compute_Detector_Curve();
  }
}

}  // namespace
}  // namespace plot::views::detector::test
