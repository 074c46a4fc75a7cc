// The name builders read their stems from the slot catalogue: over the
// sweep of pattern kinds, profile functions, integrated intensities with and
// without domains, shift modes and magnetic descriptions they give the
// names of the listing written once from the builders before the catalogue
// (data/names/sweep_names.tsv, scripts/job/names_reference.cpp).
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/names/tests/test_names_sweep.h"
#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace {

std::vector<std::string> listing_lines() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/sweep_names.tsv");
  EXPECT_TRUE(in.good());
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(NamesCatalogue, SweepGivesTheNamesOfTheListing) {
  const std::vector<std::string> expected = listing_lines();
  std::vector<std::string> built_lines;
  sweep::Sweep_Names([&](const sweep::Name_Line& l) {
    built_lines.push_back(l.Area + "\t" + l.Config + "\t" + std::to_string(l.Slot) + "\t" + l.Name);
  });
  ASSERT_GT(expected.size(), 1000u);
  const std::size_t n = std::min(expected.size(), built_lines.size());
  int shown = 0;
  for (std::size_t i = 0; i < n && shown < 20; ++i) {
    if (expected[i] != built_lines[i]) {
      ADD_FAILURE() << "line " << i + 2 << ": expected \"" << expected[i] << "\", built \"" << built_lines[i] << "\"";
      ++shown;
    }
  }
  EXPECT_EQ(built_lines.size(), expected.size());
}

}  // namespace
}  // namespace refine::names::test
