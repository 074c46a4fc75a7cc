// The frame shared by the pattern routes: the opening of a reflection's
// slot with its indices and metric, the opening and closing of a point, and
// the column sums of a point's peaks in batches (see pattern_frame.h for
// the steps).
#include "refine/pattern/pattern_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "refine/codes/codes_areas.h"

namespace refine::pattern::detail {

namespace {

// The column table of pattern n, set up for this cycle when another pattern
// holds the slot storage.
const Column_Table& prepared_table(int n) {
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  return st.Tables[ix(n)];
}

// The sums of the w < 8 columns from c over the m rows as column_sums forms
// them, in one AVX2 vector whose lanes past them are neither read nor
// written.
[[gnu::target("avx2")]] void column_tail_avx2(const float* const* rows, const float* t, int m, int c, int w,
                                              float* __restrict sums) noexcept {
  alignas(32) static constexpr std::int32_t kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - w));
  __m256 a = _mm256_maskload_ps(sums + c, mask);
  for (int j = 0; j < m; ++j)
    a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_maskload_ps(rows[j] + c, mask), _mm256_set1_ps(t[j])));
  _mm256_maskstore_ps(sums + c, mask, a);
}

// Columns c .. c + NV * L - 1 over the m rows (row j's column times t[j]),
// each sum from its value in order of the rows, held in NV vectors of L
// floats: enough sums at once that the additions of one row do not wait
// for those of the row before.
template <int L, int NV>
[[gnu::always_inline]] inline void column_group(const float* const* rows, const float* t, int m, int c,
                                                float* __restrict sums) noexcept {
  typedef float V __attribute__((vector_size(sizeof(float) * L)));
  V a[NV];
  for (int v = 0; v < NV; ++v) std::memcpy(&a[v], sums + c + v * L, sizeof(V));
  for (int j = 0; j < m; ++j) {
    const float* const r = rows[j] + c;
    const float tj = t[j];
    for (int v = 0; v < NV; ++v) {
      V x;
      std::memcpy(&x, r + v * L, sizeof(V));
      a[v] += x * tj;
    }
  }
  for (int v = 0; v < NV; ++v) std::memcpy(sums + c + v * L, &a[v], sizeof(V));
}

// The sums of columns c0 .. c1 - 1 over the m rows (row j's column c times
// t[j]), each sum from its value in order of the rows: in groups of eight
// vectors of L floats, then four, then single vectors, then the columns
// left (the same products and additions in every form).
template <int L>
[[gnu::always_inline]] inline void column_sums(const float* const* rows, const float* t, int m, int c0, int c1,
                                               float* __restrict sums) noexcept {
  typedef float V __attribute__((vector_size(sizeof(float) * L)));
  int c = c0;
  for (; c + 8 * L <= c1; c += 8 * L) column_group<L, 8>(rows, t, m, c, sums);
  for (; c + 4 * L <= c1; c += 4 * L) column_group<L, 4>(rows, t, m, c, sums);
  for (; c + L <= c1; c += L) {
    V a;
    std::memcpy(&a, sums + c, sizeof(V));
    for (int j = 0; j < m; ++j) {
      V x;
      std::memcpy(&x, rows[j] + c, sizeof(V));
      a += x * t[j];
    }
    std::memcpy(sums + c, &a, sizeof(V));
  }
  // The last columns (fewer than L): on AVX2 in one masked vector, else
  // row by row, each column's sum held apart.
  const int w = c1 - c;
  if constexpr (L == 8) {
    if (w > 0) column_tail_avx2(rows, t, m, c, w, sums);
    return;
  }
  if (w > 0) {
    float a[L];
    for (int q = 0; q < w; ++q) a[q] = sums[c + q];
    for (int j = 0; j < m; ++j) {
      const float* const r = rows[j] + c;
      const float tj = t[j];
      for (int q = 0; q < w; ++q) a[q] += r[q] * tj;
    }
    for (int q = 0; q < w; ++q) sums[c + q] = a[q];
  }
}

// Every kind's columns of the batch: the rows whose term of the kind is not
// zero, in order (a zero term adds nothing, as Accumulate_Slot skips it).
template <int L>
[[gnu::always_inline]] inline void batch_sums(const Column_Table& tab, const Slot_Batch& b,
                                              float* __restrict sums) noexcept {
  const float* rows[kSlotBatch];
  float t[kSlotBatch];
  for (int kd = 0; kd < kKindCount; ++kd) {
    const int c0 = tab.Kind_Start[static_cast<std::size_t>(kd)], c1 = tab.Kind_Start[static_cast<std::size_t>(kd) + 1];
    if (c0 >= c1) continue;
    int m = 0;
    for (int j = 0; j < b.Count; ++j) {
      // Written in any case, kept when not zero (no branch to mispredict).
      const float tj = b.Terms[j][kd];
      rows[m] = b.Rows[j];
      t[m] = tj;
      m += tj != 0.0f ? 1 : 0;
    }
    if (m > 0) column_sums<L>(rows, t, m, c0, c1, sums);
  }
}

