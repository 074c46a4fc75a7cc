// Single-crystal reflections generated from the symmetry: the lists of three
// groups against cctbx, the satellites of two k-vectors against a numpy
// scan (int_generated_lists.tsv, int_satellites.tsv from
// scripts/reflections/int_references.py), the mirrored block, the geometric
// factor of the UB matrix, the capacity stop and a second phase's rows.
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "crystal/reflections.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"

namespace refine::reflections {
namespace {

using test::Int_Test;
using UB = std::array<std::array<float, 3>, 3>;

// Fixture for reflection lists generated over 2 to 62 degrees in two-theta. Each test sets up a
// phase, calls Generate_Reflections_Dmin with the row count of the column, and reads the generated
// block downward from the last row, Nrefl_Int rows long.
class Dmin_Test : public Int_Test {
 protected:
  void SetUp() override {
    Int_Test::SetUp();
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Thmin = 2.0f;
    pc.Thmax = 62.0f;
    // With a wavelength of 1, sin(theta)/lambda equals sin(theta), so the 62 degree limit becomes
    // sin(31) = 0.515. Both phases get it because one test generates a second phase.
    job::Phase_Pattern(1, 1).Lambda = 1.0f;
    job::Phase_Pattern(2, 1).Lambda = 1.0f;
  }
  // Must agree with the 4000 handed to the generator and with the loops that start at row 4000.
  int rows() const override { return 4000; }
  // Reduces a reflection to one representative, the lexicographically largest of its equivalents
  // and their negatives. Two lists that picked different members of the same orbit can then be
  // compared by key. The search starts from h itself, so an empty equivalent list still gives a
  // valid key.
  static std::array<int, 3> max_of_orbit(const std::array<int, 3>& h, const tavelox::symmetry::SpaceGroup_Type& g) {
    tavelox::reflections::Hkl_Equiv_List_I_Type list{};
    int n = 0;
    tavelox::reflections::Hkl_Equiv_List_I({h[0], h[1], h[2]}, g, true, n, list);
    std::array<int, 3> best = h;
    for (int i = 0; i < n; ++i) {
      const auto& k = list[static_cast<std::size_t>(i)];
      best = std::max(best, std::array<int, 3>{k[0], k[1], k[2]});
      best = std::max(best, std::array<int, 3>{-k[0], -k[1], -k[2]});
    }
    return best;
  }
};

// The symbol does three jobs: it sets the space group, selects the rows of the reference table
// and, stripped of punctuation, names the test.
struct Group_Case {
  std::string symbol;
  std::array<float, 6> cell;
};
// googletest finds this by argument lookup and prints the symbol in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const Group_Case& c, std::ostream* os) { *os << c.symbol; }
class Dmin_Groups : public Dmin_Test, public ::testing::WithParamInterface<Group_Case> {};
TEST_P(Dmin_Groups, EqualCctbx) {
  const Group_Case& c = GetParam();
  test::set_phase(1, c.symbol, c.cell);
  Generate_Reflections_Dmin(4000, 1, nullptr);
  ASSERT_FALSE(stopped()) << stop_text();
  std::map<std::array<int, 3>, std::pair<int, double>> want;
  for (const auto& f : test::read_tsv("int_generated_lists.tsv")) {
    // The table holds the groups together; column 0 is the symbol, column 1 the three indices
    // separated by blanks, then multiplicity and sin(theta)/lambda.
    if (f[0] != c.symbol) continue;
    std::array<int, 3> h{};
    std::stringstream(f[1]) >> h[0] >> h[1] >> h[2];
    want[h] = {std::stoi(f[2]), std::stod(f[3])};
  }
  // A symbol that matches no row fails here, before an empty reference could agree with an empty
  // list.
  ASSERT_FALSE(want.empty());
  const int n = Nrefl_Int(1, 1);
  ASSERT_EQ(n, static_cast<int>(want.size()));
  const auto& g = codes::Phase_Areas(1).Space_Group;
  std::set<std::array<int, 3>> seen;
  for (int r = 4000; r > 4000 - n; --r) {
    const std::array<int, 3> key = max_of_orbit(hkl(r), g);
    SCOPED_TRACE(::testing::Message() << key[0] << " " << key[1] << " " << key[2]);
    ASSERT_TRUE(want.count(key));
    // Equal lengths, membership in the reference and no repeated key together make the match one
    // to one.
    EXPECT_TRUE(seen.insert(key).second);
    EXPECT_EQ(arrays().MLT(ri(r)), want[key].first);
    EXPECT_NEAR(REFS(r, 4, 1), want[key].second, 2e-6);
    // Two-theta in degrees follows from s because lambda is 1: s = 0.5 gives 2 asin(0.5) = 60. The
    // tolerance is wider than for s because the conversion multiplies an error in s by more than
    // 100.
    EXPECT_NEAR(REFS(r, 2, 1), 2.0 * std::asin(want[key].second) * 180.0 / M_PI, 2e-3);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cctbx, Dmin_Groups,
    ::testing::Values(Group_Case{"P 1 21/c 1", {5.1f, 6.2f, 7.3f, 90.0f, 104.5f, 90.0f}},
                      Group_Case{"F m -3 m", {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f}},
                      Group_Case{"P 63/m m c", {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f}}),
    [](const auto& i) {
      // Test names may hold only letters, digits and underscores, so "P 1 21/c 1" becomes P121c1.
      // The stripped names must stay distinct.
      std::string n;
      for (char ch : i.param.symbol)
        if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
      return n;
    });

// Compares fundamentals and satellites of k1 = (1/2, 0, 0) and k2 = (0, 1/4, 1/4) with the
// reference as sorted lists, so the order of generation doesn't matter.
TEST_F(Dmin_Test, SatellitesEqualANumpyScan) {
  test::set_phase(1, "P -1", {5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 100.0f});
  job::Pattern(1).Thmax = 40.0f;
  job::Phase(1).Nvk = 2;
  codes::Vector(1, 1).K[0].Value = 0.5f;
  codes::Vector(1, 2).K[1].Value = 0.25f;
  codes::Vector(1, 2).K[2].Value = 0.25f;
  Generate_Reflections_Dmin(4000, 1, nullptr);
  ASSERT_FALSE(stopped()) << stop_text();
  std::vector<std::tuple<std::array<int, 3>, int, double>> want;
  for (const auto& f : test::read_tsv("int_satellites.tsv")) {
    std::array<int, 3> q{};
    std::stringstream(f[0]) >> q[0] >> q[1] >> q[2];
    want.emplace_back(q, std::stoi(f[1]), std::stod(f[2]));
  }
  std::vector<std::tuple<std::array<int, 3>, int, double>> got;
  const int n = Nrefl_Int(1, 1);
  int origin = 0;
  for (int r = 4000; r > 4000 - n; --r) {
    const auto H = hkl(r);
    const int m = arrays().IHKL(ri(r));
    // The components of both vectors are multiples of 1/4, so 4(H + k) is a whole number and can
    // be compared exactly. H = (1, 0, 0) with vector 1 gives (6, 0, 0). Row value m = 0 marks a
    // fundamental, which adds no vector.
    std::array<int, 3> q{};
    for (std::size_t c = 0; c < 3; ++c)
      q[c] = static_cast<int>(std::lround(4.0f * (static_cast<float>(H[c]) + (m > 0 ? codes::Vector(1, m).K[c].Value : 0.0f))));
    // Folds a vector and its negative onto the larger one: H = (-2, 0, 0) with vector 1 gives (-6,
    // 0, 0), which becomes (6, 0, 0).
    std::array<int, 3> neg{-q[0], -q[1], -q[2]};
    got.emplace_back(std::max(q, neg), m, REFS(r, 4, 1));
    // H = 0 can appear only as a satellite, since the fundamental has s = 0, below the lower
    // limit. One row per propagation vector is expected, hence two.
    if (H == std::array<int, 3>{0, 0, 0}) {
      ++origin;
      EXPECT_EQ(arrays().MLT(ri(r)), 2);
    }
  }
  EXPECT_EQ(origin, 2);
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<0>(got[i]), std::get<0>(want[i]));
    EXPECT_EQ(std::get<1>(got[i]), std::get<1>(want[i]));
    EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(want[i]), 2e-6);
  }
}

