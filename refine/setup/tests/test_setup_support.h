// Test support of the set-up module: every state the set-up reads or keeps
// reset before each case, phases built by hand (space group, cell, atoms),
// and the listing units captured in memory.
#ifndef REFINE_SETUP_TESTS_TEST_SETUP_SUPPORT_H
#define REFINE_SETUP_TESTS_TEST_SETUP_SUPPORT_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/setup/setup.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_resets.h"

namespace refine::setup::test {

inline void Reset_Setup_Test_State() {
  tavelox::textio::Reset_Units();
  job::test::Reset_Job_State();
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::maths::Reset_Tolerance();
  Reset_Setup();
  Services() = {};
}
inline const bool kSetupResetRegistered = tavelox::test_support::register_reset(&Reset_Setup_Test_State);

// Phase k with its space group and cell (the cell also as the pattern-1 cell).
inline void make_phase(int k, std::string_view group, std::array<float, 6> cell, int jbt = 0) {
  job::Phase_Control& pc = job::Phase(k);
  pc.Jbt = jbt;
  pc.Spg_Symbol = group;
  job::Job().Control.Nph = std::max(job::Job().Control.Nph, k);
  codes::Phase_Codes_Areas& ca = codes::Phase_Areas(k);
  tavelox::symmetry::Set_SpaceGroup(group, ca.Space_Group);
  ASSERT_GT(ca.Space_Group.Multiplicity, 0) << group;
  pc.Nsym = ca.Space_Group.Num_Reduced_Ops;
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, ca.Cell);
  ca.Cell_Filled = true;
  for (int n = 1; n <= job::kMaxPatterns; ++n)
    job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(n - 1)] = cell;
}

// An atom appended to phase k (the phases after k must have no atoms yet).
inline job::Atom_Record& add_atom(int k, std::string_view label, std::string_view species, float x, float y, float z,
                                  float occ, float b = 0.5f) {
  int g = 0;
  for (int p = 1; p <= k; ++p) g += job::Phase(p).Nat;
  ++job::Phase(k).Nat;
  job::Atom_Record& a = job::Atom(g + 1);
  a.Label = label;
  a.Species = species;
  a.P[0] = x;
  a.P[1] = y;
  a.P[2] = z;
  a.P[3] = b;
  a.P[4] = occ;
  return a;
}

// Listing unit u captured from here on; text() returns what was written.
struct Captured {
  explicit Captured(int u) : unit(u) { tavelox::textio::open_unit_capture(u); }
  std::string text() const { return tavelox::textio::captured_text(unit); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(text());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  int unit;
};

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

}  // namespace refine::setup::test

#endif
