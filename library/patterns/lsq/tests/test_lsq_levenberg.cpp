// Levenberg-Marquardt fits against scipy.optimize.leastsq (same MINPACK
// algorithm in double), the three reference problems with published minima,
// the outcome texts, singular and stopped fits, the forward-difference fit
// and the simple drivers against MINPACK called directly with its simple
// drivers' settings (lmder1 itself; lmdif with lmdif1's).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <cminpack.h>
#include <gtest/gtest.h>

#include "patterns/lsq/lsq_internal.h"
#include "test_lsq_support.h"

namespace test_lsq_levenberg {

using namespace tavelox;
using namespace tavelox::lsq;
using namespace tavelox::lsq::testing;

// One reference fit of the table. The deviations in sigma exclude the chi-square factor, which is
// why the tests multiply them by sqrt(chi2) when they need a statistical error.
struct Leastsq_Case {
  std::string problem;
  float tol = 0;
  int ier = 0;
  double chi2 = 0;
  double max_corr = 0;
  std::vector<float> start;
  std::vector<double> x;
  std::vector<double> sigma;
};

// The fits start from 32-bit values, so the reference starts are rounded in the same way before
// use.
std::vector<float> floats(const std::vector<double>& v) { return {v.begin(), v.end()}; }

std::vector<Leastsq_Case> leastsq_cases() {
  std::vector<Leastsq_Case> out;
  // The columns are read by position: problem, tolerance, outcome, chi2, largest correlation, then
  // the lists for start, solution and deviations. A change in the fixture's column order must be
  // followed here.
  for (const auto& r : tavelox::test_support::read_fixture_rows(data_path("lsq_leastsq.tsv"))) {
    Leastsq_Case c;
    c.problem = r.at(0);
    c.tol = std::stof(r.at(1));
    c.ier = std::stoi(r.at(2));
    c.chi2 = std::stod(r.at(3));
    c.max_corr = std::stod(r.at(4));
    c.start = floats(numbers(r.at(5)));
    c.x = numbers(r.at(6));
    c.sigma = numbers(r.at(7));
    out.push_back(c);
  }
  return out;
}

// GoogleTest finds this overload through the namespace of the type and prints the problem's name
// instead of the raw bytes of the structure.
void PrintTo(const Leastsq_Case& c, std::ostream* os) { *os << c.problem; }

// The MINPACK outcome a converged message stands for.
int outcome_code(const std::string& message) {
  // The text for both tolerances is tried first, because a message that names both could also
  // contain a fragment looked for below. A message that matches nothing gives 0, so callers check
  // the converged flag separately.
  if (message.find("sum of squares and the difference") != std::string::npos) return 3;
  if (message.find("sum of squares is at most") != std::string::npos) return 1;
  if (message.find("between x and the solution") != std::string::npos) return 2;
  if (message.find("orthogonal") != std::string::npos) return 4;
  return 0;
}

// The fixture carries no state of its own; it only binds the table rows to the parameterised test.
class Leastsq_Table : public ::testing::TestWithParam<Leastsq_Case> {};

// J^T J of the model's own Jacobian at x, in double.
Matrix<double> jtj_at(const Problem& pr, std::span<const float> x) {
  // The Jacobian is evaluated afresh and its products are summed in double, so the result does not
  // depend on the factor R from which the library rebuilds its curvature.
  Matrix<float> j(static_cast<std::size_t>(pr.m), static_cast<std::size_t>(pr.n));
  std::vector<float> r(static_cast<std::size_t>(pr.m));
  pr.eval(x, r, &j);
  Matrix<double> c(static_cast<std::size_t>(pr.n), static_cast<std::size_t>(pr.n));
  for (std::size_t a = 0; a < c.rows(); ++a) {
    for (std::size_t b = 0; b < c.cols(); ++b) {
      double s = 0;
      for (std::size_t i = 0; i < r.size(); ++i) s += double(j(i, a)) * double(j(i, b));
      c(a, b) = s;
    }
  }
  return c;
}

// One fit is held against the reference in its outcome, values, deviations and chi2. The curvature
// it leaves in the module is then compared with J^T J at the fitted point.
TEST_P(Leastsq_Table, StateFitEqualsScipyLeastsq) {
  const Leastsq_Case& c = GetParam();
  const Problem pr = make_problem(c.problem, c.start);
  LSQ_Fit_Controls_Type controls = lm_controls(pr.n, c.tol, 100 * (pr.n + 1));
  LSQ_Parameter_Vector_Type params = flag_parameters(c.start);
  float chi2 = 0;
  std::string message;
  LM_Der_State(der_model(pr), pr.m, controls, params, chi2, true, message);

  EXPECT_TRUE(controls.converged) << message;
  EXPECT_FALSE(LSQ_Error) << LSQ_Error_Text.trimmed();
  // The outcome is scipy's, except that a 32-bit model's last digits may
  // meet the tolerance on x before the one on the sum of squares (or the
  // reverse): outcomes 1, 2 and 3 are one class then.
  const int outcome = outcome_code(message);
  // A reference outcome of 2 accepts a fit that reports 3, but a reference outcome of 4 must be
  // met exactly.
  if (!(c.ier <= 3 && outcome <= 3)) {
    EXPECT_EQ(outcome, c.ier) << message;
  }
  for (int k = 0; k < pr.n; ++k) {
    SCOPED_TRACE("parameter " + std::to_string(k + 1));
    const auto uk = static_cast<std::size_t>(k);
    // 1e-4, or a hundredth of the statistical deviation along a flat valley.
    const double dev = c.sigma[uk] * std::sqrt(c.chi2);
    // For a solution of 50 the first term is 1e-4 * 50 = 0.005. For a solution below 1 in size it
    // stays at 1e-4, so the tolerance cannot vanish near zero.
    EXPECT_NEAR(params.values[uk], c.x[uk], 1e-4 * std::max(1.0, std::abs(c.x[uk])) + 0.01 * dev);
    // The 1.00001 diagonal of the normalised curvature is the only difference.
    EXPECT_NEAR(params.std_devs[uk], c.sigma[uk], 0.01 * c.sigma[uk]);
  }
  // The constant 1e-9 matters for problems that fit exactly, where a purely relative tolerance
  // would shrink to nothing.
  EXPECT_NEAR(chi2, c.chi2, 1e-3 * c.chi2 + 1e-9);
  const std::vector<float> x(params.values.begin(), params.values.begin() + pr.n);
  const Matrix<double> jtj = jtj_at(pr, x);
  // The largest diagonal element sets one tolerance for the whole matrix. An element-wise relative
  // tolerance would fail on products that nearly cancel.
  double scale = 0;
  for (std::size_t a = 0; a < jtj.rows(); ++a) scale = std::max(scale, jtj(a, a));
  for (std::size_t a = 0; a < jtj.rows(); ++a) {
    // The module's curvature is overwritten by the next fit on this thread, so it has to be
    // compared before another one runs.
    for (std::size_t b = 0; b < jtj.cols(); ++b) EXPECT_NEAR(LSQ_Curvature()(a, b), jtj(a, b), 2e-3 * scale);
  }
}

// The problem name becomes part of the test name. It must therefore be unique in the table and
// contain only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Problems, Leastsq_Table, ::testing::ValuesIn(leastsq_cases()),
                         [](const auto& param_info) { return param_info.param.problem; });

