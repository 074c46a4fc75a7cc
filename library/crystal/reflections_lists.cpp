// Generation of reflection lists between two limits of sin(theta)/lambda:
// one reflection per class (by the reciprocal asymmetric unit) or every
// reflection that is not absent, with multiplicity and s. The generators clear
// Reflections_Error on entry and set it for a full output or unusable limits.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "crystal/reflections_internal.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"

namespace tavelox::reflections {

namespace {

// The generated entries as the reflections of a list; count = their number.
void store_entries(const std::vector<Hkl_Entry_Type>& work, Reflection_List_Type& list, int& count) {
  list.Ref.resize(work.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    list.Ref[i].H = work[i].H;
    list.Ref[i].Mult = work[i].Mult;
    list.Ref[i].S = work[i].S;
  }
  list.NRef = static_cast<int>(work.size());
  count = list.NRef;
}

using symmetry::SpaceGroup_Type;

// Largest list a builder allocates; a larger request is refused, as a corrupt
// count must not exhaust the memory.
constexpr int kMax_Reflection_List = 50'000'000;

// " routine: what", the pieces of what joined by the module's error setter.
template <typename... Parts>
void report(std::string_view routine, const Parts&... what) {
  set_error(Reflections_Error, Reflections_Error_Text, " ", routine, ": ", what...);
}

void report_full(std::string_view routine, std::size_t capacity) {
  report(routine, "the output holds ", static_cast<long long>(capacity), " reflections; the others found were dropped");
}

// Relative tolerance of the shell's limits: s is summed in single precision,
// so a reflection exactly on a limit may come out a few units of the last
// place beyond it ((48,36,0) of F m -3 m with a = 30 A has s = 1 exactly but
// rounds above 1 while (60,0,0) does not); 2e-6 of s_max covers that
// rounding and admits nothing measurably outside.
constexpr float kShell_Tolerance = 2.0e-6f;

struct Limits {
  float s_min = 0.0f;
  float s_max = 0.0f;
  float slack = 0.0f;  // absolute tolerance of both limits
  Vec3<int> max{};
};

// s limits in either order and the index box of the outer sphere
// (|h| <= 2 s_max a); false when that box is too large to walk.
bool set_limits(std::string_view routine, const cell::Cell_Type& cell, float v1, float v2, Limits& lim) {
  lim.s_min = std::min(v1, v2);
  lim.s_max = std::max(v1, v2);
  lim.slack = kShell_Tolerance * std::fabs(lim.s_max);
  for (std::size_t i = 0; i < 3; ++i) {
    const float m = 2.0f * lim.s_max * cell.Cell_Lengths[i] + 1.0f;
    if (!(std::fabs(m) <= static_cast<float>(kMax_Hkl_Index))) {
      report(routine, "the sphere needs indices beyond ", kMax_Hkl_Index);
      return false;
    }
    lim.max[i] = std::abs(nint(m));
  }
  return true;
}

bool in_shell(float s, const Limits& lim) noexcept {
  return !(s > lim.s_max + lim.slack) && !(s < lim.s_min - lim.slack) && s == s;
}

// Reflection_Multiplicity(h, spg, friedel) for the many reflections of one
// list. Its count is that of the distinct images h.R over the set S of the
// reduced operators' rotations (with their negatives when Friedel's law holds
// or the group has an inversion). When S is closed under products it is a
// group, the images are the orbit of h, and their number is |S| over the
// number of members of S that fix h: one product per member instead of a
// search among the images found so far. The closure is checked once, over
// the distinct members (entries small enough that no index product can
// overflow); any other record, and a list too small to repay the check, keeps
// Reflection_Multiplicity itself.
class Multiplicity_Counter {
 public:
  Multiplicity_Counter(const SpaceGroup_Type& spg, bool friedel, long long box_points) : spg_(spg), friedel_(friedel) {
    const bool with_negatives = friedel || detail::group_has_inversion(spg);
    const int n = detail::reduced_ops(spg);
    const std::size_t members = static_cast<std::size_t>(std::max(1, n)) * (with_negatives ? 2u : 1u);
    if (box_points < 64 * static_cast<long long>(members * members)) return;
    constexpr Mat3<int> kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    auto add = [this](const Mat3<int>& m) {
      if (std::find(set_.begin(), set_.end(), m) == set_.end()) set_.push_back(m);
    };
    set_.reserve(members);
    for (int i = 0; i < std::max(1, n); ++i) {
      const Mat3<int> r = n == 0 ? kIdentity : spg.Ops[static_cast<std::size_t>(i)].Rot;
      for (const auto& row : r)
        for (const int v : row)
          if (v < -kMaxEntry || v > kMaxEntry) return;
      add(r);
      if (with_negatives) {
        Mat3<int> m{};
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) m[a][b] = -r[a][b];
        add(m);
      }
    }
    for (const Mat3<int>& a : set_)
      for (const Mat3<int>& b : set_) {
        Mat3<int> p{};
        for (std::size_t i = 0; i < 3; ++i)
          for (std::size_t j = 0; j < 3; ++j) p[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        if (std::find(set_.begin(), set_.end(), p) == set_.end()) {
          set_.clear();
          return;
        }
      }
    group_ = true;
  }

