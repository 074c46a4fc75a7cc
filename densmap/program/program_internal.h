// Helpers the parts of gdensmap share: the message boxes, the status bar and
// the menu states, and the text helpers of the input file.
#ifndef DENSMAP_PROGRAM_PROGRAM_INTERNAL_H
#define DENSMAP_PROGRAM_PROGRAM_INTERNAL_H

#include <string>
#include <string_view>

namespace densmap::program::detail {

// The message in the error box (and the transcript).
void error_box(std::string_view text);
void info_box(std::string_view text);
// Part 1, 2 or 3 of the status bar.
void set_status(int part, std::string_view text);
// Enables or disables a main-menu command (a whole drop-down menu by its number).
void set_command(int command, bool on);
// The file name of a path (after its last separator).
std::string file_part(std::string_view path);
std::string folder_part(std::string_view path);
// The first word of s (a double-quoted text as one word, quotes dropped);
// rest gets what follows, left-adjusted.
std::string first_word(std::string_view s, std::string* rest = nullptr);

}  // namespace densmap::program::detail

#endif
