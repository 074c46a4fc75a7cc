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

// The number a slot refines: its codeword's, which a job read from a control
// file holds before any number is stored; a stored number beside a codeword
// that names none (a hand-set pair) otherwise.
int number_of(float code, int stored) {
  const int from_code = codes::Parameter_Number_Of(code);
  return from_code > 0 ? from_code : stored;
}
}  // namespace

void Number_Map::apply(int& number, float& code) {
  const int old = number_of(code, number);
  if (old <= 0) return;
  const int n = fresh(old);
  code = recoded(code, old, n);
  if (number != 0) number = n;
}

void Number_Map::apply(job::Parameter_Slot& s) { apply(s.Number, s.Code); }

void Number_Map::apply(float& number, float& code) {
  const int old = number_of(code, static_cast<int>(std::lround(number)));
  if (old <= 0) return;
  const int n = fresh(old);
  code = recoded(code, old, n);
  if (number != 0.0f) number = static_cast<float>(n);
}

void Number_Map::apply(const codes::Refinable_Item& item) {
  const int old = number_of(item.Stored_Code(), item.Stored_Number());
  if (old <= 0) return;
  const int n = fresh(old);
  item.Stored_Code() = recoded(item.Stored_Code(), old, n);
  if (item.Stored_Number() != 0) item.Set_Stored_Number(n);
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
  // Stored numbers and the numbers the codewords name: a job as read holds
  // only the latter.
  auto seen = [&top](int number, float code) { top = std::max({top, number, codes::Parameter_Number_Of(code)}); };
  auto seen_slot = [&seen](const job::Parameter_Slot& s) { seen(s.Number, s.Code); };
  for (const job::Parameter_Slot& s : job::Global_Parameters().storage()) seen_slot(s);
  for (const job::Parameter_Slot& s : codes::Areas().Laue_Absorption) seen_slot(s);
  for (int g = 1; g <= job::kMaxPhases; ++g)
    for (int p = 1; p <= job::kMaxPatterns; ++p)
      for (int s = 1; s <= job::kPhaseSlots; ++s) seen_slot(j.Phase_Parameters.slot(g, p, s));
  for (const job::Atom_Record& a : j.Phase_Areas.Atom_Data)
    for (std::size_t i = 0; i < a.N.size(); ++i) seen(a.N[i], a.C[i]);
  for (const codes::Phase_Codes_Areas& ph : codes::Areas().Phases) {
    for (const codes::Propagation_Vector& v : ph.Vectors)
      for (const job::Parameter_Slot& s : v.K) seen_slot(s);
    for (const auto& pop : ph.Domains.Pop)
      for (const codes::Domain_Population& d : pop) seen(static_cast<int>(std::lround(d.Number)), d.Code);
  }
  return top;
}

}  // namespace refine::lists
