// Classification, the window merge and its sigma rules and statistics, the
// domain averaging, the .int cases and the indices a transformation takes
// off the integers.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"

namespace test_reduce_merge {

using namespace reduction::reduce;

// Builds one synthetic observation; the arguments run h, k, l, intensity, sigma, two-theta.
// Indices are real because satellites such as 1.5 0 0 pass through here too. The fields not set
// here keep the defaults of Observation.
Observation obs(float h, float k, float l, float i, float s, float tth) {
  Observation o;
  o.H = {h, k, l};
  o.Intensity = i;
  o.Sigma = s;
  o.Two_Theta = tth;
  return o;
}

// Builds the symmetry that classification, merge and output share. The space group must be set
// before the star is worked out, since Group_And_Star_Of_K reads sym.Spg. A null k leaves K_Given
// and Gk at their defaults. The K_Given of Reduction_Settings is a separate flag that this helper
// does not touch, so tests with a propagation vector set it themselves.
Symmetry_Context group(const std::string& symbol, const Vec3<float>* k = nullptr) {
  Symmetry_Context sym;
  tavelox::symmetry::Set_SpaceGroup(symbol, sym.Spg);
  if (k) {
    sym.K_Given = true;
    tavelox::symmetry::Group_And_Star_Of_K(*k, sym.Spg, sym.Gk);
  }
  return sym;
}

// One sigma rule applied to the same pair of intensities: stati and warn go into the settings,
// sigma and dubious are the values expected back for the single merged group.
struct Pair_Case {
  const char* name;
  bool stati;
  float warn;
  float sigma;
  int dubious;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Pair_Case. It makes a failing parameter print as its name instead of as raw bytes.
void PrintTo(const Pair_Case& c, std::ostream* os) { *os << c.name; }

class ReducePair : public ::testing::TestWithParam<Pair_Case> {};

// The two reflections are mates through the inversion of P -1 and lie 0.1 apart in two-theta,
// inside the merge window, so they form one group. Their sigmas are equal, the weights cancel, and
// the mean is (100 + 140) / 2 = 120.
TEST_P(ReducePair, MergesToTheWeightedMean) {
  const Pair_Case& c = GetParam();
  // The index comparisons depend on this process-wide tolerance. The support header registers a
  // reset of the maths state, so each test sets the value it needs rather than relying on a test
  // that ran earlier.
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  t.Obs = {obs(1, 0, 0, 100, 10, 10.0f), obs(-1, 0, 0, 140, 10, 10.1f)};
  Reduction_Settings s;
  s.Stati = c.stati;
  s.Warn = c.warn;
  const Merge_Result m = Merge_Equivalents(t, s, group("P -1"));
  // An ASSERT, not an EXPECT: the lines below index Groups[0], which would be out of range if the
  // merge returned nothing.
  ASSERT_EQ(m.Groups.size(), 1u);
  EXPECT_FLOAT_EQ(m.Groups[0].Mean, 120.0f);
  EXPECT_NEAR(m.Groups[0].Sigma, c.sigma, 1e-3);
  EXPECT_EQ(m.Groups[0].Dubious, c.dubious);
  EXPECT_EQ(m.Stats.N_Equiv, 2);
  // R-int: (20 + 20) / 240.
  EXPECT_NEAR(m.Stats.R_Int, 100.0 * 40.0 / 240.0, 1e-9);
}

// Both intensities lie 20 from the mean of 120, which gives the sigma of 20 in the cases without
// stati. With stati the sigma comes from the counting errors alone: sqrt(10^2 + 10^2) / 2, about
// 7.07. The relative spread 20 / 120 = 0.167 falls between the two warn limits, so the group is
// dubious at 0.1 and not at 0.25.
INSTANTIATE_TEST_SUITE_P(Rules, ReducePair,
                         ::testing::Values(Pair_Case{"external", false, 0.25f, 20.0f, 0},
                                           Pair_Case{"stati", true, 0.25f, std::sqrt(200.0f) / 2.0f, 0},
                                           Pair_Case{"warn", false, 0.1f, 20.0f, 1}),
                         [](const ::testing::TestParamInfo<Pair_Case>& p) { return std::string(p.param.name); });

// Covers groups of one member and systematic absences together. The three groups are 100, 140 and
// 50; the two absent observations enter neither the groups nor the average, which is 290 / 3.
TEST(ReduceMerge, WindowSinglesAndAbsences) {
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  // 0.25 apart in two-theta: separate groups; (0 1 0) is absent in P 21/c.
  t.Obs = {obs(1, 0, 0, 100, 10, 10.0f), obs(-1, 0, 0, 140, 10, 10.25f), obs(0, 1, 0, 5, 1, 12.0f),
           obs(0, -1, 0, 5, 1, 12.1f), obs(0, 2, 0, 50, 5, 20.0f)};
  Reduction_Settings s;
  const Merge_Result m = Merge_Equivalents(t, s, group("P 1 21/c 1"));
  ASSERT_EQ(m.Groups.size(), 3u);
  EXPECT_EQ(m.Stats.N_Absent, 2);  // each absence classified on its own
  // Lone observations do not count as equivalents. With no group of two or more there is nothing
  // to sum for the R factors, and they must come out as exactly 0 rather than as the result of 0 /
  // 0.
  EXPECT_EQ(m.Stats.N_Equiv, 0);
  EXPECT_EQ(m.Stats.R_Int, 0.0);
  EXPECT_EQ(m.Stats.R_W, 0.0);
  EXPECT_NEAR(m.Stats.Average_Intensity, (100.0 + 140.0 + 50.0) / 3.0, 1e-4);
  const std::vector<std::string> rej = Rej_File_Lines(s, t, m);
  // One line per rejected observation, so the absent pair gives two although its members are
  // equivalent. The first 12 characters are the three indices in fields of width 4.
  ASSERT_EQ(rej.size(), 2u);
  EXPECT_EQ(rej[0].substr(0, 12), "   0   1   0");
}

// The unrelated 0 0 1 sits at 10.05, between the two mates at 10.0 and 10.1, so the members of a
// group need not be neighbours in the table. N_Equiv is 2: the pair counts once and the lone 0 0 1
// not at all.
TEST(ReduceMerge, ObservationCountedOnceInStatistics) {
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  // Without the rule the third observation, equivalent to the first, would
  // also be scanned from the second group's start: it joins the first only.
  t.Obs = {obs(1, 0, 0, 100, 10, 10.0f), obs(0, 0, 1, 60, 6, 10.05f), obs(-1, 0, 0, 100, 10, 10.1f)};
  Reduction_Settings s;
  const Merge_Result m = Merge_Equivalents(t, s, group("P -1"));
  ASSERT_EQ(m.Groups.size(), 2u);
  EXPECT_EQ(m.Groups[0].NEqv, 2);
  EXPECT_EQ(m.Groups[1].NEqv, 1);
  EXPECT_EQ(m.Stats.N_Equiv, 2);
}

// For k = 1/2 0 0, k and -k differ by the lattice vector 1 0 0, so they count as the same arm.
// Three outcomes are checked: an arm fits, the indices are integral, or neither holds.
TEST(ReduceClassification, SatellitesOfHalfK) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.5f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P -1", &k);
  ASSERT_TRUE(sym.Gk.Minus_K_Equivalent);
  // Ivk is the number of the arm counted from 1, and 0 when no arm applies. H is what remains
  // after taking the arm off: 1.5 0 0 minus 0.5 0 0 gives 1 0 0.
  struct Case {
    Vec3<float> h;
    Class_Kind kind;
    int ivk;
    Vec3<int> H;
  };
  // 1.499 - 0.5 = 0.999 is within the tolerance of 0.01 from 1, so it is still a satellite. 1.25 -
  // 0.5 = 0.75 is not integral and neither is 1.25 itself, so it fits no arm; its H is then the
  // nearest integers, 1 0 0.
  const std::vector<Case> cases = {{{1.5f, 0, 0}, Class_Kind::Satellite, 1, {1, 0, 0}},
                                   {{1.499f, 0, 0}, Class_Kind::Satellite, 1, {1, 0, 0}},
                                   {{1.0f, 0, 0}, Class_Kind::Fundamental, 0, {1, 0, 0}},
                                   {{1.25f, 0, 0}, Class_Kind::No_Arm, 0, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h[0] << " " << c.h[1] << " " << c.h[2]);
    const Classification r = Classify_Observation(c.h, sym);
    // The enumerators are compared as integers so that a failure prints readable numbers.
    EXPECT_EQ(static_cast<int>(r.Kind), static_cast<int>(c.kind));
    EXPECT_EQ(r.Ivk, c.ivk);
    EXPECT_EQ(r.H, c.H);
  }
}

TEST(ReduceClassification, FundamentalsOfCentredGroupsAreTestedForAbsences) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.3f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("I m m m", &k);
  EXPECT_EQ(static_cast<int>(Classify_Observation({1, 0, 0}, sym).Kind), static_cast<int>(Class_Kind::Absent));
  EXPECT_EQ(static_cast<int>(Classify_Observation({1, 1, 0}, sym).Kind), static_cast<int>(Class_Kind::Fundamental));
}

