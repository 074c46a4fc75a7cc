// Dialogs 107 and 101 over the wxWidgets backend under a real X server
// (CTest label gui, run under xvfb-run; without a display the test skips):
// each opens with its controls on the screen and closes on Cancel. With
// GENERAL_DIALOGS_CAPTURE set, a PNG of the screen is kept for each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::dialogs::test {
namespace {

namespace ui = platform::ui;
namespace os = platform::os;
namespace job = refine::job;

// Drives real windows: each test puts a wxWidgets backend in place, prepares the job in memory,
// arms a timed callback and then calls the function that opens a dialog. That call runs the
// dialog's loop until the dialog closes, so the callback must be armed beforehand. It reads
// control sizes into local variables, takes a screenshot if asked, and presses button 2 to let the
// call return. The expectations follow the call and check what the callback left in those
// variables.
bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_general_dialogs_gui_tests"); }

class General_Gui_Test : public editor::test::Editor_Test {
 protected:
  // The base fixture is set up first, then the dialog state is reset; TearDown undoes this in the
  // opposite order, so the dialogs are reset while the editor fixture still stands.
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Reset_General_Dialogs();
  }
  void TearDown() override {
    Reset_General_Dialogs();
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

TEST_F(General_Gui_Test, PatternsAndPhasesDialogsOpenOnScreen) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  // The backend is declared before its scope object, so it is destroyed after it and outlives its
  // time as the installed backend. The process runner below follows the same order.
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 3;
  job::Job().Control.Nph = 2;
  const char* keep = std::getenv("GENERAL_DIALOGS_CAPTURE");
  // With the single-pattern layout set, the dialog greys the weight field 1132, and the check that
  // it is enabled would fail.
  job::Job().Reader.Single_Pattern_Layout = false;
  bool weight = false, combo = false;
  b.run_after(1200, [&] {
    // The null test comes first because the dialog may not be up when the timer fires; a dialog or
    // control that is not there then counts as disabled and fails the test instead of crashing it.
    weight = ui::modeless_dialog(kPatternsDialog) != nullptr && ui::modeless_dialog(kPatternsDialog)->enabled(1132).value_or(false);
    // Waiting for the capture program to exit keeps the dialog on the screen until the picture is
    // taken; the button press that closes it comes after.
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".107.png"}, os::Wait::ForExit);
    b.press_modeless_button(kPatternsDialog, 2);
  });
  Patterns_Information_Dialog();
  // Armed only now, after the first dialog has closed, so the 1200 ms count towards the phases
  // dialog.
  b.run_after(1200, [&] {
    combo = b.control_rect(kCalculationCombo).width > 0;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".101.png"}, os::Wait::ForExit);
    b.press_modeless_button(kPhasesDialog, 2);
  });
  Phases_Information_Dialog();
  EXPECT_TRUE(weight);
  EXPECT_TRUE(combo);
}

TEST_F(General_Gui_Test, SymmetryGeneralAndAnnealingDialogsOpenOnScreen) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 1;
  job::Job().Control.Nph = 1;
  job::Job().Control.Cry = 3;
  job::Phase(1).Spg_Symbol = "P 21/c";
  job::Phase(1).Isy = 0;
  const char* keep = std::getenv("GENERAL_DIALOGS_CAPTURE");
  auto capture = [&](const char* tag) {
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + "." + tag + ".png"}, os::Wait::ForExit);
  };
  // Zero is the failing value: if a callback does not run, or a control has no size, the
  // expectations at the end catch it.
  int grid_width = 0, tabs_width = 0, mode_width = 0;
  int operators = 0;
  b.run_after(1200, [&] {
    grid_width = b.control_rect(kOperatorGrid).width;
    tabs_width = b.control_rect(kSymmetryTabs).width;
    mode_width = b.control_rect(kSymmetryModeCombo).width;
    operators = ui::WGridRowCount(kOperatorGrid);
    capture("148");
    b.press_modeless_button(kSymmetryDialog, 2);
  });
  Phase_Symmetry_Dialog(1, 0);
  int spin_width = 0, radio_width = 0;
  // Three timers are armed before the general dialog opens and count from about the same moment.
  // At 1200 ms the annealing button is pressed, at 2600 ms the annealing dialog is measured and
  // cancelled, and at 3600 ms the general dialog is cancelled. Annealing thus has about 1400 ms to
  // appear and 1000 ms to go away; changing one delay means checking the others.
  b.run_after(1200, [&] {
    radio_width = b.control_rect(kCalculationKindRadio).width;
    capture("103");
    b.press_modeless_button(kGeneralDialog, kAnnealingButton);
  });
  b.run_after(2600, [&] {
    spin_width = b.control_rect(kAlgorithmList).width;
    capture("146");
    b.press_modeless_button(kAnnealingDialog, 2);
  });
  b.run_after(3600, [&] { b.press_modeless_button(kGeneralDialog, 2); });
  General_Information_Dialog();
  EXPECT_GT(grid_width, 0);
  EXPECT_GT(tabs_width, 0);
  EXPECT_GT(mode_width, 0);
  EXPECT_EQ(operators, 1);
  EXPECT_GT(radio_width, 0);
  EXPECT_GT(spin_width, 0);
  // Both dialogs were left by button 2, so the value set before they opened must still be there.
  EXPECT_EQ(job::Job().Control.Cry, 3);
}

TEST_F(General_Gui_Test, PatternAndContributionDialogsOpenOnScreen) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 1;
  job::Job().Control.Nph = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  const char* keep = std::getenv("GENERAL_DIALOGS_CAPTURE");
  struct Case {
    int dialog;
    int widget;  // a widget that must stand on the screen
    std::function<void()> open;
  };
  // The lambdas in the table hold p by reference, so it has to live as long as the table does.
  int p = 1;
  const std::vector<Case> cases = {
      {kDataFileDialog, kPeakShapeList, [&] { Profile_Data_Dialog(p); }},
      {kGeometryDialog, kGeometryList, [&] { Diffraction_Geometry_Dialog(p); }},
      {kBackgroundTypeDialog, kBackgroundKindRadio, [&] { Background_Type_Dialog(p); }},
      {kExcludedRegionsDialog, kRegionCountSpin, [&] { Excluded_Regions_Dialog(p); }},
      {kScatteringSetsDialog, kTabulatedGrid, [&] { Scattering_Sets_Dialog(p); }},
      {kContributionDialog, kReflectionListCombo, [&] { Pattern_Contribution_Dialog(1); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // A fresh zero for each case, so the width measured in one dialog cannot pass for the next.
    int width = 0;
    // The callback refers to c and width of this pass; it fires inside c.open(), while both still
    // exist.
    b.run_after(1000, [&] {
      width = b.control_rect(c.widget).width;
      if (keep != nullptr)
        os::start_program({"import", "-window", "root", std::string(keep) + "." + std::to_string(c.dialog) + ".png"},
                          os::Wait::ForExit);
      b.press_modeless_button(c.dialog, 2);
    });
    c.open();
    EXPECT_GT(width, 0);
  }
}

}  // namespace
}  // namespace editor::dialogs::test
