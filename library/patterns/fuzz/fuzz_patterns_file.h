// Shared by the harnesses that drive the dispatch by file name: the input is
// written to a file of this process (at most 64 KiB) with the extension the
// keyword needs, read through Read_Diffraction_Pattern with standard
// deviations asked for, and a failure of the reader that does not name its
// file and line is a finding as much as a crash is.
#ifndef TAVELOX_PATTERNS_FUZZ_FILE_H
#define TAVELOX_PATTERNS_FUZZ_FILE_H

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundations/strings_scanner.h"
#include "patterns/patterns.h"

namespace tavelox::patterns::fuzz {

inline std::string fuzz_file(const char* extension) {
  return "/tmp/tavelox_fuzz_patterns_" + std::to_string(static_cast<long>(::getpid())) + extension;
}

inline void run_dispatch(const std::uint8_t* data, std::size_t size, const char* keyword, const char* extension) {
  const std::size_t n = size < 65536 ? size : 65536;
  const std::string path = fuzz_file(extension);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, n, f);
  std::fclose(f);
  strings::Reset_FindFMT_State();
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(path, pat, std::string_view(keyword), nullptr, true);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (DiffPatt_Error && DiffPatt_Error_Text.view().find("(file " + name + ", line ") == std::string::npos)
    __builtin_trap();
  if (!DiffPatt_Error) {
    const auto npts = static_cast<std::size_t>(pat.Npts);
    if (pat.Npts < 1 || pat.X.size() != npts || pat.Y.size() != npts || pat.Sigma.size() != npts) __builtin_trap();
  }
}

// The multi-bank entry: every bank read has its points.
inline void run_multi(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = size < 65536 ? size : 65536;
  static const std::string path = fuzz_file(".isis");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, n, f);
  std::fclose(f);
  std::array<Diffraction_Pattern_Type, 7> pats;
  int count = 7;
  Read_Multi_Diffraction_Patterns(path, pats, count, std::string_view("ISIS"));
  const std::string name = path.substr(path.rfind('/') + 1);
  if (DiffPatt_Error && DiffPatt_Error_Text.view().find("(file " + name + ", line ") == std::string::npos)
    __builtin_trap();
  if (!DiffPatt_Error) {
    if (count < 1 || count > 7) __builtin_trap();
    for (int b = 0; b < count; ++b) {
      const auto& p = pats[static_cast<std::size_t>(b)];
      if (p.Npts < 1 || p.X.size() != static_cast<std::size_t>(p.Npts)) __builtin_trap();
    }
  }
}

}  // namespace tavelox::patterns::fuzz

#endif
