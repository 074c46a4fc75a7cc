// The window form of the message module: boxes and the info window through
// the platform message interface, blocks of lines on units through
// textio::write_record.
#include "foundations/messages.h"

#include <algorithm>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_message_box.h"

namespace tavelox::messages {
namespace {

using textio::trim_right;

// Joins both parts before the single write_record call, so a label and its text end up in one
// record.
void write_line(int unit, std::string_view a, std::string_view b = {}) {
  std::string line(a);
  line += b;
  textio::write_record(unit, line);
}

// Titles are module texts of 80 characters: longer ones are cut.
std::string box_title(std::optional<std::string_view> title) {
  // No title gives an empty string. For a given one the cut comes before the trim, so blanks left
  // at the cut end are dropped too.
  if (!title.has_value()) return {};
  return std::string(trim_right(textio::FixedText<kBoxTitleLength>(*title).view()));
}

}  // namespace

// The box is shown on each call and the unit only adds a copy. Without a unit the box is the sole
// output, and standard output is not used as a fallback.
void Write_Info_Message(std::string_view message, std::optional<int> unit) {
  const std::string_view m = trim_right(message);
  platform::ui::message_backend().message_box(kButtonsOk, kIconInformation, kDefaultFirst, m,
                                              "Information Message");
  if (!unit.has_value()) return;
  write_line(*unit, "  ");
  write_line(*unit, "  ", m);
  write_line(*unit, "  ");
}

// Text with '=' in its first or second place is taken to carry its own marker and passes
// unchanged, as " => done" does; "done" becomes " =>done". The size test keeps t[1] from being
// read on one-character text.
void Write_Message_Line(std::string_view text) {
  const std::string_view t = trim_right(text);
  if (t.empty()) {
    // The blanks are trimmed again further down, so what is appended is just a line end.
    Write_Info_Window("  ");
  } else if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) {
    Write_Info_Window(t);
  } else {
    Write_Info_Window(std::string(" =>") + std::string(t));
  }
}

// Closing the box takes the place of pressing enter; a missing text gives an empty box.
void Wait_Enter_Message(std::optional<std::string_view> text) {
  platform::ui::message_backend().message_box(kButtonsOk, kIconInformation, kDefaultFirst,
                                              trim_right(text.value_or("")), "Information Message");
}

void Write_Plain_Line(std::string_view text) { Write_Info_Window(text); }

void Warning_Box(std::string_view message, std::optional<int> unit) {
  const std::string_view m = trim_right(message);
  platform::ui::message_backend().message_box(kButtonsOk, kIconExclamation, kDefaultFirst, m, "Warning Message");
  if (!unit.has_value()) return;
  write_line(*unit, " ****");
  write_line(*unit, " **** WARNING: ", m);
  write_line(*unit, " ****");
}

// The routine name goes only to the unit; the box shows the bare message.
void Error_Stop_Message(std::string_view message, std::optional<int> unit, std::optional<std::string_view> routine,
                        std::optional<bool> stop) {
  const std::string_view m = trim_right(message);
  platform::ui::message_backend().message_box(kButtonsOk, kIconExclamation, kDefaultFirst, m, "Error Message");
  if (!unit.has_value()) return;
  write_line(*unit, " ****");
  write_line(*unit, " **** ERROR: ", m);
  write_line(*unit, " ****");
  write_line(*unit, "  ");
  if (routine.has_value()) write_line(*unit, " **** Subroutine: ", trim_right(*routine));
  if (stop.value_or(false)) {
    write_line(*unit, "");
    write_line(*unit, " **** The Program Will Stop Here.");
    platform::os::stop_program(0);
  }
}

// Hands back the backend's answer code unchanged. Alert_Box differs from this only in its icon.
int Question_Box(std::string_view message, std::optional<std::string_view> title) {
  return platform::ui::message_backend().message_box(kButtonsYesNo, kIconQuestion, kDefaultFirst,
                                                     trim_right(message), box_title(title));
}

int Alert_Box(std::string_view message, std::optional<std::string_view> title) {
  return platform::ui::message_backend().message_box(kButtonsYesNo, kIconStop, kDefaultFirst, trim_right(message),
                                                     box_title(title));
}

// Opens the window on first use and appends one line per call. The mode counts only while opening;
// a different mode on a later call has no effect until Close_Info_Window has run.
void Write_Info_Window(std::string_view text, std::optional<int> mode) {
  platform::ui::MessageBackend& ui = platform::ui::message_backend();
  const int m = mode.value_or(0);
  if (!Info_Window_Open) {
    // The window takes half the screen height: 1080 gives 540.
    const int size = nint(static_cast<double>(ui.screen_info(platform::ui::kScreenHeight)) / 2.0);
    Info_Window_Handle = ui.open_child_window("Info Window", size);
    if (m == 0 || m == 1) {
      ui.edit_file(Info_Window_Handle, " ", m == 0 ? kInfoEditorMode0 : kInfoEditorMode1, kInfoEditorFurther);
    }
    Info_Window_Open = true;
  }
  ui.select_window(Info_Window_Handle);
  // The length query names no window, so it must follow select_window. One past the current length
  // makes the write an append: with 120 characters present the text goes in at 121.
  const int position = ui.editor_info(platform::ui::kEditorTextLength) + 1;
  std::string line(trim_right(text));
  line += "\r\n";
  ui.put_text_part(line, position);
  // Leaves window 0 selected, not the info window, when the call ends.
  ui.select_window(0);
}

// The flag keeps a repeated call from closing a handle twice, and clearing it makes the next
// Write_Info_Window open a new window.
void Close_Info_Window() {
  if (Info_Window_Open) platform::ui::message_backend().close_child_window(Info_Window_Handle);
  Info_Window_Handle = -1;
  Info_Window_Open = false;
}

}  // namespace tavelox::messages
