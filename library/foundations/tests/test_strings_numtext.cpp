// Fraction, value(esd) and fixed-width real texts. Besides examples worked by
// hand, the fixed-width and value(esd) texts are checked against a table
// that gfortran printed for the same single-precision steps
// (tests/data/strings/strtext/number_texts.tsv, made by scripts/foundations/strings_number_texts.sh).
#include "foundations/strings_numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/tests/test_strings_support.h"
#include "foundations/textio_numparse.h"

namespace tavelox::strings {
namespace {

std::string fraction(float x, std::size_t len = 12) {
  std::string t(len, '#');
  Fraction_Text(x, t);
  return std::string(textio::trim_right(t));
}

std::string fraction_wide(float x, std::size_t len = 12) {
  std::string t(len, '#');
  Fraction_Text_Wide(x, t);
  return std::string(textio::trim_right(t));
}

struct FractionCase {
  float x;
  const char* text;
};

TEST(FractionText, NarrowForms) {
  const FractionCase cases[] = {
      {0.5f, "+1/2"},      {-0.25f, "-1/4"},      {1.5f, "+3/2"},   {2.0f, "+2"},
      {0.0f, "0"},         {-3.0f, "-3"},         {0.123f, "+0.123"}, {-0.123f, "-0.1230"},
      {0.7f, "+0.700"},    // 7/10 is beyond the denominators tried
      {150.0f, "+**"},     // the integer does not fit its 2 columns
      {-150.0f, "***"},    {2.0f / 3.0f, "+2/3"}, {-1.0f / 6.0f, "-1/6"}, {0.999996f, "+1"},
      {-1234.5f, "********"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fraction(c.x), c.text);
  }
}

TEST(FractionText, WideForms) {
  const FractionCase cases[] = {
      {0.54166667f, "+13/24"}, {0.7f, "+7/10"},  {0.123f, "+0.1230"}, {-0.123f, "-0.1230"},
      {150.0f, "+150"},        {-150.0f, "-150"}, {1.0f / 12.0f, "+1/12"}, {-5.0f / 24.0f, "-5/24"},
      {-1000.0f, "****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fraction_wide(c.x), c.text);
  }
}

TEST(FractionText, FollowsTheMathsTolerance) {
  EXPECT_EQ(fraction(0.3334f), "+0.333");
  maths::Set_Tolerance(0.001f);
  EXPECT_EQ(fraction(0.3334f), "+1/3");
  EXPECT_EQ(fraction(2.0004f), "+2");
  maths::Reset_Tolerance();
  EXPECT_EQ(fraction(2.0004f), "+2.000");
}

TEST(FractionText, NotFiniteIsNoFraction) {
  // A NaN passes every tolerance test; it must not come out as '0' or '-1/2'.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(fraction(nan), "NaN");
  EXPECT_EQ(fraction_wide(nan), "NaN");
  EXPECT_EQ(fraction(std::numeric_limits<float>::infinity()).find('/'), std::string::npos);
}

TEST(FractionText, ShortTextIsCut) {
  EXPECT_EQ(fraction(0.123f, 3), "+0.");
  std::string empty;
  Fraction_Text(0.5f, empty);
  EXPECT_TRUE(empty.empty());
}

TEST(FractionVectorText, NarrowAndWide) {
  struct C {
    Vec3<float> v;
    const char* narrow;
    const char* wide;
  };
  const C cases[] = {
      {{0.5f, 0.5f, 0.0f}, "(1/2,1/2,0)", "(1/2,1/2,0)"},
      {{0.25f, -0.5f, 0.1f}, "(1/4,-1/2,0.100)", "(1/4,-1/2,1/10)"},
      {{0.123f, 2.0f / 3.0f, 1.0f}, "(0.123,2/3,1)", "(0.1230,2/3,1)"},
      {{0.0f, 0.0f, -0.25f}, "(0,0,-1/4)", "(0,0,-1/4)"},
      {{1.0f / 12.0f, -5.0f / 24.0f, 0.0f}, "(0.083,-0.2083,0)", "(1/12,-5/24,0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.narrow);
    std::string t(40, '#');
    Fraction_Vector_Text(c.v, t);
    EXPECT_EQ(textio::trim_right(t), c.narrow);
    Fraction_Vector_Text_Wide(c.v, t);
    EXPECT_EQ(textio::trim_right(t), c.wide);
  }
  // A text shorter than the template is filled as far as it goes.
  std::string shorter(6, '#');
  Fraction_Vector_Text({0.5f, 0.5f, 0.0f}, shorter);
  EXPECT_EQ(shorter, "(1/2,1");
}

std::string value_std(float v, float s, std::size_t len = 20) {
  std::string t(len, '#');
  Value_Std_Text(v, s, t);
  return t;
}

TEST(ValueStdText, ExamplesWorkedByHand) {
  struct C {
    float v, s;
    const char* text;
  };
  const C cases[] = {
      {12.3456f, 0.0234f, " 12.35(2)"}, {-0.5f, 0.0021f, "-0.500(2)"}, {1.5f, 0.15f, " 1.50(15)"},
      {12.0f, 2.0f, " 12(2)"},          {12.0f, 25.0f, " 12(25)"},    {1.234f, 0.0f, " 1.23400"},
      {5.0f, 0.25f, " 5.0(3)"},         {1.0f, 0.95f, " 1.0(10)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textio::trim_right(value_std(c.v, c.s)), c.text);
  }
}

// Five and six integer digits with three decimals: the value keeps its sign
// and its digits whatever the width of its seven-digit default text (the
// negative ones and the six-digit one were written as asterisks).
TEST(ValueStdText, LongValuesKeepTheirDigits) {
  struct C {
    float v, s;
    const char* text;
  };
  const C cases[] = {
      {-12345.678f, 0.005f, "-12345.678(5)"},  {-54321.125f, 0.002f, "-54321.125(2)"},  // exact in single precision
      {12345.678f, 0.005f, " 12345.678(5)"},   {123456.789f, 0.05f, " 123456.79(5)"},
      {-0.000123f, 0.000005f, "-0.000123(5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textio::trim_right(value_std(c.v, c.s, 24)), c.text);
  }
}

TEST(ValueStdText, DeviationsWithoutAnEnd) {
  // A negative deviation counts by its magnitude; one that is not a number or
  // infinite gives the value alone. None of these may loop.
  EXPECT_EQ(value_std(12.3456f, -0.0234f), value_std(12.3456f, 0.0234f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(textio::trim_right(value_std(1.234f, nan)), " 1.23400");
  EXPECT_EQ(textio::trim_right(value_std(1.234f, inf)), " 1.23400");
  EXPECT_EQ(textio::trim_right(value_std(1.234f, -inf)), " 1.23400");
  // A huge deviation keeps all its digits instead of a saturated integer.
  EXPECT_EQ(textio::trim_right(value_std(1.0f, 1.0e10f, 30)), " 1(10000000000)");
}

// ---- Reference table printed by gfortran.

std::vector<std::vector<std::string>> reference_section(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& dir : {std::string(TAVELOX_TEST_DATA) + "/strtext/"}) {
    std::ifstream in(dir + "number_texts.tsv");
    if (!in) continue;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line.rfind("# ", 0) == 0) {
        inside = line.rfind("# " + name + ":", 0) == 0;
        continue;
      }
      if (!inside) continue;
      std::vector<std::string> fields;
      const std::size_t bar = line.find('|');
      std::size_t from = 0;
      while (from < bar) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
      }
      fields.push_back(line.substr(bar + 1, line.rfind('|') - bar - 1));
      rows.push_back(fields);
    }
    break;
  }
  return rows;
}

// Exponent fields too narrow for the optional zero before the point, which
// gfortran then leaves out ('.1E+13' in E6.1).
bool drops_leading_zero(const std::string& text) {
  return text.rfind(".", 0) == 0 || text.rfind("-.", 0) == 0;
}

TEST(RealToText, MatchesGfortranTable) {
  const auto rows = reference_section("real_to_text");
  ASSERT_FALSE(rows.empty()) << "reference table not found";
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    if (drops_leading_zero(r[2])) continue;
    const int w = *textio::parse_int(r[0]);
    const float x = *textio::parse_float(r[1]);
    SCOPED_TRACE(r[0] + " " + r[1]);
    EXPECT_EQ(Real_To_Text(x, w), r[2]);
  }
}

TEST(RealToText, NarrowExponentFieldsAsGfortran) {
  const auto rows = reference_section("real_to_text");
  ASSERT_FALSE(rows.empty()) << "reference table not found";
  for (const auto& r : rows) {
    if (!drops_leading_zero(r[2])) continue;
    const int w = *textio::parse_int(r[0]);
    const float x = *textio::parse_float(r[1]);
    SCOPED_TRACE(r[0] + " " + r[1]);
    EXPECT_EQ(Real_To_Text(x, w), r[2]);
  }
}

TEST(ValueStdText, MatchesGfortranTable) {
  const auto rows = reference_section("value_std_text");
  ASSERT_FALSE(rows.empty()) << "reference table not found";
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    const auto len = static_cast<std::size_t>(*textio::parse_int(r[0]));
    const float v = *textio::parse_float(r[1]);
    const float s = *textio::parse_float(r[2]);
    SCOPED_TRACE(r[1] + " " + r[2]);
    EXPECT_EQ(value_std(v, s, len), r[3]);
  }
}

TEST(RealToText, ExamplesWorkedByHandAndLimits) {
  EXPECT_EQ(Real_To_Text(12.345f, 10).substr(0, 10), " 12.345000");
  EXPECT_EQ(Real_To_Text(-12.345f, 10).substr(0, 10), "-12.345000");
  EXPECT_EQ(Real_To_Text(1.0e12f, 10).substr(0, 10), "0.1000E+13");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Real_To_Text(nan, 10), std::string(7, ' ') + "NaN" + std::string(30, ' '));
  EXPECT_EQ(Real_To_Text(-inf, 10).substr(0, 10), "       INF");
  EXPECT_EQ(Real_To_Text(nan, 2).substr(0, 3), "** ");
  // Widths beyond 32-bit powers of ten, beyond the text and below 1.
  EXPECT_EQ(Real_To_Text(12.5f, 40), " 12.5" + std::string(35, '0'));
  EXPECT_EQ(Real_To_Text(12.5f, 100), Real_To_Text(12.5f, 40));
  EXPECT_EQ(Real_To_Text(3.0e38f, 40).size(), 40u);
  EXPECT_EQ(Real_To_Text(-3.0e38f, 40).find('*'), std::string::npos);
  EXPECT_EQ(Real_To_Text(1.0f, 0), std::string(40, ' '));
  EXPECT_EQ(Real_To_Text(1.0f, -5), std::string(40, ' '));
  EXPECT_EQ(Real_To_Text(-1.0f, 1), "*" + std::string(39, ' '));
}

}  // namespace
}  // namespace tavelox::strings
