// libFuzzer harness of fourier's readers: the first byte picks the input
// file (read from memory), the reflection file, the atoms file or the
// maximum-entropy file (written to a scratch file and read by name); the
// rest is the file. Any input must end in a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "densmap/densmap.h"
#include "foundations/textio_units.h"

namespace {

std::string scratch_file(const char* name, const std::string& text) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_densmap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

void read_job(const std::string& input) {
  densmap::Init_Density_Map_Job();
  densmap::Density_Map_Job().Input_File = "fuzz.inp";
  tavelox::textio::open_unit_text(densmap::kInputUnit, input);
  densmap::Read_Density_Map_Input();
  if (!densmap::Density_Map_Job().Job_Error) densmap::Read_Reflections_And_Atoms();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  densmap::Reset_Densmap();
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  const std::string head = "cell 5 6 7 90 95 90\nspgr P 21/c\n";
  switch (data[0] % 4) {
    case 0:
      read_job(text);
      break;
    case 1:
      read_job(head + "four fobs\nfile fou " + scratch_file("r.fou", text) + "\n");
      break;
    case 2:
      read_job(head + "four fobs\nfile atom " + scratch_file("a.atm", text) + "\nfile fou " +
               scratch_file("r.fou", "1 0 0 10 10 0\n") + "\n");
      break;
    default:
      read_job(head + "four fobs mem " + scratch_file("m.mem", text) + "\n");
      if (!densmap::Density_Map_Job().Job_Error) densmap::Read_MEM_Density();
      break;
  }
  densmap::Reset_Densmap();
  tavelox::textio::Reset_Units();
  return 0;
}
