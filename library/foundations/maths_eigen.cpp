// Symmetric and Hermitian diagonalisation in single precision: Householder
// tridiagonalisation and implicit-shift QL (Press et al., Numerical Recipes,
// 2nd ed., routines tred2 and tqli), with the zero tests made against 1e-12.
// Errors go to Maths_Error / Maths_Error_Text.
#include "foundations/maths_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace tavelox::maths {

namespace {

using std::size_t;

template <bool kKeepQ>
void householder(Matrix<float>& a, int N, std::span<float> d, std::span<float> e) {
  if (N < 1) return;
  const size_t n = static_cast<size_t>(N);
  for (size_t i = n - 1; i >= 1; --i) {
    const size_t l = i - 1;
    float h = 0.0f;
    float* ai = &a(i, 0);
    if (l > 0) {
      float scale = 0.0f;
      for (size_t k = 0; k <= l; ++k) scale += std::fabs(ai[k]);
      if (std::fabs(scale) <= kEigen_Eps) {
        e[i] = ai[l];
      } else {
        for (size_t k = 0; k <= l; ++k) {
          ai[k] /= scale;
          h += ai[k] * ai[k];
        }
        float f = ai[l];
        float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        ai[l] = f - g;
        f = 0.0f;
        // e(0..l) = (lower triangle, mirrored) times row i over h: each
        // stored a(j,k) serves both e(j) and e(k), so the triangle is read
        // once along its rows instead of down its columns.
        for (size_t j = 0; j <= l; ++j) {
          if constexpr (kKeepQ) a(j, i) = ai[j] / h;
          e[j] = 0.0f;
        }
        for (size_t j = 0; j <= l; ++j) {
          const float* aj = &a(j, 0);
          const float aij = ai[j];
          float gj = 0.0f;
          for (size_t k = 0; k < j; ++k) {
            gj += aj[k] * ai[k];
            e[k] += aj[k] * aij;
          }
          e[j] += gj + aj[j] * aij;
        }
        for (size_t j = 0; j <= l; ++j) {
          e[j] /= h;
          f += e[j] * ai[j];
        }
        const float hh = f / (h + h);
        for (size_t j = 0; j <= l; ++j) {
          f = ai[j];
          g = e[j] - hh * f;
          e[j] = g;
          float* aj = &a(j, 0);
          for (size_t k = 0; k <= j; ++k) aj[k] = aj[k] - f * e[k] - g * ai[k];
        }
      }
    } else {
      e[i] = ai[l];
    }
    d[i] = h;
  }
  if constexpr (!kKeepQ) {
    e[0] = 0.0f;
    for (size_t i = 0; i < n; ++i) d[i] = a(i, i);
  } else {
    d[0] = 0.0f;
    e[0] = 0.0f;
    thread_local std::vector<float> g;
    g.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
      if (std::fabs(d[i]) > kEigen_Eps) {
        // g(j) = sum_k a(i,k) a(k,j) for all j at once, row by row, so that
        // the row-major storage is read along its rows; column j is not read
        // again after its own update, so the order of the updates is free.
        std::fill_n(g.begin(), i, 0.0f);
        for (size_t k = 0; k < i; ++k) {
          const float aik = a(i, k);
          const float* ak = &a(k, 0);
          for (size_t j = 0; j < i; ++j) g[j] += aik * ak[j];
        }
        for (size_t k = 0; k < i; ++k) {
          float* ak = &a(k, 0);
          const float aki = ak[i];
          for (size_t j = 0; j < i; ++j) ak[j] -= g[j] * aki;
        }
      }
      d[i] = a(i, i);
      a(i, i) = 1.0f;
      for (size_t j = 0; j < i; ++j) {
        a(i, j) = 0.0f;
        a(j, i) = 0.0f;
      }
    }
  }
}

