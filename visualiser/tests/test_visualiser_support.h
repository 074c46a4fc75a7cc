// Shared pieces of the visualiser's tests: the reset of every module state
// they touch, a scratch folder for input files and the cctbx reference file.
#ifndef TAVELOX_VISUALISER_TESTS_SUPPORT_H
#define TAVELOX_VISUALISER_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "structure_factors/sfac.h"
#include "testing/test_support_resets.h"
#include "visualiser/visualiser.h"

namespace visualiser_test {

inline void reset_all() {
  tavelox::visualiser::Reset_Visualiser();
  tavelox::structure_factors::Reset_Sfac();
  tavelox::structure_io::Clear_Error_FileFormats();
}
inline const bool kVisualiserReset = tavelox::test_support::register_reset(&reset_all);

// A fresh folder per test with the named files written into it.
class Scratch {
 public:
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("visualiser_tests_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string write(const std::string& file, const std::string& text) const {
    const auto p = dir_ / file;
    std::ofstream(p) << text;
    return p.string();
  }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }

 private:
  std::filesystem::path dir_;
};

// The lines of cctbx_reference.txt by their first word.
inline std::multimap<std::string, std::vector<std::string>> reference() {
  std::multimap<std::string, std::vector<std::string>> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/cctbx_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key, w;
    s >> key;
    std::vector<std::string> words;
    while (s >> w) words.push_back(w);
    out.emplace(key, words);
  }
  return out;
}

}  // namespace visualiser_test

#endif
