// The atoms dialog 174: the atoms of an ordinary crystal phase (label,
// species, position, Biso, occupancy with their refine boxes, thermal-factor
// type and bond-valence species), the betas or form-factor parameters of
// the atoms that have them, and the special form factors of the "SASH"
// atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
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
using CK = ui::ControlKind;

namespace {

constexpr std::string_view kFormat = "(f10.5)";
constexpr std::string_view kMatrixFormat = "(f8.4)";
// This bounds the atom-count spin and the row capacity of both the atoms grid and the anisotropic
// grid, and fill_atom_block clamps the number of atoms shown to it.
constexpr int kMaxAtomRows = 500;
// A special-form-factor atom takes three rows, so 60 rows hold 20 atoms. The loops that walk the
// grid stop when the next block of three would not fit, and the row count is cut to this value.
constexpr int kMaxSashRows = 60;
constexpr int kRefinePositions = 1269;
constexpr int kRefineBiso = 1509;
constexpr int kRefineBaniso = 1510;
constexpr int kFixAll = 1343;

// The atoms and anisotropic grids of the dialog that is open (174: 1353
// and 1354; 115: 1028 and 1064). One dialog is open at a time.
struct Atom_Grid_Pair {
  int atoms = kAtomGrid;
  int aniso = kAnisoGrid;
};
// The pair lives in a function static, so the free helpers below reach the right grids without a
// parameter. Both dialog functions assign it before they fill anything; a fill run before that
// assignment would write into the grids of whichever dialog was opened last.
Atom_Grid_Pair& open_grids() noexcept {
  static Atom_Grid_Pair g;
  return g;
}
int atoms_grid() noexcept { return open_grids().atoms; }
int aniso_grid() noexcept { return open_grids().aniso; }

using detail::control;
using detail::dialog;

std::string row_label(int r) { return atoms_detail::Row_Label(r); }

// "F" and k in two characters, right-aligned.
std::string form_caption(int k) { return "F" + detail::Formatted(k, "(i2)"); }

// This decides whether the Species column (14) can be edited and whether it is filled. Both
// conditions are needed: Jdi of 3 or 4 and a request of exactly "BVS".
bool bvs_species(int phase) {
  const job::Phase_Control& pc = job::Phase(phase);
  return (pc.Jdi == 3 || pc.Jdi == 4) && pc.Bvs_Request == "BVS";
}

// Only the first four characters count, so "SASH" and "SASH1" both match. A shorter or empty
// string is allowed, since substr from position 0 cuts to what is there.
bool is_sash_species(std::string_view species) { return species.substr(0, 4) == "SASH"; }

std::optional<float> real_at(int grid, int column, int row) { return atoms_detail::Real_Cell(grid, column, row); }

}  // namespace

std::string atoms_detail::Row_Label(int r) { return "Atom #" + detail::Formatted(r, "(i3)"); }

// The result of the first WInfoError call is dropped so that an error pending from an earlier call
// is not blamed on this read. An empty optional means the cell gave no number, and callers then
// leave the cell or the atom as it is.
std::optional<float> atoms_detail::Real_Cell(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return std::nullopt;
  return static_cast<float>(*v);
}

// A value column is followed directly by its refine box. Take_Slot relies on this when it reads
// the box from column + 1, so nothing may be put between the two.
void atoms_detail::Add_Value_Column(std::vector<ui::GridColumn>& columns, const std::string& caption) {
  columns.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(kValueFormat)));
  columns.push_back(Grid_Column(ui::CellKind::CheckBox));
}

// The column order sets the numbers that users of this list must pass: 1 to 4 are the texts and
// the two integers, and then come the pairs, with X at 5, Y at 7, Z at 9, B at 11 and Occ at 13,
// each with its box one column to the right. That makes 14 columns.
std::vector<ui::GridColumn> atoms_detail::Magnetic_List_Columns() {
  std::vector<ui::GridColumn> c;
  ui::GridColumn label = Grid_Column(ui::CellKind::Text, "Label");
  label.length = 6;
  ui::GridColumn type = Grid_Column(ui::CellKind::Text, "Ntyp");
  type.length = 4;
  c.push_back(label);
  c.push_back(type);
  c.push_back(Grid_Column(ui::CellKind::Integer, "Mag. Rot."));
  c.push_back(Grid_Column(ui::CellKind::Integer, "Prog. Vec."));
  for (const char* name : {"X", "Y", "Z", "B", "Occ"}) Add_Value_Column(c, name);
  return c;
}

// Cell columns count from 1 and the vector from 0, hence the subtraction. The range test stands
// before the lookup because && evaluates left to right, so a message without a known widget or
// with a column outside the grid gives false and never indexes the vector.
bool atoms_detail::Is_Refine_Box(const ui::Message& m) {
  const ui::Widget* w = ui::find_widget(m.current);
  const int column = ui::cell_column(m.cell);
  return w != nullptr && column >= 1 && column <= static_cast<int>(w->columns.size()) &&
         w->columns[static_cast<std::size_t>(column - 1)].kind == ui::CellKind::CheckBox;
}

bool atoms_detail::Grid_Enabled(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w != nullptr && w->enabled;
}

// The number is read back from the cell and written again with the new state, so the value stays
// what the user sees. A cell without a number is skipped rather than turned into 0.
void atoms_detail::Reput_Value(int grid, int column, int row, std::string_view state) {
  if (const std::optional<float> v = Real_Cell(grid, column, row))
    Put_Code_Cell(grid, column, row, *v, state, kValueFormat);
}

// Slots count from 1 while the arrays count from 0, so slot 4 is P[3] and C[3]. The value and the
// state always come from the same index, and the state is derived from the stored code.
void atoms_detail::Put_Slot(int grid, int column, int row, const job::Atom_Record& atom, int slot) {
  const std::size_t s = static_cast<std::size_t>(slot - 1);
  Put_Code_Cell(grid, column, row, atom.P[s], Refinement_Code_State(atom.C[s]), kValueFormat);
}

