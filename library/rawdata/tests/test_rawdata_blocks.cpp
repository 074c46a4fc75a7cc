// The block layer: markers, counts and the block table, fixed fields, and
// each block reader on small numors built line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rawdata/tests/test_rawdata_support.h"

namespace tavelox::rawdata {
namespace {

using testing::error_text;
using testing::lines_of;

// Checks the block layer from the bottom up: marker recognition, the table of block bounds, single
// fields, then the readers for each block kind. The small helpers here build numor text with exact
// column widths, lines_of turns it into Numor_Lines, and a reader gets the first and last line of
// its block. Results come back through module-wide variables, so the checks look at those right
// after the call, before another reader can replace them. Two flags matter: Numor_Error marks any
// refusal, and Numor_Block_Fault marks just those where a block's content contradicts its counts
// or fields.
std::string blocks_join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Right-justifies each number in eight columns, so {25, 1} gives "      25       1". A number may
// have eight characters at most, as 99999999 does; with nine the unsigned subtraction would wrap
// to a huge length.
std::string blocks_header(std::initializer_list<int> fields) {
  std::string out;
  for (int v : fields) {
    std::string f = std::to_string(v);
    out += std::string(8 - f.size(), ' ') + f;
  }
  return out;
}

std::string blocks_ints(int from, int count, int width) {
  std::string out;
  for (int v = from; v < from + count; ++v) {
    std::string f = std::to_string(v);
    out += std::string(static_cast<std::size_t>(width) - f.size(), ' ') + f;
  }
  return out;
}

// Ten equal capitals aren't enough, since the X line is no marker, and text after column 10
// doesn't matter.
TEST(RawdataBlocks, MarkersAreTenEqualCapitalsInColumnsOneToTen) {
  struct Case {
    const char* line;
    // Index of the block kind in Numor_Block_Counts, or -1 when the line must not count as a
    // marker.
    int kind;
  };
  const Case cases[] = {{"RRRRRRRRRR followed by other text", kBlockR},
                        {" RRRRRRRRRR", -1},
                        {"rrrrrrrrrr", -1},
                        {"RRRRRRRRR", -1},
                        {"JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ", kBlockJ},
                        {"XXXXXXXXXX", -1},
                        {"VVVVVVVVVV", kBlockV}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Count_Numor_Blocks(lines_of(std::string(c.line) + "\n"), 1);
    // Comparing the whole array also shows that no other kind was counted and that nothing is left
    // from the case before.
    std::array<int, 7> expected{};
    if (c.kind >= 0) expected[static_cast<std::size_t>(c.kind)] = 1;
    EXPECT_EQ(Numor_Block_Counts, expected);
  }
}

TEST(RawdataBlocks, TableGivesEachBlockUpToTheNextMarkerOfAnyKind) {
  const auto lines = lines_of(blocks_join({"RRRRRRRRRR", blocks_header({7, 0}), "AAAAAAAAAA", blocks_header({0, 0}),
                                           "IIIIIIIIII", blocks_header({0, 0}), "AAAAAAAAAA", "FFFFFFFFFF"}));
  Count_Numor_Blocks(lines, lines.size());
  EXPECT_EQ(Numor_Block_Counts, (std::array<int, 7>{1, 2, 0, 1, 1, 0, 0}));
  Locate_Numor_Blocks(lines, lines.size());
  EXPECT_EQ(Numor_Block_Table.Start(kBlockR, 1), 1);
  EXPECT_EQ(Numor_Block_Table.End(kBlockR, 1), 2);
  EXPECT_EQ(Numor_Block_Table.Start(kBlockA, 2), 7);
  EXPECT_EQ(Numor_Block_Table.End(kBlockA, 2), 7);  // a marker directly followed by another
  EXPECT_EQ(Numor_Block_Table.Start(kBlockF, 1), 8);
  EXPECT_EQ(Numor_Block_Table.End(kBlockF, 1), 8);  // a marker on the last line
  // Lines count from 1, so a start of 0 can stand for a block that isn't there.
  EXPECT_EQ(Numor_Block_Table.Start(kBlockI, 2), 0);  // beyond the count: absent
  EXPECT_EQ(Numor_Block_Table.Start(kBlockS, 1), 0);
  // A block without header line reads its fields as zeros, not the next marker.
  int n = -1;
  // The -1 and the x characters show that the reader really overwrites both outputs.
  std::string text(80, 'x');
  Read_A_Block(lines, 7, 7, n, text);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text, std::string(80, ' '));
}

// With no table, Start gives 0 whatever the kind, so the F lookup serves all four readers. Each
// must then set Numor_Error but leave Numor_Block_Fault false, as an absent block is not a damaged
// one.
TEST(RawdataBlocks, NoMarkerLeavesNoTableAndAnAbsentBlockIsABadBlock) {
  const auto lines = lines_of("just text\nmore text\n");
  Count_Numor_Blocks(lines, lines.size());
  Locate_Numor_Blocks(lines, lines.size());
  EXPECT_TRUE(Numor_Block_Table.Bounds.empty());
  const std::pair<void (*)(const Numor_Lines&, int, int), const char*> readers[] = {
      {&Read_F_Block, " A bad Block F-Type has been found"},
      {&Read_I_Block, " A bad Block I-Type has been found"},
      {&Read_J_Block, " A bad Block J-Type has been found"},
      {&Read_V_Block, " A bad Block V-Type has been found"}};
  for (const auto& [reader, message] : readers) {
    SCOPED_TRACE(message);
    reader(lines, Numor_Block_Table.Start(kBlockF, 1), 2);
    EXPECT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), message);
    EXPECT_FALSE(Numor_Block_Fault);
  }
}

