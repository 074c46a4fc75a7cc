// The dialogs of the Profiles and Options menus (see shell_profile_dialogs.h).
#include "plot/shell/shell_profile_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace tx = tavelox::textio;
using tavelox::messages::Error_Stop_Message;

namespace {

// The one player state, shared by the helpers below and the Player_ functions. Player_Open resets
// it; Player() hands out a reference to it, so a change made through that reference acts at once.
Player_State g_player;
// Written by Normalise_Begin and read by Normalise_Message as the fallback target, so Begin has to
// run first; until then it is 1.
float g_average_monitor = 1.0f;
constexpr const char* kUndefinedValues = "Some values were undefined";

// Sets just the number, kind and caption; everything else keeps the defaults of ControlResource,
// which is why the limits of the player's integer fields are set by hand further down.
ui::ControlResource control(int number, ui::ControlKind kind, std::string caption = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  return c;
}
ui::ControlResource button(int number, std::string caption) {
  return control(number, ui::ControlKind::PushButton, std::move(caption));
}
ui::ControlResource check(int number, std::string caption) {
  return control(number, ui::ControlKind::CheckBox, std::move(caption));
}
ui::ControlResource text(int number, std::string caption = {}) {
  return control(number, ui::ControlKind::Text, std::move(caption));
}

// i is the 1-based profile number. PRF and MONO both count: such profiles are kept out of offset
// and scaling in three places, by the locked check box of the grid, by "Select all" and once more
// on OK.
bool is_prf_kind(int i) {
  const pt::PRF_Profile_Type& prf = pt::Profile_Table().Prf(i);
  return pt::Kind_Is(prf, "PRF") || pt::Kind_Is(prf, "MONO");
}

// A typed real: the whole text (blanks around it aside) must be a finite
// number, else ok is false.
float read_real(ui::Dialog* d, int field, bool& ok) {
  // Cleared first so that each early return below reports a failure; the 0 returned with it is a
  // filler, and callers must test ok before using the value.
  ok = false;
  if (d == nullptr) return 0.0f;
  const std::optional<std::string> s = d->get_string(field);
  if (!s) return 0.0f;
  const char* begin = s->c_str();
  char* end = nullptr;
  const float v = std::strtof(begin, &end);
  // end == begin means no number was found at all. strtof also accepts "inf" and "nan" and gives
  // infinity for a value too large such as 1e50, hence the test for a finite result.
  if (end == begin || !std::isfinite(v)) return 0.0f;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything left after the number and its trailing blanks refuses the text: "12.5 " gives 12.5,
  // while "12.5x" stops at the x and fails.
  if (*end != '\0') return 0.0f;
  ok = true;
  return v;
}

// Formats in a width of 14 with d decimals, then drops the leading padding so the field starts
// with the number. If the text were all blanks, find_first_not_of gives npos and the erase empties
// it.
std::string real_text(float v, int d) {
  std::string s = tx::fmt_f(v, 14, d);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// A grid of the loaded profiles: file name, kind and a check box (column 3).
void profile_grid(int dialog, int grid, bool lock_prf) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // A negative count is taken as an empty table, giving a grid without rows.
  const int n = std::max(0, t.nperfiles);
  std::vector<ui::GridColumn> columns(3);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Text, "Kind", {}, {}, INT_MIN, INT_MAX, 10};
  columns[2] = {ui::CellKind::CheckBox, "Select", {}, {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(dialog, grid, columns, n, std::max(100, n));
  for (int i = 1; i <= n; ++i) {
    ui::WGridLabelRow(grid, i, tx::fmt_i(i, 4));
    ui::WGridPutCellString(grid, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridPutCellString(grid, 2, i, t.Prf(i).Kind.trimmed());
    // State true locks a cell here, the opposite sense to modeless_field_state, where true enables
    // the field. Name and kind are for reading only; the check box stays open unless the next test
    // locks it.
    ui::WGridStateCell(grid, 1, i, true);
    ui::WGridStateCell(grid, 2, i, true);
    ui::WGridPutCellCheckBox(grid, 3, i, false);
    // Offset and scaling pass lock_prf as true. The delete dialog passes false, so there a PRF
    // profile can be ticked like the others.
    if (lock_prf && is_prf_kind(i)) ui::WGridStateCell(grid, 3, i, true);
  }
}

// Turns a check box column into 0/1 flags. Rows are 1-based and the vector 0-based, so profile 3
// is found at index 2; an unreadable cell counts as not ticked.
std::vector<int> checked_rows(int grid, int column) {
  const int n = std::max(0, pt::Profile_Table().nperfiles);
  std::vector<int> v(static_cast<std::size_t>(n), 0);
  for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = ui::WGridGetCellCheckBox(grid, column, i).value_or(false) ? 1 : 0;
  return v;
}

// The widgets, such as the grids made at run time, belong to the dialog and are removed while it
// still exists; the dialog itself goes second.
void close_dialog(int id) {
  ui::remove_widgets_of(id);
  ui::close_modeless_dialog(id);
}

// What differs between the three dialogs that share the Selection_ functions. Just the first
// nfields entries of fields are real; a spare slot holds 0 and must not be used as a field number.
struct Selection_Setup {
  int dialog, grid, manual_box;
  std::array<int, 3> fields;
  int nfields;
  const char* none_message;
};
// The index is the parameter "which": 0 offset, 1 scaling X, 2 scaling Y. Selection_Message tests
// these numbers directly to choose the operation and the axis, so the order of the rows matters.
constexpr Selection_Setup kSelections[3] = {
    {kDialogOffset, 1340, 1343, {1341, 1342, 0}, 2, "No files have been selected for offset/align. Operation cancelled"},
    {kDialogScaleX, 1416, 1417, {1418, 1419, 1420}, 3, "No files have been selected for scaling X. Operation cancelled"},
    {kDialogScaleY, 1412, 1411, {1413, 1414, 1415}, 3, "No files have been selected for scaling Y. Operation cancelled"},
};

void show_position() {
  Player_State& p = g_player;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Guards the table lookups below. A position outside the loaded profiles skips the redraw as
  // well.
  if (p.position < 1 || p.position > t.nperfiles) return;
  if (ui::Dialog* d = ui::modeless_dialog(kDialogPlayer)) {
    d->put_string(1315, t.Prf(p.position).Filename.trimmed());
    d->put_string(1352, t.Mono(p.position).Title.trimmed());
    const float temp = t.Mono(p.position).T_Sample;
    if (temp > 0.0001f) d->put_string(1735, tx::fmt_f(temp, 8, 2) + " K    " + tx::fmt_f(temp - 273.16f, 8, 2) + " C");
    d->put_integer(1221, p.position);
    for (int f : {1315, 1352, 1735, 1221}) ui::refresh_modeless_field(kDialogPlayer, f);
  }
  // Outside the dialog test, so the plot follows the position even when the player dialog is not
  // there.
  views::Plot_Redraw();
}

// Makes the current profile visible. With keep set, the profiles already shown stay on and the
// curves pile up; without it the list is cleared first. Entries are numbered from 1, and the clamp
// keeps the index inside the list whatever the position is.
void only_position_shown() {
  Player_State& p = g_player;
  views::Plot_State& ps = views::Plot();
  if (!p.keep) std::fill(ps.Profile_Shown.begin(), ps.Profile_Shown.end(), false);
  ps.Profile_Shown[static_cast<std::size_t>(std::clamp(p.position, 1, views::kMaxProfiles))] = true;
}

// Undoes what the Play button did: Play and Step are enabled again and the timer stops. Clearing
// playing matters too, since Player_Message ignores a timer message that arrives afterwards.
void pause() {
  Player_State& p = g_player;
  if (ui::Dialog* d = ui::modeless_dialog(kDialogPlayer)) {
    d->set_enabled(1348, true);
    d->set_enabled(1354, true);
  }
  if (ui::timer_running(kPlayerTimer)) ui::stop_timer(kPlayerTimer);
  p.playing = false;
}

// The advance rule; false when the end stops the player.
void advance(bool from_timer) {
  Player_State& p = g_player;
  views::Plot_State& ps = views::Plot();
  const int n = pt::Profile_Table().nperfiles;
  // The end depends on the direction: with 5 profiles it is position 5 going forward and position
  // 1 in reverse. The comparisons are inclusive, so a position beyond the end counts as the end.
  const bool at_end = p.reverse ? p.position <= 1 : p.position >= n;
  if (!at_end) {
    p.position += p.reverse ? -1 : 1;
  } else if (p.auto_repeat) {
    // Starting a new round clears the list even with keep set; otherwise the curves kept from the
    // last round would still be on the plot.
    std::fill(ps.Profile_Shown.begin(), ps.Profile_Shown.end(), false);
    p.position = p.reverse ? n : 1;
  } else if (from_timer) {
    // Reached at the end without auto repeat. The timer has to be stopped here, while a press of
    // Step at the end simply leaves the position where it is.
    pause();
  }
  only_position_shown();
  show_position();
}

}  // namespace

// Opens the dialog for "which" and brings it to its starting state. On true the caller feeds
// messages to Selection_Message until that returns false and then calls End_Profile_Dialog; on
// false nothing was opened and r.message says so.
bool Selection_Begin(int which, Dialog_Run& r) {
  const Selection_Setup& s = kSelections[std::clamp(which, 0, 2)];
  r = Dialog_Run{};
  if (!ui::show_modeless_dialog(s.dialog)) {
    r.message = "Unable to open the dialog";
    return false;
  }
  profile_grid(s.dialog, s.grid, true);
  ui::Dialog* d = ui::modeless_dialog(s.dialog);
  // The typed values start disabled to agree with the manual box, which is ticked just below;
  // Selection_Message switches them when the box changes.
  for (int k = 0; k < s.nfields; ++k) ui::modeless_field_state(s.dialog, s.fields[static_cast<std::size_t>(k)], false);
  d->put_check_box(s.manual_box, true);
  ui::refresh_modeless_field(s.dialog, s.manual_box);
  return true;
}

// Handles one message: true means go on, false means the dialog is finished. How it finished is in
// r: status 0 for an accepted choice, otherwise a message with the reason. The dialog itself is
// left for the caller to close.
bool Selection_Message(int which, const ui::Message& m, Dialog_Run& r) {
  const Selection_Setup& s = kSelections[std::clamp(which, 0, 2)];
  ui::Dialog* d = ui::modeless_dialog(s.dialog);
  const int n = std::max(0, pt::Profile_Table().nperfiles);
  // Tested before the window number, because the exposed area may be the plot and not this dialog.
  if (m.type == ui::MessageType::Expose) {
    views::Plot_Repaint();
    return true;
  }
  // A dialog that has vanished is treated as cancelled, which keeps the caller's loop from waiting
  // for ever. A close request for another window is not taken as one for this dialog.
  if (d == nullptr || (m.type == ui::MessageType::CloseRequest && m.window == s.dialog)) {
    r.message = "Cancelled";
    return false;
  }
  if (m.window != s.dialog) return true;
  if (m.type == ui::kMessageFieldChanged) {
    // The message is not examined for which control changed; the manual box is simply read again,
    // and the typed fields are enabled exactly when it is off.
    r.manual = d->get_check_box(s.manual_box).value_or(true);
    for (int k = 0; k < s.nfields; ++k) ui::modeless_field_state(s.dialog, s.fields[static_cast<std::size_t>(k)], !r.manual);
    return true;
  }
  if (m.type != ui::kMessagePushButton) return true;
  if (m.value == 1332 || m.value == 1333) {
    // One expression serves both buttons: 1332 ticks the rows that are not PRF or MONO and unticks
    // those that are, 1333 unticks all rows.
    for (int i = 1; i <= n; ++i) ui::WGridPutCellCheckBox(s.grid, 3, i, m.value == 1332 && !is_prf_kind(i));
    return true;
  }
  if (m.value == ui::kButtonCancel) {
    r.message = "Cancelled";
    return false;
  }
  if (m.value != ui::kButtonOk) return true;
  // Read again rather than relying on the last change message, so the choice is right even if none
  // was received.
  r.manual = d->get_check_box(s.manual_box).value_or(true);
  r.selected = checked_rows(s.grid, 3);
  for (int i = 1; i <= n; ++i)
    if (is_prf_kind(i)) r.selected[static_cast<std::size_t>(i - 1)] = 0;
  // Runs after the PRF rows have been zeroed, so ticking nothing but PRF profiles also ends here.
  // The dialog closes with the message of this operation.
  if (std::none_of(r.selected.begin(), r.selected.end(), [](int v) { return v == 1; })) {
    r.message = s.none_message;
    return false;
  }
  // A manual choice ends with success but changes no profile: the caller receives the manual flag
  // and the selection and carries on from there.
  if (r.manual) {
    r.status = 0;
    return false;
  }
  // Every value is read before any profile changes: one that is not a
  // number refuses the whole change, and so does a scaling that cannot be
  // taken from the values (checked on a profile-free call first).
  float v[3] = {0, 0, 0};
  // Slots beyond nfields stay 0; the offset dialog, for instance, fills just v[0] and v[1].
  for (int k = 0; k < s.nfields; ++k) {
    bool ok = false;
    v[k] = read_real(d, s.fields[static_cast<std::size_t>(k)], ok);
    if (!ok) {
      r.message = kUndefinedValues;
      return false;
    }
  }
  // Profile number 0 asks for the check alone. The axis is 0 for X and 1 for Y, so which 1 becomes
  // axis 0 and which 2 becomes axis 1. On refusal the reason is already in r.message.
  if (which != 0 && !Scale_Profile_Linear(0, which == 1 ? 0 : 1, v[0], v[1], v[2], r.message)) return false;
  for (int i = 1; i <= n; ++i) {
    if (r.selected[static_cast<std::size_t>(i - 1)] != 1) continue;
    if (which == 0)
      Offset_Profile(i, v[0], v[1]);
    else
      Scale_Profile_Linear(i, which == 1 ? 0 : 1, v[0], v[1], v[2], r.message);
  }
  r.status = 0;
  return false;
}

// Runs the whole dialog in a loop of its own. End_Profile_Dialog is called only after a successful
// Begin, as there is nothing to close otherwise.
void Selection_Dialog(int which, bool& manual, std::vector<int>& selected, int& status, std::string& message) {
  Dialog_Run r;
  if (Selection_Begin(which, r)) {
    while (Selection_Message(which, ui::wait_message(), r)) {
    }
    End_Profile_Dialog(kSelections[std::clamp(which, 0, 2)].dialog);
  }
  manual = r.manual;
  // On a cancel the flags were not collected, so the caller's vector keeps its old contents. After
  // OK it is replaced, even when no row was ticked and the status is a failure.
  if (!r.selected.empty() || r.status == 0) selected = r.selected;
  status = r.status;
  message = r.message;
}

// Refuses while a PRF profile is in memory, before anything is opened. The dialog then starts from
// the last shift held in the shell state.
bool Shift_Begin(Dialog_Run& r) {
  r = Dialog_Run{};
  Shell_State& s = Shell();
  if (s.Prf_Loaded) {
    r.message = "Profile PRF in memory. Operation not permitted";
    return false;
  }
  if (!ui::show_modeless_dialog(kDialogShift)) return false;
  ui::Dialog* d = ui::modeless_dialog(kDialogShift);
  // Both fields of each axis get the last shift, but Shift_Message reads back just 1334 for X and
  // 1335 for Y; 1336 and 1337 keep the previous values in sight.
  d->put_string(1334, real_text(s.Last_Shift_X, 4));
  d->put_string(1336, real_text(s.Last_Shift_X, 4));
  d->put_string(1335, real_text(s.Last_Shift_Y, 4));
  d->put_string(1337, real_text(s.Last_Shift_Y, 4));
  for (int f : {1334, 1335, 1336, 1337}) ui::refresh_modeless_field(kDialogShift, f);
  return true;
}

bool Shift_Message(const ui::Message& m, Dialog_Run& r) {
  // No return here: an Expose for this dialog falls through to the push button test, which sends
  // it back with true.
  if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
  ui::Dialog* d = ui::modeless_dialog(kDialogShift);
  if (d == nullptr) {
    r.message = "Cancelled";
    return false;
  }
  if (m.window != kDialogShift) return true;
  if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) {
    r.message = "Cancelled";
    return false;
  }
  if (m.type != ui::kMessagePushButton || m.value != ui::kButtonOk) return true;
  bool okx = false, oky = false;
  const float sx = read_real(d, 1334, okx), sy = read_real(d, 1335, oky);
  // Both values must be good before Shift_Profiles is called, so a bad Y cannot leave the profiles
  // shifted in X alone.
  if (!okx || !oky) {
    r.message = kUndefinedValues;
    return false;
  }
  // The status and message come from the operation itself, and the dialog ends whether or not it
  // succeeded.
  Shift_Profiles(sx, sy, r.status, r.message);
  return false;
}

void Shift_Profiles_Dialog(int& status, std::string& message) {
  Dialog_Run r;
  if (Shift_Begin(r)) {
    while (Shift_Message(ui::wait_message(), r)) {
    }
    End_Profile_Dialog(kDialogShift);
  }
  status = r.status;
  message = r.message;
}

// Keeps its own loop and returns no result. The grid shows all loaded profiles with none ticked,
// and nothing is deleted before the question has been answered.
void Delete_Profiles_Dialog() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles < 1 || !ui::show_modeless_dialog(kDialogDelete)) return;
  profile_grid(kDialogDelete, 1220, false);
  const int n = t.nperfiles;
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
    if (m.window != kDialogDelete) continue;
    if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) break;
    if (m.type != ui::kMessagePushButton) continue;
    if (m.value == 1409 || m.value == 1410) {
      for (int i = 1; i <= n; ++i) ui::WGridPutCellCheckBox(1220, 3, i, m.value == 1409);
    } else if (m.value == ui::kButtonOk) {
      // The flags are taken once and used for both the list in the question and the deletion, so
      // what is named is what goes.
      const std::vector<int> flags = checked_rows(1220, 3);
      std::string list;
      for (int i = 1; i <= n; ++i)
        if (flags[static_cast<std::size_t>(i - 1)] == 1) list += std::string(t.Prf(i).Filename.trimmed()) + '\r';
      // Each flagged profile adds at least its '\r', even with a blank file name, so an empty list
      // means nothing was ticked. The dialog then closes without asking.
      if (list.empty()) break;
      std::string question = "The following profiles will be delete:\r\r" + list + "\rAre you sure?";
      if (question.size() > 500) question.resize(500);
      // Answering No goes back to the dialog with the ticks as they were.
      if (ui::WMessageBox(ui::kButtonsYesNo, ui::kIconExclamation, 2, question, "Warning") == ui::kAnswerNo) continue;
      Delete_Flagged_Profiles(flags);
      // The loop has to end after a deletion: the grid rows and n describe the table as it was
      // before.
      break;
    }
  }
  close_dialog(kDialogDelete);
}