// AVX-512: every column of the table in vectors of 16, whatever their
// kinds, a group of chunks (Column_Table::Groups) in one pass over the
// rows. A column's factor for row j is the term of its kind: for the run
// of one kind, that kind's term (a zero term skips the row there); for the
// other chunks picked from the row's terms into each lane (Column_Kind), a
// lane whose term is zero left as it is, as the per-kind sums skip that
// row. So each sum takes the same products in the same order as there,
// without a pass per kind, and the chunks of several kinds add beside the
// run rather than each waiting on its own last addition. The products and
// sums stay apart (the file is compiled without contraction into fused
// multiply-adds, which AVX-512 has).
template <int NR, int NM>
[[gnu::target("avx512f"), gnu::always_inline]] inline void group_sums(const Column_Table& tab, const Slot_Batch& b,
                                                                      const Column_Table::Chunk_Group& g,
                                                                      float* __restrict sums) noexcept {
  constexpr int L = Column_Table::kColumnKindChunk;
  const int columns = tab.Columns;
  const int c0 = g.Run_First * L;
  __m512 a[NR > 0 ? NR : 1];
  __m512 m[NM > 0 ? NM : 1];
  __m512i kind[NM > 0 ? NM : 1];
  __mmask16 lanes[NM > 0 ? NM : 1];
  int cm[NM > 0 ? NM : 1];
  for (int v = 0; v < NR; ++v) a[v] = _mm512_loadu_ps(sums + c0 + v * L);
  for (int u = 0; u < NM; ++u) {
    cm[u] = g.More[static_cast<std::size_t>(u)] * L;
    const int w = std::min(columns - cm[u], L);
    lanes[u] = static_cast<__mmask16>(w >= L ? 0xFFFFu : (1u << w) - 1u);
    kind[u] = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tab.Column_Kind.data() + cm[u])));
    m[u] = _mm512_maskz_loadu_ps(lanes[u], sums + cm[u]);
  }
  const __m512 zero = _mm512_setzero_ps();
  const int run_kind = g.Run_Kind;
  for (int j = 0; j < b.Count; ++j) {
    const float* const r = b.Rows[j];
    if constexpr (NR > 0) {
      const float tj = b.Terms[j][run_kind];
      if (tj != 0.0f) {
        const __m512 t = _mm512_set1_ps(tj);
        // One base, the vectors at fixed offsets from it (held in a register
        // as it stands, so that the offsets are not each given one).
        const float* rr = r + c0;
        asm("" : "+r"(rr));
        for (int v = 0; v < NR; ++v) a[v] = _mm512_add_ps(a[v], _mm512_mul_ps(_mm512_loadu_ps(rr + v * L), t));
      }
    }
    if constexpr (NM > 0) {
      static_assert(kKindCount > 16 && kKindCount <= 32);
      const __m512 lo = _mm512_loadu_ps(b.Terms[j]);
      const __m512 hi =
          _mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << (kKindCount - 16)) - 1u), b.Terms[j] + 16);
      for (int u = 0; u < NM; ++u) {
        const __m512 t = _mm512_permutex2var_ps(lo, kind[u], hi);
        const __mmask16 use = _mm512_cmp_ps_mask(t, zero, _CMP_NEQ_UQ);
        // The lanes past the table's last column are not read.
        const __m512 x = _mm512_maskz_loadu_ps(lanes[u], r + cm[u]);
        m[u] = _mm512_mask_add_ps(m[u], use, m[u], _mm512_mul_ps(x, t));
      }
    }
  }
  for (int v = 0; v < NR; ++v) _mm512_storeu_ps(sums + c0 + v * L, a[v]);
  for (int u = 0; u < NM; ++u) _mm512_mask_storeu_ps(sums + cm[u], lanes[u], m[u]);
}

template <int NR>
[[gnu::target("avx512f"), gnu::always_inline]] inline void group_sums_of(const Column_Table& tab, const Slot_Batch& b,
                                                                         const Column_Table::Chunk_Group& g,
                                                                         float* __restrict sums) noexcept {
  static_assert(Column_Table::kGroupMore == 4);
  switch (g.More_Count) {
    case 0: group_sums<NR, 0>(tab, b, g, sums); break;
    case 1: group_sums<NR, 1>(tab, b, g, sums); break;
    case 2: group_sums<NR, 2>(tab, b, g, sums); break;
    case 3: group_sums<NR, 3>(tab, b, g, sums); break;
    default: group_sums<NR, 4>(tab, b, g, sums); break;
  }
}

[[gnu::target("avx2")]] void batch_sums_avx2(const Column_Table& tab, const Slot_Batch& b, float* __restrict sums) noexcept;

[[gnu::target("avx512f")]] void batch_sums_avx512(const Column_Table& tab, const Slot_Batch& b,
                                                  float* __restrict sums) noexcept {
  constexpr int L = Column_Table::kColumnKindChunk;
  const int columns = tab.Columns;
  if (columns <= 0 || b.Count <= 0) return;
  const int chunks = (columns + L - 1) / L;
  if (tab.Column_Kind.size() < static_cast<std::size_t>(chunks * L) ||
      tab.Chunk_Kind.size() < static_cast<std::size_t>(chunks) || tab.Groups.empty()) {
    batch_sums_avx2(tab, b, sums);  // a table without its column kinds
    return;
  }
  static_assert(Column_Table::kGroupRun == 8);
  for (const Column_Table::Chunk_Group& g : tab.Groups) {
    switch (g.Run_Count) {
      case 0: group_sums_of<0>(tab, b, g, sums); break;
      case 1: group_sums_of<1>(tab, b, g, sums); break;
      case 2: group_sums_of<2>(tab, b, g, sums); break;
      case 3: group_sums_of<3>(tab, b, g, sums); break;
      case 4: group_sums_of<4>(tab, b, g, sums); break;
      case 5: group_sums_of<5>(tab, b, g, sums); break;
      case 6: group_sums_of<6>(tab, b, g, sums); break;
      case 7: group_sums_of<7>(tab, b, g, sums); break;
      default: group_sums_of<8>(tab, b, g, sums); break;
    }
  }
}

