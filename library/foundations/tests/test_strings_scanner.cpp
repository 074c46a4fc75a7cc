// Tests of the free-format line scanner: format texts and codes of lines held
// in memory, the message lines (golden texts checked by hand), reading from a
// unit with comments, echo and end of file, the five-line message record, and a
// randomised round trip through the formatted-input reader.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/tests/test_strings_support.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"

namespace ts = tavelox::strings;
namespace tx = tavelox::textio;

namespace {

std::string data_file(std::string_view name) { return std::string(TAVELOX_TEST_DATA "/scanner/") + std::string(name); }

// The scanner's state starts clean in every test (Reset_FindFMT_State, run by
// the shared listener).
class ScannerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const int u : opened_) tx::close_unit(u);
  }
  // Scans a line held in memory; the line keeps its length, the format text has 60 characters.
  std::string scan(std::string& line, std::string_view types) {
    std::string fmt(60, ' ');
    ts::FindFMT(0, line, types, fmt);
    return std::string(tx::trim_right(fmt));
  }
  std::string message(int k) const {
    return std::string(ts::FindFMT_Messages.line[static_cast<std::size_t>(k - 1)].trimmed());
  }
  void open_text(int unit, std::string text) {
    ASSERT_EQ(tx::open_unit_text(unit, std::move(text)), 0);
    opened_.push_back(unit);
  }
  void open_capture(int unit) {
    ASSERT_EQ(tx::open_unit_capture(unit), 0);
    opened_.push_back(unit);
  }
  std::vector<int> opened_;
};

struct ScanCase {
  const char* line;
  const char* types;
  int code;
  const char* format;  // expected when code is 0
  int position;        // column of the caret (0: no caret line), when code is not 0 or 8
};

