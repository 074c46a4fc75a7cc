// Fuzz harness of the irrep-database loader: any bytes as "PIR_data.txt" must
// load or be rejected with a message, and a loaded store must dump and give
// matrices and table checks without reading or writing outside its pools.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "irrep_frontend/irrep_database.h"

namespace {

const std::string& fuzz_dir() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("fuzz_irrep_database_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string() + "/";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tools::irrep_database;
  {
    std::ofstream f(fuzz_dir() + "PIR_data.txt", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!pir_data_read(fuzz_dir())) {
    if (PIR_Error_Text.empty()) __builtin_trap();
    return 0;
  }
  std::vector<double> m(static_cast<std::size_t>(kMaxDimension * kMaxDimension));
  int checked = 0;
  for (int n = 1; n <= kMaxIrreps && checked < 8; ++n) {
    const Irrep_Record& r = pir_store().irreps[static_cast<std::size_t>(n - 1)];
    if (r.operator_count == 0) continue;
    ++checked;
    Operator_Matrix op{};
    for (int k = 1; k <= r.operator_count; ++k) {
      if (pir_data_unpack_operatormatrix(n, k, op)) (void)pir_data_get_irmatrix(n, kTestParameters, op, m, kMaxDimension);
    }
    (void)pir_data_test_multiplication_table(n);
    std::vector<std::complex<double>> u(m.size()), uinv(m.size());
    (void)pir_data_get_basis_transformation(n, u, uinv, kMaxDimension);
  }
  (void)pir_data_write(fuzz_dir() + "PIR_data2.txt");
  return 0;
}
