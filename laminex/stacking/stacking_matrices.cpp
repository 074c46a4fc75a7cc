// Stacking matrices of a reciprocal point and the solves for the average
// scattered wavefunctions of an infinitely thick or a finite crystal, with
// the complex LU factorisation, vector and matrix routines they use. All
// matrices live in fixed 20 x 20 storage; nothing here allocates.
#include <cmath>

#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"

namespace laminex {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

namespace {

Complex cexp_i(double theta) { return {std::cos(theta), std::sin(theta)}; }

// x / y as x * conj(y) / |y|^2, without rescaling.
Complex cdiv(Complex x, Complex y) {
  // den is |y|^2, so y = 0 gives no finite result; GET_S and Complex_LU_Factor test their divisors
  // for zero beforehand.
  const double den = y.real() * y.real() + y.imag() * y.imag();
  const Complex num = x * std::conj(y);
  return {num.real() / den, num.imag() / den};
}

// Pivot measure without a square root: 3 + 4i counts as 7, not 5. It is zero exactly when both
// parts are zero, which the factorisation uses as its singularity test.
double size1(Complex z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// The plain complex product, without the library's checks for infinities
// (the matrices hold finite values), so that the loops stay simple.
inline Complex cmul(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

void singular_lines(const char* head, const Complex* f, int h, int k, double l) {
  const int n = Laminex_State().data.layer_type_count;
  Laminex_Console(std::string(" ") + head);
  Laminex_Console(" h = " + fmt_i(h, 3) + " k = " + fmt_i(k, 3) + " l = " + fmt_f(l, 12, 5));
  for (int i = 1; i <= n; ++i)
    Laminex_Console("     f(" + fmt_i(i, 2) + ") = (" + fmt_f(f[i - 1].real(), 12, 5) + "," +
                    fmt_f(f[i - 1].imag(), 12, 5) + ")");
}

}  // namespace

// Sets the factors of a0 h^2 + b0 k^2 + c0 l^2 + d0 h k, for c perpendicular to a and b. The
// damping terms, OPTIMZ and the wedge angles read them, so this must run first. For a = b and
// gamma = 120 degrees d0 equals a0.
void Reciprocal_Metric() {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  const double s = std::sin(d.cell_gamma), c = std::cos(d.cell_gamma);
  st.a0 = 1.0 / ((d.cell_a * s) * (d.cell_a * s));
  st.b0 = 1.0 / ((d.cell_b * s) * (d.cell_b * s));
  st.c0 = 1.0 / (d.cell_c * d.cell_c);
  st.d0 = -2.0 * c / (d.cell_a * d.cell_b * s * s);
  st.ab0 = std::sqrt(st.a0 * st.b0);
  st.bc0 = std::sqrt(st.b0 * st.c0);
  st.ca0 = std::sqrt(st.c0 * st.a0);
}

void Set_Transition_Scale() {
  const int n = Laminex_State().data.layer_type_count;
  Stacking_Calc& st = Stacking_State();
  // Where the probabilities leaving a layer sum to one, 0.999 keeps the eigenvalues of the
  // undamped stacking matrix T below one in size, so that T - 1 can still be inverted where all
  // phases line up, as at h = k = l = 0.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) st.Transition_Scale[mat(i, j)] = 0.999;
}

// Multiplies in place, so a second call on the same structure would scale the positions twice.
void Scale_Atom_Positions() {
  Stacking_Data& d = Laminex_State().data;
  for (int u = 1; u <= d.unique_layer_count; ++u)
    for (int m = 1; m <= d.layer_atom_count[static_cast<std::size_t>(u - 1)]; ++m)
      for (double& x : d.atom_pos[Stacking_Data::at(u, m)]) x *= d.two_pi;
}

// Computes the part of the stacking matrix that depends on h and k alone, so that
// Set_Stacking_Matrix adds just the l terms. Both must use the same Row_Work, and this must run
// again whenever h or k changes.
void Set_Row_Transition_Matrix(int h, int k) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  const int n = d.layer_type_count;
  const double hh = h, kk = k;
  rw.Phase_Count = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const std::size_t p = mat(i, j), q = Stacking_Data::pair(i, j);
      // Phase_Class is not written for a forbidden pair; Set_Stacking_Matrix skips such pairs by
      // the same flag.
      if (!st.Transition_Allowed[p]) {
        rw.Row_Transition_Matrix[p] = 0.0;
        continue;
      }
      const auto& R = d.Stacking_Vector[q];
      // Layers of one spacing share it (a z that is not a number has its own).
      int c = 0;
      while (c < rw.Phase_Count && !(rw.Phase_Rz[static_cast<std::size_t>(c)] == R[2])) ++c;
      // Spacings 1, 1 and 0.5 give the classes 0, 0 and 1. Values that differ by rounding get
      // separate classes, which costs time but changes no result.
      if (c == rw.Phase_Count) rw.Phase_Rz[static_cast<std::size_t>(rw.Phase_Count++)] = R[2];
      rw.Phase_Class[p] = c;
      const Complex e = cexp_i(d.two_pi * (hh * R[0] + kk * R[1]));
      rw.Row_Stacking_Phase[p] = e;
      const double base = st.Transition_Scale[p] * d.Transition_Probability[q];
      if (st.Same_Uncertainty || st.No_Uncertainty[p]) {
        rw.Row_Transition_Matrix[p] = base * e;
      } else {
        const auto& C = d.Uncertainty_Factors[q];
        // Holds just the h^2, k^2 and h k terms of the exponent. Under a shared uncertainty this
        // factor is left out of the matrix and comes in once, through Common_Row_Damping.
        const double damp =
            std::exp(-(0.25 * (C[0] * st.a0 * hh * hh + C[1] * st.b0 * kk * kk) + 0.5 * C[3] * st.ab0 * hh * kk));
        rw.Row_Transition_Matrix[p] = damp * base * e;
      }
    }
  if (st.Same_Uncertainty) {
    const auto& C = st.Common_Uncertainty;
    rw.Common_Row_Damping =
        st.All_Uncertainty_Zero
            ? 1.0
            : std::exp(-(0.25 * (C[0] * st.a0 * hh * hh + C[1] * st.b0 * kk * kk) + 0.5 * C[3] * st.ab0 * hh * kk));
  }
}

// Completes T for one l from the row's prepared part. GET_S overwrites T, so it has to be built
// again for each new point.
void Set_Stacking_Matrix(int h, int k, double l) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  const int n = d.layer_type_count;
  double D = 1.0;
  if (st.Same_Uncertainty && !st.All_Uncertainty_Zero) {
    const auto& C = st.Common_Uncertainty;  // C11, C22, C33, C12, C23, C13
    D = rw.Common_Row_Damping *
        std::exp(-l * (0.5 * (C[5] * st.ca0 * h + C[4] * st.bc0 * k) + 0.25 * C[2] * st.c0 * l));
  }
  // Each distinct z-component's phase once (the row's set-up listed them).
  for (int c = 0; c < rw.Phase_Count; ++c)
    rw.Phase_Value[static_cast<std::size_t>(c)] = cexp_i(d.two_pi * l * rw.Phase_Rz[static_cast<std::size_t>(c)]);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const std::size_t p = mat(i, j), q = Stacking_Data::pair(i, j);
      if (!st.Transition_Allowed[p]) {
        rw.Stacking_Matrix[p] = 0.0;
        continue;
      }
      const Complex e = rw.Phase_Value[static_cast<std::size_t>(rw.Phase_Class[p])] * rw.Row_Transition_Matrix[p];
      if (st.Same_Uncertainty) {
        rw.Stacking_Matrix[p] = st.All_Uncertainty_Zero ? e : D * e;
      } else if (st.No_Uncertainty[p]) {
        rw.Stacking_Matrix[p] = e;
      } else {
        const auto& C = d.Uncertainty_Factors[q];
        rw.Stacking_Matrix[p] =
            std::exp(-l * (0.25 * C[2] * st.c0 * l + 0.5 * (C[4] * st.bc0 * k + C[5] * st.ca0 * h))) * e;
      }
    }
}

