// The detector window's cursor read-out, its drags and second-button clicks,
// and the commands of its tool bar.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_readout.h"
#include "plot/views/detector/tests/test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace rd = tavelox::rawdata;

// The window open with a 32 x 32 frame drawn: image cell c (0-based, row by
// row) shows (c mod 7) + f in frame f (1-based), frame 2 shown.
void open_with_frame(bool known = true) {
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  s.SXTAL_Numors.assign(1, rd::SXTAL_Numor_Type{});
  rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[0];
  n.Numor = 4711;
  n.N_Frames = 3;
  n.Scan_Type = "omega";
  n.Angles = {12.5f, -45.25f, 30.125f, 60.5f, 0.0f};
  n.Per_Frame_Values = tavelox::Matrix<float>(5, 3);
  for (std::size_t f = 0; f < 3; ++f) {
    n.Per_Frame_Values(2, f) = 100.0f * static_cast<float>(f + 1);
    n.Per_Frame_Values(3, f) = 30.0f + static_cast<float>(f);
  }
  n.Counts = tavelox::Matrix<float>(1024, 3);
  fill_image_pattern(n, 32, 32);
  n.Counts(9 * 32 + 5, 2) = 900.0f;  // the largest count: pixel (10, 6) of frame 3
  s.Current_Numor_Index = 1;
  s.Current_Numor = 4711;
  s.Numors_Loaded = true;
  s.Detector_NX = s.Detector_NY = 32;
  s.Detector_Instrument = "KX2";
  s.Instrument_Known = known;
  Set_Pixel_Grid();
  s.Current_Frame = 2;
  s.Frames_Shown = 3;
  tavelox::Mat3<float> ub{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) ub[i][j] = kUB[i][j];
  n.UB = ub;  // the numor's own orientation, as Show_Numor_Info sets it again
  n.Wave = kWave;
  rd::Set_Current_UB_Matrix(kWave, ub);
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  Plot_Detector_Contour();
}

// Pane pixels of a point in plot units (the inverse of Pane_To_Plot).
std::array<int, 2> to_pane(float x, float y) {
  const Detector_View_Type v = Get_Detector_View(Detector_State().Display_Kind == 1 ? 2 : 1);
  ui::WindowSize sz = ui::window_size(Detector_State().Detector_Child_Window);
  if (sz.width < 1) sz = {Plot().Pixel_Width, Plot().Pixel_Height};
  const double fx = v.Frame_X1 + (x - v.Plot_X1) / (v.Plot_X2 - v.Plot_X1) * (v.Frame_X2 - v.Frame_X1);
  const double fy = v.Frame_Y1 + (y - v.Plot_Y1) / (v.Plot_Y2 - v.Plot_Y1) * (v.Frame_Y2 - v.Frame_Y1);
  return {static_cast<int>(std::lround(fx * sz.width - 0.5)), static_cast<int>(std::lround((1 - fy) * sz.height - 0.5))};
}

void mouse(ui::Message m) { Detector_Mouse_Event(m); }
void drag(float x0, float y0, float x1, float y1) {
  const int w = Detector_State().Detector_Child_Window;
  const auto a = to_pane(x0, y0), b = to_pane(x1, y1);
  mouse(ui::Message::press(w, 1, a[0], a[1]));
  EXPECT_EQ(Drag_State(), 1);
  mouse(ui::Message::move(w, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2));
  mouse(ui::Message::move(w, b[0], b[1]));
  mouse(ui::Message::release(w, 1, b[0], b[1]));
  EXPECT_EQ(Drag_State(), 0);
}

TEST(DetectorReadout, PaneAndPlotUnitsRoundTrip) {
  Reset_Detector_Tests();
  open_with_frame();
  for (std::array<float, 2> p : {std::array<float, 2>{1.5f, 1.5f}, {16.0f, 8.25f}, {31.0f, 30.0f}}) {
    const auto px = to_pane(p[0], p[1]);
    const auto back = Pane_To_Plot(px[0], px[1]);
    EXPECT_NEAR(back[0], p[0], 0.1f);
    EXPECT_NEAR(back[1], p[1], 0.1f);
  }
}

