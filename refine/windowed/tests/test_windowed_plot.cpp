// The on-line plot on small synthetic patterns: the limits (profile window
// by bisection, excluded regions at the ends, the reflection display), the
// status line, the tick marks of each phase with the zero shift, the pattern
// to plot beyond NPATT, and when the limits are computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace gfx = platform::gfx;
namespace ui = platform::ui;

// Pattern 1 with abscissae 10, 11, ..., 20 and the given intensities.
void set_pattern(const std::vector<float>& y, const std::vector<float>& yc = {}) {
  auto& j = job::Job();
  const std::size_t n = y.size();
  auto& a = j.Arrays;
  a.TXV.assign({n, 1, 1}, 0, 0.0f);
  a.Y.assign({n, 1, 1}, 0, 0.0f);
  a.YC.assign({n, 1, 1}, 0, 0.0f);
  a.BK.assign({n, 1, 1}, 0, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    a.TXV(i, 0) = 10.0f + static_cast<float>(i);
    a.Y(i, 0) = y[i];
    a.YC(i, 0) = yc.empty() ? y[i] : yc[i];
  }
  j.Sizes.NPTS[0] = static_cast<int>(n);
  j.Sizes.NPATT = 1;
  j.Control.Plot_Pattern = 1;
}

struct Limits_Case {
  const char* name;
  int cry;
  float range_lo, range_hi;
  std::vector<std::pair<float, float>> excluded;
  float xmin, xmax, ymin, ymax;
};
void PrintTo(const Limits_Case& c, std::ostream* os) { *os << c.name; }

class Plot_Limits : public Windowed_Test, public ::testing::WithParamInterface<Limits_Case> {};

// Intensities of the points 10..20: a peak at 15, a negative point at 11.
const std::vector<float> kY{5, -2, 7, 9, 30, 100, 40, 12, 8, 6, 4};

TEST_P(Plot_Limits, FromTheWindowAndTheRegions) {
  const Limits_Case& c = GetParam();
  set_pattern(kY);
  auto& pc = job::Pattern(1);
  job::Job().Control.Cry = c.cry;
  pc.Plot_Xmin = c.range_lo;
  pc.Plot_Xmax = c.range_hi;
  pc.Nex = static_cast<int>(c.excluded.size());
  for (std::size_t r = 0; r < c.excluded.size(); ++r) {
    pc.Excl_Low[r] = c.excluded[r].first;
    pc.Excl_High[r] = c.excluded[r].second;
  }
  Set_Plot_Limits();
  const Windowed_State_Type& s = Windowed_State();
  EXPECT_FLOAT_EQ(s.Plot_Xmin, c.xmin);
  EXPECT_FLOAT_EQ(s.Plot_Xmax, c.xmax);
  EXPECT_FLOAT_EQ(s.Plot_Ymin, c.ymin);
  EXPECT_FLOAT_EQ(s.Plot_Ymax, c.ymax);
  const float offset = c.cry > 0 ? 0.08f * c.ymax : 0.08f * (c.ymax - c.ymin);
  EXPECT_FLOAT_EQ(s.Plot_Offset, offset);
}

// The window runs from the bisection point of each range end: for 12 and
// 18 the points 11 to 17 (table(j) < x <= table(j+1)).
INSTANTIATE_TEST_SUITE_P(
    Cases, Plot_Limits,
    ::testing::Values(
        Limits_Case{"Window", 0, 12.0f, 18.0f, {}, 12.0f, 17.0f, 0.0f, 100.0f},
        Limits_Case{"RangeStartInRegion", 0, 12.0f, 18.0f, {{5.0f, 13.0f}}, 13.0f, 17.0f, 0.0f, 100.0f},
        Limits_Case{"RangeEndInRegion", 0, 12.0f, 18.0f, {{16.0f, 25.0f}}, 12.0f, 16.0f, 0.0f, 100.0f},
        Limits_Case{"PeakOnARegionLimit", 0, 12.0f, 18.0f, {{15.0f, 15.5f}}, 12.0f, 17.0f, 0.0f, 40.0f},
        Limits_Case{"WindowWithoutNegatives", 0, 13.0f, 18.0f, {}, 13.0f, 17.0f, 7.0f, 100.0f},
        Limits_Case{"ReflectionDisplay", 1, 12.0f, 18.0f, {{14.0f, 16.0f}}, 9.98f, 20.02f, 0.0f, 100.0f}),
    [](const auto& i) { return std::string(i.param.name); });

struct Status_Case {
  const char* name;
  int cry;
  float tsamp;
  int cycle;
  std::string file;
  std::string expected;
};
void PrintTo(const Status_Case& c, std::ostream* os) { *os << c.name; }

class Plot_Status : public Windowed_Test, public ::testing::WithParamInterface<Status_Case> {};

