// The phase symmetry dialog 148: the space-group symbol of a phase and how
// its symmetry is given (generated from the symbol, explicit operators with
// magnetic and displacement matrices, or operators with basis functions),
// on three tab pages: operators (145), matrices (149) and irreducible
// representations (150). The widgets of each page stand on its page; the
// check boxes of the pages stand in the dialog below the tabs. Every count
// spin stops at what the job holds. The job is written on OK.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "spacegroups/symmetry_build.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;
namespace sym = tavelox::symmetry;

namespace {

constexpr int kD = kSymmetryDialog;
constexpr int kSymbol = 1233, kAutomatic = 1246;
constexpr int kCentric = 1238, kInversionReversal = 1248, kComplex = 1252;
constexpr std::string_view kPhaseFormat = "(f8.3)";

// Strips blanks only, so tabs stay. An empty or all-blank text gives an empty string, which
// callers test as "nothing entered".
std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can have.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The operator grid holds two operators per row, so the count is halved and rounded up: 5
// operators need 3 rows, the last one half filled. Zero or a negative count gives no rows.
int rows_for(int operators) { return operators > 0 ? (operators + 1) / 2 : 0; }

// The widgets of a page, and the check boxes of the dialog that belong to it.
void enable_page(int page, bool on) {
  // The widget table is scanned by owner, so a widget added to a page later is covered without a
  // change here. The check boxes stand in the dialog and not on the page, which is why they are
  // switched one by one below; the matrix page has none.
  for (const auto& [id, w] : ui::widgets())
    if (w.owner == page) ui::WFieldEnable(id, on);
  if (page == kOperatorPage) {
    general::Enable(kD, kCentric, on);
    general::Enable(kD, kInversionReversal, on);
  } else if (page == kIrrepPage) {
    general::Enable(kD, kComplex, on);
  }
}

// Does nothing when the dialog is not open. The value goes into the dialog's data first, and the
// refresh then shows it on the screen.
void set_box(int control, bool on) {
  ui::Dialog* d = ui::modeless_dialog(kD);
  if (d == nullptr) return;
  d->put_check_box(control, on);
  ui::refresh_modeless_field(kD, control);
}
// An absent dialog or a box without a value reads as not ticked.
bool box(int control) {
  const ui::Dialog* d = ui::modeless_dialog(kD);
  return d != nullptr && d->get_check_box(control).value_or(false);
}

// Operator d (1-based) in row ceil(d/2): its number in column 1 or 4 and
// its text in column 2 or 5.
void put_operator(int d, std::string_view text) {
  // Operator 5 goes to row 3, column 1, with its text in column 2; operator 6 goes to the same
  // row, columns 4 and 5.
  const int row = (d + 1) / 2, c = d % 2 == 1 ? 1 : 4;
  ui::WGridPutCellString(kOperatorGrid, c, row, std::to_string(d));
  ui::WGridPutCellString(kOperatorGrid, c + 1, row, text);
}

// The states of the operator grid's cells: the texts read-only or not, the
// time-reversal boxes editable only when they apply.
void operator_states(bool texts_editable, bool boxes_editable) {
  // Works on the rows the grid has now, so it must run after each change of the row count. Columns
  // 1 and 4 hold the operator numbers and are never editable. WGridStateCell takes the read-only
  // state, hence the negation.
  const int rows = ui::WGridRowCount(kOperatorGrid);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 6; ++c) {
      const bool editable = (c == 2 || c == 5) ? texts_editable : (c == 3 || c == 6) ? boxes_editable : false;
      ui::WGridStateCell(kOperatorGrid, c, r, !editable);
    }
}

// A cell that cannot be read and a cell with only blanks both give nullopt, so store can treat
// either one as a missing entry.
std::optional<std::string> cell_text(int grid, int column, int row) {
  const std::optional<std::string> t = ui::WGridGetCellString(grid, column, row);
  if (!t) return std::nullopt;
  std::string s = trimmed(*t);
  if (s.empty()) return std::nullopt;
  return s;
}

// The working values of the dialog.
struct Working {
  // k is the 1-based phase number and jbt its kind, whose sign is ignored wherever it is tested.
  // Both stay fixed while the dialog runs.
  int k = 0, jbt = 0;
  // Copies of the phase's counts that the spins change, so the job's own counts stay as they were
  // until store runs. A negative m means complex basis functions, and its size is the count. isy
  // follows the mode combo and may differ from the job's Isy.
  int isy = 0, nsym = 0, m = 0, d = 0;
  bool time_reversal = false;  // the boxes apply (|Jbt| 10 or 15 with the phase's flag)
  // Kept from the last Show_Operator_Page, because the operator spin adds rows later and has to
  // give them the same cell states.
  bool texts_editable = false;
};

// The kinds whose phases the reader gives magnetic matrices.
bool magnetic_kind(int jbt) {
  const int a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10 || a == 15;
}

