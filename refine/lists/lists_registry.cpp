// The registry of the job's items: one line per member of the job object and
// of the codeword areas. A member added to either object must get its line
// here (the registry test accounts for every byte of both objects), with the
// slot indices it has; the pattern and phase edits then move it.
#include "refine/lists/lists_registry.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::lists {

namespace {

using job::Job;

// ---------------------------------------------------------------------------
// Element operations.
// ---------------------------------------------------------------------------
template <class T>
void copy_elements(std::byte* d, const std::byte* s, std::size_t n) {
  // The count n is in elements of T, not bytes, and both pointers must sit on an element boundary.
  // Copy_Slots keeps to this by stepping in whole slices of inner elements.
  T* dst = reinterpret_cast<T*>(d);
  const T* src = reinterpret_cast<const T*>(s);
  // The direction follows the overlap. Deleting a slot copies a run down by one place (dst = src -
  // 1), so the front must be copied first; a run moved up must start from its back, or it would
  // overwrite elements not yet read. Assignment per element lets records that own strings or
  // vectors copy their contents, which a raw byte move would not.
  if (dst < src)
    std::copy(src, src + n, dst);
  else if (dst > src)
    std::copy_backward(src, src + n, dst + n);
}

// Each of the n elements is assigned a value-initialised T, so numbers become zero and records
// take their member defaults. It is assignment and not a byte fill, because elements that own
// storage must release or reset it properly.
template <class T>
void clear_elements(std::byte* f, std::size_t n) {
  T* p = reinterpret_cast<T*>(f);
  for (std::size_t k = 0; k < n; ++k) p[k] = T{};
}

// Tags of records that own storage: a field the record copies by value.
void tag_object(job::Phase_Symmetry_Data& d, std::uint32_t t) {
  // Tagging is destructive: whatever operators the record held are replaced by a single entry that
  // carries the tag.
  d.Ops.assign(1, job::Operator_Entry{});
  d.Ops[0].Rot_Index = static_cast<int>(t);
  // The tag goes into a second owned list as text as well, though tag_of reads back the operator
  // entry alone.
  d.Sym_Lines.assign(1, std::to_string(t));
}
// A record without operators reads as 0, so tag 0 cannot be told from a record that holds no tag.
std::uint32_t tag_of(const job::Phase_Symmetry_Data& d) {
  return d.Ops.empty() ? 0u : static_cast<std::uint32_t>(d.Ops[0].Rot_Index);
}
void tag_object(codes::Phase_Codes_Areas& a, std::uint32_t t) {
  // The tag is kept as an int and cast back by tag_of; the two conversions cancel, so a value
  // above the int range also comes back unchanged.
  a.Command_Line_Count = static_cast<int>(t);
  a.Space_Group.Op_Symbols.assign(1, tavelox::textio::FixedText<50>(std::to_string(t)));
}
std::uint32_t tag_of(const codes::Phase_Codes_Areas& a) { return static_cast<std::uint32_t>(a.Command_Line_Count); }

// Writes tag t over one element, destroying its value. A plain type takes it as raw bytes; a type
// that owns storage goes to an overload of tag_object.
template <class T>
void tag_element(std::byte* e, std::uint32_t t) {
  // The choice must be made at compile time: writing bytes over a record with vectors would wreck
  // their pointers, and tag_object has no overload for the plain types. A new element type that is
  // not trivially copyable needs its own tag_object and tag_of before it can be registered. In the
  // byte loop the last piece is cut to fit: a 10-byte element takes 4, 4 and 2 bytes.
  if constexpr (std::is_trivially_copyable_v<T>) {
    // The tag repeated over the element's bytes (raw bytes: no value of the
    // type is formed, so a logical holding a tag is never read as one).
    for (std::size_t k = 0; k < sizeof(T); k += sizeof(t)) std::memcpy(e + k, &t, std::min(sizeof(t), sizeof(T) - k));
  } else {
    tag_object(*reinterpret_cast<T*>(e), t);
  }
}

// The counterpart of tag_element: it reads the first copy of the tag and does not check that the
// repeats behind it agree.
template <class T>
std::uint32_t read_element_tag(const std::byte* e) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    // Starting from zero matters for elements narrower than the tag, where only some of its bytes
    // are filled. On a little-endian machine tag 300 in a one-byte element reads back as 44, so a
    // comparison must allow for the element's size.
    std::uint32_t t = 0;
    std::memcpy(&t, e, std::min(sizeof(t), sizeof(T)));
    return t;
  } else {
    return tag_of(*reinterpret_cast<const T*>(e));
  }
}

// One constant table of operations per element type. Item_Views keeps a pointer to it, which stays
// valid because the table has static storage.
template <class T>
inline constexpr Item_Ops kOps{&copy_elements<T>, &clear_elements<T>, &tag_element<T>, &read_element_tag<T>};

