// The widgets as headless state models: typed grid cells with their formats,
// row-count changes, colours and read-only states, field-changed messages,
// the undefined value and the last-error query, the grid records; tab pages,
// spins, track bars, lists, combos, radio groups, trees, progress bars,
// picture fields, tool bars, status bars and large text fields. Transcripts
// are compared with golden ones written out by hand below.
#include <cmath>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "test_ui_support.h"

namespace platform::ui {
namespace {

// Joins the picture directory and a file name with a slash, without looking whether the file
// exists. The picture test depends on that: data("missing.png") must give a path that then fails
// to open.
std::string data(const char* name) { return std::string(UI_TEST_PICTURES) + "/" + name; }

// Builds the text a transcript is compared with: a line feed follows each entry, the last one too,
// so {"a", "b"} gives "a\nb\n". The entries are bare pointers. Callers that build a line from
// strings pass c_str() of a temporary, which lives until the end of the full expression holding
// the call; a list of such pointers stored first and joined later would dangle.
std::string lines(std::initializer_list<const char*> ls) {
  std::string s;
  for (const char* l : ls) {
    s += l;
    s += '\n';
  }
  return s;
}

// The range of an integer column and the choices of an option column are not set here; a caller
// fills them in on the returned value, as SetUp does.
GridColumn column(CellKind kind, std::string caption, std::string format = {}) {
  GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

// The excluded-regions dialog's grid and a refinement grid: value, box.
class UiGrid : public ::testing::Test {
 protected:
  // Makes grid 1182 in window 119 with three rows out of at most 25. The tests rely on this column
  // order: 1 text, 2 integer, 3 real shown with two decimals, 4 check box, 5 option with two
  // choices. A failed ASSERT here makes the framework skip the test body, so no test runs against
  // a missing grid.
  void SetUp() override {
    GridColumn options = column(CellKind::Option, "Kind");
    options.options = {"Gaussian", "Lorentzian"};
    GridColumn count = column(CellKind::Integer, "Count");
    // Both bounds belong to the range: the tests put 60 successfully and have 61 refused.
    count.minimum = 0;
    count.maximum = 60;
    ASSERT_TRUE(WGridCreate(119, 1182,
                            {column(CellKind::Text, "Symbol"), count, column(CellKind::Real, "Low bound", "(f12.2)"),
                             column(CellKind::CheckBox, "Refine"), options},
                            3, 25));
    // Creating the grid writes to the transcript as well. Dropping that here lets the tests
    // compare the whole transcript with just the lines of their own calls.
    h_.clear_transcript();
  }
  // The order of these two members matters. use_ takes h_ in its initialiser, so h_ has to be
  // constructed first, and on destruction use_ goes before the backend it refers to.
  HeadlessBackend h_;
  ScopedBackend use_{h_};
};

// The grid calls take the column before the row, while the transcript names the row first: the put
// to (1182, 3, 2) is logged as "row 2 column 3". Both count from 1.
TEST_F(UiGrid, TypedPutsAndGetsKeepTheirKind) {
  EXPECT_TRUE(WGridPutCellString(1182, 1, 1, "O\xc5"));
  EXPECT_TRUE(WGridPutCellInteger(1182, 2, 1, 60));
  EXPECT_TRUE(WGridPutCellReal(1182, 3, 1, 12.345));
  // A format given with the put replaces the column's (f12.2) for this cell. It yields the eight
  // characters "  -0.500", and the get below reads -0.5 back from them.
  EXPECT_TRUE(WGridPutCellReal(1182, 3, 2, -0.5, "(f8.3)"));
  EXPECT_TRUE(WGridPutCellCheckBox(1182, 4, 1, true));
  EXPECT_TRUE(WGridPutCellOption(1182, 5, 1, 2));
  EXPECT_EQ(WGridGetCellString(1182, 1, 1), "O\xc5");
  EXPECT_EQ(WGridGetCellInteger(1182, 2, 1), 60);
  EXPECT_EQ(WGridGetCellString(1182, 3, 1), "       12.35");  // the format's text, as shown
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 1), 12.35);  // what the cell shows is what a get reads
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 2), -0.5);
  EXPECT_EQ(WGridGetCellCheckBox(1182, 4, 1), true);
  // Nothing was put in this cell. An untouched check box reads as false, not as a cell without a
  // value, and leaves no error for the WInfoError check below.
  EXPECT_EQ(WGridGetCellCheckBox(1182, 4, 2), false);
  EXPECT_EQ(WGridGetCellOption(1182, 5, 1), 2);
  EXPECT_EQ(WInfoError(), kErrorNone);
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "grid 1182 row 1 column 1: text \"O\xc5\"",
                                      "grid 1182 row 1 column 2: integer \"60\"",
                                      "grid 1182 row 1 column 3: real \"       12.35\"",
                                      "grid 1182 row 2 column 3: real \"  -0.500\"",
                                      "grid 1182 row 1 column 4: check box on",
                                      "grid 1182 row 1 column 5: option 2",
                                  }));
}

// Each call is of another kind than its cell, or outside the grid or range.
struct GridMisuse {
  const char* name;
  // A lambda without captures converts to this plain function pointer, so the table can be built
  // before there is a grid; the calls run later in the test body, after SetUp. Gets are reduced to
  // has_value(), which makes false mean failure for puts and gets alike.
  bool (*call)();
  int error;
};
// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const GridMisuse& c, std::ostream* os) { *os << c.name; }

// UiGrid is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base. Each case gets its own new grid from SetUp.
class UiGridMisuse : public UiGrid, public ::testing::WithParamInterface<GridMisuse> {};

// There are two error records. WInfoError hands out the code and resets it, so it has to be read
// before another call replaces it. Ui_Error_Flag is separate and still stands after that read. A
// failure also writes exactly one transcript line starting with "error: ", and the two cells
// looked at last show that nothing was stored.
TEST_P(UiGridMisuse, FailsWithItsErrorAndChangesNothing) {
  EXPECT_FALSE(GetParam().call());
  EXPECT_EQ(WInfoError(), GetParam().error);
  EXPECT_EQ(WInfoError(), kErrorNone);  // the query clears it
  EXPECT_TRUE(Ui_Error_Flag());
  ASSERT_EQ(h_.transcript().size(), 1u);
  EXPECT_EQ(h_.transcript()[0].rfind("error: ", 0), 0u) << h_.transcript()[0];
  EXPECT_EQ(WGridGetCellString(1182, 1, 1), "");
  EXPECT_EQ(WGridGetCellCheckBox(1182, 4, 1), false);
}

