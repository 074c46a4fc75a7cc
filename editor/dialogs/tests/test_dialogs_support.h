// Test support of the refinement dialogs: the editor's reset with the
// dialogs' own, the headless backend, and a small job built in place.
#ifndef EDITOR_DIALOGS_TESTS_TEST_DIALOGS_SUPPORT_H
#define EDITOR_DIALOGS_TESTS_TEST_DIALOGS_SUPPORT_H

#include <gtest/gtest.h>

#include "editor/dialogs/dialogs.h"
#include "editor/editor.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_reset.h"
#include "testing/test_support_resets.h"

namespace editor::dialogs::test {

// Puts the editor, the dialogs, the job and the platform layers back to their start state around a
// test, and builds the small job it works on. The fixture runs the reset, then installs its own
// headless backend; a test queues events and edits there, opens a dialog or calls a reader, and
// reads the job and the backend's transcript afterwards. Because the state is global, the reset
// runs both before and after a test.
inline void Reset_Dialog_Tests() {
  Reset_Editor();
  Reset_Editor_Dialogs();
  refine::job::Reset_Run();
  refine::job::Reset_Front_End();
  refine::codes::Reset_Codes();
  tavelox::textio::Reset_Units();
  tavelox::strings::Reset_FindFMT_State();
  platform::os::Reset_Arguments();
  platform::os::Reset_Process_Runner();
  platform::ui::Reset_Services();
  platform::ui::Reset_Widgets();
  platform::ui::Reset_Dialogs();
  platform::ui::Reset_Resources();
  platform::ui::Reset_Backend();
}
// The initialiser registers the reset before main runs; as an inline variable it does so once per
// program, however many test sources include this header.
inline const bool kDialogResetRegistered = tavelox::test_support::register_reset(&Reset_Dialog_Tests);

// A job of npatt patterns and nph phases, each phase with the given atoms,
// every code 0.
inline void Make_Job(int npatt, int nph, int atoms_per_phase = 0) {
  refine::job::Job_Data& j = refine::job::Job();
  j.Sizes.NPATT = npatt;
  j.Control.Nph = nph;
  for (int k = 1; k <= nph; ++k) refine::job::Phase(k).Nat = atoms_per_phase;
}

class Dialog_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Dialog_Tests();
    // Installed after the reset, whose last step is Reset_Backend.
    platform::ui::set_backend(backend_);
  }
  // The backend is a member of the fixture, so it still exists while this second reset runs.
  void TearDown() override { Reset_Dialog_Tests(); }
  platform::ui::HeadlessBackend& headless() { return backend_; }
  platform::ui::HeadlessBackend backend_;
  // The message boxes of the transcript.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const std::string& l : headless().transcript())
      if (l.find("message") != std::string::npos || l.find("box") != std::string::npos) out.push_back(l);
    return out;
  }
  bool transcript_has(std::string_view text) {
    for (const std::string& l : headless().transcript())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace editor::dialogs::test

#endif
