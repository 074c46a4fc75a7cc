// Deleting and copying a pattern and resizing the per-pattern arrays, on a
// job whose every registered item is tagged by slot: each per-pattern item
// and column follows its pattern, everything else stays byte for byte;
// refusals, bad numbers and an injected allocation failure change nothing;
// the memory total moves by the bytes of the columns taken and freed; the
// copy's refined parameters get numbers of their own.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "refine/codes/codes.h"
#include "refine/lists/tests/test_lists_support.h"

namespace refine::lists::test {
namespace {

using job::Job;

// The run's made-to-measure tables with a pattern index, made for n patterns.
void make_tables(int n) {
  auto& r = Job().Reader;
  r.Laue_Files_Per_Pattern = 2;
  r.Laue_Files.assign(static_cast<std::size_t>(2 * Pattern_Slots()), {});
  auto& t = Job().Phase_Areas.Special_Reflection_Indices;
  t.allocated = true;
  t.Reflections = 2;
  t.Phases = 3;
  t.Patterns = n;
  t.Entries.assign(static_cast<std::size_t>(2 * 3 * n), {});
}

// A pattern job of n patterns, every registered item tagged: the per-pattern
// ones by pattern slot, the others by their own index.
void tagged_pattern_job(int n) {
  allocate_small_arrays(n);
  make_tables(n);
  job::Store_Reflection_Magnetic(1, 1, 0.5f);
  for (const Slot_Kind k : {Slot_Kind::Atom, Slot_Kind::Phase})
    for (const Job_Item* i : items_of(k))
      if (!i->has(Slot_Kind::Pattern)) tag_item(*i, k);
  for (const Job_Item* i : items_of(Slot_Kind::Pattern)) tag_item(*i, Slot_Kind::Pattern);
  // The tags, read as codewords, name numbers far past any real MaxPARAM.
  Job().Sizes.MaxPARAM = INT_MAX;
}

// The slot every slot of the kind holds, per item.
using Held = std::vector<std::vector<long>>;
Held held_slots(const std::vector<const Job_Item*>& items, Slot_Kind kind) {
  Held out;
  for (const Job_Item* i : items) {
    std::vector<long> h;
    for (std::size_t s = 0; s < Slot_Extent(*i, kind); ++s) h.push_back(held_slot(*i, kind, s));
    out.push_back(h);
  }
  return out;
}

// The items without a pattern index (and not inside one), read as tags and bytes.
struct Untouched {
  std::vector<const Job_Item*> items;
  Held tags;
  std::vector<std::vector<unsigned char>> bytes;
};
bool inside_pattern_item(const Job_Item& x) {
  const Item_Views v = x.views();
  for (const Job_Item* p : items_of(Slot_Kind::Pattern)) {
    const Item_Views w = p->views();
    if (p != &x && v.object >= w.object && v.object + v.object_bytes <= w.object + w.object_bytes) return true;
  }
  return false;
}
// A per-phase record holding per-pattern members (Microstructure): its bytes
// change with them; its own slots are checked by their tags.
bool holds_pattern_item(const Job_Item& x) {
  const Item_Views v = x.views();
  for (const Job_Item* p : items_of(Slot_Kind::Pattern)) {
    const Item_Views w = p->views();
    if (p != &x && w.object >= v.object && w.object < v.object + v.object_bytes) return true;
  }
  return false;
}
Untouched untouched() {
  Untouched u;
  std::vector<const Job_Item*> tagged;
  for (const Job_Item& i : Job_Items()) {
    // Control: Plot_Pattern and the parameter count, checked by their own tests.
    if (i.has(Slot_Kind::Pattern) || inside_pattern_item(i) || i.name == "Allocated_Memory" || i.name == "Control")
      continue;
    u.items.push_back(&i);
    u.bytes.push_back(holds_pattern_item(i) ? std::vector<unsigned char>{} : object_bytes(i));
    std::vector<long> t;
    for (const Slot_Kind k : {Slot_Kind::Phase, Slot_Kind::Atom})
      if (i.has(k))
        for (std::size_t s = 0; s < Slot_Extent(i, k); ++s) t.push_back(held_slot(i, k, s));
    u.tags.push_back(t);
  }
  return u;
}
void expect_untouched(const Untouched& before) {
  const Untouched after = untouched();
  ASSERT_EQ(before.items.size(), after.items.size());
  for (std::size_t k = 0; k < before.items.size(); ++k) {
    EXPECT_TRUE(before.bytes[k] == after.bytes[k]) << before.items[k]->name << " changed";
    EXPECT_EQ(before.tags[k], after.tags[k]) << before.items[k]->name << " changed";
  }
}

std::size_t minimum_columns(const Job_Item& i) { return i.name == "Y" || i.name == "VAR" ? 2 : 0; }

// What slot j of an item holds after pattern k of n went: static items by the
// ascending move (slot n - 1 keeps its old value), dynamic columns closed up.
std::vector<long> after_delete(const Job_Item& i, std::size_t old_extent, int n, int k) {
  std::vector<long> h(old_extent);
  for (std::size_t j = 0; j < old_extent; ++j) h[j] = static_cast<long>(j);
  const auto gone = static_cast<std::size_t>(k - 1);
  if (i.handling == Handling::Resized) {
    const std::size_t cols = std::max(static_cast<std::size_t>(n - 1), minimum_columns(i));
    std::vector<long> r(cols);
    for (std::size_t j = 0; j < cols; ++j) {
      const std::size_t from = j < gone ? j : j + 1;
      r[j] = static_cast<long>(from < old_extent ? from : j);
    }
    return r;
  }
  const std::size_t used = std::min(static_cast<std::size_t>(n), old_extent);
  for (std::size_t j = gone; j + 1 < used; ++j) h[j] = h[j + 1];
  return h;
}

struct Delete_Case {
  const char* name;
  int n;
  int k;
};
void PrintTo(const Delete_Case& c, std::ostream* os) { *os << c.name; }

class Delete_Pattern_Tagged : public ::testing::TestWithParam<Delete_Case> {};

TEST_P(Delete_Pattern_Tagged, EveryPerPatternItemFollowsItsPatternAndNothingElseChanges) {
  const Delete_Case& c = GetParam();
  const int n = c.n > 0 ? c.n : Pattern_Slots();
  tagged_pattern_job(n);
  const auto items = items_of(Slot_Kind::Pattern);
  const Held before = held_slots(items, Slot_Kind::Pattern);
  const Untouched rest = untouched();
  ASSERT_EQ(Delete_Pattern(c.k), Edit_Status::Done);
  EXPECT_EQ(Job().Sizes.NPATT, n) << "the count is the caller's";
  const Held after = held_slots(items, Slot_Kind::Pattern);
  for (std::size_t q = 0; q < items.size(); ++q) {
    SCOPED_TRACE(std::string(items[q]->name));
    for (const long h : before[q]) ASSERT_GE(h, 0) << "untagged before";
    EXPECT_EQ(after[q], after_delete(*items[q], before[q].size(), n, c.k));
  }
  expect_untouched(rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, Delete_Pattern_Tagged,
                         ::testing::Values(Delete_Case{"TwoFirst", 2, 1}, Delete_Case{"TwoLast", 2, 2},
                                           Delete_Case{"ThreeFirst", 3, 1}, Delete_Case{"ThreeMiddle", 3, 2},
                                           Delete_Case{"ThreeLast", 3, 3}, Delete_Case{"CapacityFirst", 0, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

class Copy_Then_Delete : public ::testing::TestWithParam<Delete_Case> {};

// A copy of pattern i appended and pattern i deleted: the former pattern i is
// last, the others in their order.
TEST_P(Copy_Then_Delete, LeavesTheFormerPatternLast) {
  const Delete_Case& c = GetParam();
  tagged_pattern_job(c.n);
  const auto items = items_of(Slot_Kind::Pattern);
  const Untouched rest = untouched();
  ASSERT_EQ(Copy_Pattern(c.k), Edit_Status::Done);
  Job().Sizes.NPATT = c.n + 1;
  ASSERT_EQ(Delete_Pattern(c.k), Edit_Status::Done);
  Job().Sizes.NPATT = c.n;
  std::vector<long> order;
  for (int j = 1; j <= c.n; ++j)
    if (j != c.k) order.push_back(j - 1);
  order.push_back(c.k - 1);
  for (const Job_Item* i : items) {
    SCOPED_TRACE(std::string(i->name));
    ASSERT_GE(Slot_Extent(*i, Slot_Kind::Pattern), static_cast<std::size_t>(c.n));
    for (std::size_t j = 0; j < order.size(); ++j) EXPECT_EQ(held_slot(*i, Slot_Kind::Pattern, j), order[j]) << j;
  }
  expect_untouched(rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, Copy_Then_Delete,
                         ::testing::Values(Delete_Case{"OneOfOne", 1, 1}, Delete_Case{"FirstOfThree", 3, 1},
                                           Delete_Case{"SecondOfThree", 3, 2}, Delete_Case{"LastOfThree", 3, 3}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Resizing: columns, Y's two-column minimum, memory deltas.
// ---------------------------------------------------------------------------
constexpr std::int64_t kRows = 3, kPoints = 4;  // allocate_small_arrays
// Bytes of one pattern column: per reflection 5 integers, the 60-byte record,
// 16 reals and REFS's 6 reals; per point TXV (one point more), YC, BK, KR and
// IWW; Y and VAR on their own; one 28-byte WGHT record.
constexpr std::int64_t kReflectionColumn = (5 * 4 + 60 + 16 * 4 + 6 * 4) * kRows;
constexpr std::int64_t kPointColumn = 4 * (kPoints + 1) + 4 * 4 * kPoints;
constexpr std::int64_t kYColumn = 4 * kPoints;
constexpr std::int64_t kWghtRecord = 28;
constexpr std::int64_t kColumn = kReflectionColumn + kPointColumn + kWghtRecord;

struct Resize_Case {
  const char* name;
  int n;
  int k;  // 0: increase
  void (*before)();
  std::vector<long> y_holds;  // Y's columns afterwards: the former column each holds (-1: none)
  std::int64_t delta;
};
void PrintTo(const Resize_Case& c, std::ostream* os) { *os << c.name; }

class Resize : public ::testing::TestWithParam<Resize_Case> {};

TEST_P(Resize, ColumnsAndMemoryTotal) {
  const Resize_Case& c = GetParam();
  allocate_small_arrays(c.n);
  if (c.before) c.before();
  const Job_Item& y = *Find_Job_Item("Y");
  if (Job().Arrays.Y.allocated()) tag_item(y, Slot_Kind::Pattern);
  tag_item(*Find_Job_Item("FF"), Slot_Kind::Pattern);
  const std::int64_t memory = Job().Allocated_Memory;
  ASSERT_EQ(c.k == 0 ? Increase_Patterns() : Decrease_Patterns(c.k), Edit_Status::Done);
  EXPECT_EQ(Job().Allocated_Memory - memory, c.delta);
  ASSERT_EQ(Slot_Extent(y, Slot_Kind::Pattern), c.y_holds.size());
  for (std::size_t j = 0; j < c.y_holds.size(); ++j) EXPECT_EQ(held_slot(y, Slot_Kind::Pattern, j), c.y_holds[j]) << j;
  const std::size_t cols = static_cast<std::size_t>(c.k == 0 ? c.n + 1 : c.n - 1);
  for (const char* name : {"FF", "REFS", "WGHT", "IWW", "TXV", "extraSXinfo"}) {
    EXPECT_EQ(Slot_Extent(*Find_Job_Item(name), Slot_Kind::Pattern), cols) << name;
  }
  EXPECT_EQ(Job().Arrays.REFS.extent(0), static_cast<std::size_t>(kRows));
  EXPECT_EQ(Job().Arrays.REFS.extent(1), 6u);
  EXPECT_EQ(Job().Arrays.TXV.extent(0), static_cast<std::size_t>(kPoints + 1));
  // The total still counts exactly the arrays held.
  std::int64_t held = 0;
  job::for_each_dynamic_array(Job().Arrays,
                              [&](std::string_view, const auto& a) { held += a.allocated() ? a.bytes() : 0; });
  EXPECT_EQ(Job().Allocated_Memory, held);
}

void y_for_annealing() { ASSERT_TRUE(job::Allocate_Y_SimAnneal()); }
void y_released() {
  Job().Allocated_Memory -= Job().Arrays.Y.bytes();
  Job().Arrays.Y.release();
}

INSTANTIATE_TEST_SUITE_P(Cases, Resize,
                         ::testing::Values(
                             // Two patterns lose one: Y and VAR keep two columns.
                             Resize_Case{"TwoDropFirst", 2, 1, nullptr, {1, 1}, -kColumn},
                             Resize_Case{"TwoDropSecond", 2, 2, nullptr, {0, 1}, -kColumn},
                             Resize_Case{"ThreeDropFirst", 3, 1, nullptr, {1, 2}, -kColumn - 2 * kYColumn},
                             Resize_Case{"ThreeDropLast", 3, 3, nullptr, {0, 1}, -kColumn - 2 * kYColumn},
                             // One grows to two: Y gains its second column; VAR had two already.
                             Resize_Case{"OneGrows", 1, 0, nullptr, {0, -1}, kColumn + kYColumn},
                             Resize_Case{"OneGrowsAfterAnnealingY", 1, 0, y_for_annealing, {0, 1}, kColumn},
                             Resize_Case{"TwoGrow", 2, 0, nullptr, {0, 1, -1}, kColumn + 2 * kYColumn},
                             // An array not allocated before is taken in the new shape, unwritten.
                             Resize_Case{"YNotAllocated", 2, 1, y_released, {-1, -1}, -kColumn + 2 * kYColumn}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Resize, ColumnsOfTheKeptPatternsKeepEveryRow) {
  allocate_small_arrays(3);
  auto& refs = Job().Arrays.REFS;
  for (std::size_t e = 0; e < refs.size(); ++e) refs(e) = static_cast<float>(e);
  ASSERT_EQ(Decrease_Patterns(2), Edit_Status::Done);
  const std::size_t column = 6 * static_cast<std::size_t>(kRows);
  ASSERT_EQ(refs.size(), 2 * column);
  for (std::size_t e = 0; e < column; ++e) {
    EXPECT_EQ(refs(e), static_cast<float>(e));
    EXPECT_EQ(refs(column + e), static_cast<float>(2 * column + e));
  }
}

// The store of magnetic F^2 is made at its first use: unmade it stays unmade,
// made it follows its patterns; it is outside the memory total as its own
// sizing keeps it.
TEST(Resize, TheMagneticStoreFollowsItsPatternsOnceMade) {
  allocate_small_arrays(3);
  const std::int64_t memory = Job().Allocated_Memory;
  ASSERT_EQ(Delete_Pattern(1), Edit_Status::Done);
  EXPECT_FALSE(Job().Reflection_Magnetic_Store.allocated());
  Job().Sizes.NPATT = 2;
  job::Store_Reflection_Magnetic(2, 1, 1.5f);
  job::Store_Reflection_Magnetic(3, 2, 2.5f);
  ASSERT_EQ(Copy_Pattern(2), Edit_Status::Done);
  Job().Sizes.NPATT = 3;
  EXPECT_EQ(job::Reflection_Magnetic(2, 1), 1.5f);
  EXPECT_EQ(job::Reflection_Magnetic(3, 3), 2.5f);
  ASSERT_EQ(Delete_Pattern(1), Edit_Status::Done);
  Job().Sizes.NPATT = 2;
  EXPECT_EQ(job::Reflection_Magnetic(3, 1), 2.5f);
  EXPECT_EQ(job::Reflection_Magnetic(3, 2), 2.5f);
  EXPECT_EQ(job::Reflection_Magnetic(2, 1), 0.0f);
  // Two columns fewer and one more since the start: one column fewer counted.
  EXPECT_EQ(Job().Allocated_Memory - memory, -kColumn - kYColumn * 2);
}

// ---------------------------------------------------------------------------
// Refusals and failures: a message line, a status, nothing changed.
// ---------------------------------------------------------------------------
std::uint64_t fingerprint() {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const Job_Item& i : Job_Items()) {
    const Item_Views v = i.views();
    for (const unsigned char b : object_bytes(i)) mix(b);
    if (v.ops == nullptr) continue;
    for (const Slot_Layout& l : v.layout)
      for (std::size_t b = 0; l.base && b < l.blocks; ++b)
        for (std::size_t e = 0; e < l.inner * l.slots; ++e)
          mix(v.ops->read_tag(l.base + b * l.stride + e * v.element_size));
  }
  return h;
}

struct Refusal_Case {
  const char* name;
  int n;
  void (*before)();
  Edit_Status (*edit)();
  Edit_Status expected;
  const char* line;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(Refusal, WritesItsLineAndChangesNothing) {
  const Refusal_Case& c = GetParam();
  tagged_pattern_job(c.n > 0 ? c.n : Pattern_Slots());
  Job().Control.Plot_Pattern = 1;
  if (c.before) c.before();
  const std::uint64_t before = fingerprint();
  job::recording_front_end().clear();
  EXPECT_EQ(c.edit(), c.expected);
  EXPECT_EQ(fingerprint(), before);
  const auto lines = screen_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], c.line);
}

void cap_memory() { Job().Allocation_Limit = Job().Allocated_Memory + 100; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        Refusal_Case{"DecreaseOnePattern", 1, nullptr, [] { return Decrease_Patterns(1); }, Edit_Status::Refused,
                     " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        Refusal_Case{"DeleteOnePattern", 1, nullptr, [] { return Delete_Pattern(1); }, Edit_Status::Refused,
                     " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        Refusal_Case{"IncreaseAtCapacity", 0, nullptr, [] { return Increase_Patterns(); }, Edit_Status::Refused,
                     " => Error increasing the number of Patterns. You have the maximum possible!"},
        Refusal_Case{"CopyAtCapacity", 0, nullptr, [] { return Copy_Pattern(1); }, Edit_Status::Refused,
                     " => Error copying the Pattern. You already have the maximum number of patterns allowed!"},
        Refusal_Case{"DeleteZero", 3, nullptr, [] { return Delete_Pattern(0); }, Edit_Status::Refused,
                     " => Error deleting the Pattern. There is no pattern number 0 (the job has 3)"},
        Refusal_Case{"DeleteNegative", 3, nullptr, [] { return Delete_Pattern(-2); }, Edit_Status::Refused,
                     " => Error deleting the Pattern. There is no pattern number -2 (the job has 3)"},
        Refusal_Case{"DeleteAboveCount", 3, nullptr, [] { return Delete_Pattern(4); }, Edit_Status::Refused,
                     " => Error deleting the Pattern. There is no pattern number 4 (the job has 3)"},
        Refusal_Case{"DeleteHuge", 3, nullptr, [] { return Delete_Pattern(INT_MAX); }, Edit_Status::Refused,
                     " => Error deleting the Pattern. There is no pattern number 2147483647 (the job has 3)"},
        Refusal_Case{"CopyZero", 3, nullptr, [] { return Copy_Pattern(0); }, Edit_Status::Refused,
                     " => Error copying the Pattern. There is no pattern number 0 (the job has 3)"},
        Refusal_Case{"CopyAboveCount", 3, nullptr, [] { return Copy_Pattern(4); }, Edit_Status::Refused,
                     " => Error copying the Pattern. There is no pattern number 4 (the job has 3)"},
        Refusal_Case{"DecreaseBadColumn", 3, nullptr, [] { return Decrease_Patterns(7); }, Edit_Status::Refused,
                     " => Error decreasing the number of Patterns. There is no pattern number 7 (the job has 3)"},
        Refusal_Case{"DeleteWithoutMemory", 3, cap_memory, [] { return Delete_Pattern(2); }, Edit_Status::Failed,
                     " => Error Allocating the incremented Pattern Arrays"},
        Refusal_Case{"CopyWithoutMemory", 3, cap_memory, [] { return Copy_Pattern(2); }, Edit_Status::Failed,
                     " => Error Allocating the incremented Pattern Arrays"},
        Refusal_Case{"IncreaseWithoutMemory", 3, cap_memory, [] { return Increase_Patterns(); }, Edit_Status::Failed,
                     " => Error Allocating the incremented Pattern Arrays"}),
    [](const auto& i) { return std::string(i.param.name); });

// Arrays of MaxPOINT = 2^31 - 1 points: their sizes pass 32 bits many times
// over, counted in 64 bits against the job's cap, so the resize fails before
// it asks for storage, and nothing changes.
TEST(Resize, SizesPastThirtyTwoBitsAreCountedAndRefusedByTheCap) {
  allocate_small_arrays(2);
  Job().Arrays.Y.release();
  Job().Arrays.FF.release();
  Job().Sizes.MaxPOINT = INT_MAX;
  Job().Sizes.MaxREFLX = INT_MAX;
  Job().Allocation_Limit = Job().Allocated_Memory + (std::int64_t{1} << 30);  // 1 GiB more: less than Y alone
  const std::uint64_t before = fingerprint();
  job::recording_front_end().clear();
  EXPECT_EQ(Increase_Patterns(), Edit_Status::Failed);
  EXPECT_EQ(fingerprint(), before);
  ASSERT_EQ(screen_lines().size(), 1u);
}

struct Plot_Case {
  const char* name;
  int plot, k, expected;
};
void PrintTo(const Plot_Case& c, std::ostream* os) { *os << c.name; }
class Plot_Pattern_Follows : public ::testing::TestWithParam<Plot_Case> {};

TEST_P(Plot_Pattern_Follows, ThePatternItNamed) {
  const Plot_Case& c = GetParam();
  allocate_small_arrays(3);
  Job().Control.Plot_Pattern = c.plot;
  ASSERT_EQ(Delete_Pattern(c.k), Edit_Status::Done);
  EXPECT_EQ(Job().Control.Plot_Pattern, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Plot_Pattern_Follows,
                         ::testing::Values(Plot_Case{"FirstGoes", 1, 1, 1}, Plot_Case{"AfterTheFirst", 2, 1, 1},
                                           Plot_Case{"LastAfterTheFirst", 3, 1, 2}, Plot_Case{"ItselfGoes", 2, 2, 1},
                                           Plot_Case{"BeforeTheDeleted", 1, 3, 1}, Plot_Case{"LastGoes", 3, 3, 1},
                                           Plot_Case{"NoPlot", 0, 2, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The copy's refined-parameter numbers.
// ---------------------------------------------------------------------------
// The slot's number and codeword; decoded, the multiplier beside them too.
void set(job::Parameter_Slot& s, int number, float code, bool decoded) {
  s.Number = number;
  s.Code = code;
  s.Multiplier = decoded ? codes::Decode_Code(code).Multiplier : 0.0f;
  s.Value = 1.5f;
}

struct Number_Case {
  const char* name;
  bool decoded;
};
void PrintTo(const Number_Case& c, std::ostream* os) { *os << c.name; }
class Copy_Pattern_Numbers : public ::testing::TestWithParam<Number_Case> {};

// Pattern 1 refines parameter 3 in two global slots (a tie inside the copy),
// 7 shared with pattern 2 (a tie to another pattern), and 5 and 6 in phase
// slots; the job's highest is 7. In the copy they become 8, 9, 10 and 11 in
// order of first sight (global slots, then phases by slot).
TEST_P(Copy_Pattern_Numbers, AreFreshAndTheCodesFollow) {
  const bool decoded = GetParam().decoded;
  allocate_small_arrays(2);
  Job().Control.Nph = 2;
  Job().Sizes.MaxPARAM = job::kStandardMaxPARAM;  // the small arrays' 2 would refuse the copy
  set(job::Global_Slot(1, 1), 3, 31.0f, decoded);
  set(job::Global_Slot(1, 2), 3, -32.5f, decoded);
  set(job::Global_Slot(1, 3), 7, 70.5f, decoded);
  set(job::Global_Slot(2, 1), 7, 71.0f, decoded);
  set(Job().Phase_Parameters.slot(1, 1, 1), 5, 51.0f, decoded);
  set(Job().Phase_Parameters.slot(2, 1, 7), 6, -61.0f, decoded);
  ASSERT_EQ(Highest_Parameter_Number(), 7);
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  struct Expect {
    job::Parameter_Slot* slot;
    int number;
    float code;
  };
  const Expect copies[] = {{&job::Global_Slot(3, 1), 8, 81.0f},
                           {&job::Global_Slot(3, 2), 8, -82.5f},
                           {&job::Global_Slot(3, 3), 9, 90.5f},
                           {&Job().Phase_Parameters.slot(1, 3, 1), 10, 101.0f},
                           {&Job().Phase_Parameters.slot(2, 3, 7), 11, -111.0f}};
  const float old_codes[] = {31.0f, -32.5f, 70.5f, 51.0f, -61.0f};
  for (std::size_t q = 0; q < std::size(copies); ++q) {
    SCOPED_TRACE(q);
    EXPECT_EQ(copies[q].slot->Number, copies[q].number);
    // The codeword follows the new number; the multiplier beside it stays.
    EXPECT_FLOAT_EQ(copies[q].slot->Code, copies[q].code);
    EXPECT_FLOAT_EQ(copies[q].slot->Multiplier, decoded ? codes::Decode_Code(old_codes[q]).Multiplier : 0.0f);
    EXPECT_EQ(copies[q].slot->Value, 1.5f);
  }
  // The source keeps its own.
  EXPECT_EQ(job::Global_Slot(1, 1).Number, 3);
  EXPECT_EQ(job::Global_Slot(1, 3).Code, 70.5f);
  EXPECT_EQ(Job().Phase_Parameters.slot(2, 1, 7).Number, 6);
  Job().Sizes.NPATT = 3;
  EXPECT_EQ(Highest_Parameter_Number(), 11);
}

INSTANTIATE_TEST_SUITE_P(Cases, Copy_Pattern_Numbers,
                         ::testing::Values(Number_Case{"Codewords", false}, Number_Case{"DecodedMultipliers", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::lists::test