// AVX2: the same in units of eight columns (Column_Table::Unit_Groups), a
// run of up to kUnitRun whole units of one kind beside up to kUnitMore
// other units in one pass over the rows, whose lanes take their terms by
// kind: picked from the row's first eight terms, the next eight or the
// last ones by the kind's bits 3 and 4 (a lane whose term is zero left as
// it is), or, where every other unit's kinds lie within eight from its
// Unit_Base (Window), from the eight terms from there in one permutation.
// Whole: every other unit has eight columns (no lane masks). The same
// products and sums, in the same order, as the per-kind passes of
// batch_sums.
template <int NR, int NM, bool Window, bool Whole>
[[gnu::target("avx2"), gnu::always_inline]] inline void unit_sums(const Column_Table& tab, const Slot_Batch& b,
                                                                  const Column_Table::Chunk_Group& g,
                                                                  float* __restrict sums) noexcept {
  constexpr int L = Column_Table::kUnitColumns;
  static_assert(L == 8 && kKindCount > 16 && kKindCount <= 24);
  alignas(32) static constexpr std::int32_t kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const int columns = tab.Columns;
  const int c0 = g.Run_First * L;
  __m256 a[NR > 0 ? NR : 1];
  __m256 m[NM > 0 ? NM : 1];
  __m256i kind[NM > 0 ? NM : 1], lanes[NM > 0 ? NM : 1];
  __m256 second[NM > 0 ? NM : 1], third[NM > 0 ? NM : 1];
  bool whole[NM > 0 ? NM : 1];
  int cm[NM > 0 ? NM : 1], base[NM > 0 ? NM : 1];
  for (int v = 0; v < NR; ++v) a[v] = _mm256_loadu_ps(sums + c0 + v * L);
  for (int u = 0; u < NM; ++u) {
    const int unit = g.More[static_cast<std::size_t>(u)];
    cm[u] = unit * L;
    const int w = std::min(columns - cm[u], L);
    whole[u] = Whole || w >= L;
    lanes[u] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - w));
    kind[u] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tab.Column_Kind.data() + cm[u])));
    if constexpr (Window) {
      // Each lane's kind from the unit's base (the lanes past the last
      // column, never stored, pick any of the eight).
      base[u] = tab.Unit_Base[static_cast<std::size_t>(unit)];
      kind[u] = _mm256_and_si256(_mm256_sub_epi32(kind[u], _mm256_set1_epi32(base[u])), _mm256_set1_epi32(L - 1));
    } else {
      base[u] = 0;
      second[u] = _mm256_castsi256_ps(_mm256_slli_epi32(kind[u], 28));  // kinds 8 .. 15
      third[u] = _mm256_castsi256_ps(_mm256_slli_epi32(kind[u], 27));   // kinds 16 on
    }
    m[u] = (Whole || whole[u]) ? _mm256_loadu_ps(sums + cm[u]) : _mm256_maskload_ps(sums + cm[u], lanes[u]);
  }
  const __m256 zero = _mm256_setzero_ps();
  const int run_kind = g.Run_Kind;
  const int count = b.Count;
  const float* const* const rows = b.Rows;
  for (int j = 0; j < count; ++j) {
    const float* const r = rows[j];
    if constexpr (NR > 0) {
      const float tj = b.Terms[j][run_kind];
      if (tj != 0.0f) {
        const __m256 t = _mm256_set1_ps(tj);
        const float* rr = r + c0;
        asm("" : "+r"(rr));
        for (int v = 0; v < NR; ++v) a[v] = _mm256_add_ps(a[v], _mm256_mul_ps(_mm256_loadu_ps(rr + v * L), t));
      }
    }
    if constexpr (NM > 0 && Window) {
      const float* const terms = b.Terms[j];
      for (int u = 0; u < NM; ++u) {
        const __m256 t = _mm256_permutevar8x32_ps(_mm256_loadu_ps(terms + base[u]), kind[u]);
        const __m256 use = _mm256_cmp_ps(t, zero, _CMP_NEQ_UQ);
        const __m256 x = (Whole || whole[u]) ? _mm256_loadu_ps(r + cm[u]) : _mm256_maskload_ps(r + cm[u], lanes[u]);
        m[u] = _mm256_blendv_ps(m[u], _mm256_add_ps(m[u], _mm256_mul_ps(x, t)), use);
      }
    }
    if constexpr (NM > 0 && !Window) {
      const float* const terms = b.Terms[j];
      const __m256 lo = _mm256_loadu_ps(terms), mid = _mm256_loadu_ps(terms + 8);
      const __m256 hi =
          _mm256_zextps128_ps256(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(terms + 16))));
      for (int u = 0; u < NM; ++u) {
        __m256 t =
            _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo, kind[u]), _mm256_permutevar8x32_ps(mid, kind[u]), second[u]);
        t = _mm256_blendv_ps(t, _mm256_permutevar8x32_ps(hi, kind[u]), third[u]);
        const __m256 use = _mm256_cmp_ps(t, zero, _CMP_NEQ_UQ);
        // The lanes past the table's last column are not read.
        const __m256 x = (Whole || whole[u]) ? _mm256_loadu_ps(r + cm[u]) : _mm256_maskload_ps(r + cm[u], lanes[u]);
        m[u] = _mm256_blendv_ps(m[u], _mm256_add_ps(m[u], _mm256_mul_ps(x, t)), use);
      }
    }
  }
  for (int v = 0; v < NR; ++v) _mm256_storeu_ps(sums + c0 + v * L, a[v]);
  for (int u = 0; u < NM; ++u)
    if (Whole || whole[u])
      _mm256_storeu_ps(sums + cm[u], m[u]);
    else
      _mm256_maskstore_ps(sums + cm[u], lanes[u], m[u]);
}

