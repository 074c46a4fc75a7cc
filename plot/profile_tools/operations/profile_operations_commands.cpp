// Dialogs of the profile operations over the kit. Dialogs 140, 141 and 159
// are modeless with the command's own message loop (an expose message puts
// the plot back meanwhile); dialog 139 is modal. Every exit path closes the
// dialog and removes its widgets.
#include "profile_tools/operations/profile_operations_commands.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>

#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/views_state.h"
#include "profile_tools/operations/profile_operations.h"

namespace plot::profile_tools {

namespace ui = platform::ui;

namespace {

// Builds one entry of a dialog's control list. The by-value strings are moved in, and any field
// not set here keeps its default until the caller changes it, as the resource table does for
// beside, enabled, value and the limits.
ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// Closes a modeless dialog and its widgets.
void close_dialog(int id) {
  // Radio groups, lists and grids are created under the dialog's number and are not part of its
  // control list, so they need a removal of their own besides the closing.
  ui::remove_widgets_of(id);
  ui::close_modeless_dialog(id);
}

// Reads a text field as a number. A closed dialog, a control without a string and text the parser
// rejects all give nullopt, so callers need a single test and can leave the grid as it was.
std::optional<float> real_field(int dialog, int control_number) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return std::nullopt;
  const std::optional<std::string> text = d->get_string(control_number);
  if (!text) return std::nullopt;
  return tavelox::textio::parse_float(*text);
}

// Runs dialog 140 for both filters: set up the fields, loop on messages until OK, Cancel or a
// close request, copy the fields into a request, close the dialog, and only then compute. Nothing
// is smoothed unless OK was pressed.
void smoothing_command(Smoothing_Method method) {
  const bool fourier = method == Smoothing_Method::Fourier;
  // The radio group is made before the dialog is shown, so that the dialog
  // is laid out with it.
  ui::WListCreate(kDialogSmoothing, kSmoothingChoice, ui::WidgetKind::Radio, {"First profile", "All profiles"});
  ui::WListSelect(kSmoothingChoice, 1);
  // With a single graph the group is locked on the entry selected just above, so the request then
  // applies to the first profile.
  if (views::Plot().Graph_Kind == "single") ui::WFieldEnable(kSmoothingChoice, false);
  if (!ui::show_modeless_dialog(kDialogSmoothing)) {
    ui::remove_widgets_of(kDialogSmoothing);
    return;
  }
  ui::Dialog* d = ui::modeless_dialog(kDialogSmoothing);
  d->put_string(kSmoothingLabel, fourier ? "No. points for Fourier window" : "Select order polynomial");
  // The label text is set after the dialog is already on screen, so the field has to be refreshed
  // for the new text to appear.
  ui::refresh_modeless_field(kDialogSmoothing, kSmoothingLabel);
  // The polynomial order is fixed by the five-point weights.
  if (!fourier) ui::modeless_field_state(kDialogSmoothing, kSmoothingNumber, false);
  bool ok = false;
  for (;;) {
    const ui::Message m = ui::wait_message();
    // Tested before the window filter below, because the repaint concerns the main plot and not
    // this dialog. Moved after the filter, expose messages of other windows would be dropped and
    // the plot would stay blank.
    if (m.type == ui::MessageType::Expose) {
      views::Plot_Repaint();
      continue;
    }
    if (m.type == ui::MessageType::CloseRequest) break;
    if (m.window != kDialogSmoothing) continue;
    if (m.type == ui::kMessageFieldChanged && m.current == kSmoothingChoice) {
      // "New smoothed profile" belongs to the first profile only.
      ui::modeless_field_state(kDialogSmoothing, kSmoothingNewProfile, ui::WGetValue(kSmoothingChoice).value_or(1) == 1);
      continue;
    }
    if (m.type != ui::kMessagePushButton) continue;
    if (m.value == ui::kButtonCancel) break;
    if (m.value == ui::kButtonOk) {
      ok = true;
      break;
    }
  }
  if (!ok) {
    close_dialog(kDialogSmoothing);
    return;
  }
  // The fields are gathered while the dialog is still open: d points into it and the radio group
  // goes with its widgets. After close_dialog neither may be used. A field that cannot be read
  // becomes 0 or false.
  Smoothing_Request rq;
  rq.method = method;
  rq.number = d->get_integer(kSmoothingNumber).value_or(0);
  rq.choice = ui::WGetValue(kSmoothingChoice).value_or(0);
  rq.new_profile = d->get_check_box(kSmoothingNewProfile).value_or(false);
  // The dialog carries this box for both methods, but a tick counts for the Fourier filter only;
  // the polynomial filter gets false whatever the box shows.
  rq.efficiency_file = fourier && d->get_check_box(kSmoothingEfficiency).value_or(false);
  close_dialog(kDialogSmoothing);
  const Operation_Result r = Smooth_Profiles(rq);
  // Notes come first, one box each, then the error. Both can occur in one run, since a failed
  // efficiency file is reported after the smoothing itself has been done.
  for (const std::string& note : r.notes) tavelox::messages::Error_Stop_Message(note);
  if (r.error) tavelox::messages::Error_Stop_Message(r.message);
}

}  // namespace

