// libFuzzer entry of Read_Pattern_KP1_Old: any crash, leak, undefined behaviour or
// failure without its line is a finding.
#include "patterns/fuzz/fuzz_patterns_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavelox::patterns::fuzz::run_reader(data, size, &tavelox::patterns::Read_Pattern_KP1_Old);
  return 0;
}
