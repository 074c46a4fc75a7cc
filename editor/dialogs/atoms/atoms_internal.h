// What the atoms dialogs' sources share: the row labels, a real cell read
// with the kit's error cleared, the showing of a dialog of the atoms
// dialogs' resources with its title, and the value cells with their codes.
#ifndef EDITOR_DIALOGS_ATOMS_ATOMS_INTERNAL_H
#define EDITOR_DIALOGS_ATOMS_ATOMS_INTERNAL_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_phases.h"

namespace editor::dialogs::atoms_detail {

// "Atom #" and the row number in three characters.
std::string Row_Label(int row);
// Nothing (the kit's error cleared) when the cell holds no number.
std::optional<float> Real_Cell(int grid, int column, int row);
// edit may change the copy of its resource (labels).
void Show_Atoms_Dialog(int dialog, const std::string& title,
                       const std::function<void(platform::ui::DialogResource&)>& edit = {});

// The atoms dialogs' value cells, in format "(f10.5)", each with the refine
// box of its code after it.
inline constexpr std::string_view kValueFormat = "(f10.5)";
void Add_Value_Column(std::vector<platform::ui::GridColumn>& columns, const std::string& caption);
// The columns of the magnetic atoms' list up to the occupancy: label,
// species, magnetic rotation and propagation vector, then X Y Z B Occ.
std::vector<platform::ui::GridColumn> Magnetic_List_Columns();
// A field change on a refine box of a grid.
bool Is_Refine_Box(const platform::ui::Message& m);
bool Grid_Enabled(int grid);
// A value cell put again with a code state, unless it holds no number.
void Reput_Value(int grid, int column, int row, std::string_view state);
// Value slot (1-based) of an atom with its code, into a value cell and its
// box, and back; false, with nothing stored, when the cell holds no number.
void Put_Slot(int grid, int column, int row, const refine::job::Atom_Record& atom, int slot);
bool Take_Slot(int grid, int column, int row, refine::job::Atom_Record& atom, int slot);

}  // namespace editor::dialogs::atoms_detail

#endif
