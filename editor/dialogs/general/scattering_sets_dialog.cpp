// The user-given scattering sets dialog 122 of a pattern: analytic and
// neutron sets one row each in grid 1193, tabulated sets several rows each
// in grid 1194. The spins are bounded by what the job holds (16 sets, 60
// values a set, the closing point included); the tabulated sets are
// numbered after the analytic ones. The job is written on OK.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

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
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

constexpr int kD = kScatteringSetsDialog;
constexpr int kTotal = 1188, kAnalyticBox = 1189, kTabulatedBox = 1192;
constexpr std::string_view kF = "(f12.5)";
// Room for the highest number of sets at their full number of points, with one blank row after
// each.
constexpr int kTableRows = kMaxScatteringSets * (kMaxTabulatedPoints + 1);

// Gives the cell without leading and trailing blanks: "  Fe 2 " becomes "Fe 2". A cell that cannot
// be read and one holding only blanks both give an empty text, which the loops on OK rely on to
// find where a row or a set ends.
std::string cell_text(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<std::string> t = ui::WGridGetCellString(grid, column, row);
  if (!t) return {};
  const std::size_t a = t->find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t->substr(a, t->find_last_not_of(' ') - a + 1);
}

// No value, rather than 0, when the text cannot be parsed, so that a caller can tell the two
// apart: an analytic row is not stored then, a table takes 0.
std::optional<float> cell_real(int grid, int column, int row) {
  const std::optional<double> v = general::Parse_Real(cell_text(grid, column, row));
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// Where a stored set is shown. In a pattern with tables (Nsc < 0) every set
// of the file is a table: a table closed by the dialog's point at -100 or
// read from the file, and an analytic set either as the dialog stores it
// (no points) or as the writer puts it among tables and the reader gives
// it back (its seven or nine coefficients as points at 0).
enum class Shown_As { Seven, Dispersion, Neutron, Nine, Table, None };
// Kind 2 is settled first, then kind 0 with neutron set. After that the sign of nsc decides what
// is looked at: the kind and a coefficient without tables, the points with them. Kinds outside 0
// to 2 give None.
Shown_As shown_as(const job::Scattering_Entry& e, int nsc, bool neutron) {
  if (e.Kind == 2) return Shown_As::Dispersion;
  if (e.Kind == 0 && neutron) return Shown_As::Neutron;
  if (e.Kind != 0 && e.Kind != 1) return Shown_As::None;
  const Shown_As analytic = e.Kind == 1 ? Shown_As::Seven : Shown_As::Nine;
  if (nsc >= 0) {
    if (e.Kind == 1) return Shown_As::Seven;
    return std::fabs(e.Coef[2]) > 0.001f ? Shown_As::Nine : Shown_As::Table;
  }
  const int n = std::min(e.Table_N, kMaxTabulatedPoints + 1);
  if (n <= 0) return analytic;
  // The closing point is tested before the number of points: six points and their closing point
  // also make n = 7, and must not be taken for seven coefficients.
  if (e.Table_X[static_cast<std::size_t>(n - 1)] <= -99.0f) return Shown_As::Table;
  const int coefficients = e.Kind == 1 ? 7 : 9;
  // Kind 1 with seven points all at 0 is an analytic set; a single point at 0.1, or an eighth
  // point, makes it a table.
  bool at_zero = n == coefficients;
  for (int m = 0; m < n && at_zero; ++m) at_zero = e.Table_X[static_cast<std::size_t>(m)] == 0.0f;
  return at_zero ? analytic : Shown_As::Table;
}

}  // namespace

