// libFuzzer entry of the KX5 frame-by-frame reader. The first input byte
// gives the length n (0..15) of a frame list taken from the next n bytes
// (signed, so numbers below 1 and past the numor come up); the rest is the
// numor, written to a file of this process. Each input reads the header
// alone, then the list, then every frame, then the list again on the open
// stream: any crash, leak, undefined behaviour, oversized array or read past
// the frame is a finding.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rawdata/fuzz/fuzz_rawdata_input.h"
#include "rawdata/rawdata_sxtal.h"

namespace {

using namespace tavelox::rawdata;

const std::string& file_name() {
  static const std::string name =
      std::filesystem::temp_directory_path().string() + "/fuzz_rawdata_kx5_" + std::to_string(::getpid()) + ".numor";
  return name;
}

void check(const SXTAL_Numor_Type& numor) {
  const auto cells = [](const auto& m) {
    return static_cast<std::int64_t>(m.rows()) * static_cast<std::int64_t>(m.cols());
  };
  if (cells(numor.Counts) > kMaxNumorCells || cells(numor.Per_Frame_Values) > kMaxNumorCells) __builtin_trap();
  if (!Numor_Error && numor.Counts.cols() != numor.Selected_Frames.size() && !numor.Counts.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t n = data[0] & 0x0F;
  if (size < 1 + n) return 0;
  std::vector<int> frames;
  for (std::size_t i = 0; i < n; ++i) frames.push_back(static_cast<signed char>(data[1 + i]));
  const std::size_t body = std::min<std::size_t>(size - 1 - n, 262144);
  std::FILE* f = std::fopen(file_name().c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1 + n, 1, body, f);
  std::fclose(f);

  Reset_Rawdata();
  Reset_KX5_Streams();
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(file_name(), "KX5", numor, true);
  check(numor);
  Read_SXTAL_Numor(file_name(), "KX5", numor, std::nullopt, std::span<const int>(frames));
  check(numor);
  Read_SXTAL_Numor(file_name(), "KX5", numor);
  check(numor);
  Read_SXTAL_Numor(file_name(), "KX5", numor, std::nullopt, std::span<const int>(frames));
  check(numor);
  Reset_KX5_Streams();
  return 0;
}
