// libFuzzer entry of the Hermann-Mauguin parser: the input (at most 64 bytes)
// is parsed directly and then built as a space group in mode HMS and without
// a mode (number, Hermann-Mauguin or Hall symbol, as Set_SpaceGroup decides);
// any crash, hang or undefined behaviour is a finding, and a group the build
// accepts must pass the group-validity check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spacegroups/symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  using namespace tavelox::symmetry;
  if (size > 64) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int system = 0, centric = 1, lattice = 0, n = 0;
  std::array<Mat3<int>, kMaxHallOps> rot{};
  std::array<Vec3<float>, kMaxHallOps> trans{};
  textio::FixedText<2> bravais;
  Get_Operators_From_HM_Symbol(system, centric, lattice, n, rot, trans, bravais, text);
  if (!Symmetry_Error && (n < 1 || n > kMaxHallOps)) std::abort();
  SpaceGroup_Type spg;
  Set_SpaceGroup(text, spg, "HMS");
  if (!Symmetry_Error && !valid_space_group(spg)) std::abort();
  Set_SpaceGroup(text, spg);
  if (!Symmetry_Error && !valid_space_group(spg)) std::abort();
  Clear_Error_Symmetry();
  return 0;
}
