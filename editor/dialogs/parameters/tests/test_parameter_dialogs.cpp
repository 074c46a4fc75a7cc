// The further-parameters, integrated-intensity and propagation-vectors
// dialogs driven headless: what they show on opening, what OK stores,
// cells that hold no number, and a save read back by the reader.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"
#include "editor/tests/test_editor_support.h"
#include "refine/profiles/profiles_broadening.h"
#include "crystal/cell.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace codes = refine::codes;

constexpr int kProbe = 8384;  // an expose message of no window: the tests look at an open dialog

// Each test writes its whole session in advance: it queues probes, edits and button presses, then
// calls the dialog function, which works through the queue in order until a button closes it.
// Checks that need the live dialog run in the message observer; checks on the job run after the
// call returns. An edit queued behind a probe is therefore not yet visible to that probe.
class Parameter_Dialogs : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Register_Parameter_Dialogs();
  }
  void probe() { backend_.push_event(ui::Message::expose(kProbe)); }
  // Button 1 is OK and 2 is Cancel in these dialogs, while 1342 is Refine All and 1343 is Fix All.
  // When a test expects OK to be refused, it queues a Cancel behind it, because the dialog is
  // still open at that point.
  void press(int dialog, int button) { backend_.push_event(ui::Message::push_button(dialog, button)); }
  // The order here is row, then column, the reverse of cell() below: edit(g, 1, 7, v) writes the
  // cell that cell(g, 7, 1) reads. Spins and combos are not grids and take 0, 0. The edit shares
  // the session's order with the queued messages.
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  // This replaces the observer, so a test has one at a time and a second call drops the first
  // function. The functions capture the test's locals by reference, so they must run while that
  // test's body is still active. Filtering on both the message type and kProbe keeps ordinary
  // expose messages of real windows from triggering the checks.
  void on_probe(std::function<void()> f) {
    Dialog_Message_Observer() = [f = std::move(f)](int, const ui::Message& m) {
      if (m.type == ui::MessageType::Expose && m.window == kProbe) f();
    };
  }
  // Columns and rows count from 1 here, but the widget stores rows first and counts from 0:
  // cell(kCellGrid, 5, 1) reads cells[0][4]. The lookup yields a null pointer for a widget that
  // does not exist, so call this from a probe while the dialog is open, and copy out what is
  // needed instead of keeping the reference.
  static const ui::GridCell& cell(int grid, int column, int row) {
    return ui::find_widget(grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // The caption is read from the open dialog, so this belongs in a probe as well. Returning a
  // string by value lets the test compare it after the dialog has closed.
  static std::string title(int dialog) { return ui::modeless_dialog(dialog)->caption(); }
};

// ---------------------------------------------------------------------------
// Titles: tags of ten characters each.
// ---------------------------------------------------------------------------
struct Title_Case {
  // This becomes the suffix of the generated test name, so it must be unique within the suite and
  // made of letters, digits or underscores, as GoogleTest requires.
  const char* name;
  int dialog;
  int phase, pattern;
  const char* title;
};
// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the struct would be printed as raw bytes, pointers included, in the test listing and in
// failure messages.
void PrintTo(const Title_Case& c, std::ostream* os) { *os << c.name; }

class Parameter_Titles : public Parameter_Dialogs, public ::testing::WithParamInterface<Title_Case> {};

TEST_P(Parameter_Titles, TitleCarriesTheTags) {
  const Title_Case& c = GetParam();
  // Make_Job takes the number of patterns first and the number of phases second, the reverse of
  // the dialog functions and of Phase_Slot. Twelve phases and three patterns cover the largest
  // numbers in the cases below.
  Make_Job(3, 12);
  std::string got;
  on_probe([&] { got = title(c.dialog); });
  probe();
  // Cancel is queued before the dialog is opened, because the call further down does not return
  // until the session ends. The probe ahead of it has already copied the title.
  press(c.dialog, 2);
  if (c.dialog == kFurtherParametersDialog) Further_Parameters_Dialog(c.phase, c.pattern);
  if (c.dialog == kIntegratedIntensityDialog) Integrated_Intensity_Dialog(c.phase, c.pattern);
  if (c.dialog == kPropagationVectorsDialog) Propagation_Vectors_Dialog(c.phase, c.pattern);
  EXPECT_EQ(got, c.title);
}

// The phase number is right-aligned in two places, so \"Phase  2\" and \"Phase 12\" take the same
// width and the text after them stays in the same column. The vectors title has no pattern tag,
// although its dialog is given a pattern.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Parameter_Titles,
    ::testing::Values(
        Title_Case{"Further", kFurtherParametersDialog, 2, 3, "Futher Parameters: Phase  2   Pattern 3 "},
        Title_Case{"FurtherTwoDigits", kFurtherParametersDialog, 12, 1, "Futher Parameters: Phase 12   Pattern 1 "},
        Title_Case{"Intensities", kIntegratedIntensityDialog, 3, 2, "Integrate Intensities: Phase  3    Pattern 2 "},
        Title_Case{"Vectors", kPropagationVectorsDialog, 11, 1, "Propagation vectors: Phase 11  "}),
    [](const ::testing::TestParamInfo<Title_Case>& i) { return std::string(i.param.name); });

// The sum is 19 characters of lead text, 10 for the phase tag, 1 space and 10 for the pattern tag,
// which makes 40. The two literal tags fix the padding: a one-digit phase has two spaces before it
// and two after, and a pattern has one on each side.
TEST_F(Parameter_Dialogs, TitleLengthsAreTheFixedOnes) {
  EXPECT_EQ(std::string("Futher Parameters: ").size() + Phase_Tag(1).size() + 1 + Pattern_Tag(1).size(), 40u);
  EXPECT_EQ(Phase_Tag(7), "Phase  7  ");
  EXPECT_EQ(Pattern_Tag(4), "Pattern 4 ");
}

// ---------------------------------------------------------------------------
// Further parameters (172)
// ---------------------------------------------------------------------------
TEST_F(Parameter_Dialogs, FurtherCountFromZeroEnablesEmptyRowsAndOkRefusesThem) {
  Make_Job(1, 1);
  job::Phase_Slot(1, 1, 98).Value = 4.5f;
  // Each flag starts at the opposite of what is expected. If a probe were not delivered, the
  // checks at the end would fail instead of passing on the initial values.
  bool enabled_before = true, enabled_after = false;
  int rows = 0;
  std::vector<std::string> labels;
  probe();
  edit(kFurtherCountSpin, 0, 0, 3);
  // The flag lives inside the closure, which is why the lambda is mutable. The first probe comes
  // before the count edit and records the disabled grid; the second comes after it and records the
  // new rows. The labels are copied because the widget is not available once the dialog has
  // closed.
  Dialog_Message_Observer() = [&, first = true](int, const ui::Message& m) mutable {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    if (first) {
      enabled_before = ui::find_widget(kFurtherGrid)->enabled;
      first = false;
      return;
    }
    const ui::Widget* g = ui::find_widget(kFurtherGrid);
    enabled_after = g->enabled;
    rows = ui::WGridRowCount(kFurtherGrid);
    labels = g->row_labels;
  };
  probe();
  // OK stores the count, meets the empty cells, warns and leaves the dialog open, so the Cancel
  // after it is what ends the session. That Cancel does not take the stored count back, as the
  // check for 3 below shows.
  press(kFurtherParametersDialog, 1);
  press(kFurtherParametersDialog, 2);
  Further_Parameters_Dialog(1, 1);
  EXPECT_FALSE(enabled_before);
  EXPECT_TRUE(enabled_after);
  EXPECT_EQ(rows, 3);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], "Parameter #1");
  EXPECT_EQ(labels[2], "Parameter #3");
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  // The count is stored; the empty cells never put the kit's undefined value in.
  EXPECT_EQ(job::Phase(1).Furth, 3);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 98).Value, 4.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 99).Value, 0.0f);
}

// Two sessions on one phase, one for each pattern. The names come from the phase and show in both,
// while value and code come from the slot of the phase and pattern: Phase_Slot(1, 2, 98) is phase
// 1, pattern 2, and must not disturb Phase_Slot(1, 1, 98).
TEST_F(Parameter_Dialogs, FurtherNameIsCutToFourteenAndValuesArePerPattern) {
  Make_Job(2, 1);
  job::Phase(1).Furth = 2;
  job::Phase(1).Form_Factor_Names[0] = "T11";
  job::Phase(1).Form_Factor_Names[1] = "L22";
  job::Phase_Slot(1, 1, 98) = {1.25f, 0.0f};
  job::Phase_Slot(1, 2, 98) = {-2.5f, 31.0f};
  std::vector<std::string> shown;
  // The same observer serves both sessions and adds one entry for each, joining name, value and
  // tick as in \"T11|value|x\". The size is asserted to be 2 before the entries are indexed.
  on_probe([&] {
    shown.push_back(cell(kFurtherGrid, 1, 1).text + "|" + cell(kFurtherGrid, 2, 1).text + "|" +
                    (cell(kFurtherGrid, 3, 1).checked ? "x" : "-"));
  });
  probe();
  press(kFurtherParametersDialog, 2);
  Further_Parameters_Dialog(1, 1);
  probe();
  // Row 2 is slot 99, with the name, value and box in columns 1, 2 and 3. The name keeps its first
  // 14 characters, A to N. The box was clear with code 0, so ticking it stores 1, whereas row 1
  // was already ticked with 31 and keeps that.
  edit(kFurtherGrid, 2, 1, std::string("ABCDEFGHIJKLMNOPQRST"));  // 20 characters
  edit(kFurtherGrid, 2, 2, std::string("0.125"));
  edit(kFurtherGrid, 2, 3, true);
  press(kFurtherParametersDialog, 1);
  Further_Parameters_Dialog(1, 2);
  ASSERT_EQ(shown.size(), 2u);
  // Expected text goes through the same formatter as the cell, so the check covers the value and
  // the chosen format without spelling out the padding by hand.
  EXPECT_EQ(shown[0], "T11|" + ui::format_value(1.25, "(f10.4)").value() + "|-");
  EXPECT_EQ(shown[1], "T11|" + ui::format_value(-2.5, "(f10.4)").value() + "|x");
  EXPECT_EQ(job::Phase(1).Form_Factor_Names[1].trimmed(), "ABCDEFGHIJKLMN");
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 2, 99).Value, 0.125f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 2, 99).Code, 1.0f);
  // A ticked box keeps a code that already refines.
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 2, 98).Code, 31.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 98).Value, 1.25f);
}

