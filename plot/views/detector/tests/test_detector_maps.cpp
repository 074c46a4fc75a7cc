// The reciprocal-space grid of the detector window (binning, hole filling,
// sizes, the mapping of a numor's frames against an independent numpy
// mapping), the cut choice and the images with their titles and intensity
// scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_readout.h"
#include "plot/views/detector/tests/test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace rd = tavelox::rawdata;

// The committed reference of scripts/plot_detector/make_map_fixtures.py.
struct Binning_Reference {
  std::array<Grid_Axis, 3> axes{};
  // Each point is h, k, l and its count, the order in which Grid_Accumulator::add takes them.
  std::vector<std::array<float, 4>> points;
  std::vector<double> means, filled;
};

// Reads by position, with no keys: three axis lines (min, step, cells), the number of points, one
// line per point, then one line of means and one of filled values. The generator and this reader
// must keep the same order. If the file can't be opened, line stays empty and std::stoi throws, so
// the test fails instead of running on an empty reference.
Binning_Reference read_reference() {
  Binning_Reference r;
  std::ifstream in(data_path("map_binning.txt"));
  std::string line;
  // Leaves the next data line in line, stepping over blank lines and lines that start with '#'.
  auto next = [&]() {
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#') return true;
    return false;
  };
  for (Grid_Axis& a : r.axes) {
    next();
    std::istringstream(line) >> a.min >> a.step >> a.cells;
  }
  next();
  const int n = std::stoi(line);
  for (int i = 0; i < n; ++i) {
    next();
    std::array<float, 4> p{};
    std::istringstream(line) >> p[0] >> p[1] >> p[2] >> p[3];
    r.points.push_back(p);
  }
  // Each grid stands on one line of its own, so the extraction stops at the end of that line and
  // the number of values is checked later, against the grid under test.
  for (std::vector<double>* v : {&r.means, &r.filled}) {
    next();
    std::istringstream s(line);
    double x;
    while (s >> x) v->push_back(x);
  }
  return r;
}

// The tolerance is relative above 1 and absolute below: a wanted 250 may be off by 2.5e-4, a
// wanted 0.2 by 1e-6. ASSERT_EQ returns only from this helper, so a caller goes on after a size
// mismatch, but the loop never indexes past the shorter vector.
void expect_close_grid(const std::vector<float>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t c = 0; c < got.size(); ++c)
    EXPECT_NEAR(got[c], want[c], 1e-6 * std::max(1.0, std::fabs(want[c]))) << "cell " << c;
}

class DetectorMapGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Detector_Tests();
    ref = read_reference();
    // A fatal failure in SetUp keeps the test body from running, so a truncated reference can't be
    // compared.
    ASSERT_EQ(ref.points.size(), 365u);
  }
  Binning_Reference ref;
};

TEST_F(DetectorMapGrid, CellMeansEqualHistogramOfWholeCounts) {
  Grid_Accumulator acc;
  // The order is reset, then add, then means; reset sizes the accumulator from the axes and
  // returns false when it refuses them.
  ASSERT_TRUE(acc.reset(ref.axes));
  for (const auto& p : ref.points) acc.add(p[0], p[1], p[2], p[3]);
  std::vector<float> grid;
  acc.means(grid);
  expect_close_grid(grid, ref.means);
  // A rebuild of the same grid starts from zero again.
  ASSERT_TRUE(acc.reset(ref.axes));
  for (const auto& p : ref.points) acc.add(p[0], p[1], p[2], p[3]);
  acc.means(grid);
  expect_close_grid(grid, ref.means);
}

TEST_F(DetectorMapGrid, HolesTakeTheMeanOfTheSixCopiedNeighbours) {
  // The reference means are narrowed to float, the type of the grid that is filled in place. The
  // scratch vector is handed over empty, so the filling has to size it itself.
  std::vector<float> grid(ref.means.begin(), ref.means.end()), work;
  Fill_Grid_Holes(grid, ref.axes[0].cells, ref.axes[1].cells, ref.axes[2].cells, work);
  expect_close_grid(grid, ref.filled);
}

TEST_F(DetectorMapGrid, ThinGridsAreNotFilled) {
  // Each axis in turn gets two cells while the others have five, because a check of one axis alone
  // would let the other shapes through.
  for (std::array<int, 3> n : {std::array<int, 3>{2, 5, 5}, {5, 2, 5}, {5, 5, 2}}) {
    SCOPED_TRACE(::testing::Message() << n[0] << "x" << n[1] << "x" << n[2]);
    std::vector<float> grid(static_cast<std::size_t>(n[0] * n[1] * n[2]), 0.0f), work;
    // One cell differs from zero, so filling would spread part of it to empty neighbours; an
    // all-zero grid would look unchanged either way.
    grid[0] = 5.0f;
    const std::vector<float> before = grid;
    Fill_Grid_Holes(grid, n[0], n[1], n[2], work);
    EXPECT_EQ(grid, before);
  }
}

TEST_F(DetectorMapGrid, CellsAreCountedIn64BitsAndLimited) {
  // The product is 1e15 cells, beyond 32 bits as well as beyond the limit.
  const std::array<Grid_Axis, 3> huge{Grid_Axis{0, 1, 100000}, {0, 1, 100000}, {0, 1, 100000}};
  EXPECT_GT(Grid_Cell_Count(huge), kMaxGridCells);
  // 2000 cubed is 8e9. Worked out in 32 unsigned bits it would wrap to 3705032704, a value that
  // looks plausible, so the exact product is compared.
  EXPECT_EQ(Grid_Cell_Count({Grid_Axis{0, 1, 2000}, {0, 1, 2000}, {0, 1, 2000}}), std::int64_t{8000000000});
  // A single axis without cells makes the whole grid empty.
  EXPECT_EQ(Grid_Cell_Count({Grid_Axis{0, 1, 3}, {0, 1, 0}, {0, 1, 4}}), 0);
  Grid_Accumulator acc;
  EXPECT_FALSE(acc.reset(huge));
  // A negative cell count is refused too, not just a grid that is too large.
  EXPECT_FALSE(acc.reset({Grid_Axis{0, 1, -2}, {0, 1, 3}, {0, 1, 3}}));
}

