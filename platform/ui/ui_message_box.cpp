// The console and recording forms of the message interface, and the
// selection of the active backend.
#include "platform/ui/ui_message_box.h"

#include <algorithm>

namespace platform::ui {
namespace {

// Strips spaces only, not tabs or line ends. The result is a view into the caller's characters, so
// it is valid no longer than they are.
std::string_view trim_right(std::string_view s) noexcept {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A line put into a window ends in CR LF; the console prints it as one line.
std::string_view strip_line_end(std::string_view s) noexcept {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  // The whole run of line ends at the tail is gone: "a\r\n\r\n" leaves "a", while a line end
  // inside the text stays.
  return s;
}

// Returns a reference to the pointer itself, so set_message_backend can assign through it. The
// statics are built on the first call, which lets initialisers in other files use the interface
// early; console comes first because current takes its address.
MessageBackend*& active() noexcept {
  static ConsoleBackend console;
  static MessageBackend* current = &console;
  return current;
}

}  // namespace

std::string icon_name(int icon) {
  switch (icon) {
    case kIconStop: return "stop";
    case kIconQuestion: return "question";
    case kIconExclamation: return "exclamation";
    case kIconInformation: return "information";
    default: return "icon " + std::to_string(icon);
  }
}

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------

void ConsoleBackend::print_line(std::string_view text) {
  // A null stream turns printing off; answers and text lengths work as before.
  if (out_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  // Flushing per line gets the text out before the program goes on, even if it then ends
  // abnormally.
  std::fflush(out_);
}

int ConsoleBackend::message_box(int, int, int default_button, std::string_view message, std::string_view title) {
  // A title made only of spaces counts as none. "Disk  " with message "full" prints "Disk: full".
  const std::string_view t = trim_right(title);
  if (t.empty()) {
    print_line(message);
  } else {
    std::string line(t);
    line += ": ";
    line += message;
    print_line(line);
  }
  return default_button;
}

int ConsoleBackend::screen_info(int item) {
  // A nominal screen: the console has none, and only the size of a window
  // that is never drawn depends on it.
  if (item == kScreenWidth) return 1920;
  if (item == kScreenHeight) return 1080;
  return 0;
}

int ConsoleBackend::open_child_window(std::string_view, int) {
  // Handles count up from 1 and are not reused after a close, so 0 stays free for the main window.
  const int h = next_handle_++;
  text_length_[h] = 0;
  selected_ = h;
  return h;
}

// Opens no file, so the window's counted length does not change.
void ConsoleBackend::edit_file(int, std::string_view, int, int) {}

void ConsoleBackend::select_window(int handle) { selected_ = handle; }

int ConsoleBackend::editor_info(int item) {
  if (item != kEditorTextLength) return 0;
  const auto it = text_length_.find(selected_);
  // The main window and closed windows have no entry and report 0, which makes append_text pass
  // position 1.
  return it == text_length_.end() ? 0 : static_cast<int>(it->second);
}

void ConsoleBackend::put_text_part(std::string_view text, int) {
  const auto it = text_length_.find(selected_);
  // Counts the text before its line end is stripped: "ab\r\n" adds 4 though "ab" is printed, and
  // the next append goes to position 5. Without an entry the text is printed but not counted.
  if (it != text_length_.end()) it->second += text.size();
  print_line(strip_line_end(text));
}

void ConsoleBackend::close_child_window(int handle) {
  text_length_.erase(handle);
  // Selection falls back to the main window, not to the window selected before.
  if (selected_ == handle) selected_ = 0;
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

int RecordingBackend::message_box(int buttons, int icon, int default_button, std::string_view message,
                                  std::string_view title) {
  int answer = default_button;
  // Scripted answers are used in order and are not checked against the button set.
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  Call c;
  c.kind = CallKind::MessageBox;
  c.buttons = buttons;
  c.icon = icon;
  c.default_button = default_button;
  c.message = std::string(message);
  c.title = std::string(title);
  c.result = answer;
  calls_.push_back(std::move(c));
  return answer;
}

int RecordingBackend::screen_info(int item) {
  const int v = item == kScreenWidth ? width_ : item == kScreenHeight ? height_ : 0;
  Call c;
  c.kind = CallKind::ScreenInfo;
  c.item = item;
  c.result = v;
  calls_.push_back(std::move(c));
  return v;
}

int RecordingBackend::open_child_window(std::string_view title, int size) {
  const int h = next_handle_++;
  RecordedWindow w;
  w.title = std::string(title);
  w.size = size;
  windows_[h] = std::move(w);
  selected_ = h;
  Call c;
  c.kind = CallKind::OpenChild;
  c.title = std::string(title);
  c.item = size;
  c.handle = h;
  c.result = h;
  calls_.push_back(std::move(c));
  return h;
}

void RecordingBackend::edit_file(int handle, std::string_view file_name, int options, int further_options) {
  const auto it = windows_.find(handle);
  // An unknown handle creates no window, but the call is still recorded.
  if (it != windows_.end()) {
    it->second.editor = true;
    it->second.editor_options = options;
  }
  Call c;
  c.kind = CallKind::EditFile;
  c.handle = handle;
  c.message = std::string(file_name);
  c.options = options;
  c.further_options = further_options;
  calls_.push_back(std::move(c));
}

void RecordingBackend::select_window(int handle) {
  selected_ = handle;
  Call c;
  c.kind = CallKind::Select;
  c.handle = handle;
  calls_.push_back(std::move(c));
}

int RecordingBackend::editor_info(int item) {
  int v = 0;
  const auto it = windows_.find(selected_);
  // The inherited append_text asks for this length first, so one append records an EditorInfo call
  // and then a PutText call.
  if (item == kEditorTextLength && it != windows_.end()) v = static_cast<int>(it->second.text.size());
  Call c;
  c.kind = CallKind::EditorInfo;
  c.handle = selected_;
  c.item = item;
  c.result = v;
  calls_.push_back(std::move(c));
  return v;
}

void RecordingBackend::put_text_part(std::string_view text, int position) {
  const auto it = windows_.find(selected_);
  if (it != windows_.end() && it->second.open) {
    std::string& t = it->second.text;
    // Positions count from 1; one past the end appends.
    const std::size_t at = position < 1 ? 0 : std::min(t.size(), static_cast<std::size_t>(position - 1));
    // With "abcd", position 3 inserts at offset 2, between b and c; position 9 is cut to offset 4,
    // the end. Without that limit, insert would throw.
    t.insert(at, text);
  }
  Call c;
  c.kind = CallKind::PutText;
  c.handle = selected_;
  c.message = std::string(text);
  c.item = position;
  calls_.push_back(std::move(c));
}

void RecordingBackend::close_child_window(int handle) {
  const auto it = windows_.find(handle);
  // The entry stays in the map, so a test can still read a closed window's text through window().
  if (it != windows_.end()) it->second.open = false;
  if (selected_ == handle) selected_ = 0;
  Call c;
  c.kind = CallKind::CloseChild;
  c.handle = handle;
  calls_.push_back(std::move(c));
}

std::vector<Call> RecordingBackend::message_boxes() const {
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.kind == CallKind::MessageBox) out.push_back(c);
  }
  return out;
}

const RecordedWindow* RecordingBackend::window(int handle) const {
  const auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

MessageBackend& message_backend() noexcept { return *active(); }

MessageBackend& set_message_backend(MessageBackend& b) noexcept {
  // Binds to the backend object, not to the pointer, so it still names the old backend after the
  // next line.
  MessageBackend& previous = *active();
  active() = &b;
  return previous;
}

}  // namespace platform::ui
