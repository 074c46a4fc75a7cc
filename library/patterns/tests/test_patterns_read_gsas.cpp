// GSAS banks and multi-bank time-of-flight profiles on small files written
// here in their own columns: the three data types under both binnings, the
// bank chosen by its number, histogram data per unit of x, the "fac_y"
// factor, and the failures that name their line (a file cut inside the data,
// an unknown data type, a zero bin width).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_gsas {

// Runs one GSAS text through the reader: the text goes on the shared test unit, Read_Pattern_GSAS
// fills a fresh pattern from it, and the unit is closed before the pattern is returned. A failure
// is not thrown to the caller, so a test looks at DiffPatt_Error and the error text straight after
// the call, before another read changes them. Leaving out the bank text passes nullopt, for which
// the tests expect positions in hundredths of a degree; a text such as "TOF2" keeps them as times
// of flight and picks bank 2.
Diffraction_Pattern_Type read_gsas(const std::string& text, std::optional<std::string_view> bank = std::nullopt) {
  Diffraction_Pattern_Type pat;
  textio::open_unit_text(testing::kUnit, text);
  Read_Pattern_GSAS(testing::kUnit, pat, bank);
  textio::close_unit(testing::kUnit);
  return pat;
}

// Writes v into w columns with d decimals. The widths matter because the records are laid out by
// column, and neighbouring fields need not have a blank between them.
std::string f(float v, int w, int d) { return textio::fmt_f(v, w, d); }

TEST(ReadPatternGSAS, StdConstantWavelengthInCentidegrees) {
  // Pairs of (count, intensity): a count of 0 is one count, |Y| the variance.
  std::string data;
  // Each point takes 2 + 6 = 8 columns, so ten points fill an 80-column record. Twelve points make
  // one full record and one of two points, which agrees with the "12 2" (points, records) on the
  // BANK line.
  for (int i = 0; i < 12; ++i) {
    // Point 3 has both edge cases at once: a count of 0 and a negative intensity.
    data += textio::fmt_i(i == 2 ? 0 : 2, 2) + f(i == 2 ? -5.0f : static_cast<float>(100 + i), 6, 1);
    if (i % 10 == 9 || i == 11) data += "\n";
  }
  // Without a bank text the start 1000 and the step 5 are divided by 100, giving 10.0 and 0.05.
  const auto pat = read_gsas("Title line\ncomment\nBANK 1 12 2 CONST 1000 5 0 0 STD\n" + data);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Title, "Title line");
  EXPECT_FLOAT_EQ(pat.X_Min, 10.0f);
  EXPECT_FLOAT_EQ(pat.Step, 0.05f);
  // The last of the 12 points lies 11 steps from the start: 10 + 11 * 0.05 = 10.55.
  EXPECT_FLOAT_EQ(pat.X[11], 10.55f);
  EXPECT_FLOAT_EQ(pat.X_Max, 10.55f);
  EXPECT_FLOAT_EQ(pat.Y[0], 100.0f);
  // The variance is the intensity over its count: 100 / 2 = 50. Sigma holds variances and not
  // deviations in these tests.
  EXPECT_FLOAT_EQ(pat.Sigma[0], 50.0f);
  // The count of 0 acts as 1 and the sign is dropped: |-5| / 1 = 5.
  EXPECT_FLOAT_EQ(pat.Sigma[2], 5.0f);
  EXPECT_FLOAT_EQ(pat.Y_Min, -5.0f);
  EXPECT_TRUE(pat.Constant_Step);
}

