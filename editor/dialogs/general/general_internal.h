// What the dialogs of this folder share: showing one of them with every
// dialog resource of the editor installed, greying its controls, writing a
// field of the shown dialog or a chosen file's name into it, and the slots
// of the job above the counts.
#ifndef EDITOR_DIALOGS_GENERAL_GENERAL_INTERNAL_H
#define EDITOR_DIALOGS_GENERAL_GENERAL_INTERNAL_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui_resources.h"

namespace editor::dialogs::general {

// Shows dialog (modeless) from a copy of its resource that edit may change.
bool Show(int dialog, const std::function<void(platform::ui::DialogResource&)>& edit = {});
// Greys or enables a control of the shown dialog (push buttons, fields) or
// a widget of it.
void Enable(int dialog, int control, bool enabled);
// Writes text into a field of the shown dialog and shows it.
void Put_Text(int dialog, int control, std::string_view text);
// The text of a field of the shown dialog; nothing when it is not shown.
std::optional<std::string> Get_Text(int dialog, int control);
// A real read from text; nothing for a blank or malformed one.
std::optional<double> Parse_Real(std::string_view text);
// A file chosen with the open selector (filter, "Zenthrop Input Files")
// into a name field of the shown dialog; a file name without a "." gets
// extension. Cancelled, the field is emptied.
void Browse_Into(int dialog, int field, std::string filter, std::string_view extension);

// Every item of pattern slot (0-based) or phase slot back to the run's
// defaults.
void Clear_Pattern_Slot(int slot);
void Clear_Phase_Slot(int slot);

// The patterns dialog's state at program start.
void Reset_Patterns_State();

}  // namespace editor::dialogs::general

#endif
