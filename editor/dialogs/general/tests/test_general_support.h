// Test support of the general, pattern and phase dialogs driven headless:
// probes that run when the dialog's loop meets them, a user's change of a
// control of a shown dialog, a loaded job saved and read back, and the
// bytes of a saved file.
#ifndef EDITOR_DIALOGS_GENERAL_TESTS_TEST_GENERAL_SUPPORT_H
#define EDITOR_DIALOGS_GENERAL_TESTS_TEST_GENERAL_SUPPORT_H

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"

namespace editor::dialogs::test {

// A fixture over Base (which holds the headless backend_) whose probes are
// exposes of window ProbeWindow: each probe runs, in the order pushed, when
// the dialog's loop meets its expose.
template <class Base, int ProbeWindow>
class Probed_Test : public Base {
 protected:
  // f runs when the dialog's loop meets this probe.
  void probe(std::function<void()> f) {
    probes_.push_back(std::move(f));
    this->backend_.push_event(platform::ui::Message::expose(ProbeWindow));
    Dialog_Message_Observer() = [this](int, const platform::ui::Message& m) {
      if (m.type == platform::ui::MessageType::Expose && m.window == ProbeWindow && next_ < probes_.size())
        probes_[next_++]();
    };
  }
  // The user changes a control of a shown dialog: the change when the loop
  // comes to it, then the control's field-changed message.
  void change(int dialog, int control, const platform::ui::FieldValue& v) {
    probe([dialog, control, v] { platform::ui::modeless_user_change(dialog, control, v); });
    platform::ui::Message m{platform::ui::kMessageFieldChanged, dialog, control};
    m.previous = control;
    m.current = control;
    this->backend_.push_event(m);
  }
  std::vector<std::function<void()>> probes_;
  std::size_t next_ = 0;
};

// The editor's fixture with the dialogs' state reset around each test, and
// a job loaded from a fixture file, saved and read back.
class General_Job_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Reset_General_Dialogs();
  }
  void TearDown() override {
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  // The fixture file copied to code.vmf and loaded, beside empty data files
  // of the names the jobs give (the editor only checks that they exist).
  void load_fixture(const std::string& name, const std::string& code) {
    for (const char* data : {"xray.dat", "neutron.dat", "tof.dat"}) editor::test::write_file(data, "");
    std::filesystem::copy_file(editor::test::fixture_path(name), code + ".vmf",
                               std::filesystem::copy_options::overwrite_existing);
    reload(code);
  }
  void save(const std::string& file) {
    std::string text;
    ASSERT_TRUE(Write_Job_File(file, text)) << text;
  }
  void reload(const std::string& code) {
    load(code);
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  }
  void save_and_reload(const std::string& code) {
    save(code + ".vmf");
    if (!::testing::Test::HasFatalFailure()) reload(code);
  }
  void press(int dialog, int button) { backend_.push_event(platform::ui::Message::push_button(dialog, button)); }
};

// The bytes of a file ("" when it cannot be read).
inline std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace editor::dialogs::test

#endif
