// libFuzzer harness of the stacking-fault input reader: the bytes are an
// input file, written to a scratch file and read by name, then written back
// as the updated input file. Any input must end in a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "laminex/input/laminex_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_laminex_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const std::string path = (dir / "job.flts").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::vector<std::string> console;
  laminex::Reset_Laminex();
  laminex::Set_Console_Capture(&console);
  if (laminex::Read_Input_File(path)) {
    auto& st = laminex::Laminex_State();
    laminex::Copy_Job_To_Calculation(st.job);
    laminex::Check_Atom_Overlap();
    (void)laminex::DUMP_Text(path, {});
    (void)laminex::Updated_Input_Text(st.job);
  }
  laminex::Set_Console_Capture(nullptr);
  return 0;
}
