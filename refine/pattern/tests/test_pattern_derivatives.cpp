// Every analytic derivative of the calculated pattern on the general
// constant-wavelength route against central differences: each profile
// function (0-8, 11, 12) with the asymmetry correction off and on, every item
// that acts on the function, moved through its codeword (multipliers 1, -1
// and 0.5, and one number shared by items of two kinds).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"

namespace refine::pattern::test {
namespace {

using W = Item_Ref::Where;

struct Fd_Param {
  std::string name;
  std::vector<Item_Ref> items;
  float delta = 1e-4f;
  std::function<bool(int fn, bool asym)> applies = [](int, bool) { return true; };
  std::function<void()> setup = [] {};
  // Moves the parameter by d (default: each item by multiplier * d).
  std::function<void(float d)> move;
  bool kernel_sensitive = false;  // S_L and D_L through the axial-divergence kernel
};

bool any_of(int fn, std::initializer_list<int> fns) { return std::find(fns.begin(), fns.end(), fn) != fns.end(); }
auto only(std::initializer_list<int> fns) {
  std::vector<int> v(fns);
  return [v](int fn, bool) { return std::find(v.begin(), v.end(), fn) != v.end(); };
}

Fd_Param par(std::string name, std::vector<Item_Ref> items, float delta,
             std::function<bool(int, bool)> applies = [](int, bool) { return true; }) {
  Fd_Param f;
  f.name = std::move(name);
  f.items = std::move(items);
  f.delta = delta;
  f.applies = std::move(applies);
  return f;
}

std::vector<Fd_Param> parameters() {
  std::vector<Fd_Param> p;
  auto ph = [](int s, float m = 1.0f) { return Item_Ref{W::Phase, s, m}; };
  auto gl = [](int s, float m = 1.0f) { return Item_Ref{W::Global, s, m}; };
  p.push_back(par("Scale", {ph(1)}, 1e-4f));
  p.push_back(par("U_multiplier_minus1", {ph(3, -1.0f)}, 1e-3f));
  p.push_back(par("V_multiplier_half", {ph(4, 0.5f)}, 1e-3f));
  p.push_back(par("W", {ph(5)}, 1e-4f));
  p.push_back(par("G_Size", {ph(34)}, 2e-4f));
  const char* cells[] = {"Cell_A", "Cell_B", "Cell_C", "Cell_D", "Cell_E", "Cell_F"};
  // Steps that move the peaks by about 0.01 degree (the extrapolation keeps
  // the truncation error small; single-precision positions need the size).
  const float cell_steps[] = {4e-5f, 1.5e-4f, 4e-5f, 8e-5f, 4e-5f, 1.5e-4f};
  for (int c = 0; c < 6; ++c) p.push_back(par(cells[c], {ph(6 + c)}, cell_steps[c]));
  for (int c = 0; c < 3; ++c) {
    Fd_Param v = par(std::string("Vector_k") + "xyz"[c], {Item_Ref{W::Vector, c, c == 1 ? -1.0f : 1.0f}}, c == 0 ? 1.5e-3f : c == 1 ? 2e-3f : 1e-3f);
    v.setup = [] {
      job::Phase(1).Nvk = 1;
      codes::Vector(1, 1).K[0].Value = 0.05f;
      codes::Vector(1, 1).K[1].Value = 0.02f;
      codes::Vector(1, 1).K[2].Value = -0.03f;
      job::Job().Arrays.IHKL(2, 0) = 1;
    };
    p.push_back(v);
  }
  p.push_back(par("Zero", {gl(1)}, 0.01f));
  Fd_Param c0 = par("SyCos_cos_theta", {gl(2)}, 0.01f);
  c0.setup = [] {
    job::Pattern(1).Shift_Form_Flag = false;
    global_slot(2).Value = 0.02f;
  };
  p.push_back(c0);
  Fd_Param c1 = par("SyCos_cos_2theta", {gl(2)}, 0.01f);
  c1.setup = [] {
    job::Pattern(1).Shift_Form_Flag = true;
    global_slot(2).Value = 0.02f;
  };
  p.push_back(c1);
  p.push_back(par("SySin", {gl(3)}, 0.02f));
  Fd_Param lam = par("Lambda", {gl(9)}, 5e-4f);
  lam.move = [](float d) {
    job::Pattern_Control& pc = job::Pattern(1);
    const float r = pc.Lambda2 / pc.Lambda1;
    pc.Lambda1 += d;
    pc.Lambda2 = r * pc.Lambda1;
  };
  p.push_back(lam);
  for (int s : {95, 96, 97}) {
    Fd_Param z = par("phZero_item_" + std::to_string(s), {ph(s)}, 0.02f);
    z.setup = [] { job::Phase_Pattern(1, 1).Ph_Shift = 1; };
    p.push_back(z);
  }
  const int asym_slots[] = {14, 35, 36, 37};
  for (int a = 0; a < 4; ++a)
    p.push_back(par("Asym" + std::to_string(a + 1), {ph(asym_slots[a])}, 1e-3f, [](int, bool asym) { return asym; }));
  for (int s : {41, 42}) {
    Fd_Param a = par(s == 41 ? "S_L" : "D_L", {ph(s)}, 1e-3f, [](int fn, bool asym) { return asym && any_of(fn, {7, 12}); });
    a.kernel_sensitive = true;
    p.push_back(a);
  }
  Fd_Param strain = par("Strain_first_coefficient", {ph(18)}, 0.01f);
  strain.setup = [] {
    job::Microstructure(1).Str = 1;
    job::Microstructure(1).Strain_Model = 1;
    phase_slot(18).Value = 0.1f;
  };
  p.push_back(strain);
  for (int s : {51, 53}) {
    Fd_Param size = par("Size_item_" + std::to_string(s), {ph(s)}, 2e-3f, only({7}));
    size.setup = [] {
      job::Microstructure(1).Size_Model = 30;  // the quadratic size form of items 51..56
      phase_slot(51).Value = 0.05f;
      phase_slot(53).Value = 0.03f;
    };
    p.push_back(size);
  }
  Fd_Param shift = par("Shift_item_38", {ph(38)}, 0.04f);
  shift.setup = [] {
    job::Microstructure(1).ModS = 2;
    phase_slot(38).Value = 0.05f;
    for (std::size_t r = 0; r < 3; ++r) job::Job().Arrays.FHASEN(r, 0) = 1.0f;
  };
  p.push_back(shift);
  const float spec_values[] = {0.001f, 0.01f, 0.01f, 0.001f, 0.01f};
  for (int s = 0; s < 5; ++s) {
    Fd_Param sp = par("Special_item_" + std::to_string(s), {ph(98 + s)}, s == 2 ? 0.01f : 1e-3f);
    if (s == 1 || s == 3 || s == 4) sp.applies = only({7});
    sp.setup = [=] {
      job::Job().Arrays.SPEC_REF(2, 0) = 1;
      job::Job().Arrays.ICOD(2, 0) = 98;
      for (int i = 0; i < 5; ++i) phase_slot(98 + i).Value = spec_values[i];
    };
    p.push_back(sp);
  }
  Fd_Param po = par("Preferred_orientation_G1", {ph(12)}, 1e-3f);
  po.setup = [] {
    job::Pattern(1).Nor = 0;
    phase_slot(12).Value = 0.3f;
    phase_slot(13).Value = 0.7f;
  };
  p.push_back(po);
  Fd_Param bov = par("Bover", {ph(2)}, 0.05f);
  bov.setup = [] { phase_slot(2).Value = 0.1f; };
  p.push_back(bov);
  Fd_Param ratio = par("Ratio", {gl(13)}, 1e-3f);
  ratio.move = [](float d) { job::Pattern(1).Ratio[1] += d; };
  p.push_back(ratio);
  for (int s : {43, 45}) {
    Fd_Param l2 = par("Lambda2_width_item_" + std::to_string(s), {ph(s)}, 5e-4f);
    l2.setup = [] {
      job::Pattern(1).Lambda2_UVW_Given = 1;
      phase_slot(43).Value = 0.025f;
      phase_slot(44).Value = -0.01f;
      phase_slot(45).Value = 0.014f;
    };
    p.push_back(l2);
  }
  p.push_back(par("Background_B1", {gl(14)}, 0.1f));
  p.push_back(par("Background_B2_multiplier_minus1", {gl(15, -1.0f)}, 0.1f));
  // One number for items of two kinds.
  p.push_back(par("Scale_shares_Zero", {ph(1, 0.1f), gl(1, 0.5f)}, 0.02f));
  p.push_back(par("X_tan_shares_Zero", {ph(15), gl(1, 50.0f)}, 2e-4f, [](int fn, bool) { return any_of(fn, {4, 5, 6, 7, 11, 12}); }));
  p.push_back(par("EtaPV", {ph(17)}, 3e-3f, only({4, 5, 6, 11, 12})));
  p.push_back(par("X_tan", {ph(15)}, 2e-3f, only({4, 6, 7})));
  p.push_back(par("X_tan_eta", {ph(15)}, 2e-4f, only({5, 11, 12})));
  p.push_back(par("Y_cos", {ph(16)}, 5e-3f, only({4, 6, 7})));
    Fd_Param lor = par("LorStr", {ph(33)}, 0.02f, only({5, 7, 11, 12}));
  lor.setup = strain.setup;  // with function 7 the Lorentzian share acts through the strain width
  p.push_back(lor);
  p.push_back(par("Shp1", {ph(41)}, 2e-4f, only({4})));
  p.push_back(par("Shp1_left_width", {ph(41)}, 1e-4f, only({11})));
  p.push_back(par("Shp2", {ph(42)}, 5e-3f, only({4})));  // function 11: acts beyond 90 degrees only
  const float right_steps[] = {1e-3f, 1e-3f, 1e-3f, 5e-3f, 2e-4f};
  for (int s = 46; s <= 50; ++s)
    p.push_back(par("Right_half_item_" + std::to_string(s), {ph(s)}, right_steps[s - 46], only({11})));
  return p;
}

struct Fd_Case {
  int fn = 0;
  bool asym = false;
};
void PrintTo(const Fd_Case& c, std::ostream* os) { *os << "function " << c.fn << (c.asym ? " asymmetric" : ""); }

class Pattern_Derivatives : public ::testing::TestWithParam<Fd_Case> {};

TEST_P(Pattern_Derivatives, AgreeWithCentralDifferences) {
  const Fd_Case c = GetParam();
  for (const Fd_Param& par : parameters()) {
    if (!par.applies(c.fn, c.asym)) continue;
    SCOPED_TRACE(par.name);
    tavelox::test_support::run_resets();
    Small_Job job;
    job.build(c.fn, c.asym);
    par.setup();
    for (const Item_Ref& it : par.items) {
      it.get().Number = 1;
      it.get().Multiplier = it.multiplier;
    }
    job::Job().Control.Refined_Parameter_Count = 1;
    std::vector<double> y0;
    std::vector<std::vector<float>> d;
    ASSERT_TRUE(job.cycle(y0, &d)) << job::recording_front_end().stop_text();
    auto move = [&](float s) {
      if (par.move) return par.move(s);
      for (const Item_Ref& it : par.items) it.get().Value += it.multiplier * s;
    };
    // Central differences at delta and delta/2, extrapolated (Richardson):
    // the delta^2 term cancels, so the step can stay well above the
    // resolution of single-precision positions.
    auto central = [&](float h, std::vector<double>& out) {
      std::vector<double> yp, ym;
      move(h);
      const bool ok1 = job.cycle(yp, nullptr, false);
      move(-2.0f * h);
      const bool ok2 = job.cycle(ym, nullptr, false);
      move(h);
      out.resize(yp.size());
      for (std::size_t i = 0; i < yp.size(); ++i) out[i] = (yp[i] - ym[i]) / (2.0 * h);
      return ok1 && ok2;
    };
    std::vector<double> d1, d2;
    ASSERT_TRUE(central(par.delta, d1));
    ASSERT_TRUE(central(0.5f * par.delta, d2));
    // Points where the profile itself has a kink are left out: the centre of
    // the split peak (its second derivative jumps) and the nodes of the
    // numerical profile (linear between nodes); central differences across
    // a kink are only first order.
    std::vector<bool> skip(static_cast<std::size_t>(job.npts), false);
    if (c.fn == 11 || c.fn == 8) {
      const auto& tab = job::Job().Profiles.Numerical_Profile_Tables;
      for (int k = 1; k <= job.nrefl; ++k) {
        // The corrected position of the peak (the zero and displacement terms of the fixture).
        const float tt = reflections::REFS(k, 2, 1), hk = reflections::REFS(k, 1, 1);
        const float ttr = tt * 0.017453292f;
        const float cd = job::Pattern(1).Shift_Form_Flag ? std::cos(ttr) : std::cos(0.5f * ttr);
        const float pk = tt + global_slot(1).Value + global_slot(2).Value * cd + global_slot(3).Value * std::sin(ttr);
        for (int i = 0; i < job.npts; ++i) {
          const float x = job::Job().Arrays.TXV(static_cast<std::size_t>(i), 0);
          if (c.fn == 11 && std::fabs(x - pk) < 0.04f) skip[static_cast<std::size_t>(i)] = true;
          for (int jx = 0; c.fn == 8 && jx < tab.N_X; ++jx)
            if (std::fabs(x - (pk + tab.X[static_cast<std::size_t>(jx)] * hk)) < 0.04f) skip[static_cast<std::size_t>(i)] = true;
        }
      }
    }
    double amax = 0.0, emax = 0.0;
    int worst = 0;
    for (int i = 0; i < job.npts; ++i) {
      if (d[static_cast<std::size_t>(i)].empty() || skip[static_cast<std::size_t>(i)]) continue;
      const double an = d[static_cast<std::size_t>(i)][0];
      const double fd = (4.0 * d2[static_cast<std::size_t>(i)] - d1[static_cast<std::size_t>(i)]) / 3.0;
      amax = std::max(amax, std::fabs(an));
      if (std::fabs(fd - an) > emax) {
        emax = std::fabs(fd - an);
        worst = i + 1;
      }
    }
    ASSERT_GT(amax, 0.0) << "the parameter does not act";
    // With the asymmetry on, the profile of functions 7 and 12 is only
    // piecewise smooth in S_L and D_L: it has a kink wherever a node of the
    // kernel's quadrature crosses the inflection angle of the weight
    // function. Steps of 1e-3 on S_L = 0.02 and D_L = 0.01 cross several,
    // which the differences see as about 1e-2 (S_L) and 3e-2 (D_L) of the
    // largest derivative (a tenth of the step gives about 1e-3 and 6e-3).
    double tolerance = 1e-3;
    if ((c.fn == 7 || c.fn == 12) && c.asym && par.kernel_sensitive) tolerance = par.name == "D_L" ? 5e-2 : 2e-2;
    EXPECT_LE(emax / amax, tolerance) << "worst at point " << worst << ", largest derivative " << amax;
  }
}

std::vector<Fd_Case> cases() {
  std::vector<Fd_Case> v;
  for (int fn : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12})
    for (bool a : {false, true}) v.push_back({fn, a});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Functions, Pattern_Derivatives, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Fd_Case>& i) {
                           return "Function" + std::to_string(i.param.fn) + (i.param.asym ? "Asymmetric" : "");
                         });

}  // namespace
}  // namespace refine::pattern::test
