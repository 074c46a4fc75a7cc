// Shared by the numor-reader harnesses: the input (at most 256 KiB) becomes
// numor lines in memory, the module is reset, the reader runs; a block fault
// whose message does not name its line is a finding as much as a crash is.
#ifndef TAVELOX_RAWDATA_FUZZ_INPUT_H
#define TAVELOX_RAWDATA_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "rawdata/rawdata.h"

namespace tavelox::rawdata::fuzz {

inline Numor_Lines fuzz_lines(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = size < 262144 ? size : 262144;
  return Numor_Lines(std::string(reinterpret_cast<const char*>(data), n), "fuzz.numor");
}

inline void check_fault() {
  if (Numor_Block_Fault && Numor_Error_Text.view().find(" at line ") == std::string::npos) __builtin_trap();
}

template <typename Reader>
void run_powder(const std::uint8_t* data, std::size_t size, Reader reader, bool header_only) {
  Reset_Rawdata();
  const Numor_Lines lines = fuzz_lines(data, size);
  Numor_Header_Only = header_only;
  Powder_Numor_Type numor;
  reader(lines, numor);
  Numor_Header_Only = false;
  check_fault();
  if (static_cast<std::int64_t>(numor.Counts.rows()) * static_cast<std::int64_t>(numor.Counts.cols()) >
      kMaxNumorCells)
    __builtin_trap();
}

}  // namespace tavelox::rawdata::fuzz

#endif
