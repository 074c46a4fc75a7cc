// The magnetic database readers: the committed fixtures agree with spglib's
// tables (reference files written once by
// scripts/magnetic_groups/make_magnetic_data.py), text -> binary -> load is
// the identity, bad files are refused with a message naming file, line and
// item, and every group is found by its numbers over the whole table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "testing/test_support_temp_folder.h"
#include "tools/magnetic_groups/magnetic_groups.h"
#include "tools/magnetic_groups/tests/magnetic_groups_test_support.h"

namespace mg = tools::magnetic_groups;

using namespace magnetic_groups_test;

// Compares only the first 40 groups, because the fixture holds no more while the reference list
// runs on; without the filter, lookups past group 40 would leave the table.
TEST(MagneticDatabaseSmall, AgreesWithSpglibNumbersLabelsAndTypes) {
  const auto& db = small_db();
  ASSERT_EQ(db.groups.size(), 40u);
  for (const auto& ref : spglib_reference())
    if (ref.group <= 40) expect_agrees_with_spglib(db, ref);
}

// Compares full operator sets rather than labels, so a wrong translation or time inversion shows
// up even when every number of the group is right.
TEST(MagneticDatabaseSmall, OperatorsEqualSpglibModuloLattice) {
  const auto& db = small_db();
  const auto ops = spglib_operators();
  const auto refs = spglib_reference();
  int compared = 0;
  for (const auto& [g, theirs] : ops) {
    SCOPED_TRACE("group " + std::to_string(g));
    // Operators are comparable only in one common setting, so groups that the reference marks 0
    // are passed over. The index g - 1 relies on the reference list being in group order from 1
    // without gaps.
    if (refs[static_cast<std::size_t>(g - 1)].same_setting == 0) continue;
    EXPECT_EQ(table_operators(db, db.groups[static_cast<std::size_t>(g - 1)]), theirs);
    ++compared;
  }
  // Guards against a vacuous pass: if every group were skipped above, no comparison would have run
  // and the loop alone would still succeed.
  EXPECT_GT(compared, 0);
}

TEST(MagneticDatabaseSmall, PointOperatorsAreProperOrImproperRotations) {
  // Identity: every point operator has determinant +1 or -1 and the first
  // of each table is the identity x,y,z.
  const auto& db = small_db();
  // The nine numbers are stored column by column, so the first row is m[0], m[3], m[6], and the
  // determinant is expanded along that row.
  auto det = [](const mg::Matrix_Columns& m) {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
  };
  for (const auto& op : db.point_ops) EXPECT_EQ(std::abs(det(op.matrix)), 1) << op.label;
  for (const auto& op : db.hex_point_ops) EXPECT_EQ(std::abs(det(op.matrix)), 1) << op.label;
  EXPECT_EQ(db.point_ops[0].xyz, "x,y,z");
  EXPECT_EQ(db.hex_point_ops[0].xyz, "x,y,z");
}

TEST(MagneticDatabaseBinary, RoundTripGivesTheSameDatabaseAndBeginsWithOne) {
  const auto& db = small_db();
  const tavelox::test_support::Temp_Folder folder(tavelox::test_support::run_folder_name("mg_round_trip_"));
  const std::string path = folder.file("mg_round_trip_test.bin");
  ASSERT_TRUE(mg::write_magnetic_binary(db, path).ok);
  const std::string bytes = read_file(path);
  // The length is asserted first, so an empty or very short file stops the test here and not at
  // the prefix comparison.
  ASSERT_GE(bytes.size(), 4u);
  // The first four bytes are the integer 1, least significant byte first. The explicit length 4 is
  // needed because the literal contains zero bytes, at which a plain C string would end after one
  // character.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  mg::Magnetic_Group_Database back;
  // The last argument false lets a table with fewer than 1651 groups through; the 40-group fixture
  // could not be read back otherwise.
  const auto r = mg::read_magnetic_binary_bytes(bytes, path, back, false);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(back, db);
  // The whole-table reader refuses a file of 40 groups, naming the count.
  const auto whole = mg::read_magnetic_binary(path, back);
  EXPECT_FALSE(whole.ok);
  EXPECT_NE(whole.message.find("after 40 of 1651 groups"), std::string::npos) << whole.message;
}

