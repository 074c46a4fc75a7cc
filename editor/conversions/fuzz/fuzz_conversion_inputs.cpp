// Fuzz harness of the conversions' readers of users' files: the bytes as a
// resolution file (its kind from the first byte) read, written and read
// again, which must give the same file a second time; and as a keyword
// text, a CIF file and a SHELX file, whose structures never pass the
// editor's limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/conversions/conversions.h"

namespace {

std::string folder() {
  static const std::string f = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz_conversions_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return f;
}

std::string read_all(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cv = editor::conversions;
  const std::string input = folder() + "/input.irf";
  std::FILE* f = std::fopen(input.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int ireso = size > 0 ? static_cast<int>(data[0] % 8) - 1 : 1;
  std::string message;
  (void)cv::Resolution_File_Ireso(input, message);
  if (const auto v = cv::Read_Resolution_Values(input, ireso, message)) {
    if (v->Point_Count < 0 || v->Point_Count > cv::kMaxTablePoints || v->Uvw_Rows < 0 || v->Uvw_Rows > 2) std::abort();
    const std::string first = folder() + "/first.irf", second = folder() + "/second.irf";
    if (cv::Write_Resolution_File(first, *v, message)) {
      const auto back = cv::Read_Resolution_Values(first, ireso, message);
      if (!back) std::abort();
      if (!cv::Write_Resolution_File(second, *back, message)) std::abort();
      if (read_all(first) != read_all(second)) std::abort();
    }
  } else if (message.empty()) {
    std::abort();
  }
  using Reader = std::optional<cv::Imported_Structure> (*)(const std::string&, std::string&);
  for (Reader read : {Reader(&cv::Read_Free_Format_Structure), Reader(&cv::Read_Cif_Structure),
                      Reader(&cv::Read_Shelx_Structure)}) {
    message.clear();
    if (const auto s = read(input, message)) {
      if (s->Atoms.size() > 830 || s->Space_Group.size() > 20 || s->Title.size() > 150) std::abort();
      for (const cv::Imported_Atom& a : s->Atoms)
        if (a.Label.size() > 6 || a.Species.size() != 4) std::abort();
    } else if (message.empty()) {
      std::abort();
    }
  }
  return 0;
}
