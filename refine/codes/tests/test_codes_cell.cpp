// Cell constraints of the Laue classes: the listed cases, and for every class
// the constrained cell, the metric against cctbx's reciprocal metrical matrix
// and the free coefficients against cctbx's tensor constraints.
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/codes/tests/test_codes_support.h"

namespace refine::codes::test {
namespace {

// Checks what Cell_Constraints_By_System does to the six cell codewords, the working cell and the
// working metric for a given Laue class. The helpers write codewords straight into the job's phase
// slots 6 to 11 and read them back from there, while the cell goes in and out through the shared
// Areas().Working_Cell. A test therefore sets class, codewords and working cell before the call
// and reads the same storage after it. Listed cases give exact results; the last test takes its
// expected values from a table file.
std::array<float*, 6> cell_codes(int phase, int pattern) {
  std::array<float*, 6> c{};
  for (int k = 0; k < 6; ++k)
    c[static_cast<std::size_t>(k)] = &job::Job().Phase_Parameters.slot(phase, pattern, 6 + k).Code;
  return c;
}

void set_codes(int phase, int pattern, const std::array<float, 6>& v) {
  auto c = cell_codes(phase, pattern);
  for (std::size_t k = 0; k < 6; ++k) *c[k] = v[k];
}

std::array<float, 6> codes_of(int phase, int pattern) {
  auto c = cell_codes(phase, pattern);
  std::array<float, 6> out{};
  for (std::size_t k = 0; k < 6; ++k) out[k] = *c[k];
  return out;
}

void set_phase(int phase, int laue, std::string_view setting = "") {
  job::Phase(phase).Laue = laue;
  Phase_Areas(phase).Space_Group.Setting_Choice = setting;
}

// No two lengths agree and no angle is 90 or 120, so a constraint that is applied always shows as
// a changed number.
const std::array<float, 6> kRaw{5.1f, 6.3f, 7.7f, 81.0f, 97.0f, 104.0f};

struct Cell_Case {
  const char* name;
  int laue;
  const char* setting;
  std::array<float, 6> codes;
  std::array<float, 6> expected_codes;
  std::array<float, 6> expected_cell;
};
void PrintTo(const Cell_Case& c, std::ostream* os) { *os << c.name; }

class Cell_Codes : public ::testing::TestWithParam<Cell_Case> {};

TEST_P(Cell_Codes, FollowTheClass) {
  const Cell_Case& c = GetParam();
  set_phase(1, c.laue, c.setting);
  set_codes(1, 1, c.codes);
  // The call constrains this cell in place, so it has to be set again before each call.
  Areas().Working_Cell = kRaw;
  Cell_Constraints_By_System(1, 1);
  EXPECT_EQ(codes_of(1, 1), c.expected_codes);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(Areas().Working_Cell[k], c.expected_cell[k]) << k;
}

// Codewords refer to the coefficients of the reciprocal metric, not to the cell constants. In the
// hexagonal case F = 2 a* b* cos 60 = a* squared = A, so the sixth codeword is 11 like the first,
// although gamma itself is held at 120. A monoclinic cell with a blank setting names no axis and
// stays as given.
const Cell_Case kCells[] = {
    {"MinusB", 2, "-b1", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 51, 0}, {5.1f, 6.3f, 7.7f, 90, 97, 90}},
    {"BlankSetting", 2, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, kRaw},
    {"AxisC", 2, "c1", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 0, 61}, {5.1f, 6.3f, 7.7f, 90, 90, 104}},
    {"AxisA", 2, "a", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 0, 0}, {5.1f, 6.3f, 7.7f, 81, 90, 90}},
    {"NotRecognised", 0, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, kRaw},
    {"OutOfRange", 15, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, kRaw},
    {"Hexagonal", 12, "", {11, 21, 31, 0, 0, 0}, {11, 11, 31, 0, 0, 11}, {5.1f, 5.1f, 7.7f, 90, 90, 120}},
    {"Rhombohedral", 6, "", {11, 0, 0, 41, 0, 0}, {11, 11, 11, 41, 41, 41}, {5.1f, 5.1f, 5.1f, 81, 81, 81}},
    {"Tetragonal", 4, "", {11, 21, 31, 41, 51, 61}, {11, 11, 31, 0, 0, 0}, {5.1f, 5.1f, 7.7f, 90, 90, 90}},
    {"Cubic", 14, "", {11, 21, 31, 41, 51, 61}, {11, 11, 11, 0, 0, 0}, {5.1f, 5.1f, 5.1f, 90, 90, 90}},
};

// The case name becomes part of the test name, so googletest needs it unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Codes, Cell_Codes, ::testing::ValuesIn(kCells),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CellCounter, NumbersAutomaticCodewordsOnly) {
  set_phase(1, 1);
  // The counter holds the last number given: 0.5 takes number 8 and becomes 10 * 8 + 1 = 81.
  set_codes(1, 1, {0.5f, 0, 0, 0, 0, 0});
  int counter = 7;
  Cell_Constraints_By_System(1, 1, &counter);
  EXPECT_EQ(counter, 8);
  EXPECT_FLOAT_EQ(codes_of(1, 1)[0], 81.0f);
  // A codeword this small does not count as automatic: it keeps its value and uses up no number.
  set_codes(1, 1, {0.005f, 0, 0, 0, 0, 0});
  Cell_Constraints_By_System(1, 1, &counter);
  EXPECT_EQ(counter, 8);
  EXPECT_FLOAT_EQ(codes_of(1, 1)[0], 0.005f);
  // Rhombohedral: D numbered too before E and F copy it.
  set_phase(2, 7);
  // The counter goes on from 8, so A takes 9 (codeword 91) and D takes 10 (codeword 101).
  set_codes(2, 1, {1, 0, 0, 1, 0, 0});
  Cell_Constraints_By_System(2, 1, &counter);
  EXPECT_EQ(codes_of(2, 1), (std::array<float, 6>{91, 91, 91, 101, 101, 101}));
  // With the counter no cell record is filled.
  EXPECT_FALSE(Phase_Areas(2).Cell_Filled);
}