// The out-of-range cases sit just past the limits of SetUp: row 4 of 3, although the grid may grow
// to 25; column 0, as counting starts at 1; 61 in a range ending at 60; choice 3 of 2; 26 rows
// where 25 is the maximum. A format that cannot be read counts as out of range too, while an
// unknown grid number has an error code of its own.
const GridMisuse kGridMisuses[] = {
    {"RealIntoText", [] { return WGridPutCellReal(1182, 1, 1, 1.0); }, kErrorWrongKind},
    {"StringIntoReal", [] { return WGridPutCellString(1182, 3, 1, "1.0"); }, kErrorWrongKind},
    {"CheckIntoInteger", [] { return WGridPutCellCheckBox(1182, 2, 1, true); }, kErrorWrongKind},
    {"IntegerFromReal", [] { return WGridGetCellInteger(1182, 3, 1).has_value(); }, kErrorWrongKind},
    {"CheckFromText", [] { return WGridGetCellCheckBox(1182, 1, 1).has_value(); }, kErrorWrongKind},
    {"StringFromCheck", [] { return WGridGetCellString(1182, 4, 1).has_value(); }, kErrorWrongKind},
    {"RealFromOption", [] { return WGridGetCellReal(1182, 5, 1).has_value(); }, kErrorWrongKind},
    {"RowBeyondTheCount", [] { return WGridPutCellString(1182, 1, 4, "x"); }, kErrorOutOfRange},
    {"ColumnZero", [] { return WGridPutCellString(1182, 0, 1, "x"); }, kErrorOutOfRange},
    {"IntegerAboveItsRange", [] { return WGridPutCellInteger(1182, 2, 1, 61); }, kErrorOutOfRange},
    {"NoSuchOption", [] { return WGridPutCellOption(1182, 5, 1, 3); }, kErrorOutOfRange},
    {"UnreadableFormat", [] { return WGridPutCellReal(1182, 3, 1, 1.0, "(x8.3)"); }, kErrorOutOfRange},
    {"NoSuchGrid", [] { return WGridRows(1183, 2); }, kErrorNoSuchField},
    {"MoreRowsThanItsMaximum", [] { return WGridRows(1182, 26); }, kErrorOutOfRange},
};
// The names become part of the test names, so they have to be unique and made of letters and
// digits, which is why the table uses words such as ColumnZero.
INSTANTIATE_TEST_SUITE_P(Table, UiGridMisuse, ::testing::ValuesIn(kGridMisuses),
                         [](const ::testing::TestParamInfo<GridMisuse>& i) { return std::string(i.param.name); });

// Whether a text is a whole number that fits an int, read by the C library
// rather than by the kit.
bool read_as_integer(const std::string& t) {
  // strtoll skips leading blanks and leaves end at the first character it did not use. For "" end
  // stays at the start, so there is no number; for " 12.5 " it stops at the point, which is no
  // trailing blank. A number too large even for long long comes back as its limit and then fails
  // the int comparison.
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  return end != t.c_str() && std::string(end).find_first_not_of(' ') == std::string::npos && v >= INT_MIN &&
         v <= INT_MAX;
}

// The undefined value comes back for a cell without a valid number, and the
// last-error query says so; a cell with one clears the error.
TEST_F(UiGrid, TheUndefinedValueAndTheLastErrorQuery) {
  // Expected readings of one typed text in the real column and in the integer column. "1.0d2" is
  // 100 as a real, the Fortran exponent letter being accepted, but no integer. "-7" is a whole
  // number that column 2 still refuses because its range starts at 0.
  struct Case {
    const char* typed;
    double real;        // kUndefinedReal: none
    int integer;        // kUndefinedInteger: none
  };
  // Past the largest float (3.4028235e38) a text holds no value either.
  const Case cases[] = {
      {"", kUndefinedReal, kUndefinedInteger},         {"   ", kUndefinedReal, kUndefinedInteger},
      {"abc", kUndefinedReal, kUndefinedInteger},      {"1.5x", kUndefinedReal, kUndefinedInteger},
      {" 12.5 ", 12.5, kUndefinedInteger},             {"-7", -7.0, kUndefinedInteger},
      {"+3", 3.0, 3},                                  {"1.0d2", 100.0, kUndefinedInteger},
      {"2.5E-3", 0.0025, kUndefinedInteger},           {"99999999999", 99999999999.0, kUndefinedInteger},
      {"nan", kUndefinedReal, kUndefinedInteger},      {"1 2", kUndefinedReal, kUndefinedInteger},
      {"60", 60.0, 60},                                {"61", 61.0, kUndefinedInteger},  // the column takes 0..60
      {"1e39", kUndefinedReal, kUndefinedInteger},     {"-1e39", kUndefinedReal, kUndefinedInteger},
      {"3.4e38", 3.4e38, kUndefinedInteger},           {"-3.4e38", -3.4e38, kUndefinedInteger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // An edit names the row before the column, the reverse of the grid calls, so these go to row 1
    // of columns 3 and 2. Typing is used instead of puts because a typed put carries a number and
    // could not leave "abc" or "1 2" in a numeric cell.
    h_.push_edit({1182, 1, 3, std::string(c.typed)});
    h_.push_edit({1182, 1, 2, std::string(c.typed)});
    // A scripted edit is carried out when wait_message reaches it, so both messages have to be
    // fetched before the cells hold the new text.
    ASSERT_EQ(wait_message().type, kMessageFieldChanged);
    ASSERT_EQ(wait_message().type, kMessageFieldChanged);
    // A cell without a number gives an optional that does hold a value, kUndefinedReal. An empty
    // optional is the answer to a misused call, such as a get of the wrong kind.
    EXPECT_EQ(WGridGetCellReal(1182, 3, 1), c.real);
    EXPECT_EQ(WInfoError(), c.real == kUndefinedReal ? kErrorNoValue : kErrorNone);
    EXPECT_EQ(WGridGetCellInteger(1182, 2, 1), c.integer);
    const bool number = read_as_integer(c.typed);
    // Three outcomes are told apart. "60" gives no error. "61" is an int outside 0..60, so the
    // error is kErrorOutOfRange. "1.5x" is no integer, and "99999999999" does not fit an int, so
    // both give kErrorNoValue.
    EXPECT_EQ(WInfoError(), c.integer != kUndefinedInteger ? kErrorNone : number ? kErrorOutOfRange : kErrorNoValue);
  }
}

// Rows 1 to 3 hold 10, 20 and 30 with labels, so each later check can tell by the value which old
// row it is looking at.
TEST_F(UiGrid, ARowCountChangeKeepsTheKeptRows) {
  for (int r = 1; r <= 3; ++r) {
    ASSERT_TRUE(WGridPutCellReal(1182, 3, r, 10.0 * r));
    ASSERT_TRUE(WGridLabelRow(1182, r, "Region " + std::to_string(r)));
  }
  ASSERT_TRUE(WGridColourCell(1182, 3, 2, 0x0000FF, 0xFFFF00));
  ASSERT_TRUE(WGridRows(1182, 5));
  EXPECT_EQ(WGridRowCount(1182), 5);
  for (int r = 1; r <= 3; ++r) EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, r), 10.0 * r);
  EXPECT_EQ(WGridGetCellReal(1182, 3, 4), kUndefinedReal);  // new rows are empty
  // The calls count from 1 but the widget's own vectors from 0, with the row index first:
  // row_labels[1] belongs to row 2, and cells[1][2] is row 2, column 3.
  EXPECT_EQ(find_widget(1182)->row_labels[1], "Region 2");
  EXPECT_EQ(find_widget(1182)->cells[1][2].foreground, 0x0000FF);
  // Shrinking to two rows discards the 30 of row 3 for good; growing back to three must not bring
  // it up again.
  ASSERT_TRUE(WGridRows(1182, 2));
  ASSERT_TRUE(WGridRows(1182, 3));
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 2), 20.0);
  EXPECT_EQ(WGridGetCellReal(1182, 3, 3), kUndefinedReal);  // dropped and given again: empty
  // Deleting row 1 moves the rows below up; clearing empties every cell.
  ASSERT_TRUE(WGridDeleteRow(1182, 1));
  EXPECT_EQ(WGridRowCount(1182), 2);
  // The 20 of the former row 2 is now in row 1 and its label has moved with it. Clearing
  // afterwards empties the cells but leaves the two rows in place.
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 1), 20.0);
  EXPECT_EQ(find_widget(1182)->row_labels[0], "Region 2");
  ASSERT_TRUE(WGridClear(1182));
  EXPECT_EQ(WGridGetCellReal(1182, 3, 1), kUndefinedReal);
  EXPECT_EQ(WGridRowCount(1182), 2);
}

