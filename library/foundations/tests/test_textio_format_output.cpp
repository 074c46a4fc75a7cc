// Formatted output against the tables printed by gfortran (data/format/golden.txt,
// made by scripts/foundations/textio_golden.sh): every line of the value sweep, the format
// control cases, and the single-value functions and appending forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"

namespace tavelox::textio::golden {

struct Line {
  char tag = 0;
  std::vector<std::string> fields;  // tab-separated fields after the tag
  std::string next;                 // 'L' lines: the record printed after it
  int line = 0;
};

// All cases of the table; multi-line outputs ("[..." up to "...]") are joined with '\n'.
const std::vector<Line>& table() {
  static const std::vector<Line> lines = [] {
    std::vector<Line> out;
    const std::string base(TAVELOX_TEST_DATA);
    std::ifstream in(base + "/golden.txt", std::ios::binary);
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
      ++n;
      if (s.empty() || s[0] == '#') continue;
      Line l;
      l.tag = s[0];
      l.line = n;
      std::size_t p = 2;
      while (true) {
        const std::size_t t = s.find('\t', p);
        l.fields.push_back(s.substr(p, t == std::string::npos ? std::string::npos : t - p));
        if (t == std::string::npos) break;
        p = t + 1;
      }
      if (l.tag == 'O' || l.tag == 'M') {
        while (l.fields.back().back() != ']' && std::getline(in, s)) {
          ++n;
          l.fields.back() += "\n" + s;
        }
      } else if (l.tag == 'L') {
        std::getline(in, l.next);
        ++n;
      }
      out.push_back(std::move(l));
    }
    return out;
  }();
  return lines;
}

std::string unbracket(const std::string& s) { return s.size() >= 2 ? s.substr(1, s.size() - 2) : s; }

double r8(std::string_view hex) {
  std::uint64_t bits = 0;
  for (char c : hex) bits = bits * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return std::bit_cast<double>(bits);
}
float r4(std::string_view hex) {
  std::uint32_t bits = 0;
  for (char c : hex) bits = bits * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return std::bit_cast<float>(bits);
}

// Items written as "i:1;d:1.5;r8:HEX;r4:HEX;a:text;l:T;f:0.25;I:12" ('I' an 8-byte integer).
std::vector<OutItem> items(const std::string& spec) {
  std::vector<OutItem> v;
  std::size_t p = 0;
  while (p < spec.size()) {
    std::size_t e = spec.find(';', p);
    if (e == std::string::npos) e = spec.size();
    const std::string_view it(spec.data() + p, e - p);
    const std::size_t colon = it.find(':');
    const std::string_view kind = it.substr(0, colon), val = it.substr(colon + 1);
    if (kind == "i" && parse_int(val)) v.emplace_back(*parse_int(val));
    else if (kind == "i" || kind == "I") v.emplace_back(static_cast<long long>(parse_int64(val).value_or(0)));
    else if (kind == "d") v.emplace_back(*parse_double(val));
    else if (kind == "f") v.emplace_back(*parse_float(val));
    else if (kind == "r8") v.emplace_back(r8(val));
    else if (kind == "r4") v.emplace_back(r4(val));
    else if (kind == "a") v.emplace_back(val);
    else if (kind == "l") v.emplace_back(val == "T");
    p = e + 1;
  }
  return v;
}

}  // namespace tavelox::textio::golden

namespace tavelox::textio {
namespace {

std::string trim_records(const std::vector<std::string>& recs) {
  std::string s;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i > 0) s += '|';
    s += trim_right(recs[i]);
  }
  return s;
}

TEST(FormatOutput, EveryGoldenLine) {
  int checked = 0;
  for (const golden::Line& l : golden::table()) {
    if (l.tag != 'O' && l.tag != 'M' && l.tag != 'N') continue;
    SCOPED_TRACE("golden.txt line " + std::to_string(l.line) + ": " + l.fields[1] + " " + l.fields[0]);
    const Format f = Format::parse(l.fields[1]);
    ASSERT_TRUE(f.ok()) << f.error();
    const std::vector<OutItem> its = golden::items(l.fields[0]);
    if (l.tag == 'N') {
      EXPECT_EQ(trim_records(write_records(f, its)), golden::unbracket(l.fields[2]));
    } else {
      EXPECT_EQ(write(f, its), golden::unbracket(l.fields[2]));
    }
    ++checked;
  }
  EXPECT_GT(checked, 5000);  // the table was found and read
}

}  // namespace
}  // namespace tavelox::textio