// A cell gathers the points within half a step of its axis value.
TEST_F(DetectorMapGrid, CellGathersThePointsAroundItsAxisValue) {
  // The h axis has the values -1, -0.5, 0 and 0.5, so its cells together reach from -1.25 to 0.75.
  const std::array<Grid_Axis, 3> axes{Grid_Axis{-1.0f, 0.5f, 4}, {0.0f, 1.0f, 1}, {0.0f, 1.0f, 1}};
  struct Case {
    float h;
    int cell;  // 0-based, -1 dropped
  };
  // The values sit close to both sides of the cell borders. 0.74 lies 3.48 steps from the start
  // and belongs to cell 3, while 0.76 lies 3.52 steps away and is dropped. -1.26 gives -0.52
  // steps; adding a half and truncating towards zero would turn -0.02 into cell 0, so the index
  // has to be rounded down before it is tested.
  for (const Case& c : {Case{-1.0f, 0}, {-1.2f, 0}, {-0.8f, 0}, {-0.7f, 1}, {0.5f, 3}, {0.74f, 3}, {0.76f, -1},
                        {-1.26f, -1}}) {
    SCOPED_TRACE(c.h);
    Grid_Accumulator acc;
    ASSERT_TRUE(acc.reset(axes));
    // The count 2.9 must come back as 2: the fraction is cut off when the point is added, not
    // rounded.
    acc.add(c.h, 0.0f, 0.0f, 2.9f);
    std::vector<float> grid;
    acc.means(grid);
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(grid[static_cast<std::size_t>(j)], j == c.cell ? 2.0f : 0.0f) << j;
  }
}

TEST(DetectorMapScale, ScalesFollowTheirCuts) {
  Reset_Detector_Tests();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int scale;
    float in, out;
  };
  // Scale 1 is the natural logarithm, with everything up to 1 shown as 0, so ln 100 = 4.605 but
  // 0.5 gives 0 and no negative value appears. Scale 2 is the square root, with negative values
  // shown as 0. Both turn NaN into 0. Scale 0 passes values through, negative ones included.
  for (const Case& c : {Case{1, 0.0f, 0.0f}, {1, 0.5f, 0.0f}, {1, 1.0f, 0.0f}, {1, 100.0f, 4.6051702f},
                        {1, -4.0f, 0.0f}, {1, nan, 0.0f}, {2, -1.0f, 0.0f}, {2, 0.0f, 0.0f}, {2, 16.0f, 4.0f},
                        {2, nan, 0.0f}, {0, -3.5f, -3.5f}, {0, 100.0f, 100.0f}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " of " << c.in);
    float v = c.in;
    Apply_Intensity_Scale({&v, 1}, c.scale);
    EXPECT_NEAR(v, c.out, 1e-5f);
  }
}

// A one-record numor of frames x nx x ny counts, made current.
rd::SXTAL_Numor_Type& put_record(int numor, int frames, int pixels) {
  Detector_Window_State& s = Detector_State();
  // Whatever records were there are replaced, so the returned reference stands for this record
  // only until the next call or another change of the vector.
  s.SXTAL_Numors.assign(1, rd::SXTAL_Numor_Type{});
  rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[0];
  n.Numor = numor;
  n.N_Frames = frames;
  n.Scan_Type = "omega";
  n.Angles = {12.5f, -45.25f, 30.125f, 60.5f, 0.0f};
  n.Per_Frame_Values = tavelox::Matrix<float>(5, static_cast<std::size_t>(frames));
  // Row 3 holds the scanned angle of each frame: 30, 30.5, 31 and so on. Without the change from
  // frame to frame all frames would map to the same vectors.
  for (int f = 0; f < frames; ++f) n.Per_Frame_Values(3, static_cast<std::size_t>(f)) = 30.0f + 0.5f * static_cast<float>(f);
  n.Counts = tavelox::Matrix<float>(static_cast<std::size_t>(pixels), static_cast<std::size_t>(frames));
  // No count is zero, so an element that was never filled stands out. The period of 7 fits neither
  // 32 nor 128 pixels, so swapped pixel indices change the values: pixel 64 of the second frame (f
  // = 1) holds 64 mod 7 + 1 + 1 = 3.
  for (int p = 0; p < pixels; ++p)
    for (int f = 0; f < frames; ++f)
      n.Counts(static_cast<std::size_t>(p), static_cast<std::size_t>(f)) = static_cast<float>(p % 7 + f + 1);
  // The index counts from 1, so it names SXTAL_Numors[0].
  s.Current_Numor_Index = 1;
  s.Current_Numor = numor;
  s.Numors_Loaded = true;
  return n;
}

