// The dialogs: the dynamic cell by crystal system (cubic a = 4 with the bar
// at +25 gives 5.0, hexagonal forces gamma = 120, a bad symbol is refused,
// angles stay inside (0, 180), a cell that cannot close is refused), the
// cell parameters of each cell kept apart, d_min refused when not positive,
// the resolution circles compacted in grid order, the space group, the XYZ
// limits, and the node neighbourhood (inclusive box, 1000 points at most,
// its contours recorded).
#include <cmath>

#include "test_omnira_support.h"

namespace omnira_test {
namespace {

// Fixture for the dynamic cell: open_crystal writes a small input file, loads it and opens the
// dialog from the 3D view, and bar moves one slider through the message queue. Bars 1057 to 1062
// stand for a, b, c, alpha, beta and gamma.
class Omnira_Dynamic : public Omnira_Test {
 protected:
  void open_crystal(const std::string& cell, const std::string& group) {
    write_text(dir_ / "c.tvl", "Title dyn\nCell " + cell + "\nSpgr " + group + "\nD_MIN 1.0\n");
    start();
    open("c.tvl");
    om::Menu_Command(om::kView3D);
    om::Menu_Command(om::kDynamicCell);
  }
  void bar(int id, int position) {
    h_.push_edit({id, 0, 0, position});
    // Lets the loop take one message, so the cell has already changed when the caller checks it.
    run(1);
  }
  // A reference into the job, so it shows the present values after a bar has moved.
  const tavelox::cell::Cell_Type& cell() const { return vis::Visualiser_Job().Cell[0]; }
  // Goes straight to Dispatch_Message instead of the queue. The test sets the check box itself
  // first, because this message only tells that the field has changed.
  void field_changed(int control) {
    ui::Message m;
    m.type = ui::kMessageFieldChanged;
    m.window = om::kDialogDynamicCell;
    m.previous = m.current = control;
    om::Dispatch_Message(m);
  }
};

TEST_F(Omnira_Dynamic, CubicBarAtPlusTwentyFiveGivesFive) {
  open_crystal("4 4 4 90 90 90", "P m -3 m");
  // 4 plus 25 % is 5. In a cubic cell b and c follow a, and the checks below expect their bars to
  // move along with it.
  bar(1057, 25);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(cell().Cell_Lengths[i], 5.0f);
    EXPECT_FLOAT_EQ(cell().Cell_Angles[i], 90.0f);
  }
  EXPECT_EQ(ui::WGetValue(1058), 25);
  EXPECT_EQ(ui::WGetValue(1059), 25);
  // Second part of the status bar: three lengths in fields of 12 with four decimals, then three
  // angles in fields of 8 with two.
  EXPECT_EQ(om::State().Status_Parts[1], "      5.0000      5.0000      5.0000   90.00   90.00   90.00");
}

TEST_F(Omnira_Dynamic, HexagonalForcesGammaAndIgnoresBBar) {
  open_crystal("3 3 5 90 90 120", "P 63/m m c");
  bar(1058, 40);  // b follows a: its bar acts for no hexagonal cell
  EXPECT_FLOAT_EQ(cell().Cell_Lengths[1], 3.0f);
  // 5 plus 20 % is 6, with a and gamma left as they were.
  bar(1059, 20);
  EXPECT_FLOAT_EQ(cell().Cell_Lengths[2], 6.0f);
  EXPECT_FLOAT_EQ(cell().Cell_Lengths[0], 3.0f);
  EXPECT_FLOAT_EQ(cell().Cell_Angles[2], 120.0f);
}

TEST_F(Omnira_Dynamic, BadSymbolRefusedAndOldGroupKept) {
  open_crystal("3 3 5 90 90 120", "P 63/m m c");
  // Typing the symbol does nothing yet; it is read when a bar moves.
  ui::modeless_dialog(om::kDialogDynamicCell)->put_string(om::detail::kDynGroupField, "Q 9 9 9");
  // Queued before the bar moves, because the error box opens while that move is being handled.
  h_.push_box_answer(1);
  bar(1059, 10);
  EXPECT_EQ(om::detail::trim(vis::Visualiser_Job().SpG.HM_Symbol.view()), "P 63/m m c");
  EXPECT_FALSE(transcript_with("box \"Error Message\"").empty());
  EXPECT_FLOAT_EQ(cell().Cell_Lengths[2], 5.5f);  // the cell is still applied
}

// Checks that the angle is held below 180 without fixing the exact limit, hence the range from 170
// to 180.
TEST_F(Omnira_Dynamic, AnglesStayInsideZeroAndOneEighty) {
  open_crystal("5 6 7 90 150 90", "P 1");
  bar(1061, 50);  // +50 % of 150 would be 225
  EXPECT_LT(cell().Cell_Angles[1], 180.0f);
  EXPECT_GT(cell().Cell_Angles[1], 170.0f);
  bar(1061, -50);
  // Half of the 150 in the file. The bar counts from that reference and not from the limited value
  // the first move left behind.
  EXPECT_FLOAT_EQ(cell().Cell_Angles[1], 75.0f);
}

TEST_F(Omnira_Dynamic, CellThatCannotCloseIsRefused) {
  open_crystal("5 6 7 60 60 100", "P 1");
  h_.push_box_answer(1);
  bar(1062, 50);  // gamma 150 > alpha + beta: no cell
  // Gamma would have been 150 against 60 + 60 = 120, so the cell keeps its 100.
  EXPECT_FLOAT_EQ(cell().Cell_Angles[2], 100.0f);
  EXPECT_FALSE(transcript_with("box \"Error Message\"").empty());
  // The last good values are shown again.
  EXPECT_EQ(om::detail::trim(*ui::modeless_dialog(om::kDialogDynamicCell)->get_string(1056)), "100.000");
}

TEST_F(Omnira_Dynamic, FineBoxTakesMovedValueAsReference) {
  open_crystal("5 6 7 80 85 95", "P 1");
  ui::modeless_dialog(om::kDialogDynamicCell)->put_check_box(1509, true);  // alpha fine
  field_changed(1509);
  // The bar position is divided by this scale: with 200 in place of 100, a position counts half as
  // much.
  EXPECT_FLOAT_EQ(om::State().Dyn_Cell_Scale[3], 200.0f);
  EXPECT_EQ(*ui::modeless_dialog(om::kDialogDynamicCell)->get_string(1521), "+20%");
  bar(1060, -50);
  // -50 / 200 is -25 %, so 80 becomes 60.
  EXPECT_NEAR(cell().Cell_Angles[0], 0.75f * 80.0f, 1e-4);
  bar(1057, 10);  // coarse a: +10 %
  EXPECT_NEAR(cell().Cell_Lengths[0], 5.5f, 1e-5);
  ui::modeless_dialog(om::kDialogDynamicCell)->put_check_box(1507, true);
  field_changed(1507);
  // Ticking the box makes the moved length 5.5 the new reference, so the bar has to return to 0.
  // Otherwise the earlier +10 % would count twice.
  EXPECT_EQ(ui::WGetValue(1057), 0);
  bar(1057, 50);  // fine length: +5 % of the moved value
  EXPECT_NEAR(cell().Cell_Lengths[0], 5.5f * 1.05f, 1e-4);
}

// In a cubic cell b is tied to a, so ticking its box must change neither the scale nor the "+100%"
// label.
TEST_F(Omnira_Dynamic, FineBoxOfAFixedParameterIsNotEditable) {
  open_crystal("4 4 4 90 90 90", "P m -3 m");
  ui::modeless_dialog(om::kDialogDynamicCell)->put_check_box(1508, true);  // b follows a
  field_changed(1508);
  EXPECT_FLOAT_EQ(om::State().Dyn_Cell_Scale[1], 100.0f);
  EXPECT_EQ(*ui::modeless_dialog(om::kDialogDynamicCell)->get_string(1523), "+100%");
}

TEST_F(Omnira_Dynamic, CloseButtonUnloadsTheDialog) {
  open_crystal("4 4 4 90 90 90", "P m -3 m");
  // Number 2 is the Close button of this dialog.
  h_.push_event(ui::Message::push_button(om::kDialogDynamicCell, 2));
  run(1);
  EXPECT_EQ(ui::modeless_dialog(om::kDialogDynamicCell), nullptr);
  // The bars are widgets beside the dialog's own controls, so closing the dialog alone would leave
  // them behind.
  EXPECT_EQ(ui::find_widget(1057), nullptr);
}

// ---------------------------------------------------------------------------

TEST_F(Omnira_Test, EachCellKeepsItsOwnValues) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  // Field 1042 is not given, so the first cell keeps its value. One box answer is queued with each
  // call, ready for an entry that is refused.
  auto answer = [&](std::string second, std::string third, bool multiple = true) {
    h_.push_dialog_answer({om::kDialogCellParameters,
                           {{1044, multiple}, {1043, std::move(second)}, {1045, std::move(third)}},
                           ui::kButtonOk});
    h_.push_box_answer(1);
    om::Menu_Command(om::kCells);
  };
  // A third cell without a second is refused: the count stays.
  answer("", "5 5 5 90 90 90");
  // Only the first cell counts: a third cell cannot be used while the second is missing.
  EXPECT_EQ(job.Num_Cells, 1);
  answer("5 6 7 90 90 90", "");
  ASSERT_EQ(job.Num_Cells, 2);
  EXPECT_FLOAT_EQ(job.Cell[1].Cell_Lengths[2], 7.0f);
  answer("5 6 7 90 90 90", "8 8 9 90 90 120");
  ASSERT_EQ(job.Num_Cells, 3);
  EXPECT_FLOAT_EQ(job.Cell[2].Cell_Angles[2], 120.0f);
  // A second cell that cannot close keeps its own record, not the first's.
  answer("1 1 1 10 10 170", "8 8 9 90 90 120");
  // The refused second cell stays at 5 6 7 from the step before, and the first at 4.
  EXPECT_FLOAT_EQ(job.Cell[1].Cell_Lengths[0], 5.0f);
  EXPECT_FLOAT_EQ(job.Cell[0].Cell_Lengths[0], 4.0f);
  // Fewer than six numbers for the first cell.
  h_.push_dialog_answer({om::kDialogCellParameters, {{1042, std::string("4 4 4")}}, ui::kButtonOk});
  h_.push_box_answer(1);
  om::Menu_Command(om::kCells);
  // The message text is part of the check, as it tells this refusal from the other cell errors.
  EXPECT_FALSE(transcript_with("6 real numbers should be given for the cell parameters").empty());
  EXPECT_FLOAT_EQ(job.Cell[0].Cell_Lengths[0], 4.0f);
}