TEST(MagneticDatabaseBinary, FolderInPlaceOfTheFileIsRefusedNamingIt) {
  const tavelox::test_support::Temp_Folder folder(tavelox::test_support::run_folder_name("mg_folder_"));
  const std::string path = folder.file("magnetic_data.bin");
  // A directory stands where the data file is expected. On some systems a directory can be opened
  // like a file and fails only when it is read, so the refusal must not depend on the open call
  // alone, and the message must still carry the path.
  ASSERT_TRUE(platform::os::make_directory(path));
  mg::Magnetic_Group_Database db;
  const auto r = mg::read_magnetic_binary(path, db);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
}

struct Bad_Text_Case {
  const char* name;
  std::string from;  // first occurrence replaced ...
  std::string to;    // ... by this
  std::string expected;  // part of the message
};

// GoogleTest finds this overload by the argument's type and prints the case name; without it,
// failure messages would show the raw bytes of the struct.
void PrintTo(const Bad_Text_Case& c, std::ostream* os) { *os << c.name; }

class MagneticDatabaseBadText : public testing::TestWithParam<Bad_Text_Case> {};

TEST_P(MagneticDatabaseBadText, IsRefusedWithFileLineAndItem) {
  const auto& c = GetParam();
  std::string text = read_file(data_path("magnetic_small.txt"));
  // Only the first occurrence is patched, so each pattern carries enough neighbouring lines to pin
  // it to the intended place, for instance the symbol "P11'" in front of the counts of group 2.
  const auto at = text.find(c.from);
  // Stops when the fixture no longer contains the pattern; replace() would otherwise be called
  // with npos and throw.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, c.from.size(), c.to);
  mg::Magnetic_Group_Database db;
  std::istringstream in(text);
  // The name "bad.txt" is only a label for messages, since the text comes from a stream, which is
  // why the checks below look for it literally.
  const auto r = mg::read_magnetic_text(in, "bad.txt", db, false);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("bad.txt, line "), std::string::npos) << r.message;
  // Only a part of the message is compared, so the case does not depend on the exact line number
  // in front of it.
  EXPECT_NE(r.message.find(c.expected), std::string::npos) << r.message;
}

// Group 2 (BNS 1.2) begins with the line "1 2 "1.2" ..." followed by its type
// 2, its operator count 2 and the item of both operators.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagneticDatabaseBadText,
    testing::Values(
        Bad_Text_Case{"PointOperatorOutOfOrder", "\n3 \"2y\"", "\n4 \"2y\"",
                      "Error in numbering of nonhexagonal point operators"},
        Bad_Text_Case{"HexOperatorOutOfOrder", "\n2 \"6z\"", "\n3 \"6z\"",
                      "Error in numbering of hexagonal point operators"},
        Bad_Text_Case{"TooManyOperators", "\"P11'\"\n2\n2\n", "\"P11'\"\n2\n97\n",
                      "group 2: operator count 97 outside 0..96"},
        Bad_Text_Case{"NegativeOperatorCount", "\"P11'\"\n2\n2\n", "\"P11'\"\n2\n-1\n",
                      "group 2: operator count -1 outside"},
        Bad_Text_Case{"TooManyLatticeVectors", "1 0 0 0 1 1 1 0 0 0 1 -1\n3\n", "1 0 0 0 1 1 1 0 0 0 1 -1\n7\n",
                      "group 2: lattice count 7 outside 0..6"},
        Bad_Text_Case{"TooManyWyckoffSites", "1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 a\n0 0 0 1 1 0 0 0 1 0 0 0 1 0",
                      "1 0 0 1 0 1 0 1 0 0 1 1\n28\n1 1 a\n0 0 0 1 1 0 0 0 1 0 0 0 1 0",
                      "group 2: Wyckoff site count 28 outside 0..27"},
        Bad_Text_Case{"TooManyPositions", "1\n1 1 a\n0 0 0 1 1 0 0 0 1 0 0 0 1 0", "1\n97 1 a\n0 0 0 1 1 0 0 0 1 0 0 0 1 0",
                      "group 2: Wyckoff site 1: position count 97 outside 0..96"},
        Bad_Text_Case{"PointOperatorOutsideTable", "\"P11'\"\n2\n2\n1 0 0 0 1 1", "\"P11'\"\n2\n2\n49 0 0 0 1 1",
                      "group 2: operator: point operator 49 outside 1..48"},
        Bad_Text_Case{"TextWhereNumberExpected", "\"P11'\"\n2\n", "\"P11'\"\ntwo\n", "\"two\" is not an integer"},
        Bad_Text_Case{"ZeroDenominator", "\"P11'\"\n2\n2\n1 0 0 0 1 1", "\"P11'\"\n2\n2\n1 0 0 0 0 1",
                      "zero denominator"},
        Bad_Text_Case{"BadMagneticType", "\"P11'\"\n2\n", "\"P11'\"\n5\n", "group 2: magnetic type not 1 to 4"},
        Bad_Text_Case{"UnterminatedText", "\"1.2.2\" \"P11'\"", "\"1.2.2\" \"P11'", "unterminated quoted text"}),
    [](const testing::TestParamInfo<Bad_Text_Case>& p) { return std::string(p.param.name); });

