// The cycle-based Marquardt fit: both drivers against scipy's curve_fit with
// absolute sigmas, the step's lambda schedule and trial limit, the weight
// mode 1 work copy, progress lines, singular matrices, and the reports.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "patterns/lsq/lsq_internal.h"
#include "test_lsq_support.h"

namespace test_lsq_marquardt {

using tavelox::lsq::LSQ_Error;
using tavelox::lsq::LSQ_Error_Text;
using namespace tavelox::lsq;
using tavelox::lsq::testing::captured_lines;
using tavelox::lsq::testing::data_path;
using tavelox::lsq::testing::numbers;
using tavelox::lsq::testing::point_model;
using tavelox::lsq::testing::read_observations;

// The numbers become starting values of consecutive parameters, and the fits below count each of
// them as free (five starts give n_free 5). A test that wants a fixed parameter sets its code to 0
// afterwards.
LSQ_Parameter_Vector_Type flag_record(const std::vector<float>& start) {
  return tavelox::lsq::testing::flag_parameters(start);
}

// chi2 is compared directly with the value the fit returns, so it must be on the same scale as
// that one. popt and sigma run in parallel, one entry per free parameter.
struct Curve_Fit_Reference {
  double chi2 = 0;
  std::vector<double> popt;
  std::vector<double> sigma;
};

// Row 0 of the fixture supplies chi2, the parameters and their deviations from columns 1 to 3. The
// at() calls throw on a row that is too short, which stops the test instead of comparing with
// garbage.
Curve_Fit_Reference curve_fit_reference() {
  const auto rows = tavelox::test_support::read_fixture_rows(data_path("lsq_curve_fit.tsv"));
  return {std::stod(rows.at(0).at(1)), numbers(rows.at(0).at(2)), numbers(rows.at(0).at(3))};
}

// Expects the free parameters packed at the front of p in the reference's order; a record with a
// fixed one in between must be repacked first.
void expect_curve_fit(const LSQ_Parameter_Vector_Type& p, float chi2) {
  const Curve_Fit_Reference ref = curve_fit_reference();
  for (std::size_t k = 0; k < ref.popt.size(); ++k) {
    SCOPED_TRACE("parameter " + std::to_string(k + 1));
    // The share of sigma keeps the tolerance usable for a parameter near zero, where a purely
    // relative one would shrink to nothing. With a value of 10 and a sigma of 0.78 the allowance
    // is 0.001 + 0.0078 = 0.0088.
    EXPECT_NEAR(p.values[k], ref.popt[k], 1e-4 * std::abs(ref.popt[k]) + 0.01 * ref.sigma[k]);
    EXPECT_NEAR(p.std_devs[k], ref.sigma[k], 0.01 * ref.sigma[k]);
  }
  EXPECT_NEAR(chi2, ref.chi2, 1e-3 * ref.chi2);
}

TEST(LsqMarquardt, FitEqualsCurveFitWithAbsoluteSigmas) {
  const auto obs = read_observations("gauss_line");
  const auto model = point_model("gauss_line");
  std::vector<float> w(obs.y.size()), yc(obs.y.size());
  // A weight is 1/sigma^2, so 1/y stands for sigma = sqrt(y). This needs observations above zero.
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / obs.y[i];
  LSQ_Fit_Controls_Type c;
  c.max_evals = 60;
  c.corr_threshold = 70;
  LSQ_Parameter_Vector_Type p = flag_record({8.0f, 4.8f, 1.0f, 0.5f, 0.0f});
  float chi2 = 0;
  // One entry more than max_evals: a fit can store a line for each cycle and a closing message
  // after them.
  std::vector<std::string> texts(61);
  ASSERT_EQ(tavelox::textio::open_unit_capture(50), 0);
  // The adapter drops the point index and passes the derivative span through. An empty span means
  // that just the value is wanted, and that is how the trial evaluations arrive.
  Marquardt_Fit([&](int, float x, float& y, std::span<const float> a, std::span<float> d) { y = model(a, x, d); },
                obs.x, obs.y, w, yc, static_cast<int>(obs.x.size()), c, p, 50, chi2, texts);
  EXPECT_TRUE(c.converged);
  EXPECT_EQ(c.n_free, 5);
  EXPECT_FALSE(LSQ_Error) << LSQ_Error_Text.trimmed();
  expect_curve_fit(p, chi2);
  // yc has to belong to the returned parameters, not to an earlier trial, so one point of the 201
  // is recomputed from p. The record is cut to its first five values because the model takes a
  // vector of exactly the free ones.
  EXPECT_NEAR(yc[100], model(std::vector<float>(p.values.begin(), p.values.begin() + 5), obs.x[100], {}), 1e-5);
  const std::vector<std::string> listing = captured_lines(50);
  ASSERT_GT(listing.size(), 7u);
  EXPECT_EQ(listing[2], " => Marquardt Least Squares Fitting for  60 cycles");
  EXPECT_EQ(listing[5], " => Number of observations   :    201");
  EXPECT_EQ(listing[6], " => Number of free parameters:      5");
  EXPECT_EQ(listing[7], " => Range of variable X      : (      0.0000,     10.0000)");
  // The converged fit ends on its undamped step: lambda 0.
  EXPECT_NE(std::find(listing.begin(), listing.end(), "  Final value of Marquardt F-Lambda =            0.000"),
            listing.end());
  // Stored lines have a fixed width of 180 characters, padded with blanks; comparisons of whole
  // lines therefore trim the right end first.
  EXPECT_EQ(texts[0].size(), 180u);
  EXPECT_EQ(texts[0].substr(0, 14), " => Cycle No.:");
}

TEST(LsqMarquardt, StateFitEqualsCurveFitWithAbsoluteSigmas) {
  const auto obs = read_observations("gauss_line");
  const auto model = point_model("gauss_line");
  LSQ_Point_Data_Type data;
  data.n_obs = static_cast<int>(obs.x.size());
  data.x = obs.x;
  data.y = obs.y;
  for (const float y : obs.y) data.weights.push_back(1.0f / y);
  // A fixed parameter in the middle of the record: the free ones are read
  // in increasing order around it.
  LSQ_Parameter_Vector_Type p = flag_record({8.0f, 4.8f, 1.0f, 99.0f, 0.5f, 0.0f});
  // Code 0 takes the parameter out of the fit. Its value of 99 is far from anything the model
  // uses, so a mix-up of record positions and free positions would spoil the result visibly.
  p.codes[3] = 0;
  // This driver hands over the whole record, so the model picks the free values itself, skipping
  // index 3, and writes derivatives back at record positions: d[3] belongs to derivs[4], not
  // derivs[3]. The test on deriv asks whether the optional holds a value, not whether that value
  // is true.
  auto state_model = [&](int, float x, float& y, LSQ_Parameter_Vector_Type& vs, std::optional<bool> deriv) {
    const std::vector<float> a{vs.values[0], vs.values[1], vs.values[2], vs.values[4], vs.values[5]};
    std::vector<float> d(5);
    y = model(a, x, deriv ? std::span<float>(d) : std::span<float>());
    if (deriv) {
      for (std::size_t k : {0u, 1u, 2u}) vs.derivs[k] = d[k];
      vs.derivs[3] = 123.0f;  // a fixed parameter's derivative is never read
      vs.derivs[4] = d[3];
      vs.derivs[5] = d[4];
    }
  };
  LSQ_Fit_Controls_Type c;
  c.max_evals = 60;
  float chi2 = 0;
  ASSERT_EQ(tavelox::textio::open_unit_capture(51), 0);
  std::vector<std::string> texts(61);
  Marquardt_Fit_State(state_model, data, c, p, 51, chi2, texts);
  EXPECT_TRUE(c.converged);
  EXPECT_EQ(c.n_free, 5);
  // A fixed parameter comes back with its starting value untouched and a deviation of exactly
  // zero.
  EXPECT_EQ(p.values[3], 99.0f);
  EXPECT_EQ(p.std_devs[3], 0.0f);
  // Closes the gap left by the fixed parameter so that the shared comparison can index 0 to 4.
  // flag_record takes values alone, hence the separate copying of the deviations.
  LSQ_Parameter_Vector_Type q = flag_record({p.values[0], p.values[1], p.values[2], p.values[4], p.values[5]});
  for (std::size_t k : {0u, 1u, 2u}) q.std_devs[k] = p.std_devs[k];
  q.std_devs[3] = p.std_devs[4];
  q.std_devs[4] = p.std_devs[5];
  expect_curve_fit(q, chi2);
}

// A model whose trials (calls without derivatives) are always worse by one.
struct Penalised_Trials {
  // Passes are counted at point 0, while trial_calls counts points: one trial over four
  // observations adds 4 to it.
  int derivative_passes = 0;
  int trial_calls = 0;
  float penalty = 1.0f;
  void operator()(int i, float x, float& y, std::span<const float> a, std::span<float> d) {
    y = a[0] * x;
    if (!d.empty()) {
      d[0] = x;
      if (i == 0) ++derivative_passes;
    } else {
      ++trial_calls;
      y += penalty;
    }
  }
};

TEST(LsqMarquardt, StepRaisesLambdaUntil1e21AtTrial25) {
  std::vector<float> x{1, 2, 3, 4}, y{2, 4, 6, 8}, w(4, 1.0f), yc(4);
  LSQ_Fit_Controls_Type c;
  // Marquardt_Step is called directly here, without the driver that otherwise counts the free
  // parameters, so n_free must be set by hand and agree with the length of a and sa.
  c.n_free = 1;
  LSQ_Free_Names()[0] = "Slope";
  std::vector<float> a{2.0f}, sa{0.0f};
  float lambda = 0.001f, chi2 = 0;
  int ifail = -1, trials = 0;
  Penalised_Trials model;
  // std::ref makes the calls reach this very object; with a copied functor the counters read below
  // would stay at zero.
  Marquardt_Step(std::ref(model), x, y, w, 4, c, a, sa, lambda, yc, chi2, ifail, trials);
  EXPECT_EQ(ifail, 1);
  // The start already fits exactly, so the penalty makes each trial worse and lambda grows
  // tenfold. From 1e-3 it takes 24 raises to reach 1e21, the lambda of trial 25. The value left
  // behind is a tenth of that, 1e20.
  EXPECT_EQ(trials, 25);
  EXPECT_EQ(model.trial_calls, 25 * 4);
  EXPECT_NEAR(lambda, 1e20f, 1e14f);
  // With no trial accepted the parameters must keep their starting values, even though chi2 and yc
  // carry those of the last trial.
  EXPECT_EQ(a[0], 2.0f);
  // The trial chi-square (each point off by the penalty 1) over N - n = 3.
  EXPECT_NEAR(chi2, 4.0f / 3.0f, 1e-4f);
  // The deviation comes from the undamped curvature: 1 / sqrt(sum x^2).
  EXPECT_NEAR(sa[0], 1.0f / std::sqrt(30.0f), 1e-6f);
  EXPECT_EQ(yc[0], 3.0f);  // the last trial's values
}

TEST(LsqMarquardt, TrialLimitIs40UpTo2000PointsElse20) {
  // The two sizes sit on either side of the switch: 2000 points still get 40 trials, 2001 get 20.
  for (const int n_obs : {2000, 2001}) {
    SCOPED_TRACE(n_obs);
    std::vector<float> x(static_cast<std::size_t>(n_obs)), y, w(x.size(), 1.0f), yc(x.size());
    // x runs from 1 to about 3 and never touches zero, so each point contributes to the curvature.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.0f + 0.001f * static_cast<float>(i);
    for (const float v : x) y.push_back(2.0f * v);
    LSQ_Fit_Controls_Type c;
    c.n_free = 1;
    std::vector<float> a{2.0f}, sa{0.0f};
    float lambda = 1e-19f, chi2 = 0;  // lambda passes 1e20 only after the 40th trial
    int ifail = -1, trials = 0;
    Penalised_Trials model;
    Marquardt_Step(std::ref(model), x, y, w, n_obs, c, a, sa, lambda, yc, chi2, ifail, trials);
    EXPECT_EQ(ifail, 1);
    // Because lambda starts so low, the number of trials ends the step in both cases and not the
    // size of lambda, which ended the previous test.
    EXPECT_EQ(trials, n_obs <= 2000 ? 40 : 20);
  }
}

TEST(LsqMarquardt, NoStepAfterEighteenAcceptances) {
  // A constant model already at its exact minimum: every trial is accepted
  // at once and lambda falls tenfold each time.
  std::vector<float> x{1, 2, 3}, y{2, 2, 2}, w(3, 1.0f), yc(3);
  LSQ_Fit_Controls_Type c;
  c.n_free = 1;
  std::vector<float> a{2.0f}, sa{0.0f};
  // A sum of squares cannot be negative, so -1 shows whether the step really wrote its chi2 of 0.
  float lambda = 0.001f, chi2 = -1;
  int trial_calls = 0;
  auto model = [&](int, float, float& v, std::span<const float> p, std::span<float> d) {
    v = p[0];
    if (!d.empty()) {
      d[0] = 1.0f;
    } else {
      ++trial_calls;
    }
  };
  // Lambda is carried from step to step: step 1 starts at 1e-3, step 18 at 1e-20 and step 19 at
  // 1e-21.
  for (int step = 1; step <= 19; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    int ifail = -1, trials = 0;
    trial_calls = 0;
    const float before = lambda;
    Marquardt_Step(model, x, y, w, 3, c, a, sa, lambda, yc, chi2, ifail, trials);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(trials, 1);
    // Step 19 no longer evaluates the model for a trial, yet reports success, one trial and a
    // lowered lambda like the others. A caller cannot tell the difference from ifail or trials.
    EXPECT_EQ(trial_calls, step <= 18 ? 3 : 0);
    // Compared exactly, so the step has to divide by ten; multiplying by 0.1f could round to a
    // neighbouring float.
    EXPECT_EQ(lambda, before / 10.0f);
    EXPECT_EQ(chi2, 0.0f);
  }
  // Each derivative is 1, so the curvature is 3 for three points. The deviation is still delivered
  // by the last step, which tried no shift.
  EXPECT_NEAR(sa[0], 1.0f / std::sqrt(3.0f), 1e-6f);
}

// Accepted cycles whose chi-square keeps moving (the data drift by one step
// per cycle), and a last cycle whose every trial is worse.
struct Drifting_Model {
  // The cycle number advances on the derivative call for point 0, so a cycle's trials see the same
  // drift as the pass they are compared with. x runs from 0 to 9 with mean 4.5, so the drift sums
  // to zero: the best constant stays at the data mean of 0.9 while chi-square keeps changing.
  int max_cycles = 0;
  int cycle = 0;
  void operator()(int i, float x, float& y, std::span<const float> a, std::span<float> d) {
    if (!d.empty() && i == 0) ++cycle;
    y = a[0] + static_cast<float>(cycle) * (x - 4.5f);
    if (!d.empty()) d[0] = 1.0f;
    // A shift computed from the derivative pass knows nothing of the extra 100, so no damping can
    // make a trial of the last cycle acceptable.
    if (d.empty() && cycle == max_cycles) y += 100.0f;
  }
};

TEST(LsqMarquardt, FitFailingInItsLastCycleStoresOneLineMore) {
  std::vector<float> x, y, w(10, 1.0f), yc(10);
  for (int i = 0; i < 10; ++i) {
    x.push_back(static_cast<float>(i));
    y.push_back(static_cast<float>(i % 3));
  }
  // One array has room to spare for the six lines of this fit, the other is too short for them.
  for (const int size : {7, 3}) {
    SCOPED_TRACE("texts of " + std::to_string(size));
    LSQ_Fit_Controls_Type c;
    c.max_evals = 5;
    LSQ_Parameter_Vector_Type p = flag_record({0.0f});
    Drifting_Model model{5, 0};
    // The old contents must disappear: entries the fit does not use have to come back as 180
    // blanks, or a caller would read lines of an earlier fit.
    std::vector<std::string> texts(static_cast<std::size_t>(size), "old");
    float chi2 = 0;
    ASSERT_EQ(tavelox::textio::open_unit_capture(52), 0);
    Marquardt_Fit(std::ref(model), x, y, w, yc, 10, c, p, 52, chi2, texts);
    // The loop opens unit 52 again in its second round, so the unit is released first.
    tavelox::textio::close_unit(52);
    EXPECT_FALSE(c.converged);
    std::size_t used = 0;
    for (const std::string& t : texts) {
      EXPECT_EQ(t.size(), 180u);
      if (tavelox::textio::len_trim(t) > 0) ++used;
    }
    // Four cycle lines, the failed step's line and the not-reached line:
    // max_evals + 1, never more than the caller's array holds.
    EXPECT_EQ(used, std::min<std::size_t>(6, texts.size()));
    // With three entries there is no texts[4], so the closing lines can be checked in the larger
    // array alone.
    if (size == 7) {
      EXPECT_EQ(texts[4].substr(0, 20), " => IFAIL /= 0 :   1");
      EXPECT_EQ(tavelox::textio::trim_right(texts[5]),
                " => Marquardt convergence not reached (F-lambda increased too much, see output file).");
    }
  }
}

TEST(LsqMarquardt, ExactFitConvergesWithoutDividingByZero) {
  // The points lie exactly on y = 1 + 2x, so chi-square falls to about zero, and a convergence
  // test relative to it would have nothing to divide by.
  std::vector<float> x{1, 2, 3, 4}, y{3, 5, 7, 9}, w(4, 1.0f), yc(4);
  auto line = [](int, float xi, float& v, std::span<const float> p, std::span<float> d) {
    v = p[0] + p[1] * xi;
    if (!d.empty()) {
      d[0] = 1.0f;
      d[1] = xi;
    }
  };
  LSQ_Fit_Controls_Type c;
  c.max_evals = 10;
  LSQ_Parameter_Vector_Type p = flag_record({0.0f, 1.0f});
  float chi2 = -1;
  std::vector<std::string> texts(11);
  ASSERT_EQ(tavelox::textio::open_unit_capture(53), 0);
  Marquardt_Fit(line, x, y, w, yc, 4, c, p, 53, chi2, texts);
  EXPECT_TRUE(c.converged);
  EXPECT_NEAR(p.values[0], 1.0f, 1e-5f);
  EXPECT_NEAR(p.values[1], 2.0f, 1e-5f);
  EXPECT_LT(chi2, 1e-10f);
}

TEST(LsqMarquardt, WeightModeOneWorksOnACopyAndStaysPositive) {
  // Calculated values cross zero: 1/yc would be negative or infinite there.
  std::vector<float> x{-2, -1, 0, 1, 2, 3}, y{-1.9f, -1.1f, 0.1f, 0.9f, 2.1f, 2.9f}, yc(6);
  // An untouched copy of the weights, compared with w after the step to show that mode 1 does not
  // write to the caller's array.
  const std::vector<float> w_in(6, 1.0f);
  std::vector<float> w = w_in;
  LSQ_Fit_Controls_Type c;
  c.n_free = 1;
  c.weight_mode = 1;
  std::vector<float> a{0.5f}, sa{0.0f};
  float lambda = 0.001f, chi2 = 0;
  int ifail = -1, trials = 0;
  auto model = [](int, float xi, float& v, std::span<const float> p, std::span<float> d) {
    v = p[0] * xi;
    if (!d.empty()) d[0] = xi;
  };
  Marquardt_Step(model, x, y, w, 6, c, a, sa, lambda, yc, chi2, ifail, trials);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(w, w_in);
  // These are the weights of the step just done. They come from the calculated values at the
  // starting slope 0.5, not from the slope near 1 that the accepted trial reached.
  const std::vector<float>& used = LSQ_Step_Weights();
  ASSERT_EQ(used.size(), 6u);
  // yc = 0.5 x at the start: 1/|yc|, and at x = 0 the floor 1e-6 max|yc|.
  EXPECT_FLOAT_EQ(used[0], 1.0f);
  EXPECT_FLOAT_EQ(used[5], 1.0f / 1.5f);
  // The largest |yc| is 0.5 * 3 = 1.5, which gives a floor of 1.5e-6 and a weight of about 666667
  // instead of an infinite one.
  EXPECT_FLOAT_EQ(used[2], 1.0f / 1.5e-6f);
  for (const float v : used) EXPECT_GT(v, 0.0f);
}

// With weights 1/yc renewed at every step the fit ends where the weights of
// its own model give no further shift. Reference: scipy.optimize.curve_fit
// (absolute_sigma, sigma = sqrt(yc) of the previous fit) repeated until the
// parameters are fixed to 1e-12; chi2 = sum (y - yc)^2 / yc / (m - n) there.
// scipy 1.10.1, numpy 1.24.2.
TEST(LsqMarquardt, WeightModeOneFitEqualsReweightedCurveFit) {
  const auto obs = read_observations("gauss_line");
  const auto model = point_model("gauss_line");
  // Unit weights are passed in, yet the fit must land on the reference for 1/yc weights, so the
  // input weights cannot be what decides the result.
  std::vector<float> w(obs.y.size(), 1.0f), yc(obs.y.size());
  LSQ_Fit_Controls_Type c;
  c.max_evals = 60;
  c.weight_mode = 1;
  LSQ_Parameter_Vector_Type p = flag_record({8.0f, 4.8f, 1.0f, 0.5f, 0.0f});
  float chi2 = 0;
  std::vector<std::string> texts(61);
  ASSERT_EQ(tavelox::textio::open_unit_capture(60), 0);
  Marquardt_Fit([&](int, float x, float& y, std::span<const float> a, std::span<float> d) { y = model(a, x, d); },
                obs.x, obs.y, w, yc, static_cast<int>(obs.x.size()), c, p, 60, chi2, texts);
  tavelox::textio::close_unit(60);
  EXPECT_TRUE(c.converged);
  EXPECT_FALSE(LSQ_Error) << LSQ_Error_Text.trimmed();
  const double value[] = {10.00402086, 4.99968184, 0.70100163, 1.01108397, 0.19765389};
  const double sigma[] = {0.7776206, 0.05120616, 0.0477206, 0.17432118, 0.03456057};
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE("parameter " + std::to_string(k + 1));
    // Tighter than in the comparison with the fixture: only 1e-4 of a sigma is allowed, little
    // enough to notice a fit that stops before weights and parameters agree.
    EXPECT_NEAR(p.values[k], value[k], 1e-5 * std::abs(value[k]) + 1e-4 * sigma[k]);
    EXPECT_NEAR(p.std_devs[k], sigma[k], 1e-4 * sigma[k]);
  }
  EXPECT_NEAR(chi2, 9.031569817e-4, 1e-5 * 9.031569817e-4);
  EXPECT_EQ(w, std::vector<float>(obs.y.size(), 1.0f));  // the caller's weights stay
}

