// The calculator's dialogue rules: lines and prompts on unit 6, answers from
// unit 5 (the end of input latches into blank answers so that every screen
// walks out), menu matching on two-character answers, yes/no questions,
// free-format counts, the pause and the title block.
#include <string>

#include "foundations/messages.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_record.h"
#include "tools/calculator/calculator.h"

namespace tavelox::calculator {

namespace {
thread_local bool input_ended = false;
}  // namespace

void Reset_Calculator_State() noexcept { input_ended = false; }

bool End_Of_Input() noexcept { return input_ended; }

void Clear_Screen() { platform::os::clear_screen(stdout); }

void Put_Line(std::string_view text) { textio::write_record(textio::kStdOut, text); }

void Put_Prompt(std::string_view text) { textio::write_text(textio::kStdOut, text); }

void Put_Free(std::string_view text) {
  std::string line(" ");
  line += text;
  Put_Line(line);
}

std::string Read_Answer() {
  std::string record;
  if (!input_ended && textio::read_record(textio::kStdIn, record) == 0) return record;
  // Past the end of input every answer is blank; the line end stands for the
  // one a user would type, so that the prompt does not run into what follows.
  input_ended = true;
  Put_Line("");
  return {};
}

std::string Read_Fixed_Answer(std::size_t length) { return textio::padded(Read_Answer(), length); }

void Title_Block(std::string_view calculator_line, std::span<const std::string_view> titles, int underline_blanks,
                 int underline_count) {
  Clear_Screen();
  Put_Line(" ");
  Put_Line(calculator_line);
  Put_Line(" ");
  for (const std::string_view t : titles) Put_Line(t);
  Put_Line(std::string(static_cast<std::size_t>(underline_blanks), ' ') +
           std::string(static_cast<std::size_t>(underline_count), '='));
  Put_Line(" ");
  Put_Line(" ");
}

int Menu_Choice(std::string_view answer, int last) {
  const std::string two = textio::padded(answer, 2);
  if (textio::is_blank(two)) return -2;
  const std::string shifted = textio::padded(textio::trim_left(two), 2);
  for (int k = 0; k <= last; ++k) {
    const std::string key = textio::padded(std::to_string(k), 2);
    if (shifted == key) return k;
  }
  return -1;
}

int Read_Menu_Answer(int last) { return Menu_Choice(Read_Fixed_Answer(2), last); }

void Pause() { messages::Wait_Enter_Message(" => Press <enter> to continue ..."); }

bool Ask_Yes_No(std::string_view question) {
  Put_Prompt(question);
  const std::string a = Read_Fixed_Answer(1);
  return a[0] == 'y' || a[0] == 'Y';
}

std::optional<int> Read_Integer_Answer() {
  const std::string a = Read_Answer();
  if (textio::is_blank(a)) return std::nullopt;
  int n = 0;
  if (textio::read_list(a, {&n}) != 0) return std::nullopt;
  return n;
}

void Show_Symmetry_Failure() {
  Put_Line(symmetry::Symmetry_Error_Text.trimmed());
  Pause();
}

}  // namespace tavelox::calculator