TEST(DetectorMapTitle, TitlesFollowSpaceViewAndProjection) {
  Reset_Detector_Tests();
  Detector_Window_State& s = Detector_State();
  struct Case {
    const char* name;
    int numor, frame;
    bool reciprocal, projection;
    char view;
    std::string title;
  };
  // The numor has seven places and the frame three, each after a blank; a number that doesn't fit
  // becomes asterisks, as 10000000 and 1000 do. A cut takes its value from the axis it is viewed
  // along, at the frame number counted from 1: frame 2 on the H axis gives 2.250, the second
  // value. A projection names only the axis.
  const std::vector<Case> cases{
      {"frame", 1234567, 12, false, false, 'L', "2D contour plot, Numor: 1234567  Frame:  12"},
      {"too_wide", 10000000, 1000, false, false, 'L', "2D contour plot, Numor: *******  Frame: ***"},
      {"sum", 5, 1, false, true, 'L', "2D contour plot of projection for all frames"},
      {"cut_k", 5, 3, true, false, 'K', "Reciprocal Space contour plot cut at qK:   0.000"},
      {"cut_h", 5, 2, true, false, 'H', "Reciprocal Space contour plot cut at qH:   2.250"},
      {"cut_l", 5, 1, true, false, 'L', "Reciprocal Space contour plot cut at qL:  -3.125"},
      {"proj_l", 5, 1, true, true, 'L', "Reciprocal Space contour plot projection along L:"},
      {"proj_k", 5, 1, true, true, 'K', "Reciprocal Space contour plot projection along K:"},
      {"proj_h", 5, 1, true, true, 'H', "Reciprocal Space contour plot projection along H:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put_record(c.numor, 1, 4);
    s.Current_Frame = c.frame;
    s.Reciprocal_Space = c.reciprocal;
    s.Projection_Mode = c.projection;
    // Exactly one of the three flags is true in each case.
    s.View_Along_H = c.view == 'H';
    s.View_Along_K = c.view == 'K';
    s.View_Along_L = c.view == 'L';
    // The axes differ in length and values, so a title that read the wrong axis would show another
    // number.
    s.Axis_H = {2.0f, 2.25f};
    s.Axis_K = {-1.0f, -0.5f, 0.0f, 0.5f};
    s.Axis_L = {-3.125f};
    EXPECT_EQ(Detector_Contour_Title(), c.title);
  }
}

// Grid value 1 + h + 10 k + 100 l (0-based indices) over 3 x 4 x 5 cells.
void put_grid() {
  Detector_Window_State& s = Detector_State();
  s.Cut_Count_H = 3, s.Cut_Count_K = 4, s.Cut_Count_L = 5;
  s.HKL_Grid.resize(60);
  // h runs fastest, then k, then l. Cell (2, 1, 3) is stored at 2 + 3 + 36 = 41 and holds 1 + 2 +
  // 10 + 300 = 313, so every value names its own cell.
  for (int l = 0; l < 5; ++l)
    for (int k = 0; k < 4; ++k)
      for (int h = 0; h < 3; ++h) s.HKL_Grid[static_cast<std::size_t>(h + 3 * k + 12 * l)] = float(1 + h + 10 * k + 100 * l);
  s.Axis_H = {0.5f, 0.0f, -0.5f};  // decreasing: the limits are first and last
  s.Axis_K = {1, 2, 3, 4};
  s.Axis_L = {-2, -1, 0, 1, 2};
  s.Reciprocal_Space = true;
}

TEST(DetectorMapImage, CutsAndProjectionsFollowTheViewAxis) {
  Reset_Detector_Tests();
  Detector_Window_State& s = Detector_State();
  struct Case {
    char view;
    bool projection;
    int cut;
    int ncol, nrow;
    float x1, x2, y1, y2;
  };
  // Seen along L the image is h across and k up, along K it is h and l, along H it is k and l. The
  // limits come from the first and last axis value without sorting, so the falling H axis gives
  // 0.5 on the left and -0.5 on the right.
  for (const Case& c : {Case{'L', false, 2, 3, 4, 0.5f, -0.5f, 1, 4}, {'K', false, 3, 3, 5, 0.5f, -0.5f, -2, 2},
                        {'H', false, 1, 4, 5, 1, 4, -2, 2}, {'L', true, 1, 3, 4, 0.5f, -0.5f, 1, 4},
                        {'K', true, 1, 3, 5, 0.5f, -0.5f, -2, 2}, {'H', true, 1, 4, 5, 1, 4, -2, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.view << (c.projection ? " projection" : " cut ") << c.cut);
    put_grid();
    s.View_Along_H = c.view == 'H', s.View_Along_K = c.view == 'K', s.View_Along_L = c.view == 'L';
    s.Projection_Mode = c.projection;
    s.Current_Frame = c.cut;
    // Scale 0 leaves the grid values as they are, which the exact comparison below needs.
    s.Intensity_Scale = 0;
    Build_Reciprocal_Image();
    ASSERT_EQ(s.Detector_Image.size(), static_cast<std::size_t>(c.ncol * c.nrow));
    EXPECT_EQ(s.Pixels_Per_Frame, c.ncol * c.nrow);
    EXPECT_EQ(s.Image_Xmin, c.x1);
    EXPECT_EQ(s.Image_Xmax, c.x2);
    EXPECT_EQ(s.Image_Ymin, c.y1);
    EXPECT_EQ(s.Image_Ymax, c.y2);
    // The image is stored row by row, with the horizontal index running fastest. For the cut at 3
    // along K, element (1, 4) is cell h = 1, k = 2, l = 4 and must hold 1 + 1 + 20 + 400 = 422.
    for (int y = 0; y < c.nrow; ++y)
      for (int x = 0; x < c.ncol; ++x) {
        // (h, k, l) of image element (x, y) at view index v.
        auto value = [&](int v) {
          const int h = c.view == 'H' ? v : x, k = c.view == 'K' ? v : c.view == 'L' ? y : x;
          const int l = c.view == 'L' ? v : y;
          return float(1 + h + 10 * k + 100 * l);
        };
        float want = 0;
        const int nv = c.view == 'L' ? 5 : c.view == 'K' ? 4 : 3;
        // A projection adds up every cell along the view axis and does not average: at (0, 0)
        // along L that is 1 + 101 + 201 + 301 + 401 = 1005. The sums are small whole numbers,
        // exact in float, so EXPECT_EQ can be used.
        if (c.projection)
          for (int v = 0; v < nv; ++v) want += value(v);
        else
          want = value(c.cut - 1);
        EXPECT_EQ(s.Detector_Image[static_cast<std::size_t>(y * c.ncol + x)], want) << x << "," << y;
      }
  }
}

TEST(DetectorMapImage, FrameImageReadsOnlyTheRecordsOwnPixels) {
  Reset_Detector_Tests();
  Detector_Window_State& s = Detector_State();
  put_record(77, 3, 32 * 32);  // a KX2 record ...
  s.Detector_NX = s.Detector_NY = 128;  // ... shown on a KX2new window
  // The frame stays at 2 in both passes; the projection has to ignore it and add all three frames.
  for (bool projection : {false, true}) {
    SCOPED_TRACE(projection);
    s.Projection_Mode = projection;
    s.Current_Frame = 2;
    Accumulate_Detector_Image();
    ASSERT_EQ(s.Detector_Image.size(), 128u * 128u);
    // Cell (x, y) (0-based) shows the count stored at x * 128 + y: the
    // record's 1024 counts fill the first 8 columns.
    for (std::size_t p = 0; p < s.Detector_Image.size(); ++p) {
      // The image runs along rows and the record along columns, so p is split into column and row
      // and put together again the other way round. With 128 pixels per column, image element 1
      // (column 1, row 0) reads count 128, not count 1.
      const int q = static_cast<int>(p % 128) * 128 + static_cast<int>(p / 128);
      // Frame 2 adds 2 to the pattern q mod 7. The sum over three frames holds the pattern three
      // times plus 1 + 2 + 3 = 6. Past the record's 1024 counts the image shows 0 instead of
      // reading on into the next frame.
      const float want = q >= 1024 ? 0.0f : projection ? float(3 * (q % 7) + 6) : float(q % 7 + 2);
      // ASSERT stops at the first difference; a wrong order would otherwise print thousands of
      // lines.
      ASSERT_EQ(s.Detector_Image[p], want) << p;
    }
  }
  s.Intensity_Scale = 2;
  s.Projection_Mode = false;
  // Now the window has the record's own size, so neighbouring columns lie 32 counts apart instead
  // of 128.
  s.Detector_NX = s.Detector_NY = 32;
  Accumulate_Detector_Image();
  EXPECT_FLOAT_EQ(s.Detector_Image[2], std::sqrt(3.0f));  // count 2 * 32: (64 mod 7) + 2
}

TEST(DetectorMapImage, ContourPlotTitlesAndDrawsTheFrame) {
  Reset_Detector_Tests();
  Detector_Window_State& s = Detector_State();
  put_record(77, 2, 32 * 32);
  s.Detector_NX = s.Detector_NY = 32;
  s.Current_Frame = 1;
  // One call makes the title, fills the image, draws it and marks it as shown; the three checks
  // below each look at one of these results.
  Plot_Detector_Contour();
  EXPECT_EQ(s.Contour_Title, "2D contour plot, Numor:      77  Frame:   1");
  EXPECT_FLOAT_EQ(s.Detector_Image[3], 6.0f);  // column 4 of row 1, count 3 * 32: (96 mod 7) + 1
  EXPECT_TRUE(s.Image_Shown);
}

// ---- The mapping of a numor's frames

class DetectorMapFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Detector_Tests();
    tavelox::Mat3<float> ub{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = kUB[i][j];
    // The orientation has to be set before any mapping, because the pixels' vectors become h, k, l
    // through the inverse of this matrix. A failure is reported through Numor_Error.
    rd::Set_Current_UB_Matrix(kWave, ub);
    ASSERT_FALSE(rd::Numor_Error);
  }
};

TEST_F(DetectorMapFrames, EveryPixelLiesWithinHalfAStepOfItsCell) {
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  rd::SXTAL_Numor_Type& n = put_record(4321, 6, 32 * 32);
  n.HKL_Min = n.HKL_Max = {0, 0, 0};
  tavelox::Vec3<float> z{};
  // The vector of a pixel near the middle, multiplied by the inverse UB matrix, gives indices that
  // surely lie inside the range the detector covers.
  rd::Scattering_Vector_From_Pixel(16, 16, 3, n, z);
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  tavelox::Vec3<float> c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = m[i][0] * z[0] + m[i][1] * z[1] + m[i][2] * z[2];
  // The mapping widens the box from the record's own limits. Starting at the origin would stretch
  // it to include (0, 0, 0); starting at a pixel's indices adds nothing.
  n.HKL_Min = n.HKL_Max = c;  // the box is that of the pixels alone
  ASSERT_TRUE(Map_Frames_To_Reciprocal_Space());
  const Detector_Window_State& s = Detector_State();
  // The steps below are taken from the first two axis values, so each axis needs at least two.
  ASSERT_GT(s.Cut_Count_H, 1);
  ASSERT_GT(s.Cut_Count_K, 1);
  ASSERT_GT(s.Cut_Count_L, 1);
  EXPECT_EQ(s.HKL_Grid.size(), static_cast<std::size_t>(s.Cut_Count_H) * s.Cut_Count_K * s.Cut_Count_L);
  EXPECT_EQ(Mapped_Numor(), 4321);
  const std::array<const std::vector<float>*, 3> axes{&s.Axis_H, &s.Axis_K, &s.Axis_L};
  int inside = 0;
  // The sample is 6 frames of 7 by 11 pixels, 462 in all, spread over the whole detector.
  for (int f = 1; f <= 6; ++f)
    for (int y = 1; y <= 32; y += 5)
      for (int x = 1; x <= 32; x += 3) {
        rd::Scattering_Vector_From_Pixel(x, y, f, n, z);
        bool in = true;
        for (std::size_t a = 0; a < 3; ++a) {
          const std::vector<float>& ax = *axes[a];
          const double step = ax[1] - ax[0];
          const double v = m[a][0] * z[0] + m[a][1] * z[1] + m[a][2] * z[2];
          // The index follows from the first step alone, so an axis whose later values drift away
          // from even spacing fails the comparison below. A pixel outside the axis range is not an
          // error, it just doesn't count as inside.
          const long j = std::lround((v - ax[0]) / step);
          if (j < 0 || j >= static_cast<long>(ax.size())) {
            in = false;
            continue;
          }
          EXPECT_LE(std::fabs(v - ax[static_cast<std::size_t>(j)]), 0.5 * step + 1e-5) << "axis " << a;
        }
        inside += in;
      }
  // Without this lower bound a grid lying beside the pixels would pass, since pixels outside it
  // are skipped.
  EXPECT_GT(inside, 100);
}

// A compact spot (Gaussian of sigma 1.2 pixels, peak 5000 over 2) at pixel
// vertical 7, horizontal 40 of frame 2 of a 64 x 24 cylindrical detector:
// the image cells above half the peak are the spot's own five (centre and
// its four edge neighbours: exp(-1 / 2.88) = 0.71, the diagonals exp(-2 /
// 2.88) = 0.499) around column 40, row 7; the read-out there shows the
// indices of that pixel, and the grid's largest cell lies at them.
TEST_F(DetectorMapFrames, CompactSpotIsOneBlobAtItsPixel) {
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  constexpr int kNh = 64, kNv = 24, kIv = 7, kIh = 40;
  rd::SXTAL_Numor_Type& n = put_record(778, 3, kNh * kNv);
  for (int ih = 1; ih <= kNh; ++ih)
    for (int iv = 1; iv <= kNv; ++iv)
      for (int f = 1; f <= 3; ++f) {
        const double r2 = (iv - kIv) * (iv - kIv) + (ih - kIh) * (ih - kIh);
        const double peak = f == 2 ? 5000.0 * std::exp(-r2 / (2 * 1.2 * 1.2)) : 0.0;
        // The vertical index runs fastest in the record: the centre is count 39 * 24 + 6 = 942
        // from 0. Frames 1 and 3 hold only the flat 2, so showing the wrong frame leaves no spot.
        n.Counts(static_cast<std::size_t>((ih - 1) * kNv + iv - 1), static_cast<std::size_t>(f - 1)) =
            static_cast<float>(2.0 + peak);
      }
  s.Detector_NX = kNh;
  s.Detector_NY = kNv;
  s.Detector_Instrument = "KX5";
  s.Instrument_Known = true;
  // The pixel grid is set up from the window's sizes and instrument, so these come first.
  Set_Pixel_Grid();
  s.Current_Frame = 2;
  s.Frames_Shown = 3;
  // The geometry is kept apart from the window state and has to be given the same 64 by 24 pixels,
  // or the read-out's indices would not belong to the pixel shown.
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, kNh, kNv, 3);
  Plot_Detector_Contour();
  ASSERT_EQ(s.Detector_Image.size(), static_cast<std::size_t>(kNh * kNv));
  std::vector<std::array<int, 2>> bright;
  // The threshold is the background of 2 plus half the peak. The column is the remainder by 64,
  // since the image, unlike the record, runs along the horizontal first.
  for (std::size_t c = 0; c < s.Detector_Image.size(); ++c)
    if (s.Detector_Image[c] > 2.0f + 2500.0f)
      bright.push_back({static_cast<int>(c % kNh) + 1, static_cast<int>(c / kNh) + 1});
  ASSERT_EQ(bright.size(), 5u);
  // At most one step from the centre, counted along the edges, leaves just five cells. Together
  // with the count of five above, the bright cells must be the centre and its four neighbours.
  for (const std::array<int, 2>& b : bright)
    EXPECT_LE(std::abs(b[0] - kIh) + std::abs(b[1] - kIv), 1) << b[0] << "," << b[1];
  // The centre is image element 6 * 64 + 39 = 423, against 942 in the record; mixing up the two
  // orders would miss it.
  EXPECT_FLOAT_EQ(s.Detector_Image[static_cast<std::size_t>((kIv - 1) * kNh + kIh - 1)], 5002.0f);

  Cursor_Readout(static_cast<float>(kIh), static_cast<float>(kIv));
  EXPECT_EQ(Status_Part(2), " Int=    5002.00");
  // The three indices follow the first 20 characters of the status part.
  std::istringstream words(Status_Part(1).substr(20));
  std::array<double, 3> shown{};
  words >> shown[0] >> shown[1] >> shown[2];
  ASSERT_FALSE(words.fail()) << Status_Part(1);
  tavelox::Vec3<float> z{};
  rd::Scattering_Vector_From_Pixel(kIv, kIh, 2, n, z);
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  std::array<double, 3> spot{};
  for (std::size_t a = 0; a < 3; ++a) {
    spot[a] = m[a][0] * z[0] + m[a][1] * z[1] + m[a][2] * z[2];
    EXPECT_NEAR(shown[a], spot[a], 6e-4) << a;
  }

  n.HKL_Min = n.HKL_Max = {static_cast<float>(spot[0]), static_cast<float>(spot[1]), static_cast<float>(spot[2])};
  // The mapping's output is kept out of the test log. Its result is stored and checked only after
  // the capture has ended, because a failing ASSERT in between would return with the capture still
  // on.
  testing::internal::CaptureStdout();
  const bool mapped = Map_Frames_To_Reciprocal_Space();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(mapped);
  const std::size_t best =
      static_cast<std::size_t>(std::max_element(s.HKL_Grid.begin(), s.HKL_Grid.end()) - s.HKL_Grid.begin());
  const std::size_t nh = static_cast<std::size_t>(s.Cut_Count_H), nk = static_cast<std::size_t>(s.Cut_Count_K);
  // Undoes the storage order with h fastest: in a grid of 3 x 4 x 5 cells, element 41 gives h = 41
  // mod 3 = 2, k = 13 mod 4 = 1 and l = 41 / 12 = 3.
  const std::array<std::size_t, 3> cell{best % nh, (best / nh) % nk, best / (nh * nk)};
  const std::array<const std::vector<float>*, 3> axes{&s.Axis_H, &s.Axis_K, &s.Axis_L};
  for (std::size_t a = 0; a < 3; ++a) {
    const std::vector<float>& ax = *axes[a];
    // Cells hold means, so the one with the peak may be pulled down by dimmer pixels that share
    // it, and a neighbour can come out largest. One and a half steps allow for that.
    EXPECT_LE(std::fabs(ax[cell[a]] - spot[a]), 1.5 * (ax[1] - ax[0])) << a;
  }
}

