// Site-symmetry constraints of six-component tensors: the number of free
// components against python3-cctbx (adp_constraints) over every Wyckoff
// position of the 230 groups, invariance R.U.R^t = U of the constrained tensor,
// the rules of the classification, the codes, and the short report.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "spacegroups/symmetry_sites.h"
#include "test_atoms_support.h"

namespace {

using namespace tavelox::atoms;
using tavelox::Mat3;
using tavelox::Vec3;

Mat3<double> full(const Tensor6& u) { return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}}; }

// Largest |R.U.R^t - U| over the rotations of the given operator numbers.
double invariance_defect(const tavelox::symmetry::SpaceGroup_Type& g, const std::vector<int>& ops, const Tensor6& u) {
  const Mat3<double> m = full(u);
  double worst = 0.0;
  for (const int n : ops) {
    const auto& r = g.Ops[static_cast<std::size_t>(n - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) s += r[i][a] * m[a][b] * r[j][b];
        worst = std::max(worst, std::abs(s - m[i][j]));
      }
  }
  return worst;
}

int free_letters(std::string_view letters) {
  std::set<char> s;
  for (const char c : letters)
    if (c != '0') s.insert(c);
  return static_cast<int>(s.size());
}

int distinct_codes(const std::array<int, 6>& codes) {
  std::set<int> s;
  for (const int c : codes)
    if (c != 0) s.insert(c);
  return static_cast<int>(s.size());
}

const Tensor6 kGeneric = {0.0311f, 0.0213f, 0.0117f, 0.0023f, 0.0031f, 0.0057f};

TEST(AnisoConstraints, EveryWyckoffPositionOfThe230GroupsAgreesWithCctbx) {
  const auto& sites = atomstest::sites();
  ASSERT_GT(sites.size(), 1700u);
  std::ostringstream failures;
  int bad = 0;
  std::set<int> rules;
  for (const auto& s : sites) {
    const auto& g = atomstest::group(s.number);
    Tensor6 u = kGeneric;
    std::array<int, 6> codes{};
    Tensor6 mult{1, 1, 1, 1, 1, 1};
    int counter = 10;
    Get_Aniso_Symmetry_Codes(s.x, u, g, counter, codes, mult);
    const auto& last = Aniso_Symmetry_Last;
    rules.insert(last.Rule);
    const int nfree = free_letters(last.Codes.view());
    const double defect = invariance_defect(g, last.Ops, u);
    const bool ok =
        static_cast<int>(last.Ops.size()) == s.site_ops && nfree == s.n_adp && distinct_codes(codes) == s.n_adp &&
        counter == 16 && defect < 1e-6 &&
        g.Ops[static_cast<std::size_t>(last.Ops[0] - 1)].Rot == Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (!ok) {
      ++bad;
      failures << s.number << s.letter << " ops " << last.Ops.size() << "/" << s.site_ops << " free " << nfree << "/"
               << s.n_adp << " codes " << last.Codes.view() << " rule " << last.Rule << " defect " << defect << "\n";
    }
  }
  EXPECT_EQ(bad, 0) << failures.str();
  // The sweep reaches the branches of every crystal family.
  for (const int r : {1, 2, 5, 6, 7, 8, 14, 15, 18, 19, 22, 23, 26, 28}) EXPECT_TRUE(rules.count(r)) << "rule " << r;
}

struct Edge_Case {
  const char* name;
  int group;
  Vec3<float> x;
  const char* letters;
  int rule;
  Tensor6 mult;
};

