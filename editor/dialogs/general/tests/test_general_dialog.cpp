// The general information dialog 103 and the simulated-annealing options
// dialog 146 driven headless: the title with and without its keyword, the
// calculation kinds, the algorithm and its convergence label, the swap and
// switch counts, the seed, Cancel, and the main dialog's button 1002.
#include <functional>
#include <map>
#include <string>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Drives the two dialogs through a queue of edits, pushes and probes, then checks the run control
// items and the title in the job. SetUp fills those items afresh for each test, so a test changes
// only what it is about. The annealing dialog is opened either from a button of the general dialog
// or by calling it directly; in the first case its events must be queued between the push that
// opens it and those for the general dialog. Probes copy what they see into locals, since the
// widgets are gone once the dialog call returns.
constexpr int kProbe = 8491;

class General_Options_Dialogs : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    Make_Job(1, 1);
    job::Run_Control& c = job::Job().Control;
    // Cry 3 is the annealing kind, the one for which the options button is enabled.
    c.Cry = 3;
    c.NAlgor = 2;
    c.InitConf = 1;
    c.T_ini = 10.5f;
    c.Anneal = 0.9f;
    c.Accept = 0.1f;
    c.NumTemps = 50;
    c.Nconfg = 300;
    c.NumThCyc = 20;
    c.Nsolu = 3;
    c.Num_Ref = 400;
    c.Nscalef = 1;
    c.ISwap = 7;
    // Only the first three switches are in use. The 1 in the last place lies past that count and
    // shows whether the dialog leaves the unused ones alone.
    c.Var_RealImag = 3;
    c.RealImag_Switch = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    c.Seed_Array.fill(0);
    job::Job().Files.Title = "A plain title";
    job::Job().Reader.Single_Pattern_Layout = false;
  }
  void TearDown() override {
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
  }
  // For lists and radios, which take an item number counted from 1; other controls go through
  // change().
  void edit(int widget, int value) { backend_.push_edit({widget, 0, 0, value}); }
  void press(int dialog, int b) { backend_.push_event(ui::Message::push_button(dialog, b)); }
};

std::string text_of(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d == nullptr ? "?" : d->get_string(control).value_or("?");
}
// False means greyed, but also closed or without such a control, so a test expecting false says
// nothing about whether the dialog is open.
bool enabled_in(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d != nullptr && d->enabled(control).value_or(false);
}

int integer_of(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d == nullptr ? -1 : d->get_integer(control).value_or(-1);
}
// Searches the controls for the number and reads the limit from the control's resource, not its
// current value.
int maximum_of(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d != nullptr)
    for (const ui::ControlState& s : d->controls())
      if (s.resource.number == control) return s.resource.maximum;
  return -1;
}

// A copy of the items the annealing dialog can change, compared exactly to show that a run left
// them alone.
struct Annealing_Items {
  int nalgor, initconf, iswap, num_ref, nscalef, nsolu, numtemps, nconfg, numthcyc, seed, var;
  float t_ini, anneal, accept;
  std::array<int, 12> flags;
  bool chi2;
  friend bool operator==(const Annealing_Items&, const Annealing_Items&) = default;
};
Annealing_Items annealing_items() {
  // The values below are matched to the members by position, and most are plain ints, so a new
  // item must be added at the same place in both lists. Of the seed array only the first element
  // is taken.
  const job::Run_Control& c = job::Job().Control;
  return {c.NAlgor, c.InitConf, c.ISwap,    c.Num_Ref,       c.Nscalef, c.Nsolu,  c.NumTemps, c.Nconfg,
          c.NumThCyc, c.Seed_Array[0], c.Var_RealImag, c.T_ini, c.Anneal, c.Accept, c.RealImag_Switch, c.Chi2_Cost};
}

