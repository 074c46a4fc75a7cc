// Fuzz harness of the magnetic database readers: any bytes, read as the text
// layout and as the binary copy, give a result and never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tools/magnetic_groups/magnetic_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tools::magnetic_groups::Magnetic_Group_Database db;
  std::istringstream in(bytes);
  (void)tools::magnetic_groups::read_magnetic_text(in, "fuzz", db, false);
  (void)tools::magnetic_groups::read_magnetic_binary_bytes(bytes, "fuzz", db, false);
  return 0;
}