// Sorting happens on each press of Apply (1320), and the dialog stays open for another try. OK and
// Cancel both just close it, so neither takes back a sort already made.
void Sort_Profiles_Dialog() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles < 1 || !ui::show_modeless_dialog(kDialogSort)) return;
  const int n = t.nperfiles;
  std::vector<ui::GridColumn> columns(4);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Text, "Title", {}, {}, INT_MIN, INT_MAX, 180};
  columns[2] = {ui::CellKind::Real, "Temperature", "(f10.3)", {}, INT_MIN, INT_MAX, 0};
  columns[3] = {ui::CellKind::Real, "Custom", "(f10.3)", {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogSort, 1290, columns, n, std::max(100, n));
  // Used at the start and after each sort. It rewrites all cells from the table, so typed values
  // are lost then and the Custom column returns to the row numbers 1 to n.
  auto fill = [&]() {
    for (int i = 1; i <= n; ++i) {
      ui::WGridLabelRow(1290, i, tx::fmt_i(i, 4));
      ui::WGridPutCellString(1290, 1, i, t.Prf(i).Filename.trimmed());
      ui::WGridPutCellString(1290, 2, i, t.Mono(i).Title.trimmed());
      ui::WGridPutCellReal(1290, 3, i, t.Mono(i).T_Sample);
      ui::WGridPutCellReal(1290, 4, i, static_cast<double>(i));
    }
  };
  fill();
  // "Sorting by" (Filename and Title are offered greyed in the original
  // layout; here the group holds the two keys that sort) and "Order".
  ui::WListCreate(kDialogSort, 1022, ui::WidgetKind::Radio, {"Temperature", "Custom field"});
  ui::WListSelect(1022, 1);
  ui::WListCreate(kDialogSort, 1229, ui::WidgetKind::Radio, {"Ascending", "Descending"});
  ui::WListSelect(1229, 1);
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
    if (m.window != kDialogSort) continue;
    // Pressing OK does not sort; an order chosen but not applied is dropped.
    if (m.type == ui::MessageType::CloseRequest ||
        (m.type == ui::kMessagePushButton && (m.value == ui::kButtonCancel || m.value == ui::kButtonOk)))
      break;
    if (m.type != ui::kMessagePushButton || m.value != 1320) continue;
    // Entry 2 of the list is the custom field. With no value to read, the sort falls back to
    // temperature, and the order below to ascending, the entries selected at the start.
    const bool custom = ui::WGetValue(1022).value_or(1) == 2;
    const int mode = ui::WGetValue(1229).value_or(1) == 2 ? 2 : 1;
    std::vector<float> keys(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      // The key is what the grid shows, so an edited temperature steers the sort without being
      // written to T_Sample. A cell that is empty or undefined falls back to the value fill would
      // put there: row 3 of an empty Custom column gets the key 3.
      const std::optional<double> v = ui::WGridGetCellReal(1290, custom ? 4 : 3, i);
      keys[static_cast<std::size_t>(i - 1)] =
          v && *v != ui::kUndefinedReal ? static_cast<float>(*v) : (custom ? static_cast<float>(i) : t.Mono(i).T_Sample);
    }
    // keys follow the present row order, one for each profile. The grid is filled again only
    // afterwards, because fill reads the table in its new order.
    Sort_Profiles_With_Flags(mode, keys);
    fill();
    views::Plot_Redraw();
  }
  close_dialog(kDialogSort);
}

