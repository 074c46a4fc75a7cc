// The reflections screens driven in process, against cctbx (fixtures written
// by scripts/calculator/calculator_structure_reference.py): the unique list
// file of 35 groups of every Laue class (counts, multiplicities and the orbit
// of each representative), systematic absences, equivalents with their phases;
// and the screens' own cases: P-1, a centred group, intervals in either order,
// leaving answers, an empty interval, P1 multiplicity and a list above 10000.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/textio_list_directed.h"
#include "spacegroups/symmetry.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"
#include "tools/calculator/calculator_structure.h"

namespace test_calculator_reflections {

namespace calc = tavelox::calculator;
namespace fs = std::filesystem;
using calculator_test_support::data_path;
using calculator_test_support::drive;
using tavelox::test_support::read_fixture_file;
using tavelox::test_support::split_fields;

void reset_reflection_tests() { tavelox::reflections::Reset_Reflections(); }
const bool kReflectionResetRegistered = tavelox::test_support::register_reset(&reset_reflection_tests);

class ReflectionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "calc_refl_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The unique-list screen for one group, cell and interval, writing name.
  std::string run_unique(const std::string& group, const std::string& cell, const std::string& interval,
                         const std::string& name) {
    return drive(group + "\n" + cell + "\n" + interval + "\n" + (folder_ / name).string() + "\n0 0\n",
                 [] { calc::Unique_Reflections_File_Screen(); });
  }
  std::vector<std::string> file_lines(const std::string& name) {
    std::ifstream in(folder_ / name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The entry lines: those after the column header and its underline.
  std::vector<std::string> entries(const std::string& name) {
    const auto lines = file_lines(name);
    const auto head = std::find(lines.begin(), lines.end(), "   h   k   l    m  sin(T)/L       #");
    if (head == lines.end() || head + 1 == lines.end()) return {};
    return {head + 2, lines.end()};
  }
  fs::path folder_;
};

std::array<int, 3> image(const std::array<int, 3>& h, const tavelox::Mat3<int>& r) {
  std::array<int, 3> k{};
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i) k[j] += h[i] * r[i][j];
  return k;
}

// The smallest index triple of the orbit of h under the rotations and their
// negatives (the reference's key of a unique reflection).
std::string orbit_key(const std::array<int, 3>& h, const tavelox::symmetry::SpaceGroup_Type& spg) {
  std::array<int, 3> best{1 << 20, 0, 0};
  for (int k = 0; k < spg.Multiplicity; ++k) {
    auto a = image(h, spg.Ops[static_cast<std::size_t>(k)].Rot);
    best = std::min(best, a);
    best = std::min(best, std::array<int, 3>{-a[0], -a[1], -a[2]});
  }
  return std::to_string(best[0]) + " " + std::to_string(best[1]) + " " + std::to_string(best[2]);
}

TEST_F(ReflectionFiles, UniqueListsEqualTheReference) {
  const auto file = read_fixture_file(data_path("unique_reflections.tsv"));
  ASSERT_GE(file.rows.size(), 30U);
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[0]);
    tavelox::reflections::Reset_Reflections();
    run_unique(r[0], r[1], "0 " + r[2], "u.hkl");
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(r[0], spg);
    ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
    std::multiset<std::string> got;
    int n = 0;
    for (const std::string& line : entries("u.hkl")) {
      std::array<int, 3> h{};
      int m = 0, i = 0;
      float s = 0.0f;
      ASSERT_EQ(tavelox::textio::read_list(line, {&h[0], &h[1], &h[2], &m, &s, &i}), 0) << line;
      EXPECT_EQ(i, ++n);
      got.insert(orbit_key(h, spg) + " " + std::to_string(m));
    }
    EXPECT_EQ(n, std::stoi(r[3]));
    const auto want_v = split_fields(r[4], ';');
    const std::multiset<std::string> want(want_v.begin(), want_v.end());
    EXPECT_EQ(got, want);
    // Absences among |h_i| <= 3.
    const auto absent_v = split_fields(r[5], ';');
    const std::set<std::string> absent(absent_v.begin(), absent_v.end());
    for (int a = -3; a <= 3; ++a)
      for (int b = -3; b <= 3; ++b)
        for (int c = -3; c <= 3; ++c) {
          if (a == 0 && b == 0 && c == 0) continue;
          const std::string key = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
          EXPECT_EQ(tavelox::reflections::Is_Extinct_Hkl_I({a, b, c}, spg), absent.count(key) == 1) << key;
        }
  }
}

TEST(CalculatorReflections, EquivalentsWithPhasesEqualTheReference) {
  const auto file = read_fixture_file(data_path("equivalents.tsv"));
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[0]);
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(r[0], spg);
    ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
    tavelox::Vec3<int> h{};
    ASSERT_EQ(tavelox::textio::read_list(r[1], {&h[0], &h[1], &h[2]}), 0);
    std::set<std::string> got;
    for (const calc::Hkl_Phase& e : calc::Equivalents_With_Phases(h, 30.0f, spg)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d %d %d %.1f", e.H[0], e.H[1], e.H[2],
                    std::fmod(static_cast<double>(e.Phase) + 360.0, 360.0));
      got.insert(buf);
    }
    const auto want_v = split_fields(r[2], ';');
    EXPECT_EQ(got, std::set<std::string>(want_v.begin(), want_v.end()));
  }
}

