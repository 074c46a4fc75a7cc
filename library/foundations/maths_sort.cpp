// Ordering tools of the maths module. The index sort's order among equal keys
// is part of its contract (callers and their files rely on it), so its steps
// must not be "improved"; only the data they run on and the rescue of
// degenerate partitions are ours. Errors: Maths_Error / Maths_Error_Text.
#include "foundations/maths_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace tavelox::maths {

namespace {

// The steps work on an array of elements whose key is key(e): either the
// 0-based positions themselves (key = values[e]) or (value, position) pairs
// copied side by side, which spares the cache misses of the indirect form on
// long lists. Both run the same steps and so give the same permutation.
template <typename T>
struct Keyed {
  T value;
  int position;
};

// Returns false when the pending stack overflowed.
template <typename Elem, typename KeyOf>
bool quicksort_steps(Elem* x, int n, KeyOf key) noexcept {
  std::array<int, NSTACK> stack{};
  std::array<int, NSTACK / 2> streaks{};
  int s = 0;
  int l = 0;
  int r = n - 1;
  // Some inputs (reverse order among them) make these steps peel a couple of
  // entries per partition, which is quadratic. A partition whose smaller part
  // holds less than a sixteenth of the range is lopsided; after eight of them
  // in a row on one path, and once the partitions have touched more entries
  // than an n log n sort needs, the sub-range is finished by the standard
  // library's introsort. With median-of-three pivots a run of eight is all
  // but impossible on ordinary input, so there the order among equal keys is
  // exactly the steps' own.
  int streak = 0;
  int log2n = 1;
  while (log2n < 31 && (1LL << log2n) < n) ++log2n;
  const std::int64_t budget = std::max<std::int64_t>(std::int64_t{1} << 20, std::int64_t{n} * log2n);
  constexpr int kLopsidedRun = 8;
  std::int64_t work = 0;
  for (;;) {
    const bool degraded = r - l >= 7 && streak >= kLopsidedRun && work > budget;
    if (r - l < 7 || degraded) {
      if (degraded) {
        // A strict weak order even with not-a-number keys (placed last), as
        // std::sort needs one to stay inside the range.
        std::sort(x + l, x + r + 1, [&key](const Elem& e, const Elem& f) {
          const auto ke = key(e);
          const auto kf = key(f);
          if constexpr (std::is_floating_point_v<decltype(ke)>) {
            return ke < kf || (std::isnan(kf) && !std::isnan(ke));
          } else {
            return ke < kf;
          }
        });
      } else {
        for (int j = l + 1; j <= r; ++j) {
          const Elem t = x[j];
          const auto w = key(t);
          int i = j - 1;
          // Entries left of l never exceed w, so the walk stops at l.
          for (; i >= l; --i) {
            if (!(key(x[i]) > w)) break;
            x[i + 1] = x[i];
          }
          x[i + 1] = t;
        }
      }
      if (s == 0) return true;
      r = stack[static_cast<std::size_t>(s - 1)];
      l = stack[static_cast<std::size_t>(s - 2)];
      streak = streaks[static_cast<std::size_t>(s / 2 - 1)];
      s -= 2;
      continue;
    }
    work += r - l + 1;
    const int k = l + (r - l) / 2;
    std::swap(x[k], x[l + 1]);
    if (key(x[l + 1]) > key(x[r])) std::swap(x[l + 1], x[r]);
    if (key(x[l]) > key(x[r])) std::swap(x[l], x[r]);
    if (key(x[l + 1]) > key(x[l])) std::swap(x[l + 1], x[l]);
    // Now key(l+1) <= key(l) <= key(r): the pivot sits at l and the two outer
    // entries stop the scans without bound checks.
    const Elem p = x[l];
    const auto a = key(p);
    int i = l + 1;
    int j = r;
    for (;;) {
      do ++i;
      while (key(x[i]) < a);
      do --j;
      while (key(x[j]) > a);
      if (j < i) break;
      std::swap(x[i], x[j]);
    }
    x[l] = x[j];
    x[j] = p;
    const int smaller = std::min(j - l, r - j);
    streak = smaller < (r - l + 1) / 16 ? streak + 1 : 0;
    s += 2;
    if (s > NSTACK) return false;
    streaks[static_cast<std::size_t>(s / 2 - 1)] = streak;
    if (r - i + 1 >= j - l) {
      stack[static_cast<std::size_t>(s - 1)] = r;
      stack[static_cast<std::size_t>(s - 2)] = i;
      r = j - 1;
    } else {
      stack[static_cast<std::size_t>(s - 1)] = j - 1;
      stack[static_cast<std::size_t>(s - 2)] = l;
      l = i;
    }
  }
}

// Lists up to this length are sorted on the index itself, with no allocation.
constexpr int kDirectSortMax = 512;

template <typename T>
void index_sort(const T* v, int n, int* x) noexcept {
  Clear_Error_Maths();
  if (n <= 0) return;
  bool complete = true;
  std::vector<Keyed<T>> keyed;
  if (n > kDirectSortMax) {
    try {
      keyed.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      keyed.clear();  // no room for the copy: sort on the index in place
    }
  }
  if (!keyed.empty()) {
    for (int k = 0; k < n; ++k) keyed[static_cast<std::size_t>(k)] = {v[k], k};
    complete = quicksort_steps(keyed.data(), n, [](const Keyed<T>& e) { return e.value; });
    for (int k = 0; k < n; ++k) x[k] = keyed[static_cast<std::size_t>(k)].position + 1;
  } else {
    for (int k = 0; k < n; ++k) x[k] = k;
    complete = quicksort_steps(x, n, [v](int e) { return v[e]; });
    for (int k = 0; k < n; ++k) ++x[k];
  }
  if (!complete) set_error(Maths_Error, Maths_Error_Text, " NSTACK too small in SORT");
}

template <typename T>
void index_sort_checked(std::span<const T> values, int n, std::span<int> index) noexcept {
  if (n > 0 && (static_cast<std::size_t>(n) > values.size() || static_cast<std::size_t>(n) > index.size())) {
    Clear_Error_Maths();
    set_error(Maths_Error, Maths_Error_Text, " SORT: the number of values exceeds the size of an array");
    return;
  }
  index_sort(values.data(), n, index.data());
}

template <typename T>
void swap_common(std::span<T> a, std::span<T> b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  std::swap_ranges(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

template <typename T>
void swap_matrix(Matrix<T>& a, Matrix<T>& b) noexcept {
  const std::size_t na = a.rows() * a.cols();
  const std::size_t nb = b.rows() * b.cols();
  swap_common(std::span<T>(a.data(), na), std::span<T>(b.data(), nb));
}

// Hoare partition with the first text as pivot; returns the 0-based start of
// the upper part. pivot is the caller's buffer, reused across levels.
std::size_t partition_texts(std::span<std::string> a, std::string& pivot) {
  pivot = a[0];
  std::ptrdiff_t i = -1;
  auto j = static_cast<std::ptrdiff_t>(a.size());
  for (;;) {
    do --j;
    while (textio::compare_padded(a[static_cast<std::size_t>(j)], pivot) > 0);
    do ++i;
    while (textio::compare_padded(a[static_cast<std::size_t>(i)], pivot) < 0);
    if (i < j) {
      a[static_cast<std::size_t>(i)].swap(a[static_cast<std::size_t>(j)]);
    } else {
      return static_cast<std::size_t>(i == j ? i + 1 : i);
    }
  }
}

}  // namespace

void SORT_I(std::span<const int> values, int n, std::span<int> index) noexcept {
  index_sort_checked(values, n, index);
}

void SORT_R(std::span<const float> values, int n, std::span<int> index) noexcept {
  index_sort_checked(values, n, index);
}

void Sort_Index_By_Key(std::span<const int> keys, int n, std::span<const int> order_in, std::span<int> order_out) {
  if (n <= 0 || keys.empty()) return;
  const auto count = std::min({static_cast<std::size_t>(n), order_in.size(), order_out.size()});
  // Indices outside the key vector would read past it: such a list is left alone.
  for (std::size_t i = 0; i < count; ++i) {
    if (order_in[i] < 1 || static_cast<std::size_t>(order_in[i]) > keys.size()) return;
  }
  const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
  const std::int64_t kmin = *lo;
  const std::int64_t range = static_cast<std::int64_t>(*hi) - kmin + 1;

  // A count table far larger than the list would only waste memory (or fail to
  // be allocated): a stable comparison sort gives the same order then.
  constexpr std::int64_t kMaxTable = std::int64_t{1} << 24;
  if (range > kMaxTable && range > 4 * static_cast<std::int64_t>(count)) {
    std::copy_n(order_in.begin(), count, order_out.begin());
    std::stable_sort(order_out.begin(), order_out.begin() + static_cast<std::ptrdiff_t>(count),
                     [&keys](int p, int q) {
                       return keys[static_cast<std::size_t>(p - 1)] < keys[static_cast<std::size_t>(q - 1)];
                     });
    return;
  }

  std::vector<int> c(static_cast<std::size_t>(range), 0);
  auto slot = [&](int idx) { return static_cast<std::size_t>(keys[static_cast<std::size_t>(idx - 1)] - kmin); };
  for (std::size_t i = 0; i < count; ++i) ++c[slot(order_in[i])];
  int sum = 0;
  for (int& ck : c) {
    const int here = ck;
    ck = sum;
    sum += here;
  }
  for (std::size_t i = 0; i < count; ++i) {
    int& ck = c[slot(order_in[i])];
    order_out[static_cast<std::size_t>(ck)] = order_in[i];
    ++ck;
  }
}

void Sort_Eigenvalues(std::span<float> d, Matrix<float>& v, int n, int flag) noexcept {
  const auto m = std::min(static_cast<std::size_t>(std::max(n, 0)), d.size());
  const bool move_vectors = flag == 1 && v.rows() >= m && v.cols() >= m;
  for (std::size_t i = 0; i + 1 < m; ++i) {
    std::size_t k = i;
    float big = d[i];
    for (std::size_t j = i + 1; j < m; ++j) {
      // Among equal values the last one wins.
      if (d[j] >= big) {
        k = j;
        big = d[j];
      }
    }
    if (k != i) {
      std::swap(d[i], d[k]);
      if (move_vectors) {
        for (std::size_t row = 0; row < m; ++row) std::swap(v(row, i), v(row, k));
      }
    }
  }
}

void Order_Text_Array(std::span<std::string> texts) {
  std::string pivot;
  // Recursing into the smaller part and looping on the larger keeps the depth
  // logarithmic; the two parts are disjoint, so the result is unchanged.
  while (texts.size() > 1) {
    const std::size_t m = partition_texts(texts, pivot);
    std::span<std::string> lower = texts.first(m);
    std::span<std::string> upper = texts.subspan(m);
    if (lower.size() < upper.size()) {
      Order_Text_Array(lower);
      texts = upper;
    } else {
      Order_Text_Array(upper);
      texts = lower;
    }
  }
}

void Partition_Text_Array(std::span<std::string> texts, int& split) {
  if (texts.empty()) return;
  std::string pivot;
  split = static_cast<int>(partition_texts(texts, pivot)) + 1;
}

void Exchange_dp(double& a, double& b) noexcept { std::swap(a, b); }
void Exchange_dp_Vector(std::span<double> a, std::span<double> b) noexcept { swap_common(a, b); }
void Exchange_dp_Matrix(Matrix<double>& a, Matrix<double>& b) noexcept { swap_matrix(a, b); }
void Exchange_I(int& a, int& b) noexcept { std::swap(a, b); }
void Exchange_I_Vector(std::span<int> a, std::span<int> b) noexcept { swap_common(a, b); }
void Exchange_I_Matrix(Matrix<int>& a, Matrix<int>& b) noexcept { swap_matrix(a, b); }
void Exchange_R(float& a, float& b) noexcept { std::swap(a, b); }
void Exchange_R_Vector(std::span<float> a, std::span<float> b) noexcept { swap_common(a, b); }
void Exchange_R_Matrix(Matrix<float>& a, Matrix<float>& b) noexcept { swap_matrix(a, b); }

void Masked_Exchange_I(int& a, int& b, bool mask) noexcept {
  if (mask) std::swap(a, b);
}

void Masked_Exchange_I_Vector(std::span<int> a, std::span<int> b, std::span<const bool> mask) noexcept {
  const std::size_t n = std::min({a.size(), b.size(), mask.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) std::swap(a[i], b[i]);
  }
}

void Masked_Exchange_I_Matrix(Matrix<int>& a, Matrix<int>& b, std::span<const bool> mask) noexcept {
  const std::size_t n = std::min({a.rows() * a.cols(), b.rows() * b.cols(), mask.size()});
  int* pa = a.data();
  int* pb = b.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) std::swap(pa[i], pb[i]);
  }
}

}  // namespace tavelox::maths
