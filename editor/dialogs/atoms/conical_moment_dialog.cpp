// The conical-moment atoms dialog 183 (|Jbt| 5): each atom's position,
// Biso and occupancy, and the moment, cone angle, phase and the two angles
// of its cone axis.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/atoms/atoms_internal.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

// One format serves the fill and the refine box clicks, so a value keeps five decimals whichever
// path writes it.
constexpr std::string_view kFormat = "(f10.5)";
// Upper bound of the count spin and of both grids; the atoms of a phase are clamped to it before
// the grids are made.
constexpr int kMaxRows = 500;

// Appends one value column per name to the columns passed in. Each name yields two grid columns,
// the number and its refine box, so values always sit two columns apart.
std::vector<ui::GridColumn> values(std::vector<ui::GridColumn> c, std::initializer_list<const char*> names) {
  for (const char* name : names) atoms_detail::Add_Value_Column(c, name);
  return c;
}

// Label and NTyp take columns 1 and 2, so X starts at column 3 with its box at 4, and Occ ends the
// grid at 11 with its box at 12. The column arithmetic of the fill, the buttons and OK relies on
// this order.
std::vector<ui::GridColumn> list_columns() {
  ui::GridColumn label = Grid_Column(ui::CellKind::Text, "Label");
  label.length = 6;
  ui::GridColumn type = Grid_Column(ui::CellKind::Text, "NTyp");
  type.length = 4;
  return values({label, type}, {"X", "Y", "Z", "B", "Occ"});
}

}  // namespace

