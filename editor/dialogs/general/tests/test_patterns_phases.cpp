// The patterns dialog 107 and the phases dialog 101 driven headless:
// navigation, Add and Delete on the job in memory, the weights and the
// phase's name, kind and coefficient stored only where they should be.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"
#include "refine/codes/codes_areas.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Plays a user's session in the patterns and phases dialogs without a display. Presses, edits and
// probes are queued first; opening the dialog then runs them in that order until button 1 (OK) or
// 2 (Cancel) closes it. Probes look at the dialog between two queued steps, while the job is
// checked after the call returns. Add and Delete change the job at once and survive Cancel,
// whereas typed text is stored only by certain buttons, and much of the checking is about that
// difference.
constexpr int kProbe = 8484;

class General_Dialogs : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
  }
  void TearDown() override {
    Reset_General_Dialogs();
    Dialog_Message_Observer() = nullptr;
    Dialog_Test::TearDown();
  }
  void press(int dialog, int button) { backend_.push_event(ui::Message::push_button(dialog, button)); }
  // Call this only while the dialog is open, as from a probe: the pointer is used without a null
  // test. A control that has no text gives "?", which matches no expected string.
  static std::string text(int dialog, int control) {
    return ui::modeless_dialog(dialog)->get_string(control).value_or("?");
  }
  // Needs an open dialog too; an unknown control counts as disabled.
  static bool enabled(int dialog, int control) {
    return ui::modeless_dialog(dialog)->enabled(control).value_or(false);
  }
  static std::string name_of(int k) { return std::string(refine::codes::Phase_Areas(k).Phase_Name_Line.trimmed()); }
};

// The navigation and Add/Delete states of the five buttons.
std::vector<bool> nav_states(int dialog) {
  std::vector<bool> v;
  // The order is First, Previous, Delete, Next, Last, and the expected vectors rely on it. Add is
  // 1138 and is not in the list.
  for (int b : {1136, 1137, 1139, 1140, 1141}) v.push_back(ui::modeless_dialog(dialog)->enabled(b).value_or(false));
  return v;
}