// ---------------------------------------------------------------------------
// Layout builders.
// ---------------------------------------------------------------------------
template <class T>
std::byte* bytes_of(T* p) {
  return reinterpret_cast<std::byte*>(p);
}

// Describes blocks that lie back to back, each with `slots` slots of `inner` consecutive elements.
// Slot s of block b, both from 0, starts at base + b * stride + s * inner * sizeof(T). With 2
// blocks, inner 3 and 4 slots, the stride is 12 elements and slot 1 of block 1 starts at element
// 15.
template <class T>
Slot_Layout flat(T* base, std::size_t blocks, std::size_t inner, std::size_t slots) {
  return {bytes_of(base), inner * slots * sizeof(T), blocks, inner, slots};
}

// Records the address and size of the member itself. For a vector or dynamic array this is the
// holder object alone; its elements live elsewhere and are reached through a layout. No operations
// and no layout are set here.
template <class M>
Item_Views object(const M& m) {
  Item_Views v;
  v.object = reinterpret_cast<const std::byte*>(&m);
  v.object_bytes = sizeof(M);
  v.element_size = sizeof(M);
  return v;
}

// Replaces the member's whole size by that of one element and attaches the element's operations.
// Both must name the same E as the layout built afterwards, since Copy_Slots computes its byte
// offsets from element_size.
template <class E>
Item_Views typed(Item_Views v) {
  v.element_size = sizeof(E);
  v.ops = &kOps<E>;
  return v;
}

// A member without a slot index.
template <class M>
Item_Views fixed(M& m) {
  return object(m);
}

// An array of slots of one kind.
template <class E, std::size_t N>
Item_Views slots(std::array<E, N>& a, Slot_Kind k) {
  // One block with one element per slot, so moving a slot moves exactly one E.
  Item_Views v = typed<E>(object(a));
  v.layout[static_cast<std::size_t>(k)] = flat(a.data(), 1, 1, N);
  return v;
}

// Phase x pattern, the phase slot fastest.
template <class E, std::size_t N>
Item_Views phase_by_pattern(std::array<E, N>& a) {
  constexpr std::size_t ph = job::kMaxPhases, pa = job::kMaxPatterns;
  // Both layouts below divide the same storage, so the array must be exactly phases times patterns
  // long; otherwise a slot would run past the end or land in a wrong column.
  static_assert(N == ph * pa);
  Item_Views v = typed<E>(object(a));
  // Phase g of pattern q, both from 1, is element (g - 1) + ph * (q - 1). A phase slot is
  // therefore a single element repeated in each of the pa pattern blocks.
  v.layout[static_cast<std::size_t>(Slot_Kind::Phase)] = flat(a.data(), pa, 1, ph);
  // The same storage seen by pattern is one block whose slots are runs of ph elements, so a
  // pattern travels with the entries of all its phase slots, in use or not.
  v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(a.data(), 1, ph, pa);
  return v;
}

// An array member of each record of an array of records: the index of the
// member's array is of kind `k` (the records' own index is the outer item's).
template <class S, std::size_t N, class E, std::size_t M>
Item_Views nested(std::array<S, N>& outer, std::array<E, M> S::*member, Slot_Kind k) {
  // The byte range covers the member in the first record only, and lies inside the range of the
  // item that holds the whole outer array.
  Item_Views v = typed<E>(object(outer[0].*member));
  // The stride is the size of the outer record, not of the member: the member's array recurs once
  // in each of the N records. Moving a slot of kind k thus touches all the outer records, such as
  // a pattern's entry in the microstructure of every phase slot.
  v.layout[static_cast<std::size_t>(k)] = {bytes_of((outer[0].*member).data()), sizeof(S), N, 1, M};
  return v;
}

// A per-pattern dynamic array: its column is the pattern slot.
template <class E>
Item_Views columns(job::Dynamic_Array<E>& a, int pattern_dimension) {
  // An array that is unallocated or empty gets no layout. Its Slot_Extent is then 0, and the
  // pattern moves pass over it without an error.
  Item_Views v = typed<E>(object(a));
  if (a.allocated() && a.size() > 0) {
    std::size_t inner = 1;
    // pattern_dimension counts from 0, and the extents before it give the elements per pattern.
    // WGHT passes 0, so inner stays 1; REFS passes 2, so inner is the product of its first two
    // extents.
    for (int d = 0; d < pattern_dimension; ++d) inner *= a.extent(d);
    const std::size_t cols = a.extent(pattern_dimension);
    // This holds only when no dimension longer than one follows the pattern dimension. Otherwise a
    // pattern's elements would not be one contiguous run, and the array is left without a layout.
    if (inner * cols == a.size())
      v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(a.data(), 1, inner, cols);
  }
  return v;
}

