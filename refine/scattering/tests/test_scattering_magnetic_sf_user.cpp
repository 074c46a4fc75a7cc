// The conical user model: the factors Q2 along and across the cone axis for
// main reflections and satellites, the cone angles 0 and 90, a single atom
// against p^2 Mom^2 g^2 Q2, the warnings on operators and centre, the
// reduction of a refined phase, every column's derivative (the axis angles
// of the first atom included) against central differences in an orthogonal
// and a triclinic cell, an oblique axis in oblique cells against numpy, and
// the sums on other threads after the job thread's preparation, bit for bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/maths_threads.h"
#include "foundations/textio_units.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::scattering::test {
namespace {

namespace tio = tavelox::textio;

constexpr std::array<float, 6> kCell = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};

// Two atoms on a cone about c (Theta = 0) unless told otherwise.
void build_user(float phic = 35.0f, float phi = 0.0f, float theta = 0.0f, const std::array<float, 6>& cell = kCell) {
  Mag_Case c;
  c.name = "user", c.routine = "user", c.jbt = 5, c.cen = 1, c.nvk = 1;
  c.cell = cell;
  c.vecs = {{0.0f, 0.0f, 0.23f}};
  Mag_Atom a1{"Ho1", {0.1f, 0.2f, 0.3f}, 0.3f, 1.0f, {3.0f, phic, 0.15f, phi, theta, 0, 0}, {}, 0, 0, 1};
  Mag_Atom a2{"Ho2", {0.6f, 0.7f, 0.8f}, 0.5f, 0.9f, {2.0f, phic + 10.0f, -0.35f, 77.0f, 33.0f, 0, 0}, {}, 0, 0, 0};
  c.atoms = {a1, a2};
  build_magnetic_phase(c);
}

float user_intensity(const std::array<int, 3>& ih, const std::array<float, 3>& h, int b, int nsym = 0, int cen = 1) {
  job::Job().Arrays.IHKL(0, 0) = b;
  const auto& cell = codes::Phase_Areas(kMagPhase).Cell;
  float q2 = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) q2 += h[i] * cell.GR[i][j] * h[j];
  float I = 0.0f;
  Magnetic_SF_User(kMagPattern, 1, kMagPhase, nsym, 2, 0, cen, ih, h, 0.25f * q2, I);
  return I;
}

float j0_at(float s2) {
  return kJ0[0] * std::exp(-kJ0[1] * s2) + kJ0[2] * std::exp(-kJ0[3] * s2) + kJ0[4] * std::exp(-kJ0[5] * s2) + kJ0[6];
}

struct Q2_Case {
  std::string name;
  std::array<int, 3> ih;
  std::array<float, 3> h;
  int b;
  float q2;  // the expected factor (single atom)
};
void PrintTo(const Q2_Case& c, std::ostream* os) { *os << c.name; }

class User_Q2 : public ::testing::TestWithParam<Q2_Case> {};