// The group's other units by their count.
template <int NR, bool Window, bool Whole>
[[gnu::target("avx2"), gnu::always_inline]] inline void unit_sums_more(const Column_Table& tab, const Slot_Batch& b,
                                                                       const Column_Table::Chunk_Group& g,
                                                                       float* __restrict sums) noexcept {
  static_assert(Column_Table::kUnitMore == 3);
  switch (g.More_Count) {
    case 1: unit_sums<NR, 1, Window, Whole>(tab, b, g, sums); break;
    case 2: unit_sums<NR, 2, Window, Whole>(tab, b, g, sums); break;
    default: unit_sums<NR, 3, Window, Whole>(tab, b, g, sums); break;
  }
}

template <int NR>
[[gnu::target("avx2"), gnu::always_inline]] inline void unit_sums_of(const Column_Table& tab, const Slot_Batch& b,
                                                                     const Column_Table::Chunk_Group& g,
                                                                     float* __restrict sums) noexcept {
  bool window = true, whole = true;
  for (int u = 0; u < g.More_Count; ++u) {
    const int unit = g.More[static_cast<std::size_t>(u)];
    window = window && tab.Unit_Base[static_cast<std::size_t>(unit)] >= 0;
    whole = whole && tab.Columns - unit * Column_Table::kUnitColumns >= Column_Table::kUnitColumns;
  }
  if (g.More_Count == 0)
    unit_sums<NR, 0, false, true>(tab, b, g, sums);
  else if (!window)
    unit_sums_more<NR, false, false>(tab, b, g, sums);
  else if (whole)
    unit_sums_more<NR, true, true>(tab, b, g, sums);
  else
    unit_sums_more<NR, true, false>(tab, b, g, sums);
}

// Whether the table holds its columns' kinds by units of eight (the AVX2
// kernels' layout), as Set_Column_Kinds sets them.
bool has_unit_kinds(const Column_Table& t) noexcept {
  constexpr int L = Column_Table::kUnitColumns;
  const int units = (t.Columns + L - 1) / L;
  return t.Column_Kind.size() >= static_cast<std::size_t>(units * L) &&
         t.Unit_Kind.size() >= static_cast<std::size_t>(units) &&
         t.Unit_Base.size() >= static_cast<std::size_t>(units) && !t.Unit_Groups.empty();
}

[[gnu::target("avx2")]] void batch_sums_avx2(const Column_Table& tab, const Slot_Batch& b,
                                             float* __restrict sums) noexcept {
  if (tab.Columns <= 0 || b.Count <= 0) return;
  if (!has_unit_kinds(tab)) {
    batch_sums<8>(tab, b, sums);  // a table without its column kinds
    return;
  }
  static_assert(Column_Table::kUnitRun == 8);
  for (const Column_Table::Chunk_Group& g : tab.Unit_Groups) {
    switch (g.Run_Count) {
      case 0: unit_sums_of<0>(tab, b, g, sums); break;
      case 1: unit_sums_of<1>(tab, b, g, sums); break;
      case 2: unit_sums_of<2>(tab, b, g, sums); break;
      case 3: unit_sums_of<3>(tab, b, g, sums); break;
      case 4: unit_sums_of<4>(tab, b, g, sums); break;
      case 5: unit_sums_of<5>(tab, b, g, sums); break;
      case 6: unit_sums_of<6>(tab, b, g, sums); break;
      case 7: unit_sums_of<7>(tab, b, g, sums); break;
      default: unit_sums_of<8>(tab, b, g, sums); break;
    }
  }
}

void batch_sums_sse2(const Column_Table& tab, const Slot_Batch& b, float* __restrict sums) noexcept {
  batch_sums<4>(tab, b, sums);
}

// The column sums of kBlockPoints points at once (Block_Point_Sums): each
// row's vectors loaded once for all the points, each point's sums taking
// the row's products with that point's terms in the order of the rows and
// skipping the row where the term is zero, as the point's own batches do.
// Point b's terms of row j at terms[(j * kBlockPoints + b) * kKindCount].
inline constexpr int kBlockTerms = kBlockPoints * kKindCount;

// A term that is not zero (NaN among them, not -0), tested in general
// registers, so that the vector registers hold the sums.
[[gnu::always_inline]] inline bool nonzero_term(float t) noexcept {
  std::uint32_t u;
  std::memcpy(&u, &t, sizeof u);
  return (u << 1) != 0u;
}

// NV whole units of one kind from column c. Each product reads its row's
// vector from memory (the rows in the first-level cache once the first
// point has read them), so that the registers hold the four points' sums.
template <int NV>
[[gnu::target("avx2"), gnu::always_inline]] inline void block_run(const float* const* rows, const float* terms, int m,
                                                                  int c, int kind, float* const* sums) noexcept {
  constexpr int L = Column_Table::kUnitColumns;
  static_assert(kBlockPoints == 4);
  __m256 a[kBlockPoints][NV];
#pragma GCC unroll 4
  for (int b = 0; b < kBlockPoints; ++b)
#pragma GCC unroll 3
    for (int v = 0; v < NV; ++v) a[b][v] = _mm256_loadu_ps(sums[b] + c + v * L);
  const float* tt = terms + kind;
  for (int j = 0; j < m; ++j, tt += kBlockTerms) {
    const float* r = rows[j] + c;
    // One base, the vectors at fixed offsets from it.
    asm("" : "+r"(r));
#pragma GCC unroll 4
    for (int b = 0; b < kBlockPoints; ++b) {
      const float tb = tt[b * kKindCount];
      if (!nonzero_term(tb)) continue;
      const __m256 t = _mm256_set1_ps(tb);
#pragma GCC unroll 3
      for (int v = 0; v < NV; ++v) a[b][v] = _mm256_add_ps(a[b][v], _mm256_mul_ps(_mm256_loadu_ps(r + v * L), t));
    }
  }
#pragma GCC unroll 4
  for (int b = 0; b < kBlockPoints; ++b)
#pragma GCC unroll 3
    for (int v = 0; v < NV; ++v) _mm256_storeu_ps(sums[b] + c + v * L, a[b][v]);
}

