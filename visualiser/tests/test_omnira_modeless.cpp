// The 3-D branch of Open (electron-diffraction planes, measured angles, and
// a geometry with reflections only), the modeless cell-grid and ED-plane
// dialogs, the drag in the neighbourhood window, and the reset.
#include <cmath>
#include <set>

#include "platform/gfx/gfx_hardcopy.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

// Shared head of the crystal files written below: three unequal cell edges, right angles and space
// group P 1. It ends with a newline because each test appends its own keyword lines directly to
// it.
const std::string kHead = "Title modeless\nCell 10.0 11.0 12.0 90 90 90\nSpgr P 1\n";

// Queues an edit of one grid cell, row before column. Nothing changes until run() handles the
// queue, so the count given to run() has to match the number of events queued before it.
void field_edit(ui::HeadlessBackend& h, int grid, int row, int column, ui::FieldValue v) {
  h.push_edit({grid, row, column, std::move(v)});
}

class Omnira_Planes : public Omnira_Test {
 protected:
  // Both files are written before open(), since ed.tvl names p.eld and is read at that point. The
  // two rows of p.eld between the bases keywords give the two planes that the tests switch on and
  // off.
  void SetUp() override {
    Omnira_Test::SetUp();
    write_text(dir_ / "p.eld", "reciprocal_bases\n0.3 0.2 80 0\n0.1 0.25 70 20\nend_reciprocal_bases\n");
    write_text(dir_ / "ed.tvl", kHead + "D_MIN 2.0\nDIFGEOM 2\nELDFIL p.eld\n");
    start();
    open("ed.tvl");
  }
  // Collects the fourth coordinate of each spot in use, cut to int. Because it is a set, it tells
  // which planes contributed points, not how many points each gave; with no spots it is empty.
  std::set<int> tags() const {
    std::set<int> out;
    const auto& spots = vis::Spots();
    for (int j = 0; j < spots.Num_Spots; ++j) out.insert(static_cast<int>(spots.Spot_Coords[static_cast<std::size_t>(j)][3]));
    return out;
  }
};

TEST_F(Omnira_Planes, OpenShowsThePlanesInThreeDimensions) {
  const om::Omnira_State& s = om::State();
  EXPECT_TRUE(s.Space_View_On);
  EXPECT_TRUE(s.Menu_Enabled.at(om::kEdAngles));
  EXPECT_FALSE(s.Menu_Enabled.at(om::kView2D));
  EXPECT_TRUE(s.Show_Intensities);
  EXPECT_EQ(tags(), (std::set<int>{10, 20}));
  // The range of the electron-diffraction view is +-1/d_min whatever the points.
  EXPECT_FLOAT_EQ(s.Plot_Range[0], -0.5f);
  // The input sets D_MIN 2.0, so the limit is 1/2.0 = 0.5.
  EXPECT_FLOAT_EQ(s.Plot_Range[3], 0.5f);
}

TEST_F(Omnira_Planes, GridChoosesPlanesAndKeepsUnreadableAngles) {
  om::Menu_Command(om::kEdAngles);
  ASSERT_NE(ui::modeless_dialog(om::kDialogEdPlanes), nullptr);
  const int grid = om::detail::kEdGrid;
  // The getter takes column before row, the reverse of field_edit: this reads column 3 of row 1,
  // the same box that the next edit clears.
  EXPECT_EQ(ui::WGridGetCellCheckBox(grid, 3, 1), std::optional<bool>(true));
  field_edit(h_, grid, 1, 3, false);
  run(1);
  EXPECT_EQ(tags(), (std::set<int>{20}));
  // Rows count from 1 and Plane from 0, so row 2 is Plane[1]. The angle is remembered first so
  // that the check after the unreadable text does not depend on its starting value.
  const float angle = vis::ED_Planes().Plane[1].Ref_Angle;
  field_edit(h_, grid, 2, 4, std::string("not a number"));
  run(1);
  EXPECT_FLOAT_EQ(vis::ED_Planes().Plane[1].Ref_Angle, angle);
  EXPECT_TRUE(vis::ED_Planes().Plane[1].Active);
  field_edit(h_, grid, 2, 4, std::string("35.5"));
  run(1);
  EXPECT_FLOAT_EQ(vis::ED_Planes().Plane[1].Ref_Angle, 35.5f);
  // Every plane off: no points, but the axes are still drawn.
  field_edit(h_, grid, 2, 3, false);
  run(1);
  EXPECT_TRUE(tags().empty());
  gfx::VectorPicture picture;
  gfx::canvas().set_vector_sink(&picture);
  om::Draw_Lattice_3D();
  // The sink points to a local object, so it is detached before picture goes out of scope.
  gfx::canvas().set_vector_sink(nullptr);
  int lines = 0;
  for (const auto& f : picture.figures())
    for (int c : om::State().Cell_Axis_Colours[0])
      if (f.shape == gfx::VectorPicture::Shape::Line && f.colour == static_cast<gfx::Colour>(c)) ++lines;
  EXPECT_GE(lines, 2);
}