job::Job_Data& J() { return Job(); }
codes::Codes_Areas& C() { return codes::Areas(); }

// Here the parameter slot runs fastest, then the pattern, then the phase, the reverse nesting of
// phase_by_pattern. Parameter i of pattern q of phase g, all from 1, is element (g - 1) * pa * s +
// (q - 1) * s + (i - 1).
Item_Views phase_parameters() {
  auto& t = J().Phase_Parameters;
  // The views reach every slot by its address: every block may be written.
  t.Mark_All();
  Item_Views v = typed<job::Parameter_Slot>(object(t));
  job::Parameter_Slot* base = &t.slot(1, 1, 1);
  constexpr std::size_t ph = job::kMaxPhases, pa = job::kMaxPatterns, s = job::kPhaseSlots;
  // A phase is one contiguous run of pa * s slots, so it moves in a single copy.
  v.layout[static_cast<std::size_t>(Slot_Kind::Phase)] = flat(base, 1, pa * s, ph);
  // A pattern is a run of s slots inside each phase, so moving it takes ph copies, one per phase
  // block.
  v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(base, ph, s, pa);
  return v;
}

// A pattern-major block of parameter slots, s slots per pattern.
Item_Views pattern_blocks(std::vector<job::Parameter_Slot>& g, std::size_t s) {
  Item_Views v = typed<job::Parameter_Slot>(object(g));
  // A size that is not a whole number of patterns gives no layout, so a partly filled block cannot
  // be shifted by mistake. Otherwise the number of pattern slots follows from the size: 12 entries
  // with s = 4 make 3.
  if (!g.empty() && g.size() % s == 0)
    v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(g.data(), 1, s, g.size() / s);
  return v;
}

Item_Views laue_files() {
  auto& r = J().Reader;
  Item_Views v = typed<tavelox::textio::FixedText<80>>(object(r.Laue_Files));
  // Zero or negative rows per pattern count as none. The sign is tested before the cast, because a
  // negative int would become a huge unsigned size.
  const std::size_t per = r.Laue_Files_Per_Pattern > 0 ? static_cast<std::size_t>(r.Laue_Files_Per_Pattern) : 0;
  // The list is accepted only at its full length for the maximum number of patterns. A layout
  // therefore always has kMaxPatterns slots, and a pattern copy needs no growth here.
  if (per > 0 && r.Laue_Files.size() == per * job::kMaxPatterns)
    v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(r.Laue_Files.data(), 1, per, job::kMaxPatterns);
  return v;
}

// Each phase is one column of Rows consecutive records. The layout is given only while Rows,
// Columns and the length of Records agree, so code that changes one of them must change the others
// with it.
Item_Views vector_modes() {
  auto& t = J().Phase_Areas.Vector_Modes;
  Item_Views v = typed<job::Vector_Mode_Record>(object(t));
  // Clamped before the cast, so a negative dimension becomes 0 and the table counts as empty.
  const auto rows = static_cast<std::size_t>(std::max(t.Rows, 0));
  const auto cols = static_cast<std::size_t>(std::max(t.Columns, 0));
  if (t.allocated && rows * cols == t.Records.size() && !t.Records.empty())
    v.layout[static_cast<std::size_t>(Slot_Kind::Phase)] = flat(t.Records.data(), 1, rows, cols);
  return v;
}

