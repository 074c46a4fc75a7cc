// Test support of the conversions: the editor's test fixture (headless
// backend, a folder of the test's own, the editor's window opened) with the
// conversions' state reset, and a fresh job between the cases of a table.
#ifndef EDITOR_CONVERSIONS_TESTS_TEST_CONVERSIONS_SUPPORT_H
#define EDITOR_CONVERSIONS_TESTS_TEST_CONVERSIONS_SUPPORT_H

#include <gtest/gtest.h>

#include "editor/conversions/conversions.h"
#include "editor/tests/test_editor_support.h"
#include "refine/job/job_run_reset.h"
#include "testing/test_support_resets.h"

namespace editor::conversions::test {

inline const bool kConversionsResetRegistered = tavelox::test_support::register_reset(&Reset_Conversions);

// The job areas and the editor's marks back to a program's start (the
// dialogs' resources and the main window stay).
inline void Reset_Conversions_Tests_Job() {
  refine::job::Reset_Run();
  Editor_State().Saved_Flag = false;
  Editor_State().Changed_Flag = false;
  Editor_State().Load_Failed = false;
}

class Conversions_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Conversions();
    open_editor();
    backend_.clear_transcript();
  }
};

}  // namespace editor::conversions::test

#endif
