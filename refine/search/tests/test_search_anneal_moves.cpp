// Moves of the annealing: one parameter's shift at its shared places (atom
// items, phase slots, domain populations with the balancing one, chirality,
// the halving and its bound) and its undo; the trial values of the run
// (periodic wrap, clamp, the initial steps of NAlgor 0, 1, 2 and their
// adaptation) replayed from the generator's deviates; the location map,
// the snapshot and setting of a parameter and the orbit listing.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/search/tests/test_search_anneal_support.h"

namespace refine::search::test {
namespace {

// Parameter 1 on three atom items, 2 on two phase slots, 3 on the first
// population of domain 1 (three domains).
void shared_places(bool chirality, float balance) {
  Anneal_Test::add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}, {2, 1, -1.0f}, {2, 2, 0.5f}}},
                               {2, 0.0f, 10.0f, {}},
                               {3, 0.0f, 1.0f, {}}});
  auto& j = job::Job();
  auto& s1 = j.Phase_Parameters.slot(kPhase, kPattern, 1);
  auto& s12 = j.Phase_Parameters.slot(kPhase, kPattern, 12);
  s1.Number = 2, s1.Multiplier = 1.0f, s1.Value = 1.0f;
  s12.Number = 2, s12.Multiplier = 2.0f, s12.Value = 0.5f;
  auto& d = codes::Phase_Areas(kPhase).Domains;
  d.N_Domains = 3;
  d.Chirality = chirality;
  for (auto& pr : d.Pop) pr = {};
  d.Pop[0][0] = {0.3f, 1.0f, 3.0f, 1.0f};
  d.Pop[1][0].Value = 0.2f;
  d.Pop[2][0].Value = chirality ? 0.1f : balance;
  if (chirality) d.Pop[2][1].Value = balance;
}

struct Shift_Case {
  const char* name;
  int parameter;  // 0-based
  bool chirality;
  float balance;
  float shift;
  float applied;
  bool reduced;
};
void PrintTo(const Shift_Case& c, std::ostream* os) { *os << c.name; }
class AnnealShift : public Anneal_Test, public ::testing::WithParamInterface<Shift_Case> {};

