// The windowed backend on wxWidgets 3.2: the main window with its menu bar
// and status bar, the split into a text pane and a picture window, child
// information windows, modal dialogs built from the resource table, file
// selectors and message boxes, and the widgets and services of
// ui_widgets.h and ui_services.h. The toolkit's headers stay inside
// ui_wx_backend.cpp; programs see only the Backend interface. The program
// owns the loop: next_message() serves toolkit events until one of the
// program's messages is ready. A picture window repaints itself from the
// last picture put into it, so no Expose message ever comes from a paint.
#ifndef PLATFORM_UI_WX_BACKEND_H
#define PLATFORM_UI_WX_BACKEND_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_widgets.h"

namespace platform::ui::wx {

// Text handed to the kit is single-byte (ISO 8859-1: \xb5 is µ, \xc5 Å);
// the toolkit's texts are converted at this border only (exposed for tests).
std::string to_toolkit_utf8(std::string_view latin1);
std::string from_toolkit_utf8(std::string_view utf8);
// File names cross it in the file system's encoding instead, through the
// toolkit's file-name conversion (a name it cannot read as single bytes).
std::string path_to_toolkit_utf8(std::string_view path);
std::string path_from_toolkit_utf8(std::string_view utf8);

// Starts the toolkit once per process (later calls return the first
// answer); false when it cannot start, for instance without a display.
bool start_toolkit(int argc, char** argv);

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class WxBackend final : public Backend, public WidgetBackend {
 public:
  WxBackend();
  ~WxBackend() override;
  WxBackend(const WxBackend&) = delete;
  WxBackend& operator=(const WxBackend&) = delete;

  // Serves toolkit events for about the given time (tests: let the windows
  // appear and paint).
  void pump(int milliseconds);
  // The drawing area of a window on the screen ({} for an unknown handle).
  ScreenRect screen_rect(int handle);
  // The whole window on the screen, its bars and borders with it ({} for an
  // unknown handle).
  ScreenRect frame_rect(int handle);
  // The toolkit's window (a wxWindow*) of a window's drawing area, for the
  // kit's own GL canvas to stand in; nullptr for an unknown handle. The
  // pointer is the toolkit's: it is never deleted by the caller.
  void* native_window(int handle);
  bool main_window_open() const noexcept;
  // Tests: closes a child window as its close box does (false for the main
  // window or an unknown handle).
  bool close_window_as_user(int handle);
  // The failures recorded by record_error, in order.
  const std::vector<std::string>& errors() const noexcept;
  // Messages waiting for the program's loop.
  std::size_t queued_messages() const noexcept;
  // How often a picture window has been painted (0 for an unknown handle).
  int paint_count(int handle) const noexcept;
  // Delivers a menu command through a toolkit timer after the given time, as
  // a user's later choice is: only while the loop serves the toolkit's
  // events (tests: a loop that never does never sees it).
  void post_command_after(int command, int milliseconds);
  // Tests: does to a widget's control what a user does (types into a grid
  // cell, turns a spin, picks an item, clicks a tool) and queues the
  // toolkit's own event for it, so the change comes back through the
  // control's event handler; false when the control cannot take e.
  bool post_user_event(const UserEdit& e);
  // Tests: what a widget's control shows, read from the control itself:
  // a grid cell's text ("1"/"" for a check box, the option's text), or the
  // value, selection or text of the other controls, as text.
  std::string control_text(int id, int row = 0, int column = 0);
  // Tests: a grid cell's colours as 0xRRGGBB and its read-only state, from
  // the control; a tree item's expanded state; the parts of a status bar.
  int cell_foreground(int grid, int row, int column);
  int cell_background(int grid, int row, int column);
  bool cell_read_only(int grid, int row, int column);
  bool tree_expanded(int tree, int item);
  int status_parts();
  // Tests: the parts of a child window's own status bar (0: none).
  int window_status_parts(int window);
  // Tests: the screen rectangle of a widget's control ({} when none).
  ScreenRect control_rect(int id);
  // Tests: runs f from a toolkit timer after the given time (while the
  // loop serves the toolkit, as in a modal loop of the program's).
  void run_after(int milliseconds, std::function<void()> f);
  // Queues a message as the toolkit's handlers do (tests; the mouse of a
  // GL canvas, which is a window of its own).
  void queue_message(const Message& m);
  // Tests: clicks a push button of a modeless dialog by its number (false
  // for a greyed one, which a user cannot press).
  bool press_modeless_button(int dialog, int button);
  // Tests: clicks a check box of a modeless dialog (false when greyed).
  bool click_modeless_check_box(int dialog, int control);
  // Tests: types text into a text field of a modeless dialog, as a user
  // does key by key, and moves the focus out of it when leave is set (false
  // when greyed or unknown).
  bool type_into_modeless_field(int dialog, int control, std::string_view text, bool leave);
  // Tests: the title of the frame made for an owner's widgets (the editor's
  // is kEditorWindow); "" when none.
  std::string frame_title(int owner);
  // Tests: the control of a shown modeless dialog is enabled, as its
  // control says (nothing when there is none).
  std::optional<bool> modeless_control_enabled(int dialog, int control);
  // Tests: the screen rectangle of a field of a shown modeless dialog ({}
  // when there is none).
  ScreenRect modeless_control_rect(int dialog, int control);
  // Tests: a menu entry's text and enabled state, a numbered popup's too,
  // and a tool-bar button's enabled state, read from the controls.
  std::string menu_label(int command);
  bool menu_entry_enabled(int command);
  // Tests: an entry's check mark: -1 none can show (a plain entry), 0 its
  // box unchecked, 1 checked.
  int menu_entry_mark(int command);
  // Tests: the bar's own menu of a command standing at the top is enabled.
  bool menu_top_enabled(int command);
  bool tool_enabled(int command);
  bool busy_cursor() const noexcept;
  // Tests: the widget's control stands in the shown modeless dialog.
  bool control_in_dialog(int id, int dialog);
  // Tests: the page of a tab control and the cell of its grid where a
  // control of a shown modeless dialog (or, with dialog 0, a widget)
  // stands; nothing when it stands in no page's grid.
  struct PageCell {
    int page = 0;
    int row = 0;
    int column = 0;
    friend bool operator==(const PageCell&, const PageCell&) = default;
  };
  std::optional<PageCell> page_cell(int dialog, int number);

  int message_box(int buttons, int icon, int default_button, std::string_view message,
                  std::string_view title) override;
  int screen_info(int item) override;
  int open_child_window(std::string_view title, int size) override;
  void edit_file(int handle, std::string_view file_name, int options, int further_options) override;
  void select_window(int handle) override;
  int editor_info(int item) override;
  void put_text_part(std::string_view text, int position) override;
  void append_text(std::string_view text) override;
  void close_child_window(int handle) override;

  int open_main_window(const MainWindowSpec& spec, const MenuResource* menu) override;
  void set_window_title(std::string_view title) override;
  void set_menu(const MenuResource& menu) override;
  void set_menu_state(int command, MenuState state, bool on) override;
  void set_menu_text(int command, std::string_view text) override;
  void set_status_text(std::string_view text) override;
  SplitWindows split_window(const SplitSpec& spec) override;
  WindowSize window_size(int handle) override;
  void put_picture(int handle, int x, int y, const PictureView& picture) override;
  void set_mouse_tracking(int handle, bool on) override;
  Message next_message() override;
  void post_command(int command) override;
  int show_dialog(Dialog& dialog) override;
  std::optional<std::string> select_file(const FileSelector& selector) override;
  void close_main_window() override;
  void record_error(std::string_view text) override;

  // WidgetBackend
  void widget_changed(const Widget& w, const WidgetChange& c, std::string_view line) override;
  void set_cursor(CursorShape shape) override;
  void start_timer(int timer, int milliseconds) override;
  void stop_timer(int timer) override;
  void put_clipboard_text(std::string_view text) override;
  std::optional<std::string> clipboard_text() override;
  std::optional<std::string> select_directory(std::string_view title, std::string_view initial) override;
  std::optional<int> select_colour(std::string_view title, int initial) override;
  void show_modeless(const Dialog& dialog) override;
  void close_modeless(int dialog) override;
  void modeless_field_updated(const Dialog& dialog, int control) override;

  struct Impl;
  struct Widgets;

 private:
  // Closes the modeless dialogs and the widgets' own frames (children of
  // the main window, which would take them along unseen).
  void release_child_windows();
  // Puts the modeless dialogs of their own back above the main window: a
  // message box's end raises its parent, and a display whose window manager
  // does not keep a dialog above its parent (or that has none) left them
  // under it, out of sight.
  void raise_modeless_dialogs();
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace platform::ui::wx

#endif