// A centred group with k off its reciprocal lattice: h is a satellite of the
// arm that leaves a vector of the centred reciprocal lattice (h - arm obeying
// the centring's condition), else a fundamental. Arms as the star lists them.
struct Centred_Case {
  // One reflection with its expected classification; ivk is a 1-based position in the arms of the
  // enclosing Centred_Star.
  Vec3<float> h;
  Class_Kind kind;
  int ivk;
  Vec3<int> H;
};
// A space group and k with the star expected from them. The order of arms matters, because the ivk
// values of the cases refer to it.
struct Centred_Star {
  const char* name;
  const char* symbol;
  Vec3<float> k;
  std::vector<Vec3<float>> arms;
  std::vector<Centred_Case> cases;
};
void PrintTo(const Centred_Star& c, std::ostream* os) { *os << c.name; }

constexpr Class_Kind kSat = Class_Kind::Satellite;
constexpr Class_Kind kFund = Class_Kind::Fundamental;

// Worked example for F m -3 m, where indices must be all even or all odd: 2 1 0 less arm 1 is 2 1
// -1 and less arm 2 is 1 1 0, both mixed, while less arm 3 it is 2 0 0, all even. Hence ivk 3 and
// H 2 0 0. Integral indices alone therefore do not make a reflection fundamental in these groups.
const Centred_Star kCentredStars[] = {
    // h + k + l odd: 1 0 0 = (1 0 -1) + k.
    {"I4mmmK001",
     "I 4/m m m",
     {0, 0, 1},
     {{0, 0, 1}},
     {{{1, 0, 0}, kSat, 1, {1, 0, -1}},
      {{0, 1, 0}, kSat, 1, {0, 1, -1}},
      {{0, 0, 1}, kSat, 1, {0, 0, 0}},
      {{1, 1, 1}, kSat, 1, {1, 1, 0}},
      {{2, 1, 0}, kSat, 1, {2, 1, -1}},
      {{1, 1, 0}, kFund, 0, {1, 1, 0}},
      {{1, 0, 1}, kFund, 0, {1, 0, 1}}}},
    // Mixed parity: the X points (0 0 1), (1 0 0), (0 1 0) are three arms.
    {"Fm3mK001",
     "F m -3 m",
     {0, 0, 1},
     {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
     {{{1, 0, 0}, kSat, 2, {0, 0, 0}},
      {{0, 0, 1}, kSat, 1, {0, 0, 0}},
      {{1, 1, 0}, kSat, 1, {1, 1, -1}},
      {{2, 1, 0}, kSat, 3, {2, 0, 0}},
      {{2, 1, 1}, kSat, 2, {1, 1, 1}},
      {{1, 1, 1}, kFund, 0, {1, 1, 1}},
      {{2, 0, 0}, kFund, 0, {2, 0, 0}}}},
    // h + k odd.
    {"CmmmK100",
     "C m m m",
     {1, 0, 0},
     {{1, 0, 0}},
     {{{1, 0, 0}, kSat, 1, {0, 0, 0}},
      {{0, 1, 0}, kSat, 1, {-1, 1, 0}},
      {{2, 1, 3}, kSat, 1, {1, 1, 3}},
      {{1, 1, 0}, kFund, 0, {1, 1, 0}},
      {{0, 0, 1}, kFund, 0, {0, 0, 1}}}},
    // k and -k differ by 1 0 0, no vector of the I lattice: 1.5 0 0 is
    // (2 0 0) - k, not the absent (1 0 0) + k.
    {"ImmmKHalf00",
     "I m m m",
     {0.5f, 0, 0},
     {{0.5f, 0, 0}, {-0.5f, 0, 0}},
     {{{1.5f, 0, 0}, kSat, 2, {2, 0, 0}}, {{0.5f, 0, 0}, kSat, 1, {0, 0, 0}}, {{1.5f, 1, 0}, kSat, 1, {1, 1, 0}}}},
};

class ReduceCentredStar : public ::testing::TestWithParam<Centred_Star> {};

// Checks the classification of each reflection on its own, then feeds the same reflections to the
// merge to see that it reaches the same verdicts.
TEST_P(ReduceCentredStar, SatellitesFollowTheCentringAndNoneIsAbsent) {
  const Centred_Star& c = GetParam();
  tavelox::maths::Set_Tolerance(0.01f);
  const Symmetry_Context sym = group(c.symbol, &c.k);
  ASSERT_EQ(sym.Gk.Num_Arms, static_cast<int>(c.arms.size()));
  // The arms are compared first, and fatally, since a different order would make the ivk
  // comparisons below fail for a misleading reason.
  for (std::size_t l = 0; l < c.arms.size(); ++l) ASSERT_EQ(sym.Gk.Star_Arms[l], c.arms[l]) << "arm " << l + 1;
  Observation_Table t;
  for (const Centred_Case& e : c.cases) {
    SCOPED_TRACE(::testing::Message() << e.h[0] << " " << e.h[1] << " " << e.h[2]);
    const Classification r = Classify_Observation(e.h, sym);
    EXPECT_EQ(static_cast<int>(r.Kind), static_cast<int>(e.kind));
    EXPECT_EQ(r.Ivk, e.ivk);
    EXPECT_EQ(r.H, e.H);
    // The current table size serves as an offset, so the reflections get two-theta 10, 11, 12 and
    // so on. Steps of a full degree are outside the merge window, which keeps equivalent
    // reflections in separate groups.
    t.Obs.push_back(obs(e.h[0], e.h[1], e.h[2], 100, 10, 10.0f + static_cast<float>(t.Obs.size())));
  }
  Reduction_Settings s;
  s.K_Given = true;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  // What breaks the centring condition here belongs to an arm, so it must not be counted as
  // absent. The group count then equals the case count: nothing rejected and nothing merged.
  EXPECT_EQ(m.Stats.N_Absent, 0);
  EXPECT_EQ(m.Stats.N_No_Arm, 0);
  EXPECT_EQ(m.Groups.size(), c.cases.size());
}

INSTANTIATE_TEST_SUITE_P(Groups, ReduceCentredStar, ::testing::ValuesIn(kCentredStars),
                         [](const ::testing::TestParamInfo<Centred_Star>& p) { return std::string(p.param.name); });

// When k and -k are equivalent, domain averaging uses a single vector and multiplies the
// intensities by the number of arms instead of adding up partners. The factor is compared with
// Num_Arms rather than with a literal, so the check follows the star that the symmetry code
// produced.
TEST(ReduceDomains, OneVectorSchemeMultipliesByNk) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.5f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P m m m", &k);
  ASSERT_TRUE(sym.Gk.Minus_K_Equivalent);
  Observation_Table t;
  t.Obs = {obs(1.5f, 0, 0, 100, 10, 10.0f), obs(1.5f, 1, 0, 80, 8, 12.0f), obs(1, 0, 0, 50, 5, 20.0f)};
  Reduction_Settings s;
  s.K_Given = true;
  s.Domain = true;
  s.Title = "t";
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 3u);
  const Domain_Result d = Domain_Average(m, t, sym);
  EXPECT_TRUE(d.One_Vector);
  EXPECT_EQ(d.Factor, sym.Gk.Num_Arms);
  ASSERT_EQ(d.Reflections.size(), 3u);
  EXPECT_FLOAT_EQ(d.Reflections[0].Intensity, 100.0f * static_cast<float>(sym.Gk.Num_Arms));
  // Only the heading is compared, hence ASSERT_GE on the size. The format gains an i5 field for
  // the vector number next to the indices, and the wavelength prints as zero because the test does
  // not set Lambda.
  const std::vector<std::string> lines = Int_File_Lines(s, t, m, sym);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "(3i4,i5,2F14.4,i5,4f8.2)");
  EXPECT_EQ(lines[2], "  0.00000   0   0");
  EXPECT_EQ(lines[3], "     1  ! Number of Propagation vectors (Domain averaged for all k in the star)");
  EXPECT_EQ(lines[4], "   1    0.5000    0.0000    0.0000");
}

