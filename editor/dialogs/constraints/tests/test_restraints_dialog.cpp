// The restraints dialog 139 driven headless over a shipped two-phase job:
// the operator menu, translations, whole-name matching of variables, the
// page rules by Jbt, and OK that stores nothing when any page fails.
#include <functional>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/constraints/restraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_support.h"
#include "refine/names/names.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Window number that marks an expose message as a probe; run() ignores exposes of other windows,
// so they use up no probe.
constexpr int kProbe = 8686;

TEST(Restraint_Operators, EntriesAndInversion) {
  struct Case {
    const char* text;
    bool c;
    int op;
  };
  // A ticked C box makes the operator number negative. Entries and operators are not numbered
  // alike, because entries 1, 2 and 27 are headings: operator 5 is entry 7, two further on, and
  // operator 27 is entry 30, three further on.
  const std::vector<Case> cases = {{"( z, x, y)", true, -5},      {"( z, x, y)", false, 5},
                                   {"(-x+y,-x  , z)", false, 27}, {"( x, y, z)", false, 1},
                                   {"(-z,-y,-x)", true, -24},     {"( x   , x-y,-z)", false, 36}};
  const std::vector<std::string>& menu = Operator_Menu();
  ASSERT_EQ(menu.size(), 39u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int entry = 0;
    // Entries count from 1, which leaves 0 to mean that the text is not in the menu.
    for (std::size_t i = 0; i < menu.size(); ++i)
      if (menu[i] == c.text) entry = static_cast<int>(i) + 1;
    ASSERT_GT(entry, 0);
    EXPECT_EQ(Operator_Of_Entry(entry, c.c), c.op);
    // The way back drops the sign: -5 and 5 both give entry 7, and the C box has to carry the
    // difference.
    EXPECT_EQ(Operator_Entry(c.op), entry);
  }
  // Besides the three headings, 0 and 40 lie just outside the 39 entries; none of them yields an
  // operator.
  for (int header : {1, 2, 27, 0, 40}) EXPECT_FALSE(Operator_Of_Entry(header, false).has_value()) << header;
  // Numbers without an operator, 0 and 37 at either end of the range, fall back to the heading in
  // entry 1.
  EXPECT_EQ(Operator_Entry(0), 1);
  EXPECT_EQ(Operator_Entry(37), 1);
}

