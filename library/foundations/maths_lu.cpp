// LU factorisation with scaled partial pivoting, determinants and inverses in
// single precision (Press et al., Numerical Recipes, 2nd ed., sections 2.1,
// 2.3, 2.5). Matrices are row-major, so every inner loop runs along a row.
// The routines report nothing but shape faults of the caller (Maths_Error).
#include "foundations/maths_lu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace tavelox::maths {

namespace {

using std::size_t;

// Per-thread scratch, so that the inverse inside a least-squares cycle does not
// allocate once the first call has sized it.
std::vector<float>& row_scale_buffer() {
  thread_local std::vector<float> buffer;
  return buffer;
}

Matrix<float>& work_matrix() {
  thread_local Matrix<float> work;
  return work;
}

// The factorisation proper on a square n x n matrix; indx may be null.
void lu_factor(Matrix<float>& a, float& d, bool& singular, int* indx) {
  const size_t n = a.rows();
  singular = false;
  d = 1.0f;
  std::vector<float>& vv = row_scale_buffer();
  vv.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    float big = 0.0f;
    const float* row = &a(i, 0);
    for (size_t k = 0; k < n; ++k) {
      const float t = std::fabs(row[k]);
      if (t > big) big = t;
    }
    vv[i] = big;
  }
  for (size_t i = 0; i < n; ++i) {
    if (vv[i] <= kLU_Tiny) {
      singular = true;
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) vv[i] = 1.0f / vv[i];

  for (size_t j = 0; j < n; ++j) {
    float big = -std::numeric_limits<float>::infinity();
    size_t p = j;
    for (size_t i = j; i < n; ++i) {
      const float t = vv[i] * std::fabs(a(i, j));
      if (t > big) {
        big = t;
        p = i;
      }
    }
    if (p != j) {
      float* rp = &a(p, 0);
      float* rj = &a(j, 0);
      std::swap_ranges(rp, rp + n, rj);
      d = -d;
      vv[p] = vv[j];
    }
    if (indx != nullptr) indx[j] = static_cast<int>(p);
    if (std::fabs(a(j, j)) <= kLU_Tiny) {
      a(j, j) = kLU_Tiny;
      singular = true;
      return;
    }
    const float pivot = a(j, j);
    const float* rj = &a(j, 0);
    for (size_t i = j + 1; i < n; ++i) {
      float* ri = &a(i, 0);
      ri[j] /= pivot;
      const float f = ri[j];
      for (size_t k = j + 1; k < n; ++k) ri[k] -= f * rj[k];
    }
  }
}

// Sign and natural logarithm of |det| from the diagonal of the factors. The
// logarithms are summed in double: a float sum of n terms near -4.6 (a 20 x 20
// matrix of 0.01) already loses four decimal digits of the determinant.
void log_determinant(const Matrix<float>& a, size_t n, float d, float& sign, double& log_abs) {
  sign = d;
  log_abs = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float u = a(i, i);
    if (u < 0.0f) sign = -sign;
    log_abs += std::log(std::fabs(static_cast<double>(u)));
  }
}

// A double beyond the float range becomes an infinity instead of an undefined
// conversion.
float to_float(double x) {
  constexpr double big = std::numeric_limits<float>::max();
  if (x > big) return std::numeric_limits<float>::infinity();
  if (x < -big) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

float determinant_of_factors(const Matrix<float>& a, size_t n, float d) {
  float sign = 1.0f;
  double log_abs = 0.0;
  log_determinant(a, n, d, sign, log_abs);
  return to_float(static_cast<double>(sign) * std::exp(log_abs));
}

// Solves L.U.x = P.b in place; b has n entries.
void lu_solve(const Matrix<float>& a, const int* indx, float* b) {
  const size_t n = a.rows();
  size_t ii = 0;  // one past the first non-zero entry; 0 = none yet
  for (size_t i = 0; i < n; ++i) {
    const size_t r = static_cast<size_t>(indx[i]);
    float sum = b[r];
    b[r] = b[i];
    if (ii != 0) {
      const float* ai = &a(i, 0);
      float s = 0.0f;
      for (size_t k = ii - 1; k < i; ++k) s += ai[k] * b[k];
      sum -= s;
    } else if (sum != 0.0f || std::isnan(sum)) {
      ii = i + 1;
    }
    b[i] = sum;
  }
  for (size_t i = n; i-- > 0;) {
    const float* ai = &a(i, 0);
    float s = 0.0f;
    for (size_t k = i + 1; k < n; ++k) s += ai[k] * b[k];
    b[i] = (b[i] - s) / ai[i];
  }
}

bool indices_valid(std::span<const int> indx, size_t n) {
  if (indx.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (indx[i] < 0 || static_cast<size_t>(indx[i]) >= n) return false;
  }
  return true;
}

}  // namespace

