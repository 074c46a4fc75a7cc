// Internals of the list edits: the fresh refined-parameter numbers of a copy
// and the moves of every registered item of one slot kind.
#ifndef REFINE_LISTS_LISTS_DETAIL_H
#define REFINE_LISTS_LISTS_DETAIL_H

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "refine/codes/codes_walk.h"
#include "refine/job/job_data.h"
#include "refine/lists/lists_edit.h"
#include "refine/lists/lists_registry.h"

namespace refine::lists::detail {

// Numbers n > 0 of a copy mapped to numbers above the job's highest, one per
// distinct n in order of first sight; codes follow as sign(c)(10 n' + |m|).
class Number_Map {
 public:
  explicit Number_Map(int highest) : next_(highest) {}
  int fresh(int n);
  // An item of the walk: its stored number and codeword.
  void apply(const codes::Refinable_Item& item);
  // The item's number mapped without writing it: a dry run over the source
  // of a copy tells the numbers the copy will take.
  void note(const codes::Refinable_Item& item);
  int highest() const noexcept { return next_; }

 private:
  std::vector<std::pair<int, int>> map_;
  int next_;
};

// Whether the numbers a copy takes (probe: the copy's source noted over the
// job's highest) stay within MaxPARAM; otherwise the refusal is written,
// after the opening of the copy's messages.
bool Copy_Numbers_Fit(const Number_Map& probe, int highest, std::string_view opening);
// The refined-parameter count after a copy numbered by map over the job's
// highest: a refining job's count becomes the copy's highest number; a job
// that refines nothing keeps its count.
void Count_Copy_Numbers(int highest, const Number_Map& map);

// The distinct refined-parameter numbers, ascending, of a job of nph phases
// and npatt patterns: those of its pattern slots, its phases' slots in its
// patterns, its atoms and every stored vector and domain of its phases (the
// items Highest_Parameter_Number counts).
std::vector<int> Used_Numbers(int nph, int npatt);
// After a deletion has left the job nph phases and npatt patterns: the
// numbers of `before` (Used_Numbers before the deletion) that nothing refines
// any more close up, every later number moving down by one per number gone
// below it, so that the order and the ties of the parameters that stay and
// each codeword's multiplier are kept. The limits and the linear restraints
// follow their parameters (a limit or a restraint of a parameter that went
// goes with it), and a refining job's count loses the numbers that went.
void Close_Number_Gaps(const std::vector<int>& before, int nph, int npatt);

// A resize of the per-pattern dynamic arrays that can still be taken back:
// the old arrays are held until the object goes (or undo() swaps them back
// and restores the memory total), so a later step of an edit that fails
// leaves the job as it was.
class Pattern_Resize {
 public:
  Pattern_Resize();
  ~Pattern_Resize();
  Pattern_Resize(const Pattern_Resize&) = delete;
  Pattern_Resize& operator=(const Pattern_Resize&) = delete;
  // decrease: column k (1-based) goes; otherwise one column more.
  Edit_Status run(bool decrease, int k);
  void undo() noexcept;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// The move of slots src.. onto dst.. of every moved item with that index,
// each clipped to its own extent and to `used` slots (the job's count).
void Move_Kind(Slot_Kind kind, std::size_t dst, std::size_t src, std::size_t used);
// Slot src copied onto slot dst in every moved item with that index.
void Copy_Kind(Slot_Kind kind, std::size_t dst, std::size_t src);
// Items whose extent follows the job made to hold `slots` slots; false when
// storage could not be had.
bool Grow_Kind(Slot_Kind kind, std::size_t slots);

}  // namespace refine::lists::detail

#endif
