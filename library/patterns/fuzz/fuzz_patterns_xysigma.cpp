// libFuzzer entry of Read_Pattern_XYSigma, in both its modes (the first byte
// chooses .gr mode), with the header text asked for.
#include "patterns/fuzz/fuzz_patterns_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::patterns;
  if (size == 0) return 0;
  const bool gr = (data[0] & 1u) != 0;
  fuzz::run_reader(data + 1, size - 1, [gr](int unit, Diffraction_Pattern_Type& pat) {
    std::string header;
    Read_Pattern_XYSigma(unit, pat, gr, &header);
  });
  return 0;
}
