// libFuzzer entry of the whole-file single-crystal readers (KX2, KX3, KA2;
// full and header-only reads): any crash, leak, undefined behaviour,
// oversized array or block fault without its line is a finding.
#include "rawdata/fuzz/fuzz_rawdata_input.h"
#include "rawdata/rawdata_sxtal.h"

namespace {

using namespace tavelox::rawdata;

void run(const Numor_Lines& lines, void (*reader)(const Numor_Lines&, SXTAL_Numor_Type&), bool header_only) {
  Reset_Rawdata();
  Numor_Header_Only = header_only;
  SXTAL_Numor_Type numor;
  reader(lines, numor);
  Numor_Header_Only = false;
  fuzz::check_fault();
  const auto cells = [](const auto& m) {
    return static_cast<std::int64_t>(m.rows()) * static_cast<std::int64_t>(m.cols());
  };
  if (cells(numor.Counts) > kMaxNumorCells || cells(numor.Per_Frame_Values) > kMaxNumorCells) __builtin_trap();
  if (header_only && (!numor.Counts.empty() || !numor.Per_Frame_Values.empty())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Numor_Lines lines = fuzz::fuzz_lines(data, size);
  for (auto reader : {static_cast<void (*)(const Numor_Lines&, SXTAL_Numor_Type&)>(&Read_SXTAL_Numor_KX2),
                      static_cast<void (*)(const Numor_Lines&, SXTAL_Numor_Type&)>(&Read_SXTAL_Numor_KX3),
                      static_cast<void (*)(const Numor_Lines&, SXTAL_Numor_Type&)>(&Read_SXTAL_Numor_KA2)}) {
    run(lines, reader, false);
    run(lines, reader, true);
  }
  return 0;
}