// A column-count change with a table of kinds: columns that keep their kind
// keep their cells.
TEST_F(UiGrid, AColumnChangeKeepsTheColumnsOfTheSameKind) {
  ASSERT_TRUE(WGridPutCellString(1182, 1, 1, "Fe"));
  ASSERT_TRUE(WGridPutCellReal(1182, 3, 1, 2.5));
  // Compared with SetUp, columns 1, 3 and 4 keep their kind, column 2 turns from integer to real,
  // and column 5 falls away. So "Fe" and 2.5 survive, column 2 reads as undefined, and a get from
  // column 5 returns an empty optional.
  const CellKind kinds[] = {CellKind::Text, CellKind::Real, CellKind::Real, CellKind::CheckBox};
  ASSERT_TRUE(WGridColumns(1182, 4, kinds));
  EXPECT_EQ(WGridGetCellString(1182, 1, 1), "Fe");
  EXPECT_EQ(WGridGetCellReal(1182, 2, 1), kUndefinedReal);
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 1), 2.5);
  EXPECT_FALSE(WGridGetCellOption(1182, 5, 1).has_value());
  // The length of the array is known to the call, so a count of 5 with four kinds is refused
  // instead of being read past its end.
  EXPECT_FALSE(WGridColumns(1182, 5, kinds));  // a table shorter than the count
}

// Colours, read-only cells and the field-changed message of a user's edit,
// with the previous control and the packed cell; a put by the program raises
// no message.
TEST_F(UiGrid, ColoursStatesAndFieldChangedMessages) {
  // A second control in window 119, so that the messages below have a previous control other than
  // the grid itself.
  ASSERT_TRUE(WSpinCreate(119, 1181, 0, 25, 3));
  ASSERT_TRUE(WGridColourCell(1182, 3, 1, 0xFF0000, kDefaultColour));
  ASSERT_TRUE(WGridStateCell(1182, 1, 2, true));
  ASSERT_TRUE(WGridPutCellReal(1182, 3, 2, 7.0));
  // For a widget that is no grid the row and column of an edit are 0 and the value alone counts.
  h_.push_edit({1181, 0, 0, 4});
  h_.push_edit({1182, 2, 3, std::string("41.5")});
  h_.push_edit({1182, 2, 1, std::string("Cu")});  // read-only: refused
  h_.push_edit({1182, 3, 4, true});
  h_.push_edit({1182, 3, 4, 1});  // an integer for a check box: refused
  const Message spin = wait_message();
  EXPECT_EQ(spin.type, kMessageFieldChanged);
  EXPECT_EQ(spin.window, 119);
  // No control has changed before the spin, hence 0. Each following message names the control of
  // the message before it, so two edits in the same grid give 1182 as both previous and current.
  EXPECT_EQ(spin.previous, 0);
  EXPECT_EQ(spin.current, 1181);
  const Message cell = wait_message();
  EXPECT_EQ(cell.previous, 1181);
  EXPECT_EQ(cell.current, 1182);
  EXPECT_EQ(cell_row(cell.cell), 2);
  EXPECT_EQ(cell_column(cell.cell), 3);
  const Message box = wait_message();
  EXPECT_EQ(box.previous, 1182);
  EXPECT_EQ(cell_row(box.cell), 3);
  EXPECT_EQ(cell_column(box.cell), 4);
  // The refused integer edit is passed over without a message. When the script has nothing left,
  // wait_message returns a close request, which many tests here use as proof that no further
  // message was waiting.
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 2), 41.5);
  EXPECT_EQ(WGridGetCellString(1182, 1, 2), "");
  // A put logs the formatted text, "        7.00", while a user's edit logs what was typed,
  // "41.5", without the column's format. The default background colour is written as "-". Refused
  // edits appear as errors at the point where the script reaches them.
  EXPECT_EQ(h_.transcript_text(),
            lines({
                "spin 1181 in 119: 0 to 25, value 3",
                "grid 1182 row 1 column 3 colour ff0000 on -",
                "grid 1182 row 2 column 1 read-only",
                "grid 1182 row 2 column 3: real \"        7.00\"",
                "user spin 1181 value 4",
                "message field changed 119: 0 -> 1181",
                "user grid 1182 row 2 column 3: real \"41.5\"",
                "message field changed 119: 1181 -> 1182 cell row 2 column 3",
                "error: user edit of grid 1182: the cell is read-only",
                "user grid 1182 row 3 column 4: check box on",
                "message field changed 119: 1182 -> 1182 cell row 3 column 4",
                "error: user edit of grid 1182: a value of another kind than the cell's",
                "script ended",
                "message close 0",
            }));
}

// Display formats against the values a Fortran run time writes with them.
struct FormatCase {
  // Test names may not contain the brackets and points of a format, so each case carries a name of
  // its own.
  const char* name;
  double value;
  const char* format;
  const char* text;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.value << " " << c.format; }

class UiFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(UiFormat, WritesTheValueAsFortranWould) {
  EXPECT_EQ(format_value(GetParam().value, GetParam().format), GetParam().text);
}

// A result has exactly the width the format asks for. 123.00 needs six characters, so (f4.2) gives
// four asterisks. -0.0001 rounds to zero and loses its sign. The e format keeps the mantissa below
// one: 1234.56 becomes 0.1235E+04. With (g12.4), 12.5 is written with four significant digits and
// four trailing blanks, "   12.50    ", while 0.05 lies below 0.1 and takes the exponent form. The
// i formats round to a whole number first, 42.4 to 42.
const FormatCase kFormats[] = {
    {"F83Pi", 3.14159265, "(f8.3)", "   3.142"},
    {"F105Negative", -12.345678, "(F10.5)", " -12.34568"},
    {"F122Rounds", 0.005, "(f12.2)", "        0.01"},
    {"F83NegativeZero", -0.0001, "(f8.3)", "   0.000"},
    {"F42Overflow", 123.0, "(f4.2)", "****"},
    {"F60NoDecimals", 41.6, "(f6.0)", "   42."},
    {"E124", 1234.56, "(e12.4)", "  0.1235E+04"},
    {"E124Small", -0.000123456, "(e12.4)", " -0.1235E-03"},
    {"E103Zero", 0.0, "(e10.3)", " 0.000E+00"},
    {"E124HugeExponent", 1.0e120, "(e12.4)", " 0.1000E+121"},
    {"G124InFRange", 12.5, "(g12.4)", "   12.50    "},
    {"G105Zero", 0.0, "(g10.5)", "0.0000    "},
    {"G125Zero", 0.0, "(g12.5)", "  0.0000    "},
    {"G124BelowTenth", 0.05, "(g12.4)", "  0.5000E-01"},
    {"I5", 42.4, "(i5)", "   42"},
    {"I3Overflow", -1234.0, "(i3)", "***"},
};
INSTANTIATE_TEST_SUITE_P(Table, UiFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// A format is read completely or not at all. A missing width or decimal count, a width of 0, an
// unclosed parenthesis and trailing characters all give an empty optional, not a result from the
// part that could be read.
TEST(UiFormatErrors, FormatsItCannotReadGiveNothing) {
  for (const char* f : {"", "()", "(f8)", "(f.3)", "(x8.3)", "(f8.3", "f8.3x", "(f0.2)"}) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(format_value(1.0, f).has_value());
  }
  EXPECT_EQ(format_value(2.0, "f6.1"), "   2.0");  // parentheses may be left out
}