// Solves (T - 1) x = s in place, T being Stacking_Matrix, which is destroyed. With s = -f on entry
// the result satisfies x = f + T x, the infinite crystal. f serves the error report alone; on
// failure s keeps its right-hand side.
bool GET_S(const Complex* f, Complex* s, int h, int k, double l) {
  Row_Work& rw = Row_State();
  const int n = Laminex_State().data.layer_type_count;
  Complex* A = rw.Stacking_Matrix.data();
  for (int i = 1; i <= n; ++i) A[mat(i, i)] -= 1.0;
  if (n == 0) return true;
  bool singular = false;
  if (n == 1) {
    if (A[0] == Complex(0.0, 0.0)) singular = true;
    else s[0] = cdiv(s[0], A[0]);
  } else if (n == 2) {
    const Complex a11 = A[mat(1, 1)], a12 = A[mat(1, 2)], a21 = A[mat(2, 1)], a22 = A[mat(2, 2)];
    const Complex delta = a11 * a22 - a12 * a21;
    if (delta.real() == 0.0 && delta.imag() == 0.0) {
      singular = true;
    } else {
      // Both unknowns are computed before s is overwritten, since each needs both old values. With
      // T = (0.5, 0.25; 0.25, 0.5) and s = (-1, -1), delta is 0.1875 and both results are 0.75 /
      // 0.1875 = 4.
      const Complex x1 = cdiv(a22 * s[0] - a12 * s[1], delta);
      const Complex x2 = cdiv(a11 * s[1] - a21 * s[0], delta);
      s[0] = x1;
      s[1] = x2;
    }
  } else {
    int info = 0;
    Complex_LU_Factor(A, n, rw.Pivots.data(), info);
    if (info != 0) singular = true;
    else
      Complex_LU_Solve(A, n, rw.Pivots.data(), s, 0);
  }
  if (singular) {
    singular_lines("GET_S: Solving for sequence produces a singular matrix.", f, h, k, l);
    return false;
  }
  return true;
}

