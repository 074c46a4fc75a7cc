// Page 328 of the output dialog: per phase the structure-drawing file, the
// overlapped-peaks list, the geometric and bond-valence calculations (the
// geometry grid, whose cation and anion columns follow the largest counts
// of any phase) and the atoms file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/constraints/output_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
using CellK = ui::CellKind;

namespace {

// Phases are numbered from 1, and the clamp keeps each loop over them within 1 to 16 whatever
// count the job holds; a negative count gives no phases.
int nph() { return std::clamp(job::Job().Control.Nph, 0, 16); }

// The numbers of cation and anion columns the geometry grid is laid out with now. They fix the
// column arithmetic: cation c (from 0) sits in column 8 + c, anion a in column 8 + cations + a.
struct Geometry_Counts {
  int cations = 0, anions = 0;
};
// One instance shared by the whole dialog, handed out by reference so that the layout code can
// replace it.
Geometry_Counts& largest() {
  static Geometry_Counts c;
  return c;
}

bool checked(int grid, int column, int row) { return ui::WGridGetCellCheckBox(grid, column, row).value_or(false); }

// Rows and columns count from 1 here but from 0 in the widget's cells. A missing grid or a cell
// outside it counts as disabled, so callers may ask about column 7 even when the grid stops at 6.
bool cell_enabled(int grid, int column, int row) {
  const ui::Widget* w = ui::find_widget(grid);
  if (w == nullptr || row < 1 || row > w->rows() || column < 1 || column > static_cast<int>(w->columns.size()))
    return false;
  return !w->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].read_only;
}

int column_count(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w == nullptr ? 0 : static_cast<int>(w->columns.size());
}

// The cation columns of the grid as it stands (their caption).
int cation_columns(int grid) {
  // Counted from the captions, so the answer describes the grid on screen and not the layout about
  // to replace it.
  const ui::Widget* w = ui::find_widget(grid);
  if (w == nullptr) return 0;
  int n = 0;
  for (const ui::GridColumn& c : w->columns) n += c.caption == "Cation" ? 1 : 0;
  return n;
}

// Gives no value for a disabled cell, a failed read or a number that isn't finite, so each caller
// picks its own fallback. The first WInfoError call drops its result: an error left from earlier
// must not be taken for a failure of this read.
std::optional<float> real_cell(int grid, int column, int row) {
  if (!cell_enabled(grid, column, row)) return std::nullopt;
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}
std::optional<int> integer_cell(int grid, int column, int row) {
  if (!cell_enabled(grid, column, row)) return std::nullopt;
  ui::WInfoError();
  const std::optional<int> v = ui::WGridGetCellInteger(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone) return std::nullopt;
  return v;
}

// Runs to the grid's last column, whatever the layout; if first lies past it, nothing happens.
void disable_from(int grid, int first, int row) {
  for (int c = first; c <= column_count(grid); ++c) ui::WGridStateCell(grid, c, row, true);
}

// Column k stands for phase k. With 3 phases and 16 columns, columns 4 to 16 are captioned "-" and
// disabled.
void phase_grid(int owner, int grid, int rows, int columns) {
  std::vector<ui::GridColumn> c;
  for (int k = 1; k <= columns; ++k) c.push_back(Grid_Column(CellK::CheckBox, k <= nph() ? std::to_string(k) : "-"));
  ui::WGridCreate(owner, grid, std::move(c), rows, rows);
  for (int k = nph() + 1; k <= columns; ++k)
    for (int r = 1; r <= rows; ++r) ui::WGridStateCell(grid, k, r, true);
}

// Makes the rows of a column exclusive. Row 0 matches none of them and so clears the column.
void check_one(int grid, int column, int rows, int row) {
  for (int r = 1; r <= rows; ++r) ui::WGridPutCellCheckBox(grid, column, r, r == row);
}

// Returns 0 both when no row is ticked and when more than one is, so an ambiguous column is stored
// like an empty one.
int only_row(int grid, int column, int rows) {
  int found = 0;
  for (int r = 1; r <= rows; ++r)
    if (checked(grid, column, r)) {
      if (found != 0) return 0;
      found = r;
    }
  return found;
}

