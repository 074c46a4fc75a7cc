// Laue reflection files (rows, codes, marks, sums, stops) and the
// assignment of observations to generated reflections with the histogram.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_laue_support.h"

namespace refine::reflections::test {
namespace {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

// Writes small Laue files into the test folder, reads them with Read_Laue_Intensities and checks
// the stored rows, sums and messages. Later tests go on to Laue_Wavelength_Setup, which links the
// stored rows to generated reflections and writes the wavelength histogram, so reading comes first
// wherever links are checked. Rows fill the shared arrays from 200 downward: the first reflection
// of a file is row 200, the second 199. A stop is recorded and queried with stopped(), so a test
// can go on to look at its text.
TEST_F(Laue_Test, ThreeReflectionsLandDownwardInFileOrderWithTheirColumnsAndSums) {
  // The rows cover a normal reflection, one with sigma 0 and one with a negative intensity. The 3
  // 3 3 line stands after the zero line and must not be read.
  laue_file(line(1, 2, 3, 100.0f, 10.0f, 1.5f, 30.0f, 1.2f) + "! a comment\n" + line(2, 1, 1, 50.0f, 0.0f, 2.0f, 0.0f, 2.5f) +
            line(0, 1, 2, -1.0f, 5.0f, 1.0f, 0.0f, 1.8f) + " 0 0 0 0 0 0 0 0 0 0 0 0\n" +
            line(3, 3, 3, 9.0f, 1.0f, 1.0f, 0.0f, 2.0f));
  const std::string text = listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(Nrefl_Int(1, 1), 3);
  auto& a = arrays();
  EXPECT_EQ(hkl(200), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(hkl(199), (std::array<int, 3>{2, 1, 1}));
  EXPECT_EQ(hkl(198), (std::array<int, 3>{0, 1, 2}));
  EXPECT_FLOAT_EQ(a.SIGM(ri(199)), 2.0f);  // below 1e-8
  EXPECT_FLOAT_EQ(a.FOBS(ri(198)), -1.0f);
  // With d = 1.5 and lambda = 1.2 this is 4 x 1.25^2 = 6.25.
  EXPECT_FLOAT_EQ(REFS(200, 3, 1), 6.25f);  // 4 (d/lambda)^2
  // This is 1/(2d) = 0.5/1.5, the same s that the generated reflections are compared by.
  EXPECT_FLOAT_EQ(REFS(200, 4, 1), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(REFS(200, 5, 1), 1.2f);
  EXPECT_FLOAT_EQ(a.BETI(ri(200)), 30.0f);
  EXPECT_FLOAT_EQ(a.HALFL(ri(199)), 2.0f);
  // The negative intensity does not change the code: row 198 is kept with code 1 although it is
  // left out of the sums.
  for (int r = 198; r <= 200; ++r) {
    EXPECT_EQ(a.ICOD(ri(r)), 1) << r;
    EXPECT_EQ(a.IWW(static_cast<std::size_t>(r - 1), 0), 1) << r;
    EXPECT_EQ(a.Code_ph(static_cast<std::size_t>(r - 1), 0), 1) << r;
  }
  const auto& pp = job::Phase_Pattern(1, 1);
  // 100 > 10 and 50 > 2 count as observed, while -1 > 5 fails; the sums below run over these two
  // rows.
  EXPECT_EQ(pp.Nobs_Int, 2);
  EXPECT_FLOAT_EQ(pp.SumF2_Obs, 150.0f);
  // Each F2 squared is divided by its variance: 100^2/100 + 50^2/4 = 100 + 625. The sigma of 2
  // stored for the second row enters here, not the 0 of the file.
  EXPECT_FLOAT_EQ(pp.SumF2w_Obs, 725.0f);
  EXPECT_NEAR(pp.SumF_Obs, 10.0f + std::sqrt(50.0f), 1e-5f);
  // The mean of the two variances, (100 + 4)/2.
  EXPECT_FLOAT_EQ(pp.Mean_Variance_Int, 52.0f);
  EXPECT_NE(text.find(" -> Nobserv (I>n*sigma):      2 -> Total Number of reflections:          3"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" -> SumF:        17.1 SumF2:       150.0 SumF2w:       725.0"), std::string::npos) << text;
  EXPECT_NE(text.find(" -> Reflections included only when F2> 1.0* sF2"), std::string::npos) << text;
  EXPECT_NE(text.find(" => Conventional weight: w(H)=1.0/Variance(GobsH)"), std::string::npos) << text;
  EXPECT_TRUE(Laue_Files_Read(1));
  // A second phase of the same pattern gets no rows.
  job::Job().Control.Nph = 2;
  const std::string second = listing_of([] { Read_Laue_Intensities(1, 2); });
  EXPECT_EQ(Nrefl_Int(2, 1), 0);
  EXPECT_NE(second.find("Total Number of reflections:          0"), std::string::npos) << second;
}

TEST_F(Laue_Test, ForbiddenAndOutOfRangeReflectionsAreMarkedAndLimitsAreInside) {
  // The wavelengths 1.0 and 3.0 lie exactly on the limits of the fixture, and 3.5 lies beyond the
  // upper one. The first row has a valid wavelength, so its code 0 can come just from its indices.
  laue_file(line(1, 0, 0, 20.0f, 2.0f, 5.0f, 0.0f, 2.0f) + line(1, 1, 0, 30.0f, 3.0f, 3.0f, 0.0f, 1.0f) +
            line(1, 1, 1, 40.0f, 4.0f, 2.5f, 0.0f, 3.0f) + line(1, 1, 2, 50.0f, 5.0f, 2.0f, 0.0f, 3.5f));
  const std::string text = listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  auto& a = arrays();
  EXPECT_EQ(a.ICOD(ri(200)), 0);  // h00, h odd: absent in P 21 21 21
  EXPECT_EQ(a.ICOD(ri(199)), 1);  // lambda = Lambda_min
  EXPECT_EQ(a.ICOD(ri(198)), 1);  // lambda = Lambda_max
  EXPECT_EQ(a.ICOD(ri(197)), 0);
  EXPECT_NE(text.find(" -> Reflection: (   1   0   0) with intensity:       20.00(        2.00)  of set  1 is forbidden "
                      "(excluded)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" -> Reflection: (   1   1   2) with intensity:       50.00(        5.00)  of set  1 is excluded\n"
                      "    because it is outside then considered wavelength range. Observed Lambda = 3.50000"),
            std::string::npos)
      << text;
  // All four intensities exceed their sigma, but the two rows with code 0 are not counted.
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, 2);
  // A magnetic lattice-only phase keeps the absent reflection with code -1.
  Reset_Laue();
  // The same file is read a second time, which is why the Laue state was reset just before. With
  // these two settings the absent 1 0 0 gets code -1 in place of 0.
  job::Phase(1).Jbt = 10;
  job::Phase(1).Mag_Label = 1;
  listing_of([] { Read_Laue_Intensities(1, 1); });
  EXPECT_EQ(a.ICOD(ri(200)), -1);
}

TEST_F(Laue_Test, PropagationVectorsAndPhaseCodesAddColumns) {
  job::Phase(1).Nvk = 1;
  job::Pattern(1).Multiphase = true;
  // The propagation vector puts ivk right after l, and the multiphase pattern puts a phase code at
  // the end of the line. The rows hold ivk 1 with code 2.7, and ivk 0 with code 1.
  laue_file(" 1 2 3 1  10.0 1.0 0 1.5 0 0 2.0 0 0 2.7\n 1 2 3 0  10.0 1.0 0 1.5 0 0 2.0 0 0 1\n");
  listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  auto& a = arrays();
  EXPECT_EQ(a.IHKL(ri(200)), 1);
  EXPECT_EQ(a.Code_ph(199, 0), 2);  // 2.7 truncated
  EXPECT_EQ(a.IHKL(ri(199)), 0);
  EXPECT_EQ(a.Code_ph(198, 0), 1);
  const auto& pp = job::Phase_Pattern(1, 1);
  // The row with ivk 0 is counted as fundamental and the one with ivk 1 as satellite.
  EXPECT_EQ(pp.Nobs_Int_Fund, 1);
  EXPECT_EQ(pp.Nobs_Int_Sat, 1);
}

// One damaged or empty file: body is what follows the title line that laue_file adds.
struct Stop_Case {
  const char* name;
  std::string body;
  std::string stop;  // a text the stop must contain
};
// GoogleTest finds this by overload and prints the case name in a failure, not the raw bytes of
// the struct.
void PrintTo(const Stop_Case& c, std::ostream* os) { *os << c.name; }

class Laue_Stops : public Laue_Test, public ::testing::WithParamInterface<Stop_Case> {};

TEST_P(Laue_Stops, BadFilesStopNamingTheirLine) {
  laue_file(GetParam().body);
  listing_of([] { Read_Laue_Intensities(1, 1); });
  // Asserted first, since without a stop there would be no text worth searching.
  ASSERT_TRUE(stopped());
  EXPECT_NE(stop_text().find(GetParam().stop), std::string::npos) << stop_text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Laue_Stops,
    ::testing::Values(Stop_Case{"OnlyAnEndLine", " 0 0 0 0 0 0 0 0 0 0 0 0\n", " Zero reflections!!"},
                      Stop_Case{"Empty", "", " Zero reflections!!"},
                      Stop_Case{"TooFewItems", " 1 2 3 10.0 1.0 0 1.5\n", "set1.dat at line 2"},
                      Stop_Case{"NotANumber", " 1 2 3 10.0 1.0 0 1.5 0 0 2.0 0 0\n 1 x 3 10.0 1.0 0 1.5 0 0 2.0 0 0\n",
                                "set1.dat at line 3"},
                      Stop_Case{"ZeroDSpacing", " 1 2 3 10.0 1.0 0 0.0 0 0 2.0 0 0\n", "d-spacing"},
                      Stop_Case{"IndexTooLarge", " 200 2 3 10.0 1.0 0 1.5 0 0 2.0 0 0\n", "+-127"}),
    [](const auto& c) { return std::string(c.param.name); });

// Shared by the two fixtures below. In Laue_End_Lines the text in end is a valid end line; in
// Laue_Short_Lines it is a damaged reflection.
struct End_Case {
  const char* name;
  bool vectors;  // the phase has a propagation vector (ivk read after l)
  std::string end;
};
void PrintTo(const End_Case& c, std::ostream* os) { *os << c.name; }

class Laue_End_Lines : public Laue_Test, public ::testing::WithParamInterface<End_Case> {};

// The end line, short or full, ends the file: the reflections before it are
// read, the ones after it are not and the run goes on.
TEST_P(Laue_End_Lines, AZeroLineEndsTheFileAfterTheReflectionsBeforeIt) {
  const End_Case& c = GetParam();
  job::Phase(1).Nvk = c.vectors ? 1 : 0;
  // The extra column has to appear in each full reflection line when Nvk is 1, or the columns
  // after it would shift by one.
  const std::string ivk = c.vectors ? " 0" : "";
  laue_file(" 1 2 3" + ivk + " 10.0 1.0 0 1.5 0 0 2.0 0 0\n 2 1 1" + ivk + " 20.0 1.0 0 1.5 0 0 2.0 0 0\n" + c.end +
            " 3 3 3" + ivk + " 30.0 1.0 0 1.5 0 0 2.0 0 0\n");
  listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(Nrefl_Int(1, 1), 2);
  EXPECT_EQ(hkl(200), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(hkl(199), (std::array<int, 3>{2, 1, 1}));
  // 10 + 20 from the rows before the end line; reading the 3 3 3 row as well would give 60.
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).SumF2_Obs, 30.0f);
}

// The short form needs as many zeros as there are leading indices: three without a propagation
// vector, four with one.
INSTANTIATE_TEST_SUITE_P(Cases, Laue_End_Lines,
                         ::testing::Values(End_Case{"ShortIndices", false, "   0   0   0\n"},
                                           End_Case{"ShortIndicesAndVector", true, "   0   0   0   0\n"},
                                           End_Case{"FullZeroLine", false, " 0 0 0 0 0 0 0 0 0 0 0 0\n"},
                                           End_Case{"FullZeroLineWithVector", true, " 0 0 0 0 0 0 0 0 0 0 0 0 0\n"}),
                         [](const auto& c) { return std::string(c.param.name); });

// A short line whose leading indices are not all zero is a damaged
// reflection: the run stops naming it.
class Laue_Short_Lines : public Laue_Test, public ::testing::WithParamInterface<End_Case> {};

TEST_P(Laue_Short_Lines, AShortLineThatIsNotAnEndLineStillStopsNamingIt) {
  const End_Case& c = GetParam();
  job::Phase(1).Nvk = c.vectors ? 1 : 0;
  laue_file(std::string(" 1 2 3") + (c.vectors ? " 0" : "") + " 10.0 1.0 0 1.5 0 0 2.0 0 0\n" + c.end);
  listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_TRUE(stopped());
  EXPECT_NE(stop_text().find("set1.dat at line 3"), std::string::npos) << stop_text();
}

// The last case is the subtle one: three zeros end a file without a propagation vector, but here
// ivk is missing, so the line counts as damaged.
INSTANTIATE_TEST_SUITE_P(Cases, Laue_Short_Lines,
                         ::testing::Values(End_Case{"NonZeroIndex", false, "   0   0   1\n"},
                                           End_Case{"NonZeroVector", true, "   0   0   0   1\n"},
                                           End_Case{"IndicesWithoutTheVector", true, "   0   0   0\n"}),
                         [](const auto& c) { return std::string(c.param.name); });

// The table holds 200 rows and is filled downward, so the 201st of these 210 reflections would
// land on row 0, before the start of the arrays.
TEST_F(Laue_Test, TooManyReflectionsStopWithoutWritingPastTheTable) {
  std::string body;
  for (int i = 0; i < 210; ++i) body += line(1, 2, 3, 10.0f, 1.0f, 1.5f, 0.0f, 2.0f);
  laue_file(body);
  const std::string text = listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_TRUE(stopped());
  EXPECT_EQ(stop_text(), " Too many reflections");
  EXPECT_NE(text.find(" -> Too many reflections!!! More than : 200"), std::string::npos) << text;
}

// Generated reflections and the assignment (Lambda 1..3: bins 1.0, 1.0202 .. 3.0).
TEST_F(Laue_Test, EquivalentsGoToOneGeneratedReflectionAndTheHistogramBinsThem) {
  // (1 2 3), its Friedel mate and a symmetry equivalent: same s.
  const float d = 1.0f / std::sqrt(1.0f / 25 + 4.0f / 36 + 9.0f / 49);
  // All three rows have d = 1.7283, thus s = 0.2893, inside the 0.05 to 0.45 range of the fixture.
  // They differ in wavelength: 3.0 and 2.99 fall inside the limits and 0.5 below them.
  laue_file(line(1, 2, 3, 10.0f, 1.0f, d, 0.0f, 3.0f) + line(-1, -2, -3, 10.0f, 1.0f, d, 0.0f, 2.99f) +
            line(1, -2, 3, 10.0f, 1.0f, d, 0.0f, 0.5f));
  listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  // The capture must be open before the setup runs, and its text is taken before the unit is
  // closed.
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  listing_of([] { Laue_Wavelength_Setup(); });
  const std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  tavelox::textio::close_unit(tavelox::textio::kStdOut);
  const Laue_Tables_Type& t = Laue_Tables();
  ASSERT_EQ(t.Laue_Phase_Count, 1);
  const int M = t.Laue_Ref_Count[0];
  ASSERT_GT(M, 10);
  // The link is the number of a generated reflection counted from 1; 0 means that the row has
  // none.
  const int g = Laue_Observation_Link(200, 1);
  ASSERT_GT(g, 0);
  // Equal links show that the three observations were merged. The row at 0.5 A is linked too,
  // although its wavelength is out of range.
  EXPECT_EQ(Laue_Observation_Link(199, 1), g);
  EXPECT_EQ(Laue_Observation_Link(198, 1), g);
  EXPECT_EQ(t.Laue_Ref_Flag[t.at(g, 1)], 1);
  // The file holds d with the six decimals of std::to_string, so s is compared within a tolerance.
  EXPECT_NEAR(t.Laue_S[t.at(g, 1)], 0.5f / d, 1e-5f);
  // Generated reflections are kept in ascending s; equal neighbours are allowed, as different
  // reflections can share one s.
  for (int i = 2; i <= M; ++i) EXPECT_LE(t.Laue_S[t.at(i - 1, 1)], t.Laue_S[t.at(i, 1)]);
  EXPECT_NE(out.find(" => Asigned      reflections:     3"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Unasigned    reflections:     0"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Non measured reflections: " + fmt_i(M - 3, 5)), std::string::npos) << out;
  const std::string h = read_file("exp_wavelength_histogram.dat");
  std::string want = "     1.00000     0.02020     3.00000  !  Histogram of observed wavelengths\n";
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int bin = 10 * r + c + 1;
      // The bin width is 2/99 = 0.0202. 3.0 goes to bin 100, and 2.99 gives 1.99/0.0202 = 98.5,
      // cut to 98, thus bin 99. The 0.5 below the range is counted in bin 1.
      want += fmt_i(bin == 1 || bin == 99 || bin == 100 ? 1 : 0, 8);
    }
    want += "\n";
  }
  EXPECT_EQ(h, want);
}

