// The atoms dialog 174: the atoms of an ordinary crystal phase (label,
// species, position, Biso, occupancy with their refine boxes, thermal-factor
// type and bond-valence species), the betas or form-factor parameters of
// the atoms that have them, and the special form factors of the "SASH"
// atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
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
using CK = ui::ControlKind;

namespace {

constexpr std::string_view kFormat = "(f10.5)";
constexpr std::string_view kMatrixFormat = "(f8.4)";
constexpr int kMaxAtomRows = 500;
constexpr int kMaxSashRows = 60;
constexpr int kRefinePositions = 1269;
constexpr int kRefineBiso = 1509;
constexpr int kRefineBaniso = 1510;
constexpr int kFixAll = 1343;

ui::ControlResource control(int number, CK kind, std::string caption) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  return c;
}

std::string row_label(int r) { return "Atom #" + detail::Formatted(r, "(i3)"); }

// "F" and k in two characters, right-aligned.
std::string form_caption(int k) { return "F" + detail::Formatted(k, "(i2)"); }

bool bvs_species(int phase) {
  const job::Phase_Control& pc = job::Phase(phase);
  return (pc.Jdi == 3 || pc.Jdi == 4) && pc.Bvs_Request == "BVS";
}

bool is_sash_species(std::string_view species) { return species.substr(0, 4) == "SASH"; }

std::optional<float> real_at(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return std::nullopt;
  return static_cast<float>(*v);
}