// The grid records of a dialog: columns from the template dialog, option
// lists, check boxes, ranges and lengths from their sections.
TEST(UiGridRecords, RecordsGiveTheGridsColumns) {
  HeadlessBackend h;
  ScopedBackend use(h);
  // The template has to be in the resource table before the records are read, because a [Grids]
  // line refers to it by number; an unknown one is an error, as the 3999 case below shows.
  ResourceTable t;
  DialogResource tpl;
  tpl.id = 3122;
  tpl.caption = "template";
  ControlResource value = test::control(2, ControlKind::Text, "Df' / b");
  value.text = "(f10.5)";  // a text control whose text is a format: a real column
  // Control 0 stands between the fields but gives no column, so these six controls make the five
  // columns the record asks for. Column "N" takes its kind from the Integer control; "Shape" and
  // "Refine" start as text controls and change kind through their sections.
  tpl.controls = {test::control(1, ControlKind::Text, "Symbol"), value, test::control(0, ControlKind::Label, "ignored"),
                  test::control(3, ControlKind::Integer, "N"), test::control(4, ControlKind::Text, "Shape"),
                  test::control(5, ControlKind::Text, "Refine")};
  t.dialogs.push_back(tpl);
  set_resources(t);
  // The [Grids] line gives field 1193, 5 columns, at most 60 rows, template 3122, label width 8
  // and two row labels; those two labels give the grid its two rows. The other sections name field
  // and column first: column 5 becomes a check box, column 4 an option, column 3 takes 0 to 99,
  // column 1 at most four characters. Quotes hold "Gaussian peak" together. Line ends with and
  // without a carriage return are mixed on purpose.
  const std::string record =
      "! grids of dialog 122\r\n"
      "[Grids]\r\n"
      "1193 5 60 3122 8 \"Set 1\" \"Set 2\"\r\n"
      "[Checks]\n"
      "1193 5\n"
      "[Menus]\n"
      "1193 4 \"Gaussian peak\" Lorentzian\n"
      "[Ranges]\n"
      "1193 3 0 99\n"
      "[Lengths]\n"
      "1193 1 4\n";
  std::string error;
  const auto grids = read_grid_records(record, error);
  ASSERT_TRUE(grids) << error;
  ASSERT_EQ(grids->size(), 1u);
  const GridRecord& g = (*grids)[0];
  EXPECT_EQ(g.field, 1193);
  EXPECT_EQ(g.max_rows, 60);
  EXPECT_EQ(g.label_width, 8);
  EXPECT_EQ(g.labels, (std::vector<std::string>{"Set 1", "Set 2"}));
  // The record text does not carry the owner as data, as its first line is a comment; window 122
  // is passed in here and appears as "in 122" in the transcript.
  ASSERT_TRUE(create_grids_from_record(122, record));
  EXPECT_EQ(h.transcript_text(),
            lines({
                "grid 1193 in 122: 5 columns, 2 rows of 60; text \"Symbol\" length 4; real \"Df' / b\" (f10.5); "
                "integer \"N\" 0..99; option \"Shape\" [\"Gaussian peak\" \"Lorentzian\"]; check box \"Refine\"",
                "grid 1193 label 1 \"Set 1\"",
                "grid 1193 label 2 \"Set 2\"",
            }));
  EXPECT_FALSE(WGridPutCellString(1193, 1, 1, "Fe2+x"));  // five characters in a cell of four
  h.push_edit({1193, 1, 1, std::string("Fe2+x")});         // nor may the user type them
  h.push_edit({1193, 1, 1, std::string("Fe2+")});
  // The edit with five characters raises no message, so the first one to arrive belongs to "Fe2+".
  EXPECT_EQ(cell_row(wait_message().cell), 1);
  EXPECT_EQ(WGridGetCellString(1193, 1, 1), "Fe2+");
  EXPECT_NE(h.transcript_text().find("error: user edit of grid 1193: more characters than the cell takes\n"),
            std::string::npos);
  EXPECT_FALSE(WGridPutCellInteger(1193, 3, 1, 100));
  EXPECT_TRUE(WGridPutCellOption(1193, 4, 2, 2));

  // Lines it cannot read are named.
  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {"1193 5 60 3122 8\n", "grid record line 1: an entry before the first section"},
      {"[Grids]\n1193 5 60 3122\n", "grid record line 2: a grid needs field, columns, rows, template and label width"},
      {"[Grids]\n1193 5 60 3999 8\n", "grid record line 2: no template dialog 3999"},
      {"[Grids]\n1193 7 60 3122 8\n", "grid record line 2: template dialog 3122 has fewer than 7 fields"},
      {"[Grids]\n1193 5 60 3122 8\n[Checks]\n1194 1\n", "grid record line 4: no grid 1194 in [Grids]"},
      {"[Grids]\n1193 5 60 3122 8\n[Ranges]\n1193 3 9 1\n", "grid record line 4: a range needs minimum <= maximum"},
      {"[Colours]\n", "grid record line 1: unknown section [Colours]"},
      {"[Grids]\n1193 five 60 3122 8\n", "grid record line 2: \"five\" is no number"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    // Emptied so that a message left by the previous case cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(read_grid_records(b.text, error).has_value());
    EXPECT_EQ(error, b.error);
  }
}

// ---------------------------------------------------------------------------
// The other widgets
// ---------------------------------------------------------------------------

class UiWidgets : public ::testing::Test {
 protected:
  // The same pair of members in the same order as in UiGrid, but no widget is made beforehand and
  // the transcript is not cleared, so expected transcripts here begin with the creation lines.
  HeadlessBackend h_;
  ScopedBackend use_{h_};
};

// The script picks in a modal dialog's widgets (a radio group in the dialog
// and a list on a page of its tabs) before pressing its button; a widget of
// another dialog it cannot reach.
TEST_F(UiWidgets, AScriptedModalAnswerEditsTheDialogsWidgets) {
  // Loading dialog 101 needs the table that defines it. List 1092 is owned by 1102, a page of the
  // tabs in dialog 101, and is reached through them; list 1093 is owned by 102, which has no tie
  // to the dialog.
  set_resources(test::refinement_resources());
  ASSERT_TRUE(WDialogLoad(101));
  ASSERT_TRUE(WListCreate(101, 1090, WidgetKind::Radio, {"X-rays", "Neutrons"}));
  ASSERT_TRUE(WTabsCreate(101, 1091, {1101, 1102}, {"One", "Two"}));
  ASSERT_TRUE(WListCreate(1102, 1092, WidgetKind::List, {"a", "b", "c"}));
  ASSERT_TRUE(WListCreate(102, 1093, WidgetKind::List, {"x"}));
  // The answer has to be queued before WDialogShow, which plays its edits and then returns the
  // button. The edit of 1093 is reported and skipped without stopping the rest: the button still
  // arrives and 1093 keeps 0.
  h_.push_dialog_answer({101, {}, kButtonOk, {{1090, 0, 0, 2}, {1092, 0, 0, 3}, {1093, 0, 0, 1}}});
  EXPECT_EQ(WDialogShow(), kButtonOk);
  EXPECT_EQ(WGetValue(1090), 2);
  EXPECT_EQ(WGetValue(1092), 3);
  EXPECT_EQ(WGetValue(1093), 0);
  const auto& t = h_.transcript();
  EXPECT_NE(std::find(t.begin(), t.end(), "error: the script edits widget 1093, which is not in dialog 101"), t.end());
  // The messages of the edits stayed inside the dialog.
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
}

