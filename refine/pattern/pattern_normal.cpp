// The common point tail of every profile sum: the derivatives of the
// pattern's background items (those of the background Compute_Pattern_Background
// computes), YC of the point and, for a refined pattern, the weighted point
// in the normal equations (weighting schemes 0 to 3). Entries carry the
// multipliers of their items. A weight that would be infinite or not a
// number (zero variance, zero IWW, a zero denominator) is 0.
// Add_Block_Triangle: the block kernel of the normal matrix in register tiles.
#include "refine/pattern/pattern_normal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <immintrin.h>

#include "foundations/maths_state.h"
#include "foundations/maths_threads.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_background.h"
#include "refine/pattern/pattern_internal.h"

namespace refine::pattern {

using namespace detail;

namespace {

double safe_inverse(double v) { return v > 0.0 && std::isfinite(v) ? 1.0 / v : 0.0; }

// The blocks of the normal matrix. A block's rows are laid out in panels of
// kPanel columns, each panel's rows one after another (zeros past the last
// column), so that a tile of entries reads its row values and its column
// vectors in sequence. A tile is TR triangle rows by kPanel columns held in
// registers as vectors of L doubles over all the rows of the block; its
// sums then join the matrix.
constexpr std::size_t kPanel = 8;
typedef double Vec2 __attribute__((vector_size(16)));
typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec8 __attribute__((vector_size(64)));

// The values of tile rows a .. a + ar - 1 in the panels from column c0 (row
// r of row a + i at av[i][r * kPanel]); the rows of a short last tile repeat
// its last row (their sums unused).
template <std::size_t TR>
[[gnu::always_inline]] inline void tile_row_values(const double* pan, std::size_t panel_size, std::size_t c0,
                                                   std::size_t a, std::size_t ar, const double* (&av)[TR]) noexcept {
  for (std::size_t i = 0; i < TR; ++i) {
    const std::size_t r = a + std::min(i, ar - 1) - c0;
    av[i] = pan + r / kPanel * panel_size + r % kPanel;
  }
}

// Triangle rows a0 .. a1 - 1 of the block whose panels (R rows each) start
// at column c0 (a multiple of kPanel, at most a0).
template <int L, std::size_t TR>
[[gnu::always_inline]] inline void tiles(const double* pan, std::size_t R, std::size_t c0, std::size_t na,
                                         std::size_t a0, std::size_t a1, const std::size_t* act, double* matrix,
                                         std::size_t n) noexcept {
  using V = std::conditional_t<L == 4, Vec4, Vec2>;
  static_assert(sizeof(V) == sizeof(double) * L);
  constexpr std::size_t VR = kPanel / static_cast<std::size_t>(L);
  const std::size_t panel_size = R * kPanel;
  for (std::size_t a = a0; a < a1; a += TR) {
    const std::size_t ar = std::min(TR, a1 - a);
    const double* av[TR];
    tile_row_values(pan, panel_size, c0, a, ar, av);
    for (std::size_t b = a / kPanel * kPanel; b < na; b += kPanel) {
      V acc[TR][VR];
      for (std::size_t i = 0; i < TR; ++i)
        for (std::size_t v = 0; v < VR; ++v) acc[i][v] = V{};
      const double* p = pan + (b - c0) / kPanel * panel_size;
      for (std::size_t r = 0; r < R; ++r, p += kPanel) {
        V x[VR];
        for (std::size_t v = 0; v < VR; ++v) std::memcpy(&x[v], p + v * L, sizeof(V));
        const std::size_t o = r * kPanel;
        for (std::size_t i = 0; i < TR; ++i) {
          const double s = av[i][o];
          for (std::size_t v = 0; v < VR; ++v) acc[i][v] += s * x[v];
        }
      }
      const std::size_t bw = std::min(kPanel, na - b);
      if (bw == kPanel && a + ar <= b + 1 && act[b + kPanel - 1] - act[b] == kPanel - 1) {
        // A whole tile right of the diagonal on consecutive parameters (as
        // most are): each row's entries join the matrix as vectors, the same
        // one addition each.
        for (std::size_t i = 0; i < ar; ++i) {
          double* const row = matrix + act[a + i] * n + act[b];
          for (std::size_t v = 0; v < VR; ++v) {
            V m;
            std::memcpy(&m, row + v * L, sizeof(V));
            m += acc[i][v];
            std::memcpy(row + v * L, &m, sizeof(V));
          }
        }
        continue;
      }
      for (std::size_t i = 0; i < ar; ++i) {
        double* const row = matrix + act[a + i] * n;
        for (std::size_t c = (a + i > b ? a + i - b : 0); c < bw; ++c)
          row[act[b + c]] += acc[i][c / static_cast<std::size_t>(L)][c % static_cast<std::size_t>(L)];
      }
    }
  }
}

// The sums of one tile (TR rows at a, CP panels of columns from b, acc
// holding them) into the matrix.
template <std::size_t TR, std::size_t CP, class V>
[[gnu::always_inline]] inline void store_tile(const V (&acc)[TR][CP], std::size_t a, std::size_t ar, std::size_t b,
                                              std::size_t na, const std::size_t* act, double* matrix,
                                              std::size_t n) noexcept {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  static_assert(L == kPanel);
  for (std::size_t q = 0; q < CP; ++q) {
    const std::size_t bq = b + q * kPanel;
    if (bq >= na) break;
    const std::size_t bw = std::min(kPanel, na - bq);
    if (bw == kPanel && a + ar <= bq + 1 && act[bq + kPanel - 1] - act[bq] == kPanel - 1) {
      for (std::size_t i = 0; i < ar; ++i) {
        double* const row = matrix + act[a + i] * n + act[bq];
        V m;
        std::memcpy(&m, row, sizeof(V));
        m += acc[i][q];
        std::memcpy(row, &m, sizeof(V));
      }
      continue;
    }
    for (std::size_t i = 0; i < ar; ++i) {
      double* const row = matrix + act[a + i] * n;
      for (std::size_t c = (a + i > bq ? a + i - bq : 0); c < bw; ++c) row[act[bq + c]] += acc[i][q][c];
    }
  }
}

// Tiles of TR rows by two panels (16 columns), each panel's eight in one
// vector (AVX-512): a row of the block reads two vectors for 2 TR entries.
template <std::size_t TR>
[[gnu::always_inline]] inline void tiles_wide(const double* pan, std::size_t R, std::size_t c0, std::size_t na,
                                              std::size_t a0, std::size_t a1, const std::size_t* act,
                                              double* matrix, std::size_t n) noexcept {
  using V = Vec8;
  const std::size_t panel_size = R * kPanel;
  for (std::size_t a = a0; a < a1; a += TR) {
    const std::size_t ar = std::min(TR, a1 - a);
    const double* av[TR];
    tile_row_values(pan, panel_size, c0, a, ar, av);
    std::size_t b = a / kPanel * kPanel;
    for (; b + kPanel < na; b += 2 * kPanel) {
      V acc[TR][2];
      for (std::size_t i = 0; i < TR; ++i) acc[i][0] = acc[i][1] = V{};
      const double* p = pan + (b - c0) / kPanel * panel_size;
      const double* p2 = p + panel_size;
      for (std::size_t r = 0; r < R; ++r, p += kPanel, p2 += kPanel) {
        V x, y;
        std::memcpy(&x, p, sizeof(V));
        std::memcpy(&y, p2, sizeof(V));
        const std::size_t o = r * kPanel;
        for (std::size_t i = 0; i < TR; ++i) {
          const double s = av[i][o];
          acc[i][0] += s * x;
          acc[i][1] += s * y;
        }
      }
      store_tile<TR, 2>(acc, a, ar, b, na, act, matrix, n);
    }
    if (b < na) {
      V acc[TR][1];
      for (std::size_t i = 0; i < TR; ++i) acc[i][0] = V{};
      const double* p = pan + (b - c0) / kPanel * panel_size;
      for (std::size_t r = 0; r < R; ++r, p += kPanel) {
        V x;
        std::memcpy(&x, p, sizeof(V));
        const std::size_t o = r * kPanel;
        for (std::size_t i = 0; i < TR; ++i) acc[i][0] += av[i][o] * x;
      }
      store_tile<TR, 1>(acc, a, ar, b, na, act, matrix, n);
    }
  }
}

// The products and sums stay apart in every form (the file is compiled
// without contraction into fused multiply-adds, which AVX-512 has).
[[gnu::target("avx512f")]] void tiles_avx512(const double* pan, std::size_t R, std::size_t c0, std::size_t na,
                                             std::size_t a0, std::size_t a1, const std::size_t* act, double* matrix,
                                             std::size_t n) noexcept {
  tiles_wide<8>(pan, R, c0, na, a0, a1, act, matrix, n);
}

[[gnu::target("avx2")]] void tiles_avx2(const double* pan, std::size_t R, std::size_t c0, std::size_t na,
                                        std::size_t a0, std::size_t a1, const std::size_t* act, double* matrix,
                                        std::size_t n) noexcept {
  tiles<4, 6>(pan, R, c0, na, a0, a1, act, matrix, n);
}

void tiles_sse2(const double* pan, std::size_t R, std::size_t c0, std::size_t na, std::size_t a0, std::size_t a1,
                const std::size_t* act, double* matrix, std::size_t n) noexcept {
  tiles<2, 2>(pan, R, c0, na, a0, a1, act, matrix, n);
}

// A hint to fetch the cache line two lines after p (never a fault, and no
// pointer past the row's end is formed).
[[gnu::always_inline]] inline void fetch_ahead(const float* p) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 128), _MM_HINT_T0);
}