// The count falls from 5 to 2 and OK is accepted, so no Cancel is needed. Slots 98 to 102 still
// hold 1 to 5 afterwards: the count limits which parameters are in use and does not clear the
// rest, so raising it later can find the old values.
TEST_F(Parameter_Dialogs, FurtherLoweredCountKeepsTheLaterValues) {
  Make_Job(1, 1);
  job::Phase(1).Furth = 5;
  for (int r = 1; r <= 5; ++r) job::Phase_Slot(1, 1, 97 + r).Value = static_cast<float>(r);
  edit(kFurtherCountSpin, 0, 0, 2);
  press(kFurtherParametersDialog, 1);
  Further_Parameters_Dialog(1, 1);
  EXPECT_EQ(job::Phase(1).Furth, 2);
  for (int r = 1; r <= 5; ++r) EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 97 + r).Value, static_cast<float>(r)) << r;
  EXPECT_FALSE(transcript_has("Some fields are undefined"));
}

// One row starts fixed and the other refined with code 21, so each button has at least one box to
// change. Refine All followed by Fix All does not bring back the starting state: both codes are
// stored as 0 and the 21 is gone.
TEST_F(Parameter_Dialogs, FurtherRefineAllAndFixAllRepaintEveryRow) {
  Make_Job(1, 1);
  job::Phase(1).Furth = 2;
  job::Phase_Slot(1, 1, 98) = {1.0f, 0.0f};
  job::Phase_Slot(1, 1, 99) = {2.0f, 21.0f};
  std::vector<bool> after_refine, after_fix;
  Dialog_Message_Observer() = [&, n = 0](int, const ui::Message& m) mutable {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    // The post-increment sends the first probe to after_refine and any later one to after_fix.
    // That matches the queue, where a probe follows each of the two buttons.
    auto& v = n++ == 0 ? after_refine : after_fix;
    for (int r = 1; r <= 2; ++r) v.push_back(cell(kFurtherGrid, 3, r).checked);
  };
  press(kFurtherParametersDialog, 1342);
  probe();
  press(kFurtherParametersDialog, 1343);
  probe();
  press(kFurtherParametersDialog, 1);
  Further_Parameters_Dialog(1, 1);
  EXPECT_EQ(after_refine, (std::vector<bool>{true, true}));
  EXPECT_EQ(after_fix, (std::vector<bool>{false, false}));
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 98).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 99).Code, 0.0f);
}

// ---------------------------------------------------------------------------
// Integrated intensities (194)
// ---------------------------------------------------------------------------
TEST_F(Parameter_Dialogs, IntensitySixthScaleIsSlotTwelveColouredByItsCode) {
  Make_Job(1, 2);
  job::Phase_Slot(1, 1, 12) = {0.5f, 31.0f};
  job::Phase_Slot(1, 1, 6) = {7.0f, 41.0f};
  // A code of 31 stands for parameter number 3. Giving the same number to a slot of phase 2 makes
  // the parameter shared, and that selects the constrained colour; slot 12 of phase 1 alone would
  // not show this.
  job::Phase_Slot(2, 1, 1).Code = 31.0f;  // number 3 shared: red
  job::Microstructure(1).Phase_Cell_Table[0] = {5.0f, 6.0f, 7.0f, 90.0f, 100.5f, 90.0f};
  std::string sixth, beta;
  int colour = -1;
  bool box = false;
  on_probe([&] {
    sixth = cell(kScaleGrid, 11, 1).text;
    colour = cell(kScaleGrid, 11, 1).foreground;
    box = cell(kScaleGrid, 12, 1).checked;
    beta = cell(kCellGrid, 5, 1).text;
  });
  probe();
  press(kIntegratedIntensityDialog, 2);
  Integrated_Intensity_Dialog(1, 1);
  EXPECT_EQ(sixth, ui::format_value(0.5, "(g12.5)").value());
  EXPECT_EQ(colour, Kit_Colour_To_Rgb(kColourConstrained));
  EXPECT_TRUE(box);
  EXPECT_EQ(beta, ui::format_value(100.5, "(f10.2)").value());
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 6).Value, 7.0f);
}

// OK stores the groups in turn: cell, then scales, then extinction. The empty extinction cell
// stops it at the third, so the cell length 4.5 and the second scale 2.0 are already in the job
// and stay there, even though the session ends with Cancel.
TEST_F(Parameter_Dialogs, IntensityEmptyExtinctionCellAfterCellAndScalesAreStored) {
  Make_Job(1, 1);
  job::Phase_Slot(1, 1, 13).Value = 0.75f;
  job::Phase_Slot(1, 1, 6).Code = 41.0f;
  edit(kCellGrid, 1, 1, std::string("4.5"));
  // Columns 3 and 4 are the second value and box pair, so they land in slot 2 as value and code.
  // Ticking a box whose code was 0 stores 1.
  edit(kScaleGrid, 1, 3, std::string("2.0"));
  edit(kScaleGrid, 1, 4, true);
  edit(kExtinctionGrid, 1, 1, std::string(""));
  press(kIntegratedIntensityDialog, 1);
  press(kIntegratedIntensityDialog, 2);
  Integrated_Intensity_Dialog(1, 1);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][0], 4.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 2).Value, 2.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 2).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 13).Value, 0.75f);  // never the kit's undefined value
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 6).Code, 41.0f);    // the cell codes are not this dialog's
}

// Zeros and small values are shown so that OK reads them back unchanged.
TEST_F(Parameter_Dialogs, IntensityZeroAndSmallValuesSurviveOk) {
  Make_Job(1, 1);
  job::Phase_Slot(1, 1, 1).Value = 0.00125f;
  job::Phase_Slot(1, 1, 12).Value = -0.0625f;
  job::Phase_Slot(1, 1, 13).Value = 1.5e-5f;
  job::Microstructure(1).Phase_Cell_Table[0] = {5.123456f, 6.0f, 7.0f, 90.0f, 100.517f, 90.0f};
  press(kIntegratedIntensityDialog, 1343);  // repainted cells keep their values too
  press(kIntegratedIntensityDialog, 1);
  Integrated_Intensity_Dialog(1, 1);
  EXPECT_FALSE(transcript_has("Some fields are undefined"));
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 1).Value, 0.00125f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 12).Value, -0.0625f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 13).Value, 1.5e-5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 2).Value, 0.0f);
  // Untouched cells keep the digits the cell does not show.
  EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][0], 5.123456f);
  EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][4], 100.517f);
}

TEST_F(Parameter_Dialogs, IntensityFixAllClearsScaleAndExtinctionBoxesOnly) {
  Make_Job(1, 1);
  // Slots 1 to 5 and 12 are the scales and 13 to 19 the extinction terms. Each gets the code 10 *
  // s + 1, for example 121 for slot 12, so every parameter is refined under a number of its own
  // and none is shared within this phase.
  for (int s : {1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 18, 19}) job::Phase_Slot(1, 1, s) = {1.0f, 10.0f * static_cast<float>(s) + 1.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = {5.0f, 6.0f, 7.0f, 90.0f, 100.5f, 90.0f};
  std::vector<std::string> cell_before, cell_after;
  int ticked = -1;
  // The counter has already been advanced when it is compared with 2, so the ticks are counted in
  // the second probe, after Fix All. The even columns are the boxes: six for the scales and seven
  // for extinction. Starting ticked at -1 makes a missing probe fail, where a start at 0 would
  // pass.
  Dialog_Message_Observer() = [&, n = 0](int, const ui::Message& m) mutable {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    auto& v = n++ == 0 ? cell_before : cell_after;
    for (int c = 1; c <= 6; ++c) v.push_back(cell(kCellGrid, c, 1).text);
    if (n == 2) {
      ticked = 0;
      for (int c = 2; c <= 12; c += 2) ticked += cell(kScaleGrid, c, 1).checked;
      for (int c = 2; c <= 14; c += 2) ticked += cell(kExtinctionGrid, c, 1).checked;
    }
  };
  probe();
  press(kIntegratedIntensityDialog, 1343);
  probe();
  press(kIntegratedIntensityDialog, 1);
  Integrated_Intensity_Dialog(1, 1);
  EXPECT_EQ(ticked, 0);
  EXPECT_EQ(cell_before, cell_after);
  for (int s : {1, 2, 3, 4, 5, 12, 13, 19}) EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, s).Code, 0.0f) << s;
}

