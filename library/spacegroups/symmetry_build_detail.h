// Space-group symmetry, internals of the build half: the exact operators and
// group closure of symmetry_exact_op.h under the names the build sources use.
// No allocation; no error state.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_DETAIL_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_DETAIL_H

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "foundations/core_intrinsics.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_exact_op.h"
#include "spacegroups/symmetry_hall.h"

namespace tavelox::symmetry::detail {

using I3 = std::array<int, 3>;

static_assert(kMaxExactGroupOps == kMaxBuildOps, "a build closes at most as many operators as it accepts");

// Get_Hall_From_Operators returning the information-table entry it named the
// group after: 0 when none, -1 on an error.
int identify_group(SpaceGroup_Type& spg, std::string* hall_text);

// Row (1-273) of the Wyckoff table for an information-table entry: its own
// symbol's row, else the row of a setting with the same operators; 0 when none.
int wyckoff_row_of_entry(int entry);

// Set_SpaceGroup keeps the finished record of each information-table entry it
// built from the entry's Hall symbol and hands out copies of it; while this
// is true on a thread, that thread's builds neither read nor fill the kept
// records (the tests compare the two paths).
inline thread_local bool Bypass_Built_Records = false;

// valid_space_group in two halves. The general check closes the operators
// with the centring translations and names the first fault it finds; the
// fast one works on the cosets of the lattice and is true only for a record
// the general check finds valid (false says nothing: the general check then
// decides, and words the message). ops are the record's first Multiplicity
// operators as exact_op gives them; numbers, when not empty, their rotations'
// numbers in numbered_rotations() (one per operator).
bool valid_space_group_general(const SpaceGroup_Type& spg, std::string* message);
bool valid_space_group_fast(const SpaceGroup_Type& spg, std::span<const ExactOp> ops,
                            std::span<const int> numbers = {}) noexcept;
// Hall_Operators into a set the caller keeps: the operator arrays past
// Num_Ops keep what they held (a build reads the first Num_Ops only).
void hall_operators_into(std::string_view hall, Reduced_Operator_Set& result);

// Crystal_System_Of_Ops of the rotations numbered so in numbered_rotations().
void crystal_system_of_numbered(std::span<const int> numbers, int& system, char& family);

// The texts Laue_Class_Text and Point_Group_Text give for an index in their
// range; empty for any other.
std::string_view laue_class_view(int index) noexcept;
std::string_view point_group_view(int index) noexcept;

// The fast check, then the general one when it fails.
bool valid_space_group_of(const SpaceGroup_Type& spg, std::span<const ExactOp> ops, std::span<const int> numbers,
                          std::string* message);

}  // namespace tavelox::symmetry::detail

#endif