// The rows of a block scaled by their roots and packed in panels, the
// whole panels of columns m0 .. m0 + full * kPanel - 1 (rows_of, root: the
// block's G rows and their roots): each value r * d as a double, one
// product each as the scalar form makes it, and the panel's columns with an
// entry in one of the rows marked in a bit each of its mark byte (a value
// that is not zero, or not a number, marks its column). The byte is set,
// not added to.
[[gnu::target("avx2")]] void pack_panels_avx2(const float* rows, std::size_t stride, const std::size_t* rows_of,
                                              const double* root, std::size_t G, std::size_t m0, std::size_t full,
                                              double* pan, std::uint8_t* marks) noexcept {
  // Panel by panel, so that the stores run in sequence; each row's values
  // two cache lines on are fetched ahead (the rows are many streams, more
  // than the processor follows by itself).
  double* dst = pan;
  for (std::size_t P = 0; P < full; ++P) {
    const std::size_t c = m0 + P * kPanel;
    int mark = 0;
    for (std::size_t k = 0; k < G; ++k, dst += kPanel) {
      const float* const src = rows + rows_of[k] * stride + c;
      fetch_ahead(src);
      const __m256 x = _mm256_loadu_ps(src);
      const __m256d r = _mm256_set1_pd(root[k]);
      _mm256_storeu_pd(dst, _mm256_mul_pd(r, _mm256_cvtps_pd(_mm256_castps256_ps128(x))));
      _mm256_storeu_pd(dst + 4, _mm256_mul_pd(r, _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1))));
      mark |= _mm256_movemask_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    }
    marks[P] = static_cast<std::uint8_t>(mark);
  }
}

