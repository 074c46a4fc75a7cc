// Sequential-results files from arbitrary bytes, with every quantity asked
// for in turn as y and the first as x.
#include <cstdint>
#include <string>

#include "plot/views/generic/fuzz/fuzz_lines.h"
#include "plot/views/generic/generic_state.h"

namespace {
bool tick_all(plot::views::generic::Generic_Graphics_State& g) {
  std::string m;
  for (std::size_t k = 0; k < g.Seq_Selection.size(); ++k) plot::views::generic::Seq_Set_Y(g, static_cast<int>(k), true, m);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace gg = plot::views::generic;
  gg::Reset_Generic_Graphics();
  gg::Set_Seq_Selection_Dialog(&tick_all);
  std::string message;
  gg::Read_Sequential_Lines(fuzz_lines(data, size), true, "fuzz.seq", message);
  gg::Read_Sequential_Lines(fuzz_lines(data, size), false, "fuzz.seq", message);
  return 0;
}
