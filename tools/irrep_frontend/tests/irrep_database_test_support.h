// Shared helpers of the irrep-database tests: the fixture folder, a private
// scratch folder per test case, the fixture's irrep numbers and the store's
// reset before every case.
#ifndef TOOLS_IRREP_FRONTEND_TESTS_IRREP_DATABASE_TEST_SUPPORT_H
#define TOOLS_IRREP_FRONTEND_TESTS_IRREP_DATABASE_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "irrep_frontend/irrep_database.h"
#include "testing/test_support_resets.h"

namespace irrep_database_test {

inline const bool kResetRegistered =
    tavelox::test_support::register_reset(&tools::irrep_database::Reset_PIR_Database);

inline std::filesystem::path data_path(const std::string& name) {
  return std::filesystem::path(TAVELOX_TEST_DATA) / name;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// The scratch folders of this process, removed when it ends.
struct Scratch_Folders {
  std::vector<std::filesystem::path> paths;
  ~Scratch_Folders() {
    std::error_code ec;
    for (const auto& p : paths) std::filesystem::remove_all(p, ec);
  }
};
inline Scratch_Folders& scratch_folders() {
  static Scratch_Folders folders;
  return folders;
}

// A fresh folder for the running test case (its own per process and name).
inline std::filesystem::path scratch_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  const auto dir = std::filesystem::temp_directory_path() / ("irrep_db_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  scratch_folders().paths.push_back(dir);
  return dir;
}

// The folder (with its trailing separator) that holds text as "PIR_data.txt".
inline std::string database_dir(const std::string& text) {
  const auto dir = scratch_dir();
  write_file(dir / "PIR_data.txt", text);
  return dir.string() + "/";
}

inline bool load_fixture(const std::string& name) {
  return tools::irrep_database::pir_data_read(database_dir(read_file(data_path(name))));
}

// "14 GM1+" -> irrep number, from the list the fixture script wrote.
inline int irrep_number(const std::string& key) {
  static const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> m;
    std::istringstream in(read_file(data_path("small_pir_numbers.txt")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto last = line.rfind(' ');
      m[line.substr(0, last)] = std::stoi(line.substr(last + 1));
    }
    return m;
  }();
  const auto it = numbers.find(key);
  return it == numbers.end() ? 0 : it->second;
}

}  // namespace irrep_database_test

#endif
