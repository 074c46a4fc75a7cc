// The 3-D view and the mouse: a left drag turns the points and both frames
// by the library's rotated vectors, Ctrl turns the view frames only, Shift
// the points and the read frames, the right button nothing; ten zoom steps
// scale by 0.9^10; translation works with the points hidden; the range
// 0..1 draws the 12 edges of one cell; the 3-D picture; and picking a node
// of the plane under the pointer.
#include <cmath>

#include "foundations/small_geometry_vectors.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

namespace sg = tavelox::small_geometry;

class Omnira_Space : public Omnira_Test {
 protected:
  void SetUp() override {
    Omnira_Test::SetUp();
    start();
    open("fcubic.tvl");
    om::Menu_Command(om::kView3D);
  }
  ui::Message move(int x, int y, int keys) {
    ui::Message m = ui::Message::move(om::detail::Draw_Window(), x, y);
    m.value = keys;
    return m;
  }
  // A drag from (x0, y0) to (x1, y1) with the keys of the move.
  void drag(int x0, int y0, int x1, int y1, int keys, int button = 1) {
    const int w = om::detail::Draw_Window();
    h_.push_events({ui::Message::press(w, button, x0, y0), move(x1, y1, keys), ui::Message::release(w, button, x1, y1)});
    run(3);
  }
};

using Points = std::vector<std::array<float, 5>>;

void expect_turned(const Points& before, const Points& after, float angle) {
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t j = 0; j < before.size(); ++j) {
    const auto r = sg::Vector_Rotated_Y({before[j][0], before[j][1], before[j][2]}, angle);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(after[j][i], r[i], 1e-6) << j;
  }
}

TEST_F(Omnira_Space, ThreeDViewShowsEveryReflection) {
  const om::Omnira_State& s = om::State();
  EXPECT_TRUE(s.Space_View_On);
  EXPECT_TRUE(s.Rotate_XY_Mode);
  EXPECT_EQ(vis::Spots().Num_Spots, 10);
  EXPECT_GT(s.Plot_Bitmap, 0);
  expect_golden_png("space_fcubic.png");
}

struct Drag_Case {
  const char* name;
  int keys;
  int button;
  bool points, cell_frames, view_frames;
};
std::ostream& operator<<(std::ostream& os, const Drag_Case& c) { return os << c.name; }

class Omnira_Drags : public Omnira_Space, public ::testing::WithParamInterface<Drag_Case> {};

TEST_P(Omnira_Drags, TurnWhatTheKeysSay) {
  const Drag_Case& c = GetParam();
  const Points points = vis::Spots().Spot_Coords;
  const auto cells = vis::View_Data().Cell_Axes[0];
  const auto views = vis::View_Data().Cell_Axes_Work[0];
  const ui::WindowSize w = ui::window_size(om::detail::Draw_Window());
  drag(500, 300, 510, 300, c.keys, c.button);
  const float angle = 180.0f / static_cast<float>(w.width) * 10.0f;
  if (c.points) {
    expect_turned(points, vis::Spots().Spot_Coords, angle);
  } else {
    EXPECT_EQ(vis::Spots().Spot_Coords, points);
  }
  auto check = [&](const std::array<float, 12>& before, const std::array<float, 12>& after, bool turned) {
    for (std::size_t v = 0; v < 4; ++v) {
      const tavelox::Vec3<float> b{before[3 * v], before[3 * v + 1], before[3 * v + 2]};
      const auto r = turned ? sg::Vector_Rotated_Y(b, angle) : b;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(after[3 * v + i], r[i], 1e-6) << v;
    }
  };
  check(cells, vis::View_Data().Cell_Axes[0], c.cell_frames);
  check(views, vis::View_Data().Cell_Axes_Work[0], c.view_frames);
  EXPECT_FALSE(om::State().Dragging);
}