TEST(DetectorReadout, FrameReadoutShowsPositionIntensityAndIndices) {
  Reset_Detector_Tests();
  open_with_frame();
  // Cell (10, 4) of frame 2: c = 3 * 32 + 9 = 105, 105 mod 7 = 0, count 0 + 2;
  // it shows the pixel of horizontal index 10 and vertical index 4.
  Cursor_Readout(10.4f, 3.6f);
  EXPECT_EQ(Status_Part(3), " X=    10.4000");
  EXPECT_EQ(Status_Part(4), " Y=     3.6000");
  EXPECT_EQ(Status_Part(2), " Int=       2.00");
  tavelox::Vec3<float> z{};
  rd::Scattering_Vector_From_Pixel(4, 10, 2, Detector_State().SXTAL_Numors[0], z);
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  char want[80];
  std::snprintf(want, sizeof want, " Last (h,k,l)-real :%10.3f%10.3f%10.3f", m[0][0] * z[0] + m[0][1] * z[1] + m[0][2] * z[2],
                m[1][0] * z[0] + m[1][1] * z[1] + m[1][2] * z[2], m[2][0] * z[0] + m[2][1] * z[1] + m[2][2] * z[2]);
  EXPECT_EQ(Status_Part(1), want);
  // The indices map back onto the pixel's scattering vector.
  const tavelox::Mat3<float>& ub = rd::Current_Orient().UB;
  std::istringstream in(Status_Part(1).substr(20));
  std::array<double, 3> hkl{};
  in >> hkl[0] >> hkl[1] >> hkl[2];
  for (std::size_t a = 0; a < 3; ++a)
    EXPECT_NEAR(ub[a][0] * hkl[0] + ub[a][1] * hkl[1] + ub[a][2] * hkl[2], z[a], 1e-4) << a;
  // Outside the plot every part is blanked.
  Cursor_Readout(40.0f, 3.0f);
  for (int part = 1; part <= 4; ++part) EXPECT_EQ(Status_Part(part), " ") << part;
}

// The window open on a detector of 64 horizontal by 16 vertical pixels with
// frame 2 drawn: count p (1-based) of every frame is p itself.
void open_with_wide_frame() {
  open_window_parts();
  Detector_Window_State& s = Detector_State();
  s.SXTAL_Numors.assign(1, rd::SXTAL_Numor_Type{});
  rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[0];
  n.Numor = 777;
  n.N_Frames = 3;
  n.Scan_Type = "omega";
  n.Angles = {12.5f, -45.25f, 30.125f, 60.5f, 0.0f};
  n.Per_Frame_Values = tavelox::Matrix<float>(5, 3);
  for (std::size_t f = 0; f < 3; ++f) n.Per_Frame_Values(3, f) = 30.125f + 0.1f * static_cast<float>(f);
  n.Counts = tavelox::Matrix<float>(64 * 16, 3);
  for (std::size_t p = 0; p < 64 * 16; ++p)
    for (std::size_t f = 0; f < 3; ++f) n.Counts(p, f) = static_cast<float>(p + 1);
  s.Current_Numor_Index = 1;
  s.Current_Numor = 777;
  s.Numors_Loaded = true;
  s.Detector_NX = 64;
  s.Detector_NY = 16;
  s.Detector_Instrument = "KX5";
  s.Instrument_Known = true;
  Set_Pixel_Grid();
  s.Current_Frame = 2;
  s.Frames_Shown = 3;
  tavelox::Mat3<float> ub{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) ub[i][j] = kUB[i][j];
  rd::Set_Current_UB_Matrix(kWave, ub);
  rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 64, 16, 2);  // 64 along the second index, 16 along the first
  Plot_Detector_Contour();
}

// On a detector that is not square, image cell (i, j) shows the pixel of
// horizontal index i and vertical index j: its count is the one stored at
// p = (i - 1) * 16 + j, vertical index first (worked out by hand below), and
// the indices are that pixel's.
TEST(DetectorReadout, WideDetectorShowsTheIndicesOfTheCountsPixel) {
  Reset_Detector_Tests();
  open_with_wide_frame();
  struct Case {
    int i, j;  // image cell: horizontal and vertical pixel index
    int p;     // its count's place in the frame (1-based)
  };
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  const rd::SXTAL_Numor_Type& n = Detector_State().SXTAL_Numors[0];
  for (const Case& c : {Case{1, 1, 1}, Case{16, 1, 241}, Case{17, 1, 257}, Case{50, 3, 787}, Case{33, 10, 522},
                        Case{64, 16, 1024}, Case{1, 16, 16}}) {
    SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
    Cursor_Readout(static_cast<float>(c.i), static_cast<float>(c.j));
    char want[80];
    std::snprintf(want, sizeof want, " Int= %10.2f", static_cast<double>(c.p));
    EXPECT_EQ(Status_Part(2), want);
    tavelox::Vec3<float> z{};
    rd::Scattering_Vector_From_Pixel(c.j, c.i, 2, n, z);
    std::snprintf(want, sizeof want, " Last (h,k,l)-real :%10.3f%10.3f%10.3f",
                  m[0][0] * z[0] + m[0][1] * z[1] + m[0][2] * z[2], m[1][0] * z[0] + m[1][1] * z[1] + m[1][2] * z[2],
                  m[2][0] * z[0] + m[2][1] * z[1] + m[2][2] * z[2]);
    EXPECT_EQ(Status_Part(1), want);
  }
}

