// Shared by the profile-reader harnesses: the input (at most 64 KiB) becomes
// a file in a folder of the harness's own, the reader runs on it, and a
// failure without a message, or a success whose arrays disagree with the
// counts, is a finding as much as a crash is.
#ifndef PLOT_PROFILE_TOOLS_FUZZ_FUZZ_PROFILE_TOOLS_INPUT_H
#define PLOT_PROFILE_TOOLS_FUZZ_FUZZ_PROFILE_TOOLS_INPUT_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace plot::profile_tools::fuzz {

// Writes the input to <tmp>/profile_tools_fuzz_<pid>/<name> and returns the path.
inline std::string input_file(const std::uint8_t* data, std::size_t size, const char* name) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("profile_tools_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::size_t n = size < 65536 ? size : 65536;
  const std::filesystem::path p = dir / name;
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(n));
  return p.string();
}

}  // namespace plot::profile_tools::fuzz

#endif
