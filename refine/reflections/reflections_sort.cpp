// Ordering of a block of a pattern's reflection table by peak position
// (REFS item 2): a stable merge sort of a permutation (the order the
// neighbour-exchange sort gives, in N log N), then one gather per array.
// The work buffers live between calls so that the cycle's ordering does not
// allocate once they have reached the table's size.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"

namespace refine::reflections {

namespace {

struct Sort_Buffers {
  std::vector<int> perm, merge;
  std::vector<float> keys;
  std::vector<unsigned char> work;
};
Sort_Buffers& buffers() {
  static Sort_Buffers b;
  return b;
}

// Stable bottom-up merge sort of perm[0..n) by keys[perm[.]]; ties keep
// their order, as an exchange on a strictly smaller key only would.
void stable_order(std::vector<int>& perm, std::vector<int>& tmp, const std::vector<float>& key, std::size_t n) {
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, o = lo;
      while (a < mid && b < hi) tmp[o++] = key[static_cast<std::size_t>(perm[b])] < key[static_cast<std::size_t>(perm[a])] ? perm[b++] : perm[a++];
      while (a < mid) tmp[o++] = perm[a++];
      while (b < hi) tmp[o++] = perm[b++];
    }
    perm.swap(tmp);
  }
}

// Row o + i of the block gets the element perm(i) had.
template <class T>
void gather(T* column, int o, std::size_t n, const std::vector<int>& perm, std::vector<unsigned char>& work) {
  if (work.size() < n * sizeof(T)) work.resize(n * sizeof(T));
  T* copy = reinterpret_cast<T*>(work.data());
  T* block = column + o;
  std::memcpy(static_cast<void*>(copy), block, n * sizeof(T));
  for (std::size_t i = 0; i < n; ++i) block[i] = copy[static_cast<std::size_t>(perm[i])];
}

}  // namespace

namespace detail {
void reset_sort_buffers() noexcept { buffers() = Sort_Buffers{}; }
}  // namespace detail

void Sort_Pattern_Reflections(int n, int capacity, int code) {
  job::Job_Data& j = job::Job();
  if (capacity <= 0 || n < 1 || n > job::kMaxPatterns || !j.Arrays.REFS.allocated()) return;
  int o = 0, count = 0;
  if (code == 1000) {
    for (int p = 1; p <= std::min(j.Control.Nph, job::kMaxPhases); ++p) count += Nrefl(p, n);
  } else {
    const int p = std::clamp(code, 1, job::kMaxPhases);
    o = code < 2 ? 0 : Phase_Block_Offset(p, n);
    count = Nrefl(p, n);
  }
  const int maxr = j.Sizes.MaxREFLX;
  if (count <= 1 || o < 0 || o + count > maxr) return;
  const std::size_t N = static_cast<std::size_t>(count);
  Sort_Buffers& b = buffers();
  if (b.perm.size() < N) {
    b.perm.resize(N);
    b.merge.resize(N);
    b.keys.resize(N);
  }
  for (std::size_t i = 0; i < N; ++i) {
    b.perm[i] = static_cast<int>(i);
    b.keys[i] = REFS(o + static_cast<int>(i) + 1, 2, n);
  }
  bool sorted = true;
  for (std::size_t i = 1; i < N && sorted; ++i) sorted = !(b.keys[i] < b.keys[i - 1]);
  if (sorted) return;
  // Both buffers hold at least N entries; the merge uses the first N.
  stable_order(b.perm, b.merge, b.keys, N);
  const std::vector<int>& pm = b.perm;
  auto& a = j.Arrays;
  const std::size_t col = static_cast<std::size_t>(maxr) * static_cast<std::size_t>(n - 1);
  auto move = [&](auto& arr) { gather(arr.data() + col, o, N, pm, b.work); };
  move(a.IREFS);
  for (int item = 0; item < 6; ++item)
    gather(a.REFS.data() + col * 6 + static_cast<std::size_t>(item) * static_cast<std::size_t>(maxr), o, N, pm,
           b.work);
  move(a.MLT);
  move(a.IHKL);
  move(a.ICOD);
  move(a.GAM);
  move(a.FF);
  move(a.CORR);
  move(a.ASFA);
  move(a.BSFA);
  // Widths, special marks and instrumental terms belong to their rows for
  // every profile function and resolution kind; so does the extra column of
  // a reflection file (FHASEN).
  move(a.HALFL);
  move(a.HALFG);
  move(a.SPEC_REF);
  move(a.CCI);
  move(a.GGI);
  move(a.SL_I);
  move(a.DL_I);
  move(a.ALFI);
  move(a.BETI);
  move(a.FHASEN);
  Permute_Angle_Factors(n, o, std::span<const int>(pm.data(), N));
}

}  // namespace refine::reflections
