// libFuzzer entry of propamon's .sat reader: the input is written as a .sat
// file of its own and read; a file that reads is then searched over a grid
// of at most 12 divisions along each axis, so that one input stays a short
// run. Any crash, leak, write past an array or undefined behaviour is a
// finding, as is a search that accepts more vectors than it tested.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/propagation_vectors/propagation_vectors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pv = tools::propagation_vectors;
  constexpr std::size_t kMaxInput = 1 << 14;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  static const std::string name =
      std::filesystem::temp_directory_path().string() + "/fuzz_sat_" + std::to_string(getpid()) + ".sat";
  { std::ofstream(name, std::ios::binary) << text; }
  pv::Search_Settings s;
  pv::Listing listing;
  if (pv::Read_Sat_File(name, s, listing) == 0) {
    for (int& d : s.K_Div) d = std::min(d, 12);
    s.NSOL = std::min(s.NSOL, 50);
    const pv::Search_Result r = pv::Search_K_Vectors(s, listing);
    if (r.Accepted > r.Tested || static_cast<int>(r.Best.size()) > std::max(s.NSOL, 0)) __builtin_trap();
  }
  std::error_code ec;
  std::filesystem::remove(name, ec);
  return 0;
}
