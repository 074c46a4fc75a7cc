// What the file module's sources share: texts, the overwrite question, files
// written through a temporary name, the admission of a new table entry and
// the dialog hook.
#ifndef PLOT_SHELL_SHELL_FILES_INTERNAL_H
#define PLOT_SHELL_SHELL_FILES_INTERNAL_H

#include <string>
#include <string_view>

namespace plot::shell::files_detail {

std::string trim(std::string_view s);
std::string trim_right(std::string_view s);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string left_adjusted(std::string_view s);

// The kit's file-name texts: a NUL ends the useful part of a fixed text.
std::string cut_trailing_nuls(std::string s);

// "The file exist,\rDo you want overwrite it?" when path exists: true when
// the file may be written (no file, or Yes).
bool may_overwrite(const std::string& path, std::string_view title);

// The admission of entry n into the present x-space: true when admitted;
// otherwise the reason is shown (unless "Cancelled") and false.
bool admit_entry(int n);

// Runs the hook for dialog before it is shown.
void before_show(int dialog);

// Dialog 104 modal: the chosen format index, nothing when cancelled.
int ask_data_format();

// The table is full: the message and true.
bool table_full_message();

}  // namespace plot::shell::files_detail

#endif