// For N = l_cnt layers this yields (1/N) times the sum of (N - j) T^j f over j = 0 .. N-1, by two
// solves and no loop over layers; for N = 2 that is f + T f / 2. Power_Digits must already hold N
// + 1, which OPTIMZ arranges through BINPOW.
bool GET_S2(const Complex* f, Complex* s, int h, int k, double l) {
  Row_Work& rw = Row_State();
  const Stacking_Data& d = Laminex_State().data;
  const int n = d.layer_type_count;
  if (!(d.l_cnt > 0.0f)) {
    // A crystal without layers scatters nothing.
    for (int i = 0; i < n; ++i) s[i] = 0.0;
    return true;
  }
  Complex_Matrix_Power(rw.Power.data());
  for (int i = 1; i <= n; ++i) rw.Power[mat(i, i)] -= 1.0;
  for (int i = 1; i <= n; ++i) {
    Complex sum = 0.0;
    for (int j = 1; j <= n; ++j) sum += cmul(rw.Power[mat(i, j)], f[j - 1]);
    s[i - 1] = sum;
  }
  // GET_S leaves its own working values in Stacking_Matrix, and the second solve needs T again.
  rw.Saved = rw.Stacking_Matrix;
  bool good = GET_S(f, s, h, k, l);
  if (good) {
    const double np1 = static_cast<double>(d.l_cnt + 1.0f);
    const double nn = static_cast<double>(d.l_cnt);
    // After the first solve s is the sum of T^m f for m = 0 .. N. Taking off (N + 1) f makes it
    // the sum of (T^m - 1) f, ready to be divided by T - 1 once more.
    for (int i = 0; i < n; ++i) s[i] = (s[i] - np1 * f[i]) / nn;
    rw.Stacking_Matrix = rw.Saved;
    good = GET_S(f, s, h, k, l);
  }
  if (!good) singular_lines("GET_S2:Solving for sequence produces a singular matrix.", f, h, k, l);
  return good;
}

void Complex_Axpy(int n, Complex a, const Complex* x, int incx, Complex* y, int incy) {
  if (n < 1 || a == Complex(0.0, 0.0)) return;
  // A negative increment starts at the far end: n = 3 and incx = -2 visit the offsets 4, 2, 0.
  int ix = incx < 0 ? (1 - n) * incx : 0, iy = incy < 0 ? (1 - n) * incy : 0;
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] += cmul(a, x[ix]);
}

Complex Complex_Dot_Conjugate(int n, const Complex* x, int incx, const Complex* y, int incy) {
  Complex sum = 0.0;
  if (n < 1) return sum;
  int ix = incx < 0 ? (1 - n) * incx : 0, iy = incy < 0 ? (1 - n) * incy : 0;
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) sum += std::conj(x[ix]) * y[iy];
  return sum;
}

void Complex_Scale(int n, Complex a, Complex* x, int incx) {
  if (n < 1 || incx <= 0) return;
  for (int i = 0; i < n; ++i) x[i * incx] *= a;
}

int Complex_Max_Index(int n, const Complex* x, int incx) {
  if (n < 1) return 0;
  if (n == 1) return 1;
  int best = 1;
  double big = size1(x[0]);
  for (int i = 2; i <= n; ++i) {
    const double v = size1(x[(i - 1) * incx]);
    if (v > big) {
      big = v;
      best = i;
    }
  }
  return best;
}

// Column-major in the LINPACK sense: a(i, j) at (i-1) + (j-1)*20; with the
// stacking matrices stored by rows this is the transposed storage, so the
// factor routines address elements through this view.
namespace {
inline Complex& A(Complex* a, int i, int j) { return a[mat(i, j)]; }
inline const Complex& A(const Complex* a, int i, int j) { return a[mat(i, j)]; }
}  // namespace

