// Generic data files from arbitrary bytes: a message or a consistent state.
#include <cstdint>
#include <string>

#include "plot/views/generic/fuzz/fuzz_lines.h"
#include "plot/views/generic/generic_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace gg = plot::views::generic;
  gg::Reset_Generic_Graphics();
  std::string message;
  if (gg::Read_Generic_Data_Lines(fuzz_lines(data, size), "fuzz.gdf", message) == 0) {
    const auto& g = gg::Generic_State();
    for (int j = 0; j < g.N_Plots; ++j)
      if (g.N_Points[static_cast<std::size_t>(j)] > g.Rows) __builtin_trap();
  }
  return 0;
}
