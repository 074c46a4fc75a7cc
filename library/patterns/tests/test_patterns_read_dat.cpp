// The constant-step reader: the fixture against xylib's reading of it, the
// range-line forms, title and comment lines, and its failures with the file
// and line they name.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_dat {

// Builds n integer counts cycling through first to first + 16, ten to a line. A closing newline is
// added whatever n is, so 15 values make two lines, while 30 make three lines and an empty fourth.
// The line numbers expected in the truncation tests rest on this layout.
std::string intensities(int n, int first = 100) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(first + i % 17) + ((i % 10 == 9) ? "\n" : " ");
  return s + "\n";
}

TEST(ReadPatternDat, FixtureMatchesXylibPointByPoint) {
  const Diffraction_Pattern_Type pat = testing::read_file(&Read_Pattern_Dat, "dat_constant_step.dat");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto ref = testing::numeric_rows(testing::data_path("dat_constant_step.dat.xyconv.txt"));
  ASSERT_EQ(pat.Npts, 1801);
  ASSERT_EQ(ref.size(), 1801u);
  // X_Max has to be exactly 100, but the last abscissa gets a tolerance, since 1800 steps held in
  // float need not land exactly on 100.
  EXPECT_EQ(pat.X_Max, 100.0f);
  EXPECT_NEAR(pat.X[1800], 100.0f, 1e-4f);
  EXPECT_EQ(pat.Title, "Constant-step fixture");
  EXPECT_EQ(pat.Legend_X, "2theta(degrees)");
  EXPECT_EQ(pat.Scattering_Variable, "2theta");
  for (std::size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // The tolerance is relative because X is float. The intensities below must be the very float
    // the reference value converts to, and each variance equals its count.
    EXPECT_NEAR(pat.X[i], ref[i][0], 2e-5 * std::abs(ref[i][0]));
    EXPECT_EQ(pat.Y[i], static_cast<float>(ref[i][1]));
    EXPECT_EQ(pat.Sigma[i], pat.Y[i]);
  }
}

struct Dat_Case {
  const char* name;
  std::string text;
  int npts;         // expected points (0 when an error is expected)
  const char* msg;  // start of the expected message, or ""
};