TEST(ReduceIntFile, PlainAndPowderCases) {
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  t.Obs = {obs(-1, 0, 0, 100, 10, 10.0f), obs(1, 0, 0, 140, 10, 10.1f), obs(0, 0, 2, 400, 20, 30.0f)};
  Reduction_Settings s;
  s.Title = "TITLE x";
  s.Lambda = 1.5f;
  const Symmetry_Context sym = group("P -1");
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  std::vector<std::string> l = Int_File_Lines(s, t, m, sym);
  // Title, format, wavelength and two groups. The title is padded to a fixed width of 132
  // characters.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].size(), 132u);
  EXPECT_EQ(l[1], "(3i4,2F14.4,i5,4f8.2)");
  EXPECT_EQ(l[2], "  1.50000   0   0");
  EXPECT_EQ(l[3], "   1   0   0      120.0000       20.0000    1   10.00    0.00    0.00    0.00");
  // Powder changes the layout, so the existing merge result can be written again. The heading
  // shrinks to two lines, title and reading instruction, which puts the second group, 0 0 2, at
  // index 3. Amplitudes replace intensities: F is the square root of 400.
  s.Powder = true;
  l = Int_File_Lines(s, t, m, sym);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "Intensities to be read from Zenthrop JBT=-3, IRF=2");
  // F = 20, sigma(F) = 20 * 0.5 / 20; multiplicity 2 in P -1.
  EXPECT_EQ(l[3], "   0   0   2     2       20.0000        0.5000");
}

