// The magnetic atoms dialog 185 (|Jbt| 10): atoms with magnetic rotation
// and propagation-vector numbers, position, Biso, occupancy and their
// thermal/magnetic type, the Fourier components of the moments with the
// magnetic phase, and the betas or form-factor parameters.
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
constexpr int kMaxRows = 500;

void add_value(std::vector<ui::GridColumn>& c, const std::string& caption) {
  c.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(kFormat)));
  c.push_back(Grid_Column(ui::CellKind::CheckBox));
}

std::vector<ui::GridColumn> list_columns() {
  std::vector<ui::GridColumn> c;
  ui::GridColumn label = Grid_Column(ui::CellKind::Text, "Label");
  label.length = 6;
  ui::GridColumn type = Grid_Column(ui::CellKind::Text, "Ntyp");
  type.length = 4;
  c.push_back(label);
  c.push_back(type);
  c.push_back(Grid_Column(ui::CellKind::Integer, "Mag. Rot."));
  c.push_back(Grid_Column(ui::CellKind::Integer, "Prog. Vec."));
  for (const char* name : {"X", "Y", "Z", "B", "Occ"}) add_value(c, name);
  ui::GridColumn therm = Grid_Column(ui::CellKind::Option, "Therm. Fact.");
  therm.options = {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"};
  c.push_back(therm);
  c.push_back(Grid_Column(ui::CellKind::Integer, "Species"));
  return c;
}

std::vector<ui::GridColumn> moment_columns(int jbt, int isy) {
  static constexpr std::array<const char*, 6> kCartesian = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
  static constexpr std::array<const char*, 6> kBasis = {"C1", "C2", "C3", "C4", "C5", "C6"};
  static constexpr std::array<const char*, 6> kSpherical = {"Re[m]", "Re[Phi]", "Re[Thet]",
                                                            "Im[m]", "Im[Phi]", "Im[Thet]"};
  const auto& names = jbt >= 1 ? kCartesian : isy == -2 ? kBasis : kSpherical;
  std::vector<ui::GridColumn> c;
  for (const char* n : names) add_value(c, n);
  add_value(c, "MPhase");
  return c;
}

// The anisotropic grid's columns for a atoms with betas and f with form
// factors out of rows rows.
std::vector<ui::GridColumn> aniso_columns(int a, int f, int rows) {
  static constexpr std::array<const char*, 6> kBeta = {"B11", "B22", "B33", "B12", "B13", "B23"};
  std::vector<ui::GridColumn> c;
  const bool only_betas = f == 0;
  for (int k = 1; k <= (only_betas ? 7 : 14); ++k) {
    std::string caption;
    if (only_betas)
      caption = k <= 6 ? kBeta[static_cast<std::size_t>(k - 1)] : " ";
    else if (f == rows || a == 0 || k > 6)
      caption = "F" + detail::Formatted(k, "(i2)");
    else
      caption = std::string(kBeta[static_cast<std::size_t>(k - 1)]) + "/F" + std::to_string(k);
    add_value(c, caption);
  }
  return c;
}

int option_of(int row) { return ui::WGridGetCellOption(kMagneticAtomsGrid, 15, row).value_or(0); }

}  // namespace