TEST_P(User_Q2, SingleAtomIsQ2TimesItsAmplitude) {
  const Q2_Case& q = GetParam();
  build_user();
  job::Atom(2).N_t = 1;
  job::Atom(2).P[4] = 0.0f;  // the second atom weighs nothing
  const float I = user_intensity(q.ih, q.h, q.b);
  float s2 = 0.0f;
  const auto& cell = codes::Phase_Areas(kMagPhase).Cell;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s2 += 0.25f * q.h[i] * cell.GR[i][j] * q.h[j];
  const double p = kMagneticConstant * j0_at(s2) * std::exp(-0.3 * s2);
  const double g = q.b == 0 ? std::cos(35.0 * M_PI / 180) : std::sin(35.0 * M_PI / 180);
  EXPECT_NEAR(I, q.q2 * p * p * 9.0 * g * g, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Factors, User_Q2,
                         ::testing::Values(Q2_Case{"MainAlongAxis", {0, 0, 2}, {0, 0, 2}, 0, 0.0f},
                                           Q2_Case{"MainAcrossAxis", {1, 0, 0}, {1, 0, 0}, 0, 1.0f},
                                           Q2_Case{"SatelliteAlongAxis", {0, 0, 1}, {0, 0, 1.23f}, 1, 0.5f},
                                           Q2_Case{"SatelliteAcrossAxis", {1, 1, 0}, {1, 1, 0}, 1, 0.25f}),
                         [](const auto& param_info) { return param_info.param.name; });

// An oblique cone axis (Phi 30, Theta 50) in a monoclinic and a triclinic
// cell: main reflections and satellites of both atoms against numpy, which
// builds the axial moment along the Cartesian axis and the rotating one as
// Mom sin(Phic)/2 (e1 - i e2) with e1, e2 across it, and takes |M_perp|^2
// with the Cartesian scattering vector of the cell's reciprocal basis
// (numpy 1.24.2, Debian python3-numpy).
struct User_Oblique_Case {
  std::array<float, 6> cell;
  std::array<int, 3> ih;
  int b;
  double intensity;
};
void PrintTo(const User_Oblique_Case& c, std::ostream* os) {
  *os << "alpha " << c.cell[3] << " gamma " << c.cell[5] << " (" << c.ih[0] << " " << c.ih[1] << " " << c.ih[2]
      << ") b=" << c.b;
}

TEST(User_Model, ObliqueAxisInObliqueCellsEqualsCartesianNumpy) {
  constexpr std::array<float, 6> kMono = {5.2f, 6.1f, 7.3f, 90.0f, 104.3f, 90.0f};
  constexpr std::array<float, 6> kTric = {5.2f, 6.1f, 7.3f, 82.0f, 104.3f, 97.0f};
  const User_Oblique_Case cases[] = {
      {kMono, {1, 2, 1}, 0, 0.1041226860147426},     {kMono, {0, 0, 2}, 0, 0.421160265012688},
      {kMono, {2, -1, 1}, 0, 0.18672187654134925},   {kMono, {1, 2, 1}, 1, 0.003113022207715415},
      {kMono, {0, 0, 1}, 1, 0.20164885935303192},    {kMono, {2, -1, 0}, 1, 0.10185616545550237},
      {kMono, {-1, 1, 2}, 1, 0.0023299987217058407}, {kTric, {1, 2, 1}, 0, 0.1390444090545908},
      {kTric, {0, 0, 2}, 0, 0.4193206017330696},     {kTric, {2, -1, 1}, 0, 0.15166843122384177},
      {kTric, {1, 2, 1}, 1, 0.0029752885808508466},  {kTric, {0, 0, 1}, 1, 0.2013072677471321},
      {kTric, {2, -1, 0}, 1, 0.11352976420723745},   {kTric, {-1, 1, 2}, 1, 0.0024176108631275817},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(::testing::PrintToString(x));
    build_user(35.0f, 30.0f, 50.0f, x.cell);
    const std::array<float, 3> h{float(x.ih[0]), float(x.ih[1]), float(x.ih[2]) + (x.b != 0 ? 0.23f : 0.0f)};
    EXPECT_NEAR(user_intensity(x.ih, h, x.b), x.intensity, 2e-5 * x.intensity + 1e-8);
  }
}

TEST(User_Model, ConeAnglesZeroAndNinety) {
  build_user(0.0f);
  job::Atom(2).P[6] = 0.0f;
  EXPECT_EQ(user_intensity({1, 1, 0}, {1, 1, 0.23f}, 1), 0.0f);
  EXPECT_GT(user_intensity({1, 1, 0}, {1, 1, 0}, 0), 0.0f);
  build_user(90.0f);
  job::Atom(2).P[6] = 90.0f;
  EXPECT_NEAR(user_intensity({1, 1, 0}, {1, 1, 0}, 0), 0.0f, 1e-12f);
  EXPECT_GT(user_intensity({1, 1, 0}, {1, 1, 0.23f}, 1), 0.0f);
}

TEST(User_Model, WarnsOnOperatorsAndCentreAndIgnoresThem) {
  build_user();
  const float plain = user_intensity({1, 2, 0}, {1, 2, 0.23f}, 1);
  tio::open_unit_capture(7);
  Clear_Moments_Prepared();
  const float warned = user_intensity({1, 2, 0}, {1, 2, 0.23f}, 1, 2, 2);
  user_intensity({1, 2, 0}, {1, 2, 0.23f}, 1, 2, 2);  // prepared: no second warning
  EXPECT_EQ(tio::captured_text(7), " Warning! ICENT should be equal to 1\n Warning! NSYM should be equal to 0\n");
  tio::close_unit(7);
  EXPECT_EQ(warned, plain);
}

TEST(User_Model, RefinedPhaseIsReduced) {
  build_user();
  job::Atom(1).P[7] = 2.75f;
  job::Atom(1).N[7] = 3;
  job::Atom(2).P[7] = 2.75f;
  user_intensity({1, 0, 0}, {1, 0, 0.23f}, 1);
  EXPECT_FLOAT_EQ(job::Atom(1).P[7], 0.75f);
  EXPECT_FLOAT_EQ(job::Atom(2).P[7], 2.75f);
}

struct User_Deriv_Case {
  std::string name;
  std::array<int, 3> ih;
  std::array<float, 3> h;
  int b;
  std::array<float, 6> cell = kCell;
};
void PrintTo(const User_Deriv_Case& c, std::ostream* os) { *os << c.name; }

class User_Derivatives : public ::testing::TestWithParam<User_Deriv_Case> {};

TEST_P(User_Derivatives, EqualCentralDifferences) {
  const User_Deriv_Case& d = GetParam();
  build_user(35.0f, 30.0f, 50.0f, d.cell);
  struct Item {
    int g, col, n;
    float m, step;
  };
  std::vector<Item> items;
  int n = 0;
  for (int g = 1; g <= 2; ++g)
    for (int col = 1; col <= 10; ++col) {
      const float m = (n % 2 == 0) ? 1.0f : -1.0f;
      refine_column(g, col, ++n, m);
      const float step = col <= 3 || col == 8 ? 1e-3f : col == 4 ? 1e-2f : 2e-2f;
      items.push_back({g, col, n, m, step});
    }
  auto& j = job::Job();
  j.Cycle.Derivative_Switch = true;
  Clear_Moments_Prepared();
  const float I0 = user_intensity(d.ih, d.h, d.b);
  const std::vector<float> analytic(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end());
  j.Cycle.Derivative_Switch = false;
  for (const Item& it : items) {
    SCOPED_TRACE("atom " + std::to_string(it.g) + " column " + std::to_string(it.col));
    auto& p = job::Atom(it.g).P[static_cast<std::size_t>(it.col - 1)];
    const float v = p;
    p = v + it.m * it.step;
    Clear_Moments_Prepared();
    const float ip = user_intensity(d.ih, d.h, d.b);
    p = v - it.m * it.step;
    Clear_Moments_Prepared();
    const float im = user_intensity(d.ih, d.h, d.b);
    p = v;
    // The axis angles of the second atom are not read: their derivatives are 0.
    const double numeric = (static_cast<double>(ip) - im) / (2.0 * it.step);
    const double a = analytic[static_cast<std::size_t>(it.n - 1)];
    EXPECT_NEAR(a, numeric, 4e-3 * std::fabs(a) + 1e-6 * std::fabs(I0) / it.step + 1e-7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, User_Derivatives,
    ::testing::Values(
        User_Deriv_Case{"Main", {1, 2, 1}, {1, 2, 1}, 0}, User_Deriv_Case{"Satellite", {1, 2, 1}, {1, 2, 1.23f}, 1},
        User_Deriv_Case{"SatelliteMinusK", {2, -1, 0}, {2, -1, 0.23f}, 1},
        User_Deriv_Case{"MainTriclinic", {2, -1, 1}, {2, -1, 1}, 0, {5.2f, 6.1f, 7.3f, 82.0f, 104.3f, 97.0f}},
        User_Deriv_Case{"SatelliteTriclinic", {1, 2, 1}, {1, 2, 1.23f}, 1, {5.2f, 6.1f, 7.3f, 82.0f, 104.3f, 97.0f}}),
    [](const auto& param_info) { return param_info.param.name; });

// Every column of both atoms refined, main reflections and satellites (+k
// and -k sides) in every row: each summed by Magnetic_SF_Of_Phase on the
// job's thread (DERIV cleared before each), then, after
// Magnetic_SF_Ahead_Ready, in tasks at 1, 2, 3 and 8 threads under sink
// scopes of their own. The intensity and every derivative keep their bits,
// nothing reaches DERIV or the parts from the workers, and the preparation
// (the reduced rotating phase, the warning on Cen) is made once, by the
// question on the job's thread.
TEST(User_Model_Ahead, EveryThreadCountGivesTheBitsOfTheJobThread) {
  build_user(35.0f, 30.0f, 50.0f);
  auto& j = job::Job();
  job::Phase(kMagPhase).Cen = 2;
  int n = 0;
  for (int g = 1; g <= 2; ++g)
    for (int col = 1; col <= 10; ++col) {
      ++n;
      refine_column(g, col, n, n % 2 == 0 ? 1.0f : -1.0f);
    }
  j.Cycle.Derivative_Switch = true;
  j.Cycle.No_Refined_Atoms_Flag[kMagPhase - 1] = false;
  struct Node {
    std::array<int, 3> ih;
    int b;
  };
  const Node nodes[] = {{{1, 2, 1}, 0}, {{1, 2, 1}, 1}, {{2, -1, 0}, 1}, {{0, 0, 2}, 0},
                        {{1, 1, 0}, 1}, {{3, 1, -2}, 0}, {{-1, 0, 3}, 1}};
  j.Arrays.IREFS.assign({kMaxRefl, 1, 1}, 0, 0);
  const auto& cell = codes::Phase_Areas(kMagPhase).Cell;
  std::vector<std::array<float, 3>> h(kMaxRefl);
  std::vector<float> s2(kMaxRefl, 0.0f);
  for (std::size_t r = 0; r < kMaxRefl; ++r) {
    const Node& node = nodes[r % std::size(nodes)];
    j.Arrays.IREFS(r, 0) = ((node.ih[0] + 128) << 16) | ((node.ih[1] + 128) << 8) | (node.ih[2] + 128);
    j.Arrays.IHKL(r, 0) = node.b;
    for (std::size_t i = 0; i < 3; ++i) h[r][i] = static_cast<float>(node.ih[i]);
    if (node.b == 1) h[r][2] += 0.23f;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) s2[r] += 0.25f * h[r][a] * cell.GR[a][b] * h[r][b];
  }
  const std::string warning = " Warning! ICENT should be equal to 1\n";
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct Result {
    float intensity = 0.0f;
    bool routine = false;
    std::vector<float> deriv;
    Magnetic_Stored_Parts parts;
  };
  job::Atom(1).P[7] = 1.15f;
  Clear_Moments_Prepared();
  tio::open_unit_capture(7);
  std::vector<Result> expected(kMaxRefl);
  for (std::size_t r = 0; r < kMaxRefl; ++r) {
    std::fill(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end(), 0.0f);
    Result& e = expected[r];
    e.routine = Magnetic_SF_Of_Phase(kMagPattern, static_cast<int>(r) + 1, kMagPhase, h[r], s2[r], e.intensity);
    e.deriv.assign(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end());
  }
  EXPECT_EQ(tio::captured_text(7), warning);
  tio::close_unit(7);
  const float reduced = job::Atom(1).P[7];
  EXPECT_FLOAT_EQ(reduced, 0.15f);
  std::size_t nonzero = 0;
  for (const Result& e : expected) {
    ASSERT_TRUE(e.routine);
    for (float d : e.deriv) nonzero += d != 0.0f;
  }
  // Main reflections carry columns 1..7 of each atom and the axis angles
  // (16, fewer where an index is 0), satellites the rotating phases too.
  ASSERT_GT(nonzero, 14 * expected.size());

  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    tavelox::maths::Set_Thread_Count(threads);
    job::Atom(1).P[7] = 1.15f;
    Clear_Moments_Prepared();
    std::fill(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end(), 0.0f);
    tio::open_unit_capture(7);
    ASSERT_TRUE(Magnetic_SF_Ahead_Ready(kMagPattern, kMagPhase));
    EXPECT_EQ(tio::captured_text(7), warning) << "the question prepares";
    EXPECT_EQ(bits(job::Atom(1).P[7]), bits(reduced));
    std::vector<Result> got(kMaxRefl);
    constexpr std::size_t kPiece = 3;
    tavelox::maths::Parallel_For(tavelox::maths::Task_Count(got.size(), kPiece), [&](int t) {
      const std::size_t first = static_cast<std::size_t>(t) * kPiece;
      for (std::size_t r = first; r < std::min(got.size(), first + kPiece); ++r) {
        Result& g = got[r];
        g.deriv.assign(j.Arrays.DERIV.size(), 0.0f);
        Magnetic_SF_Sink_Scope scope(g.deriv, g.parts);
        g.routine = Magnetic_SF_Of_Phase(kMagPattern, static_cast<int>(r) + 1, kMagPhase, h[r], s2[r], g.intensity);
      }
    });
    tavelox::maths::Set_Thread_Count(0);
    EXPECT_EQ(tio::captured_text(7), warning) << "the sums prepared again";
    tio::close_unit(7);
    for (float d : j.Arrays.DERIV.span()) ASSERT_EQ(bits(d), bits(0.0f)) << "a worker wrote DERIV";
    for (std::size_t r = 0; r < kMaxRefl; ++r) {
      SCOPED_TRACE("reflection " + std::to_string(r + 1));
      const Result &e = expected[r], &g = got[r];
      EXPECT_EQ(g.routine, e.routine);
      EXPECT_EQ(bits(g.intensity), bits(e.intensity));
      for (std::size_t d = 0; d < e.deriv.size(); ++d)
        EXPECT_EQ(bits(g.deriv[d]), bits(e.deriv[d])) << "parameter " << d + 1;
      EXPECT_FALSE(g.parts.Has_Mhv);
    }
  }
}

}  // namespace
}  // namespace refine::scattering::test