// ---------------------------------------------------------------------------
// Propagation vectors (170)
// ---------------------------------------------------------------------------
struct Minus_K_Case {
  const char* name;
  // With this set the case starts from two stored vectors, k and -k, where the user gave one. The
  // dialog must show the same thing either way.
  bool added_by_a_run;  // the list already holds the -k vectors (Nvk doubled)
};
void PrintTo(const Minus_K_Case& c, std::ostream* os) { *os << c.name; }

class Minus_K_Vectors : public Parameter_Dialogs, public ::testing::WithParamInterface<Minus_K_Case> {};

// The list may hold one vector, or that vector and its opposite. In both cases the dialog shows a
// count of 1 with the box ticked, and OK brings the job back to the given form: Nvk 1, flag 'Y'
// and Minus_K_Added false, which is written to a file as -1. Leaving the added flag set would make
// the count of 1 mean something else.
TEST_P(Minus_K_Vectors, OpensWithTheGivenCountTickedAndWritesItBack) {
  Make_Job(1, 1);
  job::Phase_Control& pc = job::Phase(1);
  pc.Nvk = GetParam().added_by_a_run ? 2 : 1;
  pc.Nvk_Negative = 'Y';
  pc.Minus_K_Added = GetParam().added_by_a_run;
  // K[2] is the third component, so its value is in grid column 2 * 2 + 1 = 5. The second vector
  // is the opposite of the first and carries the same code; it must not appear as a row of its
  // own.
  codes::Vector(1, 1).K[2] = {0.5f, 21.0f};
  codes::Vector(1, 2).K[2] = {-0.5f, 21.0f};
  int spin = -1, rows = -1;
  bool box = false;
  std::string kz, label;
  on_probe([&] {
    spin = ui::WGetValue(kVectorCount).value_or(-1);
    rows = ui::WGridRowCount(kPropagationGrid);
    box = ui::modeless_dialog(kPropagationVectorsDialog)->get_check_box(kMinusKBox).value_or(false);
    kz = cell(kPropagationGrid, 5, 1).text;
    label = ui::find_widget(kPropagationGrid)->row_labels[0];
  });
  probe();
  press(kPropagationVectorsDialog, 1);
  Propagation_Vectors_Dialog(1);
  EXPECT_EQ(spin, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(box);
  EXPECT_EQ(kz, ui::format_value(0.5, "(f12.5)").value());
  EXPECT_EQ(label, "Vec #1  ");
  EXPECT_EQ(pc.Nvk, 1);
  EXPECT_EQ(pc.Nvk_Negative, 'Y');
  EXPECT_FALSE(pc.Minus_K_Added);
  EXPECT_EQ(job::Written_Nvk(pc), -1);
  EXPECT_FLOAT_EQ(codes::Vector(1, 1).K[2].Code, 21.0f);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Minus_K_Vectors,
                         ::testing::Values(Minus_K_Case{"AsRead", false}, Minus_K_Case{"AfterARun", true}),
                         [](const ::testing::TestParamInfo<Minus_K_Case>& i) { return std::string(i.param.name); });

// Dropping from three vectors to one changes Nvk and leaves all three stored components in place.
// The flag is 'N' because the -k box was not ticked.
TEST_F(Parameter_Dialogs, VectorsLoweredCountKeepsTheComponents) {
  Make_Job(1, 1);
  job::Phase(1).Nvk = 3;
  for (int v = 1; v <= 3; ++v) codes::Vector(1, v).K[0].Value = 0.1f * static_cast<float>(v);
  edit(kVectorCount, 0, 0, 1);
  press(kPropagationVectorsDialog, 1);
  Propagation_Vectors_Dialog(1);
  EXPECT_EQ(job::Phase(1).Nvk, 1);
  EXPECT_EQ(job::Phase(1).Nvk_Negative, 'N');
  for (int v = 1; v <= 3; ++v) EXPECT_FLOAT_EQ(codes::Vector(1, v).K[0].Value, 0.1f * static_cast<float>(v)) << v;
}

// With no vectors, the grid and the -k box are both disabled, and raising the spin to 2 enables
// them. Vector 1 still holds 0.25 in the job from before, yet the new rows have cells without a
// number, so OK is refused and the stored 0.25 has to survive.
TEST_F(Parameter_Dialogs, VectorsRaisedFromZeroGiveEmptyRowsThatOkRefuses) {
  Make_Job(1, 1);
  codes::Vector(1, 1).K[0].Value = 0.25f;
  bool grid_before = true, box_before = true, grid_after = false, box_after = false;
  int rows = 0;
  Dialog_Message_Observer() = [&, n = 0](int, const ui::Message& m) mutable {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    const bool g = ui::find_widget(kPropagationGrid)->enabled;
    const bool b = ui::modeless_dialog(kPropagationVectorsDialog)->enabled(kMinusKBox).value_or(false);
    if (n++ == 0) {
      grid_before = g;
      box_before = b;
    } else {
      grid_after = g;
      box_after = b;
      rows = ui::WGridRowCount(kPropagationGrid);
    }
  };
  probe();
  edit(kVectorCount, 0, 0, 2);
  probe();
  press(kPropagationVectorsDialog, 1);
  press(kPropagationVectorsDialog, 2);
  Propagation_Vectors_Dialog(1);
  EXPECT_FALSE(grid_before);
  EXPECT_FALSE(box_before);
  EXPECT_TRUE(grid_after);
  EXPECT_TRUE(box_after);
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  EXPECT_FLOAT_EQ(codes::Vector(1, 1).K[0].Value, 0.25f);
}

TEST_F(Parameter_Dialogs, VectorsRefineAllTouchesOnlyTheCountedRows) {
  Make_Job(1, 1);
  job::Phase(1).Nvk = 3;
  // Lowering the spin takes the rows beyond it off the grid.
  std::vector<bool> ticks;
  // Column 2 is the box of the first component. The loop runs to the grid's current row count, so
  // the expected two entries check both that the third row has gone and that Refine All reached
  // the rows that remain.
  on_probe([&] {
    for (int r = 1; r <= ui::WGridRowCount(kPropagationGrid); ++r) ticks.push_back(cell(kPropagationGrid, 2, r).checked);
  });
  edit(kVectorCount, 0, 0, 2);
  press(kPropagationVectorsDialog, 1342);
  probe();
  press(kPropagationVectorsDialog, 2);
  Propagation_Vectors_Dialog(1);
  EXPECT_EQ(ticks, (std::vector<bool>{true, true}));
  EXPECT_FLOAT_EQ(codes::Vector(1, 1).K[0].Code, 0.0f);  // Cancel writes nothing
}

// With -k in use each given vector takes two entries of the table, so the limit is half its size.
// The message puts that limit at 12, which makes this edit, half plus one, the smallest count to
// be refused. Nvk stays at its old 1.
TEST_F(Parameter_Dialogs, VectorsWithMinusKBeyondTheTableAreRefused) {
  Make_Job(1, 1);
  job::Phase(1).Nvk = 1;
  job::Phase(1).Nvk_Negative = 'Y';
  edit(kVectorCount, 0, 0, codes::kMaxVectors / 2 + 1);
  press(kPropagationVectorsDialog, 1);
  press(kPropagationVectorsDialog, 2);
  Propagation_Vectors_Dialog(1);
  EXPECT_TRUE(transcript_has("at most 12 propagation vectors"));
  EXPECT_EQ(job::Phase(1).Nvk, 1);
}

// The page buttons of dialog 104 reach the dialogs here.
TEST_F(Parameter_Dialogs, RegisteredForThePageButtons) {
  // This checks that each key has one entry after the registration in SetUp. It does not call the
  // entries, so it says nothing about which dialog a key opens.
  for (int key : {1396, 1383, 1271, 1271 + 100000, 1273, 1127, 1126}) EXPECT_EQ(Page_Dialogs().count(key), 1u) << key;
}

// ---------------------------------------------------------------------------
// Instrumental parameters (131)
// ---------------------------------------------------------------------------
TEST_F(Parameter_Dialogs, InstrumentTimeOfFlightBankAngleIsStoredWithoutACode) {
  Make_Job(1, 1);
  job::Pattern(1).Uni = 1;
  job::Pattern(1).TwoThetaBank = 90.0f;
  job::Global_Slot(1, 2) = {7000.5f, 21.0f};
  job::Global_Slot(1, 9) = {1.5f, 0.0f};
  std::string caption7, bank;
  bool box_read_only = false, box_after_refine = false, thermal_enabled = true;
  Dialog_Message_Observer() = [&, n = 0](int, const ui::Message& m) mutable {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    if (n++ == 0) {
      caption7 = ui::find_widget(kInstrumentGrid)->columns[6].caption;
      bank = cell(kInstrumentGrid, 7, 1).text;
      box_read_only = cell(kInstrumentGrid, 8, 1).read_only;
      thermal_enabled = ui::find_widget(kThermalGrid)->enabled;
    } else {
      box_after_refine = cell(kInstrumentGrid, 8, 1).checked;
    }
  };
  probe();
  edit(kInstrumentGrid, 1, 7, std::string("145.5"));
  // Refine All ticks the box in column 8 although the user cannot edit it. The later checks show
  // that this tick stays on screen: slot 9 keeps code 0, while slot 1 goes from 0 to 1 and slot 2
  // keeps its 21.
  press(kInstrumentalDialog, 1342);
  probe();
  press(kInstrumentalDialog, 1);
  Instrumental_Parameters_Dialog(1);
  // The two escaped bytes are the UTF-8 form of a single character, written out so that the test
  // does not depend on the encoding of the source.
  EXPECT_EQ(caption7, "2Theta(\xc2\xba)");
  EXPECT_EQ(bank, ui::format_value(90.0, "(f10.4)").value());
  EXPECT_TRUE(box_read_only);
  EXPECT_FALSE(thermal_enabled);
  EXPECT_TRUE(box_after_refine);  // on screen only
  EXPECT_FLOAT_EQ(job::Pattern(1).TwoThetaBank, 145.5f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 9).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 9).Value, 1.5f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 2).Value, 7000.5f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 2).Code, 21.0f);  // ticked: the code that refines stays
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 1).Code, 1.0f);
}