void Scattering_Sets_Dialog(int& p) {
  detail::Note_Opened(kD);
  if (p < 1 || p > job::Job().Sizes.NPATT) return;
  job::Pattern_Control& pc = job::Pattern(p);
  const bool neutron = std::abs(pc.Job) == 1 || std::abs(pc.Job) == 3;
  // The sign of Nsc tells whether there are tables among the sets, its size how many sets there
  // are. The limit keeps the loop below within the slots the dialog handles.
  const int total = std::min(std::abs(pc.Nsc), kMaxScatteringSets);
  ui::WSpinCreate(kD, kAnalyticSpin, 0, kMaxScatteringSets, 0);
  ui::WSpinCreate(kD, kTabulatedSpin, 0, kMaxScatteringSets, 0);
  std::vector<ui::GridColumn> a_cols = {Grid_Column(ui::CellKind::Text, "Symbol")};
  for (const char* h : {"Df' / b", "Df''", "A1 / A", "B1 / a", "A2 / B", "B2 / b", "A3 / C", "B3 / c", "A4 / D", "B4", "C"})
    a_cols.push_back(Grid_Column(ui::CellKind::Text, h));
  ui::WGridCreate(kD, kAnalyticGrid, a_cols, 0, kMaxScatteringSets);
  ui::WGridCreate(kD, kTabulatedGrid,
                  {Grid_Column(ui::CellKind::Text, "Symbol"), Grid_Column(ui::CellKind::Text, "Df'"),
                   Grid_Column(ui::CellKind::Text, "Df''"), Grid_Column(ui::CellKind::Text, "Sin_T/L"),
                   Grid_Column(ui::CellKind::Text, "Value")},
                  kTableRows, kTableRows);
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) {
    r.caption = "User given Scattering Sets: Pattern " + std::string(1, static_cast<char>('0' + std::clamp(p, 0, 9)));
    for (ui::ControlResource& c : r.controls)
      if (c.number == kTotal) c.value = std::abs(pc.Nsc);
  });
  auto enable = [&](int c, bool on) { general::Enable(kD, c, on); };
  auto real_text = [&](double v) { return detail::Formatted(v, kF); };

  int na = 0, table_row = 1;
  // Analytic rows are gathered first, because their grid gets its row count only once the sets are
  // counted; tables go straight to their own grid. Element i of a row lands in column i + 1.
  std::vector<std::array<std::string, 12>> rows;
  for (int s = 1; s <= total; ++s) {
    const job::Scattering_Entry& e = pc.Scatt[static_cast<std::size_t>(s - 1)];
    std::array<std::string, 12> r{};
    r[0] = std::string(e.Name.trimmed());
    const Shown_As shown = shown_as(e, pc.Nsc, neutron);
    if (shown == Shown_As::Seven) {
      r[1] = real_text(e.Value1);
      r[2] = real_text(e.Value2);
      // The number of filled cells, symbol included, is what tells the kinds apart on OK: 10 here,
      // 3 for dispersion, 2 for neutron and 12 for nine coefficients. A new layout needs a count
      // of its own.
      for (int c = 0; c < 7; ++c) r[static_cast<std::size_t>(3 + c)] = real_text(e.Coef[static_cast<std::size_t>(c)]);
    } else if (shown == Shown_As::Dispersion) {
      r[1] = real_text(e.Value1);
      r[2] = real_text(e.Value2);
    } else if (shown == Shown_As::Neutron) {
      r[1] = real_text(e.Value1);
    } else if (shown == Shown_As::Nine) {
      r[1] = real_text(e.Value1);
      r[2] = real_text(e.Value2);
      for (int c = 0; c < 9; ++c) r[static_cast<std::size_t>(3 + c)] = real_text(e.Coef[static_cast<std::size_t>(c)]);
    } else if (shown == Shown_As::Table) {
      // A tabulated set: the closing point (-100) is not shown.
      ui::WGridPutCellString(kTabulatedGrid, 1, table_row, r[0]);
      ui::WGridPutCellString(kTabulatedGrid, 2, table_row, real_text(e.Value1));
      ui::WGridPutCellString(kTabulatedGrid, 3, table_row, real_text(e.Value2));
      int points = std::clamp(e.Table_N, 0, kMaxTabulatedPoints + 1);
      if (points > 0 && e.Table_X[static_cast<std::size_t>(points - 1)] <= -99.0f) --points;
      for (int m = 1; m <= points && table_row + m - 1 <= kTableRows; ++m) {
        ui::WGridPutCellString(kTabulatedGrid, 4, table_row + m - 1, real_text(e.Table_X[static_cast<std::size_t>(m - 1)]));
        ui::WGridPutCellString(kTabulatedGrid, 5, table_row + m - 1, real_text(e.Coef[static_cast<std::size_t>(m - 1)]));
      }
      // One blank row separates the sets, and a set without points still takes a row for its
      // symbol: five points from row 1 put the next set at row 7, no points would put it at row 3.
      table_row += std::max(points, 1) + 1;
      continue;
    } else {
      continue;
    }
    rows.push_back(r);
    ++na;
  }
  ui::WGridRows(kAnalyticGrid, na);
  for (int r = 1; r <= na; ++r)
    for (int c = 1; c <= 12; ++c)
      ui::WGridPutCellString(kAnalyticGrid, c, r, rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]);
  const int nt = total - na;
  ui::WPutValue(kAnalyticSpin, na);
  ui::WPutValue(kTabulatedSpin, nt);
  if (total < 1) {
    // With no sets both boxes stay unticked. Ticking one enables its spin, and a spin above 0
    // enables the grid.
    for (int c : {kAnalyticSpin, kTabulatedSpin, kAnalyticGrid, kTabulatedGrid}) enable(c, false);
  } else {
    if (na > 0) {
      ui::modeless_dialog(kD)->put_check_box(kAnalyticBox, true);
      ui::refresh_modeless_field(kD, kAnalyticBox);
    } else {
      enable(kAnalyticSpin, false);
      enable(kAnalyticGrid, false);
    }
    if (nt != 0) {
      ui::modeless_dialog(kD)->put_check_box(kTabulatedBox, true);
      ui::refresh_modeless_field(kD, kTabulatedBox);
    } else {
      enable(kTabulatedSpin, false);
      enable(kTabulatedGrid, false);
    }
  }

  auto box = [&](int control) { return ui::modeless_dialog(kD)->get_check_box(control).value_or(false); };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kAnalyticSpin) {
        const int n = ui::WGetValue(kAnalyticSpin).value_or(0);
        // This grid has one row a set and follows the spin; the tabulated grid keeps all its rows,
        // since its spin counts sets and not rows.
        ui::WGridRows(kAnalyticGrid, n);
        enable(kAnalyticGrid, n != 0);
      } else if (m.current == kTabulatedSpin) {
        enable(kTabulatedGrid, ui::WGetValue(kTabulatedSpin).value_or(0) != 0);
      } else if (m.current == kAnalyticBox) {
        const bool on = box(kAnalyticBox);
        enable(kAnalyticSpin, on);
        enable(kAnalyticGrid, on && ui::WGetValue(kAnalyticSpin).value_or(0) != 0);
      } else if (m.current == kTabulatedBox) {
        const bool on = box(kTabulatedBox);
        enable(kTabulatedSpin, on);
        enable(kTabulatedGrid, on && ui::WGetValue(kTabulatedSpin).value_or(0) != 0);
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: detail::Open_Help_Page("dialog_patscatterform.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const int a = std::clamp(ui::WGetValue(kAnalyticSpin).value_or(0), 0, kMaxScatteringSets);
        const int t = std::clamp(ui::WGetValue(kTabulatedSpin).value_or(0), 0, kMaxScatteringSets);
        // Both kinds share the slots of the pattern, so the sum is tested before a set is written:
        // 10 and 7 pass the clamps but make 17, more than the 16 slots, and the dialog stays open.
        if (a + t > kMaxScatteringSets) {
          msg::Error_Stop_Message("At most " + std::to_string(kMaxScatteringSets) +
                                  " scattering sets can be given for a pattern");
          return detail::Loop_Step::Continue;
        }
        for (int r = 1; r <= a && r <= ui::WGridRowCount(kAnalyticGrid); ++r) {
          // Counts the filled cells from the left, the symbol included, and stops at the first
          // empty one.
          int k = 0;
          while (k < 12 && !cell_text(kAnalyticGrid, k + 1, r).empty()) ++k;
          job::Scattering_Entry& e = pc.Scatt[static_cast<std::size_t>(r - 1)];
          std::array<float, 11> v{};
          // The symbol with one value, with two, or with two and 7 or 9 coefficients. A row of 5
          // filled cells fits no kind.
          bool readable = k == 2 || k == 3 || k == 10 || k == 12;
          for (int c = 2; c <= k && readable; ++c) {
            const std::optional<float> x = cell_real(kAnalyticGrid, c, r);
            if (!x) readable = false;
            else v[static_cast<std::size_t>(c - 2)] = *x;
          }
          if (!readable) {
            msg::Error_Stop_Message("Format is incompatible");
            continue;
          }
          e.Name = cell_text(kAnalyticGrid, 1, r);
          e.Value1 = v[0];
          // A set of this grid has no points (the slot may have held a table).
          e.Table_N = 0;
          if (k == 2) {
            e.Kind = 0;
            continue;
          }
          e.Value2 = v[1];
          e.Kind = k == 3 ? 2 : (k == 10 ? 1 : 0);
          // For k = 10, c runs from 0 to 6 and takes v[2] to v[8]; for k = 12 it goes up to v[10],
          // the last element; for k = 3 the loop does not run.
          for (int c = 0; c + 2 < k - 1; ++c) e.Coef[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c + 2)];
        }
        if (t < 1) {
          // A count that is not negative says there are no tables, so shown_as does not look at
          // the points at the next opening.
          pc.Nsc = a;
          Mark_Job_Changed();
          return detail::Loop_Step::Close;
        }
        const int grid_rows = ui::WGridRowCount(kTabulatedGrid);
        int start = 1;
        bool empty_set = false;
        for (int w = 1; w <= t; ++w) {
          // A set reaches from its symbol to the row before the next symbol. With symbols in rows
          // 1 and 7 and points in rows 1 to 5, end becomes 7 and n 5: the blank row 6 ends the
          // points.
          int end = start + 1;
          while (end <= grid_rows && cell_text(kTabulatedGrid, 1, end).empty()) ++end;
          // The rows up to the next symbol, less the rows without a point.
          int n = 0;
          while (n < end - start && !cell_text(kTabulatedGrid, 4, start + n).empty()) ++n;
          // Keeps an element free for the closing point, which is written at index n.
          if (n > kMaxTabulatedPoints) {
            msg::Error_Stop_Message("A tabulated set holds at most " + std::to_string(kMaxTabulatedPoints) + " points");
            return detail::Loop_Step::Continue;
          }
          // Tables follow the analytic sets: with a = 2 the first table goes to index 2, as the
          // third set.
          job::Scattering_Entry& e = pc.Scatt[static_cast<std::size_t>(a + w - 1)];
          e.Name = cell_text(kTabulatedGrid, 1, start);
          e.Value1 = cell_real(kTabulatedGrid, 2, start).value_or(0.0f);
          e.Value2 = cell_real(kTabulatedGrid, 3, start).value_or(0.0f);
          // The kind of a table stays (a table read from the file may be of
          // kind 1); a slot of another kind becomes a kind-0 table.
          if (e.Kind != 1) e.Kind = 0;
          for (int q = 1; q <= n; ++q) {
            e.Table_X[static_cast<std::size_t>(q - 1)] = cell_real(kTabulatedGrid, 4, start + q - 1).value_or(0.0f);
            e.Coef[static_cast<std::size_t>(q - 1)] = cell_real(kTabulatedGrid, 5, start + q - 1).value_or(0.0f);
          }
          if (n == 0) empty_set = true;
          // The closing point is counted in Table_N. Its -100 passes the test for -99 or less, by
          // which shown_as knows a table and the display leaves the point out.
          e.Table_N = n + 1;
          e.Table_X[static_cast<std::size_t>(n)] = -100.0f;
          start = end;
        }
        // Tested after the loop, so the message comes once however many sets lack points. Nsc
        // keeps its value and the dialog stays open.
        if (empty_set) {
          msg::Error_Stop_Message("Input values are incorrect");
          return detail::Loop_Step::Continue;
        }
        // Negative because there are tables, and counting both kinds: 2 analytic sets and 1 table
        // give -3. The Table_N of 0 stored with the analytic ones lets shown_as tell them from the
        // tables.
        pc.Nsc = -(a + t);
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

}  // namespace editor::dialogs
