// Shared by the pattern-reader harnesses: the input becomes a text on a unit
// (at most 64 KiB, so one input stays quick), the reader runs on it, and a
// failure whose message does not name its line is a finding as much as a
// crash is.
#ifndef TAVELOX_PATTERNS_FUZZ_INPUT_H
#define TAVELOX_PATTERNS_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "patterns/patterns.h"

namespace tavelox::patterns::fuzz {

inline constexpr int kFuzzUnit = 30;

template <typename Reader>
void run_reader(const std::uint8_t* data, std::size_t size, Reader reader) {
  const std::size_t n = size < 65536 ? size : 65536;
  textio::open_unit_text(kFuzzUnit, std::string(reinterpret_cast<const char*>(data), n));
  Clear_Error_DiffPatt();
  strings::Reset_FindFMT_State();
  Diffraction_Pattern_Type pat;
  reader(kFuzzUnit, pat);
  textio::close_unit(kFuzzUnit);
  if (DiffPatt_Error && DiffPatt_Error_Text.view().find("(line ") == std::string::npos) __builtin_trap();
  if (!DiffPatt_Error) {
    // A successful read leaves every array with Npts points.
    const auto npts = static_cast<std::size_t>(pat.Npts);
    if (pat.Npts < 1 || pat.X.size() != npts || pat.Y.size() != npts || pat.Sigma.size() != npts) __builtin_trap();
  }
}

}  // namespace tavelox::patterns::fuzz

#endif