std::vector<ui::DialogResource> Profile_Operations_Dialog_Resources() {
  using K = ui::ControlKind;
  ui::DialogResource diff{kDialogDifference, "Difference of profiles", {}};
  diff.controls = {control(1008, K::Label, "Profile A"), control(1031, K::Label, "Profile B"),
                   control(ui::kButtonOk, K::PushButton, "OK"), control(ui::kButtonCancel, K::PushButton, "Cancel")};
  // Each list stands under its own label (both labels came first, then both
  // lists, and which was A could not be seen).
  diff.controls[0].beside = kDifferenceListA;
  diff.controls[1].beside = kDifferenceListB;
  ui::DialogResource smooth{kDialogSmoothing, "Smoothing / filtering", {}};
  // The labels the commands set are greyed text fields: the kit puts texts
  // into text fields only.
  ui::ControlResource smooth_label = control(kSmoothingLabel, K::Text, "");
  smooth_label.enabled = false;
  ui::ControlResource sum_label = control(kSumAverageLabel, K::Text, "", "Label");
  sum_label.enabled = false;
  // The limits 1 to 250 serve the Fourier window. The polynomial command greys the field, so its
  // starting value of 5 is what that method receives.
  ui::ControlResource number = control(kSmoothingNumber, K::Integer, "");
  number.value = 5;
  number.minimum = 1;
  number.maximum = 250;
  smooth.controls = {smooth_label, control(kSmoothingNumberCaption, K::Label, "Value"), number,
                     control(kSmoothingNewProfile, K::CheckBox, "Create a new smoothed profile"),
                     control(kSmoothingEfficiency, K::CheckBox, "Efficiency file: Raw/Smoothed"),
                     control(kSmoothingGroup, K::Group, "Apply over"),
                     control(ui::kButtonOk, K::PushButton, "OK"), control(ui::kButtonCancel, K::PushButton, "Cancel")};
  ui::DialogResource sum{kDialogSumAverage, "Summation/Average of profiles", {}};
  sum.controls = {sum_label, control(kSelectAll, K::PushButton, "Selec. All"),
                  control(kDeselectAll, K::PushButton, "Deselec. All"), control(ui::kButtonOk, K::PushButton, "OK"),
                  control(ui::kButtonCancel, K::PushButton, "Cancel")};
  ui::DialogResource mult{kDialogMultiplyShift, "Multiply Y / Shift X", {}};
  mult.controls = {
      control(kMultiplyHeading, K::Group, "Multiply-Y / Shift-X patterns by user given values"),
      control(kNormaliseCaption, K::Label, "Maximum to normalise to"),
      control(kNormaliseValue, K::Text, "", "0.0000"),
      control(kNormaliseButton, K::PushButton, "Set Y-Multipliers to normalize maxima to the given value"),
      control(kShiftCaption, K::Label, "X-Shift for every row"),
      control(kShiftValue, K::Text, "", "0.0000"),
      control(kShiftButton, K::PushButton, "Set X-Shift"),
      control(kMultiplierCaption, K::Label, "Y-Multiplier for every row"),
      control(kMultiplierValue, K::Text, "", "1.0000"),
      control(kMultiplierButton, K::PushButton, "Set Y-Multiplier"),
      control(kSaveShiftsButton, K::PushButton, "Save Shifts/Mult"),
      control(kSelectAll, K::PushButton, "Selec. All"),
      control(kDeselectAll, K::PushButton, "Deselec. All"),
      control(kApplyButton, K::PushButton, "Apply"),
      control(kCloseButton, K::PushButton, "Close")};
  return {diff, smooth, sum, mult};
}

