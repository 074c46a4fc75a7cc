// The Fourier-filtered background of a pattern (background code -2): twice
// the low-pass filtered residual Y - YC - BK, with the excluded regions
// zeroed, is added to BK after every cycle.
#include <cmath>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "refine/analysis/analysis.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"

namespace refine::cycle {

using namespace detail;

void Fourier_Filter_Background(int pattern, int work_size) {
  auto& j = job::Job();
  auto& a = j.Arrays;
  const auto& p = job::Pattern(pattern);
  const auto g = static_cast<std::size_t>(pattern - 1);
  if (g >= a.BK.extent(1)) return;
  const int N = std::clamp(j.Sizes.NPTS[g], 0, static_cast<int>(a.BK.extent(0)));
  if (N == 0 || work_size <= 0) return;
  // The work array as the caller sizes it, held to what a pattern can need:
  // a larger padded length is refused by the filter's own size check.
  constexpr int kMaxWork = 1 << 24;
  std::vector<float> W(static_cast<std::size_t>(std::clamp(work_size, 2 * N, std::max(kMaxWork, 2 * N))), 0.0f);
  for (int i = 0; i < N; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    W[ii] = a.Y(ii, g) - a.YC(ii, g) - a.BK(ii, g);
  }
  const std::span<const float> txv(a.TXV.data() + g * a.TXV.extent(0), static_cast<std::size_t>(N));
  for (int k = 0; k < std::clamp(p.Nex, 0, 30); ++k) {
    const float lo = p.Excl_Low[static_cast<std::size_t>(k)], hi = p.Excl_High[static_cast<std::size_t>(k)];
    if (hi <= p.Thmin) continue;
    int il = 0, ih = 0;
    if (p.Const_Step != 0 && p.Step != 0.0f) {
      il = trunc_int((lo - p.Thmin) / p.Step + 1.5f);
      ih = trunc_int((hi - p.Thmin) / p.Step + 1.5f);
    } else {
      il = tavelox::maths::Bisect_Table_N(txv, N, lo);
      ih = tavelox::maths::Bisect_Table_N(txv, N, hi);
    }
    ih = std::min(ih, N);
    il = std::max(il, 1);
    for (int i = il; i <= ih; ++i) W[static_cast<std::size_t>(i - 1)] = 0.0f;
    if (ih == N) break;
  }
  const int size = static_cast<int>(std::min<long long>(4LL * (static_cast<long long>(tavelox::nint(p.Fourier_Window)) + N), kMaxWork));
  if (!analysis::Filter_Pattern_FFT(W, 2 * N, p.Fourier_Window, size, static_cast<int>(W.size()))) return;
  for (int i = 0; i < N; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    a.BK(ii, g) += W[ii];
  }
}

}  // namespace refine::cycle