TEST(Restraint_Translations, ThreeRealsOrBlank) {
  struct Case {
    const char* text;
    bool ok;
    std::array<float, 3> t;
  };
  // Blanks and commas both separate, and a blank text means no translation, that is three zeros.
  // Too few numbers or trailing characters, as in "1 2 3x", make the whole text unreadable; no
  // partial result is given.
  const std::vector<Case> cases = {{"0.5 0 0.5", true, {0.5f, 0.0f, 0.5f}}, {"", true, {0, 0, 0}},
                                   {"   ", true, {0, 0, 0}},                  {"0.5 a", false, {}},
                                   {"0.5 0", false, {}},                      {"1 2 3x", false, {}},
                                   {" -0.25,1, 0", true, {-0.25f, 1.0f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const std::optional<std::array<float, 3>> t = Read_Translation(c.text);
    ASSERT_EQ(t.has_value(), c.ok);
    if (t) {
      EXPECT_EQ(*t, c.t);
    }
  }
  // The written text must read back as the same numbers. The values are exact in binary, so the
  // comparison needs no tolerance.
  EXPECT_EQ(Read_Translation(Translation_Text({0.5f, 0.0f, -0.25f}, false)), (std::array<float, 3>{0.5f, 0.0f, -0.25f}));
  // Nine characters for each number, four of them decimals.
  EXPECT_EQ(Translation_Text({0.5f, 0.0f, 0.5f}, false), "   0.5000   0.0000   0.5000");
}

TEST(Restraint_Variables, WholeNamesMatch) {
  // B_Fe10 stands before B_Fe1 on purpose: a comparison by prefix would stop at entry 2 when asked
  // for B_Fe1. The blank entry 1 is the answer when no name matches.
  const std::vector<std::string> list = {std::string(20, ' '), "B_Fe10              ", "B_Fe1               ",
                                         "X_O1                "};
  EXPECT_EQ(Variable_Entry(list, "B_Fe1"), 3);
  EXPECT_EQ(Variable_Entry(list, "B_Fe10  "), 2);
  EXPECT_EQ(Variable_Entry(list, "B_Fe"), 1);
  EXPECT_EQ(Variable_Entry(list, ""), 1);
}

// Runs the modal-like loop from a script. probe() and press() merely queue messages, and nothing
// happens until run() opens the dialog, whose loop then takes them in the order queued. Code that
// looks at or edits the open dialog therefore belongs in a probe, and expectations on the stored
// job come after run().
class Restraints_Test : public editor::test::Editor_Test {
 protected:
  // The dialogs are reset before they are registered, so nothing is left from an earlier test. The
  // parameter names are built last, because their count comes from the job just loaded.
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Reset_Constraint_Dialogs();
    Register_Constraint_Dialogs();
    copy_example("two_phases");
    open_editor();
    load("two_phases");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
    refine::names::Build_Parameter_Names(job::Job().Control.Refined_Parameter_Count);
  }
  void TearDown() override {
    Reset_Constraint_Dialogs();
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  // Queues one expose message for each stored function; run() pairs them by order, so the two must
  // stay in step. The function runs later, so what it captures by reference has to live until
  // run() returns.
  void probe(std::function<void()> f) {
    probes_.push_back(std::move(f));
    backend_.push_event(ui::Message::expose(kProbe));
  }
  void press(int button) { backend_.push_event(ui::Message::push_button(kRestraintsDialog, button)); }
  // Opens the dialog through its registered button action and returns when the dialog closes. A
  // script therefore ends with a Cancel or with an OK that is accepted.
  void run() {
    std::size_t next = 0;
    // The observer sees a message before the dialog handles it, so a probe's edits are in place
    // for the press queued after it. The counter starts at 0 in each run, which is why tests that
    // run repeatedly clear probes_ first.
    Dialog_Message_Observer() = [this, next](int, const ui::Message& m) mutable {
      if (m.type == ui::MessageType::Expose && m.window == kProbe && next < probes_.size()) probes_[next++]();
    };
    Button_Actions().at(1006)();
  }
  // Calls the handler directly, since putting the value is not followed here by a message. Callers
  // set the count before they write the rows it provides.
  static void count(int spin, int n) {
    ui::WPutValue(spin, n);
    Restraint_Count_Changed(spin);
  }
  // Gives the 1-based entry of a name in the range grid's Variable column, 0 when it is missing.
  // It reads the grid widget, so it works only while the dialog is open, inside a probe.
  static int variable(std::string_view name) {
    const ui::Widget* w = ui::find_widget(kRangeGrid);
    const std::vector<std::string>& options = w->columns[0].options;
    // The options are padded with blanks, which are cut before comparing. For an entirely blank
    // option find_last_not_of gives npos, npos + 1 wraps to 0, and the name compared is empty.
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].substr(0, options[i].find_last_not_of(' ') + 1) == name) return static_cast<int>(i) + 1;
    return 0;
  }
  // Takes the menu entry, not the operator number: entry 7 with c true is stored as -5. The row
  // must already exist through count().
  static void distance_row(int row, int entry, bool c, const char* t) {
    ui::WGridPutCellString(kDistanceGrid, 1, row, "Ce");
    ui::WGridPutCellString(kDistanceGrid, 2, row, "O");
    ui::WGridPutCellOption(kDistanceGrid, 3, row, entry);
    ui::WGridPutCellCheckBox(kDistanceGrid, 4, row, c);
    ui::WGridPutCellString(kDistanceGrid, 5, row, t);
    ui::WGridPutCellReal(kDistanceGrid, 6, row, 2.34);
    ui::WGridPutCellReal(kDistanceGrid, 7, row, 0.01);
  }
  bool has(const std::string& text) const { return !transcript_with(text).empty(); }
  std::vector<std::function<void()>> probes_;
};