void pack_panels_sse2(const float* rows, std::size_t stride, const std::size_t* rows_of, const double* root,
                      std::size_t G, std::size_t m0, std::size_t full, double* pan, std::uint8_t* marks) noexcept {
  double* dst = pan;
  for (std::size_t P = 0; P < full; ++P) {
    const std::size_t c = m0 + P * kPanel;
    int mark = 0;
    for (std::size_t k = 0; k < G; ++k, dst += kPanel) {
      const float* const src = rows + rows_of[k] * stride + c;
      fetch_ahead(src);
      const __m128 x0 = _mm_loadu_ps(src), x1 = _mm_loadu_ps(src + 4);
      const __m128d r = _mm_set1_pd(root[k]);
      _mm_storeu_pd(dst, _mm_mul_pd(r, _mm_cvtps_pd(x0)));
      _mm_storeu_pd(dst + 2, _mm_mul_pd(r, _mm_cvtps_pd(_mm_movehl_ps(x0, x0))));
      _mm_storeu_pd(dst + 4, _mm_mul_pd(r, _mm_cvtps_pd(x1)));
      _mm_storeu_pd(dst + 6, _mm_mul_pd(r, _mm_cvtps_pd(_mm_movehl_ps(x1, x1))));
      mark |= _mm_movemask_ps(_mm_cmpneq_ps(x0, _mm_setzero_ps())) |
              _mm_movemask_ps(_mm_cmpneq_ps(x1, _mm_setzero_ps())) << 4;
    }
    marks[P] = static_cast<std::uint8_t>(mark);
  }
}

