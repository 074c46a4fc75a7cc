// Dialogs as state models: a dialog is loaded from the resource table by
// number, its fields are got and put by control number (texts, integers,
// check boxes) and it is shown modally through the backend, which returns
// the push button that closed it (1 OK, 2 Cancel by the resources' custom).
// A control number the dialog lacks, or a field of another kind, fails the
// call and sets the module's error state (ui_resources.h); the backend also
// records the failure, so a scripted test sees it in its transcript.
#ifndef PLATFORM_UI_DIALOG_H
#define PLATFORM_UI_DIALOG_H

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace platform::ui {

inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;

struct ControlState {
  ControlResource resource;
  std::string text;  // Text
  int value = 0;     // Integer
  bool checked = false;
  bool enabled = true;  // greyed when false: the user cannot change or press it
};

// A value a script puts into a field: text, integer or check-box state.
using FieldValue = std::variant<std::string, int, bool>;

class Dialog {
 public:
  explicit Dialog(const DialogResource& resource);

  int id() const noexcept { return id_; }
  const std::string& caption() const noexcept { return caption_; }
  const std::vector<ControlState>& controls() const noexcept { return controls_; }

  std::optional<std::string> get_string(int control) const;
  std::optional<int> get_integer(int control) const;
  std::optional<bool> get_check_box(int control) const;
  // An integer outside the control's range is refused (and reported).
  bool put_string(int control, std::string_view text);
  bool put_integer(int control, int value);
  bool put_check_box(int control, bool checked);
  // A value of any kind into the field of that kind (scripts).
  bool put(int control, const FieldValue& value);
  // True when control is a push button of this dialog.
  bool is_push_button(int control) const noexcept;
  // Greys (false) or enables a control of any kind; false for an unknown one.
  bool set_enabled(int control, bool enabled);
  // Nothing for an unknown control (no error set).
  std::optional<bool> enabled(int control) const noexcept;
  // Sets the range of an integer field; a value outside it moves to the
  // nearer end. False for another kind of control or minimum > maximum.
  bool set_range(int control, int minimum, int maximum);

 private:
  const ControlState* find(int control, ControlKind kind, std::string_view routine) const;
  ControlState* find(int control, ControlKind kind, std::string_view routine);

  int id_ = 0;
  std::string caption_;
  std::vector<ControlState> controls_;
};

// The current dialog, as the kit's dialog routines address it.
// Loads dialog id (replacing a current one); false for an unknown number.
bool WDialogLoad(int id);
// Shows the current dialog modally; the number of the push button that
// closed it, 0 when no dialog is loaded.
int WDialogShow();
std::optional<std::string> WDialogGetString(int control);
std::optional<int> WDialogGetInteger(int control);
std::optional<bool> WDialogGetCheckBox(int control);
bool WDialogPutString(int control, std::string_view text);
bool WDialogPutInteger(int control, int value);
bool WDialogPutCheckBox(int control, bool checked);
// Greys or enables a control of the current dialog.
bool WDialogFieldState(int control, bool enabled);
// The range of an integer field of the current dialog.
bool WDialogRangeInteger(int control, int minimum, int maximum);
void WDialogUnload();
// nullptr when none is loaded.
Dialog* current_dialog() noexcept;

// Unloads the current dialog (the tests' reset).
void Reset_Dialogs() noexcept;

}  // namespace platform::ui

#endif