// The plain and the powder-like .int files write one line per group from
// their third line on; without Friedel's law no two Bijvoet mates may share
// indices in either.
struct Bijvoet_Case {
  // first_line is the zero-based index of the first group line: 3 in the plain layout, after
  // title, format and wavelength, and 2 in the powder-like one, after title and reading
  // instruction.
  const char* name;
  bool powder;
  std::size_t first_line;
};
void PrintTo(const Bijvoet_Case& c, std::ostream* os) { *os << c.name; }

class ReduceBijvoetMates : public ::testing::TestWithParam<Bijvoet_Case> {};

// The mates of each pair share the same two-theta, so the window cannot keep them apart; only the
// missing Friedel law can. P 21 21 21 has no inversion of its own, so four observations must stay
// four groups.
TEST_P(ReduceBijvoetMates, WithoutFriedelLawKeepTheirOwnIndices) {
  const Bijvoet_Case& c = GetParam();
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  t.Obs = {obs(1, 1, 1, 100, 5, 11.0f), obs(-1, -1, -1, 300, 5, 11.0f), obs(1, 2, 3, 50, 5, 22.0f),
           obs(-1, -2, -3, 80, 5, 22.0f)};
  Reduction_Settings s;
  s.Title = "t";
  s.Friedel = false;
  s.Powder = c.powder;
  Symmetry_Context sym = group("P 21 21 21");
  // The flag exists both in the settings and in the symmetry context. The two are set alike
  // because the merge and the writer receive both objects.
  sym.Friedel = false;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 4u);
  const std::vector<std::string> l = Int_File_Lines(s, t, m, sym);
  ASSERT_EQ(l.size(), c.first_line + 4);
  std::vector<Vec3<int>> written;
  for (std::size_t i = c.first_line; i < l.size(); ++i) {
    Vec3<int> h{};
    // Reads the first three whitespace-separated numbers. This works because the indices here have
    // one digit, which leaves blanks between the fields of width 4.
    std::istringstream(l[i]) >> h[0] >> h[1] >> h[2];
    written.push_back(h);
  }
  // The rotations of 222 change the signs of two indices or none: h R keeps
  // |h_i| and the sign of h1 h2 h3, which -h reverses.
  for (std::size_t g = 0; g < m.Groups.size(); ++g) {
    // Lines are written in group order, so written[g] belongs to Groups[g]; Ini is the position in
    // the table of the group's first observation, which supplies the measured indices.
    const Vec3<float>& h = t.Obs[static_cast<std::size_t>(m.Groups[g].Ini)].H;
    SCOPED_TRACE(::testing::Message() << h[0] << " " << h[1] << " " << h[2]);
    const Vec3<int>& w = written[g];
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::abs(w[i]), static_cast<int>(std::lround(std::fabs(h[i]))));
    // Example: 1 2 3 has the product 6 and may be written as -1 -2 3, but not as -1 -2 -3, whose
    // product is -6 and which stands for the mate.
    EXPECT_EQ(w[0] * w[1] * w[2] > 0, h[0] * h[1] * h[2] > 0);
  }
  EXPECT_NE(written[0], written[1]);
  EXPECT_NE(written[2], written[3]);
}

