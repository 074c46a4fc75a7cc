// libFuzzer entry of the magnetic CIF reader: the input is written as an
// mCIF file of its own, read into the cell, the magnetic group and the atoms,
// and, when it reads, turned into a control-file template in memory. Any
// crash, leak, write past an array or undefined behaviour is a finding, and
// so is a read that leaves the operator lists out of step.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/magnetic_cif/magnetic_cif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mc = tools::magnetic_cif;
  constexpr std::size_t kMaxInput = 1 << 15;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  static const std::string name =
      std::filesystem::temp_directory_path().string() + "/fuzz_mcif_reader_" + std::to_string(getpid()) + ".mcif";
  { std::ofstream(name, std::ios::binary) << text; }
  static std::ostringstream console;
  console.str("");
  mc::Set_Magnetic_Console(&console);
  tavelox::cell::Cell_Type cell;
  mc::Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  mc::Read_Magnetic_Cif_File(name, cell, g, atoms);
  if (!mc::Magnetic_Error) {
    const std::size_t m = static_cast<std::size_t>(g.Multiplicity);
    if (g.Sym_Op.size() != m || g.MSym_Op.size() != m || g.Sym_Op_Text.size() != m || g.MSym_Op_Text.size() != m)
      __builtin_trap();
    if (atoms.Natoms != static_cast<int>(atoms.Atom.size())) __builtin_trap();
    std::ostringstream out;
    int status = 0;
    mc::Write_Vmf_Template(status, "fuzz", out, cell, g, atoms);
  }
  mc::Set_Magnetic_Console(nullptr);
  return 0;
}
