// The solution store of the global searches: kept costs in ascending order
// with SOLUC's columns, the best solution put back and a random configuration
// drawn between the limits. Items bound to one parameter number follow the
// first item met by their multiplier times its change.
#include <algorithm>
#include <cstdint>
#include <span>

#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "refine/job/job_front_end.h"
#include "refine/search/search.h"
#include "refine/search/search_internal.h"

namespace refine::search {

namespace tio = tavelox::textio;
using detail::ix;

namespace {
// The static is built on the first call, and every function here reaches the same object through
// this accessor, so costs and filled flags persist between calls.
Solution_Store& store() noexcept {
  static Solution_Store s;
  return s;
}

// Limits the parameter count to the length of IANA, so a loop up to this bound cannot index past
// the array; a negative count gives 0.
int npar_bound() noexcept {
  const auto& j = job::Job();
  const int npar = j.Control.Refined_Parameter_Count;
  const int cap = static_cast<int>(j.Arrays.IANA.size());
  return std::clamp(npar, 0, cap);
}

int nsolu_bound() noexcept { return std::clamp(job::Job().Control.Nsolu, 0, kSolutionsKept); }

// Unchecked access with n and s counted from 1; call soluc_holds(n) first.
float& soluc(int n, int s) noexcept {
  return job::Job().Arrays.SOLUC(ix(n), ix(s));
}
// Requiring room for kSolutionsKept columns makes one check per n enough for any kept solution s.
bool soluc_holds(int n) noexcept {
  const auto& a = job::Job().Arrays.SOLUC;
  return a.allocated() && n >= 1 && static_cast<std::size_t>(n) <= a.extent(0) && a.extent(1) >= kSolutionsKept;
}

// Sets the first item of each number to value_of(n) and moves later items
// bound to n by their multiplier times the first one's change.
template <class V>
void apply_values(int pattern, int phase, int atom_offset, int atom_count, bool domains, V&& value_of) {
  // IANA marks the numbers already met in this walk, so marks left by an earlier walk must go
  // first.
  detail::clear_iana();
  auto& a = job::Job().Arrays;
  detail::walk_items(pattern, phase, atom_offset, atom_count, domains, [&](float& v, int n, float mult) {
    if (static_cast<std::size_t>(n) > a.IANA.size() || static_cast<std::size_t>(n) > a.SHF.size()) return;
    if (a.IANA(ix(n)) == 0) {
      const float nv = value_of(n);
      // The change is taken before v is overwritten, because later items need it. If the first
      // item goes from 0.2 to 0.5, SHF holds 0.3, and a bound item at 0.7 with multiplier -1
      // becomes 0.4.
      a.SHF(ix(n)) = nv - v;
      v = nv;
      a.IANA(ix(n)) = 1;
    } else {
      v += mult * a.SHF(ix(n));
    }
  });
}
}  // namespace

Solution_Store& Solutions() noexcept { return store(); }

// SOLUC keeps its old columns; the cleared flags are what stop Apply_Best_Solution from using
// them.
void Clear_Solution_Store() noexcept {
  store().Best_Solution_Costs.fill(kUnfilledCost);
  store().Filled.fill(false);
}

// Counts the unbroken run from the first slot and stops at the first unfilled one: filled, filled,
// empty, filled gives 2.
int Filled_Solutions() noexcept {
  int n = 0;
  while (n < kSolutionsKept && store().Filled[static_cast<std::size_t>(n)]) ++n;
  return n;
}

namespace detail {
void clear_iana() noexcept {
  auto& a = job::Job().Arrays;
  const int n = npar_bound();
  for (int i = 0; i < n; ++i) a.IANA(static_cast<std::size_t>(i)) = 0;
}

// Numbers and values share a field width of 9, so each value stands under its parameter number, up
// to eight to a line pair. A number that SOLUC does not hold prints as 0.
std::vector<std::string> parameter_table(int s, const std::string& indent) {
  const auto& j = job::Job();
  const int nre = std::clamp(j.Control.Nre, 0, static_cast<int>(j.Arrays.ILI.size()));
  std::vector<std::string> lines;
  const int groups = nre / 8 + 1;
  for (int g = 0; g < groups; ++g) {
    std::string numbers = indent, values = indent;
    for (int i = 8 * g; i < std::min(nre, 8 * g + 8); ++i) {
      const int n = j.Arrays.ILI(static_cast<std::size_t>(i));
      tio::put_i(numbers, n, 9);
      tio::put_f(values, soluc_holds(n) ? soluc(n, s) : 0.0f, 9, 4);
    }
    lines.push_back(numbers);
    lines.push_back(values);
  }
  return lines;
}
}  // namespace detail

// The cost is not compared here: ascending order depends on the caller passing the right position.
void Store_Solution(int pattern, int position, int configuration, int phase, int atom_offset, int atom_count,
                    float cost, int list) {
  const int nsolu = nsolu_bound();
  // Solution 1 is kept whatever Nsolu lists: the run puts it back as its
  // result.
  if (position < 1 || position > std::max(nsolu, 1)) return;
  auto& st = store();
  detail::clear_iana();
  auto& a = job::Job().Arrays;
  if (position < nsolu) {
    // Runs from the last slot down so that each solution is copied before it is overwritten. With
    // nsolu 3 and position 1, 2 moves to 3, then 1 to 2, and the old third is dropped.
    for (int s = nsolu; s > position; --s) {
      st.Best_Solution_Costs[ix(s)] = st.Best_Solution_Costs[ix(s - 1)];
      st.Filled[ix(s)] = st.Filled[ix(s - 1)];
      if (a.SOLUC.allocated())
        for (std::size_t n = 0; n < a.SOLUC.extent(0); ++n) a.SOLUC(n, ix(s)) = a.SOLUC(n, ix(s - 1));
    }
  }
  st.Best_Solution_Costs[ix(position)] = cost;
  st.Filled[ix(position)] = true;
  detail::walk_items(pattern, phase, atom_offset, atom_count, true, [&](float& v, int n, float) {
    if (static_cast<std::size_t>(n) > a.IANA.size() || !soluc_holds(n)) return;
    // Only the first item of each number is stored, the same one that apply_values later sets
    // directly.
    if (a.IANA(ix(n)) != 0) return;
    soluc(n, position) = v;
    a.IANA(ix(n)) = 1;
  });
  if (list == 0) return;
  if (configuration != 1) job::Write_Screen_Line_Value(" -> Parameters of configuration no.: ", configuration, 0.0f, 1);
  for (const std::string& line : detail::parameter_table(position, "")) job::Write_Screen_Line(line);
}

void Apply_Best_Solution(int pattern, int phase, int atom_offset, int atom_count) {
  if (!store().Filled[0] || !job::Job().Arrays.SOLUC.allocated()) return;
  // Walks with the same arguments as Store_Solution, so the first item met for a number is the one
  // whose value was saved.
  apply_values(pattern, phase, atom_offset, atom_count, true,
               [](int n) { return soluc_holds(n) ? soluc(n, 1) : 0.0f; });
}

void Apply_Random_Configuration(int pattern, int phase, int atom_offset, int atom_count) {
  const auto& a = job::Job().Arrays;
  // The draw is made once per parameter number, so bound items share it. Limits 0.2 and 0.6 with a
  // deviate of 0.25 give 0.3; equal limits keep the parameter fixed at that value.
  apply_values(pattern, phase, atom_offset, atom_count, false, [&](int n) {
    const float lo = ix(n) < a.VLIM1.size() ? a.VLIM1(ix(n)) : 0.0f;
    const float hi = ix(n) < a.VLIM2.size() ? a.VLIM2(ix(n)) : 0.0f;
    return lo + (hi - lo) * tavelox::random::uniform_deviate();
  });
}

}  // namespace refine::search
