// The refinement-code cells: state words and counts of uses, compose and
// split, the colours, the histogram against the plain scan, and the cells
// painted and clicked in a grid.
#include <cmath>
#include <random>

#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

using Code_Cells = Dialog_Test;

// One row of the state table. The name ends up in the test's own name through the generator at the
// end of the list, so GoogleTest needs it unique and made of letters, digits or underscores.
struct State_Case {
  const char* name;
  float argument;
  std::vector<float> job_codes;  // put into global slots 1, 2, ... of pattern 1
  const char* state;
  // Uses of the argument's parameter number in the job, less one; -1 when the code is fixed or its
  // number is 0, as with 0.5.
  int other_uses;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// State_Case; a failure then prints the case's name instead of raw bytes.
void PrintTo(const State_Case& c, std::ostream* os) { *os << c.name; }

// Dialog_Test takes no parameter itself, so the parameter interface is mixed in here.
class Code_State_Table : public Dialog_Test, public ::testing::WithParamInterface<State_Case> {};

TEST_P(Code_State_Table, StateWordAndCountOfUses) {
  const State_Case& c = GetParam();
  Make_Job(1, 1);
  for (std::size_t i = 0; i < c.job_codes.size(); ++i) job::Global_Slot(1, static_cast<int>(i) + 1).Code = c.job_codes[i];
  EXPECT_EQ(Refinement_Code_State(c.argument), c.state);
  // One use is taken off without a check that it is the argument's own: 21.0 against a job holding
  // just 25.0 finds one use of number 2 and reports 0 others.
  EXPECT_EQ(Count_Other_Code_Uses(c.argument), c.other_uses);
  // The same through the histogram of a fill.
  Code_Use_Histogram h;
  EXPECT_EQ(Refinement_Code_State(c.argument), c.state);
  EXPECT_EQ(Count_Other_Code_Uses(c.argument), c.other_uses);
}

// A code is ten times the parameter number plus the size of the multiplier, with the multiplier's
// sign on the whole. So 21.0 and -20.5 both belong to number 2 and share it. In RoundingArgument
// the argument 29.6 asks for number 3, which 31.0 alone uses, hence 0 others; in RoundingInJob the
// stored 29.6 counts for number 2 beside 21.0, hence 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Code_State_Table,
    ::testing::Values(State_Case{"TinyPositive", 0.0005f, {}, "fixed", -1},
                      State_Case{"TinyNegative", -0.0005f, {}, "fixed", -1},
                      State_Case{"NearOne", 1.0005f, {}, "refin", -1},
                      State_Case{"MinusOne", -1.0f, {}, "refin", -1},
                      State_Case{"NumberZero", 0.5f, {}, "refin", -1},
                      State_Case{"StoredOnce", 21.0f, {21.0f}, "refin", 0},
                      State_Case{"SharedWithMinus", 21.0f, {21.0f, -20.5f}, "refco", 1},
                      State_Case{"SharedMinusSide", -20.5f, {21.0f, -20.5f}, "refco", 1},
                      State_Case{"ArgumentNotStored", 21.0f, {25.0f}, "refin", 0},
                      // 29.6: number 3 as an argument, 2 when met in the job.
                      State_Case{"RoundingArgument", 29.6f, {31.0f, 29.6f}, "refin", 0},
                      State_Case{"RoundingInJob", 21.0f, {29.6f, 21.0f}, "refco", 1}),
    [](const ::testing::TestParamInfo<State_Case>& i) { return std::string(i.param.name); });

TEST_F(Code_Cells, PhaseCodeCountsInPatternThePhaseDoesNotReach) {
  Make_Job(2, 1);
  // Phase 1 is taken out of pattern 2, yet its code there must still count. Were it skipped, 51.0
  // would read as refin with 0 others.
  job::Phase_Pattern(1, 2).Contribution = 0;
  job::Phase_Slot(1, 2, 40).Code = 51.0f;
  job::Global_Slot(1, 5).Code = 51.0f;
  EXPECT_EQ(Refinement_Code_State(51.0f), "refco");
  EXPECT_EQ(Count_Other_Code_Uses(51.0f), 1);
}

TEST_F(Code_Cells, AtomAndVectorCodesCountWithinTheCounts) {
  // Two phases with one atom each make atoms 1 and 2 the job's own, so the code on atom 3 must
  // stay out of the count.
  Make_Job(1, 2, 1);
  job::Atom(2).C[3] = 71.0f;                       // phase 2's atom
  // The vector's code counts only within this number of vectors, so it is raised before the scan.
  job::Phase(1).Nvk = 1;
  refine::codes::Vector(1, 1).K[2].Code = 71.0f;   // kz of phase 1
  job::Atom(3).C[0] = 71.0f;                       // beyond every phase's atoms
  EXPECT_EQ(Scan_Code_Uses(7), 2);
  Code_Use_Histogram h;
  EXPECT_EQ(h.uses(7), 2);
}

