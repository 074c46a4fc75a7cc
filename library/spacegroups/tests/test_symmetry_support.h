// Test support of the symmetry tests (all three test programs): exact
// operators of the reference arithmetic (test_spgtables_support.h) taken
// from records and parser outputs, the full operator list of a reduced set,
// the reference groups of data/symmetry/build/groups.tsv (python3-cctbx),
// records built from a Hall symbol or an operator list without the group
// builder, fixture reading, GoogleTest printers of the module's records, and
// the registration of the module resets with the shared test listener.
#ifndef TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_SUPPORT_H
#define TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_SUPPORT_H

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "test_spgtables_support.h"
#include "testing/test_support_resets.h"

namespace symtest {

using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::symmetry::SpaceGroup_Type;
using tavelox::symmetry::Symmetry_Op_Type;

// The reference operator: rotation rows and translation in 24ths (0..23).
using Op = sgtest::Op;

std::string show(const Op& op);
// "r00 r01 ... r22 t0 t1 t2" (translation in 24ths).
Op parse_numeric(std::string_view s);
// Rounded to 24ths and brought into 0..23.
Op to24(const Mat3<int>& r, const Vec3<float>& t);
Op op_of(const Symmetry_Op_Type& op);
std::array<int, 3> vec24(const Vec3<float>& t);
// The translation as fractions (t / 24).
Vec3<float> trans_of(const Op& op);

// The full list, sorted, duplicates kept: reduced set, inversion products by
// the centric code (0: centre c gives (-R, 2c - t); 2: (-R, -t)), then every
// centring vector added.
std::vector<Op> expand(std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans, int centric_code,
                       const Vec3<float>& centre, std::span<const Vec3<float>> centrings);

// The first Multiplicity operators of a record, sorted.
std::vector<Op> keys_of(const SpaceGroup_Type& spg);
// True when no two of them are equal.
bool no_duplicates(const SpaceGroup_Type& spg);

// One group of data/symmetry/build/groups.tsv.
struct RefGroup {
  std::string hall;
  int number = 0;
  int order = 0;
  std::string system, laue, pg, bravais;
  int centric = 1;
  int entry = 0;         // first information-table entry of the same group, 0 when none
  std::vector<Op> ops;   // sorted
};
const std::vector<RefGroup>& reference_groups();
const RefGroup* find_reference(std::string_view hall);

// The record as the builder lays it out, from the Hall parser alone;
// Multiplicity 0 when the symbol does not parse.
SpaceGroup_Type group_from_hall(std::string_view hall, std::string_view hm = "");
// A fixed list of operators in the given order, lattice P, acentric layout.
SpaceGroup_Type group_from_texts(const std::vector<std::string>& texts);

// Rows of a fixture under data/symmetry (path relative to it): comment lines
// dropped, and the header line too (read_fixture) or not (read_rows, for the
// fixtures without one).
std::vector<std::vector<std::string>> read_fixture(const std::string& name);
std::vector<std::vector<std::string>> read_rows(const std::string& name);
std::vector<std::string> split(std::string_view s, char sep);

// A test name of an operator or symbol text: letters and digits kept, '-'
// written 'm', '+' 'p', '/' 'd', everything else '_' ("-x,y+1/2" is "mx_yp1d2").
std::string test_name_of(std::string_view text);

// Every test starts from the module state a program starts with.
inline const bool kResetRegistered = tavelox::test_support::register_reset(&tavelox::symmetry::Reset_Symmetry_State) &&
                                     tavelox::test_support::register_reset(&tavelox::spgtables::Reset_SpgTables_State);

}  // namespace symtest

// GoogleTest printers of the module's records (found by argument-dependent
// look-up): operators as their texts, records by their names and operators.
namespace tavelox::symmetry {
void PrintTo(const Symmetry_Op_Type& op, std::ostream* os);
void PrintTo(const ExactOp& op, std::ostream* os);
void PrintTo(const Wyckoff_Orbit_Type& orbit, std::ostream* os);
void PrintTo(const Wyckoff_Type& wyckoff, std::ostream* os);
void PrintTo(const Lattice_Centring_Type& lattice, std::ostream* os);
void PrintTo(const SpaceGroup_Type& spg, std::ostream* os);
}  // namespace tavelox::symmetry

#endif
