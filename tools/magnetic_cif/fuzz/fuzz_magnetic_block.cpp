// libFuzzer entry of the magnetic block reader: the input, split into lines,
// is read with every optional record and a cubic cell, and a Shubnikov group
// read from it is written as a report into memory. Any crash, leak, write
// past an array or undefined behaviour is a finding, and so is a read that
// leaves the operator lists out of step with the counts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundations/textio_units.h"
#include "tools/magnetic_cif/magnetic_cif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mc = tools::magnetic_cif;
  constexpr std::size_t kMaxInput = 1 << 14;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  tavelox::structure_io::File_Lines_Type file;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    l.resize(256, ' ');
    file.Line.push_back(l);
  }
  file.Nlines = static_cast<int>(file.Line.size());
  static std::ostringstream console;
  console.str("");
  mc::Set_Magnetic_Console(&console);
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, cell);
  mc::Magnetic_Symmetry_Type s;
  tavelox::atoms::MAtom_List_Type atoms;
  mc::Shubnikov_Group_Type shub;
  mc::Magnetic_Domain_Type dom;
  int first = 0, last = 0;
  mc::Read_Magnetic_Block(file, first, last, s, atoms, &shub, &dom, &cell);
  if (s.Sym_Op.size() != s.Sym_Op_Text.size() || s.MSym_Op.size() != s.MSym_Op_Text.size()) __builtin_trap();
  if (s.Num_Ops < 0 || static_cast<std::size_t>(s.Num_Ops) > s.Sym_Op.size()) __builtin_trap();
  if (s.Num_Kv > mc::kMaxKv || dom.Num_Domains > mc::kMaxDomains) __builtin_trap();
  if (shub.Space_Group.Multiplicity > 0) {
    constexpr int kUnit = 77;
    tavelox::textio::open_unit_capture(kUnit);
    mc::Write_Shubnikov_Group_Info(shub, kUnit);
    tavelox::textio::close_unit(kUnit);
  }
  mc::Set_Magnetic_Console(nullptr);
  return 0;
}