void Smooth_Polynomial_Profiles() { smoothing_command(Smoothing_Method::Polynomial); }
void Smooth_Spectral_Profiles() { smoothing_command(Smoothing_Method::Fourier); }

// Shows the modal dialog with two identical lists and hands the chosen pair to
// Difference_Of_Profiles. Status is set to -1 at once, so the early returns need only fill in the
// message.
void Difference_Profiles(int& status, std::string& message) {
  status = -1;
  const int n = Profile_Table().nperfiles;
  std::vector<std::string> entries;
  // Entries are added in slot order from 1, so the 1-based position picked in a list is also the
  // slot number: the third entry is slot 3.
  for (int i = 1; i <= n; ++i) entries.push_back(Difference_List_Entry(i));
  if (!ui::WDialogLoad(kDialogDifference)) {
    message = "Unable to open the dialog \"Difference of profiles\"";
    return;
  }
  ui::WListCreate(kDialogDifference, kDifferenceListA, ui::WidgetKind::List, entries);
  ui::WListCreate(kDialogDifference, kDifferenceListB, ui::WidgetKind::List, entries);
  // An empty table has no entry to preselect. The values read after the dialog then fall back to
  // 0, which is no valid slot, and go to Difference_Of_Profiles as they are.
  if (n > 0) {
    ui::WListSelect(kDifferenceListA, 1);
    ui::WListSelect(kDifferenceListB, 1);
  }
  const int pressed = ui::WDialogShow();
  // Both selections must be read before the widgets are removed on the next lines, whichever
  // button ended the dialog.
  const int a = ui::WGetValue(kDifferenceListA).value_or(0);
  const int b = ui::WGetValue(kDifferenceListB).value_or(0);
  ui::remove_widgets_of(kDialogDifference);
  ui::WDialogUnload();
  if (pressed != ui::kButtonOk) {
    message = "Cancelled";
    return;
  }
  Difference_Of_Profiles(a, b, status, message);
}

