// The rigid-body atoms dialog 167 (|Jbt| 4): the phase's atoms split into
// free atoms (grid 1361), rigid blocks with their origin and orientation
// (grid 1407) and the internal coordinates, B and occupancy of the blocks'
// atoms (grid 1408, in the Cartesian / spherical layout or the Z-matrix
// layout with the connectivity N1 to N3).
//
// An atom's kind comes from its label: the stem (the label without its
// trailing number) and that number. Number 0 or none: a free atom; 1: the
// first atom of a new block named by the stem; 2 or more: a further atom of
// the last block of that very name (an atom with no such block stays a free
// atom). OK rebuilds the phase's atom list, free atoms first, then the
// blocks' atoms block by block labelled name and number, so every block
// comes back at the next opening. The items the dialog does not show (the
// block kind in slot 6 of a first atom, slot 16, DEG, KIND, N_t, ...) stay
// with the atom whose row it was.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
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
constexpr int kRefinePositions = 1269;
constexpr int kRefineBiso = 1509;
constexpr int kFixAll = 1343;
// The longest block name: one character is left for the atom number.
constexpr int kBlockNameLength = 5;

std::size_t ix(int one_based) { return static_cast<std::size_t>(one_based - 1); }

ui::GridColumn text_column(const char* caption, int length) {
  ui::GridColumn c = Grid_Column(ui::CellKind::Text, caption);
  c.length = length;
  return c;
}

ui::GridColumn integer_column(const char* caption, int minimum, int maximum) {
  ui::GridColumn c = Grid_Column(ui::CellKind::Integer, caption);
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}