TEST_P(AnnealShift, MovesEveryPlaceAndTheUndoRestores) {
  const Shift_Case& c = GetParam();
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  shared_places(c.chirality, c.balance);
  Location_Map map;
  Locate_Refined_Parameters(kPattern, kPhase, 2, 0, 3, map);
  ASSERT_EQ(map.Count, (std::vector<int>{3, 2, -1}));
  auto snapshot = [] {
    std::vector<float> v;
    for (int a = 1; a <= 2; ++a)
      for (int s = 0; s < 5; ++s) v.push_back(job::Atom(a).P[static_cast<std::size_t>(s)]);
    v.push_back(job::Job().Phase_Parameters.slot(kPhase, kPattern, 1).Value);
    v.push_back(job::Job().Phase_Parameters.slot(kPhase, kPattern, 12).Value);
    for (const auto& pr : codes::Phase_Areas(kPhase).Domains.Pop) v.push_back(pr[0].Value), v.push_back(pr[1].Value);
    return v;
  };
  const std::vector<float> before = snapshot();
  // The overflow position of parameter i: N plus the further places of the earlier ones.
  int overflow = 3;
  for (int i = 0; i < c.parameter; ++i) overflow += std::max(0, std::abs(map.Count[static_cast<std::size_t>(i)]) - 1);
  const int start = overflow;
  float shift = c.shift;
  EXPECT_EQ(Apply_Configuration_Shift(kPattern, kPhase, c.parameter, overflow, map, shift), c.reduced);
  EXPECT_FLOAT_EQ(shift, c.applied);
  EXPECT_EQ(overflow - start, std::max(0, std::abs(map.Count[static_cast<std::size_t>(c.parameter)]) - 1));
  const std::vector<float> after = snapshot();
  std::vector<float> want = before;
  switch (c.parameter) {
    case 0: want[0] += c.applied, want[5] -= c.applied, want[6] += 0.5f * c.applied; break;
    case 1: want[10] += c.applied, want[11] += 2.0f * c.applied; break;
    case 2: {
      want[12] += c.applied;                        // domain 1, first population
      want[12 + 4 + (c.chirality ? 1 : 0)] -= c.applied;  // the balancing one of domain 3
      break;
    }
  }
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(after[i], want[i], 1e-6f) << i;
  // The undo: the overflow position set back, the negative shift.
  overflow = start;
  float back = -shift;
  Apply_Configuration_Shift(kPattern, kPhase, c.parameter, overflow, map, back);
  const std::vector<float> restored = snapshot();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(restored[i], before[i], 1e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Places, AnnealShift,
    ::testing::Values(Shift_Case{"SharedAtomItems", 0, false, 0.5f, 0.1f, 0.1f, false},
                      Shift_Case{"SharedPhaseSlots", 1, false, 0.5f, -0.25f, -0.25f, false},
                      Shift_Case{"DomainWithinBounds", 2, false, 0.5f, 0.2f, 0.2f, false},
                      Shift_Case{"DomainHalvedOnce", 2, false, 0.5f, 0.8f, 0.4f, true},
                      Shift_Case{"DomainHalvedUpwards", 2, false, 0.5f, -0.9f, -0.45f, true},
                      Shift_Case{"ChiralityBalancesTheSecond", 2, true, 0.6f, 0.8f, 0.4f, true},
                      Shift_Case{"BalanceOutsideStopsAtZero", 2, false, 1.5f, 0.3f, 0.0f, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---------------------------------------------------------------------------
// The trial values of the run, replayed from the deviates.
// ---------------------------------------------------------------------------
float constant_cost(int, int, int, float) { return 12.5f; }

struct Trial_Case {
  const char* name;
  bool periodic;
  int nalgor;
  float step = 0.15f;  // the user's step (DVX); the range is 0.2
};
void PrintTo(const Trial_Case& c, std::ostream* os) { *os << c.name; }
class AnnealTrials : public Anneal_Test, public ::testing::WithParamInterface<Trial_Case> {};

TEST_P(AnnealTrials, FollowTheDeviatesWithWrapClampAndSteps) {
  const Trial_Case& c = GetParam();
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  const float lo = 0.2f, hi = 0.4f, dvx = c.step;
  add_parameters({{1, lo, hi, {{1, 1, 1.0f}}}});
  auto& a = job::Job().Arrays;
  a.JPOUT(0) = c.periodic ? 1 : 0;
  a.DVX(0) = dvx;
  job::Atom(1).P[0] = 0.3f;
  run_settings(777, 2.0f, 2, 4);
  auto& ctl = job::Job().Control;
  ctl.InitConf = 1;
  ctl.NumThCyc = 1;
  ctl.Accept = 0.0f;
  ctl.NAlgor = c.nalgor;
  Set_Cost_Override(&constant_cost);
  Simulated_Annealing_Run(kPattern, 1);
  // Replay: the generator seeded as the run seeds it; one deviate per move.
  const std::array<std::int32_t, 8> seed = {777, 777, 777, 777, 777, 777, 777, 777};
  job::Init_Random_Seed(seed);
  float x = 0.3f, d = c.nalgor == 0 ? hi - lo : dvx;
  std::vector<float> want;
  for (int nt = 1; nt <= 2; ++nt) {
    for (int cyc = 1; cyc <= 4; ++cyc) {
      float t = x + (2.0f * tavelox::random::uniform_deviate() - 1.0f) * d;
      if (c.periodic) {
        // Whole turns of the range until the value lies in it.
        while (t < lo) t += hi - lo;
        while (t > hi) t -= hi - lo;
      } else {
        t = std::clamp(t, lo, hi);
      }
      x = t;
      want.push_back(x);
    }
    // Every move accepted: r = 1, so adapting steps grow by 1 + 2 (0.4 / 0.4).
    if (c.nalgor != 2) d = std::min(d * 3.0f, hi - lo);
  }
  std::istringstream cfg(read_text_file(code() + ".cfg"));
  std::string line;
  std::vector<float> got;
  while (std::getline(cfg, line))
    if (!line.empty() && line[0] != '!') got.push_back(std::stof(line.substr(24, 10)));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 6e-5f) << i;
    EXPECT_GE(got[i], lo);
    EXPECT_LE(got[i], hi);
  }
  // The .anl step column: the initial step, then the adapted (or kept) one.
  std::istringstream anl(read_text_file(code() + ".anl"));
  std::vector<float> steps;
  while (std::getline(anl, line))
    if (!line.empty() && line[0] != '!') steps.push_back(std::stof(line.substr(34, 10)));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_NEAR(steps[0], c.nalgor == 0 ? hi - lo : dvx, 1e-4f);
  EXPECT_NEAR(steps[1], c.nalgor == 2 ? dvx : hi - lo, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(
    Moves, AnnealTrials,
    ::testing::Values(Trial_Case{"PeriodicFullRange", true, 0}, Trial_Case{"PeriodicUserStep", true, 1},
                      Trial_Case{"PeriodicFixedStep", true, 2}, Trial_Case{"ClampedFullRange", false, 0},
                      Trial_Case{"ClampedUserStep", false, 1}, Trial_Case{"ClampedFixedStep", false, 2},
                      // Steps of two and a half ranges: a periodic value turns as often as it
                      // takes, a clamped one stops at the limit.
                      Trial_Case{"PeriodicWideUserStep", true, 1, 0.5f},
                      Trial_Case{"PeriodicWideFixedStep", true, 2, 0.5f},
                      Trial_Case{"ClampedWideFixedStep", false, 2, 0.5f}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A random start writes the first place and moves the bound ones by their
// multipliers; a flagged parameter of a phase without domains starts in its limits.
TEST_F(Anneal_Test, RandomStartMovesBoundPlacesByTheirMultipliers) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}, {2, 1, -1.0f}}}, {2, 0.5f, 0.6f, {{1, 4, 1.0f}}}});
  auto& a = job::Job().Arrays;
  a.VX(1) = 1.0f;  // flagged (negative step in the file), no domains
  a.DVX(1) = 0.01f;
  const float x2 = job::Atom(2).P[0];
  job::Atom(1).P[3] = -7.0f;
  run_settings(17, 2.0f, 1, 2);
  job::Job().Control.NumThCyc = 1;
  job::Job().Control.Nsolu = 1;
  float start1 = 0.0f;
  Set_Cost_Override([](int, int, int evaluation, float) { return evaluation == 1 ? 0.0f : 5.0f; });
  Simulated_Annealing_Run(kPattern, 2);
  // Solution 1 is the start (every later trial costs more); it is applied at the end.
  start1 = job::Atom(1).P[0];
  const float x1_old = static_cast<float>(anneal_toy().st.atoms[0].p[0]);
  EXPECT_NEAR(job::Atom(2).P[0] - x2, -(start1 - x1_old), 1e-6f);
  EXPECT_GE(job::Atom(1).P[3], 0.5f);
  EXPECT_LE(job::Atom(1).P[3], 0.6f);
}

