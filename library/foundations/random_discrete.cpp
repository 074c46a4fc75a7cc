// Random counts in single precision, as the callers' noise models were tuned.
// Poisson: products of uniforms and normal approximations; binomial: search
// out from the mode, and BTPE's triangle, parallelogram and exponential regions
// with a squeeze; negative binomial: geometric sums, then inversion.
#include "foundations/random_discrete.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/core_intrinsics.h"

namespace tavelox::random {

namespace {

constexpr float kTinyF = std::numeric_limits<float>::min();

inline float U() noexcept { return uniform_deviate(); }

struct SearchSetup {
  bool ready = false;
  int r0 = 0;
  float pr = 0, odds = 0;
};

struct BtpeSetup {
  bool ready = false;
  float p = 0, q = 0, xnp = 0;
  float r = 0, g = 0;
  // Inversion (n p <= 30).
  float qn = 0;
  // Regions (n p > 30).
  int m = 0;
  float ffm = 0, xm = 0, xnpq = 0, p1 = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
};

thread_local SearchSetup g_search;
thread_local BtpeSetup g_btpe;

// Stirling correction term of the BTPE squeeze.
float stirling(float y) noexcept {
  const float y2 = y * y;
  return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y / 166320.0f;
}

void btpe_setup(int n, float pp) noexcept {
  BtpeSetup& s = g_btpe;
  s.p = std::min(pp, 1.0f - pp);
  s.q = 1.0f - s.p;
  s.xnp = static_cast<float>(n) * s.p;
  s.r = s.p / s.q;
  s.g = s.r * static_cast<float>(n + 1LL);
  if (s.xnp <= 30.0f) {
    // (1 - p)^n through log1p in double: for small p, q rounds towards 1 in
    // single precision and its integer power would lose the whole mass.
    s.qn = static_cast<float>(std::exp(static_cast<double>(n) * std::log1p(-static_cast<double>(s.p))));
  } else {
    s.ffm = s.xnp + s.p;
    s.m = int_trunc(s.ffm);
    s.xm = static_cast<float>(s.m) + 0.5f;
    s.xnpq = s.xnp * s.q;
    s.p1 = std::trunc(2.195f * std::sqrt(s.xnpq) - 4.6f * s.q) + 0.5f;
    s.xl = s.xm - s.p1;
    s.xr = s.xm + s.p1;
    s.c = 0.134f + 20.5f / (15.3f + static_cast<float>(s.m));
    float al = (s.ffm - s.xl) / (s.ffm - s.xl * s.p);
    s.xll = al * (1.0f + 0.5f * al);
    al = (s.xr - s.ffm) / (s.xr * s.q);
    s.xlr = al * (1.0f + 0.5f * al);
    s.p2 = s.p1 * (1.0f + 2.0f * s.c);
    s.p3 = s.p2 + s.c / s.xll;
    s.p4 = s.p3 + s.c / s.xlr;
  }
  s.ready = true;
}

int btpe_inversion(const BtpeSetup& s) noexcept {
  for (;;) {
    float u = U();
    if (u < s.qn) return 0;
    float f = s.qn;
    for (int k = 1; k <= 110; ++k) {
      u -= f;
      f *= s.g / static_cast<float>(k) - s.r;
      if (u < f) return k;
    }
  }
}

int btpe_regions(const BtpeSetup& s, int n) noexcept {
  const float fn = static_cast<float>(n);
  for (;;) {
    const float u = U() * s.p4;
    float v = U();
    int k = 0;
    if (u <= s.p1) return int_trunc(s.xm - s.p1 * v + u);
    if (u <= s.p2) {
      const float x = s.xl + (u - s.p1) / s.c;
      v = v * s.c + 1.0f - std::fabs(s.xm - x) / s.p1;
      if (v > 1.0f || v <= 0.0f) continue;
      k = int_trunc(x);
    } else if (u <= s.p3) {
      const float kf = std::trunc(s.xl + std::log(v) / s.xll);
      if (kf < 0.0f) continue;
      k = int_trunc(kf);
      v = v * (u - s.p2) * s.xll;
    } else {
      const float kf = std::trunc(s.xr - std::log(v) / s.xlr);
      if (kf > fn) continue;
      k = int_trunc(kf);
      v = v * (u - s.p3) * s.xlr;
    }
    const int j = std::abs(k - s.m);
    if (static_cast<float>(j) <= 20.0f || static_cast<float>(j) >= s.xnpq / 2.0f - 1.0f) {
      float f = 1.0f;
      if (s.m < k) {
        for (int i = s.m + 1; i <= k; ++i) f *= s.g / static_cast<float>(i) - s.r;
      } else if (s.m > k) {
        for (int i = k + 1; i <= s.m; ++i) f /= s.g / static_cast<float>(i) - s.r;
      }
      if (v <= f) return k;
      continue;
    }
    const float fj = static_cast<float>(j);
    const float amaxp = (fj / s.xnpq) * ((fj * (fj / 3.0f + 0.625f) + 0.16666667f) / s.xnpq + 0.5f);
    const float ynorm = -fj * fj / (2.0f * s.xnpq);
    const float alv = std::log(v);
    if (alv < ynorm - amaxp) return k;
    if (alv > ynorm + amaxp) continue;
    const float x1 = static_cast<float>(k) + 1.0f;
    const float f1 = static_cast<float>(s.m) + 1.0f;
    const float z = fn + 1.0f - static_cast<float>(s.m);
    const float w = fn - static_cast<float>(k) + 1.0f;
    const float bound = s.xm * std::log(f1 / x1) + (fn - static_cast<float>(s.m) + 0.5f) * std::log(z / w) +
                        static_cast<float>(k - s.m) * std::log(w * s.p / (x1 * s.q)) + stirling(f1) + stirling(z) +
                        stirling(x1) + stirling(w);
    if (alv <= bound) return k;
  }
}

}  // namespace

void Poisson_Deviate(float a, int& k) noexcept {
  // A mean that is not positive (a calculated intensity just below zero) has
  // no counts; truncating it would hand back a negative count.
  if (!(a > 0.0f)) {
    k = 0;
    return;
  }
  const double ad = a;
  if (ad < 30.0) {
    k = 0;
    float p = U();
    const auto e = static_cast<float>(std::exp(-ad));
    while (p >= e) {
      p *= U();
      ++k;
    }
    return;
  }
  if (ad < 500.0) {
    float n = 0.0f;
    Normal_Deviate_By_Method(ad < 87.0 ? 2 : 3, n);
    const auto c = static_cast<float>(std::sqrt(ad) + 0.5 * static_cast<double>(n));
    k = std::max(nint(c * c - 0.33f), 0);
    return;
  }
  const double lg = std::log(U());
  const double n = std::sqrt(-2.0 * lg) * std::cos(6.2831855 * static_cast<double>(U()));
  k = std::max(nint(ad + std::sqrt(ad) * n), 0);
}

int Poisson_Deviate_Small(float a, int& k) noexcept {
  const float e = std::exp(-a);
  // Once exp(-a) leaves the normal range the product of uniforms cannot fall
  // below it reliably (at 0 it never can, and the loop would not end).
  if (e < kTinyF) {
    Poisson_Deviate(a, k);
    return k;
  }
  k = 0;
  float p = U();
  while (p >= e) {
    ++k;
    p *= U();
  }
  return k;
}

void Poisson_Deviate_Approx(float a, int method, int mode, int& k) noexcept {
  float n = 0.0f;
  if (method == 2 || method == 3) Normal_Deviate_By_Method(method, n);
  if (mode <= 0) {
    k = nint(a + n * std::sqrt(a));
  } else if (mode == 1) {
    const float c = std::sqrt(a) + 0.5f * n;
    k = nint(c * c - 0.33f);
  } else {
    k = 0;
  }
  k = std::max(k, 0);
}

void Binomial_Probability(int n, float p, int r, float& prob) noexcept {
  if (n < 0 || r < 0 || r > n) {
    prob = 0.0f;
    return;
  }
  // The end probabilities would take the logarithm of zero.
  if (!(p > 0.0f)) {
    prob = r == 0 ? 1.0f : 0.0f;
    return;
  }
  if (!(p < 1.0f)) {
    prob = r == n ? 1.0f : 0.0f;
    return;
  }
  double lg_n = 0, lg_r = 0, lg_nr = 0;
  Log_Gamma(static_cast<double>(static_cast<float>(n + 1LL)), lg_n);
  Log_Gamma(static_cast<double>(static_cast<float>(r + 1LL)), lg_r);
  Log_Gamma(static_cast<double>(static_cast<float>(n - r + 1LL)), lg_nr);
  const float term_p = static_cast<float>(r) * std::log(p);
  const float term_q = static_cast<float>(n - r) * std::log(1.0f - p);
  prob = static_cast<float>(std::exp(lg_n - lg_r - lg_nr + static_cast<double>(term_p) + static_cast<double>(term_q)));
}

void Binomial_Deviate_Search(int n, float p, bool first, int& k) noexcept {
  if (n <= 0 || !(p > 0.0f)) {
    k = 0;
    return;
  }
  if (!(p < 1.0f)) {
    k = n;
    return;
  }
  SearchSetup& s = g_search;
  if (first || !s.ready) {
    s.r0 = std::clamp(int_trunc(p * static_cast<float>(n + 1LL)), 0, n);
    Binomial_Probability(n, p, s.r0, s.pr);
    s.odds = p / (1.0f - p);
    s.ready = true;
  }
  float u = U() - s.pr;
  if (u < 0.0f) {
    k = s.r0;
    return;
  }
  int rd = s.r0;
  int ru = s.r0;
  float pd = s.pr;
  float pu = s.pr;
  // Both ends passed with u still unspent happens only through rounding; the
  // mode is then the answer instead of an endless search.
  while (rd >= 0 || ru <= n) {
    --rd;
    if (rd >= 0) {
      pd = pd * static_cast<float>(rd + 1) / (s.odds * static_cast<float>(n - rd));
      u -= pd;
      if (u < 0.0f) {
        k = rd;
        return;
      }
    }
    ++ru;
    if (ru <= n) {
      pu = pu * s.odds * static_cast<float>(n - ru + 1) / static_cast<float>(ru);
      u -= pu;
      if (u < 0.0f) {
        k = ru;
        return;
      }
    }
  }
  k = s.r0;
}

void Binomial_Deviate_BTPE(int n, float pp, bool first, int& k) noexcept {
  if (n <= 0 || !(pp > 0.0f)) {
    k = 0;
    return;
  }
  if (!(pp < 1.0f)) {
    k = n;
    return;
  }
  if (first || !g_btpe.ready) btpe_setup(n, pp);
  const int count = g_btpe.xnp <= 30.0f ? btpe_inversion(g_btpe) : btpe_regions(g_btpe, n);
  k = pp > 0.5f ? n - count : count;
}

void Negative_Binomial_Deviate(float sk, float p, int& k) noexcept {
  Clear_Error_Random();
  if (!(sk > 0.0f) || !(p > 0.0f) || !(p < 1.0f)) {
    set_error(Random_Error, Random_Error_Text, "impermissible distribution parameter values");
    return;
  }
  // A count must fit a 32-bit integer; a mean beyond that would also take
  // billions of draws below.
  if (static_cast<double>(sk) * p / (1.0 - p) > 1.0e9) {
    set_error(Random_Error, Random_Error_Text,
              " Negative_Binomial_Deviate: the mean count is too large for an integer count");
    return;
  }
  double x = 0.0;
  float st = sk;
  if (p > 0.7f) {
    const float v = 1.0f / std::log(p);
    const auto whole = static_cast<long long>(std::trunc(st));
    for (long long i = 0; i < whole; ++i) x += std::trunc(v * std::log(U()));
    st -= std::trunc(st);
  }
  if (st > -87.33655f / std::log(1.0f - p)) {
    set_error(Random_Error, Random_Error_Text, " P Is Too Large For This Value Of Sk");
    return;
  }
  float y = std::pow(1.0f - p, st);
  float g = st;
  int s = 0;
  float r = U();
  // y falls to zero far out in the tail: rounding may leave r unspent there.
  while (r >= y && y > 0.0f) {
    r -= y;
    ++s;
    y = y * p * g / static_cast<float>(s);
    g += 1.0f;
  }
  k = int_trunc(x + static_cast<double>(s) + 0.5);
}

void Random_Order(std::span<int> order, int n) noexcept {
  if (n <= 0) return;
  const std::size_t m = std::min(static_cast<std::size_t>(n), order.size());
  for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<int>(i + 1);
  for (std::size_t i = m; i >= 2; --i) {
    // In double: U * i + 1 rounded in single precision can reach i + 1.
    const auto j = std::min(static_cast<std::size_t>(static_cast<double>(U()) * static_cast<double>(i)) + 1, i);
    if (j < i) std::swap(order[i - 1], order[j - 1]);
  }
}

namespace detail {
void reset_discrete_setups() noexcept {
  g_search = {};
  g_btpe = {};
}
}  // namespace detail

}  // namespace tavelox::random
