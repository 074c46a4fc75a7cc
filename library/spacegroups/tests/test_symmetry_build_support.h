// Test support of the space-group build tests: the reference groups of
// tests/data/symmetry_build/groups.tsv (python3-cctbx) and exact operator sets.
#ifndef TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_BUILD_SUPPORT_H
#define TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_BUILD_SUPPORT_H

#include <array>
#include <string>
#include <vector>

#include "spacegroups/symmetry_build.h"

namespace tavelox::symmetry::testing {

// Rotation rows then translation in 24ths (0..23).
using OpKey = std::array<int, 12>;

struct RefGroup {
  std::string hall;
  int number = 0;
  int order = 0;
  std::string system, laue, pg, bravais;
  int centric = 1;
  int entry = 0;
  std::vector<OpKey> ops;  // sorted
};

const std::vector<RefGroup>& Reference_Groups();
const RefGroup* Find_Reference(std::string_view hall);

OpKey Key_Of(const Symmetry_Op_Type& op);
// Sorted keys of the first Multiplicity operators.
std::vector<OpKey> Keys_Of(const SpaceGroup_Type& spg);
// True when no two operators are equal (keys are exact).
bool No_Duplicates(const SpaceGroup_Type& spg);
// "x+1/2,-y,z" for a key (written independently of the code under test).
std::string Text_Of(const OpKey& k);

// Lines of a file under TAVELOX_TEST_DATA, comment lines (#) dropped.
std::vector<std::vector<std::string>> Read_Tsv(const std::string& relative);

}  // namespace tavelox::symmetry::testing

#endif
