// Test support of the structure-file writers: a phase of the job built from
// a symbol, a cell and a few atoms, the reset of the module areas they use,
// the text of a file or a captured unit, and golden files of the fixture
// folder (rewritten from the test's own output when TAVELOX_UPDATE_GOLDEN is
// set, for review by hand before they are committed).
#ifndef REFINE_RESULTS_TESTS_TEST_RESULTS_STRUCTURE_SUPPORT_H
#define REFINE_RESULTS_TESTS_TEST_RESULTS_STRUCTURE_SUPPORT_H

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bond_valence/bond_valence.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/results/results_final.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "refine/viewer/tests/test_viewer_support.h"
#include "testing/test_support_resets.h"

namespace refine::results::structure_test {

// The writers set the library's lattice centring, its coordination table,
// the bond-valence tables and the maths tolerance; all go back here.
inline const bool kStructureResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  Clear_Final_Writer_Hooks();
  tavelox::textio::Reset_Units();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::geometry::Reset_Geometry();
  tavelox::bond_valence::Reset_Bond_Valence();
  tavelox::maths::Reset_Tolerance();
});

using viewer::test::Atom_Def;
using viewer::test::data_path;
using viewer::test::expect_golden;
using viewer::test::file_exists;
using viewer::test::lines_of;
using viewer::test::read_text;
using viewer::test::set_phase;
using viewer::test::set_vector;

}  // namespace refine::results::structure_test

#endif
