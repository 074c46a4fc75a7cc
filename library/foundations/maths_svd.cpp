// Golub-Reinsch singular value decomposition (Numer. Math. 14 (1970) 403; the
// form of Press et al., Numerical Recipes, 2nd ed., routine svdcmp), one
// template for double and single precision. Zero tests compare against the
// smallest normal number; errors go to Maths_Error / Maths_Error_Text.
#include "foundations/maths_svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace tavelox::maths {

namespace {

using std::size_t;

// Square root of p*p + q*q with the larger magnitude factored out, so that neither square can
// overflow or underflow on its own. For p = 3, q = 4: r = 0.75 and 4 * sqrt(1.5625) = 5.
template <typename T>
T scaled_hypot(T p, T q) {
  constexpr T tiny = std::numeric_limits<T>::min();
  const T P = std::fabs(p);
  const T Q = std::fabs(q);
  if (P > Q) {
    const T r = Q / P;
    return P * std::sqrt(T(1) + r * r);
  }
  // Here P <= Q, so Q below tiny means both are negligible; returning 0 avoids the quotient 0/0.
  if (Q < tiny) return T(0);
  const T r = P / Q;
  return Q * std::sqrt(T(1) + r * r);
}

// Magnitude of x with the sign of y. A zero y counts as positive, including -0.0, where
// std::copysign would give a negative result.
template <typename T>
T sign_of(T x, T y) {
  return y >= T(0) ? std::fabs(x) : -std::fabs(x);
}

// Work buffers kept per thread and per T, so repeated decompositions reuse their capacity. The
// next svd of the same T on the thread overwrites them.
template <typename T>
std::vector<T>& scratch(int which) {
  thread_local std::vector<T> buffers[3];
  return buffers[which];
}

// Rotation of columns p and q of x over all its rows.
template <typename T>
void rotate_columns(Matrix<T>& x, size_t p, size_t q, T c, T s) {
  const size_t rows = x.rows();
  for (size_t r = 0; r < rows; ++r) {
    T* xr = &x(r, 0);
    const T y = xr[p];
    const T z = xr[q];
    xr[p] = y * c + z * s;
    xr[q] = -y * s + z * c;
  }
}

// Factors a = U diag(w) V^T: a is overwritten by U, and v receives V itself, not its transpose.
// The stages depend on each other: the reflection vectors stay in a until they are accumulated,
// first into v, then in place. The singular values come out non-negative but unsorted.
template <typename T>
void svd(Matrix<T>& a, std::span<T> w, Matrix<T>& v, const char* dimension_message, const char* convergence_message) {
  constexpr T tiny = std::numeric_limits<T>::min();
  Clear_Error_Maths();
  const size_t m = a.rows();
  const size_t n = a.cols();
  if (w.size() != n || v.rows() != n || v.cols() != n) {
    set_error(Maths_Error, Maths_Error_Text, dimension_message);
    return;
  }
  if (n == 0) return;
  // e holds the superdiagonal, e[i] coupling w[i-1] and w[i]; t collects one sum per column.
  std::vector<T>& e = scratch<T>(0);
  std::vector<T>& t = scratch<T>(1);
  e.assign(n, T(0));
  t.assign(n, T(0));

  // Householder reduction to upper bidiagonal form. The column sums are
  // gathered row by row (the order of a sum is free), so that every inner
  // loop runs along a row of the row-major storage.
  T g = 0;
  T scale = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t l = i + 1;
    // Stores the result of the previous row step. On the first pass scale and g are both 0, which
    // makes e[0] zero.
    e[i] = scale * g;
    g = 0;
    scale = 0;
    if (i < m) {
      for (size_t k = i; k < m; ++k) scale += std::fabs(a(k, i));
      if (scale > tiny) {
        T s = 0;
        for (size_t k = i; k < m; ++k) {
          // Scaling keeps the squares in range; it is undone after the reflection, and w[i] gets
          // the factor back through scale * g.
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        const T f = a(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. A column
        // (3, 4) has scale 7, f = 3/7, s = 25/49 and g = -5/7, hence w[i] = -5; negative values
        // are turned round at the end.
        g = -sign_of(std::sqrt(s), f);
        const T h = f * g - s;
        a(i, i) = f - g;
        if (l < n) {
          std::fill(t.begin() + static_cast<std::ptrdiff_t>(l), t.end(), T(0));
          for (size_t k = i; k < m; ++k) {
            const T aki = a(k, i);
            const T* ak = &a(k, 0);
            for (size_t j = l; j < n; ++j) t[j] += aki * ak[j];
          }
          for (size_t j = l; j < n; ++j) t[j] /= h;
          for (size_t k = i; k < m; ++k) {
            T* ak = &a(k, 0);
            const T aki = ak[i];
            for (size_t j = l; j < n; ++j) ak[j] += aki * t[j];
          }
        }
        for (size_t k = i; k < m; ++k) a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0;
    scale = 0;
    if (i < m && i + 1 != n) {
      T* ai = &a(i, 0);
      for (size_t k = l; k < n; ++k) scale += std::fabs(ai[k]);
      if (scale > tiny) {
        T s = 0;
        for (size_t k = l; k < n; ++k) {
          ai[k] /= scale;
          s += ai[k] * ai[k];
        }
        const T f = ai[l];
        g = -sign_of(std::sqrt(s), f);
        const T h = f * g - s;
        ai[l] = f - g;
        // The part of e beyond i serves as work space here; the following passes overwrite it with
        // the real superdiagonal.
        for (size_t k = l; k < n; ++k) e[k] = ai[k] / h;
        for (size_t j = l; j < m; ++j) {
          T* aj = &a(j, 0);
          T u = 0;
          for (size_t k = l; k < n; ++k) u += aj[k] * ai[k];
          for (size_t k = l; k < n; ++k) aj[k] += u * e[k];
        }
        for (size_t k = l; k < n; ++k) ai[k] *= scale;
      }
    }
  }
  T anorm = 0;
  for (size_t i = 0; i < n; ++i) anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));

  // Accumulation of the right-hand transformations into v.
  {
    size_t l = n;
    // Runs backwards, so g is e[i+1] and l is i + 1 from the pass before. For i >= m that e is 0,
    // which keeps the missing rows of a from being read.
    for (size_t i = n; i-- > 0;) {
      if (i + 1 < n) {
        if (std::fabs(g) > tiny) {
          const T* ai = &a(i, 0);
          // Two divisions instead of one by ai[l] * g, a product that could underflow.
          for (size_t j = l; j < n; ++j) v(j, i) = (ai[j] / ai[l]) / g;
          std::fill(t.begin() + static_cast<std::ptrdiff_t>(l), t.end(), T(0));
          for (size_t k = l; k < n; ++k) {
            const T aik = ai[k];
            const T* vk = &v(k, 0);
            for (size_t j = l; j < n; ++j) t[j] += aik * vk[j];
          }
          for (size_t k = l; k < n; ++k) {
            T* vk = &v(k, 0);
            const T vki = vk[i];
            for (size_t j = l; j < n; ++j) vk[j] += vki * t[j];
          }
        }
        for (size_t j = l; j < n; ++j) {
          v(i, j) = 0;
          v(j, i) = 0;
        }
      }
      v(i, i) = 1;
      g = e[i];
      l = i;
    }
  }

  // Accumulation of the left-hand transformations, in place in a.
  for (size_t i = std::min(m, n); i-- > 0;) {
    const size_t l = i + 1;
    g = w[i];
    T* ai = &a(i, 0);
    for (size_t j = l; j < n; ++j) ai[j] = 0;
    if (std::fabs(g) > tiny) {
      g = T(1) / g;
      if (l < n) {
        std::fill(t.begin() + static_cast<std::ptrdiff_t>(l), t.end(), T(0));
        for (size_t k = l; k < m; ++k) {
          const T aki = a(k, i);
          const T* ak = &a(k, 0);
          for (size_t j = l; j < n; ++j) t[j] += aki * ak[j];
        }
        for (size_t j = l; j < n; ++j) t[j] = (t[j] / ai[i]) * g;
        for (size_t k = i; k < m; ++k) {
          T* ak = &a(k, 0);
          const T aki = ak[i];
          for (size_t j = l; j < n; ++j) ak[j] += aki * t[j];
        }
      }
      for (size_t k = i; k < m; ++k) a(k, i) *= g;
    } else {
      // No reflection was made for this column; with the 1 added below it becomes a unit column.
      for (size_t k = i; k < m; ++k) a(k, i) = 0;
    }
    ai[i] += T(1);
  }

  // Diagonalisation of the bidiagonal form.
  auto negligible = [anorm](T x) { return std::fabs(x) + anorm == anorm; };
  // Settles the singular values from the last to the first; the iteration count restarts for each
  // k.
  for (size_t k = n; k-- > 0;) {
    for (int its = 1;; ++its) {
      size_t l = k;
      bool cancel = false;
      for (;; --l) {
        // e(0) is zero by construction; stopping at l = 0 unconditionally
        // also ends the search when a NaN has made every test fail.
        if (l == 0 || negligible(e[l])) break;
        if (negligible(w[l - 1])) {
          cancel = true;
          break;
        }
      }
      // w[l-1] is negligible but e[l] is not: rotations against rows l to k remove e[l], so that
      // the block l..k can be treated separately.
      if (cancel) {
        const size_t nm = l - 1;
        T c = 0;
        T s = 1;
        for (size_t i = l; i <= k; ++i) {
          const T f = s * e[i];
          e[i] = c * e[i];
          if (negligible(f)) break;
          g = w[i];
          T h = scaled_hypot(f, g);
          w[i] = h;
          h = T(1) / h;
          c = g * h;
          s = -(f * h);
          rotate_columns(a, nm, i, c, s);
        }
      }
      // Read after the cancellation, which may have changed w[k].
      T z = w[k];
      if (l == k) {
        // Flipping the sign of w[k] together with column k of v leaves the product unchanged.
        if (z < T(0)) {
          w[k] = -z;
          for (size_t r = 0; r < n; ++r) v(r, k) = -v(r, k);
        }
        break;
      }
      // Tested after convergence, so a value that settles on the last permitted pass is still
      // accepted. On failure the values beyond k are final, while the rest of a, w and v is left
      // part-way.
      if (its == kSVD_Max_Iter) {
        set_error(Maths_Error, Maths_Error_Text, convergence_message);
        return;
      }
      T x = w[l];
      const size_t nm = k - 1;
      T y = w[nm];
      g = e[nm];
      T h = e[k];
      // Shift taken from the trailing 2 x 2 minor, which speeds up the decay of e[k].
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
      g = scaled_hypot(f, T(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      T c = 1;
      T s = 1;
      // One implicit QR sweep: each rotation of v creates an element off the bidiagonal, and the
      // matching rotation of a moves it on until it leaves at k.
      for (size_t j = l; j <= nm; ++j) {
        const size_t i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = scaled_hypot(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        rotate_columns(v, j, i, c, s);
        z = scaled_hypot(f, h);
        w[j] = z;
        // With z at zero the angle is arbitrary, so c and s keep their previous values instead of
        // dividing by zero.
        if (std::fabs(z) > tiny) {
          z = T(1) / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotate_columns(a, j, i, c, s);
      }
      e[l] = 0;
      e[k] = f;
      w[k] = x;
    }
  }
}

}  // namespace

double Scaled_Hypot_dp(double p, double q) { return scaled_hypot(p, q); }
float Scaled_Hypot_sp(float p, float q) { return scaled_hypot(p, q); }

// w needs a.cols() elements and v must be square of that order; otherwise only the error state is
// set and a stays as it was.
void SVDcmp_dp(Matrix<double>& a, std::span<double> w, Matrix<double>& v) {
  svd(a, w, v, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ",
      " => SVDcmp_dp: convergence not reached ! ");
}

// Works in single precision throughout, including the negligibility test, so iteration stops at
// single-precision rounding.
void SVDcmp_sp(Matrix<float>& a, std::span<float> w, Matrix<float>& v) {
  svd(a, w, v, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ",
      " => SVDcmp_sp: convergence not reached ! ");
}

}  // namespace tavelox::maths
