// The per-pattern dynamic arrays one column fewer or one more. The new arrays
// are all taken first (their total counted against the job's allocation cap
// with the old ones still held), filled column by column from the old ones
// and swapped in together; the job's memory total moves by the bytes taken
// less the bytes freed. Until the swap nothing of the job is written, so a
// failure leaves it whole.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/lists/lists_detail.h"
#include "refine/lists/lists_edit.h"

namespace refine::lists {

namespace {

// Row geometry of an array that is not allocated yet, from the run's dimensions.
enum class Rows { Reflections, Reflections_By_Six, Points, Points_And_One, One };

struct Geometry {
  int pattern_dimension;
  Rows rows;
  std::size_t minimum_columns;
  // Stores sized at their first use stay unmade until then, and are not
  // part of the memory total (their own sizing does not count them).
  bool made_on_use = false;
};

// In the order every step takes them; `Y` and `VAR` keep two columns at least
// (VAR as Allocate_Dynamic_Arrays gives it, Y after Allocate_Y_SimAnneal).
constexpr std::array<Geometry, 32> kGeometry = [] {
  std::array<Geometry, 32> g{};
  for (std::size_t k = 0; k < 22; ++k) g[k] = {1, Rows::Reflections, 0};
  g[22] = {2, Rows::Reflections_By_Six, 0};  // REFS
  g[23] = {1, Rows::Points_And_One, 0};      // TXV: one point beyond MaxPOINT
  g[24] = {1, Rows::Points, 2};              // Y
  g[25] = {1, Rows::Points, 2};              // VAR
  for (std::size_t k = 26; k < 30; ++k) g[k] = {1, Rows::Points, 0};
  g[30] = {0, Rows::One, 0};                // WGHT: one record per pattern
  g[31] = {1, Rows::Reflections, 0, true};  // Reflection_Magnetic_Store
  return g;
}();

auto resized_arrays(job::Job_Data& j) {
  job::Dynamic_Arrays& a = j.Arrays;
  return std::tie(a.SPEC_REF, a.IREFS, a.extraSXinfo, a.MLT, a.ICOD, a.IHKL, a.FF, a.FHASEN, a.HALFL, a.HALFG, a.GAM,
                  a.GGI, a.CCI, a.ALFI, a.BETI, a.SL_I, a.DL_I, a.ASFA, a.BSFA, a.FOBS, a.SIGM, a.CORR, a.REFS, a.TXV,
                  a.Y, a.VAR, a.YC, a.BK, a.KR, a.IWW, a.WGHT, j.Reflection_Magnetic_Store);
}
using Resized_Refs = decltype(resized_arrays(std::declval<job::Job_Data&>()));
static_assert(std::tuple_size_v<Resized_Refs> == kGeometry.size());

template <class Refs>
struct Owned;
template <class... T>
struct Owned<std::tuple<T&...>> {
  using type = std::tuple<std::remove_cvref_t<T>...>;
};
using Resized_Arrays = Owned<Resized_Refs>::type;

std::size_t positive(int v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

struct Plan {
  std::array<std::array<std::size_t, 3>, kGeometry.size()> extents{};
  std::array<std::int64_t, kGeometry.size()> bytes{};
  std::int64_t new_total = 0;
  std::int64_t old_total = 0;
};

template <class T>
bool plan_one(const job::Dynamic_Array<T>& a, const Geometry& g, std::size_t columns, std::array<std::size_t, 3>& ext,
              std::int64_t& bytes) {
  const job::Run_Sizes& s = job::Job().Sizes;
  if (g.made_on_use && !a.allocated()) {
    ext = {0, 0, 0};
    bytes = 0;
    return true;
  }
  if (a.allocated()) {
    ext = {a.extent(0), a.extent(1), a.extent(2)};
  } else {
    const std::size_t nr = positive(s.MaxREFLX), np = positive(s.MaxPOINT);
    switch (g.rows) {
      case Rows::Reflections: ext = {nr, 1, 1}; break;
      case Rows::Reflections_By_Six: ext = {nr, 6, 1}; break;
      case Rows::Points: ext = {np, 1, 1}; break;
      case Rows::Points_And_One: ext = {np + 1, 1, 1}; break;
      case Rows::One: ext = {1, 1, 1}; break;
    }
  }
  ext[static_cast<std::size_t>(g.pattern_dimension)] = std::max(columns, g.minimum_columns);
  std::size_t elements = 1;
  for (const std::size_t e : ext)
    if (__builtin_mul_overflow(elements, e, &elements)) return false;
  return !__builtin_mul_overflow(static_cast<std::int64_t>(elements), static_cast<std::int64_t>(sizeof(T)), &bytes) &&
         elements <= std::vector<T>().max_size();
}

// Column j of the new array from column source(j) of the old one.
template <class T, class Source>
void fill_columns(const job::Dynamic_Array<T>& old, job::Dynamic_Array<T>& fresh, int pattern_dimension,
                  Source source) {
  if (!old.allocated()) return;
  std::size_t inner = 1;
  for (int d = 0; d < pattern_dimension; ++d) inner *= fresh.extent(d);
  const std::size_t old_cols = old.extent(pattern_dimension);
  const std::size_t new_cols = fresh.extent(pattern_dimension);
  if (inner == 0 || old.size() != inner * old_cols) return;
  for (std::size_t j = 0; j < new_cols; ++j) {
    const std::size_t from = source(j, old_cols);
    if (from >= old_cols) continue;
    std::copy(old.data() + from * inner, old.data() + (from + 1) * inner, fresh.data() + j * inner);
  }
}

}  // namespace

namespace detail {

struct Pattern_Resize::Held {
  Resized_Arrays old;
  std::int64_t delta = 0;
  bool swapped = false;
};

Pattern_Resize::Pattern_Resize() : held_(std::make_unique<Held>()) {}
Pattern_Resize::~Pattern_Resize() = default;

void Pattern_Resize::undo() noexcept {
  if (!held_->swapped) return;
  auto current = resized_arrays(job::Job());
  [&]<std::size_t... I>(std::index_sequence<I...>) { (std::swap(std::get<I>(current), std::get<I>(held_->old)), ...); }
  (std::make_index_sequence<kGeometry.size()>{});
  job::Job().Allocated_Memory -= held_->delta;
  held_->swapped = false;
}

// k: the column that goes (1-based) for a decrease, 0 for an increase.
Edit_Status Pattern_Resize::run(bool decrease, int k) {
  job::Job_Data& job = job::Job();
  const int n = job.Sizes.NPATT;
  if (decrease && n <= 1) {
    job::Write_Screen_Line(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return Edit_Status::Refused;
  }
  if (!decrease && (n < 0 || n + 1 > Pattern_Slots())) {
    job::Write_Screen_Line(" => Error increasing the number of Patterns. You have the maximum possible!");
    return Edit_Status::Refused;
  }
  if (decrease && (k < 1 || k > n || n > Pattern_Slots())) {
    job::Write_Screen_Line(" => Error decreasing the number of Patterns. There is no pattern number " +
                           std::to_string(k) + " (the job has " + std::to_string(n) + ")");
    return Edit_Status::Refused;
  }
  const std::size_t columns = static_cast<std::size_t>(decrease ? n - 1 : n + 1);
  auto current = resized_arrays(job);
  Plan plan;
  bool ok = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((ok = ok && plan_one(std::get<I>(current), kGeometry[I], columns, plan.extents[I], plan.bytes[I])), ...);
    ((plan.old_total +=
      std::get<I>(current).allocated() && !kGeometry[I].made_on_use ? std::get<I>(current).bytes() : 0),
     ...);
  }
  (std::make_index_sequence<kGeometry.size()>{});
  for (std::size_t q = 0; q < kGeometry.size(); ++q)
    if (!kGeometry[q].made_on_use) ok = ok && !__builtin_add_overflow(plan.new_total, plan.bytes[q], &plan.new_total);
  // Old and new arrays are held together until the swap.
  if (ok && job.Allocation_Limit) {
    std::int64_t peak = 0;
    ok = !__builtin_add_overflow(job.Allocated_Memory, plan.new_total, &peak) && peak <= *job.Allocation_Limit;
  }
  Resized_Arrays& fresh = held_->old;  // the new arrays, and after the swap the old ones
  if (ok) {
    try {
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((kGeometry[I].made_on_use && !std::get<I>(current).allocated()
              ? void()
              : std::get<I>(fresh).assign(
                    plan.extents[I], plan.bytes[I],
                    typename std::remove_cvref_t<decltype(std::get<I>(fresh).span())>::value_type{})),
         ...);
      }
      (std::make_index_sequence<kGeometry.size()>{});
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  if (!ok) {
    job::Write_Screen_Line(" => Error Allocating the incremented Pattern Arrays");
    return Edit_Status::Failed;
  }
  const auto gone = static_cast<std::size_t>(k - 1);
  auto source = [&](std::size_t j, std::size_t old_cols) -> std::size_t {
    if (!decrease) return j;
    const std::size_t from = j < gone ? j : j + 1;
    // Y keeping two columns of a two-pattern job: its second column stays.
    return from < old_cols ? from : j;
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (fill_columns(std::get<I>(current), std::get<I>(fresh), kGeometry[I].pattern_dimension, source), ...);
    (std::swap(std::get<I>(current), std::get<I>(fresh)), ...);
  }
  (std::make_index_sequence<kGeometry.size()>{});
  held_->delta = plan.new_total - plan.old_total;
  held_->swapped = true;
  job.Allocated_Memory += held_->delta;
  return Edit_Status::Done;
}

}  // namespace detail

int Pattern_Slots() noexcept { return job::kMaxPatterns; }
int Phase_Slots() noexcept { return job::kMaxPhases; }
int Atom_Slots() noexcept { return job::kMaxAtoms; }

Edit_Status Decrease_Patterns(int k) { return detail::Pattern_Resize().run(true, k); }
Edit_Status Increase_Patterns() { return detail::Pattern_Resize().run(false, 0); }

}  // namespace refine::lists