void LU_Decomposition_R(Matrix<float>& a, float& d, bool& singular, std::span<int> indx) {
  const size_t n = a.rows();
  if (a.cols() != n || (!indx.empty() && indx.size() < n)) {
    d = 1.0f;
    singular = true;
    set_error(Maths_Error, Maths_Error_Text, " LU_Decomposition_R: Error in dimension of input matrix or vector");
    return;
  }
  lu_factor(a, d, singular, indx.empty() ? nullptr : indx.data());
}

void Determinant_R(const Matrix<float>& A, int n, float& det) {
  const size_t order = n > 0 ? static_cast<size_t>(n) : 0;
  if (order > A.rows() || order > A.cols()) {
    det = 0.0f;
    set_error(Maths_Error, Maths_Error_Text, " Determinant_R: Error in dimension of input matrix");
    return;
  }
  Matrix<float>& w = work_matrix();
  w.assign(order, order);
  for (size_t i = 0; i < order; ++i) std::copy_n(&A(i, 0), order, &w(i, 0));
  float d = 1.0f;
  bool singular = false;
  lu_factor(w, d, singular, nullptr);
  det = singular ? 0.0f : determinant_of_factors(w, order, d);
}

void Determinant_C(const Matrix<std::complex<float>>& A, int n, float& det) {
  const size_t order = n > 0 ? static_cast<size_t>(n) : 0;
  if (order > A.rows() || order > A.cols()) {
    det = 0.0f;
    set_error(Maths_Error, Maths_Error_Text, " Determinant_C: Error in dimension of input matrix");
    return;
  }
  Matrix<float>& w = work_matrix();
  w.assign(2 * order, 2 * order);
  for (size_t i = 0; i < order; ++i) {
    for (size_t j = 0; j < order; ++j) {
      const std::complex<float> z = A(i, j);
      w(i, j) = z.real();
      w(order + i, j) = z.imag();
      w(i, order + j) = -z.imag();
      w(order + i, order + j) = z.real();
    }
  }
  float d = 1.0f;
  bool singular = false;
  lu_factor(w, d, singular, nullptr);
  det = singular ? 0.0f : determinant_of_factors(w, 2 * order, d);
}

void LU_Inverse_R(const Matrix<float>& A, Matrix<float>& Ainv, bool& singular, std::span<int> perm) {
  const size_t n = A.rows();
  if (n == 0) {
    singular = false;
    return;
  }
  if (A.cols() < n || (!perm.empty() && perm.size() < n)) {
    singular = true;
    set_error(Maths_Error, Maths_Error_Text, " LU_Inverse_R: Error in dimension of input matrix or vector");
    return;
  }
  Matrix<float>& w = work_matrix();
  w.assign(n, n);
  // The scale of each row, taken before A may be overwritten through Ainv.
  double log_row_scales = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float* ai = &A(i, 0);
    float big = 0.0f;
    for (size_t k = 0; k < n; ++k) {
      const float t = std::fabs(ai[k]);
      if (t > big) big = t;
    }
    log_row_scales += std::log(static_cast<double>(big));
    std::copy_n(ai, n, &w(i, 0));
  }
  thread_local std::vector<int> indx;
  indx.assign(n, 0);
  float d = 1.0f;
  lu_factor(w, d, singular, indx.data());
  if (!perm.empty()) std::copy_n(indx.begin(), n, perm.begin());
  if (Ainv.rows() != n || Ainv.cols() != n) Ainv.assign(n, n);
  if (!singular) {
    // The determinant of D^-1.A, D holding the row maxima, does not change
    // when rows are rescaled: a plain threshold on det(A) would refuse every
    // well-conditioned matrix of small elements (0.01 on the diagonal of a
    // 20 x 20 matrix gives 1e-40), and would accept nearly singular ones of
    // large elements.
    float sign = 1.0f;
    double log_abs = 0.0;
    log_determinant(w, n, d, sign, log_abs);
    if (!(log_abs - log_row_scales > std::log(static_cast<double>(kLU_Det_Tiny)))) singular = true;
  }
  if (singular) {
    Ainv = w;
    return;
  }
  Ainv.fill(0.0f);
  // Each column of the inverse is solved in a contiguous scratch vector and
  // scattered, since the columns of a row-major matrix are strided.
  thread_local std::vector<float> col;
  col.assign(n, 0.0f);
  for (size_t j = 0; j < n; ++j) {
    std::fill(col.begin(), col.end(), 0.0f);
    col[j] = 1.0f;
    lu_solve(w, indx.data(), col.data());
    for (size_t i = 0; i < n; ++i) Ainv(i, j) = col[i];
  }
}

