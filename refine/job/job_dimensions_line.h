// The lines of the dimensions file zenthrop.dim as the refinement reads them:
// the value rule and the standard values, shared with the tool bar's dialog
// that edits the file (it shows and writes what the refinement will use).
#ifndef REFINE_JOB_JOB_DIMENSIONS_LINE_H
#define REFINE_JOB_JOB_DIMENSIONS_LINE_H

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_list_directed.h"

namespace refine::job {

// The standard values of the four run-time dimensions.
inline constexpr int kStandardMaxPOINT = 70000;
inline constexpr int kStandardMaxREFLX = 20000;
inline constexpr int kStandardMaxPARAM = 500;
inline constexpr int kStandardMaxOVERL = 2024;

// Only a line's first 80 characters are read.
inline constexpr std::size_t kDimensionLineWidth = 80;

// The value of a line: the text between the first "=" (the line's start
// when there is none) and the first "!" of its first 80 characters, one
// integer in free format ("60000 pts", "60000,7" and "1*60000" give 60000).
inline std::optional<int> Dimension_Line_Value(std::string_view record) {
  const std::string_view line = record.substr(0, std::min(record.size(), kDimensionLineWidth));
  const std::size_t eq = line.find('=');
  const std::size_t from = eq == std::string_view::npos ? 0 : eq + 1;
  const std::size_t bang = line.find('!');
  if (bang == std::string_view::npos || bang <= from) return std::nullopt;
  const std::string_view text = line.substr(from, bang - from);
  if (tavelox::textio::is_blank(text)) return std::nullopt;
  int value = 0;
  if (tavelox::textio::read_list(text, {&value}) != 0) return std::nullopt;
  return value;
}

}  // namespace refine::job

#endif
