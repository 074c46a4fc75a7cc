// The factored intensity block of the normal equations (pattern_internal.h).
// A window's reflections lo .. hi go through these steps, each in tasks over
// the cores, each step of a window in a later loop than the one before:
//   0. in the window's own point loop: the rows' entries E copied out of
//      their slot rows, and each point task's accepted points in groups of
//      four (their terms, weights, residuals and other derivatives);
//   1. by rows of reflections: the upper band of G, and beside it v and Q
//      (the point's residual and its other parameters' derivatives times
//      w t), a group's points together;
//   2. by rows of reflections: H = G E, G taken whole from its upper band;
//   3. by pieces of the block's parameter rows: E^T H right of the diagonal
//      and E^T Q into the matrix, E^T v into the window's own part of the
//      vector, which joins the vector in window order between loops.
// E and the extended H are held by chunks of eight columns, each chunk's
// rows one after another, so that the tiles of steps 2 and 3 read them in
// order. Every entry takes its terms in one fixed order (the points'
// groups, the reflections ascending), whichever form the processor runs and
// however the tasks fall on the threads, so that the normal equations are
// the same bit for bit for any thread count. A product with a zero factor
// leaves a sum from +0 as it is, so that the forms may skip such products or
// take them.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/pattern_normal.h"

namespace refine::pattern::detail {
namespace {

// Reflection rows of a task of steps 1 and 2.
constexpr int kTaskRows = 16;
// Pieces of step 3, at most.
constexpr int kParameterPieces = 32;
// Points a group of step 1 takes together.
constexpr int kGroup = kFactoredGroup;
// Columns of a chunk.
constexpr std::size_t kChunk = 8;

inline std::size_t round_up(std::size_t v, std::size_t m) noexcept { return (v + m - 1) / m * m; }

}  // namespace

// What the steps share for the window's reflections Lo .. Lo + Rows - 1.
struct Factored_Steps {
  int Lo = 0, Rows = 0, Band = 0;
  // The upper band of G: row a's entries b = a .. a + Band - 1 at
  // G[(a - Lo) * Band_Stride + b - a].
  std::size_t Band_Stride = 0;
  std::vector<double> G;
  // Row a's reflections with a term beside its own: Row_Lo .. Row_Hi (none
  // where Row_Lo > Row_Hi).
  std::vector<int> Row_Lo, Row_Hi;
  // The block's Ns entries of each reflection (E_Chunks chunks), and the
  // extended H (H's Ns columns, then v, then Q's No; H_Chunks chunks): column
  // c of row r at [(c / 8 * Rows + r) * 8 + c % 8].
  std::size_t Ns = 0, No = 0, E_Chunks = 0, H_Chunks = 0;
  std::vector<double> E;
  std::vector<double> H;
  std::vector<int> Others;                 // the parameters outside the block (index - 1)
  std::vector<const float*> Slot_Entries;  // reflection Lo + r's entries in its slot row
  bool Avx2 = false;
  // The block's parameters (index - 1), the pieces of step 3 and the
  // window's part of the vector by the block's parameters.
  std::vector<int> Params;
  std::vector<std::size_t> Cuts;
  std::vector<double> Vector;
  int Np = 0;
  // The accepted points in groups (build_group); Extras doubles of each
  // point's extras (1 + No, to whole vectors).
  struct Group {
    int Count = 0, F = 0, L = -1;
    std::size_t Length = 0;
    std::vector<double> Terms;
    std::vector<double> Extras;
    double Weight[kGroup] = {};
    int First[kGroup] = {}, Last[kGroup] = {};
  };
  std::vector<Group> Groups;
  std::size_t Extras = 0;