TEST_F(UiWidgets, TabChangedMessagesNameTheOldAndNewPage) {
  ASSERT_TRUE(WTabsCreate(150, 1500, {151, 152, 153}, {"Pattern 1", "Pattern 2", "Phase 1"}));
  ASSERT_TRUE(WTabsSelect(1500, 2));  // the program's choice: no message
  h_.push_edit({1500, 0, 0, 3});
  h_.push_edit({1500, 0, 0, 4});  // no such page
  h_.push_edit({1500, 0, 0, 1});
  const Message a = wait_message();
  EXPECT_EQ(a.type, kMessageTabChanged);
  EXPECT_EQ(a.window, 150);
  EXPECT_EQ(a.current, 1500);
  // The program's own select raised no message, yet it counts as the page left behind: the user
  // goes from 2 to 3. The refused page 4 does not count, so the next message goes from 3 to 1.
  EXPECT_EQ(a.previous, 2);
  EXPECT_EQ(a.value, 3);
  const Message b = wait_message();
  EXPECT_EQ(b.previous, 3);
  EXPECT_EQ(b.value, 1);
  EXPECT_EQ(WGetValue(1500), 1);
  EXPECT_FALSE(WTabsSelect(1500, 0));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "tabs 1500 in 150: 151 \"Pattern 1\" 152 \"Pattern 2\" 153 \"Phase 1\", page 1",
                                      "tabs 1500 page 2",
                                      "user tabs 1500 page 3",
                                      "message tab changed 150: tabs 1500 page 2 -> 3",
                                      "error: user edit of tabs 1500: no page",
                                      "user tabs 1500 page 1",
                                      "message tab changed 150: tabs 1500 page 3 -> 1",
                                      "error: WTabsSelect: tabs 1500 have no page 0",
                                  }));
}

// Spins, track bars and progress bars keep their value inside the range.
struct RangedCase {
  const char* name;
  WidgetKind kind;
};
void PrintTo(const RangedCase& c, std::ostream* os) { *os << c.name; }

class UiRanged : public UiWidgets, public ::testing::WithParamInterface<RangedCase> {};

// The same steps run for all three kinds, because WPutValue, WPutRange and WGetValue work on each
// of them. Both ends of the range are allowed: 50 is taken, 51 and -1 are refused and leave 50 in
// place.
TEST_P(UiRanged, ValuesStayInsideTheRange) {
  const WidgetKind k = GetParam().kind;
  // WProgressCreate takes no starting value; the bar begins at 0, which is the value the other two
  // are given here.
  const bool made = k == WidgetKind::Spin       ? WSpinCreate(146, 1230, 0, 50, 0)
                    : k == WidgetKind::TrackBar ? WTrackBarCreate(146, 1230, 0, 50, 0)
                                                : WProgressCreate(146, 1230, 0, 50);
  ASSERT_TRUE(made);
  EXPECT_TRUE(WPutValue(1230, 50));
  EXPECT_FALSE(WPutValue(1230, 51));
  EXPECT_EQ(WInfoError(), kErrorOutOfRange);
  EXPECT_FALSE(WPutValue(1230, -1));
  EXPECT_EQ(WGetValue(1230), 50);
  EXPECT_TRUE(WPutRange(1230, 0, 12));  // a narrower range pulls the value in
  EXPECT_EQ(WGetValue(1230), 12);
  EXPECT_FALSE(WPutRange(1230, 5, 4));
  h_.push_edit({1230, 0, 0, 7});
  // 13 would have fitted the first range of 0 to 50; it is refused because the range now ends at
  // 12.
  h_.push_edit({1230, 0, 0, 13});
  const Message m = wait_message();
  if (k == WidgetKind::Progress) {  // no user edits of a progress bar
    EXPECT_EQ(m.type, MessageType::CloseRequest);
    EXPECT_EQ(WGetValue(1230), 12);
  } else {
    EXPECT_EQ(m.type, kMessageFieldChanged);
    EXPECT_EQ(m.current, 1230);
    EXPECT_EQ(WGetValue(1230), 7);
    EXPECT_EQ(wait_message().type, MessageType::CloseRequest);  // 13 is refused
    EXPECT_EQ(WGetValue(1230), 7);
  }
  // Creation checks its numbers as well: first a range whose minimum is above its maximum, then a
  // starting value of 5 outside 0 to 4. Neither makes widget 1231.
  EXPECT_FALSE(WSpinCreate(146, 1231, 5, 4, 4));
  EXPECT_FALSE(WSpinCreate(146, 1231, 0, 4, 5));
}

const RangedCase kRanged[] = {{"Spin", WidgetKind::Spin}, {"TrackBar", WidgetKind::TrackBar},
                              {"Progress", WidgetKind::Progress}};
INSTANTIATE_TEST_SUITE_P(Table, UiRanged, ::testing::ValuesIn(kRanged),
                         [](const ::testing::TestParamInfo<RangedCase>& i) { return std::string(i.param.name); });

TEST_F(UiWidgets, ProgressBarTranscript) {
  ASSERT_TRUE(WProgressCreate(0, 900, 0, 830));
  // The bar already stands at 0, but putting 0 still writes a line; puts are logged whether or not
  // the value changes.
  for (int v : {0, 415, 830}) ASSERT_TRUE(WPutValue(900, v));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "progress 900 in 0: 0 to 830, value 0",
                                      "progress 900 value 0",
                                      "progress 900 value 415",
                                      "progress 900 value 830",
                                  }));
}

struct ChoiceCase {
  const char* name;
  WidgetKind kind;
  // The noun the transcript uses for this kind, put into the expected lines so that one test
  // serves all three.
  const char* word;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class UiChoices : public UiWidgets, public ::testing::WithParamInterface<ChoiceCase> {};

// Items count from 1, and 0 stands for no selection, for which the selected text is empty but
// present. The user's pick of 0 is therefore refused, and replacing the items sets the value back
// to 0 without raising a message.
TEST_P(UiChoices, SelectionsAndChangeMessages) {
  ASSERT_TRUE(WListCreate(146, 1220, GetParam().kind, {"Simulated annealing", "Local", "Both"}));
  EXPECT_EQ(WGetValue(1220), 0);
  EXPECT_EQ(WListSelectedText(1220), "");
  ASSERT_TRUE(WListSelect(1220, 2));
  EXPECT_EQ(WListSelectedText(1220), "Local");
  EXPECT_FALSE(WListSelect(1220, 4));
  h_.push_edit({1220, 0, 0, 3});
  h_.push_edit({1220, 0, 0, 0});  // nothing is no item a user can pick
  const Message m = wait_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.current, 1220);
  EXPECT_EQ(WListSelectedText(1220), "Both");
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  ASSERT_TRUE(WListItems(1220, {"A", "\xb5m"}));
  EXPECT_EQ(WGetValue(1220), 0);  // new items: nothing selected
  const std::string w = GetParam().word;
  EXPECT_EQ(h_.transcript_text(),
            lines({
                (w + " 1220 in 146: \"Simulated annealing\" \"Local\" \"Both\"").c_str(),
                (w + " 1220 selects 2").c_str(),
                ("error: WListSelect: " + w + " 1220 has no item 4").c_str(),
                ("user " + w + " 1220 selects 3").c_str(),
                "message field changed 146: 0 -> 1220",
                ("error: user edit of " + w + " 1220: no item").c_str(),
                "script ended",
                "message close 0",
                (w + " 1220 items \"A\" \"\xb5m\"").c_str(),
            }));
}