// A detector of 64 horizontal by 16 vertical pixels with one count, stored
// 178th in frame 2, so vertical 2 and horizontal 12 with the vertical index
// first: the read-out at image cell (12, 2), the grid's largest cell and the
// geometry's pixel of that count all name the same indices.
TEST_F(DetectorMapFrames, WideDetectorImageReadoutAndGridAgree) {
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  rd::SXTAL_Numor_Type& n = put_record(777, 3, 64 * 16);
  for (std::size_t p = 0; p < 64 * 16; ++p)
    for (std::size_t f = 0; f < 3; ++f) n.Counts(p, f) = 0.0f;
  // Element 177 from 0: in columns of 16 it is 11 * 16 + 1, so horizontal 12, vertical 2. Read in
  // rows of 64 it would be row 3, column 50, far enough away for a swap to show in all three
  // checks.
  n.Counts((3 - 1) * 64 + 50 - 1, 1) = 1000.0f;
  n.HKL_Min = {-3, -14, -9};
  n.HKL_Max = {-3, -14, -9};
  s.Detector_NX = 64;
  s.Detector_NY = 16;
  s.Detector_Instrument = "KX5";
  s.Instrument_Known = true;
  Set_Pixel_Grid();
  s.Current_Frame = 2;
  s.Frames_Shown = 3;
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 64, 16, 2);
  Plot_Detector_Contour();
  Cursor_Readout(12.0f, 2.0f);
  ASSERT_EQ(Status_Part(2), " Int=    1000.00");
  std::istringstream words(Status_Part(1).substr(20));
  std::array<double, 3> shown{};
  words >> shown[0] >> shown[1] >> shown[2];
  ASSERT_FALSE(words.fail()) << Status_Part(1);

  tavelox::Vec3<float> z{};
  // The vertical index comes first here, while Cursor_Readout above takes the horizontal one
  // first.
  rd::Scattering_Vector_From_Pixel(2, 12, 2, n, z);
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  for (std::size_t a = 0; a < 3; ++a)
    EXPECT_NEAR(shown[a], m[a][0] * z[0] + m[a][1] * z[1] + m[a][2] * z[2], 6e-4) << a;

  testing::internal::CaptureStdout();
  const bool mapped = Map_Frames_To_Reciprocal_Space();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(mapped);
  const std::size_t best =
      static_cast<std::size_t>(std::max_element(s.HKL_Grid.begin(), s.HKL_Grid.end()) - s.HKL_Grid.begin());
  // If the count had fallen outside the grid, all cells would be 0 and max_element would return
  // the first one, which says nothing about the mapping.
  ASSERT_GT(s.HKL_Grid[best], 0.0f);
  const std::size_t nh = static_cast<std::size_t>(s.Cut_Count_H), nk = static_cast<std::size_t>(s.Cut_Count_K);
  const std::array<std::size_t, 3> cell{best % nh, best / nh % nk, best / (nh * nk)};
  const std::array<const std::vector<float>*, 3> axes{&s.Axis_H, &s.Axis_K, &s.Axis_L};
  for (std::size_t a = 0; a < 3; ++a) {
    const std::vector<float>& ax = *axes[a];
    ASSERT_GE(ax.size(), 2u);
    // A single count has no brighter neighbour, so its cell must be the one around it: half a
    // step, plus a little for the digits of the read-out text.
    EXPECT_LE(std::fabs(shown[a] - ax[cell[a]]), 0.5 * (ax[1] - ax[0]) + 1e-3) << "axis " << a;
  }
}

