// The headless backend: scripted answers, a transcript of every call and a
// model of the windows (sizes, split, pane texts, pictures) for tests.
#include "platform/ui/ui_headless.h"

#include "platform/ui/ui_services.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <charconv>
#include <cmath>

namespace platform::ui {
namespace {

// Stands in for a window system by playing a script: calls that act on the screen add lines to a
// transcript and update a small model of windows, menu and status text, while questions to the
// user are answered from queues. next_message takes posted commands first and scripted events
// second, and passes them through deliver, which applies their effect to the model and decides
// whether the program receives them. When the script has run out, close messages follow, message
// boxes give their default button and dialogs give Cancel. Child windows and split panes draw
// their handles from one counter. reset() returns the backend's own state to the start, so that
// equal scripts number their windows alike.
std::string num(int v) { return std::to_string(v); }

std::string size_text(WindowSize s) { return num(s.width) + "x" + num(s.height); }

// Two decimals with a point whatever the locale, so 0.3 is written 0.30 on any machine. The string
// ends at r.ptr because to_chars writes no terminator.
std::string fixed2(float v) {
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 2);
  return std::string(buf.data(), r.ptr);
}

// CRC-32 (the polynomial of zlib and PNG) of a picture's bytes, so that the
// transcript names a picture in eight digits.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  // Built once, on the first call. Entry n is what eight single-bit steps make of the byte n, so
  // the loop below can take a whole byte at a time. The polynomial is in its bit-reversed form,
  // which is why the shifts go to the right.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The register starts with all bits set and is inverted at the end, as the zlib checksum
  // requires; an empty input therefore gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Filled from the last digit backwards over a string of zeros, so leading zeros remain: 0x1f gives
// 0000001f.
std::string hex8(std::uint32_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[v & 0xFu];
    v >>= 4;
  }
  return s;
}

std::string field_text(const ControlState& c) {
  switch (c.resource.kind) {
    case ControlKind::Text: return "text " + quoted(c.text);
    case ControlKind::Integer: return "integer " + num(c.value);
    case ControlKind::CheckBox: return std::string("check box ") + (c.checked ? "on" : "off");
    default: return std::string(control_kind_name(c.resource.kind));
  }
}

// Texts are quoted, so the text "5" and the integer 5 look different in the transcript.
std::string value_text(const FieldValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return quoted(*s);
  if (const auto* i = std::get_if<int>(&v)) return num(*i);
  return std::get<bool>(v) ? "on" : "off";
}

// Walks the menu depth first, so the entries of a popup follow its line, indented two blanks more.
void record_items(std::vector<std::string>& lines, const std::vector<MenuItem>& items, int depth) {
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  for (const MenuItem& i : items) {
    std::string line = indent;
    if (i.separator()) {
      line += "separator";
    } else if (!i.items.empty()) {
      // Having entries is what makes a popup here; an item without them is written with its
      // command number.
      line += "popup " + quoted(i.text);
    } else {
      line += num(i.command) + " " + quoted(i.text);
      if (!i.status.empty()) line += " status " + quoted(i.status);
      if (i.checked) line += " checked";
      if (!i.enabled) line += " disabled";
    }
    lines.push_back(std::move(line));
    if (!i.items.empty()) record_items(lines, i.items, depth + 1);
  }
}

}  // namespace

// Line breaks, tabs and quotes are escaped so that a text stays on one transcript line. The
// backslash is escaped too; otherwise a line break and a backslash followed by n would read the
// same.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

HeadlessBackend::HeadlessBackend() { reset(); }

// Widgets are not touched here: they are kept in widgets(), outside the backend.
void HeadlessBackend::reset() {
  events_.clear();
  posted_.clear();
  box_answers_.clear();
  file_answers_.clear();
  dialog_answers_.clear();
  exit_statuses_.clear();
  directory_answers_.clear();
  colour_answers_.clear();
  timers_.clear();
  modeless_.clear();
  clipboard_.clear();
  cursor_ = CursorShape::Arrow;
  lines_.clear();
  windows_.clear();
  menu_.reset();
  status_.clear();
  screen_ = {1920, 1080};
  split_ = {};
  split_windows_ = {};
  split_done_ = false;
  next_handle_ = 1;
  selected_ = kMainWindow;
  script_ended_ = false;
}

