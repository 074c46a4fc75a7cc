// The atoms dialog over the wxWidgets backend under a real X server (CTest
// label gui, run under xvfb-run; without a display the test skips): the
// shipped two-phase job's first phase opens in dialog 174 with its atoms in
// the atoms grid, and Cancel closes it with the job unchanged; the rigid-body
// dialog 167 shows a fixture job's free atom and blocks, and after a tick
// of its Z-matrix box the blocks' atoms in that layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::dialogs::test {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;
namespace job = refine::job;

bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_atoms_dialogs_gui_tests"); }

class Atoms_Gui_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Atoms_Dialogs();
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

TEST_F(Atoms_Gui_Test, AtomsDialogShowsAShippedJobsAtoms) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  copy_example("two_phases");
  open_editor();
  load("two_phases");
  ASSERT_FALSE(Editor_State().Load_Failed);
  ASSERT_EQ(job::Phase(1).Nat, 2);
  const std::string label = std::string(job::Atom(1).Label.trimmed());
  bool grid = false;
  std::string shown;
  const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE");  // a PNG of the screen, for a look
  b.run_after(1500, [&] {
    grid = b.control_rect(kAtomGrid).width > 0;
    if (const ui::Widget* w = ui::find_widget(kAtomGrid); w != nullptr && !w->cells.empty()) shown = w->cells[0][0].text;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".174.png"}, os::Wait::ForExit);
    b.press_modeless_button(kAtomsDialog, ui::kButtonCancel);
  });
  Atoms_Dialog(1);
  EXPECT_TRUE(grid);
  EXPECT_EQ(shown.substr(0, shown.find_last_not_of(" ") + 1), label);
  EXPECT_EQ(Last_Opened_Dialog(), kAtomsDialog);
}

TEST_F(Atoms_Gui_Test, RigidBodyDialogShowsAFixtureJobsBlocks) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  for (const auto& e : fs::directory_iterator(std::string(TAVELOX_TEST_DATA) + "/rigid_body"))
    fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  open_editor();
  load("rigid_body");
  ASSERT_FALSE(Editor_State().Load_Failed);
  ASSERT_EQ(job::Phase(1).Nat, 6);
  std::vector<bool> grids;
  std::string block, free_atom;
  int internal_columns = 0;
  const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE");
  b.run_after(1500, [&] {
    for (int g : {kFreeAtomGrid, kBlockGrid, kBlockAtomGrid}) grids.push_back(b.control_rect(g).width > 0);
    if (const ui::Widget* w = ui::find_widget(kBlockGrid); w != nullptr && !w->cells.empty()) block = w->cells[0][0].text;
    if (const ui::Widget* w = ui::find_widget(kFreeAtomGrid); w != nullptr && !w->cells.empty())
      free_atom = w->cells[0][0].text;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".167.png"}, os::Wait::ForExit);
    b.click_modeless_check_box(kRigidBodyDialog, kZMatrixBox);
  });
  b.run_after(3000, [&] {
    if (const ui::Widget* w = ui::find_widget(kBlockAtomGrid)) internal_columns = static_cast<int>(w->columns.size());
    grids.push_back(b.control_rect(kBlockAtomGrid).width > 0);
    if (keep != nullptr)
      os::start_program({"import", "-window", "root", std::string(keep) + ".167z.png"}, os::Wait::ForExit);
    b.press_modeless_button(kRigidBodyDialog, ui::kButtonCancel);
  });
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(grids, std::vector<bool>(4, true));
  EXPECT_EQ(block.substr(0, block.find_last_not_of(' ') + 1), "C");
  EXPECT_EQ(free_atom.substr(0, free_atom.find_last_not_of(' ') + 1), "O");
  EXPECT_EQ(internal_columns, 14);
  EXPECT_EQ(Last_Opened_Dialog(), kRigidBodyDialog);
}

}  // namespace
}  // namespace editor::dialogs::test
