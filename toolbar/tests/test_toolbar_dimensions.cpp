// The dimensions file zenthrop.dim: reading by line number, the rewrite in
// place, the dialog and the file it leaves.
#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

using Lines = std::vector<std::string>;

const Lines kExample60000{
    "MaxPOINT  =  60000    ! Maximum number of data points per pattern",
    "MaxREFLX  =  20000    ! Maximum number of reflections",
    "MaxPARAM  =    300    ! Maximum number of free parameters",
    "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point",
    "shorten   =  0.650    ! Control the size of the window corresponding to the wzt2k program",
};

TEST(DimensionsRewrite, TheSixtyThousandExampleByteForByte) {
  tb::Dimensions d;
  d.limits = {60000, 20000, 300, 2000};
  d.shorten = 0.65;
  EXPECT_EQ(tb::Rewrite_Dimensions(tb::Default_Dimension_Lines(), d), kExample60000);
}

TEST(DimensionsRewrite, DefaultsRewrittenGiveTwoBlanksAfterTheSign) {
  const Lines out = tb::Rewrite_Dimensions(tb::Default_Dimension_Lines(), tb::Dimensions{});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "MaxPOINT  =  50000    ! Maximum number of data points per pattern");
  EXPECT_EQ(out[2], "MaxPARAM  =    300    ! Maximum number of free parameters");
  EXPECT_EQ(out[4], "shorten   =  0.700    ! Control the size of the window corresponding to the wzt2k program");
}

class DimensionsFile : public ToolbarTest {};

TEST_F(DimensionsFile, MissingFileGivesTheFiveDefaults) {
  const tb::Dimensions_File f = tb::Read_Dimensions("zenthrop.dim");
  EXPECT_EQ(f.lines, tb::Default_Dimension_Lines());
  EXPECT_EQ(f.values, tb::Dimensions{});
}

TEST_F(DimensionsFile, FourLinesShowTheDefaultFractionAndGainNoFifth) {
  write_file("zenthrop.dim",
             "MaxPOINT = 80000 ! a\nMaxREFLX = 1000 ! b\nMaxPARAM = 50 ! c\nMaxOVERL = 10 ! d\n");
  const tb::Dimensions_File f = tb::Read_Dimensions("zenthrop.dim");
  EXPECT_EQ(f.values.limits, (std::array<long long, 4>{80000, 1000, 50, 10}));
  EXPECT_DOUBLE_EQ(f.values.shorten, 0.7);
  tb::Dimensions d = f.values;
  d.shorten = 0.5;
  const Lines out = tb::Rewrite_Dimensions(f.lines, d);
  EXPECT_EQ(out, (Lines{"MaxPOINT =  80000 ! a", "MaxREFLX =   1000 ! b", "MaxPARAM =     50 ! c",
                        "MaxOVERL =     10 ! d"}));
}

// A line the refinement cannot read ("many", no "!", "2.5" for a whole
// number) shows the standard it then runs with: 20000, 500, 2024.
TEST_F(DimensionsFile, LineNumberNotKeyDecidesAndBadValuesTakeTheRefinementsStandards) {
  write_file("zenthrop.dim",
             "MaxREFLX  =  9000     ! reflections first\n"
             "MaxPOINT  =  many     ! not a number\n"
             "MaxPARAM  =  300\n"
             "MaxOVERL  =  2.5      ! not whole\n"
             "! a comment\n"
             "shorten = 0.55 ! fraction\n"
             "shorten = 0.9 ! second one is not read\n");
  const tb::Dimensions_File f = tb::Read_Dimensions("zenthrop.dim");
  EXPECT_EQ(f.values.limits, (std::array<long long, 4>{9000, 20000, 500, 2024}));
  EXPECT_DOUBLE_EQ(f.values.shorten, 0.55);
  tb::Dimensions d;
  d.limits = {9100, 21000, 400, 2100};
  d.shorten = 0.6;
  const Lines out = tb::Rewrite_Dimensions(f.lines, d);
  EXPECT_EQ(out[0], "MaxREFLX  =   9100    ! reflections first");
  EXPECT_EQ(out[1], "MaxPOINT  =  21000    ! not a number");
  EXPECT_EQ(out[2], "MaxPARAM  =  300");  // no "!": no field, unchanged
  EXPECT_EQ(out[4], "! a comment");
  EXPECT_EQ(out[5], "shorten =  0.600 ! fraction");  // the comment keeps its "!"
  EXPECT_EQ(out[6], "shorten = 0.9 ! second one is not read");
}

