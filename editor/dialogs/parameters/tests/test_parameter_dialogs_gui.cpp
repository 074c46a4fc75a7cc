// The profile dialog 200, the hkl-shifts dialog 199 and the size and strain
// dialog 198 over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): each opens
// with its tab control and
// the grids of its pages. EDITOR_DIALOGS_CAPTURE names PNG files of the
// screen to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::dialogs::test {
namespace {

namespace ui = platform::ui;
namespace os = platform::os;
namespace job = refine::job;

bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_parameter_dialogs_gui_tests"); }

class Parameter_Dialogs_Gui : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

void capture(const char* suffix) {
  if (const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE"))
    os::start_program({"import", "-window", "root", std::string(keep) + suffix}, os::Wait::ForExit);
}

TEST_F(Parameter_Dialogs_Gui, ProfileAndShiftDialogsOpenWithTheirTabs) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 1;
  job::Job().Control.Nph = 1;
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Phase_Slot(1, 1, 1) = {0.0125f, 11.0f};
  job::Phase_Slot(1, 1, 3) = {0.0425f, 21.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f};
  job::Phase(1).Sol = 1;
  job::Microstructure(1).ModS = 114;
  bool profile_tabs = false, profile_grids = false, shift_tabs = false, shift_grid = false;
  b.run_after(1200, [&] {
    profile_tabs = b.control_rect(kProfileTabs).width > 0;
    profile_grids = b.control_rect(kFactorGrid).width > 0 && b.control_rect(kProfileCellGrid).width > 0;
    capture(".200.png");
    b.press_modeless_button(kProfileDialog, 2);
  });
  Profile_Parameters_Dialog(1, 1);
  b.run_after(1200, [&] {
    shift_tabs = b.control_rect(kShiftTabs).width > 0;
    shift_grid = b.control_rect(kShiftGrid).width > 0;
    capture(".199.png");
    b.press_modeless_button(kShiftDialog, 2);
  });
  Shift_Parameters_Dialog(1, 1);
  EXPECT_TRUE(profile_tabs);
  EXPECT_TRUE(profile_grids);
  EXPECT_TRUE(shift_tabs);
  EXPECT_TRUE(shift_grid);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 1).Value, 0.0125f);  // Cancel wrote nothing
}

// Dialog 198 with its tabs: the strain page with the quartic-form page
// shown, then the size page with its rules.
TEST_F(Parameter_Dialogs_Gui, SizeStrainDialogOpensWithItsTabs) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 1;
  job::Job().Control.Nph = 1;
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Phase(1).Str = 1;
  job::Microstructure(1).Strain_Model = 13;
  job::Microstructure(1).Size_Model = -2;
  job::Phase_Slot(1, 1, 18) = {0.0125f, 21.0f};
  job::Phase_Slot(1, 1, 51) = {0.5f, 0.0f};
  job::Microstructure(1).Size_Condition_List[0].Values = {1.0f, 0.0f, 0.0f, 2.0f, 0.0f};
  job::Microstructure(1).Size_Condition_List[1].Values = {0.0f, 0.0f, 1.0f, 2.0f, 1.0f};
  bool outer = false, strain_tabs = false, strain_grids = false, size_tabs = false, rules = false;
  b.run_after(1200, [&] {
    outer = b.control_rect(kMicrostructureTabs).width > 0;
    strain_tabs = b.control_rect(kStrainTabs).width > 0;
    strain_grids = b.control_rect(kStrainCoefficientGrid).width > 0 && b.control_rect(kStrainHarmonicsGrid).width > 0;
    capture(".198.png");
    ui::WTabsSelect(kMicrostructureTabs, 2);
    b.run_after(800, [&] {
      size_tabs = b.control_rect(kSizeTabs).width > 0;
      rules = b.control_rect(kSizeRulesGrid).width > 0;
      capture(".198size.png");
      b.press_modeless_button(kMicrostructureDialog, 2);
    });
  });
  Microstructure_Dialog(1, 1);
  EXPECT_TRUE(outer);
  EXPECT_TRUE(strain_tabs);
  EXPECT_TRUE(strain_grids);
  EXPECT_TRUE(size_tabs);
  EXPECT_TRUE(rules);
  EXPECT_EQ(job::Microstructure(1).Size_Model, -2);  // Cancel wrote nothing
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Code, 21.0f);
}

}  // namespace
}  // namespace editor::dialogs::test
