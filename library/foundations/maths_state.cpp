// Collinearity tests of the maths module: integer, single-real and complex
// vectors over their first n components, against Maths_Tolerance.
#include "foundations/maths_state.h"

namespace tavelox::maths {
namespace {

// 1-based position of the first significant component, 0 when there is none.
template <typename T, typename Significant>
std::size_t leading(std::span<const T> v, std::size_t n, Significant significant) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (significant(v[i])) return i + 1;
  }
  return 0;
}

bool counts_fit(std::size_t a, std::size_t b, int n) noexcept {
  return n <= 0 || (a >= static_cast<std::size_t>(n) && b >= static_cast<std::size_t>(n));
}

}  // namespace

bool Collinear_I(std::span<const int> a, std::span<const int> b, int n) noexcept {
  if (!counts_fit(a.size(), b.size(), n)) return false;
  if (n <= 0) return true;
  const auto un = static_cast<std::size_t>(n);
  const auto nonzero = [](int x) { return x != 0; };
  const std::size_t ka = leading(a, un, nonzero);
  if (ka != leading(b, un, nonzero)) return false;
  if (ka == 0) return true;  // two zero vectors
  const float r = static_cast<float>(a[ka - 1]) / static_cast<float>(b[ka - 1]);
  for (std::size_t i = 0; i < un; ++i) {
    const float d = static_cast<float>(a[i]) - r * static_cast<float>(b[i]);
    if (!detail::within(std::fabs(d))) return false;
  }
  return true;
}

bool Collinear_R(std::span<const float> a, std::span<const float> b, int n) noexcept {
  if (!counts_fit(a.size(), b.size(), n)) return false;
  if (n <= 0) return true;
  const auto un = static_cast<std::size_t>(n);
  const auto significant = [](float x) { return std::fabs(x) > Maths_Tolerance; };
  const std::size_t ka = leading(a, un, significant);
  if (ka != leading(b, un, significant)) return false;
  if (ka == 0) return true;  // both zero within the tolerance: no ratio to take
  const float r = a[ka - 1] / b[ka - 1];
  for (std::size_t i = 0; i < un; ++i) {
    const float d = a[i] - r * b[i];
    if (!detail::within(std::fabs(d))) return false;
  }
  return true;
}

bool Collinear_C(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n) noexcept {
  if (!counts_fit(a.size(), b.size(), n)) return false;
  if (n <= 0) return true;
  const auto un = static_cast<std::size_t>(n);
  const auto significant = [](std::complex<float> z) { return detail::modulus(z) > Maths_Tolerance; };
  const std::size_t ka = leading(a, un, significant);
  if (ka != leading(b, un, significant)) return false;
  if (ka == 0) return true;
  // a(k) conj(b(k)) / |b(k)|^2 in double: the same quotient as a(k)/b(k)
  // without the scaling that std::complex division adds.
  const std::complex<double> ak(a[ka - 1]);
  const std::complex<double> bk(b[ka - 1]);
  const double b2 = bk.real() * bk.real() + bk.imag() * bk.imag();
  const std::complex<double> rd = ak * std::conj(bk) / b2;
  const std::complex<float> r(static_cast<float>(rd.real()), static_cast<float>(rd.imag()));
  for (std::size_t i = 0; i < un; ++i) {
    const std::complex<float> d = a[i] - r * b[i];
    if (!detail::within(detail::modulus(d))) return false;
  }
  return true;
}

}  // namespace tavelox::maths