// Fill and store both skip the geometry and atoms-file grids when this is false.
bool any_atoms() {
  for (int k = 1; k <= nph(); ++k)
    if (job::Phase(k).Nat > 0) return true;
  return false;
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

namespace {
// One phase's row, held while the grid is destroyed and rebuilt. -1 marks a real cell that gave no
// value; 0 is a proper entry and is written back.
struct Geometry_Row {
  bool gc = false, bvs = false;
  float dist = -1.0f, angle = -1.0f, tolerance = -1.0f;
  int cations = 0, anions = 0;
  std::vector<std::string> cation_names, anion_names;
};

}  // namespace

namespace {
// Must run while the old grid still exists. Names are sorted by the old layout: with 2 cation
// columns and 1 anion column, columns 8 and 9 go to the cations and column 10 to the anions.
std::vector<Geometry_Row> Save_Geometry_Grid_Rows(int rows) {
  std::vector<Geometry_Row> saved;
  const int old_cations = cation_columns(kGeometryGrid);
  const int columns = column_count(kGeometryGrid);
  for (int r = 1; r <= rows; ++r) {
    Geometry_Row g;
    g.gc = checked(kGeometryGrid, 1, r);
    g.bvs = checked(kGeometryGrid, 4, r);
    g.dist = real_cell(kGeometryGrid, 2, r).value_or(-1.0f);
    g.angle = real_cell(kGeometryGrid, 3, r).value_or(-1.0f);
    g.cations = std::max(integer_cell(kGeometryGrid, 5, r).value_or(0), 0);
    g.anions = std::max(integer_cell(kGeometryGrid, 6, r).value_or(0), 0);
    g.tolerance = columns >= 7 ? real_cell(kGeometryGrid, 7, r).value_or(-1.0f) : -1.0f;
    for (int c = 8; c <= columns; ++c) {
      // A disabled cell still adds an empty name, so that a name's index keeps matching its
      // column.
      const std::string name =
          cell_enabled(kGeometryGrid, c, r) ? ui::WGridGetCellString(kGeometryGrid, c, r).value_or("").substr(0, 6) : "";
      (c < 8 + old_cations ? g.cation_names : g.anion_names).push_back(name);
    }
    saved.push_back(std::move(g));
  }
  return saved;
}

// Expects the freshly created grid and the new counts in largest(). Going from 2 to 3 cation
// columns moves the first anion from column 10 to 11, which is why names are placed by kind and
// index, not by old column.
void Restore_Geometry_Grid_Rows(const std::vector<Geometry_Row>& saved) {
  const int cat = largest().cations, an = largest().anions;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const Geometry_Row& g = saved[i];
    ui::WGridPutCellCheckBox(kGeometryGrid, 1, r, g.gc);
    ui::WGridPutCellCheckBox(kGeometryGrid, 4, r, g.bvs);
    if (!g.gc && !g.bvs) {
      ui::WGridStateCell(kGeometryGrid, 2, r, true);
      ui::WGridStateCell(kGeometryGrid, 3, r, true);
    } else {
      if (g.dist > -0.0001f) ui::WGridPutCellReal(kGeometryGrid, 2, r, g.dist, "(f8.4)");
      if (g.angle > -0.0001f) ui::WGridPutCellReal(kGeometryGrid, 3, r, g.angle, "(f8.4)");
    }
    if (!g.bvs) {
      disable_from(kGeometryGrid, 5, r);
      continue;
    }
    ui::WGridPutCellInteger(kGeometryGrid, 5, r, g.cations);
    ui::WGridPutCellInteger(kGeometryGrid, 6, r, g.anions);
    if (g.cations + g.anions > 0 && g.tolerance > -0.0001f && column_count(kGeometryGrid) >= 7)
      ui::WGridPutCellReal(kGeometryGrid, 7, r, g.tolerance, "(f8.4)");
    for (int c = 0; c < cat; ++c) {
      if (static_cast<std::size_t>(c) < g.cation_names.size())
        ui::WGridPutCellString(kGeometryGrid, 8 + c, r, g.cation_names[static_cast<std::size_t>(c)]);
      // The name is written before its cell is disabled. If a phase drops from 3 cations to 2
      // while another keeps 3, its third name stays in the disabled cell, but the next rebuild
      // saves that cell as empty.
      if (c >= g.cations) ui::WGridStateCell(kGeometryGrid, 8 + c, r, true);
    }
    for (int a = 0; a < an; ++a) {
      if (static_cast<std::size_t>(a) < g.anion_names.size())
        ui::WGridPutCellString(kGeometryGrid, 8 + cat + a, r, g.anion_names[static_cast<std::size_t>(a)]);
      if (a >= g.anions) ui::WGridStateCell(kGeometryGrid, 8 + cat + a, r, true);
    }
  }
}

}  // namespace