// Substitutes for certified reference sets (none is on this machine): Bard,
// Kowalik-Osborne and Brown-Dennis of More, Garbow and Hillstrom with their
// published minima. The model is 32-bit, so the sums of squares agree to the
// published six digits and the parameters as far as float residuals allow.
TEST(LsqLevenberg, ThreeReferenceProblems) {
  // The problem, difficulty, published minimum, start, solution and deviations are taken from
  // columns 0, 1, 2, 4, 5 and 6.
  for (const auto& r : tavelox::test_support::read_fixture_rows(data_path("lsq_certified.tsv"))) {
    SCOPED_TRACE(r.at(0) + " (" + r.at(1) + " difficulty)");
    const std::vector<float> start = floats(numbers(r.at(4)));
    const std::vector<double> x = numbers(r.at(5));
    const std::vector<double> dev = numbers(r.at(6));
    const double published = std::stod(r.at(2));
    const Problem pr = make_problem(r.at(0), start);
    LSQ_Fit_Controls_Type controls = lm_controls(pr.n, 1e-7f, 4000);
    LSQ_Parameter_Vector_Type params = flag_parameters(start);
    float chi2 = 0;
    std::string message;
    LM_Der_State(der_model(pr), pr.m, controls, params, chi2, false, message);
    EXPECT_TRUE(controls.converged) << message;
    // The fit returns chi2 already divided by the degrees of freedom, while the published figure
    // is the bare sum of squares. With 15 observations and 3 parameters the factor would be 12.
    const double ssq = double(chi2) * (pr.m - pr.n);
    EXPECT_NEAR(ssq, published, 1e-5 * published);
    for (int k = 0; k < pr.n; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      SCOPED_TRACE("parameter " + std::to_string(k + 1));
      EXPECT_NEAR(params.values[uk], x[uk], 1e-4 * std::abs(x[uk]) + 0.01 * dev[uk]);
      // The library's deviations lack the factor sqrt(chi2) that the published ones include.
      EXPECT_NEAR(params.std_devs[uk] * std::sqrt(chi2), dev[uk], 0.01 * dev[uk]);
    }
  }
}

// A two-parameter line with a third parameter that no residual depends on.
LSQ_Model_Der line_with_idle(const std::vector<float>& xs, const std::vector<float>& ys) {
  // The data are captured by value because the returned model outlives the arguments it was built
  // from.
  return [xs, ys](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      if (iflag == 1) f[ui] = ys[ui] - (p[0] + p[1] * xs[ui]);
      if (iflag == 2) {
        j(ui, 0) = -1.0f;
        j(ui, 1) = -xs[ui];
        // The zero column gives a zero curvature diagonal. The normalisation then divides by 1 and
        // puts its own diagonal there, so the matrix stays invertible although the parameter is
        // undetermined.
        j(ui, 2) = 0.0f;
      }
    }
  };
}