void run_tiles(Block_Kernel kernel, const double* pan, std::size_t R, std::size_t c0, std::size_t na,
               std::size_t a0, std::size_t a1, const std::size_t* act, double* matrix, std::size_t n) noexcept {
  switch (Block_Kernel_Width(kernel)) {
    case 3: tiles_avx512(pan, R, c0, na, a0, a1, act, matrix, n); break;
    case 2: tiles_avx2(pan, R, c0, na, a0, a1, act, matrix, n); break;
    default: tiles_sse2(pan, R, c0, na, a0, a1, act, matrix, n); break;
  }
}

std::size_t panel_count(std::size_t columns) { return (columns + kPanel - 1) / kPanel; }

// The rows of the tallest tile of a kernel's form (8 for AVX-512, else 6):
// the pieces of the matrix are cut on multiples of them, so that only the
// last rows of a block's triangle fill a tile in part.
std::size_t tile_rows(Block_Kernel kernel) noexcept { return Block_Kernel_Width(kernel) == 3 ? 8 : 6; }

}  // namespace

int detail::Block_Kernel_Width(Block_Kernel kernel) noexcept {
  static const int widest =
      __builtin_cpu_supports("avx512f") ? 3 : __builtin_cpu_supports("avx2") ? 2 : 1;
  switch (kernel) {
    case Block_Kernel::Sse2: return 1;
    case Block_Kernel::Avx2: return std::min(widest, 2);
    case Block_Kernel::Avx512:
    case Block_Kernel::Best: break;
  }
  return widest;
}

void detail::Add_Block_Triangle(const double* u_rows, int rows, std::size_t na, std::size_t a0, std::size_t a1,
                                const std::size_t* act, double* matrix, std::size_t n,
                                Block_Kernel kernel) noexcept {
  if (rows <= 0 || a0 >= a1 || a1 > na) return;
  const auto R = static_cast<std::size_t>(rows);
  const std::size_t c0 = a0 / kPanel * kPanel;
  const std::size_t np = panel_count(na - c0);
  thread_local std::vector<double> panels;
  if (panels.size() < np * R * kPanel) panels.resize(np * R * kPanel);
  double* dst = panels.data();
  for (std::size_t P = 0; P < np; ++P) {
    const std::size_t cb = c0 + P * kPanel, w = std::min(kPanel, na - cb);
    const double* src = u_rows + cb;
    for (std::size_t r = 0; r < R; ++r, dst += kPanel, src += na) {
      std::size_t c = 0;
      for (; c < w; ++c) dst[c] = src[c];
      for (; c < kPanel; ++c) dst[c] = 0.0;
    }
  }
  run_tiles(kernel, panels.data(), R, c0, na, a0, a1, act, matrix, n);
}

void detail::Add_Blocks_To_Normal_Matrix(const float* rows, std::size_t stride, const double* w,
                                         const std::size_t* accepted, std::size_t blocks, std::size_t n,
                                         double* matrix, Block_Kernel kernel) {
  Add_Normal_Block_Pieces(Pack_Normal_Blocks(rows, stride, w, accepted, blocks, n, matrix, kernel));
}

void detail::Add_Normal_Block_Pieces(const Normal_Block_Pieces& pieces) {
  tavelox::maths::Parallel_For(pieces.Count, [&pieces](int t) { Add_Normal_Block_Piece(pieces, t); });
}

