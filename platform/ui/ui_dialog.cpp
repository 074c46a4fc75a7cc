// The dialog state model and the current-dialog routines.
#include "platform/ui/ui_dialog.h"

#include <algorithm>

#include <memory>

#include "platform/ui/ui_backend.h"

namespace platform::ui {
namespace {

// Keeps the current dialog as a set of control states copied from its resource, and lets the free
// routines read and change its fields by control number. The owning pointer lives inside
// current(); it is null until a load succeeds and again after an unload or a failed load. The
// field routines test that pointer first, report through no_dialog when it is null and otherwise
// forward to the Dialog method. Those methods look the control up, mostly through find, which
// checks number and kind together. Failures found here pass through fail, which sets the module's
// error text and hands it to the backend.
std::unique_ptr<Dialog>& current() noexcept {
  static std::unique_ptr<Dialog> d;
  return d;
}

// The error is set before the backend is told, because the recorded text is read back from
// Ui_Error_Text() and not taken from the argument.
void fail(std::string_view text) {
  set_ui_error(text);
  backend().record_error(Ui_Error_Text());
}

// Returns false so that the bool routines can use it as the other arm of their conditional; the
// routines with another return type call it for the report and ignore the result.
bool no_dialog(std::string_view routine) {
  fail(std::string(routine) + ": no dialog is loaded");
  return false;
}

}  // namespace

// The resource is copied into the control state as well, so set_range narrows this dialog's copy
// and a later load of the same number starts from the resource's values again.
Dialog::Dialog(const DialogResource& resource) : id_(resource.id), caption_(resource.caption) {
  controls_.reserve(resource.controls.size());
  for (const ControlResource& r : resource.controls) {
    ControlState s;
    s.resource = r;
    s.text = r.text;
    s.value = r.value;
    s.checked = r.checked;
    s.enabled = r.enabled;
    controls_.push_back(std::move(s));
  }
}

// The first control with the number decides: if its kind differs, the search stops there with an
// error. The pointer returned leads into controls_, which does not grow after the constructor.
const ControlState* Dialog::find(int control, ControlKind kind, std::string_view routine) const {
  for (const ControlState& c : controls_) {
    if (c.resource.number != control) continue;
    if (c.resource.kind == kind) return &c;
    fail(std::string(routine) + ": control " + std::to_string(control) + " of dialog " + std::to_string(id_) +
         " is a " + std::string(control_kind_name(c.resource.kind)) + ", not a " +
         std::string(control_kind_name(kind)));
    return nullptr;
  }
  fail(std::string(routine) + ": dialog " + std::to_string(id_) + " has no control " + std::to_string(control));
  return nullptr;
}

ControlState* Dialog::find(int control, ControlKind kind, std::string_view routine) {
  // The cast to const picks the other overload; without it this one would call itself without end.
  // Taking const away again is sound because this overload runs on a non-const Dialog.
  return const_cast<ControlState*>(static_cast<const Dialog*>(this)->find(control, kind, routine));
}

std::optional<std::string> Dialog::get_string(int control) const {
  const ControlState* c = find(control, ControlKind::Text, "WDialogGetString");
  // An empty optional means the lookup failed; an empty field still gives an optional that holds
  // an empty string.
  if (c == nullptr) return std::nullopt;
  return c->text;
}

std::optional<int> Dialog::get_integer(int control) const {
  const ControlState* c = find(control, ControlKind::Integer, "WDialogGetInteger");
  if (c == nullptr) return std::nullopt;
  return c->value;
}

std::optional<bool> Dialog::get_check_box(int control) const {
  const ControlState* c = find(control, ControlKind::CheckBox, "WDialogGetCheckBox");
  if (c == nullptr) return std::nullopt;
  return c->checked;
}

bool Dialog::put_string(int control, std::string_view text) {
  ControlState* c = find(control, ControlKind::Text, "WDialogPutString");
  if (c == nullptr) return false;
  c->text.assign(text);
  return true;
}

bool Dialog::put_integer(int control, int value) {
  ControlState* c = find(control, ControlKind::Integer, "WDialogPutInteger");
  if (c == nullptr) return false;
  // Both ends belong to the range: with 1 to 10, 10 is stored, while 11 is refused and the old
  // value stays.
  if (value < c->resource.minimum || value > c->resource.maximum) {
    fail("WDialogPutInteger: " + std::to_string(value) + " is outside " + std::to_string(c->resource.minimum) +
         " to " + std::to_string(c->resource.maximum) + " of control " + std::to_string(control) + " of dialog " +
         std::to_string(id_));
    return false;
  }
  c->value = value;
  return true;
}

bool Dialog::put_check_box(int control, bool checked) {
  ControlState* c = find(control, ControlKind::CheckBox, "WDialogPutCheckBox");
  if (c == nullptr) return false;
  c->checked = checked;
  return true;
}

// The type held by the variant picks the routine and nothing is converted, so an int meant for a
// check box fails in put_integer as the wrong kind.
bool Dialog::put(int control, const FieldValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return put_string(control, *s);
  if (const auto* i = std::get_if<int>(&value)) return put_integer(control, *i);
  return put_check_box(control, std::get<bool>(value));
}

bool Dialog::is_push_button(int control) const noexcept {
  for (const ControlState& c : controls_) {
    if (c.resource.number == control) return c.resource.kind == ControlKind::PushButton;
  }
  return false;
}

bool Dialog::set_range(int control, int minimum, int maximum) {
  ControlState* c = find(control, ControlKind::Integer, "WDialogRangeInteger");
  if (c == nullptr) return false;
  // Tested before anything is written, so a refused range leaves the old one in force. It also
  // keeps std::clamp defined, which needs minimum <= maximum; equal ends are allowed.
  if (minimum > maximum) {
    fail("WDialogRangeInteger: " + std::to_string(minimum) + " above " + std::to_string(maximum) + " for control " +
         std::to_string(control) + " of dialog " + std::to_string(id_));
    return false;
  }
  c->resource.minimum = minimum;
  c->resource.maximum = maximum;
  // A value of 50 under a new range of 0 to 20 becomes 20.
  c->value = std::clamp(c->value, minimum, maximum);
  return true;
}

// Searches by number alone instead of using find, since a control of any kind can be greyed.
bool Dialog::set_enabled(int control, bool on) {
  for (ControlState& c : controls_) {
    if (c.resource.number != control) continue;
    c.enabled = on;
    return true;
  }
  fail("WDialogFieldState: dialog " + std::to_string(id_) + " has no control " + std::to_string(control));
  return false;
}

std::optional<bool> Dialog::enabled(int control) const noexcept {
  for (const ControlState& c : controls_) {
    if (c.resource.number == control) return c.enabled;
  }
  return std::nullopt;
}

bool WDialogLoad(int id) {
  const DialogResource* r = find_dialog(id, "WDialogLoad");
  if (r == nullptr) {
    backend().record_error(Ui_Error_Text());
    // A failed load also drops the dialog loaded before, so later calls report that none is loaded
    // instead of acting on the old one.
    current().reset();
    return false;
  }
  // Replacing the dialog destroys the old one, so pointers obtained earlier from current_dialog()
  // end here.
  current() = std::make_unique<Dialog>(*r);
  return true;
}

int WDialogShow() {
  if (!current()) {
    no_dialog("WDialogShow");
    return 0;
  }
  // The dialog stays loaded after it closes, so its fields can still be read until the next load
  // or unload.
  return backend().show_dialog(*current());
}

std::optional<std::string> WDialogGetString(int control) {
  if (!current()) {
    no_dialog("WDialogGetString");
    return std::nullopt;
  }
  return current()->get_string(control);
}

std::optional<int> WDialogGetInteger(int control) {
  if (!current()) {
    no_dialog("WDialogGetInteger");
    return std::nullopt;
  }
  return current()->get_integer(control);
}

std::optional<bool> WDialogGetCheckBox(int control) {
  if (!current()) {
    no_dialog("WDialogGetCheckBox");
    return std::nullopt;
  }
  return current()->get_check_box(control);
}

bool WDialogPutString(int control, std::string_view text) {
  return current() ? current()->put_string(control, text) : no_dialog("WDialogPutString");
}

bool WDialogPutInteger(int control, int value) {
  return current() ? current()->put_integer(control, value) : no_dialog("WDialogPutInteger");
}

bool WDialogPutCheckBox(int control, bool checked) {
  return current() ? current()->put_check_box(control, checked) : no_dialog("WDialogPutCheckBox");
}

bool WDialogFieldState(int control, bool enabled) {
  return current() ? current()->set_enabled(control, enabled) : no_dialog("WDialogFieldState");
}

bool WDialogRangeInteger(int control, int minimum, int maximum) {
  return current() ? current()->set_range(control, minimum, maximum) : no_dialog("WDialogRangeInteger");
}

void WDialogUnload() { current().reset(); }

Dialog* current_dialog() noexcept { return current().get(); }

void Reset_Dialogs() noexcept { current().reset(); }

}  // namespace platform::ui
