// The listings after the last codeword translation: golden texts of the
// limits, search and name sections for a profile refinement (Cry 0), a Monte
// Carlo search (Cry 2) and simulated annealing (Cry 3), checked by hand; the
// "_ph1" cut of the search listings; the cell values refreshed; the sections
// left out.
#include <string>

#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace {

using job::Job;
namespace tio = tavelox::textio;

// One cubic phase (a = b = c refined as one number) with atoms Fe1 and O1
// in one pattern: 1 Scale, 2 x of O1, 3 the cell length, 4 the zero point;
// limits on 2 and 3.
void listing_job(int cry) {
  // small_job allocates the parameter arrays, so it has to run before the writes to VALX, ILI and
  // the limit arrays further down.
  small_job(1, 1);
  job::Job_Data& j = Job();
  j.Control.Cry = cry;
  j.Control.Refined_Parameter_Count = 4;
  job::Phase(1).Nat = 2;
  job::Phase(1).Laue = 14;
  add_atom(1, "Fe1");
  add_atom(2, "O1");
  // Numbers, multipliers 1 and the codewords that state them.
  job::Atom(2).N[0] = 2, job::Atom(2).M[0] = 1.0f, job::Atom(2).C[0] = 21.0f;
  // The last three values state one thing twice: codeword 11.0 is ten times number 1 plus
  // multiplier 1. Change the number and the codeword together.
  j.Phase_Parameters.slot(1, 1, 1) = {0.0f, 11.0f, 1, 1.0f};
  // Slots 6, 7 and 8 hold the cell edges a, b and c. All three carry number 3, and the listing
  // names that number after the first of them, Cell_A.
  for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(1, 1, s) = {0.0f, 31.0f, 3, 1.0f};
  job::Global_Slot(1, 1) = {0.0f, 41.0f, 4, 1.0f};
  // VALX(3) gets no value in this job, yet the golden texts print 0.10100000E+02 for parameter 3.
  // That value comes from the 10.1 in this table, so it shows that the listing refreshes the cell
  // values.
  job::Microstructure(1).Phase_Cell_Table[0] = {10.1f, 10.1f, 10.1f, 90.0f, 90.0f, 90.0f};
  auto& a = j.Arrays;
  a.VALX(1) = 0.0125f;
  a.VALX(2) = 0.25f;
  a.VALX(4) = -0.0625f;
  j.Control.Nre = 2;
  // The arrays do not share one index. ILI, DVX and JPOUT count the limit lines from 0, VLIM1 and
  // VLIM2 are indexed by parameter number minus one, and VALX by the parameter number itself. So
  // the line for parameter 2 uses ILI(0) and DVX(0), but VLIM1(1) and VALX(2).
  a.ILI(0) = 2;
  a.VLIM1(1) = 0.2f;
  a.VLIM2(1) = 0.3f;
  a.DVX(0) = 0.01f;
  a.JPOUT(0) = 1;
  a.ILI(1) = 3;
  a.VLIM1(2) = 10.0f;
  a.VLIM2(2) = 10.2f;
  a.DVX(1) = 0.02f;
  a.JPOUT(1) = 0;
}

std::string listing() {
  // The capture has to be open before the writer runs, since the text is read back from the same
  // unit afterwards.
  tio::open_unit_capture(kListingUnit);
  Write_Limits_Search_And_Names();
  return tio::captured_text(kListingUnit);
}

// The last line shows the limits of a cell edge turned into 1/a²: 10.0 to 10.2 becomes 1/10.2² =
// 0.00961 to 1/10.0² = 0.01000. The inverse swaps the ends, so the upper edge limit gives the
// lower internal one.
constexpr const char* kLimits = R"(
 => The following parameter limits have been read:

  -> Parameter no.:    2 Limits:     0.2000    0.3000 Step for SA & BoundaryCond:     0.0100    1
  -> Parameter no.:    3 Limits:    10.0000   10.2000 Step for SA & BoundaryCond:     0.0200    0
  -> Modified internal limit for cell parameter no.:    3 Limits:      0.00961     0.01000
)";