template <bool kVectors>
void tqli(std::span<float> d, std::span<float> e, int N, Matrix<float>* z, const char* message) {
  Clear_Error_Maths();
  if (N < 1) return;
  const size_t n = static_cast<size_t>(N);
  for (size_t i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0f;
  for (size_t l = 0; l < n; ++l) {
    int iter = 0;
    for (;;) {
      size_t m = l;
      for (; m + 1 < n; ++m) {
        const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs((std::fabs(e[m]) + dd) - dd) <= kEigen_Eps) break;
      }
      if (m == l) break;
      if (iter == kEigen_Max_Iter) {
        set_error(Maths_Error, Maths_Error_Text, message);
        break;
      }
      ++iter;
      float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
      float r = std::sqrt(g * g + 1.0f);
      g = d[m] - d[l] + e[l] / (g + (g < 0.0f ? -r : r));
      float s = 1.0f;
      float c = 1.0f;
      float p = 0.0f;
      bool restarted = false;
      for (size_t i = m; i-- > l;) {
        const float f = s * e[i];
        const float b = c * e[i];
        r = std::sqrt(f * f + g * g);
        e[i + 1] = r;
        if (std::fabs(r) <= kEigen_Eps) {
          d[i + 1] -= p;
          e[m] = 0.0f;
          restarted = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0f * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        if constexpr (kVectors) {
          // z holds the eigenvectors as rows here (see below), so the
          // rotation runs along two contiguous rows.
          float* zi = &(*z)(i, 0);
          float* zi1 = &(*z)(i + 1, 0);
          for (size_t k = 0; k < n; ++k) {
            const float zf = zi1[k];
            zi1[k] = s * zi[k] + c * zf;
            zi[k] = c * zi[k] - s * zf;
          }
        }
      }
      if (restarted) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0f;
    }
  }
}

// Descending selection sort; among equal values the one found last moves
// forward. Columns of w (all its rows) travel with their values.
void sort_descending(std::span<float> d, size_t n, Matrix<float>* w) {
  if (n < 2) return;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t k = i;
    float p = d[i];
    for (size_t j = i + 1; j < n; ++j) {
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      if (w != nullptr) {
        for (size_t r = 0; r < w->rows(); ++r) std::swap((*w)(r, i), (*w)(r, k));
      }
    }
  }
}

// The zero tests against 1e-12 are absolute: on a matrix of small elements
// they would skip reductions and accept unconverged off-diagonals, and huge
// elements overflow the unscaled squares of the QL step. The work matrix is
// therefore brought to a largest magnitude in [1, 2) by a power of two, which
// is exact and leaves every other operation bit for bit as it was; the
// returned value is the exponent to undo on the eigenvalues.
int scale_to_unit(Matrix<float>& w, size_t n) {
  float big = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j <= i; ++j) big = std::max(big, std::fabs(w(i, j)));
  }
  if (!(big > 0.0f) || !std::isfinite(big)) return 0;
  if (big >= 1.0f && big < 0x1p40f) return 0;
  int ex = 0;
  (void)std::frexp(big, &ex);
  const int shift = 1 - ex;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) w(i, j) = std::ldexp(w(i, j), shift);
  }
  return shift;
}

void unscale(std::span<float> d, size_t n, int shift) {
  if (shift == 0) return;
  for (size_t i = 0; i < n; ++i) d[i] = std::ldexp(d[i], -shift);
}

bool dimension_fault(size_t rows, size_t cols, size_t elen, int n, const char* message) {
  if (n <= 0) return false;
  const size_t order = static_cast<size_t>(n);
  if (order > rows || order > cols) {
    set_error(Maths_Error, Maths_Error_Text, message);
    return true;
  }
  if (order > elen) {
    set_error(Maths_Error, Maths_Error_Text, " Diagonalize: Error in dimension of eigenvalue vector: E(m) with m < n ");
    return true;
  }
  return false;
}

