// The plane view: the absence rings of F, I, P21/c and P63/mmc planes on the
// nodes cctbx's is_sys_absent marks (scripts/visualiser/make_omnira_absences.py),
// the intensity classes (one class for equal intensities), the difference
// mode, the reciprocal-cell grid, and the fitting of the view.
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "platform/gfx/gfx_hardcopy.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

using Hkl = std::array<int, 3>;

// Each node read goes into nodes, and into absent as well when its flag is 1, so absent is a
// subset of nodes.
struct Reference_Plane {
  std::set<Hkl> nodes;
  std::set<Hkl> absent;
};
// The cell stays as text because it is pasted unchanged into the Cell line of the generated input
// file.
struct Reference_Crystal {
  std::string cell, symbol;
  double d_min = 1.0;
  // The axis runs from 1 to 3, since the test subtracts 1 from it to index the view commands and
  // the layers.
  std::map<std::pair<int, int>, Reference_Plane> planes;  // (axis, layer)
};

// A "crystal" line must come before the rows that name that crystal, because it replaces the whole
// map entry and would drop planes already read. If the file cannot be opened, the map comes back
// empty and the caller's count check fails.
std::map<std::string, Reference_Crystal> absences_reference() {
  std::map<std::string, Reference_Crystal> out;
  std::ifstream in(data_dir() / "absences_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string first;
    s >> first;
    if (first == "crystal") {
      std::string name;
      double a, b, c, al, be, ga;
      Reference_Crystal r;
      s >> name >> a >> b >> c >> al >> be >> ga >> r.symbol >> r.d_min;
      std::ostringstream cell;
      cell << a << " " << b << " " << c << " " << al << " " << be << " " << ga;
      r.cell = cell.str();
      // The symbol is read as one blank-delimited word, so the file writes its blanks as
      // underscores: "F_m_-3_m" becomes "F m -3 m".
      for (char& ch : r.symbol)
        if (ch == '_') ch = ' ';
      out[name] = r;
      continue;
    }
    int axis, layer, absent;
    Hkl h;
    s >> axis >> layer >> h[0] >> h[1] >> h[2] >> absent;
    // Both lookups create what they do not find, so the first row of a plane also makes the plane.
    Reference_Plane& p = out[first].planes[{axis, layer}];
    p.nodes.insert(h);
    if (absent == 1) p.absent.insert(h);
  }
  return out;
}

class Omnira_Absences : public Omnira_Test, public ::testing::WithParamInterface<std::string> {};

TEST_P(Omnira_Absences, RingsFallOnTheNodesCctbxMarks) {
  const auto all = absences_reference();
  // This stops the test with a plain failure; at() on the next line would throw for a missing
  // name.
  ASSERT_EQ(all.count(GetParam()), 1u);
  const Reference_Crystal& r = all.at(GetParam());
  write_text(dir_ / "x.tvl", "Title absences\nCell " + r.cell + "\nSpgr " + r.symbol + "\nD_MIN " +
                                 std::to_string(r.d_min) + "\n");
  start();
  open("x.tvl");
  ASSERT_TRUE(om::State().Plane_View_On);
  om::Menu_Command(om::kShowAbsences);
  static constexpr int kCommand[3] = {om::kViewA, om::kViewB, om::kViewC};
  std::size_t marked = 0;
  for (const auto& [key, plane] : r.planes) {
    const int axis = key.first, layer = key.second;
    SCOPED_TRACE("axis " + std::to_string(axis) + " layer " + std::to_string(layer));
    om::Menu_Command(kCommand[axis - 1]);
    // The layer is written straight into the state, not through a menu command, so the plane has
    // to be drawn explicitly before the view data are read.
    om::State().Layer_Index[static_cast<std::size_t>(axis - 1)] = layer;
    om::Draw_Reciprocal_Plane();
    const auto& view = vis::View_Data();
    std::set<Hkl> nodes, absent;
    // The reference rows hold full triples, so the index along the view axis is set to the layer
    // before comparing. With axis 3 and layer 1, (1, 1, 0) becomes (1, 1, 1).
    auto with_layer = [&](tavelox::Vec3<int> h) {
      h[static_cast<std::size_t>(axis - 1)] = layer;
      return Hkl{h[0], h[1], h[2]};
    };
    // NRef is the count to trust, as Ref may be longer than the nodes in use.
    for (int j = 0; j < view.View_Reflections.NRef; ++j)
      nodes.insert(with_layer(view.View_Reflections.Ref[static_cast<std::size_t>(j)].H));
    // Absent_Plane_Nodes gives positions in the view's reflection list, not Miller indices, so
    // each one is looked up there.
    for (int j : om::Absent_Plane_Nodes()) absent.insert(with_layer(view.View_Reflections.Ref[static_cast<std::size_t>(j)].H));
    EXPECT_EQ(nodes, plane.nodes);
    EXPECT_EQ(absent, plane.absent);
    marked += absent.size();
  }
  // Two empty sets also compare equal, so the total over all the planes shows that some absences
  // really were marked.
  EXPECT_GT(marked, 0u);
}