// A range relation and two distance rows; the second row's translation is
// bad: nothing is stored, the dialog stays open; mended, OK stores all.
TEST_F(Restraints_Test, FailingPageStoresNothingThenOkStoresAll) {
  const int nre = job::Job().Control.Nre;
  probe([&] {
    count(kRangeCount, 1);
    ui::WGridPutCellOption(kRangeGrid, 1, 1, variable("Zero_pat1"));
    ui::WGridPutCellReal(kRangeGrid, 2, 1, -0.1);
    ui::WGridPutCellReal(kRangeGrid, 3, 1, 0.1);
    ui::WGridPutCellReal(kRangeGrid, 4, 1, 0.01);
    count(kDistanceCount, 2);
    distance_row(1, 7, true, "0.5 0 0.5");            // ( z, x, y) with C
    distance_row(2, 30, false, "0.5 a");              // (-x+y,-x  , z)
  });
  // This OK fails on the second row's translation and leaves the dialog open, so the next probe
  // still finds it and can mend the row.
  press(ui::kButtonOk);
  // The -1 cannot be a real count, so a probe that never ran is told apart from a job left
  // unchanged.
  int nre_after_failure = -1, dis_after_failure = -1;
  probe([&] {
    nre_after_failure = job::Job().Control.Nre;
    dis_after_failure = job::Phase(1).Dis;
    // A blank translation is valid and stands for three zeros, which is what the second distance
    // is checked for at the end.
    ui::WGridPutCellString(kDistanceGrid, 5, 2, "");
  });
  press(ui::kButtonOk);
  run();
  EXPECT_TRUE(has("Three reals are expected"));
  EXPECT_EQ(nre_after_failure, nre);
  EXPECT_EQ(dis_after_failure, 0);
  ASSERT_EQ(job::Job().Control.Nre, 1);
  const auto& a = job::Job().Arrays;
  const int n = a.ILI(0);
  EXPECT_EQ(n, 1);  // the zero point carries number 1
  // The limits are kept by parameter number, not by relation: number n has index n - 1.
  EXPECT_FLOAT_EQ(a.VLIM1(static_cast<std::size_t>(n - 1)), -0.1f);
  EXPECT_FLOAT_EQ(a.VLIM2(static_cast<std::size_t>(n - 1)), 0.1f);
  ASSERT_EQ(job::Phase(1).Dis, 2);
  const auto& d = job::Job().Phase_Areas.Symmetry[0].Distances;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].ITnum, -5);
  EXPECT_EQ(d[0].T, (std::array<float, 3>{0.5f, 0.0f, 0.5f}));
  EXPECT_EQ(d[1].ITnum, 27);
  EXPECT_EQ(d[1].T, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// Refusals that keep the dialog open and the job as it was: a blank
// Variable (the row is named), 31 linear restraints, a header operator, a
// range whose low limit is above its high limit.
TEST_F(Restraints_Test, RefusalsNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"BlankVariable",
       [] {
         // Both rows get readable numbers but only row 1 gets a variable, so the missing one is
         // the sole reason for refusal and the message must name row 2.
         count(kRangeCount, 2);
         for (int r = 1; r <= 2; ++r)
           for (int c = 2; c <= 4; ++c) ui::WGridPutCellReal(kRangeGrid, c, r, 0.5);
         ui::WGridPutCellOption(kRangeGrid, 1, 1, 2);
       },
       "Relation #2"},
      {"ThirtyOneLinear",
       [] {
         // The count of linear restraints is bounded by the job's 30 slots.
         EXPECT_FALSE(ui::WPutValue(kLinearCount, 31));
         // A count above the limit is refused as a whole, not cut to 30: the field stays at 0. The
         // message this case expects comes from the empty range row added next.
         EXPECT_EQ(ui::WGetValue(kLinearCount).value_or(-1), 0);
         count(kRangeCount, 1);
       },
       "There are some fields undefined"},
      {"HeaderOperator",
       [] {
         count(kDistanceCount, 1);
         // Entry 27 is a heading in the middle of the menu, so it can be chosen but has no
         // operator.
         distance_row(1, 27, false, "");
       },
       "Option no valid"},
      {"LowAboveHigh",
       [] {
         // The refinement would refuse the saved file at this line.
         count(kRangeCount, 1);
         ui::WGridPutCellOption(kRangeGrid, 1, 1, variable("Zero_pat1"));
         // Both limits are readable by themselves; only their order, 0.03 above 0.02, is wrong.
         ui::WGridPutCellReal(kRangeGrid, 2, 1, 0.03);
         ui::WGridPutCellReal(kRangeGrid, 3, 1, 0.02);
         ui::WGridPutCellReal(kRangeGrid, 4, 1, 0.0);
       },
       "Range Limits, Relation #1: the Low Limit is above the High Limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An old transcript could satisfy the search for this case's message, and old probes would run
    // in place of the new one.
    backend_.clear_transcript();
    probes_.clear();
    const int nre = job::Job().Control.Nre, nli = job::Job().Control.NLI, dis = job::Phase(1).Dis;
    probe(c.edit);
    press(ui::kButtonOk);
    // The refused OK keeps the loop going, and this Cancel ends it. Had OK been accepted, the
    // counts compared below would show it.
    press(ui::kButtonCancel);
    run();
    EXPECT_TRUE(has(c.message)) << backend_.transcript_text();
    EXPECT_EQ(job::Job().Control.Nre, nre);
    EXPECT_EQ(job::Job().Control.NLI, nli);
    EXPECT_EQ(job::Phase(1).Dis, dis);
  }
}