// Gaussian elimination with row pivoting, in place: U ends up on and above the diagonal, the
// negated multipliers below it. info stays 0 or names the last column with a zero pivot;
// Complex_LU_Solve must not be called then, as it divides by the diagonal.
void Complex_LU_Factor(Complex* a, int n, int* pivot, int& info) {
  info = 0;
  for (int k = 1; k < n; ++k) {
    // column k from row k down has stride 20 in row-major storage
    const int l = k - 1 + Complex_Max_Index(n - k + 1, &A(a, k, k), kMaxLayerTypes);
    pivot[k - 1] = l;
    if (size1(A(a, l, k)) == 0.0) {
      info = k;
      continue;
    }
    if (l != k) std::swap(A(a, l, k), A(a, k, k));
    // The minus sign lets Complex_Axpy, which adds, do the subtraction here and in the solve.
    const Complex t = -cdiv(1.0, A(a, k, k));
    Complex_Scale(n - k, t, &A(a, k + 1, k), kMaxLayerTypes);
    for (int j = k + 1; j <= n; ++j) {
      // Multipliers of earlier columns are not exchanged along with the rows, so the solve has to
      // alternate exchange and elimination instead of doing the exchanges first.
      Complex tj = A(a, l, j);
      if (l != k) {
        A(a, l, j) = A(a, k, j);
        A(a, k, j) = tj;
      }
      Complex_Axpy(n - k, tj, &A(a, k + 1, k), kMaxLayerTypes, &A(a, k + 1, j), kMaxLayerTypes);
    }
  }
  pivot[n - 1] = n;
  if (size1(A(a, n, n)) == 0.0) info = n;
}

// Solves a x = b for job 0 and the conjugate transposed system otherwise; x replaces b.
void Complex_LU_Solve(const Complex* a, int n, const int* pivot, Complex* b, int job) {
  if (job == 0) {
    for (int k = 1; k < n; ++k) {
      const int l = pivot[k - 1];
      const Complex t = b[l - 1];
      if (l != k) {
        b[l - 1] = b[k - 1];
        b[k - 1] = t;
      }
      Complex_Axpy(n - k, t, &A(a, k + 1, k), kMaxLayerTypes, &b[k], 1);
    }
    for (int k = n; k >= 1; --k) {
      b[k - 1] = cdiv(b[k - 1], A(a, k, k));
      const Complex t = -b[k - 1];
      Complex_Axpy(k - 1, t, &A(a, 1, k), kMaxLayerTypes, b, 1);
    }
    return;
  }
  for (int k = 1; k <= n; ++k) {
    const Complex t = Complex_Dot_Conjugate(k - 1, &A(a, 1, k), kMaxLayerTypes, b, 1);
    b[k - 1] = cdiv(b[k - 1] - t, std::conj(A(a, k, k)));
  }
  // Undoes the elimination backwards, so each exchange comes after its step and in reverse order.
  for (int k = n - 1; k >= 1; --k) {
    b[k - 1] += Complex_Dot_Conjugate(n - k, &A(a, k + 1, k), kMaxLayerTypes, &b[k], 1);
    const int l = pivot[k - 1];
    if (l != k) std::swap(b[l - 1], b[k - 1]);
  }
}

// Forms a = a * b. a is copied because it is overwritten during the sums; b is read directly and
// must be another matrix.
void Complex_Matrix_Multiply(Complex* a, const Complex* b, int n) {
  Complex_Matrix copy;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) copy[mat(i, j)] = a[mat(i, j)];
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      Complex sum = 0.0;
      for (int m = 1; m <= n; ++m) sum += cmul(copy[mat(i, m)], b[mat(m, j)]);
      a[mat(i, j)] = sum;
    }
}

// c must not be a, whose elements are still being read; Complex_Matrix_Power therefore squares
// into tmp.
void Complex_Matrix_Square(Complex* c, const Complex* a, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      Complex sum = 0.0;
      for (int m = 1; m <= n; ++m) sum += cmul(a[mat(i, m)], a[mat(m, j)]);
      c[mat(i, j)] = sum;
    }
}

// Raises Stacking_Matrix to the exponent in Power_Digits, lowest digit first, while W runs through
// T, T^2, T^4. For 5, binary 101, the result picks up T and then T^4. A top digit of 0 leaves the
// unit matrix.
void Complex_Matrix_Power(Complex* result) {
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  const int n = Laminex_State().data.layer_type_count;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) result[mat(i, j)] = i == j ? 1.0 : 0.0;
  Complex_Matrix& W = rw.Square;
  W = rw.Stacking_Matrix;
  const int m = st.Power_Top_Digit;
  Complex_Matrix tmp;
  for (int j = 1; j < m; ++j) {
    if (st.Power_Digits[static_cast<std::size_t>(j - 1)] == 1) Complex_Matrix_Multiply(result, W.data(), n);
    Complex_Matrix_Square(tmp.data(), W.data(), n);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) W[mat(r, c)] = tmp[mat(r, c)];
  }
  if (m >= 1 && st.Power_Digits[static_cast<std::size_t>(m - 1)] == 1) Complex_Matrix_Multiply(result, W.data(), n);
}

}  // namespace laminex
