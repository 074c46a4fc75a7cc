// The expanded P 1 list of a structure: the images of every site equal the
// list that spglib identified as the original space group (committed by
// scripts/viewer_scene/gen_spglib_refs.py).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "test_scene_support.h"
#include "viewer/scene/scene_model.h"

using namespace zenthrop::viewer;
using viewer_scene_test::fixture_rows;
using viewer_scene_test::numbers;
using viewer_scene_test::trimmed;

namespace {

struct P1_Case {
  std::string name, symbol;
  std::vector<double> cell;
  std::vector<Vec3> sites;
  std::vector<std::vector<Vec3>> images;  // per site
  int spglib_number = 0;
};
void PrintTo(const P1_Case& c, std::ostream* os) { *os << c.name; }

std::vector<P1_Case> p1_cases() {
  std::vector<P1_Case> out;
  for (const auto& row : fixture_rows("p1_lists.txt")) {
    if (row.size() == 6) {
      P1_Case c;
      c.name = trimmed(row[0]);
      c.symbol = trimmed(row[1]);
      c.cell = numbers(row[2]);
      const auto xyz = numbers(row[3]);
      for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) c.sites.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
      c.images.resize(c.sites.size());
      c.spglib_number = std::stoi(row[5]);
      out.push_back(c);
    } else if (row.size() == 2 && !out.empty()) {
      const auto site = static_cast<std::size_t>(std::stoi(row[0]));
      const auto v = numbers(row[1]);
      out.back().images.at(site - 1).push_back({v[0], v[1], v[2]});
    }
  }
  return out;
}

// Difference of two cell positions, the short way round each edge.
double cell_distance(const Vec3& a, const Vec3& b) {
  double m = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = std::fabs(a[i] - b[i]);
    m = std::max(m, std::min(d, 1.0 - d));
  }
  return m;
}

class SceneP1List : public ::testing::TestWithParam<P1_Case> {};

TEST_P(SceneP1List, ImagesEqualTheListSpglibIdentifies) {
  const P1_Case& c = GetParam();
  Scene model;
  model.Set_Scene_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]});
  model.Set_Scene_Space_Group(c.symbol);
  ASSERT_EQ(model.Space_Group().Group_Number, c.spglib_number);
  for (std::size_t s = 0; s < c.sites.size(); ++s) {
    SCOPED_TRACE("site " + std::to_string(s + 1));
    Scene_Atom_Type atom;
    model.Set_Atom_Record("X", "X", c.sites[s], 0.5f, 1.0f, {}, atom);
    const auto& expected = c.images[s];
    ASSERT_EQ(atom.Images.size(), expected.size());
    // Every expected image is met by exactly one of ours (1e-4 raise allowed).
    for (const Vec3& e : expected) {
      int hits = 0;
      for (const Vec3& im : atom.Images) hits += cell_distance(e, im) < 2e-4;
      EXPECT_EQ(hits, 1) << e[0] << " " << e[1] << " " << e[2];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, SceneP1List, ::testing::ValuesIn(p1_cases()),
                         [](const ::testing::TestParamInfo<P1_Case>& p) { return p.param.name; });

}  // namespace
