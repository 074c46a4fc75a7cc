// The report of one group and the driver: Wyckoff positions in new settings
// against pymatgen's transformation of the same positions (reference written
// once by scripts/magnetic_groups/make_setting_reference.py), the packing of
// the console layout, the summaries and the menu driven from an input text.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/strings_matrices.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_file_size_limit.h"
#include "tools/magnetic_groups/magnetic_groups.h"
#include "tools/magnetic_groups/magnetic_groups_report.h"

namespace mg = tools::magnetic_groups;

namespace {

// Reads a test data file byte for byte. A file that cannot be opened gives an empty text, so the
// failure shows later, as a mismatch in the comparison that uses it.
std::string data_file(const std::string& name) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole table as the installation's text file holds it (from the
// committed gzip copy).
std::string whole_table_text() {
  std::string text;
  gzFile f = gzopen((std::string(TAVELOX_TEST_DATA) + "/magnetic_data.txt.gz").c_str(), "rb");
  char buf[65536];
  // gzread returns 0 at the end of the data and a negative value on an error, and either ends the
  // loop. If the file did not open, the text stays empty.
  int n = 0;
  while (f && (n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  if (f) gzclose(f);
  return text;
}

// The table is parsed once, on the first call, and shared by the tests of this process through a
// const reference. A test that has to alter a group must work on its own copy. A failed parse is
// reported in whichever test calls first.
const mg::Magnetic_Group_Database& whole_db() {
  static const mg::Magnetic_Group_Database db = [] {
    mg::Magnetic_Group_Database d;
    std::istringstream in(whole_table_text());
    const auto r = mg::read_magnetic_text(in, "magnetic_data.txt", d, true);
    EXPECT_TRUE(r.ok) << r.message;
    return d;
  }();
  return db;
}

// The small table is kept for tests that need only the first few groups or the menu itself. It is
// also parsed once and shared, so they do not pay for reading the whole table.
const mg::Magnetic_Group_Database& fixture_db() {
  static const mg::Magnetic_Group_Database db = [] {
    mg::Magnetic_Group_Database d;
    std::istringstream in(data_file("magnetic_small.txt"));
    EXPECT_TRUE(mg::read_magnetic_text(in, "magnetic_small.txt", d, false).ok);
    return d;
  }();
  return db;
}

// Matrices are held as integers and the translation in 48ths of a cell edge, so the defaulted
// equality is exact and needs no tolerance: 1/4 is 12, 1/3 is 16 and 1/2 is 24.
struct Position_Values {
  std::array<int, 9> r{}, s{};  // row by row
  std::array<int, 3> t48{};
  bool operator==(const Position_Values&) const = default;
};

// gtest picks this operator up when an EXPECT_EQ on two positions fails, so the message shows the
// two matrices and the translation, separated by bars.
std::ostream& operator<<(std::ostream& os, const Position_Values& p) {
  for (int v : p.r) os << v << ' ';
  os << "| ";
  for (int v : p.s) os << v << ' ';
  os << "| " << p.t48[0] << ' ' << p.t48[1] << ' ' << p.t48[2];
  return os;
}

using Site_Key = std::pair<int, int>;  // site, position

// Reads the positions of the debug layout: site headers and the numeric
// columns (matrices written column by column).
std::map<Site_Key, Position_Values> debug_positions(const std::string& report) {
  std::map<Site_Key, Position_Values> out;
  std::istringstream in(report);
  std::string line;
  int site = 0;
  while (std::getline(in, line)) {
    // rfind with start 0 succeeds only if the line begins with the text. That prefix is 17
    // characters long, so the site number is in the three columns from 17 on. It holds for the
    // position lines below it until the next header.
    if (line.rfind("   Wyckoff site #", 0) == 0) {
      site = std::stoi(line.substr(17, 3));
      continue;
    }
    // Only lines with the numeric columns describe a position. The position number is in columns 4
    // to 6, right after the # in column 3, and the numbers start six characters past the start of
    // the label.
    const auto c = line.find("Cryst:");
    if (c == std::string::npos) continue;
    const int pos = std::stoi(line.substr(4, 3));
    Position_Values v;
    std::istringstream nums(line.substr(c + 6));
    std::string word;
    std::array<int, 9> cr{}, cs{};
    for (int& x : cr) nums >> x;
    nums >> word;  // Mag:
    for (int& x : cs) nums >> x;
    nums >> word;  // Tr:
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // The printed columns become rows here. For the threefold -y,x-y,z the report prints 0 1 0
        // -1 -1 0 0 0 1; r[1] takes cr[3] = -1 and r[3] takes cr[1] = 1, which gives the rows 0 -1
        // 0, 1 -1 0 and 0 0 1.
        v.r[3 * i + j] = cr[i + 3 * j];
        v.s[3 * i + j] = cs[i + 3 * j];
      }
    for (int& t : v.t48) {
      double x = 0;
      nums >> x;
      // Rounding absorbs the four printed decimals: 0.3333 * 48 = 15.998 becomes 16. The remainder
      // keeps the sign of its operand, so 48 is added before the second one: -0.25 gives -12 and
      // then 36. A printed 1.0000 counts as 0.
      t = ((static_cast<int>(std::lround(x * 48)) % 48) + 48) % 48;
    }
    out[{site, pos}] = v;
  }
  return out;
}

// One group in one setting, with the positions expected there. The direction is "d" when the
// setting text is to be applied as it stands, and the description becomes the label of the setting
// change, where "OG" selects another title than the rest.
struct Setting_Case {
  std::string label, setting, direction, description;
  std::map<Site_Key, Position_Values> expected;
};

std::vector<Setting_Case> setting_cases() {
  std::vector<Setting_Case> cases;
  std::istringstream in(data_file("magnetic_setting_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Setting_Case c;
    int site = 0, pos = 0;
    Position_Values v;
    // Fields are split at blanks, so a setting in the reference has to be written without them, as
    // in a,b,c;0,0,0. Each line carries one position: nine integers for each matrix, then three
    // 48ths.
    f >> c.label >> c.setting >> c.direction >> c.description >> site >> pos;
    for (int& x : v.r) f >> x;
    for (int& x : v.s) f >> x;
    for (int& x : v.t48) f >> x;
    // Consecutive lines with the same four leading fields belong to one case, and a change in any
    // of them opens a new one. The lines of a case must therefore stay together in the file; split
    // up, they would make two cases that each expect too few positions.
    if (cases.empty() || cases.back().label != c.label || cases.back().setting != c.setting ||
        cases.back().direction != c.direction || cases.back().description != c.description)
      cases.push_back(c);
    cases.back().expected[{site, pos}] = v;
  }
  return cases;
}

// gtest accepts only letters, digits and underscores in a test name and requires names to be
// unique. Replacing the other characters could make two names equal, so the index is appended:
// label 62.450, BNS, d at index 3 becomes G62_450_BNS_d_3.
std::string case_name(const testing::TestParamInfo<Setting_Case>& p) {
  std::string n = "G" + p.param.label + "_" + p.param.description + "_" + p.param.direction + "_" +
                  std::to_string(p.index);
  // The cast matters because isalnum is undefined for negative values, which a plain char may
  // hold.
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

// gtest calls this to show the parameter of a failing case; without it the struct would be printed
// as raw bytes.
void PrintTo(const Setting_Case& c, std::ostream* os) {
  *os << c.label << " " << c.setting << " " << c.direction << " " << c.description;
}

}  // namespace

class MagneticReportSetting : public testing::TestWithParam<Setting_Case> {};

// Writes the debug report of the group in the setting of the case, reads the positions back from
// the text and compares them with the reference, so the transformation and the printed columns are
// tested together.
TEST_P(MagneticReportSetting, WyckoffPositionsMatchTheReference) {
  const auto& c = GetParam();
  const auto& db = whole_db();
  const auto g = mg::find_by_bns_label(db, c.label);
  ASSERT_TRUE(g.has_value());
  mg::Setting_Change s;
  tavelox::strings::Read_Transformation_Text(c.setting, s.matrix, s.origin);
  s.direct = c.direction == "d";
  s.label = c.description;
  // The standard setting is recognised by its exact text. It is passed as no setting change at
  // all, so these cases go through the ordinary report and not through a transformation by the
  // identity.
  const bool standard = c.setting == "a,b,c;0,0,0";
  std::ostringstream out, console;
  mg::write_magnetic_data(db, *g, {out, true}, console, false,
                          standard ? std::nullopt : std::optional<mg::Setting_Change>(s));
  EXPECT_EQ(console.str(), "");
  const auto got = debug_positions(out.str());
  // The loop below walks only the expected positions, so this comparison of sizes is what catches
  // surplus ones in the report.
  EXPECT_EQ(got.size(), c.expected.size());
  for (const auto& [key, v] : c.expected) {
    SCOPED_TRACE("site " + std::to_string(key.first) + " position " + std::to_string(key.second));
    const auto it = got.find(key);
    // This has to be an ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(it, got.end());
    EXPECT_EQ(it->second, v);
  }
  if (!standard) {
    // An OG description has its own title whatever the group. Otherwise type 4 is named as BNS,
    // and the remaining types share the common title. Group numbers start at 1, hence the
    // subtraction for the index.
    const char* title = c.description == "OG" ? "Opechowski-Guccione Description in a non-standard setting"
                        : db.groups[static_cast<std::size_t>(*g - 1)].magnetic_type == 4
                            ? "Belov-Neronova-Smirnova Description in non-standard setting"
                            : "Common BNS/OG Description in non-standard setting";
    EXPECT_NE(out.str().find(title), std::string::npos);
    EXPECT_EQ(out.str().find("Number of operators"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Pymatgen, MagneticReportSetting, testing::ValuesIn(setting_cases()), case_name);

TEST(MagneticReportLayout, OperatorsPackFourToALine) {
  // Seven operators give two lines (4 + 3), eight give two full lines and a
  // third with only the two blanks.
  mg::Magnetic_Group_Database db = whole_db();
  const auto g = *mg::find_by_bns_label(db, "47.249");  // Pmmm, 8 operators, type 1
  // db is a copy of the shared table, so cutting the operator list here does not reach the other
  // tests.
  auto& grp = db.groups[static_cast<std::size_t>(g - 1)];
  ASSERT_EQ(grp.bns.operators.size(), 8u);
  // The order 8, then 7 is needed: resize only ever shortens the list this way. Starting with 7
  // would lose the eighth operator, and growing back would append a default one.
  for (int n : {8, 7}) {
    SCOPED_TRACE(n);
    grp.bns.operators.resize(static_cast<std::size_t>(n));
    std::ostringstream out, console;
    mg::write_magnetic_data(db, g, {out, false}, console, false);
    const std::string s = out.str();
    const auto a = s.find("   Number of operators:   " + std::to_string(n) + "\n");
    ASSERT_NE(a, std::string::npos) << s;
    const auto b = s.find("  Number of lattice translations:", a);
    ASSERT_NE(b, std::string::npos);
    // The block runs from the operator count up to the heading of the lattice translations, and
    // the first getline drops the count line itself, so that lines holds only packed operators.
    std::istringstream block(s.substr(a, b - a));
    std::vector<std::string> lines;
    std::string line;
    std::getline(block, line);
    while (std::getline(block, line)) lines.push_back(line);
    if (n == 8) {
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[2], "  ");
      // An operator takes 34 columns and a line has two blanks besides: 4 * 34 + 2 = 138 for a
      // full line, and 3 * 34 + 2 = 104 for the second line of seven operators.
      EXPECT_EQ(lines[0].size(), 4u * 34 + 2);
    } else {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1].size(), 3u * 34 + 2);
    }
    EXPECT_EQ(lines[0].substr(0, 34), "   #  1:                 (1|0,0,0)");
  }
}

TEST(MagneticReportLayout, HeadingAndTransformationOfAType4Group) {
  const auto& db = whole_db();
  const auto g = *mg::find_by_bns_label(db, "62.450");
  std::ostringstream out, console;
  mg::write_magnetic_data(db, g, {out, false}, console, false);
  const std::string s = out.str();
  EXPECT_EQ(s.substr(0, 4), " \n\n ");
  // The number is right-aligned in four columns after one blank. The extra blank covers a
  // three-digit number; a group below 100 would need more padding than this expression gives.
  EXPECT_NE(s.find(" Group Ordering Number (BNS): " + std::string(g < 1000 ? " " : "") + std::to_string(g) + "\n"),
            std::string::npos);
  EXPECT_NE(s.find("         Magnetic Group type:    4\n"), std::string::npos);
  // pymatgen: OG-BNS Transform: (2c,-b,a;1/2,1/2,1/2)
  EXPECT_NE(s.find("       OG-BNS transformation: (2c,-b,a; 1/2,1/2,1/2)\n"), std::string::npos) << s.substr(0, 400);
  // A type 4 group is reported in both descriptions, so two operator counts appear, each naming
  // its own, where a group with a common description has the plain "Number of operators".
  EXPECT_NE(s.find("   Number of BNS operators: "), std::string::npos);
  EXPECT_NE(s.find("   Number of OG operators: "), std::string::npos);
  EXPECT_EQ(s.find("OG Wyckoff"), std::string::npos);
}

TEST(MagneticReportLayout, SingularSettingWritesOnlyTheConsoleMessage) {
  const auto& db = fixture_db();
  mg::Setting_Change s;  // zero matrix
  std::ostringstream out, console;
  // A matrix that cannot be inverted must be found before anything is written: the report stream
  // stays empty instead of holding half a report, and the message goes to the separate console
  // stream.
  mg::write_magnetic_data(db, 2, {out, true}, console, false, s);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(console.str(), " => Inversion Matrix Failed in: write_magnetic_data!\n");
}

namespace {

// The debug and console reports of a group in a new BNS setting.
std::pair<std::string, std::string> bns_reports(const std::string& label, const std::string& setting, bool direct) {
  const auto& db = whole_db();
  const auto g = mg::find_by_bns_label(db, label);
  EXPECT_TRUE(g.has_value()) << label;
  // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value.
  // This return keeps an unknown label from dereferencing an empty optional; the caller then gets
  // two empty texts.
  if (!g) return {};
  mg::Setting_Change s;
  tavelox::strings::Read_Transformation_Text(setting, s.matrix, s.origin);
  s.direct = direct;
  s.label = "BNS";
  std::ostringstream debug, console, messages;
  // Both layouts are written from the same setting change and share one message stream, so a
  // complaint from either of them fails the check below.
  mg::write_magnetic_data(db, *g, {debug, true}, messages, false, s);
  mg::write_magnetic_data(db, *g, {console, false}, messages, false, s);
  EXPECT_EQ(messages.str(), "");
  return {debug.str(), console.str()};
}

}  // namespace

TEST(MagneticReportShiftedSetting, WholeTranslationsOfAThirdsShiftReduceToZero) {
  // 147.13 P-3 with the origin at (1/3,2/3,0): the threefold -y,x-y,z gets
  // t' = R p - p = (-2/3,-1/3,0) - (1/3,2/3,0) = (-1,-1,0), which is 0 in the cell.
  const auto [debug, console] = bns_reports("147.13", "a,b,c;1/3,2/3,0", true);
  // The text form and the numeric columns are checked in one string. The moment matrix equals the
  // rotation here because a threefold has determinant +1 and the operator carries no time
  // inversion.
  EXPECT_NE(debug.find("   #  2:                 (-y,x-y,z;-v,u-v,w)   Cryst:  0  1  0 -1 -1  0  0  0  1  "
                       "Mag:  0  1  0 -1 -1  0  0  0  1  Tr:  0.0000  0.0000  0.0000\n"),
            std::string::npos)
      << debug;
  // Position 3 is the other threefold, -x+y,-x,z. Its shift is (1/3,-1/3,0) - (1/3,2/3,0) =
  // (0,-1,0), again a whole translation, so neither text may show one. On the console the two
  // positions share a line.
  EXPECT_NE(console.find("   #  2:                 (-y,x-y,z;-v,u-v,w)   #  3:               (-x+y,-x,z;-u+v,-u,w)"),
            std::string::npos)
      << console;
}

TEST(MagneticReportShiftedSetting, BNSTranslationsOfHexagonalSettingsLieInTheCell) {
  // Origins in thirds cannot be held exactly in single precision; every
  // reduced translation must still lie in [0, 1), and no text shows a "+1".
  struct Case {
    std::string label, setting;
    bool direct;
  };
  const std::vector<Case> cases = {
      {"147.13", "a,b,c;1/3,2/3,0", true},        {"147.13", "a,b,c;1/3,2/3,0", false},
      {"191.234", "a,b,c;1/3,2/3,0", true},       {"191.234", "a,b,c;2/3,1/3,0", false},
      {"194.270", "a-b,b,c;1/3,0,0", true},       {"194.270", "a+b,-a+2b,c;1/3,0,0", true},
      {"164.85", "a,b,c;2/3,1/3,1/3", true},      {"166.97", "a,b,c;1/3,2/3,2/3", true},
      {"187.209", "a-b,a+2b,c;1/3,2/3,0", false}, {"176.148", "a,b,c;1/3,2/3,1/4", true},
      {"163.84", "a,b,c;2/3,1/3,0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + c.setting + (c.direct ? " direct" : " inverse"));
    const auto [debug, console] = bns_reports(c.label, c.setting, c.direct);
    std::istringstream in(debug);
    int positions = 0;
    for (std::string line; std::getline(in, line);) {
      // Each position line of the debug layout ends with its three translations, and the label
      // with its two leading blanks is five characters long.
      const auto at = line.find("  Tr:");
      if (at == std::string::npos) continue;
      ++positions;
      std::istringstream t(line.substr(at + 5));
      for (int k = 0; k < 3; ++k) {
        // The value is read as text first because a printed -0.0000 converts to minus zero, which
        // passes the >= 0 comparison; only the look at its first character catches it. The upper
        // bound catches a value just below one that was printed as 1.0000.
        std::string v;
        t >> v;
        ASSERT_FALSE(v.empty()) << line;
        EXPECT_NE(v.front(), '-') << line;
        EXPECT_GE(std::stod(v), 0.0) << line;
        EXPECT_LT(std::stod(v), 1.0) << line;
      }
    }
    // Without this check a report that holds no position lines would pass, since the loop would
    // have compared nothing.
    EXPECT_GT(positions, 0);
    // A comma or semicolon closes a coordinate, so these endings match whole translations only:
    // x+1, is found, while x+1/3, is not, because a slash follows the 1.
    for (const char* whole : {"+1,", "+1;", "-1,", "-1;"}) {
      EXPECT_EQ(debug.find(whole), std::string::npos) << whole;
      EXPECT_EQ(console.find(whole), std::string::npos) << whole;
    }
  }
}

TEST(MagneticSummary, TextSummaryOfAType1AndAType4Group) {
  const auto& db = whole_db();
  std::ostringstream one;
  mg::Write_Group_Summary(db, 1, one);
  // The smallest group is compared as a whole, which pins the order of the sections and the widths
  // of their counts. The type 4 group below is checked only for what it adds: the transformation
  // line just before the operators, and the OG sections.
  EXPECT_EQ(one.str(),
            "Group Number:    1 BNS:1.1 P1  OG:1.1.1 P1\nGroup Type:    1\n# Operators:   1\n(1|0,0,0)\n"
            "# Lattice vectors:   3\n( 1,0,0)\n(0, 1,0)\n(0,0, 1)\n# Wyckoff sites:   1\n"
            "Wyckoff site #  1:    1   1a\n(x,y,z;u,v,w)\n");
  const auto g = *mg::find_by_bns_label(db, "62.450");
  std::ostringstream four;
  mg::Write_Group_Summary(db, g, four);
  EXPECT_NE(four.str().find("\n(2c,-b,a; 1/2,1/2,1/2)\n# Operators:"), std::string::npos);
  EXPECT_NE(four.str().find("# Operators (OG) :"), std::string::npos);
  EXPECT_NE(four.str().find("# Wyckoff sites (OG):"), std::string::npos);
  EXPECT_EQ(one.str().find("(OG)"), std::string::npos);
}

// Each record is its length in four bytes, the content, and the same length again. The group
// number takes 12 bytes: 4, the value 2, and 4. The test walks the file by these lengths and must
// land exactly on its end.
TEST(MagneticSummary, RecordsAreFramedByTheirLength) {
  const auto& db = fixture_db();
  const std::string path = platform::os::temporary_folder() + "/mg_summary_records.bin";
  std::string message;
  ASSERT_TRUE(mg::write_summary_file(db, 2, path, true, message)) << message;
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole file is in b by now, so it can be removed before the checks; a failing ASSERT
  // further down then leaves nothing behind.
  std::remove(path.c_str());
  // Builds the length from its bytes, lowest first, so the result does not depend on the byte
  // order of the machine. Going through unsigned char keeps a byte above 127 from being
  // sign-extended into the higher bits.
  auto get = [&](std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)])) << (8 * k);
    return u;
  };
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < b.size()) {
    // Both bounds are checked before the bytes are read: first the leading length, then the
    // content with its trailing length. A wrong length therefore ends the test instead of reading
    // past the text.
    ASSERT_LE(at + 4, b.size());
    const auto n = get(at);
    ASSERT_LE(at + 8 + n, b.size());
    EXPECT_EQ(get(at + 4 + n), n);
    records.push_back(b.substr(at + 4, n));
    at += 8 + n;
  }
  // g, type, BNS text, OG text, 2 operators, 3 translations, 1 site.
  ASSERT_EQ(records.size(), 4u + 1 + 2 + 1 + 3 + 1 + 1 + 1);
  // Records 0 to 3 are the heading, 4 is the operator count, and 5 and 6 are the two operators;
  // the other counts, translations and site follow, 14 in all.
  EXPECT_EQ(records[0], std::string("\x02\x00\x00\x00", 4));
  EXPECT_EQ(records[2].size(), 34u);
  EXPECT_EQ(records[2].substr(0, 13), "BNS:1.2 P11' ");
  // Operator texts are padded with blanks to 30 characters: 9 + 21 here, and 10 + 20 for the
  // primed one.
  EXPECT_EQ(records[5], "(1|0,0,0)" + std::string(21, ' '));
  EXPECT_EQ(records[6], "(1|0,0,0)'" + std::string(20, ' '));
}