TEST(RawdataBlocks, FixedFields) {
  struct Case {
    const char* field;
    float value;
  };
  // A real without a decimal point has eight implied decimals, as in Fortran formatted input:
  // 12345 becomes 12345 / 10^8 = 1.2345e-4. A written point overrides this, D works as an exponent
  // letter like E, and a blank field is zero.
  const Case reals[] = {{"           12345", 1.2345e-4f}, {"         1.5E+02", 150.0f}, {"                ", 0.0f},
                        {"       -2.500000", -2.5f},       {"      123456789", 1.23456789f}, {"  1.5D-3", 1.5e-3f}};
  for (const auto& c : reals) {
    SCOPED_TRACE(c.field);
    const auto v = Numor_Real_Field(c.field);
    ASSERT_TRUE(v.has_value());
    EXPECT_FLOAT_EQ(*v, c.value);
  }
  // Blanks inside an integer are dropped, not read as zeros, so "1 2" is 12 and a sign may stand
  // apart from its digit.
  EXPECT_EQ(Numor_Int_Field("   1 2  "), 12);
  EXPECT_EQ(Numor_Int_Field("        "), 0);
  EXPECT_EQ(Numor_Int_Field("  -   7"), -7);
  EXPECT_EQ(Numor_Int_Field("   abc  "), std::nullopt);
  // Eleven digits exceed the int range; the result is empty, not a wrapped number.
  EXPECT_EQ(Numor_Int_Field("99999999999"), std::nullopt);
  EXPECT_EQ(Numor_Real_Field("   1.2.3"), std::nullopt);
}

TEST(RawdataBlocks, IntegerBlockOfTwentyFiveValues) {
  const std::string head = "IIIIIIIIII\n" + blocks_header({25, 1}) + "\nlabels\n";
  const auto full = lines_of(head + blocks_ints(1, 10, 8) + "\n" + blocks_ints(11, 10, 8) + "\n" +
                             blocks_ints(21, 5, 8) + "\n");
  Read_I_Block(full, 1, full.size());
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(N_Block_Int_Values, 25);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(Block_Int_Values[static_cast<std::size_t>(k)], k + 1);
  ASSERT_EQ(N_Block_Text_Lines, 1);
  // The six characters of "labels" come back padded to the full line width.
  EXPECT_EQ(Block_Text_Lines[0].size(), 80u);

  // Over two lines the block holds 20 values at most: a short block names the
  // file and the header line instead of handing out zeros.
  const auto two = lines_of(head + blocks_ints(1, 10, 8) + "\n" + blocks_ints(11, 5, 8) + "\n", "cut.numor");
  Read_I_Block(two, 1, two.size());
  EXPECT_TRUE(Numor_Error);
  EXPECT_TRUE(Numor_Block_Fault);
  EXPECT_EQ(N_Block_Int_Values, 0);
  EXPECT_NE(error_text().find("block I at line 2 of cut.numor"), std::string::npos) << error_text();
}

