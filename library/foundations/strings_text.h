// Strings module: the error state, case conversion, blanks, text sets,
// substrings, paths and the free logical unit. Texts are blank-padded: only the
// space counts as a trailing blank; case conversion touches ASCII letters only.
// Error state: Strings_Error / Strings_Error_Text (set by the readers of the module).
#ifndef TAVELOX_FOUNDATIONS_STRINGS_TEXT_H
#define TAVELOX_FOUNDATIONS_STRINGS_TEXT_H

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundations/core_ascii.h"
#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::strings {

// The module's error state: set by failing routines, cleared by Clear_Error_Strings.
inline thread_local bool Strings_Error = false;
inline thread_local ErrorText Strings_Error_Text;

inline void Clear_Error_Strings() noexcept { clear_error(Strings_Error, Strings_Error_Text); }

// The module as at program start: the error state cleared (the scanner's own
// state has Reset_FindFMT_State).
inline void Reset_Strings_State() noexcept { Clear_Error_Strings(); }


// ---- Case conversion: up to the last non-blank character, result of the same length.

// Converting past the last non-blank would change nothing (blanks stay blanks),
// so the whole buffer may be walked. The character helpers are core_ascii.h's,
// also under their former detail names.
namespace detail {
using tavelox::lower_ascii;
using tavelox::upper_ascii;
}  // namespace detail

std::string Upper_Case_Copy(std::string_view text);
std::string Lower_Case_Copy(std::string_view text);
void Upper_Case_In_Place(std::string& text) noexcept;
void Lower_Case_In_Place(std::string& text) noexcept;

template <std::size_t N>
void Upper_Case_In_Place(textio::FixedText<N>& text) noexcept {
  upper_ascii_in_place(std::span<char>(text.data(), N));
}
template <std::size_t N>
void Lower_Case_In_Place(textio::FixedText<N>& text) noexcept {
  lower_ascii_in_place(std::span<char>(text.data(), N));
}

// ---- Blanks and lists.

// The non-blank characters in order, left-adjusted, blank-padded to the
// trimmed length of the input. Tabs are ordinary characters.
std::string Remove_Blanks(std::string_view text);

// True when every one of the first count1 texts of list1 is found (compared
// blank-padded) among the first count2 of list2; false when the counts or the
// element lengths differ. The test runs one way only. The element length of a
// list of std::string is the length of its first element (0 for an empty list).
// A count larger than its list gives false: there is nothing to compare it with.
bool Same_Text_Sets(std::span<const std::string> list1, int count1, std::span<const std::string> list2,
                    int count2) noexcept;

namespace detail {
template <class List1, class List2>
bool same_text_sets(std::size_t len1, const List1& list1, int count1, std::size_t len2, const List2& list2,
                    int count2) noexcept {
  if (count1 != count2) return false;
  if (len1 != len2) return false;
  if (count1 <= 0) return true;
  const auto n = static_cast<std::size_t>(count1);
  if (n > list1.size() || n > list2.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view a = list1[i];
    bool found = false;
    for (std::size_t j = 0; j < n && !found; ++j) found = textio::equal_padded(a, list2[j]);
    if (!found) return false;
  }
  return true;
}
}  // namespace detail

template <std::size_t N, std::size_t M>
bool Same_Text_Sets(std::span<const textio::FixedText<N>> list1, int count1,
                    std::span<const textio::FixedText<M>> list2, int count2) noexcept {
  return detail::same_text_sets(N, list1, count1, M, list2, count2);
}

// ---- Substrings.

// Occurrences of the trimmed sub in the trimmed text; consecutive hits may share
// one character ('aa' occurs twice in 'aaa'). A blank sub occurs nowhere: 0.
int Substring_Count(std::string_view text, std::string_view sub) noexcept;

// The trimmed text up to (not including) the last occurrence of the trimmed
// separator, blank-padded to the trimmed length of text; the whole trimmed text
// when the separator does not occur or is blank.
std::string Text_Before_Last(std::string_view text, std::string_view separator);

// rest := the text after the last occurrence of the trimmed separator; the whole
// text when the separator does not occur or is blank.
void Text_After_Last(std::string_view text, std::string_view separator, std::string& rest);

// ---- Paths. The separator is the operating system's unless given.

// directory := the path up to (not including) its last separator; the whole
// path when it holds none.
void Directory_Of_Path(std::string_view path, std::string& directory);
void Directory_Of_Path(std::string_view path, std::string& directory, char separator);

// extension := the path from its last '.' on ('.' included unless with_dot is
// false), blanks when the file name holds no '.'. Only the part after the last
// separator is searched, so a point in a directory name is not an extension.
void Extension_Of_Path(std::string_view path, std::string& extension, bool with_dot = true);
void Extension_Of_Path(std::string_view path, std::string& extension, bool with_dot, char separator);

// The position of the '.' that starts the path's extension: the last '.'
// of the file name (the part after the last '/' or the operating system's
// separator); npos when the file name holds none, whatever the directories'
// names hold.
std::size_t Extension_Point(std::string_view path) noexcept;
inline bool Has_Extension(std::string_view path) noexcept { return Extension_Point(path) != std::string_view::npos; }
// The first '.' of the file name ("run.tar.gz" splits into run and
// .tar.gz), npos when it holds none, whatever the directories' names hold.
std::size_t First_Name_Point(std::string_view path) noexcept;
// The position of the first occurrence of text in the path's file name (the
// part after its last separator), npos when the file name does not hold it:
// a folder named "run.data" does not make "run.data/x" a ".dat" file.
std::size_t Find_In_File_Name(std::string_view path, std::string_view text) noexcept;

// ---- Units.

// The first unit from 1 to 499 not attached to an open file, -1 when all are.
// The unit is only found, not reserved.
int Get_Free_Logical_Unit() noexcept;
inline void Get_Free_Logical_Unit(int& unit) noexcept { unit = Get_Free_Logical_Unit(); }

}  // namespace tavelox::strings

#endif