TEST_F(General_Dialogs, PatternsDeleteTheMiddleShowsTheFormerThird) {
  Make_Job(3, 1);
  const float w[] = {0.25f, 0.5f, 0.75f};
  for (int p = 1; p <= 3; ++p) {
    job::Pattern(p).W_PAT = w[p - 1];
    // Gives 11, 12 and 13, a mark by which a pattern is recognised after it has moved to another
    // slot.
    job::Pattern(p).Nba = 10 + p;
  }
  std::string label, weight;
  std::vector<bool> states;
  press(kPatternsDialog, 1140);  // Next: pattern 2
  press(kPatternsDialog, 1139);  // Delete it
  // Queued after Next and Delete, so it sees the list with pattern 2 gone: the former third now
  // stands in slot 2, with weight 0.75 and Nba 13, and is the one shown.
  probe([&] {
    label = text(kPatternsDialog, 1035);
    weight = text(kPatternsDialog, 1132);
    states = nav_states(kPatternsDialog);
  });
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  EXPECT_EQ(label, "Pattern: 2/2");
  EXPECT_EQ(weight, "0.7500");
  // c = NPATT > 1: First, Previous, Delete on; Next, Last off.
  EXPECT_EQ(states, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(job::Job().Sizes.NPATT, 2);
  EXPECT_EQ(job::Pattern(1).Nba, 11);
  EXPECT_EQ(job::Pattern(2).Nba, 13);
  EXPECT_FLOAT_EQ(job::Pattern(2).W_PAT, 0.75f);
  EXPECT_TRUE(Editor_State().Changed_Flag);
}

TEST_F(General_Dialogs, PatternsAddAfterDeletesRefillsTheSlot) {
  // A last pattern deleted comes back with its items (weight 1); the slot
  // freed by a middle delete starts from the defaults, not from a copy.
  struct Case {
    const char* name;
    // Buttons by number: 1136 First, 1138 Add, 1139 Delete, 1140 Next, 1141 Last. The first case
    // deletes pattern 3 and gets its Nba 13 back. In the last case Last, Delete, First, Delete
    // removes pattern 3 and then pattern 1; the second deletion ends the chance of getting 13
    // back, so both Adds give defaults.
    std::vector<int> presses;  // after opening on pattern 1
    int expected_nba_of_3;
  };
  const Case cases[] = {
      {"DeleteLastThenAdd", {1141, 1139, 1138}, 13},
      {"DeleteMiddleThenAdd", {1140, 1139, 1138}, job::Pattern_Control{}.Nba},
      {"DeleteLastDeleteMiddleThenAddTwice", {1141, 1139, 1136, 1139, 1138, 1138}, job::Pattern_Control{}.Nba},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so the dialog state left by the previous case is dropped
    // here and the headless backend is installed again before anything is queued.
    Reset_Dialog_Tests();
    Reset_General_Dialogs();
    ui::set_backend(backend_);
    Make_Job(3, 1);
    for (int p = 1; p <= 3; ++p) {
      job::Pattern(p).W_PAT = 0.1f * static_cast<float>(p);
      job::Pattern(p).Nba = 10 + p;
    }
    for (int b : c.presses) press(kPatternsDialog, b);
    press(kPatternsDialog, 2);
    Patterns_Information_Dialog();
    // Fatal on purpose: slot 3 means nothing to the checks below unless the count is back at 3.
    ASSERT_EQ(job::Job().Sizes.NPATT, 3);
    EXPECT_EQ(job::Pattern(3).Nba, c.expected_nba_of_3);
    // Holds in every case: even the pattern that comes back with its items has weight 1, not the
    // 0.3 it was given above.
    EXPECT_FLOAT_EQ(job::Pattern(3).W_PAT, 1.0f);
  }
}

TEST_F(General_Dialogs, PatternsEmptyJobOffersOnlyAdd) {
  Make_Job(0, 0);
  job::Job().Control.Cry = 1;
  std::string label_before, weight_after;
  std::vector<bool> before, after;
  // Each variable starts with the opposite of what is expected, so a probe that does not run makes
  // the test fail.
  bool background_before = true, background_after = false, data_before = true;
  probe([&] {
    label_before = text(kPatternsDialog, 1035);
    before = nav_states(kPatternsDialog);
    background_before = enabled(kPatternsDialog, 1133);
    data_before = enabled(kPatternsDialog, 1022);
  });
  // Add is queued between the two probes: the first sees the empty job, the second the job with
  // its new pattern.
  press(kPatternsDialog, 1138);
  probe([&] {
    weight_after = text(kPatternsDialog, 1132);
    after = nav_states(kPatternsDialog);
    background_after = enabled(kPatternsDialog, 1133);
  });
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  EXPECT_EQ(label_before, "Pattern: 0/0");
  EXPECT_EQ(before, (std::vector<bool>(5, false)));
  EXPECT_FALSE(background_before);
  EXPECT_FALSE(data_before);
  EXPECT_EQ(weight_after, "1.0000");
  // With a single pattern there is nowhere to go, so Delete alone is enabled.
  EXPECT_EQ(after, (std::vector<bool>{false, false, true, false, false}));
  // Adding the first pattern enables the background button even with Cry 1.
  EXPECT_TRUE(background_after);
  EXPECT_EQ(job::Job().Sizes.NPATT, 1);
}

TEST_F(General_Dialogs, PatternsTypedWeightGoesWhereTheButtonSays) {
  Make_Job(2, 1);
  job::Pattern(1).W_PAT = 0.5f;
  job::Pattern(2).W_PAT = 0.5f;
  // Typed on 1, Next: stored in 1. Typed on 2, Cancel: lost.
  probe([] { ui::modeless_user_change(kPatternsDialog, 1132, std::string("0.2500")); });
  press(kPatternsDialog, 1140);
  // By now the dialog stands on pattern 2, because the Next queued above came first; this text is
  // still in the field when Cancel arrives.
  probe([] { ui::modeless_user_change(kPatternsDialog, 1132, std::string("0.9000")); });
  press(kPatternsDialog, 2);
  Patterns_Information_Dialog();
  EXPECT_FLOAT_EQ(job::Pattern(1).W_PAT, 0.25f);
  EXPECT_FLOAT_EQ(job::Pattern(2).W_PAT, 0.5f);
  EXPECT_TRUE(job::Job().Reader.Single_Pattern_Layout);
}

TEST_F(General_Dialogs, PatternsWeightThatIsNoNumberKeepsTheStoredOne) {
  // Texts the C library reads as a value but that are no weight: the
  // pattern keeps the weight it had, and the control file a number.
  for (const char* typed : {"nan", "NaN", "-nan", "inf", "-Infinity"}) {
    SCOPED_TRACE(typed);
    // The job is built anew for each text, so a weight wrongly stored by one cannot hide behind
    // the next.
    Make_Job(2, 1);
    job::Pattern(1).W_PAT = 0.5f;
    probe([typed] { ui::modeless_user_change(kPatternsDialog, 1132, std::string(typed)); });
    press(kPatternsDialog, 1);
    Patterns_Information_Dialog();
    EXPECT_FLOAT_EQ(job::Pattern(1).W_PAT, 0.5f);
  }
}

TEST_F(General_Dialogs, PatternsSingleLayoutGreysTheWeightUntilAnAddAndOk) {
  Make_Job(1, 1);
  job::Job().Reader.Single_Pattern_Layout = true;
  bool weight_enabled = true;
  probe([&] { weight_enabled = enabled(kPatternsDialog, 1132); });
  press(kPatternsDialog, 1138);
  // Add creates the second pattern, with weight 1, and after OK the job is no longer marked as
  // single-pattern.
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  EXPECT_FALSE(weight_enabled);
  EXPECT_EQ(job::Job().Sizes.NPATT, 2);
  EXPECT_FLOAT_EQ(job::Pattern(2).W_PAT, 1.0f);
  EXPECT_FALSE(job::Job().Reader.Single_Pattern_Layout);
}

TEST_F(General_Dialogs, PatternsAddAtTheLimitKeepsCountAndWeight) {
  Make_Job(kEditorMaxPatterns, 1);
  // A weight other than 1 on the last pattern shows whether a refused Add still wrote the starting
  // weight of a new pattern over it.
  job::Pattern(kEditorMaxPatterns).W_PAT = 0.3f;
  press(kPatternsDialog, 1141);
  press(kPatternsDialog, 1138);
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  EXPECT_EQ(job::Job().Sizes.NPATT, kEditorMaxPatterns);
  EXPECT_FLOAT_EQ(job::Pattern(kEditorMaxPatterns).W_PAT, 0.3f);
}

TEST_F(General_Dialogs, CalculationEntriesMapToJbtBothWays) {
  // Position in this table plus 1 is the entry: Jbt -3 stands at index 6 and is entry 7. There are
  // 14 codes but 13 texts, so Jbt 6 maps to entry 14, one past the last text.
  const std::vector<int> jbt = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};
  ASSERT_EQ(Calculation_Texts().size(), 13u);
  for (std::size_t e = 0; e < jbt.size(); ++e) {
    SCOPED_TRACE(e + 1);
    EXPECT_EQ(Calculation_Entry(jbt[e]), static_cast<int>(e) + 1);
    EXPECT_EQ(Calculation_Jbt(static_cast<int>(e) + 1, 99), jbt[e]);
  }
  // An unknown Jbt gives entry 0. In the other direction an entry outside 1 to 14 returns the
  // second argument, here 99, so the caller's value is kept.
  EXPECT_EQ(Calculation_Entry(7), 0);
  EXPECT_EQ(Calculation_Jbt(0, 99), 99);
  EXPECT_EQ(Calculation_Jbt(15, 99), 99);
}