// The keyword COMM is taken off for display and put back with a blank only for the single-pattern
// layout. "COMM A text" is shown as " A text" with its leading blank, so it is stored as "COMM  A
// text" with two. In the other layout the keyword is gone after OK.
TEST_F(General_Options_Dialogs, TitleIsShownWithoutItsKeywordAndStoredByTheLayout) {
  struct Case {
    const char* name;
    std::string title;
    bool single;
    std::string shown, stored;
  };
  // Longer than the title can be: 100 characters end up as 80, both in the field and in the job.
  const std::string long_text(100, 'x');
  for (const Case& c :
       {Case{"KeywordSingle", "COMM A text", true, " A text", "COMM  A text"},
        Case{"PlainMulti", "A plain title", false, "A plain title", "A plain title"},
        Case{"KeywordMulti", "COMM A text", false, " A text", " A text"},
        Case{"PlainSingle", "Other", true, "Other", "COMM Other"},
        Case{"LongTitle", long_text, false, std::string(80, 'x'), std::string(80, 'x')}}) {
    SCOPED_TRACE(c.name);
    job::Job().Files.Title = c.title;
    job::Job().Reader.Single_Pattern_Layout = c.single;
    std::string shown;
    probe([&] { shown = text_of(kGeneralDialog, kTitleField); });
    press(kGeneralDialog, 1);
    General_Information_Dialog();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(job::Job().Files.Title.trimmed(), c.stored);
  }
}

TEST_F(General_Options_Dialogs, CalculationKindsAndTheOptionsButton) {
  struct Case {
    const char* name;
    int cry;
    int item;
    bool button;
    bool box;
  };
  // Cry 0, 1 and 3 stand for items 1, 2 and 3. Cry 2 has no item: a message appears, item 1 is
  // selected, and OK therefore stores 0.
  for (const Case& c : {Case{"Profile", 0, 1, false, false}, Case{"SingleCrystal", 1, 2, false, false},
                        Case{"Annealing", 3, 3, true, false}, Case{"NotOffered", 2, 1, false, true}}) {
    SCOPED_TRACE(c.name);
    job::Job().Control.Cry = c.cry;
    // Without this a message from one pass would still be found in the next.
    backend_.clear_transcript();
    int item = 0;
    // Starts as the opposite of the expected state, so the check fails if the probe never ran.
    bool button = !c.button;
    probe([&] {
      item = ui::WGetValue(kCalculationKindRadio).value_or(0);
      button = enabled_in(kGeneralDialog, kAnnealingButton);
    });
    press(kGeneralDialog, 1);
    General_Information_Dialog();
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(transcript_has("Option not available in Tesmo"), c.box);
    EXPECT_EQ(job::Job().Control.Cry, c.cry == 2 ? 0 : c.cry);
  }
}

// The button follows the choice at once, not at OK: item 3 enables it and item 2 greys it again.
// OK stores the last choice, item 2, as Cry 1.
TEST_F(General_Options_Dialogs, ChoosingAKindGreysOrEnablesTheOptionsButtonAndOkStoresIt) {
  job::Job().Control.Cry = 0;
  job::Job().Control.Opt = false;
  bool on_third = false, on_second = true;
  edit(kCalculationKindRadio, 3);
  probe([&] { on_third = enabled_in(kGeneralDialog, kAnnealingButton); });
  edit(kCalculationKindRadio, 2);
  probe([&] { on_second = enabled_in(kGeneralDialog, kAnnealingButton); });
  change(kGeneralDialog, kOptimiseBox, true);
  press(kGeneralDialog, 1);
  General_Information_Dialog();
  EXPECT_TRUE(on_third);
  EXPECT_FALSE(on_second);
  EXPECT_EQ(job::Job().Control.Cry, 1);
  EXPECT_TRUE(job::Job().Control.Opt);
}

TEST_F(General_Options_Dialogs, OptionsButtonRunsTheAnnealingDialogAndComesBack) {
  std::string seen;
  // The button works without an edit before it because SetUp left Cry at 3.
  press(kGeneralDialog, kAnnealingButton);
  probe([&] { seen = ui::modeless_dialog(kAnnealingDialog) != nullptr ? "146" : "none"; });
  change(kAnnealingDialog, kCyclesSpin, 77);
  press(kAnnealingDialog, 1);
  // Runs after OK of the annealing dialog and appends to the same string, so the final text also
  // proves the order: opened, closed, back in 103.
  probe([&] {
    seen += ui::modeless_dialog(kAnnealingDialog) == nullptr ? " closed" : " open";
    seen += ui::modeless_dialog(kGeneralDialog) != nullptr ? " 103" : " none";
  });
  press(kGeneralDialog, 2);
  General_Information_Dialog();
  EXPECT_EQ(seen, "146 closed 103");
  // The options dialog's OK stands although dialog 103 was cancelled.
  EXPECT_EQ(job::Job().Control.Nconfg, 77);
}