// The points scatter closely around y = 1 + 2 x.
struct Line_Data {
  std::vector<float> x{0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<float> y{1.1f, 2.9f, 5.2f, 6.8f, 9.1f, 11.0f, 12.9f, 15.2f};
};

TEST(LsqLevenberg, ImproperInputMessageAndNothingChanged) {
  const Line_Data d;
  LSQ_Fit_Controls_Type controls = lm_controls(0, 1e-5f, 100);
  LSQ_Parameter_Vector_Type params = flag_parameters({1.0f, 2.0f});
  // With both codes at 0 the list agrees with n_free = 0, so the refusal comes from having no free
  // parameter and not from a mismatch.
  params.codes[0] = params.codes[1] = 0;
  float chi2 = 0;
  std::string message;
  LM_Der_State(line_with_idle(d.x, d.y), 10, controls, params, chi2, true, message);
  EXPECT_EQ(message,
            "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     0, number "
            "of observations:    10, tolerance:  0.0000100");
  EXPECT_FALSE(controls.converged);
  // A refused fit reports chi2 as 1e35, a value that cannot be mistaken for the result of a real
  // fit.
  EXPECT_EQ(chi2, 1e35f);
  EXPECT_EQ(params.values[0], 1.0f);

  struct Bad {
    const char* what;
    int n, m;
    float tol;
  };
  for (const Bad& b : {Bad{"n above m", 3, 2, 1e-5f}, Bad{"negative tolerance", 2, 8, -1e-5f}}) {
    SCOPED_TRACE(b.what);
    LSQ_Fit_Controls_Type c = lm_controls(b.n, b.tol, 100);
    LSQ_Parameter_Vector_Type p = flag_parameters({1.0f, 2.0f, 3.0f});
    // The third code follows n, so the number of refined parameters matches n_free and only the
    // stated defect can cause the refusal.
    p.codes[2] = b.n == 3 ? 1 : 0;
    std::string msg;
    LM_Der_State(line_with_idle(d.x, d.y), b.m, c, p, chi2, true, msg);
    EXPECT_EQ(msg.substr(0, 44), "Improper input parameters in LM-optimization");
    EXPECT_EQ(chi2, 1e35f);
  }
  // Codes that do not describe n_free parameters are improper as well.
  LSQ_Fit_Controls_Type c = lm_controls(3, 1e-5f, 100);
  // Two parameters are flagged while the controls claim three.
  LSQ_Parameter_Vector_Type p = flag_parameters({1.0f, 2.0f});
  std::string msg;
  LM_Der_State(line_with_idle(d.x, d.y), 8, c, p, chi2, true, msg);
  EXPECT_EQ(msg.substr(0, 44), "Improper input parameters in LM-optimization");
}

// The message builder is called directly with MINPACK outcome codes, which pins the layout of the
// texts without needing a fit that ends in each way.
TEST(LsqLevenberg, OutcomeTextsHaveTheirLengths) {
  bool conv = false;
  std::string msg;
  lsq::detail::outcome_message(3, 1.5f, 1e-5f, 400, 5, conv, msg);
  EXPECT_TRUE(conv);
  // The length is made of 155 characters of text and a tolerance field of 12.
  EXPECT_EQ(msg.size(), 167u) << msg;
  // The label takes 13 characters and the number 12, with the trailing blanks of a general format
  // kept.
  EXPECT_EQ(msg.substr(0, 25), "Initial Chi2:  1.5000    ");
  EXPECT_EQ(msg.substr(155), " 0.10000E-04");
  lsq::detail::outcome_message(5, 1.5f, 1e-5f, 400, 5, conv, msg);
  EXPECT_FALSE(conv);
  EXPECT_EQ(msg, "Convergence NOT reached: Number of calls to model function with iflag=1 has reached    400");
  // Outcome 8 means that the residuals are orthogonal to the Jacobian to machine precision, so it
  // counts as convergence.
  lsq::detail::outcome_message(8, 1.5f, 1e-5f, 400, 4, conv, msg);
  EXPECT_TRUE(conv);
  EXPECT_EQ(msg.substr(25, 24), "    Convergence reached:");
  // A negative outcome is a stop requested by the model. The builder then leaves the message
  // alone, which the preset text makes visible.
  msg = "kept";
  lsq::detail::outcome_message(-3, 1.5f, 1e-5f, 400, 5, conv, msg);
  EXPECT_FALSE(conv);
  EXPECT_EQ(msg, "kept");
}

TEST(LsqLevenberg, IdleParameterGetsUnitDeviationAndFixedOnesZero) {
  const Line_Data d;
  LSQ_Fit_Controls_Type controls = lm_controls(3, 1e-6f, 400);
  LSQ_Parameter_Vector_Type params = flag_parameters({0.0f, 1.0f, 7.0f, 4.0f});
  params.codes[3] = 0;  // a fixed fourth parameter
  // The stale deviation of 5 shows that the fit clears the entry of a fixed parameter instead of
  // skipping it.
  params.std_devs[3] = 5.0f;
  float chi2 = 0;
  std::string message;
  // The fill of -1 makes a residual that was never written back show up below.
  std::vector<float> residuals(8, -1.0f);
  LM_Der_State(line_with_idle(d.x, d.y), 8, controls, params, chi2, true, message, residuals);
  EXPECT_TRUE(controls.converged) << message;
  // The idle parameter is coupled to nothing, so the inverse has 1 / 1.00001 on its diagonal and
  // its scale is 1. The deviation is the root of that, about 0.999995.
  EXPECT_NEAR(params.std_devs[2], 1.0 / std::sqrt(1.00001), 1e-6);
  EXPECT_EQ(params.values[2], 7.0f);
  EXPECT_EQ(params.std_devs[3], 0.0f);
  EXPECT_EQ(params.values[3], 4.0f);
  // Ordinary least squares of the line: slope and intercept in closed form.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    sx += d.x[i];
    sy += d.y[i];
    sxx += double(d.x[i]) * d.x[i];
    sxy += double(d.x[i]) * d.y[i];
  }
  // The sums are sx = 28, sxx = 140, sy = 64.2 and sxy = 308.9. The slope is (2471.2 - 1797.6) /
  // (1120 - 784) = 2.00476 and the intercept (64.2 - 56.1333) / 8 = 1.00833.
  const double slope = (8 * sxy - sx * sy) / (8 * sxx - sx * sx);
  EXPECT_NEAR(params.values[1], slope, 1e-5);
  EXPECT_NEAR(params.values[0], (sy - slope * sx) / 8, 1e-5);
  // The residuals handed back must belong to the final values and not to an earlier trial step.
  EXPECT_NEAR(residuals[0], d.y[0] - (params.values[0] + params.values[1] * d.x[0]), 1e-6);
}

