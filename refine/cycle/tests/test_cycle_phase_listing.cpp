// Listing blocks of a phase's parameters, golden texts checked by hand
// against the layouts: a time-of-flight phase with a strain model, the scale
// blocks of Irf 4 with and without domain fractions, propagation vectors with
// their remarks, the shift, size and strain models, special reflections, and
// fields that overflow into asterisks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"

namespace refine::cycle {
namespace {

// Returns a reference into the job's own table, so an assignment here changes what run() works on.
// The slot number comes first, whereas slot() takes it last, after phase and pattern.
job::Parameter_Slot& S(int s, int k = 1, int n = 1) { return job::Job().Phase_Parameters.slot(k, n, s); }

// Lays down the plain state from which each listing case starts: one pattern, one contributing
// phase, a cubic cell and a positive scale. The setups run after it and override single fields, so
// a change here can alter many golden texts at once.
void prepare() {
  test::allocate_arrays(12, 10);
  auto& j = job::Job();
  j.Control.R_pr = 1.0f;
  j.Control.Rpa = 1;
  j.Sizes.NPATT = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  // 1/16 is 1/a^2 for a = 4, so these coefficients agree with the cell constants in the table
  // below; change the two together.
  for (int s = 6; s <= 8; ++s) S(s).Value = 1.0f / 16.0f;
  job::Microstructure(1).Phase_Cell_Table[0] = {4, 4, 4, 90, 90, 90};
  codes::Phase_Areas(1).Space_Group.Lattice_Type = "P";
  S(1).Value = 1.0f;
  test::capture_units();
}

// Both switches are on, so one call produces the listing and the summary that the test compares.
void run() {
  Recorded_Flags flags;
  flags.clear(10);
  int n_out = 0;
  Apply_Phase_Shifts(1, 1, n_out, true, true, flags);
}

void tof_with_strain() {
  job::Pattern(1).Uni = 1;
  job::Phase(1).Str = 1;
  job::Microstructure(1).Strain_Model = 6;
  job::Phase_Pattern(1, 1).Npr = 9;
  // The fields are value, codeword, parameter number and multiplier. The solution below gives
  // parameter 1 a shift of 0.25 and a variance of 0.0004, so 0.5 becomes 0.75 with sigma
  // sqrt(0.0004) = 0.02.
  S(18) = {0.5f, 1.0f, 1, 1.0f};
  test::solve(1, 0.25f, 0.0004f);
}

void irf4_domains() {
  job::Phase_Pattern(1, 1).Irf = 4;
  job::Phase(1).N_Domains = 2;
  // Parameter 1 takes this from 0.3 to 0.4, with sigma sqrt(0.0009) = 0.03.
  S(2) = {0.3f, 1.0f, 1, 1.0f};
  test::solve(1, 0.1f, 0.0009f);
  S(13).Value = 0.5f;  // an extinction item
}

void irf4_scales() {
  job::Phase_Pattern(1, 1).Irf = -4;
  job::Phase_Pattern(1, 1).Num_ScaleFact = 8;
  S(20).Value = 0.75f;
  S(21).Value = 1.25f;
  S(35) = {0.01f, 0.0f, 0, 0.0f};
}

void vectors() {
  auto& pc = job::Phase(1);
  pc.Jbt = 1;
  pc.Nvk = 2;
  auto& k1 = codes::Vector(1, 1).K;
  // (1/2, 0, 0) and its opposite differ by 1, a whole reciprocal-lattice step of the P lattice set
  // in prepare(), so the two are equivalent. The same holds for (1/2, 1/2, 0).
  k1[0] = {0.5f, 1.0f, 1};
  auto& k2 = codes::Vector(1, 2).K;
  k2[0].Value = 0.5f;
  k2[1].Value = 0.5f;
  test::solve(1, 0.0f, 1.0e-6f);
  // A third, not equivalent to its opposite, listed in the run listing too.
  pc.Nvk = 3;
  // 0.1 and -0.1 differ by 0.2, which is not a whole number.
  codes::Vector(1, 3).K[2].Value = 0.1f;
}

void models() {
  auto& pc = job::Phase(1);
  auto& ms = job::Microstructure(1);
  job::Phase_Pattern(1, 1).Ph_Shift = 1;
  S(95) = {0.02f, 1.0f, 1, 1.0f};
  test::solve(1, -0.01f, 1.0e-6f);
  pc.Sol = 1;
  // The magnitude 2 matches the two conditions filled in below; Size_Model = -2 pairs with its own
  // two entries in the same way.
  ms.ModS = -2;
  ms.Shift_Condition_List[0].N = {1, 0, 0, 2, 0};
  ms.Shift_Condition_List[1].N = {0, 1, 1, 2, 1};
  S(64).Value = 0.125f;
  ms.Size_Model = -2;
  ms.Size_Condition_List[0].Values = {1, 1, 0, 2, 0};
  ms.Size_Condition_List[1].Values = {0, 0, 1, 1, 0};
  S(51).Value = 2.5f;
  ms.Strain_Model = 9;  // additional strain, no Str
  S(21).Value = 1.5f;
  job::Phase_Pattern(1, 1).Nsp_Ref = 1;
  auto& t = job::Job().Phase_Areas.Special_Reflection_Indices;
  t.Reflections = 1;
  t.Phases = 1;
  t.Patterns = 1;
  // One reflection, one phase and one pattern need a single entry. The table is filled by hand, so
  // its allocated flag is set by hand too.
  t.Entries.assign(1, {1, 1, 0, 0});
  t.allocated = true;
  S(98).Value = 0.05f;   // D-HG^2 of the special reflection (base 97)
  S(100).Value = 0.01f;  // its shift
}

void overflow() {
  // 20000000.000000000 takes 8 + 1 + 9 = 18 characters.
  S(1).Value = 2.0e7f;  // too wide for F16.9
  S(3).Value = -12345.0f;
}

void cw_split_pv_lambda2() {
  job::Phase_Pattern(1, 1).Npr = 11;
  job::Pattern(1).Lambda2_UVW_Given = 1;
  S(46).Value = 0.01f;
  S(43).Value = 0.02f;
  S(41).Value = 0.03f;
}

void tof_without_strain() {
  job::Pattern(1).Uni = 1;
  job::Phase_Pattern(1, 1).Npr = 9;
  S(46) = {1.5f, 1.0f, 1, 1.0f};
  test::solve(1, 0.5f, 0.01f);
}

void generalized_strain_and_size() {
  job::Phase(1).Str = 3;
  job::Microstructure(1).Size_Model = 30;
  S(18).Value = 1.0f;
  S(27).Value = 2.0f;
  S(51).Value = 3.0f;
  S(59).Value = 4.0f;
}

void spherical_strain_quartic_shift() {
  auto& ms = job::Microstructure(1);
  job::Phase(1).Str = 4;
  job::Phase(1).Sol = 1;
  ms.ModS = 101;
  ms.Size_Model = 16;
  S(64).Value = 0.5f;
  S(84).Value = 0.25f;
  S(22).Value = 0.125f;
}

void multi_axial_nor3() {
  job::Pattern(1).Nor = 3;
  auto& pp = job::Phase_Pattern(1, 1);
  pp.naxes = 2;
  pp.N_Int_steps = 10;
  pp.PO_Axes[0] = 1.0f;
  pp.PO_Axes[6] = 1.0f;  // axis 2: (0, 0, 1)
  S(85).Value = 1.1f;
  // The fraction of axis 1 goes from 0.6 to 0.65 with sigma 0.02. It stays below 1, so the reset
  // of both fractions to 1/naxes is not triggered.
  S(86) = {0.6f, 1.0f, 1, 1.0f};
  S(87).Value = 0.9f;
  test::solve(1, 0.05f, 0.0004f);
}

struct Listing_Case {
  const char* name;
  void (*setup)();
  const char* out;
  const char* sum;
  const char* rpa;
};
void PrintTo(const Listing_Case& c, std::ostream* os) { *os << c.name; }

class PhaseListingGolden : public ::testing::TestWithParam<Listing_Case> {};

TEST_P(PhaseListingGolden, ListingSummaryAndShortResults) {
  const auto& c = GetParam();
  prepare();
  c.setup();
  run();
  // CYCLE_PRINT_GOLDEN=dir writes the three texts for review.
  if (const char* dir = std::getenv("CYCLE_PRINT_GOLDEN")) {
    // Written before the comparisons, so the texts are there even when a case fails. A file that
    // cannot be opened is skipped silently.
    for (int u : {7, 8, 2}) {
      const std::string path = std::string(dir) + "/" + c.name + "." + std::to_string(u);
      if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(test::captured(u).c_str(), f);
        std::fclose(f);
      }
    }
  }
  // Whole texts are compared, so each blank and line end counts. EXPECT rather than ASSERT lets
  // one run show the differences of all three units.
  EXPECT_EQ(test::captured(7), c.out);
  EXPECT_EQ(test::captured(8), c.sum);
  EXPECT_EQ(test::captured(2), c.rpa);
}

#include "refine/cycle/tests/test_cycle_phase_listing_goldens.inc"

INSTANTIATE_TEST_SUITE_P(Phases, PhaseListingGolden, ::testing::ValuesIn(kListingCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::cycle
