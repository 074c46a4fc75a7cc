// Strings module: text files brought into memory as lines, the keyword look-up
// over such lines ('CELL 5.431(2) ...' -> what follows the keyword, as text or
// numbers) and the record width of an edit format. Line numbers (pos, last)
// count from 1. Error state: Strings_Error / Strings_Error_Text as noted below.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_KEYS_H
#define TAVELOX_FOUNDATIONS_STRINGS_KEYS_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavelox::strings {

// Longest line Count_File_Lines looks at; a longer one is cut.
inline constexpr std::size_t kCountLineLength = 256;

// The number of lines of the file, or of those before the first line that
// (left-adjusted, compared in upper case over the trimmed length of stop)
// begins with stop; 0 when the file does not exist or cannot be opened.
// Never touches the error state.
int Count_File_Lines(std::string_view filename, std::optional<std::string_view> stop = std::nullopt);
inline void Count_File_Lines(std::string_view filename, int& count,
                             std::optional<std::string_view> stop = std::nullopt) {
  count = Count_File_Lines(filename, stop);
}

// The first n lines of the file into lines[0..n-1], each blank-padded or cut to
// its own size(). Clears the error state; a missing file gives "The file<name>
// does not exist " with lines untouched. Asking for more lines than lines
// holds, or than the file has, reads what there is, blanks the rest of the
// requested lines and sets the error state.
void Read_File_Lines(std::string_view filename, int n, std::span<std::string> lines);

// The look-up family. From line pos to the smaller of last and lines.size(),
// skipping blank lines and comments (first non-blank character '!' or the
// comment character), find the first line holding key (compared in lower
// case, at its full length, anywhere in the line); the rest is what follows
// the word that holds the key. pos becomes that line when found (for the
// number forms only when the numbers read without error), and stays otherwise.
// rest is blank-padded or cut to its size(). Only the number readers they call
// touch the error state.
void Find_Key_Text(std::span<const std::string> lines, int& pos, int last, std::string_view key, std::string& rest,
                   char comment = ' ');

// As Find_Key_Text, and the numbers of a non-blank rest read with GETNUM into
// values and int_values (zero when there are none).
void Find_Key_Text_Numbers(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                           std::string& rest, std::span<float> values, std::span<int> int_values, int& count,
                           char comment = ' ');
inline void Find_Key_Text_Numbers(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                                  std::string& rest, char comment = ' ') {
  Find_Key_Text(lines, pos, last, key, rest, comment);
}

// The numbers that follow the key, read with GETNUM; rest (when passed) gets
// the text after the key's word.
void Find_Key_Numbers(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                      std::span<float> values, std::span<int> int_values, int& count, char comment = ' ',
                      std::string* rest = nullptr);

// The numbers with optional deviations in parentheses ('5.4310(2)') that
// follow the key, read as Read_Numbers_Std does; a blank rest gives "Blank line".
void Find_Key_Numbers_Std(std::span<const std::string> lines, int& pos, int last, std::string_view key,
                          std::span<float> values, std::span<float> std_, int& count, char comment = ' ');

// The character columns of one record written with an edit format such as
// '(3F10.4,2X,I5)' (37). Inner parentheses are not interpreted. An item
// without F, I, G, E or X, a total of 0 or a total beyond 32 bits gives 0 with
// "Illegal format string passed to subroutine:  NumCol_from_NumFmt"; the error
// state is set, never cleared.
int NumCol_from_NumFmt(std::string_view format);
inline void NumCol_from_NumFmt(std::string_view format, int& columns) { columns = NumCol_from_NumFmt(format); }

}  // namespace tavelox::strings

#endif
