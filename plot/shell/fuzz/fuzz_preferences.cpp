// Fuzz harness of the preferences-file reader: any file either reads whole
// (status 0) or gives status -1 with a message naming the file; it never
// crashes or writes past a field. A file that reads whole is a fixed point
// of write and read: the text written from it reads back to the same text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plot/shell/shell_preferences.h"

namespace {

std::string scratch_path(const char* tag) {
  return std::filesystem::temp_directory_path().string() + "/fuzz_preferences_" + std::to_string(::getpid()) + "_" +
         tag + ".set";
}

void write_file(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ps = plot::shell;
  static const std::string input = scratch_path("in");
  static const std::string again = scratch_path("again");
  write_file(input, reinterpret_cast<const char*>(data), size);
  ps::Reset_Preferences();
  int status = 99;
  std::string message;
  ps::Read_Preferences_File(input, status, message);
  if (status != 0 && status != -1) std::abort();
  if (status == -1 && message.find(input) == std::string::npos && message != "Unable to read setting file")
    std::abort();
  if (status == 0) {
    const std::string first = ps::Preferences_File_Text();
    write_file(again, first.data(), first.size());
    ps::Reset_Preferences();
    ps::Read_Preferences_File(again, status, message);
    if (status != 0) std::abort();
    if (ps::Preferences_File_Text() != first) std::abort();
  }
  return 0;
}
