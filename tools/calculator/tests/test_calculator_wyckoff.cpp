// The derivation of Wyckoff positions: for every one of the 230 groups the
// number of special positions derived, and that of the group's own table,
// equal cctbx's wyckoff_table().size() - 1 (fixture wyckoff_counts.tsv from
// scripts/calculator/calculator_structure_reference.py); a table shortened on
// purpose writes both lists; the batch screen's keyword rules and messages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/os_files.h"
#include "spacegroups/symmetry.h"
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

}  // namespace test_calculator_wyckoff