// Both conditions are needed: the kind alone does not bring up the T boxes when the phase's
// Mag_Label is not 1. Display and store both ask this function, so boxes that were not offered are
// not written.
bool time_reversal_applies(int k, int jbt) {
  return (std::abs(jbt) == 10 || std::abs(jbt) == 15) && job::Phase(k).Mag_Label == 1;
}

// t is 1-based. An operator without an entry counts as 1, that is without time reversal. Callers
// also pass Nsym + 1, the entry that belongs to the inversion.
int trev(int k, int t) {
  const auto& ops = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)].Ops;
  return t >= 1 && t <= static_cast<int>(ops.size()) ? ops[static_cast<std::size_t>(t - 1)].Time_Rev : 1;
}

// Clears and disables the whole page first and then enables what the mode needs, so nothing of the
// former mode remains. With isy 0 the page is computed from the symbol; otherwise it takes the
// counts from the job and leaves the operator texts blank for Show_Phase_Symmetry to fill in.
void Show_Operator_Page(Working& w, std::string_view symbol) {
  const job::Phase_Control& pc = job::Phase(w.k);
  set_box(kCentric, false);
  set_box(kInversionReversal, false);
  ui::WPutValue(kOperatorSpin, 0);
  ui::WGridRows(kOperatorGrid, 0);
  for (int c : {kCentric, kInversionReversal}) general::Enable(kD, c, false);
  for (int c : {kOperatorSpin, kOperatorGrid, kLaueCombo}) ui::WFieldEnable(c, false);
  if (std::abs(w.isy) == 0) {
    // This group serves the display only. store builds its own from the symbol as it stands at OK.
    sym::SpaceGroup_Type g;
    sym::Set_SpaceGroup(trimmed(symbol), g);
    const int laue = sym::Laue_Class_Index(g.Laue_Class.view());
    // The list has fourteen classes; any other index selects entry 0, meaning none.
    ui::WListSelect(kLaueCombo, laue >= 1 && laue <= 14 ? laue : 0);
    set_box(kCentric, g.Centric_Code == 2);
    // The spin shows the group's multiplicity while the grid lists the reduced operators, so the
    // two need not agree. That does no harm here: the spin is disabled in this mode and store
    // takes the count from the group.
    ui::WPutValue(kOperatorSpin, std::clamp(g.Multiplicity, 0, kMaxSymmetryOperators));
    const int n = std::min({g.Num_Reduced_Ops, static_cast<int>(g.Op_Symbols.size()), kMaxSymmetryOperators});
    ui::WGridRows(kOperatorGrid, rows_for(n));
    for (int d = 1; d <= n; ++d) put_operator(d, trimmed(g.Op_Symbols[static_cast<std::size_t>(d - 1)].view()));
    w.texts_editable = false;
  } else {
    for (int c : {kLaueCombo, kOperatorSpin}) ui::WFieldEnable(c, true);
    general::Enable(kD, kCentric, true);
    // The count comes from the job and is cut to what the grid can hold, so a larger stored value
    // cannot push rows past its end.
    const int nsym = std::clamp(pc.Nsym, 0, kMaxSymmetryOperators);
    ui::WPutValue(kOperatorSpin, nsym);
    ui::WGridRows(kOperatorGrid, rows_for(nsym));
    for (int d = 1; d <= nsym; ++d) put_operator(d, "");
    ui::WFieldEnable(kOperatorGrid, nsym > 0);
    set_box(kCentric, pc.Cen == 2);
    ui::WListSelect(kLaueCombo, pc.Laue >= 1 && pc.Laue <= 14 ? pc.Laue : 0);
    // The stored operators of the forms not edited here are shown only.
    w.texts_editable = w.isy < 0;
  }
  // Comes after the rows are set, since the ticks below go into existing rows. It applies to
  // generated operators too: their texts stay read-only, but the grid is enabled again so that the
  // T boxes can be used.
  w.time_reversal = time_reversal_applies(w.k, w.jbt);
  if (w.time_reversal) {
    general::Enable(kD, kInversionReversal, true);
    const int rows = ui::WGridRowCount(kOperatorGrid);
    if (rows > 0) {
      ui::WFieldEnable(kOperatorGrid, true);
      // Two operators per row again: t = 6 is column 6 of row 3. The loop runs to twice the row
      // count, and trev answers 1 for a half row that has no operator.
      for (int t = 1; t <= 2 * rows; ++t)
        if (trev(w.k, t) == -1) ui::WGridPutCellCheckBox(kOperatorGrid, t % 2 == 1 ? 3 : 6, (t + 1) / 2, true);
    }
    // The inversion has no row in the grid. Its time reversal is kept in the entry after the last
    // operator, so with Nsym 4 it is entry 5.
    if (pc.Cen != 1) set_box(kInversionReversal, trev(w.k, pc.Nsym + 1) == -1);
  }
  // Last, because it goes over the rows the grid has at this point.
  operator_states(w.texts_editable, w.time_reversal);
}