TEST_F(Parameter_Dialogs, InstrumentTwoRegimeCalibrationReadsBothGrids) {
  Make_Job(1, 1);
  job::Pattern(1).Uni = 1;
  job::Pattern(1).Npr = 10;
  for (int s = 1; s <= 8; ++s) job::Global_Slot(1, s).Value = static_cast<float>(s) + 0.25f;
  std::string caption5;
  bool thermal_enabled = false;
  on_probe([&] {
    caption5 = ui::find_widget(kInstrumentGrid)->columns[4].caption;
    thermal_enabled = ui::find_widget(kThermalGrid)->enabled;
  });
  probe();
  edit(kInstrumentGrid, 1, 5, std::string("-3.5"));
  edit(kThermalGrid, 1, 9, std::string("0.0125"));
  edit(kThermalGrid, 1, 10, true);
  press(kInstrumentalDialog, 1);
  Instrumental_Parameters_Dialog(1);
  EXPECT_EQ(caption5, "Dtt2 (not used)");
  EXPECT_TRUE(thermal_enabled);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 3).Value, -3.5f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 8).Value, 0.0125f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 8).Code, 1.0f);
  for (int s : {4, 5, 6, 7}) EXPECT_FLOAT_EQ(job::Global_Slot(1, s).Value, static_cast<float>(s) + 0.25f) << s;
}

// Here columns 7 and 8 stand for slot 9, and the box can be ticked. Column 3, the value of slot 2,
// is emptied in the same session: OK is refused for it, yet the tick on slot 9 is stored as code 1
// and slot 2 keeps its 0.
TEST_F(Parameter_Dialogs, InstrumentTwoThetaWavelengthIsRefinable) {
  Make_Job(1, 1);
  job::Global_Slot(1, 9).Value = 1.540560f;
  edit(kInstrumentGrid, 1, 8, true);
  edit(kInstrumentGrid, 1, 3, std::string(""));
  press(kInstrumentalDialog, 1);
  press(kInstrumentalDialog, 2);
  Instrumental_Parameters_Dialog(1);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 9).Value, 1.540560f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 9).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 2).Value, 0.0f);  // never the kit's undefined value
  EXPECT_TRUE(transcript_has("\"Instrumental Parameters Refinement: Pattern 1 \""));
}

// ---------------------------------------------------------------------------
// Micro-absorption (132)
// ---------------------------------------------------------------------------
struct More_Case {
  const char* name;
  // The value combines two flags: 1 for micro-absorption and 2 for the part that belongs to the
  // profiles. The box shows and changes the first, so ticking turns 2 into 3 and clearing turns 3
  // back into 2.
  int more;
  bool tick;             // the box's state at OK (changed by a click when it differs)
  bool type_values;      // P0, Cp, Tau typed before OK
  bool opens_ticked;
  int stored;
  bool refused;          // "Some fields are undefined"
};
void PrintTo(const More_Case& c, std::ostream* os) { *os << c.name; }

class Micro_Absorption_More : public Parameter_Dialogs, public ::testing::WithParamInterface<More_Case> {};

// The edits are pushed from inside the probe because they depend on how the dialog opened: the box
// is clicked when its state differs from the wanted one. The Cancel at the end closes the dialog
// in the refused case; in the others OK has already done so.
TEST_P(Micro_Absorption_More, StoresTheFlagAndKeepsTheProfilesPart) {
  const More_Case& c = GetParam();
  Make_Job(1, 1);
  job::Pattern(1).MORE = c.more;
  job::Global_Slot(1, 10) = {0.5f, 21.0f};
  // Starting from the opposite of the expected state makes the test fail if the probe does not
  // run.
  bool opened = !c.opens_ticked;
  Dialog_Message_Observer() = [&](int, const ui::Message& m) {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    opened = ui::modeless_dialog(kMicroAbsorptionDialog)->get_check_box(kMicroAbsorptionBox).value_or(false);
    // The helper performs the user's change and returns the message it causes, or nothing. The
    // message has to be queued so that the dialog reacts to the click; setting the box without it
    // would leave the grid in its previous state.
    if (opened != c.tick)
      if (const std::optional<ui::Message> change =
              ui::modeless_user_change(kMicroAbsorptionDialog, kMicroAbsorptionBox, c.tick))
        backend_.push_event(*change);
    if (c.type_values)
      for (int col : {1, 3, 5}) edit(kMicroAbsorptionGrid, 1, col, std::string("0.75"));
    press(kMicroAbsorptionDialog, 1);
    press(kMicroAbsorptionDialog, 2);
  };
  probe();
  Micro_Absorption_Dialog(1);
  EXPECT_EQ(opened, c.opens_ticked);
  EXPECT_EQ(job::Pattern(1).MORE, c.stored);
  EXPECT_EQ(transcript_has("Some fields are undefined"), c.refused);
  // When nothing is typed, the 0.5 in slot 10 must still be there, whether the box was cleared,
  // left alone or ticked and refused. With the box off at opening, ticking it gives empty cells
  // despite that 0.5; with it on, the cells hold numbers and OK goes through.
  if (!c.type_values) {
    EXPECT_FLOAT_EQ(job::Global_Slot(1, 10).Value, 0.5f);
  } else {
    EXPECT_FLOAT_EQ(job::Global_Slot(1, 12).Value, 0.75f);
  }
  // With the box clear at OK the old code 21 stays, so ticking the box again in a later session
  // finds the coefficient still refined.
  if (!c.tick) {
    EXPECT_FLOAT_EQ(job::Global_Slot(1, 10).Code, 21.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Micro_Absorption_More,
    ::testing::Values(More_Case{"OffStaysOff", 0, false, false, false, 0, false},
                      More_Case{"OffTickedEmptyIsRefused", 0, true, false, false, 0, true},
                      More_Case{"OffTickedWithValues", 0, true, true, false, 1, false},
                      More_Case{"OnClearedKeepsTheCoefficients", 1, false, false, true, 0, false},
                      More_Case{"ProfilesOnlyStaysTwo", 2, false, false, false, 2, false},
                      More_Case{"ProfilesTickedGivesThree", 2, true, true, false, 3, false},
                      More_Case{"BothStayThree", 3, true, false, true, 3, false},
                      More_Case{"BothClearedKeepsTheProfiles", 3, false, false, true, 2, false}),
    [](const ::testing::TestParamInfo<More_Case>& i) { return std::string(i.param.name); });

// The whole session of the vectors dialog on a phase of two vectors: the
// title, the cells by state, a tick, Fix All and OK, against a golden
// transcript checked by hand (EDITOR_DIALOGS_WRITE_GOLDEN rewrites it).
TEST_F(Parameter_Dialogs, VectorsSessionMatchesItsGoldenTranscript) {
  Make_Job(1, 2);
  job::Phase(2).Nvk = 2;
  // The codes give the transcript three kinds of cell: fixed with 0, refined with 21, and refined
  // with 31, which is shared with the slot of phase 1 set below. Changing one of these numbers
  // changes the recorded colours and so the golden text.
  codes::Vector(2, 1).K = {job::Parameter_Slot{0.5f, 0.0f}, job::Parameter_Slot{0.0f, 0.0f},
                           job::Parameter_Slot{0.25f, 21.0f}};
  codes::Vector(2, 2).K = {job::Parameter_Slot{0.0f, 0.0f}, job::Parameter_Slot{0.5f, 31.0f},
                           job::Parameter_Slot{0.0f, 0.0f}};
  job::Phase_Slot(1, 1, 1).Code = 31.0f;  // number 3 shared: red
  edit(kPropagationGrid, 1, 2, true);
  press(kPropagationVectorsDialog, 1343);
  press(kPropagationVectorsDialog, 1);
  Propagation_Vectors_Dialog(2);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/vectors_session.golden";
  // With the variable set, the file is rewritten before it is read back, so the comparison is
  // against the text just produced and passes whenever the file can be written. A run without the
  // variable is the one that compares. A golden file that cannot be opened reads as an empty
  // string, which differs from the transcript.
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  EXPECT_FLOAT_EQ(codes::Vector(2, 2).K[1].Code, 0.0f);
}

// ---------------------------------------------------------------------------
// Hkl-dependent shifts (199)
// ---------------------------------------------------------------------------
// The Laue-class table against the refinement core: for each class the core
// gives as many non-zero derivatives at a general hkl, in slots 64.. and
// 70.., as the table lists second- and fourth-order terms.
TEST_F(Parameter_Dialogs, ShiftClassesMatchTheCoresTerms) {
  ASSERT_EQ(Shift_Laue_Classes().size(), 15u);
  const std::vector<std::string> names = {"-1",   "1 2/m 1", "1 1 2/m", "mmm",  "4/m", "4/mmm", "-3R", "-3mR",
                                          "-3H",  "-3m1",    "-31m",    "6/m",  "6/mmm", "m3",  "m3m"};
  Make_Job(1, 1);
  for (std::size_t e = 0; e < 15; ++e) {
    const Shift_Laue_Class& c = Shift_Laue_Classes()[e];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Name, names[e]);
    job::Microstructure(1).ModS = c.Model;
    float shift = 0.0f;
    refine::profiles::Broadening_Derivatives d{};
    const refine::profiles::Metric_Coefficients v{};
    // The indices are 1.1, 1.7 and 2.3, which are non-zero and all different, so that a term does
    // not drop out because of a special reflection. What remains non-zero in d is then set by the
    // class alone.
    refine::profiles::Hkl_Shift_Refl(1, 1, 1, 1.1f, 1.7f, 2.3f, 1, 0.5f, shift, 1.0f, v, &d);
    std::size_t second = 0, fourth = 0;
    // The derivatives are laid out as the slots are: entries 0 to 5 for slots 64 to 69 and entries
    // 6 to 20 for slots 70 to 84. Each comparison adds 1 or 0, so the sums are the numbers of
    // terms the core uses.
    for (std::size_t i = 0; i < 6; ++i) second += d[i] != 0.0f;
    for (std::size_t i = 6; i < 21; ++i) fourth += d[i] != 0.0f;
    EXPECT_EQ(second, c.Second_Order.size());
    EXPECT_EQ(fourth, c.Fourth_Order.size());
  }
  // The sign is part of the model: -102 ends its second-order terms with D2_110, while 102 has
  // D2_101 there. A number that is not in the table gives a null pointer, which callers must test
  // for.
  EXPECT_EQ(Shift_Laue_Class_Of(-102)->Second_Order.back(), "D2_110");
  EXPECT_EQ(Shift_Laue_Class_Of(50), nullptr);
}

class Shift_Dialog : public Parameter_Dialogs {
 protected:
  void SetUp() override {
    Parameter_Dialogs::SetUp();
    Make_Job(1, 1);
    // Sol = 1 puts the shifts in use, and the other controls depend on it. The test that sets it
    // back to 0 finds all of them greyed.
    job::Phase(1).Sol = 1;
  }
  // The box columns are skipped, so the result has one caption for each value and box pair. A pair
  // without a term is still there, with a single space as its caption.
  static std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (const ui::GridColumn& c : ui::find_widget(kShiftTermGrid)->columns)
      if (c.kind == ui::CellKind::Real) out.push_back(c.caption);
    return out;
  }
};