void Magnetic_Atoms_Dialog(int phase) {
  detail::Note_Opened(kMagneticAtomsDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  const job::Phase_Control& pc = job::Phase(phase);
  const int first = First_Atom_Index(phase);
  const int nat = std::clamp(pc.Nat, 0, std::min(kMaxRows, job::kMaxAtoms - first));
  ui::WSpinCreate(kMagneticAtomsDialog, kAtomCountSpin, 0, kMaxRows, nat);
  ui::WGridCreate(kMagneticAtomsDialog, kMagneticAtomsGrid, list_columns(), nat, kMaxRows);
  ui::WGridCreate(kMagneticAtomsDialog, kMagneticAtomsMomentGrid, moment_columns(pc.Jbt, pc.Isy), 0, kMaxRows);
  int m = 0, a = 0, f = 0;
  for (int r = 1; r <= nat; ++r) {
    const int t = job::Atom(first + r).N_t;
    if (t == 1 || t == 3) ++m;
    if (t == 2 || t == 3) ++a;
    if (t == 4) ++f;
  }
  ui::WGridCreate(kMagneticAtomsDialog, kMagneticAtomsAnisoGrid, aniso_columns(a, f, a + f), 0, kMaxRows);
  auto put = [](int grid, int column, int row, const job::Atom_Record& atom, int slot) {
    const std::size_t s = static_cast<std::size_t>(slot - 1);
    Put_Code_Cell(grid, column, row, atom.P[s], Refinement_Code_State(atom.C[s]), kFormat);
  };
  if (nat == 0) {
    for (int g : {kMagneticAtomsGrid, kMagneticAtomsMomentGrid, kMagneticAtomsAnisoGrid}) ui::WFieldEnable(g, false);
  } else {
    Code_Use_Histogram uses;
    int qm = 0, qa = 0;
    ui::WGridRows(kMagneticAtomsMomentGrid, m);
    ui::WGridRows(kMagneticAtomsAnisoGrid, a + f);
    ui::WFieldEnable(kMagneticAtomsMomentGrid, m >= 1);
    ui::WFieldEnable(kMagneticAtomsAnisoGrid, a + f >= 1);
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& atom = job::Atom(first + r);
      ui::WGridLabelRow(kMagneticAtomsGrid, r, atoms_detail::Row_Label(r));
      ui::WGridPutCellString(kMagneticAtomsGrid, 1, r, atom.Label.view());
      ui::WGridPutCellString(kMagneticAtomsGrid, 2, r, atom.Species.view());
      ui::WGridPutCellInteger(kMagneticAtomsGrid, 3, r, atom.Mag);
      ui::WGridPutCellInteger(kMagneticAtomsGrid, 4, r, atom.Vek);
      for (int k = 1; k <= 5; ++k) put(kMagneticAtomsGrid, 2 * k + 3, r, atom, k);
      if (atom.N_t >= 0 && atom.N_t <= 4) ui::WGridPutCellOption(kMagneticAtomsGrid, 15, r, atom.N_t + 1);
      ui::WGridPutCellInteger(kMagneticAtomsGrid, 16, r, atom.Spc);
      if (atom.N_t == 1 || atom.N_t == 3) {
        ui::WGridLabelRow(kMagneticAtomsMomentGrid, ++qm, atoms_detail::Row_Label(r));
        for (int k = 0; k < 7; ++k) put(kMagneticAtomsMomentGrid, 2 * k + 1, qm, atom, 6 + k);
      }
      if (atom.N_t >= 2 && atom.N_t <= 4) {
        ui::WGridLabelRow(kMagneticAtomsAnisoGrid, ++qa, atoms_detail::Row_Label(r));
        const bool form = atom.N_t == 4;
        for (int k = 0; k < (form ? 14 : 6); ++k) put(kMagneticAtomsAnisoGrid, 2 * k + 1, qa, atom, (form ? 19 : 13) + k);
      }
    }
    if (f == 0)
      for (int q = 1; q <= a; ++q)
        for (int c : {13, 14}) ui::WGridStateCell(kMagneticAtomsAnisoGrid, c, q, true);
  }
  atoms_detail::Show_Atoms_Dialog(kMagneticAtomsDialog, "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ");

  auto rows = [] { return std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(kMagneticAtomsGrid)); };
  auto regroup = [&] {
    const int n = rows();
    int cm = 0, ca = 0, cf = 0;
    for (int r = 1; r <= n; ++r) {
      const int o = option_of(r);
      if (o == 2 || o == 4) ui::WGridLabelRow(kMagneticAtomsMomentGrid, cm + 1, atoms_detail::Row_Label(r)), ++cm;
      if (o == 3 || o == 4) ++ca;
      if (o == 5) ++cf;
    }
    ui::WFieldEnable(kMagneticAtomsMomentGrid, cm >= 1);
    if (cm >= 1) ui::WGridRows(kMagneticAtomsMomentGrid, cm);
    const int na = ca + cf;
    ui::WFieldEnable(kMagneticAtomsAnisoGrid, na >= 1);
    if (na == 0) return;
    const std::vector<ui::GridColumn> want = aniso_columns(ca, cf, na);
    if (static_cast<int>(ui::find_widget(kMagneticAtomsAnisoGrid)->columns.size()) != static_cast<int>(want.size())) {
      std::vector<ui::CellKind> kinds;
      for (const ui::GridColumn& c : want) kinds.push_back(c.kind);
      ui::WGridColumns(kMagneticAtomsAnisoGrid, static_cast<int>(kinds.size()), kinds);
    }
    ui::WGridRows(kMagneticAtomsAnisoGrid, na);
    int q = 0;
    for (int r = 1; r <= n; ++r)
      if (const int o = option_of(r); o >= 3 && o <= 5) ui::WGridLabelRow(kMagneticAtomsAnisoGrid, ++q, atoms_detail::Row_Label(r));
  };
  auto reput = [](int grid, int column, int row, std::string_view state) {
    if (const std::optional<float> v = atoms_detail::Real_Cell(grid, column, row))
      Put_Code_Cell(grid, column, row, *v, state, kFormat);
  };
  auto enabled = [](int grid) {
    const ui::Widget* w = ui::find_widget(grid);
    return w != nullptr && w->enabled;
  };
  // The rows of the moment and anisotropic grids by the stored types.
  auto stored_rows = [&](bool moments) {
    int q = 0;
    for (int r = 1; r <= std::min(job::Phase(phase).Nat, rows()); ++r) {
      const int t = job::Atom(first + r).N_t;
      if (moments ? (t == 1 || t == 3) : (t >= 2 && t <= 4)) ++q;
    }
    return q;
  };
  auto handle = [&](const ui::Message& msg_in) {
    if (msg_in.type == ui::kMessageFieldChanged && msg_in.window == kMagneticAtomsDialog) {
      const int column = ui::cell_column(msg_in.cell);
      if (msg_in.previous == msg_in.current && msg_in.current != kMagneticAtomsGrid) {
        const ui::Widget* w = ui::find_widget(msg_in.current);
        if (w != nullptr && column >= 1 && column <= static_cast<int>(w->columns.size()) &&
            w->columns[static_cast<std::size_t>(column - 1)].kind == ui::CellKind::CheckBox)
          Refine_Box_Clicked(msg_in, 2, kFormat);
      } else if (msg_in.current == kMagneticAtomsGrid) {
        if (column >= 6 && column <= 14 && column % 2 == 0) Refine_Box_Clicked(msg_in, 2, kFormat);
        if (column == 15) regroup();
      }
      if (msg_in.current == kAtomCountSpin) {
        const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
        if (n == 0) {
          for (int g : {kMagneticAtomsGrid, kMagneticAtomsMomentGrid, kMagneticAtomsAnisoGrid}) ui::WFieldEnable(g, false);
        } else {
          ui::WFieldEnable(kMagneticAtomsGrid, true);
          ui::WGridRows(kMagneticAtomsGrid, n);
          for (int r = 1; r <= n; ++r) ui::WGridLabelRow(kMagneticAtomsGrid, r, atoms_detail::Row_Label(r));
          regroup();
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (msg_in.type != ui::kMessagePushButton || msg_in.window != kMagneticAtomsDialog) return detail::Loop_Step::Continue;
    const int n = rows();
    switch (msg_in.value) {
      case 1269:
        for (int r = 1; r <= n; ++r)
          for (int c : {5, 7, 9}) reput(kMagneticAtomsGrid, c, r, kStateRefined);
        break;
      case 1509:
        for (int r = 1; r <= n; ++r) reput(kMagneticAtomsGrid, 11, r, kStateRefined);
        break;
      case 1510:
      case 1343: {
        const std::string_view state = msg_in.value == 1510 ? kStateRefined : kStateFixed;
        if (msg_in.value == 1343) {
          for (int r = 1; r <= n; ++r)
            for (int c = 5; c <= 13; c += 2) reput(kMagneticAtomsGrid, c, r, state);
          if (enabled(kMagneticAtomsMomentGrid))
            for (int q = 1; q <= std::min(stored_rows(true), ui::WGridRowCount(kMagneticAtomsMomentGrid)); ++q)
              for (int c = 1; c <= 13; c += 2) reput(kMagneticAtomsMomentGrid, c, q, state);
        }
        if (enabled(kMagneticAtomsAnisoGrid)) {
          const int columns = static_cast<int>(ui::find_widget(kMagneticAtomsAnisoGrid)->columns.size());
          for (int q = 1; q <= std::min(stored_rows(false), ui::WGridRowCount(kMagneticAtomsAnisoGrid)); ++q)
            for (int c = 1; c < columns; c += 2)
              if (!ui::find_widget(kMagneticAtomsAnisoGrid)->cells[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c - 1)].read_only)
                reput(kMagneticAtomsAnisoGrid, c, q, state);
        }
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphaatm5.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        std::string problem;
        // The phase's block resized in the one atom table; a count the table
        // cannot take is refused with nothing stored.
        if (!Resize_Phase_Atoms(phase, std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0), problem)) {
          msg::Error_Stop_Message(problem);
          break;
        }
        const int count = std::min(job::Phase(phase).Nat, ui::WGridRowCount(kMagneticAtomsGrid));
        auto take = [&](int grid, int column, int row, job::Atom_Record& atom, int slot) {
          const std::optional<float> v = atoms_detail::Real_Cell(grid, column, row);
          if (!v) return false;
          const std::size_t s = static_cast<std::size_t>(slot - 1);
          atom.P[s] = *v;
          Read_Refine_Box(grid, column + 1, row, atom.C[s]);
          return true;
        };
        for (int r = 1; r <= count; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          atom.Label = ui::WGridGetCellString(kMagneticAtomsGrid, 1, r).value_or("");
          atom.Species = ui::WGridGetCellString(kMagneticAtomsGrid, 2, r).value_or("");
          ui::WInfoError();
          const std::optional<int> mag = ui::WGridGetCellInteger(kMagneticAtomsGrid, 3, r);
          const std::optional<int> vek = ui::WGridGetCellInteger(kMagneticAtomsGrid, 4, r);
          const std::optional<int> spc = ui::WGridGetCellInteger(kMagneticAtomsGrid, 16, r);
          bool ok = ui::WInfoError() == ui::kErrorNone && mag && vek && spc;
          for (int k = 1; k <= 5 && ok; ++k) ok = take(kMagneticAtomsGrid, 2 * k + 3, r, atom, k);
          if (!ok) {
            msg::Error_Stop_Message("Some Cells are undefined");
            break;
          }
          atom.Mag = *mag;
          atom.Vek = *vek;
          atom.Spc = *spc;
          atom.N_t = std::max(option_of(r), 1) - 1;
        }
        bool ok = true;
        int q = 0;
        for (int r = 1; r <= count && ok; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          if (atom.N_t != 1 && atom.N_t != 3) continue;
          ++q;
          for (int k = 0; k < 7 && ok; ++k) ok = take(kMagneticAtomsMomentGrid, 2 * k + 1, q, atom, 6 + k);
          if (!ok) msg::Error_Stop_Message("Some Cells are undefined");
        }
        ok = true;
        q = 0;
        for (int r = 1; r <= count && ok; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          if (atom.N_t < 2) continue;
          ++q;
          const bool form = atom.N_t == 4;
          for (int k = 0; k < (form ? 14 : 6) && ok; ++k) ok = take(kMagneticAtomsAnisoGrid, 2 * k + 1, q, atom, (form ? 19 : 13) + k);
          if (!ok) msg::Error_Stop_Message("Some Cells are undefined");
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kMagneticAtomsDialog, handle);
  detail::Close_Dialog(kMagneticAtomsDialog);
}

}  // namespace editor::dialogs
