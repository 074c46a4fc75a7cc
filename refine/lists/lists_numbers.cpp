// Refined-parameter numbers of the job, the fresh numbers of a copy and the
// numbers closed up after a deletion, and the kind-wide moves over the
// registry. A codeword c = sign(m)(10 n + |m|) ties its slot to parameter n
// with multiplier m; a new number is written into the codeword with it (the
// multiplier beside them keeps its value).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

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

// The items of a job of nph phases and npatt patterns whose numbers count,
// in the order of the numbering walk: its pattern slots, its phases' slots
// in its patterns, its atoms, and every stored vector and domain of its
// phases (counted by Nvk and the domain count or not, as a copy renumbers
// them).
template <class F>
void for_each_counted_item(int nph, int npatt, F f) {
  nph = std::clamp(nph, 0, job::kMaxPhases);
  npatt = std::clamp(npatt, 0, job::kMaxPatterns);
  for (int q = 1; q <= npatt; ++q) codes::For_Each_Pattern_Slot_Item(q, f);
  for (int g = 1; g <= nph; ++g) {
    for (int q = 1; q <= npatt; ++q) codes::For_Each_Phase_Slot_Item(g, q, f);
    codes::For_Each_Atom_Item(g, f);
    codes::Phase_Codes_Areas& ca = codes::Phase_Areas(g);
    for (std::size_t v = 0; v < ca.Vectors.size(); ++v)
      for (int c = 1; c <= 3; ++c)
        f(codes::Refinable_Item(codes::Item_Address::Vector_Component(g, static_cast<int>(v) + 1, c),
                                ca.Vectors[v].K[static_cast<std::size_t>(c - 1)]));
    for (std::size_t d = 0; d < ca.Domains.Pop.size(); ++d)
      for (int i = 1; i <= 2; ++i)
        f(codes::Refinable_Item(codes::Item_Address::Domain_Item(g, static_cast<int>(d) + 1, i),
                                ca.Domains.Pop[d][static_cast<std::size_t>(i - 1)]));
  }
}

// The numbers gone in a deletion, ascending, and what the others become.
class Closed_Numbers {
 public:
  explicit Closed_Numbers(std::vector<int> gone) : gone_(std::move(gone)) {}
  bool went(int n) const { return std::binary_search(gone_.begin(), gone_.end(), n); }
  // n less one for every number gone below it.
  int closed(int n) const {
    return n - static_cast<int>(std::lower_bound(gone_.begin(), gone_.end(), n) - gone_.begin());
  }

 private:
  std::vector<int> gone_;
};

// One entry of the list of parameters with limits: its entry-wise values and
// those held under its parameter number.
struct Limit_Entry {
  int number = 0, jpout = 0, flag = 0;
  float lower = 0.0f, upper = 0.0f, step = 0.0f, vx = 0.0f;
  job::FixedText<20> name;
};

// The limits of the parameters that stay under their new numbers, in their
// order; the entries of parameters that went leave the list.
void close_limits(const Closed_Numbers& map) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  int& nre = j.Control.Nre;
  const std::size_t entries =
      std::min({static_cast<std::size_t>(std::max(nre, 0)), a.ILI.size(), a.DVX.size(), a.JPOUT.size(), a.VX.size()});
  if (entries == 0) return;
  // Per-parameter values exist for numbers 1..size of each array.
  auto has = [](const auto& arr, int p) { return p >= 1 && static_cast<std::size_t>(p) <= arr.size(); };
  auto at = [](int p) { return static_cast<std::size_t>(p - 1); };
  std::vector<Limit_Entry> kept;
  for (std::size_t e = 0; e < entries; ++e) {
    Limit_Entry l;
    l.number = a.ILI(e);
    l.step = a.DVX(e), l.jpout = a.JPOUT(e), l.vx = a.VX(e);
    if (has(a.VLIM1, l.number)) l.lower = a.VLIM1(at(l.number));
    if (has(a.VLIM2, l.number)) l.upper = a.VLIM2(at(l.number));
    if (has(a.NAMPAR, l.number)) l.name = a.NAMPAR(at(l.number));
    if (has(a.NUMPAR, l.number)) l.flag = a.NUMPAR(at(l.number));
    // Cleared as the reader clears them before it reads the list.
    if (has(a.VLIM1, l.number)) a.VLIM1(at(l.number)) = 0.0f;
    if (has(a.VLIM2, l.number)) a.VLIM2(at(l.number)) = 0.0f;
    if (has(a.NUMPAR, l.number)) a.NUMPAR(at(l.number)) = 0;
    if (!map.went(l.number)) kept.push_back(l);
  }
  for (std::size_t e = 0; e < entries; ++e) {
    if (e >= kept.size()) {
      a.ILI(e) = 0, a.DVX(e) = 0.0f, a.JPOUT(e) = 0, a.VX(e) = 0.0f;
      continue;
    }
    const Limit_Entry& l = kept[e];
    const int p = l.number >= 1 ? map.closed(l.number) : l.number;
    a.ILI(e) = p, a.DVX(e) = l.step, a.JPOUT(e) = l.jpout, a.VX(e) = l.vx;
    if (has(a.VLIM1, p)) a.VLIM1(at(p)) = l.lower;
    if (has(a.VLIM2, p)) a.VLIM2(at(p)) = l.upper;
    if (has(a.NAMPAR, p)) a.NAMPAR(at(p)) = l.name;
    if (has(a.NUMPAR, p)) a.NUMPAR(at(p)) = l.flag;
  }
  nre = static_cast<int>(kept.size());
}