// The value is tested before anything is assigned, so an unreadable cell returns false with the
// atom untouched. On success the value is stored first, and then the box in the next column
// updates the code of the same slot.
bool atoms_detail::Take_Slot(int grid, int column, int row, job::Atom_Record& atom, int slot) {
  const std::optional<float> v = Real_Cell(grid, column, row);
  if (!v) return false;
  const std::size_t s = static_cast<std::size_t>(slot - 1);
  atom.P[s] = *v;
  Read_Refine_Box(grid, column + 1, row, atom.C[s]);
  return true;
}

namespace {

// The columns of grid 1354 in the layout for (a, f): 14 columns when only
// anisotropic atoms are there, 28 otherwise.
std::vector<ui::GridColumn> aniso_columns(int a, int f) {
  static constexpr std::array<const char*, 6> kBeta = {"B11", "B22", "B33", "B12", "B13", "B23"};
  // The count covers values and boxes together: 14 columns are seven pairs and 28 are fourteen.
  // The short layout needs at least one anisotropic atom and no form-factor atom; a = 0 with f = 0
  // also gives 28.
  const int count = (a >= 1 && f == 0) ? 14 : 28;
  std::vector<ui::GridColumn> c;
  for (int k = 1; k <= count / 2; ++k) {
    std::string caption;
    // With both kinds of atom present a column serves two meanings, so k = 1 is headed "B11/F1"
    // and k = 7 falls through to "F 7". In the short layout the seventh pair has no beta; it gets
    // a blank heading, and the code that fills the grid locks columns 13 and 14.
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

// The rest of the code addresses these columns by literal numbers: 1 label, 2 Ntyp, values at 3,
// 5, 7, 9 and 11 with boxes at 4 to 12, 13 the thermal-factor option and 14 the species. Moving or
// inserting a column means changing those literals as well.
std::vector<ui::GridColumn> atom_columns(int species_maximum) {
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
  // The options count from 1 and their order is tied to N_t in fill_atom_block: N_t 0 is option 1,
  // 2 is option 2, 4 is option 3 and -2 is option 4. The counts and the handlers compare against
  // these numbers.
  therm.options = {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"};
  c.push_back(therm);
  ui::GridColumn species = Grid_Column(ui::CellKind::Integer, "Species");
  species.minimum = 0;
  species.maximum = species_maximum;
  c.push_back(species);
  return c;
}

// put_sash_rows depends on this order: type 1, matrix heading 2, matrix cells 3 to 5, coefficient
// count 6, index heading 7 and the twelve indices at 8 to 19.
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
bool is_box(const ui::Message& m) { return atoms_detail::Is_Refine_Box(m); }

int column_count(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w == nullptr ? 0 : static_cast<int>(w->columns.size());
}

bool grid_enabled(int grid) { return atoms_detail::Grid_Enabled(grid); }

// The lock goes on the cells of the rows that exist now. Rows added later are not covered, so the
// call has to follow WGridRows and be repeated when the grid grows.
void make_column_read_only(int grid, int column) {
  for (int r = 1; r <= ui::WGridRowCount(grid); ++r) ui::WGridStateCell(grid, column, r, true);
}

// Grid 1354 takes the column count of the layout for (a, f) only when it
// has another; the cells of the columns kept keep their values.
void set_aniso_layout(int a, int f) {
  const std::vector<ui::GridColumn> want = aniso_columns(a, f);
  if (column_count(aniso_grid()) == static_cast<int>(want.size())) return;
  std::vector<ui::CellKind> kinds;
  for (const ui::GridColumn& c : want) kinds.push_back(c.kind);
  ui::WGridColumns(aniso_grid(), static_cast<int>(kinds.size()), kinds);
}

// The betas (N_t 2) or the form-factor parameters (N_t 4) of atom i into
// row q of grid 1354.
void put_aniso_row(int q, int r, const job::Atom_Record& atom) {
  ui::WGridLabelRow(aniso_grid(), q, row_label(r));
  const int first = atom.N_t == 2 ? 13 : 19;
  const int values = atom.N_t == 2 ? 6 : 14;
  for (int k = 0; k < values; ++k) {
    const std::size_t s = static_cast<std::size_t>(first - 1 + k);
    Put_Code_Cell(aniso_grid(), 1 + 2 * k, q, atom.P[s], Refinement_Code_State(atom.C[s]), kFormat);
  }
}

// The read-only B cell and box of an anisotropic atom's row.
void lock_biso(int r) {
  ui::WGridPutCellReal(atoms_grid(), 9, r, 0.0, kFormat);
  ui::WGridStateCell(atoms_grid(), 9, r, true);
  ui::WGridPutCellCheckBox(atoms_grid(), 10, r, false);
  ui::WGridStateCell(atoms_grid(), 10, r, true);
}

// Here a counts the atoms with option 2, f those with option 3, and g those of f whose species
// begins with "SASH". So g never exceeds f, and a + f is the number of rows the anisotropic grid
// needs.
struct Counts {
  int a = 0, f = 0, g = 0;
};

// The counts of the options of rows 1 .. n of the atoms grid.
Counts count_options(int n) {
  Counts c;
  for (int r = 1; r <= n; ++r) {
    const int option = ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0);
    if (option == 2) ++c.a;
    if (option == 3) {
      ++c.f;
      if (is_sash_species(ui::WGridGetCellString(atoms_grid(), 2, r).value_or(""))) ++c.g;
    }
  }
  return c;
}

// Puts one SASH atom's record into rows 3s - 2 .. 3s of grid 1355.
void put_sash_rows(int first_row, int r, const job::Sash_Model_Record& m) {
  const bool spherical = m.Model_Type == "ylmp";
  // A model type that is neither name gives 0, and the option cell is then left alone. The later
  // code treats that case like the cubic one, with two index rows.
  const int kind = spherical ? 1 : (m.Model_Type.trimmed() == "klj" ? 2 : 0);
  // The stored count is clamped before use because it drives the loops over the Indices array and
  // the columns.
  const int n = std::clamp(m.H, 0, job::kMaxSashHarmonics);
  for (int k = 0; k < 3; ++k) {
    const int row = first_row + k;
    if (kind != 0) ui::WGridPutCellOption(kSashGrid, 1, row, kind);
    // The matrix is stored column by column: grid row k and column j, both from 0, read element k
    // + 3j. The second row and third column, for example, is element 1 + 6 = 7. Swapping the two
    // would show the transposed matrix.
    for (int j = 0; j < 3; ++j)
      ui::WGridPutCellReal(kSashGrid, 3 + j, row, m.Matrix[static_cast<std::size_t>(k + 3 * j)], kMatrixFormat);
    if (k == 0) {
      ui::WGridLabelRow(kSashGrid, row, row_label(r));
      ui::WGridPutCellInteger(kSashGrid, 6, row, n);
      ui::WGridPutCellString(kSashGrid, 7, row, "l");
    } else {
      // The type, the matrix heading and the coefficient count belong to the atom as a whole, so
      // the second and third rows of the block are locked in those columns and editing happens in
      // the first row.
      for (int c : {1, 2, 6}) ui::WGridStateCell(kSashGrid, c, row, true);
    }
    // The spherical type has three index rows, headed l, m and m. Otherwise there are two, headed
    // l and j, and the third row's heading and index cells are locked instead of filled.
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
    // The index cells beyond the coefficient count are locked. With n = 3 the indices stand in
    // columns 8 to 10, and this loop locks 11 to 19.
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
  // The atom number sits in the phase control record, outside the two copied tables, so it needs a
  // copy of its own for restore.
  const int nat_before = job::Phase(phase).Nat;
  auto restore = [&] {
    areas.Atom_Data = *atoms_before;
    areas.Models = *models_before;
    job::Phase(phase).Nat = nat_before;
  };
  const int n = std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0);
  // The spin can name more rows than the grid has, so the smaller of the two bounds the count.
  const int shown_sash = count_options(std::min(n, ui::WGridRowCount(atoms_grid()))).g;
  // A positive delta means the phase needs that many more records, a negative one that it gives
  // some up. It must be worked out before Read_Atom_Grids, which changes the stored atoms that
  // stored_sash_atoms looks at.
  const int delta = shown_sash - stored_sash_atoms(phase);
  job::Model_Records& m = areas.Models;
  const int from = First_Sash_Record(phase) + stored_sash_atoms(phase);  // the later phases' first record
  const int count = std::clamp(m.Sash_Count, 0, job::kMaxModelRecords);
  // If the phase's records are the last in the table, nothing follows that could be displaced, and
  // the move is skipped. The capacity test inside comes before any change, which is why that
  // failure returns without calling restore.
  if (delta != 0 && from < count) {
    if (count + delta > job::kMaxModelRecords) {
      msg::Error_Stop_Message("The table of special form factors is full");
      return false;
    }
    auto begin = m.Sash.begin();
    // The ranges overlap, so growth copies from the back. With from = 3, count = 5 and delta = 2,
    // records 3 and 4 move to 5 and 6, records 3 and 4 become blank, and the count becomes 7. A
    // forward move could overwrite records not yet moved.
    if (delta > 0) {
      std::move_backward(begin + from, begin + count, begin + count + delta);
      std::fill(begin + from, begin + from + delta, job::Sash_Model_Record{});
    } else {
      // Shrinking moves towards the front, so the forward copy is the right one. With from = 3,
      // count = 5 and delta = -1, records 3 and 4 move to 2 and 3, record 4 is blanked, and the
      // count becomes 4.
      std::move(begin + from, begin + count, begin + from + delta);
      std::fill(begin + count + delta, begin + count, job::Sash_Model_Record{});
    }
    m.Sash_Count = count + delta;
  }
  // The grids are read after the later records have moved, so the room for this phase's own
  // records is already there. A failure here undoes the move as well.
  if (!Read_Atom_Grids(phase)) {
    restore();
    return false;
  }
  // Nat is read again in the loop below because Read_Atom_Grids may have changed it. Slot 4 is the
  // B value shown in column 9, which has no meaning beside the betas, so both its value and its
  // code are cleared.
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

// What a dialog with an atoms grid keeps while it is open, and the
// handlers it shares: the atom-count spin, the atoms grid and the bulk
// buttons. sash: the dialog has the special-form-factor grid 1355.
struct Atom_Session {
  int phase = 0;
  // Atom r of the phase, counted from 1, is job::Atom(first + r).
  int first = 0;
  bool bvs = false;
  bool sash = false;
  // This is the last nonzero count that spin_changed has handled. It tells which rows are new and
  // need a label and a species lock.
  int m_count = 0;
  // These are the counts atoms_changed last acted on. It rebuilds the anisotropic grid when a + f
  // differs from them and the special-form-factor grid when g does.
  Counts remembered;
  std::vector<int> grids_off_at_zero;  // disabled besides these when the count becomes 0
  std::vector<int> grids_off_on_count;  // disabled by every count change

  // Taking the smaller of spin and grid keeps the handlers from addressing rows that do not exist.
  int rows() const { return std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(atoms_grid())); }

  // Re-puts a value cell with a state unless it holds no number.
  static void reput(int grid, int column, int row, std::string_view state, std::string_view format = kFormat) {
    if (const std::optional<float> v = real_at(grid, column, row)) Put_Code_Cell(grid, column, row, *v, state, format);
  }
  static void bulk_aniso(std::string_view state) {
    if (!grid_enabled(aniso_grid())) return;
    // Values stand in the odd columns, so the loop steps by two and ends before the last box.
    // Read-only cells are passed over, as they carry no parameter of that atom; the beta-only
    // layout has such a cell in column 13. The widget is known to exist here, since grid_enabled
    // is false for a missing one.
    const int columns = column_count(aniso_grid());
    for (int q = 1; q <= ui::WGridRowCount(aniso_grid()); ++q)
      for (int c = 1; c < columns; c += 2) {
        const ui::Widget* w = ui::find_widget(aniso_grid());
        if (w->cells[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c - 1)].read_only) continue;
        reput(aniso_grid(), c, q, state);
      }
  }

  void spin_changed() {
    const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
    // Zero only disables the grids. The rows and m_count stay as they were, so going from 5 to 0
    // and back to 5 enables the same five rows again without relabelling them.
    if (n == 0) {
      for (int grid : grids_off_at_zero) ui::WFieldEnable(grid, false);
      ui::WFieldEnable(aniso_grid(), false);
      ui::WFieldEnable(atoms_grid(), false);
      return;
    }
    // Going from 3 to 5 atoms makes rows 4 and 5 and sets up just those two, leaving the first
    // three untouched. When the count falls, the rows past the end are dropped.
    if (n > m_count) {
      ui::WGridRows(atoms_grid(), n);
      for (int r = m_count + 1; r <= n; ++r) {
        ui::WGridLabelRow(atoms_grid(), r, row_label(r));
        ui::WGridStateCell(atoms_grid(), 14, r, !bvs);
      }
    } else if (n < ui::WGridRowCount(atoms_grid())) {
      ui::WGridRows(atoms_grid(), n);
    }
    ui::WFieldEnable(atoms_grid(), true);
    // This locks the whole species column again after the row count may have changed, since a lock
    // holds for existing cells only.
    if (!bvs) make_column_read_only(atoms_grid(), 14);
    m_count = n;
    // The options are counted after the resize, so dropped rows no longer take part and the
    // dependent grids are sized for the atoms that remain.
    const Counts c = count_options(n);
    ui::WFieldEnable(aniso_grid(), false);
    if (c.a + c.f >= 1) {
      ui::WFieldEnable(aniso_grid(), true);
      ui::WGridRows(aniso_grid(), c.a + c.f);
    }
    for (int grid : grids_off_on_count) ui::WFieldEnable(grid, false);
    if (sash) {
      ui::WFieldEnable(kSashGrid, false);
      if (c.g >= 1) {
        ui::WFieldEnable(kSashGrid, true);
        ui::WGridRows(kSashGrid, std::min(3 * c.g, kMaxSashRows));
      }
    }
  }

  void atoms_changed() {
    const int n = rows();
    Counts c;
    for (int r = 1; r <= n; ++r) {
      const int option = ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0);
      // These two options use the ordinary B value, so its cell and box are opened again in case
      // the row was anisotropic before.
      if (option == 1 || option == 4) {
        ui::WGridStateCell(atoms_grid(), 9, r, false);
        ui::WGridStateCell(atoms_grid(), 10, r, false);
      } else if (option == 2) {
        ++c.a;
        lock_biso(r);
      } else if (option == 3) {
        ++c.f;
        if (sash && is_sash_species(ui::WGridGetCellString(atoms_grid(), 2, r).value_or(""))) ++c.g;
      }
    }
    if (c.a + c.f != remembered.a + remembered.f) {
      if (c.a + c.f == 0) {
        ui::WFieldEnable(aniso_grid(), false);
      } else {
        Code_Use_Histogram uses;
        if (!grid_enabled(aniso_grid())) ui::WFieldEnable(aniso_grid(), true);
        // Columns come first, then rows, then the contents. A form-factor atom writes up to column
        // 27, which the 14-column layout does not have.
        set_aniso_layout(c.a, c.f);
        ui::WGridRows(aniso_grid(), c.a + c.f);
        int q = 0;
        for (int r = 1; r <= n; ++r) {
          const int option = ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0);
          if (option != 2 && option != 3) continue;
          ++q;
          // A row beyond the stored atoms starts blank.
          job::Atom_Record atom = r <= job::Phase(phase).Nat ? job::Atom(first + r) : job::Atom_Record{};
          // The atom is a local copy, so giving it the N_t of the option now chosen makes
          // put_aniso_row pick the matching slots without touching the job. Cancel can then still
          // leave the stored atom as it was.
          atom.N_t = option == 2 ? 2 : 4;
          put_aniso_row(q, r, atom);
          if (option == 2) {
            // Betas fill columns 1 to 12. In the 14-column layout the lock runs over 13 and 14,
            // and in the 28-column layout over 15 to 28.
            const int from = c.f == 0 ? 13 : 15;
            for (int col = from; col <= column_count(aniso_grid()); ++col) ui::WGridStateCell(aniso_grid(), col, q, true);
          } else {
            // A form-factor atom uses the full width. The row may have belonged to an anisotropic
            // atom before the rebuild, so its locks are lifted.
            for (int col = 1; col <= column_count(aniso_grid()); ++col) ui::WGridStateCell(aniso_grid(), col, q, false);
          }
        }
      }
    }
    remembered.a = c.a;
    remembered.f = c.f;
    if (sash && c.g != remembered.g) {
      if (c.g == 0) {
        ui::WFieldEnable(kSashGrid, false);
      } else {
        if (!grid_enabled(kSashGrid)) ui::WFieldEnable(kSashGrid, true);
        ui::WGridRows(kSashGrid, std::min(3 * c.g, kMaxSashRows));
        int row = 1;
        // A block needs three rows, so the last one that fits starts at row 58. Atoms beyond that
        // get no block.
        for (int r = 1; r <= n && row + 2 <= kMaxSashRows; ++r) {
          if (ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0) != 3 ||
              !is_sash_species(ui::WGridGetCellString(atoms_grid(), 2, r).value_or("")))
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
  }

  // The bulk buttons of the atoms grids; false for another button.
  bool bulk_button(int button) const {
    const int n = rows();
    switch (button) {
      case kRefinePositions:
        for (int r = 1; r <= n; ++r)
          for (int c : {3, 5, 7}) reput(atoms_grid(), c, r, kStateRefined);
        return true;
      case kRefineBiso:
        for (int r = 1; r <= n; ++r) {
          const int option = ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0);
          // B can be refined for the isotropic options alone. Option 2 has its B cell locked at 0,
          // and option 3 is passed over too.
          if (option == 1 || option == 4) reput(atoms_grid(), 9, r, kStateRefined);
        }
        return true;
      case kRefineBaniso: bulk_aniso(kStateRefined); return true;
      case kFixAll:
        for (int r = 1; r <= n; ++r)
          for (int c : {3, 5, 7, 9, 11}) {
            // The B cell of an anisotropic atom stays 0 with its box cleared.
            if (c == 9 && ui::WGridGetCellOption(atoms_grid(), 13, r).value_or(0) == 2) continue;
            reput(atoms_grid(), c, r, kStateFixed);
          }
        bulk_aniso(kStateFixed);
        return true;
      default: return false;
    }
  }
};

}  // namespace

