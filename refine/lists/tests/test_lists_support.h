// Test support of the list edits: every reset the edits touch (the job, the
// codeword areas, the control file's units and scanner, the symmetry state)
// registered with the shared listener, and the tagging of registered items:
// each element of an item gets a tag naming its slot of one kind, so that a
// test reads back which former slot an element holds.
#ifndef REFINE_LISTS_TESTS_TEST_LISTS_SUPPORT_H
#define REFINE_LISTS_TESTS_TEST_LISTS_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes_areas.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/lists/lists_edit.h"
#include "refine/lists/lists_registry.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_resets.h"

namespace refine::lists::test {

inline void Reset_Lists_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
inline const bool kListsResetRegistered = tavelox::test_support::register_reset(&Reset_Lists_State);

// A tag: a marker in the high byte that no default value has, the item's
// position in the registry, and slot + 1 in the low 12 bits (1-byte elements
// keep only the low byte: they are per-pattern items of at most 80 slots).
inline std::uint32_t tag_for(std::size_t item, std::size_t slot) {
  return 0x5A000000u | (static_cast<std::uint32_t>(item & 0xFFF) << 12) | static_cast<std::uint32_t>(slot + 1);
}
inline std::uint32_t tag_mask(std::size_t element_size) {
  return element_size >= 4 ? 0xFFFFFFFFu : (1u << (8 * element_size)) - 1u;
}
// The record tags of non-trivial records hold the whole tag.
inline std::uint32_t masked(const Item_Views& v, std::uint32_t t) { return t & tag_mask(v.element_size); }

inline std::size_t item_index(const Job_Item& item) { return static_cast<std::size_t>(&item - Job_Items().data()); }

// Every element of every slot of the kind tagged with its slot.
inline void tag_item(const Job_Item& item, Slot_Kind kind) {
  const Item_Views v = item.views();
  const Slot_Layout& l = v.layout[static_cast<std::size_t>(kind)];
  if (v.ops == nullptr || l.base == nullptr) return;
  for (std::size_t b = 0; b < l.blocks; ++b)
    for (std::size_t s = 0; s < l.slots; ++s)
      for (std::size_t i = 0; i < l.inner; ++i)
        v.ops->tag(l.base + b * l.stride + (s * l.inner + i) * v.element_size, tag_for(item_index(item), s));
}

// The slot an element's tag names: the tag the element type reads back, or
// else the first aligned word of the element holding a tag of this item (an
// edit may have written a field of it, a count or a parameter number);
// -1 when there is none.
inline long element_slot(const Job_Item& item, const Item_Views& v, const std::byte* e) {
  auto slot_of = [&](std::uint32_t t) -> long {
    const std::uint32_t low = t & (v.element_size >= 2 ? 0xFFFu : 0xFFu);
    if (low >= 1 && masked(v, t) == masked(v, tag_for(item_index(item), low - 1))) return static_cast<long>(low - 1);
    return -1;
  };
  const long direct = slot_of(v.ops->read_tag(e));
  if (direct >= 0 || v.element_size < 8) return direct;
  for (std::size_t k = 0; k + 4 <= v.element_size; k += 4) {
    std::uint32_t t = 0;
    std::memcpy(&t, e + k, 4);
    if ((t >> 24) == 0x5Au && slot_of(t) >= 0) return slot_of(t);
  }
  return -1;
}

// The slot every element of slot s holds (-2 when they disagree).
inline long held_slot(const Job_Item& item, Slot_Kind kind, std::size_t s) {
  const Item_Views v = item.views();
  const Slot_Layout& l = v.layout[static_cast<std::size_t>(kind)];
  long held = -3;
  for (std::size_t b = 0; b < l.blocks; ++b)
    for (std::size_t i = 0; i < l.inner; ++i) {
      const long slot = element_slot(item, v, l.base + b * l.stride + (s * l.inner + i) * v.element_size);
      if (held == -3)
        held = slot;
      else if (held != slot)
        return -2;
    }
  return held;
}

// Every moved or resized item with an index of the kind.
inline std::vector<const Job_Item*> items_of(Slot_Kind kind) {
  std::vector<const Job_Item*> out;
  for (const Job_Item& i : Job_Items())
    if ((i.handling == Handling::Moved || i.handling == Handling::Resized) && i.has(kind)) out.push_back(&i);
  return out;
}

// Whether item x lies inside, or holds, another registered item with an
// index of the kind (a nested member moves with the record around it).
inline bool overlaps_item_of(const Job_Item& x, Slot_Kind kind) {
  const Item_Views v = x.views();
  for (const Job_Item* p : items_of(kind)) {
    if (p == &x) continue;
    const Item_Views w = p->views();
    const bool inside = v.object >= w.object && v.object + v.object_bytes <= w.object + w.object_bytes;
    const bool holds = w.object >= v.object && w.object < v.object + v.object_bytes;
    if (inside || holds) return true;
  }
  return false;
}

// The bytes of an item's member inside the job object.
inline std::vector<unsigned char> object_bytes(const Job_Item& item) {
  const Item_Views v = item.views();
  std::vector<unsigned char> b(v.object_bytes);
  std::memcpy(b.data(), v.object, v.object_bytes);
  return b;
}

// Small dynamic arrays for n patterns (3 reflections, 4 points).
inline void allocate_small_arrays(int n) {
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = n;
  j.Sizes.MaxREFLX = 3;
  j.Sizes.MaxPOINT = 4;
  j.Sizes.MaxPARAM = 2;
  j.Sizes.MaxOVERL = 2;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
}

// The message lines written through the front end.
inline std::vector<std::string> screen_lines() { return control::test::written(); }

}  // namespace refine::lists::test

#endif