// The hashed duplicate test against a scan of every stored vector with
// Equivalent_Hkl_R, over the same candidates, in a group of 16 rotations.
TEST_F(Dmin_Test, HashedDuplicateTestAcceptsAndRejectsAsTheScan) {
  test::set_phase(1, "P 4/m m m", {4.1f, 4.1f, 6.3f, 90.0f, 90.0f, 90.0f});
  job::Phase(1).Nvk = 2;
  codes::Vector(1, 1).K[2].Value = 0.5f;
  codes::Vector(1, 2).K[0].Value = 0.5f;
  codes::Vector(1, 2).K[1].Value = 0.5f;
  Generate_Reflections_Dmin(4000, 1, nullptr);
  ASSERT_FALSE(stopped()) << stop_text();
  std::multiset<std::tuple<std::array<int, 3>, int>> got;
  for (int r = 4000; r > 4000 - Nrefl_Int(1, 1); --r) got.emplace(hkl(r), arrays().IHKL(ri(r)));
  // The scan.
  const auto& g = codes::Phase_Areas(1).Space_Group;
  const auto& cell = codes::Phase_Areas(1).Cell;
  // sin(1 degree) = 0.0175 exceeds the floor of 0.001, so the angle sets the lower limit here.
  const float s_min = std::max(std::sin(2.0f * 3.14159265f / 360.0f), 0.001f);
  const float s_max = std::sin(62.0f * 3.14159265f / 360.0f);
  std::vector<tavelox::reflections::Hkl_Entry_Type> u(4000);
  int N = 0;
  tavelox::reflections::Generate_Unique_Hkl_S_Range(cell, g, true, s_min, s_max, N, u);
  std::vector<tavelox::Vec3<float>> stored;
  std::multiset<std::tuple<std::array<int, 3>, int>> want;
  const std::array<tavelox::Vec3<float>, 3> k{{{0, 0, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}}};
  // The satellites of the origin are entered first, so later candidates equivalent to them are
  // rejected.
  for (int m = 1; m <= 2; ++m) {
    stored.push_back(k[static_cast<std::size_t>(m)]);
    want.emplace(std::array<int, 3>{0, 0, 0}, m);
  }
  for (int i = 0; i < N; ++i) {
    const auto& H = u[static_cast<std::size_t>(i)].H;
    for (int sign : {1, -1}) {
      // The negated indices are tried only when at least one index is zero: (1, 0, 2) is also
      // tried as (-1, 0, -2), (1, 2, 3) is not.
      if (sign < 0 && H[0] != 0 && H[1] != 0 && H[2] != 0) break;
      // The negated pass starts at m = 1, because -H without a vector is equivalent to H in this
      // centrosymmetric group.
      for (int m = sign > 0 ? 0 : 1; m <= 2; ++m) {
        tavelox::Vec3<float> S{};
        for (std::size_t c = 0; c < 3; ++c) S[c] = static_cast<float>(sign * H[c]) + k[static_cast<std::size_t>(m)][c];
        // The first vector stored stands for its class, so the order of the loops decides which
        // indices and m are expected. For H = (0, 0, 1), the negated pass with m = 1 gives (0, 0,
        // -1/2), equivalent to the stored (0, 0, 1/2), and is skipped.
        bool seen = false;
        for (const auto& T : stored) seen = seen || tavelox::reflections::Equivalent_Hkl_R(S, T, g);
        if (seen) continue;
        const float s = tavelox::reflections::SinTheta_Over_Lambda_R(S, cell);
        if (s > s_max || s < s_min) continue;
        stored.push_back(S);
        want.emplace(std::array<int, 3>{sign * H[0], sign * H[1], sign * H[2]}, m);
      }
    }
  }
  // Keeps the comparison from passing on a nearly empty list.
  EXPECT_GT(want.size(), 100u);
  // Multisets ignore row order but count repeats, so a duplicate accepted by the generator fails
  // the test.
  EXPECT_EQ(got, want);
}