TEST(LsqLevenberg, CompactCodesMoveByMultipliersWithPositiveDeviations) {
  const Line_Data d;
  // Parameters 1 and 3 share free parameter 1 (multipliers 1 and -0.5); the
  // model reads the free vector, so only x(1) and x(2) matter.
  LSQ_Fit_Controls_Type controls = lm_controls(2, 1e-6f, 400);
  LSQ_Parameter_Vector_Type params;
  params.n_par = 3;
  // In this mode a code is the number of the free parameter that drives the entry, so two entries
  // with the same code move together.
  params.compact_codes = true;
  params.values[0] = 0.0f;
  params.values[1] = 1.0f;
  params.values[2] = 10.0f;
  params.codes[0] = 1;
  params.codes[1] = 2;
  params.codes[2] = 1;
  params.multipliers[0] = 1.0f;
  params.multipliers[1] = 1.0f;
  params.multipliers[2] = -0.5f;
  params.names[0] = "Intercept";
  params.names[1] = "Slope";
  params.names[2] = "Mirror";
  auto model = [&d](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      if (iflag == 1) f[ui] = d.y[ui] - (p[0] + p[1] * d.x[ui]);
      if (iflag == 2) {
        j(ui, 0) = -1.0f;
        j(ui, 1) = -d.x[ui];
      }
    }
  };
  float chi2 = 0;
  std::string message;
  LM_Der_State(model, 8, controls, params, chi2, true, message);
  ASSERT_TRUE(controls.converged) << message;
  const float delta = params.values[0] - 0.0f;
  // The intercept moves from 0 to about 1.0083, so the third value goes from 10 to about 10 -
  // 0.504 = 9.496.
  EXPECT_NEAR(params.values[2], 10.0f - 0.5f * delta, 1e-5);
  EXPECT_GT(params.std_devs[0], 0.0f);
  // The deviation scales with the size of the multiplier, so the negative factor -0.5 still gives
  // a positive result.
  EXPECT_FLOAT_EQ(params.std_devs[2], 0.5f * params.std_devs[0]);
  // The free parameter takes the name of the first entry that carries its code; the third entry
  // shares the code but does not replace the name.
  EXPECT_EQ(LSQ_Free_Names()[0], "Intercept");
  EXPECT_EQ(LSQ_Free_Names()[1], "Slope");
}

// Columns 3 and 4 of 1e20: their J^T J overflows the curvature's 32-bit
// storage, the normalised matrix is no number from column 3 on, and the fit
// says which parameter.
LSQ_Model_Der overflowing_columns(const Line_Data& d) {
  // The line data are copied into the model, so it stays valid after the caller's object is gone.
  return [d](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      if (iflag == 1) {
        // Both large terms vanish at the start, where p[2] and p[3] are 1, so the residuals there
        // are those of the plain line.
        f[ui] = d.y[ui] - (p[0] + p[1] * d.x[ui]) - 1e20f * (p[2] - 1.0f) * d.x[ui] - 1e20f * (p[3] - 1.0f);
      }
      if (iflag == 2) {
        j(ui, 0) = -1.0f;
        j(ui, 1) = -d.x[ui];
        // The diagonal product is 1e40 * 140, far above the float limit of about 3.4e38. The
        // normalised diagonal is set afterwards, so the overflow shows in the product of columns 3
        // and 4, where infinity over infinity gives NaN. The search by columns meets it first in
        // column 3, hence the number in the message.
        j(ui, 2) = -1e20f * d.x[ui];
        j(ui, 3) = -1e20f;
      }
    }
  };
}

TEST(LsqLevenberg, SingularFinalMatrixIsNotConvergedAndNamesTheParameter) {
  const Line_Data d;
  LSQ_Fit_Controls_Type controls = lm_controls(4, 1e-6f, 400);
  LSQ_Parameter_Vector_Type params = flag_parameters({0.0f, 1.0f, 1.0f, 1.0f});
  float chi2 = 0;
  std::string message;
  LM_Der_State(overflowing_columns(d), 8, controls, params, chi2, true, message);
  EXPECT_FALSE(controls.converged);
  EXPECT_EQ(message, "Final Singular Matrix!, problem with parameter #  3");
  EXPECT_TRUE(LSQ_Error);
  EXPECT_EQ(LSQ_Error_Text.trimmed(), " Singular Matrix at the end of LM_Der for calculating std deviations ...");
  // With no inverse there is nothing to derive deviations from, so they are reported as 0 for
  // every parameter.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(params.std_devs[k], 0.0f);

  // The next sound fit starts clear.
  LSQ_Fit_Controls_Type c2 = lm_controls(3, 1e-6f, 400);
  // The second fit runs on the same thread and module data, so it shows that neither the error
  // flag nor the infinite curvature survives into a sound fit.
  LSQ_Parameter_Vector_Type p2 = flag_parameters({0.0f, 1.0f, 7.0f});
  LM_Der_State(line_with_idle(d.x, d.y), 8, c2, p2, chi2, true, message);
  EXPECT_TRUE(c2.converged) << message;
  EXPECT_FALSE(LSQ_Error);
  EXPECT_TRUE(LSQ_Error_Text.blank());
}

// A fit of 40 Gaussians of one width whose neighbours overlap strongly: the
// determinant of the normalised curvature is far below 1e-36, yet every
// deviation is sound.
TEST(LsqLevenberg, ManyCorrelatedParametersStillGiveDeviations) {
  // The peaks sit at 1, 2, ... 40 with a width of 0.6, and the 2000 points run from 0 to 39.98 in
  // steps of 0.02.
  constexpr int kPeaks = 40;
  const int m = 2000;
  std::vector<float> xs(m), ys(m);
  for (int i = 0; i < m; ++i) {
    xs[static_cast<std::size_t>(i)] = 0.02f * static_cast<float>(i);
    float y = 0;
    for (int k = 0; k < kPeaks; ++k) {
      const float u = (xs[static_cast<std::size_t>(i)] - (1.0f + static_cast<float>(k))) / 0.6f;
      y += (5.0f + 0.1f * static_cast<float>(k)) * std::exp(-0.5f * u * u);
    }
    // The ripple of 0.01 stands in for noise. It is deterministic, so every run sees the same
    // data, and it keeps the residuals from being exactly zero at the solution.
    ys[static_cast<std::size_t>(i)] = y + 0.01f * std::sin(static_cast<float>(i));
  }
  auto model = [&](int mm, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < mm; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      float y = 0;
      for (int k = 0; k < kPeaks; ++k) {
        const float u = (xs[ui] - (1.0f + static_cast<float>(k))) / 0.6f;
        const float g = std::exp(-0.5f * u * u);
        y += p[static_cast<std::size_t>(k)] * g;
        // The residual is observed minus calculated, so its derivative with respect to a height is
        // the negative Gaussian.
        if (iflag == 2) j(ui, static_cast<std::size_t>(k)) = -g;
      }
      if (iflag == 1) f[ui] = ys[ui] - y;
    }
  };
  LSQ_Fit_Controls_Type controls = lm_controls(kPeaks, 1e-6f, 2000);
  LSQ_Parameter_Vector_Type params = flag_parameters(std::vector<float>(kPeaks, 4.0f));
  float chi2 = 0;
  std::string message;
  LM_Der_State(model, m, controls, params, chi2, true, message);
  EXPECT_TRUE(controls.converged) << message;
  EXPECT_FALSE(LSQ_Error) << LSQ_Error_Text.trimmed();
  for (int k = 0; k < kPeaks; ++k) {
    EXPECT_NEAR(params.values[static_cast<std::size_t>(k)], 5.0f + 0.1f * static_cast<float>(k), 2e-3);
    // An isolated peak has a sum of g^2 of about 0.6 * sqrt(pi) / 0.02 = 53.2, so its deviation
    // would be 1 / sqrt(53.2) = 0.137. Overlap can only raise that, which leaves 0.1 as a lower
    // bound.
    EXPECT_GT(params.std_devs[static_cast<std::size_t>(k)], 0.1f);
  }
}

