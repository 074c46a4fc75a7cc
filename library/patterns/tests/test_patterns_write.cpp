// The writers: round trips through the readers, the line layouts, excluded
// points (averaged in the fixed-step files, absent from XYSigma files, the
// caller's pattern untouched) and the refusal of numbers that fill their
// fields.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_write {

// Sends a synthetic pattern through the writers and checks the result in two ways: as raw lines,
// which fixes the layout, and through the matching reader, which shows that the numbers survive.
// The sample record supplies the input, the scratch folder holds the files, and writers and
// readers report through the same error flag. That flag is therefore checked after the write and
// before the read wherever a failed write could be mistaken for a reading error.
Diffraction_Pattern_Type sample(int n) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, n);
  pat.Title = "Round trip";
  pat.Kind = "neutrons_cw";
  pat.Scattering_Variable = "2theta";
  pat.Instrument = "  0  - Free format";
  pat.Conversion = {1.5405f, 1.5443f, 0.5f, 0.0f, 0.0f};
  pat.Step = 0.25f;
  pat.Constant_Step = true;
  pat.T_Sample = 10.0f;
  pat.T_Setting = 12.0f;
  pat.Monitor = 1000.0f;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    pat.X[k] = 10.0f + 0.25f * static_cast<float>(i);
    // Whole numbers from 100 to 499 that do not simply rise: point 8 has 471 and point 9 wraps
    // round to 124. They fit the integer fields without rounding.
    pat.Y[k] = static_cast<float>(100 + (i * 53) % 400);
    // The deviations run 2, 2.5 and so on up to 5, then start again. Their squares are exact in
    // single precision, so taking the root and squaring again loses nothing.
    const float s = 2.0f + 0.5f * static_cast<float>(i % 7);
    pat.Sigma[k] = s * s;
  }
  // The limits are set by hand from the arrays. A test that changes a point later must also change
  // the limit if it matters there.
  pat.X_Min = pat.X.front();
  pat.X_Max = pat.X.back();
  pat.Y_Min = *std::min_element(pat.Y.begin(), pat.Y.end());
  pat.Y_Max = *std::max_element(pat.Y.begin(), pat.Y.end());
  return pat;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  // The text keeps its line ends as stored, and a final newline does not add an empty last line,
  // so the line counts in the tests are exact.
  std::istringstream in(testing::file_text(path));
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

Diffraction_Pattern_Type read_back(testing::Reader reader, const std::string& path) {
  return testing::read_file(reader, path);
}

// Default arguments are not part of a function's type, and a Reader pointer needs exactly two
// parameters. The wrapper supplies that form.
void read_xy(int unit, Diffraction_Pattern_Type& pat) { Read_Pattern_XYSigma(unit, pat); }

