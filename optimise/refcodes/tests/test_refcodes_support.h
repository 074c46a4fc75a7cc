// Test support of the refinement-codes module: the resets of the module and of
// the modules it calls, registered with the shared listener, and small builders
// of atom lists, groups and file lines.
#ifndef OPTIMISE_REFCODES_TESTS_TEST_REFCODES_SUPPORT_H
#define OPTIMISE_REFCODES_TESTS_TEST_REFCODES_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "foundations/maths_state.h"
#include "foundations/strings_text.h"
#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"

namespace tavelox::refcodes::test {

// The refinement codes live in global state (the count, the parameter vectors, the error text), so
// values left by one test would leak into the next. A module newly called by these tests needs its
// reset added here.
inline void Reset_RefCodes_State() {
  Reset_RefCodes();
  atoms::Reset_Atoms();
  symmetry::Reset_Symmetry_State();
  maths::Reset_Tolerance();
  strings::Clear_Error_Strings();
}

// An inline variable is initialised once per program, so the reset is registered once even when
// several test sources include this header. The value itself matters less than the call that
// produces it.
inline const bool kRefCodesResetRegistered = test_support::register_reset(&Reset_RefCodes_State);

// An aggregate, so a test can write {"Fe", {0, 0, 0}} and leave the last two fields at their
// defaults. The label is a plain pointer and must outlive the call that copies it into a list.
struct Atom_Spec {
  const char* label;
  Vec3<float> x;
  float biso = 0.5f;
  float occ = 1.0f;
};

inline atoms::Atom_List_Type make_atoms(std::initializer_list<Atom_Spec> specs) {
  atoms::Atom_List_Type list;
  // Allocation must come first: the loop below writes into existing entries by index and never
  // grows the list.
  atoms::Allocate_Atom_List(static_cast<int>(specs.size()), list);
  std::size_t i = 0;
  for (const auto& s : specs) {
    auto& a = list.Atom[i++];
    a.Lab = s.label;
    a.X = s.x;
    a.Biso = s.biso;
    a.Occ = s.occ;
  }
  return list;
}

inline symmetry::SpaceGroup_Type make_group(std::string_view symbol) {
  symmetry::SpaceGroup_Type g;
  symmetry::Set_SpaceGroup(symbol, g);
  // EXPECT does not stop the test, so a group that failed to build is still returned and the test
  // goes on with it.
  EXPECT_FALSE(symmetry::Symmetry_Error) << symbol << ": " << symmetry::Symmetry_Error_Text.trimmed();
  return g;
}

inline structure_io::File_Lines_Type make_lines(std::initializer_list<std::string_view> lines) {
  structure_io::File_Lines_Type f;
  // Lines are padded to the fixed file line length, so the readers see the same layout as lines
  // read from a file.
  for (auto l : lines) f.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

// Every non-zero code of the atoms is at most the count, every parameter is
// used by some item and named, and the vectors hold the count.
inline ::testing::AssertionResult store_invariant(const atoms::Atom_List_Type& list) {
  // A negative count is taken as zero here, since the cast would otherwise ask for a huge vector.
  std::vector<int> used(static_cast<std::size_t>(std::max(Refinable_Count, 0)), 0);
  for (const auto& a : list.Atom) {
    std::vector<int> codes(a.X_Code.begin(), a.X_Code.end());
    codes.push_back(a.Occ_Code);
    codes.push_back(a.Biso_Code);
    codes.insert(codes.end(), a.U_Code.begin(), a.U_Code.end());
    for (int c : codes) {
      // The range test comes before the tally below, because code c is counted at index c - 1.
      // Code 0 passes and is not counted.
      if (c < 0 || c > Refinable_Count)
        return ::testing::AssertionFailure() << "atom " << a.Lab.trimmed() << " code " << c << " > count "
                                             << Refinable_Count;
      if (c > 0) ++used[static_cast<std::size_t>(c - 1)];
    }
  }
  // This check and the size check after it guarantee that Param_Name has an entry for each k in
  // the last loop.
  if (Max_Refinable < Refinable_Count) return ::testing::AssertionFailure() << "Max_Refinable below the count";
  for (std::size_t v : {Param_Value.size(), Param_Std.size(), Param_Shift.size(), Param_Name.size(),
                        Param_Bounds.size(), Param_Condition.size(), Param_Owner.size()})
    if (v != static_cast<std::size_t>(Max_Refinable))
      return ::testing::AssertionFailure() << "a vector of " << v << " entries, Max_Refinable " << Max_Refinable;
  for (std::size_t k = 0; k < used.size(); ++k) {
    if (used[k] == 0) return ::testing::AssertionFailure() << "parameter " << k + 1 << " unused";
    if (Param_Name[k].blank()) return ::testing::AssertionFailure() << "parameter " << k + 1 << " unnamed";
  }
  return ::testing::AssertionSuccess();
}

// The optimisation program's order of calls on a structure file and an
// optional restraints file; returns the parameter report.
inline std::string run_program_order(const structure_io::File_Lines_Type& structure,
                                     const structure_io::File_Lines_Type* restraints, atoms::Atom_List_Type& list,
                                     const symmetry::SpaceGroup_Type& g, std::string* first_error = nullptr) {
  // The vectors grow with the atom count: two atoms give room for 22 parameters.
  Allocate_Refinable_Vectors(11 * list.Num_Atoms);
  Allocate_Restraints_Lists(restraints ? *restraints : structure);
  Init_Refinement_Codes(&list);
  Read_RefCodes_Atoms(structure, 1, structure.Nlines, list, g);
  if (first_error && RefCodes_Error) *first_error = RefCodes_Error_Text.trimmed();
  if (restraints) Read_RefCodes_Atoms(*restraints, 1, restraints->Nlines, list, g);
  // The restraints pass fills the message only if the structure pass left it empty, so the earlier
  // error wins.
  if (first_error && RefCodes_Error && first_error->empty()) *first_error = RefCodes_Error_Text.trimmed();
  std::ostringstream os;
  Write_Refinable_Parameters(list, g, &os);
  return os.str();
}

}  // namespace tavelox::refcodes::test

#endif
