// Shared helpers of the structure-file module and the loading of whole text
// files into memory (File_Lines_Type). Errors: FileFormats_Error / _Text; the
// keyword search matches only the first word of a line (see structure_io_internal.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_keys.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace detail {

std::string_view trimmed(std::string_view s) noexcept { return textio::trim(s); }

// Fills lines with exactly n entries on success, each at least min_width long, so callers can take
// lines.size() as the line count. With n <= 0 it succeeds with an empty list and does not open the
// file. Each failure leaves lines empty and sets the module error.
bool read_whole_lines(std::string_view name, int n, std::size_t min_width, std::vector<std::string>& lines) {
  lines.clear();
  if (n <= 0) return true;
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 0 || textio::open_unit(unit, name, textio::OpenMode::Read) != 0) {
    set_sio_error("The file ", name, " could not be opened for reading");
    return false;
  }
  lines.reserve(static_cast<std::size_t>(n));
  std::string record;
  for (int k = 1; k <= n; ++k) {
    const int status = textio::read_record(unit, record);
    if (status < 0) break;
    // The length is tested on the record as read, before padding. A longer line is refused, not
    // cut, because a cut line could lose values without notice.
    if (status > 0 || record.size() > kMaxLineLength) {
      textio::close_unit(unit);
      lines.clear();
      if (status > 0)
        set_sio_error("Error reading line ", k, " of the file ", name);
      else
        set_sio_error("Line ", k, " of the file ", name, " has more than ", kMaxLineLength, " characters");
      return false;
    }
    lines.push_back(padded_at_least(record, min_width));
  }
  textio::close_unit(unit);
  while (lines.size() < static_cast<std::size_t>(n)) lines.emplace_back(min_width, ' ');
  return true;
}

// Pads only; a line already longer than min_width is returned whole. Callers may therefore rely on
// a minimum length but not on a fixed one.
std::string padded_at_least(std::string_view line, std::size_t min_width) {
  std::string out(line);
  if (out.size() < min_width) out.resize(min_width, ' ');
  return out;
}

// Line numbers count from 1 here and in the messages. A number outside the list gives an empty
// view, so callers may look ahead, as in i + 1, without testing the range. The view points into
// lines and is valid only while that string is unchanged.
std::string_view line_at(std::span<const std::string> lines, int i) noexcept {
  if (i < 1 || static_cast<std::size_t>(i) > lines.size()) return {};
  return lines[static_cast<std::size_t>(i - 1)];
}

// Brings a caller's last line into 0..min(size, kMaxFileLines), so a loop from 1 to the result
// stays inside the list. A last of 500 with 120 lines gives 120, and a negative one gives 0. The
// comparison is made in long long so that a large size is not narrowed before it is clamped.
int bounded_last(std::span<const std::string> lines, int last) noexcept {
  const auto size = static_cast<long long>(lines.size());
  return static_cast<int>(std::clamp<long long>(last, 0, std::min<long long>(size, kMaxFileLines)));
}

// Tabs separate words as blanks do: a CIF written '_cell_length_a<TAB>5.4309'
// must not make one word of the name and its value.
namespace {
constexpr std::string_view kBlanks = " \t";

std::string_view without_blanks(std::string_view s) noexcept {
  const std::size_t a = s.find_first_not_of(kBlanks);
  if (a == std::string_view::npos) return {};
  // The first search found a character that is no blank, so find_last_not_of must find one too and
  // the length is at least 1.
  return s.substr(a, s.find_last_not_of(kBlanks) - a + 1);
}
}  // namespace

std::string_view first_word(std::string_view s) noexcept {
  const std::size_t a = s.find_first_not_of(kBlanks);
  if (a == std::string_view::npos) return {};
  s = s.substr(a);
  const std::size_t e = s.find_first_of(kBlanks);
  return e == std::string_view::npos ? s : s.substr(0, e);
}

// Gives what follows the first word, without blanks at either end; '_cell_length_a<TAB>5.4309 '
// gives '5.4309'. It is empty when the line has one word or none.
std::string_view after_first_word(std::string_view s) noexcept {
  const std::size_t a = s.find_first_not_of(kBlanks);
  if (a == std::string_view::npos) return {};
  s = s.substr(a);
  const std::size_t e = s.find_first_of(kBlanks);
  if (e == std::string_view::npos) return {};
  return without_blanks(s.substr(e));
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) noexcept {
  return s.size() >= prefix.size() && equal_ignore_case_ascii(s.substr(0, prefix.size()), prefix);
}

bool equal_nocase(std::string_view a, std::string_view b) noexcept { return equal_ignore_case_ascii(a, b); }