TEST(LsqLevenberg, StopByTheModelBeforeAnyJacobianReadsNoFactor) {
  const Line_Data d;
  // A former fit leaves its curvature; the stopped one must not report it.
  LSQ_Fit_Controls_Type c0 = lm_controls(3, 1e-6f, 400);
  LSQ_Parameter_Vector_Type p0 = flag_parameters({0.0f, 1.0f, 7.0f});
  float chi2 = 0;
  std::string message;
  LM_Der_State(line_with_idle(d.x, d.y), 8, c0, p0, chi2, true, message);
  // Without a nonzero curvature left over from the first fit, the final check for 0 would prove
  // nothing.
  ASSERT_GT(LSQ_Curvature()(0, 0), 0.0f);
  int calls = 0;
  auto stopping = [&](int, int, std::span<const float>, std::span<float> f, Matrix<float>&, int& iflag) {
    std::fill(f.begin(), f.end(), 1.0f);
    // The first call is the evaluation at the start, made before the minimiser runs. Stopping at
    // the second means that no Jacobian has been accepted, so there is no factor to build a
    // curvature from.
    if (++calls == 2) iflag = -1;  // the first call inside the minimiser
  };
  LSQ_Fit_Controls_Type controls = lm_controls(3, 1e-6f, 400);
  LSQ_Parameter_Vector_Type params = flag_parameters({0.0f, 1.0f, 7.0f});
  // The preset 9 shows that the stopped fit clears old deviations.
  params.std_devs[0] = 9.0f;
  LM_Der_State(stopping, 8, controls, params, chi2, true, message);
  EXPECT_FALSE(controls.converged);
  EXPECT_EQ(message, "");
  EXPECT_EQ(params.std_devs[0], 0.0f);
  EXPECT_EQ(params.values[0], 0.0f);
  EXPECT_EQ(LSQ_Curvature()(0, 0), 0.0f);
}

TEST(LsqLevenberg, StopAtTheStartingValuesTakesNoStep) {
  // A model that cannot form its residuals at the starting values (they are
  // not numbers) stops at its first call: each entry point then calls it no
  // more and leaves the values where they started.
  int calls = 0;
  // The residuals are filled with NaN as well as the flag being set, so a chi2 or a step computed
  // from them would spoil the values checked below.
  auto der = [&](int, int, std::span<const float>, std::span<float> f, Matrix<float>&, int& iflag) {
    std::fill(f.begin(), f.end(), std::nanf(""));
    ++calls;
    iflag = -1;
  };
  auto dif = [&](int, int, std::span<const float>, std::span<float> f, int& iflag) {
    std::fill(f.begin(), f.end(), std::nanf(""));
    ++calls;
    iflag = -1;
  };
  const std::vector<float> start = {0.5f, 1.0f, 7.0f};
  // The three entry points share one set of checks. The two that take params leave x untouched,
  // and LM_Der_Arrays leaves params untouched, so both can be compared with the start in each
  // pass.
  for (const char* entry : {"LM_Der_State", "LM_Der_Numeric", "LM_Der_Arrays"}) {
    SCOPED_TRACE(entry);
    calls = 0;
    LSQ_Fit_Controls_Type controls = lm_controls(3, 1e-6f, 400);
    LSQ_Parameter_Vector_Type params = flag_parameters(start);
    std::vector<float> x = start, sx(3, 1.0f);
    float chi2 = 0;
    // The old text must be cleared, since a stop by the model brings no message of its own.
    std::string message = "left from before";
    if (std::string(entry) == "LM_Der_State")
      LM_Der_State(der, 8, controls, params, chi2, true, message);
    else if (std::string(entry) == "LM_Der_Numeric")
      LM_Der_Numeric(dif, 8, controls, params, chi2, message);
    else
      LM_Der_Arrays(der, 8, controls, x, sx, chi2, true, message);
    // One call means that the minimiser was not entered after the stop at the starting values.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(controls.converged);
    EXPECT_EQ(message, "");
    for (std::size_t i = 0; i < start.size(); ++i) {
      EXPECT_EQ(params.values[i], start[i]);
      EXPECT_EQ(x[i], start[i]);
    }
  }
}

