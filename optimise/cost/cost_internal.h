// Helpers shared by the cost module's files: the text lines of a file and the
// atom count that every loop may use.
#ifndef TAVELOX_OPTIMISE_COST_INTERNAL_H
#define TAVELOX_OPTIMISE_COST_INTERNAL_H

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"

namespace tavelox::cost::detail {

// Every line of a text file (a final carriage return dropped); false when the
// file cannot be opened.
inline bool read_text_lines(const std::string& name, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(name);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

inline int atom_count(const atoms::Atom_List_Type& atoms) noexcept {
  return std::max(0, std::min(atoms.Num_Atoms, static_cast<int>(atoms.Atom.size())));
}

inline std::string trimmed_name(std::string_view name) {
  const std::size_t e = name.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(name.substr(0, e + 1));
}

}  // namespace tavelox::cost::detail

#endif