// These strings are both the crystal names looked up in the reference file and the test name
// suffixes, for which GoogleTest takes no slash: hence "P21c".
INSTANTIATE_TEST_SUITE_P(Groups, Omnira_Absences, ::testing::Values("Fcubic", "Icubic", "P21c", "P63mmc"),
                         [](const auto& p) { return p.param; });

struct Class_Case {
  const char* name;
  float value, vmin, step;
  int classes, expected;
};

TEST(Omnira_Classes, ValuesFallIntoTheirClasses) {
  // Classes count from 1. For 12.5 the offset is (12.5 - 10) / 1 = 2.5, which rounds to 3; 99
  // gives 89 and is cut to 20; 10 gives 0 and is raised to 1. A zero step would make the quotient
  // 0/0, so that case expects class 1.
  const std::vector<Class_Case> cases{
      {"AtMinimumRaisedToOne", 10.0f, 10.0f, 1.0f, 18, 1},
      {"AtMaximumIsTop", 28.0f, 10.0f, 1.0f, 18, 18},
      {"HalfRoundsAwayFromZero", 12.5f, 10.0f, 1.0f, 18, 3},
      {"BeyondTopLowered", 99.0f, 10.0f, 1.0f, 20, 20},
      {"EqualIntensitiesOneClass", 5.0f, 5.0f, 0.0f, 18, 1},
      {"NotFiniteStepOneClass", 5.0f, 1.0f, std::numeric_limits<float>::infinity(), 20, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(om::Intensity_Class(c.value, c.vmin, c.step, c.classes), c.expected);
  }
}

TEST_F(Omnira_Test, DifferenceModeStoresFoMinusFcInEveryReflection) {
  start();
  open("fcubic.tvl");
  om::Menu_Command(om::kIDiff);
  const auto& list = vis::Visualiser_Job().Reflections;
  ASSERT_EQ(list.NRef, 10);
  for (const auto& r : list.Ref) EXPECT_FLOAT_EQ(r.Coef_Re, r.Fo - r.Fc);  // also off the plane
}

TEST_F(Omnira_Test, EqualIntensitiesDrawOneClass) {
  // All three intensities are the same, so the range between minimum and maximum has no width.
  write_text(dir_ / "flat.hkl", "2 0 0 5 5 1\n0 2 0 5 5 1\n-2 0 0 5 5 1\n");
  write_text(dir_ / "flat.tvl", "Title flat\nCell 4 4 4 90 90 90\nSpgr F m -3 m\nHKLFIL flat.hkl\n");
  start();
  open("flat.tvl");
  ASSERT_TRUE(om::State().Plane_View_On);
  // Class 1 (green) at the node (2, 0, 0), no NaN class anywhere.
  const auto& view = vis::View_Data();
  const om::Omnira_State& s = om::State();
  for (int j = 0; j < view.View_Reflections.NRef; ++j) {
    const auto& h = view.View_Reflections.Ref[static_cast<std::size_t>(j)].H;
    if (h != tavelox::Vec3<int>{2, 0, 0}) continue;
    gfx::IGrSelect(gfx::kTargetWindow, om::detail::Draw_Window());
    const auto p = gfx::canvas().to_pixel(view.View_Cartesian[static_cast<std::size_t>(j)][0] * s.View_Scale,
                                          view.View_Cartesian[static_cast<std::size_t>(j)][1] * s.View_Scale);
    // Classes count from 1 but the palette from 0, so entry 0 is the colour of class 1.
    EXPECT_EQ(pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))),
              static_cast<gfx::Colour>(s.Intensity_Palette[0]));
  }
}

