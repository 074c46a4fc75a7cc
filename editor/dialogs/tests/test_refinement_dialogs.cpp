// The refinement information dialog with its pages and dispatchers, and the
// background dialogs, driven headless by scripted edits and buttons.
#include <cmath>
#include <fstream>
#include <iterator>

#include "editor/dialogs/general/general_internal.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Drives complete dialog sessions from a script. A test queues edits, probes and button presses in
// the headless backend and then calls the dialog, which works through them in that order before
// the call returns; so the whole script has to be queued first. Results are checked afterwards in
// the job, the editor's change flag and the transcript. What exists only while the dialog is open,
// such as cell colours or enabled pages, is copied into local variables at a probe. The
// parameterised tests run one such script, or one page fill, over a table of cases.
constexpr int kProbe = 8383;  // an expose message of no window: the tests look at an open dialog

class Refinement_Dialogs : public Dialog_Test {
 protected:
  void probe() { backend_.push_event(ui::Message::expose(kProbe)); }
  // In the dialogs driven here button 1 is OK and button 2 Cancel. An OK that is refused leaves
  // the dialog open, which is why some scripts press 2 after 1.
  void press(int dialog, int button) { backend_.push_event(ui::Message::push_button(dialog, button)); }
  // Rows and columns count from 1 in a grid; a widget that is no grid is addressed with 0, 0.
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  // Runs f at each probe of an open dialog.
  void on_probe(std::function<void()> f) {
    // There is one observer, so a second call replaces the first. The function usually fills
    // locals of the test by reference, which works because the dialog runs and returns inside the
    // test.
    Dialog_Message_Observer() = [f = std::move(f)](int, const ui::Message& m) {
      if (m.type == ui::MessageType::Expose && m.window == kProbe) f();
    };
  }
  const ui::GridCell& cell(int grid, int column, int row) {
    // The column comes before the row here, the other way round from edit(). The reference points
    // into the widget, so it is used inside a probe and not kept.
    return ui::find_widget(grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // Nba as the editor keeps it: signed, the sign mark agreeing.
  void set_nba(int p, int nba) {
    job::Pattern(p).Nba = nba;
    job::Pattern(p).Nba_Sign = nba < 0 ? -1 : 1;
  }
  int signed_nba(int p) {
    // Reading Nba back also checks that the mark was stored with it: a negative Nba with a
    // positive mark would fail here.
    EXPECT_EQ(job::Pattern(p).Nba < 0, job::Pattern(p).Nba_Sign < 0);
    return job::Pattern(p).Nba;
  }
};

TEST_F(Refinement_Dialogs, PagesBeyondTheJobAreDisabled) {
  Make_Job(3, 2);
  std::vector<bool> patterns, phases;
  int tab_after_refusal = 0;
  on_probe([&] {
    // All seven pattern pages and eight phase pages are asked, not only those of the job, because
    // the pages without a pattern or phase are the ones of interest.
    for (int p = 1; p <= 7; ++p) patterns.push_back(Pattern_Page_Enabled(p));
    for (int k = 1; k <= 8; ++k) phases.push_back(Phase_Page_Enabled(k));
    tab_after_refusal = ui::find_widget(kPatternTabs)->value;
  });
  // The job has three patterns, so tab 5 is refused and the tab control must be back on 1 at the
  // probe.
  edit(kPatternTabs, 0, 0, 5);  // a page without a pattern
  probe();
  Refinement_Information_Dialog();
  EXPECT_EQ(patterns, (std::vector<bool>{true, true, true, false, false, false, false}));
  EXPECT_EQ(phases, (std::vector<bool>{true, true, false, false, false, false, false, false}));
  EXPECT_EQ(tab_after_refusal, 1);
  EXPECT_TRUE(transcript_has("modeless dialog 104 \"Refinement Information\""));
}

TEST_F(Refinement_Dialogs, OkStoresTheSettingsAndEachPagesWeights) {
  Make_Job(2, 1);
  job::Job().Control.Dum = 3;
  job::Phase_Pattern(1, 1).Contribution = 1;
  edit(Page_Widget(kPatternPages[0], 1094), 0, 0, 7);
  // List entries count from 1 and Iwg from 0: entry 2 is stored as Iwg 1, and entry 3 on the
  // second page as 2.
  edit(Page_Widget(kPatternPages[0], 1209), 0, 0, 2);
  // The edit of page 1 has to outlast this change of page, as OK comes while page 2 is in front.
  edit(kPatternTabs, 0, 0, 2);
  edit(Page_Widget(kPatternPages[1], 1209), 0, 0, 3);
  backend_.push_event(ui::Message{});  // nothing
  // 1059 cleared: the combo's entry decides Dum.
  Dialog_Message_Observer() = [](int, const ui::Message& m) {
    if (m.type == ui::MessageType::Expose && m.window == kProbe) {
      ui::modeless_user_change(kRefinementDialog, 1059, false);
      // Entry 2 gives Dum 1, which replaces the 3 the job started with.
      ui::WListSelect(1041, 2);
      ui::modeless_user_change(kRefinementDialog, 1045, 12);
    }
  };
  probe();
  press(kRefinementDialog, 1);
  Refinement_Information_Dialog();
  EXPECT_EQ(job::Pattern(1).Ste, 7);
  EXPECT_EQ(job::Pattern(1).Iwg, 1);
  EXPECT_EQ(job::Pattern(2).Iwg, 2);
  EXPECT_EQ(job::Job().Control.Dum, 1);
  EXPECT_EQ(job::Job().Control.NCY, 12);
  EXPECT_TRUE(Editor_State().Changed_Flag);
}

TEST_F(Refinement_Dialogs, RelaxationThatIsNoNumberIsRefusedAndKeepsTheJob) {
  // Texts strtof reads as a value but that are no factor: told, and the
  // job keeps its numbers (a NaN would reach the control file).
  for (const char* typed : {"nan", "NAN", "inf", "-infinity"}) {
    SCOPED_TRACE(typed);
    Make_Job(1, 1);
    job::Job().Control.R_at = 0.8f;
    job::Job().Control.NCY = 5;
    on_probe([typed] {
      ui::modeless_user_change(kRefinementDialog, 1052, std::string(typed));
      // A valid change beside the bad one: NCY must stay 5, which shows that a refused OK stores
      // nothing, not even the good fields.
      ui::modeless_user_change(kRefinementDialog, 1045, 9);
    });
    probe();
    press(kRefinementDialog, 1);
    press(kRefinementDialog, 2);
    Refinement_Information_Dialog();
    EXPECT_TRUE(transcript_has("Some fields are undefined"));
    EXPECT_FLOAT_EQ(job::Job().Control.R_at, 0.8f);
    EXPECT_EQ(job::Job().Control.NCY, 5);
  }
}

// Single precision ends at 3.4028235e38: a cell past it holds no number the
// job can keep (narrowed, it would be written as an infinity).
TEST_F(Refinement_Dialogs, ProfileCellPastSinglePrecisionIsRefusedAndKeepsTheCell) {
  for (const char* typed : {"1e40", "-1e39"}) {
    SCOPED_TRACE(typed);
    Make_Job(1, 1);
    // A reference into the job's own table, so the check at the end sees what the dialog left
    // there.
    std::array<float, 6>& cell = job::Microstructure(1).Phase_Cell_Table[0];
    cell = {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f};
    edit(kProfileCellGrid, 1, 1, std::string(typed));
    press(kProfileDialog, 1);
    press(kProfileDialog, 2);
    Profile_Parameters_Dialog(1, 1);
    EXPECT_TRUE(transcript_has("Undefine Cell parameters"));
    EXPECT_EQ(cell[0], 5.0f);
  }
}

TEST_F(Refinement_Dialogs, FieldTextsPastSinglePrecisionHoldNoValue) {
  for (const char* typed : {"1e39", "-3.5e38"}) EXPECT_FALSE(general::Parse_Real(typed)) << typed;
  EXPECT_EQ(general::Parse_Real("3.4e38"), 3.4e38);
  // Blanks on either side are accepted. The result stays in double precision, since narrowed to
  // float it would not equal this literal.
  EXPECT_EQ(general::Parse_Real(" -1.5e-3 "), -1.5e-3);
}

TEST_F(Refinement_Dialogs, OnePatternOnePhaseGetsItsContributionEvenOnCancel) {
  Make_Job(1, 1);
  job::Phase_Pattern(1, 1).Contribution = 0;
  press(kRefinementDialog, 2);
  Refinement_Information_Dialog();
  // With one pattern and one phase there is only one pair, so its contribution becomes 1 even
  // though the dialog is cancelled, and this does not count as a change of the job.
  EXPECT_EQ(job::Phase_Pattern(1, 1).Contribution, 1);
  EXPECT_FALSE(Editor_State().Changed_Flag);
}

// One row of the page table: setup builds the job, one page is filled for it, and the listed
// controls are checked. A control in neither list is not checked, so a row need only name what its
// state decides.
struct Fill_Case {
  const char* name;
  std::function<void()> setup;
  bool pattern_page;  // else a phase page
  int number;         // the pattern or phase filled
  std::vector<int> disabled;
  std::vector<int> enabled;
};
// GoogleTest finds this by the type's namespace and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const Fill_Case& c, std::ostream* os) { *os << c.name; }

class Page_Fill_Table : public Refinement_Dialogs, public ::testing::WithParamInterface<Fill_Case> {};

TEST_P(Page_Fill_Table, EnablesOnlyWhatTheJobAllows) {
  const Fill_Case& c = GetParam();
  c.setup();
  int page = 0;
  if (c.pattern_page) {
    Fill_Pattern_Page(c.number);
    // Page arrays count from 0 and patterns from 1; the max keeps the index in range if the number
    // were 0.
    page = kPatternPages[static_cast<std::size_t>(std::max(c.number, 1) - 1)];
  } else {
    Fill_Phase_Page(c.number);
    page = kPhasePages[static_cast<std::size_t>(std::max(c.number, 1) - 1)];
  }
  for (int d : c.disabled) EXPECT_FALSE(Page_Control_Enabled(page, d)) << d;
  for (int e : c.enabled) EXPECT_TRUE(Page_Control_Enabled(page, e)) << e;
}

// The last argument turns the case name into part of the test name, so a name must be unique in
// the table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Page_Fill_Table,
    ::testing::Values(
        Fill_Case{"NoPatterns", [] { Make_Job(0, 1); }, true, 1, {1125, 1127, 1126, 1094, 1209}, {}},
        Fill_Case{"NeutronMicroAbsorption", [] { Make_Job(2, 1); job::Pattern(2).Job = 1; }, true, 2, {1126},
                  {1125, 1127}},
        Fill_Case{"GeometryMicroAbsorption", [] { Make_Job(2, 1); job::Pattern(2).Ilo = 1; }, true, 2, {1126},
                  {1125, 1127}},
        Fill_Case{"SingleCrystal", [] { Make_Job(2, 1); job::Job().Control.Cry = 1; }, true, 2, {1125, 1127, 1126}, {}},
        Fill_Case{"FourierFiltering", [] { Make_Job(1, 1); job::Pattern(1).Nba = -2; job::Pattern(1).Nba_Sign = -1; },
                  true, 1, {1125}, {1127, 1126}},
        Fill_Case{"PhaseOnlyInPatternThree",
                  [] {
                    Make_Job(4, 1);
                    // The controls from 1190 to 1196 stand for patterns 1 to 7. A contribution in
                    // pattern 3 alone leaves 1192 as the only one enabled.
                    job::Phase_Pattern(1, 3).Contribution = 1;
                  },
                  false, 1, {1190, 1191, 1193, 1194, 1195, 1196}, {1192, 1271, 1346, 1383, 1396, 1034, 1273}},
        Fill_Case{"IntegratedIntensities",
                  [] {
                    Make_Job(2, 2);
                    job::Phase_Pattern(2, 2).Contribution = 1;
                    // With Irf -4 control 1346 is disabled although the phase contributes, while
                    // 1271 stays usable.
                    job::Phase_Pattern(2, 2).Irf = -4;
                  },
                  false, 2, {1346, 1190}, {1271, 1383, 1396, 1191}},
        Fill_Case{"NoContribution", [] { Make_Job(2, 1); }, false, 1, {1271, 1346, 1383, 1396}, {1034, 1273}},
        Fill_Case{"ProfileMatching",
                  [] {
                    Make_Job(1, 1);
                    job::Phase_Pattern(1, 1).Contribution = 1;
                    // A negative Jbt of -2 disables 1034 on the phase page; the contribution is
                    // set so that 1271 stays enabled.
                    job::Phase(1).Jbt = -2;
                  },
                  false, 1, {1034}, {1273, 1271}},
        Fill_Case{"NoPhases", [] { Make_Job(1, 0); }, false, 1, {1034, 1273, 1190, 1271, 1346, 1383, 1396}, {}}),
    [](const ::testing::TestParamInfo<Fill_Case>& i) { return std::string(i.param.name); });

TEST_F(Refinement_Dialogs, IntensitiesCaptionAndChosenPattern) {
  Make_Job(4, 2);
  job::Phase_Pattern(2, 3).Contribution = 1;
  job::Phase_Pattern(2, 3).Irf = -4;
  Fill_Phase_Page(2);
  // Phase 2 contributes to pattern 3 only, and the caption follows the Irf of that pattern, not of
  // pattern 1.
  EXPECT_EQ(Page_Control_Caption(kPhasePages[1], 1271), "Intensities");
  // Page 1 was not filled, so it still has the usual caption.
  EXPECT_EQ(Page_Control_Caption(kPhasePages[0], 1271), "Profile");
}

// The title is compared as a part of the transcript, and only when a dialog is expected; with
// dialog 0 it is left empty.
struct Dispatch_Case {
  const char* name;
  int nba;
  int dialog;        // opened; 0 nothing
  const char* title;  // part of the title shown
};
void PrintTo(const Dispatch_Case& c, std::ostream* os) { *os << c.name; }

class Background_Dispatch : public Refinement_Dialogs, public ::testing::WithParamInterface<Dispatch_Case> {};

TEST_P(Background_Dispatch, BackgroundButtonOfThePatternPageOpensTheDialogOfNba) {
  const Dispatch_Case& c = GetParam();
  Make_Job(1, 1);
  set_nba(1, c.nba);
  // The button lies on the page, so its message names the page as its window, while Cancel goes to
  // the dialog around it.
  press(kPatternPages[0], 1125);
  press(kRefinementDialog, 2);
  Refinement_Information_Dialog();
  EXPECT_EQ(Last_Opened_Dialog(), c.dialog);
  if (c.dialog != 0) {
    EXPECT_TRUE(transcript_has(c.title)) << backend_.transcript_text();
  }
}

// Both sign and size of Nba decide. 2 and 5 open dialog 127 as linear, -5 and -6 the same dialog
// as splines; 1, 0 and -4 open 128 with different titles, and -2 opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Background_Dispatch,
    ::testing::Values(Dispatch_Case{"Linear5", 5, 127, "Linear interpolation between a set of Background Points: Pattern 1"},
                      Dispatch_Case{"Linear2", 2, 127, "Linear interpolation"},
                      Dispatch_Case{"Splines6", -6, 127, "Interpolation by Cubic splines"},
                      Dispatch_Case{"Splines5", -5, 127, "Interpolation by Cubic splines"},
                      Dispatch_Case{"Fourier4", -4, 128, "12 Coefficients Fourier-Cosine series background: Pattern 1 "},
                      Dispatch_Case{"FromFile1", 1, 128, "Background read from file"},
                      Dispatch_Case{"Polynomial0", 0, 128, "6 Coefficients Polynomial Background: "},
                      Dispatch_Case{"Filtering2", -2, 0, ""}),
    [](const ::testing::TestParamInfo<Dispatch_Case>& i) { return std::string(i.param.name); });

