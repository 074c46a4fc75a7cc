// Refined-parameter numbers of the job and the fresh numbers of a copy, and
// the kind-wide moves over the registry. A codeword c = sign(m)(10 n + |m|)
// ties its slot to parameter n with multiplier m; a new number is written into
// the codeword with it (the multiplier beside them keeps its value).
#include <algorithm>
#include <cmath>

#include "refine/codes/codes_areas.h"
#include "refine/lists/lists_detail.h"
#include "refine/lists/lists_edit.h"

namespace refine::lists {

namespace detail {

int Number_Map::fresh(int n) {
  for (const auto& [from, to] : map_)
    if (from == n) return to;
  map_.emplace_back(n, ++next_);
  return next_;
}

namespace {
float recoded(float code, int old_number, int new_number) {
  const double c = static_cast<double>(code);
  const double m = std::fabs(c) - 10.0 * old_number;
  // A code that does not name its slot's number (a stale or hand-set pair) is
  // left alone; the number alone moves.
  if (m < -1.0e-3 || m >= 10.0) return code;
  const double magnitude = 10.0 * new_number + std::max(m, 0.0);
  return static_cast<float>(c < 0.0 ? -magnitude : magnitude);
}
}  // namespace

void Number_Map::apply(int& number, float& code) {
  if (number <= 0) return;
  const int n = fresh(number);
  code = recoded(code, number, n);
  number = n;
}

void Number_Map::apply(job::Parameter_Slot& s) { apply(s.Number, s.Code); }

void Number_Map::apply(float& number, float& code) {
  const int old = static_cast<int>(std::lround(number));
  if (old <= 0) return;
  const int n = fresh(old);
  code = recoded(code, old, n);
  number = static_cast<float>(n);
}

void Number_Map::apply(const codes::Refinable_Item& item) {
  const int old = item.Stored_Number();
  if (old <= 0) return;
  const int n = fresh(old);
  item.Stored_Code() = recoded(item.Stored_Code(), old, n);
  item.Set_Stored_Number(n);
}

void Move_Kind(Slot_Kind kind, std::size_t dst, std::size_t src, std::size_t used) {
  for (const Job_Item& item : Job_Items()) {
    if (item.handling != Handling::Moved || !item.has(kind)) continue;
    const std::size_t end = std::min(used, Slot_Extent(item, kind));
    if (end > src) Copy_Slots(item, kind, dst, src, end - src);
  }
}

void Copy_Kind(Slot_Kind kind, std::size_t dst, std::size_t src) {
  for (const Job_Item& item : Job_Items()) {
    if (item.handling != Handling::Moved || !item.has(kind)) continue;
    const std::size_t extent = Slot_Extent(item, kind);
    if (dst < extent && src < extent) Copy_Slots(item, kind, dst, src, 1);
  }
}

bool Grow_Kind(Slot_Kind kind, std::size_t slots) {
  for (const Job_Item& item : Job_Items())
    if (item.grow != nullptr && item.has(kind) && !item.grow(kind, slots)) return false;
  return true;
}

}  // namespace detail

int Highest_Parameter_Number() {
  const job::Job_Data& j = job::Job();
  int top = 0;
  for (const job::Parameter_Slot& s : job::Global_Parameters().storage()) top = std::max(top, s.Number);
  for (const job::Parameter_Slot& s : codes::Areas().Laue_Absorption) top = std::max(top, s.Number);
  for (int g = 1; g <= job::kMaxPhases; ++g)
    for (int p = 1; p <= job::kMaxPatterns; ++p)
      for (int s = 1; s <= job::kPhaseSlots; ++s) top = std::max(top, j.Phase_Parameters.slot(g, p, s).Number);
  for (const job::Atom_Record& a : j.Phase_Areas.Atom_Data)
    for (const int n : a.N) top = std::max(top, n);
  for (const codes::Phase_Codes_Areas& ph : codes::Areas().Phases) {
    for (const codes::Propagation_Vector& v : ph.Vectors)
      for (const job::Parameter_Slot& s : v.K) top = std::max(top, s.Number);
    for (const auto& pop : ph.Domains.Pop)
      for (const codes::Domain_Population& d : pop) top = std::max(top, static_cast<int>(std::lround(d.Number)));
  }
  return top;
}

}  // namespace refine::lists