namespace {

// Plays a whole session: each line of the input answers one question of the driver, in order. The
// status must be 0 also when the input simply ends. The debug channel is handed back only if the
// caller asks for it.
std::string run(const mg::Magnetic_Group_Database& db, const std::string& input, std::string* debug = nullptr) {
  std::istringstream in(input);
  std::ostringstream out, dbg;
  EXPECT_EQ(mg::run_oddira(db, in, out, dbg), 0);
  if (debug) *debug = dbg.str();
  return out.str();
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(MagneticDriver, EmptyAnswerOrZeroEndsAndBadOptionsComplain) {
  const auto& db = fixture_db();
  // The first answer chooses the notation of the moments, the next ones are menu options. Here the
  // input ends at the first menu, which must count as an empty answer; the output stops right
  // after the nine characters of the prompt.
  const std::string a = run(db, "1\n");
  EXPECT_EQ(a.substr(a.size() - 9), " OPTION: ");
  EXPECT_EQ(count(a, "Main Menu"), 1);
  EXPECT_NE(a.find("Oddira (Zenthrop "), std::string::npos);
  // x is refused, the blank line goes past the message, the menu is shown a second time, and the 0
  // is accepted in spite of its leading blank.
  const std::string b = run(db, "1\nx\n\n 0\n");
  EXPECT_EQ(count(b, " => Error in the previous command ...\n"), 1);
  EXPECT_EQ(count(b, "Main Menu"), 2);
}

TEST(MagneticDriver, LitvinNumbersOutsideTheRangeAndNonNumbers) {
  const auto& db = fixture_db();
  // 0 and 1652 lie just outside the range and give the range message twice, while abc is not a
  // number and gives the general error once. The question is repeated after each, until the blank
  // line returns to the menu.
  const std::string s = run(db, "1\n1\n0\n1652\nabc\n\n0\n");
  EXPECT_EQ(count(s, " => The number of the Shubnikov group should be between 1 and 1651!\n"), 2);
  EXPECT_EQ(count(s, " => Error in the previous command ...\n"), 1);
  EXPECT_EQ(count(s, "Group Ordering Number"), 0);
}

TEST(MagneticDriver, LookupsByEachKeyAndTheirMessages) {
  const auto& db = whole_db();
  // After the notation and the option comes the key. A key that is found needs two blank lines,
  // one to decline a new setting and one to leave the question; a refused key needs only one, as
  // no setting is asked for. Keys are compared as typed: a leading blank spoils 55.4.444, and p11'
  // is not P11'. Option 1 counts in the OG order, so 626 finds BNS 47.256.
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"1\n1\n626\n\n\n0\n", "Magnetic Group Symbols: BNS:47.256       P_Immm"},
      {"1\n3\n55.4.444\n\n\n0\n", "OG:55.4.444"},
      {"1\n3\n 55.4.444\n\n0\n", " => The Litvin (OG) number:  55.4.444 is not correct! \n"},
      {"1\n4\np11'\n\n0\n", " => The BNS symbol: p11' is illegal! \n"},
      {"1\n2\nQ1\n\n0\n", " => The OG symbol: Q1 is illegal! \n"},
      {"1\n5\n99.999\n\n0\n", " => The BNS number: 99.999 is not correct! \n"},
      {"1\n5\n45.237\n\n\n0\n", "Magnetic Group Symbols: BNS:45.237 "},
      {"1\n4\nP11'\n\n\n0\n", " Group Ordering Number (BNS):    2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string debug;
    const std::string s = run(db, c.input, &debug);
    EXPECT_NE(s.find(c.expected), std::string::npos);
    // The line with the group symbols belongs to the report, which is written to the console and
    // to the debug channel, so it is looked for in both.
    if (std::string(c.expected).find("Symbols") != std::string::npos) {
      EXPECT_NE(debug.find(c.expected), std::string::npos);
    }
  }
}

TEST(MagneticDriver, SettingDialogueReadsShortTextsAndRefusesDeterminantMinusOne) {
  const auto& db = whole_db();
  // "b,c,a" (5 characters) is read; "a,-b,c" has determinant -1.
  std::string debug;
  // The setting has no origin part, and the report shows it completed to 0,0,0. The d that follows
  // answers the question about the direction.
  const std::string s = run(db, "1\n5\n47.249\nb,c,a\nd\n\n0\n", &debug);
  EXPECT_NE(s.find("Common BNS/OG Description in non-standard setting"), std::string::npos);
  EXPECT_NE(s.find("   The operators are transformed from the standard setting to: (b,c,a; 0,0,0)"), std::string::npos);
  EXPECT_NE(debug.find("non-standard setting"), std::string::npos);
  const std::string t = run(db, "1\n5\n47.249\na,-b,c\n\n0\n");
  EXPECT_NE(t.find(" => The transformation matrix should have a determinant equal to ONE!\n"), std::string::npos);
  EXPECT_EQ(t.find("non-standard setting"), std::string::npos);
  // Two reversed axes give (-1)(-1)(1) = +1, so this setting is accepted where the single reversal
  // above was not. The capital D is taken like the small one.
  const std::string u = run(db, "1\n5\n47.249\n-a,-b,c\nD\n\n0\n");
  EXPECT_NE(u.find("non-standard setting"), std::string::npos);
}

TEST(MagneticDriver, MomentNotationOnlyForAnUnindentedTwo) {
  const auto& db = fixture_db();
  // The two sessions differ only in the blank before the first answer. With it the 2 is not
  // recognised, and the report falls back to the u,v,w notation.
  const std::string a = run(db, "2\n5\n1.1\n\n\n0\n");
  const std::string b = run(db, " 2\n5\n1.1\n\n\n0\n");
  EXPECT_NE(a.find("x,y,z mx,my,mz"), std::string::npos);
  EXPECT_EQ(b.find("mx,my,mz"), std::string::npos);
  EXPECT_NE(b.find("(x,y,z;u,v,w)"), std::string::npos);
}

TEST(MagneticDriver, FamilyListingsByNumberAndSymbolAgree) {
  const auto& db = whole_db();
  const std::string by_number = run(db, "1\n7\n19\n\n0\n");
  const std::string by_symbol = run(db, "1\n7\nP2_12_12_1\n\n0\n");
  const auto first = by_number.find("  #   1 -> Group Number:");
  ASSERT_NE(first, std::string::npos);
  // The listing is cut out from its first entry up to the next question, so the comparison with
  // the other session covers every entry and not only the first.
  const auto end = by_number.find("\n => Enter the symbol", first);
  const std::string listing = by_number.substr(first, end - first);
  EXPECT_NE(by_symbol.find(listing), std::string::npos);
  int type4 = 0;
  // The expected number comes from the table itself: every type 4 group of family 19 adds one, and
  // each must show its transformation once in the listing.
  for (const auto& g : db.groups) type4 += g.bns_number[0] == 19 && g.magnetic_type == 4;
  EXPECT_EQ(count(listing, "OG-BNS transformation:"), type4);
  const std::string og = run(db, "1\n6\n19\n\n0\n");
  EXPECT_NE(og.find("  #   1 -> Group Number:"), std::string::npos);
  const std::string none = run(db, "1\n7\nNoSuchGroup\n\n0\n");
  EXPECT_EQ(none.find("-> Group Number:"), std::string::npos);
  EXPECT_EQ(count(none, "crystallographic space group"), 2);
}

TEST(MagneticDriver, Type4ListingHasOneLinePerGroup) {
  const auto& db = whole_db();
  const std::string s = run(db, "1\n8\n\n0\n");
  int type4 = 0;
  for (const auto& g : db.groups) type4 += g.magnetic_type == 4;
  EXPECT_EQ(count(s, "  BNS:"), type4);
  // One complete line fixes the columns. It also shows the two orders side by side: the group is
  // number 354 in the BNS order and has 626 as the last part of its OG number.
  EXPECT_EQ(count(s, "\n  354  BNS:47.256       P_Immm          OG:71.6.626     I_Pmmm             (a,b,c; 0,0,0)\n"), 1);
}

TEST(MagneticDriver, MissingDatabaseGivesItsMessageAndNonZeroStatus) {
  const auto saved = platform::os::get_env("ZENTHROP");
  ASSERT_TRUE(platform::os::set_env("ZENTHROP", platform::os::temporary_folder() + "/mg_missing_install"));
  // The single newline answers the closing "Press <cr>" question. After the environment has been
  // changed the checks are EXPECTs, so the lines that restore it are reached even if one fails.
  std::istringstream in("\n");
  std::ostringstream out;
  EXPECT_NE(mg::oddira_main(in, out), 0);
  EXPECT_NE(out.str().find(" ... Error reading the database ....\n     Error opening the data base: "),
            std::string::npos);
  EXPECT_NE(out.str().find(" ... Press <cr> to finish"), std::string::npos);
  platform::os::set_env("ZENTHROP", saved);
  // The flag is global to the process, so it is put back for the tests that run after this one.
  tavelox::symmetry::Hexagonal_Setting_Flag = false;
}

// A disk that stops taking the debug file part way (files past 4 KiB
// refused, the signal of a refused size ignored so that the write fails
// instead; a full description writes some 6 KB there): the program says so
// and fails, an earlier run's debug file stays as it was and no temporary is
// left; with room, the file is the run's own.
TEST(MagneticDriver, RefusedDebugFileKeepsTheEarlierOne) {
  namespace fs = std::filesystem;
  // The process number keeps two test runs at the same time out of each other's folder, and
  // whatever an earlier process with the same number left is removed first.
  const fs::path root = fs::path(platform::os::temporary_folder()) / ("mg_refused_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Docs");
  fs::create_directories(root / "work");
  // The unnamed stream is closed at the end of the statement, so the table is completely on disk
  // before the driver looks for it under Docs.
  std::ofstream(root / "Docs" / "magnetic_data.txt", std::ios::binary) << whole_table_text();
  const auto saved_env = platform::os::get_env("ZENTHROP");
  const fs::path saved_dir = fs::current_path();
  ASSERT_TRUE(platform::os::set_env("ZENTHROP", root.string()));
  // The driver writes its debug file into the current folder. Working in a folder of its own makes
  // the directory listing below meaningful and keeps the file away from the place where the tests
  // were started.
  fs::current_path(root / "work");
  const std::string answers = "1\n5\n47.249\n\n\n0\n";
  auto debug_file = [] {
    std::ifstream in("oddira_debug.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::ofstream("oddira_debug.txt", std::ios::binary) << "an earlier run's file\n";
  std::string refused_console;
  int refused_status = 0;
  {
    std::istringstream in(answers);
    std::ostringstream out;
    {
      // The limit holds only in this inner block. It must be gone before the second run, which
      // writes the same file in full, and before the checks.
      const tavelox::test_support::File_Size_Limit lowered(4096);
      EXPECT_TRUE(lowered.in_force());  // not ASSERT: the folder and ZENTHROP are put back below
      refused_status = mg::oddira_main(in, out);
    }
    refused_console = out.str();
  }
  EXPECT_NE(refused_status, 0);
  EXPECT_NE(refused_console.find(" => Error writing the file: oddira_debug.txt\n"), std::string::npos);
  EXPECT_EQ(debug_file(), "an earlier run's file\n");
  // The folder may hold nothing but the earlier file; a temporary left by the failed run would
  // appear as a second name.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"oddira_debug.txt"});
  std::istringstream in(answers);
  std::ostringstream out;
  EXPECT_EQ(mg::oddira_main(in, out), 0);
  EXPECT_EQ(out.str().find("Error writing"), std::string::npos);
  // The complete file is larger than the limit, which shows that the first run really had to stop
  // part way.
  EXPECT_GT(debug_file().size(), 4096u);
  EXPECT_NE(debug_file().find("47.249"), std::string::npos);
  // The test leaves the folder before deleting it, as a process whose current folder is gone
  // cannot resolve relative paths.
  fs::current_path(saved_dir);
  platform::os::set_env("ZENTHROP", saved_env);
  tavelox::symmetry::Hexagonal_Setting_Flag = false;
  fs::remove_all(root);
}

TEST(MagneticReportLayout, GoldenConsoleAndDebugReportsOfTwoGroups) {
  // Groups 2 (type 2, common description) and 3 (type 4, BNS and OG): the
  // files were reviewed line by line against the report layout (headings,
  // packing of four operators, four translations and three positions to a
  // console line, one numeric line each on the debug channel).
  for (int g : {2, 3}) {
    SCOPED_TRACE(g);
    const std::string name = g == 2 ? "1_2" : "1_3";
    std::ostringstream console, debug, messages;
    mg::write_magnetic_data(fixture_db(), g, {console, false}, messages, false);
    mg::write_magnetic_data(fixture_db(), g, {debug, true}, messages, false);
    // The files are read in binary, so blanks at line ends and the line ends themselves count in
    // the comparison.
    EXPECT_EQ(console.str(), data_file("report_console_" + name + ".txt"));
    EXPECT_EQ(debug.str(), data_file("report_debug_" + name + ".txt"));
    EXPECT_EQ(messages.str(), "");
  }
}

TEST(MagneticDriver, HexagonalFamiliesUseTheHexagonalRotationSymbols) {
  // Point operator 3 is 3z in the hexagonal table and 2y in the cubic one;
  // a listing after the report starts from the cubic axes again.
  const auto& db = whole_db();
  // Both reports come from one session, the hexagonal one first, so a flag left set by it would
  // show up in the symbols of the second.
  const std::string s = run(db, "1\n5\n194.268\n\n\n5\n47.249\n\n\n0\n");
  const auto hex = s.find("Magnetic Group Symbols: BNS:194.268");
  const auto cubic = s.find("Magnetic Group Symbols: BNS:47.249");
  ASSERT_NE(hex, std::string::npos);
  ASSERT_NE(cubic, std::string::npos);
  // The search is confined to the text between the two headings, so that a match in the second
  // report cannot stand in for the first.
  EXPECT_NE(s.substr(hex, cubic - hex).find("#  2:                (3z|0,0,0)"), std::string::npos);
  EXPECT_NE(s.substr(cubic).find("(2y|0,0,0)"), std::string::npos);
  EXPECT_FALSE(tavelox::symmetry::Hexagonal_Setting_Flag);
}

TEST(MagneticDriver, InverseSettingsAndTheOGLabelOfAType1Group) {
  const auto& db = whole_db();
  // The inverse of b,c,a;0,0,1/2 is c,a,b with origin -P^-1 p = (0,-1/2,0).
  const std::string inv = run(db, "1\n5\n47.249\nb,c,a;0,0,1/2\ni\n\n0\n");
  // The new b axis is the old c, so the shift of half the old c becomes half of the new b, with
  // the sign reversed for the inverse.
  EXPECT_NE(inv.find("   The operators are transformed from the standard setting to: (c,a,b; 0,-1/2,0)\n"),
            std::string::npos);
  // Found through its OG symbol, a type-1 group keeps the common description.
  const std::string og = run(db, "1\n2\nPmmm\nb,c,a\nd\n\n0\n");
  // The question names the setting after the key the group was found by, here OG, while the title
  // of the report goes by the type of the group.
  EXPECT_NE(og.find(" => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): "), std::string::npos);
  EXPECT_NE(og.find("   Common BNS/OG Description in non-standard setting \n"), std::string::npos);
  EXPECT_EQ(og.find("Opechowski-Guccione Description in a non-standard setting"), std::string::npos);
}

namespace {

// The reference writes a transformation without blanks or parentheses, as it is read with a single
// >>. The summary's (2c,-b,a; 1/2,1/2,1/2) is brought to 2c,-b,a;1/2,1/2,1/2 to match.
std::string without_blanks_or_parentheses(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '(' && c != ')') out += c;
  return out;
}

// The Seitz texts that follow a count line beginning with `title`.
std::vector<std::string> summary_block(const std::string& summary, const std::string& title) {
  std::vector<std::string> out;
  // The newline ties the title to the start of a line, and the colon at its end keeps "#
  // Operators:" from matching the OG heading. A missing heading gives an empty list, which then
  // fails the comparison.
  const auto at = summary.find("\n" + title);
  if (at == std::string::npos) return out;
  std::istringstream in(summary.substr(at + 1));
  std::string line;
  std::getline(in, line);
  const int n = std::stoi(line.substr(title.size()));
  // The count in the heading says how many lines belong to the block; a text that ends sooner
  // gives a shorter list rather than repeated lines.
  for (int i = 0; i < n && std::getline(in, line); ++i) out.push_back(line);
  return out;
}

}  // namespace

TEST(MagneticSummary, SeitzSymbolsAndTransformationsMatchPymatgen) {
  // magnetic_operator_reference.txt: scripts/magnetic_groups/make_operator_reference.py
  const auto& db = whole_db();
  std::istringstream ref(data_file("magnetic_operator_reference.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(ref, line)) {
    std::istringstream f(line);
    std::string label, kind;
    f >> label >> kind;
    SCOPED_TRACE(label + " " + kind);
    const auto g = mg::find_by_bns_label(db, label);
    ASSERT_TRUE(g.has_value());
    const auto& grp = db.groups[static_cast<std::size_t>(*g - 1)];
    // The writer takes the rotation table of the group itself: the flag left
    // by whatever ran before (here the other table's) neither matters nor
    // changes.
    const bool other = !(grp.og_number[0] >= 143 && grp.og_number[0] <= 194);
    tavelox::symmetry::Hexagonal_Setting_Flag = other;
    std::ostringstream summary;
    mg::Write_Group_Summary(db, *g, summary);
    EXPECT_EQ(tavelox::symmetry::Hexagonal_Setting_Flag, other);
    tavelox::symmetry::Hexagonal_Setting_Flag = false;
    // A T line of the reference holds the transformation, which the summary writes as its third
    // line, after the group number and the type. The other kinds hold operators separated by
    // blanks, compared in their order.
    if (kind == "T") {
      std::string expected;
      f >> expected;
      std::istringstream lines(summary.str());
      std::string first, second, third;
      std::getline(lines, first);
      std::getline(lines, second);
      std::getline(lines, third);
      EXPECT_EQ(without_blanks_or_parentheses(third), expected);
    } else {
      std::vector<std::string> expected;
      for (std::string s; f >> s;) expected.push_back(s);
      EXPECT_EQ(summary_block(summary.str(), kind == "OG" ? "# Operators (OG) :" : "# Operators:"), expected);
    }
    ++checked;
  }
  // Guards against a reference that is missing or nearly empty, for which the loop would pass
  // without having checked much.
  EXPECT_GT(checked, 20);
}
