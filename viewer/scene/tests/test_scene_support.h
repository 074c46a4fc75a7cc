/*
 * Reads the tables behind the scene tests: fixture_rows turns a file into rows of text fields, and
 * numbers and trimmed turn one field into values or a bare word.
 */
#ifndef VIEWER_SCENE_TESTS_TEST_SCENE_SUPPORT_H
#define VIEWER_SCENE_TESTS_TEST_SCENE_SUPPORT_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace viewer_scene_test {

// The non-comment lines of a fixture file, split at '|'.
inline std::vector<std::vector<std::string>> fixture_rows(const std::string& name) {
  const std::string path = std::string(TAVELOX_TEST_DATA) + "/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '|')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::stringstream ss(text);
  std::string word;
  while (ss >> word) {
    try {
      std::size_t used = 0;
      const double v = std::stod(word, &used);
      // A word counts only when stod used all of it: "0.5" is kept, "0.5x" is dropped without an
      // error.
      if (used == word.size()) out.push_back(v);
    } catch (const std::exception&) {
    }
  }
  return out;
}

inline std::string trimmed(const std::string& s) {
  // For a text of blanks alone both searches give npos, which the return turns into an empty
  // string.
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace viewer_scene_test

#endif
