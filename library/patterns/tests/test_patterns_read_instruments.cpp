// The six fixed-layout readers, each on a small file built here in its own
// columns: point counts from the ranges, the variance rules, and the mended
// faults (non-negative variances, KP1's zero step and last data line, NLS
// reading every block it has).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_instruments {

// line with text placed from column col (1-based), blank-padded as needed.
std::string put_at(std::string line, std::size_t col, const std::string& text) {
  // Grows the line to hold the text's last column: eight characters at column 24 need 23 + 8 = 31.
  // This has to come before the replace, which throws when its start lies beyond the end of the
  // string.
  if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
  // Overwrites as many characters as it puts in, so fields already placed further right keep their
  // columns. Columns count from 1, hence the - 1.
  line.replace(col - 1, text.size(), text);
  return line;
}

// Gives counts from 100 to 349 that repeat only after 250 points, so a value read from a
// neighbouring point or line does not pass for the right one. For example, point 1 gives 137 and
// point 7 gives 100 + 259 % 250 = 109.
float count_of(int i) { return static_cast<float>(100 + (i * 37) % 250); }

// Ten (cell count, intensity) pairs a line, the count in width 2 and the
// intensity in `width` columns.
std::string pair_lines(int n, int width, int cells, int first = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // `first` shifts the series of counts but not the line breaks, which follow i.
    s += textio::fmt_i(cells, 2) + textio::fmt_f(count_of(first + i), width, 0);
    // Breaks after each tenth pair and after the last one. The two conditions share one test so
    // that n = 20 does not end in an extra blank line.
    if (i % 10 == 9 || i == n - 1) s += "\n";
  }
  return s;
}

std::string tens(int n, float (*value)(int), int first = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += textio::fmt_f(value(first + i), 8, 0);
    if (i % 10 == 9 || i == n - 1) s += "\n";
  }
  return s;
}

// Deviations run from 3 to 7 and are never zero, so the rule for zero deviations stays out of the
// tests that use them.
float deviation_of(int i) { return static_cast<float>(3 + i % 5); }

TEST(ReadPatternKP2, HeaderColumnsCountsAndCells) {
  // Only the columns used below are filled: monitor at 1, start at 24, step at 77, set temperature
  // at 86 and sample temperature at 104. The rest stays blank.
  std::string l4 = put_at("", 1, textio::fmt_f(50000.0f, 13, 0));
  l4 = put_at(l4, 24, "   5.000");
  l4 = put_at(l4, 77, textio::fmt_f(0.1f, 9, 3));
  l4 = put_at(l4, 86, textio::fmt_f(300.0f, 9, 3));
  l4 = put_at(l4, 104, "     1500");  // no point: three implied decimals
  std::string data = pair_lines(25, 8, 2);
  // A pair is 2 + 8 = 10 characters long, so point 1 has its cell count at offset 0 and point 2 at
  // offset 10.
  data.replace(0, 2, " 0");   // point 1: no cell counted
  data.replace(10, 2, "-1");  // point 2: a negative count
  const std::string text = "ignored\nFirst part\nsecond part\n" + l4 + "\n  25\n" + data + "end\n";
  const auto pat = testing::read_text(&Read_Pattern_KP2, text);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Title, "First part second part");
  EXPECT_EQ(pat.Npts, 25);
  EXPECT_FLOAT_EQ(pat.Monitor, 50000.0f);
  EXPECT_FLOAT_EQ(pat.X_Min, 5.0f);
  EXPECT_FLOAT_EQ(pat.Step, 0.1f);
  EXPECT_FLOAT_EQ(pat.T_Setting, 300.0f);
  EXPECT_FLOAT_EQ(pat.T_Sample, 1.5f);
  // 25 points from 5.0 in steps of 0.1 end at 5.0 + 24 * 0.1 = 7.4.
  EXPECT_FLOAT_EQ(pat.X_Max, 7.4f);
  EXPECT_FLOAT_EQ(pat.X[24], 7.4f);
  // Cell counts of 0 and -1 both act as 1, so the variance is the full count. The other points
  // were seen by two cells and get half of theirs.
  EXPECT_EQ(pat.Sigma[0], count_of(0));
  EXPECT_EQ(pat.Sigma[1], count_of(1));
  for (int i = 2; i < 25; ++i) EXPECT_EQ(pat.Sigma[static_cast<std::size_t>(i)], count_of(i) / 2.0f) << i;
  // Without the record after the data the file is incomplete.
  testing::read_text(&Read_Pattern_KP2, text.substr(0, text.size() - 4));
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text().rfind(" Error in Intensity file, check your instr parameter! (line 8)", 0), 0u)
      << testing::error_text();
}

