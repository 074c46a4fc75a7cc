// The magnetic-phase atoms dialog 178 (|Jbt| 1): each atom's position,
// Biso and occupancy with its magnetic rotation and propagation-vector
// numbers, the Fourier components of its moment and its magnetic phase, or,
// for Isy -2, the coefficients C1 to C9 of its basis functions.
#include <algorithm>
#include <array>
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

constexpr std::string_view kFormat = "(f10.5)";
// Caps the atom count spin and the three grids alike, so a row number valid in one grid is within
// the limit of the others.
constexpr int kMaxRows = 500;

// Each call adds two grid columns, a value and the one beside it, so the k-th value of a grid
// built here stands in column 2k - 1.
void add_value(std::vector<ui::GridColumn>& c, const std::string& caption) {
  atoms_detail::Add_Value_Column(c, caption);
}

// Seven value pairs, 14 columns. The sign of jbt changes just the captions, spherical when
// negative; the slots behind the columns stay the same, with the magnetic phase in column 13.
std::vector<ui::GridColumn> moment_columns(int jbt) {
  static constexpr std::array<const char*, 6> kFourier = {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz"};
  static constexpr std::array<const char*, 6> kSpherical = {"Re[M]", "Re[Phi]", "Re[Thet]",
                                                            "Im[M]", "Im[Phi]", "Im[The]"};
  std::vector<ui::GridColumn> c;
  for (std::size_t k = 0; k < 6; ++k) add_value(c, jbt < 0 ? kSpherical[k] : kFourier[k]);
  add_value(c, "MPhase");
  return c;
}

// Both layouts have ten value pairs, 20 columns, so the column arithmetic is shared. Without basis
// functions the first three pairs are captioned and the other seven are blank.
std::vector<ui::GridColumn> other_columns(bool basis) {
  std::vector<ui::GridColumn> c;
  for (int k = 1; k <= 9; ++k) {
    std::string caption = "C" + std::to_string(k);
    // The string constructor repeats one digit character: k = 2 gives "22" and so the caption
    // "B22". This holds for single digits, which k <= 3 ensures.
    if (!basis) caption = k <= 3 ? "B" + std::string(2, static_cast<char>('0' + k)) : " ";
    add_value(c, caption);
  }
  add_value(c, basis ? "MPhase" : " ");
  return c;
}

// The slots of grid 1272 by its value column (1-based pairs), Isy -2 or not.
int other_slot(bool basis, int k) {
  if (!basis) return 13 + (k - 1);  // B11, B22, B33: slots 13 to 15
  if (k <= 6) return 6 + (k - 1);   // C1 .. C6: slots 6 to 11
  // The coefficients jump over slot 12, which holds the magnetic phase: k = 6 gives slot 11, k = 7
  // gives 13, and k = 10 falls through to 12.
  if (k <= 9) return 13 + (k - 7);  // C7 .. C9: slots 13 to 15
  return 12;                        // the magnetic phase
}

}  // namespace