void add_values(std::vector<ui::GridColumn>& c, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    c.push_back(Grid_Column(ui::CellKind::Real, name, std::string(kFormat)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
}

std::vector<ui::GridColumn> free_columns() {
  std::vector<ui::GridColumn> c = {text_column("Label", 6), text_column("Ntyp", 4)};
  add_values(c, {"X", "Y", "Z", "B", "Occ"});
  return c;
}

std::vector<ui::GridColumn> block_columns() {
  std::vector<ui::GridColumn> c = {text_column("Name", kBlockNameLength), integer_column("N. Atoms", 0, kMaxRows)};
  add_values(c, {"X", "Y", "Z", "Theta", "Phi", "Chi"});
  return c;
}

// Grid 1408: 11 columns, or in the Z-matrix layout 14: the internal
// coordinates, N1 to N3, and B and Occ in columns of their own.
std::vector<ui::GridColumn> internal_columns(bool zmatrix) {
  std::vector<ui::GridColumn> c = {text_column("Type", 4)};
  if (!zmatrix) {
    add_values(c, {"R", "Theta", "Phi", "B", "Occ"});
    return c;
  }
  add_values(c, {"Distance", "Angle", "Torsion"});
  for (const char* n : {"N1", "N2", "N3"}) c.push_back(integer_column(n, 0, kMaxRows));
  add_values(c, {"B", "Occ"});
  return c;
}

// The columns of B and Occ in grid 1408 by layout.
int b_column(bool zmatrix) { return zmatrix ? 11 : 8; }
int occ_column(bool zmatrix) { return zmatrix ? 13 : 10; }

// "#" and the block number left-adjusted in three characters.
std::string block_label(int b) {
  std::string n = std::to_string(b);
  n.resize(std::max<std::size_t>(n.size(), 3), ' ');
  return "#" + n;
}

// "Atom #" and the number left-adjusted in three characters.
std::string free_label_left(int r) {
  std::string n = std::to_string(r);
  n.resize(std::max<std::size_t>(n.size(), 3), ' ');
  return "Atom #" + n;
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Split_Rigid_Label(std::string_view label, std::string& stem, int& number) {
  const std::string t = trimmed(label);
  std::size_t d = t.size();
  while (d > 0 && is_digit(t[d - 1])) --d;
  stem = t.substr(0, d);
  number = 0;
  if (d == t.size() || d == 0) return;  // no trailing number, or no name before it
  long long v = 0;
  for (std::size_t i = d; i < t.size(); ++i) v = std::min<long long>(v * 10 + (t[i] - '0'), 1000000);
  number = static_cast<int>(v);
}

namespace {

struct Rigid_Block_Type {
  std::string Name;
  int Count = 0;
  std::array<float, 6> Values{};  // X0, Y0, Z0, THETA, PHI, CHI
  std::array<float, 6> Codes{};
};

// The slots of the six block values: X0, Y0, Z0 (12 to 14), THETA, PHI (7,
// 8), CHI (15).
constexpr std::array<int, 6> kBlockSlots = {12, 13, 14, 7, 8, 15};

// What the dialog keeps while it is open: the block table and, for each
// row of grids 1361 and 1408, the atom it was filled from (the items not
// shown go back with it) and, for grid 1408, the connectivity items.
struct Rigid_Session {
  int phase = 0;
  int first = 0;
  bool zmatrix = false;
  std::vector<Rigid_Block_Type> blocks;
  std::vector<int> free_source;               // global atom index of free row k
  std::vector<int> block_source;              // global atom index of row q of grid 1408
  std::vector<std::array<int, 3>> connectivity;  // N1..N3 of row q (slots 6 to 8 of a further atom)

  int free_rows() const {
    return std::clamp(std::min(ui::WGetValue(1411).value_or(0), ui::WGridRowCount(1361)), 0, kMaxRows);
  }
  int block_rows() const {
    return std::clamp(std::min(ui::WGetValue(1409).value_or(0), ui::WGridRowCount(1407)), 0, kMaxRows);
  }

  // The position m (1-based) of each row of grid 1408 in its block.
  std::vector<int> positions() const {
    std::vector<int> out;
    for (const Rigid_Block_Type& b : blocks)
      for (int m = 1; m <= b.Count; ++m) out.push_back(m);
    return out;
  }
  int total() const {
    int t = 0;
    for (const Rigid_Block_Type& b : blocks) t += b.Count;
    return t;
  }

  void label_internal_rows() {
    int q = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b)
      for (int m = 1; m <= blocks[b].Count && q < ui::WGridRowCount(1408); ++m)
        ui::WGridLabelRow(1408, ++q, block_label(static_cast<int>(b) + 1));
  }

  // In the Z-matrix layout: the connectivity of the further atoms shown,
  // the cells of a block's first atom read-only and empty.
  void put_connectivity() {
    if (!zmatrix) return;
    const std::vector<int> pos = positions();
    for (int q = 1; q <= ui::WGridRowCount(1408); ++q) {
      const bool further = q <= static_cast<int>(pos.size()) && pos[ix(q)] >= 2;
      for (int k = 0; k < 3; ++k) {
        ui::WGridStateCell(1408, 8 + k, q, !further);
        // A row beyond those read (a new atom) starts with no reference.
        if (further)
          ui::WGridPutCellInteger(
              1408, 8 + k, q,
              q <= static_cast<int>(connectivity.size()) ? connectivity[ix(q)][static_cast<std::size_t>(k)] : 0);
      }
    }
  }

  // The connectivity cells read back (the Z-matrix layout); false when one
  // of a further atom cannot be read.
  bool read_connectivity() {
    if (!zmatrix) return true;
    const std::vector<int> pos = positions();
    const int rows = ui::WGridRowCount(1408);
    if (static_cast<int>(connectivity.size()) < rows) connectivity.resize(static_cast<std::size_t>(rows));
    bool ok = true;
    for (int q = 1; q <= rows; ++q) {
      if (q > static_cast<int>(pos.size()) || pos[ix(q)] < 2) continue;
      for (int k = 0; k < 3; ++k) {
        ui::WInfoError();
        const std::optional<int> v = ui::WGridGetCellInteger(1408, 8 + k, q);
        if (ui::WInfoError() != ui::kErrorNone || !v) {
          ok = false;
          continue;
        }
        connectivity[ix(q)][static_cast<std::size_t>(k)] = *v;
      }
    }
    return ok;
  }

  // Grid 1408 made anew in the layout of the box, its cells carried over.
  void set_layout(bool z) {
    if (z == zmatrix && ui::find_widget(1408) != nullptr) return;
    struct Carried {
      std::optional<std::string> type;
      std::array<std::optional<float>, 5> value;
      std::array<ui::GridCell, 5> cell;
      std::array<bool, 5> box{};
    };
    std::vector<Carried> rows;
    if (const ui::Widget* w = ui::find_widget(1408)) {
      read_connectivity();
      const std::array<int, 5> from = {2, 4, 6, b_column(zmatrix), occ_column(zmatrix)};
      for (int q = 1; q <= w->rows(); ++q) {
        Carried c;
        c.type = ui::WGridGetCellString(1408, 1, q);
        for (std::size_t k = 0; k < 5; ++k) {
          c.value[k] = atoms_detail::Real_Cell(1408, from[k], q);
          c.cell[k] = ui::find_widget(1408)->cells[ix(q)][ix(from[k])];
          c.box[k] = ui::WGridGetCellCheckBox(1408, from[k] + 1, q).value_or(false);
        }
        rows.push_back(c);
      }
    }
    const bool enabled = ui::find_widget(1408) == nullptr || ui::find_widget(1408)->enabled;
    if (ui::find_widget(1408) != nullptr) ui::remove_widget(1408);
    zmatrix = z;
    ui::WGridCreate(kRigidBodyDialog, 1408, internal_columns(z), static_cast<int>(rows.size()), kMaxRows);
    const std::array<int, 5> to = {2, 4, 6, b_column(z), occ_column(z)};
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int q = static_cast<int>(r) + 1;
      if (rows[r].type) ui::WGridPutCellString(1408, 1, q, *rows[r].type);
      for (std::size_t k = 0; k < 5; ++k) {
        if (rows[r].value[k]) ui::WGridPutCellReal(1408, to[k], q, *rows[r].value[k], kFormat);
        ui::WGridColourCell(1408, to[k], q, rows[r].cell[k].foreground, rows[r].cell[k].background);
        ui::WGridPutCellCheckBox(1408, to[k] + 1, q, rows[r].box[k]);
      }
    }
    label_internal_rows();
    put_connectivity();
    if (!enabled) ui::WFieldEnable(1408, false);
  }

  // The block counts re-read from column 2 of grid 1407 (step of the N.
  // Atoms column, the block spin and the Z-matrix box); grid 1408 follows
  // the total. enable: grid 1408 enabled or disabled by the total.
  int reread_counts(bool enable) {
    read_connectivity();  // by the rows as they stand, before the counts change
    const int b = std::clamp(ui::WGetValue(1409).value_or(0), 0, kMaxRows);
    if (static_cast<int>(blocks.size()) != b) blocks.resize(static_cast<std::size_t>(b));
    for (int k = 1; k <= b; ++k) {
      blocks[ix(k)].Count = 0;
      if (k > ui::WGridRowCount(1407)) continue;
      ui::WInfoError();
      const std::optional<int> c = ui::WGridGetCellInteger(1407, 2, k);
      if (ui::WInfoError() == ui::kErrorNone && c) blocks[ix(k)].Count = std::clamp(*c, 0, kMaxRows);
    }
    // The grid holds at most 500 rows: later blocks' counts are cut.
    int t = 0;
    for (Rigid_Block_Type& blk : blocks) {
      blk.Count = std::min(blk.Count, kMaxRows - t);
      t += blk.Count;
    }
    if (t == 0) {
      ui::WGridRows(1408, 0);
      if (enable) ui::WFieldEnable(1408, false);
      return 0;
    }
    if (enable) ui::WFieldEnable(1408, true);
    ui::WGridRows(1408, t);
    label_internal_rows();
    put_connectivity();
    return t;
  }

  static void reput(int grid, int column, int row, std::string_view state) {
    if (const std::optional<float> v = atoms_detail::Real_Cell(grid, column, row))
      Put_Code_Cell(grid, column, row, *v, state, kFormat);
  }

  void bulk(int button) {
    const std::string_view state = button == kFixAll ? kStateFixed : kStateRefined;
    std::vector<int> free_cols, block_cols, internal_cols;
    switch (button) {
      case kRefinePositions:
        free_cols = {3, 5, 7};
        block_cols = {3, 5, 7, 9, 11, 13};
        internal_cols = {2, 4, 6};
        break;
      case kRefineBiso:
        free_cols = {9};
        internal_cols = {b_column(zmatrix)};
        break;
      default:
        free_cols = {3, 5, 7, 9, 11};
        block_cols = {3, 5, 7, 9, 11, 13};
        internal_cols = {2, 4, 6, b_column(zmatrix), occ_column(zmatrix)};
        break;
    }
    for (int r = 1; r <= free_rows(); ++r)
      for (int c : free_cols) reput(1361, c, r, state);
    for (int r = 1; r <= block_rows(); ++r)
      for (int c : block_cols) reput(1407, c, r, state);
    for (int r = 1; r <= ui::WGridRowCount(1408); ++r)
      for (int c : internal_cols) reput(1408, c, r, state);
  }

  bool store();
};

// The job's atoms of the phase sorted into free atoms and blocks.
void classify(Rigid_Session& s, int nat) {
  std::vector<std::vector<int>> members;
  for (int k = 1; k <= nat; ++k) {
    const job::Atom_Record& a = job::Atom(s.first + k);
    std::string stem;
    int number = 0;
    Split_Rigid_Label(a.Label.view(), stem, number);
    if (number == 1) {
      Rigid_Block_Type b;
      b.Name = stem.substr(0, kBlockNameLength);
      for (std::size_t v = 0; v < 6; ++v) {
        b.Values[v] = a.P[ix(kBlockSlots[v])];
        b.Codes[v] = a.C[ix(kBlockSlots[v])];
      }
      s.blocks.push_back(b);
      members.push_back({s.first + k});
      continue;
    }
    int joined = -1;
    if (number >= 2)
      for (int b = static_cast<int>(s.blocks.size()) - 1; b >= 0; --b)
        if (s.blocks[static_cast<std::size_t>(b)].Name == stem) {
          joined = b;
          break;
        }
    if (joined < 0)
      s.free_source.push_back(s.first + k);
    else
      members[static_cast<std::size_t>(joined)].push_back(s.first + k);
  }
  for (std::size_t b = 0; b < s.blocks.size(); ++b) {
    s.blocks[b].Count = static_cast<int>(members[b].size());
    for (std::size_t m = 0; m < members[b].size(); ++m) {
      const job::Atom_Record& a = job::Atom(members[b][m]);
      s.block_source.push_back(members[b][m]);
      std::array<int, 3> n{};
      if (m >= 1)
        for (std::size_t k = 0; k < 3; ++k) n[k] = static_cast<int>(std::lround(a.P[5 + k]));
      s.connectivity.push_back(n);
    }
  }
}

// The label of the m-th atom of a block: the name and m left-adjusted.
std::string member_label(const std::string& name, int m) { return trimmed(name) + std::to_string(m); }

bool Rigid_Session::store() {
  if (!read_connectivity()) {
    msg::Error_Stop_Message("Some Cells are undefined in ridig blocks area");
    return false;
  }
  std::vector<job::Atom_Record> out;
  const int f = std::max(ui::WGetValue(1411).value_or(0), 0);
  for (int k = 1; k <= f; ++k) {
    job::Atom_Record a = k <= static_cast<int>(free_source.size()) ? job::Atom(free_source[ix(k)]) : job::Atom_Record{};
    bool ok = k <= ui::WGridRowCount(1361);
    if (ok) {
      a.Label = ui::WGridGetCellString(1361, 1, k).value_or("");
      a.Species = ui::WGridGetCellString(1361, 2, k).value_or("");
    }
    for (int s = 1; s <= 5 && ok; ++s) {
      const std::optional<float> v = atoms_detail::Real_Cell(1361, 2 * s + 1, k);
      if (!v) {
        ok = false;
        break;
      }
      a.P[ix(s)] = *v;
      Read_Refine_Box(1361, 2 * s + 2, k, a.C[ix(s)]);
    }
    if (!ok) {
      msg::Error_Stop_Message("Some Cells are undefined in free atoms area");
      return false;
    }
    // The control file reads a label with a digit 1 to 9 as an atom of a
    // block (a first one when its number is 1): any other such label of a
    // free atom would make the file unreadable or put the atom in a block.
    std::string stem;
    int number = 0;
    Split_Rigid_Label(a.Label.view(), stem, number);
    if (a.Label.view().find_first_of("123456789") != std::string_view::npos && number != 1) {
      msg::Error_Stop_Message("Free atom " + trimmed(a.Label.view()) +
                              ": its label is read as an atom of a rigid block");
      return false;
    }
    out.push_back(a);
  }
  const int nb = std::max(ui::WGetValue(1409).value_or(0), 0);
  int q = 0;
  for (int b = 1; b <= nb; ++b) {
    bool ok = b <= ui::WGridRowCount(1407);
    ui::WInfoError();
    const std::optional<int> count = ok ? ui::WGridGetCellInteger(1407, 2, b) : std::nullopt;
    const std::string name = ok ? trimmed(ui::WGridGetCellString(1407, 1, b).value_or("")) : std::string();
    ok = ok && ui::WInfoError() == ui::kErrorNone && count && *count >= 0;
    std::array<float, 6> values{};
    for (std::size_t v = 0; v < 6 && ok; ++v) {
      const std::optional<float> x = atoms_detail::Real_Cell(1407, 3 + 2 * static_cast<int>(v), b);
      if (!x) ok = false;
      else values[v] = *x;
    }
    if (!ok) {
      msg::Error_Stop_Message("Some Cells are undefined in ridig blocks area");
      return false;
    }
    if (*count == 0) continue;
    // The atoms' labels are the name and their number: a name ending in a
    // digit, or too long for the numbers, would not come back as this block.
    if (name.empty() || is_digit(name.back()) ||
        name.size() + std::to_string(*count).size() > 6) {
      msg::Error_Stop_Message("Rigid block #" + std::to_string(b) +
                              ": its name must end in a letter and leave room for the atom numbers");
      return false;
    }
    for (int m = 1; m <= *count; ++m) {
      ++q;
      job::Atom_Record a = q <= static_cast<int>(block_source.size()) ? job::Atom(block_source[ix(q)]) : job::Atom_Record{};
      if (q > ui::WGridRowCount(1408)) {
        msg::Error_Stop_Message("Some Cells are undefined in ridig blocks area");
        return false;
      }
      a.Label = member_label(name, m);
      a.Species = ui::WGridGetCellString(1408, 1, q).value_or("");
      const std::array<int, 5> slots = {9, 10, 11, 4, 5};
      const std::array<int, 5> columns = {2, 4, 6, b_column(zmatrix), occ_column(zmatrix)};
      for (std::size_t k = 0; k < 5; ++k) {
        const std::optional<float> v = atoms_detail::Real_Cell(1408, columns[k], q);
        if (!v) {
          msg::Error_Stop_Message("Some Cells are undefined in ridig blocks area");
          return false;
        }
        a.P[ix(slots[k])] = *v;
        Read_Refine_Box(1408, columns[k] + 1, q, a.C[ix(slots[k])]);
      }
      if (m == 1) {
        // The block's values live on its first atom.
        for (std::size_t v = 0; v < 6; ++v) {
          a.P[ix(kBlockSlots[v])] = values[v];
          Read_Refine_Box(1407, 4 + 2 * static_cast<int>(v), b, a.C[ix(kBlockSlots[v])]);
        }
      } else {
        // A further atom's slots 6 to 8 are its connectivity items.
        const std::array<int, 3> n = q <= static_cast<int>(connectivity.size()) ? connectivity[ix(q)] : std::array<int, 3>{};
        for (std::size_t k = 0; k < 3; ++k) {
          a.P[5 + k] = static_cast<float>(n[k]);
          a.C[5 + k] = 0.0f;
        }
      }
      out.push_back(a);
    }
  }
  std::string problem;
  if (!Resize_Phase_Atoms(phase, static_cast<int>(out.size()), problem)) {
    msg::Error_Stop_Message(problem);
    return false;
  }
  for (std::size_t k = 0; k < out.size(); ++k) job::Atom(first + static_cast<int>(k) + 1) = out[k];
  return true;
}

}  // namespace

void Rigid_Body_Atoms_Dialog(int phase) {
  detail::Note_Opened(kRigidBodyDialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  Rigid_Session s;
  s.phase = phase;
  s.first = First_Atom_Index(phase);
  const int nat = std::clamp(job::Phase(phase).Nat, 0, job::kMaxAtoms - s.first);
  classify(s, nat);
  // Grids of at most 500 rows: what is beyond is cut.
  if (s.free_source.size() > static_cast<std::size_t>(kMaxRows)) s.free_source.resize(kMaxRows);
  if (s.blocks.size() > static_cast<std::size_t>(kMaxRows)) s.blocks.resize(kMaxRows);
  const int nfree = static_cast<int>(s.free_source.size());
  const int nblocks = static_cast<int>(s.blocks.size());

  Code_Use_Histogram uses;
  ui::WSpinCreate(kRigidBodyDialog, 1411, 0, kMaxRows, nfree);
  ui::WGridCreate(kRigidBodyDialog, 1361, free_columns(), 0, kMaxRows);
  ui::WSpinCreate(kRigidBodyDialog, 1409, 0, kMaxRows, nblocks);
  ui::WGridCreate(kRigidBodyDialog, 1407, block_columns(), 0, kMaxRows);
  s.set_layout(false);
  const int total = std::min(s.total(), kMaxRows);
  bool box_enabled = true;
  if (nat == 0) {
    for (int g : {1361, 1407, 1408}) ui::WFieldEnable(g, false);
    box_enabled = false;
  } else {
    if (nfree == 0) {
      ui::WFieldEnable(1361, false);
    } else {
      ui::WGridRows(1361, nfree);
      for (int r = 1; r <= nfree; ++r) {
        const job::Atom_Record& a = job::Atom(s.free_source[ix(r)]);
        ui::WGridLabelRow(1361, r, atoms_detail::Row_Label(r));
        ui::WGridPutCellString(1361, 1, r, a.Label.view());
        ui::WGridPutCellString(1361, 2, r, a.Species.view());
        for (int k = 1; k <= 5; ++k)
          Put_Code_Cell(1361, 2 * k + 1, r, a.P[ix(k)], Refinement_Code_State(a.C[ix(k)]), kFormat);
      }
    }
    if (nblocks == 0) {
      for (int id : {1409, 1407, 1408}) ui::WFieldEnable(id, false);
      box_enabled = false;
    } else {
      ui::WGridRows(1407, nblocks);
      for (int b = 1; b <= nblocks; ++b) {
        const Rigid_Block_Type& blk = s.blocks[ix(b)];
        ui::WGridLabelRow(1407, b, block_label(b));
        ui::WGridPutCellString(1407, 1, b, blk.Name);
        ui::WGridPutCellInteger(1407, 2, b, blk.Count);
        for (std::size_t v = 0; v < 6; ++v)
          Put_Code_Cell(1407, 3 + 2 * static_cast<int>(v), b, blk.Values[v], Refinement_Code_State(blk.Codes[v]),
                        kFormat);
      }
      ui::WGridRows(1408, total);
      s.label_internal_rows();
      for (int q = 1; q <= total; ++q) {
        const job::Atom_Record& a = job::Atom(s.block_source[ix(q)]);
        ui::WGridPutCellString(1408, 1, q, a.Species.view());
        const std::array<int, 5> slots = {9, 10, 11, 4, 5};
        const std::array<int, 5> columns = {2, 4, 6, 8, 10};
        for (std::size_t k = 0; k < 5; ++k)
          Put_Code_Cell(1408, columns[k], q, a.P[ix(slots[k])], Refinement_Code_State(a.C[ix(slots[k])]), kFormat);
      }
      if (total == 0) ui::WFieldEnable(1408, false);
    }
  }
  atoms_detail::Show_Atoms_Dialog(kRigidBodyDialog, "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ",
                                  [&](ui::DialogResource& d) {
                                    for (ui::ControlResource& c : d.controls)
                                      if (c.number == kZMatrixBox) {
                                        c.checked = false;
                                        c.enabled = box_enabled;
                                      }
                                  });

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kRigidBodyDialog) {
      if (m.value == m.current) {
        const ui::Widget* w = ui::find_widget(m.current);
        const int column = ui::cell_column(m.cell);
        const bool box = w != nullptr && w->kind == ui::WidgetKind::Grid && column >= 1 &&
                         column <= static_cast<int>(w->columns.size()) &&
                         w->columns[ix(column)].kind == ui::CellKind::CheckBox;
        if (box && ((m.current == 1361 && column > 3) || (m.current == 1407 && column > 3) ||
                    (m.current == 1408 && column > 2)))
          Refine_Box_Clicked(m, 2, kFormat);
      }
      // A count typed into "N. Atoms", whatever field was left before it.
      if (m.current == 1407 && ui::cell_column(m.cell) == 2) s.reread_counts(true);
      if (m.current == 1411) {
        const int f = std::clamp(ui::WGetValue(1411).value_or(0), 0, kMaxRows);
        if (f == 0) {
          ui::WFieldEnable(1361, false);
        } else {
          ui::WFieldEnable(1361, true);
          ui::WGridRows(1361, f);
          for (int r = 1; r <= f; ++r) ui::WGridLabelRow(1361, r, free_label_left(r));
        }
      } else if (m.current == 1409) {
        const int b = std::clamp(ui::WGetValue(1409).value_or(0), 0, kMaxRows);
        if (b == 0) {
          ui::WFieldEnable(1407, false);
          ui::WFieldEnable(1408, false);
          s.blocks.clear();
        } else {
          ui::WFieldEnable(1407, true);
          ui::WGridRows(1407, b);
          for (int k = 1; k <= b; ++k) ui::WGridLabelRow(1407, k, block_label(k));
          s.reread_counts(false);
        }
      } else if (m.current == kZMatrixBox) {
        const ui::Dialog* d = ui::modeless_dialog(kRigidBodyDialog);
        const bool ticked = d != nullptr && d->get_check_box(kZMatrixBox).value_or(false);
        s.reread_counts(true);
        s.set_layout(ticked);
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kRigidBodyDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefinePositions:
      case kRefineBiso:
      case kFixAll: s.bulk(m.value); break;
      case kHelpButton: detail::Open_Help_Page("dialog_refphaatm3.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        // An unreadable cell, a name that cannot label its atoms or a full
        // atom table: the message is shown, nothing is stored and the
        // dialog stays for correction or Cancel.
        if (s.store()) return detail::Loop_Step::Close;
        break;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kRigidBodyDialog, handle);
  detail::Close_Dialog(kRigidBodyDialog);
}

}  // namespace editor::dialogs
