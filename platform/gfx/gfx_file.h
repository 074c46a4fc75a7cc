// Output files of the kit: written under a temporary name in the target's
// folder, flushed and closed, then renamed over the final name, so a failed
// write never leaves a partial file that looks complete.
#ifndef PLATFORM_GFX_FILE_H
#define PLATFORM_GFX_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::gfx {

struct WriteOutcome {
  bool ok = false;
  std::string message;  // empty when ok
};

// Writes bytes to path (temporary name, rename). On failure nothing is left
// at the temporary name, an existing file at path is kept, and the message
// names path and the reason.
WriteOutcome write_file_replacing(std::string_view path, std::span<const std::uint8_t> bytes);
WriteOutcome write_file_replacing(std::string_view path, std::string_view text);

}  // namespace platform::gfx

#endif