TEST_F(Refinement_Dialogs, AtomsDispatcherChoosesByAbsoluteJbt) {
  Make_Job(1, 1);
  // The sign is dropped before the choice: -6 leads to 115 and -15 to 189. 0 and 2 share dialog
  // 174, and 3, 7 and 16 have none.
  for (auto [jbt, dialog] : std::vector<std::pair<int, int>>{
           {-6, 115}, {0, 174}, {2, 174}, {-4, 167}, {1, 178}, {5, 183}, {10, 185}, {-15, 189}, {3, 0}, {7, 0}, {16, 0}}) {
    SCOPED_TRACE(jbt);
    // Clears the last opened dialog between the values. Without it 3, which opens nothing, could
    // still show the 189 of the value before.
    Reset_Editor_Dialogs();
    job::Phase(1).Jbt = jbt;
    Open_Atoms_Dialog(1);
    EXPECT_EQ(Last_Opened_Dialog(), dialog);
  }
  // A registered dialog is called with the phase.
  int called = 0;
  // The key is the absolute Jbt, so the entry for 6 is also the one called for -6.
  Atoms_Dialogs()[6] = [&](int k) { called = k; };
  job::Phase(1).Jbt = -6;
  Open_Atoms_Dialog(1);
  EXPECT_EQ(called, 1);
}

