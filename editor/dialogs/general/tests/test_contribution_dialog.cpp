// The pattern-contribution dialog 168 driven headless: OK without edits
// keeps every item, a tab change stores the page left, Irf -4 shows the
// integrated-intensities entry and is stored as 4, and More follows every
// stored page.
#include <functional>
#include <string>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Queues button pushes, edits and probes first, then calls the dialog, which works through them in
// order, and finally compares the job with what was expected. A probe runs at its own place in the
// queue, so it sees the page as the events before it left it. The tests share one job with three
// patterns and one phase, rebuilt by SetUp. A queue has to end with the push that closes the
// dialog, 1 for OK or 2 for Cancel.
constexpr int kProbe = 8489;

class Contribution : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    Make_Job(3, 1);
    for (int p = 1; p <= 3; ++p) {
      // Pattern 2 differs from its neighbours in Jtyp, Npr and Irf, so a page stored into the
      // wrong pattern shows up. Pattern 1 has no contribution, which makes pattern 2 the page
      // shown at opening.
      job::Phase_Pattern_Control& pp = job::Phase_Pattern(1, p);
      pp.Contribution = p == 1 ? 0 : 1;
      pp.Jtyp = p == 2 ? 1 : -1;
      pp.Npr = p == 2 ? 7 : 13;
      pp.Irf = p == 2 ? 0 : 2;
      pp.Brind = 0.5f * static_cast<float>(p);
    }
  }
  void TearDown() override {
    // The observer is shared state: left set, it would still be in place for the next test.
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
  }
  // The user changes a check box of the dialog.
  void check(int box, bool on) { change(kContributionDialog, box, on); }
  void press(int b) { backend_.push_event(ui::Message::push_button(kContributionDialog, b)); }
  // Equality is exact, also for brind; the values 0.5, 1.0 and 1.5 have exact float forms.
  struct Items {
    int c, jtyp, npr, irf;
    float brind;
    friend bool operator==(const Items&, const Items&) = default;
  };
  static Items items(int p) {
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(1, p);
    return {pp.Contribution, pp.Jtyp, pp.Npr, pp.Irf, pp.Brind};
  }
};

TEST_F(Contribution, OkWithoutEditsKeepsEveryItem) {
  for (const int more : {0, 1}) {
    SCOPED_TRACE(more);
    job::Phase(1).More = more;
    const Items a = items(1), b = items(2), c = items(3);
    // Neither start value is an expected result, so a probe that never ran fails the checks.
    int tab = 0, shape = -1;
    probe([&] {
      tab = ui::find_widget(kContributionTabs)->value;
      shape = ui::WGetValue(kPhaseShapeCombo).value_or(-1);
    });
    press(1);
    Pattern_Contribution_Dialog(1);
    EXPECT_EQ(tab, 2);    // the first pattern the phase contributes to
    EXPECT_EQ(shape, 10);  // Npr 7 of pattern 2
    EXPECT_TRUE(items(1) == a);
    EXPECT_TRUE(items(2) == b);
    EXPECT_TRUE(items(3) == c);
    EXPECT_EQ(job::Phase(1).More, more);
  }
}

TEST_F(Contribution, TabChangeStoresThePageLeftAndCancelKeepsIt) {
  job::Phase(1).More = 0;
  backend_.push_edit({kPatternKindRadio, 0, 0, 4});  // Jtyp 2 on pattern 2
  backend_.push_edit({kContributionTabs, 0, 0, 3});
  int shape3 = -1;
  // Queued between the tab change and the next edit, so it reads page 3 as first filled.
  probe([&] { shape3 = ui::WGetValue(kPhaseShapeCombo).value_or(-1); });
  backend_.push_edit({kPatternKindRadio, 0, 0, 1});  // lost on Cancel
  press(2);
  Pattern_Contribution_Dialog(1);
  EXPECT_EQ(job::Phase_Pattern(1, 2).Jtyp, 2);
  EXPECT_EQ(job::Phase_Pattern(1, 3).Jtyp, -1);
  EXPECT_EQ(shape3, 0);  // Npr 13 has no entry
}

TEST_F(Contribution, IrfMinusFourSelectsIntegratedIntensitiesAndStoresFour) {
  // Set on pattern 2 because its page opens without a tab change. Even an OK without edits turns
  // this -4 into 4.
  job::Phase_Pattern(1, 2).Irf = -4;
  EXPECT_EQ(Reflection_List_Entry(-4), 6);
  EXPECT_EQ(Reflection_List_Entry(-3), 0);
  int entry = 0;
  probe([&] { entry = ui::WGetValue(kReflectionListCombo).value_or(0); });
  press(1);
  Pattern_Contribution_Dialog(1);
  EXPECT_EQ(entry, 6);
  EXPECT_EQ(job::Phase_Pattern(1, 2).Irf, 4);
}

// More starts at 0, so the final 1 can only come from the tick on page 2.
TEST_F(Contribution, MoreIsOneWhenAnyStoredPageTicksIt) {
  // Page 2 ticks 1568, page 3 (stored last, by OK) clears it: More stays 1.
  job::Phase(1).More = 0;
  check(1568, true);
  backend_.push_edit({kContributionTabs, 0, 0, 3});
  check(1568, false);
  press(1);
  Pattern_Contribution_Dialog(1);
  EXPECT_EQ(job::Phase(1).More, 1);
  EXPECT_TRUE(transcript_has("Disabling this option could be affect other options. See the manual"));
}

TEST_F(Contribution, ClearedContributionStoresOnlyTheFlag) {
  check(1300, false);
  press(1);
  // The events above are only queued, so this still copies the job as SetUp left it.
  const Items before = items(2);
  Pattern_Contribution_Dialog(1);
  EXPECT_EQ(job::Phase_Pattern(1, 2).Contribution, 0);
  EXPECT_EQ(job::Phase_Pattern(1, 2).Npr, before.npr);
  EXPECT_EQ(job::Phase_Pattern(1, 2).Jtyp, before.jtyp);
}

// The pushes nest: 1283 opens the contribution dialog, the first 2 closes it, and the second 2
// closes the phases dialog beneath.
TEST_F(Contribution, PhasesButtonOpensItForThePhaseShown) {
  backend_.push_event(ui::Message::push_button(kPhasesDialog, 1283));
  std::string title;
  probe([&] {
    if (ui::modeless_dialog(kContributionDialog) != nullptr) title = ui::modeless_dialog(kContributionDialog)->caption();
  });
  press(2);
  backend_.push_event(ui::Message::push_button(kPhasesDialog, 2));
  Phases_Information_Dialog();
  EXPECT_EQ(title, "Pattern Contribution Information for Phase   1");
}

}  // namespace
}  // namespace editor::dialogs::test