INSTANTIATE_TEST_SUITE_P(Keys, Omnira_Drags,
                         ::testing::Values(Drag_Case{"LeftTurnsPointsAndFrames", 4, 1, true, true, true},
                                           Drag_Case{"CtrlTurnsViewFramesOnly", 5, 1, false, false, true},
                                           Drag_Case{"ShiftTurnsPointsAndReadFrames", 6, 1, true, true, false},
                                           Drag_Case{"CtrlShiftTurnsNothing", 7, 1, false, false, false},
                                           Drag_Case{"RightButtonTurnsNothing", 16, 3, false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Omnira_Space, CellsSwitchedOffInMovementStay) {
  om::State().Move_Cell[0] = false;
  const auto views = vis::View_Data().Cell_Axes_Work[0];
  drag(500, 300, 520, 300, 5);
  EXPECT_EQ(vis::View_Data().Cell_Axes_Work[0], views);
}

TEST_F(Omnira_Space, TenZoomStepsScaleByPointNineToTheTenth) {
  om::Menu_Command(om::kZoom);
  const Points points = vis::Spots().Spot_Coords;
  const auto views = vis::View_Data().Cell_Axes_Work[0];
  const int w = om::detail::Draw_Window();
  h_.push_event(ui::Message::press(w, 1, 500, 300));
  for (int i = 1; i <= 10; ++i) h_.push_event(move(500, 300 + 3 * i, 4));
  h_.push_event(ui::Message::release(w, 1, 500, 330));
  run(12);
  const double f = std::pow(0.9, 10);
  EXPECT_NEAR(om::State().Zoom_Factor, f, 1e-5);
  for (std::size_t j = 0; j < points.size(); ++j)
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(vis::Spots().Spot_Coords[j][i], points[j][i] * f, 1e-5);
  for (std::size_t q = 0; q < 12; ++q) EXPECT_NEAR(vis::View_Data().Cell_Axes_Work[0][q], views[q] * f, 1e-6);
  // "Change d_min" cancelled still restores the unzoomed frames.
  om::Menu_Command(om::kDMin);
  EXPECT_FLOAT_EQ(om::State().Zoom_Factor, 1.0f);
  for (std::size_t q = 0; q < 12; ++q) EXPECT_NEAR(vis::View_Data().Cell_Axes_Work[0][q], views[q], 1e-6);
}

TEST_F(Omnira_Space, HiddenPointsStopTurnAndZoomButNotTranslation) {
  om::Menu_Command(om::kShowIntensities);
  ASSERT_FALSE(om::State().Show_Intensities);
  const Points points = vis::Spots().Spot_Coords;
  drag(500, 300, 540, 320, 4);
  EXPECT_EQ(vis::Spots().Spot_Coords, points);
  om::Menu_Command(om::kTranslate);
  drag(500, 300, 540, 300, 4);
  EXPECT_NEAR(om::State().View_Shift[0], 40.0 / om::State().View_Scale, 1e-4);
  EXPECT_NEAR(om::State().View_Shift[1], 0.0, 1e-6);
  om::Menu_Command(om::kNewCentre);
  EXPECT_EQ(om::State().View_Shift, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_TRUE(om::State().Rotate_XY_Mode);
}

int lines_of(const gfx::VectorPicture& p, int colour) {
  int n = 0;
  for (const auto& f : p.figures())
    if (f.shape == gfx::VectorPicture::Shape::Line && f.colour == static_cast<gfx::Colour>(colour)) ++n;
  return n;
}

TEST_F(Omnira_Space, RangeZeroToOneDrawsTwelveEdges) {
  om::Omnira_State& s = om::State();
  auto count = [&] {
    gfx::VectorPicture picture;
    gfx::canvas().set_vector_sink(&picture);
    om::Draw_Lattice_3D();
    gfx::canvas().set_vector_sink(nullptr);
    int n = 0;
    for (int c : s.Cell_Axis_Colours[0]) n += lines_of(picture, c);
    return n;
  };
  drag(500, 300, 600, 380, 4);  // turned, so that no edge is seen end-on
  EXPECT_EQ(count(), 3);        // the axes of the first cell
  s.Plot_Cell[0] = true;
  s.Cell_Range[0] = {0, 1, 0, 1, 0, 1};
  EXPECT_EQ(count(), 3 + 12);
  s.Cell_Range[0] = {1, 0, 0, 1, 0, 1};  // an empty a* range: only the b* and c* families over it vanish
  EXPECT_EQ(count(), 3 + 4);
}

TEST_F(Omnira_Space, ResizeGivesBitmapOfTheNewSize) {
  h_.push_event(ui::Message::resize(ui::kMainWindow, 800, 600));
  run(1);
  const gfx::Raster* r = gfx::picture_raster(om::State().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  const ui::WindowSize w = ui::window_size(om::detail::Draw_Window());
  EXPECT_EQ(r->width(), w.width);
  EXPECT_EQ(r->height(), w.height);
}

TEST_F(Omnira_Test, PickReturnsTheNodeUnderThePointer) {
  start();
  open("fcubic.tvl");
  const auto& view = vis::View_Data();
  const om::Omnira_State& s = om::State();
  for (int j = 0; j < view.View_Reflections.NRef; ++j) {
    const auto& p = view.View_Cartesian[static_cast<std::size_t>(j)];
    gfx::IGrSelect(gfx::kTargetWindow, om::detail::Draw_Window());
    const auto px = gfx::canvas().to_pixel(p[0] * s.View_Scale, p[1] * s.View_Scale);
    const int x = static_cast<int>(std::lround(px.x)), y = static_cast<int>(std::lround(px.y));
    h_.push_events({ui::Message::press(om::detail::Draw_Window(), 1, x + 4, y - 4)});
    run(1);
    tavelox::Vec3<int> expected = view.View_Reflections.Ref[static_cast<std::size_t>(j)].H;
    expected[2] = 0;
    EXPECT_EQ(s.Picked_Hkl, expected) << j;
    // Hovering (with the button held) names the node in the status bar.
    h_.push_events({ui::Message::move(om::detail::Draw_Window(), x, y),
                    ui::Message::release(om::detail::Draw_Window(), 1, x, y)});
    run(2);
    EXPECT_EQ(s.Status_Parts[5], om::Hkl_Text(expected));
  }
  // Away from every node: 0 0 0, and the node test's bound is inclusive.
  h_.push_event(ui::Message::press(om::detail::Draw_Window(), 1, 3, 3));
  run(1);
  EXPECT_EQ(s.Picked_Hkl, (tavelox::Vec3<int>{0, 0, 0}));
  const auto& p = view.View_Cartesian[0];
  EXPECT_TRUE(om::Node_Under(p[0] * s.View_Scale + 5.0, p[1] * s.View_Scale - 5.0).has_value());
  EXPECT_FALSE(om::Node_Under(p[0] * s.View_Scale + 5.01, p[1] * s.View_Scale).has_value());
}

// The read-out follows the pointer with no button held: a move over the
// node -4 0 0 of the fcubic plane names it, before any press and again
// after a press and release elsewhere.
TEST_F(Omnira_Test, HoverWithoutPressNamesTheNode) {
  start();
  open("fcubic.tvl");
  const auto& view = vis::View_Data();
  const om::Omnira_State& s = om::State();
  int node = -1;
  for (int j = 0; j < view.View_Reflections.NRef; ++j)
    if (view.View_Reflections.Ref[static_cast<std::size_t>(j)].H == tavelox::Vec3<int>{-4, 0, 0}) node = j;
  ASSERT_GE(node, 0);
  const auto& p = view.View_Cartesian[static_cast<std::size_t>(node)];
  gfx::IGrSelect(gfx::kTargetWindow, om::detail::Draw_Window());
  const auto px = gfx::canvas().to_pixel(p[0] * s.View_Scale, p[1] * s.View_Scale);
  const int x = static_cast<int>(std::lround(px.x)), y = static_cast<int>(std::lround(px.y));
  const int w = om::detail::Draw_Window();
  h_.push_event(ui::Message::move(w, x, y));
  ASSERT_TRUE(run(1));
  EXPECT_EQ(s.Status_Parts[5], "-4  0  0");
  // After a drag ends the moves still come.
  om::State().Status_Parts[5].clear();
  h_.push_events({ui::Message::press(w, 1, 3, 3), ui::Message::release(w, 1, 3, 3), ui::Message::move(w, x, y)});
  ASSERT_TRUE(run(3));
  EXPECT_EQ(s.Status_Parts[5], "-4  0  0");
}

}  // namespace
}  // namespace omnira_test
