// Fuzz harness of the efficiency-file reader: any text, read into lists of
// 64 points, must neither crash nor store outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "profile_tools/operations/profile_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> shift(64, 0.0f), eff(64, 1.0f);
  plot::profile_tools::Read_Efficiency_Text(std::string_view(reinterpret_cast<const char*>(data), size), shift, eff);
  return 0;
}
