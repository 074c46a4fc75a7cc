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
#include "testing/test_support_temp_folder.h"
#include "visualiser/visualiser.h"

namespace visualiser_test {

inline void reset_all() {
  tavelox::visualiser::Reset_Visualiser();
  tavelox::structure_factors::Reset_Sfac();
  tavelox::structure_io::Clear_Error_FileFormats();
}
inline const bool kVisualiserReset = tavelox::test_support::register_reset(&reset_all);

// A fresh folder per test with the named files written into it. One test at
// a time in a process: the process id names the folder, kept short for the
// input lines (132 columns) that hold its path.
class Scratch {
 public:
  Scratch() : folder_(tavelox::test_support::run_folder_name("visualiser_tests_")) {}
  std::string write(const std::string& file, const std::string& text) const {
    const std::string p = folder_.file(file);
    std::ofstream(p) << text;
    return p;
  }
  std::string path(const std::string& file) const { return folder_.file(file); }

 private:
  tavelox::test_support::Temp_Folder folder_;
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