// A unit's eight terms of one peak from its terms tb: by the lanes' kinds
// from the unit's base (Window, tb there), or picked from the first eight,
// the next eight or the last ones by bits 3 and 4 of each lane's kind
// (second, third).
template <bool Window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 unit_terms(const float* tb, __m256i kind, __m256 second,
                                                                     __m256 third) noexcept {
  if constexpr (Window) {
    return _mm256_permutevar8x32_ps(_mm256_loadu_ps(tb), kind);
  } else {
    const __m256 lo = _mm256_loadu_ps(tb), mid = _mm256_loadu_ps(tb + 8);
    const __m256 hi =
        _mm256_zextps128_ps256(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tb + 16))));
    const __m256 t = _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo, kind), _mm256_permutevar8x32_ps(mid, kind), second);
    return _mm256_blendv_ps(t, _mm256_permutevar8x32_ps(hi, kind), third);
  }
}

// One unit of several kinds (or a short run's, or the last partial one):
// each lane's term by its kind, from the eight terms from the unit's base
// (Window) or picked from all of them; a lane whose term is zero left as it
// is. Whole: the unit has eight columns.
template <bool Window, bool Whole>
[[gnu::target("avx2"), gnu::always_inline]] inline void block_unit(const Column_Table& tab, const float* const* rows,
                                                                   const float* terms, int m, int unit,
                                                                   float* const* sums) noexcept {
  constexpr int L = Column_Table::kUnitColumns;
  static_assert(L == 8 && kKindCount > 16 && kKindCount <= 24);
  alignas(32) static constexpr std::int32_t kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const int cm = unit * L;
  const int w = std::min(tab.Columns - cm, L);
  const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - w));
  __m256i kind = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tab.Column_Kind.data() + cm)));
  int base = 0;
  __m256 second = _mm256_setzero_ps(), third = _mm256_setzero_ps();
  if constexpr (Window) {
    base = tab.Unit_Base[static_cast<std::size_t>(unit)];
    kind = _mm256_and_si256(_mm256_sub_epi32(kind, _mm256_set1_epi32(base)), _mm256_set1_epi32(L - 1));
  } else {
    second = _mm256_castsi256_ps(_mm256_slli_epi32(kind, 28));  // kinds 8 .. 15
    third = _mm256_castsi256_ps(_mm256_slli_epi32(kind, 27));   // kinds 16 on
  }
  __m256 a[kBlockPoints];
#pragma GCC unroll 4
  for (int b = 0; b < kBlockPoints; ++b)
    a[b] = Whole ? _mm256_loadu_ps(sums[b] + cm) : _mm256_maskload_ps(sums[b] + cm, lanes);
  const __m256 zero = _mm256_setzero_ps();
  // Where no sum is -0 or NaN (a sum from +0 is never -0), x * 0 leaves a
  // sum as it is wherever x is finite, as the skipped addition does.
  __m256i odd = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int b = 0; b < kBlockPoints; ++b) {
    odd = _mm256_or_si256(
        odd, _mm256_cmpeq_epi32(_mm256_castps_si256(a[b]), _mm256_set1_epi32(static_cast<int>(0x80000000u))));
    odd = _mm256_or_si256(odd, _mm256_castps_si256(_mm256_cmp_ps(a[b], a[b], _CMP_UNORD_Q)));
  }
  const bool plain = _mm256_testz_si256(odd, odd) != 0;
  const float* tt = terms + base;
  for (int j = 0; j < m; ++j, tt += kBlockTerms) {
    // The lanes past the table's last column are not read.
    const __m256 x = Whole ? _mm256_loadu_ps(rows[j] + cm) : _mm256_maskload_ps(rows[j] + cm, lanes);
    if (plain && _mm256_movemask_ps(_mm256_cmp_ps(_mm256_mul_ps(x, zero), zero, _CMP_EQ_OQ)) == 0xFF) {
#pragma GCC unroll 4
      for (int b = 0; b < kBlockPoints; ++b) {
        const __m256 t = unit_terms<Window>(tt + b * kKindCount, kind, second, third);
        a[b] = _mm256_add_ps(a[b], _mm256_mul_ps(x, t));
      }
      continue;
    }
#pragma GCC unroll 4
    for (int b = 0; b < kBlockPoints; ++b) {
      const __m256 t = unit_terms<Window>(tt + b * kKindCount, kind, second, third);
      const __m256 use = _mm256_cmp_ps(t, zero, _CMP_NEQ_UQ);
      a[b] = _mm256_blendv_ps(a[b], _mm256_add_ps(a[b], _mm256_mul_ps(x, t)), use);
    }
  }
#pragma GCC unroll 4
  for (int b = 0; b < kBlockPoints; ++b)
    if (Whole)
      _mm256_storeu_ps(sums[b] + cm, a[b]);
    else
      _mm256_maskstore_ps(sums[b] + cm, lanes, a[b]);
}