// The title, and then the optional edit, are applied to the resource during installation, before
// the dialog is shown. An empty edit function is allowed. The dialog is modeless, so the call
// returns and the caller runs the message loop itself.
void atoms_detail::Show_Atoms_Dialog(int dialog, const std::string& title,
                                     const std::function<void(ui::DialogResource&)>& edit) {
  detail::Install_Family_Resources(Atoms_Dialog_Resources(), dialog, [&](ui::DialogResource& r) {
    r.caption = title;
    if (edit) edit(r);
  });
  ui::show_modeless_dialog(dialog);
}

namespace {

// The atom-count spin, the atoms grid and the anisotropic grid of a dialog
// (made in owner when missing) filled with the phase's atoms; the number of
// atoms shown. g counts the SASH atoms of N_t 4.
int fill_atom_block(int owner, int species_maximum, int phase, int first, int& a, int& f, int& g) {
  if (ui::find_widget(kAtomCountSpin) == nullptr) ui::WSpinCreate(owner, kAtomCountSpin, 0, kMaxAtomRows, 0);
  if (ui::find_widget(atoms_grid()) == nullptr)
    ui::WGridCreate(owner, atoms_grid(), atom_columns(species_maximum), 0, kMaxAtomRows);
  Code_Use_Histogram uses;  // the states of every cell from one scan of the job
  a = f = g = 0;
  // The number of atoms is held to the rows the grid can take and to what is left of the atom
  // table after first. first must not exceed kMaxAtoms, because clamp needs an upper bound that is
  // not below 0.
  const int nat = std::clamp(job::Phase(phase).Nat, 0, std::min(kMaxAtomRows, job::kMaxAtoms - first));
  ui::WPutValue(kAtomCountSpin, nat);
  if (ui::find_widget(aniso_grid()) != nullptr) ui::WFieldEnable(aniso_grid(), false);
  if (nat == 0) {
    // The grid is created even without atoms, so that later handlers find it. Passing (0, 1)
    // selects the 28-column layout, and the grid is then disabled until an atom needs it.
    if (ui::find_widget(aniso_grid()) == nullptr) ui::WGridCreate(owner, aniso_grid(), aniso_columns(0, 1), 0, kMaxAtomRows);
    ui::WFieldEnable(aniso_grid(), false);
    ui::WFieldEnable(atoms_grid(), false);
    return 0;
  }
  const bool bvs = bvs_species(phase);
  ui::WGridRows(atoms_grid(), nat);
  // The column is locked as a whole first, and the loop opens it row by row when the phase uses
  // bond-valence species.
  make_column_read_only(atoms_grid(), 14);
  for (int r = 1; r <= nat; ++r) {
    const job::Atom_Record& atom = job::Atom(first + r);
    ui::WGridLabelRow(atoms_grid(), r, row_label(r));
    ui::WGridPutCellString(atoms_grid(), 1, r, atom.Label.view());
    ui::WGridPutCellString(atoms_grid(), 2, r, atom.Species.view());
    // The five values go to columns 3, 5, 7, 9 and 11, and the state for each comes from the code
    // at the same index. An anisotropic atom's B is written here too and then overwritten by
    // lock_biso.
    for (int s = 0; s < 5; ++s)
      Put_Code_Cell(atoms_grid(), 3 + 2 * s, r, atom.P[static_cast<std::size_t>(s)],
                    Refinement_Code_State(atom.C[static_cast<std::size_t>(s)]), kFormat);
    switch (atom.N_t) {
      case 0: ui::WGridPutCellOption(atoms_grid(), 13, r, 1); break;
      case 2:
        ui::WGridPutCellOption(atoms_grid(), 13, r, 2);
        ++a;
        lock_biso(r);
        break;
      case -2: ui::WGridPutCellOption(atoms_grid(), 13, r, 4); break;
      case 4:
        ui::WGridPutCellOption(atoms_grid(), 13, r, 3);
        ++f;
        if (is_sash_species(atom.Species.view())) ++g;
        break;
      // Another N_t leaves the option cell as it is and is not counted, so the atom gets no row in
      // the anisotropic grid.
      default: break;
    }
    if (bvs) {
      ui::WGridStateCell(atoms_grid(), 14, r, false);
      ui::WGridPutCellInteger(atoms_grid(), 14, r, atom.Spc);
    }
  }
  if (ui::find_widget(aniso_grid()) == nullptr)
    ui::WGridCreate(owner, aniso_grid(), aniso_columns(a, f), 0, kMaxAtomRows);
  if (a + f == 0) ui::WFieldEnable(aniso_grid(), false);
  if (a + f >= 1) {
    ui::WFieldEnable(aniso_grid(), true);
    set_aniso_layout(a, f);
    ui::WGridRows(aniso_grid(), a + f);
    // q runs over the atoms that have a row and r over all shown atoms. With N_t of 0, 2, 0, 4 the
    // grid has two rows, labelled for atoms 2 and 4, so a row number here must not be taken for an
    // atom number.
    int q = 0;
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& atom = job::Atom(first + r);
      if (atom.N_t != 2 && atom.N_t != 4) continue;
      put_aniso_row(++q, r, atom);
    }
    if (a >= 1 && f == 0) make_column_read_only(aniso_grid(), 13), make_column_read_only(aniso_grid(), 14);
  }
  return nat;
}

}  // namespace