// Codes and format texts of lines held in memory.
TEST_F(ScannerTest, FormatTextsAndCodes) {
  const ScanCase cases[] = {
      {"  3  0  1  0.5", "iiif", 0, "(i3,i3,i3,f5.0)", 0},
      {"  3  0  1  0.5", "IIIF", 0, "(i3,i3,i3,f5.0)", 0},
      {"  Fe  2  0.5", "4if", 0, "(tr2,a2,i3,f5.0)", 0},
      {"1 2", "iiif", 0, "(i1,i2,i1,f1.0)", 0},
      {"15-3", "ii", 0, "(i2,i2)", 0},
      {"1.5E-3 2", "fi", 0, "(f6.0,i2)", 0},
      {"1 2 3 4", "ii", 0, "(i1,i2)", 0},  // fields beyond the letters are not described
      {"+5 -1.5D+03 .5 1.", "iFff", 0, "(i2,f9.0,f3.0,f3.0)", 0},
      {"1e5", "i", 0, "(i3)", 0},  // an exponent letter goes on in an integer field once begun
      {"Fe2O3", "4", 0, "(a4)", 0},
      {"1", "i4", 0, "(i1,tr1,a4)", 0},  // a text field wholly beyond the line
      {"", "4i", 0, "(a4,i1)", 0},
      {"1            Fe", "iA", 0, "(i1,tr12,a2)", 0},  // two-digit blank count
      {"a b c d e", "1111e", 0, "(a1,tr1,a1,tr1,a1,tr1,a1,tr1,a1)", 0},
      {"1 - 3", "iii", 12, nullptr, 4},
      {"1 2.5", "ii", 3, nullptr, 4},
      {"Fe2O3 1.0", "2f", 10, nullptr, 3},
      {"1 2 3", "iix", 6, nullptr, 3},
      {"1", "iix", 6, nullptr, 2},  // remaining letters are decoded too; the cursor is past the line
      {"1 2", "i i", 6, nullptr, 1},
      {"1..5", "f", 4, nullptr, 3},
      {"1e--3", "f", 4, nullptr, 4},
      {"1ee3", "f", 4, nullptr, 3},
      {"--3", "i", 4, nullptr, 2},  // two signs in a row before the number
      {"e5", "i", 5, nullptr, 1},
      {" -d3", "i", 5, nullptr, 3},
      {"x", "i", 7, nullptr, 1},
      {"1x", "i", 7, nullptr, 2},
      {"1 !", "ii", 7, nullptr, 3},
      {"e5", "f", 11, nullptr, 1},
      {"-e5", "f", 11, nullptr, 2},
      {"1e-e", "f", 11, nullptr, 4},
      {"1.5e- 3", "f", 12, nullptr, 6},
      {"1 -", "ii", 12, nullptr, 4},  // a sign with nothing after it
      {"1e-", "f", 12, nullptr, 4},
      {"- 1", "i", 12, nullptr, 2},
      {"ab", "11", 10, nullptr, 2},   // a one-character word cut at column 1 needs a separator too
      {"5-x", "i2", 10, nullptr, 2},  // as '15-x' does
      {"15-x", "i2", 10, nullptr, 3},
      {"1 \tab", "i2", 8, nullptr, 2},  // a tab after the blanks starts an empty text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("line '") + c.line + "' types '" + c.types + "'");
    ts::FindFMT_Start(0);
    std::string line = tx::padded(c.line, 40);
    const std::string fmt = scan(line, c.types);
    EXPECT_EQ(ts::FindFMT_Error_Code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(fmt, c.format);
      EXPECT_EQ(ts::FindFMT_Messages.count, 0);
    } else {
      // The format text is incomplete: still "()" when the first field failed,
      // else without its closing parenthesis.
      EXPECT_TRUE(fmt == "()" || fmt.back() != ')') << fmt;
      ASSERT_EQ(ts::FindFMT_Messages.count, 4);
      EXPECT_EQ(message(1), " " + std::string(ts::FindFMT_Error_Texts[c.code]));
      EXPECT_EQ(message(2), " '" + std::string(tx::trim_right(c.line)) + "'");
      // The caret stands under the failing character: column p + 2.
      EXPECT_EQ(message(3).find('^'), static_cast<std::size_t>(c.position + 1));
      EXPECT_EQ(message(4), " => Please check your input file at line:      1 !");
    }
  }
}

// The format texts FindFMT builds for the scanner cases above read back the fields' values.
TEST_F(ScannerTest, FormatTextReadsTheFields) {
  std::string line = tx::padded("  3  0  1  0.5", 20);
  int i1 = -1, i2 = -1, i3 = -1;
  double f = -1;
  ASSERT_EQ(tx::read(tx::Format::parse(scan(line, "iiif")), line, {&i1, &i2, &i3, &f}), 0);
  EXPECT_EQ(i1, 3);
  EXPECT_EQ(i2, 0);
  EXPECT_EQ(i3, 1);
  EXPECT_DOUBLE_EQ(f, 0.5);

  line = tx::padded("  Fe  2  0.5", 20);
  std::string symbol(4, '?');
  ASSERT_EQ(tx::read(tx::Format::parse(scan(line, "4if")), line, {&symbol, &i1, &f}), 0);
  EXPECT_EQ(symbol, "Fe  ");
  EXPECT_EQ(i1, 2);
  EXPECT_DOUBLE_EQ(f, 0.5);

  // The last two fields are read from beyond the end of the line.
  line = tx::padded("1 2", 3);
  ASSERT_EQ(tx::read(tx::Format::parse(scan(line, "iiif")), line, {&i1, &i2, &i3, &f}), 0);
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 2);
  EXPECT_EQ(i3, 0);
  EXPECT_DOUBLE_EQ(f, 0.0);

  line = tx::padded("15-3", 10);
  ASSERT_EQ(tx::read(tx::Format::parse(scan(line, "ii")), line, {&i1, &i2}), 0);
  EXPECT_EQ(i1, 15);
  EXPECT_EQ(i2, -3);
}

