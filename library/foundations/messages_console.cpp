// The console form of the message module: plain lines on standard output (or
// a given unit) through textio::write_record, answers read from standard
// input through textio::read_record. Boxes become prompts, the info window
// becomes plain lines.
#include <string>

#include "foundations/messages.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_message_box.h"

namespace tavelox::messages {
namespace {

using textio::kStdIn;
using textio::kStdOut;
using textio::trim_right;

void line(int unit, std::string_view a, std::string_view b = {}) {
  std::string s(a);
  s += b;
  textio::write_record(unit, s);
}

// One line of standard input; its content is not used (the answer buffer).
std::string read_line() {
  std::string answer;
  textio::read_record(kStdIn, answer);
  return answer;
}

int yes_no(std::string_view message, std::optional<std::string_view> title) {
  if (title.has_value() && !trim_right(*title).empty()) line(kStdOut, " => ", trim_right(*title));
  std::string prompt(" => ");
  prompt += trim_right(message);
  prompt += " (y/n): ";
  textio::write_text(kStdOut, prompt);
  const std::string answer = read_line();
  const std::size_t first = answer.find_first_not_of(' ');
  const bool yes = first != std::string::npos && (answer[first] == 'y' || answer[first] == 'Y');
  return yes ? platform::ui::kAnswerYes : platform::ui::kAnswerNo;
}

}  // namespace

void Write_Info_Message(std::string_view message, std::optional<int> unit) {
  line(unit.value_or(kStdOut), " => ", message);
}

void Write_Message_Line(std::string_view text) {
  const std::string_view t = trim_right(text);
  if (t.empty()) {
    line(kStdOut, "  ");
  } else if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) {
    line(kStdOut, t);
  } else {
    line(kStdOut, " =>", t);
  }
}

void Wait_Enter_Message(std::optional<std::string_view> text) {
  line(kStdOut, " ");
  if (text.has_value()) textio::write_text(kStdOut, *text);
  read_line();
}

void Write_Plain_Line(std::string_view text) { line(kStdOut, trim_right(text)); }

void Warning_Box(std::string_view message, std::optional<int> unit) {
  const int u = unit.value_or(kStdOut);
  line(u, " ****");
  line(u, " **** WARNING: ", trim_right(message));
  line(u, " ****");
}

void Error_Stop_Message(std::string_view message, std::optional<int> unit, std::optional<std::string_view> routine,
                        std::optional<bool> stop) {
  const int u = unit.value_or(kStdOut);
  if (routine.has_value()) line(u, " => Error in Subroutine: ", trim_right(*routine));
  line(u, " => Message Error: ", trim_right(message));
  if (!stop.value_or(false)) return;
  line(u, " => Fatal error: the program stops here.");
  line(kStdOut, "");
  line(kStdOut, " => Press <enter> to finish ");
  read_line();
  // A fatal error is a failure: the program ends with a non-zero status.
  platform::os::stop_program(1);
}

int Question_Box(std::string_view message, std::optional<std::string_view> title) { return yes_no(message, title); }

int Alert_Box(std::string_view message, std::optional<std::string_view> title) { return yes_no(message, title); }

void Write_Info_Window(std::string_view text, std::optional<int> /*mode*/) {
  Info_Window_Open = true;
  Write_Plain_Line(text);
}

void Close_Info_Window() {
  Info_Window_Open = false;
  Info_Window_Handle = -1;
}

}  // namespace tavelox::messages
