// Invert_Normal_Matrix: equilibrated Gauss-Jordan elimination in double on
// a row-major work copy (the inner loops run along rows), pivot order kept
// in an index list. The work vectors grow once to the largest n met and are
// reused, so a cycle allocates nothing here. A pivot is compared with the
// running maximum held in single precision, so that of two equal candidates
// the earlier stays, as the listing's pivots always did.
//
// The pivots go in groups of kGroup. The group's own columns (the panel) are
// eliminated first, pivot by pivot, on the calling thread: that chooses the
// pivots and records for each its row, its reciprocal and the multipliers of
// the other rows (the panel itself in two halves, each half's steps taken to
// the other half's columns in one pass). Then every other column, and the
// vector as one more, takes the group's steps in order, in pieces of columns
// over the cores, one loop of tasks per group. Over the cores the next
// group's panel goes ahead: the calling thread takes the group's steps to
// the next panel's columns and eliminates that panel while the workers
// take the steps to the rest.
//
// The work copy is held in blocks of columns, one block a piece, each block
// its n rows of its own columns one after the other: a piece then works on
// memory of its own (threads updating parts of the same rows slowed each
// other down about one and a half times), and block b goes to the same
// thread in every group, so that it stays in that processor's cache. Each
// entry gets the very products and subtractions, in the same order, that a
// pivot-by-pivot elimination of the whole rows gives it, so the result does
// not depend on the grouping nor on the thread count; in AVX-512 or AVX2
// where the processor has them (the same bits: no fused multiply-add).
//
// The copies in and out go a tile of sixteen rows at a time, the given
// matrix read and written down its columns (row by row, its stride made
// every element a line of its own), the tiles over the cores from
// kParallelOrder on; each row's sum of magnitudes still runs over its
// columns in order, so the condition keeps its bits.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "foundations/textio_units.h"
#include "refine/job/job_run_files.h"

