// Test support of the magnetic-CIF conversion: the module's reset registered
// with the shared listener, a fresh working folder per test, files written
// and read whole, and operator texts read into operators.
#ifndef TOOLS_MAGNETIC_CIF_TESTS_TEST_MAGNETIC_CIF_SUPPORT_H
#define TOOLS_MAGNETIC_CIF_TESTS_TEST_MAGNETIC_CIF_SUPPORT_H

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif::test {

// Registers the module's reset with the shared test listener and gives the tests their common
// tools. The reset clears the conversion's own state together with the symmetry, cell, atom,
// structure-reading and error-string state it works with, so one test's leftovers cannot reach the
// next. The fixture moves the process into a folder of its own, which lets tests use relative file
// names. The remaining helpers turn short texts into operators, matrices and small magnetic CIF
// inputs.
inline void Reset_Magnetic_Cif_Tests() {
  Reset_Magnetic_Cif_State();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::cell::Reset_Cell();
  tavelox::atoms::Reset_Atoms();
  tavelox::structure_io::Reset_Structure_IO();
  tavelox::strings::Clear_Error_Strings();
}
// The value matters only for its initialiser, which does the registration. Being inline, it is one
// variable for the whole program, however many sources include this header.
inline const bool kMagneticCifResetRegistered = tavelox::test_support::register_reset(&Reset_Magnetic_Cif_Tests);

inline const std::string kData = TAVELOX_TEST_DATA;

// A test name from a Shubnikov symbol: P 21'/c -> P_21p_over_c.
inline std::string case_name(std::string_view symbol) {
  std::string n;
  for (char c : symbol) {
    // The cast is needed because std::isalnum is undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(c)))
      n.push_back(c);
    else if (c == '\'')
      n += "p";
    else if (c == '-')
      n += "bar";
    else if (c == '/')
      n += "_over_";
    else if (c == ' ')
      n += "_";
  }
  // Characters outside the list are dropped, so two symbols differing only in those would give the
  // same name.
  return n;
}

inline std::string read_file(const std::filesystem::path& p) {
  // Binary mode keeps line ends as they are, for byte-exact comparison. A file that cannot be
  // opened gives an empty string.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A test run inside its own fresh working folder, removed afterwards.
class Work_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterized tests contain slashes, which would otherwise split the folder name
    // into nested paths.
    for (char& c : name)
      if (c == '/') c = '_';
    folder_.emplace(tavelox::test_support::run_folder_name("mordanic_") + "_" + name);
    dir_ = folder_->path();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before its owner is destroyed, so the process does not stand in a removed
    // directory.
    std::filesystem::current_path(previous_);
    folder_.reset();
  }
  std::optional<tavelox::test_support::Temp_Folder> folder_;
  std::filesystem::path dir_, previous_;
};

inline Rur_Ivaz_Odav op_of(const std::string& text) {
  Rur_Ivaz_Odav op{};
  tavelox::symmetry::Read_Symmetry_Op(text, 1, op.Rot, &op.Trans, false);
  return op;
}

// Without the letter m a moment text reads as a plain rotation: "mx,-my,mz" becomes "x,-y,z", the
// diagonal 1, -1, 1. No translation is requested.
inline Mat3<int> moment_of(const std::string& text) {
  std::string s;
  for (const char c : text)
    if (c != 'm') s += c;
  Mat3<int> rot{};
  tavelox::symmetry::Read_Symmetry_Op(s, 1, rot, nullptr, false);
  return rot;
}

inline int det3(const Mat3<int>& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A magnetic CIF text: a cell, then the given body.
inline std::string with_cell(const std::string& body) {
  return "_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 100\n_cell_angle_gamma 90\n\n" +
         body;
}

// Identity and inversion, both with time reversal +1. Moments are axial vectors, so inversion
// leaves them unchanged. The closing blank line lets another loop follow.
inline const std::string kTwoOps =
    "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
    "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z,+1 mx,my,mz\n\n";

}  // namespace tools::magnetic_cif::test

#endif