TEST(AnisoConstraints, RulesOfTheClassification) {
  const Edge_Case cases[] = {
      {"P1 general position", 1, {0.1f, 0.2f, 0.3f}, "abcdef", 28, {1, 1, 1, 1, 1, 1}},
      {"P2_13 on the body diagonal", 198, {0.2f, 0.2f, 0.2f}, "aaaddd", 2, {1, 1, 1, 1, 1, 1}},
      {"P4 on the four-fold axis", 75, {0.0f, 0.0f, 0.3f}, "aac000", 5, {1, 1, 1, 0, 0, 0}},
      {"P3 on the three-fold axis", 143, {0.0f, 0.0f, 0.3f}, "aaca00", 6, {1, 1, 1, 0.5f, 0, 0}},
      {"P2 on the two-fold axis along b", 3, {0.0f, 0.3f, 0.0f}, "abc0e0", 23, {1, 1, 1, 0, 1, 0}},
      {"Pm-3m at the origin", 221, {0, 0, 0}, "aaa000", 1, {1, 1, 1, 0, 0, 0}},
      {"Pmmm at the origin", 47, {0, 0, 0}, "abc000", 18, {1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tensor6 u = kGeneric;
    std::array<int, 6> codes{};
    Tensor6 mult{1, 1, 1, 1, 1, 1};
    int counter = 0;
    Get_Aniso_Symmetry_Codes(c.x, u, atomstest::group(c.group), counter, codes, mult);
    EXPECT_EQ(Aniso_Symmetry_Last.Codes.view(), c.letters);
    EXPECT_EQ(Aniso_Symmetry_Last.Rule, c.rule);
    EXPECT_EQ(mult, c.mult);
    EXPECT_EQ(counter, 6);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      if (c.letters[i] == '0') {
        EXPECT_EQ(u[i], 0.0f);
        EXPECT_EQ(codes[i], 0);
      }
    }
  }
}

TEST(AnisoConstraints, TiesOfValuesAndCodes) {
  // Three-fold axis in hexagonal axes: U22 = U11, U12 = U11/2 with U11's code.
  Tensor6 u = kGeneric;
  std::array<int, 6> codes{};
  Tensor6 mult{1, 1, 1, 1, 1, 1};
  int counter = 0;
  Get_Aniso_Symmetry_Codes({0, 0, 0.3f}, u, atomstest::group(143), counter, codes, mult);
  EXPECT_EQ(u, (Tensor6{kGeneric[0], kGeneric[0], kGeneric[2], 0.5f * kGeneric[0], 0, 0}));
  EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 3, 1, 0, 0}));

  // Body diagonal: two parameters, U22 = U33 = U11 and U13 = U23 = U12.
  u = kGeneric;
  codes = {};
  mult = {1, 1, 1, 1, 1, 1};
  counter = 0;
  Get_Aniso_Symmetry_Codes({0.2f, 0.2f, 0.2f}, u, atomstest::group(198), counter, codes, mult);
  EXPECT_EQ(u, (Tensor6{kGeneric[0], kGeneric[0], kGeneric[0], kGeneric[3], kGeneric[3], kGeneric[3]}));
  EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 1, 4, 4, 4}));
}

TEST(AnisoConstraints, NegativeMultipliersKeepTheirCode) {
  // Three-fold axes along body diagonals other than [111] make off-diagonal
  // terms opposite: along [1,1,-1] U13 = U23 = -U12 (rule 3), along [1,-1,-1]
  // U23 = -U12 = -U13 (rule 4).
  struct Case {
    const char* axis;
    std::vector<std::string> ops;
    int rule;
    Tensor6 mult;
  };
  const Case cases[] = {
      {"[1,1,-1]", {"x,y,z", "-z,x,-y", "y,-z,-x"}, 3, {1, 1, 1, 1, -1, -1}},
      {"[1,-1,-1]", {"x,y,z", "-z,-x,y", "-y,z,-x"}, 4, {1, 1, 1, 1, 1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    const auto g = atomstest::group_from_texts(c.ops, 1, 'P');
    Tensor6 u = kGeneric;
    std::array<int, 6> codes{};
    Tensor6 mult{1, 1, 1, 1, 1, 1};
    int counter = 0;
    Get_Aniso_Symmetry_Codes({0, 0, 0}, u, g, counter, codes, mult);
    EXPECT_EQ(Aniso_Symmetry_Last.Rule, c.rule);
    EXPECT_EQ(Aniso_Symmetry_Last.Codes.view(), "aaaddd");
    EXPECT_EQ(mult, c.mult);
    EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 1, 4, 4, 4}));
    for (int i = 3; i < 6; ++i)
      EXPECT_EQ(u[static_cast<std::size_t>(i)], c.mult[static_cast<std::size_t>(i)] * kGeneric[3]);
    EXPECT_LT(invariance_defect(g, Aniso_Symmetry_Last.Ops, u), 1e-7);
  }
}

