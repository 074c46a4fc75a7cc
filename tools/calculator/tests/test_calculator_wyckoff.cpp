// The derivation of Wyckoff positions: for every one of the 230 groups the
// number of special positions derived, and that of the group's own table,
// equal cctbx's wyckoff_table().size() - 1 (fixture wyckoff_counts.tsv from
// scripts/calculator/calculator_structure_reference.py); a table shortened on
// purpose writes both lists; the batch screen's keyword rules and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/os_files.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_sites.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"
#include "tools/calculator/calculator_wyckoff.h"

namespace test_calculator_wyckoff {

namespace calc = tavelox::calculator;
namespace fs = std::filesystem;
using calculator_test_support::count_of;
using calculator_test_support::data_path;
using calculator_test_support::drive;

TEST(CalculatorWyckoff, EveryGroupDerivesTheReferenceCount) {
  const auto file = tavelox::test_support::read_fixture_file(data_path("wyckoff_counts.tsv"));
  ASSERT_EQ(file.rows.size(), 230U);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& r : file.rows) {
    SCOPED_TRACE("group " + r[0]);
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(r[0], spg);
    ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
    tavelox::symmetry::Wyckoff_Type derived;
    std::string message;
    EXPECT_TRUE(calc::Derive_Wyckoff_Positions(spg, derived, message)) << message;
    EXPECT_EQ(spg.Wyckoff.Num_Orbits, std::stoi(r[1]));
    EXPECT_EQ(derived.Num_Orbits, std::stoi(r[1]));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("seconds_for_230_groups", std::to_string(seconds));
  EXPECT_LT(seconds, 30.0);
}

// A special position is an orbit smaller than the general one, and every
// point of its locus has that orbit: the representative of each derived
// position, taken at a point of no symmetry of its own, has as many images
// as the position's multiplicity (counted by the site services, not by the
// derivation), and the multiplicities are those of the group's own table.
TEST(CalculatorWyckoff, DerivedMultiplicitiesAreTheOrbitsOfTheirPoints) {
  const auto file = tavelox::test_support::read_fixture_file(data_path("wyckoff_counts.tsv"));
  ASSERT_EQ(file.rows.size(), 230U);
  const tavelox::Vec3<float> p{0.1231f, 0.2377f, 0.3719f};
  for (const auto& r : file.rows) {
    SCOPED_TRACE("group " + r[0]);
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(r[0], spg);
    ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
    tavelox::symmetry::Wyckoff_Type derived;
    std::string message;
    ASSERT_TRUE(calc::Derive_Wyckoff_Positions(spg, derived, message)) << message;
    std::vector<int> ours, table;
    for (int k = 0; k < derived.Num_Orbits; ++k) {
      const auto& o = derived.Orbits[static_cast<std::size_t>(k)];
      const std::string text(o.Orbit_Points[0]);
      SCOPED_TRACE("position " + text);
      tavelox::Mat3<int> rot{};
      tavelox::Vec3<float> t{};
      tavelox::symmetry::Read_Symmetry_Op(text, 1, rot, &t, false);
      ASSERT_FALSE(tavelox::symmetry::Symmetry_Error);
      tavelox::Vec3<float> x{};
      for (std::size_t i = 0; i < 3; ++i)
        x[i] = static_cast<float>(rot[i][0]) * p[0] + static_cast<float>(rot[i][1]) * p[1] +
               static_cast<float>(rot[i][2]) * p[2] + t[i];
      EXPECT_EQ(tavelox::symmetry::Get_Site_Multiplicity(x, spg), o.Multp);
      EXPECT_LT(o.Multp, spg.Multiplicity);
      ours.push_back(o.Multp);
    }
    for (int k = 0; k < spg.Wyckoff.Num_Orbits; ++k)
      table.push_back(spg.Wyckoff.Orbits[static_cast<std::size_t>(k)].Multp);
    std::sort(ours.begin(), ours.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(ours, table);
  }
}

TEST(CalculatorWyckoff, AShortenedTableWritesBothLists) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 4/m m m", spg);
  tavelox::symmetry::Wyckoff_Type derived;
  std::string message;
  ASSERT_TRUE(calc::Derive_Wyckoff_Positions(spg, derived, message));
  tavelox::textio::open_unit_capture(20);
  EXPECT_FALSE(calc::Write_Wyckoff_Comparison(20, spg, derived));
  EXPECT_EQ(tavelox::textio::captured_text(20), "");
  spg.Wyckoff.Num_Orbits -= 1;
  EXPECT_TRUE(calc::Write_Wyckoff_Comparison(20, spg, derived));
  const std::string out = tavelox::textio::captured_text(20);
  tavelox::textio::close_unit(20);
  EXPECT_EQ(count_of(out, " => Special Wyckoff Positions for P 4/m m m"), 2) << out;
}

class WyckoffBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "calc_wyck_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = platform::os::current_directory();
    platform::os::change_directory(folder_.string());
  }
  void TearDown() override {
    platform::os::change_directory(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  std::string previous_;
};

TEST_F(WyckoffBatch, MissingListIsReportedNotCreated) {
  const std::string out = drive("\n", [] { calc::Wyckoff_Batch_Screen(); });
  EXPECT_NE(out.find(" The file ITGEN.SPG is not present or some problems are present"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "itgen.spg"));
}

TEST_F(WyckoffBatch, KeywordRulesAndRejectedSymbols) {
  {
    std::ofstream f(folder_ / "itgen.spg");
    f << "SPGR       P -1\n"
      << "spgr       P 2/m\n"
      << " SPGR      P m m m\n"
      << "SPGR       Q 9 9\n"
      << "SPGR       F m -3 m\n";
  }
  const std::string out = drive("\n", [] { calc::Wyckoff_Batch_Screen(); });
  EXPECT_EQ(count_of(out, " Grupo Espacial: "), 3) << out;
  EXPECT_NE(out.find(" -> Line 4 of itgen.spg: "), std::string::npos) << out;
  // Every count agrees: the report file is there and empty.
  ASSERT_TRUE(fs::exists(folder_ / "Wyckoff_Positions.inf"));
  EXPECT_EQ(fs::file_size(folder_ / "Wyckoff_Positions.inf"), 0U);
}

TEST_F(WyckoffBatch, InformationScreenLeavesTheReportEmptyWhenCountsAgree) {
  // P-1: the eight centres of symmetry, as in the group's own table.
  const std::string out = drive("P -1\n\n", [] { calc::Wyckoff_Information_Screen(); });
  EXPECT_NE(out.find("             Wyckoff Information "), std::string::npos) << out;
  ASSERT_TRUE(fs::exists(folder_ / "Wyckoff_Positions.inf"));
  EXPECT_EQ(fs::file_size(folder_ / "Wyckoff_Positions.inf"), 0U);
  const std::string bad = drive("231\n\n\n", [] { calc::Wyckoff_Information_Screen(); });
  EXPECT_NE(bad.find("Number of Space Group out of limits"), std::string::npos) << bad;
}

TEST(CalculatorWyckoff, LocusTextsReadBackAndNormalise) {
  struct Case {
    const char* text;
    tavelox::Vec3<float> x0;
    tavelox::Vec3<float> s;
    tavelox::Vec3<int> v;
  };
  for (const Case& c : {Case{"x,1/4,0", {0.0f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1, 0, 0}},
                        Case{"x,2x,1/2", {0.0f, 0.0f, 0.5f}, {1.0f, 2.0f, 0.0f}, {1, 1, 0}},
                        Case{"-x,x,z", {0.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 1.0f}, {1, 1, 3}}}) {
    SCOPED_TRACE(c.text);
    tavelox::Vec3<float> x0{}, s{};
    tavelox::Vec3<int> v{};
    calc::Triplet_Dependence(c.text, x0, s, v);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
  }
  // A line along one axis is named by its own axis; a tied pair keeps its
  // coefficients (x,2x,0 is not x,x,0).
  tavelox::Vec3<float> x0{0.0f, 0.3f, 0.0f}, s{0.0f, 2.0f, 0.0f};
  tavelox::Vec3<int> v{0, 1, 0};
  EXPECT_EQ(calc::Mark_Free_Coordinates(x0, s, v), 2);
  EXPECT_EQ(v, (tavelox::Vec3<int>{0, 2, 0}));
  EXPECT_EQ(s, (tavelox::Vec3<float>{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(x0, (tavelox::Vec3<float>{0.0f, 0.0f, 0.0f}));
  tavelox::Vec3<float> y0{0.0f, 0.5f, 0.0f}, t{1.0f, 2.0f, 0.0f};
  tavelox::Vec3<int> w{1, 1, 0};
  EXPECT_EQ(calc::Mark_Free_Coordinates(y0, t, w), 1);
  EXPECT_EQ(t, (tavelox::Vec3<float>{1.0f, 2.0f, 0.0f}));
  EXPECT_EQ(y0, (tavelox::Vec3<float>{0.0f, 0.5f, 0.0f}));
}

}  // namespace test_calculator_wyckoff
