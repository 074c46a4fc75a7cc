// libFuzzer entry of Read_Diffraction_Pattern with the keyword "GSAS" on a
// ".gsa" file: any crash, leak, undefined behaviour or failure without its file
// and line is a finding.
#include "patterns/fuzz/fuzz_patterns_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavelox::patterns::fuzz::run_dispatch(data, size, "GSAS", ".gsa");
  return 0;
}