TEST_F(Omnira_Test, DMinMustBePositiveAndASmallerOneWidensTheLimits) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  // Opens the dialog through the menu with its answer queued beforehand, since the menu command
  // does not return until the dialog has been answered.
  auto answer = [&](const char* d) {
    h_.push_dialog_answer({om::kDialogResolution, {{1040, std::string(d)}}, ui::kButtonOk});
    h_.push_box_answer(1);
    om::Menu_Command(om::kDMin);
  };
  // Zero and negative values must leave d_min at 1.
  answer("0");
  EXPECT_FLOAT_EQ(job.D_Min, 1.0f);
  answer("-2");
  EXPECT_FLOAT_EQ(job.D_Min, 1.0f);
  answer("2.0");
  EXPECT_FLOAT_EQ(job.D_Min, 2.0f);
  EXPECT_FLOAT_EQ(job.Box_Max[0], 1.0f);  // larger: the limits stay
  answer("0.5");
  // The smaller d_min takes the limits from 1 to 2 in size. One low and one high limit on
  // different axes are checked.
  EXPECT_FLOAT_EQ(job.Box_Min[1], -2.0f);
  EXPECT_FLOAT_EQ(job.Box_Max[2], 2.0f);
}

TEST_F(Omnira_Test, CirclesAreCompactedInGridOrder) {
  start();
  open("fcubic.tvl");
  const om::Omnira_State& s = om::State();
  const int grid = om::detail::kCircleGrid;
  // Each row of the grid holds two circles: columns 2 and 3 are the check mark and d-spacing of
  // circles 1 to 5, columns 7 and 8 those of circles 6 to 10. Row 1, column 7 is therefore circle
  // 6.
  h_.push_edit({grid, 2, 2, true});
  h_.push_edit({grid, 2, 3, std::string("2.0")});
  h_.push_edit({grid, 4, 2, true});
  h_.push_edit({grid, 4, 3, std::string("1.5")});
  // Has to be queued before the edit below, which opens the colour choice.
  h_.push_colour_answer(0x00FF00);
  h_.push_edit({grid, 4, 5, true});  // the colour button of circle 4
  h_.push_edit({grid, 1, 7, true});
  h_.push_edit({grid, 1, 8, std::string("1.2")});
  h_.push_edit({grid, 3, 2, true});  // checked, but no d-spacing: left out
  h_.push_event(ui::Message::push_button(om::kDialogCircles, 1));
  // A copy made before the dialog runs, because OK rewrites the colours in their new order.
  const auto colours = s.Circle_Colour;
  om::Menu_Command(om::kCircles);
  // Circles 2, 4 and 6 remain and move up to places 0, 1 and 2. Each takes its colour along:
  // circle 2 had colours[1], circle 4 has the newly chosen green and circle 6 had colours[5].
  ASSERT_EQ(s.Circle_Count, 3);
  EXPECT_FLOAT_EQ(s.Circle_D[0], 2.0f);
  EXPECT_FLOAT_EQ(s.Circle_D[1], 1.5f);
  EXPECT_FLOAT_EQ(s.Circle_D[2], 1.2f);
  EXPECT_EQ(s.Circle_Colour[0], colours[1]);
  EXPECT_EQ(s.Circle_Colour[1], static_cast<int>(gfx::rgb(0, 255, 0)));
  EXPECT_EQ(s.Circle_Colour[2], colours[5]);
  EXPECT_EQ(ui::modeless_dialog(om::kDialogCircles), nullptr);
  // Cancel changes nothing.
  h_.push_edit({grid, 5, 2, true});
  h_.push_edit({grid, 5, 3, std::string("3.0")});
  h_.push_event(ui::Message::push_button(om::kDialogCircles, 2));
  om::Menu_Command(om::kCircles);
  EXPECT_EQ(s.Circle_Count, 3);
}

