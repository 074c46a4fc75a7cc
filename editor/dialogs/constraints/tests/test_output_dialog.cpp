// The output dialog 326's general and pattern pages headless: storing what
// the fill showed gives the job back (but the two values the grids show on
// another row), the RPA and CIF boxes, and the simulation file switched off.
#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/constraints/output_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// All members are plain ints and both items_of and the test tables fill them by position, so
// inserting or moving one shifts values without a compile error. The defaulted equality lets one
// EXPECT_EQ compare the whole row.
struct Pattern_Items {
  int Job, Ipr, Ppl, Ioc, Ls1, Ls2, Ls3, Hkl, Fou, Prf, Ana;
  bool operator==(const Pattern_Items&) const = default;
};
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Pattern_Items. The three Ls digits are run together: Ls1 0, Ls2 4, Ls3 0 prints as "Ls 040".
void PrintTo(const Pattern_Items& p, std::ostream* os) {
  *os << "Job " << p.Job << " Ipr " << p.Ipr << " Ppl " << p.Ppl << " Ioc " << p.Ioc << " Ls " << p.Ls1 << p.Ls2
      << p.Ls3 << " Hkl " << p.Hkl << " Fou " << p.Fou << " Prf " << p.Prf << " Ana " << p.Ana;
}
Pattern_Items items_of(int p) {
  const job::Pattern_Control& c = job::Pattern(p);
  return {c.Job, c.Ipr, c.Ppl, c.Ioc, c.Ls1, c.Ls2, c.Ls3, c.Hkl, c.Fou, c.Prf, c.Ana};
}
// Writes through the reference into the job and leaves the pattern's other fields, such as the
// plot limits, as they were.
void set_items(int p, const Pattern_Items& i) {
  job::Pattern_Control& c = job::Pattern(p);
  c.Job = i.Job, c.Ipr = i.Ipr, c.Ppl = i.Ppl, c.Ioc = i.Ioc, c.Ls1 = i.Ls1, c.Ls2 = i.Ls2, c.Ls3 = i.Ls3;
  c.Hkl = i.Hkl, c.Fou = i.Fou, c.Prf = i.Prf, c.Ana = i.Ana;
}

class Output_Test : public Dialog_Test {
 protected:
  // The pages close before the base class takes down its own state, also when a test stopped early
  // at a failed ASSERT. A test may already have closed them itself, so Close_Output_Pages has to
  // bear a second call.
  void TearDown() override {
    Close_Output_Pages();
    Dialog_Test::TearDown();
  }
};