INSTANTIATE_TEST_SUITE_P(IntFiles, ReduceBijvoetMates,
                         ::testing::Values(Bijvoet_Case{"Plain", false, 3}, Bijvoet_Case{"Powder", true, 2}),
                         [](const ::testing::TestParamInfo<Bijvoet_Case>& p) { return std::string(p.param.name); });

}  // namespace test_reduce_merge

namespace test_reduce_merge_star {

using namespace reduction::reduce;
using test_reduce_merge::group;
using test_reduce_merge::obs;

// In P 1 no operation takes k = 0.3 0 0 to -k, and the two differ by 0.6 0 0, which is no lattice
// vector. The star has the single arm k, with no partner to average with, so the factor must stay
// 1: half of one arm would scale the satellites down.
TEST(ReduceDomains, StarWithoutMinusKKeepsItsSatellites) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.3f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P 1", &k);
  ASSERT_FALSE(sym.Gk.Minus_K_Equivalent);
  ASSERT_EQ(sym.Gk.Num_Arms, 1);
  Observation_Table t;
  t.Obs = {obs(1.3f, 0, 0, 100, 10, 10.0f), obs(0.3f, 1, 0, 80, 8, 12.0f), obs(1, 1, 0, 50, 5, 20.0f)};
  Reduction_Settings s;
  s.K_Given = true;
  s.Domain = true;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 3u);
  const Domain_Result d = Domain_Average(m, t, sym);
  EXPECT_FALSE(d.One_Vector);
  EXPECT_EQ(d.Factor, 1);
  ASSERT_EQ(d.Reflections.size(), 3u);
  // The first reflection, 1.3 0 0, is on arm 1 with its intensity unchanged. The last, 1 1 0, is a
  // fundamental and carries 0 as its vector number.
  EXPECT_EQ(d.Reflections[0].Ivk, 1);
  EXPECT_FLOAT_EQ(d.Reflections[0].Intensity, 100.0f);
  EXPECT_EQ(d.Reflections[2].Ivk, 0);
}