TEST_F(Omnira_Planes, FailedCellDeterminationShowsItsMessage) {
  om::Menu_Command(om::kEdAngles);
  // The answer is queued before the button press so that a message box, if one comes, finds it
  // waiting. When the cell is found the answer stays unused.
  h_.push_box_answer(1);
  h_.push_event(ui::Message::push_button(om::kDialogEdPlanes, 1066));
  run(1);
  const bool failed = !transcript_with("Problem! The unit cell has not been determined!").empty();
  const std::string zone = ui::WGridGetCellString(om::detail::kEdGrid, 6, 1).value_or("");
  // Either the cell was found and the zone axes written, or the message came.
  EXPECT_TRUE(failed || zone.rfind("[", 0) == 0) << zone;
  EXPECT_NE(ui::modeless_dialog(om::kDialogEdPlanes), nullptr);  // the dialog stays open
}

TEST_F(Omnira_Test, OpenWithAGeometryBuildsFromTheReflectionsUnlessAngles) {
  write_text(dir_ / "geo.tvl", "Title geo\nCell 4 4 4 90 90 90\nSpgr F m -3 m\nDIFGEOM 1\nHKLFIL fcubic.hkl\n");
  start();
  open("geo.tvl");
  EXPECT_TRUE(om::State().Space_View_On);
  EXPECT_EQ(vis::Spots().Num_Spots, 10);
  om::Menu_Command(om::kClose);
  // Seven rows of angles, hence the seven spots expected below instead of the ten built from the
  // reflections of the first file.
  write_text(dir_ / "a.ang", "20 10 0 0\n30 15 10 5\n40 20 20 10\n50 25 30 15\n60 30 40 20\n70 35 50 25\n80 40 60 30\n");
  write_text(dir_ / "ang.tvl", kHead + "DIFGEOM 1\nWAVE 1.0\nANGFIL a.ang\n");
  open("ang.tvl");
  EXPECT_TRUE(om::State().Space_View_On);
  EXPECT_EQ(vis::Spots().Num_Spots, 7);
}

TEST_F(Omnira_Test, CellGridDialogSetsRangesOfCellsInUseOnly) {
  start();
  open("fcubic.tvl");
  om::Menu_Command(om::kView3D);
  om::Menu_Command(om::kPlotCell);
  om::Omnira_State& s = om::State();
  ASSERT_NE(ui::modeless_dialog(om::kDialogCellGrid), nullptr);
  EXPECT_TRUE(s.Plot_Cell[0]);
  // Each cell takes two grid rows, lower limits then upper, with one column per axis. Row 2,
  // column 3 therefore lands in Cell_Range[0][5], and row 3, column 1 aims at Cell_Range[1][0],
  // which has to keep its -3.
  field_edit(h_, om::detail::kRangeGrid, 3, 1, std::string("5"));  // cell 2 is not in use
  field_edit(h_, om::detail::kRangeGrid, 1, 1, std::string("0"));
  field_edit(h_, om::detail::kRangeGrid, 2, 3, std::string("2"));
  field_edit(h_, om::detail::kMoveCellGrid, 1, 1, false);
  run(4);
  EXPECT_EQ(s.Cell_Range[1][0], -3);
  EXPECT_EQ(s.Cell_Range[0][0], 0);
  EXPECT_EQ(s.Cell_Range[0][5], 2);
  EXPECT_FALSE(s.Move_Cell[0]);
  // This button closes the dialog, hides the cells, clears the menu tick and sets Move_Cell[0]
  // back to true, undoing the edit made above.
  h_.push_event(ui::Message::push_button(om::kDialogCellGrid, 1037));
  run(1);
  EXPECT_EQ(ui::modeless_dialog(om::kDialogCellGrid), nullptr);
  EXPECT_FALSE(s.Show_Cells);
  EXPECT_FALSE(s.Menu_Checked.at(om::kPlotCell));
  EXPECT_TRUE(s.Move_Cell[0]);
}