// Checks that normalising is possible at all before opening the dialog, and leaves the average
// monitor for Normalise_Message. The first condition that fails sets the message and ends it.
bool Normalise_Begin(Dialog_Run& r) {
  r = Dialog_Run{};
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (Shell().Prf_Loaded) {
    r.message = "Profile PRF in memory. Operation not permitted";
    return false;
  }
  if (!Files().Uniform_Profiles) {
    r.message = "Normalization impossible: non-uniform profiles";
    return false;
  }
  double sum = 0.0;
  for (int i = 1; i <= t.nperfiles; ++i) {
    // Written as a negated comparison so that a monitor that is not a number is refused along with
    // one below 1.
    if (!(t.Mono(i).Monitor >= 1.0f)) {
      r.message = "Normalization impossible: some profile has no valid monitor";
      return false;
    }
    sum += t.Mono(i).Monitor;
  }
  // Monitors of 1000 and 3000 give 2000, which is offered as the target. An empty table gives 1
  // and avoids the division by zero.
  g_average_monitor = std::max(1.0f, t.nperfiles > 0 ? static_cast<float>(sum / t.nperfiles) : 1.0f);
  if (!ui::show_modeless_dialog(kDialogNormalise)) return false;
  ui::Dialog* d = ui::modeless_dialog(kDialogNormalise);
  // 1345 shows the average for reference; 1346 starts with the same number and is the field read
  // on OK.
  d->put_string(1345, real_text(g_average_monitor, 2));
  d->put_string(1346, real_text(g_average_monitor, 2));
  for (int f : {1345, 1346}) ui::refresh_modeless_field(kDialogNormalise, f);
  return true;
}

