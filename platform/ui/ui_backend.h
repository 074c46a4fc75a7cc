// The windowed programs' kit: the main window (title, size, menu, status
// bar), child windows and the split into a text pane and a child window,
// menu states, the message loop, modal dialogs, file selectors, message boxes
// and pictures put into windows. Library code calls the routines below; they
// go to one Backend: the headless form (the default, driven by a script,
// keeping a transcript) or the wxWidgets form of platform_ui_wx. Handles:
// 0 is the main window, child windows and panes are numbered from 1.
// Coordinates in messages are pixels from the window's top-left corner.
#ifndef PLATFORM_UI_BACKEND_H
#define PLATFORM_UI_BACKEND_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"

namespace platform::ui {

inline constexpr int kMainWindow = 0;

// Message types of the message loop, numbered as the programs test them.
enum class MessageType : int {
  None = 0,
  MenuSelect = 2,
  MouseButtonDown = 4,
  MouseButtonUp = 5,
  MouseMove = 6,
  Expose = 7,
  Resize = 8,
  CloseRequest = 9,
};
// The widgets' message types. They are values of MessageType outside its
// list of names, so that a loop switching over the names stays complete and
// passes them by; a loop that wants them compares with these.
// A push button of a modeless dialog: window the dialog, value the button.
inline constexpr MessageType kMessagePushButton = static_cast<MessageType>(3);
// A field changed: window the owner; previous and current the controls left
// and entered (value the current too); cell the packed cell of a grid.
inline constexpr MessageType kMessageFieldChanged = static_cast<MessageType>(10);
// A tab changed: window the owner; current the tab control; previous the
// page left and value the page entered.
inline constexpr MessageType kMessageTabChanged = static_cast<MessageType>(11);
// A timer's message: value its number.
inline constexpr MessageType kMessageTimer = static_cast<MessageType>(12);
std::string_view message_type_name(MessageType type) noexcept;

struct Message {
  MessageType type = MessageType::None;
  int window = kMainWindow;
  int value = 0;  // MenuSelect: the command; mouse messages: the button (1 left, 2 middle, 3 right)
  int x = 0;      // mouse messages: position; Expose: the area's corner
  int y = 0;
  int width = 0;  // Resize: new size; Expose: the area's size
  int height = 0;
  int previous = 0;  // FieldChanged: the control left; TabChanged: the page left
  int current = 0;   // FieldChanged: the control entered; TabChanged: the tab control
  int cell = 0;      // FieldChanged of a grid: pack_cell(row, column) of the cell