// Columns for `slots` phases, the records kept; an unmade table stays unmade.
bool grow_vector_modes(Slot_Kind kind, std::size_t slots) {
  // Nothing to do counts as success: Grow_Kind calls this for a pattern as well, and an unmade or
  // already wide enough table must not make the copy fail.
  auto& t = J().Phase_Areas.Vector_Modes;
  if (kind != Slot_Kind::Phase || !t.allocated || static_cast<std::size_t>(std::max(t.Columns, 0)) >= slots)
    return true;
  if (slots > static_cast<std::size_t>(job::kMaxPhases)) return false;
  try {
    // The enlarged table is built beside the old one, so a failed allocation leaves the old one
    // whole.
    std::vector<job::Vector_Mode_Record> grown(static_cast<std::size_t>(std::max(t.Rows, 0)) * slots);
    // A plain copy from the front is enough because columns are added at the end. With 3 rows, row
    // 2 of column 2 is element 4 whatever the number of columns.
    std::copy(t.Records.begin(), t.Records.end(), grown.begin());
    t.Records.swap(grown);
    // Columns changes together with Records; if it lagged behind, vector_modes would find a length
    // that does not match and give no layout.
    t.Columns = static_cast<int>(slots);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The reflection runs fastest, then the phase, then the pattern. With 5 reflections, 2 phases and
// 3 patterns there are 30 entries: a phase slot is 5 entries in each of 3 blocks of 10, and a
// pattern slot is one run of 10.
Item_Views special_reflections() {
  auto& t = J().Phase_Areas.Special_Reflection_Indices;
  Item_Views v = typed<std::array<int, 4>>(object(t));
  const auto r = static_cast<std::size_t>(std::max(t.Reflections, 0));
  const auto ph = static_cast<std::size_t>(std::max(t.Phases, 0));
  const auto pa = static_cast<std::size_t>(std::max(t.Patterns, 0));
  if (t.allocated && r * ph * pa == t.Entries.size() && !t.Entries.empty()) {
    v.layout[static_cast<std::size_t>(Slot_Kind::Phase)] = flat(t.Entries.data(), pa, r, ph);
    v.layout[static_cast<std::size_t>(Slot_Kind::Pattern)] = flat(t.Entries.data(), 1, r * ph, pa);
  }
  return v;
}

// Room for `slots` phases or patterns, the entries kept and counted in the
// job's memory total as the reader counts the table.
bool grow_special_reflections(Slot_Kind kind, std::size_t slots) {
  job::Job_Data& j = J();
  auto& t = j.Phase_Areas.Special_Reflection_Indices;
  // A table that was never made stays so, and the copy goes on without it.
  if (!t.allocated) return true;
  const std::size_t cap = kind == Slot_Kind::Phase ? job::kMaxPhases : job::kMaxPatterns;
  // The request is refused before anything is built, so the table and the memory total are
  // unchanged.
  if (slots > cap) return false;
  int phases = t.Phases, patterns = t.Patterns;
  // Only the dimension asked for can grow, and max keeps it from shrinking. A table that already
  // has room, perhaps from an earlier copy, is kept as it is.
  if (kind == Slot_Kind::Phase) phases = std::max(phases, static_cast<int>(slots));
  if (kind == Slot_Kind::Pattern) patterns = std::max(patterns, static_cast<int>(slots));
  if (phases == t.Phases && patterns == t.Patterns) return true;
  try {
    job::Special_Reflection_Table grown;
    grown.allocated = true;
    grown.Reflections = t.Reflections;
    grown.Phases = phases;
    grown.Patterns = patterns;
    grown.Entries.assign(static_cast<std::size_t>(std::max(t.Reflections, 0)) * static_cast<std::size_t>(phases) *
                             static_cast<std::size_t>(patterns),
                         std::array<int, 4>{});
    // The entries are carried over by index and not as one run, because a larger phase count moves
    // the later patterns. With 5 reflections and phases going from 2 to 3, the first entry of
    // pattern 2 shifts from element 10 to element 15. Entries of the added phases or patterns stay
    // zero until Copy_Kind fills them.
    for (int p = 1; p <= t.Patterns; ++p)
      for (int n = 1; n <= t.Phases; ++n)
        for (int r = 1; r <= t.Reflections; ++r) grown.at(r, n, p) = t.at(r, n, p);
    // The difference must be taken before the move, while t still has its old size. By now the new
    // table is complete, so the total is not changed for a growth that ran out of memory.
    j.Allocated_Memory += static_cast<std::int64_t>(grown.bytes()) - static_cast<std::int64_t>(t.bytes());
    t = std::move(grown);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

constexpr unsigned kNone = 0;
// An item with both bits takes part in the edits of either kind, and its views must supply a
// layout for each.
constexpr unsigned kPP = kPatternBit | kPhaseBit;

using H = Handling;
using S = Slot_Kind;

// These texts tell a reader why an item is not moved; the edits decide by handling and kind bits
// and do not look at them.
constexpr std::string_view kRunSize = "a run-time dimension, fixed for the run";
constexpr std::string_view kParameterSized = "sized by MaxPARAM or MaxOVERL: no pattern index";
// Move_Kind and Copy_Kind skip the items marked Resized, because the resize itself drops or adds
// their column. Copy_Pattern then fills the added column in a loop of its own.
constexpr std::string_view kResized = "Decrease_Patterns / Increase_Patterns";

// The registry. Order: the static per-pattern items, the per-phase items,
// the atom items, the dynamic arrays, then the members without a slot index.
// A new item of the job: one line here, with its kinds and handling.
// clang-format off
const Job_Item kItems[] = {
    // Run_File_Names.
    {"Resolution_File_Names", "Run_File_Names", kPatternBit, H::Moved, {}, [] { return slots(J().Files.Resolution_File_Names, S::Pattern); }},
    {"Data_File_Names", "Run_File_Names", kPatternBit, H::Moved, {}, [] { return slots(J().Files.Data_File_Names, S::Pattern); }},
    {"Data_File_Extensions", "Run_File_Names", kPatternBit, H::Moved, {}, [] { return slots(J().Files.Data_File_Extensions, S::Pattern); }},
    {"Int", "Run_File_Names", kPatternBit, H::Moved, {}, [] { return slots(J().Files.Int, S::Pattern); }},
    {"Control_Code", "Run_File_Names", kNone, H::Fixed, "the job's name", [] { return fixed(J().Files.Control_Code); }},
    {"Title", "Run_File_Names", kNone, H::Fixed, "the job's title", [] { return fixed(J().Files.Title); }},
    {"Date_Line", "Run_File_Names", kNone, H::Fixed, "the run's date", [] { return fixed(J().Files.Date_Line); }},
    {"Date_Values", "Run_File_Names", kNone, H::Fixed, "the run's date", [] { return fixed(J().Files.Date_Values); }},
    // Run_Sizes.
    {"Pattern_Flag", "Run_Sizes", kPatternBit, H::Moved, {}, [] { return slots(J().Sizes.Pattern_Flag, S::Pattern); }},
    {"NPTS", "Run_Sizes", kPatternBit, H::Moved, {}, [] { return slots(J().Sizes.NPTS, S::Pattern); }},
    {"Spr_File_Name", "Run_Sizes", kPatternBit, H::Moved, {}, [] { return slots(J().Sizes.Spr_File_Name, S::Pattern); }},
    {"NPATT", "Run_Sizes", kNone, H::Fixed, "the pattern count: the caller's to change", [] { return fixed(J().Sizes.NPATT); }},
    {"MaxPOINT", "Run_Sizes", kNone, H::Fixed, kRunSize, [] { return fixed(J().Sizes.MaxPOINT); }},
    {"MaxREFLX", "Run_Sizes", kNone, H::Fixed, kRunSize, [] { return fixed(J().Sizes.MaxREFLX); }},
    {"MaxPARAM", "Run_Sizes", kNone, H::Fixed, kRunSize, [] { return fixed(J().Sizes.MaxPARAM); }},
    {"MaxOVERL", "Run_Sizes", kNone, H::Fixed, kRunSize, [] { return fixed(J().Sizes.MaxOVERL); }},
    // Per-pattern records.
    {"Patterns", "Pattern_Control", kPatternBit, H::Moved, {}, [] { return slots(J().Patterns, S::Pattern); }},
    {"Resolution", "Resolution_Tables", kPatternBit, H::Moved, {}, [] { return slots(J().Resolution, S::Pattern); }},
    {"Global", "Global_Pattern_Parameters", kPatternBit, H::Moved, {}, [] { return pattern_blocks(job::Global_Parameters().storage(), job::kGlobalPatternSlots); }},
    {"Laue_Absorption", "Codes_Areas", kPatternBit, H::Moved, {}, [] { return pattern_blocks(C().Laue_Absorption, codes::kLaueAbsorptionSlots); }},
    {"Phase_Parameters", "Phase_Parameters", kPP, H::Moved, {}, phase_parameters},
    {"Phase_Patterns", "Phase_Pattern_Control", kPP, H::Moved, {}, [] { return phase_by_pattern(J().Phase_Areas.Phase_Patterns); }},
    {"Shape_Tables", "Profile_Areas", kPP, H::Moved, {}, [] { return phase_by_pattern(J().Profiles.Shape_Tables); }},
    {"Species_Table", "Profile_Areas", kPatternBit, H::Moved, {}, [] { return slots(J().Profiles.Species_Table, S::Pattern); }},
    {"Special_Reflection_Indices", "Phase_Data", kPP, H::Moved, {}, special_reflections, grow_special_reflections},
    // Control_File_Reader_State.
    {"Vary_Line", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Vary_Line, S::Pattern); }},
    {"Fix_Line", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Fix_Line, S::Pattern); }},
    {"Vary_Given", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Vary_Given, S::Pattern); }},
    {"Fix_Given", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Fix_Given, S::Pattern); }},
    {"Vary_Line_Number", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Vary_Line_Number, S::Pattern); }},
    {"Fix_Line_Number", "Control_File_Reader_State", kPatternBit, H::Moved, {}, [] { return slots(J().Reader.Fix_Line_Number, S::Pattern); }},
    {"Laue_Files", "Control_File_Reader_State", kPatternBit, H::Moved, {}, laue_files},
    {"Laue_Files_Per_Pattern", "Control_File_Reader_State", kNone, H::Fixed, "the row count of Laue_Files", [] { return fixed(J().Reader.Laue_Files_Per_Pattern); }},
    {"Listing_Unit", "Control_File_Reader_State", kNone, H::Fixed, "reader state", [] { return fixed(J().Reader.Listing_Unit); }},
    {"Unit", "Control_File_Reader_State", kNone, H::Fixed, "reader state", [] { return fixed(J().Reader.Unit); }},
    {"Line", "Control_File_Reader_State", kNone, H::Fixed, "reader line buffer", [] { return fixed(J().Reader.Line); }},
    {"Type_String", "Control_File_Reader_State", kNone, H::Fixed, "reader line buffer", [] { return fixed(J().Reader.Type_String); }},
    {"Format", "Control_File_Reader_State", kNone, H::Fixed, "reader line buffer", [] { return fixed(J().Reader.Format); }},
    {"Listing_Switch", "Control_File_Reader_State", kNone, H::Fixed, "reader state", [] { return fixed(J().Reader.Listing_Switch); }},
    {"Single_Pattern_Layout", "Control_File_Reader_State", kNone, H::Fixed, "the layout of the file", [] { return fixed(J().Reader.Single_Pattern_Layout); }},
    // Per-phase items.
    {"Phases", "Phase_Control", kPhaseBit, H::Moved, {}, [] { return slots(J().Phase_Areas.Phases, S::Phase); }},
    {"Symmetry", "Phase_Symmetry_Data", kPhaseBit, H::Moved, {}, [] { return slots(J().Phase_Areas.Symmetry, S::Phase); }},
    {"Codes_Phases", "Phase_Codes_Areas", kPhaseBit, H::Moved, {}, [] { return slots(C().Phases, S::Phase); }},
    {"Microstructure", "Profile_Areas", kPhaseBit, H::Moved, {}, [] { return slots(J().Profiles.Microstructure, S::Phase); }},
    {"Phase_Cell_Table", "Profile_Areas", kPatternBit, H::Moved, {}, [] { return nested(J().Profiles.Microstructure, &job::Phase_Microstructure::Phase_Cell_Table, S::Pattern); }},
    {"Microstructure_Irf", "Profile_Areas", kPatternBit, H::Moved, {}, [] { return nested(J().Profiles.Microstructure, &job::Phase_Microstructure::Irf, S::Pattern); }},
    {"Intensity_Data_Type", "Profile_Areas", kPatternBit, H::Moved, {}, [] { return nested(J().Profiles.Microstructure, &job::Phase_Microstructure::Intensity_Data_Type, S::Pattern); }},
    {"Vector_Modes", "Phase_Data", kPhaseBit, H::Moved, {}, vector_modes, grow_vector_modes},
    {"No_Refined_Atoms_Flag", "Least_Squares_Cycle_State", kPhaseBit, H::Moved, {}, [] { return slots(J().Cycle.No_Refined_Atoms_Flag, S::Phase); }},
    {"Phase_Recip_Cart_Matrix", "Least_Squares_Cycle_State", kPhaseBit, H::Moved, {}, [] { return slots(J().Cycle.Phase_Recip_Cart_Matrix, S::Phase); }},
    // Atom items.
    {"Atom_Data", "Atom_Data", kAtomBit, H::Moved, {}, [] { return slots(J().Phase_Areas.Atom_Data, S::Atom); }},
    {"Atom_Species", "Profile_Areas", kAtomBit, H::Moved, {}, [] { return nested(J().Profiles.Species_Table, &job::Species_Table_Type::Atom_Species, S::Atom); }},
    {"Atom_Magnetic_Species", "Profile_Areas", kAtomBit, H::Moved, {}, [] { return nested(J().Profiles.Species_Table, &job::Species_Table_Type::Atom_Magnetic_Species, S::Atom); }},
    {"Models", "Phase_Data", kAtomBit, H::Special, "records numbered over the atoms in atom order (Atom_Record::Spc): the phase edits renumber them", [] { return fixed(J().Phase_Areas.Models); }},
    // Dynamic arrays with a pattern column.
    {"SPEC_REF", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.SPEC_REF, 1); }},
    {"IREFS", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.IREFS, 1); }},
    {"extraSXinfo", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.extraSXinfo, 1); }},
    {"MLT", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.MLT, 1); }},
    {"ICOD", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.ICOD, 1); }},
    {"IHKL", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.IHKL, 1); }},
    {"FF", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.FF, 1); }},
    {"FHASEN", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.FHASEN, 1); }},
    {"HALFL", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.HALFL, 1); }},
    {"HALFG", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.HALFG, 1); }},
    {"GAM", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.GAM, 1); }},
    {"GGI", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.GGI, 1); }},
    {"CCI", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.CCI, 1); }},
    {"ALFI", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.ALFI, 1); }},
    {"BETI", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.BETI, 1); }},
    {"SL_I", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.SL_I, 1); }},
    {"DL_I", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.DL_I, 1); }},
    {"ASFA", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.ASFA, 1); }},
    {"BSFA", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.BSFA, 1); }},
    {"FOBS", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.FOBS, 1); }},
    {"SIGM", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.SIGM, 1); }},
    {"CORR", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.CORR, 1); }},
    {"REFS", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.REFS, 2); }},
    {"TXV", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.TXV, 1); }},
    {"Y", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.Y, 1); }},
    {"VAR", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.VAR, 1); }},
    {"YC", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.YC, 1); }},
    {"BK", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.BK, 1); }},
    {"KR", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.KR, 1); }},
    {"IWW", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.IWW, 1); }},
    {"WGHT", "Dynamic_Arrays", kPatternBit, H::Resized, kResized, [] { return columns(J().Arrays.WGHT, 0); }},
    {"Reflection_Magnetic_Store", "Job_Data", kPatternBit, H::Resized, kResized, [] { return columns(J().Reflection_Magnetic_Store, 1); }},
    {"Code_ph", "Dynamic_Arrays", kPatternBit, H::Moved, {}, [] { return columns(J().Arrays.Code_ph, 1); }},
    {"NAMPAR", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.NAMPAR); }},
    {"ILI", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.ILI); }},
    {"NUMPAR", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.NUMPAR); }},
    {"JPOUT", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.JPOUT); }},
    {"IANA", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.IANA); }},
    {"SHF", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.SHF); }},
    {"VLIM1", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.VLIM1); }},
    {"VLIM2", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.VLIM2); }},
    {"VL_Ch", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.VL_Ch); }},
    {"DERIV", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.DERIV); }},
    {"VX", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.VX); }},
    {"DVX", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.DVX); }},
    {"VALX", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.VALX); }},
    {"SVALX", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.SVALX); }},
    {"RJAC", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.RJAC); }},
    {"TANN", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.TANN); }},
    {"TANN2", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.TANN2); }},
    {"HSS", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.HSS); }},
    {"DERSTO", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.DERSTO); }},
    {"SOLUC", "Dynamic_Arrays", kNone, H::Fixed, kParameterSized, [] { return fixed(J().Arrays.SOLUC); }},
    {"Mhv", "Dynamic_Arrays", kNone, H::Fixed, "MaxREFLX rows of the pattern being computed: no pattern index", [] { return fixed(J().Arrays.Mhv); }},
    // Members without a slot index.
    {"Front_End", "Job_Data", kNone, H::Fixed, "the program's front end", [] { return fixed(J().Front_End); }},
    {"Control", "Run_Control", kNone, H::Special, "run-wide values; Plot_Pattern follows its pattern, and Refined_Parameter_Count covers the numbers of a copy", [] { return fixed(J().Control); }},
    {"Profile_Intensity", "Phase_Data", kNone, H::Fixed, "the global search's one profile file", [] { return fixed(J().Phase_Areas.Profile_Intensity); }},
    {"Symmetry_Modes_Used", "Phase_Data", kNone, H::Fixed, "run-wide switch", [] { return fixed(J().Phase_Areas.Symmetry_Modes_Used); }},
    {"Bas_Real", "Phase_Data", kNone, H::Fixed, "the run's basis functions, indexed by function, representation and operator", [] { return fixed(J().Phase_Areas.Bas_Real); }},
    {"Bas_Imag", "Phase_Data", kNone, H::Fixed, "the run's basis functions, indexed by function, representation and operator", [] { return fixed(J().Phase_Areas.Bas_Imag); }},
    {"Current_Profile_Values", "Profile_Areas", kNone, H::Fixed, "the peak being evaluated", [] { return fixed(J().Profiles.Current_Profile_Values); }},
    {"Numerical_Profile_Tables", "Profile_Areas", kNone, H::Fixed, "the run's one numerical profile", [] { return fixed(J().Profiles.Numerical_Profile_Tables); }},
    {"Linear_Restraints", "Job_Data", kNone, H::Fixed, "run-wide, over refined-parameter numbers", [] { return fixed(J().Linear_Restraints); }},
    {"Magnetic_Domain_Sets", "Job_Data", kNone, H::Fixed, "run-wide MAGDOM sets", [] { return fixed(J().Magnetic_Domain_Sets); }},
    {"Allocated_Memory", "Job_Data", kNone, H::Special, "moved by the resize by the bytes taken and freed", [] { return fixed(J().Allocated_Memory); }},
    {"Allocation_Limit", "Job_Data", kNone, H::Fixed, "the run's memory cap", [] { return fixed(J().Allocation_Limit); }},
    {"Derivative_Switch", "Least_Squares_Cycle_State", kNone, H::Fixed, "cycle state", [] { return fixed(J().Cycle.Derivative_Switch); }},
    {"Cycle_Number", "Least_Squares_Cycle_State", kNone, H::Fixed, "cycle state", [] { return fixed(J().Cycle.Cycle_Number); }},
    {"Working_Cell", "Codes_Areas", kNone, H::Fixed, "work area of the cell constraints", [] { return fixed(C().Working_Cell); }},
    {"Working_Metric", "Codes_Areas", kNone, H::Fixed, "work area of the cell constraints", [] { return fixed(C().Working_Metric); }},
    {"Maximum_Lcode", "Codes_Areas", kNone, H::Fixed, "work value of the constraints", [] { return fixed(C().Maximum_Lcode); }},
};
// clang-format on

