// Formatted input against gfortran's internal reads (data/format/golden.txt,
// "I" and "J" lines made by scripts/foundations/textio_golden.sh), the few deliberate
// differences from it, and reads from units, spans and bad formats.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::textio {
namespace {

// Keeps the rows whose first character is the tag and whose second is a tab, split on tabs after
// those two. In an 'I' row f[0] is the format, f[1] the type, f[2] the bracketed record, f[3] the
// status and f[4] the value. A table that cannot be opened gives an empty result, so the callers
// assert that rows were found.
std::vector<std::vector<std::string>> golden_lines(char tag) {
  const std::string base(TAVELOX_TEST_DATA);
  std::ifstream in(base + "/golden.txt", std::ios::binary);
  std::vector<std::vector<std::string>> out;
  std::string s;
  while (std::getline(in, s)) {
    if (s.size() < 2 || s[0] != tag || s[1] != '\t') continue;
    out.push_back(test_support::split_fields(std::string_view(s).substr(2), '\t'));
  }
  return out;
}

// The brackets keep leading and trailing blanks visible in the table: "[ab ]" gives "ab ". The
// text must hold both brackets, as nothing is checked here.
std::string unbracket(const std::string& s) { return s.substr(1, s.size() - 2); }

// Takes upper-case digits, highest first: "1F" gives 1 * 16 + 15 = 31.
std::uint64_t hex(std::string_view h) {
  std::uint64_t bits = 0;
  for (char c : h) bits = bits * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return bits;
}

// One variable of each kind the table uses, initialised as the generator does.
struct Var {
  std::string type;
  int i = -7;
  double r8 = -7;
  float r4 = -7;
  bool l = false;
  std::string a;
  explicit Var(std::string t) : type(std::move(t)) {
    // "a5" starts as "zzzzz": the length sets how many characters an A edit without a width takes,
    // and the z's show what a read left untouched. The part after 'a' must be a number.
    if (type[0] == 'a') a.assign(static_cast<std::size_t>(*parse_int(type.substr(1))), 'z');
  }
  // The item points into this object, so the Var must neither move nor die before the read is
  // done.
  InItem target() {
    if (type == "i4") return &i;
    if (type == "r8") return &r8;
    if (type == "r4") return &r4;
    if (type == "l") return &l;
    return &a;
  }
  // Reals are given as their bit patterns in decimal, so the comparison is exact and tells -0 from
  // 0. A float 1.0 gives 1065353216, as golden() does for "3F800000".
  std::string text() const {
    if (type == "i4") return std::to_string(i);
    if (type == "r8") return std::to_string(std::bit_cast<std::uint64_t>(r8));
    if (type == "r4") return std::to_string(std::bit_cast<std::uint32_t>(r4));
    if (type == "l") return l ? "T" : "F";
    return a;
  }
  std::string golden(const std::string& g) const {
    if (type == "r8") return std::to_string(hex(g));
    if (type == "r4") return std::to_string(static_cast<std::uint32_t>(hex(g)));
    if (type[0] == 'a' && g.front() == '[') return unbracket(g);
    return g;
  }
};

// Where this layer deliberately parts from gfortran: an exponent with no
// digits before it is not a number, and a value beyond the type's range is an
// error instead of an infinity.
struct Deviation {
  const char* format;
  const char* record;
  int status;
};
constexpr Deviation kDeviations[] = {
    {"(f5.1)", "e1   ", kIoBadData},
    {"(f5.1)", "1e400", kIoOverflow},
    {"(e12.0)", "3.4028236e38", kIoOverflow},
};

TEST(FormatInput, EveryGoldenSingleItemRead) {
  const auto lines = golden_lines('I');
  ASSERT_FALSE(lines.empty());
  for (const auto& f : lines) {
    const std::string record = unbracket(f[2]);
    SCOPED_TRACE(f[0] + " [" + record + "] as " + f[1]);
    Var v(f[1]);
    const int st = read(Format::parse(f[0]), record, {v.target()});
    const Deviation* dev = nullptr;
    // Format and record must both match exactly; the trailing blanks of "e1   " count.
    for (const Deviation& d : kDeviations)
      if (f[0] == d.format && record == d.record) dev = &d;
    if (dev != nullptr) {
      EXPECT_EQ(st, dev->status);
      continue;
    }
    // Errors are compared by sign alone, so the positive numbers need not agree with the table's.
    // Zero and negative codes must be equal.
    const int gst = *parse_int(f[3]);
    if (gst > 0) EXPECT_GT(st, 0);
    else EXPECT_EQ(st, gst);
    // Checked after a failed read too: the table also fixes what the variable holds then.
    EXPECT_EQ(v.text(), v.golden(f[4]));
  }
}

TEST(FormatInput, EveryGoldenMultiItemRead) {
  const auto lines = golden_lines('J');
  ASSERT_FALSE(lines.empty());
  for (const auto& f : lines) {
    SCOPED_TRACE(f[0] + " " + f[2]);
    const std::vector<std::string> types = test_support::split_fields(f[1], ';');
    const std::vector<std::string> records = test_support::split_fields(unbracket(f[2]), '|');
    std::vector<Var> vars;
    for (const std::string& t : types) vars.emplace_back(t);
    // Targets are taken only once vars is complete. Adding another Var could move the earlier ones
    // and leave their pointers dangling.
    std::vector<InItem> targets;
    for (Var& v : vars) targets.push_back(v.target());
    const int st = read(Format::parse(f[0]), std::span<const std::string>(records), std::span<const InItem>(targets));
    const int gst = *parse_int(f[3]);
    if (gst > 0) EXPECT_GT(st, 0);
    else EXPECT_EQ(st, gst);
    const std::vector<std::string> values = test_support::split_fields(f[4], ';');
    for (std::size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(vars[i].text(), vars[i].golden(values[i])) << "item " << i;
  }
}

TEST(FormatInput, RoundTripThroughOutput) {
  // What E and ES write with 17 digits reads back to the same double.
  const double values[] = {0.1, -1.0 / 3.0, 6.02214076e23, 1.602176634e-19, 5e-324, 1.7976931348623157e308};
  for (double x : values) {
    SCOPED_TRACE(x);
    // Both give 17 significant digits: ES puts one before the point and 16 after it, E puts all 17
    // after it. The exponent needs three digits for values such as 5e-324.
    for (const char* fmt : {"(es25.16e3)", "(e26.17e3)"}) {
      const Format f = Format::parse(fmt);
      double y = 0;
      EXPECT_EQ(read(f, write(f, {x}), {&y}), 0);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(x));
    }
  }
  float g = 0;
  // Nine significant digits are enough to identify any float.
  EXPECT_EQ(read("(g16.9)", fmt_g(0.1f, 16, 9), {&g}), 0);
  EXPECT_EQ(g, 0.1f);
}

TEST(FormatInput, TextTargetsAndFixedBuffers) {
  std::string four(4, ' '), any;  // size 0: takes the field as it is
  EXPECT_EQ(read("(a,1x,a)", "abcd efg  ", {&four, &any}), 0);
  EXPECT_EQ(four, "abcd");
  EXPECT_EQ(any, "efg  ");
  char buf[5];
  EXPECT_EQ(read("(a3)", "xyzw", {std::span<char>(buf)}), 0);
  // The two places past the three characters read are filled with blanks. No terminator is
  // written, hence the explicit length.
  EXPECT_EQ(std::string_view(buf, 5), "xyz  ");
  int n = 0;
  EXPECT_EQ(read("(a3)", "xyz", {&n}), kIoTypeMismatch);
  double x = 0;
  EXPECT_EQ(read("(i3)", "123", {&x}), kIoTypeMismatch);
  // Input does not convert between kinds, whereas output accepts an integer under F.
  EXPECT_EQ(read("(f3.0)", "123", {&n}), kIoTypeMismatch);
  long long big = 0;
  EXPECT_EQ(read("(i20)", "-9223372036854775808", {&big}), 0);
  EXPECT_EQ(big, std::numeric_limits<long long>::min());
  // One more than the largest 64-bit value; its negative above still fits.
  EXPECT_EQ(read("(i20)", " 9223372036854775808", {&big}), kIoOverflow);
  EXPECT_EQ(read("(i3)", "12x", {&n}), kIoBadData);
}

TEST(FormatInput, BadFormatsAndEndOfData) {
  int a = 0, b = 0;
  for (const char* bad : {"(i3", "(i3))", "(i3,,i2)", "(f8)", "(q5)", "('abc)", "(0i3)", "(i3 i2)", "(t0)", "(e10.3e0)"}) {
    SCOPED_TRACE(bad);
    const Format f = Format::parse(bad);
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(f.error().empty());
    EXPECT_EQ(read(f, "123", {&a}), kIoBadFormat);
    EXPECT_EQ(write(f, {1}), "");
  }
  // The slash calls for a second record that is not there. The item read before it keeps its
  // value.
  EXPECT_EQ(read("(i3/i3)", "  1", {&a, &b}), kIostatEnd);
  EXPECT_EQ(a, 1);
  // No data edit descriptor but items to read; a reversion part without one.
  EXPECT_EQ(read("('x')", "1", {&a}), kIoNoDataEdit);
  // With b still to be read, control reverts to (1x), which could never consume an item, so the
  // read must stop with a status.
  EXPECT_EQ(read("(i1,(1x))", "12", {&a, &b}), kIoNoDataEdit);
  EXPECT_EQ(read(Format::parse("(i3)"), std::span<const std::string>(), {&a}), kIostatEnd);
}

TEST(FormatInput, ReadsRecordsFromAUnit) {
  ASSERT_EQ(open_unit_text(41, "  1  2\r\n3.5\n  7\n"), 0);
  int a = 0, b = 0, c = 0;
  double x = 0;
  EXPECT_EQ(read(41, Format::parse("(2i3/f4.1)"), {&a, &b, &x}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 3.5);
  // Each read starts a new record; items left over take further records.
  EXPECT_EQ(read(41, Format::parse("(i3)"), {&c, &a}), kIostatEnd);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(read(41, Format::parse("(i3)"), {&c}), kIostatEnd);
  EXPECT_EQ(close_unit(41), 0);
  EXPECT_EQ(read(41, Format::parse("(i3)"), {&c}), kIoNotOpen);
}

TEST(FormatInput, GarbageGivesAStatusNeverACrash) {
  // Formats and records drawn from the characters that matter, from a fixed
  // sequence; every transfer must end with a status (ASan/UBSan watch the rest).
  const std::string_view fmt_chars = "ifeasdglxtpr0123456789.,()/:'\"+- ";
  const std::string_view rec_chars = "0123456789+-.eEdD tfTF,/*'";
  std::uint32_t state = 7;
  auto next = [&state](std::size_t n) {
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The low eight bits are
    // dropped because they repeat with short periods in such a generator.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % n;
  };
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string ftext, rec;
    // Formats have 1 to 12 characters; records have 0 to 19, so empty ones occur.
    for (std::size_t k = 1 + next(12); k > 0; --k) ftext.push_back(fmt_chars[next(fmt_chars.size())]);
    for (std::size_t k = next(20); k > 0; --k) rec.push_back(rec_chars[next(rec_chars.size())]);
    const Format f = Format::parse(ftext);
    int n = 0;
    double x = 0;
    float y = 0;
    bool b = false;
    std::string t(3, ' ');
    const int st = read(f, rec, {&n, &x, &y, &b, &t});
    // Malformed formats are read with as well; the lowest status allowed is -1, the end of data.
    EXPECT_GE(st, -1) << ftext;
    if (!f.ok()) continue;
    ++parsed;
    std::string out;
    const OutItem items[] = {n, x, y, b, std::string_view(t)};
    EXPECT_GE(write(out, f, items), 0) << ftext;
  }
  // Without this the test would still pass if every drawn format were refused and no write ever
  // ran.
  EXPECT_GT(parsed, 100);
}

}  // namespace
}  // namespace tavelox::textio
