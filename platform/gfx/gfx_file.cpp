// Temporary name, write, flush, close, rename.
#include "platform/gfx/gfx_file.h"
#include "platform/os/os_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::gfx {

// Writes bytes to a temporary file beside the target and renames it over the final name only after
// writing, flushing and closing have succeeded. Text takes the same path, its characters passed on
// as bytes.
WriteOutcome write_file_replacing(std::string_view path, std::span<const std::uint8_t> bytes) {
  const std::string final_name(path);
  if (final_name.empty()) return {false, "Cannot write a file without a name"};
  std::string temp;
  auto failed = [&](const char* what, int err) {
    // err is a copy taken before this call, because std::remove may change errno before the reason
    // is put into words.
    std::remove(temp.c_str());
    return WriteOutcome{false, "Cannot write file " + final_name + ": " + what + " (" + std::strerror(err) + ")"};
  };
  std::FILE* f = platform::os::create_temporary_beside(final_name, temp);
  if (f == nullptr) {
    const int err = errno;
    return WriteOutcome{false, "Cannot write file " + final_name + ": cannot create it (" + std::strerror(err) + ")"};
  }
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Keeps the reason of the first failing step. fclose runs even after a failed write, so the
  // handle is released before failed() removes the file.
  int err = errno;
  const bool flushed = std::fflush(f) == 0;
  if (wrote && !flushed) err = errno;
  const bool closed = std::fclose(f) == 0;
  if (wrote && flushed && !closed) err = errno;
  if (!(wrote && flushed && closed)) return failed("the write failed", err);
  if (!platform::os::replace_file(temp, final_name)) return failed("cannot rename the written file", errno);
  return {true, {}};
}

WriteOutcome write_file_replacing(std::string_view path, std::string_view text) {
  return write_file_replacing(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace platform::gfx