// Counts the recorded lines of one colour.
int lines_of(const gfx::VectorPicture& p, gfx::Colour c) {
  int n = 0;
  for (const auto& f : p.figures())
    if (f.shape == gfx::VectorPicture::Shape::Line && f.colour == c) ++n;
  return n;
}

TEST_F(Omnira_Test, CellGridCoversFiveCellsEachSide) {
  write_text(dir_ / "p.tvl", "Title P cubic\nCell 4 4 4 90 90 90\nSpgr P m -3 m\nD_MIN 1.0\n");
  start();
  open("p.tvl");
  om::State().Show_Cells = true;
  // A small scale keeps the whole grid inside the window (nothing clipped).
  om::State().View_Scale = 100.0f;
  // With a* = 1/4 and a scale of 100, a cell is 25 units wide, so five cells reach 125 units from
  // the origin, well inside these limits.
  om::State().Plot_Units = {-500.0, -361.0, 499.0, 360.0};
  gfx::VectorPicture picture;
  gfx::canvas().set_vector_sink(&picture);
  om::Draw_Reciprocal_Plane();
  // The canvas holds a pointer to a local picture, so it must be detached before the picture goes
  // out of scope.
  gfx::canvas().set_vector_sink(nullptr);
  // m1 = m2 = 5: 2 x 10 x 11 edges, two of them (leaving the origin) blue.
  EXPECT_EQ(lines_of(picture, gfx::kRed), 2 * 10 * 11 - 2);
}

TEST_F(Omnira_Test, CircleRunsThroughTheNodeNearestItsSpacing) {
  write_text(dir_ / "p.tvl", "Title P cubic\nCell 4 4 4 90 90 90\nSpgr P m -3 m\nD_MIN 1.0\n");
  start();
  open("p.tvl");
  om::Omnira_State& s = om::State();
  s.Show_Circles = true;
  s.Circle_Count = 3;
  // Beyond every node, below d_min, and near d(220) = 1.4142 (the nearest node).
  s.Circle_D = {100.0f, 0.5f, 1.41f, -1, -1, -1, -1, -1, -1, -1};
  // Each circle gets its own colour because colour is what tells their recorded lines apart below.
  s.Circle_Colour = {static_cast<int>(gfx::rgb(0, 0, 255)), static_cast<int>(gfx::rgb(0, 128, 255)),
                     static_cast<int>(gfx::rgb(255, 128, 0)), 0, 0, 0, 0, 0, 0, 0};
  gfx::VectorPicture picture;
  gfx::canvas().set_vector_sink(&picture);
  om::Draw_Reciprocal_Plane();
  gfx::canvas().set_vector_sink(nullptr);
  const gfx::PixelPoint o = gfx::canvas().to_pixel(0.0, 0.0);
  // Returns the number of line pieces in one colour and the largest distance of their start points
  // from the origin; a circle that was not drawn gives 0 and 0.
  auto radius_of = [&](gfx::Colour c) {
    double r = 0.0;
    int n = 0;
    for (const auto& f : picture.figures()) {
      if (f.shape != gfx::VectorPicture::Shape::Line || f.colour != c) continue;
      const auto& p = picture.points()[f.first];
      r = std::max(r, std::hypot(p.x - o.x, p.y - o.y));
      ++n;
    }
    return std::make_pair(n, r);
  };
  // 100 A: through the node of the largest d, (100) at a* = 0.25.
  const auto [n1, r1] = radius_of(static_cast<gfx::Colour>(s.Circle_Colour[0]));
  EXPECT_GT(n1, 20);
  EXPECT_NEAR(r1, 0.25 * s.View_Scale, 1.5);
  EXPECT_EQ(radius_of(static_cast<gfx::Colour>(s.Circle_Colour[1])).first, 0);  // below d_min
  const auto [n3, r3] = radius_of(static_cast<gfx::Colour>(s.Circle_Colour[2]));
  EXPECT_GT(n3, 20);
  // The node (2, 2, 0) lies at 0.25 x sqrt(8) = 0.7071 from the origin, which is 1 / 1.4142.
  EXPECT_NEAR(r3, 0.25 * std::sqrt(8.0) * s.View_Scale, 1.5);
}