detail::Normal_Block_Pieces detail::Pack_Normal_Blocks(const float* rows, std::size_t stride, const double* w,
                                                       const std::size_t* accepted, std::size_t blocks,
                                                       std::size_t n, double* matrix, Block_Kernel kernel,
                                                       int wanted, const double* root_of_row) {
  Normal_Block_Pieces out;
  out.Rows = rows;
  out.Stride = stride;
  out.Accepted = accepted;
  out.N = n;
  out.Matrix = matrix;
  out.Kernel = kernel;
  if (blocks == 0 || n == 0) return out;
  const std::size_t G = static_cast<std::size_t>(kGatherRows);
  // Each row's root of its weight, once; the pieces scale the rows by them.
  thread_local std::vector<double> roots;
  if (root_of_row == nullptr) {
    roots.resize(blocks * G);
    for (std::size_t k = 0; k < blocks * G; ++k) roots[k] = std::sqrt(w[accepted[k]]);
  }
  out.Root_Of_Row = root_of_row;
  // Pieces of parameter rows of about equal triangle entries, one task
  // each, cut on whole tiles; every piece takes the blocks in order.
  const int threads = wanted > 0 ? wanted : tavelox::maths::Thread_Count();
  const std::size_t pieces = std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, n);
  thread_local std::vector<std::size_t> cuts;
  cuts.assign(1, 0);
  const double total = 0.5 * static_cast<double>(n) * static_cast<double>(n + 1);
  double sum = 0.0;
  for (std::size_t m = 0; m < n; ++m) {
    sum += static_cast<double>(n - m);
    if (sum >= total * static_cast<double>(cuts.size()) / static_cast<double>(pieces) && m + 1 < n &&
        (m + 1) % tile_rows(kernel) == 0 && cuts.size() < pieces)
      cuts.push_back(m + 1);
  }
  cuts.push_back(n);
  out.Root = root_of_row == nullptr ? roots.data() : nullptr;
  out.Cuts = cuts.data();
  out.Blocks = blocks;
  out.Matrix_Count = static_cast<int>(cuts.size()) - 1;
  out.Count = out.Matrix_Count;
  return out;
}