// The rows of a matrix grid (m matrices for each of nsym operators).
void matrix_rows(int grid, int count, int nsym) {
  // Every operator has its own block of count rows: 2 matrices for 4 operators make 8 rows, with
  // rows 3 and 4 belonging to operator 2. If either count is zero the grid is emptied and
  // disabled.
  const int rows = count > 0 && nsym > 0 ? count * nsym : 0;
  ui::WGridRows(grid, std::min(rows, kMaxOperatorMatrices * kMaxSymmetryOperators));
  ui::WFieldEnable(grid, rows > 0);
}
void basis_rows(int count, int nsym) {
  // Each basis function takes a pair of rows, real above imaginary, whether or not the functions
  // are complex: 1 function for 2 operators makes 4 rows. Show_Phase_Symmetry and store both rely
  // on this odd and even layout.
  const int rows = count > 0 && nsym > 0 ? 2 * count * nsym : 0;
  ui::WGridRows(kBasisGrid, std::min(rows, 2 * kMaxIrreps * kMaxSymmetryOperators));
  for (int r = 1; r <= ui::WGridRowCount(kBasisGrid); ++r) ui::WGridLabelRow(kBasisGrid, r, r % 2 == 1 ? "Real" : "Imag");
  ui::WFieldEnable(kBasisGrid, rows > 0);
}
void type_rows(int count) {
  // The count is cut to the grid's size before any row is labelled, so a stored or typed number
  // beyond the limit writes no cell outside the grid.
  const int n = std::clamp(count, 0, kMaxBasisFunctions);
  ui::WGridRows(kBasisTypeGrid, n);
  for (int i = 1; i <= n; ++i) ui::WGridPutCellString(kBasisTypeGrid, 1, i, std::to_string(i));
  ui::WFieldEnable(kBasisTypeGrid, n > 0);
}

void show_matrix_operators(const Working& w);

