// The fuzzer's bytes as text lines for the readers.
#ifndef PLOT_VIEWS_GENERIC_FUZZ_FUZZ_LINES_H
#define PLOT_VIEWS_GENERIC_FUZZ_FUZZ_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Splits the fuzzer's bytes at newlines, which are dropped; empty input gives one empty line, and
// "a\n" gives "a" and an empty line.
inline std::vector<std::string> fuzz_lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') lines.emplace_back();
    else lines.back().push_back(c);
  }
  return lines;
}

#endif