TEST(CalculatorReflections, ScreenCases) {
  // P-1: the inversion at the origin keeps the phase.
  const std::string p1bar = drive("P -1\n1 2 3 30\n\n0 0 0 0\n", [] { calc::Equivalent_Reflections_Screen(); });
  EXPECT_NE(p1bar.find("     " + std::string("   1   2   3    30.0") + std::string(10, ' ') + "  -1  -2  -3    30.0"),
            std::string::npos)
      << p1bar;
  // A centred group: the centring operators give h again; it is listed once,
  // with the phase of the identity.
  tavelox::symmetry::SpaceGroup_Type immm;
  tavelox::symmetry::Set_SpaceGroup("I m m m", immm);
  const auto list = calc::Equivalents_With_Phases({1, 1, 0}, 30.0f, immm);
  EXPECT_EQ(list.size(), 4U);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const calc::Hkl_Phase& e) { return e.H == tavelox::Vec3<int>{1, 1, 0}; }), 1);
  EXPECT_FLOAT_EQ(list[0].Phase, 30.0f);
  // P1: h and -h are two equivalents.
  const std::string mult = drive("P 1\n1 0 0\n\n0 0 0\n", [] { calc::Reflection_Multiplicity_Screen(); });
  EXPECT_NE(mult.find("      Multiplicity of reflection:    1   0   0 :      2"), std::string::npos) << mult;
  // 0 0 0 45 leaves; absences of P 21/c.
  const std::string absence = drive("P 21/c\n0 1 0\n\n0 3 0\n\n0 0 0\n", [] { calc::Systematic_Absence_Screen(); });
  EXPECT_NE(absence.find(" This reflexion IS a Systematic Absence"), std::string::npos);
  const std::string leave = drive("P 21/c\n0 0 0 45\n", [] { calc::Reflection_To_Asym_Unit_Screen(); });
  EXPECT_EQ(leave.find(" Reflection in asymmetric unit: "), std::string::npos);
}

TEST_F(ReflectionFiles, IntervalsInEitherOrderAndLeavingAnswers) {
  const std::string cell = "5.1 6.2 7.3 90 103 90";
  run_unique("P 21/c", cell, "0.5 0", "a.hkl");
  run_unique("P 21/c", cell, "0 0.5", "b.hkl");
  EXPECT_FALSE(entries("a.hkl").empty());
  EXPECT_EQ(entries("a.hkl"), entries("b.hkl"));
  // An empty interval: the headers and no entry.
  run_unique("P 21/c", cell, "0.001 0.002", "c.hkl");
  const auto empty = file_lines("c.hkl");
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(empty.front(), "    LIST OF UNIQUE REFLECTIONS");
  EXPECT_EQ(empty.back(), "   " + std::string(32, '='));
  for (const char* interval : {"0 0", "-1 0"}) {
    const std::string out = drive("P 21/c\n" + cell + "\n" + interval + "\n", [] { calc::Unique_Reflections_File_Screen(); });
    EXPECT_EQ(out.find(" Name of the output file: "), std::string::npos) << interval;
  }
}

TEST_F(ReflectionFiles, ListAboveTenThousandIsWhole) {
  // P1 cube of 10 A to s = 0.9: every h with 0 < |h| <= 18 once with -h.
  int lattice = 0;
  for (int a = -18; a <= 18; ++a)
    for (int b = -18; b <= 18; ++b)
      for (int c = -18; c <= 18; ++c)
        if (a * a + b * b + c * c > 0 && a * a + b * b + c * c <= 324) ++lattice;
  // s of |h| = 18 is exactly 0.9: keep the sphere clear of it.
  run_unique("P 1", "10 10 10 90 90 90", "0 0.9001", "big.hkl");
  const auto e = entries("big.hkl");
  ASSERT_GT(lattice / 2, 10000);
  EXPECT_EQ(static_cast<int>(e.size()), lattice / 2);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back().substr(e.back().size() - 8), tavelox::textio::fmt_i(lattice / 2, 8));
}

TEST_F(ReflectionFiles, AFileThatCannotBeWrittenIsNamed) {
  const std::string name = (folder_ / "no_such_folder" / "x.hkl").string();
  const std::string out =
      drive("P 1\n5 5 5 90 90 90\n0 0.2\n" + name + "\n0 0\n", [] { calc::Unique_Reflections_File_Screen(); });
  EXPECT_NE(out.find(" -> The file " + name + " could not be written"), std::string::npos) << out;
}

// A cell of a negative or zero length or of angles that close no cell is
// refused with its reason and asked for again; no interval is asked for.
TEST(CalculatorReflections, ACellThatIsNoCellIsRefusedWithItsReason) {
  const struct {
    const char* cell;
    const char* reason;
  } cases[] = {{"-5 5 5 90 90 90", "cell lengths must be positive"},
               {"5 0 5 90 90 90", "cell lengths must be positive"},
               {"5 5 5 170 170 170", "The provided angles cannot set a unit cell!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const std::string out =
        drive(std::string("P 1\n") + c.cell + "\n\n\n", [] { calc::Unique_Reflections_File_Screen(); });
    EXPECT_NE(out.find(std::string(" -> The cell parameters give no unit cell: ") + c.reason + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("INTERVAL"), std::string::npos) << out;
  }
}

}  // namespace test_calculator_reflections