TEST(LsqLevenberg, NoEvaluationAllowedReportsTheStart) {
  // A line a + b x through six points, started at a = b = 1: the residuals
  // y - (1 + x) are 0.1 0.9 2.2 2.8 4.1 5.0, their squares sum to 55.31 and
  // chi2 is 55.31 / (6 - 2) = 13.8275 (by hand). A limit of no evaluations
  // lets the minimiser call nothing, so the start is what the fit reports.
  const std::vector<float> xs{0, 1, 2, 3, 4, 5}, ys{1.1f, 2.9f, 5.2f, 6.8f, 9.1f, 11.0f};
  const std::vector<float> start_residuals{0.1f, 0.9f, 2.2f, 2.8f, 4.1f, 5.0f};
  auto der = [&](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
      if (iflag == 1) f[i] = ys[i] - (p[0] + p[1] * xs[i]);
      if (iflag == 2) {
        j(i, 0) = -1.0f;
        j(i, 1) = -xs[i];
      }
    }
  };
  auto dif = [&](int m, int, std::span<const float> p, std::span<float> f, int&) {
    // The flag can be ignored here because this model is asked for residuals alone, with no
    // Jacobian and no print interval.
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) f[i] = ys[i] - (p[0] + p[1] * xs[i]);
  };
  // Zero and a negative limit are both tried, as MINPACK refuses any limit that is not positive.
  for (const int limit : {0, -3}) {
    SCOPED_TRACE("max_evals " + std::to_string(limit));
    LSQ_Fit_Controls_Type controls = lm_controls(2, 1e-6f, limit);
    LSQ_Parameter_Vector_Type params = flag_parameters({1.0f, 1.0f});
    // The fill of 7 differs from every starting residual, so a buffer left unwritten fails the
    // comparison.
    std::vector<float> residuals(6, 7.0f);
    float chi2 = 0;
    std::string message;
    LM_Der_State(der, 6, controls, params, chi2, true, message, residuals);
    EXPECT_FALSE(controls.converged);
    EXPECT_NEAR(chi2, 13.8275, 1e-5 * 13.8275);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(residuals[i], start_residuals[i], 1e-6) << i;
    EXPECT_EQ(params.values[0], 1.0f);
    EXPECT_EQ(params.values[1], 1.0f);
    EXPECT_EQ(params.std_devs[0], 0.0f);

    // The forward-difference adapter hands back the same start.
    std::vector<float> x{1.0f, 1.0f}, fvec = start_residuals;
    detail::Minpack_Settings s;
    s.ftol = s.xtol = 1e-6;
    s.maxfev = limit;
    const detail::Minpack_Run run = detail::run_lmdif(dif, 6, 2, x, fvec, s);
    // MINPACK returns 0 for improper input, which shows that the refusal came before its first
    // call to the model.
    EXPECT_EQ(run.info, 0);
    // Exact equality holds because a float converted to double and back is unchanged.
    EXPECT_EQ(fvec, start_residuals);
  }
}

TEST(LsqLevenberg, PrintCallsOnlyWithAPrintInterval) {
  const Line_Data d;
  for (const int interval : {0, 1}) {
    SCOPED_TRACE("print interval " + std::to_string(interval));
    int print_calls = 0;
    const LSQ_Model_Der inner = line_with_idle(d.x, d.y);
    auto model = [&](int m, int n, std::span<const float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
      // A print call carries flag 0 and asks for neither residuals nor a Jacobian, so it is
      // counted and kept away from the line model.
      if (iflag == 0) {
        ++print_calls;
        return;
      }
      inner(m, n, x, f, j, iflag);
    };
    LSQ_Fit_Controls_Type controls = lm_controls(3, 1e-6f, 400);
    controls.print_interval = interval;
    LSQ_Parameter_Vector_Type params = flag_parameters({0.0f, 1.0f, 7.0f});
    float chi2 = 0;
    std::string message;
    LM_Der_State(model, 8, controls, params, chi2, true, message);
    EXPECT_TRUE(controls.converged) << message;
    if (interval == 0) {
      EXPECT_EQ(print_calls, 0);
    } else {
      // The count is a lower bound, as the number of iterations in between depends on the path of
      // the fit.
      EXPECT_GE(print_calls, 2);  // the first iteration and once after the fit
    }
  }
}

TEST(LsqLevenberg, LargeResidualNormIsReportedUnsquared) {
  const Line_Data d;
  auto far = [&d](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      // In 32 bits the data, at most 15.2, are lost beside 1e16, so the starting residuals are
      // equal.
      if (iflag == 1) f[ui] = d.y[ui] - p[0] * 1e16f;
      if (iflag == 2) j(ui, 0) = -1e16f;
    }
  };
  LSQ_Fit_Controls_Type controls = lm_controls(1, 1e-6f, 100);
  LSQ_Parameter_Vector_Type params = flag_parameters({1.0f});
  float chi2 = 0;
  std::string message;
  // chi2_of squares only norms below 1e15. Here the norm is about 2.83e16, so it is returned as it
  // is and printed in that form.
  LM_Der_State(far, 8, controls, params, chi2, true, message);
  // 8 residuals of about -1e16: the norm is sqrt(8) 1e16, written in G12.5.
  EXPECT_EQ(message.substr(0, 25), "Initial Chi2: 0.28284E+17") << message;
}

TEST(LsqLevenberg, NumericFitAgreesWithAnalyticAndRaisesItsLimit) {
  for (const std::string name : {"gauss_line", "pseudo_voigts", "bard"}) {
    SCOPED_TRACE(name);
    const std::vector<Leastsq_Case> cases = leastsq_cases();
    const auto it = std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return c.problem == name; });
    // A missing row ends the test here, before the iterator is used to build the problem.
    ASSERT_NE(it, cases.end());
    const Problem pr = make_problem(name, it->start);
    LSQ_Fit_Controls_Type ca = lm_controls(pr.n, 1e-6f, 100 * (pr.n + 1));
    LSQ_Parameter_Vector_Type pa = flag_parameters(it->start);
    float chi2a = 0, chi2n = 0;
    std::string ma, mn;
    LM_Der_State(der_model(pr), pr.m, ca, pa, chi2a, true, ma);
    // The limit of 0 is given on purpose: LM_Der_Numeric must replace it by its own default, which
    // is checked after the fit.
    LSQ_Fit_Controls_Type cn = lm_controls(pr.n, 1e-6f, 0);
    LSQ_Parameter_Vector_Type pn = flag_parameters(it->start);
    LM_Der_Numeric(dif_model(pr), pr.m, cn, pn, chi2n, mn);
    EXPECT_TRUE(cn.converged) << mn;
    // The controls are updated in place, so the caller sees the limit that was used. Three free
    // parameters give 200 * 4 = 800.
    EXPECT_EQ(cn.max_evals, 200 * (pr.n + 1));
    for (int k = 0; k < pr.n; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      EXPECT_NEAR(pn.values[uk], pa.values[uk], 1e-3 * std::max(1.0f, std::abs(pa.values[uk])));
      // Differences of 3.5e-4 |x| leave a few per cent on the deviations.
      EXPECT_NEAR(pn.std_devs[uk], pa.std_devs[uk], 5e-2 * pa.std_devs[uk]);
    }
    EXPECT_NEAR(chi2n, chi2a, 1e-3 * chi2a);
  }
}

