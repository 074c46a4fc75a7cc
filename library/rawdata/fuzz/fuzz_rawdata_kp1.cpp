// libFuzzer entry of the KP1 numor reader (full and header-only reads): any
// crash, leak, undefined behaviour, oversized array or fault without its
// line is a finding.
#include "rawdata/fuzz/fuzz_rawdata_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::rawdata;
  void (*reader)(const Numor_Lines&, Powder_Numor_Type&) = &Read_Powder_Numor_KP1;
  fuzz::run_powder(data, size, reader, false);
  fuzz::run_powder(data, size, reader, true);
  return 0;
}