// The frames of an omega scan go through one matrix each; the same frames
// as a q-scan (every angle given per frame) take every pixel's own vector.
// Both give the same grid.
TEST_F(DetectorMapFrames, FrameRotationEqualsPixelByPixel) {
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  rd::SXTAL_Numor_Type& n = put_record(800, 5, 32 * 32);
  n.HKL_Min = n.HKL_Max = {-3.0f, -14.0f, -9.0f};
  ASSERT_TRUE(Map_Frames_To_Reciprocal_Space());
  // Copies, because the second mapping overwrites the grid and the axes in the window state.
  const std::vector<float> omega_grid = Detector_State().HKL_Grid;
  const std::vector<float> omega_axis = Detector_State().Axis_L;
  rd::SXTAL_Numor_Type& q = Detector_State().SXTAL_Numors[0];
  q.Scan_Type = "q-scan";
  tavelox::Matrix<float> pf(7, 5);
  for (std::size_t f = 0; f < 5; ++f) {
    // The fixed angles are repeated for each frame and the scanned one goes to row 4, so each
    // frame keeps the orientation it had in the omega scan. The new matrix is assigned only after
    // the loop, which still reads the old row 3.
    pf(3, f) = q.Angles[3];
    pf(4, f) = q.Per_Frame_Values(3, f);
    pf(5, f) = q.Angles[1];
    pf(6, f) = q.Angles[0];
  }
  q.Per_Frame_Values = pf;
  ASSERT_TRUE(Map_Frames_To_Reciprocal_Space());
  const std::vector<float>& pixel_grid = Detector_State().HKL_Grid;
  ASSERT_EQ(pixel_grid.size(), omega_grid.size());
  EXPECT_EQ(Detector_State().Axis_L, omega_axis);
  std::size_t differ = 0;
  for (std::size_t c = 0; c < omega_grid.size(); ++c) differ += std::fabs(omega_grid[c] - pixel_grid[c]) > 1e-4f;
  // The two ways round differently, so a pixel on a cell border may land in the neighbouring cell.
  // One cell in a thousand may differ for that reason; the division is whole, so a grid under 1000
  // cells allows none.
  EXPECT_LE(differ, omega_grid.size() / 1000) << "cells that differ";
}

