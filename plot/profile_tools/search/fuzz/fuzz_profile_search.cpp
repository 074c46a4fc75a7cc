// Fuzz harness of the automatic search: the bytes become the settings, the
// mode, the x-range and a pattern of up to 4096 points (abscissae made
// increasing from non-negative steps, or taken as they come); the search
// and the zone search must end without a fault whatever the values. The
// result files go to a folder of the temporary directory (the harness moves
// there: give the corpus as an absolute path).
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <filesystem>

#include "plot/profile_tools/search/profile_search.h"

namespace {

float take(const std::uint8_t*& p, std::size_t& n) {
  float v = 0.0f;
  if (n >= sizeof v) {
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    n -= sizeof v;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pt = plot::profile_tools;
  static const bool moved = [] {
    const auto dir = std::filesystem::temp_directory_path() / "fuzz_profile_search";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return true;
  }();
  (void)moved;
  if (size < 4) return 0;
  pt::Reset_Search_State();
  const std::uint8_t flags = data[0];
  auto& s = pt::Auto_Search_Settings();
  s.Iterations = data[1] % 6;
  s.Peak_Type = 1 + data[2] % 5;
  const bool raw_x = (flags & 4) != 0;
  const char* mode = (flags & 3) == 0 ? "background" : (flags & 3) == 1 ? "satellites" : " ";
  const std::uint8_t* p = data + 4;
  std::size_t n = size - 4;
  s.peak_threshold = take(p, n);
  s.shoulder_threshold = take(p, n);
  s.bkg_threshold = take(p, n);
  const float xmin = take(p, n), xmax = take(p, n);
  tavelox::patterns::Diffraction_Pattern_Type pat;
  const std::size_t points = std::min<std::size_t>(n / 12, 4096);
  float x = 0.0f;
  for (std::size_t i = 0; i < points; ++i) {
    const float a = take(p, n);
    x = raw_x ? a : x + std::fabs(a);
    pat.X.push_back(x);
    pat.Y.push_back(take(p, n));
    pat.Ycalc.push_back(take(p, n));
  }
  pat.Bgr.assign(points / 2, 1.0f);  // shorter than the pattern on purpose
  pat.Npts = static_cast<int>(points) + (flags & 8 ? 3 : 0);  // a count above the arrays
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(pat, xmin, xmax, mode, r);
  int status = 0;
  std::string message;
  pt::Find_Peaks_In_Zone(pat, xmin, xmax, status, message);
  return 0;
}