// A random start of a phase with domains: the flagged populations and one
// more draw, divided by their sum, go to the populations and the balancing
// one, so that the populations sum to 1; every move rejected keeps them.
float rejecting_cost(int, int, int evaluation, float current) { return evaluation == 1 ? 1.0f : current + 1.0e9f; }
TEST_F(Anneal_Test, RandomStartOfDomainPopulationsSumsToOne) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{1, 0.1f, 0.9f, {}}, {2, 0.2f, 0.6f, {}}});
  auto& d = codes::Phase_Areas(kPhase).Domains;
  d.N_Domains = 3;
  d.Pop[0][0] = {0.5f, 1.0f, 1.0f, 1.0f};
  d.Pop[1][0] = {0.3f, 1.0f, 2.0f, 1.0f};
  d.Pop[2][0] = {0.2f, 0.0f, 0.0f};
  auto& a = job::Job().Arrays;
  a.VX(0) = a.VX(1) = 1.0f;
  a.DVX(0) = a.DVX(1) = 0.05f;
  run_settings(2027, 2.0f, 1, 3);
  job::Job().Control.NumThCyc = 1;
  Set_Cost_Override(&rejecting_cost);
  // The draws: two flagged values and one more in the limits of the last.
  const std::array<std::int32_t, 8> seed = {2027, 2027, 2027, 2027, 2027, 2027, 2027, 2027};
  job::Init_Random_Seed(seed);
  const double u1 = tavelox::random::uniform_deviate() * 0.8 + 0.1;
  const double u2 = tavelox::random::uniform_deviate() * 0.4 + 0.2;
  const double u3 = tavelox::random::uniform_deviate() * 0.4 + 0.2;
  const double sum = u1 + u2 + u3;
  Simulated_Annealing_Run(kPattern, 2);
  ASSERT_FALSE(job::recording_front_end().stop_requested());
  EXPECT_NEAR(d.Pop[0][0].Value, u1 / sum, 1e-6);
  EXPECT_NEAR(d.Pop[1][0].Value, u2 / sum, 1e-6);
  EXPECT_NEAR(d.Pop[2][0].Value, u3 / sum, 1e-6);
  EXPECT_NEAR(d.Pop[0][0].Value + d.Pop[1][0].Value + d.Pop[2][0].Value, 1.0, 1e-6);
}