// Makes and fills the grids, shows the dialog, then handles messages until Cancel or a complete
// OK. A phase number out of range returns before any widget is made.
void Conical_Moment_Atoms_Dialog(int phase) {
  detail::Note_Opened(kConicalMomentDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  // Counts the atoms of the phases before this one, so row r of the grids is atom first + r of the
  // table.
  const int first = First_Atom_Index(phase);
  // Bounded by the grid size and by what is left of the atom table: with 30 entries left after
  // first, a Nat of 40 gives 30 rows.
  const int nat = std::clamp(job::Phase(phase).Nat, 0, std::min(kMaxRows, job::kMaxAtoms - first));
  ui::WSpinCreate(kConicalMomentDialog, kAtomCountSpin, 0, kMaxRows, nat);
  ui::WGridCreate(kConicalMomentDialog, kConicalListGrid, list_columns(), nat, kMaxRows);
  ui::WGridCreate(kConicalMomentDialog, kConicalMomentGrid,
                  values({}, {"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"}), nat, kMaxRows);
  // Labels as many rows as each grid has at the time of the call, so it must run after any change
  // of the row count.
  auto label_rows = [] {
    for (int grid : {kConicalListGrid, kConicalMomentGrid})
      for (int r = 1; r <= ui::WGridRowCount(grid); ++r) ui::WGridLabelRow(grid, r, atoms_detail::Row_Label(r));
  };
  if (nat == 0) {
    ui::WFieldEnable(kConicalListGrid, false);
    ui::WFieldEnable(kConicalMomentGrid, false);
  } else {
    // Kept alive over the whole fill so that the code states are counted through one histogram of
    // the job's codes.
    Code_Use_Histogram uses;
    label_rows();
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& a = job::Atom(first + r);
      ui::WGridPutCellString(kConicalListGrid, 1, r, a.Label.view());
      ui::WGridPutCellString(kConicalListGrid, 2, r, a.Species.view());
      for (std::size_t s = 0; s < 10; ++s) {
        // Slots are zero-based here: s 4 (Occ) goes to the list grid at column 3 + 8 = 11, s 7
        // (Phase) to the moment grid at column 1 + 4 = 5. OK uses the same mapping in reverse.
        const int grid = s < 5 ? kConicalListGrid : kConicalMomentGrid;
        const int column = s < 5 ? 3 + 2 * static_cast<int>(s) : 1 + 2 * static_cast<int>(s - 5);
        Put_Code_Cell(grid, column, r, a.P[s], Refinement_Code_State(a.C[s]), kFormat);
      }
    }
  }
  atoms_detail::Show_Atoms_Dialog(kConicalMomentDialog,
                                  "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ");

  const auto reput = atoms_detail::Reput_Value;
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kConicalMomentDialog) {
      // Taken only when the message names the same field as old and new one, and the cell is a
      // refine box.
      if (m.value == m.current && atoms_detail::Is_Refine_Box(m)) Refine_Box_Clicked(m, 2, kFormat);
      if (m.current == kAtomCountSpin) {
        const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
        if (n == 0) {
          ui::WFieldEnable(kConicalListGrid, false);
          ui::WFieldEnable(kConicalMomentGrid, false);
        } else {
          ui::WGridRows(kConicalListGrid, n);
          ui::WGridRows(kConicalMomentGrid, n);
          label_rows();
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kConicalMomentDialog) return detail::Loop_Step::Continue;
    // The smaller of the spin and the grid's rows, so a button never addresses a row the grid does
    // not have: spin 12 with 10 rows gives 10.
    const int n = std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(kConicalListGrid));
    switch (m.value) {
      case 1269:
        for (int r = 1; r <= n; ++r)
          for (int c : {3, 5, 7}) reput(kConicalListGrid, c, r, kStateRefined);
        break;
      case 1509:
        for (int r = 1; r <= n; ++r) reput(kConicalListGrid, 9, r, kStateRefined);
        break;
      // Fixes all ten values of each atom, five in each grid; cells without a number are passed
      // over.
      case 1343:
        for (int r = 1; r <= n; ++r) {
          for (int c = 3; c <= 11; c += 2) reput(kConicalListGrid, c, r, kStateFixed);
          for (int c = 1; c <= 9; c += 2) reput(kConicalMomentGrid, c, r, kStateFixed);
        }
        break;
      case kHelpButton: detail::Open_Help_Page("dialog_refphaatm4.htm"); break;
      // Writes nothing to the job; what an earlier incomplete OK has stored remains.
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        std::string problem;
        // The phase's block resized in the one atom table; a count the table
        // cannot take is refused with nothing stored.
        if (!Resize_Phase_Atoms(phase, std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0), problem)) {
          msg::Error_Stop_Message(problem);
          break;
        }
        bool complete = true;
        // Nat is read after the resize and so is the new count; first still holds, as it counts
        // only atoms before this phase.
        const int count = std::min(job::Phase(phase).Nat, ui::WGridRowCount(kConicalListGrid));
        for (int r = 1; r <= count; ++r) {
          job::Atom_Record& a = job::Atom(first + r);
          a.Label = ui::WGridGetCellString(kConicalListGrid, 1, r).value_or("");
          a.Species = ui::WGridGetCellString(kConicalListGrid, 2, r).value_or("");
          for (std::size_t s = 0; s < 10; ++s) {
            const int grid = s < 5 ? kConicalListGrid : kConicalMomentGrid;
            const int column = s < 5 ? 3 + 2 * static_cast<int>(s) : 1 + 2 * static_cast<int>(s - 5);
            const std::optional<float> v = atoms_detail::Real_Cell(grid, column, r);
            // An unreadable cell leaves both its value and its code in the job as they were, and
            // the reading goes on with the next slot.
            if (!v) {
              complete = false;
              continue;
            }
            a.P[s] = *v;
            Read_Refine_Box(grid, column + 1, r, a.C[s]);
          }
        }
        if (complete) return detail::Loop_Step::Close;
        // What could be read is stored; the dialog stays for correction.
        msg::Error_Stop_Message("Some Cells are undefined");
        break;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kConicalMomentDialog, handle);
  detail::Close_Dialog(kConicalMomentDialog);
}

}  // namespace editor::dialogs