TEST(LsqMarquardt, ParameterWithoutCurvatureIsSingular) {
  std::vector<float> x{1, 2, 3, 4}, y{2, 4, 6, 8}, w(4, 1.0f), yc(4);
  auto model = [](int, float xi, float& v, std::span<const float> p, std::span<float> d) {
    v = p[0] * xi;
    if (!d.empty()) {
      d[0] = xi;
      // A derivative of zero at each point leaves the second diagonal element of the matrix at
      // zero, and damping that scales the diagonal cannot lift it.
      d[1] = 0.0f;
    }
  };
  LSQ_Fit_Controls_Type c;
  c.max_evals = 5;
  LSQ_Parameter_Vector_Type p = flag_record({1.0f, 3.0f});
  // The name has to travel from the record into the error text, where it follows the parameter
  // number.
  p.names[1] = "Idle";
  float chi2 = 0;
  std::vector<std::string> texts(6);
  ASSERT_EQ(tavelox::textio::open_unit_capture(54), 0);
  Marquardt_Fit(model, x, y, w, yc, 4, c, p, 54, chi2, texts);
  EXPECT_FALSE(c.converged);
  EXPECT_TRUE(LSQ_Error);
  EXPECT_EQ(LSQ_Error_Text.trimmed(), " => Singular matrix!!, problem with parameter no.:    2 -> Idle");
  // The failure happens in the first cycle, so its line is the first one stored. IFAIL 2 marks the
  // singular matrix, against 1 for trials that never improved.
  EXPECT_EQ(tavelox::textio::trim_right(texts[0]),
            " => IFAIL /= 0 :   2  => Singular matrix!!, problem with parameter no.:    2 -> Idle");
  // A failed inversion gives no shift, so the start value must survive.
  EXPECT_EQ(p.values[0], 1.0f);

  // Two parameters that move the model alike: the damped matrix inverts, the
  // undamped one at convergence does not, and the fit says so.
  auto twins = [](int, float xi, float& v, std::span<const float> q, std::span<float> d) {
    v = (q[0] + q[1]) * xi;
    // Equal derivatives make equal rows. Scaled to a unit diagonal, the matrix has determinant 1 -
    // 1 = 0; with a lambda of 0.001, for example, it is 1.001^2 - 1 = 0.002001 and can be
    // inverted.
    if (!d.empty()) d[0] = d[1] = xi;
  };
  LSQ_Fit_Controls_Type c2;
  c2.max_evals = 30;
  LSQ_Parameter_Vector_Type p2 = flag_record({0.5f, 0.5f});
  ASSERT_EQ(tavelox::textio::open_unit_capture(55), 0);
  Marquardt_Fit(twins, x, y, w, yc, 4, c2, p2, 55, chi2, texts);
  const std::vector<std::string> lines = captured_lines(55);
  tavelox::textio::close_unit(55);
  EXPECT_FALSE(c2.converged);
  EXPECT_TRUE(LSQ_Error);
  // The data fix just the sum of the two slopes, so the sum is compared and not the single values.
  EXPECT_NEAR(p2.values[0] + p2.values[1], 2.0f, 1e-4f);
  // The listing tells why there are no deviations of the undamped matrix and
  // lists no correlations from the factors of its failed inversion.
  const std::string error(LSQ_Error_Text.trimmed());
  // Looks for a complete line, ignoring trailing blanks, so that a message embedded in a longer
  // line does not count.
  auto has = [&](std::string_view text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return tavelox::textio::trim_right(l) == text; });
  };
  EXPECT_TRUE(has(error));
  EXPECT_TRUE(has(" => Not available: the final matrix could not be inverted"));
  for (const std::string& l : lines) EXPECT_EQ(l.find("Correlation:"), std::string::npos) << l;
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [&](const std::string& t) { return tavelox::textio::trim_right(t) == error; }));
}