// Input that ends inside a group must be told apart from a table that merely has fewer groups:
// even with the whole-table check off, a half-read group is an error.
TEST(MagneticDatabaseText, TruncatedFileNamesTheEndOfFile) {
  const std::string text = read_file(data_path("magnetic_small.txt"));
  // Cut in the middle of group 3: after the heading item and the type.
  const auto at = text.find("\"P_2s1\"\n");
  ASSERT_NE(at, std::string::npos);
  // The searched text is 8 characters long with its newline, so at + 8 ends the input right after
  // the heading line and at + 10 right after the one-digit type that follows. The fixed cut at 500
  // does not depend on group 3 at all.
  for (std::size_t cut : {at + 8, at + 10, std::size_t{500}}) {
    SCOPED_TRACE(cut);
    mg::Magnetic_Group_Database db;
    std::istringstream in(text.substr(0, cut));
    const auto r = mg::read_magnetic_text(in, "cut.txt", db, false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("cut.txt, line "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("end of file"), std::string::npos) << r.message;
  }
}

TEST(MagneticDatabaseText, ListDirectedItemsSpanLinesAndStopAtSlash) {
  // One point operator written over three lines with commas, then a slash
  // that keeps the rest of the matrix unchanged (zero); the remainder of the
  // last line of an item is ignored.
  std::string text = read_file(data_path("magnetic_small.txt"));
  const auto first_end = text.find('\n');
  // Replaces the first line up to, but not including, its newline, so the next item still begins
  // on its own line. The new text mixes commas, blanks and line breaks as separators and both
  // kinds of quote, and must give the same operator as the original line.
  text.replace(0, first_end, "1,\"1\",\n  'x,y,z' 1 0 0\n 0 1 0 0 0 1 trailing words ignored");
  mg::Magnetic_Group_Database db;
  std::istringstream in(text);
  auto r = mg::read_magnetic_text(in, "multi.txt", db, false);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(db.point_ops[0], small_db().point_ops[0]);
  // Equal groups show that the reader resumed at the right line after the stretched item; one line
  // too many or too few would shift everything behind it.
  EXPECT_EQ(db.groups, small_db().groups);

  std::string slashed = read_file(data_path("magnetic_small.txt"));
  // Only the first two of the nine matrix numbers are given before the slash, so the other seven
  // keep the zeros they had before the read.
  slashed.replace(0, slashed.find('\n'), "1 \"1\" \"x,y,z\" 1 0 /");
  mg::Magnetic_Group_Database db2;
  std::istringstream in2(slashed);
  r = mg::read_magnetic_text(in2, "slash.txt", db2, false);
  ASSERT_TRUE(r.ok) << r.message;
  // The parentheses around the braced list are needed because the macro would otherwise split it
  // at its commas.
  EXPECT_EQ(db2.point_ops[0].matrix, (mg::Matrix_Columns{1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

struct Bad_Binary_Case {
  const char* name;
  int group;          // 1-based group whose count is patched
  int which;          // 0: operator count, 1: lattice count, 2: site count
  int value;
  std::string expected;
};

void PrintTo(const Bad_Binary_Case& c, std::ostream* os) { *os << c.name; }

class MagneticDatabaseBadBinary : public testing::TestWithParam<Bad_Binary_Case> {};

// Patches a single count inside an otherwise valid file, so that the refusal can only come from
// that count. The damaged bytes are handed to the reader in memory.
TEST_P(MagneticDatabaseBadBinary, CountsAboveTheirBoundAreRefused) {
  const auto& c = GetParam();
  // Builds the binary of the first `group` groups, with the given count of
  // the last one replaced: its offset is known from the layout.
  mg::Magnetic_Group_Database db = small_db();
  // Makes the patched group the last one, so its start is simply the size of a file that holds the
  // groups before it.
  db.groups.resize(static_cast<std::size_t>(c.group));
  // The case name is part of the file name, so cases that run at the same time in separate
  // processes do not overwrite each other's file.
  const std::string path = platform::os::temporary_folder() + "/mg_bad_binary_" + c.name + ".bin";
  ASSERT_TRUE(mg::write_magnetic_binary(db, path).ok);
  std::string bytes = read_file(path);
  std::remove(path.c_str());
  const auto& g = db.groups.back();
  mg::Magnetic_Group_Database head = db;
  head.groups.pop_back();
  std::size_t offset = 72 * (4 + 8 + 10 + 36);
  // size of the groups before the last one
  {
    const std::string p2 = path + ".head";
    ASSERT_TRUE(mg::write_magnetic_binary(head, p2).ok);
    // Writing the same database without its last group measures where that group begins, so the
    // sizes of the earlier groups need not be computed by hand.
    offset = read_file(p2).size();
    std::remove(p2.c_str());
  }
  // Skips the fixed-size fields of the group up to its operator count; a type 4 group has 52 bytes
  // more there. These sizes must follow the writer, or the patch lands on another field.
  offset += 8 + 12 + 14 + 12 + 12 + 14 + 4 + (g.magnetic_type == 4 ? 52 : 0);
  // Passes the operator count (4 bytes) and 24 bytes for each operator. Group 2 has 2 operators,
  // so its lattice count lies 4 + 48 = 52 bytes further on.
  if (c.which >= 1) offset += 4 + 24 * g.bns.operators.size();
  // Passes the lattice count and 16 bytes for each vector, three numerators and a denominator, to
  // reach the site count.
  if (c.which >= 2) offset += 4 + 16 * g.bns.lattice.size();
  // The conversion to unsigned makes the shifts below well defined for negative values: -5 becomes
  // 0xfffffffb and is stored as the bytes fb ff ff ff.
  const auto u = static_cast<std::uint32_t>(c.value);
  for (int s = 0; s < 4; ++s) bytes[offset + static_cast<std::size_t>(s)] = static_cast<char>((u >> (8 * s)) & 0xff);
  mg::Magnetic_Group_Database back;
  const auto r = mg::read_magnetic_binary_bytes(bytes, "bad.bin", back, false);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("bad.bin, byte "), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(c.expected), std::string::npos) << r.message;
}

// The huge value is the largest 32-bit signed integer, so the bound has to be tested before the
// count is used to size or read anything. The negative value checks the lower end of the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagneticDatabaseBadBinary,
    testing::Values(Bad_Binary_Case{"Operators97", 2, 0, 97, "group 2: operator count 97 outside 0..96"},
                    Bad_Binary_Case{"OperatorsHuge", 3, 0, 0x7fffffff, "group 3: operator count"},
                    Bad_Binary_Case{"Lattice7", 2, 1, 7, "group 2: lattice count 7 outside 0..6"},
                    Bad_Binary_Case{"Sites28", 3, 2, 28, "group 3: Wyckoff site count 28 outside 0..27"},
                    Bad_Binary_Case{"SitesNegative", 2, 2, -5, "group 2: Wyckoff site count -5"}),
    [](const testing::TestParamInfo<Bad_Binary_Case>& p) { return std::string(p.param.name); });

TEST(MagneticDatabaseBinary, ShortFileIsRefusedAtEveryCut) {
  const auto& db = small_db();
  mg::Magnetic_Group_Database two = db;
  // Two groups are the smallest table that has both a boundary between groups and a group cut
  // short behind it.
  two.groups.resize(2);
  const std::string path = platform::os::temporary_folder() + "/mg_short_test.bin";
  ASSERT_TRUE(mg::write_magnetic_binary(two, path).ok);
  const std::string bytes = read_file(path);
  std::remove(path.c_str());
  // Starts at 1 and steps by 37, an odd number, so the cuts 1, 38, 75 and so on fall at changing
  // positions inside the 4-byte numbers as well as between them.
  for (std::size_t cut = 1; cut < bytes.size(); cut += 37) {
    mg::Magnetic_Group_Database back;
    const auto r = mg::read_magnetic_binary_bytes(bytes.substr(0, cut), "short.bin", back, false);
    // A cut that falls exactly after group 1 is a complete shorter file.
    if (r.ok) {
      EXPECT_EQ(back.groups.size(), 1u) << cut;
      continue;
    }
    EXPECT_NE(r.message.find("short.bin, byte "), std::string::npos) << r.message;
  }
}

TEST(MagneticDatabasePath, TrailingSeparatorGivesTheSamePath) {
  // Both separators are tried on every platform, since the function takes the separator as an
  // argument and does not ask the system for it.
  for (char sep : {'/', '\\'}) {
    SCOPED_TRACE(sep);
    const std::string base = std::string("opt") + sep + "zenthrop";
    const std::string expected = base + sep + "Docs" + sep + "magnetic_data.txt";
    EXPECT_EQ(mg::database_path(base, sep), expected);
    EXPECT_EQ(mg::database_path(base + sep, sep), expected);
    // Trailing blanks on the folder name must vanish before the separator is added, otherwise they
    // would end up in the middle of the path.
    EXPECT_EQ(mg::database_path(base + "   ", sep), expected);
  }
}

TEST(MagneticDatabasePath, UndefinedOrMissingGiveTheirMessages) {
  // The variable belongs to the whole process, so its value is kept and put back at the end for
  // the tests that run after this one.
  const auto saved = platform::os::get_env("ZENTHROP");
  mg::Magnetic_Group_Database db;
  std::ostringstream console;
  // The empty optional removes the variable, which is a different state from a variable set to an
  // empty text.
  ASSERT_TRUE(platform::os::set_env("ZENTHROP", std::nullopt));
  auto r = mg::Read_Magnetic_Database(db, console);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message,
            "The environment variable ZENTHROP, pointing to the directory where the Zenthrop Suite is installed, "
            "needs to be defined");
  EXPECT_NE(console.str().find(" => The ZENTHROP environment variable is not defined!"), std::string::npos);

  // Here the variable is defined but names a folder that is not expected to exist, which leads to
  // the second message with the full path in it.
  const std::string dir = platform::os::temporary_folder() + "/mg_no_such_install";
  ASSERT_TRUE(platform::os::set_env("ZENTHROP", dir));
  r = mg::Read_Magnetic_Database(db, console);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "     Error opening the data base: " + mg::database_path(dir, platform::os::path_separator()));
  platform::os::set_env("ZENTHROP", saved);
}

TEST(MagneticDatabaseLookup, FixtureGroupsAreFoundByEachKey) {
  const auto& db = small_db();
  for (int g = 1; g <= static_cast<int>(db.groups.size()); ++g) {
    SCOPED_TRACE(g);
    const auto& m = db.groups[static_cast<std::size_t>(g - 1)];
    // The third OG number is the Litvin number; alone it identifies a group, so the result must be
    // exactly g and not merely an earlier match.
    EXPECT_EQ(mg::find_by_litvin(db, m.og_number[2]), g);
    EXPECT_EQ(mg::find_by_bns_label(db, mg::bns_label_from_number(m.bns_number)), g);
    EXPECT_EQ(mg::find_by_og_label(db, mg::og_label_from_number(m.og_number)), g);
    // Symbols may repeat between settings: the first match comes no later.
    EXPECT_LE(mg::find_by_bns_symbol(db, m.bns_symbol).value_or(99999), g);
    EXPECT_LE(mg::find_by_og_symbol(db, m.og_symbol).value_or(99999), g);
  }
  // Exact comparison: other letter case and a leading blank do not match;
  // trailing blanks are ignored.
  EXPECT_EQ(mg::find_by_bns_symbol(db, "P11'  "), 2);
  EXPECT_FALSE(mg::find_by_bns_symbol(db, "p11'").has_value());
  EXPECT_FALSE(mg::find_by_bns_label(db, " 1.2").has_value());
}

TEST(MagneticDatabaseBinary, FileWrittenByTheDocumentedLayoutReadsAsTheTextFixture) {
  // binary_group_1.bin comes from scripts/magnetic_groups/make_binary_fixture.py,
  // which packs the layout independently of the writer.
  const std::string bytes = read_file(data_path("binary_group_1.bin"));
  mg::Magnetic_Group_Database back;
  const auto r = mg::read_magnetic_binary_bytes(bytes, "binary_group_1.bin", back, false);
  ASSERT_TRUE(r.ok) << r.message;
  // Must hold before groups[0] is used below.
  ASSERT_EQ(back.groups.size(), 1u);
  EXPECT_EQ(back.point_ops, small_db().point_ops);
  EXPECT_EQ(back.hex_point_ops, small_db().hex_point_ops);
  EXPECT_EQ(back.groups[0], small_db().groups[0]);
  mg::Magnetic_Group_Database one = small_db();
  one.groups.resize(1);
  const std::string path = platform::os::temporary_folder() + "/mg_layout_test.bin";
  ASSERT_TRUE(mg::write_magnetic_binary(one, path).ok);
  // The byte comparison checks the writer against the separately packed file. A round trip alone
  // would not notice a mistake that reader and writer share.
  EXPECT_EQ(read_file(path), bytes);
  std::remove(path.c_str());
}
