// The FULL_GROUP_IR block: the symbol lookup, the k and arms selection, the
// i3 and f10.5 matrix lines, golden blocks of the fixture, and the refusals
// that leave the output untouched.
#include <gtest/gtest.h>

#include <vector>

#include "foundations/textio_units.h"
#include "irrep_database_test_support.h"

namespace {

using namespace tools::irrep_database;
using irrep_database_test::data_path;
using irrep_database_test::database_dir;
using irrep_database_test::read_file;

constexpr int kUnit = 47;

inline const bool kUnitsReset = tavelox::test_support::register_reset(&tavelox::textio::Reset_Units);

class IrrepDatabaseBlock : public ::testing::Test {
 protected:
  void SetUp() override { dir = database_dir(read_file(data_path("small_pir.txt"))); }

  // The block written for spg at k, "" when nothing was written.
  std::string block(std::string_view spg, const Vec3<float>& k) {
    tavelox::textio::open_unit_capture(kUnit);
    write_ok = false;
    pir_data_write_full_group_ir(kUnit, dir, spg, k, loaded, write_ok);
    std::string text = tavelox::textio::captured_text(kUnit);
    tavelox::textio::close_unit(kUnit);
    return text;
  }

  std::string dir;
  bool loaded = false;
  bool write_ok = false;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t s = 0;
  while (s < text.size()) {
    const auto e = text.find('\n', s);
    out.push_back(text.substr(s, e - s));
    s = e + 1;
  }
  return out;
}

TEST(IrrepDatabaseSymbols, SymbolTextsFindTheirNumbers) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {{"P 21/c", 14},      {"P21/c", 14},        {"P 42/m n m", 136}, {"I 41/a m d", 141},
                        {"P 21 21 21", 19},  {"P212121", 0},       {"p 21/c", 0},       {"P 1", 1},
                        {"R 3", 146},        {"P m -3 m", 221},    {"F d -3 m", 227},   {"P 61 2 2", 178},
                        {"P 21/c   ", 14},   {"", 0},              {"P 6/m m m", 191},  {"P 2 2 21", 17},
                        {"P 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pir_data_symbol_to_number(c.text), c.number);
  }
}

TEST_F(IrrepDatabaseBlock, GoldenBlockOfP21cAtGamma) {
  const std::string text = block("P 21/c", {0, 0, 0});
  EXPECT_TRUE(write_ok);
  EXPECT_TRUE(loaded);
  // GM1+ .. GM2-; LD1 evaluates to (0,0,0) here too but has two star arms.
  EXPECT_EQ(text, R"(! Put the number of operators, irreps and dimensions of each irrep   P 21/c
FULL_GROUP_IR    4   4  1  1  1  1
SG_SYMM: x,y,z
IRREPR#1    1
IRREPR#2    1
IRREPR#3    1
IRREPR#4    1
SG_SYMM: -x,y+1/2,-z+1/2
IRREPR#1    1
IRREPR#2    1
IRREPR#3   -1
IRREPR#4   -1
SG_SYMM: -x,-y,-z
IRREPR#1    1
IRREPR#2   -1
IRREPR#3    1
IRREPR#4   -1
SG_SYMM: x,-y+1/2,z+1/2
IRREPR#1    1
IRREPR#2   -1
IRREPR#3   -1
IRREPR#4    1
)");
  // The number gives the same block apart from the group text of the comment.
  const std::string by_number = block("14", {0, 0, 0});
  EXPECT_TRUE(write_ok);
  EXPECT_EQ(lines_of(by_number)[0], "! Put the number of operators, irreps and dimensions of each irrep   14");
  EXPECT_EQ(by_number.substr(by_number.find('\n')), text.substr(text.find('\n')));
  const std::string unblanked = block("P21/c", {0, 0, 0});
  EXPECT_EQ(unblanked.substr(unblanked.find('\n')), text.substr(text.find('\n')));
}

TEST_F(IrrepDatabaseBlock, GoldenBlockOfP21cAtY) {
  EXPECT_EQ(block("P 21/c", {0, 0.5f, 0}), R"(! Put the number of operators, irreps and dimensions of each irrep   P 21/c
FULL_GROUP_IR    4   1  2
SG_SYMM: x,y,z
IRREPR#1    1  0  0  1
SG_SYMM: -x,y+1/2,-z+1/2
IRREPR#1    0  1 -1  0
SG_SYMM: -x,-y,-z
IRREPR#1    1  0  0 -1
SG_SYMM: x,-y+1/2,z+1/2
IRREPR#1    0 -1 -1  0
)");
  EXPECT_TRUE(write_ok);
}

TEST_F(IrrepDatabaseBlock, NonIntegralMatricesUseTheRealFormat) {
  const auto lines = lines_of(block("P m -3 m", {0, 0, 0}));
  ASSERT_TRUE(write_ok);
  ASSERT_EQ(lines.size(), 2u + 48u * 4u);
  EXPECT_EQ(lines[1], "FULL_GROUP_IR   48   3  1  1  2");
  EXPECT_EQ(lines[2], "SG_SYMM: x,y,z");
  EXPECT_EQ(lines[5], "IRREPR#3    1  0  0  1");
  // Every line of the two-dimensional irrep is either i3 or f10.5 throughout.
  int real_lines = 0;
  for (std::size_t f = 0; f < 48; ++f) {
    const std::string& l = lines[2 + 4 * f + 3];
    ASSERT_EQ(l.substr(0, 10), "IRREPR#3  ");
    if (l.size() == 10 + 4 * 10) {
      ++real_lines;
      EXPECT_NE(l.find("-0.50000"), std::string::npos) << l;
    } else {
      EXPECT_EQ(l.size(), 10u + 4u * 3u) << l;
    }
  }
  // Eg is integral (+-1 on the diagonal) only where the axes are kept or x and y
  // exchanged: 2 of the 6 axis permutations, 16 of the 48 operators.
  EXPECT_EQ(real_lines, 32);
}

TEST_F(IrrepDatabaseBlock, KSelectionTolerance) {
  // R 3 at Gamma: k along c keeps one arm, so only the k test decides.
  struct Case {
    float kz;
    bool selected;
  };
  for (const Case c : {Case{0.0f, true}, Case{0.0009f, true}, Case{-0.0009f, true}, Case{0.002f, false}}) {
    SCOPED_TRACE(c.kz);
    const std::string text = block("R 3", {0, 0, c.kz});
    EXPECT_EQ(write_ok, c.selected);
    EXPECT_EQ(text.empty(), !c.selected);
    if (c.selected) {
      EXPECT_EQ(lines_of(text)[1], "FULL_GROUP_IR    3   2  1  2");
    }
  }
}

TEST_F(IrrepDatabaseBlock, StarArmsMustMatch) {
  // On the line (a,0,0) the star has two arms: LD1 alone is selected.
  const auto lines = lines_of(block("P 21/c", {0.3f, 0, 0}));
  ASSERT_TRUE(write_ok);
  EXPECT_EQ(lines[1], "FULL_GROUP_IR    4   1  2");
  EXPECT_EQ(lines[3], "IRREPR#1    1  0  0  1");
  // At Gamma LD1's k matches as well but its two arms do not: 4 irreps, not 5 (golden block above).
  EXPECT_EQ(lines_of(block("P 21/c", {0, 0, 0}))[1], "FULL_GROUP_IR    4   4  1  1  1  1");
}

TEST_F(IrrepDatabaseBlock, ThreeArmStarOfX) {
  // The star of X in P m -3 m has three arms (0,1/2,0), (0,0,1/2), (1/2,0,0):
  // both X irreps are selected. Their matrices permute the arms as the
  // operators carry k: D(i, j) = 1 when R k_j is arm i (worked by hand here).
  const auto lines = lines_of(block("P m -3 m", {0, 0.5f, 0}));
  ASSERT_TRUE(write_ok);
  EXPECT_EQ(lines[1], "FULL_GROUP_IR   48   2  3  3");
  struct Case {
    const char* op;
    const char* x1_plus;
    const char* x1_minus;
  };
  const Case cases[] = {
      {"z,x,y", "IRREPR#1    0  0  1  1  0  0  0  1  0", "IRREPR#2    0  0  1  1  0  0  0  1  0"},
      {"-y,x,z", "IRREPR#1    0  0  1  0  1  0  1  0  0", "IRREPR#2    0  0  1  0  1  0  1  0  0"},
      {"-x,-y,-z", "IRREPR#1    1  0  0  0  1  0  0  0  1", "IRREPR#2   -1  0  0  0 -1  0  0  0 -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != std::string("SG_SYMM: ") + c.op) ++at;
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at + 1], c.x1_plus);
    EXPECT_EQ(lines[at + 2], c.x1_minus);
  }
  // I 2 2 2: (0,0,1) is no reciprocal-lattice vector of the I lattice, a one-arm
  // star of its own, so H1 alone is selected there and not at Gamma.
  EXPECT_EQ(lines_of(block("I 2 2 2", {0, 0, 1}))[1], "FULL_GROUP_IR    4   1  1");
  EXPECT_EQ(lines_of(block("I 2 2 2", {0, 0, 0}))[1], "FULL_GROUP_IR    4   4  1  1  1  1");
}