// ---------------------------------------------------------------------------
// Location map, snapshot, setting, orbits.
// ---------------------------------------------------------------------------
TEST_F(Anneal_Test, LocationMapCodesAndCounts) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{4, 0.0f, 1.0f, {{1, 2, 1.0f}, {2, 3, 1.0f}, {2, 5, 1.0f}}}, {7, 0.0f, 1.0f, {}}});
  auto& d = codes::Phase_Areas(kPhase).Domains;
  d.N_Domains = 3;
  d.Pop[1][1].Number = 7.0f;  // the opposite chirality of domain 2
  Location_Map map;
  Locate_Refined_Parameters(kPattern, kPhase, 2, 0, 2, map);
  EXPECT_EQ(map.Count, (std::vector<int>{3, -1}));
  EXPECT_EQ(map.Atoms[0], 65 * 1 + 2);
  ASSERT_EQ(map.Atoms.size(), 4u);
  EXPECT_EQ(map.Atoms[2], 65 * 2 + 3);
  EXPECT_EQ(map.Atoms[3], 65 * 2 + 5);
  EXPECT_EQ(map.Domains[1], 5);
}

TEST_F(Anneal_Test, SnapshotAndSettingOfAParameter) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{3, 0.0f, 1.0f, {{1, 2, 1.0f}, {2, 2, -2.0f}}}});
  auto& a = job::Job().Arrays;
  const float y1 = job::Atom(1).P[1], y2 = job::Atom(2).P[1];
  Snapshot_Phase_Parameters(kPattern, kPhase, 0, 2);
  EXPECT_EQ(a.IANA(2), 1);
  EXPECT_FLOAT_EQ(a.DVX(2), y1);
  Set_Configuration_Parameter(kPattern, kPhase, 0, 2, 3, 0.5f);
  EXPECT_FLOAT_EQ(job::Atom(1).P[1], 0.5f);
  EXPECT_FLOAT_EQ(a.DERIV(2), y1);
  EXPECT_FLOAT_EQ(a.SHF(2), 0.5f - y1);
  EXPECT_NEAR(job::Atom(2).P[1], y2 - 2.0f * (0.5f - y1), 1e-6f);
  // A number no place carries changes nothing but IANA.
  for (std::size_t i = 0; i < a.IANA.size(); ++i) a.IANA(i) = 1;
  const float before = job::Atom(1).P[1];
  Set_Configuration_Parameter(kPattern, kPhase, 0, 2, 9, 0.9f);
  for (std::size_t i = 0; i < a.IANA.size(); ++i) EXPECT_EQ(a.IANA(i), 0);
  EXPECT_EQ(job::Atom(1).P[1], before);
}

TEST_F(Anneal_Test, AtomOrbitsListedWithLabelsInTheFirstCallOnly) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  ASSERT_EQ(tavelox::textio::open_unit_capture(30), 0);
  Write_Atom_Orbits(kPhase, 0, 30);
  Write_Atom_Orbits(kPhase, 0, 30);
  const std::string out = tavelox::textio::captured_text(30);
  tavelox::textio::close_unit(30);
  // Lines 3F14.8, 10X, A16 with the sites' images of sgtbx in operator order.
  std::istringstream in(out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  const Anneal_Toy& toy = anneal_toy();
  ASSERT_EQ(lines.size(), 2u * (1u + toy.images[0].size() + toy.images[1].size()));
  std::size_t at = 0;
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(lines[at++], "   ");
    for (std::size_t a = 0; a < 2; ++a)
      for (const auto& im : toy.images[a]) {
        const std::string& l = lines[at++];
        ASSERT_EQ(l.size(), 68u) << l;
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(l.substr(14 * c, 14)), im[c], 1e-6) << l;
        EXPECT_EQ(l.substr(42, 10), std::string(10, ' '));
        const std::string label = call == 0 ? (a == 0 ? "Fe    Fe1       " : "Si    Si1       ") : std::string(16, ' ');
        EXPECT_EQ(l.substr(52), label);
      }
  }
}

}  // namespace
}  // namespace refine::search::test
