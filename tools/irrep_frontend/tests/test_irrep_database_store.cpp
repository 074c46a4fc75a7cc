// The store and its file: load -> dump -> load of the fixture, the dump's
// layout, the coding of matrix elements, the built-in tables against an
// outside reference and the rejection of malformed tables with file and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "irrep_database_test_support.h"
#include "platform/os/os_files.h"

namespace {

using namespace tools::irrep_database;
using irrep_database_test::data_path;
using irrep_database_test::database_dir;
using irrep_database_test::load_fixture;
using irrep_database_test::read_file;
using irrep_database_test::scratch_dir;

// The three pools are compared as well as the records, so a reload has to reproduce the stored
// positions and the data they point to, not just equivalent irreps.
bool same_contents(const PIR_Store& a, const PIR_Store& b) {
  return a.irreps == b.irreps && a.k_pool == b.k_pool && a.operator_pool == b.operator_pool && a.code_pool == b.code_pool;
}

// Empty here means that each record equals a default-constructed Irrep_Record. The pools are not
// looked at, so bytes left in them do not count.
bool store_empty() {
  const PIR_Store& s = pir_store();
  for (const Irrep_Record& r : s.irreps) {
    if (!(r == Irrep_Record{})) return false;
  }
  return true;
}

TEST(IrrepDatabaseStore, LoadDumpLoadKeepsTheStoreAndTheDump) {
  ASSERT_TRUE(load_fixture("small_pir.txt")) << PIR_Error_Text;
  // This has to be a copy, because the read below refills the store that pir_store() hands out,
  // and a reference would compare the store with itself.
  const PIR_Store first = pir_store();
  const auto dir = scratch_dir();
  ASSERT_TRUE(pir_data_write((dir / "PIR_data.txt").string())) << PIR_Error_Text;
  // A finished write leaves no PIR_data.txt.tmp* file beside its result.
  EXPECT_EQ(platform::os::list_files(dir.string(), "PIR_data.txt.tmp*"), std::vector<std::string>{});
  // The reader takes a directory ending in a slash and looks for PIR_data.txt in it, which is why
  // the first dump carries that name.
  ASSERT_TRUE(pir_data_read(dir.string() + "/")) << PIR_Error_Text;
  EXPECT_TRUE(same_contents(first, pir_store()));
  ASSERT_TRUE(pir_data_write((dir / "second.txt").string()));
  // Comparing the two texts shows that writing is stable: a dump read back in and written again
  // gives the same characters.
  EXPECT_EQ(read_file(dir / "PIR_data.txt"), read_file(dir / "second.txt"));
  // The fixture's irreps are where their numbers say.
  const Irrep_Record& y1 = pir_store().irreps[static_cast<std::size_t>(irrep_database_test::irrep_number("14 Y1") - 1)];
  // Strings in the store are padded with blanks, symbols to 10 characters and labels to 8, so
  // comparisons must include the padding.
  EXPECT_EQ(y1.space_group_symbol, "P2_1/c    ");
  EXPECT_EQ(y1.irrep_label, "Y1      ");
  EXPECT_EQ(y1.dimension, 2);
  EXPECT_EQ(y1.operator_count, 4);
  EXPECT_TRUE(y1.k_fixed);
  const Irrep_Record& ld1 = pir_store().irreps[static_cast<std::size_t>(irrep_database_test::irrep_number("14 LD1") - 1)];
  EXPECT_FALSE(ld1.k_fixed);
  EXPECT_EQ(ld1.operators[3].phase_translation, (std::array<int, 4>{0, 0, 0, 1}));
}

TEST(IrrepDatabaseStore, DumpWritesAbsentIrrepsAsEmptyHeaders) {
  ASSERT_TRUE(load_fixture("small_pir.txt"));
  const auto dir = scratch_dir();
  ASSERT_TRUE(pir_data_write((dir / "dump.txt").string()));
  std::istringstream in(read_file(dir / "dump.txt"));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // This has to be fatal, because the fixed indexes below would otherwise read past the end of a
  // short dump.
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Physically Irreducible Representations of the 230 Crystallographic Space Groups");
  EXPECT_EQ(lines[1], "2011 Version");
  // An absent irrep keeps its own number but gets space group 0, blank strings and zero counts.
  // The blank line after it completes the two-line record.
  EXPECT_EQ(lines[3], "    1   0 \"          \" \"        \"  0  0  0  0  0");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "    2   0 \"          \" \"        \"  0  0  0  0  0");
  // The first filled record, as the layout spells it.
  const auto at = std::find(lines.begin(), lines.end(), "  302  14 \"P2_1/c    \" \"GM1+    \"  1  1  1  1  4");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "  0  0  0  1  0  0  0  0  0  0  0  0  0  0  0  0");
  EXPECT_EQ(*(at + 2), "   1   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1");
  EXPECT_EQ(*(at + 3), " 1");
  EXPECT_EQ(*(at + 4), "  -2   0   0   0   0   2   0   1   0   0  -2   1   0   0   0   2");
  // 3 heads + an empty record of two lines for each of the 10276 absent numbers.
  std::size_t headers = 0;
  // Headers are 48 characters wide with the opening quote of the symbol at index 10. The width
  // alone would not do, since the line of sixteen numbers, three columns each, is also 48 wide. It
  // is tested first so that l[10] is never read from a short line.
  for (const std::string& l : lines) headers += l.size() == 48 && l[10] == '"' ? 1 : 0;
  EXPECT_EQ(headers, static_cast<std::size_t>(kMaxIrreps));
}