[[gnu::target("avx2")]] void block_sums_avx2(const Column_Table& tab, const float* const* rows, const float* terms,
                                             int m, float* const* sums) noexcept {
  constexpr int L = Column_Table::kUnitColumns;
  for (const Column_Table::Chunk_Group& g : tab.Unit_Groups) {
    int u = g.Run_First;
    const int u1 = g.Run_First + g.Run_Count;
    for (; u + 3 <= u1; u += 3) block_run<3>(rows, terms, m, u * L, g.Run_Kind, sums);
    if (u1 - u == 2) block_run<2>(rows, terms, m, u * L, g.Run_Kind, sums);
    if (u1 - u == 1) block_run<1>(rows, terms, m, u * L, g.Run_Kind, sums);
    for (int q = 0; q < g.More_Count; ++q) {
      const int unit = g.More[static_cast<std::size_t>(q)];
      const bool whole = tab.Columns - unit * L >= L;
      if (tab.Unit_Base[static_cast<std::size_t>(unit)] < 0)
        block_unit<false, false>(tab, rows, terms, m, unit, sums);
      else if (whole)
        block_unit<true, true>(tab, rows, terms, m, unit, sums);
      else
        block_unit<true, false>(tab, rows, terms, m, unit, sums);
    }
  }
}

// Each parameter's derivative as 0 plus the sum of its first column (0
// without a column), sixteen parameters to a gather, whole vectors only
// (stored whole, so that the later columns' additions read them straight
// from the stores): the parameters done.
[[gnu::target("avx512f")]] int first_columns_avx512(const int* __restrict first, int np, const float* __restrict sums,
                                                    float* __restrict deriv) noexcept {
  const __m512 zero = _mm512_setzero_ps();
  int m = 0;
  for (; m + 16 <= np; m += 16) {
    const __m512i c = _mm512_loadu_si512(first + m);
    const __mmask16 has = _mm512_cmpge_epi32_mask(c, _mm512_setzero_si512());
    _mm512_storeu_ps(deriv + m, _mm512_add_ps(zero, _mm512_mask_i32gather_ps(zero, has, c, sums, 4)));
  }
  return m;
}

// The same eight parameters to a gather, in AVX2, or to one load where
// their first columns follow one another (the atoms' parameters, each of
// one intensity column), which the processor's gathers take far longer
// over.
[[gnu::target("avx2")]] int first_columns_avx2(const int* __restrict first, int np, const float* __restrict sums,
                                               float* __restrict deriv) noexcept {
  const __m256 zero = _mm256_setzero_ps();
  const __m256i none = _mm256_set1_epi32(-1);
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int m = 0;
  for (; m + 8 <= np; m += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + m));
    const int c0 = first[m];
    const __m256i along = _mm256_cmpeq_epi32(c, _mm256_add_epi32(_mm256_set1_epi32(c0), step));
    if (c0 >= 0 && _mm256_movemask_epi8(along) == -1) {
      _mm256_storeu_ps(deriv + m, _mm256_add_ps(zero, _mm256_loadu_ps(sums + c0)));
      continue;
    }
    const __m256 has = _mm256_castsi256_ps(_mm256_cmpgt_epi32(c, none));
    _mm256_storeu_ps(deriv + m, _mm256_add_ps(zero, _mm256_mask_i32gather_ps(zero, sums, c, has, 4)));
  }
  return m;
}

// Nonzero_Entries in AVX-512: the entries counted sixteen at a time, then
// each half of sixteen as eight (index, value) pairs of 64 bits, the
// nonzero ones compressed into place.
using Entry = std::pair<int, float>;
static_assert(sizeof(Entry) == 8 && offsetof(Entry, second) == 4);
[[gnu::target("avx512f,popcnt")]] void nonzero_entries_avx512(const float* dense, std::size_t n,
                                                              std::vector<std::pair<int, float>>& out) {
  const __m512 zero = _mm512_setzero_ps();
  std::size_t count = 0, d = 0;
  for (; d + 16 <= n; d += 16)
    count += static_cast<std::size_t>(
        __builtin_popcount(_mm512_cmp_ps_mask(_mm512_loadu_ps(dense + d), zero, _CMP_NEQ_UQ)));
  for (std::size_t r = d; r < n; ++r) count += dense[r] != 0.0f ? 1 : 0;
  out.resize(count);
  char* at = reinterpret_cast<char*>(out.data());
  const __m512i step = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  for (d = 0; d + 16 <= n; d += 16) {
    const __m512 v = _mm512_loadu_ps(dense + d);
    const unsigned nz = _mm512_cmp_ps_mask(v, zero, _CMP_NEQ_UQ);
    if (nz == 0) continue;
    const __m512i bits = _mm512_castps_si512(v);
    for (int h = 0; h < 2; ++h) {
      const auto m = static_cast<__mmask8>(nz >> (8 * h));
      if (m == 0) continue;
      const __m256i half = h == 0 ? _mm512_castsi512_si256(bits) : _mm512_extracti64x4_epi64(bits, 1);
      const __m512i index = _mm512_add_epi64(step, _mm512_set1_epi64(static_cast<long long>(d) + 8 * h));
      const __m512i pairs = _mm512_or_si512(index, _mm512_slli_epi64(_mm512_cvtepu32_epi64(half), 32));
      _mm512_mask_compressstoreu_epi64(at, m, pairs);
      at += 8 * __builtin_popcount(m);
    }
  }
  auto* tail = reinterpret_cast<std::pair<int, float>*>(at);
  for (; d < n; ++d)
    if (dense[d] != 0.0f) *tail++ = {static_cast<int>(d), dense[d]};
}