// The combo edit changes the class before the probe, so the edits pushed from the probe act on the
// cubic layout. Its one second-order term is slot 64, and its fourth-order terms start at slot 70
// whatever the number before them: columns 1, 3 and 5 go to slots 64, 70 and 71. The fourth pair
// has no term and is read-only. Entry 15 is stored as model 114.
TEST_F(Shift_Dialog, CubicClassShowsThreeTermsAndStoresTheirSlots) {
  job::Microstructure(1).ModS = 101;
  std::vector<std::string> shown;
  bool last_read_only = false;
  Dialog_Message_Observer() = [&](int, const ui::Message& m) {
    if (m.type != ui::MessageType::Expose || m.window != kProbe) return;
    shown = captions();
    last_read_only = cell(kShiftTermGrid, 7, 1).read_only && cell(kShiftTermGrid, 8, 1).read_only;
    edit(kShiftTermGrid, 1, 1, std::string("0.5"));
    edit(kShiftTermGrid, 1, 3, std::string("1.5"));
    edit(kShiftTermGrid, 1, 5, std::string("2.5"));
    edit(kShiftTermGrid, 1, 6, true);
    press(kShiftDialog, 1);
  };
  edit(kShiftClassCombo, 0, 0, 15);
  probe();
  Shift_Parameters_Dialog(1, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"D2_200", "D4_400", "D4_220", " "}));
  EXPECT_TRUE(last_read_only);
  EXPECT_EQ(job::Microstructure(1).ModS, 114);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 64).Value, 0.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 70).Value, 1.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 71).Value, 2.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 71).Code, 1.0f);
  EXPECT_FALSE(transcript_has("undefined"));
}

// This class has four second-order and nine fourth-order terms, so the columns run on while the
// slots jump: column 7 is slot 67 and column 9 is slot 70. Slots 68 and 69 belong to no column;
// they are set to 9 to show that OK does not write to them. Slot 78, the last term, keeps 1 + 9 =
// 10.
TEST_F(Shift_Dialog, MonoclinicBUsesSlotSixtySevenAndSeventy) {
  job::Microstructure(1).ModS = 102;
  for (int i = 1; i <= 4; ++i) job::Phase_Slot(1, 1, 63 + i).Value = 0.1f * static_cast<float>(i);
  for (int j = 1; j <= 9; ++j) job::Phase_Slot(1, 1, 69 + j).Value = 1.0f + static_cast<float>(j);
  job::Phase_Slot(1, 1, 68).Value = 9.0f;
  job::Phase_Slot(1, 1, 69).Value = 9.0f;
  std::vector<std::string> shown;
  on_probe([&] { shown = captions(); });
  probe();
  edit(kShiftTermGrid, 1, 7, std::string("0.75"));  // D2_101
  edit(kShiftTermGrid, 1, 9, std::string("-4.5"));  // D4_400
  press(kShiftDialog, 1);
  Shift_Parameters_Dialog(1, 1);
  ASSERT_EQ(shown.size(), 13u);
  EXPECT_EQ(shown[3], "D2_101");
  EXPECT_EQ(shown[4], "D4_400");
  EXPECT_EQ(job::Microstructure(1).ModS, 102);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 67).Value, 0.75f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 70).Value, -4.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 68).Value, 9.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 69).Value, 9.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 78).Value, 10.0f);
}

// The layout is called for another class and then again for the same one. The second call must
// neither add columns nor change captions, and the 0.25 loaded at opening must stay in its cell
// through both. These calls change the screen alone: after Cancel the model is still 105.
TEST_F(Shift_Dialog, LayoutTwiceLeavesTheGridUnchanged) {
  job::Microstructure(1).ModS = 105;
  job::Phase_Slot(1, 1, 64).Value = 0.25f;
  std::vector<std::string> once, twice;
  std::string kept;
  on_probe([&] {
    Shift_Grid_Columns(103);
    once = captions();
    Shift_Grid_Columns(103);
    twice = captions();
    kept = cell(kShiftTermGrid, 1, 1).text;
  });
  probe();
  press(kShiftDialog, 2);
  Shift_Parameters_Dialog(1, 1);
  EXPECT_EQ(once, (std::vector<std::string>{"D2_200", "D2_020", "D2_002", "D4_400", "D4_040", "D4_004", "D4_220",
                                            "D4_202", "D4_022"}));
  EXPECT_EQ(once, twice);
  EXPECT_EQ(kept, ui::format_value(0.25, "(f12.5)").value());
  EXPECT_EQ(job::Microstructure(1).ModS, 105);
}

// A model of -3 means three rules, with five integers in each row and the value in slot 63 + r.
// Emptying the first integer of row 2 stops OK there, so rule 2 keeps its old integers and slot 65
// its 0.5 * 2 = 1.0, and the model is not shortened to the one complete row.
TEST_F(Shift_Dialog, RulesStopAtTheFirstIncompleteRow) {
  job::Microstructure(1).ModS = -3;
  for (int r = 1; r <= 3; ++r) {
    job::Microstructure(1).Shift_Condition_List[static_cast<std::size_t>(r - 1)].N = {1, 0, 0, 2, r};
    job::Phase_Slot(1, 1, 63 + r).Value = 0.5f * static_cast<float>(r);
  }
  edit(kShiftRulesGrid, 2, 1, std::string(""));
  press(kShiftDialog, 1);
  press(kShiftDialog, 2);
  Shift_Parameters_Dialog(1, 1);
  EXPECT_TRUE(transcript_has("Insufficient number of relations"));
  EXPECT_EQ(job::Microstructure(1).ModS, -3);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 65).Value, 1.0f);
  EXPECT_EQ(job::Microstructure(1).Shift_Condition_List[1].N, (std::array<int, 5>{1, 0, 0, 2, 2}));
}

TEST_F(Shift_Dialog, FiveRulesGiveModSMinusFive) {
  job::Microstructure(1).ModS = -3;
  for (int r = 1; r <= 5; ++r) {
    // Row r receives 1, 1, 1, 2, r and then the value r.25. For row 4 that is 1, 1, 1, 2, 4 with
    // 4.25, which OK stores in slot 67. The last integer differs from row to row, so a mix-up of
    // rows would be noticed.
    for (int c = 1; c <= 5; ++c) edit(kShiftRulesGrid, r, c, std::to_string(c == 5 ? r : (c == 4 ? 2 : 1)));
    edit(kShiftRulesGrid, r, 6, std::to_string(r) + ".25");
  }
  press(kShiftDialog, 1);
  Shift_Parameters_Dialog(1, 1);
  // OK counts the complete rows and stores the number with a minus sign, so filling two more rows
  // turns -3 into -5.
  EXPECT_EQ(job::Microstructure(1).ModS, -5);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 63 + r).Value, static_cast<float>(r) + 0.25f) << r;
    EXPECT_EQ(job::Microstructure(1).Shift_Condition_List[static_cast<std::size_t>(r - 1)].N[4], r);
  }
}

