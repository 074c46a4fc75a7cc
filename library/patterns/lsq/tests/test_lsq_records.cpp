// The module's records and final listing: the weighted chi-square, the limit
// on relative changes, and the correlation and parameter report (golden
// lines written from the report's layout), idempotent on a second call.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "patterns/lsq/lsq_internal.h"
#include "test_lsq_support.h"

namespace test_lsq_records {

using tavelox::Matrix;
using namespace tavelox::lsq;
using tavelox::lsq::testing::captured_lines;

// The third argument list position aside, the second argument limits how many leading elements are
// summed and the first is the divisor: the last call takes one term, 1 * (1 - 0)^2 / 1 = 1,
// although the vectors hold three elements. With no terms the result is exactly 0.
TEST(LsqRecords, WeightedChi2) {
  const std::vector<float> a{1, 2, 3}, w{1, 2, 0.5f}, b{0, 2, 5};
  EXPECT_FLOAT_EQ(Weighted_Chi2(2, 3, a, w, b), 1.5f);  // (1 + 0 + 0.5 * 4) / 2
  EXPECT_EQ(Weighted_Chi2(2, 0, a, w, b), 0.0f);
  EXPECT_FLOAT_EQ(Weighted_Chi2(1, 1, a, w, b), 1.0f);
}

TEST(LsqRecords, LimitParameterChangesPutsBackOnlyPositiveLargeChanges) {
  // Parameters: 2.0 -> 2.3 (15 %, put back), a fixed one, -2.0 -> -3.0
  // (negative: never), 0.0 -> 5.0 (no relative change), 4.0 -> 4.2 (5 %).
  LSQ_Parameter_Vector_Type p;
  p.n_par = 5;
  const float old[] = {2.0f, 9.0f, -2.0f, 0.0f, 4.0f};
  // Code 0 takes no place in the free list, so free index and parameter index part after the
  // first: free_values[1] = -3.0 is compared with values[2] = -2.0, and names[3] belongs to
  // values[4].
  const std::int16_t codes[] = {1, 0, 1, 1, 1};
  for (std::size_t i = 0; i < 5; ++i) {
    p.values[i] = old[i];
    p.codes[i] = codes[i];
  }
  // A reference into the module's own storage, so the marks made by the call can be read through
  // it afterwards.
  std::vector<Name_Text>& names = LSQ_Free_Names();
  names[0] = "Scale";
  names[1] = "Zero";
  names[2] = "Offset";
  names[3] = "Width";
  LSQ_Fit_Controls_Type c;
  c.max_change_pct = 10.0f;
  std::vector<float> free_values{2.3f, -3.0f, 5.0f, 4.2f}, aux{0.1f, 0.2f, 0.3f, 0.4f};
  // The module's records start with the same proposed value and shift as the arguments, so that
  // the checks below show both copies being put back.
  LSQ_Par_Values()[0] = 2.3f;
  LSQ_Par_Shifts()[0] = 0.3f;
  // Neither outcome yields 7, so the -1 here and the 0 after the second call must have been
  // assigned.
  int reset = 7;
  Limit_Parameter_Changes(free_values, aux, reset, c, p);
  EXPECT_EQ(reset, -1);
  EXPECT_EQ(free_values, (std::vector<float>{2.0f, -3.0f, 5.0f, 4.2f}));
  EXPECT_EQ(aux, (std::vector<float>{0.0f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(LSQ_Par_Values()[0], 2.0f);
  EXPECT_EQ(LSQ_Par_Shifts()[0], 0.0f);
  EXPECT_EQ(names[0], "Scale-*");
  EXPECT_EQ(names[1], "Zero");

  // 2.1 against the old 2.0 is a change of 5 %, within the limit of 10 %; the other three values
  // are unchanged from the first call.
  std::vector<float> small{2.1f, -3.0f, 5.0f, 4.2f};
  Limit_Parameter_Changes(small, aux, reset, c, p);
  EXPECT_EQ(reset, 0);
}

// Three free parameters with unit curvature diagonal, so that the inverse
// given is the covariance: correlations 95 (1-2), -95 (1-3) and 0 (2-3).
void set_three_parameter_fit() {
  tavelox::lsq::detail::ensure_order(3);
  Matrix<float>& c = LSQ_Curvature();
  Matrix<float>& v = LSQ_Correlation();
  // Each correlation is cov(i, j) / sqrt(cov(i, i) * cov(j, j)): 3.8 / sqrt(4 * 4) = 0.95 and -1.9
  // / sqrt(4 * 1) = -0.95.
  const float cov[3][3] = {{4.0f, 3.8f, -1.9f}, {3.8f, 4.0f, 0.0f}, {-1.9f, 0.0f, 1.0f}};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      c(i, j) = i == j ? 1.0f : 0.0f;
      v(i, j) = cov[i][j];
    }
  }
  LSQ_Free_Names()[0] = "Scale";
  LSQ_Free_Names()[1] = "Shift";
  LSQ_Free_Names()[2] = "Width";
}

// The text must not be longer than n: the unsigned difference would wrap to a huge count and the
// string constructor would throw. Equal lengths add nothing.
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }
std::string right(const std::string& s, std::size_t n) { return std::string(n - s.size(), ' ') + s; }

TEST(LsqRecords, FinalModelReportInCompactModeTwice) {
  set_three_parameter_fit();
  LSQ_Fit_Controls_Type c;
  // This counts free parameters, not refined ones: five of the six parameters are listed below,
  // but three of them move together.
  c.n_free = 3;
  c.corr_threshold = 70;
  // Parameters 1, 2 and 4 share free parameter 1; 3 is fixed; 5 and 6 are
  // free parameters 2 and 3.
  LSQ_Parameter_Vector_Type p;
  p.n_par = 6;
  // In this mode a code is the number of the free parameter it follows, so repeated codes tie
  // parameters together and 0 keeps one fixed.
  p.compact_codes = true;
  const std::int16_t codes[] = {1, 1, 0, 1, 2, 3};
  for (std::size_t i = 0; i < 6; ++i) {
    p.codes[i] = codes[i];
    // Multiples of 1.5 and 0.25 are exact in binary, so the printed digits carry no rounding
    // noise. The fixed Par3 would show as 4.50000 and must be absent from the list.
    p.values[i] = 1.5f * static_cast<float>(i + 1);
    p.std_devs[i] = 0.25f * static_cast<float>(i);
    p.names[i] = "Par" + std::to_string(i + 1);
  }
  ASSERT_EQ(tavelox::textio::open_unit_capture(41), 0);
  Write_LSQ_Final_Model(1.25f, 41, c, p);
  const std::vector<std::string> first = captured_lines(41);
  tavelox::textio::close_unit(41);
  // The first column counts the listed rows while No.(Model) keeps the position in p, so Par4 is
  // row 3 with number 4. The correlation lines take the free names (Scale, Shift), the list takes
  // p.names. The -95 between Scale and Width has no line, since the comparison with the threshold
  // keeps the sign.
  const std::vector<std::string> expected = {
      "",
      " => Correlation Matrix: ",
      "",
      "    Correlation:  95 > 70% for parameters:   " + right("Scale", 40) + " & " + padded("Shift", 40),
      "",
      " => There are   1 values of Correlation > 70%",
      "",
      "",
      "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
      "      --------------------------------------------------------",
      "",
      "",
      "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation",
      "",
      "    1    " + padded("Par1", 40) + "     1             1.50000             0.00000",
      "    2    " + padded("Par2", 40) + "     2             3.00000             0.25000",
      "    3    " + padded("Par4", 40) + "     4             6.00000             0.75000",
      "    4    " + padded("Par5", 40) + "     5             7.50000             1.00000",
      "    5    " + padded("Par6", 40) + "     6             9.00000             1.25000",
      "",
      " => Final value of Chi2:    1.2500    ",
  };
  EXPECT_EQ(first, expected);
  // The report leaves the module's matrix in percent, with 100 on the diagonal, in place of the
  // covariances it was given.
  EXPECT_FLOAT_EQ(LSQ_Correlation()(0, 1), 95.0f);
  EXPECT_FLOAT_EQ(LSQ_Correlation()(1, 1), 100.0f);

  ASSERT_EQ(tavelox::textio::open_unit_capture(41), 0);
  // This call starts from the percentages left by the first, and 95 / sqrt(100 * 100) is again 95
  // %, so the text must not change.
  Write_LSQ_Final_Model(1.25f, 41, c, p);
  EXPECT_EQ(captured_lines(41), expected);
}

TEST(LsqRecords, CorrelationEdgeCases) {
  struct Case {
    const char* what;
    int n_free;
    int threshold;
    std::vector<std::string> tail;  // lines 3 and on, up to the count line
  };
  // A correlation of 100.00001 % through rounding prints as 100; a
  // threshold of 100 prints as "**". The list's names share the declared
  // length of the longest ("Bee").
  const std::vector<Case> cases = {
      {"one free parameter", 1, 70, {"", " => There is no correlations greater than 70% "}},
      {"no free parameter", 0, 70, {"", " => There is no correlations greater than 70% "}},
      {"threshold 100",
       2,
       100,
       {"    Correlation: 100 > **% for parameters:   " + right("A", 3) + " & Bee", "",
        " => There are   1 values of Correlation > **%"}},
      {"rounding above 100",
       2,
       99,
       {"    Correlation: 100 > 99% for parameters:   " + right("A", 3) + " & Bee", "",
        " => There are   1 values of Correlation > 99%"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Order 2 is used even for zero or one free parameter: the matrix then holds a strong
    // correlation that n_free alone must keep out of the report.
    tavelox::lsq::detail::ensure_order(2);
    // Both matrices are filled again for each case because a report overwrites the correlations
    // with percentages.
    LSQ_Curvature()(0, 0) = LSQ_Curvature()(1, 1) = 1.0f;
    LSQ_Curvature()(0, 1) = LSQ_Curvature()(1, 0) = 0.0f;
    LSQ_Correlation()(0, 0) = LSQ_Correlation()(1, 1) = 1.0f;
    // In 32-bit reals this is the next value above 1, so its percentage is just over 100 and
    // passes even a threshold of 100.
    LSQ_Correlation()(0, 1) = LSQ_Correlation()(1, 0) = 1.0000001f;
    // The module's second name differs from the "Bee" passed to the call, so the expected lines
    // show that the argument supplies the names here.
    LSQ_Free_Names()[0] = "A";
    LSQ_Free_Names()[1] = "B";
    LSQ_Fit_Controls_Type c;
    c.n_free = k.n_free;
    c.corr_threshold = k.threshold;
    ASSERT_EQ(tavelox::textio::open_unit_capture(42), 0);
    Write_LSQ_Final_List(0.5f, 42, c, std::vector<float>{1.0f, 2.0f}, std::vector<float>{0.1f, 0.2f},
                         std::vector<std::string>{"A", "Bee"});
    const std::vector<std::string> lines = captured_lines(42);
    tavelox::textio::close_unit(42);
    // This must hold before the iterators below are formed, as a shorter report would put them
    // past the end.
    ASSERT_GE(lines.size(), 3 + k.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + static_cast<long>(k.tail.size())),
              k.tail);
    // The heading is searched for rather than indexed, since the correlation part before it has a
    // different number of lines from case to case.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation"),
              lines.end());
    // The second parameter has a row only when two are free. It is then the last row, followed by
    // a blank line and the Chi2 line, hence the third line from the end.
    if (k.n_free == 2) {
      EXPECT_EQ(lines[lines.size() - 3], "    Bee     2             2.00000             0.20000");
    }
  }
}

TEST(LsqRecords, FreeParameterWithoutCurvatureIsNeverListed) {
  tavelox::lsq::detail::ensure_order(2);
  LSQ_Curvature()(0, 0) = 1.0f;
  // The zero diagonal marks the second parameter as one the observations do not determine.
  LSQ_Curvature()(1, 1) = 0.0f;
  LSQ_Correlation()(0, 0) = LSQ_Correlation()(1, 1) = 1.0f;
  LSQ_Correlation()(0, 1) = LSQ_Correlation()(1, 0) = 1.0f;
  LSQ_Fit_Controls_Type c;
  c.n_free = 2;
  // A correlation of 100 % would pass this threshold easily, so only the zero curvature can
  // explain an empty list. The threshold is printed two columns wide, which gives the extra space
  // in " 0%".
  c.corr_threshold = 0;
  ASSERT_EQ(tavelox::textio::open_unit_capture(43), 0);
  Write_LSQ_Final_List(0.5f, 43, c, std::vector<float>{1.0f, 2.0f}, std::vector<float>{0.1f, 0.2f},
                       std::vector<std::string>{"A", "B"});
  const std::vector<std::string> lines = captured_lines(43);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], " => There is no correlations greater than  0% ");
}

}  // namespace test_lsq_records
