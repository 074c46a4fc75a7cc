// Generation of reflection lists between two limits of sin(theta)/lambda:
// one reflection per class (by the reciprocal asymmetric unit) or every
// reflection that is not absent, with multiplicity and s. The generators clear
// Reflections_Error on entry and set it for a full output or unusable limits.
#include <algorithm>
#include <cmath>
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
  std::size_t n = 0;
  Vec3<int> h{};
  for (h[0] = lo[0]; h[0] <= hi[0]; ++h[0]) {
    for (h[1] = lo[1]; h[1] <= hi[1]; ++h[1]) {
      for (h[2] = lo[2]; h[2] <= hi[2]; ++h[2]) {
        if (detail::is_zero(h)) continue;
        const float s = SinTheta_Over_Lambda_I(h, cell);
        if (!in_shell(s, lim)) continue;
        // The asymmetric-unit test costs a few comparisons and rejects most
        // of the box, so it runs before the absence test.
        const Vec3<int> r = detail::asu_test(kind, h);
        if (detail::is_zero(r)) continue;
        if (detail::is_absent(h, absences)) continue;
        if (r != h) {
          // r is -h: h is the Friedel mate of the representative.
          if (!keep_mates || detail::hkl_is_centric(h, spg)) continue;
        }
        if (n >= capacity) return false;
        store(n, h, Reflection_Multiplicity(h, spg, friedel), s);
        ++n;
      }
    }
  }
  return true;
}

// Sorts the first n entries by increasing s; equal values keep their order.
template <typename T>
void sort_by_s(std::span<T> items, std::size_t n) {
  std::vector<T> copy(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return copy[a].S < copy[b].S; });
  for (std::size_t i = 0; i < n; ++i) items[i] = copy[order[i]];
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
  std::size_t n = 0;
  Vec3<int> h{};
  for (int a = lo[outer]; a <= hi[outer]; ++a) {
    h[outer] = a;
    for (int b = lo[middle]; b <= hi[middle]; ++b) {
      h[middle] = b;
      for (int c = lo[inner]; c <= hi[inner]; ++c) {
        h[inner] = c;
        if (detail::is_zero(h)) continue;
        const float s = SinTheta_Over_Lambda_I(h, cell);
        if (!in_shell(s, lim)) continue;
        if (detail::is_absent(h, absences)) continue;
        if (n >= capacity) return false;
        store(n, h, Reflection_Multiplicity(h, spg, false), s);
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