namespace refine::cycle {

namespace {

constexpr double kPivotFloor = 9.99999991097579e-38;  // the single-precision 1e-37
// Pivots per group and the order from which the pieces of the update of
// the other columns go over the cores. Below kGroupedOrder the pivots go one
// at a time over whole rows (the grouping does not pay for itself there).
// The blocks start on pairs of cache lines (kLine doubles, as the
// processors' neighbour-line fetches take them) and their widths are whole
// groups, so that two threads never write, nor fetch ahead, the same line.
constexpr std::size_t kGroup = 32;
constexpr std::size_t kParallelOrder = 96;
constexpr std::size_t kGroupedOrder = 56;
constexpr std::size_t kLine = 16;
static_assert(kGroup % kLine == 0);
constexpr int kAheadThreads = 4;
// Rows per tile of the copies in and out (a cache line of floats).
constexpr std::size_t kTile = 16;

// The width of a block: n below kGroupedOrder (one block, the rows as they
// are); else whole groups, one block for each of `threads` threads (the
// workers, while the calling thread takes the next panel). Only the layout
// depends on the thread count, not the result.
std::size_t block_width(std::size_t n, std::size_t threads) noexcept {
  if (n < kGroupedOrder) return n;
  const std::size_t per_thread = (n + threads - 1) / threads;
  return (per_thread + kGroup - 1) / kGroup * kGroup;
}

// The first element of v on a kLine boundary (v holds kLine more).
double* on_line(std::vector<double>& v) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(v.data());
  const std::size_t skip = (kLine - (at / sizeof(double)) % kLine) % kLine;
  return v.data() + skip;
}

// M: blocks of n rows of W columns, block b holding columns b W ..
// b W + W - 1 (row S's at b n W + S W); U[S * kGroup + k]: row S's
// multiplier of the group's step k (0 where the row takes no update: the
// pivot rows up to their own step); Up[m * kGroup + k]: pivot row m's
// multipliers of the steps before its own; P: the pivot row of step k as
// that step leaves it, in blocks of kGroup rows as M (b kGroup W + k W).
struct Work {
  std::vector<double> M, v, s, U, Up, P, U2, Up2;  // U2, Up2: the next group's, while the pieces read U, Up
  std::vector<int> idx;
  std::vector<float> row_sums;        // each row's sum of magnitudes
  std::vector<unsigned char> finite;  // each tile's: its rows finite
  void size_for(std::size_t n, std::size_t W) {
    const std::size_t blocks = (n + W - 1) / W;
    if (M.size() < blocks * n * W + kLine) M.resize(blocks * n * W + kLine);
    if (P.size() < blocks * kGroup * W + kLine) P.resize(blocks * kGroup * W + kLine);
    if (v.size() < n) {
      v.resize(n);
      s.resize(n);
      idx.resize(n);
      row_sums.resize(n);
      finite.resize((n + kTile - 1) / kTile);
    }
    if (U.size() < n * kGroup) U.resize(n * kGroup);
    if (Up.size() < kGroup * kGroup) Up.resize(kGroup * kGroup);
    if (U2.size() < n * kGroup) U2.resize(n * kGroup);
    if (Up2.size() < kGroup * kGroup) Up2.resize(kGroup * kGroup);
  }
};
Work& work() {
  thread_local Work w;
  return w;
}

// The steps of one group as its panel left them.
struct Group {
  double* M = nullptr;
  double* v = nullptr;
  std::size_t N = 0, W = 0;    // order, block width (the row stride of a block)
  std::size_t K0 = 0, nb = 0;  // the panel: columns K0 .. K0 + nb - 1
  double* U = nullptr;
  double* Up = nullptr;
  double* P = nullptr;
  double* block(std::size_t b) const noexcept { return M + b * N * W; }
  double* pivot_block(std::size_t b) const noexcept { return P + b * kGroup * W; }
  int piv[kGroup] = {};
  double t[kGroup] = {};
  alignas(128) double Pv[kGroup] = {};  // the vector's entry of each pivot row, as P
};

// The nonzero multipliers of a row among steps k0 .. k1 - 1, in step order.
struct Steps {
  std::size_t count = 0;
  std::size_t k[kGroup];
  double u[kGroup];
};
[[gnu::always_inline]] inline void gather_steps(const double* u, std::size_t k0, std::size_t k1, Steps& st) noexcept {
  st.count = 0;
  for (std::size_t k = k0; k < k1; ++k) {
    if (u[k] == 0.0) continue;
    st.k[st.count] = k;
    st.u[st.count] = u[k];
    ++st.count;
  }
}

// Four doubles as one value (two registers without AVX), read and written
// at any double's address; each operation is that of every element alone, so
// the bits are those of the scalar code.
typedef double Quad __attribute__((vector_size(32)));
typedef double Quad_At __attribute__((vector_size(32), aligned(8), may_alias));
// Eight doubles, the same way, for the AVX-512 forms.
typedef double Wide __attribute__((vector_size(64)));
typedef double Wide_At __attribute__((vector_size(64), aligned(8), may_alias));

// A vector type's loads and stores at any double's address.
template <class V>
struct Lanes;
template <>
struct Lanes<Quad> {
  using At = Quad_At;
};
template <>
struct Lanes<Wide> {
  using At = Wide_At;
};
template <class V>
[[gnu::always_inline]] inline const typename Lanes<V>::At& load(const double* p) noexcept {
  return *reinterpret_cast<const typename Lanes<V>::At*>(p);
}
template <class V>
[[gnu::always_inline]] inline typename Lanes<V>::At& out(double* p) noexcept {
  return *reinterpret_cast<typename Lanes<V>::At*>(p);
}

// row[j0 .. j1) -= P_k[j] * u_k for the steps in order: one product and one
// subtraction each (no fused multiply-add), the running values held in
// four registers of V at a time.
template <class V>
[[gnu::always_inline]] inline void apply_steps(double* __restrict row, const double* __restrict P, std::size_t PN,
                                               const Steps& st, std::size_t j0, std::size_t j1) noexcept {
  if (st.count == 0) return;
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  std::size_t j = j0;
  for (; j + 4 * L <= j1; j += 4 * L) {
    V a0 = load<V>(row + j), a1 = load<V>(row + j + L), a2 = load<V>(row + j + 2 * L), a3 = load<V>(row + j + 3 * L);
    for (std::size_t c = 0; c < st.count; ++c) {
      const double* pk = P + st.k[c] * PN + j;
      const double u = st.u[c];
      a0 -= load<V>(pk) * u;
      a1 -= load<V>(pk + L) * u;
      a2 -= load<V>(pk + 2 * L) * u;
      a3 -= load<V>(pk + 3 * L) * u;
    }
    out<V>(row + j) = a0;
    out<V>(row + j + L) = a1;
    out<V>(row + j + 2 * L) = a2;
    out<V>(row + j + 3 * L) = a3;
  }
  // Narrower ranges (a panel's halves, a block's columns beside a panel)
  // in two registers, then one, rather than four doubles at a time.
  if (j + 2 * L <= j1) {
    V a0 = load<V>(row + j), a1 = load<V>(row + j + L);
    for (std::size_t c = 0; c < st.count; ++c) {
      const double* pk = P + st.k[c] * PN + j;
      const double u = st.u[c];
      a0 -= load<V>(pk) * u;
      a1 -= load<V>(pk + L) * u;
    }
    out<V>(row + j) = a0;
    out<V>(row + j + L) = a1;
    j += 2 * L;
  }
  if (L > 4 && j + L <= j1) {
    V a0 = load<V>(row + j);
    for (std::size_t c = 0; c < st.count; ++c) a0 -= load<V>(P + st.k[c] * PN + j) * st.u[c];
    out<V>(row + j) = a0;
    j += L;
  }
  for (; j + 4 <= j1; j += 4) {
    Quad a0 = load<Quad>(row + j);
    for (std::size_t c = 0; c < st.count; ++c) a0 -= load<Quad>(P + st.k[c] * PN + j) * st.u[c];
    out<Quad>(row + j) = a0;
  }
  for (; j < j1; ++j) {
    double x = row[j];
    for (std::size_t c = 0; c < st.count; ++c) x -= P[st.k[c] * PN + j] * st.u[c];
    row[j] = x;
  }
}

// Whether two rows take the same steps (every row of a dense matrix does,
// but for the pivot rows).
[[gnu::always_inline]] inline bool same_steps(const Steps& a, const Steps& b) noexcept {
  if (a.count != b.count) return false;
  for (std::size_t c = 0; c < a.count; ++c)
    if (a.k[c] != b.k[c]) return false;
  return true;
}

// apply_steps on two rows that take the same steps: each of P_k's vectors
// loaded once for both rows, eight running values in registers (twice the
// sums in flight, for the additions' latency); every entry takes the very
// operations of apply_steps, in order. The columns past the last whole
// run of four vectors go row by row.
template <class V>
[[gnu::always_inline]] inline void apply_steps_pair(double* __restrict r0, double* __restrict r1,
                                                    const double* __restrict P, std::size_t PN, const Steps& s0,
                                                    const Steps& s1, std::size_t j0, std::size_t j1) noexcept {
  if (s0.count == 0) return;
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  std::size_t j = j0;
  for (; j + 4 * L <= j1; j += 4 * L) {
    V a0 = load<V>(r0 + j), a1 = load<V>(r0 + j + L), a2 = load<V>(r0 + j + 2 * L), a3 = load<V>(r0 + j + 3 * L);
    V b0 = load<V>(r1 + j), b1 = load<V>(r1 + j + L), b2 = load<V>(r1 + j + 2 * L), b3 = load<V>(r1 + j + 3 * L);
    for (std::size_t c = 0; c < s0.count; ++c) {
      const double* pk = P + s0.k[c] * PN + j;
      const double u = s0.u[c], w = s1.u[c];
      const V p0 = load<V>(pk), p1 = load<V>(pk + L), p2 = load<V>(pk + 2 * L), p3 = load<V>(pk + 3 * L);
      a0 -= p0 * u;
      b0 -= p0 * w;
      a1 -= p1 * u;
      b1 -= p1 * w;
      a2 -= p2 * u;
      b2 -= p2 * w;
      a3 -= p3 * u;
      b3 -= p3 * w;
    }
    out<V>(r0 + j) = a0;
    out<V>(r0 + j + L) = a1;
    out<V>(r0 + j + 2 * L) = a2;
    out<V>(r0 + j + 3 * L) = a3;
    out<V>(r1 + j) = b0;
    out<V>(r1 + j + L) = b1;
    out<V>(r1 + j + 2 * L) = b2;
    out<V>(r1 + j + 3 * L) = b3;
  }
  if (j < j1) {
    apply_steps<V>(r0, P, PN, s0, j, j1);
    apply_steps<V>(r1, P, PN, s1, j, j1);
  }
}

// The group's steps k0 .. k1 - 1 on columns j0 .. j1 - 1 of block b (as
// the block counts them; none a pivot column of those steps): the steps'
// pivot rows first, each through the steps before its own and its scaling
// (which gives P), then every row through the steps after its own.
// With Pairs (the vector forms, whose registers hold eight running
// values), the other rows go two at a time where they take the same steps.
template <class V, bool Pairs>
[[gnu::always_inline]] inline void update_columns_body(const Group& g, std::size_t b, std::size_t k0, std::size_t k1,
                                                       std::size_t j0, std::size_t j1) noexcept {
  const std::size_t N = g.N, W = g.W;
  double* const M = g.block(b);
  double* const P = g.pivot_block(b);
  Steps st;
  for (std::size_t m = k0; m < k1; ++m) {
    double* row = M + static_cast<std::size_t>(g.piv[m]) * W;
    gather_steps(g.Up + m * kGroup, k0, m, st);
    apply_steps<V>(row, P, W, st, j0, j1);
    const double t = g.t[m];
    double* pm = P + m * W;
    for (std::size_t j = j0; j < j1; ++j) {
      row[j] *= t;
      pm[j] = row[j];
    }
  }
  std::size_t S = 0;
  if constexpr (Pairs) {
    Steps st2;
    for (; S + 1 < N; S += 2) {
      gather_steps(g.U + S * kGroup, k0, k1, st);
      gather_steps(g.U + (S + 1) * kGroup, k0, k1, st2);
      if (same_steps(st, st2)) {
        apply_steps_pair<V>(M + S * W, M + (S + 1) * W, P, W, st, st2, j0, j1);
      } else {
        apply_steps<V>(M + S * W, P, W, st, j0, j1);
        apply_steps<V>(M + (S + 1) * W, P, W, st2, j0, j1);
      }
    }
  }
  for (; S < N; ++S) {
    gather_steps(g.U + S * kGroup, k0, k1, st);
    apply_steps<V>(M + S * W, P, W, st, j0, j1);
  }
}

[[gnu::target("avx512f")]] void update_columns_avx512(const Group& g, std::size_t b, std::size_t k0, std::size_t k1,
                                                      std::size_t j0, std::size_t j1) noexcept {
  update_columns_body<Wide, true>(g, b, k0, k1, j0, j1);
}

[[gnu::target("avx2")]] void update_columns_avx2(const Group& g, std::size_t b, std::size_t k0, std::size_t k1,
                                                 std::size_t j0, std::size_t j1) noexcept {
  update_columns_body<Quad, true>(g, b, k0, k1, j0, j1);
}

void update_columns_baseline(const Group& g, std::size_t b, std::size_t k0, std::size_t k1, std::size_t j0,
                             std::size_t j1) noexcept {
  update_columns_body<Quad, false>(g, b, k0, k1, j0, j1);
}

std::atomic<int> g_kernels{static_cast<int>(Normal_Kernels::Best)};

// The kernels in use: 3 AVX-512, 2 AVX2, 0 without either.
int kernel_form() noexcept {
  static const int best = __builtin_cpu_supports("avx512f") ? 3 : (__builtin_cpu_supports("avx2") ? 2 : 0);
  switch (static_cast<Normal_Kernels>(g_kernels.load(std::memory_order_relaxed))) {
    case Normal_Kernels::Baseline: return 0;
    case Normal_Kernels::Avx2: return std::min(best, 2);
    default: return best;
  }
}

// Columns j0 .. j1 - 1 of the matrix, all in one block.
void update_columns(const Group& g, std::size_t k0, std::size_t k1, std::size_t j0, std::size_t j1) noexcept {
  if (j1 <= j0 || k1 <= k0) return;
  const std::size_t b = j0 / g.W, first = b * g.W;
  switch (kernel_form()) {
    case 3: update_columns_avx512(g, b, k0, k1, j0 - first, j1 - first); break;
    case 2: update_columns_avx2(g, b, k0, k1, j0 - first, j1 - first); break;
    default: update_columns_baseline(g, b, k0, k1, j0 - first, j1 - first);
  }
}

// The vector as a column (a few products per row: no need for the pair).
void update_vector(Group& g) noexcept {
  double* v = g.v;
  for (std::size_t m = 0; m < g.nb; ++m) {
    const std::size_t p = static_cast<std::size_t>(g.piv[m]);
    double x = v[p];
    const double* u = g.Up + m * kGroup;
    for (std::size_t k = 0; k < m; ++k)
      if (u[k] != 0.0) x -= g.Pv[k] * u[k];
    x *= g.t[m];
    v[p] = x;
    g.Pv[m] = x;
  }
  for (std::size_t S = 0; S < g.N; ++S) {
    const double* u = g.U + S * kGroup;
    double x = v[S];
    for (std::size_t k = 0; k < g.nb; ++k)
      if (u[k] != 0.0) x -= g.Pv[k] * u[k];
    v[S] = x;
  }
}

// Block `piece` with the panel's columns left out (and those up to `skip`,
// the next panel's, which the calling thread takes): at most two ranges.
void update_piece(const Group& g, std::size_t piece, std::size_t skip = 0) noexcept {
  const std::size_t c0 = piece * g.W, c1 = std::min(g.N, c0 + g.W);
  const std::size_t p0 = g.K0, p1 = std::max(g.K0 + g.nb, skip);
  if (c0 < p0) update_columns(g, 0, g.nb, c0, std::min(c1, p0));
  if (c1 > p1) update_columns(g, 0, g.nb, std::max(c0, p1), c1);
}

// Step k of the group, whose pivot is row p of column K, over the columns
// c0 .. c1 - 1 (K among them): the pivot row scaled, every other row with a
// nonzero multiplier updated, the multipliers kept. V is the widest vector
// the form's processor holds in a register (a wider one is spilled to the
// stack at every product).
template <class V>
[[gnu::always_inline]] inline void panel_step_body(double* M, std::size_t LD, std::size_t N, std::size_t c0,
                                                   std::size_t c1, std::size_t K, std::size_t k, std::size_t p,
                                                   double t, double* U) noexcept {
  double* __restrict prow = M + p * LD;
  for (std::size_t j = c0; j < c1; ++j) prow[j] *= t;
  prow[K] = t;
  U[p * kGroup + k] = 0.0;
  if (c1 - c0 == kGroup / 2) {
    // A panel's half, as the panel steps take it: the pivot row in
    // registers, each other row with the very operations below.
    constexpr std::size_t L = sizeof(V) / sizeof(double), NV = kGroup / 2 / L;
    static_assert(kGroup / 2 == 16 && NV * L == 16);
    V pv[NV];
    for (std::size_t q = 0; q < NV; ++q) pv[q] = load<V>(prow + c0 + q * L);
    const double pK = prow[K];
    for (std::size_t S = 0; S < N; ++S) {
      if (S == p) continue;
      double* const srow = M + S * LD;
      const double u = srow[K];
      U[S * kGroup + k] = u;
      if (u == 0.0) continue;
      for (std::size_t q = 0; q < NV; ++q) out<V>(srow + c0 + q * L) = load<V>(srow + c0 + q * L) - pv[q] * u;
      srow[K] = -pK * u;
    }
    return;
  }
  for (std::size_t S = 0; S < N; ++S) {
    if (S == p) continue;
    double* __restrict srow = M + S * LD;
    const double u = srow[K];
    U[S * kGroup + k] = u;
    if (u == 0.0) continue;
    for (std::size_t j = c0; j < c1; ++j) srow[j] -= prow[j] * u;
    srow[K] = -prow[K] * u;
  }
}

[[gnu::target("avx512f")]] void panel_step_avx512(double* M, std::size_t LD, std::size_t N, std::size_t c0,
                                                  std::size_t c1, std::size_t K, std::size_t k, std::size_t p, double t,
                                                  double* U) noexcept {
  panel_step_body<Wide>(M, LD, N, c0, c1, K, k, p, t, U);
}

[[gnu::target("avx2")]] void panel_step_avx2(double* M, std::size_t LD, std::size_t N, std::size_t c0, std::size_t c1,
                                             std::size_t K, std::size_t k, std::size_t p, double t,
                                             double* U) noexcept {
  panel_step_body<Quad>(M, LD, N, c0, c1, K, k, p, t, U);
}

void panel_step_baseline(double* M, std::size_t LD, std::size_t N, std::size_t c0, std::size_t c1, std::size_t K,
                         std::size_t k, std::size_t p, double t, double* U) noexcept {
  panel_step_body<Quad>(M, LD, N, c0, c1, K, k, p, t, U);
}

void panel_step(double* M, std::size_t LD, std::size_t N, std::size_t c0, std::size_t c1, std::size_t K, std::size_t k,
                std::size_t p, double t, double* U) noexcept {
  switch (kernel_form()) {
    case 3: panel_step_avx512(M, LD, N, c0, c1, K, k, p, t, U); break;
    case 2: panel_step_avx2(M, LD, N, c0, c1, K, k, p, t, U); break;
    default: panel_step_baseline(M, LD, N, c0, c1, K, k, p, t, U);
  }
}

// Pivot of step K among positions K..n-1 of idx, found in column c of M
// (column K as M holds it), moved to position K of idx; the running maximum
// is held in single precision.
std::size_t choose_pivot(const double* M, std::size_t LD, std::size_t N, int* idx, std::size_t K,
                         std::size_t c) noexcept {
  std::size_t r = K;
  float amax = static_cast<float>(std::fabs(M[static_cast<std::size_t>(idx[K]) * LD + c]));
  for (std::size_t q = K + 1; q < N; ++q) {
    const double m = std::fabs(M[static_cast<std::size_t>(idx[q]) * LD + c]);
    if (m > static_cast<double>(amax)) {
      amax = static_cast<float>(m);
      r = q;
    }
  }
  std::swap(idx[K], idx[r]);
  return static_cast<std::size_t>(idx[K]);
}

// A whole step K of a small matrix: the pivot row p scaled, every other
// row with a nonzero multiplier updated from it, the vector with them.
[[gnu::always_inline]] inline void whole_step_body(double* M, std::size_t LD, std::size_t N, double* v, std::size_t K,
                                                   std::size_t p, double t) noexcept {
  double* __restrict prow = M + p * LD;
  for (std::size_t j = 0; j < N; ++j) prow[j] *= t;
  prow[K] = t;
  v[p] *= t;
  const double vp = v[p];
  for (std::size_t S = 0; S < N; ++S) {
    if (S == p) continue;
    double* __restrict srow = M + S * LD;
    const double u = srow[K];
    if (u == 0.0) continue;
    v[S] -= vp * u;
    for (std::size_t j = 0; j < N; ++j) srow[j] -= prow[j] * u;
    srow[K] = -prow[K] * u;
  }
}

[[gnu::target("avx2")]] void whole_step_avx2(double* M, std::size_t LD, std::size_t N, double* v, std::size_t K,
                                             std::size_t p, double t) noexcept {
  whole_step_body(M, LD, N, v, K, p, t);
}

void whole_step_baseline(double* M, std::size_t LD, std::size_t N, double* v, std::size_t K, std::size_t p,
                         double t) noexcept {
  whole_step_body(M, LD, N, v, K, p, t);
}

}  // namespace

