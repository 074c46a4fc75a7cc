// The least-squares module on 20 Gaussians plus a line (62 parameters) over
// 10^4 points: LM_Der_State beside a bare cminpack lmder call with the same
// 32-bit model and settings in the same run (their ratio is the cost of the
// module's adapter, curvature and inversion; the two fits are compared
// first, counters ssq_vs_ours and par_vs_ours), and the cycle-based Marquardt
// fit. bench/lsq_peer.py times scipy.optimize.least_squares(method='lm')
// on the same problem.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cminpack.h>

#include "patterns/lsq/lsq.h"

namespace {

using tavelox::Matrix;
namespace lsq = tavelox::lsq;

constexpr int kPeaks = 20;
constexpr int kParams = 3 * kPeaks + 2;
constexpr int kPoints = 10000;

// Value at x and, when d is given, the derivatives by (A, c, s) per peak,
// then the line's intercept and slope.
float model_value(const float* p, float x, float* d) {
  float y = p[3 * kPeaks] + p[3 * kPeaks + 1] * x;
  for (int k = 0; k < kPeaks; ++k) {
    const float a = p[3 * k], c = p[3 * k + 1], s = p[3 * k + 2];
    const float u = (x - c) / s;
    const float g = std::exp(-0.5f * u * u);
    y += a * g;
    if (d) {
      d[3 * k] = g;
      d[3 * k + 1] = a * g * u / s;
      d[3 * k + 2] = a * g * u * u / s;
    }
  }
  if (d) {
    d[3 * kPeaks] = 1.0f;
    d[3 * kPeaks + 1] = x;
  }
  return y;
}

struct Problem {
  std::vector<float> x, y, start, truth;
};

const Problem& problem() {
  static const Problem pr = [] {
    Problem p;
    for (int k = 0; k < kPeaks; ++k) {
      const float kf = static_cast<float>(k);
      p.truth.insert(p.truth.end(), {10.0f + kf, 2.5f + 5.0f * kf, 0.4f + 0.01f * kf});
      p.start.insert(p.start.end(), {0.9f * (10.0f + kf), 2.55f + 5.0f * kf, 1.1f * (0.4f + 0.01f * kf)});
    }
    p.truth.insert(p.truth.end(), {1.0f, 0.01f});
    p.start.insert(p.start.end(), {0.5f, 0.0f});
    for (int i = 0; i < kPoints; ++i) {
      const float x = 0.01f * static_cast<float>(i);
      p.x.push_back(x);
      // A deterministic ripple in place of noise.
      p.y.push_back(model_value(p.truth.data(), x, nullptr) + 0.02f * std::sin(37.0f * x));
    }
    return p;
  }();
  return pr;
}

void residuals(std::span<const float> p, std::span<float> f, Matrix<float>* jac) {
  const Problem& pr = problem();
  std::vector<float> d(kParams);
  for (std::size_t i = 0; i < pr.x.size(); ++i) {
    f[i] = pr.y[i] - model_value(p.data(), pr.x[i], jac ? d.data() : nullptr);
    if (jac) {
      float* row = jac->data() + i * kParams;
      for (int j = 0; j < kParams; ++j) row[j] = -d[static_cast<std::size_t>(j)];
    }
  }
}

constexpr float kTol = 1e-5f;
constexpr int kMaxEvals = 100 * (kParams + 1);

// Our fit from the problem's start (LM_Der_State with the model's analytic
// Jacobian): the fitted parameters in p; true when it converged.
bool fit_ours(lsq::LSQ_Parameter_Vector_Type& p, float& chi2, std::string& message) {
  const Problem& pr = problem();
  lsq::LSQ_Model_Der model = [](int, int, std::span<const float> x, std::span<float> f, Matrix<float>& j,
                                int& iflag) {
    if (iflag == 1) residuals(x, f, nullptr);
    if (iflag == 2) {
      std::vector<float> scratch(f.size());
      residuals(x, scratch, &j);
    }
  };
  lsq::LSQ_Fit_Controls_Type c;
  c.n_free = kParams;
  c.tolerance = kTol;
  c.max_evals = kMaxEvals;
  p = lsq::LSQ_Parameter_Vector_Type{};
  p.n_par = kParams;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kParams); ++i) {
    p.values[i] = pr.start[i];
    p.codes[i] = 1;
  }
  lsq::LM_Der_State(model, kPoints, c, p, chi2, true, message);
  return c.converged;
}

void BM_LM_Der_State(benchmark::State& state) {
  float chi2 = 0;
  for (auto _ : state) {
    lsq::LSQ_Parameter_Vector_Type p;
    std::string message;
    const bool converged = fit_ours(p, chi2, message);
    benchmark::DoNotOptimize(p.values.data());
    if (!converged) state.SkipWithError(message.c_str());
  }
  state.counters["chi2"] = chi2;
}
BENCHMARK(BM_LM_Der_State)->Unit(benchmark::kMillisecond);

// cminpack's lmder called directly: the model writes its float residuals and
// Jacobian straight into MINPACK's arrays.
int bare_model(void*, int m, int n, const double* x, double* fvec, double* fjac, int ld, int iflag) {
  const Problem& pr = problem();
  std::vector<float> p(x, x + n), d(static_cast<std::size_t>(n));
  for (int i = 0; i < m; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const float v = model_value(p.data(), pr.x[ui], iflag == 2 ? d.data() : nullptr);
    if (iflag == 1) fvec[i] = pr.y[ui] - v;
    if (iflag == 2) {
      for (int j = 0; j < n; ++j) fjac[j * ld + i] = -d[static_cast<std::size_t>(j)];
    }
  }
  return 0;
}

