// Test support of the further symmetry services: space-group records built
// from a Hall symbol or an operator list without the group builder (reduced
// set, inversion products, centring blocks), and the fixture reader.
#ifndef TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_MORE_SUPPORT_H
#define TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_MORE_SUPPORT_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "spacegroups/symmetry_record.h"

namespace symmore {

// The record as the builder lays it out; Multiplicity 0 when the symbol does not parse.
tavelox::symmetry::SpaceGroup_Type group_from_hall(std::string_view hall, std::string_view hm = "");
// A fixed list of operators in the given order, lattice P, acentric layout.
tavelox::symmetry::SpaceGroup_Type group_from_texts(const std::vector<std::string>& texts);

// Tab-separated lines of a fixture file (comment lines beginning '#' skipped).
std::vector<std::vector<std::string>> read_fixture(std::string_view name);

// Operators as canonical 24ths keys, sorted, for set comparisons.
std::vector<std::array<int, 12>> op_keys(const tavelox::symmetry::SpaceGroup_Type& g);

}  // namespace symmore

#endif