  int operator()(const Vec3<int>& h) const noexcept {
    if (!group_ || std::abs(h[0]) > kMax_Hkl_Index || std::abs(h[1]) > kMax_Hkl_Index ||
        std::abs(h[2]) > kMax_Hkl_Index)
      return Reflection_Multiplicity(h, spg_, friedel_);
    int fixed = 0;
    for (const Mat3<int>& r : set_) {
      // h.R with |h| <= kMax_Hkl_Index and |R| <= kMaxEntry stays far inside
      // int, so it equals the saturating product of Reflection_Multiplicity.
      if (h[0] * r[0][0] + h[1] * r[1][0] + h[2] * r[2][0] == h[0] &&
          h[0] * r[0][1] + h[1] * r[1][1] + h[2] * r[2][1] == h[1] &&
          h[0] * r[0][2] + h[1] * r[1][2] + h[2] * r[2][2] == h[2])
        ++fixed;
    }
    return static_cast<int>(set_.size()) / fixed;
  }

 private:
  static constexpr int kMaxEntry = 1000;
  const SpaceGroup_Type& spg_;
  bool friedel_;
  bool group_ = false;
  std::vector<Mat3<int>> set_;
};

long long box_points(const Vec3<int>& lo, const Vec3<int>& hi) noexcept {
  long long p = 1;
  for (std::size_t i = 0; i < 3; ++i) p *= std::max(0LL, static_cast<long long>(hi[i]) - lo[i] + 1);
  return p;
}

enum class Unique_Style {
  Range,  // Generate_Unique_Hkl_S_Range: a Friedel mate of the representative is never kept
  List,   // the unique-list generators: without Friedel's law Bijvoet mates are kept
};

// Index ranges: each index over its full range or from 0, so that the box
// holds the representative of every class the asymmetric unit selects.
void unique_ranges(detail::Asu_Kind kind, bool full, const Vec3<int>& max, Vec3<int>& lo, Vec3<int>& hi) noexcept {
  using K = detail::Asu_Kind;
  Vec3<bool> f{false, false, false};
  switch (kind) {
    case K::Triclinic: f = {true, true, false}; break;
    case K::Mono_b:
    case K::Mono_c: f = {true, false, false}; break;
    case K::Mono_a:
    case K::Trig_3: f = {false, true, false}; break;
    case K::Trig_31m: f = {false, false, true}; break;
    case K::Trig_3_R:
    case K::Trig_3m_R: f = {false, true, true}; break;
    default: break;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    hi[i] = max[i];
    lo[i] = (full || f[i]) ? -max[i] : 0;
  }
}

// The search of the unique generators; store(h, mult, s) keeps a reflection.
// Returns false when the capacity stopped it.
template <typename Store>
bool unique_search(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel, const Limits& lim,
                   Unique_Style style, std::size_t capacity, Store store) {
  const detail::Asu_Kind kind = detail::asu_kind(spg);
  if (kind == detail::Asu_Kind::None) return true;
  // Friedel mates are equivalent in a centrosymmetric group whatever the
  // caller assumes; in an acentric one without Friedel's law both hemispheres
  // are walked so that every Bijvoet mate is met.
  const bool centric_group = detail::group_has_inversion(spg);
  const bool keep_mates = style == Unique_Style::List && !friedel && !centric_group;
  Vec3<int> lo{}, hi{};
  unique_ranges(kind, keep_mates, lim.max, lo, hi);
  const detail::Absence_Tests absences = detail::absence_tests(spg);
  const Multiplicity_Counter multiplicity(spg, friedel, box_points(lo, hi));
  std::size_t n = 0;
  Vec3<int> h{};
  for (h[0] = lo[0]; h[0] <= hi[0]; ++h[0]) {
    for (h[1] = lo[1]; h[1] <= hi[1]; ++h[1]) {
      for (h[2] = lo[2]; h[2] <= hi[2]; ++h[2]) {
        if (detail::is_zero(h)) continue;
        // The asymmetric-unit test costs a few comparisons and rejects most
        // of the box in the higher classes, so it runs first; the tests are
        // independent filters, so their order leaves the list as it is.
        const Vec3<int> r = detail::asu_test(kind, h);
        if (detail::is_zero(r)) continue;
        const float s = detail::sin_theta_over_lambda(h, cell);
        if (!in_shell(s, lim)) continue;
        if (detail::is_absent(h, absences)) continue;
        if (r != h) {
          // r is -h: h is the Friedel mate of the representative.
          if (!keep_mates || detail::hkl_is_centric(h, spg)) continue;
        }
        if (n >= capacity) return false;
        store(n, h, multiplicity(h), s);
        ++n;
      }
    }
  }
  return true;
}

// Sorts the first n entries by increasing s; equal values keep their order.
// Each entry's key is s as an order-preserving 32-bit integer above its
// original index, so a plain sort of the 64-bit keys gives exactly the order
// of a stable sort by s (index breaks ties) without a stable sort's merges.
// The keys go through four passes of an 8-bit radix sort over the upper
// half (the index half is already in order within a bucket, as the passes
// are stable and the keys start in index order).
template <typename T>
void sort_by_s(std::span<T> items, std::size_t n) {
  if (n < 2) return;
  if (n > 0xFFFFFFFFULL) {
    // Indices do not fit the low half: the plain stable sort.
    std::stable_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const T& a, const T& b) { return a.S < b.S; });
    return;
  }
  std::vector<std::uint64_t> keys(n), spare(n);
  for (std::size_t i = 0; i < n; ++i) {
    // +0.0f turns -0 into +0 (they compare equal); negative values have
    // their bits inverted, positive ones the sign bit set, so that the
    // unsigned order is the order of the values.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(items[i].S + 0.0f);
    const std::uint32_t ordered = (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
    keys[i] = (static_cast<std::uint64_t>(ordered) << 32) | static_cast<std::uint64_t>(i);
  }
  std::uint64_t* from = keys.data();
  std::uint64_t* to = spare.data();
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<std::size_t, 257> start{};
    for (std::size_t i = 0; i < n; ++i) ++start[((from[i] >> shift) & 0xFFU) + 1];
    // A pass whose byte is the same for every key moves nothing.
    if (start[((from[0] >> shift) & 0xFFU) + 1] == n) continue;
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (std::size_t i = 0; i < n; ++i) to[start[(from[i] >> shift) & 0xFFU]++] = from[i];
    std::swap(from, to);
  }
  std::vector<T> copy(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) items[i] = copy[static_cast<std::size_t>(from[i] & 0xFFFFFFFFULL)];
}

