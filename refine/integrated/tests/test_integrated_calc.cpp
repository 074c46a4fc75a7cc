// The calculated integrated intensities of a cycle: RJAC and VX against
// J^T W J and J^T W Delta of central differences, the recovered scale, the
// grouping of observations, companions, the row check and the weights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refine/integrated/tests/test_integrated_support.h"

namespace refine::integrated::test {
namespace {

// Pins the mapping from scale code to parameter slot for codes 0 to 24. The sign of a code is
// ignored: 6 and -6 both give slot 12. Codes 0 and 1 share slot 1.
TEST(Scale_Code_Table, SlotsOfCodes) {
  const std::array<int, 25> expected = {1, 1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                        26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  for (int c = 0; c <= 24; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Scale_Slot(c), expected[static_cast<std::size_t>(c)]);
    EXPECT_EQ(Scale_Slot(-c), expected[static_cast<std::size_t>(c)]);
  }
  // The first code past the table falls back to slot 1 and must not read beyond the end.
  EXPECT_EQ(Scale_Slot(25), 1);
  // The half-wavelength fraction has a slot of its own; a scale code mapped to it would make two
  // parameters share one value.
  for (int s : Scale_Code_Table) EXPECT_NE(s, kHalfLambdaSlot);
}

// ---------------------------------------------------------------------------
// The weight of one observation.
// ---------------------------------------------------------------------------
struct Weight_Case {
  // Inputs of one weighting case with the expected results. Variance and factor are kept apart
  // because the final weight is factor x rmua x wpat / variance.
  const char* name;
  int iwg;
  double io, ic, sigma, stl;
  float rmuc, chi2, rmua, wpat;
  std::array<float, 6> wght;
  double variance, factor;
  // Zero means that the agreement factors use the same variance as the refinement.
  double agreement_variance = 0;  // in the agreement factors when it differs
};
// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const Weight_Case& c, std::ostream* os) { *os << c.name; }

class Weight_Test : public Integrated_Test, public ::testing::WithParamInterface<Weight_Case> {};

// Checks variance, factor and weight for each scheme. In scheme 3 the sign of c selects the
// factor: at x = 0.3, c = -2 gives 1 - exp(-0.18) = 0.165 and c = 2 gives exp(0.18) = 1.197. The
// earlier chi-squared multiplies the variance only when rmuc and chi2 are both large enough: 9
// becomes 18 for rmuc 1 and chi2 2, but stays 9 for chi2 0.05 or rmuc 0.5.
TEST_P(Weight_Test, VarianceFactorAndWeight) {
  const Weight_Case& c = GetParam();
  job::Pattern(kPattern).Iwg = c.iwg;
  job::Pattern(kPattern).W_PAT = c.wpat;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Rmuc = c.rmuc;
  pp.Chi2_Intens = c.chi2;
  pp.Rmua = c.rmua;
  // Only the scheme 1 case expects this value back; in the other cases it must have no influence.
  pp.Mean_Variance_Int = 7.5f;
  job::Job().Arrays.WGHT(kPattern - 1).Values = c.wght;
  const Intensity_Weight w = Integrated_Intensity_Weight(kPattern, kPhase, c.io, c.ic, c.sigma, c.stl);
  // The tolerance is relative for large variances and absolute below 1, so the floor of 1e-10 for
  // a zero sigma is checked only to within 1e-6 here; the weight below tests it relatively.
  EXPECT_NEAR(w.Variance, c.variance, 1e-6 * std::max(1.0, c.variance));
  EXPECT_NEAR(w.Factor, c.factor, 1e-12);
  // For the last case this is 1 x 0.5 x 3 / 4 = 0.375.
  EXPECT_NEAR(w.Weight, c.factor * c.rmua * c.wpat / c.variance, 1e-6 * w.Weight);
  // The agreement factors differ only in scheme 2: 9 + 0.04 x 30^2 = 45 there.
  const Intensity_Weight a =
      Integrated_Intensity_Weight(kPattern, kPhase, c.io, c.ic, c.sigma, c.stl, Weight_Use::Agreement);
  const double agreement = c.agreement_variance > 0 ? c.agreement_variance : c.variance;
  EXPECT_NEAR(a.Variance, agreement, 1e-6 * std::max(1.0, agreement));
  EXPECT_NEAR(a.Factor, c.factor, 1e-12);
}

const std::array<float, 6> kNoWght{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f};
// Iwg 3 with a = 0.1, b = 2, c, d = 1, e = 4, f = 0.5 at x = 0.3, Io 40, Ic 20:
// P = 30, V = 4 + 1 + 1.2 + 9 + 60 = 75.2.
const Weight_Case kWeightCases[] = {
    {"sigma_squared", 0, 30, 30, 3, 0.2, 0, 0, 1, 1, kNoWght, 9, 1},
    {"mean_variance", 1, 30, 10, 3, 0.2, 0, 0, 1, 1, kNoWght, 7.5, 1},
    {"iwg2_listing_form", 2, 30, 30, 3, 0.2, 0, 0, 1, 1, kNoWght, 18, 1, 45},
    {"iwg3_c_zero", 3, 40, 20, 2, 0.3, 0, 0, 1, 1, {0.1f, 2.0f, 0.0f, 1.0f, 4.0f, 0.5f}, 75.2, 1},
    {"iwg3_c_negative",
     3,
     40,
     20,
     2,
     0.3,
     0,
     0,
     1,
     1,
     {0.1f, 2.0f, -2.0f, 1.0f, 4.0f, 0.5f},
     75.2,
     1.0 - std::exp(-2.0 * 0.09)},
    {"iwg3_c_positive",
     3,
     40,
     20,
     2,
     0.3,
     0,
     0,
     1,
     1,
     {0.1f, 2.0f, 2.0f, 1.0f, 4.0f, 0.5f},
     75.2,
     std::exp(2.0 * 0.09)},
    {"rmuc_small_previous_chi2_kept", 0, 30, 30, 3, 0.2, 1, 0.05f, 1, 1, kNoWght, 9, 1},
    {"rmuc_previous_chi2_two", 0, 30, 30, 3, 0.2, 1, 2.0f, 1, 1, kNoWght, 18, 1},
    {"rmuc_off_below_09", 0, 30, 30, 3, 0.2, 0.5f, 2.0f, 1, 1, kNoWght, 9, 1},
    {"zero_sigma_floor", 0, 30, 30, 0, 0.2, 0, 0, 1, 1, kNoWght, 1e-10, 1},
    {"rmua_and_pattern_weight", 0, 30, 30, 2, 0.2, 0, 0, 0.5f, 3, kNoWght, 4, 1},
};
// The case names become part of the test names, so they have to be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Schemes, Weight_Test, ::testing::ValuesIn(kWeightCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// RJAC and VX against J^T W J and J^T W Delta of central differences.
// ---------------------------------------------------------------------------
struct Normal_Case {
  // One combination of weighting scheme, extinction model and earlier chi-squared. The domains
  // flag also selects which of the two calculation routines runs and gives slots 2 and 3 the
  // meaning of domain populations.
  const char* name;
  int iwg;
  int ext_model;
  float rmuc, chi2;
  bool domains;
};
void PrintTo(const Normal_Case& c, std::ostream* os) { *os << c.name; }

class Normal_Test : public Integrated_Test, public ::testing::WithParamInterface<Normal_Case> {};

// Runs one cycle, copies RJAC and VX, then rebuilds both from numerical derivatives of the
// calculated observations. An error in an analytic derivative shows up in the row and column of
// its parameter.
TEST_P(Normal_Test, EqualsFiniteDifferenceJacobian) {
  const Normal_Case& c = GetParam();
  auto& pc = job::Phase(kPhase);
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  job::Pattern(kPattern).Iwg = c.iwg;
  // Only the scheme 3 cases depend on these values. The same numbers are written out again in the
  // weight loop below, so a change here has to be made there too.
  job::Job().Arrays.WGHT(kPattern - 1).Values = {0.05f, 1.0f, -1.5f, 2.0f, 3.0f, 0.4f};
  pp.Rmuc = c.rmuc;
  pp.Chi2_Intens = c.chi2;
  pc.Ext_Model = c.ext_model;
  // Parameters: 1 Scale, 2 Ext1, 3 Ext2 (model 4), 4 half-wavelength fraction,
  // 5 x of atom 1, 6 the scale of code 2 (or the population of domain 1),
  // 7 the population of domain 2.
  slot(1).Value = 1.3f;
  refine_slot(1, 1);
  slot(13).Value = 0.04f;
  refine_slot(13, 2);
  // The second extinction parameter belongs to model 4. For other models parameter 3 stays without
  // a slot, its column of the Jacobian is zero, and RJAC and VX must be zero there as well.
  if (c.ext_model == 4) {
    slot(14).Value = 0.03f;
    refine_slot(14, 3);
  }
  slot(kHalfLambdaSlot).Value = 0.02f;
  refine_slot(kHalfLambdaSlot, 4);
  scattering::test::number_items({{1, 1, 5, 1.0f}});
  if (c.domains) {
    // Only two of the three populations are free; the third is the remainder, 1 - 0.5 - 0.3 = 0.2,
    // so changing either one also changes the third.
    pc.N_Domains = 3;
    slot(2).Value = 0.5f;
    refine_slot(2, 6);
    slot(3).Value = 0.3f;
    refine_slot(3, 7);
  } else {
    slot(2).Value = 0.8f;
    refine_slot(2, 6);
  }
  const int np = 7;
  job::Job().Control.Refined_Parameter_Count = np;
  std::vector<Row> rows = {{{1, 1, 0}, 1, 1, 900, 20},  {{2, 0, 0}, 2, 0, 400, 15}, {{0, 2, 1}, 1, 0, 150, 8},
                           {{1, 1, 2}, 3, 3, 250, 12},  {{2, 1, -1}, 1, 0, 80, 6},  {{0, 1, 3}, 0, 2, 30, 4},
                           {{3, 0, 1}, 2, 2, 120, 9},   {{1, 2, 0}, 3, 0, 60, 5}};
  // Without domains only codes 1 and 2 have a scale set up, so code 3 is lowered to 2.
  if (!c.domains)
    for (Row& r : rows) r.icod = std::min(r.icod, 2), r.iww = std::min(r.iww, 2);
  set_rows(rows);
  const int T = static_cast<int>(rows.size());
  const int maxr = job::Job().Sizes.MaxREFLX;
  // The calculated observation of each row, from FF and CORR after a call.
  auto scale_of = [&](int code) -> double {
    if (!c.domains) return slot(Scale_Slot(code)).Value;
    // The codes 1 to 3 index this array directly. Code 0 must not get here, which is why calc
    // passes the companion's code for such a row.
    const double pops[3] = {slot(2).Value, slot(3).Value, 1.0 - slot(2).Value - slot(3).Value};
    return slot(1).Value * pops[code - 1];
  };
  auto run = [&]() {
    // The sums are cleared before every calculation, so RJAC and VX hold the contribution of a
    // single cycle.
    clear_normal();
    if (c.domains)
      Integrated_Intensities_Calc_Domains(kPattern, np, 2);
    else
      Integrated_Intensities_Calc(kPattern, np, 2);
  };
  // The calculated observation of each row from FF and CORR after a call.
  auto calc = [&]() {
    run();
    std::vector<double> ic;
    int n = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = top_row(static_cast<int>(i));
      const int code = rows[i].icod != 0 ? rows[i].icod : rows[i].iww;
      double v = static_cast<double>(FF(r)) * CORR(r);
      if (rows[i].iww != 0) {
        ++n;
        // The companion rows lie below the T reflection rows and are numbered by the rows with a
        // nonzero iww. With T = 8 the first is at maxr - 9 and the second at maxr - 10.
        const int cr = maxr - T - n;
        v += static_cast<double>(slot(kHalfLambdaSlot).Value) * FF(cr) * CORR(cr);
      }
      ic.push_back(scale_of(code) * v);
    }
    return ic;
  };
  const std::vector<double> ic0 = calc();
  // The copies are taken before the numerical derivatives, since each of their evaluations runs
  // the calculation again and overwrites RJAC and VX.
  std::vector<float> rjac(static_cast<std::size_t>(np * np)), vx(static_cast<std::size_t>(np));
  for (int i = 1; i <= np; ++i) {
    vx[static_cast<std::size_t>(i - 1)] = VX(i);
    // Only the upper triangle is read and compared.
    for (int k = i; k <= np; ++k) rjac[static_cast<std::size_t>((i - 1) * np + k - 1)] = RJAC(i, k);
  }
  // The Jacobian by columns.
  std::vector<std::vector<double>> J(static_cast<std::size_t>(np));
  // The steps are powers of two and so exact in single precision, in which the parameters are
  // stored.
  auto column = [&](int p, float* v, float step) { J[static_cast<std::size_t>(p - 1)] = central_difference(v, step, calc); };
  column(1, &slot(1).Value, 1.0f / 64);
  column(2, &slot(13).Value, 1.0f / 1024);
  if (c.ext_model == 4) column(3, &slot(14).Value, 1.0f / 1024);
  else J[2].assign(rows.size(), 0.0);
  column(4, &slot(kHalfLambdaSlot).Value, 1.0f / 256);
  column(5, &job::Atom(1).P[0], 1.0f / 2048);
  column(6, &slot(2).Value, 1.0f / 256);
  if (c.domains) column(7, &slot(3).Value, 1.0f / 256);
  else J[6].assign(rows.size(), 0.0);
  // Weights of the schemes, written out here.
  std::vector<double> w(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double io = rows[i].fobs, s = rows[i].sigm, x = std::sqrt(s2_of(rows[i].h));
    double v = s * s, q = 1.0;
    // The calculated values are those at the starting point: the weights count as constants and
    // are not differentiated, as the normal equations assume.
    if (c.iwg == 2) v += 0.01 * std::pow((2 * ic0[i] + io) / 3, 2);
    if (c.iwg == 3) {
      const double P = 0.4 * io + 0.6 * ic0[i];
      v += 2.0 + 3.0 * x + std::pow(0.05 * P, 2) + 1.0 * P;
      q = 1.0 - std::exp(-1.5 * x * x);
    }
    // The same limits as in the weight cases above: chi-squared enters only when rmuc exceeds 0.9
    // and chi2 exceeds 0.1.
    if (c.rmuc > 0.9f && c.chi2 > 0.1f) v *= c.chi2;
    // A closing row of code 0 is no observation.
    w[i] = rows[i].icod == 0 ? 0.0 : q / v;
  }
  double wdd = 0.0;  // sum of w Delta^2: |J^T W Delta| is at most sqrt(sum w J^2 * wdd)
  for (std::size_t i = 0; i < rows.size(); ++i) wdd += w[i] * std::pow(rows[i].fobs - ic0[i], 2);
  for (int a = 1; a <= np; ++a) {
    double jd = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i)
      jd += w[i] * J[static_cast<std::size_t>(a - 1)][i] * (rows[i].fobs - ic0[i]);
    double scale_a = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) scale_a += w[i] * std::pow(J[static_cast<std::size_t>(a - 1)][i], 2);
    SCOPED_TRACE("parameter " + std::to_string(a));
    // Scaling by the largest value the sum could have keeps the test meaningful where positive and
    // negative terms nearly cancel. The small constant covers parameters whose column is zero.
    EXPECT_NEAR(vx[static_cast<std::size_t>(a - 1)], jd, 2e-3 * std::sqrt(scale_a * wdd) + 1e-9);
    for (int b = a; b <= np; ++b) {
      double jj = 0.0, scale_b = 0.0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        jj += w[i] * J[static_cast<std::size_t>(a - 1)][i] * J[static_cast<std::size_t>(b - 1)][i];
        scale_b += w[i] * std::pow(J[static_cast<std::size_t>(b - 1)][i], 2);
      }
      SCOPED_TRACE("column " + std::to_string(b));
      // The bound has the same form here: by the Cauchy-Schwarz inequality an off-diagonal element
      // cannot exceed the root of the product of the two diagonal ones.
      EXPECT_NEAR(rjac[static_cast<std::size_t>((a - 1) * np + b - 1)], jj, 3e-3 * std::sqrt(scale_a * scale_b) + 1e-9);
    }
  }
}

