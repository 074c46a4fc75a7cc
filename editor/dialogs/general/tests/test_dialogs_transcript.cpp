// One headless session through the general, pattern and phase dialogs of
// a three-pattern, two-phase job, opened from the main dialog's buttons:
// the transcript equals the one kept (read through by hand: the titles with
// their phase and pattern tags, the greyed controls, the values shown),
// and the job saved after the session reads back item by item.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes_walk.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8493;

class Dialogs_Transcript_Test : public Probed_Test<General_Job_Test, kProbe> {
 protected:
  // The user types into a field of a shown dialog.
  void type(int dialog, int control, const std::string& text) { change(dialog, control, text); }
};

TEST_F(Dialogs_Transcript_Test, SessionThroughEveryDialogGivesTheKeptTranscript) {
  open_editor();
  for (const char* data : {"xray.dat", "neutron.dat", "tof.dat"}) editor::test::write_file(data, "");
  std::filesystem::copy_file(editor::test::fixture_path("three_patterns_two_phases.vmf"), "session.vmf",
                             std::filesystem::copy_options::overwrite_existing);
  load("session");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  Register_General_Dialogs();
  backend_.clear_transcript();

  // General: the annealing kind opens the options, given up again.
  backend_.push_edit({kCalculationKindRadio, 0, 0, 3});
  press(kGeneralDialog, kAnnealingButton);
  press(kAnnealingDialog, 2);
  backend_.push_edit({kCalculationKindRadio, 0, 0, 1});
  type(kGeneralDialog, kTitleField, "Three patterns, two phases");
  press(kGeneralDialog, 1);
  Button_Actions().at(1002)();
  // Patterns: to pattern 2, each of its dialogs opened and cancelled.
  press(kPatternsDialog, 1140);
  for (const auto& [button, dialog] : {std::pair{1022, kDataFileDialog}, std::pair{1039, kGeometryDialog},
                                       std::pair{1133, kBackgroundTypeDialog}, std::pair{1134, kExcludedRegionsDialog},
                                       std::pair{1129, kScatteringSetsDialog}}) {
    press(kPatternsDialog, button);
    press(dialog, 2);
  }
  press(kPatternsDialog, 1);
  Button_Actions().at(1004)();
  // Phases: the symmetry of both phases, the contribution of the second.
  press(kPhasesDialog, 1232);
  press(kSymmetryDialog, 2);
  press(kPhasesDialog, 1140);
  press(kPhasesDialog, 1232);
  press(kSymmetryDialog, 1);
  press(kPhasesDialog, 1283);
  press(kContributionDialog, 2);
  press(kPhasesDialog, 1);
  Button_Actions().at(1005)();

  const std::string transcript = backend_.transcript_text();
  if (const char* keep = std::getenv("GENERAL_DIALOGS_TRANSCRIPT")) {
    std::ofstream out(keep, std::ios::binary);
    out << transcript;
  }
  EXPECT_EQ(transcript, bytes_of(editor::test::fixture_path("dialogs_session.txt")));

  // The edited job saved and read back.
  EXPECT_EQ(job::Job().Files.Title.trimmed(), "Three patterns, two phases");
  const std::vector<editor::test::Item_Value> before = editor::test::job_items();
  std::string text;
  ASSERT_TRUE(Write_Job_File("session.vmf", text)) << text;
  load("session");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_EQ(job::Job().Files.Title.trimmed(), "Three patterns, two phases");
  EXPECT_EQ(job::Job().Control.Cry, 0);
  EXPECT_EQ(job::Phase(2).Spg_Symbol.trimmed(), "F m -3 m");
  EXPECT_EQ(job::Phase(2).Isy, 0);
  const std::vector<editor::test::Item_Value> after = editor::test::job_items();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(refine::codes::Describe(after[i].Address));
    EXPECT_EQ(after[i].Address, before[i].Address);
    EXPECT_FLOAT_EQ(after[i].Value, before[i].Value);
  }
}

}  // namespace
}  // namespace editor::dialogs::test