// Seven patterns of every kind the grids show; the store of the fill gives
// them back, Hkl -2 as 2 and Prf -3 as 1.
TEST_F(Output_Test, StoreOfFillGivesTheJobBack) {
  // Row p - 1 belongs to pattern p. Pattern 3 carries the Prf -3 and pattern 4 the Hkl -2 that
  // come back changed; patterns 3 and 6 have Ls2 4, which brings in the check of the plot limits.
  const std::vector<Pattern_Items> patterns = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 3, 2, 0, 4, 0, 1, 2, -3, 0},
      {0, 3, 0, 2, 1, 0, 1, -2, 3, 2, 1}, {3, 0, 2, 0, 0, 1, 0, 4, 4, 3, 0}, {-1, 2, 0, 1, 1, 4, 1, 5, 0, 4, 1},
      {2, 1, 3, 0, 0, 0, 0, 3, 1, 5, 0}};
  Make_Job(7, 0);
  job::Job().Control.Dum = 1;
  job::Job().Control.Sho = 1;
  job::Job().Control.Mat = 2;
  for (int p = 1; p <= 7; ++p) set_items(p, patterns[static_cast<std::size_t>(p - 1)]);
  // The limits differ by pattern (11 to 17 and 101 to 107), so a value stored into the wrong
  // pattern shows.
  for (int p = 1; p <= 7; ++p) {
    job::Pattern(p).Plot_Xmin = 10.0f + static_cast<float>(p);
    job::Pattern(p).Plot_Xmax = 100.0f + static_cast<float>(p);
  }
  Open_Output_Pages();
  // Set after the fill, so the check at the end proves that neither tab's store puts another value
  // into Rpa.
  job::Job().Control.Rpa = 0;
  General_Output_Tab("s");
  Pattern_Output_Tab("S");
  for (int p = 1; p <= 7; ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    Pattern_Items expected = patterns[static_cast<std::size_t>(p - 1)];
    // These two changes also show that the store really wrote the job: untouched values would
    // still read -2 and -3.
    if (expected.Hkl == -2) expected.Hkl = 2;
    if (expected.Prf == -3) expected.Prf = 1;
    EXPECT_EQ(items_of(p), expected);
    // Plot limits are compared for Ls2 4 alone: 13 and 103 for pattern 3, 16 and 106 for pattern
    // 6. Small whole numbers are exact in a float, so plain equality will do.
    if (expected.Ls2 == 4) {
      EXPECT_EQ(job::Pattern(p).Plot_Xmin, 10.0f + static_cast<float>(p));
      EXPECT_EQ(job::Pattern(p).Plot_Xmax, 100.0f + static_cast<float>(p));
    }
  }
  EXPECT_EQ(job::Job().Control.Dum, 1);
  EXPECT_EQ(job::Job().Control.Sho, 1);
  EXPECT_EQ(job::Job().Control.Mat, 2);
  EXPECT_EQ(job::Job().Control.Rpa, 0);
}

TEST_F(Output_Test, RpaUnticksCifAndDisablesSav) {
  Make_Job(1, 0);
  job::Job().Control.Rpa = -1;
  Open_Output_Pages();
  // The fallback is the opposite of the expected state here and in the later check, so a box that
  // cannot be read fails the test instead of passing it.
  EXPECT_TRUE(ui::modeless_dialog(kOutputDialog)->get_check_box(kCifBox).value_or(false));
  EXPECT_FALSE(Output_Page_Enabled(kSavPage));
  // The test calls the change handler itself after putting the box; that call is what brings the
  // page state up to date.
  ui::modeless_dialog(kOutputDialog)->put_check_box(kCifBox, false);
  Output_Box_Changed(kCifBox);
  EXPECT_TRUE(Output_Page_Enabled(kSavPage));
  ui::modeless_dialog(kOutputDialog)->put_check_box(kRpaBox, true);
  Output_Box_Changed(kRpaBox);
  EXPECT_FALSE(ui::modeless_dialog(kOutputDialog)->get_check_box(kCifBox).value_or(true));
  EXPECT_FALSE(Output_Page_Enabled(kSavPage));
  // Cleared first, so that the 1 checked below can come from nothing but the store of the ticked
  // RPA box.
  job::Job().Control.Rpa = 0;
  Store_Output_Main_Fields();
  EXPECT_EQ(job::Job().Control.Rpa, 1);
}

// Clearing the simulation box stores Dum 0; the other values of Dum (the
// convergence test) are not the box's and stay.
TEST_F(Output_Test, ClearingSimulationBoxStoresZero) {
  struct Case {
    int dum;
    bool box;
    int stored;
  };
  // The last case is the one that guards the convergence test: Dum 2 with a cleared box must stay
  // 2, whereas Dum 1 with a cleared box becomes 0.
  for (const Case& c : std::vector<Case>{{1, false, 0}, {1, true, 1}, {0, true, 1}, {2, false, 2}}) {
    SCOPED_TRACE("Dum " + std::to_string(c.dum) + (c.box ? " ticked" : " cleared"));
    // The fixture's setup runs once for the whole test, so each case resets the dialogs, installs
    // a new backend and makes a new job; otherwise the Dum and the pages of the case before would
    // carry over.
    Reset_Dialog_Tests();
    ui::set_backend(headless());
    Make_Job(2, 0);
    job::Pattern(2).Job = 2;
    job::Job().Control.Dum = c.dum;
    Open_Output_Pages();
    // Grid calls take the column first, then the row: this is row 1 in the column of pattern 2,
    // the pattern given Job 2 above.
    ui::WGridPutCellCheckBox(kSimulationGrid, 2, 1, c.box);
    General_Output_Tab("S");
    EXPECT_EQ(job::Job().Control.Dum, c.stored);
    Close_Output_Pages();
  }
}