TEST(LsqLevenberg, EvaluationLimitDefaults) {
  // Each row names the routine, the number of parameters, the limit given and the limit expected
  // in the controls afterwards. The arrays routine uses 100 (n + 1), so 3 parameters and a limit
  // of 0 give 400, while 15 = 5 * 3 is just high enough to be kept.
  struct Limit {
    const char* routine;
    int n, given, used;
  };
  const Line_Data d;
  // LM_Der_Numeric: below 5n becomes 200 (n + 1); 5n itself is kept.
  for (const Limit& l : {Limit{"numeric", 10, 0, 2200}, Limit{"numeric", 10, 50, 50}, Limit{"arrays", 3, 0, 400},
                         Limit{"arrays", 3, 15, 15}}) {
    SCOPED_TRACE(std::string(l.routine) + " n=" + std::to_string(l.n) + " given " + std::to_string(l.given));
    LSQ_Fit_Controls_Type c = lm_controls(l.n, 1e-6f, l.given);
    float chi2 = 0;
    std::string msg;
    if (std::string(l.routine) == "numeric") {
      std::vector<float> start(static_cast<std::size_t>(l.n), 1.0f);
      LSQ_Parameter_Vector_Type p = flag_parameters(start);
      auto model = [](int m, int n, std::span<const float> x, std::span<float> f, int&) {
        // With 20 residuals and 10 parameters, each parameter appears in two residuals, so the
        // problem is overdetermined and has a unique minimum.
        for (int i = 0; i < m; ++i) f[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i % n)] - float(i);
      };
      LM_Der_Numeric(model, 20, c, p, chi2, msg);
    } else {
      // The deviations have room for five entries although three are fitted. The two surplus ones,
      // preset to 3, must come back as 0.
      std::vector<float> x{0.0f, 1.0f, 7.0f}, sx(5, 3.0f);
      LM_Der_Arrays(line_with_idle(d.x, d.y), 8, c, x, sx, chi2, true, msg);
      EXPECT_EQ(sx[3], 0.0f);
      EXPECT_EQ(sx[4], 0.0f);
      EXPECT_NEAR(sx[2], 1.0 / std::sqrt(1.00001), 1e-6);
    }
    EXPECT_EQ(c.max_evals, l.used);
  }
}

TEST(LsqLevenberg, ArraysFitEqualsStateFit) {
  const std::vector<Leastsq_Case> cases = leastsq_cases();
  const Leastsq_Case& c = cases.front();
  const Problem pr = make_problem(c.problem, c.start);
  LSQ_Fit_Controls_Type cs = lm_controls(pr.n, c.tol, 100 * (pr.n + 1));
  LSQ_Parameter_Vector_Type ps = flag_parameters(c.start);
  float chi2s = 0, chi2a = 0;
  std::string ms, ma;
  LM_Der_State(der_model(pr), pr.m, cs, ps, chi2s, true, ms);
  // The controls are copied after the first fit, so the second starts with the same limits and
  // tolerance.
  LSQ_Fit_Controls_Type ca = cs;
  std::vector<float> x = c.start, sx(x.size());
  LM_Der_Arrays(der_model(pr), pr.m, ca, x, sx, chi2a, false, ma);
  EXPECT_EQ(ma, ms);
  // Equality is exact here: both entry points are expected to follow the same path from the same
  // start, down to the last bit.
  EXPECT_EQ(chi2a, chi2s);
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_EQ(x[k], ps.values[k]);
    EXPECT_EQ(sx[k], ps.std_devs[k]);
  }
}

// MINPACK's own simple drivers on the same 32-bit model.
struct Direct {
  // The context holds a pointer only, so the problem must outlive the MINPACK call that uses it.
  const Problem* pr;
};