TEST_F(Refinement_Dialogs, ProfileButtonOpensIntegratedIntensitiesForIrfFour) {
  Make_Job(2, 1);
  job::Phase_Pattern(1, 2).Contribution = 1;
  job::Phase_Pattern(1, 2).Irf = -4;
  std::pair<int, int> got{};
  // Integrated intensities have an entry of their own, at the button's number plus 100000, so the
  // same button can lead to two dialogs.
  Page_Dialogs()[1271 + 100000] = [&](int k, int q) { got = {k, q}; };
  press(kPhasePages[0], 1271);
  press(kRefinementDialog, 2);
  Refinement_Information_Dialog();
  EXPECT_EQ(Last_Opened_Dialog(), 194);
  // The handler gets phase 1 and pattern 2: the pattern is the one the phase contributes to, not
  // simply the first.
  EXPECT_EQ(got, (std::pair<int, int>{1, 2}));
}

// ---------------------------------------------------------------------------
// Dialog 127
// ---------------------------------------------------------------------------
void five_points() {
  Make_Job(1, 1);
  for (int i = 1; i <= 5; ++i) {
    // The points lie at 10, 20, 30, 40 and 50, with counts 101 to 105 in slots 14 to 18.
    job::Pattern(1).Bkg_Position[static_cast<std::size_t>(i - 1)] = 10.0f * static_cast<float>(i);
    job::Global_Slot(1, 13 + i).Value = 100.0f + static_cast<float>(i);
  }
  job::Global_Slot(1, 15).Code = 131.0f;  // point 2, shared with a phase code
  job::Phase_Slot(1, 1, 1).Code = 131.0f;
  job::Global_Slot(1, 16).Code = 141.0f;  // point 3, used once
}