// Creates and fills the widgets from the job's atom records, shows the dialog and then handles its
// messages until OK or Cancel. Edits live in the grids alone until OK copies them back to the
// records.
void Magnetic_Phase_Atoms_Dialog(int phase) {
  detail::Note_Opened(kMagneticPhaseDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  const job::Phase_Control& pc = job::Phase(phase);
  const bool basis = pc.Isy == -2;
  const int first = First_Atom_Index(phase);
  // Row r shows atom first + r, so the count is also limited by the room left in the atom table
  // after first.
  const int nat = std::clamp(pc.Nat, 0, std::min(kMaxRows, job::kMaxAtoms - first));
  // Ten values are the nine coefficients and the magnetic phase; three are B11, B22 and B33. Loops
  // bounded by this never reach the blank columns.
  const int other_values = basis ? 10 : 3;

  ui::WSpinCreate(kMagneticPhaseDialog, kAtomCountSpin, 0, kMaxRows, nat);
  ui::WGridCreate(kMagneticPhaseDialog, kMagneticListGrid, atoms_detail::Magnetic_List_Columns(), nat, kMaxRows);
  ui::WGridCreate(kMagneticPhaseDialog, kMagneticMomentGrid, moment_columns(pc.Jbt), nat, kMaxRows);
  ui::WGridCreate(kMagneticPhaseDialog, kMagneticOtherGrid, other_columns(basis), nat, kMaxRows);
  auto label_rows = [&](int n) {
    for (int r = 1; r <= n; ++r) {
      ui::WGridLabelRow(kMagneticListGrid, r, atoms_detail::Row_Label(r));
      ui::WGridLabelRow(kMagneticOtherGrid, r, atoms_detail::Row_Label(r));
      if (!basis) ui::WGridLabelRow(kMagneticMomentGrid, r, atoms_detail::Row_Label(r));
    }
  };
  // The three captioned pairs fill columns 1 to 6, so 7 to 20 are the blank ones made read-only.
  // It covers the rows present at the time of the call and has to run again after the grid is
  // resized.
  auto lock_other_columns = [&] {
    if (basis) return;
    for (int r = 1; r <= ui::WGridRowCount(kMagneticOtherGrid); ++r)
      for (int c = 7; c <= 20; ++c) ui::WGridStateCell(kMagneticOtherGrid, c, r, true);
  };
  if (nat == 0) {
    for (int g : {kMagneticListGrid, kMagneticMomentGrid, kMagneticOtherGrid}) ui::WFieldEnable(g, false);
  } else {
    Code_Use_Histogram uses;
    label_rows(nat);
    // With basis functions slots 6 to 12 are shown in the other grid. The moment grid covers the
    // same slots, so it stays disabled, and OK and the fix button pass over it.
    if (basis) ui::WFieldEnable(kMagneticMomentGrid, false);
    lock_other_columns();
    const auto put = atoms_detail::Put_Slot;
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& a = job::Atom(first + r);
      ui::WGridPutCellString(kMagneticListGrid, 1, r, a.Label.view());
      ui::WGridPutCellString(kMagneticListGrid, 2, r, a.Species.view());
      ui::WGridPutCellInteger(kMagneticListGrid, 3, r, a.Mag);
      ui::WGridPutCellInteger(kMagneticListGrid, 4, r, a.Vek);
      // Columns 1 to 4 are label, species and the two integers, so the values start at column 5: k
      // = 4, Biso, goes to column 11 and k = 5 to column 13.
      for (int k = 1; k <= 5; ++k) put(kMagneticListGrid, 2 * k + 3, r, a, k);
      if (!basis) {
        for (int k = 1; k <= 6; ++k) put(kMagneticMomentGrid, 2 * k - 1, r, a, 5 + k);
        put(kMagneticMomentGrid, 13, r, a, 12);
      }
      for (int k = 1; k <= other_values; ++k) put(kMagneticOtherGrid, 2 * k - 1, r, a, other_slot(basis, k));
    }
  }
  atoms_detail::Show_Atoms_Dialog(kMagneticPhaseDialog, "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ",
                                  [&](ui::DialogResource& r) {
                                    if (!basis) return;
                                    for (ui::ControlResource& c : r.controls) {
                                      if (c.number == 1397) c.caption = "Basis Functions Coefficients";
                                      if (c.number == 1406) c.caption = " ";
                                    }
                                  });

  // The spin can be 0 while the list grid still has its former rows, because a zero count disables
  // the grids without resizing them. The smaller number is the one to use.
  auto rows = [] { return std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(kMagneticListGrid)); };
  const auto reput = atoms_detail::Reput_Value;
  const auto enabled = atoms_detail::Grid_Enabled;
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kMagneticPhaseDialog) {
      // The click is handled when both field numbers of the message agree, so a move from one
      // field to another is not taken for one.
      if (m.value == m.current && atoms_detail::Is_Refine_Box(m)) Refine_Box_Clicked(m, 2, kFormat);
      if (m.current == kAtomCountSpin) {
        const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
        if (n == 0) {
          for (int g : {kMagneticListGrid, kMagneticMomentGrid, kMagneticOtherGrid}) ui::WFieldEnable(g, false);
        } else {
          ui::WFieldEnable(kMagneticListGrid, true);
          ui::WGridRows(kMagneticListGrid, n);
          ui::WFieldEnable(kMagneticMomentGrid, !basis);
          if (!basis) ui::WGridRows(kMagneticMomentGrid, n);
          ui::WFieldEnable(kMagneticOtherGrid, true);
          ui::WGridRows(kMagneticOtherGrid, n);
          label_rows(n);
          // Rows added by the resize have no locks of their own yet, so this must follow the
          // WGridRows call.
          lock_other_columns();
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kMagneticPhaseDialog) return detail::Loop_Step::Continue;
    const int n = rows();
    switch (m.value) {
      case 1269:
        for (int r = 1; r <= n; ++r)
          for (int c : {5, 7, 9}) reput(kMagneticListGrid, c, r, kStateRefined);
        break;
      case 1509:
        for (int r = 1; r <= n; ++r) reput(kMagneticListGrid, 11, r, kStateRefined);
        break;
      case 1343:
        for (int r = 1; r <= n; ++r) {
          for (int c = 5; c <= 13; c += 2) reput(kMagneticListGrid, c, r, kStateFixed);
          if (enabled(kMagneticMomentGrid))
            for (int c = 1; c <= 13; c += 2) reput(kMagneticMomentGrid, c, r, kStateFixed);
          // The last column is 19 with basis functions and 5 without, which leaves the blank
          // columns untouched.
          if (enabled(kMagneticOtherGrid))
            for (int c = 1; c <= 2 * other_values - 1; c += 2) reput(kMagneticOtherGrid, c, r, kStateFixed);
        }
        break;
      case kHelpButton: detail::Open_Help_Page("dialog_refphaatm2.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        std::string problem;
        // The phase's block resized in the one atom table: a count the table
        // cannot take is refused with nothing stored.
        if (!Resize_Phase_Atoms(phase, std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0), problem)) {
          msg::Error_Stop_Message(problem);
          // Leaves just the switch, so the dialog stays open and the count can be corrected.
          break;
        }
        // Nat is read after the resize and so is the new count; the grid's row count keeps the
        // cell reads within existing rows.
        const int count = std::min(job::Phase(phase).Nat, ui::WGridRowCount(kMagneticListGrid));
        const auto take = atoms_detail::Take_Slot;
        for (int r = 1; r <= count; ++r) {
          job::Atom_Record& a = job::Atom(first + r);
          a.Label = ui::WGridGetCellString(kMagneticListGrid, 1, r).value_or("");
          a.Species = ui::WGridGetCellString(kMagneticListGrid, 2, r).value_or("");
          // The result is dropped on purpose: the call clears an earlier error, so the check below
          // concerns these two integer reads alone.
          ui::WInfoError();
          const std::optional<int> mag = ui::WGridGetCellInteger(kMagneticListGrid, 3, r);
          const std::optional<int> vek = ui::WGridGetCellInteger(kMagneticListGrid, 4, r);
          bool ok = ui::WInfoError() == ui::kErrorNone && mag && vek;
          if (ok) {
            a.Mag = *mag;
            a.Vek = *vek;
          }
          // Mirrors the column and slot pairing used to fill the grid; a change to one has to be
          // made in the other.
          for (int k = 1; k <= 5 && ok; ++k) ok = take(kMagneticListGrid, 2 * k + 3, r, a, k);
          if (!ok) {
            msg::Error_Stop_Message("Some Cells are undefined");
            break;
          }
        }
        if (enabled(kMagneticMomentGrid))
          for (int r = 1; r <= count; ++r) {
            job::Atom_Record& a = job::Atom(first + r);
            bool ok = true;
            for (int k = 1; k <= 6 && ok; ++k) ok = take(kMagneticMomentGrid, 2 * k - 1, r, a, 5 + k);
            if (ok) ok = take(kMagneticMomentGrid, 13, r, a, 12);
            if (!ok) {
              msg::Error_Stop_Message("Some Cells are undefined");
              break;
            }
          }
        if (enabled(kMagneticOtherGrid))
          for (int r = 1; r <= count; ++r) {
            job::Atom_Record& a = job::Atom(first + r);
            bool ok = true;
            // Without basis functions this writes slots 13 to 15 alone, leaving 6 to 12 to the
            // moment grid above.
            for (int k = 1; k <= other_values && ok; ++k) ok = take(kMagneticOtherGrid, 2 * k - 1, r, a, other_slot(basis, k));
            if (!ok) {
              msg::Error_Stop_Message("Some Cells are undefined");
              break;
            }
          }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // The handler captures this function's locals by reference, so the loop has to finish before
  // they go out of scope.
  detail::Run_Dialog_Loop(kMagneticPhaseDialog, handle);
  detail::Close_Dialog(kMagneticPhaseDialog);
}

}  // namespace editor::dialogs