TEST(IrrepDatabaseStore, MatrixTextWrapsAtBlanksWithinEightyColumns) {
  // Each value takes 9 characters, so eight fill 72 columns and a ninth would reach 81. Sixteen
  // values therefore give two lines.
  const std::vector<double> all(16, -0.7071067690849304);
  const auto lines = pir_data_matrix_lines(all);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), 72u);
    EXPECT_EQ(l, " -0.70711 -0.70711 -0.70711 -0.70711 -0.70711 -0.70711 -0.70711 -0.70711");
  }
  // Whole numbers are written without decimals and the others with five, so the widths differ
  // within one line.
  const std::vector<double> mixed{0.0, 1.0, -1.0, 0.8660253882408142, -0.5, 0.25};
  EXPECT_EQ(pir_data_matrix_lines(mixed), (std::vector<std::string>{" 0 1 -1 0.86603 -0.50000 0.25000"}));
  EXPECT_TRUE(pir_data_matrix_lines({}).empty());
}

TEST(IrrepDatabaseStore, FileOfOnlyTheLeadingLinesLoadsAnEmptyStore) {
  // Filling the store first makes the final check meaningful: the records must have been cleared
  // by the second load.
  ASSERT_TRUE(load_fixture("small_pir.txt"));
  EXPECT_TRUE(load_fixture("only_head.txt")) << PIR_Error_Text;
  EXPECT_FALSE(PIR_Error);
  EXPECT_TRUE(store_empty());
}

TEST(IrrepDatabaseStore, ConstantsCodeAndDecode) {
  std::int8_t code = 0;
  double x = 0.86603;
  ASSERT_TRUE(pir_data_constant(2, code, x));
  EXPECT_EQ(code, 8);
  // Mode 1 decodes into x, while modes 0 and 2 code it. The five-decimal 0.86603 comes back as the
  // full stored constant, which is how rounded file text regains its precision.
  ASSERT_TRUE(pir_data_constant(1, code, x));
  EXPECT_EQ(x, 0.8660253882408142);
  // Every constant codes to its own place, also 0.00009 off, and decodes back.
  for (int c = 1; c <= kNumConstants; ++c) {
    SCOPED_TRACE(c);
    const double v = kPirConstants[static_cast<std::size_t>(c - 1)];
    for (const double off : {0.0, 0.00009, -0.00009}) {
      // A fresh variable is used for each offset because the function takes x by reference and may
      // write to it.
      double y = v + off;
      ASSERT_TRUE(pir_data_constant(0, code, y));
      EXPECT_EQ(code, c);
    }
    ASSERT_TRUE(pir_data_constant(1, code, x));
    // Exact equality is intended: decoding returns the table entry itself, not a value computed
    // from it.
    EXPECT_EQ(x, v);
  }
  // The single-precision roundings the file format keeps.
  EXPECT_EQ(kPirConstants[9], static_cast<double>(static_cast<float>(std::sqrt(0.5))));
  EXPECT_EQ(kPirConstants[13], static_cast<double>(static_cast<float>((std::sqrt(3.0) + 1) / 4)));
  x = 0.8;
  EXPECT_FALSE(pir_data_constant(0, code, x));
  EXPECT_EQ(PIR_Error_Text, "Error in pir_data_constant: value of x not found.");
  code = 18;
  EXPECT_FALSE(pir_data_constant(1, code, x));
}

TEST(IrrepDatabaseStore, MissingFileNamesItsFullPath) {
  ASSERT_TRUE(load_fixture("small_pir.txt"));
  const auto dir = scratch_dir();
  EXPECT_FALSE(pir_data_read(dir.string() + "/"));
  EXPECT_EQ(PIR_Error_Text, "\"PIR_data.txt\" not found: " + (dir / "PIR_data.txt").string());
  // A failed read does not keep the earlier contents, so the fixture loaded above must be gone.
  EXPECT_TRUE(store_empty());
}

