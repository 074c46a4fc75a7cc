// libFuzzer entry of the tvl reader: the input becomes lines of 132 characters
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
  Job_Info_Type job;
  for (int phase : {1, 2}) Read_Tvl_Structure(lines, n, cell, spg, atm, std::nullopt, phase, &job);
  Atom_List_Type block;
  Parse_Tvl_Atoms(lines, 1, n, block);
  return 0;
}