TEST(CellRecord, OnlyTheFirstPatternFillsIt) {
  set_phase(1, 3);
  for (int q = 1; q <= 3; ++q) {
    // Lengths a of 6, 7 and 8 tell the calls apart: the record must keep 6 from pattern 1, while
    // the metric ends at 1/8 squared = 1/64.
    Areas().Working_Cell = {5.0f + static_cast<float>(q), 6, 7, 90, 90, 90};
    Cell_Constraints_By_System(1, q);
  }
  EXPECT_TRUE(Phase_Areas(1).Cell_Filled);
  EXPECT_FLOAT_EQ(Phase_Areas(1).Cell.Cell_Lengths[0], 6.0f);
  // The working metric follows each call.
  EXPECT_NEAR(Areas().Working_Metric[0], 1.0f / 64.0f, 1e-7);
}

// Blank lines and # lines are skipped and the first other line is dropped as the header. A file
// that cannot be opened gives no rows, which the caller's row count catches.
std::vector<std::vector<std::string>> table(const std::string& file) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      header = true;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string x;
    while (std::getline(s, x, '\t')) f.push_back(x);
    rows.push_back(f);
  }
  return rows;
}

// Reading stops at the first word that is not a number, and empty text gives an empty list.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::stringstream s(text);
  double v;
  while (s >> v) out.push_back(v);
  return out;
}

TEST(CellClasses, MetricAndFreeCoefficientsEqualCctbx) {
  const auto rows = table("codes_cells.tsv");
  ASSERT_EQ(rows.size(), 16u);
  for (const auto& f : rows) {
    SCOPED_TRACE(f[1]);
    // Clears what the previous row left behind, since all rows use phase 1 and pattern 1.
    Reset_Codes();
    const int laue = std::stoi(f[0]);
    std::string setting;
    // For class 2 the last letter of the name is the unique axis; other classes run with a blank
    // setting.
    if (laue == 2) setting = f[1].substr(f[1].size() - 1);
    set_phase(1, laue, setting);
    // Six different parameter numbers, 1 to 6, so the numbers left after the call count the free
    // coefficients.
    set_codes(1, 1, {11, 21, 31, 41, 51, 61});
    Areas().Working_Cell = kRaw;
    Cell_Constraints_By_System(1, 1);
    const auto cell = numbers(f[3]);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(Areas().Working_Cell[k], cell[k], 1e-4) << k;
    // A, B, C = aa, bb, cc; D, E, F = 2 bc, 2 ac, 2 ab of cctbx's (aa, bb, cc, ab, ac, bc).
    const auto rmm = numbers(f[4]);
    const std::array<double, 6> expected{rmm[0], rmm[1], rmm[2], 2 * rmm[5], 2 * rmm[4], 2 * rmm[3]};
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(Areas().Working_Metric[k], expected[k], 2e-6 * rmm[0]) << "coefficient " << k;
    // The codewords as a map from parameters to G*(11, 22, 33, 12, 13, 23).
    constexpr std::array<std::size_t, 6> kComponent{0, 1, 2, 5, 4, 3};
    // D, E and F hold twice the off-diagonal components, so a unit change of D moves G*23 by only
    // 0.5.
    constexpr std::array<double, 6> kScale{1, 1, 1, 0.5, 0.5, 0.5};
    std::map<int, std::array<double, 6>> cols;
    const auto codes = codes_of(1, 1);
    for (std::size_t k = 0; k < 6; ++k) {
      // A codeword of 0 is a fixed coefficient; a column for it would spoil the count of free
      // parameters below.
      if (codes[k] == 0.0f) continue;
      const Decoded_Code d = Decode_Code(codes[k]);
      // Coefficients with the same number share one column, and a new column starts as zeros.
      // Hexagonal codewords 11, 11, 31, 0, 0, 11 give parameter 1 the column (1, 1, 0, 0.5, 0, 0).
      cols[d.Number][kComponent[k]] = kScale[k] * d.Multiplier;
    }
    EXPECT_EQ(static_cast<int>(cols.size()), std::stoi(f[5]));
    const auto p = numbers(f[6]);
    for (const auto& [n, col] : cols)
      for (std::size_t i = 0; i < 6; ++i) {
        // The table's 6 by 6 matrix, stored row by row, must leave each column unchanged, which
        // means the parameter moves the metric only in ways the symmetry allows.
        double v = 0.0;
        for (std::size_t j = 0; j < 6; ++j) v += p[i * 6 + j] * col[j];
        EXPECT_NEAR(v, col[i], 1e-5) << "parameter " << n << " component " << i;
      }
  }
}

}  // namespace
}  // namespace refine::codes::test