// Tabs between fields come back as blanks, also after blanks, so that the
// columns of the format text hold the values.
TEST_F(ScannerTest, TabsBetweenFieldsBecomeBlanks) {
  struct TabCase {
    const char* line;
    const char* types;
    const char* format;
    const char* changed;
  };
  const TabCase cases[] = {
      {"1\t2", "ii", "(i1,i2)", "1 2"},
      {"1 \t2", "ii", "(i1,i3)", "1  2"},
      {"1\t\t 2", "ii", "(i1,i4)", "1   2"},
      {"Fe\t2", "2i", "(a2,i2)", "Fe 2"},
      {"1\tFe", "i2", "(i1,tr1,a2)", "1\tFe"},  // the text field skips its tab without changing it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = tx::padded(c.line, 12);
    EXPECT_EQ(scan(line, c.types), c.format);
    EXPECT_EQ(ts::FindFMT_Error_Code, 0);
    EXPECT_EQ(tx::trim_right(line), c.changed);
  }
  std::string line = tx::padded("1 \t2", 12);
  int a = -1, b = -1;
  ASSERT_EQ(tx::read(tx::Format::parse(scan(line, "ii")), line, {&a, &b}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

// No character at all in a numeric field: code 8 alone, without message lines.
TEST_F(ScannerTest, EmptyNumericFieldIsSilent) {
  for (const char* text : {"", "\t1"}) {
    SCOPED_TRACE(text);
    ts::FindFMT_Start(0);
    std::string line = tx::padded(text, 10);
    scan(line, "i");
    EXPECT_EQ(ts::FindFMT_Error_Code, 8);
    EXPECT_EQ(ts::FindFMT_Messages.count, 0);
  }
}

TEST_F(ScannerTest, BlankFieldTypes) {
  std::string line = tx::padded("1 2", 10);
  EXPECT_EQ(scan(line, "   "), "()");
  EXPECT_EQ(ts::FindFMT_Error_Code, 1);
  ASSERT_EQ(ts::FindFMT_Messages.count, 3);  // no character is at fault: no caret line
  EXPECT_EQ(message(1), " FindFMT: empty format descriptor (0 field) !");
  EXPECT_EQ(message(2), " '1 2'");
  EXPECT_EQ(message(3), " => Please check your input file at line:      1 !");
}

// Golden message lines, laid out by hand from the column rules.
TEST_F(ScannerTest, MessageLinesOfAnIntegerFieldFoundReal) {
  std::string line = tx::padded("1 2.5", 80);
  scan(line, "ii");
  ASSERT_EQ(ts::FindFMT_Error_Code, 3);
  ASSERT_EQ(ts::FindFMT_Messages.count, 4);
  EXPECT_EQ(message(1), R"( FindFMT: integer field found real !)");
  EXPECT_EQ(message(2), R"( '1 2.5')");
  EXPECT_EQ(message(3), R"( ----^)");
  EXPECT_EQ(message(4), R"( => Please check your input file at line:      1 !)");
}

TEST_F(ScannerTest, CaretUnderTheFirstCharacter) {
  std::string line = tx::padded("x 1", 10);
  scan(line, "i");
  ASSERT_EQ(ts::FindFMT_Error_Code, 7);
  EXPECT_EQ(message(2), R"( 'x 1')");
  EXPECT_EQ(message(3), R"(  ^----)");
}

TEST_F(ScannerTest, LongLineIsShownWithoutQuotes) {
  // 140 characters, the fault ('x') in column 100.
  std::string text(140, '1');
  for (std::size_t k = 1; k < text.size(); k += 2) text[k] = ' ';
  text[99] = 'x';
  text[98] = ' ';
  std::string line = text;
  ts::FindFMT_Error_Code = 0;
  std::string fmt(512, ' ');
  std::string types(70, 'i');
  ts::FindFMT(0, line, types, fmt);
  ASSERT_EQ(ts::FindFMT_Error_Code, 7);
  ASSERT_EQ(ts::FindFMT_Messages.count, 4);
  EXPECT_EQ(message(2), " " + text.substr(0, 131));
  EXPECT_EQ(message(3), " " + std::string(99, '-') + "^");  // caret in column 101, under character 100
}

TEST_F(ScannerTest, FormatTextTooShort) {
  std::string line = tx::padded("1 2 3", 10);
  std::string fmt(6, ' ');
  ts::FindFMT(0, line, "iii", fmt);
  EXPECT_EQ(ts::FindFMT_Error_Code, 9);
  EXPECT_EQ(message(1), " FindFMT: format string length exceeded !");
  // Exactly enough room: "(i1,i2,i2)" has 10 characters.
  std::string fits(10, ' ');
  ts::FindFMT(0, line, "iii", fits);
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(fits, "(i1,i2,i2)");
}

// A blank run of 100 before a text field is written in full, so the columns still add up.
TEST_F(ScannerTest, HundredBlanksBeforeAText) {
  std::string line = "1" + std::string(100, ' ') + "Fe";
  std::string symbol;
  int n = -1;
  const std::string fmt = scan(line, "i2");
  EXPECT_EQ(fmt, "(i1,tr100,a2)");
  ASSERT_EQ(tx::read(tx::Format::parse(fmt), line, {&n, &symbol}), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(symbol, "Fe");
}

TEST_F(ScannerTest, ErrorReportFirstLine) {
  struct ReportCase {
    int code;
    const char* first;
  };
  const ReportCase cases[] = {
      {-102, " FindFMT: data line read error nber:   2"},
      {-2, " FindFMT: data line read error nber: -98"},  // a caller's own code
      {12, " FindFMT: incomplete number !"},
      {13, " FMT decode error number:13"},
      {100, " FMT decode error number:**"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ts::FindFMT_Error_Code = c.code;
    ts::FindFMT_Error_Report("1 2", 0);
    EXPECT_EQ(ts::FindFMT_Messages.count, 2);
    EXPECT_EQ(message(1), c.first);
  }
  // Codes 0 and -1 leave the record as it was.
  for (const int code : {0, -1}) {
    ts::FindFMT_Start(0);
    ts::FindFMT_Error_Code = code;
    ts::FindFMT_Error_Report("1 2", 1);
    EXPECT_EQ(ts::FindFMT_Messages.count, 0);
  }
}

TEST_F(ScannerTest, ErrorTextTable) {
  EXPECT_EQ(ts::FindFMT_Error_Texts[-2], "FindFMT: data line read error nber:");
  EXPECT_EQ(ts::FindFMT_Error_Texts[-1], "FindFMT: End of file !");
  EXPECT_EQ(ts::FindFMT_Error_Texts[12], "FindFMT: incomplete number !");
  EXPECT_EQ(ts::FindFMT_Error_Texts[13], "");
  EXPECT_EQ(ts::FindFMT_Error_Texts[-3], "");
  for (int k = -2; k <= 12; ++k) EXPECT_LE(ts::FindFMT_Error_Texts[k].size(), ts::kFindFMTErrorTextLength);
}

// Reading a file: comments and blank lines are skipped, echoed and counted; a
// line with blanks before its '!' is scanned; the line counter of the check
// line is the failing line's number; end of file writes its own line.
TEST_F(ScannerTest, ReadsAFileWithCommentsEchoAndEndOfFile) {
  ASSERT_EQ(tx::open_unit(1, data_file("control_lines.txt"), tx::OpenMode::Read), 0);
  opened_.push_back(1);
  open_capture(2);
  ts::FindFMT_Start(0);
  std::string line(80, ' ');
  std::string fmt(132, ' ');

  ts::FindFMT(1, line, "iiif", fmt, 2);
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(tx::trim_right(fmt), "(i3,i3,i3,f5.0)");
  EXPECT_EQ(tx::trim_right(line), "  3  0  1  0.5");
  EXPECT_EQ(ts::FindFMT_Line_Count, 4);

  ts::FindFMT(1, line, "4if", fmt, 2);
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(tx::trim_right(fmt), "(tr2,a2,i3,f5.0)");
  EXPECT_EQ(ts::FindFMT_Line_Count, 5);

  ts::FindFMT(1, line, "iii", fmt, 2);
  EXPECT_EQ(ts::FindFMT_Error_Code, 7);
  ASSERT_EQ(ts::FindFMT_Messages.count, 4);
  EXPECT_EQ(message(3), " ----^");
  EXPECT_EQ(message(4), " => Please check your input file at line:      6 !");

  ts::FindFMT_Start(6);
  ts::FindFMT(1, line, "iii", fmt, 2);
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(tx::trim_right(fmt), "(i2,i2,i2)");
  EXPECT_EQ(tx::trim_right(line), " 1 2 3");  // the tab comes back as a blank
  EXPECT_EQ(ts::FindFMT_Line_Count, 7);

  ts::FindFMT(1, line, "iii", fmt, 2);
  EXPECT_EQ(ts::FindFMT_Error_Code, -1);
  EXPECT_EQ(tx::trim_right(fmt), "()");
  ASSERT_EQ(ts::FindFMT_Messages.count, 1);
  EXPECT_EQ(message(1), " => Non FATAL End of file !,  logical unit:    1");

  // Every line read is echoed once, without trailing blanks.
  EXPECT_EQ(tx::captured_text(2),
            "! Phase 1: cell and scale (comment lines and blank lines are skipped)\n"
            "# a second comment style\n"
            "\n"
            "  3  0  1  0.5\n"
            "  Fe  2  0.5\n"
            "   ! not a comment: blanks come before the mark\n"
            " 1 2\t3\n");
}

TEST_F(ScannerTest, RecordIsCutToTheLineLength) {
  open_text(3, "1 2 3 4 5 6\n");
  std::string line(5, ' ');
  std::string fmt(60, ' ');
  ts::FindFMT(3, line, "iiiiii", fmt);
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(line, "1 2 3");
  EXPECT_EQ(tx::trim_right(fmt), "(i1,i2,i2,i1,i1,i1)");
}

TEST_F(ScannerTest, ReadFailureGivesMinusHundredLessStatus) {
  std::string line = tx::padded("old", 10);
  std::string fmt(60, ' ');
  ts::FindFMT(77, line, "i", fmt);  // nothing is attached to unit 77
  EXPECT_EQ(ts::FindFMT_Error_Code, -100 - tx::kIoNotOpen);
  EXPECT_EQ(tx::trim_right(fmt), "()");
  ASSERT_EQ(ts::FindFMT_Messages.count, 3);
  EXPECT_EQ(message(1), " FindFMT: data line read error nber:   2");
  EXPECT_EQ(message(3), " => Please check your input file at line:      1 !");
}

// The record holds five lines; a sixth replaces the fifth, so the newest stays visible.
TEST_F(ScannerTest, MessageRecordKeepsFiveLines) {
  open_text(4, "1 2.5\n");
  std::string line(20, ' ');
  std::string fmt(60, ' ');
  ts::FindFMT(4, line, "ii", fmt);
  ASSERT_EQ(ts::FindFMT_Messages.count, 4);
  ts::FindFMT(4, line, "ii", fmt);  // end of file: line 5
  ASSERT_EQ(ts::FindFMT_Error_Code, -1);
  ASSERT_EQ(ts::FindFMT_Messages.count, 5);
  EXPECT_EQ(message(5), " => Non FATAL End of file !,  logical unit:    4");
  ts::append_findfmt_message(" => caller's line 6");
  ts::append_findfmt_message(" => caller's line 7");
  EXPECT_EQ(ts::FindFMT_Messages.count, 5);
  EXPECT_EQ(message(1), " FindFMT: integer field found real !");
  EXPECT_EQ(message(4), " => Please check your input file at line:      1 !");
  EXPECT_EQ(message(5), " => caller's line 7");

  // A count set out of range by a caller is brought back into the record.
  ts::FindFMT_Messages.count = 9;
  ts::append_findfmt_message("x");
  EXPECT_EQ(ts::FindFMT_Messages.count, 5);
  EXPECT_EQ(message(5), "x");
}

TEST_F(ScannerTest, StartAndAddLines) {
  ts::FindFMT_Error_Code = 100;  // a caller's code survives the start of a file
  ts::append_findfmt_message("old");
  ts::FindFMT_Start(10);
  EXPECT_EQ(ts::FindFMT_Error_Code, 100);
  EXPECT_EQ(ts::FindFMT_Line_Count, 10);
  EXPECT_EQ(ts::FindFMT_Messages.count, 0);
  EXPECT_TRUE(ts::FindFMT_Messages.line[0].blank());
  ts::FindFMT_Add_Lines(3);
  EXPECT_EQ(ts::FindFMT_Line_Count, 13);
  ts::FindFMT_Add_Lines(INT_MAX);  // saturates instead of overflowing
  EXPECT_EQ(ts::FindFMT_Line_Count, INT_MAX);
  std::string line = tx::padded("1", 5);
  scan(line, "i");
  EXPECT_EQ(ts::FindFMT_Line_Count, INT_MAX);
  ts::FindFMT_Start();
  EXPECT_EQ(ts::FindFMT_Line_Count, 0);
}

TEST_F(ScannerTest, ResetClearsCodeCountAndMessages) {
  std::string line = tx::padded("1 x", 10);
  scan(line, "ii");
  ASSERT_NE(ts::FindFMT_Error_Code, 0);
  ASSERT_GT(ts::FindFMT_Messages.count, 0);
  ts::FindFMT_Message_Record changed = ts::FindFMT_Messages;
  EXPECT_EQ(changed, ts::FindFMT_Messages);
  changed.line[1] = "another line";
  EXPECT_NE(changed, ts::FindFMT_Messages);
  ts::Reset_FindFMT_State();
  EXPECT_EQ(ts::FindFMT_Error_Code, 0);
  EXPECT_EQ(ts::FindFMT_Line_Count, 0);
  EXPECT_EQ(ts::FindFMT_Messages, ts::FindFMT_Message_Record{});
}

// Randomised round trip: lines of random fields and separators are scanned and
// read back with the format text; every value equals its field.
TEST_F(ScannerTest, RandomLinesReadBackTheirFields) {
  std::mt19937 rng(20261221U);
  const auto pick = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  const std::string text_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.()/_*'";
  const char* text_letters = "123456789ABCDEabcde";
  const char* numeric_separators[] = {" ", "  ", "   ", "\t", " \t", "\t ", "\t\t"};
  const char* text_separators[] = {" ", "  ", "    ", "\t", "\t "};
  enum Kind { kInt, kReal, kText };
  struct Expected {
    Kind kind = kInt;
    long long i = 0;
    double f = 0;
    std::string s;
  };

  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string line(pick(3), ' ');
    std::string types;
    std::vector<Expected> fields;
    const std::uint32_t n_fields = 1 + pick(10);
    Kind prev = kText;
    for (std::uint32_t k = 0; k < n_fields; ++k) {
      Expected e;
      e.kind = static_cast<Kind>(pick(3));
      std::string text;
      if (e.kind == kInt) {
        e.i = static_cast<long long>(pick(2000001)) - 1000000;
        text = std::to_string(e.i);
        if (e.i > 0 && pick(5) == 0) text = "+" + text;
        types += pick(2) ? 'i' : 'I';
      } else if (e.kind == kReal) {
        const std::uint32_t digits = pick(1000000);
        const std::uint32_t decimals = pick(7);
        std::string mant = std::to_string(digits);
        if (decimals > 0) {
          if (mant.size() <= decimals) mant.insert(0, decimals - mant.size() + (pick(2) ? 1 : 0), '0');
          mant.insert(mant.size() - decimals, ".");
        } else if (pick(3) == 0) {
          mant += ".";
        }
        if (pick(3) == 0) {
          const char* letters = "EeDd";
          mant += letters[pick(4)];
          const std::uint32_t s = pick(3);
          if (s == 1) mant += '-';
          if (s == 2) mant += '+';
          mant += std::to_string(pick(30));
        }
        const std::uint32_t sign = pick(6);
        if (sign < 2) mant = "-" + mant;
        if (sign == 2) mant = "+" + mant;
        text = mant;
        e.f = tx::parse_double(text).value();
        types += pick(2) ? 'f' : 'F';
      } else {
        const char letter = text_letters[pick(19)];
        types += letter;
        const int max_width = letter <= '9' ? letter - '0' : 10 + ((letter & ~0x20) - 'A');
        const std::uint32_t t = 1 + pick(static_cast<std::uint32_t>(max_width));
        for (std::uint32_t j = 0; j < t; ++j) text += text_chars[pick(static_cast<std::uint32_t>(text_chars.size()))];
        e.s = text;
      }
      if (k > 0) {
        if (e.kind == kText) {
          line += text_separators[pick(5)];
        } else if (prev != kText && (text[0] == '-' || text[0] == '+') && pick(4) == 0) {
          // A sign may follow the previous number directly ("15-3").
        } else {
          line += numeric_separators[pick(7)];
        }
      }
      line += text;
      fields.push_back(e);
      prev = e.kind;
    }
    // Fewer letters than fields (the rest is not read) or more (read from beyond the line).
    const std::uint32_t shape = pick(4);
    if (shape == 0 && fields.size() > 1) {
      const std::size_t keep = 1 + pick(static_cast<std::uint32_t>(fields.size() - 1));
      fields.resize(keep);
      types.resize(keep);
    } else if (shape == 1) {
      for (const char extra : std::string("if5")) {
        types += extra;
        Expected e;
        e.kind = extra == 'i' ? kInt : extra == 'f' ? kReal : kText;
        fields.push_back(e);
      }
    }
    line.append(pick(4), ' ');
    const std::string original = line;

    SCOPED_TRACE("line '" + original + "' types '" + types + "'");
    std::string fmt(512, ' ');
    ts::FindFMT(0, line, types, fmt);
    ASSERT_EQ(ts::FindFMT_Error_Code, 0) << ts::FindFMT_Messages.line[0].trimmed();
    const tx::Format format = tx::Format::parse(tx::trim_right(fmt));
    ASSERT_TRUE(format.ok()) << format.error();

    std::vector<int> ints(fields.size(), -7);
    std::vector<double> reals(fields.size(), -7.0);
    std::vector<std::string> texts(fields.size());
    std::vector<tx::InItem> items;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].kind == kInt) items.emplace_back(&ints[k]);
      if (fields[k].kind == kReal) items.emplace_back(&reals[k]);
      if (fields[k].kind == kText) items.emplace_back(&texts[k]);
    }
    ASSERT_EQ(tx::read(format, line, std::span<const tx::InItem>(items)), 0) << tx::trim_right(fmt);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      SCOPED_TRACE("field " + std::to_string(k + 1));
      if (fields[k].kind == kInt) {
        EXPECT_EQ(ints[k], fields[k].i);
      } else if (fields[k].kind == kReal) {
        EXPECT_DOUBLE_EQ(reals[k], fields[k].f);
      } else {
        EXPECT_EQ(tx::trim_right(texts[k]), fields[k].s);
      }
    }
    ts::FindFMT_Start(0);
  }
}

}  // namespace
