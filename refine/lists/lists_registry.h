// The job's items as the pattern and phase edits see them: one registry that
// names every member of the job object (refine::job::Job() and the codeword
// areas refine::codes::Areas()) with the slot indices it has (pattern slot,
// phase slot, atom slot) and how each one is laid out in memory, so that the
// edits move and copy whole slices of every item through one generic routine.
// Slots are 0-based here; the edit routines take the 1-based numbers a user
// sees. An item without a slot index is listed too, with the reason it stays.
#ifndef REFINE_LISTS_LISTS_REGISTRY_H
#define REFINE_LISTS_LISTS_REGISTRY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace refine::lists {

enum class Slot_Kind : int { Pattern = 0, Phase = 1, Atom = 2 };
inline constexpr int kSlotKinds = 3;
inline constexpr unsigned kind_bit(Slot_Kind k) noexcept { return 1u << static_cast<unsigned>(k); }
inline constexpr unsigned kPatternBit = kind_bit(Slot_Kind::Pattern);
inline constexpr unsigned kPhaseBit = kind_bit(Slot_Kind::Phase);
inline constexpr unsigned kAtomBit = kind_bit(Slot_Kind::Atom);

// How the edits treat an item.
enum class Handling {
  Moved,    // generic slice moves and copies over each slot index it has
  Resized,  // per-pattern dynamic array whose column count follows the pattern count
  Special,  // edited by code of its own (the reason says which)
  Fixed     // no slot index: never written by the edits (the reason says why)
};

// One slot index of an item in memory: `blocks` runs, block b starting
// b * stride bytes after base, each holding `slots` consecutive slots of
// `inner` elements. A pattern-last item is one block; Phase_Patterns (phase
// fastest) has one block per pattern for its phase index.
struct Slot_Layout {
  std::byte* base = nullptr;
  std::size_t stride = 0;
  std::size_t blocks = 0;
  std::size_t inner = 0;
  std::size_t slots = 0;
};

// Element operations of one element type, generated for it.
struct Item_Ops {
  // n elements from src to dst; overlapping ranges are handled like memmove.
  void (*copy)(std::byte* dst, const std::byte* src, std::size_t n);
  // n elements back to their default value.
  void (*clear)(std::byte* first, std::size_t n);
  // Test support: writes a tag into an element and reads it back.
  void (*tag)(std::byte* element, std::uint32_t tag);
  std::uint32_t (*read_tag)(const std::byte* element);
};

struct Item_Views {
  const std::byte* object = nullptr;  // the member inside the job object
  std::size_t object_bytes = 0;
  std::size_t element_size = 0;
  const Item_Ops* ops = nullptr;
  std::array<Slot_Layout, kSlotKinds> layout{};
};

struct Job_Item {
  std::string_view name;
  std::string_view area;
  unsigned kinds = 0;  // kind_bit of each slot index
  Handling handling = Handling::Fixed;
  std::string_view reason;  // Fixed and Special: why, or by what
  Item_Views (*views)() = nullptr;
  // Items whose slot extent follows the job (tables made to measure): makes
  // room for `slots` slots of the kind, keeping the entries. Null: fixed extent.
  bool (*grow)(Slot_Kind kind, std::size_t slots) = nullptr;

  bool has(Slot_Kind k) const noexcept { return (kinds & kind_bit(k)) != 0; }
};

// Every item of the job, in the order the edits move them.
std::span<const Job_Item> Job_Items() noexcept;
const Job_Item* Find_Job_Item(std::string_view name) noexcept;

// Slots src..src+count-1 of the kind copied onto dst..dst+count-1 in every
// block, overlap handled (a move down in ascending order, up in descending
// order). False, and nothing written, when either range passes the item's
// extent or the item has no such index.
bool Copy_Slots(const Job_Item& item, Slot_Kind kind, std::size_t dst, std::size_t src, std::size_t count);

// Slots first..first+count-1 of the kind back to their defaults in every block.
bool Clear_Slots(const Job_Item& item, Slot_Kind kind, std::size_t first, std::size_t count);

// The slot extent of the item's index of that kind as it stands (0: none).
std::size_t Slot_Extent(const Job_Item& item, Slot_Kind kind);

}  // namespace refine::lists

#endif
