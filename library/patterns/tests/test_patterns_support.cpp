// Helpers of the pattern-file tests.
#include "patterns/tests/test_patterns_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "foundations/textio_numparse.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::patterns {

// Gives the pattern tests their input and output: readers are run on a text or a file through one
// fixed unit, and written files come back as raw text or rows of numbers. Both read helpers open
// the unit, call the reader and close it again, so a reader passed to them must not open the same
// unit. The returned record does not tell whether reading worked; the caller looks at the module's
// error state for that.
void PrintTo(const Diffraction_Pattern_Type& pat, std::ostream* os) {
  *os << "pattern '" << pat.Title.trimmed() << "' Npts=" << pat.Npts << " X=[" << pat.X_Min << ", " << pat.X_Max
      << "] step=" << pat.Step << " Y=[" << pat.Y_Min << ", " << pat.Y_Max << "]";
}

namespace testing {

Diffraction_Pattern_Type read_text(Reader reader, const std::string& text) {
  Diffraction_Pattern_Type pat;
  textio::open_unit_text(kUnit, text);
  reader(kUnit, pat);
  textio::close_unit(kUnit);
  return pat;
}

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

Diffraction_Pattern_Type read_file(Reader reader, const std::string& path) {
  Diffraction_Pattern_Type pat;
  // A name without a slash is taken as a fixture, anything else as a path. A file in the current
  // folder therefore needs "./" before its name.
  const std::string full = path.find('/') == std::string::npos ? data_path(path) : path;
  if (textio::open_unit(kUnit, full, textio::OpenMode::Read) != 0) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the test goes on with a default record.
    ADD_FAILURE() << "cannot open " << full;
    return pat;
  }
  reader(kUnit, pat);
  textio::close_unit(kUnit);
  return pat;
}

std::string file_text(const std::string& path) {
  // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string scratch(const std::string& name) {
  // Made at the first call, removed with all it holds when the program ends.
  static const test_support::Temp_Folder folder(test_support::run_folder_name("patterns_tests_"));
  return folder.file(name);
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::vector<double>> numeric_rows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Only a '#' in the first column marks a comment line.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    std::vector<double> row;
    while (ls >> word) {
      const auto v = textio::parse_double(word);
      // Words that are not numbers are dropped without a trace, so "a 1 2" gives the row {1, 2}
      // and the columns move left.
      if (v) row.push_back(*v);
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

std::string error_text() { return std::string(DiffPatt_Error_Text.trimmed()); }

}  // namespace testing
}  // namespace tavelox::patterns