TEST_P(Plot_Status, LineByKindOfJob) {
  const Status_Case& c = GetParam();
  set_pattern(kY);
  auto& j = job::Job();
  j.Control.Cry = c.cry;
  j.Patterns[0].TSAMP = c.tsamp;
  j.Patterns[0].Plot_Xmin = 10.0f;
  j.Patterns[0].Plot_Xmax = 20.0f;
  j.Files.Data_File_Names[0] = c.file;
  j.Files.Data_File_Extensions[0] = ".dat";
  cycle::Pattern_Statistics(1).All.Chi2 = 1.5f;
  open_windows(600, 400);
  Set_Plot_Limits();
  Set_Plot_Area();
  Windowed_State().Plot_Cycle = c.cycle;
  Draw_Online_Plot(true);
  EXPECT_EQ(Windowed_State().Plot_Status_Text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plot_Status,
    ::testing::Values(
        Status_Case{"Cycle", 0, 0.0f, 3, "run7", "Cycle:  3     Chi2:  1.50    run7.dat"},
        Status_Case{"Temperature", 0, 295.5f, 12, "t", "Temperature:   295.50    Cycle: 12     Chi2:  1.50    t.dat"},
        Status_Case{"Annealing", 3, 0.0f, 1234, "sa", "Function evaluations:       1234           sa.dat"},
        Status_Case{"CycleTooWide", 0, 0.0f, 1000, "a", "Cycle:***     Chi2:  1.50    a.dat"},
        Status_Case{"CutTo120", 0, 0.0f, 1, std::string(200, 'n'),
                    ("Cycle:  1     Chi2:  1.50    " + std::string(200, 'n')).substr(0, 120)}),
    [](const auto& i) { return std::string(i.param.name); });

class Plot_Picture : public Windowed_Test {
 protected:
  void open_window() { open_windows(); }
  // The pixel column and row of plot units, as the frame of the plotting
  // area in the picture maps them (its corner pixels on the units' corners).
  Plot_Frame frame() const {
    const gfx::Raster* r = gfx::picture_raster(Windowed_State().Plot_Bitmap);
    return r == nullptr ? Plot_Frame{} : find_plot_frame(*r);
  }
  double column_of(double x) const {
    const Windowed_State_Type& s = Windowed_State();
    const Plot_Frame f = frame();
    return f.left + (x - s.Plot_Xmin) / (s.Plot_Xmax - s.Plot_Xmin) * (f.right - f.left);
  }
  double row_of(double y) const {
    const Windowed_State_Type& s = Windowed_State();
    const Plot_Frame f = frame();
    const double lo = static_cast<double>(s.Plot_Ymin) - 3.0 * s.Plot_Offset;
    const double hi = static_cast<double>(s.Plot_Ymax) + s.Plot_Offset;
    return f.bottom - (y - lo) / (hi - lo) * (f.bottom - f.top);
  }
  int green_in_column(int x, double from_y, double to_y) const {
    const gfx::Raster* r = gfx::picture_raster(Windowed_State().Plot_Bitmap);
    if (r == nullptr) return -1;
    int n = 0;
    for (int y = static_cast<int>(std::floor(row_of(from_y))) - 1; y <= static_cast<int>(std::ceil(row_of(to_y))) + 1; ++y)
      n += r->at(x, y) == gfx::kDarkGreen ? 1 : 0;
    return n;
  }
};

TEST_F(Plot_Picture, TicksOfEachPhaseAtTheirLevelsWithTheZeroShift) {
  set_pattern(kY);
  auto& j = job::Job();
  j.Control.Cry = 0;
  j.Control.Nph = 2;
  j.Patterns[0].Plot_Xmin = 10.0f;
  j.Patterns[0].Plot_Xmax = 20.0f;
  job::Global_Slot(1, 1).Value = 0.5f;  // Zero
  auto& a = j.Arrays;
  // Reflections at 12 (phase 1), 16 (phase 2), 18 (phase 9, stored as -1)
  // and one at the plot's left limit, which gets no tick.
  const std::vector<std::pair<float, int>> refl{{12.0f, 1}, {16.0f, 2}, {18.0f, -1}, {12.0f, 1}};
  a.IREFS.assign({refl.size(), 1, 1}, 0, 0);
  a.REFS.assign({refl.size(), 4, 1}, 0, 0.0f);
  for (std::size_t r = 0; r < refl.size(); ++r) {
    // Phases 9 to 16: phase - 8 with the whole code negated.
    const int q = refl[r].second;
    a.IREFS(r, 0) = q >= 0 ? q * (1 << 27) + 5 : -(-q * (1 << 27) + 5);
    a.REFS(r, 1, 0) = refl[r].first;
    a.REFS(r, 3, 0) = 1.0f;
  }
  job::Phase_Pattern(1, 1).Nrefl = 3;
  job::Phase_Pattern(2, 1).Nrefl = 1;
  open_window();
  Set_Plot_Limits();
  // The last reflection sits exactly on the left limit after the limits are set.
  a.REFS(3, 1, 0) = Windowed_State().Plot_Xmin;
  Set_Plot_Area();
  Draw_Online_Plot(true);
  const Windowed_State_Type& s = Windowed_State();
  ASSERT_TRUE(frame().found());
  const double G = s.Plot_Offset / 4.0;  // max(Nph + 1, 4) = 4
  const double ymin = s.Plot_Ymin;
  // Phase 1 at 12 + zero: from Ymin - G to Ymin - 3G.
  const int x1 = static_cast<int>(std::lround(column_of(12.5)));
  EXPECT_GT(green_in_column(x1, ymin - G, ymin - 3 * G), 3);
  EXPECT_EQ(green_in_column(x1, ymin - 4 * G, ymin - 6 * G), 0);
  // Not at the unshifted position.
  EXPECT_EQ(green_in_column(static_cast<int>(std::lround(column_of(12.0))), ymin - G, ymin - 3 * G), 0);
  // Phase 2 at 16.5: from Ymin - 2G to Ymin - 4G.
  const int x2 = static_cast<int>(std::lround(column_of(16.5)));
  EXPECT_GT(green_in_column(x2, ymin - 2 * G, ymin - 4 * G), 3);
  EXPECT_EQ(green_in_column(x2, ymin - 0.2 * G, ymin - 1.5 * G), 0);
  // Phase 9 at level 9, below the frame's bottom (clipped to the plotting area
  // or the picture): nothing between the levels of phases 1 to 3.
  const int x9 = static_cast<int>(std::lround(column_of(18.5)));
  EXPECT_EQ(green_in_column(x9, ymin - G, ymin - 3 * G), 0);
  // No tick at the left limit.
  const int x0 = static_cast<int>(std::lround(column_of(s.Plot_Xmin + 0.5)));
  EXPECT_EQ(green_in_column(x0, ymin - G, ymin - 3 * G), 0);
}

TEST_F(Plot_Picture, PatternBeyondNpattFallsBackToPatternOne) {
  set_pattern(kY);
  auto& j = job::Job();
  j.Control.Plot_Pattern = 5;  // NPATT is 1
  j.Patterns[0].Plot_Xmin = 10.0f;
  j.Patterns[0].Plot_Xmax = 20.0f;
  EXPECT_EQ(Plot_Pattern_Number(), 1);
  open_window();
  Update_Online_Plot(1);
  EXPECT_FLOAT_EQ(Windowed_State().Plot_Xmax, 20.0f);
  EXPECT_FLOAT_EQ(Windowed_State().Plot_Ymax, 100.0f);
  EXPECT_GT(Windowed_State().Plot_Bitmap, 0);
}

TEST_F(Plot_Picture, LimitsAtTheFirstCallOfEachRunOnly) {
  set_pattern(kY);
  auto& j = job::Job();
  j.Patterns[0].Plot_Xmin = 10.0f;
  j.Patterns[0].Plot_Xmax = 20.0f;
  open_window();
  const std::size_t before = backend_.transcript().size();
  Update_Online_Plot(0);  // sets up, draws nothing
  EXPECT_TRUE(Windowed_State().Plot_Started);
  EXPECT_EQ(Windowed_State().Plot_Bitmap, 0);
  for (std::size_t i = before; i < backend_.transcript().size(); ++i)
    EXPECT_EQ(backend_.transcript()[i].find("picture 2"), std::string::npos) << backend_.transcript()[i];
  // A zoom within the run lasts: the next call of the same run keeps it.
  Windowed_State().Plot_Xmax = 14.0f;
  Update_Online_Plot(1);
  EXPECT_FLOAT_EQ(Windowed_State().Plot_Xmax, 14.0f);
  EXPECT_GT(Windowed_State().Plot_Bitmap, 0);
  // After a run the first call computes them again.
  j.Front_End.Run_Done = true;
  Update_Online_Plot(2);
  EXPECT_FLOAT_EQ(Windowed_State().Plot_Xmax, 20.0f);
  EXPECT_FALSE(j.Front_End.Run_Done);
}

TEST_F(Plot_Picture, BackgroundAddedDuringARunOnly) {
  // A flat calculated pattern on a background of 50: during the run the
  // black curve lies at YC + BK, from the window at YC.
  set_pattern(std::vector<float>(11, 60.0f), std::vector<float>(11, 10.0f));
  auto& j = job::Job();
  for (std::size_t i = 0; i < 11; ++i) j.Arrays.BK(i, 0) = 50.0f;
  j.Patterns[0].Plot_Xmin = 10.0f;
  j.Patterns[0].Plot_Xmax = 20.0f;
  open_window();
  Set_Plot_Limits();
  auto& s = Windowed_State();
  // Limits by hand so that both levels are inside the frame.
  s.Plot_Ymin = 0.0f;
  s.Plot_Ymax = 100.0f;
  s.Plot_Offset = 8.0f;
  Set_Plot_Area();
  auto black_at = [&](double y) {
    const gfx::Raster* r = gfx::picture_raster(s.Plot_Bitmap);
    if (r == nullptr || !frame().found()) return -1;
    const int x = static_cast<int>(std::lround(column_of(15.0)));
    const int row = static_cast<int>(std::lround(row_of(y)));
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) n += r->at(x, row + dy) == gfx::kBlack ? 1 : 0;
    return n;
  };
  Draw_Online_Plot(false);
  EXPECT_GT(black_at(60.0), 0);
  EXPECT_EQ(black_at(10.0), 0);
  Draw_Online_Plot(true);
  EXPECT_GT(black_at(10.0), 0);
  EXPECT_EQ(black_at(60.0), 0);
}