bool layout_for(const Job_Item& item, Slot_Kind kind, Item_Views& v, Slot_Layout& l) {
  // False means that the item cannot be addressed by this kind: it lacks the kind, has no views,
  // or its storage has no usable layout at present. The contents of v and l must not be used then.
  if (!item.has(kind) || item.views == nullptr) return false;
  // The views are built anew on each call, since growing a table or resizing the arrays replaces
  // the storage. A layout kept across such a step could point at freed memory.
  v = item.views();
  l = v.layout[static_cast<std::size_t>(kind)];
  return v.ops != nullptr && l.base != nullptr && l.slots > 0;
}

}  // namespace

// The table has static storage, so the span, and pointers to its items, stay valid for the whole
// run.
std::span<const Job_Item> Job_Items() noexcept { return kItems; }

// A linear search for an exact, case-sensitive name; the first match is returned, and an unknown
// name gives a null pointer that the caller must test.
const Job_Item* Find_Job_Item(std::string_view name) noexcept {
  for (const Job_Item& i : kItems)
    if (i.name == name) return &i;
  return nullptr;
}

// Counts the slots the storage has room for, not those the job uses. Zero also covers an
// unallocated array or a missing kind, which lets Move_Kind clip its range with a plain min and
// skip such items.
std::size_t Slot_Extent(const Job_Item& item, Slot_Kind kind) {
  Item_Views v;
  Slot_Layout l;
  return layout_for(item, kind, v, l) ? l.slots : 0;
}