bool Normalise_Message(const ui::Message& m, Dialog_Run& r) {
  if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
  ui::Dialog* d = ui::modeless_dialog(kDialogNormalise);
  if (d == nullptr) {
    r.message = "Cancelled";
    return false;
  }
  if (m.window != kDialogNormalise) return true;
  if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) {
    r.message = "Cancelled";
    return false;
  }
  if (m.type != ui::kMessagePushButton || m.value != ui::kButtonOk) return true;
  // A target below 1 (or not a number) is replaced by the average.
  bool ok = false;
  float target = read_real(d, 1346, ok);
  // The fallback is the stored average itself, not the text of field 1345, which was rounded to
  // two decimals.
  if (!ok || !(target >= 1.0f)) target = g_average_monitor;
  // Starts as success and turns to -1 if one of the profiles fails. The loop still goes through
  // the rest, so the others are normalised even when the status reports a failure.
  r.status = 0;
  for (int i = 1; i <= pt::Profile_Table().nperfiles; ++i)
    if (!Normalise_Profile(i, target, r.message)) r.status = -1;
  return false;
}

void Normalize_Monitor_Dialog(int& status, std::string& message) {
  Dialog_Run r;
  if (Normalise_Begin(r)) {
    while (Normalise_Message(ui::wait_message(), r)) {
    }
    End_Profile_Dialog(kDialogNormalise);
  }
  status = r.status;
  message = r.message;
}