const Normal_Case kNormalCases[] = {
    {"sigma_model1", 0, 1, 0, 0, false},     {"sigma_model4", 0, 4, 0, 0, false},
    {"iwg2_model1", 2, 1, 0, 0, false},      {"iwg3_model4", 3, 4, 0, 0, false},
    {"rmuc_chi2_three", 0, 1, 1, 3, false},  {"domains_model1", 0, 1, 0, 0, true},
    {"domains_iwg2_model4", 2, 4, 0, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Schemes, Normal_Test, ::testing::ValuesIn(kNormalCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::integrated::test

namespace refine::integrated::test {
namespace {

// The blocked rank-k update equals the sum of the rank-1 terms w g g^T to
// rounding, over full blocks and a remainder, rows with zeros and rejected weights.
TEST(Normal_Accumulator, EqualsRankOneSums) {
  // The sizes run from a single parameter to 37, and the row counts from a handful to more than a
  // hundred, so that sums of very different length are covered.
  for (int n : {1, 5, 37}) {
    for (int rows : {3, 64, 150}) {
      SCOPED_TRACE("n " + std::to_string(n) + " rows " + std::to_string(rows));
      Normal_Accumulator acc;
      acc.Begin(n);
      std::vector<double> M(static_cast<std::size_t>(n * n), 0.0), v(static_cast<std::size_t>(n), 0.0);
      std::vector<double> g(static_cast<std::size_t>(n));
      // A fixed seed restarts the generator for every size, so failures can be reproduced.
      // Unsigned overflow wraps by definition, and next() yields values from -0.5 up to but not
      // including 0.5.
      unsigned seed = 12345u;
      auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xffff) / 65536.0 - 0.5;
      };
      for (int r = 0; r < rows; ++r) {
        for (int m = 0; m < n; ++m) g[static_cast<std::size_t>(m)] = (r + m) % 3 == 0 ? 0.0 : next();
        // Rows 5, 16, 27 and so on get the weight -1, which stands for a rejected observation.
        const double w = r % 11 == 5 ? -1.0 : 0.5 + next(), d = 10.0 * next();
        acc.Add(g, w, d);
        // The reference sum leaves out rows whose weight is not positive, so the test fails if Add
        // lets them contribute.
        if (!(w > 0.0)) continue;
        for (int i = 0; i < n; ++i) {
          v[static_cast<std::size_t>(i)] += w * d * g[static_cast<std::size_t>(i)];
          for (int k = i; k < n; ++k)
            M[static_cast<std::size_t>(i * n + k)] += w * g[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(k)];
        }
      }
      // The matrix is given n + 2 rows per column, two more than it needs, so that code which took
      // n as the column stride would put elements in the wrong places.
      std::vector<float> rjac(static_cast<std::size_t>((n + 2) * n), 0.0f), vx(static_cast<std::size_t>(n), 0.0f);
      acc.Finish(rjac, static_cast<std::size_t>(n + 2), vx);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(vx[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i)], 1e-5 * (1.0 + std::fabs(v[static_cast<std::size_t>(i)])));
        for (int k = i; k < n; ++k) {
          const double e = M[static_cast<std::size_t>(i * n + k)];
          // Matrix counts from 1 and returns the sum before it is stored in single precision, so
          // it is held to 1e-12, while the float copies get 1e-5.
          EXPECT_NEAR(acc.Matrix(i + 1, k + 1), e, 1e-12 * (1.0 + std::fabs(e)));
          EXPECT_NEAR(rjac[static_cast<std::size_t>(i + (n + 2) * k)], e, 1e-5 * (1.0 + std::fabs(e)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace refine::integrated::test
