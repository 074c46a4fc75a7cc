// libFuzzer entry of the KP5 numor readers (the powder record, header-only,
// and the labelled lists): any crash, leak, undefined behaviour, oversized
// array or fault without its line is a finding.
#include "rawdata/fuzz/fuzz_rawdata_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::rawdata;
  void (*reader)(const Numor_Lines&, Powder_Numor_Type&) = &Read_Powder_Numor_KP5;
  fuzz::run_powder(data, size, reader, false);
  fuzz::run_powder(data, size, reader, true);
  Reset_Rawdata();
  Generic_Numor_Type generic;
  Read_Generic_Numor_KP5(fuzz::fuzz_lines(data, size), generic);
  fuzz::check_fault();
  return 0;
}
