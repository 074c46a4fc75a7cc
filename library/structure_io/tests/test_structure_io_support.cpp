// Test support of the structure-file tests (see the header).
#include "structure_io/tests/test_structure_io_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::structure_io {

namespace {

// Prints the elements between round brackets with one blank between neighbours, so {1, 2, 3} comes
// out as "(1 2 3)". The element type needs a stream operator.
template <typename T, std::size_t N>
void print_array(std::ostream* os, const std::array<T, N>& a) {
  *os << '(';
  for (std::size_t k = 0; k < N; ++k) *os << (k == 0 ? "" : " ") << a[k];
  *os << ')';
}

// Prints a square matrix row by row through print_array. The rows follow each other without a
// separator, since their brackets already part them: the 2 x 2 unit matrix gives "[(1 0)(0 1)]".
template <typename T, std::size_t N>
void print_matrix(std::ostream* os, const std::array<std::array<T, N>, N>& m) {
  *os << '[';
  for (std::size_t k = 0; k < N; ++k) print_array(os, m[k]);
  *os << ']';
}

}  // namespace

// GoogleTest calls this when an assertion on a molecule fails; the overload in the record's own
// namespace forwards here.
void PrintTo(const Molecule_Type& mol, std::ostream* os) {
  *os << "molecule '" << mol.Molecule_Name.trimmed() << "' " << mol.N_Atoms << " atoms, kinds '"
      << mol.Coordinates_Type.view() << mol.TypeAngles.view() << mol.TypeThermal.view() << "'"
      << (mol.In_Crystal ? " in crystal" : "") << (mol.Euler_Matrix_Set ? " matrix set" : "")
      << (mol.Connectivity_Set ? " connectivity set" : "") << ", centre ";
  print_array(os, mol.XCentre);
  *os << " codes ";
  print_array(os, mol.XCentre_Mult);
  *os << ", angles ";
  print_array(os, mol.Orient);
  *os << " codes ";
  print_array(os, mol.Orient_Mult);
  *os << ", T ";
  print_array(os, mol.T_TLS);
  *os << ", L ";
  print_array(os, mol.L_TLS);
  *os << ", S ";
  print_matrix(os, mol.S_TLS);
  *os << ", matrix ";
  print_matrix(os, mol.Euler_Matrix);
  // The labels set the number of atoms printed. The other per-atom lists are tested against their
  // own sizes, so a record filled only in part still prints instead of being read past an end.
  for (std::size_t a = 0; a < mol.Atom_Label.size(); ++a) {
    *os << "; " << mol.Atom_Label[a].trimmed();
    if (a < mol.Atom_Symbol.size()) *os << ' ' << mol.Atom_Symbol[a].trimmed();
    if (a < mol.Atom_Coor.size()) print_array(os, mol.Atom_Coor[a]);
    if (a < mol.Conn.size()) print_array(os, mol.Conn[a]);
    if (a < mol.Atom_Biso.size()) *os << " B " << mol.Atom_Biso[a];
    if (a < mol.Atom_Occ.size()) *os << " occ " << mol.Atom_Occ[a];
  }
}

void PrintTo(const Job_Info_Type& job, std::ostream* os) {
  *os << "job '" << job.Title.trimmed() << "' " << job.Num_Phases << " phases, " << job.Num_Patt << " patterns, "
      << job.Num_Cmd << " commands";
  // Patterns are numbered from 1 as in the PATT_ keywords, and a pattern without a Lambda entry is
  // printed without wavelengths.
  for (std::size_t k = 0; k < job.Pat_Type.size(); ++k) {
    *os << "; pattern " << k + 1 << " '" << job.Pat_Type[k].trimmed() << "'";
    if (k < job.Lambda.size()) *os << " lambda " << job.Lambda[k][0] << ' ' << job.Lambda[k][1];
  }
  for (const auto& name : job.Phase_Name) *os << "; phase '" << name.trimmed() << "'";
  for (const auto& cmd : job.Cmd) *os << "; command '" << cmd.trimmed() << "'";
}

namespace test {

// Splits at line feeds and pads short lines with blanks to the work length; longer lines stay
// uncut. A final line feed adds no empty line, while an empty line in the middle is kept, so line
// numbers in the readers' messages can be counted in the test text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.size() < kWorkLineLength) l.resize(kWorkLineLength, ' ');
    out.push_back(l);
  }
  return out;
}

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::array<int, 12>> operator_set(const std::vector<symmetry::Symmetry_Op_Type>& ops) {
  std::vector<std::array<int, 12>> out;
  for (const auto& op : ops) {
    std::array<int, 12> e{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) e[3 * i + j] = op.Rot[i][j];
      // Rounding to 24ths turns a float such as 0.3333333 into the exact integer 8, so operators
      // compare without a tolerance.
      const int t = static_cast<int>(std::lround(24.0 * op.Trans[i]));
      // The remainder of a negative number is negative in C++, hence the added 24: -1/4 gives -6
      // and then 18, the same as 3/4, and a whole translation gives 0.
      e[9 + i] = ((t % 24) + 24) % 24;
    }
    out.push_back(e);
  }
  // Sorting removes the order of the list but keeps repeated operators, so a duplicate still makes
  // two lists differ.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::array<int, 12>> operator_set(const symmetry::SpaceGroup_Type& g) {
  // The multiplicity is limited to the size of Ops, so the end iterator below stays inside the
  // list whatever count the group carries.
  const auto n = static_cast<std::ptrdiff_t>(std::clamp<int>(g.Multiplicity, 0, static_cast<int>(g.Ops.size())));
  return operator_set(std::vector<symmetry::Symmetry_Op_Type>(g.Ops.begin(), g.Ops.begin() + n));
}

std::string scratch(const std::string& name) {
  // Made at the first call, removed with all it holds when the program ends.
  static const test_support::Temp_Folder folder(test_support::run_folder_name("sio_tests_"));
  return folder.file(name);
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma) {
  cell::Cell_Type cell;
  cell::Set_Unit_Cell({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

symmetry::SpaceGroup_Type group_of(std::string_view symbol) {
  symmetry::SpaceGroup_Type spg;
  Build_SpaceGroup(symbol, spg);
  return spg;
}

// A failed opening is recorded but does not stop the caller. The returned string is empty; the
// captured text comes from capture_end.
std::string capture_begin(int unit) {
  EXPECT_EQ(textio::open_unit_capture(unit), 0) << "unit " << unit;
  return {};
}

// The text is taken into a string of its own before the unit is closed.
std::string capture_end(int unit) {
  std::string text = textio::captured_text(unit);
  textio::close_unit(unit);
  return text;
}

}  // namespace test
}  // namespace tavelox::structure_io
