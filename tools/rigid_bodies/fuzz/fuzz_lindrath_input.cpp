// libFuzzer entry of Lindrath: the input is written as a tvl file of its own
// and the whole program runs on it (its molecules, frames and cell read,
// each molecule converted to its fractional, Cartesian, spherical and
// Z-matrix forms and written as rigid-body blocks). Any crash, leak, write
// past an array or undefined behaviour is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "structure_io/structure_io.h"
#include "tools/rigid_bodies/rigid_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  constexpr std::size_t kMaxInput = 1 << 14;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  static const std::string code = fs::temp_directory_path().string() + "/fuzz_rigid_" + std::to_string(getpid());
  { std::ofstream(code + ".tvl", std::ios::binary) << text; }
  tavelox::structure_io::Reset_Structure_IO();
  const std::vector<std::string> args{code + ".tvl", code + ".tvmf"};
  tools::rigid_bodies::Run_Lindrath(args);
  std::error_code ec;
  fs::remove(code + ".tvl", ec);
  fs::remove(code + ".tvmf", ec);
  return 0;
}