// Our fit (LM_Der_State as BM_LM_Der_State calls it) beside lmder's, once,
// untimed: the sums of squared residuals at the two minima (relative
// difference) and the largest difference of the fitted parameters relative
// to the largest parameter.
struct Fit_Agreement {
  double sum_of_squares = 1.0, parameters = 1.0;
};

Fit_Agreement peer_fit_difference() {
  const Problem& pr = problem();
  const auto um = static_cast<std::size_t>(kPoints);
  const auto un = static_cast<std::size_t>(kParams);
  lsq::LSQ_Parameter_Vector_Type p;
  std::string message;
  float chi2 = 0;
  if (!fit_ours(p, chi2, message)) return {};
  std::vector<double> fvec(um), fjac(um * un), diag(un), qtf(un), wa1(un), wa2(un), wa3(un), wa4(um);
  std::vector<int> ipvt(un);
  std::vector<double> x(pr.start.begin(), pr.start.end());
  int nfev = 0, njev = 0;
  const int info = lmder(bare_model, nullptr, kPoints, kParams, x.data(), fvec.data(), fjac.data(), kPoints, kTol, kTol,
                         0.0, kMaxEvals, diag.data(), 1, 100.0, 0, &nfev, &njev, ipvt.data(), qtf.data(), wa1.data(),
                         wa2.data(), wa3.data(), wa4.data());
  if (info < 1 || info > 4) return {};
  std::vector<float> ours(un), f(um), fx(um), px(x.begin(), x.end());
  for (std::size_t i = 0; i < un; ++i) ours[i] = p.values[i];
  residuals(ours, f, nullptr);
  residuals(px, fx, nullptr);
  double ss = 0.0, ssx = 0.0, dp = 0.0, top = 0.0;
  for (std::size_t i = 0; i < um; ++i) {
    ss += static_cast<double>(f[i]) * f[i];
    ssx += static_cast<double>(fx[i]) * fx[i];
  }
  for (std::size_t i = 0; i < un; ++i) {
    dp = std::max(dp, std::abs(static_cast<double>(ours[i]) - x[i]));
    top = std::max(top, std::abs(x[i]));
  }
  return {std::abs(ss - ssx) / ssx, dp / top};
}

void BM_Bare_lmder(benchmark::State& state) {
  const Problem& pr = problem();
  const auto um = static_cast<std::size_t>(kPoints);
  const auto un = static_cast<std::size_t>(kParams);
  const Fit_Agreement agreement = peer_fit_difference();
  state.counters["ssq_vs_ours"] = agreement.sum_of_squares;
  state.counters["par_vs_ours"] = agreement.parameters;
  if (!(agreement.sum_of_squares <= 1e-4 && agreement.parameters <= 1e-3)) {
    state.SkipWithError(("lmder's fit differs from ours: sums of squares by " +
                         std::to_string(agreement.sum_of_squares) + ", parameters by " +
                         std::to_string(agreement.parameters))
                            .c_str());
    return;
  }
  std::vector<double> fvec(um), fjac(um * un), diag(un), qtf(un), wa1(un), wa2(un), wa3(un), wa4(um);
  std::vector<int> ipvt(un);
  for (auto _ : state) {
    std::vector<double> x(pr.start.begin(), pr.start.end());
    int nfev = 0, njev = 0;
    const int info = lmder(bare_model, nullptr, kPoints, kParams, x.data(), fvec.data(), fjac.data(), kPoints, kTol,
                           kTol, 0.0, kMaxEvals, diag.data(), 1, 100.0, 0, &nfev, &njev, ipvt.data(), qtf.data(),
                           wa1.data(), wa2.data(), wa3.data(), wa4.data());
    benchmark::DoNotOptimize(x.data());
    if (info < 1 || info > 4) state.SkipWithError("lmder did not converge");
  }
}
BENCHMARK(BM_Bare_lmder)->Unit(benchmark::kMillisecond);

void BM_Marquardt_Fit(benchmark::State& state) {
  const Problem& pr = problem();
  const std::vector<float> w(pr.x.size(), 1.0f);
  std::vector<float> yc(pr.x.size());
  lsq::Marquardt_Model model = [](int, float x, float& y, std::span<const float> a, std::span<float> d) {
    y = model_value(a.data(), x, d.empty() ? nullptr : d.data());
  };
  float chi2 = 0;
  const int unit = 77;
  for (auto _ : state) {
    lsq::LSQ_Fit_Controls_Type c;
    c.max_evals = 60;
    lsq::LSQ_Parameter_Vector_Type p;
    p.n_par = kParams;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kParams); ++i) {
      p.values[i] = pr.start[i];
      p.codes[i] = 1;
    }
    std::vector<std::string> texts(61);
    tavelox::textio::open_unit_capture(unit);
    lsq::Marquardt_Fit(model, pr.x, pr.y, w, yc, kPoints, c, p, unit, chi2, texts);
    tavelox::textio::close_unit(unit);
    benchmark::DoNotOptimize(p.values.data());
    if (!c.converged) state.SkipWithError("Marquardt fit did not converge");
  }
  state.counters["chi2"] = chi2;
}
BENCHMARK(BM_Marquardt_Fit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