TEST_F(Omnira_Test, BadSpaceGroupRefusedOldKept) {
  start();
  open("fcubic.tvl");
  // Not a space group, so the symbol and the fourth status part must both stay at the group from
  // the file.
  h_.push_dialog_answer({om::kDialogSpaceGroup, {{1039, std::string("Z 7 7")}}, ui::kButtonOk});
  h_.push_box_answer(1);
  om::Menu_Command(om::kSpaceGroup);
  EXPECT_EQ(om::detail::trim(vis::Visualiser_Job().SpG.HM_Symbol.view()), "F m -3 m");
  EXPECT_EQ(om::State().Status_Parts[3], "F m -3 m");
  // Number 225 of the International Tables is F m -3 m, so a number is accepted in place of a
  // symbol and gives the same group.
  h_.push_dialog_answer({om::kDialogSpaceGroup, {{1039, std::string("225")}}, ui::kButtonOk});
  om::Menu_Command(om::kSpaceGroup);
  EXPECT_EQ(om::detail::trim(vis::Visualiser_Job().SpG.HM_Symbol.view()), "F m -3 m");
  h_.push_dialog_answer({om::kDialogSpaceGroup, {{1039, std::string("P 1")}}, ui::kButtonOk});
  om::Menu_Command(om::kSpaceGroup);
  EXPECT_EQ(om::State().Status_Parts[3], "P 1");
}