// Limits of the unique-list generators: d-spacings with mode r, else s.
bool unique_list_limits(std::string_view routine, const cell::Cell_Type& cell, float v1, float v2,
                        std::string_view mode, Limits& lim) {
  if (!mode.empty() && (mode[0] == 'r' || mode[0] == 'R')) {
    if (!(v1 > 0.0f) || !(v2 > 0.0f)) {
      report(routine, "d-spacing limits must be positive");
      return false;
    }
    v1 = 1.0f / (2.0f * v1);
    v2 = 1.0f / (2.0f * v2);
  }
  return set_limits(routine, cell, v1, v2, lim);
}

std::size_t estimate_unique(const cell::Cell_Type& cell, const Limits& lim, std::size_t capacity) {
  const int e = Estimate_Num_Reflections(lim.s_max, cell.Cell_Volume, lim.s_min);
  return std::min(capacity, static_cast<std::size_t>(std::min(e, kMax_Reflection_List)) + 16);
}

void unique_list(std::string_view routine, const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel,
                 float v1, float v2, std::string_view mode, int& count, std::span<Hkl_Entry_Type> out,
                 std::optional<bool> no_sort) {
  count = 0;
  Limits lim;
  if (!unique_list_limits(routine, cell, v1, v2, mode, lim)) return;
  std::size_t n = 0;
  const bool complete = unique_search(cell, spg, friedel, lim, Unique_Style::List, out.size(),
                                      [&](std::size_t i, const Vec3<int>& h, int mult, float s) {
                                        out[i] = Hkl_Entry_Type{h, mult, s};
                                        n = i + 1;
                                      });
  if (!complete) report_full(routine, out.size());
  if (!no_sort.value_or(false)) sort_by_s(out, n);
  count = static_cast<int>(n);
}

}  // namespace