// Six controls are disabled at opening. OK must then leave the model at -3, so that switching the
// shifts on again later finds the rules as they were.
TEST_F(Shift_Dialog, NotInUseGreysEverythingAndOkStoresOnlySol) {
  job::Phase(1).Sol = 0;
  job::Microstructure(1).ModS = -3;
  std::vector<bool> enabled;
  on_probe([&] {
    for (int id : {kShiftGrid, kShiftTabs, kShiftAxisGrid, kShiftRulesGrid, kShiftClassCombo, kShiftTermGrid})
      enabled.push_back(ui::find_widget(id)->enabled);
  });
  probe();
  press(kShiftDialog, 1);
  Shift_Parameters_Dialog(1, 1);
  EXPECT_EQ(enabled, std::vector<bool>(6, false));
  EXPECT_EQ(job::Phase(1).Sol, 0);
  EXPECT_EQ(job::Microstructure(1).ModS, -3);
}

// Two sessions. In the first the model is 1 and an unedited OK must store 1 again, not the -1 of
// the other axis form. In the second the model 50 is in no table: the tabs and the axis grid open
// disabled and OK asks for the axis vector. The model is already -1 by then, and the Cancel does
// not put 50 back.
TEST_F(Shift_Dialog, CosineAxisKeepsItsFormAndAnUnknownModelAsksForTheAxis) {
  job::Microstructure(1).ModS = 1;
  job::Microstructure(1).Shift_Direction.V = {0.0f, 0.0f, 1.0f};
  press(kShiftDialog, 1);
  Shift_Parameters_Dialog(1, 1);
  EXPECT_EQ(job::Microstructure(1).ModS, 1);
  // This has to be checked between the sessions, because the second one puts an \"undefined\"
  // message into the same transcript.
  EXPECT_FALSE(transcript_has("undefined"));
  job::Microstructure(1).ModS = 50;
  bool tabs = true, axis = true;
  on_probe([&] {
    tabs = ui::find_widget(kShiftTabs)->enabled;
    axis = ui::find_widget(kShiftAxisGrid)->enabled;
  });
  probe();
  press(kShiftDialog, 1);
  press(kShiftDialog, 2);
  Shift_Parameters_Dialog(1, 1);
  EXPECT_FALSE(tabs);
  EXPECT_FALSE(axis);
  EXPECT_TRUE(transcript_has("Some cells are undefined in axis vector"));
  EXPECT_EQ(job::Microstructure(1).ModS, -1);
}

// ---------------------------------------------------------------------------
// Profile parameters (200)
// ---------------------------------------------------------------------------
struct Profile_Layout_Case {
  const char* name;
  int uni, npr;
  std::vector<std::string> width;  // value captions of grid 1381
  std::vector<std::string> shape;  // value captions of grid 1380
  // Counted from 1 over value and box columns together: 7 means that the first three pairs can be
  // edited and the fourth cannot, and 1 means that the whole grid is closed.
  int shape_read_only_from;        // first read-only column of 1380 (0: none)
  bool thermal_enabled, size_length_enabled;
};
void PrintTo(const Profile_Layout_Case& c, std::ostream* os) { *os << c.name; }

class Profile_Layouts : public Parameter_Dialogs, public ::testing::WithParamInterface<Profile_Layout_Case> {
 protected:
  static std::vector<std::string> value_captions(int grid) {
    std::vector<std::string> out;
    for (const ui::GridColumn& c : ui::find_widget(grid)->columns)
      if (c.kind == ui::CellKind::Real) out.push_back(c.caption);
    return out;
  }
};

TEST_P(Profile_Layouts, GridsFollowThePatternKindAndProfile) {
  const Profile_Layout_Case& c = GetParam();
  Make_Job(1, 1);
  job::Pattern(1).Uni = c.uni;
  job::Phase_Pattern(1, 1).Npr = c.npr;
  // Each slot holds its own number, so the text of a cell tells which slot it was read from, and
  // after OK a value stored in the wrong slot stands out.
  for (int s = 1; s <= 63; ++s) job::Phase_Slot(1, 1, s).Value = static_cast<float>(s);
  std::vector<std::string> width, shape;
  int read_only_from = 0;
  bool thermal = false, size_length = false;
  std::string slot41_shape, slot41_size;
  on_probe([&] {
    width = value_captions(kWidthGrid);
    shape = value_captions(kShapeGrid);
    const auto& cells = ui::find_widget(kShapeGrid)->cells[0];
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i].read_only) {
        read_only_from = static_cast<int>(i) + 1;
        break;
      }
    thermal = ui::find_widget(kThermalDecayGrid)->enabled;
    size_length = ui::find_widget(kSizeLengthGrid)->enabled;
    // For the case with Uni 1 and Npr 12, slot 41 is shown in two grids at once, in column 3 of
    // the shape grid and column 1 of the size-length grid. Both must show 41, and an OK that reads
    // both must leave 41 in the slot.
    slot41_shape = cell(kShapeGrid, 3, 1).text;
    slot41_size = cell(kSizeLengthGrid, 1, 1).text;
  });
  probe();
  press(kProfileDialog, 1);
  Profile_Parameters_Dialog(1, 1);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(shape, c.shape);
  EXPECT_EQ(read_only_from, c.shape_read_only_from);
  EXPECT_EQ(thermal, c.thermal_enabled);
  EXPECT_EQ(size_length, c.size_length_enabled);
  if (c.uni == 1 && c.npr == 12) {
    EXPECT_EQ(slot41_shape, ui::format_value(41.0, "(f12.6)").value());
    EXPECT_EQ(slot41_size, ui::format_value(41.0, "(f12.6)").value());
  }
  // An OK without edits stores what was there.
  EXPECT_FALSE(transcript_has("undefined"));
  for (int s = 1; s <= 63; ++s) EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, s).Value, static_cast<float>(s)) << s;
}

// Nine terms and one spare pair, whose caption is a single space. Both time-of-flight cases use
// the list, since their width grids are the same and the profiles differ in the other grids.
const std::vector<std::string> kTofWidth = {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz", " "};
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Profile_Layouts,
    ::testing::Values(
        Profile_Layout_Case{"TofNpr10", 1, 10, kTofWidth, {"Extinc", "Abs1", "Abs2", " "}, 7, true, false},
        Profile_Layout_Case{"TofNpr12", 1, 12, kTofWidth, {"Extinc", "Abs1", "Abs2", " "}, 7, false, true},
        Profile_Layout_Case{"TwoThetaNpr0", 0, 0, {"U", "V", "W", "IG"}, {" ", " ", " ", " "}, 1, false, false},
        Profile_Layout_Case{"TwoThetaNpr3", 0, 3, {"U", "V", "W", "IG"}, {" ", " ", " ", " "}, 1, false, false},
        Profile_Layout_Case{"TwoThetaNpr7", 0, 7, {"U", "V", "W", "IG"}, {"X", "Y", "SZ", " "}, 7, false, true},
        Profile_Layout_Case{"TwoThetaNpr11", 0, 11,
                            {"Ul", "Vl", "Wl", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"},
                            {"Eta_0l", "X_l", "Eta_0r", "X_r "}, 0, false, false},
        Profile_Layout_Case{"TwoThetaNpr13", 0, 13, {"U", "V", "W", "IG"},
                            {"Shape", "Shape #1", "Shape #2", "Shape #3"}, 0, false, false}),
    [](const ::testing::TestParamInfo<Profile_Layout_Case>& i) { return std::string(i.param.name); });

// U is slot 3 and V is slot 4. Ticking U's box paints the cell again, so the typed 0.123456 must
// be kept to all six decimals. V has a seventh decimal that its cell does not show, and keeps it
// because the cell was not touched. Fix All comes after the tick, so U's code ends at 0.
TEST_F(Parameter_Dialogs, ProfileSixDecimalsSurviveABoxClick) {
  Make_Job(1, 1);
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Phase_Slot(1, 1, 4).Value = -0.1234567f;  // V, untouched
  edit(kWidthGrid, 1, 1, std::string("0.123456"));
  edit(kWidthGrid, 1, 2, true);  // the click shows U again
  press(kProfileDialog, 1343);
  press(kProfileDialog, 1);
  Profile_Parameters_Dialog(1, 1);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 3).Value, 0.123456f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 4).Value, -0.1234567f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 3).Code, 0.0f);  // Fix All after the tick
}

// Axis a keeps its value in slot 84 + 2a, which is 86, 88 and 90 for the three axes. After the
// spin goes from 3 to 2, row 2 can still be edited up to column 6, row 3 is closed, and the third
// axis keeps its 0.75 in slot 90 although it is no longer counted.
TEST_F(Parameter_Dialogs, ProfileOrientationAxesFollowTheSpin) {
  Make_Job(1, 1);
  job::Pattern(1).Nor = 2;
  job::Phase_Pattern(1, 1).naxes = 3;
  for (int a = 1; a <= 3; ++a) job::Phase_Slot(1, 1, 84 + 2 * a).Value = 0.25f * static_cast<float>(a);
  std::vector<bool> row2, row3;
  bool integration = true;
  on_probe([&] {
    for (int c = 1; c <= 7; ++c) {
      row2.push_back(cell(kAxisGrid, c, 2).read_only);
      row3.push_back(cell(kAxisGrid, c, 3).read_only);
    }
    integration = ui::find_widget(kIntegrationSpin)->enabled;
  });
  edit(kAxisCountSpin, 0, 0, 2);
  probe();
  press(kProfileDialog, 1);
  Profile_Parameters_Dialog(1, 1);
  EXPECT_EQ(row2, (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_EQ(row3, std::vector<bool>(7, true));
  EXPECT_FALSE(integration);
  EXPECT_EQ(job::Phase_Pattern(1, 1).naxes, 2);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 90).Value, 0.75f);
}