TEST_F(Dmin_Test, TheListIsMirroredToTheEndOfTheColumn) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  const std::string out = listing_of([] { Generate_Reflections_Dmin(4000, 1, nullptr); });
  ASSERT_FALSE(stopped()) << stop_text();
  const int c = Nrefl(1, 1);
  ASSERT_GT(c, 10);
  EXPECT_EQ(Nrefl_Int(1, 1), c);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, c);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).SumF2_Obs, 1.0f);
  for (int i = 1; i <= c; ++i) {
    // Working row i and block row 4001 - i hold the same reflection: row 1 pairs with row 4000,
    // row 2 with 3999.
    const int r = 4001 - i;
    EXPECT_EQ(arrays().IREFS(ri(r)), arrays().IREFS(ri(i)));
    EXPECT_EQ(arrays().ICOD(ri(r)), 1);
    EXPECT_FLOAT_EQ(arrays().SIGM(ri(r)), 0.1f);
    // Without an orientation matrix the geometric factor is 1.
    EXPECT_FLOAT_EQ(arrays().GAM(ri(r)), 1.0f);
    if (i > 1) {
      EXPECT_LE(REFS(r + 1, 2, 1), REFS(r, 2, 1));  // the lowest angle at the last row
    }
  }
  EXPECT_NE(out.find(" => The final number of reflections is: " + tavelox::textio::fmt_i(c, 6)), std::string::npos);
  EXPECT_NE(out.find(" => Laue symmetry mmm   will be used to generate HKL for pattern#   1"), std::string::npos) << out;
}