std::string HeadlessBackend::transcript_text() const {
  std::string out;
  for (const std::string& l : lines_) {
    out += l;
    out += '\n';
  }
  return out;
}

// Also finds closed windows, so their last text and picture can still be examined; find_window is
// the lookup for calls that need an open one.
const HeadlessWindow* HeadlessBackend::window(int handle) const {
  const auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : &it->second;
}

// A closed window counts as missing, so calls on its handle are still noted but leave the model
// alone.
HeadlessWindow* HeadlessBackend::find_window(int handle) {
  const auto it = windows_.find(handle);
  return it == windows_.end() || !it->second.open ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Message boxes, child windows and panes
// ---------------------------------------------------------------------------

int HeadlessBackend::message_box(int buttons, int icon, int default_button, std::string_view message,
                                 std::string_view title) {
  // Without a scripted answer the default button closes the box. A scripted one is returned as it
  // stands, without comparing it with the buttons on offer.
  int answer = default_button;
  if (!box_answers_.empty()) {
    answer = box_answers_.front();
    box_answers_.pop_front();
  }
  note("box " + quoted(title) + " icon " + icon_name(icon) + " buttons " + num(buttons) + ": " + quoted(message) +
       " -> " + num(answer));
  return answer;
}

int HeadlessBackend::screen_info(int item) {
  if (item == kScreenWidth) return screen_.width;
  if (item == kScreenHeight) return screen_.height;
  return 0;
}

int HeadlessBackend::open_child_window(std::string_view title, int size) {
  // The counter only goes up between resets, so the handle of a closed child is not given out
  // again.
  const int h = next_handle_++;
  HeadlessWindow w;
  w.kind = HeadlessWindow::Kind::Child;
  w.title = std::string(title);
  w.size = {size, size};
  windows_[h] = std::move(w);
  // The new child becomes the selected window, so text calls reach it without a select_window
  // before them.
  selected_ = h;
  note("child " + num(h) + " " + quoted(title) + " size " + num(size));
  return h;
}

// Marks the window as an editor and notes the call; the file itself is not opened, and the last
// argument is left out of the transcript.
void HeadlessBackend::edit_file(int handle, std::string_view file_name, int options, int) {
  if (HeadlessWindow* w = find_window(handle)) w->editor = true;
  note("editor " + num(handle) + " " + quoted(file_name) + " options " + num(options));
}

// The handle is not checked. With an unknown one selected, later text calls are noted but change
// no window.
void HeadlessBackend::select_window(int handle) {
  selected_ = handle;
  note("select " + num(handle));
}

int HeadlessBackend::editor_info(int item) {
  const HeadlessWindow* w = find_window(selected_);
  // The length is in bytes. Other items, and a selected window that is closed or unknown, give 0.
  return item == kEditorTextLength && w != nullptr ? static_cast<int>(w->text.size()) : 0;
}

void HeadlessBackend::put_text_part(std::string_view text, int position) {
  if (HeadlessWindow* w = find_window(selected_)) {
    // Positions count from 1: in "abc", position 2 inserts after the a, and position 9 is cut to
    // the end. Without that limit std::string::insert would throw for a position past the end.
    const std::size_t at = position < 1 ? 0 : std::min(w->text.size(), static_cast<std::size_t>(position - 1));
    w->text.insert(at, text);
  }
  note("text " + num(selected_) + " at " + num(position) + ": " + quoted(text));
}

void HeadlessBackend::append_text(std::string_view text) {
  if (HeadlessWindow* w = find_window(selected_)) w->text += text;
  note("text " + num(selected_) + ": " + quoted(text));
}

void HeadlessBackend::close_child_window(int handle) {
  // Marked closed and not erased, so that window() still finds it afterwards.
  if (HeadlessWindow* w = find_window(handle)) w->open = false;
  // The selection falls back to the main window only if the closed child held it.
  if (selected_ == handle) selected_ = kMainWindow;
  note("close child " + num(handle));
}

// ---------------------------------------------------------------------------
// Main window, menu, split
// ---------------------------------------------------------------------------

void HeadlessBackend::record_menu(const MenuResource& menu) {
  note("menu " + num(menu.id));
  // The entries go straight into lines_, at depth 1, so they stand indented below the menu's own
  // line.
  record_items(lines_, menu.items, 1);
}

int HeadlessBackend::open_main_window(const MainWindowSpec& spec, const MenuResource* menu) {
  HeadlessWindow w;
  w.kind = HeadlessWindow::Kind::Main;
  w.title = spec.title;
  // At least one pixel each way, the same lower limit that deliver applies to a resize.
  w.size = {std::max(spec.width, 1), std::max(spec.height, 1)};
  windows_[kMainWindow] = std::move(w);
  selected_ = kMainWindow;
  note("main window " + quoted(spec.title) + " " + size_text(windows_[kMainWindow].size) + " flags " +
       num(spec.flags));
  // Set after the window has been noted, so the menu's lines follow the line of the window that
  // carries it.
  if (menu != nullptr) set_menu(*menu);
  return kMainWindow;
}

void HeadlessBackend::set_window_title(std::string_view title) {
  if (HeadlessWindow* w = find_window(kMainWindow)) w->title = std::string(title);
  note("title " + quoted(title));
}

void HeadlessBackend::set_menu(const MenuResource& menu) {
  // The model keeps its own copy; set_menu_state and set_menu_text change that copy and not the
  // caller's resource.
  menu_ = menu;
  record_menu(menu);
}

void HeadlessBackend::set_menu_state(int command, MenuState state, bool on) {
  if (menu_) {
    // The conditional picks the flag to assign to: checked for MenuState::Checked, enabled for any
    // other state. An unknown command changes nothing but is still noted below.
    if (MenuItem* i = find_entry(*menu_, command)) (state == MenuState::Checked ? i->checked : i->enabled) = on;
  }
  note("menu " + num(command) + (state == MenuState::Checked ? " checked " : " enabled ") + (on ? "on" : "off"));
}

void HeadlessBackend::set_menu_text(int command, std::string_view text) {
  if (menu_) {
    if (MenuItem* i = find_entry(*menu_, command)) i->text = std::string(text);
  }
  note("menu " + num(command) + " text " + quoted(text));
}

void HeadlessBackend::set_status_text(std::string_view text) {
  status_ = std::string(text);
  note("status " + quoted(text));
}

// Divides the main window between pane and child. It runs after the split itself and again after
// each scripted resize of an open main window; before a split it does nothing.
void HeadlessBackend::lay_out_split() {
  const HeadlessWindow* main = window(kMainWindow);
  if (!split_done_ || main == nullptr) return;
  const WindowSize m = main->size;
  WindowSize pane = m;
  WindowSize child = m;
  if (split_.orientation == SplitOrientation::SideBySide) {
    // The child gets what rounding leaves, so both add up to the main window: of 1000 pixels at a
    // fraction of 0.3, the pane takes 300 and the child 700. The other dimension is the main
    // window's in full.
    pane.width = static_cast<int>(std::lround(static_cast<double>(split_.pane_fraction) * m.width));
    child.width = m.width - pane.width;
  } else {
    pane.height = static_cast<int>(std::lround(static_cast<double>(split_.pane_fraction) * m.height));
    child.height = m.height - pane.height;
  }
  for (auto [h, s] : {std::pair{split_windows_.pane, pane}, std::pair{split_windows_.child, child}}) {
    HeadlessWindow& w = windows_[h];
    w.size = s;
    // The pictures are thrown away and both windows turn white, four bytes of 255 a pixel, so
    // after a resize the program has to draw them again.
    w.rgba.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4u, 255u);
  }
}

