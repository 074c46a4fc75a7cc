// The fast and TCH constant-wavelength routes: on a job admitted to them
// (crystal phase, no resolution file, no microstructure) YC and every
// derivative equal the general route's; their derivatives of YC equal
// central differences (fast: functions 5, 7, 12; TCH: asymmetry on and off,
// both forms of the axial-divergence pair); the route choice and the
// admission checks; Nuclear_SF_Crystal_Opt against the crystal routine of
// the scattering module (value, stored parts, phase, derivatives) and
// against central differences.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"
#include "refine/scattering/scattering.h"
#include "testing/test_support_fixture_table.h"

namespace refine::pattern::test {
namespace {

// Runs a small job through the reflection stage and profile sum that a case selects, and holds the
// result against a second calculation: the general route, differences of YC or F^2, another
// structure factor routine, or a table of stored values. Slots, atoms and arrays are global, which
// dictates the order in the tests: build the job, put in the atoms, number the refined items, run,
// and copy out results before the next calculation overwrites them. The fields of a case also make
// up its test name, so two cases of a suite must differ in at least one of them.
struct Route_Case {
  int fn = 5;
  bool asym = false;
  bool tch = false;
};
void PrintTo(const Route_Case& c, std::ostream* os) {
  *os << (c.tch ? "TCH" : "fast") << " function " << c.fn << (c.asym ? " asymmetric" : "");
}
// Googletest needs a distinct name of letters, digits and underscores for each case: {5, false,
// false} gives FastF5 and {7, true, true} gives TchF7Asym.
std::string route_name(const ::testing::TestParamInfo<Route_Case>& i) {
  return std::string(i.param.tch ? "Tch" : "Fast") + "F" + std::to_string(i.param.fn) + (i.param.asym ? "Asym" : "");
}

// The items refined together: scale, U, W, cell A, x and B of atom 1, Zero,
// SyCos, and per function its shape items.
void refine_items(int fn, bool asym) {
  // Numbers are given in call order without gaps, and the last one becomes the parameter count.
  // Function 5 without asymmetry ends at 6 + 2 + 2 = 10, function 7 with it at 6 + 2 + 2 + 1 + 2 =
  // 13.
  int number = 0;
  auto give = [&](job::Parameter_Slot& s, float mult) {
    s.Number = ++number;
    s.Multiplier = mult;
  };
  // The multipliers differ in sign and size, so a route that leaves one out or applies it twice no
  // longer matches.
  give(phase_slot(1), 1.0f);
  give(phase_slot(3), -1.0f);
  give(phase_slot(5), 0.5f);
  give(phase_slot(6), 1.0f);
  give(global_slot(1), 1.0f);
  give(global_slot(2), -0.5f);
  if (fn == 5 || fn == 12) {
    give(phase_slot(17), 1.0f);
    give(phase_slot(15), 1.0f);
  }
  if (fn == 7) {
    give(phase_slot(15), 1.0f);
    give(phase_slot(16), -1.0f);
  }
  // The axial-divergence pair S_L and D_L is refined only for the two functions that take it, and
  // only with the asymmetry on.
  if ((fn == 7 || fn == 12) && asym) {
    give(phase_slot(41), 1.0f);
    give(phase_slot(42), 1.0f);
  }
  if (asym) give(phase_slot(14), 1.0f);
  // Items 1 and 4 are x and B. Atoms keep their numbers and multipliers in the arrays N and M, not
  // in a Parameter_Slot, so they cannot go through give().
  for (int item : {1, 4}) {
    job::Atom(1).N[static_cast<std::size_t>(item - 1)] = ++number;
    job::Atom(1).M[static_cast<std::size_t>(item - 1)] = 1.0f;
  }
  job::Job().Control.Refined_Parameter_Count = number;
}

class Route_Equality : public ::testing::TestWithParam<Route_Case> {};

TEST_P(Route_Equality, YcAndDerivativesEqualTheGeneralRoute) {
  const Route_Case c = GetParam();
  Small_Job job;
  job.build(c.fn, c.asym);
  Oxygen_Phase(0);
  refine_items(c.fn, c.asym);
  // The route must admit the job before it is run on it; a refusal ends the test here rather than
  // as a difference in YC.
  ASSERT_TRUE(c.tch ? Check_Phase_Kinds_CW_TCH(1) : Check_Phase_Kinds_CW_Opt(1));
  std::vector<double> yg, yr;
  std::vector<std::vector<float>> dg, dr;
  // The general route goes first and its results are copied into yg and dg. The second run works
  // on the same job and writes to the same arrays.
  ASSERT_TRUE(job.cycle(yg, &dg));
  if (c.tch) {
    ASSERT_TRUE(job.cycle_route(&Reflection_Terms_CW_TCH, &Profile_Sum_CW_TCH, yr, &dr));
  } else {
    ASSERT_TRUE(job.cycle_route(&Reflection_Terms_CW_Opt, &Profile_Sum_CW_Opt, yr, &dr));
  }
  const int np = job::Job().Control.Refined_Parameter_Count;
  // The largest size of each parameter's derivative over the pattern sets its scale. A limit
  // relative to each point would fail wherever a derivative passes through zero: with a maximum of
  // 50, every point may differ by 0.005. The 1e-12 added below serves a derivative that is zero
  // throughout.
  std::vector<double> dmax(static_cast<std::size_t>(np), 0.0);
  for (std::size_t i = 0; i < yg.size(); ++i)
    for (std::size_t m = 0; m < dg[i].size(); ++m) dmax[m] = std::max(dmax[m], std::fabs(static_cast<double>(dg[i][m])));
  for (std::size_t i = 0; i < yg.size(); ++i) {
    EXPECT_NEAR(yr[i], yg[i], 1e-5 * std::fabs(yg[i])) << "point " << i + 1;
    // The inner loop indexes dr[i] by the size of dg[i], so unequal sizes have to stop the test
    // first.
    ASSERT_EQ(dr[i].size(), dg[i].size());
    for (std::size_t m = 0; m < dg[i].size(); ++m)
      EXPECT_NEAR(dr[i][m], dg[i][m], 1e-4 * dmax[m] + 1e-12) << "point " << i + 1 << " parameter " << m + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, Route_Equality,
                         ::testing::Values(Route_Case{5, false, false}, Route_Case{5, true, false},
                                           Route_Case{7, false, false}, Route_Case{7, true, false},
                                           Route_Case{12, true, false}, Route_Case{7, false, true},
                                           Route_Case{7, true, true}),
                         route_name);

// ---------------------------------------------------------------------------
// Derivatives through YC against central differences.
// ---------------------------------------------------------------------------
struct Fd_Case {
  Route_Case route;
  Item_Ref item;
  float step = 1e-3f;
  // More than a label: a name that begins with Cell keeps the oxygen atoms out, and SL and DL
  // select their own tolerance. Renaming an entry in fd_cases can change what is tested.
  const char* name = "";
  // Sets D_L to zero before the run, whichever item is refined.
  bool sum_form = false;
};
void PrintTo(const Fd_Case& c, std::ostream* os) {
  PrintTo(c.route, os);
  *os << " " << c.name << " multiplier " << c.item.multiplier << (c.sum_form ? " sum form" : "");
}
class Route_Derivatives : public ::testing::TestWithParam<Fd_Case> {};

TEST_P(Route_Derivatives, AnalyticalDerivativeOfYcEqualsCentralDifferences) {
  const Fd_Case c = GetParam();
  Small_Job job;
  job.build(c.route.fn, c.route.asym);
  // The cell also moves s^2 of the form and temperature factors, which no
  // route differentiates: the cell items on the fixed-F^2 phase.
  if (std::string(c.name).rfind("Cell", 0) != 0) Oxygen_Phase(0);
  if (c.sum_form) phase_slot(42).Value = 0.0f;  // D_L below 1e-5: the sum form
  // Bound to the live slot once the job is built and D_L settled, so s.Value passed below is the
  // value the differences are taken around.
  job::Parameter_Slot& s = c.item.get();
  s.Number = 1;
  s.Multiplier = c.item.multiplier;
  job::Job().Control.Refined_Parameter_Count = 1;
  // Relative_Derivative_Error gets the whole cycle as a callback, so the reflection stage is
  // repeated for each moved value and changes of width and position reach YC.
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    if (c.route.tch) return job.cycle_route(&Reflection_Terms_CW_TCH, &Profile_Sum_CW_TCH, y, d, order);
    return job.cycle_route(&Reflection_Terms_CW_Opt, &Profile_Sum_CW_Opt, y, d, order);
  };
  const double err = Relative_Derivative_Error(run, s.Value, c.item.multiplier, c.step);
  ASSERT_GE(err, 0.0) << "no derivative";
  // With the asymmetry on, the axial-divergence kernel of functions 7 and 12
  // gives its derivatives by the position to about 1 %, by S_L to a few per
  // cent and by D_L to about 20 % of its own differences (as on the general
  // route); everything else to 1e-3.
  double tolerance = 1e-3;
  // The wider limits apply to every item of functions 7 and 12 with asymmetry, Scale included: 0.3
  // for DL, 0.08 for SL and 0.02 for the rest. Function 5 stays at 1e-3 even with its asymmetry
  // on.
  const std::string name = c.name;
  if ((c.route.fn == 7 || c.route.fn == 12) && c.route.asym)
    tolerance = name == "DL" ? 0.3 : name == "SL" ? 8e-2 : 2e-2;
  EXPECT_LE(err, tolerance);
}

std::vector<Fd_Case> fd_cases() {
  using W = Item_Ref::Where;
  struct It {
    W where;
    int slot;
    float step;
    const char* name;
  };
  // Steps well above the resolution of single-precision positions (the
  // differences are extrapolated).
  const std::vector<It> common = {{W::Phase, 1, 1e-4f, "Scale"},     {W::Phase, 3, 2e-3f, "U"},
                                  {W::Phase, 4, 1e-3f, "V"},         {W::Phase, 5, 2e-3f, "W"},
                                  {W::Phase, 34, 4e-4f, "GSize"},    {W::Phase, 6, 4e-5f, "CellA"},
                                  {W::Phase, 11, 1.5e-4f, "CellF"},  {W::Global, 1, 0.01f, "Zero"},
                                  {W::Global, 2, 0.01f, "SyCos"},    {W::Global, 3, 0.02f, "SySin"}};
  const float mults[] = {1.0f, -1.0f, 0.5f};
  std::vector<Fd_Case> out;
  int m = 0;
  auto add = [&](Route_Case r, const It& it, bool sum_form = false) {
    Fd_Case c;
    c.route = r;
    c.item.where = it.where;
    c.item.slot = it.slot;
    // The counter is shared by all calls. As the common list has ten items and there are three
    // multipliers, an item moves on by one multiplier from route to route: Scale gets 1, -1, 0.5,
    // 1 and -1 over the five routes.
    c.item.multiplier = mults[m++ % 3];
    c.step = it.step;
    c.name = it.name;
    c.sum_form = sum_form;
    out.push_back(c);
  };
  for (Route_Case r : {Route_Case{5, true, false}, Route_Case{7, true, false}, Route_Case{12, true, false},
                       Route_Case{7, false, true}, Route_Case{7, true, true}})
    for (const It& it : common) add(r, it);
  add({5, true, false}, {W::Phase, 17, 0.01f, "EtaPV"});
  // Slot 15 takes a step ten times smaller for function 5 than for function 7 below.
  add({5, true, false}, {W::Phase, 15, 2e-4f, "Xtan"});
  add({5, true, false}, {W::Phase, 14, 2e-3f, "Asym1"});
  add({5, true, false}, {W::Phase, 37, 1e-3f, "Asym4"});
  add({12, true, false}, {W::Phase, 17, 0.01f, "EtaPV"});
  for (Route_Case r : {Route_Case{7, true, false}, Route_Case{7, true, true}, Route_Case{7, false, true}}) {
    add(r, {W::Phase, 15, 2e-3f, "Xtan"});
    add(r, {W::Phase, 16, 2e-3f, "Ycos"});
  }
  // Only cases with asymmetry appear here, because S_L and D_L act through the axial-divergence
  // kernel.
  for (Route_Case r : {Route_Case{7, true, false}, Route_Case{12, true, false}, Route_Case{7, true, true}}) {
    add(r, {W::Phase, 41, 1e-3f, "SL"});
    add(r, {W::Phase, 42, 1e-3f, "DL"});
  }
  // S_L once more, now with D_L = 0. A D_L step of 1e-3 from there would leave the range below
  // 1e-5 in which the sum form applies, so S_L alone checks this form.
  add({7, true, true}, {W::Phase, 41, 1e-3f, "SL"}, true);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Items, Route_Derivatives, ::testing::ValuesIn(fd_cases()),
                         [](const ::testing::TestParamInfo<Fd_Case>& i) {
                           // An example is TchF7Asym_SL_Minus_SumForm, the last entry of the list.
                           // The final suffix keeps it apart from the S_L case with a nonzero D_L.
                           const float m = i.param.item.multiplier;
                           return std::string(i.param.route.tch ? "Tch" : "Fast") + "F" +
                                  std::to_string(i.param.route.fn) + (i.param.route.asym ? "Asym" : "") + "_" +
                                  i.param.name + (m < 0.0f ? "_Minus" : m < 1.0f ? "_Half" : "") +
                                  (i.param.sum_form ? "_SumForm" : "");
                         });

// ---------------------------------------------------------------------------
// Route choice and admission.
// ---------------------------------------------------------------------------
TEST(Route_Choice, ShiftOrMicrostructureSendsThePatternToTheGeneralRoute) {
  // The test is one chain: each expectation starts from the state the lines before it left, so a
  // line cannot be moved or removed without checking those that follow.
  job::Job().Control.Nph = 1;
  job::Phase(1).Jbt = 0;
  job::Phase_Pattern(1, 1).Contribution = 1;
  job::Phase_Pattern(1, 1).Npr = 5;
  EXPECT_EQ(Choose_Pattern_Route(1, 5), Pattern_Route::Fast);
  EXPECT_EQ(Choose_Pattern_Route(1, 0), Pattern_Route::General);
  job::Microstructure(1).ModS = 1;
  EXPECT_EQ(Choose_Pattern_Route(1, 1), Pattern_Route::General);
  // Cleared again so that the microstructure is not what decides the choices below.
  job::Microstructure(1).ModS = 0;
  job::Phase_Pattern(1, 1).Npr = 7;
  EXPECT_EQ(Choose_Pattern_Route(1, 10), Pattern_Route::Tch);
  job::Phase_Pattern(1, 1).Npr = 5;
  EXPECT_EQ(Choose_Pattern_Route(1, 12), Pattern_Route::General);
  // Neither the fast nor the TCH route moves a peak by the phase's own
  // zero and displacement terms.
  job::Phase_Pattern(1, 1).Ph_Shift = 1;
  // The same arguments gave Fast above, and those of the function 7 call below gave Tch; the
  // phase's own shift is the only thing that has changed.
  EXPECT_EQ(Choose_Pattern_Route(1, 5), Pattern_Route::General);
  job::Phase_Pattern(1, 1).Npr = 7;
  EXPECT_EQ(Choose_Pattern_Route(1, 10), Pattern_Route::General);
  job::Phase_Pattern(1, 1).Npr = 5;
  job::Phase_Pattern(1, 1).Ph_Shift = 0;
  // The arguments are again those that gave Fast at the start, which shows that Uni decides before
  // the function or the second argument does.
  job::Pattern(1).Uni = 1;
  EXPECT_EQ(Choose_Pattern_Route(1, 5), Pattern_Route::Time_Of_Flight);
  job::Pattern(1).Uni = 2;
  EXPECT_EQ(Choose_Pattern_Route(1, 5), Pattern_Route::Energy);
}

TEST(Route_Choice, ChecksRefuseWhatTheRouteCannotCalculate) {
  struct Case {
    int jbt, fn;
    bool fast, tch;
  };
  // Jbt 0 with function 7 is the one row both routes take. Function 5 and Jbt 2 with function 12
  // go to the fast route alone, Jbt 4 and 1 to TCH alone, and Jbt 6 and function 11 to neither.
  for (const Case c : {Case{0, 5, true, false}, Case{2, 12, true, false}, Case{0, 7, true, true},
                       Case{4, 7, false, true}, Case{6, 7, false, false}, Case{1, 7, false, true},
                       Case{0, 11, false, false}}) {
    SCOPED_TRACE("Jbt " + std::to_string(c.jbt) + " function " + std::to_string(c.fn));
    for (int route = 0; route < 2; ++route) {
      // Clears the stop of the previous check, so that the one tested at the end of the loop can
      // only come from this call.
      job::recording_front_end().clear();
      job::Job().Control.Nph = 1;
      job::Phase(1).Jbt = c.jbt;
      // The settings go to pattern 3 and the checks are called for pattern 3, so a check that
      // looked at the first pattern instead would be caught.
      job::Phase_Pattern(1, 3).Contribution = 1;
      job::Phase_Pattern(1, 3).Npr = c.fn;
      const bool ok = route == 0 ? Check_Phase_Kinds_CW_Opt(3) : Check_Phase_Kinds_CW_TCH(3);
      EXPECT_EQ(ok, route == 0 ? c.fast : c.tch) << "route " << route;
      // A refusal has two signs that must agree: the returned false and the stop requested from
      // the front end.
      EXPECT_EQ(job::recording_front_end().stop_requested(), !ok);
    }
  }
}

// ---------------------------------------------------------------------------
// Nuclear_SF_Crystal_Opt.
// ---------------------------------------------------------------------------
struct Sf_Case {
  // Only the pointer is kept, so the text must outlive the case, as a literal or the fixture row
  // it is taken from does.
  const char* group;
  bool aniso;
  int jtyp;  // 0 X-rays with f', f''; 1 neutrons
};
void PrintTo(const Sf_Case& c, std::ostream* os) {
  *os << c.group << (c.aniso ? " anisotropic" : "") << (c.jtyp == 1 ? " neutrons" : " X-rays");
}
class Crystal_Opt : public ::testing::TestWithParam<Sf_Case> {};

// The Small_Job is gone when this returns. What the tests use afterwards is the global job that it
// and the lines below have filled in.
void sf_setup(const Sf_Case& c) {
  Small_Job job;
  job.build(5, false);
  Oxygen_Phase(0, c.group);
  if (c.jtyp == 1) {
    auto& t = job::Species_Table(1);
    // The whole X-ray record is cleared before the single neutron entry goes in, and f' and f''
    // with it, so no X-ray term is left over.
    t.Species_Record[0].fill(0.0f);
    t.Species_Record[0][8] = 0.5803f;
    t.Species_F_Prime[0] = 0.0f;
    t.Species_F_Double_Prime[0] = 0.0f;
  }
  if (c.aniso) {
    job::Atom_Record& a = job::Atom(2);
    a.N_t = 2;
    const float b[6] = {0.004f, 0.006f, 0.005f, 0.001f, -0.0008f, 0.0005f};
    // P is 0-based, so indices 12 to 17 are items 13 to 18, the same ones that are numbered for
    // refinement below.
    for (std::size_t i = 0; i < 6; ++i) a.P[12 + i] = b[i];
  }
  job::Pattern(1).Fou = 1;
  // Atom 1 gets numbers 1 to 5, atom 2 gets 6 to 10 and its six anisotropic items 11 to 16. The
  // Move table in the test below relies on exactly this numbering.
  int number = 0;
  for (int g = 1; g <= 2; ++g)
    for (int item : {1, 2, 3, 4, 5}) {
      job::Atom(g).N[static_cast<std::size_t>(item - 1)] = ++number;
      job::Atom(g).M[static_cast<std::size_t>(item - 1)] = item == 2 ? -1.0f : 1.0f;
    }
  if (c.aniso)
    for (int item = 13; item <= 18; ++item) {
      job::Atom(2).N[static_cast<std::size_t>(item - 1)] = ++number;
      job::Atom(2).M[static_cast<std::size_t>(item - 1)] = 0.5f;
    }
  job::Job().Control.Refined_Parameter_Count = number;
}

TEST_P(Crystal_Opt, EqualsTheCrystalRoutineAndCentralDifferences) {
  const Sf_Case c = GetParam();
  sf_setup(c);
  const job::Phase_Control& ph = job::Phase(1);
  auto& a = job::Job().Arrays;
  const int np = job::Job().Control.Refined_Parameter_Count;
  const std::vector<std::array<float, 3>> hkl = {{1, 0, 0}, {2, 1, 0}, {1, 1, 2}, {-2, 3, 1}, {3, -1, 2}};
  for (std::size_t r = 0; r < hkl.size(); ++r) {
    const std::array<float, 3>& h = hkl[r];
    SCOPED_TRACE("reflection " + std::to_string(static_cast<int>(h[0])) + " " + std::to_string(static_cast<int>(h[1])) +
                 " " + std::to_string(static_cast<int>(h[2])));
    // M is 1/d^2 from the reciprocal metric. The cross terms are added once, so kMetric[3] to
    // kMetric[5] already hold the factor 2; a quarter of M is then (sin theta / lambda)^2.
    float M = 0.0f;
    for (std::size_t q = 0; q < 3; ++q) M += kMetric[q] * h[q] * h[q];
    M += kMetric[3] * h[1] * h[2] + kMetric[4] * h[0] * h[2] + kMetric[5] * h[0] * h[1];
    const float s2 = M / 4.0f;
    const int k = static_cast<int>(r) + 1;
    ++job::Job().Cycle.Cycle_Number;
    // Both routines write to the same DERIV. It is zeroed before each call so that values left by
    // one cannot pass as the result of the other.
    std::fill(a.DERIV.span().begin(), a.DERIV.span().end(), 0.0f);
    float ref = 0.0f;
    scattering::Nuclear_SF_Crystal(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, h, s2, ref);
    const std::vector<float> dref(a.DERIV.data(), a.DERIV.data() + np);
    // Taken before the second routine runs, because it stores its parts and phase in the same row.
    const float asfa = a.ASFA(r, 0), bsfa = a.BSFA(r, 0), phase = a.FHASEN(r, 0);
    std::fill(a.DERIV.span().begin(), a.DERIV.span().end(), 0.0f);
    float opt = 0.0f;
    Nuclear_SF_Crystal_Opt(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, h, s2, opt);
    ASSERT_GT(ref, 0.0f);
    // Systematic absences sum to rounding: absolute floors of the float sums.
    EXPECT_NEAR(opt, ref, 2e-5f * ref + 1e-5f);
    // The parts A and B grow with the root of F^2, and so does their limit: for F^2 = 100 it is
    // 1e-4 * 10 + 1e-5, about 0.001.
    EXPECT_NEAR(a.ASFA(r, 0), asfa, 1e-4f * std::sqrt(ref) + 1e-5f);
    EXPECT_NEAR(a.BSFA(r, 0), bsfa, 1e-4f * std::sqrt(ref) + 1e-5f);
    // A systematic absence has no phase and derivatives at the rounding level.
    if (ref < 1e-3f) continue;
    // The remainder takes out whole turns, so phases of 3.1415 and -3.1415 count as nearly equal.
    EXPECT_NEAR(std::remainder(a.FHASEN(r, 0) - phase, 6.2831853f), 0.0f, 1e-3f);
    float dmax = 0.0f;
    for (int m = 0; m < np; ++m) dmax = std::max(dmax, std::fabs(dref[static_cast<std::size_t>(m)]));
    for (int m = 0; m < np; ++m)
      EXPECT_NEAR(a.DERIV(static_cast<std::size_t>(m)), dref[static_cast<std::size_t>(m)], 2e-4f * dmax + 1e-5f)
          << "parameter " << m + 1;
    // Central differences of the routine itself (x of atom 1, B of atom 2, a beta).
    struct Move {
      int atom, item, number;
    };
    // Each entry is atom, item and parameter number, as numbered in sf_setup: item 4 of atom 2 is
    // 5 + 4 = 9, and item 16 is 10 + 4 = 14. Refining other items there shifts these numbers.
    std::vector<Move> moves = {{1, 1, 1}, {2, 4, 9}, {2, 5, 10}};
    if (c.aniso) moves.push_back({2, 16, 14});
    const std::vector<float> dopt(a.DERIV.data(), a.DERIV.data() + np);
    for (const Move mv : moves) {
      float& v = job::Atom(mv.atom).P[static_cast<std::size_t>(mv.item - 1)];
      const float mult = job::Atom(mv.atom).M[static_cast<std::size_t>(mv.item - 1)];
      const double step = mv.item >= 13 ? 2e-4 : mv.item == 4 ? 0.05 : 1e-3;
      // Returns F^2 with the item moved by dv. The derivatives are switched off meanwhile, and
      // both the switch and the item are put back, so every evaluation starts from the same
      // structure.
      auto eval = [&](double dv) {
        const float v0 = v;
        v = static_cast<float>(v0 + dv);
        float f2 = 0.0f;
        const bool keep = job::Job().Cycle.Derivative_Switch;
        job::Job().Cycle.Derivative_Switch = false;
        Nuclear_SF_Crystal_Opt(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, h, s2, f2);
        job::Job().Cycle.Derivative_Switch = keep;
        v = v0;
        return static_cast<double>(f2);
      };
      const double fd1 = (eval(step) - eval(-step)) / (2.0 * step);
      const double fd2 = (eval(0.5 * step) - eval(-0.5 * step)) / step;
      // The error of a central difference goes with the square of the step, so the half step has a
      // quarter of it and this combination cancels it. For x^3 at 1 with step 1, fd1 = 4 and fd2 =
      // 3.25 give (13 - 4) / 3 = 3, the exact slope.
      const double fd = (4.0 * fd2 - fd1) / 3.0;
      // DERIV holds the derivative by the refined parameter, which includes the item's multiplier,
      // so the difference by the item itself is multiplied by it.
      EXPECT_NEAR(dopt[static_cast<std::size_t>(mv.number - 1)], mult * fd, 2e-3 * dmax + 1e-5)
          << "atom " << mv.atom << " item " << mv.item;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Crystal_Opt,
                         ::testing::Values(Sf_Case{"P 1", false, 0}, Sf_Case{"P -1", false, 0},
                                           Sf_Case{"P 21/c", true, 0}, Sf_Case{"P 21 21 21", false, 1},
                                           Sf_Case{"C 2/c", true, 1}),
                         [](const ::testing::TestParamInfo<Sf_Case>& i) {
                           // Drops spaces and slashes and spells a minus as bar: P -1 becomes
                           // Pbar1Xray, and C 2/c becomes C2cAnisoNeutron.
                           std::string g;
                           for (const char* q = i.param.group; *q != 0; ++q)
                             if (std::isalnum(static_cast<unsigned char>(*q))) g += *q;
                             else if (*q == '-') g += "bar";
                           return g + (i.param.aniso ? "Aniso" : "") + (i.param.jtyp == 1 ? "Neutron" : "Xray");
                         });


// Against cctbx direct summation over the full group (committed values of
// scripts/pattern/crystal_opt_reference.py): F^2 m^2 and the phase of F(h).
TEST(Crystal_Opt_Reference, EqualsDirectSummationOfCctbx) {
  const auto rows = tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/crystal_opt_cctbx.tsv");
  ASSERT_FALSE(rows.empty());
  // Counts the reflections compared, so a table holding nothing but case rows does not pass.
  int checked = 0;
  std::string name;
  bool neutron = false;
  for (const auto& r : rows) {
    // A case row sets up a structure that holds for all rows after it, up to the next case row.
    // The other rows carry h, k, l, s^2, F^2 and the phase in columns 2 to 7.
    if (r[0] == "case") {
      name = r[1];
      const bool aniso = r[9] == "1";
      neutron = r[10] == "1";
      job::Reset_Job();  // a fresh job for each structure
      Reset_Pattern_State();
      sf_setup(Sf_Case{r[2].c_str(), aniso, neutron ? 1 : 0});
      if (aniso) job::Atom(2).P[3] = 0.0f;  // the reference atom is anisotropic only
      continue;
    }
    SCOPED_TRACE(name + " " + r[2] + " " + r[3] + " " + r[4]);
    const std::array<float, 3> h = {std::stof(r[2]), std::stof(r[3]), std::stof(r[4])};
    const float s2 = std::stof(r[5]);
    const double f2 = std::stod(r[6]), phase = std::stod(r[7]);
    const job::Phase_Control& ph = job::Phase(1);
    // F^2 cannot be negative, so this start value fails the comparison if the routine leaves opt
    // unset, even for an absent reflection.
    float opt = -1.0f;
    // Each reflection is calculated as number 1, so its phase is in row 0 of FHASEN and must be
    // read before the next call replaces it.
    Nuclear_SF_Crystal_Opt(1, 1, 1, ph.Nsym, ph.Nat, 0, ph.Cen, h, s2, opt);
    EXPECT_NEAR(opt, f2, 2e-5 * f2 + 1e-4);
    // A reflection with F^2 near zero has no meaningful phase, so only its F^2 is compared.
    if (f2 > 1e-3) {
      EXPECT_NEAR(std::remainder(static_cast<double>(job::Job().Arrays.FHASEN(0, 0)) - phase, 2.0 * M_PI), 0.0, 1e-3);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace refine::pattern::test