// The inversion of P -1 produces -k as a second arm, because k and -k differ by 0.6 0 0 and cannot
// be treated as one. This is the counterpart of the one-vector scheme: partners on k and -k are
// matched through symmetry and each keeps its own domain number.
TEST(ReduceDomains, MinusKPartnerFoundByEquivalence) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.3f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P -1", &k);
  ASSERT_FALSE(sym.Gk.Minus_K_Equivalent);
  ASSERT_EQ(sym.Gk.Num_Arms, 2);
  Observation_Table t;
  // 1.3 0 0 on arm k and -1.3 0 0 on arm -k: domains 1 and 2, factor nk / 2.
  t.Obs = {obs(1.3f, 0, 0, 100, 10, 10.0f), obs(-1.3f, 0, 0, 90, 9, 11.0f)};
  Reduction_Settings s;
  s.K_Given = true;
  s.Domain = true;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 2u);
  const Domain_Result d = Domain_Average(m, t, sym);
  ASSERT_EQ(d.Reflections.size(), 2u);
  EXPECT_EQ(d.Factor, 1);
  EXPECT_NE(d.Reflections[0].Ivk, d.Reflections[1].Ivk);
}

// From 1.25 0 0 the arm leaves 0.75 0 0, so the observation is rejected and only 1.5 0 0 forms a
// group. The rejection line shows the real indices in three fields of width 8 with four decimals,
// 24 characters in all, since integer fields could not show 1.25.
TEST(ReduceMerge, SatelliteFittingNoArmIsRejectedWithItsReason) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.5f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P -1", &k);
  Observation_Table t;
  t.Obs = {obs(1.25f, 0, 0, 100, 10, 10.0f), obs(1.5f, 0, 0, 80, 8, 12.0f)};
  Reduction_Settings s;
  s.K_Given = true;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  ASSERT_EQ(m.Groups.size(), 1u);
  EXPECT_EQ(m.Stats.N_No_Arm, 1);
  const std::vector<std::string> rej = Rej_File_Lines(s, t, m);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(rej[0].substr(0, 24), "  1.2500  0.0000  0.0000");
  EXPECT_NE(rej[0].find("fits no arm of the star of k"), std::string::npos);
}

}  // namespace test_reduce_merge_star