std::string nq3_file(int flag, float b, float c) {
  std::string s = "NQ3 title\nline two\nline three\n! comment\n  ! another\n";
  // The header numbers are points, sample temperature, a value not looked at here, the flag for
  // deviations, and the two monitor values b and c.
  s += "  30 4.5 5.0 " + std::to_string(flag) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
  // 30 points from 10.0 in steps of 0.5 end at 10.0 + 29 * 0.5 = 24.5, so the range agrees with
  // the point count in the line before.
  s += "10.0 0.5 24.5\n" + tens(30, &count_of);
  // The second block is written only when the flag announces it.
  if (flag != 0) s += tens(30, &deviation_of);
  return s;
}

TEST(ReadPatternNQ3, MonitorRatioScalesVariances) {
  struct Case {
    const char* name;
    int flag;
    // Variances are count * b / c, so 2000 / 1000 doubles them: the first count 100 gets 200. With
    // c = 1 no scaling takes place. The last ratio is not used, because given deviations are
    // squared without it.
    float b, c, ratio;
  } cases[] = {{"B/C = 2", 0, 2000.0f, 1000.0f, 2.0f}, {"C not above 1", 0, 2000.0f, 1.0f, 1.0f},
               {"deviations given", 1, 2000.0f, 1000.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pat = testing::read_text(&Read_Pattern_NQ3, nq3_file(c.flag, c.b, c.c));
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(pat.Npts, 30);
    EXPECT_EQ(pat.Title, "NQ3 title");
    EXPECT_FLOAT_EQ(pat.T_Sample, 4.5f);
    EXPECT_FLOAT_EQ(pat.Monitor, c.b);
    EXPECT_FLOAT_EQ(pat.X_Max, 24.5f);
    for (int i = 0; i < 30; ++i) {
      const float expected = c.flag != 0 ? deviation_of(i) * deviation_of(i) : c.ratio * count_of(i);
      EXPECT_EQ(pat.Sigma[static_cast<std::size_t>(i)], expected) << i;
    }
  }
  testing::read_text(&Read_Pattern_NQ3, "t\na\nb\n! only comments\n");
  EXPECT_EQ(testing::error_text(), " Error in Intensity file, check your instr parameter!  (line 4)");
}

TEST(ReadPatternDMC, PointsFromTheRangeAndOptionalDeviations) {
  // The range gives the number of points: (30 - 10) / 0.25 + 1 = 81. No count is written in the
  // file.
  const std::string head = "DMC title\nsecond\n10.0 0.25 30.0\n";
  auto pat = testing::read_text(&Read_Pattern_DMC, head + tens(81, &count_of));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 81);
  // Exact comparison works because steps of 0.25 have no rounding in binary.
  EXPECT_EQ(pat.X_Max, 30.0f);
  for (int i = 0; i < 81; ++i) EXPECT_EQ(pat.Sigma[static_cast<std::size_t>(i)], count_of(i));
  // A second block of the same length is taken as deviations and squared; without it the counts
  // themselves were the variances.
  pat = testing::read_text(&Read_Pattern_DMC, head + tens(81, &count_of) + tens(81, &deviation_of));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  for (int i = 0; i < 81; ++i) EXPECT_EQ(pat.Sigma[static_cast<std::size_t>(i)], deviation_of(i) * deviation_of(i));
  // (14.5 - 10) / 0.25 + 1 = 19 points are refused at the range line although the 19 counts are
  // there.
  pat = testing::read_text(&Read_Pattern_DMC, "t\ns\n10.0 0.25 14.5\n" + tens(19, &count_of));
  EXPECT_EQ(testing::error_text(), " Number of points too low! check your instr parameter! (line 3)");
  // A negative count (after a background subtraction) has no square root.
  pat = testing::read_text(&Read_Pattern_DMC, head + "     -25" + tens(80, &count_of, 1));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Y[0], -25.0f);
  EXPECT_EQ(pat.Sigma[0], 25.0f);
}

std::string kp1_file(float step, int lines, int cells, bool marker = true) {
  std::string s = "KP1 title\n" + put_at("", 17, textio::fmt_f(step, 8, 3)) + "\n   2.000\n" +
                  textio::fmt_f(4000.0f, 8, 0) + textio::fmt_f(1000.0f, 8, 0) + "\n";
  s += pair_lines(10 * lines, 6, cells);
  // The line with -1000 marks the end of the data and holds no point.
  if (marker) s += " 0 -1000\n";
  return s;
}