// A J line holds eight values of ten columns, so nine values end at the first field of the second
// line. The rest of that line and the whole third line must be ignored.
TEST(RawdataBlocks, JBlockAndSurplusLinesStoreNoMoreThanDeclared) {
  const auto lines = lines_of("JJJJJJJJJJ\n" + blocks_header({9, 0}) + "\n" + blocks_ints(1, 8, 10) + "\n" +
                              blocks_ints(9, 8, 10) + "\n" + blocks_ints(17, 8, 10) + "\n");
  Read_J_Block(lines, 1, lines.size());
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(N_Block_Int_Values, 9);
  EXPECT_EQ(Block_Int_Values.size(), 9u);
  EXPECT_EQ(Block_Int_Values[8], 9);
}

TEST(RawdataBlocks, ABlockOfEightyAndOfEightyOneCharacters) {
  const std::string line1(80, 'a');
  {
    const auto lines = lines_of("AAAAAAAAAA\n" + blocks_header({80, 0}) + "\n" + line1 + "\n");
    std::string text(80, ' ');
    int n = 0;
    Read_A_Block(lines, 1, lines.size(), n, text);
    EXPECT_FALSE(Numor_Error) << error_text();
    EXPECT_EQ(n, 80);
    EXPECT_EQ(text, line1);
  }
  {
    const auto lines = lines_of("AAAAAAAAAA\n" + blocks_header({81, 0}) + "\n" + line1 + "\nb\n");
    std::string text(200, ' ');
    int n = 0;
    Read_A_Block(lines, 1, lines.size(), n, text);
    EXPECT_FALSE(Numor_Error) << error_text();
    EXPECT_EQ(n, 81);
    // Once the text needs a second line, a line feed follows each 80-column line: index 80 holds
    // the first one and the second line starts at index 81. The reported count stays at the
    // declared 81.
    EXPECT_EQ(text.substr(0, 81), line1 + "\n");
    // One letter, 79 blanks of padding and the line feed make the 81 characters compared.
    EXPECT_EQ(text.substr(81, 81), "b" + std::string(79, ' ') + "\n");
  }
  {
    const auto lines = lines_of("AAAAAAAAAA\n" + blocks_header({0, 0}) + "\n");
    std::string text(80, 'x');
    // Starts from a nonzero count and a filled text, so a reader that returned early on a zero
    // count without clearing them would fail here.
    int n = 7;
    Read_A_Block(lines, 1, lines.size(), n, text);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, std::string(80, ' '));
  }
}

TEST(RawdataBlocks, TextLinesPastTheEnd) {
  // The header asks for two text lines but only one stands before the next marker. The numor and
  // the third field are still handed out along with the error.
  const auto lines = lines_of("RRRRRRRRRR\n" + blocks_header({42, 2, 9}) + "\nonly one\nAAAAAAAAAA\n");
  int numor = 0;
  int third = 0;
  Read_R_Block(lines, 1, 3, numor, third);
  EXPECT_EQ(numor, 42);
  EXPECT_EQ(third, 9);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "  Impossible to read a line for this block!");
  int s1 = 0, s2 = 0, s3 = 0, s4 = 0, s6 = 0;
  // The fifth header field is the number of text lines, which is why the outputs pass from s4 to
  // s6. One is declared and none follows.
  const auto s = lines_of("SSSSSSSSSS\n" + blocks_header({1, 2, 3, 4, 1, 6}) + "\n");
  Read_S_Block(s, 1, 2, s1, s2, s3, s4, s6);
  EXPECT_EQ(s6, 6);
  // This message begins with one blank and that of the R block with two; the comparison is exact.
  EXPECT_EQ(error_text(), " Impossible to read a line for this block!");
}

