// Layer form factors, the intensity of a recursively stacked or an explicit
// crystal, the intensity at one point, the row integrators and the listing
// of single points.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"

namespace laminex {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_g;
using tavelox::textio::fmt_i;

// The positive half of the 16-point Gauss-Legendre nodes on [-1, 1], in ascending order. The rule
// is symmetric, so GLQ16 mirrors each node about the middle of its interval, and node j must stay
// paired with weight j below.
const std::array<double, 8> kGaussNodes = {0.09501250983763744, 0.2816035507792589, 0.45801677765722737,
                                           0.6178762444026438,  0.755404408355003,  0.8656312023878318,
                                           0.9445750230732326,  0.9894009349916499};
// These eight sum to 1 and, used on both halves, to 2, the length of [-1, 1]; a constant intensity
// therefore integrates to itself times b - a.
const std::array<double, 8> kGaussWeights = {0.1894506104550685,  0.18260341504492358, 0.16915651939500254,
                                             0.14959598881657674, 0.12462897125553388, 0.09515851168249279,
                                             0.062253523938647894, 0.027152459411754096};

// 1/d^2 as a quadratic form in h, k, l. It has no h*l or k*l term, which holds because the
// stacking axis is normal to the layers. The metric must be set first: its coefficients start at
// zero.
double Inverse_D2(int h, int k, double l) {
  const Stacking_Calc& st = Stacking_State();
  const double hh = h, kk = k;
  return hh * hh * st.a0 + kk * kk * st.b0 + l * l * st.c0 + hh * kk * st.d0;
}

// Stores the h and k part of each atom's phase, which stays constant along a row, so that a point
// only adds its l part. No 2 pi is applied here or in Layer_Form_Factors, so the positions must
// already carry it. The result goes to the calling thread's row work.
void Set_Row_Phases(int h, int k) {
  const Stacking_Data& d = Laminex_State().data;
  Row_Work& rw = Row_State();
  for (int m = 1; m <= d.unique_layer_count; ++m)
    for (int n = 1; n <= d.layer_atom_count[static_cast<std::size_t>(m - 1)]; ++n) {
      const std::size_t a = Stacking_Data::at(m, n);
      rw.Row_Atom_Phase[a] = h * d.atom_pos[a][0] + k * d.atom_pos[a][1];
    }
}

// S is 1/d^2 of the point. The row's atom phases must already be set for the same h and k, since
// only l times the third coordinate is added here. Each unique layer is summed once, then copied
// to the layer types that share it.
void Layer_Form_Factors(double S, double l, Complex* f) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  if (f == nullptr) f = rw.Layer_Form_Factor.data();
  // (sin(theta)/lambda)^2, the variable of the scattering-factor exponentials and of the
  // temperature factors: 1/d^2 = 4 sin^2(theta)/lambda^2, so S = 1 gives 0.25.
  const double s2 = S / 4.0;
  // Per atom type, only the job's types set and read: the arrays are left
  // unset beyond them (zeroing them all at every call cost a tenth of the
  // time), and the complex sums go part by part, as complex arithmetic
  // takes them.
  const int types = std::clamp(d.n_atom_types, 0, kMaxAtomTypes);
  double F[kMaxAtomTypes];
  for (int t = 0; t < types; ++t) {
    const std::size_t ti = static_cast<std::size_t>(t);
    if (d.radiation_kind == 1) {
      F[ti] = d.neutron_length[ti];
    } else {
      const auto& c = d.xray_coef[ti];
      F[ti] = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
              c[6] * std::exp(-c[7] * s2) + c[8];
      // The Mott-Bethe relation turns the X-ray factor into the electron one. It divides by s2, so
      // S = 0 has no value here; POINT turns away the neighbourhood of the origin for electrons.
      if (d.radiation_kind == 2) F[ti] = (d.atomic_number[ti] - F[ti]) * 0.023934 / s2;
    }
  }
  std::array<Complex, kMaxUniqueLayers> FM{};
  for (int m = 1; m <= d.unique_layer_count; ++m) {
    const std::size_t mi = static_cast<std::size_t>(m - 1);
    const bool centro = d.layer_symmetry[mi] == 1;
    // When the atoms of the layer share one B, its exponential is left out of the atom loop and
    // applied once to the finished sum.
    const bool uniform = st.Uniform_Layer_B[mi];
    const int na = d.layer_atom_count[mi];
    double A[kMaxAtomTypes], Cr[kMaxAtomTypes], Ci[kMaxAtomTypes];
    std::fill_n(A, types, 0.0);
    std::fill_n(Cr, types, 0.0);
    std::fill_n(Ci, types, 0.0);
    for (int n = 1; n <= na; ++n) {
      const std::size_t a = Stacking_Data::at(m, n);
      const double phi = rw.Row_Atom_Phase[a] + l * d.atom_pos[a][2];
      // an atom of a type past the job's adds to no sum that is read
      const int t = d.atom_type_index[a] - 1;
      if (t < 0 || t >= types) continue;
      double o = d.atom_occ[a];
      if (!uniform) o *= std::exp(-d.atom_biso[a] * s2);
      if (centro) {
        A[t] += o * std::cos(phi);
      } else {
        const double c = std::cos(phi), s = std::sin(phi);
        Cr[t] += o * c;
        Ci[t] += o * s;
      }
    }
    // The shared temperature factor is read from the first atom; a layer without atoms has none to
    // read and takes 1.
    const double w1 = na > 0 ? std::exp(-d.atom_biso[Stacking_Data::at(m, 1)] * s2) : 1.0;
    Complex sum = 0.0;
    if (centro) {
      double r = 0.0;
      for (int t = 0; t < types; ++t) r += A[t] * F[t];
      // An atom at phase phi and its inverse at -phi add to 2 cos(phi) with no imaginary part, so
      // the list holds one atom of each pair: phi = 60 degrees gives 1.
      sum = 2.0 * r;
    } else {
      double sr = 0.0, si = 0.0;
      for (int t = 0; t < types; ++t) {
        sr += Cr[t] * F[t];
        si += Ci[t] * F[t];
      }
      sum = Complex(sr, si);
    }
    FM[mi] = uniform ? w1 * sum : sum;
  }
  for (int i = 1; i <= d.layer_type_count; ++i)
    f[i - 1] = FM[static_cast<std::size_t>(d.unique_layer_of[static_cast<std::size_t>(i - 1)] - 1)];
}

