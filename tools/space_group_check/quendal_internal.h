// Helpers shared by quendal's files.
#ifndef TOOLS_SPACE_GROUP_CHECK_QUENDAL_INTERNAL_H
#define TOOLS_SPACE_GROUP_CHECK_QUENDAL_INTERNAL_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendal {

// The shell's own state (dialog shown, Info Window used) as at start.
void Reset_Shell_State();

namespace detail {
std::string trim(std::string_view text);
// The part of a path after its last separator.
std::string file_part(std::string_view path, char separator);
// The lines of a file (CR LF or LF ends); nothing when it cannot be opened.
std::optional<std::vector<std::string>> read_lines(const std::string& name);
}  // namespace detail

}  // namespace quendal

#endif
