// Message boxes and information windows of the platform layer. Library code
// calls only the MessageBackend interface: the console form prints the texts
// to standard output, the recording form answers from a script and keeps a
// transcript for tests. Codes (button set, icon, default button, editor
// options) are passed through as the callers give them; window handles are
// positive, 0 names the main window.
#ifndef PLATFORM_UI_MESSAGE_BOX_H
#define PLATFORM_UI_MESSAGE_BOX_H

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Answers of a message box, as the kit reports the button that closed it.
inline constexpr int kAnswerYes = 1;  // also OK
inline constexpr int kAnswerNo = 2;
inline constexpr int kAnswerCancel = 3;

// Button sets and icons of a box (the numbers the callers pass).
inline constexpr int kButtonsOk = 0;
inline constexpr int kButtonsOkCancel = 1;
inline constexpr int kButtonsYesNo = 3;
inline constexpr int kButtonsYesNoCancel = 4;
inline constexpr int kIconStop = 1;
inline constexpr int kIconQuestion = 2;
inline constexpr int kIconExclamation = 3;
inline constexpr int kIconInformation = 4;
// "stop", "question", "exclamation", "information" or "icon <n>".
std::string icon_name(int icon);

// Screen-information items.
inline constexpr int kScreenWidth = 1;
inline constexpr int kScreenHeight = 2;
// Editor-information items.
inline constexpr int kEditorTextLength = 2;

class MessageBackend {
 public:
  virtual ~MessageBackend() = default;

  // A modal box; returns the answer (kAnswer...) when the user has closed it.
  virtual int message_box(int buttons, int icon, int default_button, std::string_view message,
                          std::string_view title) = 0;

  // Screen information item (kScreenWidth, kScreenHeight) in pixels.
  virtual int screen_info(int item) = 0;

  // Opens a child window of the given title and size; returns its handle
  // and makes it the selected window.
  virtual int open_child_window(std::string_view title, int size) = 0;
  // Makes the window a text editor on the named file (blank: a new text).
  virtual void edit_file(int handle, std::string_view file_name, int options, int further_options) = 0;
  // Later editor calls address the selected window (0 = the main window).
  virtual void select_window(int handle) = 0;
  // Editor information of the selected window (kEditorTextLength).
  virtual int editor_info(int item) = 0;
  // Inserts text at a 1-based character position of the selected window.
  virtual void put_text_part(std::string_view text, int position) = 0;
  // Appends text to the selected window (after its last character).
  virtual void append_text(std::string_view text) { put_text_part(text, editor_info(kEditorTextLength) + 1); }
  virtual void close_child_window(int handle) = 0;

 protected:
  MessageBackend() = default;
  MessageBackend(const MessageBackend&) = default;
  MessageBackend& operator=(const MessageBackend&) = default;
};

// The console form: every box and every line put into a window is printed
// to a stdio stream (standard output by default), boxes as "title: message".
// A box answers with its default button.
class ConsoleBackend final : public MessageBackend {
 public:
  explicit ConsoleBackend(std::FILE* out = stdout) noexcept : out_(out) {}

  int message_box(int buttons, int icon, int default_button, std::string_view message,
                  std::string_view title) override;
  int screen_info(int item) override;
  int open_child_window(std::string_view title, int size) override;
  void edit_file(int handle, std::string_view file_name, int options, int further_options) override;
  void select_window(int handle) override;
  int editor_info(int item) override;
  void put_text_part(std::string_view text, int position) override;
  void close_child_window(int handle) override;

 private:
  void print_line(std::string_view text);

  std::FILE* out_;
  int next_handle_ = 1;
  int selected_ = 0;
  std::map<int, std::size_t> text_length_;  // per open window
};

// One call of the interface as the recording form saw it.
enum class CallKind { MessageBox, ScreenInfo, OpenChild, EditFile, Select, EditorInfo, PutText, CloseChild };

struct Call {
  CallKind kind = CallKind::MessageBox;
  int buttons = 0;         // MessageBox
  int icon = 0;            // MessageBox
  int default_button = 0;  // MessageBox
  std::string message;     // MessageBox; PutText: the text; EditFile: the file name
  std::string title;       // MessageBox; OpenChild
  int handle = 0;          // window addressed (OpenChild: the new one; PutText, EditorInfo: the selected one)
  int item = 0;            // ScreenInfo, EditorInfo: the item; OpenChild: the size; PutText: the position
  int options = 0;         // EditFile
  int further_options = 0; // EditFile
  int result = 0;          // what the call returned (answer, handle, information)
};

// A child window of the recording form.
struct RecordedWindow {
  std::string title;
  int size = 0;
  bool editor = false;
  int editor_options = 0;
  bool open = true;
  std::string text;  // everything put into it, in place
};

// The recording form: answers come from a script (the default button once
// it is used up) and every call is kept in order.
class RecordingBackend final : public MessageBackend {
 public:
  RecordingBackend() = default;
  explicit RecordingBackend(std::vector<int> answers) : answers_(answers.begin(), answers.end()) {}

  void push_answer(int answer) { answers_.push_back(answer); }
  void set_screen_size(int width, int height) noexcept {
    width_ = width;
    height_ = height;
  }

  int message_box(int buttons, int icon, int default_button, std::string_view message,
                  std::string_view title) override;
  int screen_info(int item) override;
  int open_child_window(std::string_view title, int size) override;
  void edit_file(int handle, std::string_view file_name, int options, int further_options) override;
  void select_window(int handle) override;
  int editor_info(int item) override;
  void put_text_part(std::string_view text, int position) override;
  void close_child_window(int handle) override;

  const std::vector<Call>& transcript() const noexcept { return calls_; }
  // The message-box calls only, in order.
  std::vector<Call> message_boxes() const;
  // Window by handle; nullptr for a handle never opened.
  const RecordedWindow* window(int handle) const;
  int windows_opened() const noexcept { return static_cast<int>(windows_.size()); }
  int selected_window() const noexcept { return selected_; }
  void clear_transcript() noexcept { calls_.clear(); }

 private:
  std::deque<int> answers_;
  std::vector<Call> calls_;
  std::map<int, RecordedWindow> windows_;
  int next_handle_ = 1;
  int selected_ = 0;
  int width_ = 1920;
  int height_ = 1080;
};

// The backend library code talks to; the console form until one is set.
MessageBackend& message_backend() noexcept;
// Installs b and returns the backend it replaced. b must outlive its use.
MessageBackend& set_message_backend(MessageBackend& b) noexcept;

// Installs a backend for the lifetime of a scope (tests), then restores.
class ScopedMessageBackend {
 public:
  explicit ScopedMessageBackend(MessageBackend& b) noexcept : previous_(set_message_backend(b)) {}
  ~ScopedMessageBackend() { set_message_backend(previous_); }
  ScopedMessageBackend(const ScopedMessageBackend&) = delete;
  ScopedMessageBackend& operator=(const ScopedMessageBackend&) = delete;

 private:
  MessageBackend& previous_;
};

}  // namespace platform::ui

#endif