// Searches lines pos..last, both counted from 1, and returns the number of the first match, or 0
// when there is none. rest receives the text after the key word and stays empty without a match.
// To find the next occurrence, call again with pos set to the returned number plus 1.
int find_key_line(std::span<const std::string> lines, int pos, int last, std::string_view key, std::string& rest,
                  KeyMatch match, char comment) {
  rest.clear();
  const int end = bounded_last(lines, last);
  for (int i = std::max(pos, 1); i <= end; ++i) {
    const std::string_view line = without_blanks(lines[static_cast<std::size_t>(i - 1)]);
    // A comment of ' ' means that '!' alone marks comment lines. The empty test must come first,
    // because line[0] is read right after it.
    if (line.empty() || line[0] == '!' || (comment != ' ' && line[0] == comment)) continue;
    const std::string_view word = first_word(line);
    // Both kinds of match ignore case. With the key 'atom', the word 'ATOMS' is a hit for a prefix
    // match but not for KeyMatch::Word.
    const bool hit = match == KeyMatch::Word ? equal_nocase(word, key) : starts_with_nocase(word, key);
    if (!hit) continue;
    rest = std::string(after_first_word(line));
    return i;
  }
  return 0;
}

Numbers30 read_numbers(std::string_view text) {
  Numbers30 n;
  strings::GETNUM(text, n.v, n.i, n.count);
  // ok is a copy of the error flag shared by the strings module, so it must be taken before
  // another call there can change it.
  n.ok = !strings::Strings_Error;
  return n;
}

NumbersStd30 read_numbers_std(std::string_view text) {
  NumbersStd30 n;
  strings::Read_Numbers_Std(text, n.v, n.s, n.count);
  n.ok = !strings::Strings_Error;
  return n;
}

// Reads one CIF value with its standard deviation. '.' is accepted as 0 with deviation 0, while
// '?' and an empty word give false. Both outputs are zeroed first, so they hold 0 whenever the
// result is false.
bool read_value_std(std::string_view word, float& value, float& std_) {
  value = 0.0f;
  std_ = 0.0f;
  word = textio::trim(word);
  if (word == ".") return true;
  if (word.empty() || word == "?") return false;
  // A leading '+' is legal CIF ('+0.1'); the number reader takes only '-'.
  if (word.size() > 1 && word[0] == '+' && (is_digit_ascii(word[1]) || word[1] == '.')) word.remove_prefix(1);
  const NumbersStd30 n = read_numbers_std(word);
  // Exactly one number must be found; a word that yields two or none is refused instead of using
  // its first part.
  if (n.count != 1 || !n.ok) return false;
  if (!std::isfinite(n.v[0]) || !std::isfinite(n.s[0])) return false;
  value = n.v[0];
  std_ = n.s[0];
  return true;
}

// The result is two characters long, padded with a blank, so symbols can be compared directly:
// 'FE' gives 'Fe', 'O1' and 'O-2' give 'O ', and an empty word gives two blanks.
std::string chem_symbol_of(std::string_view word) {
  word = textio::trim(word);
  std::string out;
  if (word.empty()) return "  ";
  out += upper_ascii(word[0]);
  if (word.size() > 1 && std::string_view("0123456789+-").find(word[1]) == std::string_view::npos)
    out += lower_ascii(word[1]);
  else
    out += ' ';
  return out;
}

int saturating_int(float x) noexcept {
  // NaN and both infinities become 0, since they have no nearest integer.
  if (!std::isfinite(x)) return 0;
  return nint(x);
}

// failed is shared by all the calls that write one output. The first failure sets the error text
// and later ones leave it alone, so the message keeps the first cause. The result tells about this
// record alone.
bool write_line(int unit, std::string_view text, bool& failed, std::string_view routine) {
  const int status = textio::write_record(unit, text);
  if (status != 0 && !failed) {
    failed = true;
    set_sio_error(routine, ": write failed on unit ", unit, " (status ", status, ")");
  }
  return status == 0;
}

}  // namespace detail

void Load_File_Lines(std::string_view File_Name, File_Lines_Type& Flines) {
  Flines = {};
  const std::string_view name = textio::trim_right(File_Name);
  const int n = strings::Count_File_Lines(name);
  if (n <= 0) {
    detail::set_sio_error("The file ", name, " contains nothing");
    return;
  }
  if (n > kMaxFileLines) {
    detail::set_sio_error("The file ", name, " has more than ", kMaxFileLines, " lines");
    return;
  }
  if (!detail::read_whole_lines(name, n, kFileLineLength, Flines.Line)) return;
  // Set last, so a failed load leaves Nlines at its default and no partly read file looks loaded.
  Flines.Nlines = n;
}

}  // namespace tavelox::structure_io