TEST_F(General_Options_Dialogs, AnnealingLabelsNameTheirListsNotTheirFields) {
  // On the screen the algorithm and starting-configuration lists stand by
  // their labels, not after the dialog's last field; a label in front of a
  // field of the dialog names no widget.
  struct Case {
    int label, beside;
  };
  // A label's number is 20000 plus that of its control, so 21221 belongs to field 1221. The 0
  // means that the label stands beside no widget.
  const Case cases[] = {{20000 + kAlgorithmList, kAlgorithmList},
                        {20000 + kInitialConfigurationList, kInitialConfigurationList},
                        {21221, 0},
                        {20000 + kCyclesSpin, 0}};
  // Filled while the dialog is open and checked after both dialogs are closed.
  std::map<int, int> seen;
  press(kGeneralDialog, kAnnealingButton);
  probe([&] {
    if (const ui::Dialog* d = ui::modeless_dialog(kAnnealingDialog))
      for (const ui::ControlState& c : d->controls()) seen[c.resource.number] = c.resource.beside;
  });
  press(kAnnealingDialog, 2);
  press(kGeneralDialog, 2);
  General_Information_Dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Must precede the lookup below: operator[] would add a missing label with 0, which is just
    // what two of the cases expect.
    ASSERT_EQ(seen.count(c.label), 1u);
    EXPECT_EQ(seen[c.label], c.beside);
  }
}

TEST_F(General_Options_Dialogs, AlgorithmItemsAndTheConvergenceLabel) {
  struct Case {
    const char* name;
    int nalgor, item;
    bool step_label;
  };
  // List order and stored value differ: items 1, 2 and 3 are NAlgor 2, 0 and 1. The fixed-step
  // algorithm measures convergence by accepted configurations, the other two by average step.
  for (const Case& c : {Case{"FixedSteps", 2, 1, false}, Case{"WholeInterval", 0, 2, true},
                        Case{"UserInterval", 1, 3, true}}) {
    SCOPED_TRACE(c.name);
    job::Job().Control.NAlgor = c.nalgor;
    int item = 0;
    std::string label;
    probe([&] {
      item = ui::WGetValue(kAlgorithmList).value_or(0);
      label = text_of(kAnnealingDialog, kConvergenceLabel);
    });
    press(kAnnealingDialog, 1);
    Annealing_Options_Dialog();
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(label, c.step_label ? "Lowest admissible average step for convergence:"
                                  : "Percentage of accepted configurations for convergence:");
    EXPECT_EQ(job::Job().Control.NAlgor, c.nalgor);
  }
  // Choosing item 2 on a fixed-step job changes the label and stores 0.
  job::Job().Control.NAlgor = 2;
  // Here the label has to change during the run, whereas the passes above see it as set at
  // opening.
  std::string label;
  edit(kAlgorithmList, 2);
  probe([&] { label = text_of(kAnnealingDialog, kConvergenceLabel); });
  press(kAnnealingDialog, 1);
  Annealing_Options_Dialog();
  EXPECT_EQ(label, "Lowest admissible average step for convergence:");
  EXPECT_EQ(job::Job().Control.NAlgor, 0);
}

// Covers the whole way from job to fields and back. The reals pass through text with three
// decimals, and 0.9 and 0.1 must return as the very same floats for the snapshots to be equal.
TEST_F(General_Options_Dialogs, OkWithoutEditsKeepsEveryAnnealingItem) {
  const Annealing_Items before = annealing_items();
  std::vector<int> shown;
  std::vector<std::string> reals;
  probe([&] {
    for (int s : {kTemperatureCountSpin, kCyclesSpin, kExcludedCyclesSpin, kSolutionsSpin, kReflectionsSpin, kSeedSpin,
                  kSwapSpin, kSwitchCountSpin})
      shown.push_back(integer_of(kAnnealingDialog, s));
    shown.push_back(ui::WGetValue(kInitialConfigurationList).value_or(-1));
    for (int f : {1221, 1285, 1225}) reals.push_back(text_of(kAnnealingDialog, f));
  });
  press(kAnnealingDialog, 1);
  Annealing_Options_Dialog();
  // The values follow the order of the spins in the probe; the last 1 is the
  // starting-configuration item, which stands for InitConf 1.
  EXPECT_EQ(shown, (std::vector<int>{50, 300, 20, 3, 400, 0, 7, 3, 1}));
  EXPECT_EQ(reals, (std::vector<std::string>{"  10.500", "   0.900", "   0.100"}));
  EXPECT_TRUE(annealing_items() == before);
}