// Intensity per layer of the recursively described crystal. The row's transition matrix must be
// set for h and k beforehand; the point's stacking matrix is built here, before either solve. The
// wavefunctions stay in Wave, where POINT reads them. A failed solve returns 0 with ok false.
double INTENS(const Complex* f, int h, int k, double l, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  ++rw.intens_calls;
  const int n = d.layer_type_count;
  Set_Stacking_Matrix(h, k, l);
  Complex* s = rw.Wave.data();
  if (!d.infinite_thickness && !(d.l_cnt > 0.0f)) {
    // a finite crystal without layers scatters nothing
    ok = GET_S2(f, s, h, k, l);
    return 0.0;
  }
  if (d.infinite_thickness) {
    // GET_S receives its right-hand side through s, so s must be filled with -f before the call;
    // GET_S2 takes f alone as its input.
    for (int i = 0; i < n; ++i) s[i] = -f[i];
    ok = GET_S(f, s, h, k, l);
  } else {
    ok = GET_S2(f, s, h, k, l);
  }
  if (!ok) return 0.0;
  // s already includes the layer's own wave, so doubling the cross term counts |f|^2 twice and one
  // is taken off. With f = s = 3 a layer gives 18 - 9 = 9, weighted by its existence probability
  // g.
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    const double g = st.Layer_Existence[static_cast<std::size_t>(i)];
    // With centrosymmetric layers f is real, so the real part of conj(f) * s needs only the two
    // real parts.
    if (st.All_Layers_Centrosymmetric)
      x += 2.0 * g * f[i].real() * s[i].real() - g * f[i].real() * f[i].real();
    else
      x += 2.0 * g * (std::conj(f[i]) * s[i]).real() - g * std::norm(f[i]);
  }
  return x;
}