TEST_F(Omnira_Test, XyzLimitsFromGridOrDefaults) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  // Rows are the axes, column 1 the low limit and column 2 the high one: row 2, column 1 is
  // Box_Min[1].
  h_.push_edit({om::detail::kXyzGrid, 2, 1, std::string("-0.25")});
  h_.push_edit({om::detail::kXyzGrid, 3, 2, std::string("0.75")});
  h_.push_event(ui::Message::push_button(om::kDialogXyz, 1));
  om::Menu_Command(om::kXyzLimits);
  EXPECT_FLOAT_EQ(job.Box_Min[1], -0.25f);
  EXPECT_FLOAT_EQ(job.Box_Max[2], 0.75f);
  // A limit that was not edited keeps its value.
  EXPECT_FLOAT_EQ(job.Box_Min[0], -1.0f);
  // Ticking the default box brings back -1 and 1, even for the limits changed just before.
  h_.push_edit({1064, 1, 1, true});
  h_.push_event(ui::Message::push_button(om::kDialogXyz, 1));
  om::Menu_Command(om::kXyzLimits);
  EXPECT_FLOAT_EQ(job.Box_Min[1], -1.0f);
  EXPECT_FLOAT_EQ(job.Box_Max[2], 1.0f);
}

// ---------------------------------------------------------------------------