TEST_F(Dmin_Test, GeometricFactorOfTheUnitOrientationMatrix) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  // With the identity, v equals h and the cell drops out: the factor is 1 - l^2/(h^2 + k^2 + l^2),
  // for (1, 2, 3) 1 - 9/14 = 0.357.
  const UB unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Generate_Reflections_Dmin(4000, 1, &unit);
  ASSERT_FALSE(stopped()) << stop_text();
  int axial = 0;
  for (int r = 4000; r > 4000 - Nrefl_Int(1, 1); --r) {
    const auto H = hkl(r);
    const float q = static_cast<float>(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
    EXPECT_NEAR(arrays().GAM(ri(r)), 1.0f - static_cast<float>(H[2] * H[2]) / q, 1e-6f);
    if (H[0] == 0 && H[1] == 0) {
      EXPECT_FLOAT_EQ(arrays().GAM(ri(r)), 0.0f);
      ++axial;
    }
    if (H[1] == 0 && H[2] == 0) {
      EXPECT_FLOAT_EQ(arrays().GAM(ri(r)), 1.0f);
      ++axial;
    }
  }
  // Shows that the exact limits, 0 along l and 1 along h, were really reached.
  EXPECT_GT(axial, 2);
}

// A rotated orientation matrix (unequal across its diagonal, so that M S and
// its transpose differ): UB = Rz(40) Rx(30) diag(1/4, 1/5, 1/6) of the cell
// below; the factor 1 - v3^2/|v|^2 of v = UB h from numpy.
TEST_F(Dmin_Test, GeometricFactorOfARotatedOrientationMatrixEqualsNumpy) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  const UB ub{{{0.191511111f, -0.11133408f, 0.053565634f},
               {0.160696902f, 0.13268279f, -0.063837037f},
               {0.0f, 0.1f, 0.144337567f}}};
  Generate_Reflections_Dmin(4000, 1, &ub);
  ASSERT_FALSE(stopped()) << stop_text();
  // For (0, 1, 0), v is the second column of UB: v3^2 = 0.01 and |v|^2 = 0.04, giving 0.75. The
  // transpose would take the second row and give about 0.914.
  const std::map<std::array<int, 3>, double> expected{{{1, 0, 0}, 1.0},
                                                      {{0, 1, 0}, 0.75},
                                                      {{0, 0, 1}, 0.25},
                                                      {{1, 2, 3}, 0.1519469190330418},
                                                      {{3, 1, 2}, 0.7883043608765024},
                                                      {{2, 0, 1}, 0.925},
                                                      {{0, 2, 5}, 0.005776825571740418}};
  std::set<std::array<int, 3>> seen;
  for (int r = 4000; r > 4000 - Nrefl_Int(1, 1); --r) {
    const auto it = expected.find(hkl(r));
    if (it == expected.end()) continue;
    seen.insert(it->first);
    EXPECT_NEAR(arrays().GAM(ri(r)), it->second, 2e-6) << it->first[0] << " " << it->first[1] << " " << it->first[2];
  }
  // Reflections outside the table are skipped above, so this check makes sure that every tabulated
  // one was generated with exactly these indices.
  EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(Dmin_Test, IrfMinusOneStoresNoFundamental) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  // With Irf at -1 and one vector, every stored row must carry vector number 1; a fundamental
  // would show 0.
  job::Phase_Pattern(1, 1).Irf = -1;
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[2].Value = 0.5f;
  Generate_Reflections_Dmin(4000, 1, nullptr);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_GT(Nrefl_Int(1, 1), 0);
  for (int r = 4000; r > 4000 - Nrefl_Int(1, 1); --r) EXPECT_EQ(arrays().IHKL(ri(r)), 1) << r;
}