SplitWindows HeadlessBackend::split_window(const SplitSpec& spec) {
  split_ = spec;
  split_windows_.pane = next_handle_++;
  split_windows_.child = next_handle_++;
  HeadlessWindow pane;
  pane.kind = HeadlessWindow::Kind::Pane;
  windows_[split_windows_.pane] = std::move(pane);
  windows_[split_windows_.child] = HeadlessWindow{};
  // Must be set before the layout, which returns at once without it, and after both handles have
  // entries in windows_.
  split_done_ = true;
  lay_out_split();
  note(std::string("split ") + (spec.orientation == SplitOrientation::SideBySide ? "side by side" : "stacked") + " " +
       fixed2(spec.pane_fraction) + ": pane " + num(split_windows_.pane) + " " +
       size_text(windows_[split_windows_.pane].size) + ", child " + num(split_windows_.child) + " " +
       size_text(windows_[split_windows_.child].size));
  return split_windows_;
}

WindowSize HeadlessBackend::window_size(int handle) {
  const HeadlessWindow* w = find_window(handle);
  // A closed or unknown window has the default WindowSize, and the question leaves no line in the
  // transcript.
  return w == nullptr ? WindowSize{} : w->size;
}

void HeadlessBackend::put_picture(int handle, int x, int y, const PictureView& picture) {
  HeadlessWindow* w = find_window(handle);
  // The bytes needed at four a pixel. Negative dimensions count as 0, since casting them to an
  // unsigned type would give a huge number.
  const std::size_t need = static_cast<std::size_t>(std::max(picture.width, 0)) *
                           static_cast<std::size_t>(std::max(picture.height, 0)) * 4u;
  // A longer buffer is accepted, but the checksum covers only the first need bytes, so spare bytes
  // at the end do not change the transcript.
  const bool valid = picture.rgba.size() >= need;
  note("picture " + num(handle) + " at " + num(x) + "," + num(y) + " " +
       size_text({picture.width, picture.height}) + " crc " +
       (valid ? hex8(crc32_of(picture.rgba.first(need))) : std::string("invalid")));
  // Decided after the note, so a picture for a missing window, or one with too few bytes, still
  // shows up in the transcript.
  if (w == nullptr || !valid) return;
  const WindowSize s = w->size;
  // A buffer whose length does not fit the window's size is replaced by a white one before the
  // copy, for instance at the first picture of a window that has none yet.
  if (w->rgba.size() != static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4u) {
    w->rgba.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4u, 255u);
  }
  // Clipped to the window: what lies outside is not shown.
  for (int r = std::max(0, -y); r < picture.height && y + r < s.height; ++r) {
    // The visible columns of the picture: 100 pixels wide at x = -20 in a window of 50, c0 is 20
    // and c1 is 70, so 50 pixels land in window columns 0 to 49.
    const int c0 = std::max(0, -x);
    const int c1 = std::min(picture.width, s.width - x);
    // The column limits do not depend on the row, so if this row shows nothing, no other row will.
    if (c1 <= c0) break;
    const auto* src = picture.rgba.data() + (static_cast<std::size_t>(r) * static_cast<std::size_t>(picture.width) +
                                             static_cast<std::size_t>(c0)) * 4u;
    auto* dst = w->rgba.data() + (static_cast<std::size_t>(y + r) * static_cast<std::size_t>(s.width) +
                                  static_cast<std::size_t>(x + c0)) * 4u;
    std::copy(src, src + static_cast<std::size_t>(c1 - c0) * 4u, dst);
  }
}