// Kept apart from kLimits because the search section, when there is one, is printed between the
// two.
constexpr const char* kNamesHead = R"(
     --------------------------------------------------------------
      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:
     --------------------------------------------------------------

)";

// With Cry 0 there is no search section, and the names keep their phase and pattern suffixes.
TEST(Listing, ProfileRefinementKeepsFullNames) {
  listing_job(0);
  const std::string expected =
      std::string(kLimits) + kNamesHead +
      R"(      ->  Parameter number    1   -> Symbolic Name:       Scale_ph1_pat1    0.12500000E-01
      ->  Parameter number    2   -> Symbolic Name:             X_O1_ph1    0.25000000E+00
      ->  Parameter number    3   -> Symbolic Name:      Cell_A_ph1_pat1    0.10100000E+02
      ->  Parameter number    4   -> Symbolic Name:            Zero_pat1   -0.62500000E-01
)";
  EXPECT_EQ(listing(), expected);
}

// Here the names lose everything from "_ph1" on, while Zero_pat1, which has no phase part, stays
// whole.
TEST(Listing, MonteCarloSearch) {
  listing_job(2);
  job::Run_Control& c = Job().Control;
  c.Nconfg = 5000;
  c.Num_Ref = 120;
  c.Nsolu = 3;
  c.Nscalef = 1;
  const std::string expected = std::string(kLimits) + R"(
  => A number of    5000 random configurations will be tested on  120 observations
     The best   3 solutions will be printed
     The scale factor will be calculated automatically
)" + kNamesHead + R"(      ->  Parameter number    1   -> Symbolic Name:                Scale    0.12500000E-01
      ->  Parameter number    2   -> Symbolic Name:                 X_O1    0.25000000E+00
      ->  Parameter number    3   -> Symbolic Name:               Cell_A    0.10100000E+02
      ->  Parameter number    4   -> Symbolic Name:            Zero_pat1   -0.62500000E-01
)";
  EXPECT_EQ(listing(), expected);
  // The shortened names stay in NAMPAR for the later listings.
  EXPECT_EQ(Job().Arrays.NAMPAR(0), "   Scale");
}

// With no limit lines and no refined parameters the other two sections drop out, so the whole
// listing must equal the search block. The exact comparison also proves that no scale line
// appears.
TEST(Listing, MonteCarloWithoutAutomaticScaleHasNoScaleLine) {
  listing_job(2);
  Job().Control.Nre = 0;
  Job().Control.Refined_Parameter_Count = 0;
  Job().Control.Nconfg = 10;
  Job().Control.Num_Ref = 5;
  Job().Control.Nsolu = 1;
  EXPECT_EQ(listing(), R"(
  => A number of      10 random configurations will be tested on    5 observations
     The best   1 solutions will be printed
)");
}

TEST(Listing, SimulatedAnnealing) {
  listing_job(3);
  job::Run_Control& c = Job().Control;
  c.T_ini = 2.0f;
  c.Anneal = 0.9f;
  c.Accept = 0.5f;
  c.NumTemps = 50;
  c.InitConf = 0;
  c.Nconfg = 100;
  c.Num_Ref = 200;
  c.NumThCyc = 10;
  c.Nsolu = 1;
  c.ISwap = 1;
  // The count says how many entries of RealImag_Switch are listed: 2 prints both 3 and 7.
  c.Var_RealImag = 2;
  c.RealImag_Switch[0] = 3;
  c.RealImag_Switch[1] = 7;
  c.Nscalef = 0;
  c.NAlgor = 1;
  // The comparison is exact to the character, including the blanks at the end of the PARAMETERS
  // heading. An editor that strips trailing blanks would break this test.
  const std::string expected = std::string(kLimits) + R"(
  => SIMULATED ANNELING PARAMETERS    

  => The Initial temperature for SA is    :  2.00000
  => The annealing parameter        is    :    0.900
  => The minimun accepted conf.(%)  is    :  0.50000
  => The maximum number of temperatures is:       50
  => The initial configuration is selected at random
  => A number of     100 cycles/temperature will be performed on  200 observations
  => A number of      10 thermalization cycles will be performed before taking averages
     The best   1 solutions will be printed
  => Swaping of coordinates are allowed in this SAn run
 => Coefficients allowed to switch Real/Imaginary:   3   7
     The scale factor is fixed (or in the parameter set)
     The steps in parameter space are fixed by user
)" + kNamesHead + R"(      ->  Parameter number    1   -> Symbolic Name:                Scale    0.12500000E-01
      ->  Parameter number    2   -> Symbolic Name:                 X_O1    0.25000000E+00
      ->  Parameter number    3   -> Symbolic Name:               Cell_A    0.10100000E+02
      ->  Parameter number    4   -> Symbolic Name:            Zero_pat1   -0.62500000E-01
)";
  EXPECT_EQ(listing(), expected);
}

