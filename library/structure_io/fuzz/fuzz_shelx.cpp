// libFuzzer entry of the SHELX reader: the input becomes lines of 132 characters
// (as the dispatcher hands them over) and is read; any crash, leak or undefined
// behaviour is a finding. Error states are cleared between inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "structure_io/fuzz/fuzz_lines.h"
#include "structure_io/structure_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::structure_io;
  const std::vector<std::string> lines = fuzz::lines_of(data, size);
  const int n = static_cast<int>(lines.size());
  Clear_Error_FileFormats();
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Shx_Structure(lines, n, cell, spg, atm);
  return 0;
}
