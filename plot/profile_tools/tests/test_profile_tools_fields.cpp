// The field notation of the profile files (Iw, Fw.d with and without a
// point, blank fields, fields past the end of a cut line), free format
// across lines, the position shift against its closed form, and the split
// of names at either separator.
#include <cmath>
#include <string>
#include <vector>

#include "profile_tools/readers/profile_tools_readers_internal.h"
#include "profile_tools/tests/test_profile_tools_support.h"

namespace plot::profile_tools {
namespace {

using detail::Field_Reader;
using detail::Free_Reader;

// One field to read: the line, the edit descriptor as kind, width w and decimals d, and the
// expected outcome. d plays no part for kind 'I', and value is not compared when ok is false, so
// the refused cases carry 0.0 there.
struct Field_Case {
  const char* name;
  const char* line;
  char kind;  // 'F' or 'I'
  int w, d;
  double value;
  bool ok;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Field_Case; without it a failing case would be shown as raw bytes.
void PrintTo(const Field_Case& c, std::ostream* os) {
  *os << c.name << ": " << c.kind << c.w << "." << c.d << " of \"" << c.line << "\"";
}

class FieldNotation : public ::testing::TestWithParam<Field_Case> {};

TEST_P(FieldNotation, ReadsAsTheEditDescriptor) {
  const Field_Case& c = GetParam();
  Field_Reader r(c.line);
  const double v = c.kind == 'F' ? static_cast<double>(r.f(c.w, c.d)) : static_cast<double>(r.i(c.w));
  EXPECT_EQ(r.ok(), c.ok);
  if (c.ok) {
    // The tolerance is absolute below 1 and relative above it, so the nine-digit case may differ
    // by about 123 while 0.04 must agree to 1e-6.
    EXPECT_NEAR(v, c.value, 1e-6 * std::max(1.0, std::fabs(c.value)));
  }
  // The reader moves on by the full width whatever the field held: an empty line read as F8.3
  // still ends at column 8, and so does a refused field. Later fields of a line therefore keep
  // their columns.
  EXPECT_EQ(r.position(), static_cast<std::size_t>(c.w));
}

const Field_Case kFieldCases[] = {
    {"f_with_point", "  12.345", 'F', 8, 3, 12.345, true},
    {"f_without_point_takes_d_decimals", "   12345", 'F', 8, 3, 12.345, true},
    {"f7_0_without_point_is_whole", "    100", 'F', 7, 0, 100.0, true},
    {"f_point_overrides_d", "  1234.5", 'F', 8, 3, 1234.5, true},
    {"f_blank_field_is_zero", "        ", 'F', 8, 3, 0.0, true},
    {"f_cut_line_reads_blanks", "", 'F', 8, 3, 0.0, true},
    {"f_partly_cut_line", "   4", 'F', 8, 2, 0.04, true},
    {"f_inner_blanks_ignored", "- 1 2.5 ", 'F', 8, 3, -12.5, true},
    {"f_exponent_letter", " 1.5E+02", 'F', 8, 3, 150.0, true},
    {"f_d_exponent", "  2.5D-1", 'F', 8, 3, 0.25, true},
    {"f_signed_exponent_without_letter", "   1.0+3", 'F', 8, 3, 1000.0, true},
    {"f_zero_then_signed_exponent", "    0-5", 'F', 7, 0, 0.0, true},
    {"f_signed_exponent_after_zeros", "  005-1", 'F', 7, 0, 0.5, true},
    {"f_leading_zeros_and_point", " 00.0500", 'F', 8, 3, 0.05, true},
    {"f_negative_zero", "  -0.000", 'F', 8, 3, 0.0, true},
    {"f_many_digits_take_the_general_path", "123456789.0123456789", 'F', 20, 3, 123456789.0123456789, true},
    {"f_implied_decimals_with_exponent", "  125E1", 'F', 7, 2, 12.5, true},
    {"f_sign_alone_is_zero", "       -", 'F', 8, 3, 0.0, true},
    {"f_letter_is_bad", "  12a.5 ", 'F', 8, 3, 0.0, false},
    {"f_asterisks_are_bad", "********", 'F', 8, 3, 0.0, false},
    {"f_tab_is_not_a_blank", "\t  12.5", 'F', 7, 3, 0.0, false},
    {"f_exponent_without_digits_is_bad", "   1.5E ", 'F', 8, 3, 0.0, false},
    {"i_right_aligned", "   42", 'I', 5, 0, 42.0, true},
    {"i_negative", "  -7 ", 'I', 5, 0, -7.0, true},
    {"i_blank_is_zero", "     ", 'I', 5, 0, 0.0, true},
    {"i_cut_line", "", 'I', 3, 0, 0.0, true},
    {"i_inner_blank_ignored", " 1 2", 'I', 4, 0, 12.0, true},
    {"i_point_is_bad", "  4.2", 'I', 5, 0, 0.0, false},
    {"i_sign_alone_is_bad", "  +  ", 'I', 5, 0, 0.0, false},
    {"i_beyond_int_is_bad", "99999999999", 'I', 11, 0, 0.0, false},
};
// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FieldNotation, ::testing::ValuesIn(kFieldCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The widths 3 + 7 + 12 + 8 use up 30 columns, which puts the TAB exactly where the one-character
// read takes it; changing a blank in the literal shifts every later field.
TEST(FieldNotationLine, ConsecutiveFieldsSkipsAndSeparators) {
  // I3, I7, then 2F12.5 as in a header; A1 takes a TAB; nX skips.
  Field_Reader r("  2     12     1.54056      .5\tX   7");
  EXPECT_EQ(r.i(3), 2);
  EXPECT_EQ(r.i(7), 12);
  EXPECT_FLOAT_EQ(r.f(12, 5), 1.54056f);
  EXPECT_FLOAT_EQ(r.f(8, 5), 0.5f);
  EXPECT_EQ(r.a1(), '\t');
  r.x(1);
  EXPECT_EQ(r.i(4), 7);
  EXPECT_EQ(r.i(5), 0);  // past the end
  EXPECT_TRUE(r.ok());
}

TEST(FreeFormat, ListsRunAcrossLinesAndEndWithTheirLastLine) {
  const std::vector<std::string_view> lines = {"  3 2,", "", "1\t4 9 99", "5 6"};
  Free_Reader r(lines, 0);
  int v[4] = {};
  for (int& x : v) ASSERT_TRUE(r.integer(x));
  // Weighting by powers of ten checks values and order at once: 3, 2, 1, 4 give 3 + 20 + 100 +
  // 4000.
  EXPECT_EQ(v[0] + v[1] * 10 + v[2] * 100 + v[3] * 1000, 4123);
  EXPECT_EQ(r.next_line(), 3u);  // the rest of "1 4 9 99" is passed over
  // Ending the list drops the unread "9 99", so the next number is the 5 of the last line.
  r.end_list();
  double d = 0;
  ASSERT_TRUE(r.number(d));
  EXPECT_EQ(d, 5.0);
  EXPECT_TRUE(r.number(d));
  // Both numbers of the last line are used up, and running out of lines is reported as false.
  EXPECT_FALSE(r.number(d));
}

TEST(FreeFormat, IntegersRefuseRealsAndNumbersTakeFortranForms) {
  const std::vector<std::string_view> lines = {"1.5D2 +3 .5 2."};
  Free_Reader r(lines, 0);
  double d = 0;
  ASSERT_TRUE(r.number(d));
  EXPECT_EQ(d, 150.0);
  int i = 0;
  ASSERT_TRUE(r.integer(i));
  EXPECT_EQ(i, 3);
  // A real is refused as an integer, not truncated to 0.
  EXPECT_FALSE(r.integer(i));  // ".5"
  EXPECT_EQ(detail::First_Number("  TEMP follows"), std::nullopt);
  EXPECT_EQ(detail::First_Number(" 295.0 K"), 295.0);
}

// The angle is halved before the cosine and sine are taken: 60 gives 0.01 + 0.01732 - 0.005 =
// 0.02232.
TEST(PositionShift, ClosedFormAtKnownAngles) {
  // cos 30 = sqrt(3)/2, sin 30 = 1/2; cos 45 = sin 45 = sqrt(2)/2.
  EXPECT_NEAR(Position_Shift(60.0f, 0.01f, 0.02f, -0.01f), 0.01 + 0.02 * std::sqrt(3.0) / 2 - 0.005, 1e-7);
  EXPECT_NEAR(Position_Shift(90.0f, 0.0f, 1.0f, 1.0f), std::sqrt(2.0), 1e-6);
  // At zero angle the sine term vanishes, so the large last coefficient must leave no trace: -0.5
  // + 0.25.
  EXPECT_NEAR(Position_Shift(0.0f, -0.5f, 0.25f, 3.0f), -0.25, 1e-7);
  // With the flag set only the constant term is left, hence the exact comparison.
  EXPECT_EQ(Position_Shift(60.0f, 0.01f, 0.02f, -0.01f, true), 0.01f);
}

struct Split_Case {
  const char* name;
  const char* path;
  const char* directory;
  const char* filename;
};
void PrintTo(const Split_Case& c, std::ostream* os) { *os << c.name << ": " << c.path; }

class NameSplit : public ::testing::TestWithParam<Split_Case> {};

TEST_P(NameSplit, AtTheLastSeparatorAfterTheFirstCharacter) {
  const Split_Case& c = GetParam();
  const detail::Name_Parts p = detail::Split_Name(c.path);
  EXPECT_EQ(p.directory, c.directory);
  EXPECT_EQ(p.filename, c.filename);
}

// The separator at the split belongs to neither part. One in first place does not split, so
// "/si.prf" stays whole with an empty directory.
const Split_Case kSplitCases[] = {
    {"slash", "/data/run/si.prf", "/data/run", "si.prf"},
    {"backslash", "C:\\runs\\si.prf", "C:\\runs", "si.prf"},
    {"mixed_last_wins", "C:\\runs/sub\\si.prf", "C:\\runs/sub", "si.prf"},
    {"no_directory", "si.prf", "", "si.prf"},
    {"separator_first_only", "/si.prf", "", "/si.prf"},
    {"trailing_blanks_dropped", "run/si.prf   ", "run", "si.prf"},
};
INSTANTIATE_TEST_SUITE_P(Cases, NameSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace plot::profile_tools
