// The headless backend: no screen. A script of events and answers drives it
// (messages for the loop, answers for message boxes, file selectors and
// dialogs) and a transcript keeps, one line each, every window title and
// size, menu and menu state, status text, pane text, selector, dialog value,
// message box, picture put, started argument vector and failed call, so a
// test compares it with a golden transcript. When the script runs out, the
// next message is a close request, so a loop under test always ends.
#ifndef PLATFORM_UI_HEADLESS_H
#define PLATFORM_UI_HEADLESS_H

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_widgets.h"
#include <set>

namespace platform::ui {

// How the script answers one showing of a dialog: the fields it types in,
// then the push button it presses.
struct DialogAnswer {
  DialogAnswer() = default;
  DialogAnswer(int dialog_number, std::vector<std::pair<int, FieldValue>> field_puts = {}, int pressed = kButtonOk,
               std::vector<UserEdit> widget_edits = {})
      : dialog(dialog_number), puts(std::move(field_puts)), button(pressed), edits(std::move(widget_edits)) {}
  int dialog = 0;
  std::vector<std::pair<int, FieldValue>> puts;
  int button = kButtonOk;
  // What the user does to the dialog's widgets (lists, grids, radio groups
  // shown in it) before the button; their messages stay inside the dialog.
  std::vector<UserEdit> edits;
};

// What a window shows, as the headless backend keeps it.
struct HeadlessWindow {
  enum class Kind { Main, Pane, Child } kind = Kind::Child;
  std::string title;
  WindowSize size;
  bool open = true;
  bool editor = false;
  bool tracking = false;
  std::string text;                // panes: everything put into them, in place
  std::vector<std::uint8_t> rgba;  // the pictures put into it, size.width x size.height
};

// Text in double quotes with \ " CR LF and TAB escaped, as the transcript
// writes every text.
std::string quoted(std::string_view text);

class HeadlessBackend final : public Backend, public WidgetBackend {
 public:
  HeadlessBackend();
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;
  // Empties the script, the transcript and every window.
  void reset();

  // The script.
  void push_event(const Message& m) { events_.push_back(ScriptEvent{m, std::nullopt}); }
  void push_events(std::initializer_list<Message> ms) {
    for (const Message& m : ms) push_event(m);
  }
  void push_box_answer(int answer) { box_answers_.push_back(answer); }
  void push_file_answer(std::optional<std::string> path) { file_answers_.push_back(std::move(path)); }
  void push_dialog_answer(DialogAnswer answer) { dialog_answers_.push_back(std::move(answer)); }
  void push_exit_status(int status) { exit_statuses_.push_back(status); }
  // A user's edit of a widget, in turn with the events: it changes the
  // widget and delivers the message user_edit() gives.
  void push_edit(UserEdit edit) { events_.push_back(ScriptEvent{Message{}, std::move(edit)}); }
  void push_directory_answer(std::optional<std::string> path) { directory_answers_.push_back(std::move(path)); }
  void push_colour_answer(std::optional<int> colour) { colour_answers_.push_back(colour); }
  const std::string& clipboard() const noexcept { return clipboard_; }
  CursorShape cursor_shape() const noexcept { return cursor_; }
  void set_screen_size(int width, int height) noexcept { screen_ = {width, height}; }

  // The transcript.
  const std::vector<std::string>& transcript() const noexcept { return lines_; }
  std::string transcript_text() const;  // the lines, each ended by '\n'
  void clear_transcript() noexcept { lines_.clear(); }
  void note(std::string line) { lines_.push_back(std::move(line)); }

  // What the windows show now.
  const HeadlessWindow* window(int handle) const;
  const std::string& status_text() const noexcept { return status_; }
  const std::optional<MenuResource>& menu() const noexcept { return menu_; }

  // Starts recorded in the transcript; install with os::ScopedProcessRunner.
  os::ProcessRunner& process_runner() noexcept { return runner_; }

  // MessageBackend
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

  // Backend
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

 private:
  struct ScriptEvent {
    Message message;
    std::optional<UserEdit> edit;
  };
  class Runner final : public os::ProcessRunner {
   public:
    explicit Runner(HeadlessBackend& owner) noexcept : owner_(&owner) {}
    os::StartResult run(std::span<const std::string> argv, os::Wait wait) override;

   private:
    HeadlessBackend* owner_;
  };

  HeadlessWindow* find_window(int handle);
  void lay_out_split();
  void record_menu(const MenuResource& menu);
  std::optional<Message> deliver(const Message& m);

  std::deque<ScriptEvent> events_;
  std::deque<std::optional<std::string>> directory_answers_;
  std::deque<std::optional<int>> colour_answers_;
  std::set<int> timers_;
  std::set<int> modeless_;
  std::string clipboard_;
  CursorShape cursor_ = CursorShape::Arrow;
  std::deque<Message> posted_;
  std::deque<int> box_answers_;
  std::deque<std::optional<std::string>> file_answers_;
  std::deque<DialogAnswer> dialog_answers_;
  std::deque<int> exit_statuses_;
  std::vector<std::string> lines_;
  std::map<int, HeadlessWindow> windows_;
  std::optional<MenuResource> menu_;
  std::string status_;
  WindowSize screen_{1920, 1080};
  SplitSpec split_;
  SplitWindows split_windows_{};
  bool split_done_ = false;
  int next_handle_ = 1;
  int selected_ = kMainWindow;
  bool script_ended_ = false;
  Runner runner_{*this};
};

}  // namespace platform::ui

#endif
