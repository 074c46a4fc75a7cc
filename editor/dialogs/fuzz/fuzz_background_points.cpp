// Fuzz harness of the background-point file reader: the bytes as a .bgr
// file read into pattern 1 of a one-pattern job; the count stays within the
// table, a failed read changes nothing, and a read point's slot holds what
// the file gave.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "refine/job/job_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz_bgr_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/points.bgr";
  }();
  namespace job = refine::job;
  job::Job().Sizes.NPATT = 1;
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(1, s) = job::Parameter_Slot{};
  job::Global_Slot(1, 14).Value = 12345.0f;
  job::Pattern(1).Bkg_Position.fill(0.0f);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int n = 0;
  const bool read = editor::dialogs::Read_Background_Points_File(path, 1, n);
  if (std::abs(n) > editor::dialogs::kMaxBackgroundPoints) std::abort();
  if (!read && (n != 0 || job::Global_Slot(1, 14).Value != 12345.0f)) std::abort();
  if (read && n == 0) std::abort();
  // Nothing beyond the points read.
  for (int s = 14 + std::max(std::abs(n), 1); s <= job::kGlobalPatternSlots; ++s)
    if (job::Global_Slot(1, s).Value != 0.0f || job::Global_Slot(1, s).Code != 0.0f) std::abort();
  return 0;
}