TEST_F(Refinement_Dialogs, PointsShowTheirStateColours) {
  five_points();
  std::vector<int> colours;
  std::vector<bool> boxes;
  on_probe([&] {
    for (int i = 1; i <= 5; ++i) {
      colours.push_back(cell(1201, 2, i).foreground);
      boxes.push_back(cell(1201, 3, i).checked);
    }
  });
  probe();
  Background_Points_Dialog(1, 5);
  // Black for code 0, 0xFF0000 for point 2, whose 131 is also the code of a phase slot, and
  // 0x0000FF for point 3, whose 141 occurs once.
  EXPECT_EQ(colours, (std::vector<int>{0x000000, 0xFF0000, 0x0000FF, 0x000000, 0x000000}));
  EXPECT_EQ(boxes, (std::vector<bool>{false, true, true, false, false}));
}

TEST_F(Refinement_Dialogs, TickingKeepsARefiningCodeAndOkWritesTheTable) {
  five_points();
  edit(1201, 4, 3, true);   // point 4 ticked: code 1
  edit(1201, 2, 3, false);  // point 2 cleared
  // Ticking a box that is already ticked must not replace the code by 1, as it does for point 4
  // with its code 0; that would lose the number 141.
  edit(1201, 3, 3, true);   // point 3 stays ticked: 141 kept
  press(kBackgroundPointsDialog, 1);
  Background_Points_Dialog(1, 5);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 17).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 16).Code, 141.0f);
  // The job was built without an Nba, so the 5 comes from OK, which stores the number of points.
  EXPECT_EQ(signed_nba(1), 5);
  EXPECT_TRUE(Editor_State().Changed_Flag);
}

