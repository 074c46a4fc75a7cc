// libFuzzer harness of gdensmap's lenient input reader: the input is an
// input file, written to a scratch folder and read by name as Open reads it;
// the data read are then written out and read back twice, and the last two
// texts must be the same. Any input ends in data or a message, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "densmap/program/gdensmap_program.h"
#include "densmap/window/densmap_window.h"

namespace {

const std::string& scratch_file() {
  static const std::string path = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_gdensmap_input_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return (d / "in.inp").string();
  }();
  return path;
}

bool write_file(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

std::string text_of_data() {
  std::string s;
  for (const std::string& l : densmap::program::Input_File_Lines()) s += l + "\n";
  return s;
}

// Whether the text holds a number with eight or more digits before a point.
bool has_long_integer_part(const std::string& text) {
  int run = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++run;
      continue;
    }
    if (c == '.' && run >= 8) return true;
    run = 0;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace densmap;
  window::Reset_Densmap_Window();
  const std::string& path = scratch_file();
  if (!write_file(path, data, size)) return 0;
  if (!program::Read_Input_Lenient(path)) return 0;
  // What was read, written and read again, is written the same from then
  // on (the first text may name the columns fourier takes by default
  // through the words "h k l fo fc phase", which read back as numbered).
  std::string text = text_of_data();
  // The reader sums a number's digits in single precision, as the program
  // always has: a number of eight or more digits before its point (beyond a
  // float's integers) may move by an ulp or two at each reading, so such
  // data need not be written the same again.
  if (has_long_integer_part(text)) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (!write_file(path, text.data(), text.size())) return 0;
    window::Reset_Densmap_Window();
    if (!program::Read_Input_Lenient(path)) {
      if (std::getenv("FUZZ_GDENSMAP_SHOW") != nullptr) std::fprintf(stderr, "refused:\n%s", text.c_str());
      std::abort();
    }
    const std::string again = text_of_data();
    if (pass == 1 && again != text) {
      if (std::getenv("FUZZ_GDENSMAP_SHOW") != nullptr) std::fprintf(stderr, "%s----\n%s", text.c_str(), again.c_str());
      std::abort();
    }
    text = again;
  }
  return 0;
}
