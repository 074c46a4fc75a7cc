// The kit's services over the active widget backend.
#include "platform/ui/ui_services.h"

#include <unistd.h>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "platform/os/os_files.h"
#include "platform/os/os_process.h"

namespace platform::ui {
namespace {

// Passes cursor, timer, clipboard, picker and modeless-dialog calls on to the widget backend while
// keeping its own record of the cursor shape, the running timers and the dialogs shown. cursor,
// timer_running and modeless_dialog are answered from these records, not by the backend. For a
// field of a modeless dialog the kept Dialog is changed first and the backend is then told to show
// it. The text editor runs its own message loop on a text field from the widget table, and
// open_help starts a browser process.
CursorShape& shape() noexcept {
  static CursorShape s = CursorShape::Arrow;
  return s;
}

std::set<int>& timers() {
  static std::set<int> t;
  return t;
}

// Owns the shown dialogs; a pointer from modeless_dialog is good until that dialog is closed or
// shown again.
std::map<int, std::unique_ptr<Dialog>>& modeless() {
  static std::map<int, std::unique_ptr<Dialog>> m;
  return m;
}

// The text is read back from the error state, so the backend records the same shortened form that
// the caller can query.
void fail(std::string_view text) {
  set_ui_error(text);
  backend().record_error(Ui_Error_Text());
}

}  // namespace

void set_cursor(CursorShape s) {
  shape() = s;
  widget_backend().set_cursor(s);
}

CursorShape cursor() noexcept { return shape(); }

// The initialiser list saves the shape before the body replaces it, so nested busy cursors unwind
// in order: the inner one restores Busy, the outer one the shape from before.
BusyCursor::BusyCursor() : previous_(shape()) { set_cursor(CursorShape::Busy); }
BusyCursor::~BusyCursor() { set_cursor(previous_); }

bool start_timer(int timer, int milliseconds) {
  if (timer <= 0 || milliseconds <= 0) {
    fail("start_timer: timer " + std::to_string(timer) + " every " + std::to_string(milliseconds) + " ms");
    return false;
  }
  // Starting a running timer again leaves one entry in the set and hands the backend the new
  // interval.
  timers().insert(timer);
  widget_backend().start_timer(timer, milliseconds);
  return true;
}

bool stop_timer(int timer) {
  if (timers().erase(timer) == 0) {
    fail("stop_timer: timer " + std::to_string(timer) + " is not running");
    return false;
  }
  widget_backend().stop_timer(timer);
  return true;
}

bool timer_running(int timer) noexcept { return timers().count(timer) != 0; }

void put_clipboard_text(std::string_view text) { widget_backend().put_clipboard_text(text); }
std::optional<std::string> clipboard_text() { return widget_backend().clipboard_text(); }

std::optional<std::string> WSelectDirectory(std::string_view title, std::string_view initial) {
  return widget_backend().select_directory(title, initial);
}

std::optional<int> WSelectColour(std::string_view title, int initial) {
  return widget_backend().select_colour(title, initial);
}

bool show_modeless_dialog(int id) {
  const DialogResource* r = find_dialog(id, "show_modeless_dialog");
  if (r == nullptr) {
    // find_dialog has already set the error state, so just the backend's record is added here;
    // fail would set the state a second time.
    backend().record_error(Ui_Error_Text());
    return false;
  }
  auto& slot = modeless()[id];
  // Showing a dialog that is already shown replaces it with a new one built from the resource, so
  // values put into the old one are gone.
  slot = std::make_unique<Dialog>(*r);
  widget_backend().show_modeless(*slot);
  return true;
}

bool close_modeless_dialog(int id) {
  if (modeless().erase(id) == 0) {
    fail("close_modeless_dialog: dialog " + std::to_string(id) + " is not shown");
    return false;
  }
  widget_backend().close_modeless(id);
  return true;
}

Dialog* modeless_dialog(int id) noexcept {
  const auto it = modeless().find(id);
  return it == modeless().end() ? nullptr : it->second.get();
}

bool modeless_button(const Message& m) noexcept {
  // The window member of such a message carries the dialog's number and value the button's.
  const Dialog* d = m.type == kMessagePushButton ? modeless_dialog(m.window) : nullptr;
  return d != nullptr && d->is_push_button(m.value);
}

bool refresh_modeless_field(int dialog, int control) {
  Dialog* d = modeless_dialog(dialog);
  // enabled gives no value for an unknown control, so it serves here as the test that the control
  // exists.
  if (d == nullptr || !d->enabled(control).has_value()) {
    fail("refresh_modeless_field: dialog " + std::to_string(dialog) + (d == nullptr ? " is not shown" : " has no control " + std::to_string(control)));
    return false;
  }
  widget_backend().modeless_field_updated(*d, control);
  return true;
}

bool modeless_field_state(int dialog, int control, bool enabled) {
  Dialog* d = modeless_dialog(dialog);
  if (d == nullptr) {
    fail("modeless_field_state: dialog " + std::to_string(dialog) + " is not shown");
    return false;
  }
  if (!d->set_enabled(control, enabled)) return false;
  widget_backend().modeless_field_updated(*d, control);
  return true;
}

bool modeless_field_range(int dialog, int control, int minimum, int maximum) {
  Dialog* d = modeless_dialog(dialog);
  if (d == nullptr) {
    fail("modeless_field_range: dialog " + std::to_string(dialog) + " is not shown");
    return false;
  }
  if (!d->set_range(control, minimum, maximum)) return false;
  widget_backend().modeless_field_updated(*d, control);
  return true;
}

std::optional<Message> modeless_user_change(int dialog, int control, const FieldValue& value) {
  Dialog* d = modeless_dialog(dialog);
  const std::optional<bool> enabled = d == nullptr ? std::nullopt : d->enabled(control);
  if (!enabled.has_value()) {
    fail("modeless_user_change: dialog " + std::to_string(dialog) +
         (d == nullptr ? " is not shown" : " has no control " + std::to_string(control)));
    return std::nullopt;
  }
  if (!*enabled) {
    fail("modeless_user_change: control " + std::to_string(control) + " of dialog " + std::to_string(dialog) +
         " is greyed");
    return std::nullopt;
  }
  // put decides whether the value is taken; when it refuses, no message is made and the main loop
  // hears of no change.
  if (!d->put(control, value)) return std::nullopt;
  Message m;
  m.type = kMessageFieldChanged;
  m.window = dialog;
  m.current = control;
  m.value = control;
  return m;
}

namespace {

std::string& editor_title() {
  static std::string t = "Editor";
  return t;
}

// The title for one run of the editor, back to "Editor" after it.
struct EditorTitle {
  explicit EditorTitle(std::string_view title) { editor_title() = title.empty() ? "Editor" : std::string(title); }
  ~EditorTitle() { editor_title() = "Editor"; }
  EditorTitle(const EditorTitle&) = delete;
  EditorTitle& operator=(const EditorTitle&) = delete;
};

}  // namespace

const std::string& text_editor_title() noexcept { return editor_title(); }

EditorOutcome run_text_editor(std::string_view path, std::string_view title) {
  // Held for the whole run: its destructor puts the default title back on each way out, early
  // returns included.
  const EditorTitle named(title);
  EditorOutcome out;
  const std::string name(path);
  std::string text;
  // Binary mode hands the line ends to the text field as they stand in the file.
  if (std::ifstream in{name, std::ios::binary}) {
    try {
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      out.opened = true;
    } catch (const std::ios_base::failure&) {
      // A folder opens, but its first read fails and the stream buffer throws.
      out.opened = false;
    }
  } else {
    // Reached when the file cannot be opened: one that exists is then an unreadable file and an
    // error.
    out.opened = !os::file_exists(name);  // a new file starts empty
  }
  if (!out.opened) {
    WMessageBox(kButtonsOk, kIconExclamation, kAnswerYes, "Cannot read the file " + name, "Editor");
    return out;
  }
  // A field left over from before would make WTextCreate refuse the number as in use.
  if (find_widget(kEditorField) != nullptr) remove_widget(kEditorField);
  // The capacity grows with a large file: a text longer than kTextCapacity gets a field of exactly
  // its own size.
  if (!WTextCreate(kEditorWindow, kEditorField, std::max<int>(kTextCapacity, static_cast<int>(text.size()))) ||
      !WTextPut(kEditorField, text))
    return out;
  for (;;) {
    const Message m = backend().next_message();
    if (m.type == MessageType::CloseRequest) break;
    if (m.type != MessageType::MenuSelect || m.value != kEditorSave) continue;
    // Written whole under a temporary name beside the file, then renamed
    // over it: the file is never left half written.
    const std::optional<std::string> now = WTextGet(kEditorField);
    if (now && os::write_file_whole(name, *now)) {
      ++out.saves;
    } else {
      out.save_failed = true;
      WMessageBox(kButtonsOk, kIconExclamation, kAnswerYes, "Cannot save the file " + name, "Editor");
    }
  }
  remove_widgets_of(kEditorWindow);
  return out;
}

bool open_help(std::string_view html_path, std::string_view browser_command) {
  const std::string path(html_path);
  if (!os::file_exists(path)) {
    WMessageBox(kButtonsOk, kIconExclamation, kAnswerYes, "Help file not found: " + path, "Help");
    return false;
  }
  std::vector<std::string> argv = os::split_command_words(browser_command);
  if (argv.empty()) {
    WMessageBox(kButtonsOk, kIconExclamation, kAnswerYes, "No browser is set to show " + path, "Help");
    return false;
  }
  // Added after the split, so a path with blanks stays one argument.
  argv.push_back(path);
  const os::StartResult r = os::start_program(argv, os::Wait::Detached);
  if (!r.started) {
    WMessageBox(kButtonsOk, kIconExclamation, kAnswerYes, "Cannot start the browser " + argv.front(), "Help");
    return false;
  }
  return true;
}

void Reset_Services() {
  timers().clear();
  modeless().clear();
  shape() = CursorShape::Arrow;
}

}  // namespace platform::ui
