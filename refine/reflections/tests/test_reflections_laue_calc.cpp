// Laue intensities in the normal equations: RJAC (upper triangle) and VX of
// a small job (a group of harmonics, a dropped unobserved observation, two
// scale sets; domains with their populations) equal J^T W J and J^T W delta
// of a Jacobian of the groups' calculated intensities by central
// differences; the blocked rank-k update equals the plain sum.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_laue_support.h"

namespace refine::reflections::test {
namespace {

// Builds a small Laue job, runs the intensity routines on it and compares the normal equations
// they leave in VX and RJAC with ones assembled here from finite differences. The fixture reads
// eight observations into rows 200 down to 193, and groups() sums their FF and CORR into the
// intensities of closed groups. check_against_differences() shifts one live parameter at a time,
// recalculates, builds the Jacobian from those groups and then compares it with a run at the
// unshifted values. The last test needs no job and feeds Normal_Block with generated rows.
constexpr int kNpar = 5;

// Spacing in the orthorhombic 5, 6, 7 cell, from 1/d^2 = h^2/25 + k^2/36 + l^2/49. (2 0 0) gives
// 1/sqrt(4/25) = 2.5. The constants must follow the cell given to set_phase in SetUp.
float dspacing(int h, int k, int l) {
  return 1.0f / std::sqrt(static_cast<float>(h * h) / 25.0f + static_cast<float>(k * k) / 36.0f +
                          static_cast<float>(l * l) / 49.0f);
}

class Laue_Job : public Laue_Test {
 protected:
  void SetUp() override {
    Laue_Test::SetUp();
    job::Job_Data& j = job::Job();
    set_phase(1, "P 1", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
    job::Phase_Control& ph = job::Phase(1);
    ph.Nat = 2;
    ph.Nsym = 1;
    ph.Cen = 1;
    auto& t = job::Species_Table(1);
    const std::array<std::array<float, 3>, 2> x{{{0.1f, 0.2f, 0.3f}, {0.4f, 0.25f, 0.7f}}};
    for (int a = 1; a <= 2; ++a) {
      t.Species_Record[static_cast<std::size_t>(a - 1)][8] = a == 1 ? 2.0f : 3.0f;
      t.Atom_Species[static_cast<std::size_t>(a - 1)] = a;
      job::Atom(a).P = {};
      for (int c = 0; c < 3; ++c) job::Atom(a).P[static_cast<std::size_t>(c)] = x[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(c)];
      job::Atom(a).P[4] = 1.0f;
    }
    // Parameter numbers 1 to 5 are handed out below: x of atom 2, slot 1, slot 2, global slot 41
    // and global slot 1. Number n is row n - 1 of VX and RJAC, so the parameter lists in the tests
    // must keep this order.
    j.Control.Refined_Parameter_Count = kNpar;
    j.Cycle.Derivative_Switch = true;
    job::Atom(2).N[0] = 1;
    job::Atom(2).M[0] = 1.0f;
    auto& P = j.Phase_Parameters;
    P.slot(1, 1, 1) = {1.5f, 0.0f, 2, 1.0f};  // Sc1
    P.slot(1, 1, 2) = {0.8f, 0.0f, 3, 1.0f};  // Sc2 (a domain population in the domain routine)
    // The reciprocal metric of the cell (the domain routine's s^2).
    P.slot(1, 1, 6).Value = 1.0f / 25.0f;
    P.slot(1, 1, 7).Value = 1.0f / 36.0f;
    P.slot(1, 1, 8).Value = 1.0f / 49.0f;
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Inc_Spect = 1;
    pc.Det_Eff = 1;
    pc.Abs_Model = 0;
    job::Global_Slot(1, 41) = {0.3f, 0.0f, 4, 1.0f};
    // Has a value but number 0: it shapes the spectrum without taking a row in the normal
    // equations.
    job::Global_Slot(1, 42) = {-0.2f, 0.0f, 0};
    job::Global_Slot(1, 1) = {0.05f, 0.0f, 5, 1.0f};
    pc.SinL_Min = 0.05f;
    pc.SinL_Max = 0.7f;
    auto L = [](int h, int k, int l, float f2, float s, float nu, float lam) {
      return line(h, k, l, f2, s, dspacing(h, k, l), nu, lam);
    };
    // The first line lands in row 200 and the last in row 193. A negative intensity marks a member
    // whose sum runs on into the next line, so (1 0 0) joins (2 0 0) and (-1 0 1) joins (2 1 1).
    // (1 2 0), with 2.0 below its sigma of 5.0, is the dropped observation.
    laue_file(L(1, 0, 0, -1.0f, 1.0f, 10.0f, 2.0f) + L(2, 0, 0, 30.0f, 2.0f, 20.0f, 1.0f) +
              L(0, 1, 1, 40.0f, 3.0f, 5.0f, 1.5f) + L(1, 1, 1, 25.0f, 2.0f, 15.0f, 2.5f) +
              L(1, 2, 0, 2.0f, 5.0f, 0.0f, 1.2f) + L(-1, 0, 1, -1.0f, 1.0f, 30.0f, 2.8f) +
              L(2, 1, 1, 60.0f, 3.0f, 12.0f, 2.2f) + L(1, 0, -1, 20.0f, 2.0f, 8.0f, 1.7f));
    listing_of([] { Read_Laue_Intensities(1, 1); });
    ASSERT_FALSE(stopped()) << stop_text();
    arrays().ICOD(ri(197)) = 2;  // (1 1 1): the second scale set
    listing_of([] { Laue_Wavelength_Setup(); });
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unlinked
    // row.
    for (int r = 193; r <= 200; ++r) ASSERT_GT(Laue_Observation_Link(r, 1), 0) << r;
  }

  // Parallel lists with one entry per closed group: calculated sum, observed intensity and weight.
  struct Groups {
    std::vector<double> G, Y, w;
  };
  // The closed groups of the last calculation, by file order.
  static Groups groups(const std::function<double(int row)>& scale) {
    Groups g;
    auto& a = arrays();
    double G = 0.0;
    // File order runs from the highest row down, and a group's members must be met before the row
    // that closes it.
    for (int r = 200; r >= 193; --r) {
      const std::size_t i = ri(r);
      if (a.ICOD(i) != 0) G += scale(r) * a.FF(i) * a.CORR(i);
      const double Y = a.FOBS(i), s = a.SIGM(i);
      // A negative Y leaves G standing for the next row. A Y from 0 up to sigma drops the whole
      // group, so its sum must not leak into the following one. With the data above, groups close
      // at rows 199, 198, 197, 194 and 193.
      if (Y < s) {
        if (Y >= 0.0) G = 0.0;
        continue;
      }
      g.G.push_back(G);
      g.Y.push_back(Y);
      g.w.push_back(1.0 / (s * s));
      G = 0.0;
    }
    return g;
  }
  static void clear_normal() {
    auto& a = arrays();
    for (int r = 0; r < kNpar; ++r) {
      a.VX(static_cast<std::size_t>(r)) = 0.0f;
      for (int c = 0; c < kNpar; ++c) a.RJAC(static_cast<std::size_t>(r), static_cast<std::size_t>(c)) = 0.0f;
    }
  }
  // The normal equations of `calc` against J^T W J and J^T W delta by differences.
  static void check_against_differences(const std::function<void()>& calc, const std::function<double(int)>& scale,
                                        const std::vector<std::function<float&()>>& params) {
    std::vector<std::vector<double>> J;
    for (const auto& p : params) {
      float& v = p();
      // v refers to the live job value, so the calculation and scale() both see the shift. The
      // floor of 0.1 keeps the step usable for small values: 0.4 gives h = 4e-4, and 0.05 gives
      // 1e-4.
      const float v0 = v, h = 1e-3f * std::max(std::fabs(v0), 0.1f);
      v = v0 + h;
      ++job::Job().Cycle.Cycle_Number;
      calc();
      // Taken while the shift is still in place, because scale() reads the slots at the moment it
      // is called.
      const Groups up = groups(scale);
      v = v0 - h;
      ++job::Job().Cycle.Cycle_Number;
      calc();
      const Groups down = groups(scale);
      v = v0;
      std::vector<double> col(up.G.size());
      // Up and down pair by index because closing a group depends on FOBS and SIGM, not on the
      // calculated sums.
      for (std::size_t g = 0; g < col.size(); ++g) col[g] = (up.G[g] - down.G[g]) / (2.0 * h);
      J.push_back(col);
    }
    // The shifted runs also had the derivative switch on. Clearing here leaves only the sums of
    // the unshifted run to compare.
    clear_normal();
    ++job::Job().Cycle.Cycle_Number;
    calc();
    const Groups base = groups(scale);
    ASSERT_GE(base.G.size(), 4u);
    double big = 0.0;
    // J is stored as [parameter][group], so N[r][c] sums w J[r] J[c] over the groups, and V[r]
    // sums w (Y - G) J[r].
    std::vector<std::vector<double>> N(params.size(), std::vector<double>(params.size(), 0.0));
    std::vector<double> V(params.size(), 0.0);
    for (std::size_t r = 0; r < params.size(); ++r) {
      for (std::size_t g = 0; g < base.G.size(); ++g) V[r] += base.w[g] * (base.Y[g] - base.G[g]) * J[r][g];
      for (std::size_t c = 0; c < params.size(); ++c) {
        for (std::size_t g = 0; g < base.G.size(); ++g) N[r][c] += base.w[g] * J[r][g] * J[c][g];
        big = std::max(big, std::fabs(N[r][c]));
      }
    }
    auto& a = arrays();
    for (std::size_t r = 0; r < params.size(); ++r) {
      EXPECT_NEAR(a.VX(r), V[r], 2e-3 * std::fabs(V[r]) + 1e-4) << "VX " << r + 1;
      // The tolerance is relative to the largest element, since an element that nearly cancels has
      // no useful relative error of its own.
      for (std::size_t c = r; c < params.size(); ++c)
        EXPECT_NEAR(a.RJAC(r, c), N[r][c], 2e-3 * big) << "RJAC " << r + 1 << "," << c + 1;
      // Exactly zero, as clear_normal() left it: the routine may write only columns c >= r.
      for (std::size_t c = 0; c < r; ++c) EXPECT_EQ(a.RJAC(r, c), 0.0f) << "lower triangle " << r + 1 << "," << c + 1;
    }
  }
  // Returns a reference, so it serves both as a parameter to shift and as the current value inside
  // the scale functions.
  static float& slot(int s) { return job::Job().Phase_Parameters.slot(1, 1, s).Value; }
};

TEST_F(Laue_Job, NormalEquationsEqualThoseOfADifferenceJacobian) {
  // Row 197 is the only one with code 2, so its group scales with 0.8 and the others with 1.5.
  auto scale = [](int r) { return arrays().ICOD(ri(r)) == 2 ? slot(2) : slot(1); };
  check_against_differences(
      [] { Laue_Intensities_Calc(1, kNpar); }, scale,
      {[]() -> float& { return job::Atom(2).P[0]; }, []() -> float& { return slot(1); },
       []() -> float& { return slot(2); }, []() -> float& { return job::Global_Slot(1, 41).Value; },
       []() -> float& { return job::Global_Slot(1, 1).Value; }});
  // The correction lists of the phase: one entry per processed observation.
  EXPECT_EQ(Laue_Correction_Lists().Count, 8);
  EXPECT_FLOAT_EQ(Laue_Correction_Lists().Wavelength[0], 2.0f);
}

// Here code 2 selects the second domain instead of a second scale set, and slot 2 holds the
// population p1 instead of a scale.
TEST_F(Laue_Job, DomainPopulationsInTheNormalEquations) {
  job::Phase(1).N_Domains = 2;
  job::Phase(1).Ext_Model = 1;
  // A small Ext1: the structural derivatives take the correction as fixed,
  // which differences see only through dy/dF2 ~ Ext1.
  job::Job().Phase_Parameters.slot(1, 1, 13) = {1.0e-3f, 0.0f, 4, 1.0f};
  // Frees numbers 4 and 5. Slot 13 has taken number 4, and number 5 stays without a parameter, so
  // only four rows are compared.
  job::Global_Slot(1, 41).Number = 0;
  job::Global_Slot(1, 1).Number = 0;
  job::Job().Phase_Parameters.slot(1, 1, 2) = {0.3f, 0.0f, 3, 1.0f};  // p1; p2 = 0.7
  // The second population is not stored but follows as 1 - p1. Rows of domain 1 scale with 1.5 *
  // 0.3 = 0.45 and row 197 with 1.5 * 0.7 = 1.05, so raising p1 lowers the group of row 197.
  auto scale = [](int r) { return slot(1) * (arrays().ICOD(ri(r)) == 2 ? 1.0f - slot(2) : slot(2)); };
  check_against_differences([] { Laue_Intensities_Calc_Domains(1, kNpar); }, scale,
                            {[]() -> float& { return job::Atom(2).P[0]; }, []() -> float& { return slot(1); },
                             []() -> float& { return slot(2); }, []() -> float& { return slot(13); }});
  // Domain 2 rows: derivative -F2 Sc1 to p1 (checked above); the row's intensity uses p2 = 0.7.
  auto& a = arrays();
  EXPECT_NEAR(a.CORR(ri(197)) * a.FF(ri(197)) * 1.5f * 0.7f, scale(197) * a.FF(ri(197)) * a.CORR(ri(197)), 1e-5f);
}

TEST_F(Laue_Job, PhaseWithoutDomainsTakesPopulationOneInTheDomainRoutine) {
  Laue_Intensities_Calc_Domains(1, kNpar);
  auto& a = arrays();
  const float ff = a.FF(ri(199));
  EXPECT_GT(ff, 0.0f);
  std::array<float, job::kMaxPhases> ratio{};
  Laue_Scale_Estimate(1, ratio);
  // Observed over calculated of the closed groups with Sc1 (and Sc2 for the second set).
  const auto g = groups([](int r) { return arrays().ICOD(ri(r)) == 2 ? slot(2) : slot(1); });
  double O = 0.0, E = 0.0;
  // Dropped observations enter neither sum, because groups() returns closed groups only.
  for (std::size_t k = 0; k < g.G.size(); ++k) O += g.Y[k], E += g.G[k];
  EXPECT_NEAR(ratio[0], O / E, 1e-4 * O / E);
}

TEST(Laue_Normal_Block, BlockedUpdateEqualsThePlainSum) {
  const int np = 7, rows = 150;
  Normal_Block b;
  b.start(np);
  std::vector<double> C(np * np, 0.0), V(np, 0.0);
  for (int r = 0; r < rows; ++r) {
    std::vector<double> A(np);
    // Column 3 is zero in every third row, so the update also meets zero derivatives inside a row.
    for (int k = 0; k < np; ++k) A[static_cast<std::size_t>(k)] = (k == 3 && r % 3 == 0) ? 0.0 : std::sin(0.37 * r + 1.3 * k);
    const double w = 1.0 + 0.1 * (r % 5), d = std::cos(0.11 * r);
    b.add(A, w, d);
    for (int i = 0; i < np; ++i) {
      V[static_cast<std::size_t>(i)] += w * d * A[static_cast<std::size_t>(i)];
      for (int k = i; k < np; ++k) C[static_cast<std::size_t>(i * np + k)] += w * A[static_cast<std::size_t>(i)] * A[static_cast<std::size_t>(k)];
    }
  }
  // Must follow the last add() and precede reading, so that rows still held in the block are
  // counted.
  b.flush();
  for (int i = 0; i < np; ++i) {
    EXPECT_NEAR(b.vector()[static_cast<std::size_t>(i)], V[static_cast<std::size_t>(i)], 1e-10);
    // The matrix is np by np, stored row by row, and is compared from the diagonal rightwards
    // only.
    for (int k = i; k < np; ++k)
      EXPECT_NEAR(b.matrix()[static_cast<std::size_t>(i * np + k)], C[static_cast<std::size_t>(i * np + k)], 1e-10);
  }
}

}  // namespace
}  // namespace refine::reflections::test