// The name lives in the phase areas and the other values in the job, so both have to be filled for
// a phase. Call it after Make_Job, which sets up the job the values go into.
void set_phase(int k, const char* name, int jbt, float atz, int nat) {
  refine::codes::Phase_Areas(k).Phase_Name_Line = name;
  job::Phase(k).Jbt = jbt;
  job::Phase(k).ATZ = atz;
  job::Phase(k).Nat = nat;
}

TEST_F(General_Dialogs, PhasesDeleteTheFirstMovesTheOthersDown) {
  Make_Job(1, 3);
  set_phase(1, "first", 0, 0.0f, 0);
  set_phase(2, "second", 2, 5.0f, 0);
  set_phase(3, "third", -3, 7.0f, 0);
  std::string title, name;
  int entry = -1;
  std::vector<bool> states;
  press(kPhasesDialog, 1139);
  // Three phases less the first leave two, and the dialog shows the last of them, not the one that
  // moved into slot 1: phase 2, formerly the third, whose Jbt -3 is entry 7.
  probe([&] {
    title = text(kPhasesDialog, kPhaseTitleLabel);
    name = text(kPhasesDialog, 1239);
    entry = ui::WGetValue(kCalculationCombo).value_or(-1);
    states = nav_states(kPhasesDialog);
  });
  // Cancel does not take the deletion back; the count below is still 2.
  press(kPhasesDialog, 2);
  Phases_Information_Dialog();
  EXPECT_EQ(job::Job().Control.Nph, 2);
  EXPECT_EQ(name_of(1), "second");
  EXPECT_EQ(name_of(2), "third");
  EXPECT_EQ(job::Phase(1).Jbt, 2);
  EXPECT_EQ(job::Phase(2).Jbt, -3);
  EXPECT_EQ(title, "Phase Information: Phase 2");
  EXPECT_EQ(name, "third");
  EXPECT_EQ(entry, 7);
  EXPECT_EQ(states, (std::vector<bool>{true, true, true, false, false}));
  // The freed slot holds the defaults again.
  EXPECT_EQ(name_of(3), "");
  EXPECT_FLOAT_EQ(job::Phase(3).ATZ, 0.0f);
}

