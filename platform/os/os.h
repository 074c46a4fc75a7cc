// Operating-system services that the programs reach through the platform layer:
// the four-letter system code and the path separator that go with it, and the
// environment. Processes, directories and clocks join this module as the
// programs come to need them.
#ifndef PLATFORM_OS_OS_H
#define PLATFORM_OS_OS_H

#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// "WIND", "LINU", "MACO" or "UNIX": the branch the programs take at run time.
std::string_view os_code() noexcept;

// The directory separator of the system named by a code: '\' for "WIND",
// '/' for the others.
char path_separator(std::string_view code) noexcept;
inline char path_separator() noexcept { return path_separator(os_code()); }

// The value of an environment variable, nothing when it is not set.
std::optional<std::string> get_env(std::string_view name);

}  // namespace platform::os

#endif
