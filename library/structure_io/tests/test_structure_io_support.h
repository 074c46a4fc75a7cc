// Helpers of the structure-file tests: lines of a fixture or of a raw text, as
// the dispatcher hands them to the readers (132 characters), and a scratch
// folder for the writers.
#ifndef TAVELOX_STRUCTURE_IO_TESTS_SUPPORT_H
#define TAVELOX_STRUCTURE_IO_TESTS_SUPPORT_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace tavelox::structure_io::test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(textio::padded(l, 132));
  return out;
}

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "sio_tests";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

}  // namespace tavelox::structure_io::test

#endif