TEST_F(General_Dialogs, PhasesUntouchedCoefficientKeepsItsValue) {
  struct Case {
    const char* name;
    // Phase 2 starts with 123.4. Leaving the radio alone or choosing item 2 keeps that value on
    // OK; choosing item 1 stores 0.
    int radio_edit;  // 0 none; 1 or 2: the radio item chosen on phase 2
    float expected;
  };
  const Case cases[] = {{"Untouched", 0, 123.4f}, {"ChosenAutomatic", 1, 0.0f}, {"ChosenUser", 2, 123.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Dialog_Tests();
    Reset_General_Dialogs();
    ui::set_backend(backend_);
    // probes_ and next_ must be reset together. With the list cleared but next_ still 1 from the
    // previous case, the single new probe at index 0 would not run.
    probes_.clear();
    next_ = 0;
    Make_Job(1, 2);
    set_phase(1, "one", 0, 0.0f, 0);
    set_phase(2, "two", 0, 123.4f, 0);
    std::string shown;
    press(kPhasesDialog, 1140);
    probe([&] { shown = text(kPhasesDialog, 1268); });
    if (c.radio_edit != 0) backend_.push_edit({kWeightRadio, 0, 0, c.radio_edit});
    press(kPhasesDialog, 1);
    Phases_Information_Dialog();
    // Phase 1's automatic coefficient still chosen on phase 2.
    EXPECT_EQ(shown, "    0.00");
    EXPECT_FLOAT_EQ(job::Phase(2).ATZ, c.expected);
  }
}

TEST_F(General_Dialogs, PhasesNameEditIsLostOnNavigation) {
  Make_Job(1, 2);
  set_phase(1, "one", 0, 0.0f, 0);
  set_phase(2, "two", 0, 0.0f, 0);
  // Typed on phase 1 and followed by Next, not OK: the text is dropped, and the OK on phase 2 must
  // not store it there either.
  probe([] { ui::modeless_user_change(kPhasesDialog, 1239, std::string("renamed")); });
  press(kPhasesDialog, 1140);
  press(kPhasesDialog, 1);
  Phases_Information_Dialog();
  EXPECT_EQ(name_of(1), "one");
  EXPECT_EQ(name_of(2), "two");
}

TEST_F(General_Dialogs, PhasesOkStoresNameKindAndUserCoefficient) {
  Make_Job(1, 1);
  // The starting coefficient is not 0, since a phase stored with 0 opens with the automatic
  // choice, which would compete with the typed value.
  set_phase(1, "one", 0, 2.5f, 0);
  probe([] {
    ui::modeless_user_change(kPhasesDialog, 1239, std::string("renamed"));
    ui::modeless_user_change(kPhasesDialog, 1268, std::string("42.5"));
    // Entry 11 of the calculation list is Jbt -10, the value checked after OK.
    ui::WListSelect(kCalculationCombo, 11);
  });
  press(kPhasesDialog, 1);
  Phases_Information_Dialog();
  EXPECT_EQ(name_of(1), "renamed");
  EXPECT_EQ(job::Phase(1).Jbt, -10);
  EXPECT_FLOAT_EQ(job::Phase(1).ATZ, 42.5f);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Contribution, 1);
}