TEST_F(Code_Cells, ComposeInvertsSplit) {
  int n = 0;
  float m = 0.0f;
  Split_Refinement_Code(21.0f, n, m);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(m, 1.0f);
  // The sign goes to the multiplier and the number stays positive: -21.5 is number 2 with -1.5.
  Split_Refinement_Code(-21.5f, n, m);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(m, -1.5f);
  Split_Refinement_Code(0.5f, n, m);
  EXPECT_EQ(n, 0);
  EXPECT_FLOAT_EQ(m, 0.5f);
  EXPECT_FLOAT_EQ(Compose_Refinement_Code(2, -1.5f), -21.5f);
  EXPECT_FLOAT_EQ(Compose_Refinement_Code(3, 0.0f), 30.0f);
  for (int number : {0, 1, 7, 42, 499}) {
    // 0.75 and the start are exact in binary, so the steps do not drift; they run from -9.25 to
    // 8.75 and never hit 0.
    for (float mult = -9.25f; mult < 9.5f; mult += 0.75f) {
      SCOPED_TRACE(testing::Message() << number << " " << mult);
      const float c = Compose_Refinement_Code(number, mult);
      Split_Refinement_Code(c, n, m);
      // The codes are compared, not the pairs, so a split into another number and multiplier
      // passes if it composes to the same code.
      EXPECT_FLOAT_EQ(Compose_Refinement_Code(n, m), c);
    }
  }
}

TEST_F(Code_Cells, StateColoursInTheKitsEncodingAndOnTheGrid) {
  // The kit keeps red in the low byte and blue in the high one: 16711680 is 255 * 65536, blue, and
  // 255 is red.
  EXPECT_EQ(State_Colour("fixed"), 0);
  EXPECT_EQ(State_Colour("refin"), 16711680);
  EXPECT_EQ(State_Colour("refco"), 255);
  // An unknown word gives no colour at all, since 0 is already the black of a fixed code.
  EXPECT_EQ(State_Colour("other"), std::nullopt);
  // Blue in the kit's encoding is 0x0000FF on the widgets, red 0xFF0000.
  EXPECT_EQ(Kit_Colour_To_Rgb(16711680), 0x0000FF);
  EXPECT_EQ(Kit_Colour_To_Rgb(255), 0xFF0000);
  std::vector<ui::GridColumn> cols = {Grid_Column(ui::CellKind::Real, "v", "(f8.3)"), Grid_Column(ui::CellKind::CheckBox)};
  ASSERT_TRUE(ui::WGridCreate(1, 900, cols, 3, 3));
  // The column comes before the row in this call, while the cells array is indexed by row first
  // and from 0.
  Put_Code_Cell(900, 1, 1, 1.5f, "refco", "(f8.3)");
  Put_Code_Cell(900, 1, 2, 2.5f, "refin", "(f8.3)");
  Put_Code_Cell(900, 1, 3, 3.5f, "fixed", "(f8.3)");
  const ui::Widget* w = ui::find_widget(900);
  EXPECT_EQ(w->cells[0][0].foreground, 0xFF0000);
  EXPECT_EQ(w->cells[1][0].foreground, 0x0000FF);
  EXPECT_EQ(w->cells[2][0].foreground, 0x000000);
  // Put_Code_Cell also sets the box in the column right of the value: ticked for refco and refin,
  // clear for fixed.
  EXPECT_TRUE(w->cells[0][1].checked);
  EXPECT_TRUE(w->cells[1][1].checked);
  EXPECT_FALSE(w->cells[2][1].checked);
  EXPECT_EQ(w->cells[0][0].text, "   1.500");
  // Another word leaves the colours.
  Put_State_Coloured_Cell(900, 1, 1, 4.0f, "other", "(f8.3)");
  EXPECT_EQ(ui::find_widget(900)->cells[0][0].foreground, 0xFF0000);
}

TEST_F(Code_Cells, BoxClickRecoloursOnlyOnBoxColumnsOfValidCells) {
  std::vector<ui::GridColumn> cols = {Grid_Column(ui::CellKind::Real, "x", "(f8.3)"), Grid_Column(ui::CellKind::Real, "y", "(f8.3)"),
                                      Grid_Column(ui::CellKind::CheckBox)};
  ASSERT_TRUE(ui::WGridCreate(1, 901, cols, 2, 2));
  ui::WGridPutCellReal(901, 2, 1, 7.0, "(f8.3)");
  Cell_Scratch().Current_Cell_Code = 0.0f;
  // An edit names the row before the column, the reverse of the WGridPut calls.
  auto click = [](int row, int column, bool value) {
    return *ui::user_edit({901, row, column, value});
  };
  // With a period of 3 the box in column 3 governs the value in column 2. Ticking it paints that
  // value blue and raises the current code from 0 to 1.
  EXPECT_TRUE(Refine_Box_Clicked(click(1, 3, true), 3, "(f8.3)"));
  EXPECT_EQ(ui::find_widget(901)->cells[0][1].foreground, 0x0000FF);
  EXPECT_FLOAT_EQ(Cell_Scratch().Current_Cell_Code, 1.0f);
  // Row 2 has no value: the click changes nothing.
  EXPECT_FALSE(Refine_Box_Clicked(click(2, 3, true), 3, "(f8.3)"));
  EXPECT_EQ(ui::find_widget(901)->cells[1][1].foreground, ui::kDefaultColour);
  // A column that is not a multiple of the period.
  EXPECT_FALSE(Refine_Box_Clicked(*ui::user_edit({901, 1, 2, std::string("3.0")}), 3, "(f8.3)"));
  EXPECT_TRUE(Refine_Box_Clicked(click(1, 3, false), 3, "(f8.3)"));
  EXPECT_EQ(ui::find_widget(901)->cells[0][1].foreground, 0x000000);
}