TEST_F(DetectorMapFrames, ZeroStepIsRefusedWithAMessage) {
  // A single pixel in a single frame has no second point to take a step from.
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 1, 1, 2);
  put_record(99, 1, 1);
  // This value shows whether a refused mapping leaves the grid alone or clears it before it finds
  // the zero step.
  Detector_State().HKL_Grid = {3.0f};
  EXPECT_FALSE(Map_Frames_To_Reciprocal_Space());
  EXPECT_NE(headless().transcript_text().find("is zero"), std::string::npos) << headless().transcript_text();
  EXPECT_EQ(Detector_State().HKL_Grid, std::vector<float>{3.0f}) << "the old grid stays";
}

TEST_F(DetectorMapFrames, GridIsRebuiltWhenTheNumorChanges) {
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  rd::SXTAL_Numor_Type& n = put_record(500, 4, 32 * 32);
  n.HKL_Min = n.HKL_Max = {0, 0, 0};
  Detector_Window_State& s = Detector_State();
  s.Reciprocal_Space = true;
  s.Detector_NX = s.Detector_NY = 32;
  ASSERT_TRUE(Map_Frames_To_Reciprocal_Space());
  // Only the number changes, while counts, angles and geometry stay. Plot_Detector_Contour has to
  // notice this by itself and map again before it builds the image.
  s.SXTAL_Numors[0].Numor = 501;
  s.Current_Frame = 1;
  Plot_Detector_Contour();
  EXPECT_EQ(Mapped_Numor(), 501);
  // The test sets no view flag, and the image comes out as h by k, the view along L.
  EXPECT_EQ(s.Pixels_Per_Frame, s.Cut_Count_H * s.Cut_Count_K);
}