const ChoiceCase kChoices[] = {{"List", WidgetKind::List, "list"},
                               {"Combo", WidgetKind::Combo, "combo"},
                               {"Radio", WidgetKind::Radio, "radio"}};
INSTANTIATE_TEST_SUITE_P(Table, UiChoices, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

// A tree of thousands of items (the constraint trees of a large job): each
// found by its number with its own text and parent, numbers kept unique,
// also after a copy of the widget and after a clear.
TEST_F(UiWidgets, LargeTreeFindsEveryItemByItsNumber) {
  ASSERT_TRUE(WTreeCreate(0, 701));
  // Heads are numbered in steps of 51 and their children take the next five numbers, so head 2 is
  // 102 with 103 to 107 and no two groups meet. That makes 600 times 6, or 3600 items.
  for (int r = 1; r <= 600; ++r) {
    ASSERT_TRUE(WTreeAdd(701, 51 * r, 0, "head " + std::to_string(r)));
    for (int k = 1; k <= 5; ++k) ASSERT_TRUE(WTreeAdd(701, 51 * r + k, 51 * r, "m" + std::to_string(k)));
  }
  // Item 15302 is already the second child of head 300, so the number is refused even under
  // another parent. The second call uses a free number but names parent 30651, one head past the
  // last.
  EXPECT_FALSE(WTreeAdd(701, 51 * 300 + 2, 0, "again"));
  EXPECT_FALSE(WTreeAdd(701, 50000, 51 * 601, "orphan"));
  // The lookup by number has to work within the copy as well, so both widgets go through the same
  // checks while the original is still filled.
  const Widget copy = *find_widget(701);
  for (const Widget* t : {find_widget(701), &copy}) {
    ASSERT_EQ(t->tree.size(), 3600u);
    for (int r : {1, 299, 600})
      for (int k = 0; k <= 5; ++k) {
        const TreeItem* i = t->tree_item(51 * r + k);
        ASSERT_NE(i, nullptr) << r << " " << k;
        EXPECT_EQ(i->text, k == 0 ? "head " + std::to_string(r) : "m" + std::to_string(k));
        EXPECT_EQ(i->parent, k == 0 ? 0 : 51 * r);
      }
    // The last item is 30605; the number directly after it must give a null pointer and not a
    // neighbour.
    EXPECT_EQ(t->tree_item(51 * 600 + 6), nullptr);
  }
  ASSERT_TRUE(WTreeClear(701));
  EXPECT_EQ(find_widget(701)->tree_item(51), nullptr);
  // Number 52 was "m1" under head 51 before the clear. Finding "again" shows that the lookup
  // forgot the old entry along with the item.
  ASSERT_TRUE(WTreeAdd(701, 52, 0, "again"));
  EXPECT_EQ(find_widget(701)->tree_item(52)->text, "again");
}

TEST_F(UiWidgets, TreeIdentifiersParentsSelectionExpansionAndRefill) {
  ASSERT_TRUE(WTreeCreate(0, 700));
  ASSERT_TRUE(WTreeAdd(700, 1, 0, "Phase 1"));
  ASSERT_TRUE(WTreeAdd(700, 11, 1, "Fe1"));
  ASSERT_TRUE(WTreeAdd(700, 12, 1, "O\xc5"));
  ASSERT_TRUE(WTreeAdd(700, 2, 0, "Phase 2"));
  EXPECT_FALSE(WTreeAdd(700, 11, 2, "again"));  // identifiers are unique
  EXPECT_FALSE(WTreeAdd(700, 21, 3, "orphan"));  // no parent 3
  ASSERT_TRUE(WTreeExpand(700, 1, true));
  ASSERT_TRUE(WTreeSelect(700, 12));
  // The pointer is used for the three checks below, before the tree is cleared and refilled.
  const Widget* t = find_widget(700);
  EXPECT_EQ(t->tree_item(12)->parent, 1);
  EXPECT_TRUE(t->tree_item(1)->expanded);
  EXPECT_FALSE(t->tree_item(2)->expanded);
  // For a tree the value of an edit is the item's number, not its position: 2 picks "Phase 2",
  // which was added fourth.
  h_.push_edit({700, 0, 0, 2});
  EXPECT_EQ(wait_message().current, 700);
  EXPECT_EQ(WGetValue(700), 2);
  ASSERT_TRUE(WTreeClear(700));
  // Clearing drops the selection with the items, so the value returns to 0 and does not keep
  // naming item 2.
  EXPECT_EQ(WGetValue(700), 0);
  ASSERT_TRUE(WTreeAdd(700, 11, 0, "Fe1"));  // a cleared tree takes the old numbers again
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "tree 700 in 0",
                                      "tree 700 add 1 under 0 \"Phase 1\"",
                                      "tree 700 add 11 under 1 \"Fe1\"",
                                      "tree 700 add 12 under 1 \"O\xc5\"",
                                      "tree 700 add 2 under 0 \"Phase 2\"",
                                      "error: WTreeAdd: item 11 of tree 700 is in use",
                                      "error: WTreeAdd: tree 700 has no item 3",
                                      "tree 700 expand 1",
                                      "tree 700 selects 12",
                                      "user tree 700 selects 2",
                                      "message field changed 0: 0 -> 700",
                                      "tree 700 cleared",
                                      "tree 700 add 11 under 0 \"Fe1\"",
                                  }));
}

// A successful load sets the field's width, height and path. The two failures differ in their
// message: one file opens but is no PNG, the other cannot be opened. Neither touches what the
// field already shows.
TEST_F(UiWidgets, PictureFieldsShowPngFilesOnly) {
  ASSERT_TRUE(WPictureCreate(101, 1050));
  EXPECT_TRUE(WPictureLoad(1050, data("picture40x30.png")));
  EXPECT_EQ(find_widget(1050)->width, 40);
  EXPECT_EQ(find_widget(1050)->height, 30);
  EXPECT_FALSE(WPictureLoad(1050, data("not_a_png.png")));
  EXPECT_EQ(Ui_Error_Text(), "WPictureLoad: " + data("not_a_png.png") + " is no PNG file");
  EXPECT_FALSE(WPictureLoad(1050, data("missing.png")));
  EXPECT_EQ(Ui_Error_Text(), "WPictureLoad: cannot open " + data("missing.png"));
  EXPECT_EQ(find_widget(1050)->text, data("picture40x30.png"));  // the shown picture stays
}

