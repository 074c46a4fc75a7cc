// The conversions' module state and its reset, and the dialogs' common
// handling: resources, showing, fields and the message loop.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "editor/conversions/conversions.h"
#include "editor/conversions/conversions_internal.h"
#include "editor/editor.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"

namespace editor::conversions {

namespace ui = platform::ui;

// Shows the dialogs, moves values in and out of their controls and passes messages to a handler
// until it is done. A dialog's run goes from Show_Dialogs through filling the fields and Run_Loop
// to Close_Dialogs. The field helpers look the dialog up at each call, so with the dialog closed a
// write does nothing and a read gives an empty result. The marks and the observer outlive a dialog
// and are cleared by Reset_Conversions.
detail::Template_State& detail::Template_Marks() noexcept {
  static Template_State s;
  return s;
}

std::function<void(int, const ui::Message&)>& Conversion_Message_Observer() noexcept {
  static std::function<void(int, const ui::Message&)> f;
  return f;
}

void Reset_Conversions() {
  detail::Template_Marks() = {};
  Conversion_Message_Observer() = nullptr;
}

void detail::Show_Dialogs(std::initializer_list<int> dialogs) {
  // Starts from the editor's own table so that its dialogs stay in the one installed. Installing
  // comes before showing, because the dialogs are asked for by number.
  ui::ResourceTable t = Editor_Resources();
  for (ui::DialogResource& r : Conversion_Dialog_Resources()) t.dialogs.push_back(std::move(r));
  ui::set_resources(std::move(t));
  for (int d : dialogs) ui::show_modeless_dialog(d);
}

void detail::Close_Dialogs(std::initializer_list<int> dialogs) {
  for (int d : dialogs) {
    ui::remove_widgets_of(d);
    if (ui::modeless_dialog(d) != nullptr) ui::close_modeless_dialog(d);
  }
}

// The observer sees every message, close requests included; the handler never sees those. Messages
// are not filtered by dialog, and the dialogs stay open on return, so closing is the caller's
// task.
void detail::Run_Loop(int dialog, const std::function<Step(const ui::Message&)>& handle) {
  while (true) {
    const ui::Message m = ui::wait_message();
    if (Conversion_Message_Observer()) Conversion_Message_Observer()(dialog, m);
    if (m.type == ui::MessageType::CloseRequest) return;
    if (handle(m) == Step::Close) return;
  }
}

void detail::Enable(int dialog, int control, bool on) {
  const ui::Widget* w = ui::find_widget(control);
  // Widgets are found by number alone, and numbers recur across dialogs, so the owner must match
  // too.
  if (w != nullptr && w->owner == dialog) {
    ui::WFieldEnable(control, on);
    return;
  }
  if (ui::modeless_dialog(dialog) != nullptr) ui::modeless_field_state(dialog, control, on);
}

void detail::Put_Text(int dialog, int control, std::string_view text) {
  ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return;
  d->put_string(control, text);
  ui::refresh_modeless_field(dialog, control);
}

std::string detail::Get_Text(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  // A closed dialog and a control without a string both read as empty text.
  return d == nullptr ? std::string() : d->get_string(control).value_or("");
}

bool detail::Get_Box(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d != nullptr && d->get_check_box(control).value_or(false);
}

void detail::Put_Box(int dialog, int control, bool on) {
  ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return;
  d->put_check_box(control, on);
  ui::refresh_modeless_field(dialog, control);
}

std::optional<int> detail::Get_Integer(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d == nullptr ? std::nullopt : d->get_integer(control);
}

void detail::Put_Integer(int dialog, int control, int value) {
  ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return;
  d->put_integer(control, value);
  ui::refresh_modeless_field(dialog, control);
}

std::optional<float> detail::Get_Real(int dialog, int control) {
  std::string s = Get_Text(dialog, control);
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  s = s.substr(a, s.find_last_not_of(' ') - a + 1);
  // strtof sets errno only on failure, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // The whole text must be used up: "1.5x" stops at the x and is refused. "1e50" fails by range,
  // and "inf" only by the finite test.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string detail::Formatted(double value, std::string_view format) {
  // When the format cannot be applied, six decimals are written: 1.5 becomes "1.500000".
  return ui::format_value(value, format).value_or(std::to_string(value));
}

}  // namespace editor::conversions