TEST_F(DimensionsFile, EveryLineIsKeptAndCommentsSurvive) {
  std::string text;
  for (const std::string& l : tb::Default_Dimension_Lines()) text += l + "\n";
  for (int i = 6; i <= 40; ++i) text += "! comment line " + std::to_string(i) + "   \n";
  write_file("zenthrop.dim", text);
  const tb::Dimensions_File f = tb::Read_Dimensions("zenthrop.dim");
  ASSERT_EQ(f.lines.size(), 40u);
  const Lines out = tb::Rewrite_Dimensions(f.lines, tb::Dimensions{});
  ASSERT_EQ(out.size(), 40u);
  for (int i = 6; i <= 40; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i - 1)], "! comment line " + std::to_string(i));
}

struct FreeFormatCase {
  const char* name;
  const char* text;  // between "=" and "!"
  long long value;
};

void PrintTo(const FreeFormatCase& c, std::ostream* os) { *os << c.name << ": \"" << c.text << "\""; }

class FreeFormatLimits : public ::testing::TestWithParam<FreeFormatCase> {};

// The refinement reads a limit in free format: the first value, ended by a
// blank, a comma or a "/", a repeat count allowed. The dialog shows what it
// reads (so an untouched OK keeps the user's number).
TEST_P(FreeFormatLimits, ReadAsTheRefinementReadsThem) {
  const FreeFormatCase& c = GetParam();
  Lines lines = tb::Default_Dimension_Lines();
  lines[0] = std::string("MaxPOINT  = ") + c.text + "! a";
  EXPECT_EQ(tb::Parse_Dimension_Lines(lines).values.limits[0], c.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, FreeFormatLimits,
                         ::testing::Values(FreeFormatCase{"WordAfter", "60000 pts ", 60000},
                                           FreeFormatCase{"CommaAfter", "60000, ", 60000},
                                           FreeFormatCase{"SecondValue", "60000,7 ", 60000},
                                           FreeFormatCase{"SlashAfter", "60000/ ", 60000},
                                           FreeFormatCase{"RepeatCount", "1*60000 ", 60000},
                                           // The blank ends the value: the refinement runs with 60.
                                           FreeFormatCase{"BlankInside", "60 000 ", 60}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A line is read only in its first 80 characters: a "!" beyond them leaves
// no value, and the refinement's standard is shown.
TEST(DimensionsRead, OnlyTheFirstEightyCharactersCount) {
  Lines lines = tb::Default_Dimension_Lines();
  lines[0] = std::string(72, 'K') + " = 60000 ! a";  // "!" in column 82
  EXPECT_EQ(tb::Parse_Dimension_Lines(lines).values.limits[0], 70000);
}

struct WideCase {
  const char* name;
  const char* line;
  long long value;
  const char* expected;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name << ": \"" << c.line << "\" with " << c.value; }

class WideValues : public ::testing::TestWithParam<WideCase> {};

// A value wider than its field widens the line; the comment and its "!"
// stay, and the refinement program still reads the number.
TEST_P(WideValues, StayReadable) {
  const WideCase c = GetParam();
  Lines lines = tb::Default_Dimension_Lines();
  lines[0] = c.line;
  tb::Dimensions d;
  d.limits[0] = c.value;
  const Lines out = tb::Rewrite_Dimensions(lines, d);
  EXPECT_EQ(out[0], c.expected);
  EXPECT_EQ(tb::Read_Limit(out[0]), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WideValues,
    ::testing::Values(WideCase{"NineDigits", "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
                               123456789, "MaxPOINT  =123456789  ! Maximum number of data points per pattern"},
                      WideCase{"MaxInt", "MaxPOINT  = 50000     ! pts", 2147483647, "MaxPOINT  =2147483647 ! pts"},
                      WideCase{"NarrowField", "MaxPOINT =5000 ! pts", 60000, "MaxPOINT =  60000 ! pts"},
                      WideCase{"NoRoomAtAll", "MaxPOINT =! pts", 60000, "MaxPOINT =  60000 ! pts"},
                      WideCase{"OneBlank", "MaxPOINT = ! pts", 7, "MaxPOINT =      7 ! pts"},
                      // A value written up to its "!": no digit of it stays beside the new one.
                      WideCase{"OldValueUpToTheSign", "MaxPOINT =5000! pts", 60000, "MaxPOINT =  60000 ! pts"},
                      WideCase{"WideOldValueUpToTheSign", "MaxPOINT =   50000000! pts", 60000,
                               "MaxPOINT =  60000    ! pts"},
                      WideCase{"OneDigitUpToTheSign", "MaxPOINT =5! pts", 60000, "MaxPOINT =  60000 ! pts"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct LongLineCase {
  const char* name;
  std::size_t key;  // characters of key text before " ="
  const char* rest;
  long long value;
  const char* expected_tail;  // the line after its key text
};

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

// A value that widens a long line keeps its "!" within the 80 characters the
// refinement reads: the blanks between "=" and the value go first, then the
// one before the "!".
TEST_P(LongLines, KeepTheSignWithinEightyCharacters) {
  const LongLineCase& c = GetParam();
  Lines lines = tb::Default_Dimension_Lines();
  const std::string key(c.key, 'K');
  lines[0] = key + c.rest;
  tb::Dimensions d;
  d.limits[0] = c.value;
  const std::string out = tb::Rewrite_Dimensions(lines, d)[0];
  EXPECT_EQ(out, key + c.expected_tail);
  // What the refinement reads: the text between "=" and "!" of the first 80.
  const std::string head = out.substr(0, 80);
  const std::size_t eq = head.find('='), bang = head.find('!');
  ASSERT_NE(bang, std::string::npos);
  EXPECT_EQ(std::stoll(head.substr(eq + 1, bang - eq - 1)), c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, LongLines,
                         ::testing::Values(LongLineCase{"BlanksGoFirst", 70, " =5! a", 60000, " =60000 ! a"},
                                           LongLineCase{"ThenTheBlankBeforeTheSign", 72, " =5! a", 60000, " =60000! a"},
                                           // The "!" in column 81: the refinement could not read the old line.
                                           LongLineCase{"SignBroughtBackWithinTheLine", 71, " =     5 ! a", 60000,
                                                        " =60000 ! a"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Fraction lines as a user may edit them, rewritten with 0.65: the new
// value reads back, and no character of the old one is left beside it.
TEST(DimensionsRewrite, FractionLinesAsWrittenReadBackTheNewValue) {
  const std::vector<std::pair<std::string, std::string>> table{
      {"shorten=0.65", "shorten=  0.650"},
      {"shorten =0.7000000000 ! x", "shorten =  0.650      ! x"},
      {"shorten = 0.7123456789", "shorten =  0.650"},
      {"shorten  =  0.7    ! y", "shorten  =  0.650  ! y"},
      {"shorten=0.7!z", "shorten=  0.650 !z"},
  };
  for (const auto& [line, expected] : table) {
    SCOPED_TRACE(line);
    Lines lines = tb::Default_Dimension_Lines();
    lines[4] = line;
    tb::Dimensions d;
    d.shorten = 0.65;
    const Lines out = tb::Rewrite_Dimensions(lines, d);
    EXPECT_EQ(out[4], expected);
    EXPECT_DOUBLE_EQ(tb::Parse_Dimension_Lines(out).values.shorten, 0.65);
  }
}

class DimensionsDialog : public ToolbarTest {};

TEST_F(DimensionsDialog, OkWithoutAFileCreatesTheFiveLines) {
  tb::State().dim_path = "zenthrop.dim";
  headless_.push_dialog_answer({101, {}, 1});
  tb::Dimensions_Dialog();
  const std::string expected =
      "MaxPOINT  =  50000    ! Maximum number of data points per pattern\n"
      "MaxREFLX  =  20000    ! Maximum number of reflections\n"
      "MaxPARAM  =    300    ! Maximum number of free parameters\n"
      "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point\n"
      "shorten   =  0.700    ! Control the size of the window corresponding to the wzt2k program\n";
  EXPECT_EQ(read_file("zenthrop.dim"), expected);
}

TEST_F(DimensionsDialog, ValuesOutOfRangeAreRefusedAndCancelLeavesTheFile) {
  tb::State().dim_path = "zenthrop.dim";
  // An integer below 1 is refused by the field; a fraction above 1 by the
  // dialog, which shows again; then the values typed are written.
  headless_.push_dialog_answer({101, {{1048, 0}, {1052, std::string("1.5")}}, 1});
  headless_.push_dialog_answer({101, {{1048, 60000}, {1052, std::string("0.65")}}, 1});
  tb::Dimensions_Dialog();
  Lines expected = kExample60000;
  std::string text;
  for (const std::string& l : expected) text += l + "\n";
  EXPECT_EQ(read_file("zenthrop.dim"), text);
  EXPECT_FALSE(lines_with("error:").empty());
  ASSERT_EQ(lines_with("box").size(), 1u);
  EXPECT_NE(lines_with("box")[0].find("from 0.05 to 1"), std::string::npos);
  headless_.push_dialog_answer({101, {{1048, 1000}}, 2});
  tb::Dimensions_Dialog();
  EXPECT_EQ(read_file("zenthrop.dim"), text);
}

struct LimitAnswer {
  const char* name;
  int field;
  ui::FieldValue value;
  const char* refusal;  // a part of the message; nullptr: taken
  int line;             // the file's line that changes when taken (0-based)
  const char* written;
};

void PrintTo(const LimitAnswer& c, std::ostream* os) { *os << c.name << " in field " << c.field; }

class DimensionLimits : public ToolbarTest, public ::testing::WithParamInterface<LimitAnswer> {};

// The dialog holds the values to what the refinement reads from the file
// (a fraction from 0.05 to 1, MaxREFLX up to 46340, its square within a
// 32-bit integer): a value beyond is refused with a message and the dialog
// shows again; Cancel then leaves the file as it was.
TEST_P(DimensionLimits, TheRefinementsLimitsHold) {
  const LimitAnswer& c = GetParam();
  tb::State().dim_path = "zenthrop.dim";
  std::string before;
  for (const std::string& l : kExample60000) before += l + "\n";
  write_file("zenthrop.dim", before);
  headless_.push_dialog_answer({101, {{c.field, c.value}}, 1});
  headless_.push_dialog_answer({101, {}, 2});
  tb::Dimensions_Dialog();
  const std::vector<std::string> boxes = lines_with("box");
  if (c.refusal != nullptr) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Error Message\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(c.refusal), std::string::npos) << boxes[0];
    EXPECT_EQ(lines_with("dialog 101").size(), 2u);
    EXPECT_EQ(read_file("zenthrop.dim"), before);
  } else {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lines_with("dialog 101").size(), 1u);
    Lines after = kExample60000;
    after[static_cast<std::size_t>(c.line)] = c.written;
    std::string text;
    for (const std::string& l : after) text += l + "\n";
    EXPECT_EQ(read_file("zenthrop.dim"), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DimensionLimits,
    ::testing::Values(LimitAnswer{"FractionBelowTheSmallest", 1052, std::string("0.02"), "from 0.05 to 1", 0, ""},
                      LimitAnswer{"FractionWrittenAsZero", 1052, std::string("0.0004"), "from 0.05 to 1", 0, ""},
                      LimitAnswer{"MaxReflxAboveTheLargest", 1049, 50000, "from 1 to 46340", 0, ""},
                      LimitAnswer{
                          "SmallestFraction", 1052, std::string("0.05"), nullptr, 4,
                          "shorten   =  0.050    ! Control the size of the window corresponding to the wzt2k program"},
                      LimitAnswer{"LargestMaxReflx", 1049, 46340, nullptr, 1,
                                  "MaxREFLX  =  46340    ! Maximum number of reflections"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A file that holds values the refinement refuses (below 1, beyond its
// largest, unreadable) shows the standard values it runs with instead
// (70000, 20000, 500, 2024 and 0.7), and OK writes those.
TEST_F(DimensionsDialog, RefusedValuesOfTheFileShowTheRefinementsOwn) {
  tb::State().dim_path = "zenthrop.dim";
  write_file("zenthrop.dim",
             "MaxPOINT  =      0    ! a\nMaxREFLX  =  50000    ! b\nMaxPARAM  =     -3    ! c\n"
             "MaxOVERL  =   many    ! d\nshorten   =  0.020    ! e\n");
  headless_.push_dialog_answer({101, {}, 1});
  tb::Dimensions_Dialog();
  EXPECT_EQ(lines_with("  1048 ").at(0), "  1048 integer 70000");
  EXPECT_EQ(lines_with("  1049 ").at(0), "  1049 integer 20000");
  EXPECT_EQ(lines_with("  1050 ").at(0), "  1050 integer 500");
  EXPECT_EQ(lines_with("  1051 ").at(0), "  1051 integer 2024");
  EXPECT_EQ(lines_with("  1052 ").at(0), "  1052 text \"0.70000\"");
  EXPECT_TRUE(lines_with("box").empty());
  EXPECT_EQ(read_file("zenthrop.dim"),
            "MaxPOINT  =  70000    ! a\nMaxREFLX  =  20000    ! b\nMaxPARAM  =    500    ! c\n"
            "MaxOVERL  =   2024    ! d\nshorten   =  0.700    ! e\n");
}

// Without a file the dialog shows its own defaults, not the refinement's.
TEST_F(DimensionsDialog, NoFileShowsTheDialogsDefaults) {
  tb::State().dim_path = "zenthrop.dim";
  headless_.push_dialog_answer({101, {}, 2});
  tb::Dimensions_Dialog();
  EXPECT_EQ(lines_with("  1048 ").at(0), "  1048 integer 50000");
  EXPECT_EQ(lines_with("  1050 ").at(0), "  1050 integer 300");
  EXPECT_EQ(lines_with("  1051 ").at(0), "  1051 integer 2000");
}

// A user's "60000 pts" is shown as 60000, and an untouched OK keeps it.
TEST_F(DimensionsDialog, AFreeFormatValueIsShownAndKept) {
  tb::State().dim_path = "zenthrop.dim";
  write_file("zenthrop.dim",
             "MaxPOINT  = 60000 pts ! a\nMaxREFLX  =  20000    ! b\nMaxPARAM  =    300    ! c\n"
             "MaxOVERL  =   2000    ! d\nshorten   =  0.700    ! e\n");
  headless_.push_dialog_answer({101, {}, 1});
  tb::Dimensions_Dialog();
  EXPECT_EQ(lines_with("  1048 ").at(0), "  1048 integer 60000");
  EXPECT_EQ(read_file("zenthrop.dim").substr(0, 26), "MaxPOINT  =  60000    ! a\n");
}

// A line too long to hold the new value within the 80 characters the
// refinement reads is refused with a message naming its key; no value is
// written.
TEST_F(DimensionsDialog, AValueThatCannotFitTheLineIsRefused) {
  tb::State().dim_path = "zenthrop.dim";
  const std::string key(76, 'K');
  const std::string before = key +
                             " =5! a\nMaxREFLX  =  20000    ! b\nMaxPARAM  =    300    ! c\n"
                             "MaxOVERL  =   2000    ! d\nshorten   =  0.700    ! e\n";
  write_file("zenthrop.dim", before);
  headless_.push_dialog_answer({101, {{1048, 60000}, {1049, 30000}}, 1});
  tb::Dimensions_Dialog();
  ASSERT_EQ(lines_with("box").size(), 1u);
  EXPECT_NE(lines_with("box")[0].find("line 1 (" + key + ")"), std::string::npos) << lines_with("box")[0];
  EXPECT_EQ(read_file("zenthrop.dim"), before);
}

TEST_F(DimensionsDialog, TheDialogStaysAfterARefusalForAValueThatFits) {
  tb::State().dim_path = "zenthrop.dim";
  const std::string key(76, 'K');
  write_file("zenthrop.dim", key +
                                 " =5! a\nMaxREFLX  =  20000    ! b\nMaxPARAM  =    300    ! c\n"
                                 "MaxOVERL  =   2000    ! d\nshorten   =  0.700    ! e\n");
  headless_.push_dialog_answer({101, {{1048, 60000}, {1049, 30000}}, 1});
  headless_.push_dialog_answer({101, {{1048, 7}, {1049, 30000}}, 1});
  tb::Dimensions_Dialog();
  EXPECT_EQ(lines_with("box").size(), 1u);
  // The second answer is written: 7 in the place of the 5, within 80 characters.
  const std::string text = read_file("zenthrop.dim");
  EXPECT_EQ(text.substr(0, text.find('\n')), key + " =7! a");
  EXPECT_NE(text.find("MaxREFLX  =  30000    ! b"), std::string::npos) << text;
}

TEST_F(DimensionsDialog, AFileThatCannotBeWrittenGivesAMessage) {
  tb::State().dim_path = (dir_ / "no such folder" / "zenthrop.dim").string();
  headless_.push_dialog_answer({101, {}, 1});
  tb::Dimensions_Dialog();
  ASSERT_EQ(lines_with("box").size(), 1u);
  EXPECT_NE(lines_with("box")[0].find("zenthrop.dim cannot be written"), std::string::npos);
}

}  // namespace
}  // namespace toolbar_test