void Generate_Unique_Hkl_S_Range(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel, float limit1,
                                 float limit2, int& count, std::span<Hkl_Entry_Type> out) {
  Clear_Error_Reflections();
  count = 0;
  Limits lim;
  if (!set_limits("Generate_Unique_Hkl_S_Range", cell, limit1, limit2, lim)) return;
  std::size_t n = 0;
  const bool complete = unique_search(cell, spg, friedel, lim, Unique_Style::Range, out.size(),
                                      [&](std::size_t i, const Vec3<int>& h, int mult, float s) {
                                        out[i] = Hkl_Entry_Type{h, mult, s};
                                        n = i + 1;
                                      });
  if (!complete) report_full("Generate_Unique_Hkl_S_Range", out.size());
  count = static_cast<int>(n);
}

void Unique_Hkl_List(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel, float value1, float value2,
                     std::string_view mode, int& count, std::span<Hkl_Entry_Type> out, std::optional<bool> no_sort) {
  Clear_Error_Reflections();
  unique_list("Unique_Hkl_List", cell, spg, friedel, value1, value2, mode, count, out, no_sort);
}

void Unique_Hkl_List_Ref(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel, float value1,
                         float value2, std::string_view mode, int& count, std::span<Reflection_Type> out,
                         std::optional<bool> no_sort) {
  Clear_Error_Reflections();
  count = 0;
  Limits lim;
  if (!unique_list_limits("Unique_Hkl_List_Ref", cell, value1, value2, mode, lim)) return;
  std::vector<Hkl_Entry_Type> work;
  work.reserve(estimate_unique(cell, lim, out.size()));
  const bool complete = unique_search(cell, spg, friedel, lim, Unique_Style::List, out.size(),
                                      [&](std::size_t, const Vec3<int>& h, int mult, float s) {
                                        work.push_back({h, mult, s});
                                      });
  if (!complete) report_full("Unique_Hkl_List_Ref", out.size());
  if (!no_sort.value_or(false)) sort_by_s(std::span<Hkl_Entry_Type>(work), work.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    out[i].H = work[i].H;
    out[i].Mult = work[i].Mult;
    out[i].S = work[i].S;
  }
  count = static_cast<int>(work.size());
}

void Unique_Reflection_List(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, bool friedel, float value1,
                            float value2, std::string_view mode, int& count, Reflection_List_Type& list,
                            std::optional<bool> no_sort) {
  Clear_Error_Reflections();
  list = {};
  const std::size_t capacity = count > 0 ? static_cast<std::size_t>(count) : 0;
  count = 0;
  if (capacity == 0) return;
  Limits lim;
  if (!unique_list_limits("Unique_Reflection_List", cell, value1, value2, mode, lim)) return;
  std::vector<Hkl_Entry_Type> work;
  work.reserve(estimate_unique(cell, lim, capacity));
  const bool complete = unique_search(cell, spg, friedel, lim, Unique_Style::List, capacity,
                                      [&](std::size_t, const Vec3<int>& h, int mult, float s) {
                                        work.push_back({h, mult, s});
                                      });
  if (!complete) report_full("Unique_Reflection_List", capacity);
  if (!no_sort.value_or(false)) sort_by_s(std::span<Hkl_Entry_Type>(work), work.size());
  store_entries(work, list, count);
}