// The order matters: rows are saved before the old grid is removed, and largest() is set before
// they are restored. Only the first three letters of mode count, in either case.
void Set_Geometry_Grid_Columns(int rows, int cations, int anions, std::string_view mode) {
  std::string m;
  for (char c : mode.substr(0, 3)) m += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool ini = mode.empty() || m == "ini";
  std::vector<Geometry_Row> saved;
  if (!ini) saved = Save_Geometry_Grid_Rows(rows);
  // 16 is also the number of names per phase that the store step goes through.
  cations = std::clamp(cations, 0, 16);
  anions = std::clamp(anions, 0, 16);
  largest() = {cations, anions};
  std::vector<ui::GridColumn> c = {Grid_Column(CellK::CheckBox, "GC"), Grid_Column(CellK::Real, "Max. Distance", "(f8.4)"),
                                   Grid_Column(CellK::Real, "Max. Distance (Angle)", "(f8.4)"),
                                   Grid_Column(CellK::CheckBox, "BVS"), Grid_Column(CellK::Integer, "N. Cations"),
                                   Grid_Column(CellK::Integer, "N. Anions")};
  // Tolerance and names exist only when some phase has ions. 3 cations and 2 anions give 12
  // columns: 7 for the tolerance, 8 to 10 for cations, 11 and 12 for anions.
  if (cations + anions > 0) {
    c.push_back(Grid_Column(CellK::Real, "(%) Tolerance", "(f8.3)"));
    for (int k = 0; k < cations; ++k) c.push_back(Grid_Column(CellK::Text, "Cation"));
    for (int k = 0; k < anions; ++k) c.push_back(Grid_Column(CellK::Text, "Anion"));
  }
  // The grid has at least three rows; those past the last phase get a blank label and are disabled
  // throughout.
  const int shown = std::max(rows, 3);
  if (ui::find_widget(kGeometryGrid) != nullptr) ui::remove_widget(kGeometryGrid);
  ui::WGridCreate(kPhaseOutputPages[2], kGeometryGrid, std::move(c), shown, shown);
  for (int r = 1; r <= shown; ++r) {
    ui::WGridLabelRow(kGeometryGrid, r, r <= rows ? "Phase " + std::to_string(r) : " ");
    if (r > rows) disable_from(kGeometryGrid, 1, r);
  }
  if (!ini) Restore_Geometry_Grid_Rows(saved);
}

int Largest_Cations() noexcept { return largest().cations; }
int Largest_Anions() noexcept { return largest().anions; }

// The counts outlive the dialog, so they are reset first. The geometry grid starts without name
// columns; filling lays it out again from the job's counts.
void Create_Phase_Output_Grids() {
  largest() = {};
  phase_grid(kPhaseOutputPages[0], kDrawingGrid, 2, 16);
  phase_grid(kPhaseOutputPages[1], kOverlapGrid, 1, 16);
  Set_Geometry_Grid_Columns(nph(), 0, 0, "ini");
  phase_grid(kPhaseOutputPages[3], kAtomsFileGrid, 3, std::max(nph(), 10));
}