TEST_F(Omnira_Test, NeighbourhoodBoxIsInclusiveAndRecordsContours) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  auto point = [](float h, float k, float l, float i) {
    vis::Obs_Reflection_Type o;
    o.Hkl = {h, k, l};
    o.Intensity = i;
    return o;
  };
  // Seven points around node 1 0 2. Those at h = 1.5 and k = 0.5 or -0.5 lie exactly on the edge
  // and count. The two with intensity 99 fall just outside, one at h = 1.5001 and one at l = 2.06,
  // which leaves five.
  job.Obs_Reflections = {point(1.5f, 0.0f, 2.0f, 10.0f),     point(1.5001f, 0.0f, 2.0f, 99.0f),
                         point(1.0f, 0.0f, 2.06f, 99.0f),    point(0.5f, -0.5f, 2.0f, 20.0f),
                         point(1.0f, 0.5f, 2.0f, 40.0f),     point(1.2f, 0.1f, 2.02f, 30.0f),
                         point(0.8f, -0.3f, 1.98f, 15.0f)};
  job.Num_Observations = static_cast<int>(job.Obs_Reflections.size());
  // The expected ranges hold for this axis: h and k span the box, and l is the thin direction.
  ASSERT_EQ(om::State().View_Axis, 3);
  om::Show_Node_Neighbourhood({1, 0, 2});
  const om::Neighbourhood_Record& r = om::State().Neighbourhood;
  EXPECT_EQ(r.Points, 5);
  EXPECT_EQ(r.Mode, 0);
  EXPECT_DOUBLE_EQ(r.Range[0], 0.5);
  EXPECT_DOUBLE_EQ(r.Range[1], 1.5);
  EXPECT_NEAR(r.Step_X, 1.0 / 20.0, 1e-12);  // twenty cells across the box
  EXPECT_NEAR(r.Step_Y, 1.0 / 20.0, 1e-6);
  ASSERT_EQ(r.Levels.size(), 10u);
  EXPECT_GT(r.Segments, 0);
  ASSERT_EQ(r.Grid.size(), 21u * 21u);
  // The gridding passes through the measured values at their nodes.
  EXPECT_NEAR(r.Grid[0], 20.0, 1e-9);             // (0.5, -0.5)
  // Nodes run along x first, 21 to a row. Row 20 is k = -0.5 + 20 * 0.05 = 0.5 and column 10 is h
  // = 0.5 + 10 * 0.05 = 1.0.
  EXPECT_NEAR(r.Grid[20 * 21 + 10], 40.0, 1e-9);  // (1.0, 0.5)
  EXPECT_GT(om::State().Neighbourhood_Window, 0);
  EXPECT_FALSE(transcript_with("HKL 1  0  2").empty());
  // The surface mode; a zone-axis view collects nothing.
  om::Show_Node_Neighbourhood({1, 0, 2}, 1);
  EXPECT_EQ(om::State().Neighbourhood.Mode, 1);
  om::State().View_Axis = 4;
  om::Show_Node_Neighbourhood({1, 0, 2});
  EXPECT_EQ(om::State().Neighbourhood.Points, 0);
  // Its close box closes only that window.
  h_.push_event(ui::Message::close(om::State().Neighbourhood_Window));
  // True means that the loop would go on: closing this window does not end the program.
  EXPECT_TRUE(run(1));
  EXPECT_EQ(om::State().Neighbourhood_Window, -1);
}

TEST_F(Omnira_Test, NeighbourhoodTakesAtMostAThousandPoints) {
  start();
  open("fcubic.tvl");
  auto& job = vis::Visualiser_Job();
  job.Obs_Reflections.clear();
  for (int i = 0; i < 1500; ++i) {
    vis::Obs_Reflection_Type o;
    // h reaches 39 / 80 and k reaches 37 / 80, both below 0.5, so all 1500 points lie in the box
    // and only the limit of 1000 can cut them.
    o.Hkl = {static_cast<float>(i % 40) / 80.0f, static_cast<float>(i / 40) / 80.0f, 0.0f};
    o.Intensity = static_cast<float>(i);
    job.Obs_Reflections.push_back(o);
  }
  job.Num_Observations = 1500;
  om::Show_Node_Neighbourhood({0, 0, 0});
  EXPECT_EQ(om::State().Neighbourhood.Points, 1000);
  // All on one line: the other direction takes the box's width.
  for (auto& o : job.Obs_Reflections) o.Hkl[1] = 0.25f;
  om::Show_Node_Neighbourhood({0, 0, 0});
  const auto& r = om::State().Neighbourhood;
  // With k the same everywhere the points span no width in that direction, so the range must come
  // from the box: 1.0, and over twenty cells a step of 0.05.
  EXPECT_DOUBLE_EQ(r.Range[3] - r.Range[2], 1.0);
  EXPECT_NEAR(r.Step_Y, 0.05, 1e-12);
}

TEST_F(Omnira_Test, RightClickOpensNeighbourhoodOfPickedNode) {
  start();
  open("fcubic.tvl");
  // Button 1 picks the node, then button 3 at the same place opens the neighbourhood of the node
  // picked.
  h_.push_events({ui::Message::press(om::detail::Draw_Window(), 1, 2, 2),
                  ui::Message::press(om::detail::Draw_Window(), 3, 2, 2)});
  // One pass for each of the two presses.
  run(2);
  EXPECT_EQ(om::State().Picked_Hkl, (tavelox::Vec3<int>{0, 0, 0}));
  EXPECT_FALSE(transcript_with("HKL 0  0  0").empty());
}

}  // namespace
}  // namespace omnira_test