namespace {

// The search of the full generators; store(h, mult, s). False when stopped
// by the capacity or refused (bad order); refused sets *bad.
template <typename Store>
bool full_search(std::string_view routine, const cell::Cell_Type& cell, const SpaceGroup_Type& spg, const Limits& lim,
                 const std::optional<Vec3<int>>& order, const std::optional<std::array<int, 6>>& limits,
                 std::size_t capacity, bool& bad, Store store) {
  bad = false;
  Vec3<int> o{3, 2, 1};
  if (order) {
    o = *order;
    Vec3<int> sorted = o;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != Vec3<int>{1, 2, 3}) {
      report(routine, "the index order must name the indices 1, 2 and 3");
      bad = true;
      return false;
    }
  }
  // Limits beyond the box of the outer sphere cannot add a reflection; they
  // are cut to it so that no loop runs past it.
  Vec3<int> lo{}, hi{};
  for (std::size_t i = 0; i < 3; ++i) {
    lo[i] = -lim.max[i];
    hi[i] = lim.max[i];
    if (limits) {
      lo[i] = std::clamp((*limits)[i], -lim.max[i], lim.max[i] + 1);
      hi[i] = std::clamp((*limits)[i + 3], -lim.max[i] - 1, lim.max[i]);
    }
  }
  const auto inner = static_cast<std::size_t>(o[0] - 1);
  const auto middle = static_cast<std::size_t>(o[1] - 1);
  const auto outer = static_cast<std::size_t>(o[2] - 1);
  const detail::Absence_Tests absences = detail::absence_tests(spg);
  const Multiplicity_Counter multiplicity(spg, false, box_points(lo, hi));
  std::size_t n = 0;
  Vec3<int> h{};
  for (int a = lo[outer]; a <= hi[outer]; ++a) {
    h[outer] = a;
    for (int b = lo[middle]; b <= hi[middle]; ++b) {
      h[middle] = b;
      for (int c = lo[inner]; c <= hi[inner]; ++c) {
        h[inner] = c;
        if (detail::is_zero(h)) continue;
        const float s = detail::sin_theta_over_lambda(h, cell);
        if (!in_shell(s, lim)) continue;
        if (detail::is_absent(h, absences)) continue;
        if (n >= capacity) return false;
        store(n, h, multiplicity(h), s);
        ++n;
      }
    }
  }
  return true;
}

}  // namespace

void Generate_Hkl_S_Range(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, float s_min, float s_max, int& count,
                          std::span<Hkl_Entry_Type> out, const std::optional<Vec3<int>>& order,
                          const std::optional<std::array<int, 6>>& limits) {
  Clear_Error_Reflections();
  count = 0;
  Limits lim;
  if (!set_limits("Generate_Hkl_S_Range", cell, s_min, s_max, lim)) return;
  std::size_t n = 0;
  bool bad = false;
  const bool complete = full_search("Generate_Hkl_S_Range", cell, spg, lim, order, limits, out.size(), bad,
                                    [&](std::size_t i, const Vec3<int>& h, int mult, float s) {
                                      out[i] = Hkl_Entry_Type{h, mult, s};
                                      n = i + 1;
                                    });
  if (bad) return;
  if (!complete) report_full("Generate_Hkl_S_Range", out.size());
  count = static_cast<int>(n);
}

void Generate_Reflection_List(const cell::Cell_Type& cell, const SpaceGroup_Type& spg, float s_min, float s_max,
                              int& count, Reflection_List_Type& list, const std::optional<Vec3<int>>& order,
                              const std::optional<std::array<int, 6>>& limits) {
  Clear_Error_Reflections();
  list = {};
  count = 0;
  Limits lim;
  if (!set_limits("Generate_Reflection_List", cell, s_min, s_max, lim)) return;
  std::vector<Hkl_Entry_Type> work;
  work.reserve(static_cast<std::size_t>(
      std::min(Estimate_Num_Reflections(lim.s_max, cell.Cell_Volume, lim.s_min), kMax_Reflection_List)));
  bool bad = false;
  const bool complete = full_search("Generate_Reflection_List", cell, spg, lim, order, limits,
                                    static_cast<std::size_t>(kMax_Reflection_List), bad,
                                    [&](std::size_t, const Vec3<int>& h, int mult, float s) {
                                      work.push_back({h, mult, s});
                                    });
  if (bad) return;
  if (!complete) report_full("Generate_Reflection_List", work.size());
  store_entries(work, list, count);
}

void Reset_Reflection_List(Reflection_List_Type& list, std::optional<int> n) {
  list = {};
  if (!n) return;
  list.NRef = *n;
  if (*n <= 0) return;
  if (*n > kMax_Reflection_List) {
    list.NRef = 0;
    report("Reset_Reflection_List", "a list of ", *n, " reflections is beyond the limit of ", kMax_Reflection_List);
    return;
  }
  list.Ref.resize(static_cast<std::size_t>(*n));
}

}  // namespace tavelox::reflections