TEST(WritePatterns, RoundTripsAreExact) {
  // X runs from 10 to 19 in quarters, and counts and deviations are short decimals too. They pass
  // through text unchanged, which is why whole vectors are compared without a tolerance.
  const Diffraction_Pattern_Type pat = sample(37);
  {
    SCOPED_TRACE("XYSigma");
    const std::string path = testing::scratch("round.xys");
    Write_Pattern_XYSigma(path, pat);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    const auto back = read_back(&read_xy, path);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(back.X, pat.X);
    EXPECT_EQ(back.Y, pat.Y);
    // The file holds deviations and the record variances: 4 is written as 2.00000 and squared
    // again on reading.
    EXPECT_EQ(back.Sigma, pat.Sigma);
    EXPECT_EQ(back.Title, pat.Title);
    EXPECT_TRUE(back.Constant_Step);
    EXPECT_FLOAT_EQ(back.Step, 0.25f);
    EXPECT_EQ(back.T_Sample, 10.0f);
  }
  {
    SCOPED_TRACE("INSTR5 with deviations, read as code 5");
    const std::string path = testing::scratch("round5.dat");
    // The last argument asks for the deviations to be written after the counts. Without them the
    // reader could not return the sample's Sigma, which does not follow from Y.
    Write_Pattern_INSTR5(path, pat, nullptr, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    const auto back = read_back(&Read_Pattern_NQ3, path);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(back.X, pat.X);
    EXPECT_EQ(back.Y, pat.Y);
    EXPECT_EQ(back.Sigma, pat.Sigma);
    EXPECT_EQ(back.T_Setting, 12.0f);
  }
  {
    SCOPED_TRACE("INSTR0, read by the constant-step reader");
    Diffraction_Pattern_Type counts = pat;
    counts.Sigma = counts.Y;  // counting statistics, which that reader assumes
    const std::string path = testing::scratch("round0.dat");
    Write_Pattern_INSTR0(path, counts);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    const auto back = read_back(&Read_Pattern_Dat, path);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(back.X, counts.X);
    EXPECT_EQ(back.Y, counts.Y);
    EXPECT_EQ(back.Sigma, counts.Sigma);
    EXPECT_EQ(back.Title, " Round trip");  // the title starts at the second character after the range
  }
}

TEST(WritePatterns, StandardDeviationsAreWrittenAsStored) {
  // A pattern whose Sigma holds standard deviations (read with the request
  // for them): the files hold those deviations, so reading back gives the
  // variances of the original.
  const Diffraction_Pattern_Type variances = sample(19);
  Diffraction_Pattern_Type deviations = variances;
  // The roots are exact here, so squaring them on reading must give back the original variances
  // bit for bit.
  for (float& s : deviations.Sigma) s = std::sqrt(s);
  deviations.Sigma_Is_Variance = false;
  {
    SCOPED_TRACE("XYSigma");
    const std::string path = testing::scratch("deviations.xys");
    Write_Pattern_XYSigma(path, deviations);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    // Index 9 is the first data row, after nine header lines. The stored deviation 2 must appear
    // as it is; a second square root would print 1.41421.
    EXPECT_EQ(lines_of(path)[9], "      10.00000     100.00000       2.00000");
    const auto back = read_back(&read_xy, path);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(back.Sigma, variances.Sigma);
  }
  {
    SCOPED_TRACE("INSTR5 with deviations");
    const std::string path = testing::scratch("deviations5.dat");
    Write_Pattern_INSTR5(path, deviations, nullptr, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    const auto back = read_back(&Read_Pattern_NQ3, path);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(back.Sigma, variances.Sigma);
  }
}

TEST(WritePatterns, LayoutsOfTwentyFivePoints) {
  const Diffraction_Pattern_Type pat = sample(25);
  const std::string p0 = testing::scratch("lay0.dat");
  Write_Pattern_INSTR0(p0, pat);
  const auto l0 = lines_of(p0);
  // One range line, then ten counts of eight characters per line: 25 points give two lines of 80
  // and one of 5 x 8 = 40. The last X in the range line is 10 + 24 x 0.25 = 16.
  ASSERT_EQ(l0.size(), 4u);
  EXPECT_EQ(l0[0], "      10.000000       0.250000      16.000000  Round trip");
  EXPECT_EQ(l0[1].size(), 80u);
  EXPECT_EQ(l0[2].size(), 80u);
  EXPECT_EQ(l0[3].size(), 40u);
  EXPECT_EQ(l0[1].substr(0, 16), "     100     153");
  const std::string p5 = testing::scratch("lay5.dat");
  Write_Pattern_INSTR5(p5, pat);
  const auto l5 = lines_of(p5);
  // Five header lines, then eight values of 14 characters per line: 25 points fill three lines and
  // leave a single value, which explains the length of 14 below.
  ASSERT_EQ(l5.size(), 9u);
  EXPECT_EQ(l5[1], "neutrons_cw 2theta, Wavelength (angstroms):    1.54050");
  EXPECT_EQ(l5[3], "    25     10.000    12.000    0               0.0            1000.0");
  EXPECT_EQ(l5[4], "    10.00000     0.25000    16.00000");
  EXPECT_EQ(l5[8].size(), 14u);
  const std::string px = testing::scratch("layx.xys");
  Write_Pattern_XYSigma(px, pat);
  const auto lx = lines_of(px);
  // Nine header lines and one row for each of the 25 points.
  ASSERT_EQ(lx.size(), 34u);
  EXPECT_EQ(lx[3], "FILE: " + px + "   Wavelengths:   1.54050  1.54430  0.50000");
  EXPECT_EQ(lx[5], "INTER   1.0000  1.0000  2 0.25000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  EXPECT_EQ(lx[6], "! MONITOR & N POINTS      1000.00      25");
  EXPECT_EQ(lx[8], "!     2theta            Y          Sigma ");
  EXPECT_EQ(lx[9], "      10.00000     100.00000       2.00000");
}

TEST(WritePatterns, ExcludedPointsAveragedInFileOnly) {
  const Diffraction_Pattern_Type pat = sample(12);
  const Diffraction_Pattern_Type before = pat;
  std::vector<bool> excluded(12, false);
  excluded[4] = excluded[5] = true;  // points 5 and 6
  // Both excluded points get the plain mean of the nearest included neighbours, not a sloping line
  // between them: (259 + 418) / 2 = 338.5 for each. Two decimals hold that exactly, so equality
  // can be tested after reading.
  const float mean = (pat.Y[3] + pat.Y[6]) * 0.5f;
  const std::string p5 = testing::scratch("excl5.dat");
  Write_Pattern_INSTR5(p5, pat, &excluded);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto back = read_back(&Read_Pattern_NQ3, p5);
  EXPECT_EQ(back.Y[4], mean);
  EXPECT_EQ(back.Y[5], mean);
  EXPECT_EQ(back.Y[3], pat.Y[3]);
  EXPECT_EQ(pat.Y, before.Y);
  const std::string p0 = testing::scratch("excl0.dat");
  Write_Pattern_INSTR0(p0, pat, &excluded);
  // The fixed-step files store no X for a point, so dropping one would shift all those after it.
  // The count has to stay 12.
  EXPECT_EQ(read_back(&Read_Pattern_Dat, p0).Npts, 12);
  const std::string px = testing::scratch("excl.xys");
  // Every row of this format carries its own X, so the two points can be left out and the header
  // counts 10. Its list numbers points from 1, so indices 4 and 5 appear as 5 and 6.
  Write_Pattern_XYSigma(px, pat, &excluded);
  const auto lines = lines_of(px);
  EXPECT_EQ(lines[6], "! MONITOR & N POINTS      1000.00      10");
  EXPECT_EQ(lines[8], "! Excluded points (absent in the file):     5     6");
  EXPECT_EQ(read_back(&read_xy, px).Npts, 10);
  // A mask that excludes nothing still produces the list line, only without numbers. Passing a
  // mask, not its content, decides the form of that header line.
  std::vector<bool> none(12, false);
  Write_Pattern_XYSigma(px, pat, &none);
  EXPECT_EQ(lines_of(px)[8], "! Excluded points (absent in the file):");
}

TEST(WritePatterns, RangeLimitsAndRounding) {
  Diffraction_Pattern_Type pat = sample(12);
  // Halves must round away from zero: 2.5 becomes 3 and -2.5 becomes -3, where rounding to even
  // would give 2 and -2.
  pat.Y[0] = 2.5f;
  pat.Y[1] = -2.5f;
  const std::string p0 = testing::scratch("range0.dat");
  // The last X is 12.75, so a start of 100 selects no point and an end of 1 lies before the first.
  // The output begins with points 1 and 2 all the same.
  Write_Pattern_INSTR0(p0, pat, nullptr, 100.0f, 1.0f);  // both limits fall back
  const auto l0 = lines_of(p0);
  EXPECT_EQ(l0[1].substr(0, 16), "       3      -3");
  // A start between two points moves up to the next one: 10.3 lies between 10.25 and 10.5, so the
  // file starts at 10.5.
  Write_Pattern_INSTR0(p0, pat, nullptr, 10.3f, 11.0f);
  const auto cut = lines_of(p0);
  EXPECT_EQ(cut[0].substr(0, 15), "      10.500000");
  EXPECT_EQ(cut[1].size(), 24u);  // 10.5, 10.75 and 11
}

TEST(WritePatterns, NumbersThatFillTheirFieldLeaveNoFile) {
  // A number must leave at least one blank in its field, or it would run into its neighbour.
  // 12345678 and -1234567 both take all eight places of an integer field, and 12345678.00000 takes
  // all 14 of F14.5. 3.0e12 with two decimals needs 16 places and has only 14.
  struct Case {
    const char* name;
    int writer;  // 0, 5 or the XYSigma writer (1)
    float y;
    const char* what;
  } cases[] = {{"8-digit count", 0, 12345678.0f, "intensity"},
               {"negative 7-digit count", 0, -1234567.0f, "intensity"},
               {"F14.5 filled", 1, 12345678.0f, "value"},
               {"F14.2 overflow", 5, 3.0e12f, "intensity"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diffraction_Pattern_Type pat = sample(15);
    pat.Y[6] = c.y;
    const std::string path = testing::scratch(std::string("refused_") + std::to_string(c.writer) + ".dat");
    // Two cases use the same file name, so a leftover is removed first. The existence check below
    // then speaks for this write alone.
    std::filesystem::remove(path);
    if (c.writer == 0) Write_Pattern_INSTR0(path, pat);
    if (c.writer == 1) Write_Pattern_XYSigma(path, pat);
    if (c.writer == 5) Write_Pattern_INSTR5(path, pat);
    ASSERT_TRUE(DiffPatt_Error);
    // The message counts points from 1, so index 6 is reported as point 7.
    EXPECT_EQ(testing::error_text(), std::string(" The ") + c.what + " of point 7 does not fit its field in the file: " +
                                         path + " (nothing written)");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  Diffraction_Pattern_Type pat = sample(15);
  pat.Y[6] = 9999999.0f;  // seven digits still leave a blank
  const std::string path = testing::scratch("seven.dat");
  Write_Pattern_INSTR0(path, pat);
  // The loop's last pass left the error flag set, so finding it false also shows that a successful
  // write clears it.
  EXPECT_FALSE(DiffPatt_Error) << testing::error_text();
}

TEST(WritePatterns, HighCountsWarnButWriteTheWholeFile) {
  Diffraction_Pattern_Type pat = sample(10);
  pat.Y[3] = 2.0e9f;
  // Changing a point does not update the stored maximum, so both are set. 2000000000.00 takes 13
  // of 14 places, so the value is not refused like 3.0e12 above.
  pat.Y_Max = 2.0e9f;
  const std::string path = testing::scratch("high.dat");
  Write_Pattern_INSTR5(path, pat);
  // The flag is set although the file is complete, so here an error does not mean that nothing was
  // written.
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(), " Too high counts ... format error in the file: " + path + " at writing!");
  const auto lines = lines_of(path);
  // The warning adds one line to the usual five header lines, and ten points need two data lines.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3], "!  Warning! Maximum number of counts above the allowed format     2000000000.0");
  Write_Pattern_XYSigma("/nonexistent-folder/x.xys", sample(10));
  // The flag was already set by the warning, so it is the text that shows the failed opening.
  EXPECT_EQ(testing::error_text(), " Error opening the file: /nonexistent-folder/x.xys for writing!");
}

}  // namespace test_patterns_write
}  // namespace tavelox::patterns