Solution_Status Invert_Normal_Matrix(float* A, int lda, float* b, int n, float& condition, float scale) {
  if (n < 1) {
    condition = 0.0f;
    return Solution_Status::Solved;
  }
  const auto L = static_cast<std::size_t>(lda);
  auto a = [&](int i, int j) -> float& { return A[static_cast<std::size_t>(i) + L * static_cast<std::size_t>(j)]; };
  if (n == 1) {
    if (!std::isfinite(a(0, 0)) || !std::isfinite(b[0]) || a(0, 0) == 0.0f) return Solution_Status::Not_Finite;
    const float r = 1.0f / a(0, 0);
    a(0, 0) = r;
    b[0] = r * b[0];
    if (scale != 1.0f) a(0, 0) *= scale;
    condition = 1.0f;
    return std::isfinite(r) && std::isfinite(b[0]) ? Solution_Status::Solved : Solution_Status::Not_Finite;
  }
  const auto N = static_cast<std::size_t>(n);
  const int threads = tavelox::maths::Thread_Count();
  const bool parallel = N >= kParallelOrder && threads > 1;
  // From kAheadThreads threads on, the calling thread takes the next panel
  // while the workers take a block each; below, every thread a block.
  const bool ahead_panels = parallel && threads >= kAheadThreads;
  const std::size_t W =
      block_width(N, parallel ? static_cast<std::size_t>(ahead_panels ? threads - 1 : threads) : 1);
  const std::size_t blocks = (N + W - 1) / W;
  Work& w = work();
  w.size_for(N, W);
  double* M = on_line(w.M);
  double* v = w.v.data();
  double* s = w.s.data();
  int* idx = w.idx.data();
  Group g;
  g.M = M;
  g.v = v;
  g.N = N;
  g.W = W;
  // Copy (in blocks) and equilibrate each row by its largest element, a
  // tile of kTile rows at a time (the given matrix read down its columns);
  // each row's sum still runs over its columns in order. Over the cores
  // from kParallelOrder on, one tile a task.
  const int tiles = tavelox::maths::Task_Count(N, kTile);
  std::vector<float>& row_sums = w.row_sums;
  std::vector<unsigned char>& finite = w.finite;
  const auto copy_tile = [&](int tile) {
    const std::size_t j0 = static_cast<std::size_t>(tile) * kTile, j1 = std::min(N, j0 + kTile);
    double big[kTile] = {}, sum[kTile] = {};
    for (std::size_t c = 0; c < N; ++c) {
      double* const col = g.block(c / W) + c % W;
      const float* const from = &a(static_cast<int>(j0), static_cast<int>(c));
      for (std::size_t j = j0; j < j1; ++j) {
        const double x = from[j - j0];
        col[j * W] = x;
        big[j - j0] = std::max(big[j - j0], std::fabs(x));
        sum[j - j0] += std::fabs(x);
      }
    }
    bool ok = true;
    for (std::size_t j = j0; j < j1; ++j) {
      v[j] = b[j];
      ok = ok && std::isfinite(sum[j - j0]) && std::isfinite(v[j]);
      row_sums[j] = static_cast<float>(sum[j - j0]);
      idx[j] = static_cast<int>(j);
      s[j] = big[j - j0];
      // A zero row cannot be scaled; it gives a zero pivot below.
      if (big[j - j0] > 0.0) {
        const double inv = 1.0 / big[j - j0];
        v[j] *= inv;
        for (std::size_t bk = 0; bk < blocks; ++bk) {
          double* const row = g.block(bk) + j * W;
          const std::size_t count = std::min(N, bk * W + W) - bk * W;
          for (std::size_t k = 0; k < count; ++k) row[k] *= inv;
        }
      }
    }
    finite[static_cast<std::size_t>(tile)] = ok ? 1 : 0;
  };
  if (parallel)
    tavelox::maths::Parallel_For(tiles, copy_tile);
  else
    for (int tile = 0; tile < tiles; ++tile) copy_tile(tile);
  float C = 0.0f;
  for (int tile = 0; tile < tiles; ++tile)
    if (finite[static_cast<std::size_t>(tile)] == 0) return Solution_Status::Not_Finite;
  for (std::size_t j = 0; j < N; ++j) C = std::max(C, row_sums[j]);
  g.U = w.U.data();
  g.Up = w.Up.data();
  g.P = on_line(w.P);
  Solution_Status status = Solution_Status::Solved;
  const bool avx2 = kernel_form() >= 2;
  // Below kGroupedOrder: one block, the rows of stride N.
  for (std::size_t K = 0; N < kGroupedOrder && K < N; ++K) {
    const std::size_t LD = N;
    const std::size_t p = choose_pivot(M, LD, N, idx, K, K);
    const double q = M[p * LD + K];
    if (!std::isfinite(q)) {
      status = Solution_Status::Not_Finite;
      break;
    }
    if (std::fabs(q) < kPivotFloor) {
      status = Solution_Status::Singular;
      break;
    }
    if (avx2)
      whole_step_avx2(M, LD, N, v, K, p, 1.0 / q);
    else
      whole_step_baseline(M, LD, N, v, K, p, 1.0 / q);
  }
  // The panel of group gp, columns K0 .. K0 + nb - 1 (their earlier steps
  // taken): its pivots chosen and its steps taken there. False when a pivot
  // is not finite or too small (status says which).
  auto panel = [&](Group& gp, std::size_t K0) -> bool {
    const std::size_t nb = std::min(kGroup, N - K0);
    gp.K0 = K0;
    gp.nb = nb;
    double* const U = gp.U;
    double* const Up = gp.Up;
    // The panel's block, and the panel's first column there.
    double* const Mp = gp.block(K0 / W);
    const std::size_t L0 = K0 % W;
    // Steps k0 .. k1 - 1 on the panel's columns k0 .. k1 - 1 (as K0 + k).
    auto eliminate = [&](std::size_t k0, std::size_t k1) -> bool {
      for (std::size_t k = k0; k < k1; ++k) {
        const std::size_t K = L0 + k;
        const std::size_t p = choose_pivot(Mp, W, N, idx, K0 + k, K);
        const double q = Mp[p * W + K];
        if (!std::isfinite(q)) {
          status = Solution_Status::Not_Finite;
          return false;
        }
        if (std::fabs(q) < kPivotFloor) {
          status = Solution_Status::Singular;
          return false;
        }
        const double t = 1.0 / q;
        gp.piv[k] = static_cast<int>(p);
        gp.t[k] = t;
        panel_step(Mp, W, N, L0 + k0, L0 + k1, K, k, p, t, U);
      }
      // The pivot rows' multipliers of the steps before their own move to
      // Up; in U they become zeros, so that a pivot row takes only the later
      // steps there.
      for (std::size_t m = k0; m < k1; ++m) {
        double* um = U + static_cast<std::size_t>(gp.piv[m]) * kGroup;
        for (std::size_t k = 0; k < m; ++k) {
          Up[m * kGroup + k] = um[k];
          um[k] = 0.0;
        }
      }
      return true;
    };
    // The panel in two halves: the first half's steps on its own columns,
    // then on the second half's, whose steps follow; then these on the
    // first half's columns. Each entry takes the steps in order.
    const std::size_t h = std::min(nb, kGroup / 2);
    if (!eliminate(0, h)) return false;
    if (h < nb) {
      update_columns(gp, 0, h, K0 + h, K0 + nb);
      if (!eliminate(h, nb)) return false;
      update_columns(gp, h, nb, K0, K0 + h);
    }
    return true;
  };
  const int pieces = static_cast<int>(blocks);
  if (N >= kGroupedOrder && !ahead_panels) {
    // On one thread or a few: each group's panel, then its steps to the
    // vector and the blocks, block b always on the same thread.
    Group* const gp = &g;
    const auto piece_task = [gp](int piece) {
      if (piece == 0) update_vector(*gp);
      update_piece(*gp, static_cast<std::size_t>(piece));
    };
    for (std::size_t K0 = 0; K0 < N; K0 += kGroup) {
      if (!panel(g, K0)) break;
      if (parallel)
        tavelox::maths::Parallel_For_Kept(pieces, piece_task);
      else
        for (int piece = 0; piece < pieces; ++piece) piece_task(piece);
    }
  } else if (N >= kGroupedOrder) {
    // Over more cores, a panel ahead: while the workers take group G's steps
    // to their blocks (block b always on the same worker), the calling
    // thread takes them to the next panel's columns, then eliminates that
    // panel (into the other group's buffers). Each entry still takes every
    // group's steps in order, and the vector too.
    Group next = g;
    next.U = w.U2.data();
    next.Up = w.Up2.data();
    Group* cur = &g;
    Group* ahead = &next;
    bool ok = panel(*cur, 0);
    for (std::size_t K0 = 0; ok && K0 < N; K0 += kGroup) {
      const std::size_t K1 = K0 + kGroup;
      const std::size_t skip = K1 < N ? std::min(N, K1 + kGroup) : 0;
      {
        Group* const gp = cur;
        // Task 0, the calling thread's own: the vector; task b + 1: block b.
        tavelox::maths::Parallel_Loop loop(
            pieces + 1,
            [gp, skip](int t) {
              if (t == 0)
                update_vector(*gp);
              else
                update_piece(*gp, static_cast<std::size_t>(t - 1), skip);
            },
            0, true);
        if (K1 < N) {
          update_columns(*cur, 0, cur->nb, K1, skip);
          ok = panel(*ahead, K1);
        }
        loop.Join();
      }
      std::swap(cur, ahead);
    }
  }
  if (status == Solution_Status::Not_Finite) return status;
  if (status == Solution_Status::Singular) {
    tavelox::textio::write_record(job::kListingUnit, " ==> Singular matrix!!, fix some parameters!");
    job::Write_Screen_Line(" Singular matrix!!, fix some parameters!");
    Stop_Job(" Singular Matrix!! ");
    return status;
  }
  // Back to the given order and scale; the row sums of the inverse. A tile
  // of kTile rows of the inverse at a time (written down its columns), each
  // row's sum over its columns in order.
  for (std::size_t k = 0; k < N; ++k) {
    b[k] = static_cast<float>(v[static_cast<std::size_t>(idx[k])]);
    if (!std::isfinite(b[k])) return Solution_Status::Not_Finite;
  }
  const auto back_tile = [&](int tile) {
    const std::size_t k0 = static_cast<std::size_t>(tile) * kTile, k1 = std::min(N, k0 + kTile);
    const double* rows[kTile];
    for (std::size_t k = k0; k < k1; ++k) rows[k - k0] = M + static_cast<std::size_t>(idx[k]) * W;
    for (std::size_t pos = 0; pos < N; ++pos) {
      const std::size_t col = static_cast<std::size_t>(idx[pos]);
      const std::size_t at = (pos / W) * N * W + pos % W;
      const double sc = s[col];
      float* const to = &a(static_cast<int>(k0), static_cast<int>(col));
      for (std::size_t k = k0; k < k1; ++k) to[k - k0] = static_cast<float>(rows[k - k0][at] / sc);
    }
    float sum[kTile] = {};
    for (std::size_t j = 0; j < N; ++j) {
      const float* const from = &a(static_cast<int>(k0), static_cast<int>(j));
      for (std::size_t k = k0; k < k1; ++k) sum[k - k0] += std::fabs(from[k - k0]);
    }
    for (std::size_t k = k0; k < k1; ++k) row_sums[k] = sum[k - k0];
    // The tile's rows times the scale, while they are in the cache.
    if (scale != 1.0f)
      for (std::size_t j = 0; j < N; ++j) {
        float* const at = &a(static_cast<int>(k0), static_cast<int>(j));
        for (std::size_t k = k0; k < k1; ++k) at[k - k0] *= scale;
      }
  };
  if (parallel)
    tavelox::maths::Parallel_For(tiles, back_tile);
  else
    for (int tile = 0; tile < tiles; ++tile) back_tile(tile);
  float D = 0.0f;
  for (std::size_t k = 0; k < N; ++k) D = std::max(D, row_sums[k]);
  if (!std::isfinite(D)) return Solution_Status::Not_Finite;
  condition = C * D;
  return Solution_Status::Solved;
}

void Use_Normal_Kernels(Normal_Kernels kernels) noexcept {
  g_kernels.store(static_cast<int>(kernels), std::memory_order_relaxed);
}

Solution_Status Invert_Normal_Matrix(int n, float& condition, float scale) {
  auto& a = job::Job().Arrays;
  const int lda = static_cast<int>(a.RJAC.extent(0));
  if (n > lda || static_cast<std::size_t>(n) > a.VX.size() || static_cast<std::size_t>(n) > a.RJAC.extent(1))
    n = std::min({lda, static_cast<int>(a.VX.size()), static_cast<int>(a.RJAC.extent(1))});
  return Invert_Normal_Matrix(a.RJAC.data(), lda, a.VX.data(), n, condition, scale);
}

}  // namespace refine::cycle
