// libFuzzer harness of gdensmap's map readers: the first byte picks the
// binary map, the MAP-format text map or the atoms-and-links file; the rest
// is the file, written to a scratch folder and read by name as the program
// reads it. Any input must end in a message or a map, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "densmap/window/densmap_window.h"

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_densmap_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using namespace densmap::window;
  Reset_Densmap_Window();
  const int pick = data[0] % 3;
  const std::string dir = scratch().string();
  if (pick == 0) {
    write_file(dir + "/f.bin", data + 1, size - 1);
    Program_State().Input_Kind = 1;
    Density_Map_Data().Binary_File = dir + "/f.bin";
    Load_Density_Map();
    if (!Program_State().Load_Error) Build_Map_Section();
  } else if (pick == 1) {
    write_file(dir + "/f.map", data + 1, size - 1);
    Program_State().Input_Kind = 3;
    Density_Map_Data().Ascii_File = dir + "/f.map";
    Load_Density_Map();
  } else {
    // A 2 x 2 x 2 map with one atom, then the links file.
    Density_Map_Data().Map_Grid = {2, 2, 2};
    Density_Map_Data().Density.assign(8, 1.0f);
    Density_Map_Data().Atoms.Atom.resize(1);
    Density_Map_Data().Atoms.Num_Atoms = 1;
    write_file(dir + "/f.enl", data + 1, size - 1);
    Program_State().Job_Code = dir + "/f";
    Read_Neighbour_File();
  }
  return 0;
}