// Row 6 of the listing grid brings row 5; clearing row 5 clears row 6.
TEST_F(Output_Test, SecondWavelengthListNeedsIntegratedIntensities) {
  Make_Job(1, 0);
  Open_Output_Pages();
  ui::WGridPutCellCheckBox(kListingGrid, 1, 6, true);
  ui::Message m;
  m.type = ui::kMessageFieldChanged;
  m.previous = m.current = kListingGrid;
  // pack_cell takes the row first, the reverse of the grid calls: row 6, column 1 here is the cell
  // put as (1, 6) above. Swapped arguments would report another cell as changed.
  m.cell = ui::pack_cell(6, 1);
  General_Output_Tab("M", &m);
  EXPECT_TRUE(ui::WGridGetCellCheckBox(kListingGrid, 1, 5).value_or(false));
  General_Output_Tab("S");
  // With rows 5 and 6 both ticked the pattern stores Ioc 2.
  EXPECT_EQ(job::Pattern(1).Ioc, 2);
}

}  // namespace
}  // namespace editor::dialogs::test

namespace editor::dialogs::test {
namespace {

// Three phases with Jvi 1, 0 and 11 (the third of Jbt 2): shown on their
// rows, stored back with More 1 for the first and third.
TEST_F(Output_Test, PhaseDrawingAndOverlapFiles) {
  Make_Job(1, 3, 2);
  refine::job::Phase(1).Jvi = 1;
  refine::job::Phase(3).Jvi = 11;
  refine::job::Phase(3).Jbt = 2;
  Open_Output_Pages();
  EXPECT_TRUE(ui::WGridGetCellCheckBox(kDrawingGrid, 1, 1).value_or(false));
  EXPECT_TRUE(ui::WGridGetCellCheckBox(kOverlapGrid, 3, 1).value_or(false));
  // The widget's cells are indexed from zero and by row first, so [0][3] is row 1, column 4, one
  // past the job's three phases.
  EXPECT_TRUE(ui::find_widget(kDrawingGrid)->cells[0][3].read_only);  // phase 4 column
  Phase_Output_Tab("S");
  EXPECT_EQ(refine::job::Phase(1).Jvi, 1);
  EXPECT_EQ(refine::job::Phase(2).Jvi, 0);
  EXPECT_EQ(refine::job::Phase(3).Jvi, 11);
  // The test sets no More itself; the store derives it, 1 for the nonzero Jvi of phases 1 and 3
  // and 0 for phase 2.
  EXPECT_EQ(refine::job::Phase(1).More, 1);
  EXPECT_EQ(refine::job::Phase(2).More, 0);
  EXPECT_EQ(refine::job::Phase(3).More, 1);
}

// Raising a phase's "N. Cations" from 1 to 2 adds a Cation column, moves
// the Anion column right and keeps every row's values.
TEST_F(Output_Test, RaisingCationsAddsColumnAndKeepsRows) {
  Make_Job(1, 2, 3);
  for (int k = 1; k <= 2; ++k) {
    refine::job::Phase_Control& pc = refine::job::Phase(k);
    // Nearly every value differs between the two phases, so rows that get mixed up while the grid
    // is rebuilt are noticed. Jdi 3 ticks column 1 and Jdi 4 does not, as the loop below checks.
    pc.Jdi = k == 1 ? 3 : 4;
    pc.Bvs_Request = "BVS";
    pc.Max_dst = 3.0f + static_cast<float>(k);
    pc.Max_ang = 2.5f;
    pc.N_cations = 1;
    pc.N_anions = 1;
    pc.Tolerance = 20.0f + static_cast<float>(k);
    pc.Cation_Names[0] = k == 1 ? "FE+3" : "ZN+2";
    pc.Anion_Names[0] = "O-2";
  }
  Open_Output_Pages();
  // Seven columns stand before the names, then one cation and one anion: 9. After the change it is
  // 7 + 2 + 1 = 10.
  ASSERT_EQ(ui::find_widget(kGeometryGrid)->columns.size(), 9u);
  ui::WGridPutCellInteger(kGeometryGrid, 5, 1, 2);
  ui::Message m;
  m.type = ui::kMessageFieldChanged;
  m.previous = m.current = kGeometryGrid;
  m.cell = ui::pack_cell(1, 5);
  Phase_Output_Tab("M", &m);
  // Looked up after the tab has handled the change, so that it describes the grid with its new
  // columns.
  const ui::Widget* w = ui::find_widget(kGeometryGrid);
  ASSERT_EQ(w->columns.size(), 10u);
  EXPECT_EQ(w->columns[8].caption, "Cation");
  EXPECT_EQ(w->columns[9].caption, "Anion");
  // The number of cation columns follows the phase with the most cations: phase 1 now has 2 while
  // phase 2 keeps 1.
  EXPECT_EQ(Largest_Cations(), 2);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE("phase " + std::to_string(k));
    EXPECT_EQ(ui::WGridGetCellCheckBox(kGeometryGrid, 1, k).value_or(false), k == 1);
    EXPECT_TRUE(ui::WGridGetCellCheckBox(kGeometryGrid, 4, k).value_or(false));
    EXPECT_FLOAT_EQ(static_cast<float>(ui::WGridGetCellReal(kGeometryGrid, 2, k).value_or(0)), 3.0f + static_cast<float>(k));
    EXPECT_EQ(ui::WGridGetCellInteger(kGeometryGrid, 5, k).value_or(0), k == 1 ? 2 : 1);
    EXPECT_FLOAT_EQ(static_cast<float>(ui::WGridGetCellReal(kGeometryGrid, 7, k).value_or(0)), 20.0f + static_cast<float>(k));
    EXPECT_EQ(ui::WGridGetCellString(kGeometryGrid, 8, k).value_or(""), k == 1 ? "FE+3" : "ZN+2");
    // The anion stood in column 9 before the change; column 9 is now the second cation.
    EXPECT_EQ(ui::WGridGetCellString(kGeometryGrid, 10, k).value_or(""), "O-2");
  }
  EXPECT_FALSE(w->cells[0][8].read_only);  // phase 1's new cation cell
  EXPECT_TRUE(w->cells[1][8].read_only);   // phase 2 has one cation
  ui::WGridPutCellString(kGeometryGrid, 9, 1, "MN+2");
  Phase_Output_Tab("S");
  EXPECT_EQ(refine::job::Phase(1).Jdi, 3);
  EXPECT_EQ(refine::job::Phase(2).Jdi, 4);
  EXPECT_EQ(std::string(refine::job::Phase(1).Bvs_Request.view()), "BVS");
  EXPECT_EQ(refine::job::Phase(1).N_cations, 2);
  // Grid column 9 is the second cation, index 1 in the job's array. Comparing the first four
  // characters keeps any padding of the stored name out of the test.
  EXPECT_EQ(std::string(refine::job::Phase(1).Cation_Names[1].view()).substr(0, 4), "MN+2");
  EXPECT_EQ(std::string(refine::job::Phase(2).Anion_Names[0].view()).substr(0, 3), "O-2");
}

}  // namespace
}  // namespace editor::dialogs::test