void HeadlessBackend::set_mouse_tracking(int handle, bool on) {
  // deliver reads this flag: without it, mouse moves and button releases do not reach the program.
  if (HeadlessWindow* w = find_window(handle)) w->tracking = on;
  note("tracking " + num(handle) + (on ? " on" : " off"));
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

// Applies a scripted event as the user's action; the message the program
// receives, or nothing when the event does not reach it.
std::optional<Message> HeadlessBackend::deliver(const Message& m) {
  const std::string where = num(m.window);
  if (m.type == kMessagePushButton) {
    // The dialog must have been opened by show_modeless and not closed since, and modeless_button
    // must accept the button as well.
    if (modeless_.count(m.window) == 0 || !modeless_button(m)) {
      note("event button " + num(m.value) + " of dialog " + where + ": no such modeless button, not delivered");
      return std::nullopt;
    }
    note("message button " + num(m.value) + " of dialog " + where);
    return m;
  }
  if (m.type == kMessageTimer) {
    // A tick counts only between start_timer and stop_timer; a scripted tick outside that time is
    // noted and dropped.
    if (timers_.count(m.value) == 0) {
      note("event timer " + num(m.value) + ": not running, not delivered");
      return std::nullopt;
    }
    note("message timer " + num(m.value));
    return m;
  }
  if (m.type == kMessageFieldChanged) {
    // A cell of 0 means that the change has no cell, so row and column are written only for other
    // values.
    note("message field changed " + where + ": " + num(m.previous) + " -> " + num(m.current) +
         (m.cell != 0 ? " cell row " + num(cell_row(m.cell)) + " column " + num(cell_column(m.cell)) : ""));
    return m;
  }
  if (m.type == kMessageTabChanged) {
    note("message tab changed " + where + ": tabs " + num(m.current) + " page " + num(m.previous) + " -> " +
         num(m.value));
    return m;
  }
  switch (m.type) {
    case MessageType::MenuSelect: {
      // Tested before menus and tool bars, so while the editor field exists this command goes to
      // the program even if no menu has it.
      if (m.value == kEditorSave && find_widget(kEditorField) != nullptr) {
        note("message editor save");
        return m;
      }
      // A child window's tool bar speaks to its window, past the main menu.
      const Widget* bar = m.window != kMainWindow ? find_widget(window_tool_bar(m.window)) : nullptr;
      const bool on_window_bar =
          bar != nullptr && std::any_of(bar->buttons.begin(), bar->buttons.end(),
                                        [&](const ToolButton& b) { return b.command == m.value && m.value > 0; });
      // Left null when the window's own tool bar has the command, so an entry of the main menu
      // with the same number is neither consulted nor highlighted.
      const MenuItem* item = menu_ && !on_window_bar ? find_command(*menu_, m.value) : nullptr;
      if (on_window_bar) {
        // One enabled button with this command is enough, even if another with the same number is
        // greyed.
        const bool enabled = std::any_of(bar->buttons.begin(), bar->buttons.end(),
                                         [&](const ToolButton& b) { return b.command == m.value && b.enabled; });
        if (!enabled) {
          note("event tool " + num(m.value) + " of window " + num(m.window) + ": greyed, not delivered");
          return std::nullopt;
        }
        note("message tool " + num(m.value) + " of window " + num(m.window));
        return m;
      }
      // Tool bars are asked only when the menu lacks the command; for a command found in the menu,
      // the menu's state decides.
      if (item == nullptr && tool_button_exists(m.value)) {
        // A command that only a tool bar has.
        if (!tool_button_enabled(m.value)) {
          note("event tool " + num(m.value) + ": greyed, not delivered");
          return std::nullopt;
        }
        note("message tool " + num(m.value));
        return m;
      }
      if (item == nullptr) {
        note("event menu " + num(m.value) + ": no such command, not delivered");
        return std::nullopt;
      }
      // Highlighting the entry shows its status text, as it does on screen.
      if (!item->status.empty()) set_status_text(item->status);
      // The entry's own flag and command_enabled on the whole menu must both allow it. The status
      // text has been set by now, so a disabled entry still changes the status line.
      if (!item->enabled || !command_enabled(*menu_, m.value)) {
        note("event menu " + num(m.value) + " " + quoted(item->text) + ": disabled, not delivered");
        return std::nullopt;
      }
      note("message menu " + num(m.value) + " " + quoted(item->text));
      return m;
    }
    // Presses need no tracking, unlike the moves and releases below.
    case MessageType::MouseButtonDown:
      note("message press " + where + " button " + num(m.value) + " at " + num(m.x) + "," + num(m.y));
      return m;
    case MessageType::MouseMove:
    case MessageType::MouseButtonUp: {
      const HeadlessWindow* w = window(m.window);
      const std::string what = m.type == MessageType::MouseMove ? "move " + where
                                                                 : "release " + where + " button " + num(m.value);
      if (w == nullptr || !w->tracking) {
        note("event " + what + " at " + num(m.x) + "," + num(m.y) + ": tracking off, not delivered");
        return std::nullopt;
      }
      note("message " + what + " at " + num(m.x) + "," + num(m.y));
      return m;
    }
    case MessageType::Expose:
      note("message expose " + where);
      return m;
    case MessageType::Resize: {
      Message out = m;
      if (HeadlessWindow* w = find_window(m.window)) {
        // The program is told the size that the model took, so a scripted resize to 0x0 arrives as
        // 1x1.
        w->size = {std::max(m.width, 1), std::max(m.height, 1)};
        out.width = w->size.width;
        out.height = w->size.height;
        // Done before the line is put together, so the pane and child sizes in it are the new
        // ones.
        if (m.window == kMainWindow) lay_out_split();
      }
      std::string line = "message resize " + where + " " + size_text({out.width, out.height});
      if (m.window == kMainWindow && split_done_) {
        line += ": pane " + size_text(windows_[split_windows_.pane].size) + ", child " +
                size_text(windows_[split_windows_.child].size);
      }
      note(std::move(line));
      return out;
    }
    case MessageType::CloseRequest:
      note("message close " + where);
      return m;
    // Dropped without a line in the transcript.
    case MessageType::None:
      break;
  }
  return std::nullopt;
}

// Never waits: it loops past refused events until one is deliverable or the script is used up.
Message HeadlessBackend::next_message() {
  for (;;) {
    // Posted commands go first, so one posted while a message is handled arrives before the next
    // scripted event.
    if (!posted_.empty()) {
      const Message m = posted_.front();
      posted_.pop_front();
      if (std::optional<Message> out = deliver(m)) return *out;
      continue;
    }
    if (events_.empty()) {
      // The end is noted once, but a close message is returned on each further call with nothing
      // posted, so a program that ignores the first one gets another.
      if (!script_ended_) note("script ended");
      script_ended_ = true;
      note("message close 0");
      return Message::close();
    }
    const ScriptEvent e = events_.front();
    events_.pop_front();
    if (e.edit) {
      // The edit is applied to the widget first; the message that comes of it then takes the same
      // way through deliver as a scripted one.
      const std::optional<Message> m = user_edit(*e.edit);
      if (!m) continue;  // the refusal is in the transcript
      if (std::optional<Message> out = deliver(*m)) return *out;
      continue;
    }
    if (std::optional<Message> out = deliver(e.message)) return *out;
  }
}

void HeadlessBackend::post_command(int command) {
  note("post menu " + num(command));
  // Only queued here. It is judged in deliver when its turn comes, so a command that is disabled
  // by then is refused.
  posted_.push_back(Message::menu(command));
}

// ---------------------------------------------------------------------------
// Dialogs, selectors, closing, errors, processes
// ---------------------------------------------------------------------------

int HeadlessBackend::show_dialog(Dialog& dialog) {
  note("dialog " + num(dialog.id()) + " " + quoted(dialog.caption()));
  for (const ControlState& c : dialog.controls()) {
    const ControlKind k = c.resource.kind;
    if (k == ControlKind::Text || k == ControlKind::Integer || k == ControlKind::CheckBox) {
      note("  " + num(c.resource.number) + " " + field_text(c) + (c.enabled ? "" : " (greyed)"));
    }
  }
  // A dialog the script did not foresee is cancelled, so the program goes on and the transcript
  // shows where the answer was missing.
  if (dialog_answers_.empty()) {
    note("  no answer in the script -> button " + num(kButtonCancel));
    return kButtonCancel;
  }
  DialogAnswer a = std::move(dialog_answers_.front());
  // The answer is used up even if it names another dialog, so a mismatch does not block the
  // answers behind it.
  dialog_answers_.pop_front();
  if (a.dialog != dialog.id()) {
    record_error("the script answers dialog " + num(a.dialog) + " but dialog " + num(dialog.id()) + " is shown");
    return kButtonCancel;
  }
  // Puts and edits are applied before the button is judged, so their changes stay in the dialog
  // even when Cancel is returned below.
  for (const auto& [control, value] : a.puts) {
    // An unknown control gives an empty optional, which is not equal to false; it passes on to
    // put, which reports the missing control.
    if (dialog.enabled(control) == std::optional<bool>(false)) {
      record_error("the script changes " + num(control) + " of dialog " + num(dialog.id()) + ", which is greyed");
      continue;
    }
    if (dialog.put(control, value)) note("  put " + num(control) + " " + value_text(value));
  }
  for (const UserEdit& e : a.edits) {
    const Widget* w = find_widget(e.widget);
    // In the dialog, or on a page of one of its tab controls.
    const auto in_dialog = [&dialog](const Widget& x) {
      // A widget's owner may be the dialog itself or a page; a page counts if a tab control owned
      // by this dialog lists it.
      if (x.owner == dialog.id()) return true;
      for (const auto& [id, t] : widgets())
        if (t.kind == WidgetKind::Tabs && t.owner == dialog.id() &&
            std::find(t.pages.begin(), t.pages.end(), x.owner) != t.pages.end())
          return true;
      return false;
    };
    if (w == nullptr || !in_dialog(*w)) {
      record_error("the script edits widget " + num(e.widget) + ", which is not in dialog " + num(dialog.id()));
      continue;
    }
    user_edit(e);  // the model changes; a refusal is in the transcript
  }
  // The button is checked only now, and a wrong or greyed one is recorded as an error and answered
  // with Cancel.
  if (!dialog.is_push_button(a.button)) {
    record_error("the script presses " + num(a.button) + ", which is no push button of dialog " + num(dialog.id()));
    return kButtonCancel;
  }
  if (dialog.enabled(a.button) == std::optional<bool>(false)) {
    record_error("the script presses " + num(a.button) + " of dialog " + num(dialog.id()) + ", which is greyed");
    return kButtonCancel;
  }
  note("  -> button " + num(a.button));
  return a.button;
}

std::optional<std::string> HeadlessBackend::select_file(const FileSelector& selector) {
  std::string line = std::string("selector ") + (selector.mode == SelectorMode::Open ? "open " : "save ") +
                     quoted(selector.title) + " filter " + quoted(selector.filter) + " initial " +
                     quoted(selector.initial_name);
  if ((selector.flags & kSelectorChangeDirectory) != 0) line += " change-directory";
  if ((selector.flags & kSelectorMustExist) != 0) line += " must-exist";
  if ((selector.flags & kSelectorMultiple) != 0) line += " multiple";
  std::optional<std::string> answer;
  // With no answer left in the script the selector counts as cancelled.
  if (!file_answers_.empty()) {
    answer = std::move(file_answers_.front());
    file_answers_.pop_front();
  }
  note(line + " -> " + (answer ? quoted(*answer) : std::string("cancelled")));
  return answer;
}

void HeadlessBackend::close_main_window() {
  // All windows are marked closed but stay in the map, so their contents can be examined after the
  // program has ended.
  for (auto& [h, w] : windows_) w.open = false;
  note("close main window");
}

void HeadlessBackend::record_error(std::string_view text) { note("error: " + std::string(text)); }

// ---------------------------------------------------------------------------
// Widgets and services
// ---------------------------------------------------------------------------

void HeadlessBackend::widget_changed(const Widget&, const WidgetChange&, std::string_view line) {
  // The line is stored as it was handed over, with nothing of the backend's own added.
  lines_.emplace_back(line);
}

void HeadlessBackend::set_cursor(CursorShape shape) {
  cursor_ = shape;
  note("cursor " + std::string(cursor_shape_name(shape)));
}

void HeadlessBackend::start_timer(int timer, int milliseconds) {
  // No clock runs here. The interval is only noted, and ticks come from timer events in the
  // script.
  timers_.insert(timer);
  note("timer " + num(timer) + " every " + num(milliseconds) + " ms");
}

void HeadlessBackend::stop_timer(int timer) {
  timers_.erase(timer);
  note("timer " + num(timer) + " stopped");
}

void HeadlessBackend::put_clipboard_text(std::string_view text) {
  clipboard_ = std::string(text);
  note("clipboard put " + quoted(text));
}

std::optional<std::string> HeadlessBackend::clipboard_text() {
  note("clipboard get " + quoted(clipboard_));
  // An optional with a value even when nothing was put before: the text is then empty, not
  // missing.
  return clipboard_;
}

std::optional<std::string> HeadlessBackend::select_directory(std::string_view title, std::string_view initial) {
  std::optional<std::string> answer;
  if (!directory_answers_.empty()) {
    answer = std::move(directory_answers_.front());
    directory_answers_.pop_front();
  }
  note("directory selector " + quoted(title) + " initial " + quoted(initial) + " -> " +
       (answer ? quoted(*answer) : std::string("cancelled")));
  return answer;
}

std::optional<int> HeadlessBackend::select_colour(std::string_view title, int initial) {
  std::optional<int> answer;
  if (!colour_answers_.empty()) {
    answer = colour_answers_.front();
    colour_answers_.pop_front();
  }
  // Keeps the low 24 bits and cuts the two leading zeros that hex8 then gives, so 255 is written
  // 0000ff.
  auto hex6 = [](int c) { return hex8(static_cast<std::uint32_t>(c) & 0xFFFFFFu).substr(2); };
  note("colour picker " + quoted(title) + " initial " + hex6(initial) + " -> " +
       (answer ? hex6(*answer) : std::string("cancelled")));
  return answer;
}

void HeadlessBackend::show_modeless(const Dialog& dialog) {
  // The number is remembered so that deliver lets button events of this dialog through; no
  // scripted answer is used up, unlike in show_dialog.
  modeless_.insert(dialog.id());
  note("modeless dialog " + num(dialog.id()) + " " + quoted(dialog.caption()));
}

void HeadlessBackend::modeless_field_updated(const Dialog& dialog, int control) {
  for (const ControlState& c : dialog.controls()) {
    if (c.resource.number != control) continue;
    const ControlKind k = c.resource.kind;
    // Kinds without a value of their own are noted by number alone, with the greyed mark if it
    // applies. A control that the dialog lacks leaves no line.
    const bool field = k == ControlKind::Text || k == ControlKind::Integer || k == ControlKind::CheckBox;
    note("modeless dialog " + num(dialog.id()) + " field " + num(control) + (field ? " " + field_text(c) : "") +
         (c.enabled ? "" : " (greyed)"));
    return;
  }
}

void HeadlessBackend::close_modeless(int dialog) {
  modeless_.erase(dialog);
  note("modeless dialog " + num(dialog) + " closed");
}

// Starts no process: it notes the command line and makes up the result from the script.
os::StartResult HeadlessBackend::Runner::run(std::span<const std::string> argv, os::Wait wait) {
  os::StartResult r;
  std::string line = wait == os::Wait::ForExit ? "start waited [" : "start detached [";
  for (std::size_t i = 0; i < argv.size(); ++i) line += (i == 0 ? "" : " ") + quoted(argv[i]);
  line += "]";
  // An empty list or an empty program name fails with EINVAL before the queue of exit statuses is
  // touched.
  if (argv.empty() || argv.front().empty()) {
    r.error = EINVAL;
    owner_->note(line + " -> not started");
    return r;
  }
  r.started = true;
  // Only a waited start takes a scripted status, or 0 when none is left. A detached one leaves the
  // queue for the next waited start.
  if (wait == os::Wait::ForExit) {
    r.exit_status = 0;
    if (!owner_->exit_statuses_.empty()) {
      r.exit_status = owner_->exit_statuses_.front();
      owner_->exit_statuses_.pop_front();
    }
    line += " -> " + num(r.exit_status);
  }
  owner_->note(std::move(line));
  return r;
}

}  // namespace platform::ui