// A second numor whose UB matrix is zero: the geometry module refuses it and
// keeps the first numor's matrix and wavelength, so its pixels get no
// indices (the read-out keeps the last ones) and its frames no map, with a
// message naming it; back on the first numor both work again.
TEST(DetectorReadout, NumorWithoutOrientationGivesNoIndicesAndNoMap) {
  Reset_Detector_Tests();
  open_with_frame();
  Detector_Window_State& s = Detector_State();
  s.SXTAL_Numors.push_back(s.SXTAL_Numors[0]);
  rd::SXTAL_Numor_Type& second = s.SXTAL_Numors[1];
  second.Numor = 4712;
  second.UB = {};
  second.Wave = 2.4f;
  for (std::size_t f = 0; f < 3; ++f) second.Per_Frame_Values(3, f) = 50.0f + static_cast<float>(f);
  s.Numors_Read = 2;
  Show_Numor_Info();
  Cursor_Readout(16.0f, 16.0f);
  const std::string first_hkl = Status_Part(1);
  ASSERT_EQ(first_hkl.substr(0, 20), " Last (h,k,l)-real :");

  headless().clear_transcript();
  s.Current_Numor_Index = 2;
  s.Current_Numor = 4712;
  Show_Numor_Info();
  EXPECT_NE(headless().transcript_text().find("Numor 4712: Singular UB or Setting Matrix"), std::string::npos)
      << headless().transcript_text();
  Plot_Detector_Contour();
  Cursor_Readout(20.0f, 5.0f);
  EXPECT_EQ(Status_Part(2), " Int=       2.00");  // cell 4 * 32 + 19 = 147: (147 mod 7) + 2
  EXPECT_EQ(Status_Part(1), first_hkl);
  headless().clear_transcript();
  testing::internal::CaptureStdout();
  const bool mapped = Map_Frames_To_Reciprocal_Space();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(mapped);
  EXPECT_NE(headless().transcript_text().find("numor 4712"), std::string::npos) << headless().transcript_text();

  s.Current_Numor_Index = 1;
  s.Current_Numor = 4711;
  Show_Numor_Info();
  Cursor_Readout(20.0f, 5.0f);
  tavelox::Vec3<float> z{};
  rd::Scattering_Vector_From_Pixel(5, 20, 2, s.SXTAL_Numors[0], z);
  const tavelox::Mat3<float>& m = rd::Current_Orient().UB_Inv;
  char want[80];
  std::snprintf(want, sizeof want, " Last (h,k,l)-real :%10.3f%10.3f%10.3f",
                m[0][0] * z[0] + m[0][1] * z[1] + m[0][2] * z[2], m[1][0] * z[0] + m[1][1] * z[1] + m[1][2] * z[2],
                m[2][0] * z[0] + m[2][1] * z[1] + m[2][2] * z[2]);
  EXPECT_EQ(Status_Part(1), want);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Map_Frames_To_Reciprocal_Space());
  testing::internal::GetCapturedStdout();
}

TEST(DetectorReadout, UnknownInstrumentKeepsTheIndices) {
  Reset_Detector_Tests();
  open_with_frame(false);
  Cursor_Readout(40.0f, 3.0f);
  Cursor_Readout(2.0f, 2.0f);
  EXPECT_EQ(Status_Part(1), " ");
  EXPECT_EQ(Status_Part(2), " Int=       7.00");  // p = 33: 33 mod 7 = 5, + 2
  EXPECT_EQ(Status_Part(3), " X=     2.0000");
}