int direct_der(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ld, int iflag) {
  const Problem& pr = *static_cast<Direct*>(p)->pr;
  // Rounding x to float before the evaluation repeats what the library's adapter does. Without it
  // the two runs would see different models and the exact comparisons below would fail.
  std::vector<float> xf(x, x + n), f(static_cast<std::size_t>(m));
  Matrix<float> j(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
  pr.eval(xf, f, iflag == 2 ? &j : nullptr);
  for (int i = 0; i < m; ++i) {
    if (iflag == 1) fvec[i] = f[static_cast<std::size_t>(i)];
    if (iflag == 2) {
      // MINPACK stores the Jacobian by columns. With ld = 3, row 1 of column 2 goes to element 2 *
      // 3 + 1 = 7.
      for (int k = 0; k < n; ++k) fjac[k * ld + i] = j(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
    }
  }
  return 0;
}

int direct_dif(void* p, int m, int n, const double* x, double* fvec, int) {
  const Problem& pr = *static_cast<Direct*>(p)->pr;
  std::vector<float> xf(x, x + n), f(static_cast<std::size_t>(m));
  pr.eval(xf, f, nullptr);
  // Flags 1 and 2 both ask lmdif's model for residuals, the second at a point displaced for a
  // difference column, so the flag needs no test.
  for (int i = 0; i < m; ++i) fvec[i] = f[static_cast<std::size_t>(i)];
  return 0;
}

TEST(LsqLevenberg, SimpleDriversEqualMinpackSimpleDrivers) {
  for (const Leastsq_Case& c : leastsq_cases()) {
    SCOPED_TRACE(c.problem);
    const Problem pr = make_problem(c.problem, c.start);
    const auto um = static_cast<std::size_t>(pr.m);
    const auto un = static_cast<std::size_t>(pr.n);
    Direct ctx{&pr};

    // The work array has the 5 n + m elements that lmder1 demands; a shorter one is refused as
    // improper input.
    std::vector<double> xd(c.start.begin(), c.start.end()), fd(um), jd(um * un), wa(5 * un + um);
    std::vector<int> ipd(un);
    int info_d = lmder1(direct_der, &ctx, pr.m, pr.n, xd.data(), fd.data(), jd.data(), pr.m, 1e-6, ipd.data(),
                        wa.data(), static_cast<int>(wa.size()));
    // The library's simple drivers are expected to report outcome 8 as 4, as MINPACK's own do, so
    // both direct results are folded in the same way.
    if (info_d == 8) info_d = 4;
    std::vector<float> x = c.start, f(um);
    Matrix<float> fjac;
    std::vector<int> ipvt(un);
    int info = -99;
    LM_Der_Basic(der_model(pr), pr.m, pr.n, x, f, fjac, 1e-6f, 0, info, ipvt);
    EXPECT_EQ(info, info_d);
    for (std::size_t k = 0; k < un; ++k) {
      // The direct result is rounded to float once, at the end, which is also how the adapter
      // hands its solution back.
      EXPECT_EQ(x[k], static_cast<float>(xd[k]));
      EXPECT_EQ(ipvt[k], ipd[k]);
    }
    // The first element belongs to the factor R that lmder leaves in place of the Jacobian, so
    // this checks that the factor is returned and not the model's last Jacobian.
    EXPECT_EQ(fjac(0, 0), static_cast<float>(jd[0]));

    // lmdif1's settings, with the difference step of a 32-bit model.
    std::vector<double> xe(c.start.begin(), c.start.end()), fe(um), je(um * un), diag(un), qtf(un), w1(un), w2(un),
        w3(un), w4(um);
    std::vector<int> ipe(un);
    int nfev = 0;
    // lmdif is called instead of lmdif1 because lmdif1 offers no argument for the difference step,
    // and its default is too small for a model that rounds x to float.
    int info_e = lmdif(direct_dif, &ctx, pr.m, pr.n, xe.data(), fe.data(), 1e-6, 1e-6, 0.0, 200 * (pr.n + 1),
                       std::numeric_limits<float>::epsilon(), diag.data(), 1, 100.0, 0, &nfev, je.data(), pr.m,
                       ipe.data(), qtf.data(), w1.data(), w2.data(), w3.data(), w4.data());
    if (info_e == 8) info_e = 4;
    std::vector<float> x2 = c.start, f2(um);
    LM_Dif_Basic(dif_model(pr), pr.m, pr.n, x2, f2, 1e-6f, 0, info, ipvt);
    EXPECT_EQ(info, info_e);
    for (std::size_t k = 0; k < un; ++k) EXPECT_EQ(x2[k], static_cast<float>(xe[k]));
  }
}

TEST(LsqLevenberg, SimpleDriversRefuseImproperArguments) {
  const Problem pr = make_problem("rosenbrock", {-1.2f, 1.0f});
  struct Bad {
    const char* what;
    int m, n;
    float tol;
  };
  for (const Bad& b : {Bad{"n = 0", 2, 0, 1e-6f}, Bad{"m < n", 1, 2, 1e-6f}, Bad{"tol < 0", 2, 2, -1.0f}}) {
    SCOPED_TRACE(b.what);
    std::vector<float> x{-1.2f, 1.0f}, f(2);
    std::vector<int> ipvt(2);
    Matrix<float> fjac;
    // The preset -5 is no MINPACK outcome, so a 0 afterwards must have been written by the driver.
    // It is set again before the second call for the same reason.
    int info = -5;
    LM_Der_Basic(der_model(pr), b.m, b.n, x, f, fjac, b.tol, 0, info, ipvt);
    EXPECT_EQ(info, 0);
    info = -5;
    LM_Dif_Basic(dif_model(pr), b.m, b.n, x, f, b.tol, 0, info, ipvt);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(x[0], -1.2f);
  }
}

TEST(LsqLevenberg, NumericDiagnosticsListTheFit) {
  const Problem pr = make_problem("rosenbrock", {-1.2f, 1.0f});
  LSQ_Fit_Controls_Type controls = lm_controls(2, 1e-6f, 0);
  LSQ_Parameter_Vector_Type params = flag_parameters(pr.start);
  float chi2 = 0;
  std::string message;
  // The capture must be open before the fit, because the diagnostics go to unit 40 while the fit
  // is still running.
  ASSERT_EQ(textio::open_unit_capture(40), 0);
  LM_Der_Numeric(dif_model(pr), pr.m, controls, params, chi2, message, {}, 40);
  const std::vector<std::string> lines = captured_lines(40);
  // The exact count protects the fixed line numbers used below, and a shorter listing ends the
  // test before any of them is read.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[1], "  Output pseudo-Jacobian for     2 free parameters");
  EXPECT_EQ(lines[6], "  Diagonal of the calculated Curvature matrix for     2 free parameters");
  EXPECT_EQ(lines[8], "  401.      100.    ");
  // The diagonal of the normalised matrix is 1.0001 (G14.4: 1.000).
  EXPECT_EQ(lines[9], "  Maxvalue of Correl before inversion:      1.000    ");
  EXPECT_EQ(lines[10].substr(0, 39), "  Minvalue of Correl before inversion: ");
  EXPECT_EQ(lines[12], "  Diagonal of the Inverse Correlation matrix for     2 free parameters");
  EXPECT_EQ(lines[16], "  Variances for     2 free parameters");
  // Rosenbrock's J^T J at (1, 1): [[401, -200], [-200, 100]].
  EXPECT_NEAR(LSQ_Curvature()(0, 0), 401.0f, 0.5f);
  EXPECT_NEAR(LSQ_Curvature()(0, 1), -200.0f, 0.5f);
}

}  // namespace test_lsq_levenberg
