// libFuzzer entry of Read_Multi_Diffraction_Patterns in the "ISIS" mode with
// seven records: any crash, leak, undefined behaviour or failure without its
// file and line is a finding.
#include "patterns/fuzz/fuzz_patterns_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavelox::patterns::fuzz::run_multi(data, size);
  return 0;
}