// The real form of order 2n holds every eigenvalue of the Hermitian matrix
// twice, with eigenvectors (u, v) and (-v, u), i.e. z and i.z. Taking every
// other sorted column is right for a simple eigenvalue, but within a
// degenerate eigenspace (2 I gives M = 2 I) the columns are an arbitrary real
// basis and every other one can give complex vectors that are multiples of
// one another. Runs of sorted values closer than a rounding allowance are
// therefore treated as one eigenspace, from whose 2k real columns k complex
// vectors are chosen by Gram-Schmidt under the complex inner product, taking
// the candidates in their sorted order unless one has lost most of its length.
void hermitian_vectors(const Matrix<float>& m, std::span<const float> d, size_t n,
                       Matrix<std::complex<float>>& R) {
  const size_t N = 2 * n;
  float dmax = 0.0f;
  for (size_t i = 0; i < N; ++i) dmax = std::max(dmax, std::fabs(d[i]));
  const float allowance = 16.0f * static_cast<float>(N) * std::numeric_limits<float>::epsilon() * dmax;

  thread_local std::vector<std::complex<double>> cand;
  thread_local std::vector<double> len2;
  thread_local std::vector<char> used;
  size_t unit = 0;
  while (unit < n) {
    size_t end = unit + 1;
    while (end < n && d[2 * end - 1] - d[2 * end] <= allowance) ++end;
    if (end - unit == 1) {
      for (size_t k = 0; k < n; ++k) R(k, unit) = {m(k, 2 * unit), m(n + k, 2 * unit)};
      unit = end;
      continue;
    }
    // Candidates: the 2k real columns of the run as complex n-vectors.
    const size_t first = 2 * unit;
    const size_t count = 2 * (end - unit);
    cand.assign(count * n, {});
    len2.assign(count, 0.0);
    used.assign(count, 0);
    for (size_t c = 0; c < count; ++c) {
      double s = 0.0;
      for (size_t k = 0; k < n; ++k) {
        const std::complex<double> z(m(k, first + c), m(n + k, first + c));
        cand[c * n + k] = z;
        s += std::norm(z);
      }
      len2[c] = s;
    }
    for (size_t out = unit; out < end; ++out) {
      size_t pick = count;
      size_t best = count;
      for (size_t c = 0; c < count; ++c) {
        if (used[c] != 0) continue;
        if (pick == count && len2[c] >= 0.5) pick = c;
        if (best == count || len2[c] > len2[best]) best = c;
      }
      if (pick == count) pick = best;
      used[pick] = 1;
      std::complex<double>* y = &cand[pick * n];
      // Second pass against the vectors already chosen, then normalise.
      for (size_t q = unit; q < out; ++q) {
        std::complex<double> dot = 0.0;
        for (size_t k = 0; k < n; ++k) dot += std::conj(std::complex<double>(R(k, q))) * y[k];
        for (size_t k = 0; k < n; ++k) y[k] -= dot * std::complex<double>(R(k, q));
      }
      double s = 0.0;
      for (size_t k = 0; k < n; ++k) s += std::norm(y[k]);
      const double inv = s > 0.0 ? 1.0 / std::sqrt(s) : 0.0;
      for (size_t k = 0; k < n; ++k) {
        y[k] *= inv;
        R(k, out) = std::complex<float>(y[k]);
      }
      // Remove the chosen direction from the remaining candidates.
      for (size_t c = 0; c < count; ++c) {
        if (used[c] != 0) continue;
        std::complex<double>* x = &cand[c * n];
        std::complex<double> dot = 0.0;
        for (size_t k = 0; k < n; ++k) dot += std::conj(y[k]) * x[k];
        double r = 0.0;
        for (size_t k = 0; k < n; ++k) {
          x[k] -= dot * y[k];
          r += std::norm(x[k]);
        }
        len2[c] = r;
      }
    }
    unit = end;
  }
}

// The internal routines are public too, so they check what they index.
bool arguments_fit(std::size_t rows, std::size_t cols, std::size_t dlen, std::size_t elen, int N,
                   const char* routine) {
  const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : 0;
  if (n > rows || n > cols || n > dlen || n > elen) {
    set_error(Maths_Error, Maths_Error_Text, " ", routine, ": Error in dimension of arguments");
    return false;
  }
  return true;
}

}  // namespace

void Householder_Tridiag1(Matrix<float>& a, int N, std::span<float> d, std::span<float> e) {
  if (!arguments_fit(a.rows(), a.cols(), d.size(), e.size(), N, "Householder_Tridiag1")) return;
  householder<false>(a, N, d, e);
}

