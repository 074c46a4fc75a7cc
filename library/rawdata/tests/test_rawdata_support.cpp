// Helpers of the numor-module tests.
#include "rawdata/tests/test_rawdata_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "testing/test_support_fixture_table.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::rawdata {

// Supplies the numor tests with readable failure output, fixture paths, scratch folders, recorded
// header values and in-memory numor texts. Paths start at the test data folder fixed at build
// time, and the table of expected values is found through the same path helper.
void PrintTo(const Powder_Numor_Type& numor, std::ostream* os) {
  *os << "numor " << numor.Numor << " '" << numor.Instrm.trimmed() << "' N_Data=" << numor.N_Data
      << " N_Frames=" << numor.N_Frames << " Time=" << numor.Time << " Monitor=" << numor.Monitor;
}

namespace testing {

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

std::string scratch_dir(const std::string& name) {
  // Each folder is in one folder of the run, removed with all it holds when
  // the program ends.
  static const test_support::Temp_Folder run(test_support::run_folder_name("rawdata_tests_"));
  // The counter gives two calls with the same name different folders, "0_x" and "1_x".
  static std::atomic<int> serial{0};
  const auto dir = run.path() / (std::to_string(serial++) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The table is loaded on the first call and then searched row by row, the first match winning. An
// unknown field throws, so a misspelt name can't pass as an empty value.
std::string expected_value(const std::string& file, const std::string& field) {
  static const test_support::Fixture_Table table(data_path("expected_headers.tsv"));
  for (std::size_t r = 0; r < table.size(); ++r)
    if (table.at(r, "file") == file && table.at(r, "field") == field) return table.at(r, "value");
  throw std::runtime_error("no expected value of " + file + " " + field);
}

// Trailing blanks are dropped but leading ones stay, and some expected messages do begin with a
// blank.
std::string error_text() { return std::string(Numor_Error_Text.trimmed()); }

Numor_Lines lines_of(const std::string& text, const std::string& name) { return Numor_Lines(text, name); }

}  // namespace testing
}  // namespace tavelox::rawdata