// Redraws the whole dialog for the mode in w.isy: all pages off, then the pages of that mode on,
// then the grids sized, and last the cells filled. The order matters, since the filling at the end
// skips whatever does not fit the rows made before. It runs on opening, on a change of mode and on
// the automatic button.
void Show_Phase_Symmetry(Working& w, std::string_view symbol) {
  const job::Phase_Control& pc = job::Phase(w.k);
  const int ajbt = std::abs(w.jbt);
  for (int page : {kOperatorPage, kMatrixPage, kIrrepPage}) enable_page(page, false);
  // The sign tells how the operators are given, while the size picks the combo entry: 1 and -1
  // both show entry 2, and 2 and -2 both show entry 3.
  const int mode = std::abs(w.isy);
  ui::WListSelect(kSymmetryModeCombo, std::clamp(mode, 0, 2) + 1);
  general::Enable(kD, kAutomatic, mode == 0);
  if (!trimmed(symbol).empty()) general::Put_Text(kD, kSymbol, trimmed(symbol));
  enable_page(kOperatorPage, true);
  Show_Operator_Page(w, symbol);
  // Shared by two modes. Displacement matrices appear only if the caller allows them and the kind
  // is 15; otherwise their spin and grid stay disabled and without rows.
  auto magnetic_page = [&](bool displacement) {
    enable_page(kMatrixPage, true);
    for (int c : {kDisplacementSpin, kMagneticGrid, kDisplacementGrid}) ui::WFieldEnable(c, false);
    const int m = std::clamp(std::abs(w.m), 0, kMaxOperatorMatrices);
    ui::WPutValue(kMagneticSpin, m);
    matrix_rows(kMagneticGrid, m, w.nsym);
    // A phase of a kind without magnetic matrices takes none: the reader
    // would not read their lines.
    if (!magnetic_kind(w.jbt)) {
      ui::WPutValue(kMagneticSpin, 0);
      ui::WGridRows(kMagneticGrid, 0);
      ui::WFieldEnable(kMagneticSpin, false);
      ui::WFieldEnable(kMagneticGrid, false);
    }
    ui::WGridRows(kDisplacementGrid, 0);
    if (displacement && ajbt == 15) {
      ui::WFieldEnable(kDisplacementSpin, true);
      const int d = std::clamp(w.d, 0, kMaxOperatorMatrices);
      ui::WPutValue(kDisplacementSpin, d);
      matrix_rows(kDisplacementGrid, d, w.nsym);
    }
  };
  if (mode == 1) magnetic_page(true);
  if (mode == 2) {
    // Kind 1 describes its moments by basis functions alone in this mode, so it gets no matrix
    // page. Other kinds get the matrix page, and the irreps page as well only when Isy is -2.
    if (ajbt != 1) magnetic_page(false);
    if (w.isy == -2 || ajbt == 1) {
      enable_page(kIrrepPage, true);
      ui::WFieldEnable(kBasisTypeGrid, false);
      ui::WFieldEnable(kBasisGrid, false);
      ui::WGridRows(kBasisGrid, 0);
      ui::WGridRows(kBasisTypeGrid, 0);
      if (w.isy == -2) {
        ui::WPutValue(kBasisCountSpin, std::clamp(pc.N_Bas, 0, kMaxBasisFunctions));
        if (pc.N_Bas > 0) {
          type_rows(pc.N_Bas);
          // A stored 1 selects option 2, Imaginary, and any other value selects option 1, Real.
          // store turns the option back in the same way.
          for (int i = 1; i <= std::min(pc.N_Bas, kMaxBasisFunctions); ++i)
            ui::WGridPutCellOption(kBasisTypeGrid, 2, i, pc.Ci_Real_Imag[static_cast<std::size_t>(i - 1)] == 1 ? 2 : 1);
        }
      }
      if (ajbt == 1) {
        const int m = std::clamp(std::abs(w.m), 0, kMaxIrreps);
        ui::WPutValue(kIrrepSpin, m);
        // A negative count marks complex functions: -3 shows 3 in the spin and ticks the box.
        set_box(kComplex, w.m < 0);
        ui::WPutValue(kBasisCountSpin, std::clamp(pc.N_Bas, 0, kMaxBasisFunctions));
        if (m > 0) basis_rows(m, w.nsym);
      }
    }
  }
  // Operators given as matrices: shown, and the start of user-given ones.
  if (pc.Isy == 1 && (w.isy == 1 || w.isy == -1)) {
    show_matrix_operators(w);
    return;
  }
  // The stored lines of explicit operators.
  if (w.isy != -1 && w.isy != -2 && w.isy != 2) return;
  const auto& lines = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(w.k - 1)].Sym_Lines;
  const int nlines = std::min(pc.N_Sym_Lines, static_cast<int>(lines.size()));
  // op is the number of the last operator line met, and the matrix lines after it carry that
  // number in their first column. The other counters run on over all operators and give the grid
  // row directly.
  int op = 0, mag = 0, dep = 0, basr = 0, basi = 0;
  const int op_capacity = 2 * ui::WGridRowCount(kOperatorGrid);
  for (int i = 0; i < nlines; ++i) {
    const std::string l = trimmed(lines[static_cast<std::size_t>(i)]);
    const std::size_t blank = l.find(' ');
    // Keywords are compared by their first four letters in lower case, so "SYMM" and "symm" are
    // alike. The rest of the line starts after the first blank.
    const std::string key = lower(l.substr(0, std::min<std::size_t>(4, l.size())));
    const std::string rest = blank == std::string::npos ? std::string() : trimmed(std::string_view(l).substr(blank + 1));
    if (key == "symm" || (w.isy == 2 && key == "shub")) {
      // op is raised even when the grid is full, so the numbers shown for later matrix lines stay
      // right.
      if (++op <= op_capacity) put_operator(op, rest);
    } else if (w.isy == -1 && (key == "msym" || key == "dsym")) {
      const int grid = key == "msym" ? kMagneticGrid : kDisplacementGrid;
      int& row = key == "msym" ? mag : dep;
      if (++row > ui::WGridRowCount(grid)) continue;
      // The matrix text has commas of its own, so the phase is what follows the last one:
      // "u,v,w,0.250" splits into "u,v,w" and 0.25. Without a comma the whole text is the matrix,
      // and a phase that cannot be parsed leaves its cell unwritten.
      const std::size_t comma = rest.rfind(',');
      ui::WGridPutCellString(grid, 1, row, std::to_string(op));
      ui::WGridPutCellString(grid, 2, row, trimmed(std::string_view(rest).substr(0, comma == std::string::npos ? rest.size() : comma)));
      if (comma != std::string::npos) {
        if (const std::optional<double> v = general::Parse_Real(std::string_view(rest).substr(comma + 1)))
          ui::WGridPutCellReal(grid, 3, row, *v, kPhaseFormat);
      }
    } else if (w.isy == -2 && (key == "basr" || key == "basi")) {
      // The n-th BASR line goes to row 2n - 1 and the n-th BASI line to row 2n, so the third
      // function fills rows 5 and 6. Each key has its own counter, so real lines without imaginary
      // ones still land in the odd rows.
      const int row = key == "basr" ? 2 * ++basr - 1 : 2 * ++basi;
      if (row > ui::WGridRowCount(kBasisGrid)) continue;
      ui::WGridPutCellString(kBasisGrid, 1, row, std::to_string(op));
      ui::WGridPutCellString(kBasisGrid, 2, row, rest);
    }
  }
}