TEST(DetectorReadout, ReciprocalReadoutUsesTheCutAxis) {
  Reset_Detector_Tests();
  open_with_frame();
  Detector_Window_State& s = Detector_State();
  s.Reciprocal_Space = true;
  s.View_Along_L = false, s.View_Along_K = true;
  s.Axis_H = {-1.0f, -0.5f, 0.0f, 0.5f};
  s.Axis_K = {2.0f, 2.5f};
  s.Axis_L = {0.0f, 1.0f, 2.0f};
  s.Current_Frame = 2;
  s.Detector_Image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 x 3, h fastest
  Draw_Detector_Image(-1.0f, 0.5f, 0.0f, 2.0f);
  Cursor_Readout(-0.25f, 1.5f);  // between h -0.5 and 0, l 1 and 2: the cell below and left
  EXPECT_EQ(Status_Part(2), " Int=       6.00");
  EXPECT_EQ(Status_Part(1), " Last (h,k,l)-real :    -0.250     2.500     1.500");
}

TEST(DetectorReadout, OmegaScanReadout) {
  Reset_Detector_Tests();
  open_with_frame();
  Detector_Toolbar_Command(ui::Message::menu(kToolOmega));
  const Plot_State& ps = Plot();
  ASSERT_EQ(ps.Drawn_Xmax, 3.0f);
  Cursor_Readout(2.4f, 150.0f);
  EXPECT_EQ(Status_Part(1), " Numor=     4711");
  EXPECT_EQ(Status_Part(2), " Frame=    2");
  EXPECT_EQ(Status_Part(3), " Int=     150.00");
}

TEST(DetectorDrag, ZoomRectangleKeepsWithinTheImage) {
  Reset_Detector_Tests();
  open_with_frame();
  struct Case {
    const char* name;
    float x0, y0, x1, y1;
    float wx1, wx2, wy1, wy2;
  };
  Plot_State& ps = Plot();
  for (const Case& c : {Case{"inside", 10.4f, 5.0f, 20.6f, 12.0f, 10.4f, 20.6f, 5.0f, 12.0f},
                        Case{"reversed", 20.6f, 12.0f, 10.4f, 5.0f, 10.4f, 20.6f, 5.0f, 12.0f},
                        Case{"beyond", 10.0f, 5.0f, 40.0f, 50.0f, 10.0f, 32.0f, 5.0f, 32.0f},
                        Case{"click", 10.0f, 5.0f, 10.01f, 20.0f, 1.0f, 32.0f, 1.0f, 32.0f}}) {
    SCOPED_TRACE(c.name);
    Draw_Detector_Image(1, 32, 1, 32);
    Zoom_Window_From_Drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_FLOAT_EQ(ps.Win_Xmin, c.wx1);
    EXPECT_FLOAT_EQ(ps.Win_Xmax, c.wx2);
    EXPECT_FLOAT_EQ(ps.Win_Ymin, c.wy1);
    EXPECT_FLOAT_EQ(ps.Win_Ymax, c.wy2);
  }
  // Zoom 10.4 .. 20.6 draws columns 10 .. 21.
  Draw_Detector_Image(10.4f, 20.6f, 1.0f, 32.0f);
  EXPECT_EQ(Detector_State().Section_Work.size(), 12u * 32u);
  EXPECT_FLOAT_EQ(static_cast<float>(Detector_State().Section_Work[0]), 1.0f * ((9 % 7) + 2));
  EXPECT_FLOAT_EQ(static_cast<float>(Detector_State().Section_Work[11]), 1.0f * ((20 % 7) + 2));
}