// Each edit differs from the value in SetUp. Item 2 of the starting configuration is stored as
// InitConf 0, and clearing box 1219 stores Nscalef 0.
TEST_F(General_Options_Dialogs, AnnealingEditsAreStored) {
  edit(kInitialConfigurationList, 2);
  change(kAnnealingDialog, kTemperatureCountSpin, 60);
  change(kAnnealingDialog, kCyclesSpin, 500);
  change(kAnnealingDialog, kExcludedCyclesSpin, 5);
  change(kAnnealingDialog, kSolutionsSpin, 2);
  change(kAnnealingDialog, kReflectionsSpin, 100);
  change(kAnnealingDialog, kSeedSpin, 12345);
  change(kAnnealingDialog, 1219, false);
  change(kAnnealingDialog, 1221, std::string("2.25"));
  change(kAnnealingDialog, 1285, std::string("0.95"));
  change(kAnnealingDialog, 1225, std::string("0.5"));
  change(kAnnealingDialog, kSwapSpin, 9);
  // Grid rows count from 1 and the array from 0: row 2 sets element 1 and row 3 clears element 2,
  // turning 1, 0, 1 into 1, 1, 0.
  backend_.push_edit({kSwitchGrid, 2, 1, true});
  backend_.push_edit({kSwitchGrid, 3, 1, false});
  press(kAnnealingDialog, 1);
  Annealing_Options_Dialog();
  const job::Run_Control& c = job::Job().Control;
  EXPECT_EQ(c.InitConf, 0);
  EXPECT_EQ(c.NumTemps, 60);
  EXPECT_EQ(c.Nconfg, 500);
  EXPECT_EQ(c.NumThCyc, 5);
  EXPECT_EQ(c.Nsolu, 2);
  EXPECT_EQ(c.Num_Ref, 100);
  EXPECT_EQ(c.Seed_Array[0], 12345);
  EXPECT_EQ(c.Nscalef, 0);
  EXPECT_FLOAT_EQ(c.T_ini, 2.25f);
  EXPECT_FLOAT_EQ(c.Anneal, 0.95f);
  EXPECT_FLOAT_EQ(c.Accept, 0.5f);
  EXPECT_EQ(c.ISwap, 9);
  EXPECT_EQ(c.Var_RealImag, 3);
  EXPECT_EQ(c.RealImag_Switch[0], 1);
  EXPECT_EQ(c.RealImag_Switch[1], 1);
  EXPECT_EQ(c.RealImag_Switch[2], 0);
  EXPECT_EQ(c.RealImag_Switch[11], 1);  // past the count: kept
}

// Clearing box 1228 greys the swap spin, and ISwap goes from 7 to 0 although the spin itself was
// never changed.
TEST_F(General_Options_Dialogs, ClearedSwapBoxStoresZeroWhateverTheSpinShows) {
  bool spin_after = true;
  change(kAnnealingDialog, 1228, false);
  probe([&] { spin_after = enabled_in(kAnnealingDialog, kSwapSpin); });
  press(kAnnealingDialog, 1);
  Annealing_Options_Dialog();
  EXPECT_FALSE(spin_after);
  EXPECT_EQ(job::Job().Control.ISwap, 0);
}