// The same in AVX2: counted eight at a time, then each half of eight as
// four pairs, the nonzero ones moved to the front by a table of lane
// orders and stored whole (the vector three pairs longer than the count
// while they are stored, so that the lanes past the last pair land in it).
[[gnu::target("avx2,popcnt")]] void nonzero_entries_avx2(const float* dense, std::size_t n,
                                                         std::vector<std::pair<int, float>>& out) {
  // Mask of four pairs -> the 32-bit lanes that bring its pairs first.
  alignas(32) static constexpr std::int32_t kOrder[16][8] = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 3, 0, 1, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7},
      {4, 5, 0, 1, 2, 3, 6, 7}, {0, 1, 4, 5, 2, 3, 6, 7}, {2, 3, 4, 5, 0, 1, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7},
      {6, 7, 0, 1, 2, 3, 4, 5}, {0, 1, 6, 7, 2, 3, 4, 5}, {2, 3, 6, 7, 0, 1, 4, 5}, {0, 1, 2, 3, 6, 7, 4, 5},
      {4, 5, 6, 7, 0, 1, 2, 3}, {0, 1, 4, 5, 6, 7, 2, 3}, {2, 3, 4, 5, 6, 7, 0, 1}, {0, 1, 2, 3, 4, 5, 6, 7}};
  const __m256 zero = _mm256_setzero_ps();
  std::size_t count = 0, d = 0;
  for (; d + 8 <= n; d += 8)
    count += static_cast<std::size_t>(
        __builtin_popcount(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(dense + d), zero, _CMP_NEQ_UQ))));
  for (std::size_t r = d; r < n; ++r) count += dense[r] != 0.0f ? 1 : 0;
  out.resize(count + 3);
  char* at = reinterpret_cast<char*>(out.data());
  const __m128i step = _mm_set_epi32(3, 2, 1, 0);
  for (d = 0; d + 8 <= n; d += 8) {
    const __m256 v = _mm256_loadu_ps(dense + d);
    const unsigned nz = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, zero, _CMP_NEQ_UQ)));
    if (nz == 0) continue;
    for (int h = 0; h < 2; ++h) {
      const unsigned m = (nz >> (4 * h)) & 15u;
      if (m == 0) continue;
      const __m128i bits = _mm_castps_si128(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
      const __m128i index = _mm_add_epi32(step, _mm_set1_epi32(static_cast<int>(d) + 4 * h));
      // (index, value) pairs: 32-bit lanes index 0, value 0, index 1, ...
      const __m256i pairs = _mm256_set_m128i(_mm_unpackhi_epi32(index, bits), _mm_unpacklo_epi32(index, bits));
      const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOrder[m]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_permutevar8x32_epi32(pairs, order));
      at += 8 * __builtin_popcount(m);
    }
  }
  auto* tail = reinterpret_cast<std::pair<int, float>*>(at);
  for (; d < n; ++d)
    if (dense[d] != 0.0f) *tail++ = {static_cast<int>(d), dense[d]};
  out.resize(count);
}

}  // namespace

void Nonzero_Entries(const float* dense, std::size_t n, std::vector<std::pair<int, float>>& out, Block_Kernel kernel) {
  const int width = Block_Kernel_Width(kernel);
  if (width == 3) {
    nonzero_entries_avx512(dense, n, out);
    return;
  }
  if (width == 2) {
    nonzero_entries_avx2(dense, n, out);
    return;
  }
  out.clear();
  for (std::size_t d = 0; d < n; ++d)
    if (dense[d] != 0.0f) out.emplace_back(static_cast<int>(d), dense[d]);
}

void Sums_To_Derivatives(const Column_Table& t, const float* __restrict sums, float* __restrict deriv,
                         Block_Kernel kernel) noexcept {
  const int np = std::max(t.NP, 0);
  if (t.Param_First_Column.size() < static_cast<std::size_t>(np)) {
    // A table without the parameters' side of the map: the row cleared and
    // each column added in turn.
    std::fill(deriv, deriv + np, 0.0f);
    const int columns = std::min(t.Columns, static_cast<int>(t.Column_Param.size()));
    for (int c = 0; c < columns; ++c) {
      const int m = t.Column_Param[static_cast<std::size_t>(c)];
      if (m >= 0 && m < np) deriv[m] += sums[c];
    }
    return;
  }
  const int* const first = t.Param_First_Column.data();
  const int width = Block_Kernel_Width(kernel);
  for (int m = width == 3   ? first_columns_avx512(first, np, sums, deriv)
               : width == 2 ? first_columns_avx2(first, np, sums, deriv)
                            : 0;
       m < np; ++m) {
    const int c = first[m];
    deriv[m] = c >= 0 ? 0.0f + sums[c] : 0.0f;
  }
  for (const auto& [m, c] : t.Param_Later_Columns) deriv[m] += sums[c];
}

void Flush_Slot_Batch(const Column_Table& t, Slot_Batch& b, float* __restrict sums, Block_Kernel kernel) noexcept {
  switch (Block_Kernel_Width(kernel)) {
    case 3: batch_sums_avx512(t, b, sums); break;
    case 2: batch_sums_avx2(t, b, sums); break;
    default: batch_sums_sse2(t, b, sums); break;
  }
  b.Count = 0;
}