// The columns of grid 1354 in the layout for (a, f): 14 columns when only
// anisotropic atoms are there, 28 otherwise.
std::vector<ui::GridColumn> aniso_columns(int a, int f) {
  static constexpr std::array<const char*, 6> kBeta = {"B11", "B22", "B33", "B12", "B13", "B23"};
  const int count = (a >= 1 && f == 0) ? 14 : 28;
  std::vector<ui::GridColumn> c;
  for (int k = 1; k <= count / 2; ++k) {
    std::string caption;
    if (count == 14)
      caption = k <= 6 ? kBeta[static_cast<std::size_t>(k - 1)] : " ";
    else if (a >= 1 && k <= 6)
      caption = std::string(kBeta[static_cast<std::size_t>(k - 1)]) + "/F" + std::to_string(k);
    else if (a == 0 && k <= 6)
      caption = "F" + std::to_string(k) + " ";
    else
      caption = form_caption(k);
    c.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(kFormat)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

std::vector<ui::GridColumn> atom_columns() {
  std::vector<ui::GridColumn> c;
  ui::GridColumn label = Grid_Column(ui::CellKind::Text, "Label");
  label.length = 6;
  ui::GridColumn type = Grid_Column(ui::CellKind::Text, "Ntyp");
  type.length = 4;
  c.push_back(label);
  c.push_back(type);
  for (const char* name : {"X", "Y", "Z", "B", "Occ"}) {
    c.push_back(Grid_Column(ui::CellKind::Real, name, std::string(kFormat)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  ui::GridColumn therm = Grid_Column(ui::CellKind::Option, "Therm. Fact.");
  therm.options = {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"};
  c.push_back(therm);
  ui::GridColumn species = Grid_Column(ui::CellKind::Integer, "Species");
  species.minimum = 0;
  species.maximum = 20;
  c.push_back(species);
  return c;
}

std::vector<ui::GridColumn> sash_columns() {
  std::vector<ui::GridColumn> c;
  ui::GridColumn kind = Grid_Column(ui::CellKind::Option, "SASH-Type");
  kind.options = {"Spherical", "Cubic"};
  c.push_back(kind);
  c.push_back(Grid_Column(ui::CellKind::Text, "Matrix"));
  for (const char* name : {"j=1", "j=2", "j=3"})
    c.push_back(Grid_Column(ui::CellKind::Real, name, std::string(kMatrixFormat)));
  ui::GridColumn n = Grid_Column(ui::CellKind::Integer, "N. Coeff.");
  n.minimum = 0;
  n.maximum = job::kMaxSashHarmonics;
  c.push_back(n);
  c.push_back(Grid_Column(ui::CellKind::Text, "Indices"));
  for (int k = 1; k <= 12; ++k) c.push_back(Grid_Column(ui::CellKind::Integer, "#" + std::to_string(k)));
  return c;
}

// A field change on a refine box of the atoms or anisotropic grid.
bool is_box(const ui::Message& m) {
  const ui::Widget* w = ui::find_widget(m.current);
  const int column = ui::cell_column(m.cell);
  return w != nullptr && column >= 1 && column <= static_cast<int>(w->columns.size()) &&
         w->columns[static_cast<std::size_t>(column - 1)].kind == ui::CellKind::CheckBox;
}

int column_count(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w == nullptr ? 0 : static_cast<int>(w->columns.size());
}

bool grid_enabled(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w != nullptr && w->enabled;
}

void make_column_read_only(int grid, int column) {
  for (int r = 1; r <= ui::WGridRowCount(grid); ++r) ui::WGridStateCell(grid, column, r, true);
}

// Grid 1354 takes the column count of the layout for (a, f) only when it
// has another; the cells of the columns kept keep their values.
void set_aniso_layout(int a, int f) {
  const std::vector<ui::GridColumn> want = aniso_columns(a, f);
  if (column_count(kAnisoGrid) == static_cast<int>(want.size())) return;
  std::vector<ui::CellKind> kinds;
  for (const ui::GridColumn& c : want) kinds.push_back(c.kind);
  ui::WGridColumns(kAnisoGrid, static_cast<int>(kinds.size()), kinds);
}

// The betas (N_t 2) or the form-factor parameters (N_t 4) of atom i into
// row q of grid 1354.
void put_aniso_row(int q, int r, const job::Atom_Record& atom) {
  ui::WGridLabelRow(kAnisoGrid, q, row_label(r));
  const int first = atom.N_t == 2 ? 13 : 19;
  const int values = atom.N_t == 2 ? 6 : 14;
  for (int k = 0; k < values; ++k) {
    const std::size_t s = static_cast<std::size_t>(first - 1 + k);
    Put_Code_Cell(kAnisoGrid, 1 + 2 * k, q, atom.P[s], Refinement_Code_State(atom.C[s]), kFormat);
  }
}

// The read-only B cell and box of an anisotropic atom's row.
void lock_biso(int r) {
  ui::WGridPutCellReal(kAtomGrid, 9, r, 0.0, kFormat);
  ui::WGridStateCell(kAtomGrid, 9, r, true);
  ui::WGridPutCellCheckBox(kAtomGrid, 10, r, false);
  ui::WGridStateCell(kAtomGrid, 10, r, true);
}

struct Counts {
  int a = 0, f = 0, g = 0;
};

// The counts of the options of rows 1 .. n of the atoms grid.
Counts count_options(int n) {
  Counts c;
  for (int r = 1; r <= n; ++r) {
    const int option = ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0);
    if (option == 2) ++c.a;
    if (option == 3) {
      ++c.f;
      if (is_sash_species(ui::WGridGetCellString(kAtomGrid, 2, r).value_or(""))) ++c.g;
    }
  }
  return c;
}

void make_grids(int phase) {
  const int nat = std::clamp(job::Phase(phase).Nat, 0, kMaxAtomRows);
  if (ui::find_widget(kAtomCountSpin) == nullptr)
    ui::WSpinCreate(kAtomsDialog, kAtomCountSpin, 0, kMaxAtomRows, nat);
  if (ui::find_widget(kAtomGrid) == nullptr) ui::WGridCreate(kAtomsDialog, kAtomGrid, atom_columns(), 0, kMaxAtomRows);
  if (ui::find_widget(kSashGrid) == nullptr) ui::WGridCreate(kAtomsDialog, kSashGrid, sash_columns(), 0, kMaxSashRows);
}

// Puts one SASH atom's record into rows 3s - 2 .. 3s of grid 1355.
void put_sash_rows(int first_row, int r, const job::Sash_Model_Record& m) {
  const bool spherical = m.Model_Type == "ylmp";
  const int kind = spherical ? 1 : (m.Model_Type.trimmed() == "klj" ? 2 : 0);
  const int n = std::clamp(m.H, 0, job::kMaxSashHarmonics);
  for (int k = 0; k < 3; ++k) {
    const int row = first_row + k;
    if (kind != 0) ui::WGridPutCellOption(kSashGrid, 1, row, kind);
    for (int j = 0; j < 3; ++j)
      ui::WGridPutCellReal(kSashGrid, 3 + j, row, m.Matrix[static_cast<std::size_t>(k + 3 * j)], kMatrixFormat);
    if (k == 0) {
      ui::WGridLabelRow(kSashGrid, row, row_label(r));
      ui::WGridPutCellInteger(kSashGrid, 6, row, n);
      ui::WGridPutCellString(kSashGrid, 7, row, "l");
    } else {
      for (int c : {1, 2, 6}) ui::WGridStateCell(kSashGrid, c, row, true);
    }
    const bool indices = k < 2 || spherical;
    if (k == 1) ui::WGridPutCellString(kSashGrid, 7, row, spherical ? "m" : "j");
    if (k == 2 && spherical) ui::WGridPutCellString(kSashGrid, 7, row, "m");
    if (!indices) ui::WGridStateCell(kSashGrid, 7, row, true);
    for (int t = 1; t <= n; ++t) {
      if (indices)
        ui::WGridPutCellInteger(kSashGrid, 7 + t, row, m.Indices[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(k)]);
      else
        ui::WGridStateCell(kSashGrid, 7 + t, row, true);
    }
    for (int c = 8 + n; c <= 19; ++c) ui::WGridStateCell(kSashGrid, c, row, true);
  }
}

// The SASH atoms of a phase as stored.
int stored_sash_atoms(int phase) {
  const int first = First_Atom_Index(phase);
  int g = 0;
  for (int r = 1; r <= std::max(job::Phase(phase).Nat, 0) && first + r <= job::kMaxAtoms; ++r) {
    const job::Atom_Record& a = job::Atom(first + r);
    if (a.N_t == 4 && a.Species == "SASH") ++g;
  }
  return g;
}

// The grids stored into the phase. The special-form-factor records of the
// later phases move with the phase's own count of SASH atoms, so that each
// phase keeps its records; when anything fails the atom table, the records
// and the count are put back as they were.
bool store_atoms(int phase) {
  job::Phase_Data& areas = job::Job().Phase_Areas;
  using Atom_Table = decltype(areas.Atom_Data);
  const auto atoms_before = std::make_unique<Atom_Table>(areas.Atom_Data);
  const auto models_before = std::make_unique<job::Model_Records>(areas.Models);
  const int nat_before = job::Phase(phase).Nat;
  auto restore = [&] {
    areas.Atom_Data = *atoms_before;
    areas.Models = *models_before;
    job::Phase(phase).Nat = nat_before;
  };
  const int n = std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0);
  const int shown_sash = count_options(std::min(n, ui::WGridRowCount(kAtomGrid))).g;
  const int delta = shown_sash - stored_sash_atoms(phase);
  job::Model_Records& m = areas.Models;
  const int from = First_Sash_Record(phase) + stored_sash_atoms(phase);  // the later phases' first record
  const int count = std::clamp(m.Sash_Count, 0, job::kMaxModelRecords);
  if (delta != 0 && from < count) {
    if (count + delta > job::kMaxModelRecords) {
      msg::Error_Stop_Message("The table of special form factors is full");
      return false;
    }
    auto begin = m.Sash.begin();
    if (delta > 0) {
      std::move_backward(begin + from, begin + count, begin + count + delta);
      std::fill(begin + from, begin + from + delta, job::Sash_Model_Record{});
    } else {
      std::move(begin + from, begin + count, begin + from + delta);
      std::fill(begin + count + delta, begin + count, job::Sash_Model_Record{});
    }
    m.Sash_Count = count + delta;
  }
  if (!Read_Atom_Grids(phase)) {
    restore();
    return false;
  }
  const int first = First_Atom_Index(phase);
  for (int r = 1; r <= job::Phase(phase).Nat; ++r) {
    job::Atom_Record& atom = job::Atom(first + r);
    if (atom.N_t == 2) {
      atom.P[3] = 0.0f;
      atom.C[3] = 0.0f;
    }
  }
  return true;
}

}  // namespace

void Fill_Atoms_Dialog(int phase, int first, int& a, int& f, int& g) {
  make_grids(phase);
  Code_Use_Histogram uses;  // the states of every cell from one scan of the job
  a = f = g = 0;
  const int nat = std::clamp(job::Phase(phase).Nat, 0, std::min(kMaxAtomRows, job::kMaxAtoms - first));
  ui::WPutValue(kAtomCountSpin, nat);
  ui::WFieldEnable(kSashGrid, false);
  if (ui::find_widget(kAnisoGrid) != nullptr) ui::WFieldEnable(kAnisoGrid, false);
  if (nat == 0) {
    if (ui::find_widget(kAnisoGrid) == nullptr) ui::WGridCreate(kAtomsDialog, kAnisoGrid, aniso_columns(0, 1), 0, kMaxAtomRows);
    ui::WFieldEnable(kAnisoGrid, false);
    ui::WFieldEnable(kAtomGrid, false);
    return;
  }
  const bool bvs = bvs_species(phase);
  ui::WGridRows(kAtomGrid, nat);
  make_column_read_only(kAtomGrid, 14);
  for (int r = 1; r <= nat; ++r) {
    const job::Atom_Record& atom = job::Atom(first + r);
    ui::WGridLabelRow(kAtomGrid, r, row_label(r));
    ui::WGridPutCellString(kAtomGrid, 1, r, atom.Label.view());
    ui::WGridPutCellString(kAtomGrid, 2, r, atom.Species.view());
    for (int s = 0; s < 5; ++s)
      Put_Code_Cell(kAtomGrid, 3 + 2 * s, r, atom.P[static_cast<std::size_t>(s)],
                    Refinement_Code_State(atom.C[static_cast<std::size_t>(s)]), kFormat);
    switch (atom.N_t) {
      case 0: ui::WGridPutCellOption(kAtomGrid, 13, r, 1); break;
      case 2:
        ui::WGridPutCellOption(kAtomGrid, 13, r, 2);
        ++a;
        lock_biso(r);
        break;
      case -2: ui::WGridPutCellOption(kAtomGrid, 13, r, 4); break;
      case 4:
        ui::WGridPutCellOption(kAtomGrid, 13, r, 3);
        ++f;
        if (is_sash_species(atom.Species.view())) ++g;
        break;
      default: break;
    }
    if (bvs) {
      ui::WGridStateCell(kAtomGrid, 14, r, false);
      ui::WGridPutCellInteger(kAtomGrid, 14, r, atom.Spc);
    }
  }
  if (ui::find_widget(kAnisoGrid) == nullptr)
    ui::WGridCreate(kAtomsDialog, kAnisoGrid, aniso_columns(a, f), 0, kMaxAtomRows);
  if (a + f == 0) ui::WFieldEnable(kAnisoGrid, false);
  if (a + f >= 1) {
    ui::WFieldEnable(kAnisoGrid, true);
    set_aniso_layout(a, f);
    ui::WGridRows(kAnisoGrid, a + f);
    int q = 0;
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& atom = job::Atom(first + r);
      if (atom.N_t != 2 && atom.N_t != 4) continue;
      put_aniso_row(++q, r, atom);
    }
    if (a >= 1 && f == 0) make_column_read_only(kAnisoGrid, 13), make_column_read_only(kAnisoGrid, 14);
  }
  if (g >= 1) {
    ui::WFieldEnable(kSashGrid, true);
    ui::WGridRows(kSashGrid, std::min(3 * g, kMaxSashRows));
    // The phase's SASH atoms take the records after the earlier phases'.
    int s = First_Sash_Record(phase);
    int row = 1;
    for (int r = 1; r <= nat && row + 2 <= kMaxSashRows; ++r) {
      const job::Atom_Record& atom = job::Atom(first + r);
      if (atom.N_t != 4 || !is_sash_species(atom.Species.view())) continue;
      if (s < job::kMaxModelRecords) put_sash_rows(row, r, job::Job().Phase_Areas.Models.Sash[static_cast<std::size_t>(s)]);
      ++s;
      row += 3;
    }
  }
}

void Atoms_Dialog(int phase) {
  detail::Note_Opened(kAtomsDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  const int first = First_Atom_Index(phase);
  Counts remembered;
  Fill_Atoms_Dialog(phase, first, remembered.a, remembered.f, remembered.g);
  int m_count = ui::WGetValue(kAtomCountSpin).value_or(0);
  const bool bvs = bvs_species(phase);
  const std::string title = "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ";
  {
    ui::ResourceTable t = Editor_Resources();
    for (ui::DialogResource& r : Dialog_Resources()) t.dialogs.push_back(std::move(r));
    for (ui::DialogResource& r : Atoms_Dialog_Resources()) {
      if (r.id == kAtomsDialog) r.caption = title;
      t.dialogs.push_back(std::move(r));
    }
    ui::set_resources(std::move(t));
    ui::show_modeless_dialog(kAtomsDialog);
  }

  auto atom_rows = [] { return std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(kAtomGrid)); };
  // Re-puts a value cell with a state unless it holds no number.
  auto reput = [](int grid, int column, int row, std::string_view state) {
    if (const std::optional<float> v = real_at(grid, column, row)) Put_Code_Cell(grid, column, row, *v, state, kFormat);
  };
  auto bulk_aniso = [&](std::string_view state) {
    if (!grid_enabled(kAnisoGrid)) return;
    const int columns = column_count(kAnisoGrid);
    for (int q = 1; q <= ui::WGridRowCount(kAnisoGrid); ++q)
      for (int c = 1; c < columns; c += 2) {
        const ui::Widget* w = ui::find_widget(kAnisoGrid);
        if (w->cells[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c - 1)].read_only) continue;
        reput(kAnisoGrid, c, q, state);
      }
  };
  auto spin_changed = [&] {
    const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
    if (n == 0) {
      for (int grid : {kAnisoGrid, kSashGrid, kAtomGrid}) ui::WFieldEnable(grid, false);
      return;
    }
    if (n > m_count) {
      ui::WGridRows(kAtomGrid, n);
      for (int r = m_count + 1; r <= n; ++r) {
        ui::WGridLabelRow(kAtomGrid, r, row_label(r));
        ui::WGridStateCell(kAtomGrid, 14, r, !bvs);
      }
    } else if (n < ui::WGridRowCount(kAtomGrid)) {
      ui::WGridRows(kAtomGrid, n);
    }
    ui::WFieldEnable(kAtomGrid, true);
    if (!bvs) make_column_read_only(kAtomGrid, 14);
    m_count = n;
    const Counts c = count_options(n);
    ui::WFieldEnable(kAnisoGrid, false);
    if (c.a + c.f >= 1) {
      ui::WFieldEnable(kAnisoGrid, true);
      ui::WGridRows(kAnisoGrid, c.a + c.f);
    }
    ui::WFieldEnable(kSashGrid, false);
    if (c.g >= 1) {
      ui::WFieldEnable(kSashGrid, true);
      ui::WGridRows(kSashGrid, std::min(3 * c.g, kMaxSashRows));
    }
  };
  auto atoms_changed = [&] {
    const int n = atom_rows();
    Counts c;
    for (int r = 1; r <= n; ++r) {
      const int option = ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0);
      if (option == 1 || option == 4) {
        ui::WGridStateCell(kAtomGrid, 9, r, false);
        ui::WGridStateCell(kAtomGrid, 10, r, false);
      } else if (option == 2) {
        ++c.a;
        lock_biso(r);
      } else if (option == 3) {
        ++c.f;
        if (is_sash_species(ui::WGridGetCellString(kAtomGrid, 2, r).value_or(""))) ++c.g;
      }
    }
    if (c.a + c.f != remembered.a + remembered.f) {
      if (c.a + c.f == 0) {
        ui::WFieldEnable(kAnisoGrid, false);
      } else {
        Code_Use_Histogram uses;
        if (!grid_enabled(kAnisoGrid)) ui::WFieldEnable(kAnisoGrid, true);
        set_aniso_layout(c.a, c.f);
        ui::WGridRows(kAnisoGrid, c.a + c.f);
        int q = 0;
        for (int r = 1; r <= n; ++r) {
          const int option = ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0);
          if (option != 2 && option != 3) continue;
          ++q;
          job::Atom_Record atom = r <= job::kMaxAtoms - first ? job::Atom(first + r) : job::Atom_Record{};
          if (r > job::Phase(phase).Nat) atom = job::Atom_Record{};  // a row beyond the stored atoms
          atom.N_t = option == 2 ? 2 : 4;
          put_aniso_row(q, r, atom);
          if (option == 2) {
            const int from = c.f == 0 ? 13 : 15;
            for (int col = from; col <= column_count(kAnisoGrid); ++col) ui::WGridStateCell(kAnisoGrid, col, q, true);
          } else {
            for (int col = 1; col <= column_count(kAnisoGrid); ++col) ui::WGridStateCell(kAnisoGrid, col, q, false);
          }
        }
      }
    }
    remembered.a = c.a;
    remembered.f = c.f;
    if (c.g != remembered.g) {
      if (c.g == 0) {
        ui::WFieldEnable(kSashGrid, false);
      } else {
        if (!grid_enabled(kSashGrid)) ui::WFieldEnable(kSashGrid, true);
        ui::WGridRows(kSashGrid, std::min(3 * c.g, kMaxSashRows));
        int row = 1;
        for (int r = 1; r <= n && row + 2 <= kMaxSashRows; ++r) {
          if (ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0) != 3 ||
              !is_sash_species(ui::WGridGetCellString(kAtomGrid, 2, r).value_or("")))
            continue;
          ui::WGridLabelRow(kSashGrid, row, row_label(r));
          // As the fill leaves them: the matrix cells (column 3 too) stay
          // editable, or a new atom's matrix could never be read.
          for (int k = 1; k <= 2; ++k)
            for (int col : {1, 2, 6}) ui::WGridStateCell(kSashGrid, col, row + k, true);
          row += 3;
        }
      }
      remembered.g = c.g;
    }
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kAtomsDialog) {
      if (m.previous == m.current && m.current != kSashGrid && is_box(m)) Refine_Box_Clicked(m, 2, kFormat);
      if (m.current == kAtomCountSpin) spin_changed();
      else if (m.current == kAtomGrid) atoms_changed();
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kAtomsDialog) return detail::Loop_Step::Continue;
    const int n = atom_rows();
    switch (m.value) {
      case kRefinePositions:
        for (int r = 1; r <= n; ++r)
          for (int c : {3, 5, 7}) reput(kAtomGrid, c, r, kStateRefined);
        break;
      case kRefineBiso:
        for (int r = 1; r <= n; ++r) {
          const int option = ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0);
          if (option == 1 || option == 4) reput(kAtomGrid, 9, r, kStateRefined);
        }
        break;
      case kRefineBaniso: bulk_aniso(kStateRefined); break;
      case kFixAll:
        for (int r = 1; r <= n; ++r)
          for (int c : {3, 5, 7, 9, 11}) {
            // The B cell of an anisotropic atom stays 0 with its box cleared.
            if (c == 9 && ui::WGridGetCellOption(kAtomGrid, 13, r).value_or(0) == 2) continue;
            reput(kAtomGrid, c, r, kStateFixed);
          }
        bulk_aniso(kStateFixed);
        break;
      case kHelpButton: detail::Open_Help_Page("dialog_refphaatm1.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        // A full table or an unreadable cell keeps the dialog open (message
        // shown) and the job as it was.
        if (!store_atoms(phase)) break;
        return detail::Loop_Step::Close;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kAtomsDialog, handle);
  detail::Close_Dialog(kAtomsDialog);
}

std::vector<ui::DialogResource> Atoms_Dialog_Resources() {
  ui::DialogResource d;
  d.id = kAtomsDialog;
  d.caption = "Atoms Information";
  d.controls = {control(21356, CK::Label, "Number of Atoms:"),
                control(1357, CK::Group, "List of Atoms"),
                control(1358, CK::Group, "Anisotropic Thermal Factors / Form Factors"),
                control(1359, CK::Group, "Special Form Factor"),
                control(kRefinePositions, CK::PushButton, "Refine Positions"),
                control(kRefineBiso, CK::PushButton, "Refine B_iso"),
                control(kRefineBaniso, CK::PushButton, "Refine B_aniso"),
                control(kFixAll, CK::PushButton, "Fix All"),
                control(ui::kButtonOk, CK::PushButton, "OK"),
                control(ui::kButtonCancel, CK::PushButton, "Cancel"),
                control(kHelpButton, CK::PushButton, "Help")};
  return {d};
}

void Register_Atoms_Dialogs() {
  Atoms_Dialogs()[0] = [](int phase) { Atoms_Dialog(phase); };
}

}  // namespace editor::dialogs