// Jbt 0: the moment page is off and stores 0; Jbt -1: the angle page.
TEST_F(Restraints_Test, PagesFollowJbt) {
  for (int jbt : {0, -1, 5}) {
    SCOPED_TRACE(jbt);
    probes_.clear();
    job::Phase(1).Jbt = jbt;
    // Both kinds start with one restraint whatever the Jbt, so a count of 0 afterwards is the work
    // of the store.
    job::Phase(1).Mom = 1;
    job::Phase(1).Ang = 1;
    auto& s = job::Job().Phase_Areas.Symmetry[0];
    s.Moments.assign(1, job::Moment_Restraint{});
    s.Angles.assign(1, job::Angle_Restraint{});
    // Operator 0 would show the heading in entry 1, which OK refuses; with operator 1 the angle
    // page can be read and stored.
    s.Angles[0].ITnum = 1;
    s.Angles[0].ITnum2 = 1;
    bool angle_page = false, moment_page = false;
    probe([&] {
      angle_page = Restraint_Page_Enabled(kAnglePage);
      moment_page = Restraint_Page_Enabled(kMomentPage);
    });
    press(ui::kButtonOk);
    run();
    // The two pages exclude each other: Jbt -1 and 5 allow moments, 0 allows angles. The page that
    // is off stores a count of 0, though its restraint was there before.
    const bool magnetic = jbt == -1 || jbt == 5;
    EXPECT_EQ(angle_page, !magnetic);
    EXPECT_EQ(moment_page, magnetic);
    EXPECT_EQ(job::Phase(1).Ang, magnetic ? 0 : 1);
    EXPECT_EQ(job::Phase(1).Mom, magnetic ? 1 : 0);
  }
}

// Raising the linear restraints from 2 to 3 puts the blank entry into
// every Variable cell of the three rows.
TEST_F(Restraints_Test, RaisingLinearCountBlanksVariables) {
  std::vector<int> options;
  probe([&] {
    count(kLinearCount, 2);
    // Two cells get entries other than the blank one, so the raise to 3 has something to clear.
    ui::WGridPutCellOption(kLinearGrid, 6, 1, 2);
    ui::WGridPutCellOption(kLinearGrid, 8, 2, 3);
    count(kLinearCount, 3);
    // The variables stand in the even columns 6 to 24, ten to a row, which makes 30 cells for
    // three rows. They are read before Cancel closes the dialog.
    for (int r = 1; r <= 3; ++r)
      for (int c = 6; c <= 24; c += 2) options.push_back(ui::WGridGetCellOption(kLinearGrid, c, r).value_or(0));
  });
  press(ui::kButtonCancel);
  run();
  ASSERT_EQ(options.size(), 30u);
  for (int o : options) EXPECT_EQ(o, 1);
}

// The phase field: the distance, angle and moment pages show the chosen
// phase with the pages its Jbt allows; leaving a phase keeps its edits for
// OK, which stores every phase visited; pages that do not read keep the
// phase shown; Cancel stores nothing of any phase.
class Restraints_Phase_Test : public Restraints_Test {
 protected:
  // Acts as a user changing the field: a probe puts the number, then the change message makes the
  // dialog react to it. The order matters, because the handler has to find the new number in the
  // field. k is captured by value, as the probe runs after this function has returned.
  void choose_phase(int k) {
    probe([k] { ui::WPutValue(kRestraintPhase, k); });
    ui::Message m;
    m.type = ui::kMessageFieldChanged;
    m.window = kRestraintsDialog;
    m.previous = m.current = m.value = kRestraintPhase;
    backend_.push_event(m);
  }
  void SetUp() override {
    Restraints_Test::SetUp();
    ASSERT_GE(job::Job().Control.Nph, 2);
    // The two phases get opposite page rules, angles for phase 1 and moments for phase 2, so a
    // switch of phase must change which pages are on.
    job::Phase(1).Jbt = 0;
    job::Phase(2).Jbt = -1;
    // The count and the length of the list are set together, one distance each.
    job::Phase(2).Dis = 1;
    auto& d = job::Job().Phase_Areas.Symmetry[1].Distances;
    d.assign(1, job::Distance_Restraint{});
    d[0].At1 = "Fe";
    d[0].At2 = "Fe";
    d[0].ITnum = 2;
    d[0].DIST = 3.0f;
    d[0].SIGMA = 0.02f;
  }
};

