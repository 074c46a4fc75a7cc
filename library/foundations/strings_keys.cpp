// Strings module: file lines in memory, keyword look-up over them and edit-format
// widths. Files are opened on the first free unit and closed before return;
// the look-up never opens files. Read_File_Lines and NumCol_from_NumFmt report
// through Strings_Error; the look-up only through the number readers it calls.
#include "foundations/strings_keys.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"

namespace tavelox::strings {

namespace {

using textio::len_trim;
using textio::trim_left;
using textio::trim_right;

// ---- Files.

// Opens an existing file for reading on the first free unit; 0 when that fails.
int open_for_reading(std::string_view filename) {
  const int unit = Get_Free_Logical_Unit();
  if (unit < 0) return 0;
  if (textio::open_unit(unit, trim_right(filename), textio::OpenMode::Read) != 0) return 0;
  return unit;
}

// ---- Key search.

// The line as its left-adjusted copy reads: leading blanks moved to the end.
// Position (0-based) of the first occurrence of the lower-cased key in that
// copy, compared in lower case; npos when absent. Works on the line in place,
// without making either copy.
std::size_t find_key_in_adjusted(std::string_view line, std::string_view key) noexcept {
  const std::string_view body = trim_left(line);
  const std::size_t length = line.size();
  if (key.size() > length) return std::string_view::npos;
  for (std::size_t j = 0; j + key.size() <= length; ++j) {
    std::size_t q = 0;
    while (q < key.size()) {
      const std::size_t at = j + q;
      const char c = at < body.size() ? lower_ascii(body[at]) : ' ';
      if (c != key[q]) break;
      ++q;
    }
    if (q == key.size()) return j;
  }
  return std::string_view::npos;
}

struct KeyHit {
  bool found = false;
  int line = 0;         // 1-based
  std::string rest;     // left-adjusted, at the length of the line
};

KeyHit find_key(std::span<const std::string> lines, int pos, int last, std::string_view key, char comment) {
  KeyHit hit;
  // The key is searched at its full given length, left-adjusted and in lower case.
  std::string prepared = textio::adjustl(key);
  Lower_Case_In_Place(prepared);
  const long long top = std::min<long long>(last, static_cast<long long>(lines.size()));
  for (long long i = std::max(pos, 1); i <= top; ++i) {
    const std::string_view line = lines[static_cast<std::size_t>(i - 1)];
    const std::string_view body = trim_left(line);
    if (textio::is_blank(body)) continue;
    if (body.front() == '!' || body.front() == comment) continue;
    const std::size_t k = find_key_in_adjusted(line, prepared);
    if (k == std::string_view::npos) continue;
    // The left-adjusted line in its own case from the key on; the key's word
    // goes, whatever is joined to it ('cellx=4.0 5.0' leaves '5.0').
    std::string rest = textio::adjustl(line).substr(k);
    Cut_First_Word(rest);
    hit.found = true;
    hit.line = static_cast<int>(i);
    hit.rest = textio::padded(rest, line.size());
    return hit;
  }
  return hit;
}

// ---- Edit formats.

constexpr std::string_view kIllegalFormat = "Illegal format string passed to subroutine:  NumCol_from_NumFmt";

// The first `want` integers of a blank-separated list; false when there are
// fewer or one does not read.
bool read_integers(std::string_view text, int want, long long* out) noexcept {
  std::size_t i = 0;
  for (int got = 0; got < want; ++got) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return false;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    const auto v = textio::parse_int(text.substr(i, j - i));
    if (!v) return false;
    out[got] = *v;
    i = j;
  }
  return true;
}

}  // namespace

int Count_File_Lines(std::string_view filename, std::optional<std::string_view> stop) {
  int count = 0;
  if (!textio::file_exists(trim_right(filename))) return 0;
  const int unit = open_for_reading(filename);
  if (unit == 0) return 0;
  const std::size_t k = stop ? len_trim(*stop) : 0;
  std::string record;
  while (textio::read_record(unit, record) == 0) {
    if (stop) {
      const std::string_view line = trim_left(std::string_view(record).substr(0, std::min(record.size(), kCountLineLength)));
      // Compared over k characters of both, a short line counting as blank-padded.
      bool same = true;
      for (std::size_t q = 0; q < k && same; ++q) {
        const char a = q < line.size() ? upper_ascii(line[q]) : ' ';
        same = a == upper_ascii((*stop)[q]);
      }
      if (same) break;
    }
    if (count == INT_MAX) break;
    ++count;
  }
  textio::close_unit(unit);
  return count;
}