TEST(AnisoConstraints, NewParameterNumbersAndGivenOperators) {
  // Codes already set are kept; a component with multiplier 0 gets no number.
  Tensor6 u = kGeneric;
  std::array<int, 6> codes{7, 0, 0, 0, 0, 0};
  Tensor6 mult{1, 1, 0, 1, 1, 1};
  int counter = 20;
  const auto& g = atomstest::group(1);
  Get_Aniso_Symmetry_Codes({0.1f, 0.2f, 0.3f}, u, g, counter, codes, mult);
  EXPECT_EQ(counter, 24);
  EXPECT_EQ(codes, (std::array<int, 6>{7, 21, 0, 22, 23, 24}));
  EXPECT_EQ(u, kGeneric);

  // Operator numbers given by the caller replace the stabiliser search; the
  // first is taken as the identity. In P4 (x,y,z; -y,x,z; y,-x,z; -x,-y,z),
  // operators 1 and 4 alone leave a two-fold axis.
  const auto& p4 = atomstest::group(75);
  const std::array<int, 2> ops{1, 4};
  u = kGeneric;
  codes = {};
  mult = {1, 1, 1, 1, 1, 1};
  counter = 0;
  Get_Aniso_Symmetry_Codes({0.1f, 0.2f, 0.3f}, u, p4, counter, codes, mult, 2, std::span<const int>(ops));
  EXPECT_EQ(Aniso_Symmetry_Last.Codes.view(), "abcd00");
  // n_ops without ops: the stabiliser of the point (here the identity only).
  Get_Aniso_Symmetry_Codes({0.1f, 0.2f, 0.3f}, u, p4, counter, codes, mult, 2);
  EXPECT_EQ(Aniso_Symmetry_Last.Ops, (std::vector<int>{1}));
  // A count larger than the list uses the list; numbers outside the group are ignored.
  const std::array<int, 3> odd{1, 4, 99};
  Get_Aniso_Symmetry_Codes({0.1f, 0.2f, 0.3f}, u, p4, counter, codes, mult, 50, std::span<const int>(odd));
  EXPECT_EQ(Aniso_Symmetry_Last.Codes.view(), "abcd00");
}

TEST(AnisoConstraints, Report) {
  Tensor6 u = kGeneric;
  std::array<int, 6> codes{};
  Tensor6 mult{1, 1, 1, 1, 1, 1};
  int counter = 0;
  const std::string text = atomstest::capture(20, [&] {
    Get_Aniso_Symmetry_Codes({0, 0, 0.3f}, u, atomstest::group(143), counter, codes, mult, std::nullopt, std::nullopt,
                             20);
  });
  // Three-fold axis along c: T + R.T.R^t + R^2.T.R^2t gives 17+13+16 = 46 for
  // both 11 and 22, 7+6+10 = 23 for 12, 3*11 for 33 and 3-5+2 = 0 for 13.
  EXPECT_EQ(text, R"(     Codes on TensVal       :      1    1    3    1    0    0
     Codes and multipliers:  a a c a 0 0   1.000  1.000  1.000  0.500  0.000  0.000
     Tensor_TOT matrix:  
                           46.0000     23.0000      0.0000
                           23.0000     46.0000      0.0000
                            0.0000      0.0000     33.0000
)");
}

TEST(SiteServices, MultiplicityAndStabiliserOfEveryWyckoffPosition) {
  std::ostringstream failures;
  int bad = 0;
  for (const auto& s : atomstest::sites()) {
    const auto& g = atomstest::group(s.number);
    int count = 0;
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> trans{};
    tavelox::symmetry::Site_Stabilizer_Ops(s.x, g, count, ops, trans);
    const int mult = tavelox::symmetry::Get_Site_Multiplicity(s.x, g);
    if (count != s.site_ops || mult != s.mult || ops[0] != 1) {
      ++bad;
      failures << s.number << s.letter << " stabiliser " << count << "/" << s.site_ops << " mult " << mult << "/"
               << s.mult << "\n";
    }
  }
  EXPECT_EQ(bad, 0) << failures.str();
}

}  // namespace