TEST_F(Code_Cells, ReadRefineBoxKeepsARefiningCode) {
  std::vector<ui::GridColumn> cols = {Grid_Column(ui::CellKind::CheckBox)};
  ASSERT_TRUE(ui::WGridCreate(1, 902, cols, 1, 1));
  // A tick keeps a code that already refines, such as 141.0, so its number is not lost. A code of
  // 0, or one as small as 0.0005, becomes 1.0, and a cleared box gives 0 whatever the code was.
  for (auto [start, ticked, expected] : std::vector<std::tuple<float, bool, float>>{
           {141.0f, true, 141.0f}, {0.0f, true, 1.0f}, {0.0005f, true, 1.0f}, {21.0f, false, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << start << " " << ticked);
    ui::WGridPutCellCheckBox(902, 1, 1, ticked);
    float code = start;
    Read_Refine_Box(902, 1, 1, code);
    EXPECT_FLOAT_EQ(code, expected);
  }
}

TEST_F(Code_Cells, HistogramAgreesWithThePlainScanOnRandomJobs) {
  std::mt19937 rng(83);
  for (int trial = 0; trial < 6; ++trial) {
    // The fixture's own set-up runs once per test, so each trial needs its own reset before a new
    // job is made.
    Reset_Dialog_Tests();
    std::uniform_int_distribution<int> patterns(1, 3), phases(1, 3), atoms(0, 20), number(0, 60);
    std::uniform_real_distribution<float> mult(-9.9f, 9.9f);
    Make_Job(patterns(rng), phases(rng), atoms(rng));
    // Captures by reference, so each call moves the one shared engine on.
    auto random_code = [&] {
      // Codes near the rounding edge (x9.6) come often.
      const int n = number(rng);
      if (rng() % 4 == 0) return static_cast<float>(10 * n) + 9.6f;
      return Compose_Refinement_Code(n, mult(rng));
    };
    for (int i = 0; i < 200; ++i) {
      // Slots are drawn within the job's patterns here, but the phase slots below may land in
      // patterns up to 3 and the atoms up to 70, beyond the 60 that three phases of 20 can hold.
      // Both ways of counting must agree on those too.
      job::Global_Slot(1 + static_cast<int>(rng() % job::Job().Sizes.NPATT), 1 + static_cast<int>(rng() % 300)).Code =
          random_code();
      job::Phase_Slot(1 + static_cast<int>(rng() % job::Job().Control.Nph), 1 + static_cast<int>(rng() % 3),
                      1 + static_cast<int>(rng() % 1800)).Code = random_code();
      job::Atom(1 + static_cast<int>(rng() % 70)).C[rng() % 64] = random_code();
    }
    std::vector<std::string> plain;
    std::vector<int> plain_counts;
    std::vector<float> probes;
    for (int i = 0; i < 300; ++i) probes.push_back(random_code());
    // The plain answers are gathered before the histogram exists, because the same two functions
    // are called again once it does.
    for (float c : probes) {
      plain.push_back(Refinement_Code_State(c));
      plain_counts.push_back(Count_Other_Code_Uses(c));
    }
    // Built after the last code is stored, so that it counts the same job as the plain scan.
    Code_Use_Histogram h;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " code " << probes[i]);
      EXPECT_EQ(Refinement_Code_State(probes[i]), plain[i]);
      EXPECT_EQ(Count_Other_Code_Uses(probes[i]), plain_counts[i]);
    }
  }
}

TEST_F(Code_Cells, NameListOfTheGlobalGroupIgnoresCaseAndThirdLetter) {
  Make_Job(1, 1);
  job::Global_Slot(1, 1).Code = 11.0f;
  job::Global_Slot(1, 2).Code = 0.5f;  // number 0: not listed
  job::Global_Slot(1, 3).Code = 21.0f;
  // Slots 1 and 3 carry numbers 1 and 2 and are listed; the capitals and the third letter must not
  // matter.
  Build_Refined_Name_List("GLB");
  ASSERT_EQ(Refined_Name_Lists().Global.Count, 2);
  ASSERT_TRUE(Refined_Name_Lists().Global.Names.has_value());
  EXPECT_EQ(Refined_Name_Lists().Global.Names->size(), 2u);
  EXPECT_EQ((*Refined_Name_Lists().Global.Names)[0].size(), 20u);
  Build_Refined_Name_List("zz");
  EXPECT_EQ(Refined_Name_Lists().Atoms.Count, 0);
  Free_Refined_Name_Lists();
  // Freeing leaves no list at all, not an empty one.
  EXPECT_FALSE(Refined_Name_Lists().Global.Names.has_value());
}

}  // namespace
}  // namespace editor::dialogs::test