TEST(ReadPatternDat, RangeLinesTitlesAndFailures) {
  // Two comment lines are mixed in with the seven titles to show that they do not count towards
  // the limit of seven; adding t8 alone makes the file fail.
  const std::string seven_titles = "t1\nt2\n! c\nt3\nt4\n# c\nt5\nt6\nt7\n";
  std::string bank = "BANK 1 20";
  // Padding to 46 characters puts the start value at column 47. The zero-step bank row cuts the
  // line at the same 46 and appends its own numbers.
  bank.resize(46, ' ');
  bank += "10.0 0.5 0 0 STD";
  const Dat_Case cases[] = {
      {"half rounds away from zero", "0 1 99.5\n" + intensities(101), 101, ""},
      {"bank line", bank + "\n" + intensities(20), 20, ""},
      {"seven title lines", seven_titles + "10 1 30\n" + intensities(21), 21, ""},
      {"eight title lines", seven_titles + "t8\n10 1 30\n" + intensities(21), 0,
       " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !"},
      {"zero step", "10 0 30\n" + intensities(21), 0, " Error in Intensity file, Step value was zero!"},
      {"bank zero step", bank.substr(0, 46) + "10.0 0.0\n" + intensities(20), 0,
       " Error in Intensity file, Step value was zero!"},
      {"nine points", "1 1 9\n" + intensities(9), 0,
       " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
      {"truncated", "10 1 30\n" + intensities(15), 0,
       " Error in Intensity file, Number of intensities values is wrong!! (line 3)"},
      {"no range line", "title\n! only comments\n", 0, " End of file *.dat (line 2)"},
      {"bad intensity", "10 1 30\n1 2 3 x 5\n", 0, " Error in Intensity file, Number of intensities values is wrong!!"},
  };
  for (const Dat_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Diffraction_Pattern_Type pat = testing::read_text(&Read_Pattern_Dat, c.text);
    if (c.npts > 0) {
      ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
      EXPECT_EQ(pat.Npts, c.npts);
      EXPECT_EQ(pat.X.size(), static_cast<std::size_t>(c.npts));
    } else {
      ASSERT_TRUE(DiffPatt_Error);
      // Only the start of the message is compared, so a row may include the line number or stop
      // before it.
      EXPECT_EQ(testing::error_text().rfind(c.msg, 0), 0u) << testing::error_text();
    }
  }
}

TEST(ReadPatternDat, TitleRulesAndComments) {
  {
    SCOPED_TRACE("text after the range replaces a TITLE comment");
    // Two blanks follow the 30 in the range line and one of them survives in the expected title,
    // so the text is not trimmed on the left.
    const auto pat = testing::read_text(&Read_Pattern_Dat,
                                        "! TITLE From comment\nline title\n10 1 30  Range title\n" + intensities(21));
    EXPECT_EQ(pat.Title, " Range title");
  }
  {
    SCOPED_TRACE("TITLE comment beats a later title line");
    const auto pat = testing::read_text(&Read_Pattern_Dat, "! TITLE From comment\nline title\n10 1 30\n" + intensities(21));
    EXPECT_EQ(pat.Title, "From comment");
  }
  {
    SCOPED_TRACE("a word and two numbers is a title line; TSAMP read from it");
    // The line serves twice: it is kept whole as the title, and the number after TSAMP becomes the
    // sample temperature.
    const auto pat = testing::read_text(&Read_Pattern_Dat, "Sample TSAMP 4.2 K\n10 1 30\n" + intensities(21));
    EXPECT_EQ(pat.Title, "Sample TSAMP 4.2 K");
    EXPECT_FLOAT_EQ(pat.T_Sample, 4.2f);
  }
  {
    SCOPED_TRACE("legends and temperature from comments");
    // Both comment signs are used here, and a legend may follow its key after a colon or an equals
    // sign.
    const auto pat = testing::read_text(
        &Read_Pattern_Dat, "! Legend_Y: Counts\n# TSAMP 300.5\n! Legend_X=d-spacing\n10 1 30\n" + intensities(21));
    EXPECT_EQ(pat.Legend_Y, "Counts");
    EXPECT_EQ(pat.Legend_X, "d-spacing");
    EXPECT_FLOAT_EQ(pat.T_Sample, 300.5f);
  }
}

TEST(ReadPatternDat, ScatteringVariableBecomesTofBeyond180) {
  const int n = 3801;  // 1000 to 20000 by 5
  auto pat = testing::read_text(&Read_Pattern_Dat, "1000 5 20000\n" + intensities(n));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, n);
  EXPECT_EQ(pat.Scattering_Variable, "TOF");
  // The same range as above, but a variable named in a comment wins over the guess made from the
  // large x values.
  pat = testing::read_text(&Read_Pattern_Dat, "! Scattering variable: Energy\n1000 5 20000\n" + intensities(n));
  EXPECT_EQ(pat.Scattering_Variable, "Energy");
}

TEST(ReadPatternDat, NegativeIntensityGivesPositiveVariance) {
  // Three values plus 18 make the 21 points of the range. The first data line holds 13 of them and
  // the second 8, so the reader may not rely on a fixed number per line.
  const auto pat = testing::read_text(&Read_Pattern_Dat, "10 1 30\n-4 5 -6.5 " + intensities(18));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Y[0], -4.0f);
  // Only the variance takes the absolute value; Y and Y_Min keep the sign.
  EXPECT_EQ(pat.Sigma[0], 4.0f);
  EXPECT_EQ(pat.Sigma[2], 6.5f);
  EXPECT_EQ(pat.Sigma[1], 5.0f);
  EXPECT_EQ(pat.Y_Min, -6.5f);
}

TEST(ReadPatternDat, TruncatedFileNamesFileAndLine) {
  const std::string path = testing::scratch("truncated_pattern.dat");
  // Three lines of ten counts and an empty last line, of the 41 promised.
  testing::write_file(path, "! cut short\nTitle\n10 0.5 30\n" + intensities(30));
  testing::read_file(&Read_Pattern_Dat, path);
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(),
            " Error in Intensity file, Number of intensities values is wrong!! (file truncated_pattern.dat, line 7)");
}

}  // namespace test_patterns_read_dat
}  // namespace tavelox::patterns