// Lists all profiles in a grid, lets the user tick some and passes the ticked slots on. Error
// starts as true, so a dialog that fails to open or is cancelled needs only its message; after OK
// the computation decides the outcome.
void Sum_Average_Profiles(int mode, bool& error, std::string& message) {
  error = true;
  Profile_Table_Type& t = Profile_Table();
  const int n = t.nperfiles;
  // The vector counts from 0 but the grid calls count columns from 1, so columns[3] is the tick
  // box addressed as column 4 below.
  std::vector<ui::GridColumn> columns(4);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Text, "Kind", {}, {}, INT_MIN, INT_MAX, 10};
  columns[2] = {ui::CellKind::Integer, "Points", {}, {}, INT_MIN, INT_MAX, 0};
  columns[3] = {ui::CellKind::CheckBox, "Select", {}, {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogSumAverage, kSumAverageGrid, columns, n, std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    ui::WGridPutCellString(kSumAverageGrid, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridPutCellString(kSumAverageGrid, 2, i, t.Prf(i).Kind.trimmed());
    ui::WGridPutCellInteger(kSumAverageGrid, 3, i, static_cast<int>(t.Mono(i).X.size()));
    ui::WGridPutCellCheckBox(kSumAverageGrid, 4, i, false);
    // The first three columns are for display only and are locked. The tick box is locked as well
    // for kinds that cannot be summed.
    for (int c = 1; c <= 3; ++c) ui::WGridStateCell(kSumAverageGrid, c, i, true);
    if (!Sum_Average_Tickable(t.Prf(i))) ui::WGridStateCell(kSumAverageGrid, 4, i, true);
  }
  if (!ui::show_modeless_dialog(kDialogSumAverage)) {
    ui::remove_widgets_of(kDialogSumAverage);
    message = "Unable to open the dialog \"Summation/Average of profiles\"";
    return;
  }
  ui::modeless_dialog(kDialogSumAverage)->put_string(kSumAverageLabel, mode == 0 ? "Sum of profiles" : "Average of profiles");
  ui::refresh_modeless_field(kDialogSumAverage, kSumAverageLabel);
  bool ok = false;
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) {
      views::Plot_Repaint();
      continue;
    }
    if (m.type == ui::MessageType::CloseRequest) break;
    if (m.type != ui::kMessagePushButton || m.window != kDialogSumAverage) continue;
    if (m.value == ui::kButtonCancel) break;
    if (m.value == ui::kButtonOk) {
      ok = true;
      break;
    }
    if (m.value == kDeselectAll) {
      for (int i = 1; i <= n; ++i) ui::WGridPutCellCheckBox(kSumAverageGrid, 4, i, false);
    } else if (m.value == kSelectAll) {
      for (int i = 1; i <= n; ++i) {
        // The kind is tested again here because this sets the box from code: without the test,
        // "Selec. All" would tick the locked PRF and MONO rows too.
        if (Sum_Average_Tickable(t.Prf(i))) ui::WGridPutCellCheckBox(kSumAverageGrid, 4, i, true);
      }
    }
  }
  std::vector<int> sel;
  // Ticks are collected before the grid is removed, and only after OK. Walking the rows upwards
  // gives the increasing order Sum_Average_Of_Profiles expects: ticks on rows 3 and 1 give {1, 3}.
  for (int i = 1; ok && i <= n; ++i) {
    if (ui::WGridGetCellCheckBox(kSumAverageGrid, 4, i).value_or(false)) sel.push_back(i);
  }
  close_dialog(kDialogSumAverage);
  if (!ok) {
    message = "Cancelled";
    return;
  }
  Sum_Average_Of_Profiles(mode, sel, error, message);
}

void Efficiency_Correction(bool& error, std::string& message) {
  if (!Efficiency_Correction_Precheck(error, message)) return;
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Open;
  fs.filter = "Input Efficiency File |*.eff;*.xy|";
  fs.title = "Select Eff files to open";
  const std::optional<std::string> file = ui::WSelectFile(fs);
  // Leaving the selector is not a failure: error and message stay as the precheck left them, and
  // no profile is touched.
  if (!file) return;
  Efficiency_Correction_From_File(*file, error, message);
}