TEST(ReadPatternKP1, KeepsEveryDataLineBeforeTheMarker) {
  const auto pat = testing::read_text(&Read_Pattern_KP1, kp1_file(0.05f, 199, 2));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 1990);
  ASSERT_EQ(pat.Y.size(), 1990u);
  EXPECT_EQ(pat.Y[1989], count_of(1989));
  // The start 2.0 stands on the third header line and is followed by 1989 steps.
  EXPECT_FLOAT_EQ(pat.X_Max, 2.0f + 1989 * 0.05f);
  EXPECT_FLOAT_EQ(pat.Monitor, 4000.0f);
  // Variance is count * 4 / 2 for the monitor ratio and two cells. Going on by 97 lands on each of
  // the ten places in a line in turn, without checking all 1990 points.
  for (std::size_t i = 0; i < 1990; i += 97) EXPECT_EQ(pat.Sigma[i], pat.Y[i] * 4.0f / 2.0f) << i;
}

TEST(ReadPatternKP1, ZeroStepAndNegativeCellsAndTheLineLimit) {
  // The number of lines allowed is found by dividing by the step, so a step of zero has to be
  // refused at the end of the header.
  testing::read_text(&Read_Pattern_KP1, kp1_file(0.0f, 3, 2));
  EXPECT_EQ(testing::error_text(), " Error in Intensity file, Step value was zero! (line 4)");
  const auto pat = testing::read_text(&Read_Pattern_KP1, kp1_file(0.05f, 4, -1));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // A cell count of -1 acts as 1, leaving only the monitor ratio: 211 * 4 = 844.
  EXPECT_EQ(pat.Sigma[3], count_of(3) * 4.0f);
  // Step 9 allows nint(18/9) = 2 data lines: the rest is not read.
  const auto two = testing::read_text(&Read_Pattern_KP1, kp1_file(9.0f, 5, 1, false));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(two.Npts, 20);
}

TEST(ReadPatternKP1Old, PointsFromTheRange) {
  const auto pat = testing::read_text(&Read_Pattern_KP1_Old, "0 0.25 50\n" + pair_lines(201, 6, 4));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 201);
  // The old format has no title line, so the reader supplies this fixed text.
  EXPECT_EQ(pat.Title, " No title: data format -> old KP1");
  EXPECT_EQ(pat.Y[200], count_of(200));
  EXPECT_EQ(pat.Sigma[200], count_of(200) / 4.0f);
  testing::read_text(&Read_Pattern_KP1_Old, "0 0.25 50\n" + pair_lines(150, 6, 4));
  EXPECT_EQ(testing::error_text(), " Error in Intensity file, check your instr parameter! (line 16)");
}

std::string nls_blocks(int blocks) {
  std::string s;
  // A block is a line of ten counts followed by a line of their ten deviations. Starting each
  // block at 10 * b lets point i be checked against count_of(i) whatever block it came from.
  for (int b = 0; b < blocks; ++b) s += tens(10, &count_of, 10 * b) + tens(10, &deviation_of, 10 * b);
  return s;
}

TEST(ReadPatternNLS, ReadsEveryBlockItHas) {
  const std::string head = "! NLS run 12\n! second comment\n0 0.5 499.5\n";
  // The range 0 to 499.5 stands for 1000 points, yet 99 blocks are accepted as 990, and X_Max
  // follows the points read: 989 * 0.5 = 494.5.
  auto pat = testing::read_text(&Read_Pattern_NLS, head + nls_blocks(99));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Title, "! NLS run 12");
  EXPECT_EQ(pat.Npts, 990);
  EXPECT_FLOAT_EQ(pat.X_Max, 494.5f);
  EXPECT_EQ(pat.Y[989], count_of(989));
  EXPECT_EQ(pat.Sigma[989], deviation_of(989) * deviation_of(989));
  pat = testing::read_text(&Read_Pattern_NLS, head + nls_blocks(100));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 1000);
  EXPECT_EQ(pat.X_Max, 499.5f);
  EXPECT_EQ(pat.Y[999], count_of(999));
  // A zero deviation, the first point's too, gives variance 1.
  pat = testing::read_text(&Read_Pattern_NLS, "0 1 29\n" + std::string(8 * 10, ' ').replace(7, 1, "5") + "\n" +
                                                  std::string(10 * 8, ' ') + "\n" + nls_blocks(2));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Sigma[0], 1.0f);
  EXPECT_EQ(pat.Y[0], 5.0f);
  testing::read_text(&Read_Pattern_NLS, head + nls_blocks(50) + tens(10, &count_of));
  EXPECT_EQ(testing::error_text(), " Error in (NLS) Intensity file, check your instr parameter!2 (line 104)");
  testing::read_text(&Read_Pattern_NLS, head + nls_blocks(50));
  EXPECT_EQ(testing::error_text(), " Error in (NLS) Intensity file, check your instr parameter!1 (line 103)");
}

}  // namespace test_patterns_read_instruments
}  // namespace tavelox::patterns