  static Message menu(int command) { return {MessageType::MenuSelect, kMainWindow, command}; }
  static Message press(int window, int button, int x, int y) {
    return {MessageType::MouseButtonDown, window, button, x, y};
  }
  static Message move(int window, int x, int y) { return {MessageType::MouseMove, window, 0, x, y}; }
  static Message release(int window, int button, int x, int y) {
    return {MessageType::MouseButtonUp, window, button, x, y};
  }
  static Message expose(int window) { return {MessageType::Expose, window}; }
  static Message resize(int window, int width, int height) {
    return {MessageType::Resize, window, 0, 0, 0, width, height};
  }
  static Message close(int window = kMainWindow) { return {MessageType::CloseRequest, window}; }
  static Message push_button(int dialog, int button) { return {kMessagePushButton, dialog, button}; }
  static Message timer(int number) { return {kMessageTimer, kMainWindow, number}; }
  friend bool operator==(const Message&, const Message&) = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct MainWindowSpec {
  std::string title;
  int width = 800;
  int height = 600;
  int menu = 0;   // menu resource number; 0: no menu
  int flags = 0;  // passed through (recorded)
};

// The main window's client area shared between the text pane and a child
// window: side by side (pane on the left) or stacked (pane on top).
enum class SplitOrientation { SideBySide, Stacked };
struct SplitSpec {
  SplitOrientation orientation = SplitOrientation::Stacked;
  float pane_fraction = 0.5f;  // the pane's share of the width or height, 0.05..0.95
};
struct SplitWindows {
  int pane = 0;   // the text pane
  int child = 0;  // the child window beside it
};

enum class MenuState { Checked, Enabled };

enum class SelectorMode { Open, Save };
inline constexpr int kSelectorChangeDirectory = 1;  // the chosen file's folder becomes the current directory
inline constexpr int kSelectorMustExist = 2;
// Open: several files may be chosen. One chosen file comes back as its path;
// several as their folder, a NUL, and their names separated by NULs.
inline constexpr int kSelectorMultiple = 4;

struct FileSelector {
  SelectorMode mode = SelectorMode::Open;
  std::string filter;  // "Text|*.a;*.b|Other|*.c|": description and patterns in pairs
  std::string title;
  std::string initial_name;
  int flags = 0;
};

// A picture to show: rows top to bottom, 4 bytes a pixel (R, G, B, A).
struct PictureView {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

class Backend : public MessageBackend {
 public:
  // Opens the main window with menu (nullptr: none); returns kMainWindow.
  virtual int open_main_window(const MainWindowSpec& spec, const MenuResource* menu) = 0;
  virtual void set_window_title(std::string_view title) = 0;
  virtual void set_menu(const MenuResource& menu) = 0;
  // command: a command or a numbered popup of the loaded menu.
  virtual void set_menu_state(int command, MenuState state, bool on) = 0;
  // The entry's text (a command or a numbered popup of the loaded menu).
  virtual void set_menu_text(int command, std::string_view text) = 0;
  virtual void set_status_text(std::string_view text) = 0;
  virtual SplitWindows split_window(const SplitSpec& spec) = 0;
  // The drawing area of a window in pixels ({0, 0} for an unknown handle).
  virtual WindowSize window_size(int handle) = 0;
  // Copies a picture into a window with its top-left corner at (x, y).
  virtual void put_picture(int handle, int x, int y, const PictureView& picture) = 0;
  // Mouse moves and button releases reach the program only while on.
  virtual void set_mouse_tracking(int handle, bool on) = 0;
  // The next message; blocks until there is one.
  virtual Message next_message() = 0;
  // Queues a menu command as if chosen (the program's own or a test's).
  virtual void post_command(int command) = 0;
  // Shows a dialog modally; the push button that closed it.
  virtual int show_dialog(Dialog& dialog) = 0;
  // The chosen file's full path; nothing when the user cancelled.
  virtual std::optional<std::string> select_file(const FileSelector& selector) = 0;
  virtual void close_main_window() = 0;
  // A call of the layer failed (the text is the error state's).
  virtual void record_error(std::string_view text) = 0;

 protected:
  Backend() = default;
  Backend(const Backend&) = default;
  Backend& operator=(const Backend&) = default;
};

// The active backend: a process-wide headless one until another is set.
Backend& backend() noexcept;
// Installs b as the windowed backend and as the message backend; returns
// the windowed backend it replaced. b must outlive its use.
Backend& set_backend(Backend& b) noexcept;
// Back to the default headless backend, emptied (the tests' reset).
void Reset_Backend();

class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& b) noexcept;
  ~ScopedBackend();
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend& previous_;
  MessageBackend& previous_messages_;
  class WidgetBackend& previous_widgets_;
};

// The kit's routines over the active backend.
// Opens the main window and loads its menu from the resource table.
int WindowOpen(const MainWindowSpec& spec);
// Replaces the main window's menu by resource id; false for an unknown one.
bool load_menu(int id);
SplitWindows WindowSplit(const SplitSpec& spec = {});
// Check mark or enabled state of a menu command or numbered popup; the
// enabled state also greys or enables the command's tool-bar buttons, and a
// command that only a tool bar has takes the enabled state there. False for
// a number neither has.
bool WMenuSetState(int command, MenuState state, bool on);
// Replaces the text of a command or numbered popup; false for an unknown one.
bool WMenuSetText(int command, std::string_view text);
void set_status_text(std::string_view text);
void WindowSelect(int handle);
WindowSize window_size(int handle);
void set_mouse_tracking(int handle, bool on);
Message wait_message();
void WindowClose();
// Makes the window a text editor (name blank: an empty text).
void WEditFile(int handle, std::string_view file_name = {}, int options = 0);
// Puts text at a 1-based position of the selected pane, or appends it.
void WEditPutTextPart(std::string_view text, int position);
void append_text(std::string_view text);
// The file selector: with kSelectorChangeDirectory the process's current
// directory moves to the chosen file's folder; a folder that cannot be
// entered is told in a message box and nothing is chosen.
std::optional<std::string> WSelectFile(const FileSelector& selector);
// A modal message box (buttons, icon and default button as in
// ui_message_box.h); the answer.
int WMessageBox(int buttons, int icon, int default_button, std::string_view message, std::string_view title);

}  // namespace platform::ui

#endif