// With Nor 0 the spin shows one axis and columns 1 to 3 of its row, the direction, can be edited;
// columns 4 to 7 cannot. The edit in column 3 goes to Pr3, and Pr1 keeps the 1 it had.
TEST_F(Parameter_Dialogs, ProfileSingleAxisEditsOnlyItsDirection) {
  Make_Job(1, 1);
  job::Pattern(1).Nor = 0;
  job::Phase_Pattern(1, 1).Pr1 = 1.0f;
  std::vector<bool> row1;
  int spin = 0;
  on_probe([&] {
    for (int c = 1; c <= 7; ++c) row1.push_back(cell(kAxisGrid, c, 1).read_only);
    spin = ui::WGetValue(kAxisCountSpin).value_or(-1);
  });
  probe();
  edit(kAxisGrid, 1, 3, std::string("2"));
  press(kProfileDialog, 1);
  Profile_Parameters_Dialog(1, 1);
  EXPECT_EQ(row1, (std::vector<bool>{false, false, false, true, true, true, true}));
  EXPECT_EQ(spin, 1);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Pr3, 2.0f);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Pr1, 1.0f);
}

TEST_F(Parameter_Dialogs, ProfileSecondWavelengthBoxClearedKeepsTheSlots) {
  Make_Job(1, 1);
  job::Pattern(1).Lambda2_UVW_Given = 1;
  job::Phase_Slot(1, 1, 43) = {0.5f, 21.0f};
  std::string u2;
  // The box is cleared from inside the probe, since the change can be made only on an open dialog,
  // and OK is pushed behind it so that the click is handled first. Clearing the box sets the flag
  // to 0 but leaves slot 43 with its value and code for later use.
  on_probe([&] {
    u2 = cell(kSecondWavelengthGrid, 1, 1).text;
    if (const std::optional<ui::Message> m = ui::modeless_user_change(kProfileDialog, kSecondWavelengthBox, false))
      backend_.push_event(*m);
    press(kProfileDialog, 1);
  });
  probe();
  Profile_Parameters_Dialog(1, 1);
  EXPECT_EQ(u2, ui::format_value(0.5, "(f12.6)").value());
  EXPECT_EQ(job::Pattern(1).Lambda2_UVW_Given, 0);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 43).Value, 0.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 43).Code, 21.0f);
}

// The number in the message tells which group stopped OK. The factor grid comes before the
// asymmetry grid, so 2.0 is already stored in slot 1 when the empty asymmetry cell is met; slot 14
// keeps 3.5.
TEST_F(Parameter_Dialogs, ProfileEmptyCellStopsItsGroupWithItsMessage) {
  Make_Job(1, 1);
  job::Phase_Slot(1, 1, 14).Value = 3.5f;
  edit(kFactorGrid, 1, 1, std::string("2.0"));
  edit(kAsymmetryGrid, 1, 1, std::string(""));
  press(kProfileDialog, 1);
  press(kProfileDialog, 2);
  Profile_Parameters_Dialog(1, 1);
  EXPECT_TRUE(transcript_has("Some fields are undefined (2)"));
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 1).Value, 2.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 14).Value, 3.5f);
  EXPECT_TRUE(transcript_has("\"Profile Parameters: Phase  1   Pattern 1 \""));
}

// ---------------------------------------------------------------------------
// Strain and size harmonics layouts
// ---------------------------------------------------------------------------
std::vector<std::string> real_captions(int grid) {
  std::vector<std::string> out;
  for (const ui::GridColumn& c : ui::find_widget(grid)->columns)
    if (c.kind == ui::CellKind::Real) out.push_back(c.caption);
  return out;
}

// Against the refinement core: at a general hkl of a triclinic cell the
// core's strain (Str 1) and size-harmonics derivatives have as many non-zero
// entries as the tables list parameters.
TEST_F(Parameter_Dialogs, HarmonicsTablesMatchTheCoresBases) {
  Make_Job(1, 1);
  job::Job().Sizes.MaxREFLX = 10;
  job::Pattern(1).Lambda1 = 1.54f;
  // Different lengths and angles away from 90 degrees keep the cell free of any symmetry of its
  // own, so a term that vanishes does so because of the model under test.
  tavelox::cell::Set_Unit_Cell({5.0f, 6.0f, 7.0f}, {80.0f, 100.0f, 110.0f}, codes::Phase_Areas(1).Cell);
  const refine::profiles::Metric_Coefficients v{{{0.04f, 0.0f, 0.0f}, {0.0f, 0.03f, 0.0f}, {0.0f, 0.0f, 0.02f}}};
  const float h = 1.1f, k = 1.7f, l = 2.3f;
  // The reflection's quadratic form is computed from the same diagonal metric that is passed as v,
  // so the two agree: 0.04 * 1.21 + 0.03 * 2.89 + 0.02 * 5.29 = 0.2409. Change both together.
  const float m = 0.04f * h * h + 0.03f * k * k + 0.02f * l * l;
  auto nonzero = [](const refine::profiles::Broadening_Derivatives& d) {
    std::size_t n = 0;
    for (float x : d) n += x != 0.0f;
    return n;
  };
  ASSERT_EQ(Strain_Harmonics_Models().size(), 15u);
  for (const Harmonics_Model& c : Strain_Harmonics_Models()) {
    SCOPED_TRACE("strain " + std::to_string(c.Model));
    job::Microstructure(1).Str = 1;
    job::Microstructure(1).Strain_Model = c.Model;
    float dst2 = 0.0f;
    refine::profiles::Broadening_Derivatives d{};
    refine::profiles::STRAIN(1, 1, h, k, l, 1, dst2, m, v, &d);
    EXPECT_EQ(nonzero(d), c.Names.size());
  }
  ASSERT_EQ(Size_Harmonics_Models().size(), 8u);
  for (const Harmonics_Model& c : Size_Harmonics_Models()) {
    SCOPED_TRACE("size " + std::to_string(c.Model));
    // The strain loop has left Str at 1, so it is put back to 0 before the size model is tried.
    job::Microstructure(1).Str = 0;
    job::Microstructure(1).Size_Model = c.Model;
    float hz = 0.0f;
    refine::profiles::Broadening_Derivatives d{};
    refine::profiles::Size_Broadening_Refl(1, 1, 1, h, k, l, 1, hz, m, v, &d);
    EXPECT_EQ(nonzero(d), c.Names.size());
  }
}