TEST(DetectorDrag, MessagesZoomCutAndChooseTheSurfaceRegion) {
  Reset_Detector_Tests();
  open_with_frame();
  Detector_Window_State& s = Detector_State();
  Plot_State& ps = Plot();
  // Rectangle drag: zoom.
  drag(8.0f, 6.0f, 20.0f, 18.0f);
  EXPECT_NEAR(ps.Drawn_Xmin, 8.0f, 0.1f);
  EXPECT_NEAR(ps.Drawn_Xmax, 20.0f, 0.1f);
  EXPECT_NEAR(ps.Drawn_Ymax, 18.0f, 0.1f);
  // Second button: the whole image again.
  mouse(ui::Message::press(s.Detector_Child_Window, 3, 10, 10));
  EXPECT_EQ(ps.Drawn_Xmin, 1.0f);
  EXPECT_EQ(ps.Drawn_Xmax, 32.0f);
  // Line drag with the cross section: the path and the curve window.
  Detector_Toolbar_Command(ui::Message::menu(kToolCrossSection));
  EXPECT_EQ(s.Select_Mode, 1);
  drag(4.0f, 4.0f, 28.0f, 16.0f);
  EXPECT_GT(s.Curve_Window, 0);
  EXPECT_NEAR(s.Curve_Path[0].x, 4.0f, 0.1f);
  EXPECT_NEAR(s.Curve_Path[kPathPoints - 1].x, 28.0f, 0.1f);
  EXPECT_NEAR(s.Curve_Path[kPathPoints - 1].y, 16.0f, 0.1f);
  // Second button in the curve window closes it.
  mouse(ui::Message::press(s.Curve_Window, 3, 5, 5));
  EXPECT_EQ(s.Curve_Window, -1);
  // Rectangle drag with the 3-D plot: the region and the surface window.
  Detector_Toolbar_Command(ui::Message::menu(kToolSurface));
  EXPECT_EQ(s.Select_Mode, 0);
  EXPECT_EQ(s.Aux_Plot, 2);
  drag(2.0f, 3.0f, 12.0f, 9.0f);
  EXPECT_GT(s.Surface_Window, 0);
  EXPECT_NEAR(ps.Win_Xmin, 2.0f, 0.1f);
  EXPECT_NEAR(ps.Win_Ymax, 9.0f, 0.1f);
  Detector_Toolbar_Command(ui::Message::menu(kToolSurface));
  EXPECT_EQ(s.Surface_Window, -1);
  EXPECT_EQ(s.Aux_Plot, 0);
}

// The cross section along a line drag's path equals scipy's linear
// RegularGridInterpolator on the frame (scripts/plot_detector/make_readout_fixtures.py).
TEST(DetectorDrag, CrossSectionEqualsLinearGridInterpolation) {
  Reset_Detector_Tests();
  open_with_frame();
  Detector_Window_State& s = Detector_State();
  std::ifstream in(data_path("cross_section_reference.txt"));
  std::string line;
  std::getline(in, line);
  std::vector<float> xs, ys, want;
  for (std::size_t p = 0; p < kPathPoints; ++p) {
    float x = 0, y = 0, v = 0;
    ASSERT_TRUE(static_cast<bool>(in >> x >> y >> v)) << p;
    xs.push_back(x), ys.push_back(y), want.push_back(v);
  }
  // The drag makes the path between the same end points (to a pixel) ...
  Detector_Toolbar_Command(ui::Message::menu(kToolCrossSection));
  drag(4.0f, 4.0f, 28.0f, 16.0f);
  EXPECT_NEAR(s.Curve_Path[0].x, xs.front(), 0.1f);
  EXPECT_NEAR(s.Curve_Path[kPathPoints - 1].y, ys.back(), 0.1f);
  // ... and on the reference's exact points the values are the interpolation's.
  for (std::size_t p = 0; p < kPathPoints; ++p) s.Curve_Path[p] = {xs[p], ys[p]};
  s.Display_Kind = 0;
  Compute_Detector_Curve();
  for (std::size_t p = 0; p < kPathPoints; ++p) EXPECT_NEAR(s.Cross_Section_Values[p], want[p], 1e-4f) << p;
}

// A UB matrix from cctbx's B matrix and a known rotation: every pixel's
// (h, k, l) maps back onto its scattering vector.
TEST(DetectorReadout, IndicesOfEveryPixelMapBackWithACctbxUB) {
  Reset_Detector_Tests();
  open_with_frame();
  std::ifstream in(data_path("ub_reference.txt"));
  std::string line;
  std::vector<double> v;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double x;
    while (s >> x) v.push_back(x);
  }
  ASSERT_EQ(v.size(), 24u);
  tavelox::Mat3<float> ub{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) ub[i][j] = static_cast<float>(v[15 + 3 * i + j]);
  rd::Set_Current_UB_Matrix(kWave, ub);
  ASSERT_FALSE(rd::Numor_Error);
  const tavelox::Mat3<float>& mi = rd::Current_Orient().UB_Inv;
  const rd::SXTAL_Numor_Type& n = Detector_State().SXTAL_Numors[0];
  double worst = 0;
  for (int f = 1; f <= 3; ++f)
    for (int y = 1; y <= 32; ++y)
      for (int x = 1; x <= 32; ++x) {
        tavelox::Vec3<float> z{};
        rd::Scattering_Vector_From_Pixel(x, y, f, n, z);
        std::array<double, 3> hkl{};
        for (std::size_t a = 0; a < 3; ++a) hkl[a] = mi[a][0] * z[0] + mi[a][1] * z[1] + mi[a][2] * z[2];
        for (std::size_t a = 0; a < 3; ++a)
          worst = std::max(worst, std::fabs(ub[a][0] * hkl[0] + ub[a][1] * hkl[1] + ub[a][2] * hkl[2] - z[a]));
      }
  EXPECT_LT(worst, 1e-4);
  // The read-out at x 7, y 9 shows those of vertical pixel 9, horizontal 7.
  Cursor_Readout(7.0f, 9.0f);
  tavelox::Vec3<float> z{};
  rd::Scattering_Vector_From_Pixel(9, 7, 2, n, z);
  char want[80];
  std::snprintf(want, sizeof want, " Last (h,k,l)-real :%10.3f%10.3f%10.3f", mi[0][0] * z[0] + mi[0][1] * z[1] + mi[0][2] * z[2],
                mi[1][0] * z[0] + mi[1][1] * z[1] + mi[1][2] * z[2], mi[2][0] * z[0] + mi[2][1] * z[1] + mi[2][2] * z[2]);
  EXPECT_EQ(Status_Part(1), want);
}