TEST_F(Restraints_Phase_Test, EachPhaseShowsItsPagesAndOkStoresBoth) {
  std::string phase2_title, phase2_first;
  // The starting values are the opposite of what is expected, so the test fails if the probe never
  // runs.
  bool angle_page_2 = true, moment_page_2 = false;
  int phase2_count = -1, back_count = -1;
  std::string back_first;
  probe([&] {
    count(kDistanceCount, 1);
    distance_row(1, 7, true, "0.5 0 0.5");
  });
  choose_phase(2);
  probe([&] {
    phase2_title = ui::WTextGet(kRestraintPhaseName).value_or("");
    phase2_count = ui::WGetValue(kDistanceCount).value_or(-1);
    phase2_first = ui::WGridGetCellString(kDistanceGrid, 1, 1).value_or("");
    angle_page_2 = Restraint_Page_Enabled(kAnglePage);
    moment_page_2 = Restraint_Page_Enabled(kMomentPage);
    // Phase 2 is edited and then left, so at OK this 2.75 exists only in what the dialog kept for
    // that phase.
    ui::WGridPutCellReal(kDistanceGrid, 6, 1, 2.75);
  });
  choose_phase(1);
  probe([&] {
    back_count = ui::WGetValue(kDistanceCount).value_or(-1);
    back_first = ui::WGridGetCellString(kDistanceGrid, 1, 1).value_or("");
  });
  press(ui::kButtonOk);
  run();
  // rfind with position 0 tests for the beginning of the text; the phase's own name may follow.
  EXPECT_EQ(phase2_title.rfind("Phase 2: ", 0), 0u) << phase2_title;
  EXPECT_EQ(phase2_count, 1);
  EXPECT_EQ(phase2_first, "Fe");
  EXPECT_FALSE(angle_page_2);  // Jbt -1
  EXPECT_TRUE(moment_page_2);
  EXPECT_EQ(back_count, 1);
  EXPECT_EQ(back_first, "Ce");
  ASSERT_EQ(job::Phase(1).Dis, 1);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Distances[0].ITnum, -5);
  ASSERT_EQ(job::Phase(2).Dis, 1);
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Symmetry[1].Distances[0].DIST, 2.75f);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[1].Distances[0].ITnum, 2);
  EXPECT_EQ(job::Phase(2).Ang, 0);
}

TEST_F(Restraints_Phase_Test, UnreadablePagesKeepThePhaseAndCancelStoresNothing) {
  int shown = -1;
  probe([&] {
    count(kDistanceCount, 1);
    // The unreadable translation blocks the switch queued next: the phase field goes back to 1,
    // which the following probe records.
    distance_row(1, 7, false, "0.5 x");
  });
  choose_phase(2);
  probe([&] {
    shown = ui::WGetValue(kRestraintPhase).value_or(-1);
    ui::WGridPutCellString(kDistanceGrid, 5, 1, "");
  });
  // The same choice succeeds now that the translation is blank, so the 9.5 below goes to phase 2
  // and not to phase 1.
  choose_phase(2);
  probe([] { ui::WGridPutCellReal(kDistanceGrid, 6, 1, 9.5); });
  press(ui::kButtonCancel);
  run();
  EXPECT_TRUE(has("Three reals are expected"));
  EXPECT_EQ(shown, 1);
  // Cancel drops both the row added to phase 1 and the change to phase 2, which keeps its distance
  // of 3.0 from SetUp.
  EXPECT_EQ(job::Phase(1).Dis, 0);
  EXPECT_EQ(job::Phase(2).Dis, 1);
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Symmetry[1].Distances[0].DIST, 3.0f);
}

}  // namespace
}  // namespace editor::dialogs::test