// Against the point groups: the quartic forms in h, k, l that a Laue class
// leaves invariant (its operators from python3-gemmi 0.5.7, solved with
// numpy) span dimension terms, and only the monomials h^H k^K l^L listed
// (HKL) carry a coefficient in some invariant form. Every parameter of a
// class must name such a monomial, once, and a class cannot have more
// parameters than independent forms.
TEST_F(Parameter_Dialogs, StrainTermsAreInvariantsOfTheirLaueClass) {
  struct Laue_Invariants {
    const char* name;
    // The number of independent invariant forms, which is an upper limit for the parameters of the
    // class. It can be smaller than the number of monomials listed, because several monomials may
    // occur together in one form: m3m has six monomials and two forms.
    std::size_t dimension;
    const char* monomials;
  };
  const std::vector<Laue_Invariants> reference = {
      {"-1", 15, "400 040 004 220 202 022 211 121 112 310 301 130 103 013 031"},
      {"1 2/m 1", 9, "400 040 004 220 202 022 121 301 103"},
      {"1 1 2/m", 9, "400 040 004 220 202 022 112 310 130"},
      {"mmm", 6, "400 040 004 220 202 022"},
      {"4/m", 5, "400 040 004 220 202 022 310 130"},
      {"4/mmm", 4, "400 040 004 220 202 022"},
      {"-3R", 5, "400 040 004 220 202 022 211 121 112 310 301 130 031"},  // hexagonal axes
      {"-3mR", 4, "400 040 004 220 202 022 211 121 112 310 301 130 031"},
      {"-3", 5, "400 040 004 220 202 022 211 121 112 310 301 130 031"},
      {"-3m1", 4, "400 040 004 220 202 022 211 121 112 310 301 130 031"},
      {"-31m", 4, "400 040 004 220 202 022 211 121 112 310 130"},
      {"6/m", 3, "400 040 004 220 202 022 112 310 130"},
      {"6/mmm", 3, "400 040 004 220 202 022 112 310 130"},
      {"m3", 2, "400 040 004 220 202 022"},
      {"m3m", 2, "400 040 004 220 202 022"}};
  std::size_t seen = 0;
  for (const Harmonics_Model& c : Strain_Harmonics_Models()) {
    SCOPED_TRACE(c.Class);
    const auto r =
        std::find_if(reference.begin(), reference.end(), [&](const Laue_Invariants& x) { return c.Class == x.name; });
    // This has to be an assertion that stops the test, because the lines below read through r, and
    // the end of the list must not be dereferenced.
    ASSERT_NE(r, reference.end());
    ++seen;
    EXPECT_LE(c.Names.size(), r->dimension);
    // The spaces at both ends let each name be searched as a whole word: S_400 is looked for as \"
    // 400 \". Without them the first and last monomials in the list would not be found.
    const std::string allowed = std::string(" ") + r->monomials + " ";
    std::vector<std::string> names = c.Names;
    for (const std::string& n : names) {
      SCOPED_TRACE(n);
      // The size is asserted first, as the prefix and the three digits are then cut out by
      // position.
      ASSERT_EQ(n.size(), 5u);
      EXPECT_EQ(n.substr(0, 2), "S_");
      EXPECT_NE(allowed.find(" " + n.substr(2) + " "), std::string::npos);
    }
    // Sorting brings equal names together, so one pass over neighbours finds a duplicate. It works
    // on a copy, since the order in the table is the order of the grid columns.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  }
  EXPECT_EQ(seen, reference.size());
}

struct Harmonics_Case {
  const char* name;
  bool strain;
  int model;
  // Value and box columns together, so twice the number of captions: the triclinic strain class
  // has 15 terms and 30 columns.
  int columns;
  std::vector<std::string> captions;
  int entry;
};
void PrintTo(const Harmonics_Case& c, std::ostream* os) { *os << c.name; }

class Harmonics_Layouts : public Parameter_Dialogs, public ::testing::WithParamInterface<Harmonics_Case> {};

// No dialog is opened here. The first layout call creates the grid, and the combo is made by hand
// with 16 placeholder entries, because the layout also selects the entry of the class in it.
TEST_P(Harmonics_Layouts, ColumnsCaptionsAndEntry) {
  const Harmonics_Case& c = GetParam();
  const int grid = c.strain ? kStrainHarmonicsGrid : kSizeHarmonicsGrid;
  const int combo = c.strain ? kStrainClassCombo : kSizeClassCombo;
  ui::WListCreate(c.strain ? kStrainHarmonicsPage : kSizeHarmonicsPage, combo, ui::WidgetKind::Combo,
                  std::vector<std::string>(16, "x"));
  auto lay = [&](int model) { c.strain ? Strain_Grid_Columns(model) : Size_Harmonics_Grid_Columns(model); };
  lay(c.strain ? 1 : 15);  // another class first: the layout changes the grid
  // The value is put in before the class is changed. It must still be in the first cell after two
  // further layouts, even when the grid shrinks from 30 columns to 8.
  ui::WGridPutCellReal(grid, 1, 1, 0.5, "(f12.5)");
  lay(c.model);
  const std::vector<std::string> once = real_captions(grid);
  lay(c.model);
  EXPECT_EQ(real_captions(grid), once);
  EXPECT_EQ(static_cast<int>(ui::find_widget(grid)->columns.size()), c.columns);
  EXPECT_EQ(once, c.captions);
  EXPECT_EQ(ui::WGetValue(combo).value_or(0), c.entry);
  EXPECT_EQ(cell(grid, 1, 1).text, ui::format_value(0.5, "(f12.5)").value());
  // Caption i belongs to value column 2i + 1. A blank caption and a read-only cell must go
  // together, so that the user cannot type into a column without a term.
  for (std::size_t i = 0; i < c.captions.size(); ++i)
    EXPECT_EQ(cell(grid, 2 * static_cast<int>(i) + 1, 1).read_only, c.captions[i] == " ") << i;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Harmonics_Layouts,
    ::testing::Values(
        Harmonics_Case{"StrainTriclinic", true, 1, 30,
                       {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121", "S_112", "S_310",
                        "S_301", "S_130", "S_103", "S_013", "S_031"},
                       1},
        Harmonics_Case{"StrainCubicAfterTriclinic", true, 13, 8, {"S_400", "S_220", " ", " "}, 14},
        Harmonics_Case{"StrainHexagonal", true, 9, 8, {"S_400", "S_004", "S_112", " "}, 10},
        Harmonics_Case{"StrainMonoclinicC", true, -2, 18,
                       {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"}, 3},
        Harmonics_Case{"SizeCubic", false, 17, 10, {"K00", "K41", "K61", "K62", "K81"}, 4},
        Harmonics_Case{"SizeTriclinic", false, 22, 12, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}, 1},
        Harmonics_Case{"SizeTetragonal", false, 21, 16, {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"},
                       10}),
    [](const ::testing::TestParamInfo<Harmonics_Case>& i) { return std::string(i.param.name); });

// No grid exists when the test starts, so the null pointers show that a model outside the tables
// is turned away before the layout creates anything.
TEST_F(Parameter_Dialogs, HarmonicsModelsOutsideTheTablesChangeNothing) {
  for (int model : {-1, 0, 15}) Strain_Grid_Columns(model);
  for (int model : {14, 23}) Size_Harmonics_Grid_Columns(model);
  EXPECT_EQ(ui::find_widget(kStrainHarmonicsGrid), nullptr);
  EXPECT_EQ(ui::find_widget(kSizeHarmonicsGrid), nullptr);
}

}  // namespace
}  // namespace editor::dialogs::test

// ---------------------------------------------------------------------------
// A save read back by the reader
// ---------------------------------------------------------------------------
namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace codes = refine::codes;

// This fixture works on a job loaded from a file instead of one built by Make_Job. The dialogs'
// global state is reset before registration and again at the end, so that nothing carries over
// from one test to the next.
class Parameter_Dialogs_Save : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Parameter_Dialogs();
    // The copy fails with an exception if mag.vmf already exists, so each test needs a working
    // directory without one. The copy also keeps the fixture itself from being changed.
    std::filesystem::copy_file(editor::test::fixture_path("magnetic_phases.vmf"), "mag.vmf");
    editor::test::write_file("mag.int", "");
    open_editor();
    load("mag");
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

// The edits go through two dialogs, the writer and the reader, and are then looked up in the
// reloaded job. Phase 2 starts with the -k vector added by the load; the vectors dialog must take
// it back to the given list, or the file would carry the doubled count in place of -1.
TEST_F(Parameter_Dialogs_Save, EditedVectorsAndScalesComeBackFromTheFile) {
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  // The load runs the symmetry set-up, which adds the -k vectors.
  ASSERT_EQ(job::Written_Nvk(job::Phase(2)), -1);
  ASSERT_EQ(job::Phase(2).Nvk_Negative, 'Y');
  backend_.push_edit({kPropagationGrid, 1, 1, std::string("0.125")});
  backend_.push_edit({kPropagationGrid, 1, 2, true});
  backend_.push_event(ui::Message::push_button(kPropagationVectorsDialog, 1));
  Propagation_Vectors_Dialog(2);
  backend_.push_edit({kScaleGrid, 1, 1, std::string("2.5")});
  // Column 5 of the cell grid is the second angle, index 4 in the stored table. This grid has no
  // box columns, so its columns follow the six cell parameters directly.
  backend_.push_edit({kCellGrid, 1, 5, std::string("100.25")});
  backend_.push_event(ui::Message::push_button(kIntegratedIntensityDialog, 1));
  Integrated_Intensity_Dialog(3, 1);
  std::string text;
  ASSERT_TRUE(Write_Job_File("saved.vmf", text)) << text;
  const std::string saved = editor::test::read_file("saved.vmf");
  EXPECT_NE(saved.find("0.0000  -1   0"), std::string::npos) << saved;  // Nvk written as -1
  load("saved");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_EQ(job::Written_Nvk(job::Phase(2)), -1);
  EXPECT_EQ(job::Phase(2).Nvk_Negative, 'Y');
  EXPECT_FLOAT_EQ(codes::Vector(2, 1).K[0].Value, 0.125f);
  // Refined, and shared with its opposite that the load's set-up added.
  EXPECT_GE(std::fabs(codes::Vector(2, 1).K[0].Code), 10.0f);
  EXPECT_FLOAT_EQ(codes::Vector(2, 2).K[0].Code, -codes::Vector(2, 1).K[0].Code);
  // The untouched component keeps every digit the file gave, not the five shown.
  EXPECT_FLOAT_EQ(codes::Vector(2, 1).K[2].Value, 0.333333f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(3, 1, 1).Value, 2.5f);
  EXPECT_FLOAT_EQ(job::Microstructure(3).Phase_Cell_Table[0][4], 100.25f);
  // Item by item: the reloaded job saved again gives the same file.
  const auto items = editor::test::job_items();
  ASSERT_TRUE(Write_Job_File("again.vmf", text)) << text;
  load("again");
  EXPECT_EQ(editor::test::job_items(), items);
}

// Both files come from the same writer, one before and one after the three cancelled sessions, so
// a difference can come only from the job. Each session holds at least one edit that OK would have
// tried to store: a component and a count, a scale, and the number of further parameters.
TEST_F(Parameter_Dialogs_Save, CancelLeavesTheSavedFileByteForByte) {
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  std::string text;
  ASSERT_TRUE(Write_Job_File("before.vmf", text)) << text;
  backend_.push_edit({kPropagationGrid, 1, 1, std::string("0.125")});
  backend_.push_edit({kVectorCount, 0, 0, 2});
  backend_.push_event(ui::Message::push_button(kPropagationVectorsDialog, 2));
  Propagation_Vectors_Dialog(2);
  backend_.push_edit({kScaleGrid, 1, 1, std::string("2.5")});
  backend_.push_event(ui::Message::push_button(kIntegratedIntensityDialog, 2));
  Integrated_Intensity_Dialog(3, 1);
  backend_.push_edit({kFurtherCountSpin, 0, 0, 4});
  backend_.push_event(ui::Message::push_button(kFurtherParametersDialog, 2));
  Further_Parameters_Dialog(1, 1);
  ASSERT_TRUE(Write_Job_File("after.vmf", text)) << text;
  EXPECT_EQ(editor::test::read_file("after.vmf"), editor::test::read_file("before.vmf"));
}

}  // namespace
}  // namespace editor::dialogs::test