namespace {

// The vector's terms of one row: acc[m] += c d[m], m < len (the products
// and sums apart, as in every form).
void add_row_terms(double* acc, const float* d, double c, std::size_t len) noexcept {
  for (std::size_t m = 0; m < len; ++m) acc[m] += c * static_cast<double>(d[m]);
}

[[gnu::target("avx2")]] void add_row_terms_avx2(double* acc, const float* d, double c, std::size_t len) noexcept {
  const __m256d cv = _mm256_set1_pd(c);
  std::size_t m = 0;
  for (; m + 4 <= len; m += 4)
    _mm256_storeu_pd(acc + m, _mm256_add_pd(_mm256_loadu_pd(acc + m),
                                            _mm256_mul_pd(cv, _mm256_cvtps_pd(_mm_loadu_ps(d + m)))));
  add_row_terms(acc + m, d + m, c, len - m);
}

// Piece `piece` of the matrix: for each block in order, the block's
// parameters with an entry in one of its rows from the piece's first row
// on (the piece's rows, then the columns right of them), its rows
// u = sqrt(w) d packed to them in panels on this thread, then the tiles of
// the piece's rows. An entry's sums are those of the block packed whole.
// With the vector, its entries of the piece's rows over each block's rows
// (once the block is packed, from the rows the packing fetched), then over
// the rows after the blocks.
void add_matrix_piece(const Normal_Block_Pieces& p, std::size_t piece) noexcept {
  const std::size_t G = static_cast<std::size_t>(kGatherRows);
  const std::size_t m0 = p.Cuts[piece], m1 = p.Cuts[piece + 1], n = p.N;
  if (m0 >= m1) return;
  const std::size_t span = n - m0;
  thread_local std::vector<std::uint8_t> any;
  thread_local std::vector<std::size_t> act;
  thread_local std::vector<double> panels;
  thread_local std::vector<std::uint8_t> panel_marks;
  if (any.size() < span) any.resize(span);
  if (panel_marks.size() < panel_count(span)) panel_marks.resize(panel_count(span));
  if (act.size() < span) act.resize(span);
  if (panels.size() < panel_count(span) * G * kPanel) panels.resize(panel_count(span) * G * kPanel);
  std::uint8_t* const an = any.data();
  std::uint8_t* const mk = panel_marks.data();
  std::size_t* const ac = act.data();
  double* const pan = panels.data();
  const std::size_t panel_size = G * kPanel;
  // The rows of a block packed to columns c of list (c < count, count of
  // them; list null: columns m0 + c, those with an entry marked in an),
  // zeros past the last one.
  const bool wide = Block_Kernel_Width(p.Kernel) >= 2;
  auto pack = [&](const std::size_t* rows_of, const double* root, const std::size_t* list, std::size_t count) {
    const std::size_t full = count / kPanel;
    if (list == nullptr) {
      // The whole panels with their columns marked on the way, a bit each.
      if (wide)
        pack_panels_avx2(p.Rows, p.Stride, rows_of, root, G, m0, full, pan, mk);
      else
        pack_panels_sse2(p.Rows, p.Stride, rows_of, root, G, m0, full, pan, mk);
      for (std::size_t P = 0; P < full; ++P)
        for (std::size_t c = 0; c < kPanel; ++c) an[P * kPanel + c] = static_cast<std::uint8_t>(mk[P] >> c & 1u);
    }
    for (std::size_t k = 0; k < G; ++k) {
      const double r = root[k];
      const float* const d = p.Rows + rows_of[k] * p.Stride;
      double* dst = pan + k * kPanel;
      if (list == nullptr) {
        dst += full * panel_size;
      } else {
        const std::size_t* src = list;
        for (std::size_t P = 0; P < full; ++P, dst += panel_size, src += kPanel)
          for (std::size_t c = 0; c < kPanel; ++c) dst[c] = r * static_cast<double>(d[src[c]]);
      }
      if (full * kPanel < count) {
        for (std::size_t c = 0; c < kPanel; ++c) {
          const std::size_t a = full * kPanel + c;
          dst[c] = a < count ? r * static_cast<double>(list == nullptr ? d[m0 + a] : d[list[a]]) : 0.0;
          if (list == nullptr && a < count) an[a] |= static_cast<std::uint8_t>(d[m0 + a] != 0.0f);
        }
      }
    }
  };
  // The piece's own entries of the vector, which no other piece writes.
  const bool with_vector = p.Vector_With_Matrix && p.Vector != nullptr;
  double* const vs = with_vector ? p.Vector + m0 : nullptr;
  auto vector_terms = [&](std::size_t a) {
    const std::size_t r = p.Vector_Accepted[a];
    const double c = p.Coefficient_Of_Row != nullptr ? p.Coefficient_Of_Row[r] : p.Coefficient[a];
    (wide ? add_row_terms_avx2 : add_row_terms)(vs, p.Rows + r * p.Stride + m0, c, m1 - m0);
  };
  double block_roots[kGatherRows];
  for (std::size_t b = 0; b < p.Blocks; ++b) {
    const std::size_t* const rows_of = p.Accepted + b * G;
    const double* root = block_roots;
    if (p.Root_Of_Row != nullptr)
      for (std::size_t k = 0; k < G; ++k) block_roots[k] = p.Root_Of_Row[rows_of[k]];
    else
      root = p.Root + b * G;
    // Packed first as if every parameter from m0 on were active (as most
    // are), marking those that are; packed again to those when some are not.
    std::fill(an, an + span, std::uint8_t{0});
    pack(rows_of, root, nullptr, span);
    // The vector's terms from the rows the packing has just fetched.
    if (with_vector)
      for (std::size_t k = 0; k < G; ++k) vector_terms(b * G + k);
    std::size_t na = 0, rows_here = 0;
    for (std::size_t c = 0; c < span; ++c) {
      if (an[c] == 0) continue;
      ac[na++] = m0 + c;
      if (m0 + c < m1) rows_here = na;
    }
    if (rows_here == 0) continue;
    if (na < span) pack(rows_of, root, ac, na);
    run_tiles(p.Kernel, pan, G, 0, na, 0, rows_here, ac, p.Matrix, n);
  }
  if (with_vector)
    for (std::size_t a = p.Blocks * G; a < p.Vector_Rows; ++a) vector_terms(a);
}

// Vector piece `piece` (kVectorPiece parameters): each entry over the
// accepted rows in order, held in a local array (the same additions in the
// same order as into the vector itself).
void add_vector_piece(const Normal_Block_Pieces& p, std::size_t piece) noexcept {
  constexpr std::size_t kPiece = Normal_Block_Pieces::kVectorPiece;
  const std::size_t m0 = piece * kPiece;
  if (m0 >= p.N) return;
  const std::size_t len = std::min(kPiece, p.N - m0);
  alignas(64) double acc[kPiece];
  for (std::size_t m = 0; m < len; ++m) acc[m] = p.Vector[m0 + m];
  for (std::size_t a = 0; a < p.Vector_Rows; ++a) {
    const float* const d = p.Rows + p.Vector_Accepted[a] * p.Stride + m0;
    const double c = p.Coefficient_Of_Row != nullptr ? p.Coefficient_Of_Row[p.Vector_Accepted[a]] : p.Coefficient[a];
    if (len == kPiece) {
      for (std::size_t m = 0; m < kPiece; ++m) acc[m] += c * static_cast<double>(d[m]);
    } else {
      for (std::size_t m = 0; m < len; ++m) acc[m] += c * static_cast<double>(d[m]);
    }
  }
  for (std::size_t m = 0; m < len; ++m) p.Vector[m0 + m] = acc[m];
}

}  // namespace

