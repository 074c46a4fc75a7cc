// libFuzzer entry of the instrument keyword-file reader: the input is read as
// an instrument file, then written in keyword form and read back. Any crash,
// leak, undefined behaviour or oversized allocation is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::rawdata;
  static const std::string path = std::filesystem::temp_directory_path().string() + "/fuzz_rawdata_instrument_" +
                                  std::to_string(::getpid()) + ".ins";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  Reset_Rawdata();
  Read_Current_Instrm(path);
  if (!Numor_Error) {
    const std::string out = path + ".w";
    tavelox::textio::open_unit(91, out, tavelox::textio::OpenMode::Write);
    Write_Current_Instrm(91, true);
    tavelox::textio::close_unit(91);
    Read_Current_Instrm(out);
    std::remove(out.c_str());
  }
  std::remove(path.c_str());
  return 0;
}
