// The one adapter between the module's 32-bit model routines and MINPACK's
// double-precision lmder / lmdif (Debian's cminpack), and the curvature
// algebra on the factor R and the pivots that MINPACK leaves.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <cminpack.h>

#include "foundations/maths_matrix.h"
#include "patterns/lsq/lsq.h"
#include "patterns/lsq/lsq_internal.h"

namespace tavelox::lsq::detail {

namespace {

// The model sees x rounded to float, exactly what the fit's final x rounds
// to; its float residuals and Jacobian convert to double without loss.
struct Der_Context {
  const LSQ_Model_Der* model = nullptr;
  std::vector<float> x;
  std::vector<float> fvec;
  Matrix<float> fjac;
  bool factor_formed = false;
};

struct Dif_Context {
  const LSQ_Model_Dif* model = nullptr;
  std::vector<float> x;
  std::vector<float> fvec;
  int columns_done = 0;  // successive difference columns of the Jacobian being formed
  bool factor_formed = false;
};

int der_callback(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag) {
  auto& c = *static_cast<Der_Context*>(p);
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t j = 0; j < un; ++j) c.x[j] = static_cast<float>(x[j]);
  int flag = iflag;
  (*c.model)(m, n, c.x, c.fvec, c.fjac, flag);
  if (flag < 0) return flag;
  if (iflag == 1) {
    for (std::size_t i = 0; i < um; ++i) fvec[i] = static_cast<double>(c.fvec[i]);
  } else if (iflag == 2) {
    const auto ld = static_cast<std::size_t>(ldfjac);
    for (std::size_t i = 0; i < um; ++i) {
      const float* row = c.fjac.data() + i * un;
      for (std::size_t j = 0; j < un; ++j) fjac[j * ld + i] = static_cast<double>(row[j]);
    }
    c.factor_formed = true;  // lmder factorises every Jacobian it accepts
  }
  return flag;
}

int dif_callback(void* p, int m, int n, const double* x, double* fvec, int iflag) {
  auto& c = *static_cast<Dif_Context*>(p);
  const auto um = static_cast<std::size_t>(m);
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) c.x[j] = static_cast<float>(x[j]);
  int flag = iflag;
  (*c.model)(m, n, c.x, c.fvec, flag);
  if (flag < 0) {
    // A stop inside a difference Jacobian leaves its columns half new.
    if (iflag == 2 && c.columns_done > 0) c.factor_formed = false;
    return flag;
  }
  if (iflag != 0) {
    for (std::size_t i = 0; i < um; ++i) fvec[i] = static_cast<double>(c.fvec[i]);
  }
  if (iflag == 2) {
    if (++c.columns_done == n) {
      c.columns_done = 0;
      c.factor_formed = true;
    }
  }
  return flag;
}

void copy_back(std::span<float> x, std::span<float> fvec, const std::vector<double>& xd,
               const std::vector<double>& fd) {
  for (std::size_t j = 0; j < xd.size() && j < x.size(); ++j) x[j] = static_cast<float>(xd[j]);
  for (std::size_t i = 0; i < fd.size() && i < fvec.size(); ++i) fvec[i] = static_cast<float>(fd[i]);
}

}  // namespace

Minpack_Run run_lmder(const LSQ_Model_Der& model, int m, int n, std::span<float> x, std::span<float> fvec,
                      const Minpack_Settings& s) {
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);
  Der_Context c;
  c.model = &model;
  c.x.assign(un, 0.0f);
  c.fvec.assign(um, 0.0f);
  c.fjac.assign(um, un, 0.0f);
  Minpack_Run run;
  run.fjac.assign(um * un, 0.0);
  run.ipvt.assign(un, 0);
  std::vector<double> xd(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(un));
  // fd starts from the caller's residuals: a run that evaluates nothing
  // (maxfev <= 0 is refused before the first call) hands back those, not zeros.
  std::vector<double> fd(fvec.begin(), fvec.begin() + static_cast<std::ptrdiff_t>(um));
  std::vector<double> diag(un), qtf(un), wa1(un), wa2(un), wa3(un), wa4(um);
  int njev = 0;
  run.info = lmder(der_callback, &c, m, n, xd.data(), fd.data(), run.fjac.data(), m, s.ftol, s.xtol, 0.0, s.maxfev,
                   diag.data(), 1, 100.0, s.nprint, &run.nfev, &njev, run.ipvt.data(), qtf.data(), wa1.data(),
                   wa2.data(), wa3.data(), wa4.data());
  run.factor_formed = c.factor_formed;
  copy_back(x, fvec, xd, fd);
  return run;
}

Minpack_Run run_lmdif(const LSQ_Model_Dif& model, int m, int n, std::span<float> x, std::span<float> fvec,
                      const Minpack_Settings& s) {
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);
  Dif_Context c;
  c.model = &model;
  c.x.assign(un, 0.0f);
  c.fvec.assign(um, 0.0f);
  Minpack_Run run;
  run.fjac.assign(um * un, 0.0);
  run.ipvt.assign(un, 0);
  std::vector<double> xd(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(un));
  std::vector<double> fd(fvec.begin(), fvec.begin() + static_cast<std::ptrdiff_t>(um));  // as in run_lmder
  std::vector<double> diag(un), qtf(un), wa1(un), wa2(un), wa3(un), wa4(um);
  // The difference step sqrt(epsfcn) |x| must be seen by a 32-bit model:
  // epsfcn is the model's precision 2^-23 (what 0 means to a single-precision
  // minimiser), not the double's, whose step vanishes once x is rounded.
  constexpr double kModelEpsilon = std::numeric_limits<float>::epsilon();
  run.info = lmdif(dif_callback, &c, m, n, xd.data(), fd.data(), s.ftol, s.xtol, 0.0, s.maxfev, kModelEpsilon,
                   diag.data(), 1,
                   100.0, s.nprint, &run.nfev, run.fjac.data(), m, run.ipvt.data(), qtf.data(), wa1.data(),
                   wa2.data(), wa3.data(), wa4.data());
  run.factor_formed = c.factor_formed;
  copy_back(x, fvec, xd, fd);
  return run;
}

