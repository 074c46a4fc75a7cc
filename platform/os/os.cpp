/*
 * Gives the compiled-for platform as a four-letter code, picks path separators by such a code and
 * reads environment variables.
 */
#include "platform/os/os.h"

#include <cstdlib>
#include <string>

namespace platform::os {

std::string_view os_code() noexcept {
#if defined(_WIN32)
  return "WIND";
#elif defined(__APPLE__)
  return "MACO";
#elif defined(__linux__)
  return "LINU";
#else
  return "UNIX";
#endif
}

// Any code but "WIND", even an empty one, gives '/'.
char path_separator(std::string_view code) noexcept { return code == "WIND" ? '\\' : '/'; }

std::optional<std::string> get_env(std::string_view name) {
  // The copy supplies the terminating null that getenv needs and a view may lack.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace platform::os