// The x title's box in a plot picture: the lowest band of rows holding
// black pixels (the title is the lowest text), its width and height.
struct Text_Box {
  int width = 0, height = 0;
};
Text_Box lowest_black_band(const gfx::Raster& r) {
  auto row_has_black = [&](int y) {
    for (int x = 0; x < r.width(); ++x)
      if (r.at(x, y) == gfx::kBlack) return true;
    return false;
  };
  int bottom = r.height() - 1;
  while (bottom >= 0 && !row_has_black(bottom)) --bottom;
  int top = bottom;
  while (top > 0 && row_has_black(top - 1)) --top;
  int left = r.width(), right = -1;
  for (int y = top; y <= bottom && y >= 0; ++y)
    for (int x = 0; x < r.width(); ++x)
      if (r.at(x, y) == gfx::kBlack) left = std::min(left, x), right = std::max(right, x);
  return right < left ? Text_Box{} : Text_Box{right - left + 1, bottom - top + 1};
}

// The plot's texts in windows of three shapes: none reaches the picture's
// edge (the y title clear of six-digit tick labels, the status line within
// the width), and the x title keeps its proportions whatever the shape: as
// wide in a window twice as wide, and its width to height the same in a
// taller one.
TEST_F(Plot_Picture, TextsStayInsideThePictureAtTheirOwnProportions) {
  std::vector<float> y = kY;
  for (float& v : y) v *= 1000.0f;
  struct Shape {
    const char* name;
    int screen_width, screen_height;
  };
  std::vector<Text_Box> boxes;
  for (const Shape& c : {Shape{"385 x 560", 1000, 800}, Shape{"770 x 560", 2000, 800}, Shape{"385 x 800", 1000, 1143}}) {
    SCOPED_TRACE(c.name);
    set_pattern(y);
    auto& j = job::Job();
    j.Patterns[0].Plot_Xmin = 10.0f;
    j.Patterns[0].Plot_Xmax = 20.0f;
    j.Files.Data_File_Names[0] = "a_data_file_of_a_long_name";
    j.Files.Data_File_Extensions[0] = ".dat";
    open_windows(c.screen_width, c.screen_height);
    Set_Plot_Limits();
    Set_Plot_Area();
    Draw_Online_Plot(true);
    const gfx::Raster* r = gfx::picture_raster(Windowed_State().Plot_Bitmap);
    ASSERT_NE(r, nullptr);
    int at_edge = 0;
    for (int yy = 0; yy < r->height(); ++yy)
      for (int xx = 0; xx < r->width(); ++xx) {
        const bool edge = xx < 2 || yy < 2 || xx >= r->width() - 2 || yy >= r->height() - 2;
        at_edge += edge && r->at(xx, yy) == gfx::kBlack ? 1 : 0;
      }
    EXPECT_EQ(at_edge, 0) << "text cut at the picture's edge";
    // WINDOWED_WRITE_PLOT=<path prefix> keeps the pictures for a look.
    if (const char* to = std::getenv("WINDOWED_WRITE_PLOT")) gfx::write_png(*r, std::string(to) + "_" + std::to_string(r->width()) + "x" + std::to_string(r->height()) + ".png");
    boxes.push_back(lowest_black_band(*r));
    EXPECT_GT(boxes.back().height, 5);
  }
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NEAR(boxes[1].width, boxes[0].width, 2) << "the text stretched with the window's width";
  EXPECT_NEAR(boxes[1].height, boxes[0].height, 1);
  const double ratio0 = static_cast<double>(boxes[0].width) / boxes[0].height;
  const double ratio2 = static_cast<double>(boxes[2].width) / boxes[2].height;
  EXPECT_NEAR(ratio2, ratio0, 0.15 * ratio0) << "the text changed its proportions with the window's height";
}

}  // namespace
}  // namespace refine::windowed::testing