void Read_File_Lines(std::string_view filename, int n, std::span<std::string> lines) {
  Clear_Error_Strings();
  const std::string_view name = trim_right(filename);
  if (!textio::file_exists(name)) {
    set_error(Strings_Error, Strings_Error_Text, "The file", name, " does not exist ");
    return;
  }
  if (n <= 0) return;
  const int unit = open_for_reading(filename);
  if (unit == 0) {
    set_error(Strings_Error, Strings_Error_Text, "The file", name, " could not be opened for reading ");
    return;
  }
  // Never more lines than the array holds.
  const std::size_t wanted = static_cast<std::size_t>(n);
  const std::size_t fit = std::min(wanted, lines.size());
  std::string record;
  std::size_t j = 0;
  int status = 0;
  for (; j < fit; ++j) {
    status = textio::read_record(unit, record);
    if (status != 0) break;
    textio::assign_padded(lines[j], record);
  }
  textio::close_unit(unit);
  for (std::size_t q = j; q < fit; ++q) textio::assign_padded(lines[q], "");
  if (status > 0) {
    set_error(Strings_Error, Strings_Error_Text, "Error reading line ", static_cast<long long>(j) + 1, " of the file ",
              name);
  } else if (j < fit) {
    set_error(Strings_Error, Strings_Error_Text, "The file", name, " has only ", static_cast<long long>(j),
              " lines, fewer than ", n);
  } else if (fit < wanted) {
    set_error(Strings_Error, Strings_Error_Text, "Read_File_Lines: ", n, " lines asked for, room for ", lines.size(),
              " only");
  }
}

void Find_Key_Text(std::span<const std::string> lines, int& pos, int last, std::string_view key, std::string& rest,
                   char comment) {
  textio::assign_padded(rest, "");
  const KeyHit hit = find_key(lines, pos, last, key, comment);
  if (!hit.found) return;
  textio::assign_padded(rest, hit.rest);
  pos = hit.line;
}

void Find_Key_Text_Numbers(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                           std::string& rest, std::span<float> values, std::span<int> int_values, int& count,
                           char comment) {
  textio::assign_padded(rest, "");
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(int_values.begin(), int_values.end(), 0);
  count = 0;
  const KeyHit hit = find_key(lines, pos, last, key, comment);
  if (!hit.found) return;
  textio::assign_padded(rest, hit.rest);
  pos = hit.line;
  if (textio::is_blank(rest)) return;
  // The numbers come from the caller's rest, as cut to its length.
  GETNUM(rest, values, int_values, count);
  if (count == 0) {
    std::fill(values.begin(), values.end(), 0.0f);
    std::fill(int_values.begin(), int_values.end(), 0);
  }
}

void Find_Key_Numbers(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                      std::span<float> values, std::span<int> int_values, int& count, char comment,
                      std::string* rest) {
  count = 0;
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(int_values.begin(), int_values.end(), 0);
  const KeyHit hit = find_key(lines, pos, last, key, comment);
  if (!hit.found) return;
  GETNUM(hit.rest, values, int_values, count);
  if (rest != nullptr) textio::assign_padded(*rest, hit.rest);
  if (!Strings_Error) pos = hit.line;
}

void Find_Key_Numbers_Std(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                          std::span<float> values, std::span<float> std_, int& count, char comment) {
  count = 0;
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(std_.begin(), std_.end(), 0.0f);
  const KeyHit hit = find_key(lines, pos, last, key, comment);
  if (!hit.found) return;
  Read_Numbers_Std(hit.rest, values, std_, count);
  if (!Strings_Error) pos = hit.line;
}

int NumCol_from_NumFmt(std::string_view format) {
  std::string packed = textio::adjustl(format);
  Upper_Case_In_Place(packed);
  packed = Remove_Blanks(packed);
  packed.resize(textio::len_trim(packed));
  // The enclosing parentheses go; inner ones are not interpreted.
  const std::string_view inner =
      packed.size() >= 2 ? std::string_view(packed).substr(1, packed.size() - 2) : std::string_view();
  long long columns = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = inner.find(',', from);
    const std::string_view item = inner.substr(from, comma == std::string_view::npos ? inner.npos : comma - from);
    std::string cut(item.substr(0, 10));
    if (const std::size_t dot = cut.find('.'); dot != std::string::npos) cut.resize(dot);
    if (cut.empty() && !item.empty()) {
      // '.5': only the cut at the point emptied it; a width that cannot be read.
    } else {
      const std::size_t letter = cut.find_first_of("FIGEX");
      if (letter == std::string::npos) {
        set_error(Strings_Error, Strings_Error_Text, kIllegalFormat);
        return 0;
      }
      const bool is_x = cut[letter] == 'X';
      cut[letter] = ' ';
      long long v[2] = {0, 0};
      if (letter == 0 || is_x) {
        if (read_integers(cut, 1, v)) columns += v[0];
      } else {
        if (read_integers(cut, 2, v)) columns += v[0] * v[1];
      }
      // A record wider than 32 bits can count is no format a file holds.
      if (columns > INT_MAX || columns < INT_MIN) {
        set_error(Strings_Error, Strings_Error_Text, kIllegalFormat);
        return 0;
      }
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (columns == 0) {
    set_error(Strings_Error, Strings_Error_Text, kIllegalFormat);
    return 0;
  }
  return static_cast<int>(columns);
}

}  // namespace tavelox::strings