void Householder_Tridiag2(Matrix<float>& a, int N, std::span<float> d, std::span<float> e) {
  if (!arguments_fit(a.rows(), a.cols(), d.size(), e.size(), N, "Householder_Tridiag2")) return;
  householder<true>(a, N, d, e);
}

void TQLI1(std::span<float> d, std::span<float> e, int N) {
  if (!arguments_fit(d.size(), d.size(), d.size(), e.size(), N, "TQLI1")) return;
  tqli<false>(d, e, N, nullptr, " Too many iterations in TQLI1");
}

// The QL sweeps rotate pairs of columns of z, O(N^3) work in all; on the
// row-major storage they run on the transpose, which is exact (the same
// operations on the same numbers) and turns strided access into contiguous.
void TQLI2(std::span<float> d, std::span<float> e, int N, Matrix<float>& z) {
  if (!arguments_fit(z.rows(), z.cols(), d.size(), e.size(), N, "TQLI2")) return;
  const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
  thread_local Matrix<float> zt;
  zt.assign(n, n);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) zt(j, i) = z(i, j);
  }
  tqli<true>(d, e, N, &zt, " Too many iterations in TQLI2");
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) z(i, j) = zt(j, i);
  }
}

void Diagonalize_SYMM(const Matrix<float>& A, int n, std::span<float> E, Matrix<float>* R) {
  std::fill(E.begin(), E.end(), 0.0f);
  Clear_Error_Maths();
  if (dimension_fault(A.rows(), A.cols(), E.size(), n,
                      " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ")) {
    return;
  }
  if (n <= 0) return;
  const size_t order = static_cast<size_t>(n);
  thread_local Matrix<float> w;
  thread_local std::vector<float> e;
  w.assign(order, order);
  e.assign(order, 0.0f);
  for (size_t i = 0; i < order; ++i) std::copy_n(&A(i, 0), order, &w(i, 0));
  const int shift = scale_to_unit(w, order);
  if (R == nullptr) {
    Householder_Tridiag1(w, n, E, e);
    TQLI1(E, e, n);
    sort_descending(E, order, nullptr);
  } else {
    Householder_Tridiag2(w, n, E, e);
    TQLI2(E, e, n, w);
    sort_descending(E, order, &w);
    if (R->rows() < order || R->cols() < order) R->assign(order, order);
    for (size_t i = 0; i < order; ++i) std::copy_n(&w(i, 0), order, &(*R)(i, 0));
  }
  unscale(E, order, shift);
}

void Diagonalize_HERM(const Matrix<std::complex<float>>& A, int n, std::span<float> E,
                      Matrix<std::complex<float>>* R) {
  std::fill(E.begin(), E.end(), 0.0f);
  Clear_Error_Maths();
  if (dimension_fault(A.rows(), A.cols(), E.size(), n,
                      " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ")) {
    return;
  }
  if (n <= 0) return;
  const size_t order = static_cast<size_t>(n);
  const size_t N = 2 * order;
  thread_local Matrix<float> m;
  thread_local std::vector<float> d;
  thread_local std::vector<float> e;
  m.assign(N, N);
  d.assign(N, 0.0f);
  e.assign(N, 0.0f);
  for (size_t i = 0; i < order; ++i) {
    for (size_t j = 0; j < order; ++j) {
      const std::complex<float> z = A(i, j);
      m(i, j) = z.real();
      m(order + i, j) = z.imag();
      m(i, order + j) = -z.imag();
      m(order + i, order + j) = z.real();
    }
  }
  const int shift = scale_to_unit(m, N);
  const int iN = static_cast<int>(N);
  if (R == nullptr) {
    Householder_Tridiag1(m, iN, d, e);
    TQLI1(d, e, iN);
    sort_descending(d, N, nullptr);
  } else {
    Householder_Tridiag2(m, iN, d, e);
    TQLI2(d, e, iN, m);
    sort_descending(d, N, &m);
    if (R->rows() < order || R->cols() < order) R->assign(order, order);
    hermitian_vectors(m, d, order, *R);
  }
  for (size_t j = 0; j < order; ++j) E[j] = d[2 * j];
  unscale(E, order, shift);
}

}  // namespace tavelox::maths