// Takes the other branch of the choices made in SimulatedAnnealing: InitConf 1, Nscalef 1 and
// NAlgor 0. ISwap and Var_RealImag are not set, so their two lines must be absent.
TEST(Listing, AnnealingAlternativeLines) {
  listing_job(3);
  Job().Control.Nre = 0;
  Job().Control.Refined_Parameter_Count = 0;
  Job().Control.InitConf = 1;
  Job().Control.Nscalef = 1;
  Job().Control.NAlgor = 0;
  const std::string text = listing();
  EXPECT_NE(text.find("  => The initial configuration is read from VMF file\n"), std::string::npos);
  EXPECT_NE(text.find("     The scale factor will be calculated automatically\n"), std::string::npos);
  EXPECT_NE(text.find("     The Corana Algorithm is selected (variable steps)\n"), std::string::npos);
  EXPECT_EQ(text.find("Swaping"), std::string::npos);
  EXPECT_EQ(text.find("Real/Imaginary"), std::string::npos);
}

// The conversion to 1/a² belongs to the limits section. With Nre 0 it is skipped, and VLIM1(2)
// stays 10.0 instead of becoming 0.00961.
TEST(Listing, NoLimitLinesLeaveTheLimitsAsRead) {
  listing_job(0);
  Job().Control.Nre = 0;
  const std::string text = listing();
  EXPECT_EQ(text.find("limit"), std::string::npos);
  EXPECT_FLOAT_EQ(Job().Arrays.VLIM1(2), 10.0f);  // not converted
}

TEST(Listing, NoRefinedParameterWritesNoNames) {
  listing_job(0);
  Job().Control.Refined_Parameter_Count = 0;
  // A marker text: if the names section ran in spite of the zero count, it would overwrite this
  // entry.
  Job().Arrays.NAMPAR(0) = "before";
  const std::string text = listing();
  EXPECT_EQ(text.find("SYMBOLIC"), std::string::npos);
  EXPECT_EQ(Job().Arrays.NAMPAR(0), "before");
}

TEST(Listing, HexagonalPhaseRefreshesOnlyAAndC) {
  listing_job(0);
  job::Phase(1).Laue = 12;
  // Raised from 4 so that the numbers 5 and 6 given to b and c lie within the count.
  Job().Control.Refined_Parameter_Count = 6;
  Job().Phase_Parameters.slot(1, 1, 7).Number = 5;  // b with its own number
  Job().Phase_Parameters.slot(1, 1, 8).Number = 6;  // c
  job::Microstructure(1).Phase_Cell_Table[0] = {3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f};
  Job().Arrays.VALX(5) = 7.5f;
  Job().Control.Nre = 0;
  // The text is not looked at; the call is made for its effect on VALX. Parameter 3 takes a = 3.0
  // and parameter 6 takes c = 5.0, while parameter 5, on b, keeps 7.5 and does not become 3.0.
  listing();
  EXPECT_FLOAT_EQ(Job().Arrays.VALX(3), 3.0f);
  EXPECT_FLOAT_EQ(Job().Arrays.VALX(5), 7.5f);  // kept
  EXPECT_FLOAT_EQ(Job().Arrays.VALX(6), 5.0f);
}

