// Test support of the general, pattern and phase dialogs driven headless:
// probes that run when the dialog's loop meets them, a user's change of a
// control of a shown dialog, and the bytes of a saved file.
#ifndef EDITOR_DIALOGS_GENERAL_TESTS_TEST_GENERAL_SUPPORT_H
#define EDITOR_DIALOGS_GENERAL_TESTS_TEST_GENERAL_SUPPORT_H

#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs/dialogs.h"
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

// The bytes of a file ("" when it cannot be read).
inline std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace editor::dialogs::test

#endif