  std::size_t at(std::size_t c, int r) const noexcept {
    return (c / kChunk * static_cast<std::size_t>(Rows) + static_cast<std::size_t>(r)) * kChunk + c % kChunk;
  }
};

namespace {

// ---------------------------------------------------------------------------
// Step 1.
// ---------------------------------------------------------------------------
// g[0 .. len) += ((c0 t0 + c1 t1) + c2 t2) + c3 t3.
inline void group_row_plain(double* __restrict g, const double* const* t, const double* c, std::size_t len) noexcept {
  for (std::size_t b = 0; b < len; ++b) {
    double s = c[0] * t[0][b];
    s = s + c[1] * t[1][b];
    s = s + c[2] * t[2][b];
    s = s + c[3] * t[3][b];
    g[b] += s;
  }
}
// The same four entries at a time; len a multiple of 4, every t readable
// there.
[[gnu::target("avx2")]] void group_row_avx2(double* __restrict g, const double* const* t, const double* c,
                                            std::size_t len) noexcept {
  const __m256d c0 = _mm256_set1_pd(c[0]), c1 = _mm256_set1_pd(c[1]), c2 = _mm256_set1_pd(c[2]),
                c3 = _mm256_set1_pd(c[3]);
  for (std::size_t b = 0; b < len; b += 4) {
    __m256d s = _mm256_mul_pd(c0, _mm256_loadu_pd(t[0] + b));
    s = _mm256_add_pd(s, _mm256_mul_pd(c1, _mm256_loadu_pd(t[1] + b)));
    s = _mm256_add_pd(s, _mm256_mul_pd(c2, _mm256_loadu_pd(t[2] + b)));
    s = _mm256_add_pd(s, _mm256_mul_pd(c3, _mm256_loadu_pd(t[3] + b)));
    _mm256_storeu_pd(g + b, _mm256_add_pd(_mm256_loadu_pd(g + b), s));
  }
}

// The window's accepted points in groups of kGroup (in order): each point's
// terms over the group's reflections F .. L (zeros outside its own, and past
// L to whole vectors, Length floats a point), its weight, its extras (the
// residual and the other parameters' derivatives, Extras doubles a point)
// and its range.
void build_group(const Factored_Window& w, Factored_Steps& s, std::size_t gi, std::size_t e0) {
  Factored_Steps::Group& gr = s.Groups[gi];
  gr.Count = static_cast<int>(std::min<std::size_t>(kGroup, w.Accepted_Count - e0));
  gr.F = INT_MAX;
  gr.L = INT_MIN;
  for (int j = 0; j < gr.Count; ++j) {
    const Window_Point& pt = w.Points[w.Accepted[e0 + static_cast<std::size_t>(j)]];
    if (pt.First <= 0) continue;
    gr.F = std::min(gr.F, pt.First);
    gr.L = std::max(gr.L, pt.Last);
  }
  if (gr.L < gr.F) return;
  gr.Length = round_up(static_cast<std::size_t>(gr.L - gr.F + 1), 4) + 4;
  gr.Terms.assign(kGroup * gr.Length, 0.0);
  gr.Extras.assign(kGroup * s.Extras, 0.0);
  for (int j = 0; j < kGroup; ++j) {
    gr.Weight[j] = 0.0;
    gr.First[j] = 0;
    gr.Last[j] = -1;
    if (j >= gr.Count) continue;
    const std::uint32_t i = w.Accepted[e0 + static_cast<std::size_t>(j)];
    const Window_Point& pt = w.Points[i];
    if (pt.First <= 0) continue;
    gr.First[j] = pt.First;
    gr.Last[j] = pt.Last;
    const float* const ti = w.Terms + w.Term_Offset[i];
    std::copy(ti, ti + (pt.Last - pt.First + 1),
              gr.Terms.data() + static_cast<std::size_t>(j) * gr.Length + static_cast<std::size_t>(pt.First - gr.F));
    const float* const di = w.Rows + static_cast<std::size_t>(i) * w.Row_Length;
    double* const xj = gr.Extras.data() + static_cast<std::size_t>(j) * s.Extras;
    xj[0] = w.Residual[i];
    for (std::size_t o = 0; o < s.No; ++o) xj[1 + o] = static_cast<double>(di[s.Others[o]]);
    gr.Weight[j] = w.Weight[i];
  }
}

// x[0 .. len) += ((c0 y0 + c1 y1) + c2 y2) + c3 y3, y in double (y_j at
// y + j * stride).
inline void group_extras_plain(double* __restrict x, const double* y, std::size_t stride, const double* c,
                               std::size_t len) noexcept {
  for (std::size_t e = 0; e < len; ++e) {
    double v = c[0] * y[e];
    v = v + c[1] * y[stride + e];
    v = v + c[2] * y[2 * stride + e];
    v = v + c[3] * y[3 * stride + e];
    x[e] += v;
  }
}
[[gnu::target("avx2")]] void group_extras_avx2(double* __restrict x, const double* y, std::size_t stride,
                                               const double* c, std::size_t len) noexcept {
  const __m256d c0 = _mm256_set1_pd(c[0]), c1 = _mm256_set1_pd(c[1]), c2 = _mm256_set1_pd(c[2]),
                c3 = _mm256_set1_pd(c[3]);
  for (std::size_t e = 0; e < len; e += 4) {
    __m256d v = _mm256_mul_pd(c0, _mm256_loadu_pd(y + e));
    v = _mm256_add_pd(v, _mm256_mul_pd(c1, _mm256_loadu_pd(y + stride + e)));
    v = _mm256_add_pd(v, _mm256_mul_pd(c2, _mm256_loadu_pd(y + 2 * stride + e)));
    v = _mm256_add_pd(v, _mm256_mul_pd(c3, _mm256_loadu_pd(y + 3 * stride + e)));
    _mm256_storeu_pd(x + e, _mm256_add_pd(_mm256_loadu_pd(x + e), v));
  }
}

// Rows a0 .. a1 - 1 of G's upper band, their ranges and H's extras, over
// the groups that reach them in order.
void first_step(Factored_Steps& s, int a0, int a1) {
  thread_local std::vector<double> extras;
  const std::size_t ns = s.Ns, ne = s.Extras;
  const auto nrows = static_cast<std::size_t>(a1 - a0);
  extras.assign(nrows * ne, 0.0);
  for (int a = a0; a < a1; ++a) {
    const int r = a - s.Lo;
    double* const g = s.G.data() + static_cast<std::size_t>(r) * s.Band_Stride;
    std::fill(g, g + s.Band_Stride, 0.0);
    s.Row_Lo[static_cast<std::size_t>(r)] = INT_MAX;
    s.Row_Hi[static_cast<std::size_t>(r)] = INT_MIN;
  }
  for (const Factored_Steps::Group& gr : s.Groups) {
    if (gr.L < a0 || gr.F >= a1 || gr.L < gr.F) continue;
    const int f = gr.F;
    const int r0 = std::max(f, a0), r1 = std::min(gr.L, a1 - 1);
    for (int a = r0; a <= r1; ++a) {
      double c[kGroup];
      int lo = INT_MAX, hi = INT_MIN;
      const double* ta[kGroup];
      for (int j = 0; j < kGroup; ++j) {
        ta[j] = gr.Terms.data() + static_cast<std::size_t>(j) * gr.Length + static_cast<std::size_t>(a - f);
        const double t = ta[j][0];
        c[j] = gr.Weight[j] * t;
        if (t != 0.0) {
          lo = std::min(lo, gr.First[j]);
          hi = std::max(hi, gr.Last[j]);
        }
      }
      if (hi < a) continue;  // no point of the group has a term here
      const int r = a - s.Lo;
      int& row_lo = s.Row_Lo[static_cast<std::size_t>(r)];
      int& row_hi = s.Row_Hi[static_cast<std::size_t>(r)];
      row_lo = std::min(row_lo, lo);
      row_hi = std::max(row_hi, hi);
      double* const g = s.G.data() + static_cast<std::size_t>(r) * s.Band_Stride;
      const auto n = static_cast<std::size_t>(hi - a + 1);
      double* const x = extras.data() + static_cast<std::size_t>(a - a0) * ne;
      if (s.Avx2) {
        group_row_avx2(g, ta, c, round_up(n, 4));
        group_extras_avx2(x, gr.Extras.data(), ne, c, ne);
      } else {
        group_row_plain(g, ta, c, n);
        group_extras_plain(x, gr.Extras.data(), ne, c, ne);
      }
    }
  }
  // H's extras: v and Q, zeros past them to the last chunk.
  for (int a = a0; a < a1; ++a) {
    const int r = a - s.Lo;
    const double* const x = extras.data() + static_cast<std::size_t>(a - a0) * ne;
    for (std::size_t c = ns; c < s.H_Chunks * kChunk; ++c) s.H[s.at(c, r)] = c - ns < 1 + s.No ? x[c - ns] : 0.0;
  }
}

// ---------------------------------------------------------------------------
// Step 2.
// ---------------------------------------------------------------------------
// Four rows of H from row r, one chunk: each entry over the reflections
// b0 .. b0 + count - 1 in order (coefficient cf[q * cw + k] for row r + q
// and reflection b0 + k), the chunk's rows of E from e.
[[gnu::target("avx2")]] void h_tile_avx2(const double* e, const double* cf, std::size_t cw, int count,
                                         double* h) noexcept {
  __m256d a00 = _mm256_setzero_pd(), a01 = a00, a10 = a00, a11 = a00, a20 = a00, a21 = a00, a30 = a00, a31 = a00;
  const double *c0 = cf, *c1 = cf + cw, *c2 = cf + 2 * cw, *c3 = cf + 3 * cw;
  for (int k = 0; k < count; ++k, e += kChunk) {
    const __m256d e0 = _mm256_loadu_pd(e), e1 = _mm256_loadu_pd(e + 4);
    __m256d g = _mm256_broadcast_sd(c0 + k);
    a00 = _mm256_add_pd(a00, _mm256_mul_pd(g, e0));
    a01 = _mm256_add_pd(a01, _mm256_mul_pd(g, e1));
    g = _mm256_broadcast_sd(c1 + k);
    a10 = _mm256_add_pd(a10, _mm256_mul_pd(g, e0));
    a11 = _mm256_add_pd(a11, _mm256_mul_pd(g, e1));
    g = _mm256_broadcast_sd(c2 + k);
    a20 = _mm256_add_pd(a20, _mm256_mul_pd(g, e0));
    a21 = _mm256_add_pd(a21, _mm256_mul_pd(g, e1));
    g = _mm256_broadcast_sd(c3 + k);
    a30 = _mm256_add_pd(a30, _mm256_mul_pd(g, e0));
    a31 = _mm256_add_pd(a31, _mm256_mul_pd(g, e1));
  }
  _mm256_storeu_pd(h, a00);
  _mm256_storeu_pd(h + 4, a01);
  _mm256_storeu_pd(h + 8, a10);
  _mm256_storeu_pd(h + 12, a11);
  _mm256_storeu_pd(h + 16, a20);
  _mm256_storeu_pd(h + 20, a21);
  _mm256_storeu_pd(h + 24, a30);
  _mm256_storeu_pd(h + 28, a31);
}
void h_tile_plain(const double* e, const double* cf, std::size_t cw, int count, double* h) noexcept {
  for (int q = 0; q < 4; ++q) {
    double* const hq = h + static_cast<std::size_t>(q) * kChunk;
    std::fill(hq, hq + kChunk, 0.0);
    const double* const cq = cf + static_cast<std::size_t>(q) * cw;
    for (int k = 0; k < count; ++k) {
      const double g = cq[k];
      if (g == 0.0) continue;
      const double* const ek = e + static_cast<std::size_t>(k) * kChunk;
      for (std::size_t c = 0; c < kChunk; ++c) hq[c] += g * ek[c];
    }
  }
}

// Rows a0 .. a1 - 1 of H = G E, G whole from its upper band, four rows at a
// time over the reflections any of them has a term with.
void second_step(Factored_Steps& s, int a0, int a1) {
  thread_local std::vector<double> cf;
  thread_local std::vector<double> spare;
  const int lo = s.Lo;
  const auto rows = static_cast<std::size_t>(s.Rows);
  for (int a = a0; a < a1; a += 4) {
    const int nr = std::min(4, a1 - a);
    int b0 = INT_MAX, b1 = INT_MIN;
    for (int q = 0; q < nr; ++q) {
      b0 = std::min(b0, s.Row_Lo[static_cast<std::size_t>(a + q - lo)]);
      b1 = std::max(b1, s.Row_Hi[static_cast<std::size_t>(a + q - lo)]);
    }
    if (b1 < b0) b0 = b1 = a;  // no terms: zeros
    const auto cw = static_cast<std::size_t>(b1 - b0 + 1);
    cf.assign(4 * cw, 0.0);
    for (int q = 0; q < nr; ++q) {
      const int aq = a + q;
      const std::size_t rq = static_cast<std::size_t>(aq - lo);
      if (s.Row_Hi[rq] < s.Row_Lo[rq]) continue;
      for (int b = s.Row_Lo[rq]; b <= s.Row_Hi[rq]; ++b)
        cf[static_cast<std::size_t>(q) * cw + static_cast<std::size_t>(b - b0)] =
            b >= aq ? s.G[rq * s.Band_Stride + static_cast<std::size_t>(b - aq)]
                    : s.G[static_cast<std::size_t>(b - lo) * s.Band_Stride + static_cast<std::size_t>(aq - b)];
    }
    // A short last group, and the last chunk where it holds v or Q past
    // H's columns, go through a spare tile of four rows.
    spare.resize(4 * kChunk);
    const std::size_t tail = s.Ns % kChunk;
    for (std::size_t k = 0; k < s.E_Chunks; ++k) {
      const double* const e = s.E.data() + (k * rows + static_cast<std::size_t>(b0 - lo)) * kChunk;
      double* const to = s.H.data() + (k * rows + static_cast<std::size_t>(a - lo)) * kChunk;
      const std::size_t lanes = k + 1 == s.E_Chunks && tail != 0 ? tail : kChunk;
      double* const h = nr == 4 && lanes == kChunk ? to : spare.data();
      if (s.Avx2)
        h_tile_avx2(e, cf.data(), cw, static_cast<int>(cw), h);
      else
        h_tile_plain(e, cf.data(), cw, static_cast<int>(cw), h);
      if (h == to) continue;
      for (int q = 0; q < nr; ++q)
        std::copy_n(spare.data() + static_cast<std::size_t>(q) * kChunk, lanes,
                    to + static_cast<std::size_t>(q) * kChunk);
    }
  }
}

// ---------------------------------------------------------------------------
// Step 3.
// ---------------------------------------------------------------------------
// acc[q][k] = sum over the window's rows r of E_r[p + q] H_r[chunk's k], the
// four entries of E from e (p's chunk, at its lane), H's chunk from h.
[[gnu::target("avx2")]] void e_tile_avx2(const double* e, const double* h, int rows, double (*acc)[8]) noexcept {
  __m256d a00 = _mm256_setzero_pd(), a01 = a00, a10 = a00, a11 = a00, a20 = a00, a21 = a00, a30 = a00, a31 = a00;
  for (int r = 0; r < rows; ++r, e += kChunk, h += kChunk) {
    const __m256d h0 = _mm256_loadu_pd(h), h1 = _mm256_loadu_pd(h + 4);
    __m256d ep = _mm256_broadcast_sd(e);
    a00 = _mm256_add_pd(a00, _mm256_mul_pd(ep, h0));
    a01 = _mm256_add_pd(a01, _mm256_mul_pd(ep, h1));
    ep = _mm256_broadcast_sd(e + 1);
    a10 = _mm256_add_pd(a10, _mm256_mul_pd(ep, h0));
    a11 = _mm256_add_pd(a11, _mm256_mul_pd(ep, h1));
    ep = _mm256_broadcast_sd(e + 2);
    a20 = _mm256_add_pd(a20, _mm256_mul_pd(ep, h0));
    a21 = _mm256_add_pd(a21, _mm256_mul_pd(ep, h1));
    ep = _mm256_broadcast_sd(e + 3);
    a30 = _mm256_add_pd(a30, _mm256_mul_pd(ep, h0));
    a31 = _mm256_add_pd(a31, _mm256_mul_pd(ep, h1));
  }
  _mm256_storeu_pd(acc[0], a00);
  _mm256_storeu_pd(acc[0] + 4, a01);
  _mm256_storeu_pd(acc[1], a10);
  _mm256_storeu_pd(acc[1] + 4, a11);
  _mm256_storeu_pd(acc[2], a20);
  _mm256_storeu_pd(acc[2] + 4, a21);
  _mm256_storeu_pd(acc[3], a30);
  _mm256_storeu_pd(acc[3] + 4, a31);
}
void e_tile_plain(const double* e, const double* h, int rows, double (*acc)[8]) noexcept {
  for (int q = 0; q < 4; ++q) std::fill(acc[q], acc[q] + 8, 0.0);
  for (int r = 0; r < rows; ++r, e += kChunk, h += kChunk)
    for (int q = 0; q < 4; ++q) {
      const double ep = e[q];
      if (ep == 0.0) continue;
      for (std::size_t k = 0; k < kChunk; ++k) acc[q][k] += ep * h[k];
    }
}

// The block's rows p0 .. p1 - 1 into the normal equations: E^T H right of
// the diagonal, E^T v and E^T Q, each entry summed over the window's rows
// in order from zero before it joins the equations. The rows go four at a
// time (E's lanes past Ns read as zeros).
void third_step(Factored_Steps& s, std::size_t p0, std::size_t p1) {
  Module_State& st = State();
  double* const matrix = st.Matrix.data();
  const int np = s.Np;
  const auto n = static_cast<std::size_t>(np);
  const std::size_t ns = s.Ns, used = ns + 1 + s.No;
  const auto rows = static_cast<std::size_t>(s.Rows);
  for (std::size_t p = p0; p < p1; p += 4) {
    const std::size_t nq = std::min<std::size_t>(4, p1 - p);
    const double* const e = s.E.data() + p / kChunk * rows * kChunk + p % kChunk;
    for (std::size_t c = p / kChunk * kChunk; c < used; c += kChunk) {
      double acc[4][8];
      const double* const h = s.H.data() + c / kChunk * rows * kChunk;
      if (s.Avx2)
        e_tile_avx2(e, h, s.Rows, acc);
      else
        e_tile_plain(e, h, s.Rows, acc);
      for (std::size_t q = 0; q < nq; ++q) {
        const std::size_t pq = p + q;
        const auto pp = static_cast<std::size_t>(s.Params[pq]);
        for (std::size_t k = 0; k < kChunk; ++k) {
          const std::size_t col = c + k;
          if (col < pq || col >= used) continue;
          const double v = acc[q][k];
          if (col < ns) {
            matrix[pp * n + static_cast<std::size_t>(s.Params[col])] += v;
          } else if (col == ns) {
            s.Vector[pq] = v;
          } else {
            const auto o = static_cast<std::size_t>(s.Others[col - ns - 1]);
            matrix[o < pp ? o * n + pp : pp * n + o] += v;
          }
        }
      }
    }
  }
}

// E's rows of task t of step 0 (kTaskRows reflections).
void copy_entries(Factored_Steps& s, int task) {
  const int r0 = task * kTaskRows, r1 = std::min(s.Rows, r0 + kTaskRows);
  for (int r = r0; r < r1; ++r) {
    const float* const e = s.Slot_Entries[static_cast<std::size_t>(r)];
    for (std::size_t k = 0; k < s.E_Chunks; ++k) {
      double* const to = s.E.data() + s.at(k * kChunk, r);
      const std::size_t c0 = k * kChunk;
      for (std::size_t c = 0; c < kChunk; ++c) to[c] = c0 + c < s.Ns ? static_cast<double>(e[c0 + c]) : 0.0;
    }
  }
}

// The windows whose steps are under way, oldest first, with the step each
// takes next; their steps in a ring of four (a window's steps end three
// loops after its own).
constexpr int kRing = 4;
struct Pipeline {
  std::array<Factored_Steps, kRing> Ring;
  struct Flight {
    int Slot = 0, Step = 1;
  };
  std::vector<Flight> Flights;
  std::array<bool, kRing> Busy{};
  int Next = 0;
};
Pipeline& pipeline() {
  static Pipeline p;
  return p;
}

int step_tasks(const Factored_Steps& s, int step) {
  if (step == 3) return static_cast<int>(s.Cuts.size()) - 1;
  return tavelox::maths::Task_Count(static_cast<std::size_t>(s.Rows), kTaskRows);
}

void run_step(Factored_Steps& s, int step, int task) {
  const int a0 = s.Lo + task * kTaskRows, a1 = std::min(s.Lo + s.Rows, a0 + kTaskRows);
  switch (step) {
    case 1: return first_step(s, a0, a1);
    case 2: return second_step(s, a0, a1);
    default: return third_step(s, s.Cuts[static_cast<std::size_t>(task)], s.Cuts[static_cast<std::size_t>(task) + 1]);
  }
}

}  // namespace

Factored_Steps* Factored_Open(const Column_Table& t, int np, Block_Kernel kernel, int lo, int hi, int band,
                              std::size_t groups) {
  const int ns = t.Factored_Count;
  Module_State& st = State();
  const auto n = static_cast<std::size_t>(std::max(np, 0));
  if (ns <= 0 || np <= 0 || hi < lo || lo < 1 || st.Matrix.size() < n * n || st.Vector.size() < n ||
      static_cast<int>(t.Factored_Param.size()) != ns || job::Job().Sizes.MaxOVERL < 1)
    return nullptr;
  Pipeline& pl = pipeline();
  if (pl.Busy[static_cast<std::size_t>(pl.Next)]) Factored_Drain();
  const int slot = pl.Next;
  pl.Next = (pl.Next + 1) % kRing;
  pl.Busy[static_cast<std::size_t>(slot)] = true;
  Factored_Steps& s = pl.Ring[static_cast<std::size_t>(slot)];
  s.Lo = lo;
  s.Rows = hi - lo + 1;
  s.Band = std::max(band, 1);
  s.Band_Stride = round_up(static_cast<std::size_t>(s.Band), 4) + 4;
  s.Ns = static_cast<std::size_t>(ns);
  s.Np = np;
  s.Params = t.Factored_Param;
  s.Others.clear();
  {
    thread_local std::vector<std::uint8_t> in_block;
    in_block.assign(n, 0);
    for (const int m : t.Factored_Param)
      if (m >= 0 && static_cast<std::size_t>(m) < n) in_block[static_cast<std::size_t>(m)] = 1;
    for (std::size_t m = 0; m < n; ++m)
      if (in_block[m] == 0) s.Others.push_back(static_cast<int>(m));
  }
  s.No = s.Others.size();
  s.E_Chunks = round_up(s.Ns, kChunk) / kChunk;
  s.H_Chunks = round_up(s.Ns + 1 + s.No, kChunk) / kChunk;
  s.Avx2 = Block_Kernel_Width(kernel) >= 2 && kernel != Block_Kernel::Sse2;
  const auto rows = static_cast<std::size_t>(s.Rows);
  s.Slot_Entries.resize(rows);
  const int ring = job::Job().Sizes.MaxOVERL;
  for (int k = lo, slot_k = Slot_Of(lo); k <= hi; ++k, slot_k = slot_k + 1 == ring ? 0 : slot_k + 1)
    s.Slot_Entries[static_cast<std::size_t>(k - lo)] = Slot_Row(slot_k) + t.Columns;
  if (s.G.size() < rows * s.Band_Stride) s.G.resize(rows * s.Band_Stride);
  if (s.E.size() < rows * s.E_Chunks * kChunk) s.E.resize(rows * s.E_Chunks * kChunk);
  if (s.H.size() < rows * s.H_Chunks * kChunk) s.H.resize(rows * s.H_Chunks * kChunk);
  s.Row_Lo.resize(rows);
  s.Row_Hi.resize(rows);
  s.Extras = round_up(1 + s.No, 4);
  s.Groups.resize(groups);
  for (Factored_Steps::Group& g : s.Groups) {
    g.Count = 0;
    g.F = 0;
    g.L = -1;
  }
  s.Vector.assign(s.Ns, 0.0);
  // Step 3's pieces, of about equal work on whole groups of four rows: row
  // p takes the entries from its chunk on.
  s.Cuts.assign(1, 0);
  const double used = static_cast<double>(s.Ns + 1 + s.No);
  double total = 0.0;
  for (std::size_t p = 0; p < s.Ns; ++p) total += used - static_cast<double>(p);
  const int pieces = std::min(kParameterPieces, (ns + 3) / 4);
  double done = 0.0;
  for (std::size_t p = 0; p < s.Ns; ++p) {
    done += used - static_cast<double>(p);
    if ((p + 1) % 4 == 0 && p + 1 < s.Ns && done * pieces >= total * static_cast<double>(s.Cuts.size()))
      s.Cuts.push_back(p + 1);
  }
  s.Cuts.push_back(s.Ns);
  return &s;
}

int Factored_Copy_Tasks(const Factored_Steps* s) noexcept {
  return s == nullptr ? 0 : tavelox::maths::Task_Count(static_cast<std::size_t>(s->Rows), kTaskRows);
}
void Factored_Copy(Factored_Steps* s, int task) { copy_entries(*s, task); }

void Factored_Task_Groups(Factored_Steps* s, std::size_t first_group, const Factored_Window& w) {
  for (std::size_t e = 0, g = first_group; e < w.Accepted_Count && g < s->Groups.size(); e += kGroup, ++g)
    build_group(w, *s, g, e);
}

void Factored_Enqueue(Factored_Steps* s) {
  Pipeline& pl = pipeline();
  for (int slot = 0; slot < kRing; ++slot)
    if (&pl.Ring[static_cast<std::size_t>(slot)] == s) pl.Flights.push_back({slot, 1});
}

Factored_Round Factored_Take_Round() {
  Pipeline& pl = pipeline();
  Factored_Round r;
  std::array<int, kRing + 1> starts{};
  std::array<std::pair<Factored_Steps*, int>, kRing> steps{};
  int k = 0;
  for (const Pipeline::Flight& f : pl.Flights) {
    if (k == kRing) break;
    Factored_Steps& s = pl.Ring[static_cast<std::size_t>(f.Slot)];
    steps[static_cast<std::size_t>(k)] = {&s, f.Step};
    starts[static_cast<std::size_t>(k) + 1] = starts[static_cast<std::size_t>(k)] + step_tasks(s, f.Step);
    ++k;
  }
  r.Count = starts[static_cast<std::size_t>(k)];
  r.Flights = k;
  if (r.Count == 0) return r;
  r.Task = [starts, steps, k](int task) {
    int f = 0;
    while (f + 1 < k && task >= starts[static_cast<std::size_t>(f) + 1]) ++f;
    run_step(*steps[static_cast<std::size_t>(f)].first, steps[static_cast<std::size_t>(f)].second,
             task - starts[static_cast<std::size_t>(f)]);
  };
  return r;
}

void Factored_Round_Done(int flights) {
  Pipeline& pl = pipeline();
  Module_State& st = State();
  const auto taken = static_cast<std::size_t>(std::clamp(flights, 0, static_cast<int>(pl.Flights.size())));
  for (std::size_t f = 0; f < taken; ++f) ++pl.Flights[f].Step;
  // The windows through step 3 (the oldest), their parts of the vector in
  // window order.
  while (!pl.Flights.empty() && pl.Flights.front().Step > 3) {
    const int slot = pl.Flights.front().Slot;
    Factored_Steps& s = pl.Ring[static_cast<std::size_t>(slot)];
    for (std::size_t p = 0; p < s.Ns && p < s.Params.size(); ++p) {
      const auto pp = static_cast<std::size_t>(s.Params[p]);
      if (pp < st.Vector.size()) st.Vector[pp] += s.Vector[p];
    }
    pl.Busy[static_cast<std::size_t>(slot)] = false;
    pl.Flights.erase(pl.Flights.begin());
  }
}

bool Factored_Under_Way() noexcept { return !pipeline().Flights.empty(); }

void Factored_Drain() {
  while (Factored_Under_Way()) {
    const Factored_Round r = Factored_Take_Round();
    if (r.Count > 0) tavelox::maths::Parallel_For(r.Count, r.Task);
    Factored_Round_Done(r.Flights);
  }
}

void Factored_Discard() noexcept {
  Pipeline& pl = pipeline();
  pl.Flights.clear();
  pl.Busy = {};
  pl.Next = 0;
}

}  // namespace refine::pattern::detail