TEST(LsqMarquardt, FitAfterAFailedOneStartsClear) {
  // The error flag and text are shared by the module and outlive a fit. Without a reset at its
  // start, this good fit would report the earlier failure as its own.
  tavelox::set_error(LSQ_Error, LSQ_Error_Text, " => an earlier failure");
  std::vector<float> x{1, 2, 3, 4}, y{2.1f, 3.9f, 6.2f, 7.8f}, w(4, 1.0f), yc(4);
  auto model = [](int, float xi, float& v, std::span<const float> p, std::span<float> d) {
    v = p[0] * xi;
    if (!d.empty()) d[0] = xi;
  };
  LSQ_Fit_Controls_Type c;
  c.max_evals = 10;
  LSQ_Parameter_Vector_Type p = flag_record({1.0f});
  float chi2 = 0;
  std::vector<std::string> texts(11);
  ASSERT_EQ(tavelox::textio::open_unit_capture(56), 0);
  Marquardt_Fit(model, x, y, w, yc, 4, c, p, 56, chi2, texts);
  EXPECT_TRUE(c.converged);
  EXPECT_FALSE(LSQ_Error);
}

// (Rwfact / Rex)^2 = sum w (y - yc)^2 / (N - n), the reduced chi-square,
// whatever the weights.
TEST(LsqMarquardt, WeightedAgreementFactorsShareTheirDenominator) {
  const std::vector<float> x{1, 2, 3, 4, 5, 6}, y{10, 12, 15, 11, 9, 14}, yc{11, 11.5f, 14, 12, 9.5f, 13};
  struct Weights {
    const char* what;
    std::vector<float> w;
  };
  std::vector<Weights> cases{{"1/y", {}}, {"uneven", {0.5f, 2.0f, 1.0f, 0.25f, 4.0f, 1.5f}}};
  for (const float v : y) cases[0].w.push_back(1.0f / v);
  for (const Weights& k : cases) {
    SCOPED_TRACE(k.what);
    // No fit has run before the report here, so the test prepares the module for two parameters
    // itself and sets n_free to match.
    tavelox::lsq::detail::ensure_order(2);
    LSQ_Fit_Controls_Type c;
    c.n_free = 2;
    LSQ_Parameter_Vector_Type p = flag_record({1.0f, 2.0f});
    ASSERT_EQ(tavelox::textio::open_unit_capture(57), 0);
    Write_Marquardt_Final(1.0f, 0.0f, 6, x, y, yc, k.w, 57, c, p);
    const std::vector<std::string> lines = captured_lines(57);
    tavelox::textio::close_unit(57);
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines[1].substr(0, 9), "  Rfact= ");
    // The numbers are cut from fixed columns, so a change in the layout of this line shifts what
    // is read here and has to be followed in both offsets.
    const double rw = std::stod(lines[1].substr(30, 8));
    const double rex = std::stod(lines[1].substr(46, 8));
    double sw = 0;
    for (std::size_t i = 0; i < 6; ++i) sw += double(k.w[i]) * (y[i] - yc[i]) * (y[i] - yc[i]);
    // The denominator is 6 - 2 = 4. For the uneven weights the sum is 4.75, so the squared ratio
    // should be 1.1875; for 1/y it is about 0.0944. The factors are read as printed, with few
    // digits, hence the relative tolerance of 2e-3. The chi-square of 1 passed to the report plays
    // no part.
    EXPECT_NEAR((rw / rex) * (rw / rex), sw / 4.0, 2e-3 * sw / 4.0) << lines[1];
    EXPECT_EQ(lines[3], "  Final value of Marquardt F-Lambda =            0.000");
  }
}