TEST_F(IrrepDatabaseBlock, NothingSelectedWritesNothing) {
  for (const char* spg : {"", "   ", "p 21/c", "P212121", "231", "P 2 2 2"}) {
    SCOPED_TRACE(spg);
    EXPECT_EQ(block(spg, {0, 0, 0}), "");
    EXPECT_FALSE(write_ok);
    EXPECT_FALSE(PIR_Error) << PIR_Error_Text;
  }
  EXPECT_EQ(block("P 21/c", {0.25f, 0.25f, 0.25f}), "");
  EXPECT_FALSE(write_ok);
}

TEST_F(IrrepDatabaseBlock, LoadsOnceAndReportsAMissingDatabase) {
  const std::string good = dir;
  dir = good + "missing/";
  EXPECT_EQ(block("P 21/c", {0, 0, 0}), "");
  EXPECT_FALSE(write_ok);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(PIR_Error_Text.rfind("\"PIR_data.txt\" not found: ", 0), 0u) << PIR_Error_Text;
  dir = good;
  EXPECT_NE(block("P 21/c", {0, 0, 0}), "");
  EXPECT_TRUE(loaded);
  // Loaded: the file is not read again.
  std::filesystem::remove(std::filesystem::path(good) / "PIR_data.txt");
  EXPECT_NE(block("P 21/c", {0, 0, 0}), "");
  EXPECT_TRUE(write_ok);
}