TEST(RawdataBlocks, LaterBlocksReplaceOnlyTheirOwnValues) {
  const auto lines = lines_of("FFFFFFFFFF\n" + blocks_header({2, 0}) + "\n         12345      1.5E+02\n" +
                              "IIIIIIIIII\n" + blocks_header({1, 1}) + "\nint text\n       5\n");
  // Counting comes before locating, and the table must exist before Start and End are asked for
  // bounds.
  Count_Numor_Blocks(lines, lines.size());
  Locate_Numor_Blocks(lines, lines.size());
  Read_F_Block(lines, Numor_Block_Table.Start(kBlockF, 1), Numor_Block_Table.End(kBlockF, 1));
  ASSERT_EQ(N_Block_Real_Values, 2);
  EXPECT_FLOAT_EQ(Block_Real_Values[0], 1.2345e-4f);
  EXPECT_FLOAT_EQ(Block_Real_Values[1], 150.0f);
  Read_I_Block(lines, Numor_Block_Table.Start(kBlockI, 1), Numor_Block_Table.End(kBlockI, 1));
  EXPECT_EQ(N_Block_Real_Values, 2);
  EXPECT_EQ(N_Block_Int_Values, 1);
  ASSERT_EQ(N_Block_Text_Lines, 1);
  EXPECT_EQ(textio::trim_right(Block_Text_Lines[0]), "int text");
}

TEST(RawdataBlocks, MalformedFieldNamesFileAndLine) {
  const auto lines = lines_of("IIIIIIIIII\n" + blocks_header({2, 0}) + "\n       1     x2\n", "bad.numor");
  Read_I_Block(lines, 1, lines.size());
  EXPECT_TRUE(Numor_Error);
  EXPECT_TRUE(Numor_Block_Fault);
  // The first field was readable, yet no value is handed out: one bad field voids the whole block.
  EXPECT_EQ(N_Block_Int_Values, 0);
  // A bad field is reported at its own data line, whereas a count that doesn't fit is reported at
  // the header line.
  EXPECT_NE(error_text().find("at line 3 of bad.numor"), std::string::npos) << error_text();
}

TEST(RawdataBlocks, LinesCutAtEightyColumnsAndCarriageReturnsDropped) {
  // The last line has no line feed and must still be counted.
  const auto lines = lines_of(std::string(100, 'z') + "\r\nshort\r\nlast");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines.line(1).size(), 80u);
  EXPECT_EQ(lines.line(2), "short");
  EXPECT_EQ(lines.line(3), "last");
  // Asking past the end gives an empty line.
  EXPECT_EQ(lines.line(4), "");
}

TEST(RawdataBlocks, CountsPastTheBlockAreFaultsNotReads) {
  struct Case {
    const char* name;
    std::string text;
    void (*reader)(const Numor_Lines&, int, int);
  };
  const Case cases[] = {
      {"F text lines past the end", "FFFFFFFFFF\n" + blocks_header({1, 3}) + "\none text line\n", &Read_F_Block},
      {"I count of 10^8", "IIIIIIIIII\n" + blocks_header({99999999, 0}) + "\n" + blocks_ints(1, 10, 8) + "\n",
       &Read_I_Block},
      {"J negative text lines", "JJJJJJJJJJ\n" + blocks_header({1, -2}) + "\n         1\n", &Read_J_Block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = lines_of(c.text, "short.numor");
    c.reader(lines, 1, lines.size());
    EXPECT_TRUE(Numor_Block_Fault);
    EXPECT_NE(error_text().find("at line 2 of short.numor"), std::string::npos) << error_text();
    // The F reader fills the reals and the other two the integers, so the sum covers whichever
    // count the case could have set.
    EXPECT_EQ(N_Block_Int_Values + N_Block_Real_Values, 0);
  }
  // An A block declaring 200 characters over one data line.
  const auto a = lines_of("AAAAAAAAAA\n" + blocks_header({200, 0}) + "\n" + std::string(80, 'a') + "\n", "a.numor");
  std::string text(1024, ' ');
  int n = 0;
  Read_A_Block(a, 1, a.size(), n, text);
  EXPECT_TRUE(Numor_Block_Fault);
  EXPECT_NE(error_text().find("block A at line 2 of a.numor"), std::string::npos) << error_text();
  // The line that was present must not be copied either.
  EXPECT_EQ(text, std::string(1024, ' '));
}

}  // namespace
}  // namespace tavelox::rawdata