void Block_Point_Sums(const Column_Table& t, const float* const* rows, const float* terms, int m, float* const* sums,
                      Block_Kernel kernel) noexcept {
  if (t.Columns <= 0 || m <= 0) return;
  if (has_unit_kinds(t) && Block_Kernel_Width(kernel) >= 2) {
    block_sums_avx2(t, rows, terms, m, sums);
    return;
  }
  // Each point's rows in its own batches, those whose terms are all zero
  // left out (they add nothing).
  for (int b = 0; b < kBlockPoints; ++b) {
    Slot_Batch batch;
    batch.Count = 0;
    for (int j = 0; j < m; ++j) {
      const float* const tj = terms + (static_cast<std::size_t>(j) * kBlockPoints + b) * kKindCount;
      if (std::all_of(tj, tj + kKindCount, [](float x) { return x == 0.0f; })) continue;
      std::copy(tj, tj + kKindCount, batch.Terms[batch.Count]);
      batch.Rows[batch.Count++] = rows[j];
      if (batch.Count == kSlotBatch) Flush_Slot_Batch(t, batch, sums[b], kernel);
    }
    if (batch.Count > 0) Flush_Slot_Batch(t, batch, sums[b], kernel);
  }
}

Reflection_Frame::Reflection_Frame(int k, int n)
    : K(k),
      N(n),
      Arrays(job::Job().Arrays),
      Table(prepared_table(n)),
      Slot(Slot_Of(k)),
      Terms(State().Slots[static_cast<std::size_t>(Slot)]),
      Out{Table, Slot_Row(Slot)} {
  std::fill(Arrays.DERIV.span().begin(), Arrays.DERIV.span().end(), 0.0f);
  Terms = Slot_Terms{};
  std::fill(Out.row, Out.row + Table.Columns, 0.0f);
  Row = RI(k, n);
  Code = reflections::Decode_Reflection_Code(Arrays.IREFS(Row));
  P = Code.Phase;
  Contributes = P >= 1 && P <= job::kMaxPhases && job::Phase_Pattern(P, n).Contribution != 0;
  Want = Table.NP > 0;
}

Reflection_Metric Metric_Of_Reflection(std::size_t row, const reflections::Decoded_Reflection& code, int p, int n,
                                       bool with_vectors) {
  const job::Dynamic_Arrays& a = job::Job().Arrays;
  Reflection_Metric m;
  m.H = {static_cast<float>(code.H[0]), static_cast<float>(code.H[1]), static_cast<float>(code.H[2])};
  m.Vector = a.IHKL(row);
  m.With_Vector = with_vectors && m.Vector >= 1 && m.Vector <= codes::kMaxVectors;
  if (m.With_Vector)
    for (std::size_t c = 0; c < 3; ++c) m.H[c] += codes::Vector(p, m.Vector).K[c].Value;
  auto value = [&](int s) { return job::Phase_Slot(p, n, s).Value; };
  m.A = value(job::phase_slot::kCellA), m.B = value(job::phase_slot::kCellB), m.C = value(job::phase_slot::kCellC);
  m.D = value(job::phase_slot::kCellD), m.E = value(job::phase_slot::kCellE), m.F = value(job::phase_slot::kCellF);
  const std::array<float, 3>& H = m.H;
  m.Q = m.A * H[0] * H[0] + m.B * H[1] * H[1] + m.C * H[2] * H[2] + m.D * H[1] * H[2] + m.E * H[0] * H[2] +
        m.F * H[0] * H[1];
  return m;
}

void Reflection_Frame::Form_Metric(bool with_vectors) {
  const Reflection_Metric m = Metric_Of_Reflection(Row, Code, P, N, with_vectors);
  H = m.H;
  Vector = m.Vector;
  With_Vector = m.With_Vector;
  A = m.A, B = m.B, C = m.C, D = m.D, E = m.E, F = m.F;
  Q = m.Q;
}

bool Peak_Model_Base::Structure_Factor(Reflection_Frame& f) const {
  return Structure_Factor_Squared(f.N, f.K, f.P, f.H, f.Q / 4.0f, f.I);
}

Point_Frame::Point_Frame(int n, float x) : Point_Frame(n, x, nullptr) {}

Point_Frame::Point_Frame(int n, float x, float* sums)
    : N(n), X(x), St(State()), Table(prepared_table(n)), Control(job::Pattern(n)) {
  Work = Current_Point_Work();
  Deriv = Work != nullptr ? Work->Deriv.data() : job::Job().Arrays.DERIV.data();
  (Work != nullptr ? Work->Profile : job::Current_Profile()).Point_Position = x;
  Want = std::abs(Control.Job) < 2 && Table.NP >= 1 && Table.Columns > 0;
  // With derivatives Close writes every parameter's entry.
  if (!Want) std::fill(Deriv, Deriv + Table.NP, 0.0f);
  Sums = sums != nullptr ? sums : Work != nullptr ? Work->Sums.data() : St.Column_Sums.data();
  if (Want) std::fill(Sums, Sums + Table.Columns, 0.0f);
  Wdt2 = Control.Wdt * Control.Wdt;
  if (Work != nullptr) {
    First = Work->First;
    Last = Work->Last;
  } else {
    const Pattern_Statistics_Type& ps = St.Statistics[ix(n)];
    First = ps.Point_First_Reflection;
    Last = ps.Point_Last_Reflection;
  }
}

void Point_Frame::Close(int i, float y) {
  if (Want) {
    // Each parameter's derivative as 0 plus its columns' sums in column
    // order; a parameter without a column 0.
    Sums_To_Derivatives(Table, Sums, Deriv);
  }
  Point_Background_And_Normal_Equations(i, N, X, y, Work != nullptr ? Work->Cache : St.Caches[ix(N)]);
}

}  // namespace refine::pattern::detail