TEST(Listing, ModifiedLimitLinePerPatternWhoseCellCarriesTheNumber) {
  // Phase 1 in two patterns; a (= b = c) refined separately in each, limits
  // on both numbers; then one number for both patterns.
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "separate");
    // Both passes run inside one test, so the state of the first is cleared by hand before the
    // second builds its job.
    tavelox::test_support::run_resets();
    small_job(1, 2);
    job::Job_Data& j = Job();
    const int second = shared ? 3 : 5;
    for (int q = 1; q <= 2; ++q) {
      job::Microstructure(1).Phase_Cell_Table[static_cast<std::size_t>(q - 1)] = {4.0f,  4.0f,  4.0f,
                                                                                  90.0f, 90.0f, 90.0f};
      for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(1, q, s).Number = q == 1 ? 3 : second;
    }
    // In the shared pass only the first limit line counts, so the ILI(1) = 5 set below is not
    // read.
    j.Control.Nre = shared ? 1 : 2;
    auto& a = j.Arrays;
    a.ILI(0) = 3;
    a.ILI(1) = 5;
    for (int p : {3, 5}) {
      a.VLIM1(static_cast<std::size_t>(p - 1)) = 4.0f;
      a.VLIM2(static_cast<std::size_t>(p - 1)) = 5.0f;
    }
    tio::open_unit_capture(kListingUnit);
    Write_Parameter_Limits();
    const std::string text = tio::captured_text(kListingUnit);
    // Drops the lines that echo the limits as read. If no modified line was written, find gives
    // npos and substr throws, which fails the test.
    const std::string lines = text.substr(text.find("  -> Modified"));
    // Limits 4.0 to 5.0 become 1/25 = 0.04 and 1/16 = 0.0625. In the shared pass the line appears
    // twice with equal values, so the limits are converted once, not once per pattern; a second
    // conversion would give 256 and 625.
    EXPECT_EQ(lines, shared
                         ? R"(  -> Modified internal limit for cell parameter no.:    3 Limits:      0.04000     0.06250
  -> Modified internal limit for cell parameter no.:    3 Limits:      0.04000     0.06250
)"
                         : R"(  -> Modified internal limit for cell parameter no.:    3 Limits:      0.04000     0.06250
  -> Modified internal limit for cell parameter no.:    5 Limits:      0.04000     0.06250
)");
  }
}

TEST(Listing, ShortNamesOfTheSearchListings) {
  struct Cut {
    const char* name;
    const char* cut;
  };
  // The cut needs "_ph1" as a whole phase suffix, so _ph12, _ph10 and _ph16 stay. In A_ph1_ph1
  // only the last one goes, because the first belongs to the label. A shortened name is set flush
  // right in eight columns ("  X_ph12"), a longer one such as Pop_Chir_MagD_12 gets no padding,
  // and an uncut name is returned as it was.
  for (const Cut c : {Cut{"Scale_ph1_pat1", "   Scale"}, Cut{"X_Fe1_ph1", "   X_Fe1"}, Cut{"X_Fe1_ph12", "X_Fe1_ph12"},
                      Cut{"Biso_Fe1_ph10", "Biso_Fe1_ph10"}, Cut{"A_ph1_ph1", "   A_ph1"},
                      Cut{"X_ph12_ph1", "  X_ph12"}, Cut{"Pop_Chir_MagD_12_ph1", "Pop_Chir_MagD_12"},
                      Cut{"Zero_pat1", "Zero_pat1"}, Cut{"Scale_ph16_pat1", "Scale_ph16_pat1"}, Cut{"", ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Short_Global_Search_Name(FixedText<kNameLength>(c.name)), c.cut);
  }
}

}  // namespace
}  // namespace refine::names::test
