#include "platform/os/os_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform::os {

bool file_exists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool create_file_if_missing(std::string_view path) {
  if (path.empty()) return false;
  const std::string name(path);
  // O_EXCL: an existing file (even one created a moment ago by another
  // program) is never opened for writing, so never emptied.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST && file_exists(name);
}

std::string current_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool change_directory(std::string_view path) { return !path.empty() && ::chdir(std::string(path).c_str()) == 0; }

bool set_env(std::string_view name, const std::optional<std::string>& value) {
  const std::string n(name);
  if (n.empty() || n.find('=') != std::string::npos) return false;
  if (value) return ::setenv(n.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(n.c_str()) == 0;
}

}  // namespace platform::os