// The cells show the points rounded to (f12.3): an OK without edits keeps
// the job's own numbers, an edited cell takes its new one.
TEST_F(Refinement_Dialogs, PointsOkWithoutEditsKeepsTheUnroundedValues) {
  five_points();
  set_nba(1, 5);
  job::Pattern(1).Bkg_Position[0] = 10.0001f;
  // Shown with three decimals as 100.000: reading the cell back would lose the 0.0004. That is why
  // only an edited cell may be read into the job.
  job::Global_Slot(1, 14).Value = 100.0004f;
  job::Global_Slot(1, 15).Value = 102.0004f;
  edit(1201, 2, 2, std::string("250.5"));  // point 2's counts
  press(kBackgroundPointsDialog, 1);
  Background_Points_Dialog(1, 5);
  EXPECT_EQ(job::Pattern(1).Bkg_Position[0], 10.0001f);
  EXPECT_EQ(job::Global_Slot(1, 14).Value, 100.0004f);
  EXPECT_EQ(job::Global_Slot(1, 15).Value, 250.5f);
  EXPECT_EQ(signed_nba(1), 5);
}

TEST_F(Refinement_Dialogs, RaisedCountWithEmptyRowsNeverStoresTheUndefinedValue) {
  five_points();
  set_nba(1, 5);
  // The count goes from 5 to 7, which adds rows 6 and 7 without any values, and OK has to refuse
  // them.
  edit(1200, 0, 0, 7);
  press(kBackgroundPointsDialog, 1);
  press(kBackgroundPointsDialog, 2);
  Background_Points_Dialog(1, 5);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  EXPECT_EQ(signed_nba(1), 5);
  // Points 6 and 7 would go to slots 19 and 20. The whole range is scanned, codes included, so
  // that a value stored in a wrong place is found too.
  for (int s = 1; s <= 300; ++s) {
    EXPECT_GT(job::Global_Slot(1, s).Value, -998.0f) << s;
    EXPECT_GT(job::Global_Slot(1, s).Code, -998.0f) << s;
  }
  for (float x : job::Pattern(1).Bkg_Position) EXPECT_GT(x, -998.0f);
}

