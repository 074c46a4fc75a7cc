// List-directed input and output against gfortran (data/format/golden.txt:
// "L" lines with the record it wrote on the next line, "R" lines with reads),
// the deliberate differences, and reads that continue on further records.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::textio {
namespace {

// Checks write_list and read_list against a table of recorded cases and against cases written out
// in the tests. golden_lines picks the table's lines of one tag, and split takes their lists
// apart. For output, specs become OutItems and the whole written record is compared. For input,
// type names become Vars: read_list stores through their pointers, then their text is compared
// with the recorded value. Units 42 and 43 are opened and closed within the tests that use them.
struct GoldenLine {
  std::vector<std::string> fields;
  std::string next;
};

std::vector<GoldenLine> golden_lines(char tag) {
  const std::string base(TAVELOX_TEST_DATA);
  std::ifstream in(base + "/golden.txt", std::ios::binary);
  std::vector<GoldenLine> out;
  std::string s;
  while (std::getline(in, s)) {
    if (s.size() < 2 || s[0] != tag || s[1] != '\t') continue;
    GoldenLine l;
    l.fields = test_support::split_fields(std::string_view(s).substr(2), '\t');
    // Consuming the record here keeps the loop from testing it as a table line of its own.
    if (tag == 'L') std::getline(in, l.next);
    out.push_back(std::move(l));
  }
  return out;
}

// The fields of a list; a trailing separator (or an empty text) ends it.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> f = test_support::split_fields(s, sep);
  // Drops one empty field at most: "i4;r8;" gives two fields, while "i4;;" keeps an empty second
  // one.
  if (f.back().empty()) f.pop_back();
  return f;
}

std::uint64_t hex(std::string_view h) {
  std::uint64_t bits = 0;
  // Takes upper-case digits only: "1F" gives 1 * 16 + 15 = 31.
  for (char c : h) bits = bits * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return bits;
}

TEST(ListDirectedOutput, EveryGoldenRecord) {
  const auto lines = golden_lines('L');
  ASSERT_FALSE(lines.empty());
  for (const GoldenLine& l : lines) {
    SCOPED_TRACE(l.fields[0]);
    std::vector<OutItem> items;
    const std::vector<std::string> specs = split(l.fields[0], ';');  // texts refer into these
    for (const std::string& it : specs) {
      // Cuts at the first colon, so a text may hold more of them: "a:x:y" has the value "x:y".
      const std::string kind = it.substr(0, it.find(':')), val = it.substr(it.find(':') + 1);
      if (kind == "i") items.emplace_back(static_cast<int>(*parse_int64(val)));
      else if (kind == "I") items.emplace_back(static_cast<long long>(*parse_int64(val)));
      else if (kind == "d") items.emplace_back(*parse_double(val));
      else if (kind == "f") items.emplace_back(*parse_float(val));
      else if (kind == "r8") items.emplace_back(std::bit_cast<double>(hex(val)));
      else if (kind == "r4") items.emplace_back(std::bit_cast<float>(static_cast<std::uint32_t>(hex(val))));
      else if (kind == "a") items.emplace_back(std::string_view(it).substr(2));
      else if (kind == "l") items.emplace_back(val == "T");
    }
    EXPECT_EQ(write_list(items), l.next);
  }
}

// The generator's variables: integers start at -7, reals at -7, texts (8 or
// 6 long) at "zz", logicals alternate F T F.
struct Var {
  std::string type;
  int i = -7;
  double r8 = -7;
  float r4 = -7;
  bool l = false;
  std::string a;
  Var(std::string t, std::size_t index) : type(std::move(t)) {
    // The length follows the letter: "a8" starts as "zz" and six blanks.
    if (type[0] == 'a') a = padded("zz", static_cast<std::size_t>(*parse_int(type.substr(1))));
    l = type == "l" && index == 1;
  }
  // The pointer leads into this object, so the Var must neither move nor die before the read is
  // done.
  InItem target() {
    if (type == "i4") return &i;
    if (type == "r8") return &r8;
    if (type == "r4") return &r4;
    if (type == "l") return &l;
    return &a;
  }
  std::string text() const {
    if (type == "i4") return std::to_string(i);
    // Reals are compared by their bits, which tells -0 from +0 and lets a NaN match itself.
    if (type == "r8") return std::to_string(std::bit_cast<std::uint64_t>(r8));
    if (type == "r4") return std::to_string(std::bit_cast<std::uint32_t>(r4));
    if (type == "l") return l ? "T" : "F";
    return a;
  }
  std::string golden(const std::string& g) const {
    if (type == "r8") return std::to_string(hex(g));
    if (type == "r4") return std::to_string(static_cast<std::uint32_t>(hex(g)));
    // Strips the one enclosing character at each end, which keeps a text's own blanks visible in
    // the table.
    if (type[0] == 'a') return g.substr(1, g.size() - 2);
    return g;
  }
};