void LU_Backsubstitution_R(const Matrix<float>& a, std::span<const int> indx, std::span<float> b) {
  const size_t n = a.rows();
  if (a.cols() < n || b.size() < n || !indices_valid(indx, n)) {
    set_error(Maths_Error, Maths_Error_Text, " LU_Backsubstitution_R: Error in dimension of input matrix or vector");
    return;
  }
  lu_solve(a, indx.data(), b.data());
}

void Gauss_Jordan_Inverse_R(Matrix<float>& a, int n) {
  if (n <= 0) return;
  const size_t order = static_cast<size_t>(n);
  if (order > a.rows() || order > a.cols()) {
    set_error(Maths_Error, Maths_Error_Text, " Gauss_Jordan_Inverse_R: Error in dimension of input matrix");
    return;
  }
  thread_local std::vector<size_t> pr;
  thread_local std::vector<size_t> pc;
  pr.assign(order, 0);
  pc.assign(order, 0);
  for (size_t k = 0; k < order; ++k) {
    float amax = 0.0f;
    pr[k] = k;
    pc[k] = k;
    for (size_t i = k; i < order; ++i) {
      for (size_t j = k; j < order; ++j) {
        // Written as "not greater" so that a NaN element is still taken.
        if (!(std::fabs(amax) - std::fabs(a(i, j)) > 0.0f)) {
          amax = a(i, j);
          pr[k] = i;
          pc[k] = j;
        }
      }
    }
    if (pr[k] > k) {
      for (size_t j = 0; j < order; ++j) {
        const float t = a(k, j);
        a(k, j) = a(pr[k], j);
        a(pr[k], j) = -t;
      }
    }
    if (pc[k] > k) {
      for (size_t i = 0; i < order; ++i) {
        const float t = a(i, k);
        a(i, k) = a(i, pc[k]);
        a(i, pc[k]) = -t;
      }
    }
    for (size_t i = 0; i < order; ++i) {
      if (i != k) a(i, k) = a(i, k) / (-amax);
    }
    const float* rk = &a(k, 0);
    for (size_t i = 0; i < order; ++i) {
      if (i == k) continue;
      float* ri = &a(i, 0);
      const float f = ri[k];
      for (size_t j = 0; j < order; ++j) {
        if (j != k) ri[j] = f * rk[j] + ri[j];
      }
    }
    for (size_t j = 0; j < order; ++j) {
      if (j != k) a(k, j) = a(k, j) / amax;
    }
    a(k, k) = 1.0f / amax;
  }
  for (size_t k = order; k-- > 0;) {
    if (pr[k] > k) {
      for (size_t i = 0; i < order; ++i) {
        const float t = a(i, k);
        a(i, k) = -a(i, pr[k]);
        a(i, pr[k]) = t;
      }
    }
    if (pc[k] > k) {
      for (size_t j = 0; j < order; ++j) {
        const float t = a(k, j);
        a(k, j) = -a(pc[k], j);
        a(pc[k], j) = t;
      }
    }
  }
}

}  // namespace tavelox::maths