TEST_F(Refinement_Dialogs, SplinesNeedFivePointsAndLinearTwo) {
  Make_Job(1, 1);
  int method = 0;
  // If the widget gave no value the result would be 0, which is neither of the methods, so the
  // check below would fail.
  on_probe([&] { method = ui::WGetValue(1198).value_or(0); });
  // In control 1198 entry 1 is linear and entry 2 splines. The refused choice must leave it on 1.
  edit(1198, 0, 0, 2);  // splines with 3 points
  probe();
  press(kBackgroundPointsDialog, 2);
  Background_Points_Dialog(1, 3);
  EXPECT_TRUE(transcript_has("You need 5 points as minimum"));
  EXPECT_EQ(method, 1);
}

TEST_F(Refinement_Dialogs, SplinesOkKeepsTheCodes) {
  five_points();
  // The helper gives five points and this test opens eight, so the counts of points 6 to 8 are
  // filled in here.
  for (int i = 6; i <= 8; ++i) job::Global_Slot(1, 13 + i).Value = 1.0f;
  bool read_only = false;
  on_probe([&] { read_only = cell(1201, 3, 1).read_only; });
  probe();
  press(kBackgroundPointsDialog, 1);
  // A negative count opens the dialog in splines mode with that many points.
  Background_Points_Dialog(1, -8);
  EXPECT_TRUE(read_only);
  EXPECT_EQ(signed_nba(1), -8);
  // The boxes are read-only in splines mode, so the codes cannot be changed there, but OK must not
  // clear them either.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Code, 131.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 16).Code, 141.0f);
}

TEST_F(Refinement_Dialogs, ImportGivesPointsAndModeAndAFailedOneChangesNothing) {
  five_points();
  set_nba(1, 5);
  int method = 0, rows = 0;
  on_probe([&] {
    method = ui::WGetValue(1198).value_or(0);
    rows = ui::WGridRowCount(1201);
  });
  // The answer has to be queued before the press of 1506, since the import asks for its file while
  // it handles that button.
  backend_.push_file_answer(std::string(TAVELOX_TEST_DATA) + "/no_such.bgr");
  press(kBackgroundPointsDialog, 1506);
  probe();
  Background_Points_Dialog(1, 5);
  // After the failed import the dialog shows what it had before: linear, with five rows.
  EXPECT_EQ(method, 1);
  EXPECT_EQ(rows, 5);
  EXPECT_TRUE(transcript_has("cannot be read"));
  EXPECT_EQ(signed_nba(1), 5);

  backend_.push_file_answer(std::string(TAVELOX_TEST_DATA) + "/points.bgr");
  press(kBackgroundPointsDialog, 1506);
  probe();
  press(kBackgroundPointsDialog, 1);
  Background_Points_Dialog(1, 5);
  // The file has two points and a code on one line. The reader reports this as -2, which the
  // dialog turns into splines with two rows.
  EXPECT_EQ(method, 2);
  EXPECT_EQ(rows, 2);
  EXPECT_FLOAT_EQ(job::Pattern(1).Bkg_Position[1], 20.0f);
  // Point 2 had 102 counts and code 131; the line of the file replaces both.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Value, 130.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Code, 1.0f);
  // Two points in splines mode: OK refuses them (Nba -2 is another
  // background kind) and the dialog stays open until Cancel.
  EXPECT_TRUE(transcript_has("You need 5 points as minimum"));
  EXPECT_EQ(signed_nba(1), 5);
}

TEST_F(Refinement_Dialogs, OkRefusesCountsThatNameAnotherBackgroundKind) {
  five_points();
  set_nba(1, -5);
  // Stored as -4 it would select the 12-coefficient Fourier-cosine background of dialog 128, so
  // the count must be refused and not just written with its sign.
  edit(1200, 0, 0, 4);  // splines with 4 points would be Nba -4
  press(kBackgroundPointsDialog, 1);
  press(kBackgroundPointsDialog, 2);
  Background_Points_Dialog(1, -5);
  EXPECT_TRUE(transcript_has("You need 5 points as minimum"));
  EXPECT_EQ(signed_nba(1), -5);
}