namespace {
// The order is Xmin, Xmax, Ymin, Ymax, which does not follow the field numbers. The limits in
// Focus_Begin and the values in Focus_Message are matched to it by position.
constexpr int kFocusFields[4] = {1716, 1717, 1714, 1715};
}  // namespace

bool Focus_Begin(Dialog_Run& r) {
  r = Dialog_Run{};
  views::Plot_State& ps = views::Plot();
  if (!ui::show_modeless_dialog(kDialogFocus)) return false;
  ui::Dialog* d = ui::modeless_dialog(kDialogFocus);
  // The dialog opens with the limits of the present view, so an OK without edits asks for the same
  // view to four decimals.
  const float limits[4] = {ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax};
  for (int k = 0; k < 4; ++k) {
    d->put_string(kFocusFields[k], real_text(limits[k], 4));
    ui::refresh_modeless_field(kDialogFocus, kFocusFields[k]);
  }
  return true;
}

bool Focus_Message(const ui::Message& m, Dialog_Run& r) {
  if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
  ui::Dialog* d = ui::modeless_dialog(kDialogFocus);
  if (d == nullptr) {
    r.message = "Cancelled";
    return false;
  }
  if (m.window != kDialogFocus) return true;
  if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) {
    r.message = "Cancelled";
    return false;
  }
  if (m.type != ui::kMessagePushButton || m.value != ui::kButtonOk) return true;
  views::Plot_State& ps = views::Plot();
  // All four values are collected here first; the plot state is touched only when every check has
  // passed.
  float v[4];
  for (int k = 0; k < 4; ++k) {
    bool ok = false;
    v[k] = read_real(d, kFocusFields[k], ok);
    if (!ok) {
      r.message = kUndefinedValues;
      return false;
    }
  }
  // Limits typed in the wrong order are taken the right way round.
  if (v[0] > v[1]) std::swap(v[0], v[1]);
  if (v[2] > v[3]) std::swap(v[2], v[3]);
  // Tested after the swaps. Equal limits would leave an axis of zero length, so they are refused
  // and the plot state is not changed.
  if (v[0] == v[1] || v[2] == v[3]) {
    r.message = "The focus limits are equal: the view is left as it was";
    return false;
  }
  // The limits are only stored; neither this function nor Focus_Dialog redraws the plot.
  ps.Win_Xmin = v[0];
  ps.Win_Xmax = v[1];
  ps.Win_Ymin = v[2];
  ps.Win_Ymax = v[3];
  r.status = 0;
  return false;
}