// Keeps the dialog open over any number of Apply presses. Filling the grid changes no profile;
// only Apply does, and only for ticked rows. The function always returns with error true, and the
// message tells how the dialog ended.
void Multiply_Shift_Profiles(bool& error, std::string& message) {
  error = true;
  Profile_Table_Type& t = Profile_Table();
  const int n = t.nperfiles;
  std::vector<ui::GridColumn> columns(4);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::CheckBox, "Select", {}, {}, INT_MIN, INT_MAX, 0};
  columns[2] = {ui::CellKind::Real, "X-Shift", "(f10.4)", {}, INT_MIN, INT_MAX, 0};
  columns[3] = {ui::CellKind::Real, "Y-Multiplier", "(f12.5)", {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogMultiplyShift, kMultiplyGrid, columns, n, std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    ui::WGridPutCellString(kMultiplyGrid, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridStateCell(kMultiplyGrid, 1, i, true);
    ui::WGridPutCellCheckBox(kMultiplyGrid, 2, i, false);
    // Rows start at the neutral values, shift 0 and multiplier 1, so a row that is ticked but not
    // edited adds nothing to its profile.
    ui::WGridPutCellReal(kMultiplyGrid, 3, i, 0.0);
    ui::WGridPutCellReal(kMultiplyGrid, 4, i, 1.0);
  }
  if (!ui::show_modeless_dialog(kDialogMultiplyShift)) {
    ui::remove_widgets_of(kDialogMultiplyShift);
    message = "Unable to open the dialog \"Multiply Y / Shift X\"";
    return;
  }
  // Reads a real cell, replacing an empty or undefined one by the neutral value given. Without
  // this the undefined marker would be applied to the data as if it were a shift or multiplier.
  auto cell = [](int column, int row, float fallback) {
    const std::optional<double> v = ui::WGridGetCellReal(kMultiplyGrid, column, row);
    return v && *v != ui::kUndefinedReal ? static_cast<float>(*v) : fallback;
  };
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) {
      views::Plot_Redraw();
      continue;
    }
    if (m.type == ui::MessageType::CloseRequest) {
      message = "Cancelled";
      break;
    }
    if (m.type != ui::kMessagePushButton || m.window != kDialogMultiplyShift) continue;
    if (m.value == kCloseButton) {
      message = "Cancelled";
      break;
    }
    if (m.value == kShiftButton || m.value == kMultiplierButton) {
      const std::optional<float> v = real_field(kDialogMultiplyShift, m.value == kShiftButton ? kShiftValue : kMultiplierValue);
      // Text that is not a number leaves the whole column unchanged and the dialog open.
      if (!v) continue;
      for (int i = 1; i <= n; ++i) ui::WGridPutCellReal(kMultiplyGrid, m.value == kShiftButton ? 3 : 4, i, *v);
    } else if (m.value == kNormaliseButton) {
      const std::optional<float> v = real_field(kDialogMultiplyShift, kNormaliseValue);
      if (!v) continue;
      // Each row gets its own factor from its profile's current maximum: for a target of 1000, a
      // maximum of 200 gives 5 and one of 500 gives 2. Unticked rows are filled too, but Apply
      // passes over them.
      for (int i = 1; i <= n; ++i) ui::WGridPutCellReal(kMultiplyGrid, 4, i, Normalising_Multiplier(i, *v));
    } else if (m.value == kSelectAll || m.value == kDeselectAll) {
      for (int i = 1; i <= n; ++i) ui::WGridPutCellCheckBox(kMultiplyGrid, 2, i, m.value == kSelectAll);
    } else if (m.value == kApplyButton) {
      std::vector<Multiply_Shift_Row> rows(static_cast<std::size_t>(n));
      for (int i = 1; i <= n; ++i) {
        // Grid rows count from 1 and the vector from 0, so rows[0] describes slot 1.
        Multiply_Shift_Row& r = rows[static_cast<std::size_t>(i - 1)];
        r.ticked = ui::WGridGetCellCheckBox(kMultiplyGrid, 2, i).value_or(false);
        r.shift = cell(3, i, 0.0f);
        r.multiplier = cell(4, i, 1.0f);
      }
      Apply_Multiply_Shift(rows, error, message);
      // An error, such as no ticked row, ends the dialog with the message from
      // Apply_Multiply_Shift. After success the loop goes on with the grid as it stands, so a
      // second Apply with shift 0.5 moves the profile by 1.0 in total.
      if (error) break;
      views::Plot_Redraw();
    } else if (m.value == kSaveShiftsButton) {
      std::string msg;
      // Saves what has been applied so far, not grid values still waiting for Apply. A failure is
      // shown in its own box through a local msg, so the dialog stays open and the caller's
      // message is not disturbed.
      if (!Save_Shifts_Mult(kEfficiencyFileName, msg)) tavelox::messages::Error_Stop_Message(msg);
    }
  }
  // Set again because a successful Apply may have cleared it, and callers are to see true on every
  // way out of the dialog.
  error = true;
  close_dialog(kDialogMultiplyShift);
}

}  // namespace plot::profile_tools