// The special-form-factor grid is created and switched off first, and is turned on only if the
// atom block finds such atoms. The three counts go back to the caller as the starting point for
// its change handler.
void Fill_Atoms_Dialog(int phase, int first, int& a, int& f, int& g) {
  if (ui::find_widget(kSashGrid) == nullptr) ui::WGridCreate(kAtomsDialog, kSashGrid, sash_columns(), 0, kMaxSashRows);
  ui::WFieldEnable(kSashGrid, false);
  Code_Use_Histogram uses;  // the states of every cell from one scan of the job
  const int nat = fill_atom_block(kAtomsDialog, 20, phase, first, a, f, g);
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
      // The record index advances even when it lies past the table and nothing was shown, so atoms
      // and records stay in step.
      ++s;
      row += 3;
    }
  }
}

// The steps depend on their order: the grid pair is chosen, the grids are filled, the spin is read
// back as the starting count, and only then is the dialog shown and its loop run. A phase outside
// the job's range returns before any of this.
void Atoms_Dialog(int phase) {
  detail::Note_Opened(kAtomsDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  open_grids() = Atom_Grid_Pair{kAtomGrid, kAnisoGrid};
  Atom_Session session;
  session.phase = phase;
  session.first = First_Atom_Index(phase);
  session.bvs = bvs_species(phase);
  session.sash = true;
  session.grids_off_at_zero = {kSashGrid};
  Fill_Atoms_Dialog(phase, session.first, session.remembered.a, session.remembered.f, session.remembered.g);
  session.m_count = ui::WGetValue(kAtomCountSpin).value_or(0);
  atoms_detail::Show_Atoms_Dialog(kAtomsDialog, "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ");

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kAtomsDialog) {
      // The box handler runs before the session reacts to the same message. The
      // special-form-factor grid is left out because its cells are not value and refine-box pairs.
      if (m.value == m.current && m.current != kSashGrid && is_box(m)) Refine_Box_Clicked(m, 2, kFormat);
      if (m.current == kAtomCountSpin) session.spin_changed();
      else if (m.current == kAtomGrid) session.atoms_changed();
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kAtomsDialog) return detail::Loop_Step::Continue;
    // The shared buttons are tried first, so the switch below sees only what bulk_button did not
    // take.
    if (session.bulk_button(m.value)) return detail::Loop_Step::Continue;
    switch (m.value) {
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

// ---------------------------------------------------------------------------
// Dialog 115: the atoms of a symmetry-mode phase with its polarisation
// vectors and mode amplitudes.
// ---------------------------------------------------------------------------
namespace {

constexpr std::string_view kModeFormat = "(f11.6)";
constexpr int kMaxModeRows = 500;
constexpr int kRefineModes = 1060;
constexpr int kFixModes = 1063;

std::vector<ui::GridColumn> vector_columns() {
  std::vector<ui::GridColumn> c;
  c.push_back(Grid_Column(ui::CellKind::Integer, "Mode Number"));
  ui::GridColumn atom = Grid_Column(ui::CellKind::Text, "Atom Label");
  atom.length = 6;
  ui::GridColumn irrep = Grid_Column(ui::CellKind::Text, "Irrep Label");
  irrep.length = 12;
  c.push_back(atom);
  c.push_back(irrep);
  for (const char* name : {"Vx", "Vy", "Vz", "Coefficient"})
    c.push_back(Grid_Column(ui::CellKind::Real, name, std::string(kModeFormat)));
  return c;
}

// The amplitude in column 2 and its box in column 3 form the same pair as in the atoms grid.
// Column 4 holds the integer flag, and the handlers use these numbers directly.
std::vector<ui::GridColumn> mode_columns() {
  ui::GridColumn label = Grid_Column(ui::CellKind::Text, "Label Amplitude");
  label.length = 14;
  return {label, Grid_Column(ui::CellKind::Real, "Amplitude", std::string(kModeFormat)),
          Grid_Column(ui::CellKind::CheckBox), Grid_Column(ui::CellKind::Integer, "QVB Output")};
}

}  // namespace

void Fill_Symmetry_Mode_Atoms_Dialog(int phase, int first, int& a, int& f) {
  if (ui::find_widget(kVectorCountSpin) == nullptr)
    ui::WSpinCreate(kSymmetryModeDialog, kVectorCountSpin, 0, kMaxModeRows, 0);
  // Unlike the atoms grids, this grid and the mode grid are created with all 500 rows at once. The
  // spins therefore say how many rows are in use, not the row count of the grid.
  if (ui::find_widget(kVectorGrid) == nullptr)
    ui::WGridCreate(kSymmetryModeDialog, kVectorGrid, vector_columns(), kMaxModeRows, kMaxModeRows);
  if (ui::find_widget(kModeCountSpin) == nullptr)
    ui::WSpinCreate(kSymmetryModeDialog, kModeCountSpin, 0, kMaxModeRows, 0);
  if (ui::find_widget(kModeGrid) == nullptr)
    ui::WGridCreate(kSymmetryModeDialog, kModeGrid, mode_columns(), kMaxModeRows, kMaxModeRows);
  ui::WFieldEnable(kModeGrid, true);
  ui::WFieldEnable(kVectorGrid, true);
  Code_Use_Histogram uses;
  // The count is needed for the shared fill alone; this dialog has no special-form-factor grid, so
  // it is not passed on.
  int g = 0;
  // Without atoms the fill ends here, and neither the vectors nor the mode amplitudes are written.
  if (fill_atom_block(kSymmetryModeDialog, 16, phase, first, a, f, g) == 0) return;
  const job::Phase_Control& pc = job::Phase(phase);
  job::Vector_Mode_Table& table = job::Job().Phase_Areas.Vector_Modes;
  // Only the vectors the table holds for the phase are shown.
  const int vectors = table.allocated && phase <= table.Columns
                          ? std::clamp(pc.N_vector_modes, 0, std::min(table.Rows, kMaxModeRows))
                          : 0;
  ui::WPutValue(kVectorCountSpin, vectors);
  for (int v = 1; v <= vectors; ++v) {
    // The table is addressed by vector and then phase, both from 1. The clamp above keeps v within
    // Rows and the test on Columns covers the phase.
    const job::Vector_Mode_Record& r = table.at(v, phase);
    ui::WGridLabelRow(kVectorGrid, v, "Vector #" + detail::Formatted(v, "(i3)"));
    ui::WGridPutCellInteger(kVectorGrid, 1, v, r.Nm);
    ui::WGridPutCellString(kVectorGrid, 2, v, r.Atm.view());
    ui::WGridPutCellString(kVectorGrid, 3, v, r.Irrep.view());
    ui::WGridPutCellReal(kVectorGrid, 4, v, r.Vx, kModeFormat);
    ui::WGridPutCellReal(kVectorGrid, 5, v, r.Vy, kModeFormat);
    ui::WGridPutCellReal(kVectorGrid, 6, v, r.Vz, kModeFormat);
    ui::WGridPutCellReal(kVectorGrid, 7, v, r.Coeff, kModeFormat);
  }
  const int modes = std::clamp(pc.N_amp, 0, std::min(kMaxModeRows, job::kMaxModeAmplitudes));
  ui::WPutValue(kModeCountSpin, modes);
  for (int m = 1; m <= modes; ++m) {
    // Names and flags are indexed from 0, while the parameter slot of mode m lies at the base plus
    // m. Mode 1 thus pairs name 0 with slot base + 1.
    const std::size_t i = static_cast<std::size_t>(m - 1);
    const job::Parameter_Slot& s = job::Phase_Slot(phase, 1, job::kDefaultSpRefBase + m);
    ui::WGridLabelRow(kModeGrid, m, "Mode #" + detail::Formatted(m, "(i3)"));
    ui::WGridPutCellString(kModeGrid, 1, m, pc.Mode_Amplitude_Names[i].view());
    Put_Code_Cell(kModeGrid, 2, m, s.Value, Refinement_Code_State(s.Code), kModeFormat);
    ui::WGridPutCellInteger(kModeGrid, 4, m, pc.Mode_Amplitude_Flags[i]);
  }
}

void Symmetry_Mode_Atoms_Dialog(int phase) {
  detail::Note_Opened(kSymmetryModeDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  // The same session code now works on the grids of this dialog. This has to come before the fill,
  // which looks the grids up through open_grids.
  open_grids() = Atom_Grid_Pair{kSymmetryAtomGrid, kSymmetryAnisoGrid};
  Atom_Session session;
  session.phase = phase;
  session.first = First_Atom_Index(phase);
  session.bvs = bvs_species(phase);
  // sash keeps its default of false here, so the shared handlers leave the special-form-factor
  // grid alone.
  session.grids_off_at_zero = {kModeGrid, kVectorGrid};
  session.grids_off_on_count = {kVectorGrid};
  Fill_Symmetry_Mode_Atoms_Dialog(phase, session.first, session.remembered.a, session.remembered.f);
  session.m_count = ui::WGetValue(kAtomCountSpin).value_or(0);
  atoms_detail::Show_Atoms_Dialog(kSymmetryModeDialog,
                    "Atoms Information (Symmetry Modes): Phase " + detail::Formatted(phase, "(i2)") + "  ");
  // The grid always has its full 500 rows, so the spin is what limits the rows that are
  // recoloured.
  auto mode_rows = [] { return std::min(ui::WGetValue(kModeCountSpin).value_or(0), ui::WGridRowCount(kModeGrid)); };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kSymmetryModeDialog) {
      if (m.value == kVectorGrid && m.current == kVectorGrid) return detail::Loop_Step::Continue;
      // The mode grid is excluded because its boxes are handled below with the six-decimal format.
      // The general handler would rewrite the amplitude with the five-decimal format of the atoms.
      if (m.value == m.current && m.current != kModeGrid && is_box(m)) Refine_Box_Clicked(m, 2, kFormat);
      if (m.current == kAtomCountSpin) {
        session.spin_changed();
      } else if (m.current == kSymmetryAtomGrid) {
        session.atoms_changed();
      } else if (m.current == kModeGrid) {
        // The amplitudes recoloured by their boxes (the rows the spin counts).
        for (int r = 1; r <= mode_rows(); ++r) {
          const bool ticked = ui::WGridGetCellCheckBox(kModeGrid, 3, r).value_or(false);
          Atom_Session::reput(kModeGrid, 2, r, ticked ? kStateRefined : kStateFixed, kModeFormat);
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kSymmetryModeDialog) return detail::Loop_Step::Continue;
    if (session.bulk_button(m.value)) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineModes:
      case kFixModes:
        for (int r = 1; r <= mode_rows(); ++r)
          Atom_Session::reput(kModeGrid, 2, r, m.value == kRefineModes ? kStateRefined : kStateFixed, kModeFormat);
        break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // The wanted count is taken before the read and compared with the stored count after it,
        // which is how a refused count is recognised.
        const int wanted = ui::WGetValue(kAtomCountSpin).value_or(0);
        Read_Symmetry_Mode_Atoms(phase);
        // A count the atom table cannot take is refused before anything is
        // stored: the dialog stays for another count or Cancel. Unreadable
        // cells were told and the dialog closes with what was read.
        if (job::Phase(phase).Nat != wanted) break;
        return detail::Loop_Step::Close;
      }
      default: break;  // the help button: this dialog has no help topic
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kSymmetryModeDialog, handle);
  detail::Close_Dialog(kSymmetryModeDialog);
}

// The shared controls are built once and copied into the seven dialogs, so a change to one of
// them, such as a caption, shows up in each dialog that lists it.
std::vector<ui::DialogResource> Atoms_Dialog_Resources() {
  // What most of the atoms dialogs show: the count, the list and the
  // refine, fix and closing buttons.
  const ui::ControlResource count = control(21356, CK::Label, "Number of Atoms:"),
                            atoms = control(1357, CK::Group, "List of Atoms"),
                            magnetic_atoms = control(11357, CK::Group, "List of Atoms"),
                            aniso = control(1358, CK::Group, "Anisotropic Thermal Factors / Form Factors"),
                            positions = control(kRefinePositions, CK::PushButton, "Refine Positions"),
                            biso = control(kRefineBiso, CK::PushButton, "Refine B_iso"),
                            baniso = control(kRefineBaniso, CK::PushButton, "Refine B_aniso"),
                            fix_all = control(kFixAll, CK::PushButton, "Fix All"),
                            ok = control(ui::kButtonOk, CK::PushButton, "OK"),
                            cancel = control(ui::kButtonCancel, CK::PushButton, "Cancel"),
                            help = control(kHelpButton, CK::PushButton, "Help");
  const ui::DialogResource d =
      dialog(kAtomsDialog, "Atoms Information",
             {count, atoms, aniso, control(1359, CK::Group, "Special Form Factor"), positions, biso, baniso, fix_all,
              ok, cancel, help});
  // Two buttons here read "Fix All" but have different numbers: kFixAll goes to bulk_button for
  // the atoms, and kFixModes is handled in this dialog's own switch for the amplitudes.
  const ui::DialogResource m = dialog(kSymmetryModeDialog, "Atoms information (Symmetry Modes)",
                                      {count, atoms, aniso, control(21062, CK::Label, "Number of Polarisation Vectors"),
                                       control(1359, CK::Group, "Symmetry Modes Information"),
                                       control(21061, CK::Label, "Number of Symmetry Modes"), positions, biso, baniso,
                                       fix_all, control(kRefineModes, CK::PushButton, "Refine Mode Amplitudes"),
                                       control(kFixModes, CK::PushButton, "Fix All"), ok, cancel, help});
  const ui::DialogResource g = dialog(kMagneticPhaseDialog, "Atoms Information",
                                      {count, magnetic_atoms, control(1406, CK::Label, "Magnetic Parameters"),
                                       control(1397, CK::Label, "Other Parameters"), positions, biso, fix_all, ok,
                                       cancel, help});
  const ui::DialogResource c = dialog(kConicalMomentDialog, "Atoms Information",
                                      {count, magnetic_atoms, positions, biso, fix_all, ok, cancel, help});
  const ui::DialogResource fm = dialog(kMagneticAtomsDialog, "Atoms Information",
                                       {count, magnetic_atoms, positions, biso, baniso, fix_all, ok, cancel, help});
  // This dialog takes over the controls of the previous one and differs in its number alone, so a
  // control added to the first reaches both.
  ui::DialogResource dp = fm;
  dp.id = kMagneticDepParDialog;
  // After the build, the three group headings are tied to their grids by number, so heading 11361
  // is set beside 1361 and 11407 beside 1407.
  ui::DialogResource rb = dialog(
      kRigidBodyDialog, "Atoms Information",
      {control(21411, CK::Label, "Number of free Atoms:"), control(11361, CK::Group, "Free Atoms"),
       control(21409, CK::Label, "Number of rigid blocks:"), control(11407, CK::Group, "Rigid Block Definition"),
       control(11408, CK::Group, "Internal Coordinates"), control(kZMatrixBox, CK::CheckBox, "Z Matrix Representation"),
       positions, biso, fix_all, ok, cancel, help});
  // The free-atom, rigid-block and internal-coordinate grids stand under
  // their headings (numbered 10000 above them).
  for (ui::ControlResource& r : rb.controls)
    if (r.kind == CK::Group && (r.number == 11361 || r.number == 11407 || r.number == 11408))
      r.beside = r.number - 10000;
  return {d, m, g, c, fm, dp, rb};
}

// Each entry is a callable that takes the phase number and opens one dialog. The index picks the
// dialog, so it must agree with what the users of this table pass in. Indices not assigned here
// keep what they held, and running the function again just sets the same entries.
void Register_Atoms_Dialogs() {
  Atoms_Dialogs()[0] = [](int phase) { Atoms_Dialog(phase); };
  Atoms_Dialogs()[6] = [](int phase) { Symmetry_Mode_Atoms_Dialog(phase); };
  Atoms_Dialogs()[1] = [](int phase) { Magnetic_Phase_Atoms_Dialog(phase); };
  Atoms_Dialogs()[5] = [](int phase) { Conical_Moment_Atoms_Dialog(phase); };
  Atoms_Dialogs()[4] = [](int phase) { Rigid_Body_Atoms_Dialog(phase); };
  Atoms_Dialogs()[10] = [](int phase) { Magnetic_Atoms_Dialog(phase); };
  Atoms_Dialogs()[15] = [](int phase) { Magnetic_DepPar_Atoms_Dialog(phase); };
}

}  // namespace editor::dialogs