TEST(IrrepDatabaseStore, InstallationDirectoryComesFromTheEnvironment) {
  const std::string dir = database_dir(read_file(data_path("small_pir.txt")));
  // The trailing slash is cut off so that the result shows it being added back.
  const std::string bare = dir.substr(0, dir.size() - 1);
  ::setenv("ZENTHROP", bare.c_str(), 1);
  const auto found = pir_data_installation_directory();
  ::unsetenv("ZENTHROP");
  // The assertion waits until the variable is unset, since a failing ASSERT returns at once and
  // would leave ZENTHROP set for later tests.
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, dir);
  EXPECT_TRUE(pir_data_read(*found));
  EXPECT_FALSE(pir_data_installation_directory().has_value());
}

TEST(IrrepDatabaseStore, FreeFormatGroupsMayWrapAndEndInRemarks) {
  // A header over two lines, commas as separators, single quotes, and remarks
  // after the last value of a group; a header that does not read as numbers ends the table.
  const std::string text =
      "h\nh\nh\n"
      "7 1 'P1' \"GM1\"\n 1, 1, 1 1 1  remark\n"
      "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 remark\n"
      "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0\n1 remark\n0.99995 remark\n"
      "end of table\n";
  ASSERT_TRUE(pir_data_read(database_dir(text))) << PIR_Error_Text;
  // Records are placed by the number in their header, not by their order in the file, so number 7
  // lands at index 6.
  const Irrep_Record& r = pir_store().irreps[6];
  EXPECT_EQ(r.space_group_symbol, "P1        ");
  EXPECT_EQ(r.irrep_label, "GM1     ");
  EXPECT_EQ(r.dimension, 1);
  EXPECT_EQ(r.operator_count, 1);
  EXPECT_EQ(r.k_position, 1);
  // Positions count from 1: position 1 refers to operator_pool[0] and code_pool[0].
  EXPECT_EQ(r.operators[0].operator_position, 1);
  EXPECT_EQ(r.operators[0].matrix_position, 1);
  // This is the sixteenth value of the operator, which the text puts on a line of its own, so it
  // proves that the group was continued there.
  EXPECT_EQ(pir_store().operator_pool[15], 1);
  EXPECT_EQ(pir_store().code_pool[0], 2);  // 0.99995 is within 0.0001 of 1
  // A header cut off by the end of the file is a truncated record.
  const std::string dir = database_dir("h\nh\nh\n\n  7 1 'P1' 'GM1' 1\n");
  EXPECT_FALSE(pir_data_read(dir));
  EXPECT_EQ(PIR_Error_Text, "Error in pir_data_read: truncated record header (file " + dir + "PIR_data.txt, line 5)");
  EXPECT_TRUE(store_empty());
}

// The name selects the file malformed_<name>.txt and also becomes the test's suffix, so it may
// hold only letters, digits and underscores.
struct Malformed {
  const char* name;
  const char* message;
  int line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Malformed. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name << ": " << m.message << ", line " << m.line; }

class IrrepDatabaseMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(IrrepDatabaseMalformed, RejectsTheWholeFileNamingTheLine) {
  ASSERT_TRUE(load_fixture("small_pir.txt"));
  const std::string file = std::string("malformed_") + GetParam().name + ".txt";
  // The malformed text is copied into a directory as PIR_data.txt, so the expected message names
  // the copy and not the file in the test data.
  const std::string dir = database_dir(read_file(data_path(file)));
  EXPECT_FALSE(pir_data_read(dir));
  EXPECT_TRUE(PIR_Error);
  EXPECT_EQ(PIR_Error_Text, std::string(GetParam().message) + " (file " + dir + "PIR_data.txt, line " +
                                std::to_string(GetParam().line) + ")");
  EXPECT_TRUE(store_empty());
}

const Malformed kMalformed[] = {
    {"irrep_number", "Error in pir_data_read: irrep number outside 1..10294", 4},
    {"operators", "Error in pir_data_read: more than 48 operators", 4},
    {"dimension", "Error in pir_data_read: dimension outside 0..48", 4},
    {"k_pool", "Error in pir_data_read: k pool full", 4},
    {"byte_range", "Error in pir_data_read: value outside -128..127 in the operators", 6},
    {"truncated", "Error in pir_data_read: end of file inside a matrix of the record", 4},
    {"constant", "Error in pir_data_constant: value of x not found.", 13},
    {"phase_range", "Error in pir_data_read: value outside -128..127 in the phase translations", 7},
};