// Whole mappings against scripts/plot_detector/make_map_frames.py, which
// works out the pixels' vectors, the box, the steps, the divisions and the
// binned grid from the written geometry alone: a flat detector in an omega
// scan and a vertical cylinder in a phi scan, both with unequal pixel counts
// and pitches, so that a swap of the pixel indices or of a grid axis shows.
struct Mapping_Case {
  std::string name;
  int kind = 0, horiz = 0, vert = 0;
  float distance = 0, horiz_pitch = 0, vert_pitch = 0;
  std::string scan;
  std::array<float, 4> angles{};
  std::vector<float> scanned;
  // start is the point the box grows from, minimum the first value of each axis, and step the
  // distance between axis values.
  std::array<float, 3> start{}, minimum{}, step{};
  std::array<int, 3> divisions{};
  std::vector<double> grid;
};
// GoogleTest finds this function through the namespace of the type and prints the name; without it
// a failure would show the raw bytes of the case.
void PrintTo(const Mapping_Case& c, std::ostream* os) { *os << c.name; }

// Each line starts with a key. "case" opens a new case and the following lines fill it in any
// order; lines before the first case and unknown keys are passed over. It runs while the tests are
// registered, before any SetUp, so it can't rely on the detector state.
std::vector<Mapping_Case> mapping_cases() {
  std::vector<Mapping_Case> cases;
  std::ifstream in(data_path("map_frames.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "case") {
      cases.emplace_back();
      w >> cases.back().name;
      continue;
    }
    if (cases.empty()) continue;
    Mapping_Case& c = cases.back();
    if (key == "detector") {
      w >> c.kind >> c.distance >> c.horiz_pitch >> c.vert_pitch >> c.horiz >> c.vert;
    } else if (key == "scan") {
      w >> c.scan >> c.angles[0] >> c.angles[1] >> c.angles[2] >> c.angles[3];
    } else if (key == "frames") {
      int n = 0;
      w >> n;
      // The number of frames leads the line, so the vector gets its size first and the loop then
      // fills each element.
      c.scanned.resize(static_cast<std::size_t>(n));
      for (float& v : c.scanned) w >> v;
    } else if (key == "start" || key == "minimum" || key == "step") {
      std::array<float, 3>& a = key == "start" ? c.start : key == "minimum" ? c.minimum : c.step;
      w >> a[0] >> a[1] >> a[2];
    } else if (key == "divisions") {
      w >> c.divisions[0] >> c.divisions[1] >> c.divisions[2];
    } else if (key == "grid") {
      double v = 0;
      while (w >> v) c.grid.push_back(v);
    }
  }
  return cases;
}