void Focus_Dialog(int& status, std::string& message) {
  Dialog_Run r;
  if (Focus_Begin(r)) {
    while (Focus_Message(ui::wait_message(), r)) {
    }
    End_Profile_Dialog(kDialogFocus);
  }
  status = r.status;
  message = r.message;
}

// Closes a dialog opened by one of the Begin functions, for callers that run their own loop. It is
// needed after a Message function has returned false, since those leave the dialog open.
void End_Profile_Dialog(int id) { close_dialog(id); }

void ShowProfile_Config() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  views::Plot_State& ps = views::Plot();
  if (t.nperfiles < 1) {
    Program_Fault("Fault /lvmar_dialogs/ShowProfile_Config/017");
    return;
  }
  if (!ui::show_modeless_dialog(kDialogShow)) return;
  ui::Dialog* d = ui::modeless_dialog(kDialogShow);
  // The range test comes before any use of ProfilePRFactive as a profile number. When it fails,
  // the dialog shows no PRF file and its four switches are disabled.
  const bool prf = Shell().Prf_Loaded && ps.ProfilePRFactive >= 1 && ps.ProfilePRFactive <= t.nperfiles;
  // Pointers into the plot state, matched by position with the box numbers below, so the same
  // loops can show the switches and store them.
  bool* switches[4] = {&ps.Show_Calc, &ps.Show_Diff, &ps.Show_Ticks, &ps.Show_Bgr};
  const int boxes[4] = {1040, 1042, 1044, 1739};
  d->put_string(1032, prf ? "File PRF loaded : " + std::string(t.Prf(ps.ProfilePRFactive).Filename.trimmed()) + " "
                          : std::string("File PRF loaded : <<< none >>> "));
  ui::refresh_modeless_field(kDialogShow, 1032);
  for (int k = 0; k < 4; ++k) {
    d->put_check_box(boxes[k], prf && *switches[k]);
    ui::refresh_modeless_field(kDialogShow, boxes[k]);
    ui::modeless_field_state(kDialogShow, boxes[k], prf);
  }
  const int n = t.nperfiles;
  std::vector<ui::GridColumn> columns(4);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Text, "Kind", {}, {}, INT_MIN, INT_MAX, 10};
  columns[2] = {ui::CellKind::CheckBox, "Show", {}, {}, INT_MIN, INT_MAX, 0};
  columns[3] = {ui::CellKind::Text, "Title", {}, {}, INT_MIN, INT_MAX, 180};
  ui::WGridCreate(kDialogShow, 1033, columns, n, std::max(100, n));
  for (int i = 1; i <= n; ++i) {
    ui::WGridLabelRow(1033, i, tx::fmt_i(i, 4));
    ui::WGridPutCellString(1033, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridPutCellString(1033, 2, i, t.Prf(i).Kind.trimmed());
    // Profile_Shown is indexed by the profile number itself, unlike the flags of checked_rows,
    // which start at 0.
    ui::WGridPutCellCheckBox(1033, 3, i, ps.Profile_Shown[static_cast<std::size_t>(i)]);
    ui::WGridPutCellString(1033, 4, i, t.Mono(i).Title.trimmed());
  }
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
    // Handled before the window test because the menu command does not come from this dialog;
    // saving therefore works while it is open.
    if (m.type == ui::MessageType::MenuSelect && m.value == 40009) Save_Buffer_File();
    if (m.window != kDialogShow) continue;
    if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) break;
    if (m.type != ui::kMessagePushButton) continue;
    if (m.value == 1043 || m.value == 1408) {
      for (int i = 1; i <= n; ++i) {
        // Select all and Deselect all change the plot state at once, not just the grid, but the
        // redraw waits for the Apply button.
        ps.Profile_Shown[static_cast<std::size_t>(i)] = m.value == 1043;
        ui::WGridPutCellCheckBox(1033, 3, i, m.value == 1043);
      }
    } else if (m.value == ui::kButtonOk) {
      // Without a PRF profile the boxes were all cleared for display, and copying them back would
      // wipe the stored switches.
      if (prf)
        for (int k = 0; k < 4; ++k) *switches[k] = d->get_check_box(boxes[k]).value_or(*switches[k]);
      const std::vector<int> shown = checked_rows(1033, 3);
      for (int i = 1; i <= n; ++i) ps.Profile_Shown[static_cast<std::size_t>(i)] = shown[static_cast<std::size_t>(i - 1)] == 1;
      // The loop goes on after OK, so several choices can be tried; the dialog closes only on
      // Cancel or a close request.
      views::Plot_Redraw();
    }
  }
  close_dialog(kDialogShow);
}

