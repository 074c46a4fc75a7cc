// Reading the tab-separated fixtures the tests compare against: comment lines
// ("#") and blank lines are skipped, the first remaining line is the column
// header, every later line is one row of fields. Test-only; a missing file is
// a thrown error so that a test cannot pass on an empty table.
#ifndef TAVELOX_TESTING_FIXTURE_TABLE_H
#define TAVELOX_TESTING_FIXTURE_TABLE_H

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavelox::test_support {

// Every field between separators, empty ones (also a trailing one) included.
inline std::vector<std::string> split_fields(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t p = text.find(sep, start);
    out.emplace_back(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

inline std::vector<std::vector<std::string>> read_fixture_rows(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("missing fixture " + path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    rows.push_back(split_fields(line, '\t'));
  }
  return rows;
}

}  // namespace tavelox::test_support

#endif