// The linear restraints of the parameters that stay renumbered; a restraint
// with a term of a parameter that went goes: its value and sigma are those
// of the whole sum.
void close_restraints(const Closed_Numbers& map) {
  job::Job_Data& j = job::Job();
  int& nli = j.Control.NLI;
  const int used = std::clamp(nli, 0, job::kMaxLinearRestraints);
  int kept = 0;
  for (int r = 0; r < used; ++r) {
    job::Linear_Restraint l = j.Linear_Restraints[static_cast<std::size_t>(r)];
    const auto terms = l.Par.begin() + std::clamp(l.N_Coef, 0, job::kMaxRestraintTerms);
    if (std::any_of(l.Par.begin(), terms, [&map](int p) { return map.went(p); })) continue;
    for (auto p = l.Par.begin(); p != terms; ++p)
      if (*p >= 1) *p = map.closed(*p);
    j.Linear_Restraints[static_cast<std::size_t>(kept++)] = l;
  }
  if (kept == used) return;
  for (int r = kept; r < used; ++r) j.Linear_Restraints[static_cast<std::size_t>(r)] = job::Linear_Restraint{};
  nli = kept;
}

}  // namespace

std::vector<int> Used_Numbers(int nph, int npatt) {
  std::vector<int> out;
  for_each_counted_item(nph, npatt, [&out](const codes::Refinable_Item& item) {
    const int n = number_of(item.Stored_Code(), item.Stored_Number());
    if (n > 0) out.push_back(n);
  });
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Close_Number_Gaps(const std::vector<int>& before, int nph, int npatt) {
  const std::vector<int> after = Used_Numbers(nph, npatt);
  std::vector<int> gone;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  if (gone.empty()) return;
  const Closed_Numbers map(std::move(gone));
  for_each_counted_item(nph, npatt, [&map](const codes::Refinable_Item& item) {
    const int old = number_of(item.Stored_Code(), item.Stored_Number());
    if (old <= 0) return;
    const int n = map.closed(old);
    if (n == old) return;
    item.Stored_Code() = recoded(item.Stored_Code(), old, n);
    if (item.Stored_Number() != 0) item.Set_Stored_Number(n);
  });
  close_limits(map);
  close_restraints(map);
  // A count of 0 stays one: the job only calculates.
  int& count = job::Job().Control.Refined_Parameter_Count;
  if (count > 0) count = map.closed(count + 1) - 1;
}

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
  int top = 0;
  // Stored numbers and the numbers the codewords name: a job as read holds
  // only the latter. Only the job as counted: the slots above Nph and NPATT
  // and the atoms behind the last phase's keep what a dropped copy held, and
  // numbers counted from them would leave a hole below the next copy's.
  detail::for_each_counted_item(j.Control.Nph, j.Sizes.NPATT, [&top](const codes::Refinable_Item& item) {
    top = std::max({top, item.Stored_Number(), codes::Parameter_Number_Of(item.Stored_Code())});
  });
  return top;
}

}  // namespace refine::lists