TEST(LsqMarquardt, FitFileWrittenOnRequestAndItsFailureReported) {
  const std::vector<float> x{1, 2}, y{10, 12}, yc{11, 11.5f}, w{0.25f, 0.0f};
  LSQ_Fit_Controls_Type c;
  c.n_free = 1;
  tavelox::lsq::detail::ensure_order(1);
  LSQ_Parameter_Vector_Type p = flag_record({1.0f});
  // Clears a file or folder left by an interrupted run; otherwise the check that no file appears
  // without the request would fail.
  std::filesystem::remove_all("LM_fit.xy");
  ASSERT_EQ(tavelox::textio::open_unit_capture(58), 0);
  Write_Marquardt_Final(1.0f, 0.0f, 2, x, y, yc, w, 58, c, p);
  EXPECT_FALSE(std::filesystem::exists("LM_fit.xy"));
  // The sigma column is 1/sqrt(w): weight 0.25 gives 2. A weight of 0 has no finite sigma and is
  // written as 0.
  Write_Marquardt_Final(1.0f, 0.0f, 2, x, y, yc, w, 58, c, p, true);
  EXPECT_FALSE(LSQ_Error);
  std::ifstream in("LM_fit.xy");
  std::vector<std::string> file;
  for (std::string l; std::getline(in, l);) file.push_back(l);
  const std::vector<std::string> expected{"!        X             Y-obs          Y-calc           Sigma",
                                          "          1.0000         10.0000         11.0000          2.0000",
                                          "          2.0000         12.0000         11.5000          0.0000"};
  EXPECT_EQ(file, expected);
  std::filesystem::remove("LM_fit.xy");
  // A folder of that name cannot be replaced by the file.
  std::filesystem::create_directory("LM_fit.xy");
  Write_Marquardt_Final(1.0f, 0.0f, 2, x, y, yc, w, 58, c, p, true);
  EXPECT_TRUE(LSQ_Error);
  EXPECT_EQ(LSQ_Error_Text.trimmed(), " => Error writing the file LM_fit.xy in Write_Marquardt_Final");
  // The folder is removed again, since a later request for the file in the same working directory
  // would fail on it.
  std::filesystem::remove_all("LM_fit.xy");
}

