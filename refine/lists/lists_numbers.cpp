// Refined-parameter numbers of the job and the fresh numbers of a copy, and
// the kind-wide moves over the registry. A codeword c = sign(m)(10 n + |m|)
// ties its slot to parameter n with multiplier m; a new number is written into
// the codeword with it (the multiplier beside them keeps its value).
#include <algorithm>
#include <cmath>
#include <string>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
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

void Number_Map::note(const codes::Refinable_Item& item) {
  const int old = number_of(item.Stored_Code(), item.Stored_Number());
  if (old > 0) fresh(old);
}

void Number_Map::apply(const codes::Refinable_Item& item) {
  const int old = number_of(item.Stored_Code(), item.Stored_Number());
  if (old <= 0) return;
  const int n = fresh(old);
  item.Stored_Code() = recoded(item.Stored_Code(), old, n);
  if (item.Stored_Number() != 0) item.Set_Stored_Number(n);
}

bool Copy_Numbers_Fit(const Number_Map& probe, int highest, std::string_view opening) {
  const int max_param = job::Job().Sizes.MaxPARAM;
  // A codeword past MaxPARAM stops the reading of the file written.
  if (probe.highest() == highest || probe.highest() <= max_param) return true;
  job::Write_Screen_Line(std::string(opening) + " Its refined parameters would be numbered up to " +
                         std::to_string(probe.highest()) + ", past MaxPARAM = " + std::to_string(max_param));
  return false;
}

void Count_Copy_Numbers(int highest, const Number_Map& map) {
  // A count of 0 with codewords kept is a job that only calculates: a count
  // raised here would outlive the copy (nothing lowers it when the copy goes)
  // and turn the job into a refinement. A refining job's numbers run on
  // through the copy's, so its count is their highest, also where an earlier
  // copy that was dropped again had left it higher.
  int& count = job::Job().Control.Refined_Parameter_Count;
  if (count > 0 && map.highest() > highest) count = map.highest();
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
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  int top = 0;
  // Stored numbers and the numbers the codewords name: a job as read holds
  // only the latter.
  auto seen = [&top](int number, float code) { top = std::max({top, number, codes::Parameter_Number_Of(code)}); };
  auto seen_item = [&seen](const codes::Refinable_Item& item) { seen(item.Stored_Number(), item.Stored_Code()); };
  // Only the job as counted: the slots above Nph and NPATT and the atoms
  // behind the last phase's keep what a dropped copy held, and numbers
  // counted from them would leave a hole below the next copy's.
  for (int q = 1; q <= npatt; ++q) codes::For_Each_Pattern_Slot_Item(q, seen_item);
  for (int g = 1; g <= nph; ++g) {
    for (int q = 1; q <= npatt; ++q) codes::For_Each_Phase_Slot_Item(g, q, seen_item);
    codes::For_Each_Atom_Item(g, seen_item);
    // Every stored vector and domain of the phase, counted by Nvk and the
    // domain count or not, as a copy renumbers them.
    const codes::Phase_Codes_Areas& ph = codes::Areas().Phases[static_cast<std::size_t>(g - 1)];
    for (const codes::Propagation_Vector& v : ph.Vectors)
      for (const job::Parameter_Slot& s : v.K) seen(s.Number, s.Code);
    for (const auto& pop : ph.Domains.Pop)
      for (const codes::Domain_Population& d : pop) seen(static_cast<int>(std::lround(d.Number)), d.Code);
  }
  return top;
}

}  // namespace refine::lists
