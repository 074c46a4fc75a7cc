// The kit's services beyond windows, dialogs and widgets: cursor shapes and
// the busy cursor, timers, the clipboard, the directory selector and the
// colour picker, modeless dialogs whose push buttons reach the main loop,
// the text-editor child window with its own modal loop, and the help viewer.
// All go to the active widget backend (ui_widgets.h).
#ifndef PLATFORM_UI_SERVICES_H
#define PLATFORM_UI_SERVICES_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui_widgets.h"

namespace platform::ui {

void set_cursor(CursorShape shape);
CursorShape cursor() noexcept;

// The busy cursor while it lives; the shape before comes back after.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  CursorShape previous_;
};

// Timer messages (kMessageTimer, value the number) every milliseconds.
bool start_timer(int timer, int milliseconds);
bool stop_timer(int timer);
bool timer_running(int timer) noexcept;

void put_clipboard_text(std::string_view text);
std::optional<std::string> clipboard_text();

// Nothing when cancelled; initial is where the selector starts.
std::optional<std::string> WSelectDirectory(std::string_view title, std::string_view initial = {});
// A colour 0xRRGGBB; nothing when cancelled (the caller's colour stays).
std::optional<int> WSelectColour(std::string_view title, int initial);

// Shows dialog id modeless (loaded from the resource table, kept here until
// closed); its push buttons send PushButton messages to the main loop.
bool show_modeless_dialog(int id);
bool close_modeless_dialog(int id);
// nullptr when dialog id is not shown modeless.
Dialog* modeless_dialog(int id) noexcept;
// The PushButton message m belongs to a shown modeless dialog and names one
// of its push buttons.
bool modeless_button(const Message& m) noexcept;
// Shows the kept state of a control of a shown modeless dialog (its value
// and greyed state) on the screen at once, after the program has put into
// it; false when the dialog is not shown or has no such control.
bool refresh_modeless_field(int dialog, int control);
// Greys or enables a control of a shown modeless dialog, on the screen too.
bool modeless_field_state(int dialog, int control, bool enabled);
// Sets the range of an integer field of a shown modeless dialog, on the
// screen too (its value moves to the nearer end when outside).
bool modeless_field_range(int dialog, int control, int minimum, int maximum);
// What a user's change of a field of a shown modeless dialog does (a click
// on a check box, a turn of an integer field, a typed text): the value goes
// into the kept dialog and the field-changed message (window the dialog,
// current and value the control) comes back for the main loop. Nothing,
// and the error state set, for a greyed or unknown control.
std::optional<Message> modeless_user_change(int dialog, int control, const FieldValue& value);

// The text-editor child window: its text field and its owner number, and
// the editor's own command.
inline constexpr int kEditorWindow = -2;
inline constexpr int kEditorField = 32700;
inline constexpr int kEditorSave = 32701;
struct EditorOutcome {
  bool opened = false;  // the file could be read (a missing file opens empty)
  int saves = 0;        // saves that wrote the file
  bool save_failed = false;
};
// Opens path in the editor window and runs the editor's own modal loop:
// the user's edits change its text field, kEditorSave writes the text to a
// temporary name beside path and renames it over path, and a close request
// closes the editor only (the program's main loop goes on). Other messages
// wait for no one: they are dropped while the editor runs.
// title names the editor's window ("Editor" when blank).
EditorOutcome run_text_editor(std::string_view path, std::string_view title = {});
// The title of the editor window being run ("Editor" outside a run).
const std::string& text_editor_title() noexcept;

// Shows an ".html" help file: the browser command (as configured, split into
// words once) is started with the path as one more argument. A missing file,
// a blank command or a browser that cannot start gives a message box naming
// it, and false.
bool open_help(std::string_view html_path, std::string_view browser_command);

// Stops the timers, closes the modeless dialogs and sets the arrow cursor
// (the tests' reset; the widget table has its own).
void Reset_Services();

}  // namespace platform::ui

#endif