float chi2_of(int m, int n, std::span<const float> fvec) {
  const float r = maths::Stable_Vector_Norm(m, fvec);
  if (r < 1.0e15f) return r * r / static_cast<float>(std::max(1, m - n));
  return r;
}

void curvature_from_factor(const Minpack_Run& run, int m, int n) {
  ensure_order(n);
  Matrix<float>& curv = LSQ_Curvature();
  const auto un = static_cast<std::size_t>(n);
  const auto um = static_cast<std::size_t>(m);
  // R(k, j), k <= j, is fjac[j * m + k]: column j of R is contiguous.
  auto r = [&](std::size_t k, std::size_t j) { return run.fjac[j * um + k]; };
  std::vector<std::size_t> p(un);
  for (std::size_t j = 0; j < un; ++j) p[j] = static_cast<std::size_t>(run.ipvt[j] - 1);
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = i; j < un; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k <= i; ++k) s += r(k, i) * r(k, j);
      const auto v = static_cast<float>(s);
      curv(p[i], p[j]) = v;
      curv(p[j], p[i]) = v;
    }
  }
}

void normalise_curvature(int n, float diagonal, std::vector<double>& d) {
  ensure_order(n);
  const Matrix<float>& curv = LSQ_Curvature();
  Matrix<float>& corr = LSQ_Correlation();
  const auto un = static_cast<std::size_t>(n);
  d.assign(un, 1.0);
  for (std::size_t i = 0; i < un; ++i) {
    const float c = curv(i, i);
    if (c > 0.0f) d[i] = static_cast<double>(c);
  }
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = 0; j < un; ++j) {
      corr(i, j) = static_cast<float>(static_cast<double>(curv(i, j)) / std::sqrt(d[i] * d[j]));
    }
    corr(i, i) = diagonal;
  }
}

int invert_correlation(int n) {
  ensure_order(n);
  Matrix<float>& corr = LSQ_Correlation();
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> a(un * un);
  double largest = 0.0;
  bool finite = true;
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = 0; j < un; ++j) {
      const double v = corr(i, j);
      a[i * un + j] = v;
      if (!std::isfinite(v)) finite = false;
      largest = std::max(largest, std::abs(v));
    }
  }
  // A pivot below this share of the largest element is a rank deficiency
  // at double precision, whatever the order of the matrix.
  const double tiny = 1.0e-13 * largest;
  std::vector<std::size_t> perm(un);
  int failed = -1;
  if (!finite) {
    // A curvature past the 32-bit range: the first parameter it reaches.
    for (std::size_t j = 0; j < un && failed < 0; ++j) {
      for (std::size_t i = 0; i < un; ++i) {
        if (!std::isfinite(a[i * un + j])) {
          failed = static_cast<int>(j);
          break;
        }
      }
    }
    return failed;
  }
  for (std::size_t k = 0; k < un && failed < 0; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < un; ++i) {
      if (std::abs(a[i * un + k]) > std::abs(a[piv * un + k])) piv = i;
    }
    perm[k] = piv;
    if (piv != k) {
      for (std::size_t j = 0; j < un; ++j) std::swap(a[k * un + j], a[piv * un + j]);
    }
    const double pk = a[k * un + k];
    if (!(std::abs(pk) > tiny)) {
      failed = static_cast<int>(k);
      break;
    }
    for (std::size_t i = k + 1; i < un; ++i) {
      const double f = a[i * un + k] / pk;
      a[i * un + k] = f;
      if (f == 0.0) continue;
      for (std::size_t j = k + 1; j < un; ++j) a[i * un + j] -= f * a[k * un + j];
    }
  }
  if (failed >= 0) {
    for (std::size_t i = 0; i < un; ++i) {
      for (std::size_t j = 0; j < un; ++j) corr(i, j) = static_cast<float>(a[i * un + j]);
    }
    return failed;
  }
  // Columns of the inverse: solve L U x = P e_j.
  std::vector<double> col(un);
  for (std::size_t j = 0; j < un; ++j) {
    std::fill(col.begin(), col.end(), 0.0);
    col[j] = 1.0;
    for (std::size_t k = 0; k < un; ++k) std::swap(col[k], col[perm[k]]);
    for (std::size_t i = 1; i < un; ++i) {
      double s = col[i];
      for (std::size_t k = 0; k < i; ++k) s -= a[i * un + k] * col[k];
      col[i] = s;
    }
    for (std::size_t ii = un; ii-- > 0;) {
      double s = col[ii];
      for (std::size_t k = ii + 1; k < un; ++k) s -= a[ii * un + k] * col[k];
      col[ii] = s / a[ii * un + ii];
    }
    for (std::size_t i = 0; i < un; ++i) corr(i, j) = static_cast<float>(col[i]);
  }
  return -1;
}

}  // namespace tavelox::lsq::detail
