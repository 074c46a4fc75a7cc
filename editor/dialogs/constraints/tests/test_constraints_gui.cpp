// The constraint relations dialog over the wxWidgets backend under a real X
// server (CTest label gui, run under xvfb-run; without a display the test
// skips): the shipped two-phase job opens dialog 129 with its trees shown,
// and a posted OK closes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/constraints/output_dialogs.h"
#include "editor/dialogs/constraints/restraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::dialogs::test {
namespace {

namespace ui = platform::ui;
namespace os = platform::os;

bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_constraints_dialogs_gui_tests"); }

class Constraints_Gui_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Reset_Constraint_Dialogs();
  }
  void TearDown() override {
    Reset_Constraint_Dialogs();
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

TEST_F(Constraints_Gui_Test, DialogShowsTreesAndClosesOnOk) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  copy_example("two_phases");
  open_editor();
  load("two_phases");
  ASSERT_FALSE(Editor_State().Load_Failed);
  bool tree = false;
  std::size_t items = 0;
  const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE");  // a PNG of the screen, for a look
  b.run_after(1500, [&] {
    tree = b.control_rect(1447).width > 0;
    if (const ui::Widget* w = ui::find_widget(1447)) items = w->tree.size();
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".129.png"}, os::Wait::ForExit);
    b.press_modeless_button(kConstraintsDialog, ui::kButtonOk);
  });
  Constraints_Dialog();
  EXPECT_TRUE(tree);
  // The profile page: the cell constants the two phases' crystal systems
  // tie (a = b = c of the cubic phase, a = b of the hexagonal one).
  EXPECT_EQ(items, 6u);
  EXPECT_EQ(Last_Opened_Dialog(), kConstraintsDialog);
  EXPECT_EQ(ui::modeless_dialog(kConstraintsDialog), nullptr);
}

// The restraints and output dialogs: their page dialogs fill the pages of
// the tab controls (no window of their own), so each page's grid stands in
// the dialog itself; OK and Cancel close them.
struct Paged_Case {
  const char* name;
  int dialog;
  int inner;  // a control shown on one of the pages
  int button;
};
void PrintTo(const Paged_Case& c, std::ostream* os) { *os << c.name; }

class Constraints_Paged_Gui : public Constraints_Gui_Test, public ::testing::WithParamInterface<Paged_Case> {};

TEST_P(Constraints_Paged_Gui, PagesStandInTheDialog) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const Paged_Case& c = GetParam();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Register_Constraint_Dialogs();
  copy_example("two_phases");
  open_editor();
  load("two_phases");
  ASSERT_FALSE(Editor_State().Load_Failed);
  bool inside = false, shown = false;
  const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE");
  b.run_after(1500, [&] {
    inside = b.control_in_dialog(c.inner, c.dialog);
    shown = b.control_rect(c.inner).width > 0;
    if (keep != nullptr)
      os::start_program({"import", "-window", "root", std::string(keep) + "." + std::to_string(c.dialog) + ".png"},
                        os::Wait::ForExit);
    b.press_modeless_button(c.dialog, c.button);
  });
  Button_Actions().at(c.dialog == kRestraintsDialog ? 1006 : 1008)();
  EXPECT_TRUE(inside);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ui::modeless_dialog(c.dialog), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Each, Constraints_Paged_Gui,
                         ::testing::Values(Paged_Case{"Restraints", kRestraintsDialog, kRangeCount, ui::kButtonCancel},
                                           Paged_Case{"Output", kOutputDialog, kGeneralOutputTabs, ui::kButtonOk}),
                         [](const ::testing::TestParamInfo<Paged_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace editor::dialogs::test