class DetectorMapReference : public ::testing::TestWithParam<Mapping_Case> {
 protected:
  void SetUp() override {
    Reset_Detector_Tests();
    tavelox::Mat3<float> ub{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = kUB[i][j];
    rd::Set_Current_UB_Matrix(kWave, ub);
    ASSERT_FALSE(rd::Numor_Error);
  }
};

TEST_P(DetectorMapReference, GridEqualsTheIndependentMapping) {
  const Mapping_Case& c = GetParam();
  // An empty reference points to a "grid" line that was not read, so the test stops here with a
  // clear cause.
  ASSERT_FALSE(c.grid.empty());
  rd::Set_Detector_Geometry(c.distance, c.horiz_pitch, c.vert_pitch, c.horiz, c.vert, c.kind);
  const int frames = static_cast<int>(c.scanned.size());
  const int pixels = c.horiz * c.vert;
  rd::SXTAL_Numor_Type& n = put_record(2468, frames, pixels);
  n.Scan_Type = c.scan;
  n.Angles = {c.angles[0], c.angles[1], c.angles[2], c.angles[3], 0.0f};
  n.HKL_Min = n.HKL_Max = c.start;
  // The first pixel of the first frame gets (37 + 11) mod 53 = 48, stored as 48.7 and binned as
  // 48. Both factors differ, so pixels and frames can't be exchanged unnoticed.
  for (int f = 1; f <= frames; ++f) {
    n.Per_Frame_Values(3, static_cast<std::size_t>(f - 1)) = c.scanned[static_cast<std::size_t>(f - 1)];
    // The generator's counts, with fractions that the binning cuts off.
    for (int p = 1; p <= pixels; ++p)
      n.Counts(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(f - 1)) =
          static_cast<float>((p * 37 + f * 11) % 53) + 0.7f;
  }
  ASSERT_TRUE(Map_Frames_To_Reciprocal_Space());
  const Detector_Window_State& s = Detector_State();
  EXPECT_EQ(s.Cut_Count_H, c.divisions[0]);
  EXPECT_EQ(s.Cut_Count_K, c.divisions[1]);
  ASSERT_EQ(s.Cut_Count_L, c.divisions[2]);
  const std::array<const std::vector<float>*, 3> axes{&s.Axis_H, &s.Axis_K, &s.Axis_L};
  for (std::size_t a = 0; a < 3; ++a) {
    SCOPED_TRACE(::testing::Message() << "axis "
                                      << "hkl"[a]);
    const std::vector<float>& ax = *axes[a];
    ASSERT_EQ(ax.size(), static_cast<std::size_t>(c.divisions[a]));
    // The first value and the whole span are checked instead of single steps: 5 divisions of 0.1
    // must span 0.4, and an error in the step grows with the number of divisions.
    EXPECT_NEAR(ax.front(), c.minimum[a], 2e-5);
    EXPECT_NEAR(ax.back() - ax.front(), static_cast<double>(c.step[a]) * (c.divisions[a] - 1), 2e-5);
  }
  expect_close_grid(s.HKL_Grid, c.grid);
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Numors, DetectorMapReference, ::testing::ValuesIn(mapping_cases()),
                         [](const ::testing::TestParamInfo<Mapping_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace plot::views::detector::test

namespace plot::views::detector::test {
namespace {

// The images as drawn: frame, sum of frames, a reciprocal cut and a
// projection, each with its scale; the transcripts (the pictures' checksums
// among them) are the golden files under data/detector/images.
struct Image_Case {
  std::string name;
  bool reciprocal, projection;
  // frame is the frame shown, or the position of the cut counted from 1 for a reciprocal image.
  int frame, scale;
};
void PrintTo(const Image_Case& c, std::ostream* os) { *os << c.name; }

class DetectorMapImages : public ::testing::TestWithParam<Image_Case> {};

TEST_P(DetectorMapImages, DrawingMatchesItsGolden) {
  const Image_Case& c = GetParam();
  Reset_Detector_Tests();
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  fill_image_pattern(put_record(321, 3, 32 * 32), 32, 32);
  s.Detector_NX = s.Detector_NY = 32;
  Set_Pixel_Grid();
  if (c.reciprocal) {
    put_grid();
    // Replaces the values of put_grid by a scattered pattern from 0 to 10.
    for (std::size_t i = 0; i < s.HKL_Grid.size(); ++i) s.HKL_Grid[i] = static_cast<float>((i * 37) % 11);
    s.Axis_H = {-0.5f, 0.0f, 0.5f};  // a map's axes rise
    s.View_Along_L = true;
    // The grid belongs to this numor: no new mapping.
    rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  }
  s.Projection_Mode = c.projection;
  s.Current_Frame = c.frame;
  s.Intensity_Scale = c.scale;
  // Opening the window and setting up the grid are not part of the golden file.
  headless().clear_transcript();
  if (c.reciprocal) {
    // The steps are called one by one, because Plot_Detector_Contour could map the record's frames
    // and replace the hand-made grid. Build_Reciprocal_Image sets the limits that
    // Draw_Detector_Image is given, so it has to run first.
    s.Contour_Title = Detector_Contour_Title();
    Build_Reciprocal_Image();
    Draw_Detector_Image(s.Image_Xmin, s.Image_Xmax, s.Image_Ymin, s.Image_Ymax);
  } else {
    Plot_Detector_Contour();
  }
  const std::string got = s.Contour_Title + "\n" + headless().transcript_text();
  const std::string path = data_path("images/" + c.name + ".txt");
  // Any value of the variable counts, even 0. The file is written before it is read below, so an
  // updating run compares the text with itself.
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path) << got;
    // The picture beside it in the temporary folder, to look at.
    if (const ui::HeadlessWindow* w = headless().window(s.Detector_Child_Window)) {
      platform::gfx::Raster r(w->size.width, w->size.height);
      std::copy(w->rgba.begin(), w->rgba.end(), r.rgba().begin());
      platform::gfx::write_png(r, fs::temp_directory_path().string() + "/detector_" + c.name + ".png");
    }
  }
  std::ifstream in(path);
  // A case without a golden file fails instead of passing unseen.
  ASSERT_TRUE(in.good()) << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

INSTANTIATE_TEST_SUITE_P(Drawn, DetectorMapImages,
                         ::testing::ValuesIn(std::vector<Image_Case>{{"frame_2_linear", false, false, 2, 0},
                                                                     {"sum_log", false, true, 1, 1},
                                                                     {"cut_l_3_root", true, false, 3, 2},
                                                                     {"projection_l", true, true, 1, 0}}),
                         [](const ::testing::TestParamInfo<Image_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace plot::views::detector::test