// A click on a tool-bar button arrives as its menu command, as the menu's
// own entry would.
TEST_F(UiWidgets, AToolBarClickArrivesAsItsMenuCommand) {
  set_resources(test::refinement_resources());
  WindowOpen({"Tool bar", 400, 300, 30001, 0});
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40001, data("tool24_open.png"), "Load VMF File"},
                                       {40003, data("tool24_run.png"), "Run"}}));
  EXPECT_FALSE(WToolBarCreate(801, 16, {{40004, data("tool24_open.png"), "Exit"}}));  // 24 x 24 in a bar of 16
  EXPECT_TRUE(WToolBarCreate(801, 16, {{40004, data("tool16_help.png"), "Exit"}}));
  EXPECT_FALSE(WToolBarCreate(802, 20, {}));
  // The bar takes the enabled state from the menu, so disabling the menu command has to refuse the
  // click on the button too.
  WMenuSetState(40003, MenuState::Enabled, false);
  h_.clear_transcript();
  h_.push_edit({800, 0, 0, 40001});
  h_.push_edit({800, 0, 0, 40003});  // disabled in the menu: greyed on the bar too
  h_.push_edit({800, 0, 0, 40004});  // no button of this bar
  const Message m = wait_message();
  // The message equals the one the menu entry gives, and the menu's status text is shown on the
  // way. The two refused clicks are passed over in the next wait, which ends in the close request.
  EXPECT_EQ(m, Message::menu(40001));
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "user tool bar 800 click 40001",
                                      "status \"Load VMF File\"",
                                      "message menu 40001 \"Load\"",
                                      "error: user edit of tool bar 800: the button is greyed",
                                      "error: user edit of tool bar 800: no button of that command",
                                      "script ended",
                                      "message close 0",
                                  }));
}

// A command that only the tool bar has arrives too, and takes its enabled
// state there; a check mark it cannot take.
TEST_F(UiWidgets, AToolBarOnlyCommandArrivesAndIsGreyedByItsNumber) {
  set_resources(test::refinement_resources());
  WindowOpen({"Tool bar", 400, 300, 30001, 0});
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40050, data("tool24_open.png"), "Zoom"}}));
  h_.clear_transcript();
  h_.push_edit({800, 0, 0, 40050});
  EXPECT_EQ(wait_message(), Message::menu(40050));
  // The menu has no command 40050, so WMenuSetState turns to the tool-bar button of that number
  // for the enabled state. A button has no check mark, so the Checked call below fails with the
  // error that the menu lacks the command.
  EXPECT_TRUE(WMenuSetState(40050, MenuState::Enabled, false));
  EXPECT_FALSE(tool_button_enabled(40050));
  EXPECT_FALSE(WMenuSetState(40050, MenuState::Checked, true));
  // This goes in as a finished message, past the bar's own check for greyed buttons. The disabled
  // state is tested again on delivery, so neither it nor the click after it reaches the program.
  h_.push_events({Message::menu(40050)});  // a click the bar lets through all the same
  h_.push_edit({800, 0, 0, 40050});
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_TRUE(WToolButtonEnable(40050, true));
  EXPECT_FALSE(WToolButtonEnable(40051, true));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "user tool bar 800 click 40050",
                                      "message tool 40050",
                                      "tool bar 800 button 40050 disabled",
                                      "error: WMenuSetState: the menu has no command 40050",
                                      "event tool 40050: greyed, not delivered",
                                      "error: user edit of tool bar 800: the button is greyed",
                                      "script ended",
                                      "message close 0",
                                      "tool bar 800 button 40050 enabled",
                                      "error: WToolButtonEnable: no tool-bar button of command 40051",
                                  }));
}

// A child window holds a tool bar of its own beside the main window's: its
// clicks are addressed to that window, past the main menu; its buttons grey
// by their command; a second bar in the same window is refused; separators
// stand where a button has no command and no picture.
TEST_F(UiWidgets, AChildWindowsToolBarSpeaksToItsWindow) {
  set_resources(test::refinement_resources());
  WindowOpen({"Tool bar", 400, 300, 30001, 0});
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40001, data("tool24_open.png"), "Load VMF File"}}));
  const int child = h_.open_child_window("Child", 300);
  // Command 40001 is on both bars on purpose, to show that the bar clicked decides who receives
  // the message. The middle entry, with command 0 and no picture, is the separator.
  ASSERT_TRUE(WWindowToolBarCreate(child, 805, 16, {{40127, data("tool16_help.png"), "Directory"},
                                                    {0, "", ""},
                                                    {40001, data("tool16_help.png"), "Load here"}}));
  EXPECT_EQ(window_tool_bar(child), 805);
  EXPECT_EQ(window_tool_bar(kMainWindow), 800);
  EXPECT_FALSE(WWindowToolBarCreate(child, 806, 16, {{40131, data("tool16_help.png"), "Next"}}));
  EXPECT_EQ(Ui_Error_Text(), "WWindowToolBarCreate: window " + std::to_string(child) + " already has tool bar 805");
  EXPECT_FALSE(WToolBarCreate(807, 16, {{0, "", ""}}));  // the main bar takes no separators
  EXPECT_TRUE(WToolButtonEnable(40127, false));
  EXPECT_FALSE(tool_button_enabled(40127));
  h_.clear_transcript();
  h_.push_edit({805, 0, 0, 40001});  // the child's own 40001, not the main menu's
  h_.push_edit({805, 0, 0, 40127});  // greyed
  h_.push_edit({805, 0, 0, 0});      // the separator takes no click
  h_.push_edit({800, 0, 0, 40001});
  // The expected message is the menu message with its window changed to the child. The click on
  // 800 afterwards gives the unchanged one, meant for the main menu.
  Message want = Message::menu(40001);
  want.window = child;
  EXPECT_EQ(wait_message(), want);
  EXPECT_EQ(wait_message(), Message::menu(40001));
  EXPECT_TRUE(WToolButtonEnable(40127, true));
  h_.push_edit({805, 0, 0, 40127});
  // The command number travels in value, so one changed field turns the expected message into that
  // of button 40127.
  want.value = 40127;
  EXPECT_EQ(wait_message(), want);
  const std::string c = std::to_string(child);
  EXPECT_EQ(h_.transcript_text(),
            lines({("user tool bar 805 click 40001"), ("message tool 40001 of window " + c).c_str(),
                   "error: user edit of tool bar 805: the button is greyed",
                   "error: user edit of tool bar 805: no button of that command", "user tool bar 800 click 40001",
                   "status \"Load VMF File\"", "message menu 40001 \"Load\"", "tool bar 805 button 40127 enabled",
                   "user tool bar 805 click 40127", ("message tool 40127 of window " + c).c_str()}));
  // Removing the bar frees its place: the window reports 0, and number 806, refused above, is now
  // accepted.
  ASSERT_TRUE(remove_widget(805));
  EXPECT_EQ(window_tool_bar(child), 0);
  EXPECT_TRUE(WWindowToolBarCreate(child, 806, 16, {{40131, data("tool16_help.png"), "Next"}}));
}

TEST_F(UiWidgets, StatusBarsOfThreeAndOfEightParts) {
  // Widths are kept and logged as given, negative ones included. Parts count from 1 in the calls,
  // so part 4 of three is refused, while part_texts counts from 0 and has part 8 at index 7.
  ASSERT_TRUE(WStatusBarCreate(810, {-2, 120, -1}));
  ASSERT_TRUE(WStatusBarPutText(810, 3, "Pattern 1"));
  EXPECT_FALSE(WStatusBarPutText(810, 4, "x"));
  ASSERT_TRUE(remove_widget(810));
  ASSERT_TRUE(WStatusBarCreate(811, {80, 80, 80, 80, 80, 80, 80, -1}));
  for (int p = 1; p <= 8; ++p) ASSERT_TRUE(WStatusBarPutText(811, p, "part " + std::to_string(p)));
  EXPECT_EQ(find_widget(811)->part_texts[7], "part 8");
  EXPECT_FALSE(WStatusBarCreate(812, {}));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "status bar 810 3 parts: -2 120 -1",
                                      "status bar 810 part 3 \"Pattern 1\"",
                                      "error: WStatusBarPutText: status bar 810 has no part 4",
                                      "status bar 810 removed",
                                      "status bar 811 8 parts: 80 80 80 80 80 80 80 -1",
                                      "status bar 811 part 1 \"part 1\"",
                                      "status bar 811 part 2 \"part 2\"",
                                      "status bar 811 part 3 \"part 3\"",
                                      "status bar 811 part 4 \"part 4\"",
                                      "status bar 811 part 5 \"part 5\"",
                                      "status bar 811 part 6 \"part 6\"",
                                      "status bar 811 part 7 \"part 7\"",
                                      "status bar 811 part 8 \"part 8\"",
                                      "error: WStatusBarCreate: 1 to 16 parts, not 0",
                                  }));
}