TEST_F(Omnira_Test, DragInNeighbourhoodTurnsTheSurface) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  for (int i = 0; i < 25; ++i) {
    vis::Obs_Reflection_Type o;
    // A 5 by 5 net in steps of 0.2 from -0.4 to 0.4 in h and k, centred on the node 0 0 0 shown
    // below: i = 12 gives 0, 0.
    o.Hkl = {static_cast<float>(i % 5) * 0.2f - 0.4f, static_cast<float>(i / 5) * 0.2f - 0.4f, 0.0f};
    o.Intensity = static_cast<float>(i * i);
    job.Obs_Reflections.push_back(o);
  }
  // The count is held apart from the vector and has to be set along with it.
  job.Num_Observations = 25;
  om::Show_Node_Neighbourhood({0, 0, 0});
  const int w = om::State().Neighbourhood_Window;
  ASSERT_GT(w, 0);
  h_.push_event(ui::Message::press(w, 1, 200, 200));
  h_.push_event(ui::Message::move(w, 201, 200));  // right: azimuth + 2
  for (int i = 1; i <= 30; ++i) h_.push_event(ui::Message::move(w, 201, 200 - i));  // up: elevation + 2 each
  // One press, one move to the right and thirty moves up make 32 messages. The release is held
  // back so that the angles are checked while the drag is still on.
  run(32);
  // The first move adds 2; the thirty that follow keep x at 201 and take off 2 each, which gives 2
  // - 60 = -58.
  EXPECT_FLOAT_EQ(om::State().Surface_View_Angles[1], 2.0f - 2.0f * 30);  // no x change counts as left
  EXPECT_FLOAT_EQ(om::State().Surface_View_Angles[0], 45.0f);
  EXPECT_EQ(om::State().Neighbourhood.Mode, 1);
  h_.push_event(ui::Message::release(w, 1, 201, 170));
  run(1);
  EXPECT_FALSE(om::State().Dragging);
}

TEST_F(Omnira_Test, ResetGivesTheStartValues) {
  start();
  open("fcubic.tvl");
  // The reference is taken before the reset and read after it, so the reset has to refill the same
  // state object. The fields set next get values other than the expected start values, otherwise
  // the checks would pass without a reset.
  om::Omnira_State& s = om::State();
  s.Zoom_Factor = 0.5f;
  s.Circle_Count = 4;
  s.Move_Cell = {false, false, false};
  s.Zone_Axis = {1, 2, 3};
  om::Reset_Visualiser_State();
  EXPECT_FALSE(s.Plane_View_On);
  EXPECT_EQ(s.Circle_Count, 0);
  EXPECT_FLOAT_EQ(s.Circle_D[9], -1.0f);
  EXPECT_FLOAT_EQ(s.Zoom_Factor, 1.0f);
  EXPECT_EQ(s.Move_Cell, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(s.Zone_Axis, (tavelox::Vec3<int>{1, 2, 3}));  // kept
  EXPECT_EQ(s.Intensity_Palette[0], static_cast<int>(gfx::rgb(0, 255, 0)));
  EXPECT_EQ(s.Intensity_Palette[19], static_cast<int>(gfx::rgb(223, 0, 0)));
  EXPECT_EQ(s.Cell_Axis_Colours[1][2], static_cast<int>(gfx::rgb(255, 0, 255)));
  EXPECT_EQ(s.Circle_Colour[1], static_cast<int>(gfx::rgb(0, 128, 255)));
  EXPECT_EQ(s.Cell_Range[2], (std::array<int, 6>{-3, 3, -3, 3, -3, 3}));
  // The reset reaches past the window state: the job's resolution limit and reflection count
  // return to their start values too.
  EXPECT_FLOAT_EQ(vis::Visualiser_Job().D_Min, 1.0f);
  EXPECT_EQ(vis::Visualiser_Job().Reflections.NRef, 0);
}

TEST_F(Omnira_Test, AboutShowsProgramAndSuiteVersion) {
  start();
  // The dialog runs inside Menu_Command, so its answer has to be queued beforehand.
  h_.push_dialog_answer({om::kDialogAbout, {}, ui::kButtonOk});
  om::Menu_Command(om::kAbout);
  EXPECT_FALSE(transcript_with("Omnira (Zenthrop 1.0)").empty());
}

}  // namespace
}  // namespace omnira_test