bool Copy_Slots(const Job_Item& item, Slot_Kind kind, std::size_t dst, std::size_t src, std::size_t count) {
  // Copying nothing succeeds before the item is even looked at, so a phase without atoms can be
  // copied through the same calls as any other.
  if (count == 0) return true;
  Item_Views v;
  Slot_Layout l;
  if (!layout_for(item, kind, v, l)) return false;
  // Slots count from 0. The two starts are checked first, so the subtractions cannot wrap, and no
  // sum of start and count is formed that could overflow. With 5 slots, a copy of 4 from slot 1 to
  // slot 0 passes, while 4 from slot 2 is refused because only 3 are left. A refusal comes before
  // any element is written.
  if (dst > l.slots || src > l.slots || count > l.slots - dst || count > l.slots - src) return false;
  // Placed after the range check, so a bad range is reported as false even when source and target
  // coincide.
  if (dst == src) return true;
  const std::size_t slice = l.inner * v.element_size;
  // The same run of slots is copied in each block. Deleting phase 2 of 4 arrives here with dst 1,
  // src 2 and count 2: in a phase by pattern array, elements 2 and 3 of each pattern's block move
  // to places 1 and 2. Element 3 keeps its old contents, since the vacated slot is not cleared
  // here.
  for (std::size_t b = 0; b < l.blocks; ++b) {
    std::byte* block = l.base + b * l.stride;
    // The slice offsets are in bytes, but the last argument is in elements. Source and target may
    // overlap within a block, which the copy operation handles by its direction.
    v.ops->copy(block + dst * slice, block + src * slice, count * l.inner);
  }
  return true;
}

// Resets the slots to default values in every block, and either clears the whole range or, when it
// does not fit, touches nothing and returns false.
bool Clear_Slots(const Job_Item& item, Slot_Kind kind, std::size_t first, std::size_t count) {
  if (count == 0) return true;
  Item_Views v;
  Slot_Layout l;
  if (!layout_for(item, kind, v, l)) return false;
  // Checked in this order so the subtraction cannot wrap. A range ending exactly at the last slot
  // is valid: with 10 slots, first 7 and count 3 pass, which is how Delete_Phase clears the atom
  // slots it freed at the end.
  if (first > l.slots || count > l.slots - first) return false;
  const std::size_t slice = l.inner * v.element_size;
  for (std::size_t b = 0; b < l.blocks; ++b) v.ops->clear(l.base + b * l.stride + first * slice, count * l.inner);
  return true;
}

}  // namespace refine::lists