TEST_F(General_Dialogs, PhasesAddBringsBackOnlyTheLastDeleted) {
  struct Case {
    const char* name;
    std::vector<int> presses;
    std::string expected_name_of_3;
    int expected_nat_of_3;
  };
  // Phase 3 alone has Nat 2, so its name and count together show whether the old phase came back
  // or an empty one was made. A second deletion, as in the last case, replaces what Add could
  // restore.
  const Case cases[] = {{"DeleteLastThenAdd", {1141, 1139, 1138}, "third", 2},
                        {"DeleteFirstThenAdd", {1139, 1138}, "", 0},
                        {"DeleteLastDeleteFirstThenAddTwice", {1141, 1139, 1136, 1139, 1138, 1138}, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Dialog_Tests();
    Reset_General_Dialogs();
    ui::set_backend(backend_);
    Make_Job(1, 3);
    set_phase(1, "first", 0, 0.0f, 1);
    set_phase(2, "second", 0, 0.0f, 1);
    set_phase(3, "third", 0, 0.0f, 2);
    for (int b : c.presses) press(kPhasesDialog, b);
    // The dialog is cancelled, yet the added and deleted phases stay as the buttons left them.
    press(kPhasesDialog, 2);
    Phases_Information_Dialog();
    ASSERT_EQ(job::Job().Control.Nph, 3);
    EXPECT_EQ(name_of(3), c.expected_name_of_3);
    EXPECT_EQ(job::Phase(3).Nat, c.expected_nat_of_3);
  }
}

TEST_F(General_Dialogs, PhasesEmptyJobAddEnablesThePhaseControls) {
  Make_Job(1, 0);
  bool symmetry_before = true, symmetry_after = false, name_after = false;
  std::string title_before;
  probe([&] {
    symmetry_before = enabled(kPhasesDialog, 1232);
    title_before = text(kPhasesDialog, kPhaseTitleLabel);
  });
  press(kPhasesDialog, 1138);
  probe([&] {
    symmetry_after = enabled(kPhasesDialog, 1232);
    name_after = enabled(kPhasesDialog, 1239);
  });
  press(kPhasesDialog, 1);
  Phases_Information_Dialog();
  EXPECT_FALSE(symmetry_before);
  // Without a phase the title carries no number; compare "Phase Information: Phase 2" when one is
  // shown.
  EXPECT_EQ(title_before, "Phases Information");
  EXPECT_TRUE(symmetry_after);
  EXPECT_TRUE(name_after);
  EXPECT_EQ(job::Job().Control.Nph, 1);
  EXPECT_EQ(job::Phase(1).Jbt, 0);
}

TEST_F(General_Dialogs, RegisteredButtonsOpenTheDialogs) {
  Register_General_Dialogs();
  Make_Job(1, 1);
  // The press is queued before the action is called, because the action runs the dialog and
  // returns only once it has closed.
  press(kPatternsDialog, 2);
  // at throws if no action is registered under 1004, so a missing registration fails the test
  // here.
  Button_Actions().at(1004)();
  EXPECT_EQ(Last_Opened_Dialog(), kPatternsDialog);
  press(kPhasesDialog, 2);
  Button_Actions().at(1005)();
  EXPECT_EQ(Last_Opened_Dialog(), kPhasesDialog);
  // Opening both dialogs and cancelling them must not mark the job as changed.
  EXPECT_FALSE(Editor_State().Changed_Flag);
}

}  // namespace
}  // namespace editor::dialogs::test