TEST_F(Dmin_Test, DLimitNarrowsTheRange) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  job::Phase_Pattern(1, 1).DLIM = 2.0f;
  const std::string out = listing_of([] { Generate_Reflections_Dmin(4000, 1, nullptr); });
  EXPECT_NE(out.find(" => Generation of reflections limited by user to d > dmin:       2.000000 Angstroms"),
            std::string::npos)
      << out;
  // s = 1/(2d), so d > 2 means s below 0.25, tighter than the 0.515 set by the angle.
  for (int r = 4000; r > 4000 - Nrefl_Int(1, 1); --r) EXPECT_LE(REFS(r, 4, 1), 0.25f);
}

// Phase 1 must be generated first, as the block of phase 2 is placed directly below it in row
// number. With c1 = 100 and c2 = 20 it would fill rows 3881 to 3900, at offset 3880.
TEST_F(Dmin_Test, SecondPhaseTakesTheRowsAboveTheFirst) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  test::set_phase(2, "F m -3 m", {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f});
  Generate_Reflections_Dmin(4000, 1, nullptr);
  const int c1 = Nrefl_Int(1, 1);
  const int first_code = arrays().IREFS(ri(4000));
  Generate_Reflections_Dmin(4000, 2, nullptr);
  ASSERT_FALSE(stopped()) << stop_text();
  const int c2 = Nrefl_Int(2, 1);
  ASSERT_GT(c2, 0);
  EXPECT_EQ(arrays().IREFS(ri(4000)), first_code);  // the first block is untouched
  EXPECT_EQ(Integrated_Block_Offset(2, 1), 4000 - c1 - c2);
  for (int r = 4000 - c1; r > 4000 - c1 - c2; --r) EXPECT_EQ(Decode_Reflection_Code(arrays().IREFS(ri(r))).Phase, 2);
  // The working rows of phase 2 follow those of phase 1.
  EXPECT_EQ(Decode_Reflection_Code(arrays().IREFS(ri(c1 + 1))).Phase, 2);
}

// A column of 40 rows, too short for the list of this cell together with its mirrored copy.
class Dmin_Small : public Dmin_Test {
 protected:
  int rows() const override { return 40; }
};
TEST_F(Dmin_Small, AFullListStopsTheRun) {
  test::set_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  Generate_Reflections_Dmin(40, 1, nullptr);
  ASSERT_TRUE(stopped());
  EXPECT_EQ(stop_text(), " Too many reflections");
}

class Dmin_Full : public Dmin_Test {
 protected:
  int rows() const override { return 20000; }
};
// A triclinic cell has one reflection per shell: the upper angle is bisected
// to a list of exactly 9999 rows, which fills rows 10002..20000; one more row stops.
TEST_F(Dmin_Full, NineThousandNineHundredNinetyNineRowsFitTwiceInTwentyThousand) {
  test::set_phase(1, "P 1", {9.1f, 10.3f, 11.7f, 81.0f, 97.0f, 103.0f});
  auto count_at = [&](float thmax) {
    // Clears the stop recorded by an earlier trial; otherwise every later trial would also count
    // as stopped.
    job::test::recorder().clear();
    job::Pattern(1).Thmax = thmax;
    Generate_Reflections_Dmin(20000, 1, nullptr);
    // A stopped run reports 100000, more than any list that fits, so the bisection treats it as
    // too long.
    return stopped() ? 100000 : Nrefl_Int(1, 1);
  };
  float lo = 20.0f, hi = 170.0f;
  // The bisection needs this bracket: lo gives too few rows and hi too many. Each step keeps it by
  // moving the end on the same side as the midpoint.
  ASSERT_LT(count_at(lo), 9999);
  ASSERT_EQ(count_at(hi), 100000);
  EXPECT_EQ(stop_text(), " Too many reflections");
  int c = 0;
  // The cap ends the search if no angle gives 9999; 60 halvings go well past float resolution.
  for (int it = 0; it < 60 && c != 9999; ++it) {
    const float mid = 0.5f * (lo + hi);
    c = count_at(mid);
    (c > 9999 ? hi : lo) = mid;
  }
  // The last trial produced this count, so the arrays checked below hold that list. Its block
  // starts after row 20000 - 9999 = 10001, and row 10002 mirrors working row 9999.
  ASSERT_EQ(c, 9999);
  EXPECT_EQ(Integrated_Block_Offset(1, 1), 10001);
  EXPECT_EQ(arrays().ICOD(ri(10002)), 1);
  EXPECT_EQ(arrays().IREFS(ri(10002)), arrays().IREFS(ri(9999)));
  EXPECT_EQ(arrays().IREFS(ri(20000)), arrays().IREFS(ri(1)));
}

}  // namespace
}  // namespace refine::reflections