// The operators of a phase given as matrices (Isy 1), as the texts of the
// grids: operator t, and the magnetic (or displacement) matrix q of it in
// the letters u, v, w.
tavelox::Mat3<int> rotation_of(int code) {
  // Starts as the identity, which is also the answer for code 0 or a code beyond the table.
  tavelox::Mat3<int> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const int k = std::abs(code);
  if (k < 1 || k > static_cast<int>(sym::Rotation_Table().size())) return r;
  r = sym::Rotation_Table()[static_cast<std::size_t>(k - 1)];
  // A negative code is the table's rotation combined with the inversion, so every element changes
  // sign.
  if (code < 0)
    for (auto& row : r)
      for (int& x : row) x = -x;
  return r;
}
std::string matrix_text(int code) {
  // The zero translation leaves only the rotation part in the text. The letters are then changed,
  // so that "x,-y,z" becomes "u,-v,w".
  std::string t = sym::Symmetry_Op_Text_I(rotation_of(code), tavelox::Vec3<float>{});
  for (char& c : t) {
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  return t;
}
void show_matrix_operators(const Working& w) {
  const job::Phase_Control& pc = job::Phase(w.k);
  const auto& ops = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(w.k - 1)].Ops;
  // The smallest of the stored count, the entries present and the cells of the grid, so neither
  // Ops nor the grid is read or written past its end.
  const int n = std::min({pc.Nsym, static_cast<int>(ops.size()), 2 * ui::WGridRowCount(kOperatorGrid)});
  int mrow = 0, drow = 0;
  for (int t = 1; t <= n; ++t) {
    const job::Operator_Entry& e = ops[static_cast<std::size_t>(t - 1)];
    put_operator(t, sym::Symmetry_Op_Text_I(rotation_of(e.Rot_Index), {e.Trans[0], e.Trans[1], e.Trans[2]}));
    // The matrix grids are filled only in the editable user-defined mode; with isy 1 the operators
    // alone are shown.
    if (w.isy != -1) continue;
    // row is taken by reference so that it runs on from one operator to the next. With 2 matrices
    // each, operator 2 starts at row 3, which is where store looks for them.
    auto matrices = [&](int grid, int count, const auto& index, const auto& phase, int& row) {
      for (int q = 0; q < std::min(count, kMaxOperatorMatrices); ++q) {
        if (++row > ui::WGridRowCount(grid)) return;
        ui::WGridPutCellString(grid, 1, row, std::to_string(t));
        ui::WGridPutCellString(grid, 2, row, matrix_text(index[static_cast<std::size_t>(q)]));
        ui::WGridPutCellReal(grid, 3, row, phase[static_cast<std::size_t>(q)], kPhaseFormat);
      }
    };
    matrices(kMagneticGrid, std::abs(w.m), e.Mag_Rot_Index, e.Mag_Phase, mrow);
    if (std::abs(w.jbt) == 15) matrices(kDisplacementGrid, w.d, e.Dep_Rot_Index, e.Dep_Phase, drow);
  }
}

// The phase of a matrix line written as F6.3.
std::string phase_text(double v) {
  // Six characters hold 12.345 exactly, while -12.345 needs seven and becomes six asterisks, as a
  // Fortran F6.3 field does when it overflows.
  char b[32];
  std::snprintf(b, sizeof b, "%6.3f", v);
  std::string s(b);
  return s.size() > 6 ? std::string(6, '*') : s;
}

}  // namespace

// The position in this list is the Laue index itself: store writes the combo's entry number to
// Laue, and the display selects by it. Changing the order would change the meaning of stored
// numbers. The static vector is built once and returned by reference.
const std::vector<std::string>& Laue_Class_Texts() {
  static const std::vector<std::string> t = {"-1",  "2/m",  "mmm",  "4/m", "4/mmm", "-3 R", "-3m R",
                                             "-3",  "-3m1", "-31m", "6/m", "6/mmm", "m3",   "m3m"};
  return t;
}

// For example "MSYM", "u,v,w" and 0.25 give "MSYM u,v,w, 0.250". The blank after the last comma is
// padding from the six-character phase.
std::string Matrix_Line(std::string_view key, std::string_view matrix, double phase) {
  return std::string(key) + " " + trimmed(matrix) + "," + phase_text(phase);
}