TEST(ReadPatternGSAS, BankTextChoosesTheBank) {
  // The intensities are written 8 wide, so the two count columns in front of each stay blank. A
  // blank count acts as one, which makes the variance equal to the intensity.
  std::string text = "Two banks\nBANK 1 3 1 CONST 100 1 0 0 STD\n" + f(1, 8, 1) + f(2, 8, 1) + f(3, 8, 1) +
                     "\nBANK 2 3 1 CONST 500 2 0 0 STD\n" + f(7, 8, 1) + f(8, 8, 1) + f(9, 8, 1) + "\n";
  const auto pat = read_gsas(text, std::string_view("TOF2"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // With a TOF text the positions are not divided by 100: bank 2 starts at 500 and its third point
  // is at 500 + 2 * 2 = 504.
  EXPECT_FLOAT_EQ(pat.X_Min, 500.0f);
  EXPECT_FLOAT_EQ(pat.X[2], 504.0f);
  EXPECT_FLOAT_EQ(pat.Y[0], 7.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[2], 9.0f);
  // The file has banks 1 and 2 only, so asking for 3 must fail and not fall back on another bank.
  // The pattern is dropped, as only the error text matters here.
  read_gsas(text, std::string_view("TOF3"));
  EXPECT_EQ(testing::error_text().rfind(" Error in Intensity file, BANK number:  3 not found!", 0), 0u)
      << testing::error_text();
}

TEST(ReadPatternGSAS, EsdPairsAreSquared) {
  // The fields alternate between intensity and deviation: (100, 10), (50, 5), (20, 3). The stored
  // variances are the squares, so the first is 100 and the third 9.
  const auto pat = read_gsas("ESD\nBANK 1 3 1 CONST 200 4 0 0 ESD\n" + f(100, 8, 1) + f(10, 8, 1) + f(50, 8, 1) +
                                 f(5, 8, 1) + f(20, 8, 1) + f(3, 8, 1) + "\n",
                             std::string_view("TOF"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_FLOAT_EQ(pat.Y[0], 100.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[0], 100.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[2], 9.0f);
  EXPECT_FLOAT_EQ(pat.X[1], 204.0f);
}

// Four (position, intensity, sigma) triples a line in 8, 7 and 5 columns.
std::string alt_line(const std::vector<std::array<float, 3>>& t) {
  std::string s;
  // A triple takes 8 + 7 + 5 = 20 columns, so four of them fill 80. The helper puts its whole list
  // on one line, so a caller must not pass more than four.
  for (const auto& v : t) s += f(v[0], 8, 1) + f(v[1], 7, 1) + f(v[2], 5, 1);
  return s + "\n";
}

TEST(ReadPatternGSAS, AltRalfPerUnitOfXAndOnePointFewer) {
  // Positions 1000, 1010, 1020 and 1040 (times 32): bins of 10, 10 and 20.
  const auto pat = read_gsas("RALF\nBANK 1 4 1 RALF 32000 320 1000 0.001 ALT\n" +
                                 alt_line({{{32000, 5, 1}}, {{32320, 10, 2}}, {{32640, 20, 3}}, {{33280, 0, 0}}}),
                             std::string_view("TOF"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // Four positions bound three bins. The last triple gives only the upper edge of the third bin,
  // so its own intensity and deviation are not kept as a point.
  EXPECT_EQ(pat.Npts, 3);
  EXPECT_EQ(pat.X.size(), 3u);
  EXPECT_EQ(pat.Sigma.size(), 3u);
  EXPECT_FALSE(pat.Constant_Step);
  EXPECT_FLOAT_EQ(pat.X[1], 1010.0f);
  // X_Max is the start of the last bin, 1020, and not the closing edge at 1040.
  EXPECT_FLOAT_EQ(pat.X_Max, 1020.0f);
  EXPECT_FLOAT_EQ(pat.X_Min, 1000.0f);
  EXPECT_FLOAT_EQ(pat.Step, 10.0f);
  // Counts are divided by the bin width and multiplied by 1000: 5 / 10 * 1000 = 500.
  EXPECT_FLOAT_EQ(pat.Y[0], 500.0f);
  // The third bin is 20 wide, so its 20 counts also give 20 / 20 * 1000 = 1000. Taking a width of
  // 10 here would give 2000.
  EXPECT_FLOAT_EQ(pat.Y[2], 1000.0f);
  // Deviations are scaled like the counts before they are squared: (1 / 10 * 1000)^2 = 10000. In
  // the wider third bin it is (3 / 20 * 1000)^2 = 150^2 = 22500.
  EXPECT_FLOAT_EQ(pat.Sigma[0], 10000.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[1], 40000.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[2], 22500.0f);
}

TEST(ReadPatternGSAS, AltConstKeepsEveryPoint) {
  // Under CONST the positions are still divided by 32, but no point is given up as a closing edge,
  // so both of them stay.
  const auto pat = read_gsas("CONST\nBANK 1 2 1 CONST 32000 320 0 0 ALT\n" +
                                 alt_line({{{32000, 5, 2}}, {{32320, 10, 3}}}),
                             std::string_view("TOF"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 2);
  EXPECT_FLOAT_EQ(pat.X[1], 1010.0f);
  EXPECT_FLOAT_EQ(pat.X_Min, 1000.0f);
  EXPECT_FLOAT_EQ(pat.Step, 10.0f);
  // There is no division by a bin width here: the deviation 3 is just squared to 9.
  EXPECT_FLOAT_EQ(pat.Sigma[1], 9.0f);
  EXPECT_TRUE(pat.Constant_Step);
}

TEST(ReadPatternGSAS, EveryRecordOfABankOnItsOwnScale) {
  // Banks of more points than one record holds, the last record partial:
  // ESD pairs in centidegrees, STD times of flight ten to a record, and an
  // ESD bank found after another. Expected values worked out by hand from the
  // record layouts (positions / 100 without a bank text, variances s^2 or |Y|).
  struct Case {
    const char* name;
    std::string text;
    // Empty for a bank in centidegrees, or the TOF text that picks the bank and leaves positions
    // undivided.
    std::optional<std::string_view> bank;
    std::vector<float> x, y, variance;
  };
  // Five (intensity, deviation) pairs of 8 + 8 columns fill the first record and two remain for
  // the second, seven points in all. The same records serve a centidegree bank and a
  // time-of-flight bank, so only the positions differ between those two cases.
  const std::string esd_records =
      "  1250.5   35.40   980.0   31.30    15.5    3.94     0.0    1.00 43210.0  207.87\n"
      "    7.25    2.50   300.0   17.32\n";
  const std::vector<float> esd_y = {1250.5f, 980.0f, 15.5f, 0.0f, 43210.0f, 7.25f, 300.0f};
  // The squares of the deviations as written, for example 35.40^2 = 1253.16 and 207.87^2 =
  // 43209.9369. The fourth pair shows an intensity of 0 keeping the variance 1 of its own
  // deviation.
  const std::vector<float> esd_v = {1253.16f, 979.69f, 15.5236f, 1.0f, 43209.9369f, 6.25f, 299.9824f};
  const std::vector<Case> cases = {
      {"esd_centidegrees",
       "ESD CW\nBANK 1 7 2 CONST 1000 2.5 0 0 ESD\n" + esd_records,
       std::nullopt,
       {10.0f, 10.025f, 10.05f, 10.075f, 10.1f, 10.125f, 10.15f},
       esd_y,
       esd_v},
      {"std_tof_partial_record",
       "STD TOF\nBANK 1 13 2 CONST 5000 4.5 0 0 STD\n"
       "   100.0   250.5   -12.0     0.0     7.5  1000.0    33.3    44.4    55.5    66.6\n"
       "    77.7    88.8    99.9\n",
       std::string_view("TOF"),
       {5000.0f, 5004.5f, 5009.0f, 5013.5f, 5018.0f, 5022.5f, 5027.0f, 5031.5f, 5036.0f, 5040.5f, 5045.0f, 5049.5f,
        5054.0f},
       {100.0f, 250.5f, -12.0f, 0.0f, 7.5f, 1000.0f, 33.3f, 44.4f, 55.5f, 66.6f, 77.7f, 88.8f, 99.9f},
       {100.0f, 250.5f, 12.0f, 0.0f, 7.5f, 1000.0f, 33.3f, 44.4f, 55.5f, 66.6f, 77.7f, 88.8f, 99.9f}},
      {"esd_tof_second_bank",
       "Two\nBANK 1 2 1 CONST 100 1 0 0 STD\n     1.0     2.0\nBANK 2 7 2 CONST 2000 3 0 0 ESD\n" + esd_records,
       std::string_view("TOF2"),
       {2000.0f, 2003.0f, 2006.0f, 2009.0f, 2012.0f, 2015.0f, 2018.0f},
       esd_y,
       esd_v},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pat = read_gsas(c.text, c.bank);
    // A failed ASSERT leaves the whole test and not just this round of the loop, so the cases
    // after it do not run.
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    // Stops before the loop below indexes the pattern with a count it does not have.
    ASSERT_EQ(pat.Npts, static_cast<int>(c.x.size()));
    EXPECT_FLOAT_EQ(pat.X_Min, c.x.front());
    EXPECT_FLOAT_EQ(pat.X_Max, c.x.back());
    EXPECT_TRUE(pat.Constant_Step);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      // Failures name the point counted from 1.
      SCOPED_TRACE(i + 1);
      EXPECT_FLOAT_EQ(pat.X[i], c.x[i]);
      EXPECT_FLOAT_EQ(pat.Y[i], c.y[i]);
      // The allowance is relative above 1 and absolute below it. A variance of 43210 may be off by
      // about 0.04, while an expected 0, as for the fourth STD point, still has 1e-6 and not an
      // allowance of zero.
      EXPECT_NEAR(pat.Sigma[i], c.variance[i], 1.0e-6f * std::max(1.0f, c.variance[i]));
    }
  }
}

TEST(ReadPatternGSAS, FailuresNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    // The start of the error text; details may follow it.
    const char* message;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"bank_on_line_8", "1\n2\n3\n4\n5\n6\n7\nBANK 1 3 1 CONST 0 1 0 0 STD\n",
       " => Error in the input GSAS-file: BANK not found!", "line 7)"},
      {"cut_in_the_data", "Cut\nBANK 1 25 3 CONST 1000 5 0 0 STD\n" + std::string(80, ' ') + "\n",
       " Error in the input GSAS-file: unreadable data record", "line 3)"},
      // The file ends inside a record: its missing fields are no zeros.
      {"cut_in_a_record", "C\nBANK 1 5 2 CONST 1000 10 0 0 ESD\n  100.00   10.00\n",
       " Error in the input GSAS-file: unreadable data record", "line 3)"},
      {"unknown_type", "XYZ\nBANK 1 3 1 CONST 1000 5 0 0 XYZ\n", " Error in the input GSAS-file: unknown data type XYZ",
       "line 2)"},
      {"std_ralf", "R\nBANK 1 3 1 RALF 1000 5 0 0 STD\n", " => Only BINTYP=CONST is allowed for ESD data", "line 2)"},
      {"esd_ralf", "E\nBANK 1 3 1 RALF 1000 5 0 0 ESD\n", " => Only BINTYP=CONST is allowed for ESD data", "line 2)"},
      {"alt_other", "O\nBANK 1 3 1 LOG6 1000 5 0 0 ALT\n", " =>  Only BINTYP=RALF or CONST is allowed for ALT data",
       "line 2)"},
      {"zero_points", "Z\nBANK 1 0 1 CONST 1000 5 0 0 STD\n", " Error in Intensity file, check your instr parameter!",
       "line 2)"},
      {"ralf_zero_width", "W\nBANK 1 3 1 RALF 32000 320 0 0 ALT\n" + alt_line({{{32000, 5, 1}}, {{32000, 5, 1}}, {{32320, 5, 1}}}),
       " Error in the input GSAS-file: RALF positions not increasing", "line 3)"},
      {"bad_field", "B\nBANK 1 2 1 CONST 1000 5 0 0 STD\n 1 12x.0 1   4.0\n",
       " Error in the input GSAS-file: unreadable data record", "line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    read_gsas(c.text);
    ASSERT_TRUE(DiffPatt_Error);
    // rfind from position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(testing::error_text().rfind(c.message, 0), 0u) << testing::error_text();
    EXPECT_NE(testing::error_text().find(c.line), std::string::npos) << testing::error_text();
  }
}

// ---- Multi-bank profiles

Diffraction_Pattern_Type isis_one(const std::string& text, int& count, std::vector<Diffraction_Pattern_Type>& pats) {
  textio::open_unit_text(testing::kUnit, text);
  Read_Pattern_ISIS(testing::kUnit, pats, count);
  textio::close_unit(testing::kUnit);
  // Returns a copy of the first bank; the others stay in the caller's vector. The vector therefore
  // needs at least one element, also when the read fails.
  return pats[0];
}

TEST(ReadPatternISIS, FactorDefaultsTo1000) {
  std::vector<Diffraction_Pattern_Type> pats(2);
  // The count goes in as the size of the vector and comes back as the number of banks read, here
  // 1. It has to be set again before another read.
  int count = 2;
  const auto pat = isis_one("No factor\nBANK 1\n1000 0.5 0.01\n1010 0.25 0.02\n1020 1.0 0.03\n", count, pats);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(count, 1);
  // With no fac_y line both columns are multiplied by 1000 before the deviation is squared: 0.5
  // gives 500, and 0.01 gives 10^2 = 100.
  EXPECT_FLOAT_EQ(pat.Y[0], 500.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[0], 100.0f);
  EXPECT_NEAR(pat.Sigma[2], 900.0f, 1.0e-2f);
  EXPECT_FLOAT_EQ(pat.Step, 10.0f);
  EXPECT_FLOAT_EQ(pat.X_Max, 1020.0f);
}

TEST(ReadPatternISIS, ZeroDeviationsAndTheEndOfABank) {
  std::vector<Diffraction_Pattern_Type> pats(3);
  int count = 3;
  // Bank 1: a zero deviation gives the factor; bank 2 has none at all
  // (variances |y|) and ends on a line of zeros; a comment is skipped.
  isis_one("Zeros\n fac_y 1\nBANK 1\n100 5 0\n110 6 2\nBANK 2\n200 7 0\n! note\n210 -8 0\n0 0 0\n220 9 0\n", count,
           pats);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(pats[0].Sigma[0], 1.0f);
  EXPECT_FLOAT_EQ(pats[0].Sigma[1], 4.0f);
  // The zero line ends bank 2 after two points. The line at 220 behind it neither joins the bank
  // nor counts as a failure.
  EXPECT_EQ(pats[1].Npts, 2);
  // With no deviation in the whole bank the variance is |-8| = 8, whereas the lone zero in bank 1
  // became 1.
  EXPECT_FLOAT_EQ(pats[1].Sigma[1], 8.0f);
  EXPECT_FLOAT_EQ(pats[1].X_Max, 210.0f);
}

TEST(ReadPatternISIS, HistogramBanksPerUnitOfX) {
  std::vector<Diffraction_Pattern_Type> pats(2);
  int count = 2;
  // Bin edges 1000, 1010, 1030: two bins of 10 and 20; a blank line ends bank 1.
  isis_one("RALF\nfac_y 1\nBANK 1 RALF\n1000 100 10\n1010 200 20\n1030 0.5 0.5\n\nBANK 2\n5 10 1\n6 10 1\n7 1 1\n",
           count, pats);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pats[0].Npts, 2);
  // 100 / 10 = 10 and 200 / 20 = 10: unequal counts give the same height once each is divided by
  // its own width. The deviations go the same way, (10 / 10)^2 and (20 / 20)^2.
  EXPECT_FLOAT_EQ(pats[0].Y[0], 10.0f);
  EXPECT_FLOAT_EQ(pats[0].Y[1], 10.0f);
  EXPECT_FLOAT_EQ(pats[0].Sigma[0], 1.0f);
  EXPECT_FLOAT_EQ(pats[0].Sigma[1], 1.0f);
  EXPECT_FLOAT_EQ(pats[0].Step, 30.0f);
  // Three lines again make two bins, although the BANK 2 line does not carry the word RALF itself.
  EXPECT_EQ(pats[1].Npts, 2);

  // A file read after it without "RALF" is read as ordinary data.
  count = 2;
  isis_one("Plain\nfac_y 1\nBANK 1\n1000 100 10\n1010 200 20\n", count, pats);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // Both lines are points now, and the second keeps its 200 undivided, so nothing of the histogram
  // treatment is left over from the read before.
  EXPECT_EQ(pats[0].Npts, 2);
  EXPECT_FLOAT_EQ(pats[0].Y[1], 200.0f);
}

TEST(ReadPatternISIS, FailuresNameTheirLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
    const char* line;
  };
  const Case cases[] = {
      {"bad_data", "T\nBANK 1\n1 2 3\n4 x 6\n", " Error reading an ISIS profile DATA file", "line 4)"},
      {"blank_data_line", "T\nBANK 1\n1 2 3\n\n", " Error reading an ISIS profile DATA file", "line 4)"},
      {"empty_bank", "T\nBANK 1\nBANK 2\n1 2 3\n", " Attempt to allocate Diffraction_Pattern with 0-dimension ",
       "line 2)"},
      {"zero_bin", "T\nBANK 1 RALF\n1 2 3\n1 2 3\n2 2 2\n", " Error in Intensity file, RALF bins not increasing in x!",
       "line 5)"},
      {"no_bank", "T\n1 2 3\n", " Error in Intensity file, no BANK line found!", "line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Diffraction_Pattern_Type> pats(3);
    int count = 3;
    isis_one(c.text, count, pats);
    ASSERT_TRUE(DiffPatt_Error);
    EXPECT_EQ(testing::error_text().rfind(c.message, 0), 0u) << testing::error_text();
    EXPECT_NE(testing::error_text().find(c.line), std::string::npos) << testing::error_text();
  }
}

}  // namespace test_patterns_read_gsas
}  // namespace tavelox::patterns
