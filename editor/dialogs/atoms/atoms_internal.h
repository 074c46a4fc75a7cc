// What the atoms dialogs' sources share: the row labels, a real cell read
// with the kit's error cleared, and the showing of a dialog of the atoms
// dialogs' resources with its title.
#ifndef EDITOR_DIALOGS_ATOMS_ATOMS_INTERNAL_H
#define EDITOR_DIALOGS_ATOMS_ATOMS_INTERNAL_H

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/ui_resources.h"

namespace editor::dialogs::atoms_detail {

// "Atom #" and the row number in three characters.
std::string Row_Label(int row);
// Nothing (the kit's error cleared) when the cell holds no number.
std::optional<float> Real_Cell(int grid, int column, int row);
// edit may change the copy of its resource (labels).
void Show_Atoms_Dialog(int dialog, const std::string& title,
                       const std::function<void(platform::ui::DialogResource&)>& edit = {});

}  // namespace editor::dialogs::atoms_detail

#endif