// Intensity per layer of the explicit sequence: the layers' waves are added with their accumulated
// stacking phases, and the squared modulus is divided by the layer count. The amplitude is kept in
// the row work for POINT to print.
double INTEN2(const Complex* f, int h, int k, double l, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  Row_Work& rw = Row_State();
  ++rw.intens_calls;
  ok = true;
  const int N = static_cast<int>(std::lround(static_cast<double>(d.l_cnt)));
  const double lc = static_cast<double>(d.l_cnt);
  const std::vector<int>& L = d.Layer_Sequence;
  Complex a;
  // The count is tested first, so the sequence is not indexed when there are no layers.
  if (N < 1 || L[0] < 1) {
    // no layer: nothing scatters
    rw.Sequence_Wave_Amplitude = 0.0;
    return 0.0;
  }
  if (N == 1) {
    a = f[L[0] - 1];
  } else if (st.Sequence_All_Same) {
    const int i = L[0];
    const auto& R = d.Stacking_Vector[Stacking_Data::pair(i, i)];
    const double delta = d.two_pi * (h * R[0] + k * R[1] + l * R[2]);
    const double x = delta / d.two_pi;
    // When the phase per layer is a whole number of turns, every layer scatters in step and the
    // sum is N times f. The closed form below would divide by nearly zero there; a shift of
    // 2.000004 turns falls in this branch.
    if (std::fabs(x - std::nearbyint(x)) <= 1.0e-5) {
      a = lc * f[i - 1];
    } else {
      const Complex z(std::cos(delta), std::sin(delta));
      const Complex zn(std::cos(lc * delta), std::sin(lc * delta));
      // The geometric series 1 + z + ... + z^(N-1) in closed form. With half a turn per layer and
      // N = 3, z = -1 and the sum is 2/2 = 1, as 1 - 1 + 1 gives.
      a = f[i - 1] * (1.0 - zn) / (1.0 - z);
    }
  } else {
    const int n = d.layer_type_count;
    Complex_Matrix P;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        // Only the l part of each pair's phase is formed here; it multiplies the part stored with
        // the row, which must belong to the same h and k.
        const double phi = d.two_pi * l * d.Stacking_Vector[Stacking_Data::pair(i, j)][2];
        P[mat(i, j)] = rw.Row_Stacking_Phase[mat(i, j)] * Complex(std::cos(phi), std::sin(phi));
      }
    // The sum is nested from the last layer back to the first, so each step needs one product:
    // three layers give f1 + P12 (f2 + P23 f3).
    a = f[L[static_cast<std::size_t>(N - 1)] - 1];
    for (int p = N - 1; p >= 1; --p) {
      const int lp = L[static_cast<std::size_t>(p - 1)], lq = L[static_cast<std::size_t>(p)];
      const Complex q = P[mat(lp, lq)];
      a = f[lp - 1] + Complex(a.real() * q.real() - a.imag() * q.imag(), a.real() * q.imag() + a.imag() * q.real());
    }
  }
  rw.Sequence_Wave_Amplitude = a;
  return std::norm(a) / lc;
}

// For X-rays theta = 0 gives 1 and theta = 45 degrees gives 0.5.
double Polarisation_Factor(double theta) noexcept {
  if (Laminex_State().data.radiation_kind != 0) return 1.0;
  const double c2 = std::cos(2.0 * theta);
  return (1.0 + c2 * c2) / 2.0;
}

// Sets the row's phases and transition matrix itself, so points may be asked for in any order.
// This replaces the row data of the calling thread, so an integration of another row must set its
// own again.
double PNTINT(int h, int k, double l, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  Row_Work& rw = Row_State();
  Set_Row_Phases(h, k);
  Set_Row_Transition_Matrix(h, k);
  const double S = Inverse_D2(h, k, l);
  Layer_Form_Factors(S, l);
  double x =
      d.recursive ? INTENS(rw.Layer_Form_Factor.data(), h, k, l, ok) : INTEN2(rw.Layer_Form_Factor.data(), h, k, l, ok);
  if (!ok) {
    Laminex_Console(" ERROR returned from INTENS in subroutine PNTINT");
    Laminex_Console(" h,k,l = " + fmt_i(h, 3) + "," + fmt_i(k, 3) + "," + fmt_g(l, 12, 5));
    x = 0.0;
  }
  if (d.radiation_kind == 0) {
    // The asin argument is sin(theta), so the caller must keep 1/d^2 at or below 4/lambda^2;
    // beyond that the result is not a number.
    x *= Polarisation_Factor(std::asin(d.lambda * std::sqrt(S) / 2.0));
  }
  return x;
}

