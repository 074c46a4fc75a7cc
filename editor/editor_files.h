// Small helpers of the editor that its conversions share too: blank
// trimming and reading a text file's lines.
#ifndef EDITOR_EDITOR_FILES_H
#define EDITOR_EDITOR_FILES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::detail {

std::string_view trim(std::string_view s) noexcept;
std::string_view trim_left(std::string_view s) noexcept;
// The lines of a text file (a final CR of each dropped); nothing when it
// cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& path);
// The editor's private temporary folder (made on first use; "" when it
// cannot be made).
std::string private_folder();

}  // namespace editor::detail

#endif
