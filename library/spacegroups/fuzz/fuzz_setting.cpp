// libFuzzer entry of the setting-change texts: the first line of the input is
// a space-group symbol, the second a transformation such as "(a,b,c;0,0,1/2)";
// the group is built and carried into the new setting by the non-conventional
// change and by the search of a similar conventional group. Any crash, hang
// or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  using namespace tavelox::symmetry;
  if (size > 200) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  const std::string symbol = nl == std::string::npos ? "P 21/c" : input.substr(0, nl);
  const std::string change = nl == std::string::npos ? input : input.substr(nl + 1);
  SpaceGroup_Type spg;
  Set_SpaceGroup(symbol, spg);
  if (Symmetry_Error) Set_SpaceGroup("P 21/c", spg);
  Mat3<float> basis{};
  Vec3<float> origin{};
  strings::Read_Transformation_Text(change, basis, origin);
  if (strings::Strings_Error) {
    strings::Clear_Error_Strings();
    return 0;
  }
  SpaceGroupN_Type changed;
  Setting_Change_NonConv(basis, origin, spg, changed);
  SpaceGroup_Type similar;
  similar_SG(basis, origin, spg, similar);
  similar_SG(basis, origin, spg, similar, "it", 'C');
  Clear_Error_Symmetry();
  return 0;
}