// ---------------------------------------------------------------------------
// Dialog 128
// ---------------------------------------------------------------------------
struct Definition_Case {
  const char* name;
  int nba;
  // 1 for a grid that can be edited and 0 for one that cannot, in the order given.
  std::vector<int> grids_enabled;  // of 1106, 1197, 1042
  std::vector<int> coefficients;   // written on OK (every value typed as 5.0 + coefficient)
};
void PrintTo(const Definition_Case& c, std::ostream* os) { *os << c.name; }

class Definition_Table : public Refinement_Dialogs, public ::testing::WithParamInterface<Definition_Case> {};

TEST_P(Definition_Table, EditableColumnsAndStoredCoefficients) {
  const Definition_Case& c = GetParam();
  Make_Job(1, 1);
  set_nba(1, c.nba);
  // Slots 14 to 37 start with -1, a value no case types, so a coefficient that is written without
  // being edited shows up.
  for (int k = 1; k <= 24; ++k) job::Global_Slot(1, 13 + k).Value = -1.0f;
  // The grid and column of each coefficient, as the layout puts them.
  auto place = [&](int k) -> std::pair<int, int> {
    if (c.nba == -1) {
      // Values are in the odd columns and their boxes in the even ones. For Nba -1 coefficient 14
      // is at 2 * 2 - 1, column 3 of grid 1106, and coefficient 20 at column 3 of grid 1197.
      if (k >= 13 && k <= 18) return {1106, 2 * (k - 12) - 1};
      if (k >= 19) return {1197, 2 * (k - 18) - 1};
      return {1042, 2 * k - 1};
    }
    // From -3 down the twelve coefficients are split six and six: coefficient 8 is the second of
    // grid 1197, so column 3.
    if (c.nba <= -3) return k <= 6 ? std::pair{1106, 2 * k - 1} : std::pair{1197, 2 * (k - 6) - 1};
    return {1042, 2 * k - 1};
  };
  std::vector<int> enabled;
  bool last_columns_read_only = false;
  on_probe([&] {
    for (int g : {1106, 1197, 1042}) enabled.push_back(ui::find_widget(g)->enabled ? 1 : 0);
    // Column 9 holds the value of coefficient 5 and column 12 the box of coefficient 6, the two
    // ends of the part that is locked when only four coefficients exist.
    last_columns_read_only = cell(1042, 9, 1).read_only && cell(1042, 12, 1).read_only;
  });
  probe();
  for (int k : c.coefficients) {
    auto [grid, column] = place(k);
    edit(grid, 1, column, std::string(std::to_string(5 + k) + ".0"));
  }
  press(kBackgroundDefinitionDialog, 1);
  Background_Definition_Dialog(1);
  EXPECT_EQ(enabled, c.grids_enabled);
  EXPECT_EQ(last_columns_read_only, c.nba == 1);
  for (int k = 1; k <= 24; ++k) {
    // In the case with Nba 1 coefficients 1 to 4 become 6 to 9, while 5 and 6 keep the -1.
    const bool written = std::find(c.coefficients.begin(), c.coefficients.end(), k) != c.coefficients.end();
    EXPECT_FLOAT_EQ(job::Global_Slot(1, 13 + k).Value, written ? static_cast<float>(5 + k) : -1.0f) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Definition_Table,
    ::testing::Values(Definition_Case{"Polynomial0", 0, {0, 0, 1}, {1, 2, 3, 4, 5, 6}},
                      Definition_Case{"FromFile1", 1, {0, 0, 1}, {1, 2, 3, 4}},
                      Definition_Case{"Debye1", -1, {1, 1, 1}, {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                                  22, 23, 24}},
                      Definition_Case{"Polynomial3", -3, {1, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
    [](const ::testing::TestParamInfo<Definition_Case>& i) { return std::string(i.param.name); });

// The coefficients are shown in (g12.5): 1900.123 as "  1900.1    ". An OK
// without edits keeps every coefficient as the job has it; an edited cell
// takes its new value.
TEST_F(Refinement_Dialogs, DefinitionOkWithoutEditsKeepsTheUnroundedCoefficients) {
  Make_Job(1, 1);
  set_nba(1, 0);
  job::Global_Slot(1, 14).Value = 1900.123f;
  job::Global_Slot(1, 15).Value = -198.123f;
  job::Global_Slot(1, 16).Value = 152.123f;
  job::Global_Slot(1, 17).Value = 7.654321f;
  // The value of a_k is in column 2k + 1 and in slot 14 + k, so column 7 belongs to slot 17.
  edit(1042, 1, 7, std::string("4.5"));  // a_3
  press(kBackgroundDefinitionDialog, 1);
  Background_Definition_Dialog(1);
  // Compared exactly: read back from the cell it would be 1900.1.
  EXPECT_EQ(job::Global_Slot(1, 14).Value, 1900.123f);
  EXPECT_EQ(job::Global_Slot(1, 15).Value, -198.123f);
  EXPECT_EQ(job::Global_Slot(1, 16).Value, 152.123f);
  EXPECT_EQ(job::Global_Slot(1, 17).Value, 4.5f);
  EXPECT_FALSE(transcript_has("undefined"));
}

TEST_F(Refinement_Dialogs, FixAllAfterTypingRestoresTheStoredValueInBlack) {
  Make_Job(1, 1);
  set_nba(1, 0);
  job::Global_Slot(1, 14).Value = 2.5f;
  job::Global_Slot(1, 14).Code = 21.0f;
  std::string text;
  int colour = 0;
  // Starts as true, so the false expected below can only come from the probe.
  bool box = true;
  on_probe([&] {
    text = cell(1042, 1, 1).text;
    colour = cell(1042, 1, 1).foreground;
    box = cell(1042, 2, 1).checked;
  });
  edit(1042, 1, 1, std::string("1.5"));
  // Fix All is button 1343. It comes after the typing, so the cell has to return to the 2.5 of the
  // job and drop the 1.5.
  press(kBackgroundDefinitionDialog, 1343);
  probe();
  press(kBackgroundDefinitionDialog, 1);
  Background_Definition_Dialog(1);
  // The expected text is made by the same formatter, so the test does not depend on how (g12.5)
  // places its blanks.
  EXPECT_EQ(text, ui::format_value(2.5, "(g12.5)").value());
  EXPECT_EQ(colour, 0x000000);
  EXPECT_FALSE(box);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Value, 2.5f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Code, 0.0f);
}

TEST_F(Refinement_Dialogs, DefinitionBoxesAndAnEmptyCell) {
  Make_Job(1, 1);
  set_nba(1, 0);
  // The tick replaces this small code by 1 instead of keeping it as a refining code.
  job::Global_Slot(1, 14).Code = 0.0005f;
  job::Global_Slot(1, 15).Code = 21.0f;
  job::Global_Slot(1, 16).Value = 3.0f;
  edit(1042, 1, 2, true);   // tick a_0
  edit(1042, 1, 4, false);  // clear a_1
  edit(1042, 1, 5, std::string(""));  // a_2 emptied
  press(kBackgroundDefinitionDialog, 1);
  press(kBackgroundDefinitionDialog, 2);
  Background_Definition_Dialog(1);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  // Both boxes have reached the codes although OK was refused, whereas the emptied a_2 keeps its
  // 3.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 16).Value, 3.0f);
}

}  // namespace
}  // namespace editor::dialogs::test

namespace editor::dialogs::test {
namespace {

// The whole session of the coefficients dialog of a 6-coefficient pattern:
// its title, the bottom grid's cells by state, a tick, Fix All and OK,
// against a golden transcript (EDITOR_DIALOGS_WRITE_GOLDEN rewrites it).
TEST_F(Refinement_Dialogs, DefinitionDialogSessionMatchesItsGoldenTranscript) {
  Make_Job(3, 1);
  job::Pattern(3).Nba = 0;
  for (int k = 1; k <= 6; ++k) job::Global_Slot(3, 13 + k).Value = 0.5f * static_cast<float>(k);
  // With a_0 on a code used once, a_1 on a shared one and the rest on 0, the transcript covers
  // every state a cell is drawn in here.
  job::Global_Slot(3, 14).Code = 21.0f;
  job::Global_Slot(3, 15).Code = 31.0f;
  job::Phase_Slot(1, 3, 1).Code = 31.0f;  // a_1 shared: red
  // Ticks a_2 just before Fix All, so the transcript shows a new tick being taken back as well as
  // the two codes from the job.
  edit(1042, 1, 6, true);
  press(kBackgroundDefinitionDialog, 1343);
  press(kBackgroundDefinitionDialog, 1);
  Background_Definition_Dialog(3);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/definition_session.golden";
  // The temporary stream is closed at the end of this statement, so a rewritten file is complete
  // before it is read below.
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  // The extra parentheses keep the line from being parsed as a function declaration. If the file
  // cannot be opened the text is empty and the comparison fails.
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  // Checked apart from the golden file, so a wrong title fails even in a run that has just
  // rewritten it.
  EXPECT_NE(got.find("\"6 Coefficients Polynomial Background: Pattern 3 \""), std::string::npos);
}

}  // namespace
}  // namespace editor::dialogs::test