// Runs the dialog from creation to closing and returns when the user is done. The lambdas below
// share w, opened and mode_chosen by reference, which is valid because the message loop ends
// before these go out of scope. A phase number outside the job or above the editor's limit returns
// before any widget is made.
void Phase_Symmetry_Dialog(int k, int jbt) {
  detail::Note_Opened(kD);
  if (k < 1 || k > job::Job().Control.Nph || k > kEditorMaxPhases) return;
  job::Phase_Control& pc = job::Phase(k);
  job::Phase_Symmetry_Data& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)];
  Working w;
  w.k = k;
  w.jbt = jbt;
  w.isy = pc.Isy;
  w.nsym = std::clamp(pc.Nsym, 0, kMaxSymmetryOperators);
  w.m = pc.MagMat;
  w.d = pc.DepMat;
  const std::string opened = trimmed(pc.Spg_Symbol.view());
  // Operators given as matrices (Isy 1) or as Shubnikov operators (Isy 2)
  // are not edited here: unless the user picks a mode, OK keeps them.
  const bool other_form = pc.Isy == 1 || pc.Isy == 2;
  // Set by the mode combo and by the automatic button. For a phase in one of the other forms, only
  // this lets store replace its symmetry.
  bool mode_chosen = false;
  ui::WListCreate(kD, kSymmetryModeCombo, ui::WidgetKind::Combo,
                  {"Generated automatically from the symbol", "User defined",
                   "Basis functions of the irreducible representations of the propagation vector group"});
  ui::WTabsCreate(kD, kSymmetryTabs, {kOperatorPage, kMatrixPage, kIrrepPage},
                  {"Symmetry operators", "Magnetic/Displacement Operators", "Irreducible representations"});
  ui::WListCreate(kOperatorPage, kLaueCombo, ui::WidgetKind::Combo, Laue_Class_Texts());
  ui::WSpinCreate(kOperatorPage, kOperatorSpin, 0, kMaxSymmetryOperators, 0);
  {
    std::vector<ui::GridColumn> c;
    // The same three columns twice, which gives columns 1 to 3 for odd operators and 4 to 6 for
    // even ones.
    for (int half = 0; half < 2; ++half) {
      c.push_back(Grid_Column(ui::CellKind::Text, "Num"));
      c.push_back(Grid_Column(ui::CellKind::Text, "Symmetry"));
      c.push_back(Grid_Column(ui::CellKind::CheckBox, "T"));
    }
    ui::WGridCreate(kOperatorPage, kOperatorGrid, c, 24, rows_for(kMaxSymmetryOperators));
  }
  ui::WSpinCreate(kMatrixPage, kMagneticSpin, 0, kMaxOperatorMatrices, 0);
  ui::WGridCreate(kMatrixPage, kMagneticGrid,
                  {Grid_Column(ui::CellKind::Text, "Num"), Grid_Column(ui::CellKind::Text, "Rotation"),
                   Grid_Column(ui::CellKind::Real, "Phase", std::string(kPhaseFormat))},
                  0, kMaxOperatorMatrices * kMaxSymmetryOperators);
  ui::WSpinCreate(kMatrixPage, kDisplacementSpin, 0, kMaxOperatorMatrices, 0);
  ui::WGridCreate(kMatrixPage, kDisplacementGrid,
                  {Grid_Column(ui::CellKind::Text, "Num"), Grid_Column(ui::CellKind::Text, "Displacement"),
                   Grid_Column(ui::CellKind::Real, "Phase", std::string(kPhaseFormat))},
                  0, kMaxOperatorMatrices * kMaxSymmetryOperators);
  ui::WSpinCreate(kIrrepPage, kIrrepSpin, 0, kMaxIrreps, 0);
  ui::WGridCreate(kIrrepPage, kBasisGrid, {Grid_Column(ui::CellKind::Text, "Num"), Grid_Column(ui::CellKind::Text, "Expresion")},
                  0, 2 * kMaxIrreps * kMaxSymmetryOperators);
  ui::WSpinCreate(kIrrepPage, kBasisCountSpin, 0, kMaxBasisFunctions, 0);
  {
    ui::GridColumn type = Grid_Column(ui::CellKind::Option, "Coefficient Ci Type");
    type.options = {"Real", "Imaginary"};
    ui::WGridCreate(kIrrepPage, kBasisTypeGrid, {Grid_Column(ui::CellKind::Text, "Num"), type}, 0, kMaxBasisFunctions);
  }
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) {
    char tag[16];
    // The clamp keeps the number to two digits, so the tag keeps its width.
    std::snprintf(tag, sizeof tag, "Phase %2d  ", std::clamp(k, 0, 99));
    r.caption = "Symmetry Information: " + std::string(tag);
  });
  // Must follow Show: set_box has no effect until the dialog exists, so the check boxes would stay
  // unset.
  Show_Phase_Symmetry(w, opened);

  // At most 20 characters are used. If the field gives no text, the symbol found on opening stands
  // in for it.
  auto symbol_text = [&] { return trimmed(general::Get_Text(kD, kSymbol).value_or(opened)).substr(0, 20); };
  auto mode_isy = [&] {
    // Only 0, -1 and -2 can come from the combo. Forms 1 and 2 have no entry of their own, so
    // choosing a mode always leaves them.
    switch (ui::WGetValue(kSymmetryModeCombo).value_or(1)) {
      case 2: return -1;
      case 3: return -2;
      default: return 0;
    }
  };
  auto number_operators = [&] {
    // Rewrites the numbers only. Texts already typed stay, and new rows get their numbers.
    for (int d = 1; d <= w.nsym && d <= 2 * ui::WGridRowCount(kOperatorGrid); ++d) {
      const int row = (d + 1) / 2, c = d % 2 == 1 ? 1 : 4;
      ui::WGridPutCellString(kOperatorGrid, c, row, std::to_string(d));
    }
  };

  // Writes the job; false (with the message) when a cell could not be read.
  auto store = [&]() -> bool {
    const std::string symbol = symbol_text();
    pc.Spg_Symbol = symbol;
    // The comparison ignores case, so retyping "P m m m" as "p m m m" does not reset Irf.
    if (lower(symbol) != lower(opened) && std::abs(jbt) == 2)
      for (int p = 1; p <= 7; ++p) job::Phase_Pattern(k, p).Irf = 0;
    if (other_form && !mode_chosen) {
      Mark_Job_Changed();
      return true;
    }
    pc.Isy = mode_isy();
    // Cleared first, so that a count the chosen mode does not use is stored as 0 and not left over
    // from the former mode.
    pc.Nsym = pc.MagMat = pc.DepMat = 0;
    bool failed = false;
    std::vector<std::string> lines;
    auto op_text = [&](int t) {
      // A blank cell marks the whole store as failed but still yields a line, so the reading goes
      // on and one message covers all blanks.
      const std::optional<std::string> s = cell_text(kOperatorGrid, t % 2 == 1 ? 2 : 5, (t + 1) / 2);
      if (!s) failed = true;
      return s.value_or("");
    };
    auto matrix_line = [&](std::string_view key, int grid, int row) {
      const std::optional<std::string> s = cell_text(grid, 2, row);
      // Queried once before the read, so that the query after it speaks for this cell and not for
      // an earlier error.
      ui::WInfoError();
      const std::optional<double> ph = ui::WGridGetCellReal(grid, 3, row);
      if (!s || !ph || ui::WInfoError() != ui::kErrorNone) failed = true;
      // An undefined phase is written as 0.0, so the line always has both of its parts.
      lines.push_back(Matrix_Line(key, s.value_or(""), ph && *ph != ui::kUndefinedReal ? *ph : 0.0));
    };
    const int spin_nsym = std::clamp(ui::WGetValue(kOperatorSpin).value_or(0), 0, kMaxSymmetryOperators);
    const int laue = ui::WGetValue(kLaueCombo).value_or(0);
    if (pc.Isy == 0) {
      sym::SpaceGroup_Type g;
      sym::Set_SpaceGroup(symbol, g);
      pc.Nsym = g.Num_Reduced_Ops;
      // Cen is 1 or 2: a centre off the origin (code 0) counts as 1, as
      // the reader has it.
      pc.Cen = g.Centric_Code > 0 ? g.Centric_Code : 1;
      // The group and its Laue class as the reader keeps them: the save's
      // site-symmetry constraints take the operators from the group.
      pc.Laue = sym::Laue_Class_Index(g.Laue_Class.trimmed());
      // The move comes last, since the count, centre and Laue class are read from g before it.
      refine::codes::Phase_Areas(k).Space_Group = std::move(g);
    } else if (pc.Isy == -1) {
      pc.Laue = laue;
      pc.Cen = 1 + (box(kCentric) ? 1 : 0);
      pc.Nsym = spin_nsym;
      // Kinds without magnetic matrices store 0 whatever the spin says, and so write no MSYM
      // lines.
      pc.MagMat = magnetic_kind(jbt) ? std::clamp(ui::WGetValue(kMagneticSpin).value_or(0), 0, kMaxOperatorMatrices) : 0;
      if (std::abs(jbt) == 15) pc.DepMat = std::clamp(ui::WGetValue(kDisplacementSpin).value_or(0), 0, kMaxOperatorMatrices);
      // The rows run on over the operators exactly as the grids were filled. With Nsym 2 and
      // MagMat 2 alone, the lines are SYMM, rows 1 and 2, SYMM, rows 3 and 4: six lines in all.
      int mrow = 0, drow = 0;
      for (int t = 1; t <= pc.Nsym; ++t) {
        lines.push_back("SYMM " + op_text(t));
        // The reader takes the displacement matrices of an operator before
        // its magnetic ones.
        for (int q = 0; q < pc.DepMat; ++q) matrix_line("DSYM", kDisplacementGrid, ++drow);
        for (int q = 0; q < pc.MagMat; ++q) matrix_line("MSYM", kMagneticGrid, ++mrow);
      }
      sd.Sym_Lines = lines;
      pc.N_Sym_Lines = static_cast<int>(lines.size());
    } else {
      pc.Nsym = spin_nsym;
      pc.Cen = 1 + (box(kCentric) ? 1 : 0);
      pc.Laue = laue;
      const int ireps = std::clamp(ui::WGetValue(kIrrepSpin).value_or(0), 0, kMaxIrreps);
      const bool complex = box(kComplex);
      // The sign carries the complex box: 2 irreps with the box ticked are stored as -2.
      pc.MagMat = complex ? -ireps : ireps;
      if (std::abs(jbt) == 1) {
        int q = 0;
        for (int t = 1; t <= pc.Nsym; ++t) {
          lines.push_back("SYMM " + op_text(t));
          for (int f = 0; f < ireps; ++f) {
            // q counts functions over all operators and is not reset for each one. Its real part
            // is row 2q - 1 and its imaginary part row 2q, so q = 3 reads rows 5 and 6. Without
            // the complex box the even rows are not read, and blanks there cause no failure.
            ++q;
            const std::optional<std::string> re = cell_text(kBasisGrid, 2, 2 * q - 1);
            if (!re) failed = true;
            lines.push_back("BASR " + re.value_or(""));
            if (complex) {
              const std::optional<std::string> im = cell_text(kBasisGrid, 2, 2 * q);
              if (!im) failed = true;
              lines.push_back("BASI " + im.value_or(""));
            }
          }
        }
        sd.Sym_Lines = lines;
        pc.N_Sym_Lines = static_cast<int>(lines.size());
      }
      pc.N_Bas = std::clamp(ui::WGetValue(kBasisCountSpin).value_or(0), 0, kMaxBasisFunctions);
      // Option 2 is stored as 1 and option 1 as 0; a cell without a choice counts as Real.
      for (int i = 1; i <= pc.N_Bas; ++i)
        pc.Ci_Real_Imag[static_cast<std::size_t>(i - 1)] = ui::WGridGetCellOption(kBasisTypeGrid, 2, i).value_or(1) == 2 ? 1 : 0;
    }
    Mark_Job_Changed();
    if (failed) {
      msg::Write_Info_Message("Symmetry Operators undefined");
      return false;
    }
    if (time_reversal_applies(k, jbt)) {
      // One entry more than the operators, for the inversion. The list is only made longer, never
      // shorter.
      if (static_cast<int>(sd.Ops.size()) < pc.Nsym + 1) sd.Ops.resize(static_cast<std::size_t>(pc.Nsym + 1));
      const int shown = 2 * ui::WGridRowCount(kOperatorGrid);
      for (int t = 1; t <= pc.Nsym; ++t) {
        // An operator beyond the grid's rows has no box and is stored as 1, without time reversal.
        const bool ticked = t <= shown && ui::WGridGetCellCheckBox(kOperatorGrid, t % 2 == 1 ? 3 : 6, (t + 1) / 2).value_or(false);
        sd.Ops[static_cast<std::size_t>(t - 1)].Time_Rev = ticked ? -1 : 1;
      }
      // The zero-based index Nsym is the same entry that the display reads as number Nsym + 1. A
      // phase with Cen 1 leaves it alone.
      if (pc.Cen != 1) sd.Ops[static_cast<std::size_t>(pc.Nsym)].Time_Rev = box(kInversionReversal) ? -1 : 1;
    }
    return true;
  };

  auto handle = [&](const ui::Message& m) {
    // Field changes arrive under the page that owns the widget, so all four windows are accepted
    // here, while the buttons below are taken from the dialog alone.
    const bool ours = m.window == kD || m.window == kOperatorPage || m.window == kMatrixPage || m.window == kIrrepPage;
    if (m.type == ui::kMessageFieldChanged && ours) {
      switch (m.current) {
        case kSymmetryModeCombo:
          mode_chosen = true;
          w.isy = mode_isy();
          Show_Phase_Symmetry(w, symbol_text());
          break;
        case kSymbol:
          // The button is enabled once the symbol differs from the one found on opening, and
          // typing the old symbol again does not disable it.
          if (symbol_text() != opened) general::Enable(kD, kAutomatic, true);
          break;
        case kOperatorSpin:
          // The count is taken first, since the numbering uses it, and the states come last so
          // that rows just added get them too.
          w.nsym = std::clamp(ui::WGetValue(kOperatorSpin).value_or(0), 0, kMaxSymmetryOperators);
          ui::WGridRows(kOperatorGrid, rows_for(w.nsym));
          ui::WFieldEnable(kOperatorGrid, w.nsym >= 1);
          number_operators();
          operator_states(w.texts_editable, w.time_reversal);
          break;
        case kMagneticSpin:
          w.m = ui::WGetValue(kMagneticSpin).value_or(0);
          matrix_rows(kMagneticGrid, w.m, w.nsym);
          break;
        case kDisplacementSpin:
          w.d = ui::WGetValue(kDisplacementSpin).value_or(0);
          matrix_rows(kDisplacementGrid, w.d, w.nsym);
          break;
        case kIrrepSpin:
          w.m = ui::WGetValue(kIrrepSpin).value_or(0);
          // The spin gives only the size, so the sign is put back from the box here; the rows are
          // then made from the size.
          if (box(kComplex)) w.m = -w.m;
          basis_rows(std::abs(w.m), w.nsym);
          break;
        case kBasisCountSpin: type_rows(ui::WGetValue(kBasisCountSpin).value_or(0)); break;
        case kComplex: {
          // The rows need no change, because both parts of each function always have one. Only the
          // sign of m follows the box.
          ui::WFieldEnable(kBasisGrid, true);
          const int v = ui::WGetValue(kIrrepSpin).value_or(0);
          w.m = box(kComplex) ? -v : v;
          break;
        }
        default: break;
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kAutomatic:
        // Counts as choosing a mode, because the operators are now generated from the typed symbol
        // and OK has to store them.
        mode_chosen = true;
        w.isy = mode_isy();
        Show_Phase_Symmetry(w, symbol_text());
        general::Enable(kD, kAutomatic, false);
        break;
      case kHelpButton: detail::Open_Help_Page("dialog_phasymmetry.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      // When store reports a cell it could not read, the dialog stays open for the user to fill it
      // in.
      case ui::kButtonOk: return store() ? detail::Loop_Step::Close : detail::Loop_Step::Continue;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
  // These widgets belong to the pages and not to the dialog, so they are removed page by page. A
  // later opening creates them again under the same numbers.
  for (int page : {kOperatorPage, kMatrixPage, kIrrepPage}) ui::remove_widgets_of(page);
}

}  // namespace editor::dialogs