TEST_F(Laue_Test, TablesOfAnEarlierJobGrowWhenALaterJobNeedsMore) {
  laue_file(line(1, 2, 3, 10.0f, 1.0f, 1.5f, 0.0f, 2.0f));
  listing_of([] { Read_Laue_Intensities(1, 1); });
  listing_of([] { Laue_Wavelength_Setup(); });
  // Copied as a number before the second setup, because Laue_Tables() will then describe the
  // enlarged tables.
  const int rows = Laue_Tables().Rows;
  ASSERT_GT(rows, 0);
  // Doubling the limit from 0.45 to 0.9 enlarges the reciprocal volume about eightfold, so the
  // earlier row count cannot suffice.
  job::Pattern(1).SinL_Max = 0.9f;  // a wider range: more reflections
  listing_of([] { Laue_Wavelength_Setup(); });
  const Laue_Tables_Type& t = Laue_Tables();
  EXPECT_GT(t.Rows, rows);
  EXPECT_LE(t.Laue_Ref_Count[0], t.Rows);
  // The storage has to follow Rows, since at() computes positions in these arrays; a stale size
  // would put indices past the end.
  EXPECT_EQ(t.Laue_Hkl.size(), static_cast<std::size_t>(t.Rows) * static_cast<std::size_t>(t.Columns));
  // The next job of the program reads its files again.
  EXPECT_FALSE(Laue_Files_Read(1));
  // Cleared so that the count of 1 checked below has to come from the new read, not from the first
  // one.
  Nrefl_Int(1, 1) = 0;
  listing_of([] { Read_Laue_Intensities(1, 1); });
  EXPECT_EQ(Nrefl_Int(1, 1), 1);
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

// Two phases on a "multiphase" pattern: each row goes to the phase of its code.
TEST_F(Laue_Test, MultiphasePatternAssignsEachRowToThePhaseOfItsCode) {
  // Phase 2 needs its own cell and a contribution to the pattern, or the setup would have no
  // reflections of it to generate.
  job::Job().Control.Nph = 2;
  job::Pattern(1).Multiphase = true;
  job::Phase_Pattern(2, 1).Contribution = 1;
  set_phase(2, "P 1", {4.0f, 4.5f, 5.0f, 90.0f, 90.0f, 90.0f});
  const float d1 = 1.0f / std::sqrt(1.0f / 25 + 4.0f / 36 + 9.0f / 49);
  const float d2 = 1.0f / std::sqrt(1.0f / 16);
  // The last column is the phase code. The d values come from the cells: 1 2 3 of phase 1, and 1 0
  // 0 of phase 2 with d = 4.
  laue_file(" 1 2 3 10.0 1.0 0 " + std::to_string(d1) + " 0 0 2.0 0 0 1\n 1 0 0 10.0 1.0 0 " + std::to_string(d2) +
            " 0 0 2.0 0 0 2\n");
  listing_of([] { Read_Laue_Intensities(1, 1); });
  // Called for both phases, yet the second call adds no rows: a row is told apart by its phase
  // code, not by the block it is stored in.
  listing_of([] { Read_Laue_Intensities(1, 2); });
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(Nrefl_Int(1, 1), 2);  // every row in the first phase's block
  EXPECT_EQ(Nrefl_Int(2, 1), 0);
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  listing_of([] { Laue_Wavelength_Setup(); });
  const std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  tavelox::textio::close_unit(tavelox::textio::kStdOut);
  EXPECT_EQ(Laue_Tables().Laue_Phase_Count, 2);
  // Row 200 carries code 1 and its d fits the 5 6 7 cell, so it finds a partner among the
  // generated reflections of phase 1.
  EXPECT_GT(Laue_Observation_Link(200, 1), 0);
  EXPECT_EQ(Laue_Observation_Link(199, 1), 0);  // phase code 2: not a row of phase 1
  EXPECT_NE(out.find(" => Asigned      reflections:     1"), std::string::npos) << out;
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

TEST_F(Laue_Test, WithoutContributingPhasesNothingIsFlaggedAndTheHistogramIsStillWritten) {
  // Nothing is read here either, so this runs the setup with neither phases nor observations.
  job::Phase_Pattern(1, 1).Contribution = 0;
  listing_of([] { Laue_Wavelength_Setup(); });
  EXPECT_EQ(Laue_Tables().Laue_Phase_Count, 0);
  EXPECT_EQ(Laue_Tables().Laue_Ref_Count[0], 0);
  const std::string h = read_file("exp_wavelength_histogram.dat");
  // Three numbers of width 12 make up these 36 characters; the limits come from the pattern, so
  // they appear without data too.
  EXPECT_EQ(h.substr(0, 36), "     1.00000     0.02020     3.00000");
  // One header line and ten lines of ten counts.
  EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 11);
  // The header takes the first 75 characters, and its own digits must be skipped. Position 80 lies
  // in the leading blanks of the first count, whose digit is at 82.
  EXPECT_EQ(h.find_first_of("123456789", 80), std::string::npos);  // all counts 0
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

TEST_F(Laue_Test, NoObservedReflectionIsReportedAndTheMeanVarianceStaysANumber) {
  job::Pattern(1).Iwg = 1;
  // F2 = 1 does not exceed sigma = 10, so the file holds a valid row but no observed one.
  laue_file(line(1, 2, 3, 1.0f, 10.0f, 1.5f, 0.0f, 2.0f));
  const std::string text = listing_of([] { Read_Laue_Intensities(1, 1); });
  ASSERT_FALSE(stopped()) << stop_text();
  const auto& pp = job::Phase_Pattern(1, 1);
  EXPECT_EQ(pp.Nobs_Int, 0);
  // With no observed row the mean would be 0/0, so the test demands a plain 0.
  EXPECT_EQ(pp.Mean_Variance_Int, 0.0f);
  EXPECT_TRUE(std::isfinite(pp.SumF2w_Obs));
  EXPECT_NE(screen().find("No observed reflection of phase 1 in pattern 1"), std::string::npos) << screen();
  // The listing prints the sums as well, so a NaN that missed the checks above would show up in
  // its text.
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
}

}  // namespace
}  // namespace refine::reflections::test