TEST(DetectorDrag, ReleaseOutsideEndsTheDragWithoutAView) {
  Reset_Detector_Tests();
  open_with_frame();
  const int w = Detector_State().Detector_Child_Window;
  const auto a = to_pane(10.0f, 10.0f);
  mouse(ui::Message::press(w, 1, a[0], a[1]));
  mouse(ui::Message::move(w, 2, 2));
  for (int part = 1; part <= 4; ++part) EXPECT_EQ(Status_Part(part), " ");
  mouse(ui::Message::release(w, 1, 2, 2));
  EXPECT_EQ(Drag_State(), 0);
  EXPECT_EQ(Plot().Drawn_Xmax, 32.0f);
}

// The tool bar's commands, each from the state the window has after the
// first read, as the golden transcripts under data/detector/toolbar hold them.
struct Tool_Case {
  std::string name;
  std::vector<int> commands;
  int display = 0, aux = 0, scale = 0, select = 0, frame = 0;
};
void PrintTo(const Tool_Case& c, std::ostream* os) { *os << c.name; }

class DetectorToolbar : public ::testing::TestWithParam<Tool_Case> {};

TEST_P(DetectorToolbar, CommandsSetViewsAndChecks) {
  const Tool_Case& c = GetParam();
  Reset_Detector_Tests();
  ui::MenuResource menu{1, {}};
  for (const Detector_Tool& t : kDetectorTools) menu.items.push_back(ui::MenuItem{t.command, t.tip, "", false, true, {}});
  ui::set_resources({{menu}, Detector_Dialog_Resources()});
  ui::WindowOpen({"Vellumar", 1200, 800, 1, 0});
  open_with_frame();
  headless().clear_transcript();
  for (int command : c.commands) Detector_Toolbar_Command(ui::Message::menu(command));
  const Detector_Window_State& s = Detector_State();
  EXPECT_EQ(s.Display_Kind, c.display);
  EXPECT_EQ(s.Aux_Plot, c.aux);
  EXPECT_EQ(s.Intensity_Scale, c.scale);
  EXPECT_EQ(s.Select_Mode, c.select);
  EXPECT_EQ(s.Current_Frame, c.frame);
  const std::string got = headless().transcript_text();
  const std::string path = data_path("toolbar/" + c.name + ".txt");
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got;
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DetectorToolbar,
    ::testing::ValuesIn(std::vector<Tool_Case>{
        {"contour", {kToolContour}, 0, 0, 0, 0, 3},
        {"omega", {kToolOmega}, 1, 0, 0, 0, 1},
        {"cross_section", {kToolCrossSection}, 0, 1, 0, 1, 2},
        {"cross_section_twice", {kToolCrossSection, kToolCrossSection}, 0, 0, 0, 0, 2},
        {"surface_after_cut", {kToolCrossSection, kToolSurface}, 0, 2, 0, 0, 2},
        {"omega_ignores_aux", {kToolOmega, kToolCrossSection, kToolSurface}, 1, 0, 0, 0, 1},
        {"log", {kToolLog}, 0, 0, 1, 0, 2},
        {"root", {kToolRoot}, 0, 0, 2, 0, 2},
        {"log_then_linear", {kToolLog, kToolLinear}, 0, 0, 0, 0, 2},
        {"select_tools_alone", {kToolLine, kToolRectangle}, 0, 0, 0, 0, 2}}),
    [](const ::testing::TestParamInfo<Tool_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace plot::views::detector::test