// Fill copies the job to the grids, store copies the grids to the job, and change keeps dependent
// cells in step. Phases are columns in the drawing, overlap and atoms-file grids but rows in the
// geometry grid, so the cell arguments swap between them.
void Phase_Output_Tab(std::string_view mode, const ui::Message* msg) {
  const char letter = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
  const int n = nph();
  switch (letter) {
    case 'F': {
      for (int k = 1; k <= n; ++k) {
        const int jvi = job::Phase(k).Jvi;
        check_one(kDrawingGrid, k, 2, jvi == 1 ? 1 : jvi == 2 ? 2 : 0);
        ui::WGridPutCellCheckBox(kOverlapGrid, k, 1, jvi == 11);
      }
      if (!any_atoms()) break;
      int cat = 0, an = 0;
      for (int k = 1; k <= n; ++k) {
        cat = std::max(cat, job::Phase(k).N_cations);
        an = std::max(an, job::Phase(k).N_anions);
      }
      Set_Geometry_Grid_Columns(n, cat, an, "ini");
      // Read back because the layout clamps the counts; the column arithmetic below must match the
      // grid that was really made.
      cat = largest().cations;
      an = largest().anions;
      for (int k = 1; k <= n; ++k) {
        const job::Phase_Control& pc = job::Phase(k);
        ui::WGridPutCellCheckBox(kGeometryGrid, 1, k, pc.Jdi == 3);
        ui::WGridPutCellCheckBox(kGeometryGrid, 4, k, pc.Jdi == 4);
        if (pc.Jdi == 3 || pc.Jdi == 4) {
          ui::WGridPutCellReal(kGeometryGrid, 2, k, pc.Max_dst, "(f8.4)");
          ui::WGridPutCellReal(kGeometryGrid, 3, k, pc.Max_ang, "(f8.4)");
        } else {
          ui::WGridStateCell(kGeometryGrid, 2, k, true);
          ui::WGridStateCell(kGeometryGrid, 3, k, true);
        }
        // The request is kept apart from Jdi, so a phase with Jdi 3 and a "BVS" request shows both
        // boxes ticked.
        if (trimmed(pc.Bvs_Request.view()) == "BVS") {
          ui::WGridPutCellCheckBox(kGeometryGrid, 4, k, true);
          ui::WGridPutCellInteger(kGeometryGrid, 5, k, pc.N_cations);
          ui::WGridPutCellInteger(kGeometryGrid, 6, k, pc.N_anions);
          if (cat + an > 0) ui::WGridPutCellReal(kGeometryGrid, 7, k, pc.Tolerance, "(f8.3)");
          for (int c = 0; c < cat; ++c) {
            if (c < pc.N_cations)
              ui::WGridPutCellString(kGeometryGrid, 8 + c, k, trimmed(pc.Cation_Names[static_cast<std::size_t>(c)].view()));
            else
              ui::WGridStateCell(kGeometryGrid, 8 + c, k, true);
          }
          for (int a = 0; a < an; ++a) {
            if (a < pc.N_anions)
              ui::WGridPutCellString(kGeometryGrid, 8 + cat + a, k, trimmed(pc.Anion_Names[static_cast<std::size_t>(a)].view()));
            else
              ui::WGridStateCell(kGeometryGrid, 8 + cat + a, k, true);
          }
        } else {
          disable_from(kGeometryGrid, 5, k);
        }
      }
      for (int k = 1; k <= n; ++k) {
        const int jdi = job::Phase(k).Jdi;
        check_one(kAtomsFileGrid, k, 3, jdi == 1 ? 1 : jdi == -1 ? 2 : jdi == 2 ? 3 : 0);
        // Jdi holds one choice only: 3 and 4 belong to the geometry grid, so the atoms-file boxes
        // of such a phase are disabled.
        if (jdi == 3 || jdi == 4)
          for (int r = 1; r <= 3; ++r) ui::WGridStateCell(kAtomsFileGrid, k, r, true);
      }
      break;
    }
    case 'S': {
      for (int k = 1; k <= n; ++k) {
        job::Phase_Control& pc = job::Phase(k);
        const int row = only_row(kDrawingGrid, k, 2);
        // The row number is itself the code, 1 or 2, with 0 for none. A ticked overlap box then
        // overrides it with 11, but only where Jbt is 2.
        pc.Jvi = row;
        if (pc.Jbt == 2 && checked(kOverlapGrid, k, 1)) pc.Jvi = 11;
      }
      if (any_atoms()) {
        const int cat = largest().cations, an = largest().anions;
        for (int k = 1; k <= n; ++k) {
          job::Phase_Control& pc = job::Phase(k);
          const bool gc = checked(kGeometryGrid, 1, k), bvs = checked(kGeometryGrid, 4, k);
          pc.Bvs_Request = bvs ? "BVS" : "   ";
          // With both boxes ticked Jdi becomes 3, and the bond-valence choice survives in
          // Bvs_Request alone.
          pc.Jdi = gc ? 3 : bvs ? 4 : 0;
          if (pc.Jdi == 3 || pc.Jdi == 4) {
            // A cell without a readable value keeps the job's number; a negative entry becomes 0.
            pc.Max_dst = std::max(real_cell(kGeometryGrid, 2, k).value_or(pc.Max_dst), 0.0f);
            pc.Max_ang = std::max(real_cell(kGeometryGrid, 3, k).value_or(pc.Max_ang), 0.0f);
          }
          if (bvs) {
            pc.N_cations = std::clamp(integer_cell(kGeometryGrid, 5, k).value_or(pc.N_cations), 0, 16);
            pc.N_anions = std::clamp(integer_cell(kGeometryGrid, 6, k).value_or(pc.N_anions), 0, 16);
            if (cat + an > 0) pc.Tolerance = std::max(real_cell(kGeometryGrid, 7, k).value_or(pc.Tolerance), 0.0f);
            // All 16 names are blanked first, so none remains from a longer list. The test against
            // cat is needed because column 8 + cat already belongs to the anions.
            for (int c = 0; c < 16; ++c) {
              pc.Cation_Names[static_cast<std::size_t>(c)] = "";
              if (c < cat && cell_enabled(kGeometryGrid, 8 + c, k))
                pc.Cation_Names[static_cast<std::size_t>(c)] = ui::WGridGetCellString(kGeometryGrid, 8 + c, k).value_or("");
            }
            for (int a = 0; a < 16; ++a) {
              pc.Anion_Names[static_cast<std::size_t>(a)] = "";
              if (a < an && cell_enabled(kGeometryGrid, 8 + cat + a, k))
                pc.Anion_Names[static_cast<std::size_t>(a)] =
                    ui::WGridGetCellString(kGeometryGrid, 8 + cat + a, k).value_or("");
            }
          }
        }
        // Must follow the geometry loop, which has just set Jdi to 0, 3 or 4. A single ticked row
        // here replaces that value; with no such row it stands.
        for (int k = 1; k <= n; ++k) {
          const int row = only_row(kAtomsFileGrid, k, 3);
          if (row != 0) job::Phase(k).Jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
        }
      }
      // More is only raised here: a phase with both codes at 0 keeps the value it had.
      for (int k = 1; k <= n; ++k)
        if (job::Phase(k).Jvi != 0 || job::Phase(k).Jdi != 0) job::Phase(k).More = 1;
      break;
    }
    case 'M': {
      // Only a change within one field is handled; a message that moves from one field to another
      // is ignored.
      if (msg == nullptr || msg->previous != msg->current) break;
      const int g = msg->current, c = ui::cell_column(msg->cell), r = ui::cell_row(msg->cell);
      if (g == kDrawingGrid || g == kAtomsFileGrid) {
        const int rows = g == kDrawingGrid ? 2 : 3;
        // Ticking a box clears the others in its column, while unticking leaves them alone.
        if (checked(g, c, r)) check_one(g, c, rows, r);
      } else if (g == kGeometryGrid) {
        // GC and BVS share the two distance cells, so these close only when neither box is ticked.
        auto distances = [&](bool on) {
          ui::WGridStateCell(g, 2, r, !on);
          ui::WGridStateCell(g, 3, r, !on);
        };
        if (c == 1) {
          if (checked(g, 1, r)) distances(true);
          else if (!checked(g, 4, r)) distances(false);
        } else if (c == 4) {
          if (checked(g, 4, r)) {
            distances(true);
            // Only the two count cells open here; the name cells follow when a count is entered
            // and the grid is rebuilt.
            ui::WGridStateCell(g, 5, r, false);
            ui::WGridStateCell(g, 6, r, false);
          } else {
            disable_from(g, 5, r);
            if (!checked(g, 1, r)) distances(false);
          }
        } else if (c == 5 || c == 6) {
          // The new width is the largest count of this kind over all phases, disabled or
          // unreadable cells counting as 0. With counts 2 and 3, lowering the 3 to 1 leaves two
          // columns, and names beyond them are dropped. The other kind keeps its width.
          int top = 0;
          for (int k = 1; k <= n; ++k) top = std::max(top, integer_cell(g, c, k).value_or(0));
          top = std::max(top, 0);
          Set_Geometry_Grid_Columns(n, c == 5 ? top : largest().cations, c == 6 ? top : largest().anions, "modify");
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace editor::dialogs
