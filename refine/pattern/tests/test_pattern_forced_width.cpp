// A Gaussian width whose square comes out negative is forced to 1e-10 and is
// then a constant: U, V, W, the size term, the cell and every other item that
// enters its square move nothing through it. On the small job the 112
// reflection gets HG^2 < 0 (V = -1, W = 0.3) while the 200 pair keeps a width;
// the analytical derivative of YC must equal central differences on every
// constant-wavelength route whose forced peak still reaches points (the TCH
// mix keeps the Lorentzian width; the split pseudo-Voigt keeps its other
// half), and for function 5 (the forced peak vanishes) as well.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"

namespace refine::pattern::test {
namespace test_pattern_forced_width {

enum class Route { General, Fast, Tch };

struct Forced_Case {
  Route route = Route::General;
  int fn = 5;
  bool asym = false;
  bool right_forced = false;  // function 11: the right half forced instead of the left
  Item_Ref item;
  float step = 1e-3f;
  const char* name = "";
};
void PrintTo(const Forced_Case& c, std::ostream* os) {
  *os << (c.route == Route::General ? "general" : c.route == Route::Fast ? "fast" : "TCH") << " function " << c.fn
      << (c.asym ? " asymmetric" : "") << (c.right_forced ? " right half forced" : "") << " " << c.name;
}

// The widths: the 112 reflection (tan theta 0.321) has HG^2 = 0.3 + Gs/cos^2
// - tan theta < 0, the 200 pair (tan theta 0.275) about 0.027. For function
// 11 the right half is given the same shape when it is the forced one.
void force_the_112_width(const Forced_Case& c) {
  const bool right = c.fn == 11 && c.right_forced;
  phase_slot(3).Value = right ? 0.02f : 0.0f;
  phase_slot(4).Value = right ? -0.01f : -1.0f;
  phase_slot(5).Value = right ? 0.03f : 0.3f;
  if (right) {
    phase_slot(46).Value = 0.0f;
    phase_slot(47).Value = -1.0f;
    phase_slot(48).Value = 0.3f;
  }
}

class Forced_Width : public ::testing::TestWithParam<Forced_Case> {};

TEST_P(Forced_Width, ItemsOfTheForcedWidthMoveNothingThroughIt) {
  const Forced_Case c = GetParam();
  Small_Job job;
  job.build(c.fn, c.asym);
  if (c.route != Route::General) Oxygen_Phase(0);
  force_the_112_width(c);
  job::Parameter_Slot& s = c.item.get();
  s.Number = 1;
  s.Multiplier = c.item.multiplier;
  job::Job().Control.Refined_Parameter_Count = 1;
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    switch (c.route) {
      case Route::Fast: return job.cycle_route(&Reflection_Terms_CW_Opt, &Profile_Sum_CW_Opt, y, d, order);
      case Route::Tch: return job.cycle_route(&Reflection_Terms_CW_TCH, &Profile_Sum_CW_TCH, y, d, order);
      default: return job.cycle(y, d, order);
    }
  };
  // The case is what it says: one width forced, one not.
  std::vector<double> y;
  ASSERT_TRUE(run(y, nullptr, true));
  const float forced = c.fn == 11 && c.right_forced ? job::Job().Arrays.HALFL(2, 0) : job::Job().Arrays.HALFG(2, 0);
  EXPECT_FLOAT_EQ(forced, 1.0e-10f);
  EXPECT_GT(job::Job().Arrays.HALFG(0, 0), 0.1f);

  const double err = Relative_Derivative_Error(run, s.Value, c.item.multiplier, c.step);
  ASSERT_GE(err, 0.0) << "no derivative";
  // The axial-divergence kernel of function 7 gives its derivatives to about
  // 1 % (as on the routes without a forced width).
  EXPECT_LE(err, c.fn == 7 && c.asym ? 2e-2 : 1e-3);
}

std::vector<Forced_Case> forced_cases() {
  using W = Item_Ref::Where;
  struct It {
    int slot;
    float step;
    const char* name;
  };
  const std::vector<It> width_items = {
      {3, 2e-3f, "U"}, {4, 1e-3f, "V"}, {5, 2e-3f, "W"}, {34, 4e-4f, "GSize"}, {1, 1e-4f, "Scale"}};
  const float mults[] = {1.0f, -1.0f, 0.5f};
  std::vector<Forced_Case> out;
  int m = 0;
  auto add = [&](Route r, int fn, bool asym, bool right, const It& it) {
    Forced_Case c;
    c.route = r;
    c.fn = fn;
    c.asym = asym;
    c.right_forced = right;
    c.item = Item_Ref{W::Phase, it.slot, mults[m++ % 3]};
    c.step = it.step;
    c.name = it.name;
    out.push_back(c);
  };
  struct R {
    Route route;
    int fn;
    bool asym;
  };
  for (const R r : {R{Route::General, 5, false}, R{Route::General, 7, false}, R{Route::General, 7, true},
                    R{Route::General, 11, false}, R{Route::Fast, 5, true}, R{Route::Fast, 7, false},
                    R{Route::Tch, 7, false}, R{Route::Tch, 7, true}})
    for (const It& it : width_items) add(r.route, r.fn, r.asym, false, it);
  // The cell moves the forced width and the position: only the position acts
  // (cell items on the phase of fixed F^2).
  add(Route::General, 7, false, false, {6, 4e-5f, "CellA"});
  add(Route::General, 11, false, false, {6, 1e-5f, "CellA"});
  // The Lorentzian items of function 7 act through H and eta as before.
  add(Route::General, 7, false, false, {15, 2e-4f, "Xtan"});
  add(Route::Tch, 7, false, false, {16, 2e-3f, "Ycos"});
  // Function 11 with its right half forced: the right-half items.
  for (const It& it : std::vector<It>{{46, 2e-3f, "URight"}, {47, 1e-3f, "VRight"}, {48, 2e-3f, "WRight"},
                                      {34, 4e-4f, "GSize"}, {3, 2e-3f, "U"}})
    add(Route::General, 11, false, true, it);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Routes, Forced_Width, ::testing::ValuesIn(forced_cases()),
                         [](const ::testing::TestParamInfo<Forced_Case>& i) {
                           const Forced_Case& c = i.param;
                           const char* r = c.route == Route::General ? "General" : c.route == Route::Fast ? "Fast" : "Tch";
                           return std::string(r) + "F" + std::to_string(c.fn) + (c.asym ? "Asym" : "") +
                                  (c.right_forced ? "RightForced" : "") + "_" + c.name;
                         });

}  // namespace test_pattern_forced_width
}  // namespace refine::pattern::test