INSTANTIATE_TEST_SUITE_P(Tables, IrrepDatabaseMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

// Records of identity operators of dimension dim, enough to pass a pool's room.
std::string filling_records(int records, int dim) {
  std::string t = "head\nhead\nhead\n";
  const std::string op = "   1   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1\n";
  std::string matrix;
  // In row order the diagonal elements lie dim + 1 apart: for dim 3 they are e = 0, 4 and 8.
  for (int e = 0; e < dim * dim; ++e) matrix += e % (dim + 1) == 0 ? " 1" : " 0";
  matrix += '\n';
  for (int n = 1; n <= records; ++n) {
    const std::string d = std::to_string(dim);
    // A record takes 2 + 48 * 2 = 98 lines, and the line numbers expected below depend on that.
    // All records claim space group 1, even beyond its range of 1 to 9, and the test relies on the
    // reader accepting this.
    t += std::to_string(n) + " 1 \"P1\" \"GM1\" " + d + " 1 1 1 48\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
    for (int m = 0; m < 48; ++m) t += op + matrix;
  }
  return t;
}

TEST(IrrepDatabaseStore, PoolsThatOverflowRejectTheFile) {
  // 2605 x 48 operators pass the 125000 of the operator pool; 82 x 48 matrices
  // of 48 x 48 the 9000000 codes.
  struct Case {
    int records, dim;
    const char* message;
    int line;
  };
  // 2604 * 48 = 124992 operators still fit and 2605 * 48 = 125040 do not. With 2304 codes per
  // matrix, 81 records need 8957952 codes and 82 need 9068544. The line is the header of the first
  // record that does not fit: 3 + 81 * 98 + 1 = 7942 in the second case.
  for (const Case c : {Case{2605, 1, "Error in pir_data_read: operator pool full", 3 + 2604 * (2 + 96) + 1},
                       Case{82, 48, "Error in pir_data_read: matrix pool full", 3 + 81 * (2 + 96) + 1}}) {
    SCOPED_TRACE(c.message);
    const std::string dir = database_dir(filling_records(c.records, c.dim));
    EXPECT_FALSE(pir_data_read(dir));
    EXPECT_EQ(PIR_Error_Text, std::string(c.message) + " (file " + dir + "PIR_data.txt, line " +
                                  std::to_string(c.line) + ")");
    EXPECT_TRUE(store_empty());
    // One record fewer must load, which pins the limit from below and shows that the rejected file
    // left no pool space occupied.
    ASSERT_TRUE(pir_data_read(database_dir(filling_records(c.records - 1, c.dim)))) << PIR_Error_Text;
  }
  std::filesystem::remove_all(scratch_dir());  // the tables are large
}

TEST(IrrepDatabaseTables, SymbolsMatchTheReferenceShortNames) {
  std::istringstream in(read_file(data_path("short_symbols.txt")));
  std::string line;
  std::vector<int> r_groups;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    words >> n >> name;
    // Both bounds are fatal because n indexes the symbol table below. Text that is not a number
    // sets n to 0 and stops here.
    ASSERT_GE(n, 1);
    ASSERT_LE(n, kNumSpaceGroups);
    std::string expected;
    for (const char c : name) {
      if (c != '_') expected += c;
    }
    std::string ours;
    // Underscores and padding are dropped before comparing, so "P2_1/c    " becomes "P21/c".
    for (const char c : space_group_symbols[static_cast<std::size_t>(n - 1)]) {
      if (c != '_' && c != ' ') ours += c;
    }
    EXPECT_EQ(space_group_symbols[static_cast<std::size_t>(n - 1)].size(), 10u);
    if (expected != ours) {
      // The reference names the rhombohedral groups by their hexagonal axes, "H3" for "R3".
      EXPECT_EQ(expected[0], 'H') << n;
      EXPECT_EQ("R" + expected.substr(1), ours) << n;
      r_groups.push_back(n);
    }
  }
  // n still holds the last number read, so this checks that the list runs through to the final
  // group.
  EXPECT_EQ(n, kNumSpaceGroups);
  EXPECT_EQ(r_groups, (std::vector<int>{146, 148, 155, 160, 161, 166, 167}));
}

TEST(IrrepDatabaseTables, IrrepRangesRunWithoutGaps) {
  int sum = 0;
  int next = 1;
  for (int g = 1; g <= kNumSpaceGroups; ++g) {
    sum += space_group_irrep_counts[static_cast<std::size_t>(g - 1)];
    const Irrep_Range r = space_group_irreps(g);
    // Each range must start right after the previous one ends, which rules out both gaps and
    // overlaps.
    EXPECT_EQ(r.first, next) << g;
    next = r.last + 1;
  }
  EXPECT_EQ(sum, kMaxIrreps);
  EXPECT_EQ(space_group_irreps(1).first, 1);
  EXPECT_EQ(space_group_irreps(1).last, 9);
  EXPECT_EQ(space_group_irreps(230).first, 10259);
  EXPECT_EQ(space_group_irreps(230).last, 10294);
  // Group 0 lies outside the table and yields first = 0, a number that no irrep has.
  EXPECT_EQ(space_group_irreps(0).first, 0);
}

}  // namespace