Player_State& Player() { return g_player; }

// Expects the dialog to be open already and prepares the plot for playing. What it changes there
// is saved first and given back by Player_Close, so the two calls belong together.
void Player_Open() {
  Player_State& p = g_player;
  views::Plot_State& ps = views::Plot();
  views::Graph_Preferences& gp = views::Graph_Prefs();
  p = Player_State{};
  p.open = true;
  p.saved_shown = ps.Profile_Shown;
  p.saved_styles = gp.Profile_Style;
  // All profiles take the style at index 0, so the curve keeps its look while the player moves
  // from one profile to the next.
  for (std::size_t k = 1; k < gp.Profile_Style.size(); ++k) gp.Profile_Style[k] = gp.Profile_Style[0];
  if (ui::Dialog* d = ui::modeless_dialog(kDialogPlayer)) {
    d->put_integer(1347, 10);
    d->put_check_box(1353, true);
    d->put_check_box(1355, false);
    d->put_check_box(1734, false);
    for (int f : {1347, 1353, 1355, 1734}) ui::refresh_modeless_field(kDialogPlayer, f);
  }
  std::fill(ps.Profile_Shown.begin(), ps.Profile_Shown.end(), false);
  ps.Profile_Shown[1] = true;
  show_position();
}

bool Player_Message(const ui::Message& m) {
  Player_State& p = g_player;
  if (m.type == ui::kMessageTimer && m.value == kPlayerTimer) {
    // A timer message may still arrive after a pause; it is swallowed without moving the position.
    if (p.playing) advance(true);
    return true;
  }
  if (m.type == ui::MessageType::Expose) {
    views::Plot_Repaint();
    return true;
  }
  if (m.window != kDialogPlayer) return true;
  if (m.type == ui::MessageType::CloseRequest) return false;
  ui::Dialog* d = ui::modeless_dialog(kDialogPlayer);
  if (m.type == ui::kMessageFieldChanged && d != nullptr) {
    // All controls are read again whichever one changed; one that cannot be read keeps its present
    // setting.
    p.auto_repeat = d->get_check_box(1353).value_or(p.auto_repeat);
    p.reverse = d->get_check_box(1355).value_or(p.reverse);
    p.keep = d->get_check_box(1734).value_or(p.keep);
    // The timer interval is 10000 divided by the speed: speed 2 gives 5000, 10 gives 1000 and 100
    // gives 100. The clamp also rules out a division by zero.
    const int v = std::clamp(d->get_integer(1347).value_or(10), 2, 100);
    if (10000 / v != p.interval) {
      p.interval = 10000 / v;
      // A running timer is started again to take the new interval. When paused, the value is just
      // kept for the next Play.
      if (p.playing) ui::start_timer(kPlayerTimer, p.interval);
    }
    return true;
  }
  if (m.type != ui::kMessagePushButton) return true;
  switch (m.value) {
    // Play disables itself and Step until pause() enables them again, so a manual step cannot mix
    // with the timer.
    case 1348:
      if (d != nullptr) {
        d->set_enabled(1348, false);
        d->set_enabled(1354, false);
      }
      ui::start_timer(kPlayerTimer, p.interval);
      p.playing = true;
      return true;
    case 1349: pause(); return true;
    case 1350:
      // The timer is stopped before the position goes back to 1. With keep set, the profiles
      // already shown remain visible.
      pause();
      p.position = 1;
      only_position_shown();
      show_position();
      return true;
    case 1354: advance(false); return true;
    case 1351:
    case ui::kButtonCancel: return false;
    default: return true;
  }
}

// Gives back the shown profiles and the styles saved by Player_Open. The open flag makes a second
// call do nothing, so an old copy cannot overwrite later changes.
void Player_Close() {
  Player_State& p = g_player;
  if (!p.open) return;
  if (ui::timer_running(kPlayerTimer)) ui::stop_timer(kPlayerTimer);
  p.playing = false;
  views::Plot().Profile_Shown = p.saved_shown;
  views::Graph_Prefs().Profile_Style = p.saved_styles;
  p.open = false;
}

void Play_Profiles_Dialog() {
  if (pt::Profile_Table().nperfiles < 1 || !ui::show_modeless_dialog(kDialogPlayer)) return;
  Player_Open();
  while (Player_Message(ui::wait_message())) {
  }
  // The plot state is restored first and redrawn last, so the final picture is the one from before
  // the player.
  Player_Close();
  close_dialog(kDialogPlayer);
  views::Plot_Redraw();
}