// A table of n copies of GM1+ of P 21/c (irreps 302..) whose first k count is kc.
std::string copies(int n, int first_k_count) {
  std::string t = "h\nh\nh\n";
  for (int i = 0; i < n; ++i) {
    const int kc = i == 0 ? first_k_count : 1;
    t += std::to_string(302 + i) + " 14 \"P2_1/c\" \"GM1+\" 1 1 1 " + std::to_string(kc) + " 4\n";
    for (int b = 0; b < kc; ++b) t += "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
    t += "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1\n-2 0 0 0 0 2 0 1 0 0 -2 1 0 0 0 2\n1\n";
    t += "-1 0 0 0 0 -1 0 0 0 0 -1 0 0 0 0 1\n1\n2 0 0 0 0 -2 0 1 0 0 2 1 0 0 0 2\n1\n";
  }
  return t;
}

TEST_F(IrrepDatabaseBlock, RefusesMoreThanTheWorkingStateHolds) {
  struct Case {
    int irreps, first_k_count;
    const char* message;
  };
  const Case cases[] = {
      {24, 1, ""},
      {24, 24, ""},
      {25, 1, "Error in pir_data_write_full_group_ir: more than 24 irreps selected for space group 14"},
      {1, 25, "Error in pir_data_write_full_group_ir: more than 24 k vectors in irrep 302"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.irreps) + " irreps, " + std::to_string(c.first_k_count) + " k vectors");
    dir = database_dir(copies(c.irreps, c.first_k_count));
    loaded = false;
    const std::string text = block("P 21/c", {0, 0, 0});
    EXPECT_EQ(PIR_Error_Text, c.message);
    EXPECT_EQ(write_ok, std::string(c.message).empty());
    EXPECT_EQ(text.empty(), !write_ok);
  }
}

TEST_F(IrrepDatabaseBlock, FailedMatrixWritesNothing) {
  // The second selected irrep lists fewer operators than the group's first.
  std::string t = copies(2, 1);
  const auto second = t.find("303 14");
  t.replace(t.find(" 4\n", second), 3, " 3\n");
  const std::string last_operator = "2 0 0 0 0 -2 0 1 0 0 2 1 0 0 0 2\n1\n";
  t.erase(t.rfind(last_operator), last_operator.size());
  dir = database_dir(t);
  EXPECT_EQ(block("P 21/c", {0, 0, 0}), "");
  EXPECT_FALSE(write_ok);
  EXPECT_TRUE(PIR_Error);
  EXPECT_EQ(PIR_Error_Text,
            "Error in pir_data_write_full_group_ir: irrep 303 lists another number of operators than the space "
            "group's first irrep");
}

}  // namespace
