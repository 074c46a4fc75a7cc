// The background dialogs of a pattern: the background points with linear
// or cubic-spline interpolation (dialog 127) and the background
// coefficients of the coefficient models (dialog 128).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

constexpr int kPointsGrid = 1201;
constexpr int kPointsSpin = 1200;
constexpr int kMethodRadio = 1198;  // items: 1198 linear, 1199 splines
constexpr int kRefineAll = 1342;
constexpr int kFixAll = 1343;
constexpr int kImport = 1506;
// The same format must serve to write a cell and to compare it in kept_or_read; with two different
// ones an untouched cell would count as edited and lose digits.
constexpr std::string_view kPointsFormat = "(f12.3)";
constexpr std::string_view kCoefficientFormat = "(g12.5)";

std::string pattern_tag(int p) { return "Pattern " + std::to_string(std::clamp(p, 0, 9)) + " "; }

// Reads a cell as a number, or nothing when the kit reports an error or has no value. The first
// WInfoError call discards what earlier calls left behind, so the second one speaks for this read
// alone.
std::optional<float> real_at(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return std::nullopt;
  return static_cast<float>(*v);
}

// The value of a cell at OK: the job's value while the cell still shows the
// text written for it (rounded to the cell's format, which is no edit), the
// cell's number otherwise; nothing for a cell without one.
std::optional<float> kept_or_read(int grid, int column, int row, float job_value, std::string_view format) {
  // Example: a job value of 12.34567 is shown as 12.346. If the cell still reads 12.346 the job
  // keeps 12.34567; if the user typed 12.400, real_at returns 12.4.
  const std::optional<std::string> text = ui::WGridGetCellString(grid, column, row);
  ui::WInfoError();
  if (text && *text == ui::format_value(job_value, format)) return job_value;
  return real_at(grid, column, row);
}

// Covers just the rows the grid has at this moment, so it has to run again whenever rows are
// added.
void set_box_column_read_only(int grid, int column, bool read_only) {
  for (int r = 1; r <= ui::WGridRowCount(grid); ++r) ui::WGridStateCell(grid, column, r, read_only);
}

// Does nothing while the dialog is not open. set_mode relies on this, as it first runs before the
// window is shown.
void button_state(int dialog, int control, bool enabled) {
  if (ui::modeless_dialog(dialog) != nullptr) ui::modeless_field_state(dialog, control, enabled);
}

// Points count from 1, so point 1 is in slot 14. The coefficients of dialog 128 use the same 13 +
// number, which means point i and coefficient i of a pattern share one slot.
job::Parameter_Slot& point_slot(int p, int i) { return job::Global_Slot(p, 13 + i); }

}  // namespace

