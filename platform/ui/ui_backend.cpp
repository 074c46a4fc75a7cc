// The active backend and the kit's routines over it. The routines keep the
// loaded menu's states themselves, so a command that the menu lacks is
// caught the same way whichever backend is active.
#include "platform/ui/ui_backend.h"

#include <optional>

#include "platform/os/os_files.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_widgets.h"

namespace platform::ui {
namespace {

// Built on the first call, so code that runs during static initialization can already use it. The
// active, widget and reset paths below all share this one object.
HeadlessBackend& default_backend() {
  static HeadlessBackend b;
  return b;
}

// Returns the pointer by reference, so callers switch backends by assigning through the call.
Backend*& active() {
  static Backend* current = &default_backend();
  return current;
}

// Held apart from active() because a Backend need not be a WidgetBackend; the two pointers can
// refer to different objects.
WidgetBackend*& active_widgets() {
  static WidgetBackend* current = &default_backend();
  return current;
}

// A private copy of the menu resource: state and text changes are made here, while the resource
// found by find_menu is reached only through a const pointer. Empty means no menu is loaded.
std::optional<MenuResource>& loaded_menu() {
  static std::optional<MenuResource> m;
  return m;
}

// Sets the error state first, then records the text read back from it, so the backend gets what
// Ui_Error_Text() reports.
void fail(std::string_view text) {
  set_ui_error(text);
  backend().record_error(Ui_Error_Text());
}

}  // namespace

// The four widget types are compared first because they are not enumerators, which leaves the
// switch to the named values. A number in neither group, such as 1, falls through to "message".
std::string_view message_type_name(MessageType type) noexcept {
  if (type == kMessagePushButton) return "button";
  if (type == kMessageFieldChanged) return "field changed";
  if (type == kMessageTabChanged) return "tab changed";
  if (type == kMessageTimer) return "timer";
  switch (type) {
    case MessageType::None: return "none";
    case MessageType::MenuSelect: return "menu";
    case MessageType::MouseButtonDown: return "press";
    case MessageType::MouseButtonUp: return "release";
    case MessageType::MouseMove: return "move";
    case MessageType::Expose: return "expose";
    case MessageType::Resize: return "resize";
    case MessageType::CloseRequest: return "close";
  }
  return "message";
}

Backend& backend() noexcept { return *active(); }

Backend& set_backend(Backend& b) noexcept {
  Backend& previous = *active();
  active() = &b;
  set_message_backend(b);
  // A backend without the widget interface leaves the previous widget backend in place.
  if (auto* w = dynamic_cast<WidgetBackend*>(&b)) active_widgets() = w;
  return previous;
}

WidgetBackend& widget_backend() noexcept { return *active_widgets(); }
void set_widget_backend(WidgetBackend& b) noexcept { active_widgets() = &b; }

void Reset_Backend() {
  default_backend().reset();
  active() = &default_backend();
  active_widgets() = &default_backend();
  static ConsoleBackend console;
  // Message boxes raised through the message backend go to the console after a reset, whereas
  // set_backend() sends them to the windowed backend itself.
  set_message_backend(console);
  loaded_menu().reset();
}

ScopedBackend::ScopedBackend(Backend& b) noexcept
    : previous_(backend()), previous_messages_(message_backend()), previous_widgets_(widget_backend()) {
  // Must follow the initializers, which take all three current backends before this call replaces
  // them.
  set_backend(b);
}

// Restores each of the three separately. Calling set_backend(previous_) would also make previous_
// the message backend, and possibly the widget backend, even where a different one had been
// installed.
ScopedBackend::~ScopedBackend() {
  active() = &previous_;
  active_widgets() = &previous_widgets_;
  set_message_backend(previous_messages_);
}

int WindowOpen(const MainWindowSpec& spec) {
  const MenuResource* menu = nullptr;
  // Cleared before the lookup, so menu number 0 or an unknown number leaves no entries of an
  // earlier menu to be found. The window still opens in both cases, without a menu.
  loaded_menu().reset();
  if (spec.menu != 0) {
    menu = find_menu(spec.menu, "WindowOpen");
    if (menu == nullptr) {
      backend().record_error(Ui_Error_Text());
    } else {
      loaded_menu() = *menu;
    }
  }
  return backend().open_main_window(spec, menu);
}

// An unknown id returns before anything is replaced, so the menu loaded earlier stays in use,
// unlike in WindowOpen.
bool load_menu(int id) {
  const MenuResource* menu = find_menu(id, "load_menu");
  if (menu == nullptr) {
    backend().record_error(Ui_Error_Text());
    return false;
  }
  loaded_menu() = *menu;
  backend().set_menu(*menu);
  return true;
}

SplitWindows WindowSplit(const SplitSpec& spec) {
  SplitSpec s = spec;
  // The negated comparison also catches NaN, which fails every ordered comparison and so becomes
  // 0.05. A fraction of 0 becomes 0.05 too, and 1.2 becomes 0.95 on the next line.
  if (!(s.pane_fraction >= 0.05f)) s.pane_fraction = 0.05f;
  if (s.pane_fraction > 0.95f) s.pane_fraction = 0.95f;
  return backend().split_window(s);
}

bool WMenuSetState(int command, MenuState state, bool on) {
  MenuItem* item = loaded_menu() ? find_entry(*loaded_menu(), command) : nullptr;
  // Tool bars count only for the enabled state: Checked on a command that only a tool bar has
  // fails below.
  const bool on_tool_bar = state == MenuState::Enabled && tool_button_exists(command);
  if (item == nullptr && !on_tool_bar) {
    fail("WMenuSetState: the menu has no command " + std::to_string(command));
    return false;
  }
  // The kept copy and the backend change together; a command found only on a tool bar skips both.
  if (item != nullptr) {
    (state == MenuState::Checked ? item->checked : item->enabled) = on;
    backend().set_menu_state(command, state, on);
  }
  if (on_tool_bar) WToolButtonEnable(command, on);
  return true;
}

// Only the loaded menu is searched, so a command that exists just on a tool bar returns false
// here.
bool WMenuSetText(int command, std::string_view text) {
  MenuItem* item = loaded_menu() ? find_entry(*loaded_menu(), command) : nullptr;
  if (item == nullptr) {
    fail("WMenuSetText: the menu has no command " + std::to_string(command));
    return false;
  }
  item->text = std::string(text);
  backend().set_menu_text(command, text);
  return true;
}

void set_status_text(std::string_view text) { backend().set_status_text(text); }
void WindowSelect(int handle) { backend().select_window(handle); }
WindowSize window_size(int handle) { return backend().window_size(handle); }
void set_mouse_tracking(int handle, bool on) { backend().set_mouse_tracking(handle, on); }
Message wait_message() { return backend().next_message(); }
void WindowClose() { backend().close_main_window(); }

void WEditFile(int handle, std::string_view file_name, int options) {
  backend().edit_file(handle, file_name, options, 0);
}

void WEditPutTextPart(std::string_view text, int position) { backend().put_text_part(text, position); }
void append_text(std::string_view text) { backend().append_text(text); }

std::optional<std::string> WSelectFile(const FileSelector& selector) {
  std::optional<std::string> chosen = backend().select_file(selector);
  // A cancelled selection, or one without the directory flag, is returned as it came and leaves
  // the current directory alone.
  if (chosen && (selector.flags & kSelectorChangeDirectory) != 0) {
    // Callers open the chosen file by its name in the current directory: a
    // folder that cannot be entered (a name typed under a plain file, or a
    // folder that is not there) is told and nothing is chosen, so that the
    // file is never read or written in the folder left as it was.
    const auto enter = [](const std::string& dir) {
      if (os::change_directory(dir)) return true;
      fail("WSelectFile: cannot change the current directory to " + dir);
      WMessageBox(kButtonsOk, kIconStop, kAnswerYes, "The directory " + dir + " cannot be entered", "Error Message");
      return false;
    };
    // Tested before the slash search: in "/home/a", NUL, "x.c", the last slash would give "/home"
    // instead of the folder "/home/a".
    const std::size_t nul = chosen->find('\0');
    if (nul != std::string::npos) {  // several files: their folder comes first
      const std::string dir = chosen->substr(0, nul);
      if (!dir.empty() && !enter(dir)) return std::nullopt;
      return chosen;
    }
    const std::size_t slash = chosen->find_last_of('/');
    // For "/a/b.txt" the slash is at 2 and the folder is "/a". For "/b.txt" it is at 0, where
    // substr would give an empty name, so "/" is used. A name without a slash changes no
    // directory.
    if (slash != std::string::npos && !enter(slash == 0 ? std::string("/") : chosen->substr(0, slash)))
      return std::nullopt;
  }
  return chosen;
}

// Asks the active windowed backend, not message_backend(); the two differ after Reset_Backend().
int WMessageBox(int buttons, int icon, int default_button, std::string_view message, std::string_view title) {
  return backend().message_box(buttons, icon, default_button, message, title);
}

}  // namespace platform::ui
