// Number reading: the forms Fortran-written files hold, what must be
// rejected, exact rounding (round trips of shortest output), range limits.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_numparse.h"

namespace tavelox::textio {
namespace {

// Checks parse_double, parse_float, parse_int and parse_int64, which return an optional that is
// empty when the text is malformed or too large for the type. Most tests run a table of texts
// through the parsers and compare value or refusal; one generates numbers, prints them with
// std::to_chars and parses them back. The tests share no state, and SCOPED_TRACE names the text at
// fault in the table loops.
struct RealCase {
  const char* text;
  double value;
};

TEST(NumParse, AcceptsFortranForms) {
  const RealCase cases[] = {
      {"1.5", 1.5},        {"+1.5", 1.5},       {"-1.5", -1.5},     {"1.", 1.0},          {".5", 0.5},
      {"-.5", -0.5},       {"1.5D-3", 1.5e-3},  {"1.5d3", 1500.0},  {"2.5Q1", 25.0},      {"2.5q+1", 25.0},
      {"1e5", 1e5},        {"  42  ", 42.0},    {"\t7\t", 7.0},     {" \t 3.25 \t ", 3.25}, {"0.1", 0.1},
      {"1e-400", 0.0},     {"5e-324", 5e-324},  {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = parse_double(c.text);
    // ASSERT leaves the whole test on failure, so an empty optional is not dereferenced below.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.value);
  }
  // The sign bit is tested because -0.0 == 0.0 holds, so EXPECT_EQ would miss a lost sign.
  EXPECT_TRUE(std::signbit(*parse_double("-1e-400")));
  EXPECT_EQ(*parse_float("1e-50"), 0.0f);
  EXPECT_EQ(*parse_float("0.1"), 0.1f);
  // The smallest float is about 1.4e-45; 1.0e-45 is more than half of it and so rounds up to it,
  // not down to zero.
  EXPECT_EQ(*parse_float("1.0e-45"), std::numeric_limits<float>::denorm_min());
}

TEST(NumParse, RejectsWhatIsNotANumber) {
  // Blank texts are refused, not read as zero, and overflow gives the same empty result as bad
  // syntax.
  for (const char* bad : {"", "   ", "+", "-", "1.5x", "1 5", "1.5e", "e5", "+-1", "--1", "++1", "1e400", "-1e400",
                          "1,5", "0x10", "1.5.2", "1e+"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_double(bad).has_value());
  }
  // The largest float is about 3.4028235e38, so the same text fails for float and passes for
  // double.
  EXPECT_FALSE(parse_float("3.5e38").has_value());
  EXPECT_TRUE(parse_double("3.5e38").has_value());
}

// Beyond the range of the type: below it a (signed) zero, above it nothing,
// whichever exponent letter the text has and with a mantissa that starts
// with zeros ("0.5E39" is 5e38, too large for a float). Expected values:
// Python's fractions.Fraction of the text rounded to double and float.
TEST(NumParse, RangeLimitsWithEveryExponentLetter) {
  // Where a has_ flag is false, the value beside it is not looked at.
  struct LimitCase {
    const char* text;
    bool has_double;
    double as_double;
    bool has_float;
    float as_float;
  };
  // The exponent alone does not settle the range: "807230465098.E-255" is about 8.07e-244, a
  // normal double but zero as a float, and "0.5E309" is 5e308, above the largest double.
  const LimitCase cases[] = {
      {"0.5E39", true, 5e38, false, 0.0f},
      {"0.5e39", true, 5e38, false, 0.0f},
      {".3353158438386E142", true, 0.3353158438386e142, false, 0.0f},
      {"00349.749639E-253", true, 349.749639e-253, true, 0.0f},
      {"807230465098.E-255", true, 807230465098e-255, true, 0.0f},
      {"934E-293", true, 934e-293, true, 0.0f},
      {"8.339545035E-328", true, 0.0, true, 0.0f},
      {"0.5E309", false, 0.0, false, 0.0f},
      {"1.5D39", true, 1.5e39, false, 0.0f},
      {"0.15Q-60", true, 0.15e-60, true, 0.0f},
      {"3.4028234E38", true, 3.4028234e38, true, std::numeric_limits<float>::max()},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = parse_double(c.text);
    ASSERT_EQ(d.has_value(), c.has_double);
    if (d) {
      EXPECT_EQ(*d, c.as_double);
    }
    const auto f = parse_float(c.text);
    ASSERT_EQ(f.has_value(), c.has_float);
    if (f) {
      EXPECT_EQ(*f, c.as_float);
    }
  }
  EXPECT_TRUE(std::signbit(*parse_float("-807230465098.E-255")));
  EXPECT_TRUE(std::signbit(*parse_double("-8.339545035E-328")));
}

TEST(NumParse, ShortestOutputReadsBackExactly) {
  // A spread of doubles and floats from a fixed linear-congruential sequence.
  std::uint64_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    // Unsigned arithmetic wraps modulo 2^64, so every run tests the same numbers.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift clears the sign and the top exponent bit, and the OR sets the lowest exponent bit,
    // so d is a normal number below 2.
    const double d = std::bit_cast<double>((state >> 2) | 0x0010000000000000ULL);  // finite, positive
    if (!std::isfinite(d)) continue;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminating null, so the length comes from r.ptr.
    const auto v = parse_double(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(d));
    // The same for float: 30 bits remain after the shift, and the OR sets the lowest exponent bit.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(state >> 34) | 0x00800000u);
    if (!std::isfinite(f)) continue;
    const auto rf = std::to_chars(buf, buf + sizeof buf, f);
    const auto vf = parse_float(std::string_view(buf, static_cast<std::size_t>(rf.ptr - buf)));
    ASSERT_TRUE(vf.has_value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*vf), std::bit_cast<std::uint32_t>(f));
  }
}

TEST(NumParse, IntegersAndTheirRanges) {
  // The optional itself is compared with the number; an empty one is unequal to any value, so
  // nothing needs dereferencing.
  EXPECT_EQ(parse_int("42"), 42);
  EXPECT_EQ(parse_int("+42"), 42);
  EXPECT_EQ(parse_int(" -42 "), -42);
  EXPECT_EQ(parse_int("\t5"), 5);
  EXPECT_EQ(parse_int("2147483647"), std::numeric_limits<int>::max());
  // The negative range reaches one further than the positive: 2147483648 is refused without the
  // minus sign and accepted with it.
  EXPECT_EQ(parse_int("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_FALSE(parse_int("2147483648").has_value());
  EXPECT_EQ(parse_int64("2147483648"), 2147483648LL);
  EXPECT_EQ(parse_int64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(parse_int64("9223372036854775808").has_value());
  // Real forms are refused even when their value is whole, as in "1.0" and "1e3".
  for (const char* bad : {"", "+", "-", "1.0", "1e3", "12a", "1 2", "+-1", "++1", "0x1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_int(bad).has_value());
    EXPECT_FALSE(parse_int64(bad).has_value());
  }
}

}  // namespace
}  // namespace tavelox::textio