namespace tavelox::textio {
namespace {

TEST(FormatOutput, SingleValueFunctionsMatchTheirDescriptors) {
  // The direct functions and a parsed one-descriptor format agree.
  const double values[] = {0.0, -0.0, 0.5, -2.5, 0.125, 1234.5678, 1e-10, 9.9995, 1e300};
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(fmt_f(v, 10, 3), write("(f10.3)", {v}));
    EXPECT_EQ(fmt_f(v, 0, 2), write("(f0.2)", {v}));
    EXPECT_EQ(fmt_e(v, 12, 4), write("(e12.4)", {v}));
    EXPECT_EQ(fmt_e(v, 14, 4, 3), write("(e14.4e3)", {v}));
    EXPECT_EQ(fmt_es(v, 12, 4), write("(es12.4)", {v}));
    EXPECT_EQ(fmt_en(v, 12, 3), write("(en12.3)", {v}));
    EXPECT_EQ(fmt_g(v, 12, 4), write("(g12.4)", {v}));
    const float f = static_cast<float>(v);
    EXPECT_EQ(fmt_g(f, 0, -1), write("(g0)", {f}));
    EXPECT_EQ(fmt_f(f, 10, 3), write("(f10.3)", {f}));
  }
  EXPECT_EQ(fmt_i(-42, 6, 4), " -0042");
  EXPECT_EQ(fmt_i(std::numeric_limits<long long>::min(), 0), "-9223372036854775808");
  EXPECT_EQ(fmt_i(123, 2), "**");
  EXPECT_EQ(fmt_a("hello"), "hello");
  EXPECT_EQ(fmt_a("hello", 3), "hel");
  EXPECT_EQ(fmt_a("hi", 5), "   hi");
  EXPECT_EQ(fmt_l(true), "T");
  EXPECT_EQ(fmt_l(false, 3), "  F");
  // Widths beyond what a field can be print asterisks rather than huge texts.
  EXPECT_EQ(fmt_f(1.0, 5, 5000), "*****");
}

TEST(FormatOutput, AppendingFormsDoNotReallocate) {
  std::string out;
  out.reserve(256);
  const char* data = out.data();
  put_i(out, 42, 5);
  put_f(out, 3.14159, 8, 3);
  put_f(out, 2.5f, 6, 1);
  put_e(out, 6.02e23, 12, 4);
  put_es(out, 1.5, 10, 3);
  put_en(out, 1500.0, 12, 3);
  put_g(out, 0.001, 11, 3);
  put_g(out, 0.1f, 0, -1);
  put_a(out, "ab", 4);
  put_l(out, true, 2);
  EXPECT_EQ(out.data(), data);
  EXPECT_EQ(out, "   42   3.142   2.5  0.6020E+24 1.500E+00   1.500E+03  0.100E-020.100000001  ab T");
}

TEST(FormatOutput, RecordsReversionAndEarlyEnd) {
  const Format f = Format::parse("('x=',2(i2,1x),'end')");
  EXPECT_EQ(write_records(f, {1, 2, 3}), (std::vector<std::string>{"x= 1  2 end", " 3"}));
  EXPECT_EQ(write(f, {}), "x=");
  // A multi-record format: the records and the joined text agree.
  const Format g = Format::parse("i2/i2");
  EXPECT_EQ(write(g, {1, 2}), " 1\n 2");
  EXPECT_EQ(write_records(g, {1}), (std::vector<std::string>{" 1", ""}));
  // Outer parentheses are optional; case and blanks do not matter.
  EXPECT_EQ(write(" I 3 , 2 X , F 6 . 2 ", {7, 1.5}), "  7    1.50");
}

TEST(FormatOutput, MismatchedItemsAndFormatsWithoutData) {
  std::string out;
  const OutItem items[] = {1.5, 2};
  EXPECT_EQ(write(out, Format::parse("(i4,i4)"), items), kIoTypeMismatch);
  EXPECT_EQ(out, "****   2");
  // An integer under F is written as its value (a convenience).
  EXPECT_EQ(write("(f6.2,a3,l2)", {3, "ab", true}), "  3.00 ab T");
  EXPECT_EQ(write(out, Format::parse("(a3)"), std::span<const OutItem>(items, 1)), kIoTypeMismatch);
  EXPECT_EQ(out, "***");
  // G takes every type.
  EXPECT_EQ(write("(4g8.2)", {7, 0.5, "ab", false}), "       70.50          ab       F");
  // Items but no data edit descriptor, or none after the reversion point.
  EXPECT_EQ(write(out, Format::parse("('only text')"), items), kIoNoDataEdit);
  EXPECT_EQ(out, "only text");
  EXPECT_EQ(write(out, Format::parse("(i2,('x'))"), items), kIoNoDataEdit);
  EXPECT_EQ(write(out, Format::parse("(999(999(999(999x))),i1)"), items), kIoBadFormat);
}

// Nested repeat counts over a slash, a literal or nX ask for about 10^12
// records or characters within the step budget: the write stops at its bounds
// with kIoOutputLimit, keeping what fits, instead of filling the memory.
TEST(FormatOutput, NestedRepeatsStopAtTheOutputBounds) {
  struct Case {
    const char* format;
    bool records_bound;  // the record count is reached first
  };
  const Case cases[] = {
      {"(999(999(999(999/))))", true},
      {"(999(999(2(1000x))),'a')", false},
      {"(999(999(999('abcdefgh'))))", false},
      {"(999(999(4(tr1000))),'a')", false},
      {"(999(999(999(999(/'ab')))))", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const Format f = Format::parse(c.format);
    ASSERT_TRUE(f.ok());
    std::string out;
    EXPECT_EQ(write(out, f, std::span<const OutItem>()), kIoOutputLimit);
    EXPECT_LE(out.size(), kMaxWriteCharacters);
    const std::size_t records = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) + 1;
    EXPECT_LE(records, kMaxWriteRecords);
    if (c.records_bound) {
      EXPECT_EQ(records, kMaxWriteRecords);
    }
    const std::vector<std::string> rec = write_records(f, {});
    EXPECT_LE(rec.size(), kMaxWriteRecords);
  }
  // The literal before the far position is written; the 'a' beyond the bound is not.
  std::string out;
  EXPECT_EQ(write(out, Format::parse("('x',999(999(4(tr1000))),'a')"), std::span<const OutItem>()), kIoOutputLimit);
  EXPECT_EQ(out, "x");
  // Through a unit: the records that fit are written, then the status.
  const Captured_Unit unit(45);
  EXPECT_EQ(write(unit.unit(), Format::parse("(999(999(2(1000x))),'a')"), {}), kIoOutputLimit);
  EXPECT_EQ(unit.text(), "\n");
  // Below the bounds a write goes through: 16 records of 999000 characters
  // and an empty one.
  std::string text;
  EXPECT_EQ(write(text, Format::parse("(16(100(999('xxxxxxxxxx')),/))"), std::span<const OutItem>()), 0);
  EXPECT_EQ(text.size(), std::size_t{16} * 999000 + 16);
}

TEST(FormatOutput, WritesToAUnit) {
  ASSERT_EQ(open_unit_capture(44), 0);
  EXPECT_EQ(write(44, Format::parse("(i3/a)"), {5, "next"}), 0);
  EXPECT_EQ(write(44, "(f5.1)", {0.25}), 0);
  EXPECT_EQ(captured_text(44), "  5\nnext\n  0.2\n");
  EXPECT_EQ(close_unit(44), 0);
  EXPECT_EQ(write(44, Format::parse("(i3)"), {1}), kIoNotOpen);
  EXPECT_EQ(write(44, Format::parse("(i3"), {1}), kIoBadFormat);
}

// Control characters are not format characters: taken case-insensitively by
// setting bit 5, 0x0F read as '/', 0x1A as ':', 0x0C as ',', 0x08 as '(' and
// 0x07 as a quote.
TEST(FormatParse, ControlCharactersAreRefused) {
  for (const char c : {'\x07', '\x08', '\x0c', '\x0f', '\x1a', '\x02'}) {
    SCOPED_TRACE(static_cast<int>(c));
    const Format f = Format::parse(std::string("(i3") + c + "i2)");
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(write(f, {1, 2}), "");
  }
}

TEST(FormatParse, ErrorsNameTheColumn) {
  const Format f = Format::parse("(i3,q2)");
  EXPECT_FALSE(f.ok());
  EXPECT_NE(f.error().find("column"), std::string::npos);
  const Format g = Format::parse("(i3,2(f8.3,/),'lit''s')");
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(g.has_data_edit());
  EXPECT_EQ(g.items()[g.reversion_start()].op, Format::Op::GroupOpen);
  EXPECT_EQ(g.literal(g.items().back()), "lit's");
}

// A cached format writes as the text parsed afresh, a malformed one fails as
// it does, texts that differ only past a shared start are told apart, and
// past the cache's bound (which clears it) every text still gives its own.
TEST(FormatParse, CachedFormatsWriteAsTheTextParsedAfresh) {
  const std::string texts[] = {"(A,I3,/,A,G10.3)", "(A,I3,/,A,G10.4)", "(i3,q2)", "(1X,A,2X,5(3F8.5,1X))"};
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& t : texts) {
      SCOPED_TRACE(t + (pass == 0 ? " (first)" : " (again)"));
      const Format& c = Format::cached(t);
      const Format p = Format::parse(t);
      EXPECT_EQ(c.ok(), p.ok());
      EXPECT_EQ(c.error(), p.error());
      EXPECT_EQ(write(c, {" x", 12, " y", 0.000123456f}), write(p, {" x", 12, " y", 0.000123456f}));
    }
  EXPECT_EQ(write("(A,I3,/,A,G10.3)", {" n", 7, " v", 2.5}), " n  7\n v  2.50    ");
  for (std::size_t w = 1; w <= Format::kCachedFormats + 40; ++w) {
    const std::string t = "(I" + std::to_string(w % 40 + 1) + ",A" + std::to_string(w) + ")";
    ASSERT_EQ(write(Format::cached(t), {5, "z"}), write(Format::parse(t), {5, "z"})) << t;
  }
  EXPECT_EQ(write(Format::cached(texts[0]), {" n", 7, " v", 2.5}), " n  7\n v  2.50    ");
}

}  // namespace
}  // namespace tavelox::textio