// A child window holds a status bar of its own beside the main window's:
// its parts take texts as the main bar's do; a second bar in the same
// window and a bar of no window are refused; removed, the window may take
// a new one, and the main window's bar is left alone throughout.
TEST_F(UiWidgets, AChildWindowsStatusBarKeepsItsOwnParts) {
  ASSERT_TRUE(WStatusBarCreate(810, {-2, 120, -1}));
  ASSERT_TRUE(WStatusBarPutText(810, 1, "Main"));
  const int child = h_.open_child_window("Child", 300);
  const std::string c = std::to_string(child);
  // The main bar's lines and those of opening the child are dropped, so the expected transcript
  // starts with the child's own bar.
  h_.clear_transcript();
  ASSERT_TRUE(WWindowStatusBarCreate(child, 815, {750, 80, 100, -1}));
  EXPECT_EQ(window_status_bar(child), 815);
  EXPECT_EQ(window_status_bar(kMainWindow), 810);
  EXPECT_EQ(find_widget(815)->owner, child);
  EXPECT_EQ(find_widget(815)->part_widths, (std::vector<int>{750, 80, 100, -1}));
  // Three refusals for three reasons, all with the free number 816: the window has a bar, there is
  // no window -3, and the list of parts is empty. None of them uses the number up, as the later
  // create with 816 succeeds.
  EXPECT_FALSE(WWindowStatusBarCreate(child, 816, {-1}));
  EXPECT_EQ(Ui_Error_Text(), "WWindowStatusBarCreate: window " + c + " already has status bar 815");
  EXPECT_FALSE(WWindowStatusBarCreate(-3, 816, {-1}));
  EXPECT_FALSE(WWindowStatusBarCreate(child, 816, {}));
  ASSERT_TRUE(WStatusBarPutText(815, 2, "( 001 / 002 )"));
  ASSERT_TRUE(WStatusBarPutText(815, 4, "Y= 12.5"));
  EXPECT_FALSE(WStatusBarPutText(815, 5, "x"));
  // Parts without a text hold an empty string, so the vector has one entry per part from the
  // start. The main bar's texts are compared next, to show that nothing written to 815 went there.
  EXPECT_EQ(find_widget(815)->part_texts, (std::vector<std::string>{"", "( 001 / 002 )", "", "Y= 12.5"}));
  EXPECT_EQ(find_widget(810)->part_texts, (std::vector<std::string>{"Main", "", ""}));
  ASSERT_TRUE(remove_widget(815));
  EXPECT_EQ(window_status_bar(child), 0);
  EXPECT_TRUE(WWindowStatusBarCreate(child, 816, {-1}));
  // kMainWindow: the main window's routine, which makes another bar there.
  ASSERT_TRUE(remove_widget(810));
  EXPECT_TRUE(WWindowStatusBarCreate(kMainWindow, 817, {-1}));
  EXPECT_EQ(window_status_bar(kMainWindow), 817);
  EXPECT_EQ(h_.transcript_text(),
            lines({("status bar 815 in window " + c + " 4 parts: 750 80 100 -1").c_str(),
                   ("error: WWindowStatusBarCreate: window " + c + " already has status bar 815").c_str(),
                   "error: WWindowStatusBarCreate: no window -3", "error: WWindowStatusBarCreate: 1 to 16 parts, not 0",
                   "status bar 815 part 2 \"( 001 / 002 )\"", "status bar 815 part 4 \"Y= 12.5\"",
                   "error: WStatusBarPutText: status bar 815 has no part 5", "status bar 815 removed",
                   ("status bar 816 in window " + c + " 1 parts: -1").c_str(), "status bar 810 removed",
                   "status bar 817 1 parts: -1"}));
}

// 65,500 characters in lines of 50 with CR LF, appended one by one: the text
// is kept byte for byte, and one more character does not fit.
TEST_F(UiWidgets, ATextFieldHolds65500CharactersWithCrLf) {
  ASSERT_TRUE(WTextCreate(0, 5000));
  std::string want;
  // 48 letters and the two line-end characters make 50, and 1310 such lines make exactly 65,500.
  // The line ends count towards the limit.
  const std::string line = std::string(48, 'x') + "\r\n";
  for (int i = 0; i < 1310; ++i) {
    ASSERT_TRUE(WTextAppend(5000, line)) << i;
    want += line;
  }
  ASSERT_EQ(want.size(), 65500u);
  EXPECT_EQ(WTextGet(5000), want);
  // The append is refused as a whole; the text is not cut to fit, and its size is unchanged
  // afterwards.
  EXPECT_FALSE(WTextAppend(5000, "y"));
  EXPECT_EQ(WInfoError(), kErrorOutOfRange);
  EXPECT_EQ(WTextGet(5000)->size(), 65500u);
  // Entry 0 is the creation of the field, so entry 1 is the first append. The transcript writes CR
  // LF as escapes to keep each entry on one line.
  EXPECT_EQ(h_.transcript()[1], "text field 5000 append \"" + std::string(48, 'x') + "\\r\\n\"");
  // A put replaces the text, so it succeeds in a full field. Bytes above 127 come back unchanged.
  EXPECT_TRUE(WTextPut(5000, "\xb5 and \xc5\r\n"));
  EXPECT_EQ(WTextGet(5000), "\xb5 and \xc5\r\n");
  EXPECT_FALSE(WTextPut(5000, std::string(65501, 'z')));
}

// A number may be used once across widget kinds, so a tree cannot take the number of a spin, and 0
// is refused as a widget number.
TEST_F(UiWidgets, NumbersAreUniqueAndRemovalFollowsTheOwner) {
  ASSERT_TRUE(WSpinCreate(146, 1230, 0, 5, 0));
  EXPECT_FALSE(WTreeCreate(146, 1230));
  EXPECT_FALSE(WTreeCreate(146, 0));
  ASSERT_TRUE(WTreeCreate(147, 1231));
  ASSERT_TRUE(WFieldEnable(1230, false));
  h_.push_edit({1230, 0, 0, 2});  // a disabled field takes no edit
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_EQ(WGetValue(1230), 0);
  // Removal goes by owner: spin 1230 of window 146 disappears, tree 1231 of window 147 stays.
  // Reading the removed spin then gives an empty optional and kErrorNoSuchField, not a value of 0.
  remove_widgets_of(146);
  EXPECT_EQ(find_widget(1230), nullptr);
  EXPECT_NE(find_widget(1231), nullptr);
  EXPECT_FALSE(WGetValue(1230).has_value());
  EXPECT_EQ(WInfoError(), kErrorNoSuchField);
}

}  // namespace
}  // namespace platform::ui