// Describes the fixed controls of these dialogs. Grids and radio groups are not listed, as the
// dialog functions create them at run time; the numbers here must agree with those used there.
std::vector<ui::DialogResource> Profile_Dialog_Resources() {
  std::vector<ui::DialogResource> v;
  // The three selection dialogs share one layout, and their manual box and field numbers repeat
  // those in kSelections.
  auto grid_dialog = [&](int id, const char* caption, int manual, const char* manual_text,
                         std::initializer_list<std::pair<int, const char*>> fields) {
    ui::DialogResource d{id, caption, {}};
    d.controls.push_back(check(manual, manual_text));
    for (const auto& [f, t] : fields) {
      // A label takes the number of its field plus 5000, so field 1341 has label 6341; the labels
      // written out by hand below mostly follow the same pattern.
      d.controls.push_back(control(f + 5000, ui::ControlKind::Label, t));
      d.controls.push_back(text(f));
    }
    d.controls.push_back(button(1332, "Select all"));
    d.controls.push_back(button(1333, "Deselect all"));
    d.controls.push_back(button(ui::kButtonOk, "OK"));
    d.controls.push_back(button(ui::kButtonCancel, "Cancel"));
    v.push_back(std::move(d));
  };
  grid_dialog(kDialogOffset, "Offset/Align profiles", 1343, "Align manually from graphic",
              {{1341, "Offset X"}, {1342, "Offset Y"}});
  grid_dialog(kDialogScaleX, "Scaling X profiles", 1417, "Scaling X manually from graphic",
              {{1418, "X reference (fixe) :"}, {1419, "Present X value :"}, {1420, "New X value :"}});
  grid_dialog(kDialogScaleY, "Scaling Y profiles", 1411, "Scaling Y manually from graphic",
              {{1413, "Y reference (fixe) :"}, {1414, "Present Y value :"}, {1415, "New Y value :"}});
  v.push_back({kDialogShift, "Shift profiles",
               {control(6334, ui::ControlKind::Label, "Shift X :"), text(1334), text(1336),
                control(6335, ui::ControlKind::Label, "Shift Y :"), text(1335), text(1337),
                button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  v.push_back({kDialogDelete, "Delete profiles",
               {button(1409, "Select all"), button(1410, "Deselect all"), button(ui::kButtonOk, "OK"),
                button(ui::kButtonCancel, "Cancel")}});
  v.push_back({kDialogSort, "Sorting profiles",
               {control(1019, ui::ControlKind::Label, "Sorting by"), control(1228, ui::ControlKind::Label, "Order"),
                button(1320, "Apply"), button(ui::kButtonOk, "Return")}});
  // The keys' and the order's radio groups beside their labels.
  v.back().controls[0].beside = 1022;
  // Indexes 0 and 1 are the two labels at the head of the sorting dialog's list, so they must stay
  // first. 1022 and 1229 are the groups made by Sort_Profiles_Dialog.
  v.back().controls[1].beside = 1229;
  v.push_back({kDialogNormalise, "Normalize Profiles (Same Monitor)",
               {control(6345, ui::ControlKind::Label, "Average Monitor:"), text(1345),
                control(6346, ui::ControlKind::Label, "Normalization Monitor:"), text(1346),
                button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  v.push_back({kDialogFocus, "Focus",
               {control(6716, ui::ControlKind::Label, "Xmin ="), text(1716),
                control(6717, ui::ControlKind::Label, "Xmax ="), text(1717),
                control(6714, ui::ControlKind::Label, "Ymin"), text(1714),
                control(6715, ui::ControlKind::Label, "Ymax"), text(1715), button(ui::kButtonOk, "OK"),
                button(ui::kButtonCancel, "Cancel")}});
  // The OK button is captioned "Apply" and Cancel "Return", in line with ShowProfile_Config, where
  // OK keeps the dialog open.
  v.push_back({kDialogShow, "GRAPH SHOW",
               {text(1032), check(1040, "Y calc."), check(1042, "Y obs. - Y calc."), check(1044, "Reflexions"),
                check(1739, "Background"), button(1043, "Select all"), button(1408, "Deselect all"),
                button(ui::kButtonOk, "Apply"), button(ui::kButtonCancel, "Return")}});
  ui::ControlResource speed = control(1347, ui::ControlKind::Integer, "Speed");
  speed.value = 10;
  // The same limits, 2 to 100, are applied again when Player_Message reads the speed.
  speed.minimum = 2;
  speed.maximum = 100;
  ui::ControlResource progress = control(1221, ui::ControlKind::Integer, "Position");
  progress.value = 1;
  progress.minimum = 1;
  // The table's capacity serves as the upper limit, because the number of loaded profiles can
  // change after this description is made.
  progress.maximum = pt::kMaxProfiles;
  // Disabled because it only displays the position, which show_position writes; Player_Message
  // does not read it.
  progress.enabled = false;
  v.push_back({kDialogPlayer, "Playing control",
               {control(6315, ui::ControlKind::Label, "Profile :"), text(1315),
                control(6352, ui::ControlKind::Label, "Title :"), text(1352),
                control(6735, ui::ControlKind::Label, "Temperature :"), text(1735), progress, speed,
                button(1348, "Play"), button(1349, "Pause"), button(1350, "Stop"), button(1354, "Step"),
                check(1353, "Auto repeat"), check(1355, "Reverse"), check(1734, "Keep"), button(1351, "Exit")}});
  return v;
}

}  // namespace plot::shell
