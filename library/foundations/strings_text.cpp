// Strings module: case, blanks, text sets, substrings, paths and free units.
// Positions are 0-based here; blank-padded assignment goes through assign_padded.
// These routines set no error state.
#include "foundations/strings_text.h"

#include <algorithm>

#include "foundations/textio_units.h"
#include "platform/os/os.h"

namespace tavelox::strings {

using textio::len_trim;
using textio::trim_right;

std::string Upper_Case_Copy(std::string_view text) { return upper_ascii(text); }

std::string Lower_Case_Copy(std::string_view text) { return lower_ascii(text); }

void Upper_Case_In_Place(std::string& text) noexcept { upper_ascii_in_place(text); }

void Lower_Case_In_Place(std::string& text) noexcept { lower_ascii_in_place(text); }

// Squeezes the kept characters to the front of a string as long as the trimmed text, so the result
// keeps its blanks at the end: "a b c  " gives "abc" plus two blanks. Tabs are not removed.
std::string Remove_Blanks(std::string_view text) {
  const std::size_t n = len_trim(text);
  std::string out(n, ' ');
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ' ') out[k++] = text[i];
  return out;
}

bool Same_Text_Sets(std::span<const std::string> list1, int count1, std::span<const std::string> list2,
                    int count2) noexcept {
  // The first element's length stands for its whole list; an empty list counts as length 0, which
  // also avoids reading list1[0].
  const std::size_t len1 = list1.empty() ? 0 : list1[0].size();
  const std::size_t len2 = list2.empty() ? 0 : list2[0].size();
  return detail::same_text_sets(len1, list1, count1, len2, list2, count2);
}

// Trailing blanks of both arguments are ignored. For "aba" in "ababa" the step is 2: hits at 0 and
// 2, then the search from 4 finds nothing, giving 2.
int Substring_Count(std::string_view text, std::string_view sub) noexcept {
  const std::string_view key = trim_right(sub);
  if (key.empty()) return 0;  // a blank key would match everywhere, for ever
  const std::string_view s = trim_right(text);
  // The next search starts at the last character of the hit, so that hits may
  // share one character; a one-character key must still move on by one.
  const std::size_t step = std::max<std::size_t>(key.size() - 1, 1);
  int count = 0;
  std::size_t from = 0;
  while (from < s.size()) {
    const std::size_t p = s.find(key, from);
    if (p == std::string_view::npos) break;
    ++count;
    from = p + step;
  }
  return count;
}

namespace {

// 0-based start of the last occurrence of the trimmed separator in s, npos
// when it does not occur or is blank.
std::size_t last_occurrence(std::string_view s, std::string_view separator) noexcept {
  const std::string_view key = trim_right(separator);
  if (key.empty()) return std::string_view::npos;
  return s.rfind(key);
}

}  // namespace

// The result is padded to the trimmed length of text: "a/b/c" with "/" gives "a/b" and two blanks.
// Without a hit the whole trimmed text comes back.
std::string Text_Before_Last(std::string_view text, std::string_view separator) {
  const std::string_view s = trim_right(text);
  const std::size_t p = last_occurrence(s, separator);
  return textio::padded(p == std::string_view::npos ? s : s.substr(0, p), s.size());
}

void Text_After_Last(std::string_view text, std::string_view separator, std::string& rest) {
  const std::size_t p = last_occurrence(text, separator);
  if (p == std::string_view::npos) {
    textio::assign_padded(rest, text);
    return;
  }
  // Skips the trimmed separator, the same length last_occurrence searched for, so blanks after it
  // stay in the result: "a, b" with ", " gives " b".
  textio::assign_padded(rest, text.substr(p + len_trim(separator)));
}

void Directory_Of_Path(std::string_view path, std::string& directory, char separator) {
  const std::size_t p = path.rfind(separator);
  // The separator itself is dropped, so "/file" gives a blank directory, while a path without any
  // separator is returned whole.
  textio::assign_padded(directory, p == std::string_view::npos ? path : path.substr(0, p));
}

void Directory_Of_Path(std::string_view path, std::string& directory) {
  Directory_Of_Path(path, directory, platform::os::path_separator());
}

void Extension_Of_Path(std::string_view path, std::string& extension, bool with_dot, char separator) {
  const std::size_t dir_end = path.rfind(separator);
  const std::size_t name_start = dir_end == std::string_view::npos ? 0 : dir_end + 1;
  const std::size_t p = path.rfind('.');
  // A point left of the name belongs to a directory: in "run.1/data" with '/' the name starts at 6
  // and the point is at 3, so the extension is blank.
  if (p == std::string_view::npos || p < name_start) {
    textio::assign_padded(extension, "");
    return;
  }
  // For a path ending in its point, p + 1 equals the size, where substr still gives an empty text.
  textio::assign_padded(extension, path.substr(with_dot ? p : p + 1));
}

void Extension_Of_Path(std::string_view path, std::string& extension, bool with_dot) {
  Extension_Of_Path(path, extension, with_dot, platform::os::path_separator());
}

namespace {

std::size_t file_name_start(std::string_view path) noexcept {
  const char separator = platform::os::path_separator();
  // Where the platform's separator is not '/', both slash forms end a directory, unlike in
  // Extension_Of_Path, which knows one separator only.
  const std::size_t slash = path.find_last_of(separator == '/' ? std::string_view("/") : std::string_view("/\\"));
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::size_t Extension_Point(std::string_view path) noexcept {
  const std::size_t name_start = file_name_start(path);
  const std::size_t p = path.rfind('.');
  return p == std::string_view::npos || p < name_start ? std::string_view::npos : p;
}

std::size_t First_Name_Point(std::string_view path) noexcept {
  std::size_t first = Extension_Point(path);
  // Each pass cuts the path before the point just found: "a.tar.gz" gives 5, then 1, then npos, so
  // 1 is returned. The directory part survives each cut, so the name's start stays put.
  for (std::size_t p = first; p != std::string_view::npos; p = Extension_Point(path.substr(0, p))) first = p;
  return first;
}

std::size_t Find_In_File_Name(std::string_view path, std::string_view text) noexcept {
  // The search begins at the name, but the position returned counts from the start of the whole
  // path.
  return path.find(text, file_name_start(path));
}

// Returns the lowest unit not open, or -1 when all are taken. Nothing is reserved: until the unit
// is opened, another call can return the same number.
int Get_Free_Logical_Unit() noexcept {
  for (int unit = textio::kMinUnit; unit <= textio::kMaxUnit; ++unit)
    if (!textio::unit_is_open(unit)) return unit;
  return -1;
}

}  // namespace tavelox::strings