// ---------------------------------------------------------------------------
// Dialog 127
// ---------------------------------------------------------------------------
void Background_Points_Dialog(int p, int nba) {
  // nba carries two things: its sign is the method and its size the number of points. 8 opens
  // eight points with linear interpolation, -8 eight points with splines, and 0 an empty, disabled
  // table.
  detail::Note_Opened(kBackgroundPointsDialog);
  const std::string title = std::string(nba >= 1 ? "Linear interpolation between a set of Background Points: "
                                                 : "Interpolation by Cubic splines between a set of Background Points: ") +
                            "Pattern " + std::to_string(p);
  int n = std::min(std::abs(nba), kMaxBackgroundPoints);
  bool linear = nba > 0;
  // The lower bound is 0 only for a pattern that has no points yet, so that the spinner can show
  // that count; otherwise it cannot go below the 2 points linear interpolation needs.
  ui::WSpinCreate(kBackgroundPointsDialog, kPointsSpin, n == 0 ? 0 : 2, kMaxBackgroundPoints, n);
  ui::WListCreate(kBackgroundPointsDialog, kMethodRadio, ui::WidgetKind::Radio,
                  {"Linear Interpolation", "Cubic Splines Interpolation"});
  // Column 1 is the position, column 2 the counts, and column 3 the refine box belonging to the
  // counts. The column numbers used below depend on this order.
  const std::vector<ui::GridColumn> columns = {Grid_Column(ui::CellKind::Real, "2Theta", std::string(kPointsFormat)),
                                               Grid_Column(ui::CellKind::Real, "Counts", std::string(kPointsFormat)),
                                               Grid_Column(ui::CellKind::CheckBox)};
  ui::WGridCreate(kBackgroundPointsDialog, kPointsGrid, columns, n, kMaxBackgroundPoints);

  auto label_rows = [&] {
    for (int i = 1; i <= ui::WGridRowCount(kPointsGrid); ++i)
      ui::WGridLabelRow(kPointsGrid, i, detail::Formatted(i, "(i3)"));
  };
  // Keeps the flag, the radio button, the refine boxes and the two buttons in step. Codes are
  // edited only in linear mode, so splines lock the boxes and disable Refine all and Fix all.
  auto set_mode = [&](bool to_linear) {
    linear = to_linear;
    ui::WListSelect(kMethodRadio, linear ? 1 : 2);
    set_box_column_read_only(kPointsGrid, 3, !linear);
    button_state(kBackgroundPointsDialog, kRefineAll, linear);
    button_state(kBackgroundPointsDialog, kFixAll, linear);
  };
  // Fills the table from the job, not from the cells, so anything typed and not yet stored is
  // replaced. The mode must be set before, because it decides how the counts are written.
  auto show_rows = [&] {
    Code_Use_Histogram counts;
    label_rows();
    for (int i = 1; i <= n; ++i) {
      ui::WGridPutCellReal(kPointsGrid, 1, i, job::Pattern(p).Bkg_Position[static_cast<std::size_t>(i - 1)],
                           kPointsFormat);
      const job::Parameter_Slot& s = point_slot(p, i);
      // Linear mode writes the counts together with the state of their code; spline mode writes
      // the bare number.
      if (linear)
        Put_Code_Cell(kPointsGrid, 2, i, s.Value, Refinement_Code_State(s.Code), kPointsFormat);
      else
        ui::WGridPutCellReal(kPointsGrid, 2, i, s.Value, kPointsFormat);
    }
  };
  // With no points the table stays disabled until the spinner or an import supplies rows.
  if (n == 0) {
    ui::WFieldEnable(kPointsGrid, false);
    set_mode(false);
  } else {
    set_mode(linear);
  }
  show_rows();
  // Shown once its widgets are made, so that the window takes their size.
  detail::Show_Dialog(kBackgroundPointsDialog, [&](ui::DialogResource& r) { r.caption = title; });
  // Repeated here because the calls made through set_mode came before the dialog was open and had
  // no effect.
  button_state(kBackgroundPointsDialog, kRefineAll, linear);
  button_state(kBackgroundPointsDialog, kFixAll, linear);

  // Edits change only the widgets and the locals n and linear; typed values and box states reach
  // the job at OK. Messages from other windows are passed over.
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kBackgroundPointsDialog) {
      if (m.current == kPointsGrid) {
        Refine_Box_Clicked(m, 3, kPointsFormat);
      } else if (m.current == kPointsSpin) {
        // A spinner without a readable number leaves the count as it was.
        n = ui::WGetValue(kPointsSpin).value_or(n);
        ui::WFieldEnable(kPointsGrid, n > 0);
        ui::WGridRows(kPointsGrid, n);
        // Rows just added have neither a label nor the box state of the current mode, so both are
        // applied again after the resize.
        label_rows();
        set_box_column_read_only(kPointsGrid, 3, !linear);
      } else if (m.current == kMethodRadio) {
        // A method is accepted only with enough points: 5 for splines, 2 for linear. With 4 points
        // a click on splines gives the message and sets the radio button back, while the linear
        // flag stays untouched.
        const int spin = ui::WGetValue(kPointsSpin).value_or(0);
        if (ui::WGetValue(kMethodRadio).value_or(1) == 2) {
          if (spin >= 5) {
            set_mode(false);
          } else {
            msg::Error_Stop_Message("You need 5 points as minimum");
            ui::WListSelect(kMethodRadio, 1);
          }
        } else if (spin >= 2) {
          set_mode(true);
          // Spline mode may have left bare numbers in column 2, so each count is rewritten with
          // the state its box shows. The code goes into the scratch record, not the job, which is
          // updated only at OK.
          Code_Cell_Scratch& s = Cell_Scratch();
          for (int i = 1; i <= ui::WGridRowCount(kPointsGrid); ++i) {
            Read_Refine_Box(kPointsGrid, 3, i, s.Current_Cell_Code);
            if (const std::optional<float> v = real_at(kPointsGrid, 2, i)) {
              s.Current_Cell_Value = *v;
              Put_Code_Cell(kPointsGrid, 2, i, *v, Refinement_Code_State(s.Current_Cell_Code), kPointsFormat);
            }
          }
        } else {
          msg::Error_Stop_Message("You need 2 points as minimum");
          ui::WListSelect(kMethodRadio, 2);
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kBackgroundPointsDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll:
        if (!linear) break;
        // Works on the cells as they stand, so typed counts survive, and rows without a number are
        // skipped. The codes in the job follow at OK, when the boxes are read.
        for (int i = 1; i <= ui::WGridRowCount(kPointsGrid); ++i)
          if (const std::optional<float> v = real_at(kPointsGrid, 2, i))
            Put_Code_Cell(kPointsGrid, 2, i, *v, m.value == kRefineAll ? kStateRefined : kStateFixed, kPointsFormat);
        break;
      case kImport: {
        const Editor_State_Type& es = Editor_State();
        ui::FileSelector f;
        f.mode = ui::SelectorMode::Open;
        f.filter = "Background Input File|*.bgr|";
        f.title = "Importing Background File";
        f.initial_name = es.Last_Directory + es.Dir_Separator + "*.bgr";
        f.flags = ui::kSelectorMustExist;
        const std::optional<std::string> file = ui::WSelectFile(f);
        if (!file) break;
        int read = 0;
        if (!Read_Background_Points_File(*file, p, read)) {
          // A failed import changes nothing: neither the table nor the dialog.
          msg::Error_Stop_Message("The background file " + *file + " cannot be read or holds no point");
          break;
        }
        // read is signed like nba: its size is the number of points and its sign the method, which
        // set_mode receives below.
        n = std::abs(read);
        ui::WFieldEnable(kPointsGrid, true);
        // The range comes before the value, since an empty dialog started with a lower bound of 0.
        // The spinner shows at least 2 even when the file gave a single point; the grid still gets
        // n rows.
        ui::WPutRange(kPointsSpin, 2, kMaxBackgroundPoints);
        ui::WPutValue(kPointsSpin, std::max(n, 2));
        ui::WGridRows(kPointsGrid, n);
        // The mode has to be settled before show_rows, which then displays the points now held by
        // the job for this pattern.
        set_mode(read > 0);
        show_rows();
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refpatbackground.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // The smaller of the two counts, so no row beyond the grid is read. After an import of one
        // point the spinner says 2 but the grid has 1 row; count is 1 and OK is refused.
        const int count = std::min(ui::WGetValue(kPointsSpin).value_or(0), ui::WGridRowCount(kPointsGrid));
        const bool lin = ui::WGetValue(kMethodRadio).value_or(0) == 1;
        // Fewer points would store another background kind (Nba 1, 0, -1 .. -4).
        if (count < (lin ? 2 : 5)) {
          msg::Error_Stop_Message(lin ? "You need 2 points as minimum" : "You need 5 points as minimum");
          return detail::Loop_Step::Continue;
        }
        for (int i = 1; i <= count; ++i) {
          float& position = job::Pattern(p).Bkg_Position[static_cast<std::size_t>(i - 1)];
          job::Parameter_Slot& s = point_slot(p, i);
          // Both cells of a row are read before either is stored, so a position is never written
          // without its counts.
          const std::optional<float> x = kept_or_read(kPointsGrid, 1, i, position, kPointsFormat);
          const std::optional<float> y = kept_or_read(kPointsGrid, 2, i, s.Value, kPointsFormat);
          if (!x || !y) {
            // The rows before stay written; the undefined cell is never stored.
            msg::Error_Stop_Message("Some fields are undefined");
            return detail::Loop_Step::Continue;
          }
          position = *x;
          s.Value = *y;
          // A ticked box keeps a code that already refines.
          if (lin) Read_Refine_Box(kPointsGrid, 3, i, s.Code);
        }
        // Written only after every row was accepted, in the signed form this dialog is opened
        // with: 8 spline points give -8.
        detail::Set_Signed_Nba(p, lin ? count : -count);
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // Runs until handle returns Close. The lambdas hold references to locals of this function, so
  // the loop must end before it returns.
  detail::Run_Dialog_Loop(kBackgroundPointsDialog, handle);
  detail::Close_Dialog(kBackgroundPointsDialog);
}

// ---------------------------------------------------------------------------
// Dialog 128
// ---------------------------------------------------------------------------
namespace {

// Ties one coefficient to its place on screen. Each has two columns, the value at 2 * index - 1
// and the refine box at 2 * index, so index 3 uses columns 5 and 6.
struct Shown_Slot {
  int grid = 0;
  int index = 0;        // 1..6 within the grid
  int coefficient = 0;  // 1..24
};

// Builds six pairs of value and box columns. Titles count from first: 'd' with 6 gives d_6 to
// d_11, which are coefficients 7 to 12 in a polynomial background, since titles start at 0 and
// coefficients at 1.
std::vector<ui::GridColumn> coefficient_columns(char letter, int first) {
  std::vector<ui::GridColumn> c;
  for (int i = 0; i < 6; ++i) {
    c.push_back(Grid_Column(ui::CellKind::Real, std::string(1, letter) + "_" + std::to_string(first + i),
                            std::string(kCoefficientFormat)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

}  // namespace

// The signed Nba of the pattern selects the entries of shown, and display, the two buttons and OK
// all walk that list. A cell without an entry is therefore never filled from a slot or stored in
// one.
void Background_Definition_Dialog(int p) {
  detail::Note_Opened(kBackgroundDefinitionDialog);
  const int nba = detail::Signed_Nba(p);
  std::string kind;
  std::string top_caption = "Debye Polynomial";
  std::string bottom_caption = "Background Polynomial";
  std::vector<Shown_Slot> shown;
  bool top = false, bottom = false;
  // Adds count neighbouring coefficients from index 1 of a grid on: add(1106, 13, 6) puts
  // coefficients 13 to 18 at indexes 1 to 6.
  auto add = [&](int grid, int first, int count) {
    for (int i = 1; i <= count; ++i) shown.push_back({grid, i, first + i - 1});
  };
  switch (nba) {
    case -4:
    case -3:
      kind = nba == -4 ? "12 Coefficients Fourier-Cosine series background: " : "12 Coefficients Polynomial Background: ";
      top = true;
      add(1106, 1, 6);
      add(1197, 7, 6);
      top_caption = "Background Polynomial";
      bottom_caption = " ";
      break;
    // The polynomial takes coefficients 1 to 6 and the Debye part 13 to 24, that is slots 14 to 19
    // and 26 to 37. Numbers 7 to 12 are not shown for this kind.
    case -1:
      kind = "Debye-like (12 Coeff.) + Polynomial Function: ";
      top = bottom = true;
      add(1106, 13, 6);
      add(1197, 19, 6);
      add(1042, 1, 6);
      break;
    case 0:
      kind = "6 Coefficients Polynomial Background: ";
      bottom = true;
      add(1042, 1, 6);
      top_caption = " ";
      break;
    case 1:
      kind = "Background read from file and transformed by 4 coefficients expression: ";
      bottom = true;
      add(1042, 1, 4);
      bottom_caption = " ";
      break;
    // Any other value, point sets included, leaves before a grid is made or a window shown.
    default: return;
  }
  // All three grids are made for every kind; those the kind does not use are disabled below.
  ui::WGridCreate(kBackgroundDefinitionDialog, 1106, coefficient_columns('d', 0), 1, 1);
  ui::WGridCreate(kBackgroundDefinitionDialog, 1197, coefficient_columns('d', 6), 1, 1);
  ui::WGridCreate(kBackgroundDefinitionDialog, 1042, coefficient_columns('a', 0), 1, 1);
  ui::WGridLabelRow(1106, 1, "Coefficents");
  ui::WGridLabelRow(1197, 1, "Coefficents");
  ui::WGridLabelRow(1042, 1, "Coefficients");
  if (!top) {
    ui::WFieldEnable(1106, false);
    ui::WFieldEnable(1197, false);
  }
  if (!bottom) ui::WFieldEnable(1042, false);
  // Four coefficients fill columns 1 to 8 of this grid, so the two remaining pairs, 9 to 12, are
  // locked.
  if (nba == 1)
    for (int c = 9; c <= 12; ++c) ui::WGridStateCell(1042, c, 1, true);
  auto slot = [&](const Shown_Slot& s) -> job::Parameter_Slot& { return job::Global_Slot(p, 13 + s.coefficient); };
  // Without a state each cell shows what its own code says; the two buttons pass a state that is
  // shown for every coefficient instead. The codes in the job stay as they are until OK.
  auto show_all = [&](std::optional<std::string_view> state) {
    Code_Use_Histogram counts;
    for (const Shown_Slot& s : shown) {
      const job::Parameter_Slot& v = slot(s);
      const std::string st = state ? std::string(*state) : Refinement_Code_State(v.Code);
      Put_Code_Cell(s.grid, 2 * s.index - 1, 1, v.Value, st, kCoefficientFormat);
    }
  };
  show_all(std::nullopt);
  // Shown once its grids are made, so that the window takes their size.
  detail::Show_Dialog(kBackgroundDefinitionDialog, [&](ui::DialogResource& r) {
    r.caption = kind + pattern_tag(p);
    for (ui::ControlResource& c : r.controls) {
      if (c.number == 1202) c.caption = top_caption;
      if (c.number == 1203) c.caption = bottom_caption;
    }
  });

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kBackgroundDefinitionDialog) {
      // The boxes are in the even columns, each to the right of its value.
      Refine_Box_Clicked(m, 2, kCoefficientFormat);
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kBackgroundDefinitionDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll: show_all(kStateRefined); break;
      case kFixAll: show_all(kStateFixed); break;
      case kHelpButton: detail::Open_Help_Page("dialog_refpatbackground.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // Unlike the points dialog, an unreadable cell does not end the loop: the other
        // coefficients and all the codes are still stored, and the dialog then stays open with the
        // message.
        bool complete = true;
        for (const Shown_Slot& s : shown) {
          job::Parameter_Slot& v = slot(s);
          // An unreadable cell keeps the slot's value: never the kit's undefined one.
          if (const std::optional<float> x = kept_or_read(s.grid, 2 * s.index - 1, 1, v.Value, kCoefficientFormat))
            v.Value = *x;
          else
            complete = false;
          Read_Refine_Box(s.grid, 2 * s.index, 1, v.Code);
        }
        // Marked before the completeness test, because values and codes may already have been
        // stored even when a cell was unreadable.
        Mark_Job_Changed();
        if (!complete) {
          msg::Error_Stop_Message("Some fields are undefined");
          return detail::Loop_Step::Continue;
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kBackgroundDefinitionDialog, handle);
  detail::Close_Dialog(kBackgroundDefinitionDialog);
}

}  // namespace editor::dialogs
