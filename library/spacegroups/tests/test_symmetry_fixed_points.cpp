// Fixed points of every operator of every tabulated setting: the small
// integer solver's answer to (R - I) x = -t is checked against an exact
// rational rank test (consistent or not) and, when it gives one, substituted
// back for several values of its free parameters.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/small_geometry_intsys.h"
#include "testing/test_support_fixture_table.h"
#include "foundations/textio_numparse.h"

namespace geo = tavelox::small_geometry;

namespace {

struct Op {
  std::array<std::array<long long, 3>, 3> r{};
  std::array<long long, 3> t24{};  // translation in 24ths
};

// Operators of the Hall-symbol fixture (full groups, centring included).
std::vector<std::pair<std::string, std::vector<Op>>> load_groups() {
  std::vector<std::pair<std::string, std::vector<Op>>> out;
  for (const auto& cols : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/hall_groups.tsv")) {
    if (cols.size() < 7) continue;
    std::vector<Op> ops;
    std::stringstream os(cols[6]);
    std::string one;
    while (std::getline(os, one, ';')) {
      std::stringstream ns(one);
      std::vector<long long> v;
      std::string w;
      while (ns >> w) v.push_back(*tavelox::textio::parse_int64(w));
      if (v.size() != 12) continue;
      Op op;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) op.r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = v[static_cast<std::size_t>(3 * i + j)];
      for (int i = 0; i < 3; ++i) op.t24[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(9 + i)];
      ops.push_back(op);
    }
    out.emplace_back(cols[0], std::move(ops));
  }
  return out;
}

// Rank of an integer matrix with rows of width w (exact fraction-free elimination).
int rank_of(std::vector<std::array<long long, 4>> m, int w) {
  int rank = 0;
  for (int col = 0; col < w && rank < static_cast<int>(m.size()); ++col) {
    int piv = -1;
    for (int r = rank; r < static_cast<int>(m.size()); ++r)
      if (m[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] != 0) piv = r;
    if (piv < 0) continue;
    std::swap(m[static_cast<std::size_t>(piv)], m[static_cast<std::size_t>(rank)]);
    for (int r = 0; r < static_cast<int>(m.size()); ++r) {
      if (r == rank) continue;
      const long long a = m[static_cast<std::size_t>(rank)][static_cast<std::size_t>(col)];
      const long long b = m[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
      if (b == 0) continue;
      for (int k = 0; k < w; ++k)
        m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
            a * m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] - b * m[static_cast<std::size_t>(rank)][static_cast<std::size_t>(k)];
    }
    ++rank;
  }
  return rank;
}

TEST(OperatorFixedPoints, EveryOperatorOfEverySetting) {
  const auto groups = load_groups();
  ASSERT_GE(groups.size(), 530u);
  long long checked = 0, with_points = 0;
  for (const auto& [hall, ops] : groups) {
    for (const Op& op : ops) {
      // A = R - I, right-hand side -t; exact consistency by ranks over 24ths.
      tavelox::Mat3<int> a{};
      tavelox::Vec3<float> t{};
      std::vector<std::array<long long, 4>> coef(3), aug(3);
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          a[i][j] = static_cast<int>(op.r[i][j] - (i == j ? 1 : 0));
          coef[i][j] = aug[i][j] = 24 * a[i][j];
        }
        // Translations as the fixture gives them, reduced into [0, 1).
        t[i] = -static_cast<float>(op.t24[i]) / 24.0f;
        coef[i][3] = 0;
        aug[i][3] = -op.t24[i];
      }
      const bool consistent = rank_of(coef, 3) == rank_of(aug, 4);
      tavelox::Vec3<float> ts{}, x1{};
      tavelox::Vec3<int> ix{};
      geo::Solve_Integer_System_3x3(a, t, ts, x1, ix);
      SCOPED_TRACE(hall);
      ++checked;
      if (!consistent) {
        EXPECT_TRUE(geo::Geom_Error) << "a fixed point reported for an operator without one";
        continue;
      }
      if (geo::Geom_Error) {
        ADD_FAILURE() << "no answer for a consistent system: " << geo::Geom_Error_Text.trimmed();
        continue;
      }
      ++with_points;
      // Substitute the parametric answer: each free variable takes a value of
      // its own, the others follow from it.
      for (float p : {0.0f, 0.37f, -1.25f}) {
        std::array<float, 3> x{};
        for (std::size_t k = 0; k < 3; ++k) {
          if (ix[k] == 0) x[k] = ts[k];
          if (ix[k] == static_cast<int>(k) + 1) x[k] = p + 0.1f * static_cast<float>(k);
        }
        for (std::size_t k = 0; k < 3; ++k)
          if (ix[k] != 0 && ix[k] != static_cast<int>(k) + 1)
            x[k] = ts[k] + x1[k] * x[static_cast<std::size_t>(ix[k] - 1)];
        for (std::size_t i = 0; i < 3; ++i) {
          double lhs = 0.0;
          for (std::size_t j = 0; j < 3; ++j) lhs += a[i][j] * double(x[j]);
          EXPECT_NEAR(lhs, t[i], 1e-4) << "row " << i;
        }
      }
    }
  }
  EXPECT_GT(with_points, 0);
  EXPECT_GT(checked, with_points);
}

}  // namespace