TEST(ListDirectedInput, EveryGoldenRead) {
  const auto lines = golden_lines('R');
  ASSERT_FALSE(lines.empty());
  for (const GoldenLine& l : lines) {
    const std::string record = l.fields[1].substr(1, l.fields[1].size() - 2);
    SCOPED_TRACE("[" + record + "] as " + l.fields[0]);
    std::vector<Var> vars;
    const std::vector<std::string> types = split(l.fields[0], ';');
    for (std::size_t i = 0; i < types.size(); ++i) vars.emplace_back(types[i], i);
    // The mixed lines start their logical at F.
    if (types.size() == 4) vars[3].l = false;
    std::vector<InItem> targets;
    // Pointers are taken once vars is complete; a later emplace_back could reallocate it and leave
    // them dangling.
    for (Var& v : vars) targets.push_back(v.target());
    const int st = read_list(record, std::span<const InItem>(targets));
    const std::vector<std::string> values = split(l.fields[3], ';');
    if (record == "1e400 1 1") {
      // Deliberate: a value beyond the range is an error, not an infinity.
      EXPECT_EQ(st, kIoOverflow);
      // Skips the recorded status and values, which belong to gfortran's infinity.
      continue;
    }
    const int gst = *parse_int(l.fields[2]);
    // Positive error numbers need not agree with gfortran's; zero and negative statuses must match
    // exactly.
    if (gst > 0) EXPECT_GT(st, 0);
    else EXPECT_EQ(st, gst);
    // Runs after failed reads too, so what an error leaves in each variable is also compared.
    for (std::size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(vars[i].text(), vars[i].golden(values[i])) << "item " << i;
  }
}

TEST(ListDirectedInput, ContinuesOnFurtherRecords) {
  // The quoted text runs over the record end with nothing put between its parts. "4*" stands for
  // four null values, of which c and d take two, so "5 6" is not needed.
  const std::vector<std::string> recs = {"1 2", "  'long", "text' 4*", "5 6"};
  int a = 0, b = 0, c = -1, d = -1;
  std::string s;
  EXPECT_EQ(read_list(std::span<const std::string>(recs), {&a, &b, &s, &c, &d}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(s, "longtext");
  EXPECT_EQ(c, -1);  // null values keep what the variables held
  EXPECT_EQ(d, -1);

  // The line end after "1," adds no null value, so b gets 2. The slash then ends the read with
  // status 0 before c is reached.
  ASSERT_EQ(open_unit_text(42, "1,\r\n2 / ignored\n3\n"), 0);
  EXPECT_EQ(read_list(42, {&a, &b, &c}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(read_list(42, {&a}), 0);  // a new read starts a new record
  EXPECT_EQ(a, 3);
  EXPECT_EQ(read_list(42, {&a}), kIostatEnd);
  EXPECT_EQ(close_unit(42), 0);

  long long big = 0;
  EXPECT_EQ(read_list("99999999999", {&a}), kIoOverflow);
  EXPECT_EQ(read_list("99999999999", {&big}), 0);
  EXPECT_EQ(big, 99999999999LL);
  // A single record offers no further one in which the quote could close.
  EXPECT_EQ(read_list("'unterminated", {&s}), kIoBadData);
  EXPECT_EQ(read_list("0*5", {&a}), kIoBadData);
}

TEST(ListDirectedOutput, ToAUnit) {
  ASSERT_EQ(open_unit_capture(43), 0);
  EXPECT_EQ(write_list(43, {1, "ab", true}), 0);
  // The 1 is right-justified in 12 columns, and the unit adds the line end.
  EXPECT_EQ(captured_text(43), "           1 ab T\n");
  EXPECT_EQ(close_unit(43), 0);
}

}  // namespace
}  // namespace tavelox::textio