void detail::Add_Normal_Block_Piece(const Normal_Block_Pieces& p, int piece) noexcept {
  if (piece < 0 || piece >= p.Count) return;
  if (piece < p.Matrix_Count)
    add_matrix_piece(p, static_cast<std::size_t>(piece));
  else
    add_vector_piece(p, static_cast<std::size_t>(piece - p.Matrix_Count));
}

void Point_Background_And_Normal_Equations(int i, int n, float t, float yb, Interval_Cache& cache) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const int np = std::clamp(j.Control.Refined_Parameter_Count, 0, std::max(j.Sizes.MaxPARAM, 0));
  Point_Work* const work = Current_Point_Work();
  float* deriv = work != nullptr ? work->Deriv.data() : a.DERIV.data();
  auto add = [&](int s, float v) {
    const job::Parameter_Slot& g = job::Global_Slot(n, s);
    if (g.Number >= 1 && g.Number <= np) deriv[ix(g.Number)] += g.Multiplier * v;
  };
  const Background_Flags flags = Pattern_Background_Flags(n);
  const bool neg = pc.Nba_Sign < 0;
  const std::vector<std::uint8_t>& clipped = State().Clipped[ix(n)];
  const bool was_clipped = i >= 1 && static_cast<std::size_t>(i) <= clipped.size() && clipped[ix(i)] != 0;
  if (np > 0 && flags.Analytical && !was_clipped) {
    if (flags.Point_List) {
      const Background_Point_View v = Background_Points(n);
      const int mt = v.count();
      const float p1 = mt >= 1 ? v.position(1) : 0.0f;
      if (mt == 1 || (mt >= 1 && t < p1 && p1 >= pc.Thmin && i < First_Interpolated_Point(n, p1))) {
        add(13 + v.item(1), 1.0f);
      } else if (mt >= 2) {
        // k: the first position above t, searched forward from the last
        // interval (past every position the point has passed).
        if (i < cache.Last_Point) cache.Interval = 1;
        int k = std::clamp(cache.Interval + 1, 2, mt);
        while (k <= mt && v.position(k) <= t) ++k;
        if (k > mt) {
          add(13 + v.item(mt), 1.0f);
          cache.Interval = mt - 1;
        } else {
          const float dx = v.position(k) - v.position(k - 1);
          const float f = std::fabs(dx) > 1e-4f ? (t - v.position(k - 1)) / dx : 0.0f;
          add(13 + v.item(k - 1), 1.0f - f);
          add(13 + v.item(k), f);
          cache.Interval = k - 1;
        }
        cache.Last_Point = i;
      }
    } else {
      add(14, 1.0f);
      if (neg && pc.Nba == 4) {
        const float phi = Cosine_Factor(n);
        for (int k = 1; k <= 17; ++k) add(14 + k, tavelox::maths::Cos_Deg_sp(phi * t * static_cast<float>(k)));
      } else if (neg && pc.Nba == 5) {
        const float th = std::acos(Chebyshev_Variable(n, t));
        for (int k = 1; k <= 23; ++k) add(14 + k, std::cos(static_cast<float>(k) * th));
      } else {
        const float r = Polynomial_Variable(n, t);
        float rk = 1.0f;
        for (int k = 1; k <= 8; ++k) {
          rk *= r;
          add(14 + k, rk);
        }
        const float X = std::max(t, 0.1f);
        add(23, 1.0f / X);
        add(24, 1.0f / (X * X));
        add(25, 1.0f / (X * X * X));
        if (neg && pc.Nba == 1) {
          const double q = Debye_Q(n, t);
          if (q > 0.0) {
            for (int u = 1; u <= 6; ++u) {
              const double R = job::Global_Slot(n, (job::global_slot::kBackgroundFirst + 17) + u).Value,
                           Au = job::Global_Slot(n, (job::global_slot::kBackgroundFirst + 11) + u).Value;
              const double z = q * R;
              if (std::fabs(z) < 1e-4) {
                add(25 + u, 1.0f);
                add(31 + u, static_cast<float>(-Au * q * q * R / 3.0));
              } else {
                add(25 + u, static_cast<float>(std::sin(z) / z));
                add(31 + u, static_cast<float>(Au * (z * std::cos(z) - std::sin(z)) / (z * R)));
              }
            }
          }
        }
      }
    }
  }
  if (np > 0 && flags.Transformed_File) {
    const float ca = job::Global_Slot(n, job::global_slot::kBackgroundFirst).Value;
    if (const auto tp = Transformed_Background(i, n)) {
      add(14, tp->Raw);
      add(15, 1.0f);
      add(16, t * ca * tp->Slope);
      add(17, ca * tp->Slope);
    } else {
      add(14, a.BK(ix(i), ix(n)));
    }
  }
  const int nprof = Background_Profile_Count(n);
  for (int u = 1; u <= nprof && np > 0 && !was_clipped; ++u) add(290 + u, Background_Profile_Value(i, u, n));

  a.YC(ix(i), ix(n)) = yb;
  if (std::abs(pc.Job) >= 2) return;
  const float bg = Get_Point_Background(i, n);
  const double y = a.Y(ix(i), ix(n));
  const double yc = static_cast<double>(yb) + bg;
  const double res = y - yc;
  float& var = a.VAR(ix(i), ix(n));
  double w = 0.0;
  switch (pc.Iwg) {
    case 1: {
      const int iww = a.IWW(ix(i), ix(n));
      if (iww != 0) {
        const float fnorm = pc.Cnorm > 0.0f ? pc.Cnorm : 1.0f;
        var = static_cast<float>(std::fabs(yc / iww) * fnorm);
        w = safe_inverse(var);
      }
      break;
    }
    case 2: {
      const double s = (2.0 * yc + y) * 0.2 / 3.0;
      w = safe_inverse(s * s + var);
      break;
    }
    case 3: {
      // The WGHT record: v2..v7 are its six values.
      const auto& v = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(n)
                          ? a.WGHT(ix(n)).Values
                          : job::Weight_Record{}.Values;
      const double r7 = v[5];
      const double s = r7 * y + (1.0 - r7) * yc;
      w = safe_inverse(v[0] * s * v[0] * s + var + v[1] * s + v[3]);
      break;
    }
    default:
      w = safe_inverse(var);
      break;
  }
  if (work != nullptr) {
    // Added afterwards in point order by the point loop.
    std::copy(deriv, deriv + np, work->Row_Out);
    work->Weight = w * pc.W_PAT;
    work->Residual = res;
    work->Recorded = true;
    return;
  }
  Add_Point_To_Normal_Equations(std::span<const float>(deriv, static_cast<std::size_t>(np)), np,
                                w * pc.W_PAT, res);
}

}  // namespace refine::pattern
