// File and environment services of the platform layer that the programs'
// run-file and settings code needs: existence tests, creating a missing file
// without touching an existing one, the working directory, and setting the
// environment (for child processes and for tests). POSIX calls underneath.
#ifndef PLATFORM_OS_FILES_H
#define PLATFORM_OS_FILES_H

#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// True when path names an existing regular file (a directory is not a file).
bool file_exists(std::string_view path);
bool directory_exists(std::string_view path);

// Creates an empty file when none of that name exists; an existing file is
// left as it is (never emptied). False when neither holds afterwards.
bool create_file_if_missing(std::string_view path);

// The current working directory ("" when it cannot be read) and changing it.
std::string current_directory();
bool change_directory(std::string_view path);

// Sets (or, with nothing, removes) an environment variable; false on failure.
bool set_env(std::string_view name, const std::optional<std::string>& value);

}  // namespace platform::os

#endif