// The value at x of the polynomial of degree n - 1 through n points, with dy the last correction
// added. ok is written only on failure, so the caller must set it true first.
void POLINT(const double* xa, const Complex* ya, int n, double x, Complex& y, Complex& dy, bool& ok) {
  // Neville's tableau in real and imaginary parts (the complex arithmetic
  // here is part by part), in arrays left unset: only the first n entries
  // are read, each after it is written. At most 16 points.
  n = std::min(n, 16);
  double cr[16], ci[16], dr[16], di[16];
  int ns = 1;
  double dif = std::fabs(x - xa[0]);
  for (int p = 1; p <= n; ++p) {
    const double dift = std::fabs(x - xa[p - 1]);
    if (dift < dif) {
      ns = p;
      dif = dift;
    }
    cr[p - 1] = dr[p - 1] = ya[p - 1].real();
    ci[p - 1] = di[p - 1] = ya[p - 1].imag();
  }
  y = ya[ns - 1];
  ns -= 1;
  for (int m = 1; m < n; ++m) {
    for (int p = 1; p <= n - m; ++p) {
      const double ho = xa[p - 1] - x, hp = xa[p + m - 1] - x;
      const double den = ho - hp;
      // den is the difference of two abscissae, so it is zero when two of them coincide.
      if (den == 0.0) {
        Laminex_Console(" ERROR: Zero denominator in POLINT.");
        ok = false;
        return;
      }
      const double wr = (cr[p] - dr[p - 1]) / den, wi = (ci[p] - di[p - 1]) / den;
      dr[p - 1] = hp * wr, di[p - 1] = hp * wi;
      cr[p - 1] = ho * wr, ci[p - 1] = ho * wi;
    }
    // Each column adds the correction that keeps the path closest to the nearest point. With n = 3
    // and the middle point nearest, ns is 1: the first pass takes dr[0] and lowers ns to 0, the
    // second takes cr[0].
    if (2 * ns < n - m) {
      dy = Complex(cr[ns], ci[ns]);
    } else {
      dy = Complex(dr[ns - 1], di[ns - 1]);
      ns -= 1;
    }
    y += dy;
  }
}

// Fills the form factors at 16 targets from n computed samples, sparing a full sum over atoms at
// the other targets. list gives each sample's 1-based place among the targets; those are copied
// exactly and the rest are interpolated, one layer type at a time.
void APPR_F(Complex* f, int h, int k, const double* samples, const double* targets, int n, const int* list,
            bool& ok) {
  const int nt = Laminex_State().data.layer_type_count;
  // The samples' form factors, in the row work's room: each entry read is
  // written first.
  std::array<Complex_Vector, 16>& sample = Row_State().Sample_Form_Factors;
  for (int p = 0; p < n; ++p) {
    const double l = samples[p];
    Layer_Form_Factors(Inverse_D2(h, k, l), l, sample[static_cast<std::size_t>(p)].data());
  }
  std::array<Complex, 16> ya{};
  for (int q = 1; q <= 16; ++q) {
    int hit = -1;
    for (int p = 0; p < n; ++p)
      if (list[p] == q) hit = p;
    Complex* fq = f + static_cast<std::size_t>(q - 1) * kMaxLayerTypes;
    if (hit >= 0) {
      for (int i = 0; i < nt; ++i) fq[i] = sample[static_cast<std::size_t>(hit)][static_cast<std::size_t>(i)];
      continue;
    }
    for (int i = 0; i < nt; ++i) {
      for (int p = 0; p < n; ++p) ya[static_cast<std::size_t>(p)] = sample[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)];
      Complex y, dy;
      POLINT(samples, ya.data(), n, targets[q - 1], y, dy, ok);
      if (!ok) {
        Laminex_Console(" POLINT returned an error to APPR_F.");
        return;
      }
      fq[i] = y;
    }
  }
}

namespace {
std::string hk_l_line(int h, int k, double a, double b) {
  return " h = " + fmt_i(h, 4) + ", k = " + fmt_i(k, 4) + ", l0 = " + fmt_g(a, 12, 5) + ", l1 = " + fmt_g(b, 12, 5);
}
}  // namespace