TEST(LsqMarquardt, CycleTable) {
  LSQ_Parameter_Vector_Type p = flag_record({1.5f, 9.0f, -2.0f});
  // The middle parameter is fixed and must get no row, while the third keeps its record number 3
  // in the table.
  p.codes[1] = 0;
  p.std_devs[0] = 0.5f;
  // A zero deviation tests the last column: the ratio of change to sigma must print as 0, not as
  // an infinity.
  p.std_devs[2] = 0.0f;
  // Names are stored by position among the free parameters, so "Short" at index 1 belongs to
  // record parameter 3. The values and shifts below are indexed by record position, 0 and 2. The
  // first name is longer than its column and is cut to 24 characters.
  LSQ_Free_Names()[0] = "A_very_long_parameter_name_here";
  LSQ_Free_Names()[1] = "Short";
  LSQ_Par_Values()[0] = 1.75f;
  LSQ_Par_Shifts()[0] = 0.25f;
  LSQ_Par_Values()[2] = -2.5f;
  LSQ_Par_Shifts()[2] = -0.5f;
  ASSERT_EQ(tavelox::textio::open_unit_capture(59), 0);
  Write_Marquardt_Cycle(3, 59, 1.5f, p);
  const std::vector<std::string> lines = captured_lines(59);
  // The whole listing is compared, blank lines included. In the first row the old value 1.5 plus
  // the change 0.25 gives 1.75, and 0.25 / 0.5 gives the ratio 0.5.
  const std::vector<std::string> expected{
      "",
      "",
      " => Cycle No.:    3  Chi2 =      1.500000",
      "",
      "",
      "              Name-Par       No.      Old-Value          Change        New-Value         Sigma        "
      "Change/Sigma",
      "",
      " A_very_long_parameter_na     1         1.500000        0.250000        1.750000        0.500000        0.500000",
      "                    Short     3        -2.000000       -0.500000       -2.500000        0.000000        0.000000",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace test_lsq_marquardt
