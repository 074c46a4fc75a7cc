// Shifts of refined items: the box limits of a parameter number, the report
// of the parameters the limits stopped, and the one rule by which an item
// takes its shift and its parameter is recorded. SHF holds the shift of a
// parameter per unit multiplier, so that the items of a constraint all move
// by their own multiplier times it whatever the first item's multiplier is.
#include <cmath>
#include <cstdlib>

#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"

namespace refine::cycle {

using namespace detail;

void Apply_Shift_With_Limits(float& value, float shift, float multiplier, int p, int& count) noexcept {
  auto& a = job::Job().Arrays;
  const auto in = [p](const auto& arr) { return p >= 1 && static_cast<std::size_t>(p) <= arr.size(); };
  if (!in(a.NUMPAR) || !in(a.IANA) || !in(a.SHF) || !in(a.VLIM1) || !in(a.VLIM2) ||
      a.NUMPAR(static_cast<std::size_t>(p - 1)) == 0) {
    value += shift;
    return;
  }
  const auto i = static_cast<std::size_t>(p - 1);
  if (a.IANA(i) == 1) {
    value += a.SHF(i) * multiplier;
    return;
  }
  a.IANA(i) = 1;
  const float old = value;
  const float moved = value + shift;
  const auto per_unit = [multiplier](float d) { return multiplier != 0.0f ? d / multiplier : 0.0f; };
  const auto stop = [&](float limit, int signed_p) {
    value = limit;
    a.SHF(i) = per_unit(limit - old);
    ++count;
    if (count >= 1 && static_cast<std::size_t>(count) <= a.JPOUT.size())
      a.JPOUT(static_cast<std::size_t>(count - 1)) = signed_p;
  };
  if (moved < a.VLIM1(i)) {
    stop(a.VLIM1(i), -p);
  } else if (moved > a.VLIM2(i)) {
    stop(a.VLIM2(i), p);
  } else {
    value = moved;
    a.SHF(i) = per_unit(shift);
  }
}

void Write_Out_Of_Limits(bool final_call, int count, int n_refined) {
  const auto& a = job::Job().Arrays;
  const auto both = [final_call](std::string_view layout, std::initializer_list<tx::OutItem> items) {
    put(kOut, layout, items);
    if (final_call) put(kSum, layout, items);
  };
  both("(/,A,/)", {" => WARNING!! the following parameters have gone out of limits!"});
  const int n = std::min(count, static_cast<int>(a.JPOUT.size()));
  for (int k = 1; k <= n; ++k) {
    const int entry = a.JPOUT(static_cast<std::size_t>(k - 1));
    const int p = std::abs(entry);
    if (p < 1 || p > n_refined || static_cast<std::size_t>(p) > a.VLIM1.size()) continue;
    const float fixed = entry < 0 ? a.VLIM1(static_cast<std::size_t>(p - 1)) : a.VLIM2(static_cast<std::size_t>(p - 1));
    both("(A,I3,A,F10.4)", {"  -> Parameter no.: ", p, " Fixed to: ", fixed});
  }
  both("(A)", {" "});
}

Item_Update Update_Refined_Item(float& value, int p, float m, float R, int& out_count, Recorded_Flags& recorded) {
  if (p == 0) return {};
  Item_Update u;
  u.Sigma = std::fabs(m * std::sqrt(std::fabs(rjac(p, p))));
  u.Shift = R * m * vx(p);
  const auto& c = job::Job().Control;
  if (c.Nre != 0 && p <= refined_count())
    Apply_Shift_With_Limits(value, u.Shift, m, p, out_count);
  else
    value += u.Shift;
  if (m > 0.0f && !recorded.recorded(p) && recorded.mark(p)) record_parameter(p, value, u.Sigma, u.Shift);
  return u;
}

}  // namespace refine::cycle