// A count of 0 greys the grid but is not stored: Var_RealImag stays 3 and the flags are unchanged.
TEST_F(General_Options_Dialogs, SwitchCountStopsAtTheFlagsAndZeroKeepsThem) {
  int top = 0, rows = 0;
  std::string label;
  bool grid_after_zero = true;
  probe([&] {
    top = maximum_of(kAnnealingDialog, kSwitchCountSpin);
    rows = ui::WGridRowCount(kSwitchGrid);
    // Row labels are indexed from 0, so at(2) is the third and last row, numbered 3 on screen.
    label = ui::find_widget(kSwitchGrid)->row_labels.at(2);
  });
  change(kAnnealingDialog, kSwitchCountSpin, 0);
  probe([&] { grid_after_zero = ui::find_widget(kSwitchGrid)->enabled; });
  press(kAnnealingDialog, 1);
  // Copied before the dialog runs; the change to 0 is still waiting in the queue.
  const std::array<int, 12> flags = job::Job().Control.RealImag_Switch;
  Annealing_Options_Dialog();
  EXPECT_EQ(top, kMaxRealImagSwitches);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(label, "Coefficient #3");
  EXPECT_FALSE(grid_after_zero);
  EXPECT_EQ(job::Job().Control.Var_RealImag, 3);
  EXPECT_EQ(job::Job().Control.RealImag_Switch, flags);
}

TEST_F(General_Options_Dialogs, SeedIsShownOnlyFromOne) {
  for (const int seed : {0, 1, 777}) {
    SCOPED_TRACE(seed);
    job::Job().Control.Seed_Array.fill(seed);
    // Starting at 0 would hide a probe that never ran in the pass with seed 0.
    int shown = -1;
    probe([&] { shown = integer_of(kAnnealingDialog, kSeedSpin); });
    press(kAnnealingDialog, 1);
    Annealing_Options_Dialog();
    EXPECT_EQ(shown, seed);
    EXPECT_EQ(job::Job().Control.Seed_Array[0], seed);
  }
}

// The text "fast" is no number, so OK shows a message and stores nothing for that field. The
// dialog stays open, and the Cancel queued after the probe is what ends the run.
TEST_F(General_Options_Dialogs, UnreadableRealKeepsTheAnnealingDialogOpen) {
  change(kAnnealingDialog, 1285, std::string("fast"));
  press(kAnnealingDialog, 1);
  bool open = false;
  probe([&] { open = ui::modeless_dialog(kAnnealingDialog) != nullptr; });
  press(kAnnealingDialog, 2);
  Annealing_Options_Dialog();
  EXPECT_TRUE(open);
  EXPECT_TRUE(transcript_has("Some fields are undefined"));
  EXPECT_FLOAT_EQ(job::Job().Control.Anneal, 0.9f);
}

// The edits reach a list, spins, a box and a real field, so a control that wrote to the job before
// OK would break the comparison.
TEST_F(General_Options_Dialogs, CancelLeavesEveryItemAfterEdits) {
  const Annealing_Items before = annealing_items();
  edit(kAlgorithmList, 3);
  change(kAnnealingDialog, kCyclesSpin, 1);
  change(kAnnealingDialog, 1228, false);
  change(kAnnealingDialog, 1221, std::string("99"));
  change(kAnnealingDialog, kSwitchCountSpin, 5);
  press(kAnnealingDialog, 2);
  Annealing_Options_Dialog();
  EXPECT_TRUE(annealing_items() == before);
  // Dialog 103 likewise.
  job::Job().Control.Cry = 0;
  // On OK, item 3 would be stored as Cry 3, so the 0 found afterwards shows that the choice was
  // dropped.
  edit(kCalculationKindRadio, 3);
  change(kGeneralDialog, kTitleField, std::string("New"));
  change(kGeneralDialog, kOptimiseBox, true);
  press(kGeneralDialog, 2);
  General_Information_Dialog();
  EXPECT_EQ(job::Job().Control.Cry, 0);
  EXPECT_FALSE(job::Job().Control.Opt);
  EXPECT_EQ(job::Job().Files.Title.trimmed(), "A plain title");
}

TEST_F(General_Options_Dialogs, MainButtonOpensTheGeneralDialog) {
  Register_General_Dialogs();
  // Checked first because operator[] below would quietly add an entry for a missing button.
  ASSERT_EQ(Button_Actions().count(1002), 1u);
  bool open = false;
  probe([&] { open = ui::modeless_dialog(kGeneralDialog) != nullptr; });
  // Without a closing push in the queue the action below would have nothing to end the dialog it
  // opens.
  press(kGeneralDialog, 2);
  Button_Actions()[1002]();
  EXPECT_TRUE(open);
}

}  // namespace
}  // namespace editor::dialogs::test
