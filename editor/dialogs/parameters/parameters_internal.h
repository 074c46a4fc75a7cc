// What the parameter dialogs share: showing one of them with the editor's
// resources and theirs installed, greying a control of a shown one, a grid
// cell read as a real, a rule row's indices, and the end of OK.
#ifndef EDITOR_DIALOGS_PARAMETERS_PARAMETERS_INTERNAL_H
#define EDITOR_DIALOGS_PARAMETERS_PARAMETERS_INTERNAL_H

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "editor/dialogs/dialogs_internal.h"
#include "platform/ui/ui_resources.h"

namespace editor::dialogs {

// The refine-all and fix-all buttons of the parameter dialogs.
inline constexpr int kRefineAll = 1342;
inline constexpr int kFixAll = 1343;

}  // namespace editor::dialogs

namespace editor::dialogs::parameters {

// Shows dialog (modeless) from a copy of its resource that edit may change.
bool Show(int dialog, const std::function<void(platform::ui::DialogResource&)>& edit = {});
// Greys or enables a control of the shown dialog, or a widget.
void Enable(int dialog, int control, bool enabled);
// The real of a grid cell; nothing when the cell holds no valid number (the
// kit's error state is cleared before and after).
std::optional<float> Cell_Real(int grid, int column, int row);
// The value of a grid cell at OK: the job's own value while the cell still
// shows it as format wrote it (a value held with more digits than the cell
// shows keeps them), otherwise the cell's number; nothing as Cell_Real.
std::optional<float> Cell_Value(int grid, int column, int row, float shown, std::string_view format);
// The five whole-number indices of a rule row (columns 1 to 5); nothing when
// one is blank or not a whole number.
std::optional<std::array<int, 5>> Rule_Indices(int grid, int row);
// OK's end: the dialog closes when every field was read; otherwise "Some
// fields are undefined" is told and it stays open.
detail::Loop_Step Close_If_Complete(bool complete);

}  // namespace editor::dialogs::parameters

#endif
