// libFuzzer entry of the free-atom reader: the input is attached to a unit as
// a text and read into an array of a few atoms; any crash, write past the
// array, leak or undefined behaviour is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundations/textio_units.h"
#include "structure_io/structure_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::structure_io;
  constexpr int kUnit = 77;
  constexpr std::size_t kMaxInput = 1 << 16;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  if (tavelox::textio::open_unit_text(kUnit, text) != 0) return 0;
  std::array<Atom_Type, 4> atoms{};
  int n = -1;
  Read_Free_Atoms_Unit(kUnit, atoms, n);
  // The count never passes the array, whatever the file says or how it fails.
  if (n > static_cast<int>(atoms.size())) __builtin_trap();
  // A second read from where the first stopped.
  Read_Free_Atoms_Unit(kUnit, atoms, n);
  if (n > static_cast<int>(atoms.size())) __builtin_trap();
  tavelox::textio::close_unit(kUnit);
  Clear_Error_Molecules();
  return 0;
}
