// Test support of the conversions: the editor's test fixture (headless
// backend, a folder of the test's own, the editor's window opened) with the
// conversions' state reset, and a fresh job between the cases of a table.
#ifndef EDITOR_CONVERSIONS_TESTS_TEST_CONVERSIONS_SUPPORT_H
#define EDITOR_CONVERSIONS_TESTS_TEST_CONVERSIONS_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
  static constexpr int kProbe = 99999;
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Conversions();
    open_editor();
    backend_.clear_transcript();
  }
  // f runs when the dialog's loop takes the next message queued now.
  void probe(std::function<void()> f) {
    probes_.push_back(std::move(f));
    backend_.push_event(platform::ui::Message::expose(kProbe));
    Conversion_Message_Observer() = [this](int, const platform::ui::Message& m) {
      if (m.type == platform::ui::MessageType::Expose && m.window == kProbe && next_ < probes_.size()) probes_[next_++]();
    };
  }
  // A user's change of a field of a shown dialog and its message.
  void change(int dialog, int control, const platform::ui::FieldValue& v) {
    probe([dialog, control, v] { platform::ui::modeless_user_change(dialog, control, v); });
    platform::ui::Message m{platform::ui::kMessageFieldChanged, dialog, control};
    m.previous = control;
    m.current = control;
    backend_.push_event(m);
  }
  void edit(int widget, int value) { backend_.push_edit({widget, 0, 0, value}); }
  void edit_cell(int grid, int row, int column, const std::string& text) { backend_.push_edit({grid, row, column, text}); }
  void press(int dialog, int button) { backend_.push_event(platform::ui::Message::push_button(dialog, button)); }

  std::vector<std::function<void()>> probes_;
  std::size_t next_ = 0;
};

}  // namespace editor::conversions::test

#endif
