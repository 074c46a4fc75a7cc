// Line reading of the control-file readers: FindFMT into the job's buffers, the
// formatted read of the fields, and the readers' own error lines.
#include "refine/control/control_lines.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::control::detail {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

namespace {

constexpr std::size_t kLineLength = 512;

job::Control_File_Reader_State& reader() { return job::Job().Reader; }

// The buffers keep their 512 characters; the format buffer grows for field
// lists that need more room (the 102 fields of an amplitude-flag line).
void prepare_buffers(std::string_view types) {
  auto& r = reader();
  if (r.Line.size() != kLineLength) r.Line.resize(kLineLength, ' ');
  const std::size_t need = std::max<std::size_t>(kLineLength, 16 + 12 * types.size());
  if (r.Format.size() < need) r.Format.resize(need, ' ');
  if (r.Type_String.size() < types.size()) r.Type_String.resize(types.size(), ' ');
  tio::assign_padded(r.Type_String, types);
}

std::optional<int> echo_unit() {
  const int u = reader().Listing_Unit;
  return u >= 1 ? std::optional<int>(u) : std::nullopt;
}

void check_line_message(int line_number) {
  str::append_findfmt_message(text_and_number(" => Please check your input file at line: ", line_number) + " !");
}
void check_line_message() { check_line_message(str::FindFMT_Line_Count); }

}  // namespace

std::string text_and_number(std::string_view text, long long number, int width) {
  std::string s(text);
  s += tio::fmt_i(number, width);
  return s;
}

const std::string& current_line() { return reader().Line; }

int fields_read() {
  // The scanner gives every field type a descriptor, also those past the end
  // of the line (a width of blanks): a field counts when its columns hold a
  // character. "trB" moves B columns, "iW", "fW.0" and "aW" take W.
  const std::string_view f = tio::trim_right(reader().Format);
  const std::string_view line = reader().Line;
  const std::size_t open = f.find('(');
  const std::size_t close = f.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return 0;
  auto width_of = [](std::string_view digits) {
    std::size_t w = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') break;
      w = 10 * w + static_cast<std::size_t>(c - '0');
    }
    return w;
  };
  int count = 0;
  std::size_t column = 0;
  std::string_view rest = f.substr(open + 1, close - open - 1);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = tio::trim(rest.substr(0, comma));
    const bool move = item.size() > 2 && (item[0] == 't' || item[0] == 'T') && (item[1] == 'r' || item[1] == 'R');
    if (move) {
      column += width_of(item.substr(2));
    } else if (!item.empty()) {
      const std::size_t w = width_of(item.substr(1));
      const std::size_t from = std::min(column, line.size());
      if (!tio::is_blank(line.substr(from, std::min(w, line.size() - from)))) ++count;
      column += w;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return count;
}

bool read_line(std::string_view types, std::span<const InItem> items) {
  prepare_buffers(types);
  auto& r = reader();
  str::FindFMT(r.Unit, r.Line, types, r.Format, echo_unit());
  if (str::FindFMT_Error_Code != 0) return false;
  const int status = tio::read(tio::Format::parse(tio::trim_right(r.Format)), r.Line, items);
  // Each number keeps its line, for the codeword translation's reports.
  for (const InItem& item : items)
    if (const auto* f = std::get_if<float*>(&item)) codes::Note_Read_Line(*f, str::FindFMT_Line_Count);
  if (status != 0) {
    // The scanner accepted the fields, but a number does not fit its variable.
    str::FindFMT_Error_Code = -100 - status;
    str::FindFMT_Error_Report(r.Line, 0);
    check_line_message();
    return false;
  }
  return true;
}

bool read_line(std::string_view types, std::initializer_list<InItem> items) {
  return read_line(types, std::span<const InItem>(items.begin(), items.size()));
}

bool check_line_again(std::string_view types) {
  prepare_buffers(types);
  auto& r = reader();
  // On a line held in memory the scanner counts one line more.
  str::FindFMT(0, r.Line, types, r.Format, std::nullopt);
  str::FindFMT_Add_Lines(-1);
  if (str::FindFMT_Error_Code != 0) {
    // Its check line was written with the extra count: write it again.
    if (str::FindFMT_Messages.count > 0 &&
        str::FindFMT_Messages.line[static_cast<std::size_t>(str::FindFMT_Messages.count - 1)].view().starts_with(
            " => Please check")) {
      --str::FindFMT_Messages.count;
      check_line_message();
    }
    return false;
  }
  return true;
}

void own_error(std::initializer_list<std::string_view> lines) {
  str::FindFMT_Error_Code = 100;
  str::FindFMT_Messages = {};
  for (const auto l : lines) str::append_findfmt_message(l);
  check_line_message();
}

void own_error_at(int line_number, std::initializer_list<std::string_view> lines) {
  str::FindFMT_Error_Code = 100;
  str::FindFMT_Messages = {};
  for (const auto l : lines) str::append_findfmt_message(l);
  check_line_message(line_number);
}

void add_messages(std::initializer_list<std::string_view> lines) {
  for (const auto l : lines) str::append_findfmt_message(l);
}

void warning(std::string_view text) {
  // Built in an 80-character text, as the message writer receives it.
  const tio::FixedText<80> message(text);
  job::Write_Screen_Line(message.trimmed());
}

}  // namespace refine::control::detail
