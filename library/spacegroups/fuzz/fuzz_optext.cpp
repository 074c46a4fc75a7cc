// libFuzzer entry of the operator texts: every line of the input (at most 48
// lines of 80 characters) is read as an operator, a moment rotation and a
// symmetry code, and the lines together are built as a group from generators
// (GEN) and as a fixed operator list (FIX); any crash, hang or undefined
// behaviour is a finding, and a group the build accepts must pass the
// group-validity check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "spacegroups/symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  using namespace tavelox::symmetry;
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size && lines.size() <= 48; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') lines.emplace_back();
    else if (lines.back().size() < 80) lines.back().push_back(c);
  }
  if (lines.size() > 48) lines.resize(48);
  for (const std::string& line : lines) {
    Symmetry_Op_Type op;
    Read_Symmetry_Op(line, op);
    if (!Symmetry_Error) (void)Symmetry_Op_Text_I(op);
    Mat3<int> rot{};
    int time_inversion = 0;
    Read_Magnetic_Rotation(line, rot, time_inversion, true);
    int number = 0;
    Vec3<float> translation{};
    Read_Symmetry_Code(line, number, translation);
  }
  const int n = static_cast<int>(lines.size());
  for (const char* mode : {"GEN", "FIX"}) {
    SpaceGroup_Type spg;
    Set_SpaceGroup(" ", spg, lines, n, mode);
    if (!Symmetry_Error && !valid_space_group(spg)) std::abort();
  }
  Clear_Error_Symmetry();
  return 0;
}