TEST_F(Omnira_Test, CirclesDialogRebuildsOnlyForAChangeAboveOneHundredth) {
  start();
  open("fcubic.tvl");
  const int nodes = vis::View_Data().View_Reflections.NRef;
  // The edit and the button press are queued first because the command runs the dialog, which
  // takes its answers from the queue.
  h_.push_edit({1005, 1, 1, std::string("0.995")});
  h_.push_event(ui::Message::push_button(om::kDialogCircles, 1));
  om::Menu_Command(om::kCircles);
  EXPECT_FLOAT_EQ(vis::Visualiser_Job().D_Min, 0.995f);
  EXPECT_EQ(vis::View_Data().View_Reflections.NRef, nodes);
  // The change is now measured from the stored 0.995, so it is 0.295, and the smaller d_min lets
  // in more nodes.
  h_.push_edit({1005, 1, 1, std::string("0.7")});
  h_.push_event(ui::Message::push_button(om::kDialogCircles, 1));
  om::Menu_Command(om::kCircles);
  EXPECT_GT(vis::View_Data().View_Reflections.NRef, nodes);
}

TEST_F(Omnira_Test, FitFillsNinetyPercentOfTheTighterDirection) {
  start();
  om::Omnira_State& s = om::State();
  s.Plane_View_On = true;
  auto& view = vis::View_Data();
  tavelox::reflections::Reset_Reflection_List(view.View_Reflections, 2);
  view.View_Reflections.NRef = 2;
  view.View_Cartesian = {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
  om::Fit_View_To_Window();
  const ui::WindowSize w = ui::window_size(om::detail::Draw_Window());
  // Both ranges are 2 wide. In a window of 1000 by 722, say, the scale is min(450, 324.9) = 324.9
  // and the side margin 175.1, so the units start at -500 and span exactly the window's width.
  const double sc = std::min(0.9 * w.width / 2.0, 0.9 * w.height / 2.0);
  EXPECT_NEAR(s.View_Scale, sc, 1e-3);
  const double mx = (w.width - 2.0 * sc) / 2.0, my = (w.height - 2.0 * sc) / 2.0;
  EXPECT_NEAR(s.Plot_Units[0], -sc - mx, 1e-3);
  EXPECT_NEAR(s.Plot_Units[2], sc + mx, 1e-3);
  EXPECT_NEAR(s.Plot_Units[1], -sc - my, 1e-3);
  // One node: a range of no width widens to a unit range; the scale stays finite.
  view.View_Reflections.NRef = 1;
  // The coordinates are shortened together with NRef so that the two stay in step.
  view.View_Cartesian.resize(1);
  om::Fit_View_To_Window();
  EXPECT_TRUE(std::isfinite(s.View_Scale));
  EXPECT_NEAR(s.Plot_Range[1] - s.Plot_Range[0], 1.0f, 1e-6);
  // The 3-D range is made symmetric: x from -1 to 3 gives -3 .. 3.
  s.Plane_View_On = false;
  // The view flags choose what is fitted: the plane's nodes before, the spots' coordinates from
  // here on.
  s.Space_View_On = true;
  auto& spots = vis::Spots();
  spots.Spot_Coords = {{-1, 0, 0, 1, 1}, {3, 2, 0, 1, 1}};
  spots.Spot_Active = {true, true};
  spots.Num_Spots = 2;
  om::Fit_View_To_Window();
  EXPECT_FLOAT_EQ(s.Plot_Range[0], -3.0f);
  EXPECT_FLOAT_EQ(s.Plot_Range[1], 3.0f);
  // The y values run from 0 to 2, so the larger magnitude, 2, sets both ends.
  EXPECT_FLOAT_EQ(s.Plot_Range[2], -2.0f);
}

}  // namespace
}  // namespace omnira_test
