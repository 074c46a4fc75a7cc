// Test support of the cost module: the resets of the module and of the
// modules it calls, fixture paths and readers of the reference tables.
#ifndef OPTIMISE_COST_TESTS_TEST_COST_SUPPORT_H
#define OPTIMISE_COST_TESTS_TEST_COST_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/geometry.h"
#include "crystal/reflections.h"
#include "foundations/textio_units.h"
#include "optimise/cost/cost.h"
#include "optimise/refcodes/refcodes.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"

namespace tavelox::cost::test {

// Gives the cost tests a common start: a reset of the modules that keep global state, readers for
// fixture files, and small helpers for texts and comparisons. The reset is registered while the
// program starts, before a test runs. The readers report a bad file through EXPECT and still
// return what they have, so a caller should assert on the result before using it.
inline void Reset_Cost_State() {
  Reset_Cost();
  refcodes::Reset_RefCodes();
  structure_factors::Reset_Sfac();
  chemtables::Reset_Chemtables_State();
  bond_valence::Reset_Bond_Valence();
  geometry::Reset_Geometry();
  symmetry::Reset_Symmetry_State();
  structure_io::Reset_Structure_IO();
  atoms::Reset_Atoms();
  textio::Reset_Units();
}

// Exists for its initialiser, which registers the reset. Being inline, it is one variable,
// registered once, however many sources include the header.
inline const bool kCostResetRegistered = test_support::register_reset(&Reset_Cost_State);

inline std::string data_path(std::string_view file) { return std::string(TAVELOX_TEST_DATA) + "/" + std::string(file); }

// Empty fields inside a line are kept, but one after a last tab is lost: "a", tab, tab, "b" gives
// three fields, and "a", tab gives one.
inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, '\t')) out.push_back(f);
  return out;
}

// Rows of a tab-separated fixture without its comment lines.
inline std::vector<std::vector<std::string>> rows_of(std::string_view file) {
  std::ifstream in(data_path(file));
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(fields(line));
  }
  return rows;
}

struct Structure {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atoms;
  structure_io::File_Lines_Type lines;
};

inline Structure read_structure(std::string_view file) {
  Structure s;
  structure_io::Read_Structure_File(data_path(file), s.cell, s.spg, s.atoms, "TVL", std::nullopt, nullptr, &s.lines);
  EXPECT_FALSE(structure_io::FileFormats_Error) << file << ": " << structure_io::FileFormats_Error_Text.trimmed();
  return s;
}

// Nlines has to equal the number of stored lines, and each line is padded to the fixed length of
// the file reader.
inline structure_io::File_Lines_Type make_lines(std::initializer_list<std::string_view> lines) {
  structure_io::File_Lines_Type f;
  for (auto l : lines) f.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream closes at the end of the function, so the file is complete when the caller reads it.
inline void write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

// Relative to the larger magnitude, hence symmetric: 100 against 99 gives 0.01. Two zeros give 0
// instead of 0/0.
inline double relative_difference(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return scale == 0.0 ? 0.0 : std::fabs(a - b) / scale;
}

}  // namespace tavelox::cost::test

#endif