namespace test_reduce_merge_kint {

using namespace reduction::reduce;
using test_reduce_merge::group;
using test_reduce_merge::obs;

// The .int layout with a propagation vector but no domain averaging. 1.5 0 0 and -1.5 0 0 merge
// into one satellite line, written as 1 0 0 with vector 1. The fundamental 2 0 0 has vector 0 and,
// as a lone observation, keeps its own sigma of 3.
TEST(ReduceIntFile, StarCaseWithoutDomains) {
  tavelox::maths::Set_Tolerance(0.01f);
  const Vec3<float> k{0.5f, 0.0f, 0.0f};
  const Symmetry_Context sym = group("P -1", &k);
  Observation_Table t;
  t.Obs = {obs(1.5f, 0, 0, 100, 10, 10.0f), obs(-1.5f, 0, 0, 140, 10, 10.1f), obs(2, 0, 0, 30, 3, 20.0f)};
  Reduction_Settings s;
  s.K_Given = true;
  s.Title = "t";
  s.Lambda = 0.8f;
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  const std::vector<std::string> l = Int_File_Lines(s, t, m, sym);
  const std::vector<std::string> expected = {
      "(3i4,i5,2F14.4,i5,4f8.2)",
      "  0.80000   0   0",
      "     1  ! Number of Propagation vectors (star_k)",
      "   1    0.5000    0.0000    0.0000",
      "   1   0   0    1      120.0000       20.0000    1   10.00    0.00    0.00    0.00",
      "   2   0   0    0       30.0000        3.0000    1   20.00    0.00    0.00    0.00"};
  // The title line is left out of expected, so expected[i] is compared with l[i + 1] and the size
  // differs by one.
  ASSERT_EQ(l.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(l[i + 1], expected[i]) << "line " << i + 2;
}

}  // namespace test_reduce_merge_kint

namespace test_reduce_merge_bounds {

using namespace reduction::reduce;
using test_reduce_merge::group;
using test_reduce_merge::obs;

// 300 identical observations fill one group up to the limit of 255, and the remaining 45 start a
// second group for the same reflection. None is dropped, so N_Equiv is still 300, and a single
// note reports the split.
TEST(ReduceBounds, GroupsHoldAtMost255Members) {
  tavelox::maths::Set_Tolerance(0.01f);
  Observation_Table t;
  for (int i = 0; i < 300; ++i) t.Obs.push_back(obs(1, 0, 0, 100, 10, 10.0f));
  Reduction_Settings s;
  const Merge_Result m = Merge_Equivalents(t, s, group("P 1"));
  ASSERT_EQ(m.Groups.size(), 2u);
  EXPECT_EQ(m.Groups[0].NEqv, 255);
  EXPECT_EQ(m.Groups[1].NEqv, 45);
  EXPECT_EQ(m.Stats.N_Equiv, 300);
  ASSERT_EQ(m.Notes.size(), 1u);
  EXPECT_NE(m.Notes[0].find("more than 255 equivalents"), std::string::npos) << m.Notes[0];
}

// Tests both sides of the limit: one line too many makes the read fail, exactly the limit
// succeeds. The reader returns only success or failure, and the reason, with the first line over
// the limit, is taken from Reduce_Error_Text.
TEST(ReduceBounds, TableHoldsAtMost400000Observations) {
  Reduction_Settings s;
  s.Hkl_Type = 4;
  const std::string line = "    12   1   0   0    100.00     10.00   10.00   20.00   30.00   40.00";
  std::vector<std::string> lines(kMaxObservations + 1, line);
  Observation_Table t;
  EXPECT_FALSE(Read_Reflections(lines, "big.vld", s, t));
  EXPECT_EQ(std::string(Reduce_Error_Text.trimmed()), " => More than 400000 reflections in big.vld (line 400001)");
  // The second read goes into the same table. Its exact final size shows that nothing from the
  // failed read is left in front of the new observations.
  lines.pop_back();
  EXPECT_TRUE(Read_Reflections(lines, "big.vld", s, t));
  EXPECT_EQ(t.Obs.size(), kMaxObservations);
}

}  // namespace test_reduce_merge_bounds

namespace test_reduce_transformed_indices {

using namespace reduction::reduce;

// Indices that a transformation takes off the integers, by file kind. Cell
// 5 5 5, wavelength 1. T halves h (or doubles it, for indices read as
// halves): 2 0 0 and 4 0 0 become 1 0 0 and 2 0 0, 1 0 0 becomes 0.5 0 0,
// which no reflection of the new cell has; only a k vector keeps it, as a
// satellite with real indices.
struct Transform_Case {
  // One input file, given as its lines including any heading, with the transformation to apply and
  // what the reader should store. real_indices is the expected table flag: true only where a
  // fractional index was kept.
  const char* name;
  int kind;
  std::vector<std::string> lines;
  float t11;  // T = diag(t11, 1, 1)
  bool k_given;
  std::vector<Vec3<float>> kept;  // the indices stored, in file order
  bool real_indices;
};
void PrintTo(const Transform_Case& c, std::ostream* os) { *os << c.name; }

// The note quotes the indices after the transformation, 0.500 0 0, not those found in the file.
const std::string kRemoved = " => Removed reflection (non-integer):    0.500   0.000   0.000";

// The reflection that goes off the integers sits between others that stay, so a case also shows
// that reading continues past it and that file order is kept. With k = 0.5 0 0 it survives as 0 0
// 0 + k, and the table then switches to real indices.
const Transform_Case kTransformCases[] = {
    {"Kind0IntegerIndices",
     0,
     {"   2   0   0  100.00    5.00", "   4   0   0  200.00    5.00", "   1   0   0   77.00    5.00",
      "   0   1   0   50.00    5.00"},
     0.5f,
     false,
     {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
     false},
    {"Kind1IntegralWhenRead",
     1,
     {"2 0 0 100 5", "4 0 0 200 5", "1 0 0 77 5", "0 1 0 50 5"},
     0.5f,
     false,
     {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
     false},
    {"Kind1WithKVectorKeepsTheSatellite",
     1,
     {"2 0 0 100 5", "4 0 0 200 5", "1 0 0 77 5", "0 1 0 50 5"},
     0.5f,
     true,
     {{1, 0, 0}, {2, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}},
     true},
    {"Kind3IntegerIndices",
     3,
     {"title", "(3i4,2f10.2,i5,4f8.2)", "  1.00000   0   0",
      "   2   0   0    100.00      5.00    1   10.00    0.00    0.00    0.00",
      "   4   0   0    200.00      5.00    1   20.00    0.00    0.00    0.00",
      "   1   0   0     77.00      5.00    1    5.00    0.00    0.00    0.00",
      "   0   1   0     50.00      5.00    1   10.00    0.00    0.00    0.00"},
     0.5f,
     false,
     {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
     false},
    {"Kind4IntegerIndices",
     4,
     {"     1   2   0   0    100.00      5.00   10.00    5.00    0.00    0.00",
      "     2   4   0   0    200.00      5.00   20.00   10.00    0.00    0.00",
      "     3   1   0   0     77.00      5.00    5.00    2.50    0.00    0.00",
      "     4   0   1   0     50.00      5.00   10.00    5.00    0.00    0.00"},
     0.5f,
     false,
     {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
     false},
    {"Kind5IntegralWhenRead",
     5,
     {"     1  2.00  0.00  0.00    100.  5.   10.00    5.00    0.00    0.00",
      "     2  4.00  0.00  0.00    200.  5.   20.00   10.00    0.00    0.00",
      "     3  1.00  0.00  0.00     77.  5.    5.00    2.50    0.00    0.00",
      "     4  0.00  1.00  0.00     50.  5.   10.00    5.00    0.00    0.00"},
     0.5f,
     false,
     {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
     false},
    // Read as halves and doubled: 0.5 0 0 becomes 1 0 0, 0.25 0 0 becomes 0.5 0 0.
    {"Kind9HalvesStillNotIntegral",
     9,
     {"     1    0.5000    0.0000    0.0000    100.00      5.00   10.00    5.00    0.00    0.00",
      "     2    0.2500    0.0000    0.0000     77.00      5.00    5.00    2.50    0.00    0.00",
      "     3    1.0000    0.0000    0.0000    200.00      5.00   20.00   10.00    0.00    0.00"},
     2.0f,
     false,
     {{1, 0, 0}, {2, 0, 0}},
     false},
};

class ReduceTransformedIndices : public ::testing::TestWithParam<Transform_Case> {};

// Runs the reader alone, without a merge. Cell, wavelength and transformation are all supplied
// through the settings, so no case depends on finding them in its file.
TEST_P(ReduceTransformedIndices, OffTheIntegersIsRemovedUnlessASatellite) {
  const Transform_Case& c = GetParam();
  tavelox::maths::Set_Tolerance(0.01f);
  Reduction_Settings s;
  s.Hkl_Type = c.kind;
  tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, s.Cell);
  s.Cell_Given = true;
  s.Lambda = 1.0f;
  s.Lambda_Given = true;
  s.T = {{{c.t11, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  s.T_Given = true;
  s.K_Given = c.k_given;
  // K is filled in for every case, but K_Given decides whether it counts: without it 0.5 0 0 must
  // still be removed.
  s.K = {0.5f, 0, 0};
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(c.lines, "data", s, t)) << Reduce_Error_Text.trimmed();
  std::vector<Vec3<float>> kept;
  for (const Observation& o : t.Obs) kept.push_back(o.H);
  // An exact comparison of floats is sound here: the factors 0.5 and 2 are powers of two and the
  // indices are small, so the products carry no rounding error.
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(t.Real_Indices, c.real_indices);
  // Every file holds one reflection the transformation takes to 0.5 0 0.
  EXPECT_EQ(t.Notes, c.k_given ? std::vector<std::string>{} : std::vector<std::string>{kRemoved});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReduceTransformedIndices, ::testing::ValuesIn(kTransformCases),
                         [](const ::testing::TestParamInfo<Transform_Case>& p) { return std::string(p.param.name); });

}  // namespace test_reduce_transformed_indices
