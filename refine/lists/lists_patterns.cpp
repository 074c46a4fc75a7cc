// Deleting and copying a pattern. Both resize the dynamic arrays first and
// move the fixed-size per-pattern items only after the resize succeeded, so
// a refusal or failure leaves the job as it was. Every registered item with a
// pattern index travels with its pattern, whatever its other indices.
#include <algorithm>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/lists/lists_detail.h"
#include "refine/lists/lists_edit.h"

namespace refine::lists {

namespace {

std::string no_pattern(std::string_view what, int k, int n) {
  return std::string(" => Error ") + std::string(what) + " the Pattern. There is no pattern number " +
         std::to_string(k) + " (the job has " + std::to_string(n) + ")";
}

// The refinable items of pattern q that a copy numbers afresh, in the order
// the fresh numbers are given: its global and Laue-absorption slots, then the
// slots of the job's phases in it. The phase slots above Nph are left as
// copied: they hold what a dropped phase copy left, which counts for nothing,
// and a phase copy overwrites them before they count.
template <class F>
void for_each_renumbered_item(int q, F f) {
  codes::For_Each_Pattern_Slot_Item(q, f);
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int g = 1; g <= nph; ++g) codes::For_Each_Phase_Slot_Item(g, q, f);
}

}  // namespace

Edit_Status Delete_Pattern(int k) {
  job::Job_Data& j = job::Job();
  const int n = j.Sizes.NPATT;
  if (n < 1 || n > Pattern_Slots() || k < 1 || k > n) {
    job::Write_Screen_Line(no_pattern("deleting", k, n));
    return Edit_Status::Refused;
  }
  const int nph = j.Control.Nph;
  const std::vector<int> numbers = detail::Used_Numbers(nph, n);
  detail::Pattern_Resize resize;
  const Edit_Status resized = resize.run(true, k);
  if (resized != Edit_Status::Done) return resized;
  detail::Move_Kind(Slot_Kind::Pattern, static_cast<std::size_t>(k - 1), static_cast<std::size_t>(k),
                    static_cast<std::size_t>(n));
  // The pattern's own refined parameters leave no gap in the numbers: a
  // hole in them stops the refinement of the file written.
  detail::Close_Number_Gaps(numbers, nph, n - 1);
  // The plotted pattern keeps naming the same pattern; pattern 1 when it goes.
  int& plot = j.Control.Plot_Pattern;
  if (plot == k)
    plot = 1;
  else if (plot > k)
    --plot;
  return Edit_Status::Done;
}

Edit_Status Copy_Pattern(int i) {
  job::Job_Data& j = job::Job();
  const int n = j.Sizes.NPATT;
  if (n < 0 || n + 1 > Pattern_Slots()) {
    job::Write_Screen_Line(" => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return Edit_Status::Refused;
  }
  if (i < 1 || i > n) {
    job::Write_Screen_Line(no_pattern("copying", i, n));
    return Edit_Status::Refused;
  }
  const auto target = static_cast<std::size_t>(n);
  const auto source = static_cast<std::size_t>(i - 1);
  // The copy's fresh numbers follow the job's highest; each must still
  // decode when the file is read again.
  const int highest = Highest_Parameter_Number();
  detail::Number_Map probe(highest);
  for_each_renumbered_item(i, [&probe](const codes::Refinable_Item& item) { probe.note(item); });
  if (!detail::Copy_Numbers_Fit(probe, highest, " => Error copying the Pattern.")) return Edit_Status::Refused;
  detail::Pattern_Resize resize;
  const Edit_Status resized = resize.run(false, 0);
  if (resized != Edit_Status::Done) return resized;
  if (!detail::Grow_Kind(Slot_Kind::Pattern, target + 1)) {
    // The one table that grows is made whole before it is swapped in.
    resize.undo();
    job::Write_Screen_Line(" => Error copying the Pattern. No storage for the per-pattern tables");
    return Edit_Status::Failed;
  }
  detail::Copy_Kind(Slot_Kind::Pattern, target, source);
  // The new columns of the dynamic arrays.
  for (const Job_Item& item : Job_Items())
    if (item.handling == Handling::Resized && Slot_Extent(item, Slot_Kind::Pattern) > target)
      Copy_Slots(item, Slot_Kind::Pattern, target, source, 1);
  // The copy's refined parameters become parameters of their own.
  // Pattern n + 1 is walked before NPATT counts it.
  detail::Number_Map map(highest);
  for_each_renumbered_item(n + 1, [&map](const codes::Refinable_Item& item) { map.apply(item); });
  detail::Count_Copy_Numbers(highest, map);
  return Edit_Status::Done;
}

}  // namespace refine::lists
