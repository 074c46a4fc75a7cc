// Turns a fuzzer's input into the lines a structure-file reader receives:
// split at line feeds, each whole and blank-padded to at least 132
// characters, as the dispatcher hands them over (it refuses a file with a
// line longer than kMaxLineLength: such an input gives no lines); at most
// 2000 lines so one input stays quick.
#ifndef TAVELOX_STRUCTURE_IO_FUZZ_LINES_H
#define TAVELOX_STRUCTURE_IO_FUZZ_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "structure_io/structure_io.h"

namespace tavelox::structure_io::fuzz {

inline std::vector<std::string> lines_of(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxFuzzLines = 2000;
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < size && lines.size() < kMaxFuzzLines; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      if (cur.size() < kWorkLineLength) cur.resize(kWorkLineLength, ' ');
      lines.push_back(cur);
      cur.clear();
    } else if (cur.size() < kMaxLineLength) {
      cur.push_back(c);
    } else {
      return {};
    }
  }
  if (!cur.empty() && lines.size() < kMaxFuzzLines) {
    if (cur.size() < kWorkLineLength) cur.resize(kWorkLineLength, ' ');
    lines.push_back(cur);
  }
  return lines;
}

}  // namespace tavelox::structure_io::fuzz

#endif
