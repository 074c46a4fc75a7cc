// libFuzzer entry of the molecule-block readers: the input is read as lines
// (as the dispatcher hands them over) block after block, then from a unit
// block after block, then as the molecules of a phase of the library's
// format. Besides a crash, leak or undefined behaviour, a finding is a block
// whose atom arrays disagree with its count, a block read whole with more
// atoms than the text has lines, a failed one sized past twice the lines it
// could read (a header's count is a claim, not a size: the atoms grow as
// their lines arrive, from 256), or a reading that stops going forward.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "molecules/molecule_record.h"
#include "structure_io/fuzz/fuzz_lines.h"
#include "structure_io/structure_io.h"
#include "structure_io/structure_io_molecules.h"

namespace {

using namespace tavelox::structure_io;

void check(const Molecule_Type& m, std::size_t lines) {
  if (!Atom_Arrays_Consistent(m) || m.N_Atoms < 0) __builtin_trap();
  const auto atoms = static_cast<std::size_t>(m.N_Atoms);
  if (Molecules_Error ? atoms > std::max<std::size_t>(256, 2 * lines) : atoms > lines) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kUnit = 78;
  constexpr std::size_t kMaxInput = 1 << 16;
  const std::vector<std::string> lines = fuzz::lines_of(data, size);
  const int n = static_cast<int>(lines.size());

  // Blocks from the lines, each call going on after the last line it read.
  Molecule_Type mol;
  for (int start = 1, calls = 0; start <= n && calls <= n; ++calls) {
    const int before = start;
    Read_Molecule_Lines(lines, start, n, mol);
    check(mol, lines.size());
    if (Molecules_Error) break;
    if (start < before) __builtin_trap();
    ++start;
  }
  Clear_Error_Molecules();

  // Blocks from a unit, until one does not read.
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  const std::size_t records = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (tavelox::textio::open_unit_text(kUnit, text) == 0) {
    for (std::size_t calls = 0; calls <= records; ++calls) {
      Read_Molecule_Unit(kUnit, mol);
      check(mol, records);
      if (Molecules_Error) break;
    }
    tavelox::textio::close_unit(kUnit);
  }
  Clear_Error_Molecules();

  // The molecules of a phase (their cell left at its default).
  Molecular_Crystal_Type crystal;
  for (int phase : {1, 2}) {
    Read_Tvl_Molecules(lines, n, crystal, phase);
    if (crystal.N_Mol < 0 || static_cast<std::size_t>(crystal.N_Mol) > crystal.Mol.size()) __builtin_trap();
    for (int k = 0; k < crystal.N_Mol; ++k) check(crystal.Mol[static_cast<std::size_t>(k)], lines.size());
  }
  Clear_Error_FileFormats();
  Clear_Error_Molecules();
  return 0;
}
