// Fast Fourier transforms. The mixed-radix engine is a self-sorting (Stockham)
// decimation in frequency over the pass's factor list: each radix step reads
// one buffer and writes the other, so no permutation step is needed and the
// work storage of a pass is two lines plus the rotation-factor tables, built
// once per pass (not per line). Rotation factors are computed in double and
// stored in single precision; all data arithmetic is single precision.
// Reference: R. C. Singleton, IEEE Trans. Audio Electroacoust. 17, 93 (1969)
// for the factor order; H. V. Sorensen, M. T. Heideman & C. S. Burrus, IEEE
// Trans. ASSP 34, 152 (1986) for the split-radix transform.
#include "scattering/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "foundations/textio_fixed_text.h"

namespace tavelox::fft {
namespace {

// Plain complex products: std::complex<float> multiplication goes through the
// C99 Annex G special-value path, far slower in these loops.
inline Complex mul(Complex a, Complex b) noexcept {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// a * (sign i)
inline Complex times_i(Complex a, float sign) noexcept { return {-sign * a.imag(), sign * a.real()}; }

// A planned one-dimensional transform of length n in direction sign (-1 or +1).
class LinePlan {
 public:
  LinePlan(int n, int sign) : sign_(static_cast<float>(sign)) {
    factors_ = FFT_Factors(n);
    int len = n;
    int largest = 1;
    for (int r : factors_) {
      largest = std::max(largest, r);
      const int m = len / r;
      Stage st{r, m, twiddles_.size(), roots_.size()};
      for (int p = 0; p < m; ++p)
        for (int u = 1; u < r; ++u) twiddles_.push_back(root(static_cast<long long>(p) * u, len));
      if (r > 5)
        for (int k = 0; k < r; ++k) roots_.push_back(root(k, r));
      stages_.push_back(st);
      len = m;
    }
    a_.resize(static_cast<std::size_t>(largest));
    b_.resize(static_cast<std::size_t>(largest));
  }

  // Transforms x (length n, or batch interleaved transforms: element k of
  // transform b at k * batch + b); y is work storage of the same size.
  // Returns the buffer that holds the result (x or y).
  Complex* run(Complex* x, Complex* y, int batch = 1) {
    int s = batch;
    for (const Stage& st : stages_) {
      stage(st, s, x, y);
      std::swap(x, y);
      s *= st.radix;
    }
    return x;
  }

 private:
  struct Stage {
    int radix;
    int m;                   // current length / radix
    std::size_t twiddle0;    // offset of W_len^(p*u), p < m, u = 1..radix-1
    std::size_t root0;       // offset of W_radix^k (general radices only)
  };

  Complex root(long long k, long long len) const {
    const double angle = sign_ * 2.0 * std::numbers::pi * static_cast<double>(k % len) / static_cast<double>(len);
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }

  void stage(const Stage& st, int s, const Complex* x, Complex* y) {
    const int r = st.radix;
    const int m = st.m;
    const Complex* tw = twiddles_.data() + st.twiddle0;
    for (int p = 0; p < m; ++p) {
      const Complex* w = tw + static_cast<std::size_t>(p) * static_cast<std::size_t>(r - 1);
      for (int q = 0; q < s; ++q) {
        const Complex* in = x + q + static_cast<std::ptrdiff_t>(s) * p;
        Complex* out = y + q + static_cast<std::ptrdiff_t>(s) * r * p;
        const std::ptrdiff_t in_step = static_cast<std::ptrdiff_t>(s) * m;
        switch (r) {
          case 2: {
            const Complex a0 = in[0], a1 = in[in_step];
            out[0] = a0 + a1;
            out[s] = mul(a0 - a1, w[0]);
            break;
          }
          case 3: {
            constexpr float kHalfRoot3 = 0.8660254037844386f;
            const Complex a0 = in[0], a1 = in[in_step], a2 = in[2 * in_step];
            const Complex t1 = a1 + a2;
            const Complex t2 = a0 - 0.5f * t1;
            const Complex t3 = times_i(kHalfRoot3 * (a1 - a2), sign_);
            out[0] = a0 + t1;
            out[s] = mul(t2 + t3, w[0]);
            out[2 * s] = mul(t2 - t3, w[1]);
            break;
          }
          case 4: {
            const Complex a0 = in[0], a1 = in[in_step], a2 = in[2 * in_step], a3 = in[3 * in_step];
            const Complex t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = times_i(a1 - a3, sign_);
            out[0] = t0 + t2;
            out[s] = mul(t1 + t3, w[0]);
            out[2 * s] = mul(t0 - t2, w[1]);
            out[3 * s] = mul(t1 - t3, w[2]);
            break;
          }
          case 5: {
            constexpr float c1 = 0.30901699437494745f, c2 = -0.8090169943749475f;
            constexpr float s1 = 0.9510565162951535f, s2 = 0.5877852522924731f;
            const Complex a0 = in[0], a1 = in[in_step], a2 = in[2 * in_step], a3 = in[3 * in_step],
                          a4 = in[4 * in_step];
            const Complex t1 = a1 + a4, t2 = a2 + a3, t3 = a1 - a4, t4 = a2 - a3;
            const Complex m1 = a0 + c1 * t1 + c2 * t2, m2 = a0 + c2 * t1 + c1 * t2;
            const Complex n1 = times_i(s1 * t3 + s2 * t4, sign_), n2 = times_i(s2 * t3 - s1 * t4, sign_);
            out[0] = a0 + t1 + t2;
            out[s] = mul(m1 + n1, w[0]);
            out[2 * s] = mul(m2 + n2, w[1]);
            out[3 * s] = mul(m2 - n2, w[2]);
            out[4 * s] = mul(m1 - n1, w[3]);
            break;
          }
          default: {
            const Complex* rt = roots_.data() + st.root0;
            for (int t = 0; t < r; ++t) a_[static_cast<std::size_t>(t)] = in[t * in_step];
            for (int u = 0; u < r; ++u) {
              Complex sum = a_[0];
              int k = 0;
              for (int t = 1; t < r; ++t) {
                k += u;
                if (k >= r) k -= r;
                sum += mul(a_[static_cast<std::size_t>(t)], rt[k]);
              }
              b_[static_cast<std::size_t>(u)] = sum;
            }
            out[0] = b_[0];
            for (int u = 1; u < r; ++u) out[u * s] = mul(b_[static_cast<std::size_t>(u)], w[u - 1]);
          }
        }
      }
    }
  }

  float sign_;
  std::vector<int> factors_;
  std::vector<Stage> stages_;
  std::vector<Complex> twiddles_;
  std::vector<Complex> roots_;
  std::vector<Complex> a_, b_;
};

// Transforms every line of one dimension (extent npass, element distance
// stride, lines starting at outer*nspan + inner) with the given sign.
// Lines that lie far apart in memory are transformed in batches of
// neighbours, interleaved, so that gathering and scattering them reads whole
// cache lines instead of one element per line.
void transform_lines(Complex* data, long long ntotal, int npass, long long nspan, int sign) {
  if (npass <= 1) return;
  LinePlan plan(npass, sign);
  const long long stride = nspan / npass;
  constexpr long long kBatch = 16;
  const long long batch = std::min(stride, kBatch);
  const std::size_t size = static_cast<std::size_t>(npass) * static_cast<std::size_t>(batch);
  std::vector<Complex> x(size), y(size);
  for (long long outer = 0; outer < ntotal; outer += nspan) {
    for (long long inner = 0; inner < stride; inner += batch) {
      const long long nb = std::min(batch, stride - inner);
      Complex* base = data + outer + inner;
      for (int k = 0; k < npass; ++k) {
        const Complex* src = base + k * stride;
        Complex* dst = x.data() + static_cast<std::ptrdiff_t>(k) * nb;
        for (long long b = 0; b < nb; ++b) dst[b] = src[b];
      }
      const Complex* res = plan.run(x.data(), y.data(), static_cast<int>(nb));
      for (int k = 0; k < npass; ++k) {
        Complex* dst = base + k * stride;
        const Complex* src = res + static_cast<std::ptrdiff_t>(k) * nb;
        for (long long b = 0; b < nb; ++b) dst[b] = src[b];
      }
    }
  }
}

// Product of the extents, or -1 for a bad shape (an extent below 1, more than
// seven dimensions, or a product beyond the range of int).
long long total_of(std::span<const int> shape) {
  if (shape.empty() || shape.size() > 7) return -1;
  long long total = 1;
  for (int e : shape) {
    if (e < 1) return -1;
    total *= e;
    if (total > std::numeric_limits<int>::max()) return -1;
  }
  return total;
}

int check(std::size_t size, std::span<const int> shape, std::optional<std::span<const int>> dims) {
  const long long total = total_of(shape);
  if (total < 0) return kFFTBadShape;
  if (dims)
    for (int d : *dims)
      if (d < 1 || d > static_cast<int>(shape.size())) return kFFTBadDims;
  if (size < static_cast<std::size_t>(total)) return kFFTShortData;
  return 0;
}

bool power_of_two_exponent(long long n, int lo, int hi, int& m) {
  for (m = lo; m <= hi; ++m)
    if (n == (1LL << m)) return true;
  return false;
}

}  // namespace

std::vector<int> FFT_Factors(int n) {
  std::vector<int> f;
  if (n <= 1) return f;
  int k = n;
  while (k % 16 == 0) {
    f.push_back(4);
    k /= 16;
  }
  for (int j = 3;; j += 2) {
    while (k % (j * j) == 0) {
      f.push_back(j);
      k /= j * j;
    }
    if (static_cast<long long>(j + 2) * (j + 2) > k) break;
  }
  std::size_t kt = 0;
  if (k <= 4) {
    kt = f.size();
    if (k != 1) f.push_back(k);
  } else {
    if (k % 4 == 0) {
      f.push_back(2);
      k /= 4;
    }
    kt = f.size();
    for (int j = 2; j <= k; j = (j == 2 ? 3 : j + 2)) {
      if (k % j == 0) {
        f.push_back(j);
        k /= j;
      }
    }
  }
  for (std::size_t i = kt; i-- > 0;) f.push_back(f[i]);
  return f;
}

void FFT_Radix_Pass(std::span<Complex> data, int ntotal, int npass, int nspan, bool inverse, int* status) {
  if (npass <= 1) return;
  if (nspan < npass || nspan % npass != 0 || ntotal < nspan || ntotal % nspan != 0 ||
      data.size() < static_cast<std::size_t>(ntotal)) {
    if (status != nullptr) *status = kFFTBadShape;
    return;
  }
  transform_lines(data.data(), ntotal, npass, nspan, inverse ? 1 : -1);
  if (status != nullptr) *status = 0;
}

void FFT_ND_In_Place(std::span<Complex> data, std::span<const int> shape, std::optional<std::span<const int>> dims,
                     bool inverse, int* status) {
  if (const int bad = check(data.size(), shape, dims); bad != 0) {
    if (status != nullptr) *status = bad;
    return;
  }
  std::vector<int> list;
  if (dims) {
    list.assign(dims->begin(), dims->end());
  } else {
    for (std::size_t d = 1; d <= shape.size(); ++d) list.push_back(static_cast<int>(d));
  }
  const long long ntotal = total_of(shape);
  double p = 1.0;
  for (int d : list) p *= shape[static_cast<std::size_t>(d - 1)];
  if (p != 1.0) {
    const float scale = std::sqrt(static_cast<float>(1.0 / p));
    for (long long i = 0; i < ntotal; ++i) data[static_cast<std::size_t>(i)] *= scale;
  }
  for (int d : list) {
    const int npass = shape[static_cast<std::size_t>(d - 1)];
    long long nspan = 1;
    for (int e = 0; e < d; ++e) nspan *= shape[static_cast<std::size_t>(e)];
    if (npass <= 1) continue;
    transform_lines(data.data(), ntotal, npass, nspan, inverse ? 1 : -1);
    if (status != nullptr) *status = 0;
  }
}

std::vector<Complex> FFT_Complex(std::span<const Complex> data, std::span<const int> shape,
                                 std::optional<std::span<const int>> dims, bool inverse, int* status) {
  std::vector<Complex> work(data.begin(), data.end());
  int local = 0;
  FFT_ND_In_Place(work, shape, dims, inverse, &local);
  if (status != nullptr) *status = local;
  return work;
}

std::vector<Complex> FFT_1D_Complex(std::span<const Complex> data, bool inverse, int* status) {
  const std::array<int, 1> shape = {static_cast<int>(std::min<std::size_t>(data.size(), std::numeric_limits<int>::max()))};
  if (data.empty()) {
    if (status != nullptr) *status = kFFTBadShape;
    return {};
  }
  return FFT_Complex(data, shape, std::nullopt, inverse, status);
}

void FFT_3D_Pow2(std::span<Complex> grid, int n1, int n2, int n3, int direction, int& error) {
  int m = 0;
  const long long n = static_cast<long long>(n1) * n2 * n3;
  if (!power_of_two_exponent(n1, 3, 20, m) || !power_of_two_exponent(n2, 3, 20, m) ||
      !power_of_two_exponent(n3, 3, 20, m) || direction < -1 || direction > 1 ||
      grid.size() < static_cast<std::size_t>(n)) {
    error = 1;
    return;
  }
  error = 0;
  if (direction == 0) return;
  // Forward carries the positive exponent here (the density-map convention).
  const int sign = direction > 0 ? 1 : -1;
  transform_lines(grid.data(), n, n1, n1, sign);
  transform_lines(grid.data(), n, n2, static_cast<long long>(n1) * n2, sign);
  transform_lines(grid.data(), n, n3, n, sign);
  if (direction < 0) {
    const float scale = 1.0f / static_cast<float>(n);
    for (long long i = 0; i < n; ++i) grid[static_cast<std::size_t>(i)] *= scale;
  }
}

namespace {

// Split-radix transform of n = 2^L points held as separate real and imaginary
// arrays. The loops keep the 1-based positions of the published algorithm and
// address element i at [i - 1].
void split_radix(std::vector<float>& re, std::vector<float>& im, int n, int levels) {
  constexpr float kTwoPi = 6.2831855f;
  int h = 2 * n;
  for (int stage = 1; stage <= levels - 1; ++stage) {
    h /= 2;
    const int q = h / 4;
    const float e = kTwoPi / static_cast<float>(h);
    for (int j = 1; j <= q; ++j) {
      const float a = static_cast<float>(j - 1) * e;
      const float cc1 = std::cos(a), ss1 = std::sin(a);
      const float cc3 = std::cos(3.0f * a), ss3 = std::sin(3.0f * a);
      long long is = j;
      long long id = 2LL * h;
      do {
        for (long long i0 = is; i0 <= n - 1; i0 += id) {
          const std::size_t k0 = static_cast<std::size_t>(i0 - 1);
          const std::size_t k1 = k0 + static_cast<std::size_t>(q);
          const std::size_t k2 = k1 + static_cast<std::size_t>(q);
          const std::size_t k3 = k2 + static_cast<std::size_t>(q);
          float r1 = re[k0] - re[k2];
          re[k0] += re[k2];
          float r2 = re[k1] - re[k3];
          re[k1] += re[k3];
          const float s1 = im[k0] - im[k2];
          im[k0] += im[k2];
          float s2 = im[k1] - im[k3];
          im[k1] += im[k3];
          const float s3 = r1 - s2;
          r1 = r1 + s2;
          s2 = r2 - s1;
          r2 = r2 + s1;
          re[k2] = r1 * cc1 - s2 * ss1;
          im[k2] = -s2 * cc1 - r1 * ss1;
          re[k3] = s3 * cc3 + r2 * ss3;
          im[k3] = r2 * cc3 - s3 * ss3;
        }
        is = 2 * id - h + j;
        id = 4 * id;
      } while (is < n);
    }
  }
  long long is = 1;
  long long id = 4;
  do {
    for (long long i0 = is; i0 <= n; i0 += id) {
      const std::size_t k0 = static_cast<std::size_t>(i0 - 1);
      const std::size_t k1 = k0 + 1;
      const float r1 = re[k0];
      re[k0] = r1 + re[k1];
      re[k1] = r1 - re[k1];
      const float s1 = im[k0];
      im[k0] = s1 + im[k1];
      im[k1] = s1 - im[k1];
    }
    is = 2 * id - 1;
    id = 4 * id;
  } while (is < n);
  int j = 1;
  for (int i = 1; i <= n - 1; ++i) {
    if (i < j) {
      std::swap(re[static_cast<std::size_t>(i - 1)], re[static_cast<std::size_t>(j - 1)]);
      std::swap(im[static_cast<std::size_t>(i - 1)], im[static_cast<std::size_t>(j - 1)]);
    }
    int k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}

// Runs the split-radix transform of src into dst (which may be the same
// storage); false for an invalid length.
bool pow2_transform(std::span<const Complex> src, std::span<Complex> dst, std::string_view mode) {
  int levels = 0;
  if (!power_of_two_exponent(static_cast<long long>(src.size()), 1, 20, levels)) return false;
  const int n = static_cast<int>(src.size());
  const bool inverse = textio::trim_right(mode) == "INV";
  std::vector<float> re(src.size()), im(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    re[i] = src[i].real();
    im[i] = inverse ? -src[i].imag() : src[i].imag();
  }
  split_radix(re, im, n, levels);
  const float fn = static_cast<float>(n);
  for (std::size_t i = 0; i < src.size(); ++i) dst[i] = inverse ? Complex(re[i] / fn, im[i] / -fn) : Complex(re[i], im[i]);
  return true;
}

}  // namespace

void FFT_1D_Pow2_In_Place(std::span<Complex> data, std::string_view mode, int* error) {
  const bool ok = pow2_transform(data, data, mode);
  if (error != nullptr) *error = ok ? 0 : 1;
}

std::vector<Complex> FFT_1D_Pow2(std::span<const Complex> data, std::string_view mode) {
  std::vector<Complex> out(data.begin(), data.end());
  pow2_transform(data, out, mode);
  return out;
}

}  // namespace tavelox::fft
