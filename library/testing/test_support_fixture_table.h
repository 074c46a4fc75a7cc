// Reading the tab-separated fixtures the tests compare against: comment lines
// ("#") and blank lines are skipped, the first remaining line is the column
// header, every later line is one row of fields. Rows are read by position
// (read_fixture_rows) or by column name (Fixture_Table). Test-only; a missing
// file or column is a thrown error so that a test cannot pass on an empty table.
#ifndef TAVELOX_TESTING_TEST_SUPPORT_FIXTURE_TABLE_H
#define TAVELOX_TESTING_TEST_SUPPORT_FIXTURE_TABLE_H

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

// The header and the rows of a fixture file.
struct Fixture_File {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

inline Fixture_File read_fixture_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("missing fixture " + path);
  Fixture_File file;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      file.header = split_fields(line, '\t');
      continue;
    }
    file.rows.push_back(split_fields(line, '\t'));
  }
  return file;
}

inline std::vector<std::vector<std::string>> read_fixture_rows(const std::string& path) {
  return read_fixture_file(path).rows;
}

// A fixture read by column name: table.at(row, "hall") is the field of that
// column; rows shorter than the header are an error, not an empty field.
class Fixture_Table {
 public:
  explicit Fixture_Table(const std::string& path) : path_(path), file_(read_fixture_file(path)) {}

  std::size_t size() const noexcept { return file_.rows.size(); }
  const std::vector<std::string>& header() const noexcept { return file_.header; }

  std::size_t column(std::string_view name) const {
    for (std::size_t i = 0; i < file_.header.size(); ++i)
      if (file_.header[i] == name) return i;
    throw std::runtime_error("fixture " + path_ + " has no column " + std::string(name));
  }

  const std::string& at(std::size_t row, std::string_view name) const {
    const std::size_t c = column(name);
    const auto& r = file_.rows.at(row);
    if (c >= r.size())
      throw std::runtime_error("fixture " + path_ + " row " + std::to_string(row + 1) + " lacks column " +
                               std::string(name));
    return r[c];
  }

  double number(std::size_t row, std::string_view name) const { return std::stod(at(row, name)); }

 private:
  std::string path_;
  Fixture_File file_;
};

}  // namespace tavelox::test_support

#endif