// The caller must have set the row's phases and transition matrix for h and k. Form factors are
// computed at three nodes and interpolated between them, while the intensity, which can vary far
// faster with l, is evaluated at all 16.
double GLQ16(int h, int k, double a, double b, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  if (b < a) {
    ok = false;
    Laminex_Console(" GLQ16: Illegal integration interval!");
    Laminex_Console(hk_l_line(h, k, a, b));
    return 0.0;
  }
  if (b == a) {
    ok = true;
    return 0.0;
  }
  const double c1 = (b - a) / 2.0, c2 = a + c1;
  std::array<double, 16> x{};
  for (int j = 0; j < 8; ++j) {
    // Filling outwards from the middle leaves x ascending, with x[0] and x[15] outermost. On [0,
    // 2], x[7] is about 0.905 and x[8] about 1.095.
    x[static_cast<std::size_t>(7 - j)] = c2 - c1 * kGaussNodes[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(8 + j)] = c2 + c1 * kGaussNodes[static_cast<std::size_t>(j)];
  }
  // The nodes' form factors, in the row work's room (each entry read is
  // written first): zeroing 16 x 20 of them took a tenth of the time.
  std::array<Complex, 16 * kMaxLayerTypes>& f = Row_State().Node_Form_Factors;
  const int n = d.layer_type_count;
  // In an interval so narrow that the sample nodes coincide, interpolation would meet a zero
  // denominator; the form factor of the first node then serves all 16.
  if (std::fabs(x[0] - x[7]) >= 1.0e-14 && std::fabs(x[7] - x[15]) >= 1.0e-14 && std::fabs(x[0] - x[15]) >= 1.0e-14) {
    const std::array<double, 3> samples = {x[0], x[7], x[15]};
    const std::array<int, 3> list = {1, 8, 16};
    bool good = true;
    APPR_F(f.data(), h, k, samples.data(), x.data(), 3, list.data(), good);
    if (!good) {
      Laminex_Console(" GLQ16: ERROR returned from APPR_F");
      Laminex_Console(hk_l_line(h, k, a, b));
      ok = false;
      return 0.0;
    }
  } else {
    Layer_Form_Factors(Inverse_D2(h, k, x[0]), x[0], f.data());
    for (int q = 1; q < 16; ++q)
      for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(q * kMaxLayerTypes + i)] = f[static_cast<std::size_t>(i)];
  }
  // A point whose solve fails contributes 0 and fails the integral.
  bool all = true;
  double sum = 0.0;
  std::array<double, 16> I{};
  for (int q = 0; q < 16; ++q) {
    bool good = true;
    const Complex* fq = f.data() + static_cast<std::size_t>(q) * kMaxLayerTypes;
    I[static_cast<std::size_t>(q)] = d.recursive ? INTENS(fq, h, k, x[static_cast<std::size_t>(q)], good)
                                                 : INTEN2(fq, h, k, x[static_cast<std::size_t>(q)], good);
    all = all && good;
  }
  for (int j = 0; j < 8; ++j)
    sum += kGaussWeights[static_cast<std::size_t>(j)] * (I[static_cast<std::size_t>(7 - j)] + I[static_cast<std::size_t>(8 + j)]);
  ok = all;
  return c1 * sum;
}

// Halves the interval until the two halves together agree with the whole, working from left to
// right and keeping the postponed right halves on a stack. The row must be set up beforehand, as
// for GLQ16.
double AGLQ16(int h, int k, double a, double b, bool& ok) {
  // Each postponed half takes three slots, so 66 fit.
  std::array<double, 200> stack{};
  int top = 0;  // used slots
  auto failure = [&](double lo, double mid) {
    Laminex_Console(" GLQ16 returned an error to AGLQ16.");
    Laminex_Console("   at: h = " + fmt_i(h, 3) + " k = " + fmt_i(k, 3) + " l1 = " + fmt_g(lo, 12, 5) +
                    " l2 = " + fmt_g(mid, 12, 5));
    ok = false;
    return 0.0;
  };
  double prev = GLQ16(h, k, a, b, ok);
  if (!ok) return failure(a, (a + b) / 2.0);
  double sum = 0.0, lo = a, hi = b;
  for (;;) {
    const double mid = (lo + hi) / 2.0;
    const double s1 = GLQ16(h, k, lo, mid, ok);
    if (!ok) return failure(lo, mid);
    const double s2 = GLQ16(h, k, mid, hi, ok);
    if (!ok) return failure(lo, mid);
    const double x = s1 + s2;
    // The tolerance is relative above |x| = 1 and absolute below: 200 allows 0.1, 0.02 allows
    // 0.0005. It applies to each piece, not to the total.
    const double tol = std::max(0.0005, 0.0005 * std::fabs(x));
    if (std::fabs(x - prev) > tol) {
      if (200 - top < 3) {
        Laminex_Console(" Stack overflow in AGLQ16.");
        return 0.0;
      }
      // The right half waits with its upper end, lower end and integral; the stored integral
      // becomes prev when it is taken up, so it is not computed again. The order must match the
      // reads below.
      stack[static_cast<std::size_t>(top)] = hi;
      stack[static_cast<std::size_t>(top + 1)] = mid;
      stack[static_cast<std::size_t>(top + 2)] = s2;
      top += 3;
      hi = mid;
      prev = s1;
    } else {
      sum += x;
      if (top == 0) return sum;
      top -= 3;
      hi = stack[static_cast<std::size_t>(top)];
      lo = stack[static_cast<std::size_t>(top + 1)];
      prev = stack[static_cast<std::size_t>(top + 2)];
    }
  }
}

// Lists points until the answer is not y or the input ends, both of which leave ok true. The
// intensity printed has no polarisation factor, unlike PNTINT's.
void POINT(bool& ok, std::istream& in) {
  const Stacking_Data& d = Laminex_State().data;
  Row_Work& rw = Row_State();
  const int n = d.layer_type_count;
  auto cfmt = [](Complex z) { return "(" + fmt_f(z.real(), 14, 7) + "," + fmt_f(z.imag(), 14, 7) + ")"; };
  for (;;) {
    Laminex_Console(" Enter h, k, l : ");
    std::string line;
    if (!std::getline(in, line)) {
      ok = true;
      return;
    }
    for (char& c : line)
      if (c == ',') c = ' ';
    std::istringstream ls(line);
    int h = 0, k = 0;
    double l = 0.0;
    if (!(ls >> h >> k >> l)) continue;
    const double q = Inverse_D2(h, k, l);
    const std::string hkl = fmt_i(h, 3) + fmt_i(k, 3) + fmt_f(l, 12, 5);
    if (q < 0.0) {
      Laminex_Console(" ERROR: In POINT(), 1/d**2 = " + fmt_f(q, 12, 5));
      ok = false;
      return;
    }
    // sin(theta) = lambda sqrt(q)/2 passes 1 beyond this limit, so the asin for 2theta below
    // depends on the test. With lambda = 1.5 the limit is about 1.78.
    if (q > 4.0 / (d.lambda * d.lambda)) {
      Laminex_Console(hkl + " exceeds 180 degree scattering angle!");
      Laminex_Console(" Re-enter. . . ");
      continue;
    }
    if (d.radiation_kind == 2 && h == 0 && k == 0 && q <= 0.0001) {
      Laminex_Console(" Cannot integrate across the origin for electron radiation");
      Laminex_Console(" Re-enter. . .");
      continue;
    }
    Set_Row_Phases(h, k);
    Set_Row_Transition_Matrix(h, k);
    Layer_Form_Factors(q, l);
    const Complex* f = rw.Layer_Form_Factor.data();
    Complex_Vector psi{};
    double x = 0.0;
    bool good = true;
    if (d.recursive) {
      x = INTENS(f, h, k, l, good);
      // Only the recursive branch fills Wave; the explicit one leaves its single amplitude in
      // Sequence_Wave_Amplitude.
      psi = rw.Wave;
    } else {
      x = INTEN2(f, h, k, l, good);
    }
    if (!good) {
      ok = false;
      return;
    }
    const double dd = 1.0 / std::sqrt(q);
    const double th2 = 2.0 * std::asin(d.lambda * std::sqrt(q) / 2.0) * d.to_deg;
    Laminex_Console(" 2theta = " + fmt_f(th2, 12, 5) + " degrees");
    Laminex_Console(" d = " + fmt_f(dd, 12, 5));
    Laminex_Console(" 1/d = " + fmt_f(1.0 / dd, 12, 5));
    Laminex_Console(" ");
    Laminex_Console(" Layer scattering factors");
    for (int i = 1; i <= n; ++i) Laminex_Console(" f(" + fmt_i(i, 2) + ") = " + cfmt(f[i - 1]));
    Laminex_Console(" ");
    if (d.recursive) {
      Laminex_Console(" Average scattered wavefunctions");
      for (int i = 1; i <= n; ++i) Laminex_Console(" psi(" + fmt_i(i, 2) + ") = " + cfmt(psi[static_cast<std::size_t>(i - 1)]));
    } else {
      Laminex_Console(" Crystal wavefunction psi = " + cfmt(rw.Sequence_Wave_Amplitude));
    }
    Laminex_Console(" Intensity at " + hkl + " = " + fmt_f(x, 14, 7));
    Laminex_Console(" Another point? (y/n)");
    if (!std::getline(in, line) || line.empty() || (line[0] != 'y' && line[0] != 'Y')) {
      ok = true;
      return;
    }
  }
}

}  // namespace laminex
