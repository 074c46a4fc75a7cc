// The registry of the job's items: it accounts for every byte of the job
// object and of the codeword areas (so a member added to either without a
// registry line fails here), its slot extents are the job's capacities, and
// the generic slice copy moves whole slices in either direction with
// overlap, refusing ranges past an item's extent.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "refine/lists/tests/test_lists_support.h"

namespace refine::lists::test {
namespace {

// Walks the registry through each item's views() and compares the addresses found there with the
// job object and the codeword areas, then drives Copy_Slots and Clear_Slots on items looked up by
// name. Results are read through the job's own accessors, so the registry's idea of a layout is
// held against the job's. The tests write into the one shared job object and therefore set the
// values they rely on first. Most accessors count phases and patterns from 1, while the slice
// calls count from 0 and take destination, source and count in that order.
struct Range {
  const std::byte* begin;
  const std::byte* end;
  std::string_view name;
};

// The registered members inside [base, base + size), sorted; the gaps between
// them must be padding: shorter than the alignment of what follows them.
void expect_covered(const void* base, std::size_t size, std::string_view object) {
  const auto* b = static_cast<const std::byte*>(base);
  std::vector<Range> ranges;
  for (const Job_Item& i : Job_Items()) {
    const Item_Views v = i.views();
    // An item belongs to the object in which it starts; the others are skipped, so both coverage
    // tests can walk the same registry.
    if (v.object >= b && v.object < b + size) {
      EXPECT_LE(v.object + v.object_bytes, b + size) << i.name << " passes the end of " << object;
      ranges.push_back({v.object, v.object + v.object_bytes, i.name});
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) { return x.begin < y.begin; });
  // The sweep needs the sorted order: "at" is the end of the bytes covered so far and "before" the
  // item that reached it.
  const std::byte* at = b;
  std::string_view before = "the start";
  for (const Range& r : ranges) {
    if (r.begin > at) {
      // Where the largest alignment is 16, a gap of 15 bytes passes as padding and one of 16
      // fails.
      EXPECT_LT(static_cast<std::size_t>(r.begin - at), alignof(std::max_align_t))
          << object << ": " << (r.begin - at) << " bytes between " << before << " and " << r.name
          << " belong to no registered item";
    }
    // The end only moves forward, so an item lying inside another opens no false gap: ranges
    // 0..40, 8..16 and 40..48 leave it at 40 after the second.
    if (r.end > at) at = r.end, before = r.name;
  }
  // With no item in the object "at" is still its start, and the whole size is reported here.
  EXPECT_LT(static_cast<std::size_t>(b + size - at), alignof(std::max_align_t))
      << object << ": " << (b + size - at) << " bytes after " << before << " belong to no registered item";
}

TEST(Registry, AccountsForEveryByteOfTheJobObject) { expect_covered(&job::Job(), sizeof(job::Job_Data), "Job_Data"); }

TEST(Registry, AccountsForEveryByteOfTheCodewordAreas) {
  expect_covered(&codes::Areas(), sizeof(codes::Codes_Areas), "Codes_Areas");
}

TEST(Registry, EveryItemLiesInTheJobObjectOrTheCodewordAreas) {
  const auto* job_begin = reinterpret_cast<const std::byte*>(&job::Job());
  const auto* codes_begin = reinterpret_cast<const std::byte*>(&codes::Areas());
  for (const Job_Item& i : Job_Items()) {
    SCOPED_TRACE(std::string(i.name));
    const Item_Views v = i.views();
    // Both ends are tested. An item starting outside both objects is passed over by expect_covered
    // and is caught only here.
    const bool in_job = v.object >= job_begin && v.object + v.object_bytes <= job_begin + sizeof(job::Job_Data);
    const bool in_codes =
        v.object >= codes_begin && v.object + v.object_bytes <= codes_begin + sizeof(codes::Codes_Areas);
    EXPECT_TRUE(in_job || in_codes);
  }
}

TEST(Registry, NamesAreUniqueAndItemsLeftAloneSayWhy) {
  std::set<std::string_view> names;
  for (const Job_Item& i : Job_Items()) {
    SCOPED_TRACE(std::string(i.name));
    EXPECT_TRUE(names.insert(i.name).second) << "registered twice";
    if (i.handling == Handling::Fixed || i.handling == Handling::Special || i.handling == Handling::Resized) {
      EXPECT_FALSE(i.reason.empty());
    }
    if (i.handling == Handling::Fixed) {
      EXPECT_EQ(i.kinds, 0u);
    }
    if (i.handling == Handling::Moved) {
      EXPECT_NE(i.kinds, 0u);
    }
    // Compares addresses: the lookup must return the registry's own entry, so of two items with
    // one name at least one fails.
    EXPECT_EQ(Find_Job_Item(i.name), &i);
  }
  EXPECT_EQ(Find_Job_Item("no such item"), nullptr);
}

// Items of fixed extent have the job's capacities for every index they have.
TEST(Registry, FixedExtentsAreTheJobCapacities) {
  for (const Job_Item& i : Job_Items()) {
    if (i.handling != Handling::Moved || i.grow != nullptr) continue;
    SCOPED_TRACE(std::string(i.name));
    // These four are checked by name below: two for their pattern extent only, two because their
    // extent is 0 until arrays are allocated.
    if (i.name == "Laue_Files" || i.name == "Code_ph" || i.name == "Global" || i.name == "Laue_Absorption") continue;
    // Indexed by the value of Slot_Kind, so the order here must follow that enumeration.
    const std::array<std::size_t, kSlotKinds> capacity{static_cast<std::size_t>(Pattern_Slots()),
                                                       static_cast<std::size_t>(Phase_Slots()),
                                                       static_cast<std::size_t>(Atom_Slots())};
    for (const Slot_Kind k : {Slot_Kind::Pattern, Slot_Kind::Phase, Slot_Kind::Atom}) {
      if (i.has(k)) {
        EXPECT_EQ(Slot_Extent(i, k), capacity[static_cast<std::size_t>(k)]);
      }
    }
  }
  for (const char* name : {"Global", "Laue_Absorption"})
    EXPECT_EQ(Slot_Extent(*Find_Job_Item(name), Slot_Kind::Pattern), static_cast<std::size_t>(Pattern_Slots())) << name;
  // Made to measure: no extent until the job holds them.
  EXPECT_EQ(Slot_Extent(*Find_Job_Item("Laue_Files"), Slot_Kind::Pattern), 0u);
  EXPECT_EQ(Slot_Extent(*Find_Job_Item("Code_ph"), Slot_Kind::Pattern), 0u);
  // The zero extents must be read before this call. Afterwards Code_ph has the full pattern
  // capacity, while Y has the 2 passed in.
  allocate_small_arrays(2);
  EXPECT_EQ(Slot_Extent(*Find_Job_Item("Code_ph"), Slot_Kind::Pattern), static_cast<std::size_t>(Pattern_Slots()));
  EXPECT_EQ(Slot_Extent(*Find_Job_Item("Y"), Slot_Kind::Pattern), 2u);
}

// Phase_Parameters: the phase index is the slowest, the pattern index between
// phase and slot; Phase_Patterns: the phase fastest. Slice moves of either
// kind reach the element the accessors name.
TEST(Registry, LayoutsReachTheElementsTheAccessorsName) {
  const Job_Item& pp = *Find_Job_Item("Phase_Parameters");
  job::Job().Phase_Parameters.slot(3, 7, 1800).Value = 5.0f;
  ASSERT_TRUE(Copy_Slots(pp, Slot_Kind::Pattern, 1, 6, 1));  // pattern 7 onto pattern 2
  EXPECT_EQ(job::Job().Phase_Parameters.slot(3, 2, 1800).Value, 5.0f);
  // A phase slice carries its patterns along, so both the value set at pattern 7 and its copy at
  // pattern 2 arrive in phase 16.
  ASSERT_TRUE(Copy_Slots(pp, Slot_Kind::Phase, 15, 2, 1));  // phase 3 onto phase 16
  EXPECT_EQ(job::Job().Phase_Parameters.slot(16, 7, 1800).Value, 5.0f);
  EXPECT_EQ(job::Job().Phase_Parameters.slot(16, 2, 1800).Value, 5.0f);
  const Job_Item& ppc = *Find_Job_Item("Phase_Patterns");
  job::Phase_Pattern(2, 80).Irf = 9;
  ASSERT_TRUE(Copy_Slots(ppc, Slot_Kind::Phase, 0, 1, 1));
  EXPECT_EQ(job::Phase_Pattern(1, 80).Irf, 9);
  // Builds on the phase copy above: pattern 80 now holds 9 in phases 1 and 2, and one pattern
  // slice brings both to pattern 1.
  ASSERT_TRUE(Copy_Slots(ppc, Slot_Kind::Pattern, 0, 79, 1));
  EXPECT_EQ(job::Phase_Pattern(1, 1).Irf, 9);
  EXPECT_EQ(job::Phase_Pattern(2, 1).Irf, 9);
  const Job_Item& irf = *Find_Job_Item("Microstructure_Irf");
  // Irf is indexed from 0 like the slice calls, so 10 and 9 are passed on unchanged.
  job::Microstructure(4).Irf[10] = 3;
  ASSERT_TRUE(Copy_Slots(irf, Slot_Kind::Pattern, 9, 10, 1));
  EXPECT_EQ(job::Microstructure(4).Irf[9], 3);
}

struct Overlap_Case {
  const char* name;
  std::size_t dst, src, count;
  std::vector<int> expected;  // Pattern_Flag slots 0..7 afterwards (slot s held s + 1)
};
void PrintTo(const Overlap_Case& c, std::ostream* os) { *os << c.name; }

class Overlap : public ::testing::TestWithParam<Overlap_Case> {};

TEST_P(Overlap, CopiesLikeAMoveOfTheWholeSourceBlock) {
  const Overlap_Case& c = GetParam();
  auto& flags = job::Job().Sizes.Pattern_Flag;
  // Distinct values show where each result came from: a 3 was in slot 2.
  for (std::size_t s = 0; s < flags.size(); ++s) flags[s] = static_cast<int>(s + 1);
  EXPECT_TRUE(Copy_Slots(*Find_Job_Item("Pattern_Flag"), Slot_Kind::Pattern, c.dst, c.src, c.count));
  for (std::size_t s = 0; s < c.expected.size(); ++s) EXPECT_EQ(flags[s], c.expected[s]) << "slot " << s;
  for (std::size_t s = c.expected.size(); s < flags.size(); ++s) EXPECT_EQ(flags[s], static_cast<int>(s + 1));
}

// UpByOne moves 2, 3, 4, 5 from slots 1..4 to 2..5; copying one by one from the low end would
// spread the 2 over all four. DownByOne would be spoilt in the same way from the high end. A count
// of 0 still returns true.
INSTANTIATE_TEST_SUITE_P(Slices, Overlap,
                         ::testing::Values(Overlap_Case{"DownByOne", 1, 2, 4, {1, 3, 4, 5, 6, 6, 7, 8}},
                                           Overlap_Case{"UpByOne", 2, 1, 4, {1, 2, 2, 3, 4, 5, 7, 8}},
                                           Overlap_Case{"UpByTwoOverlapping", 3, 1, 4, {1, 2, 3, 2, 3, 4, 5, 8}},
                                           Overlap_Case{"OntoItself", 2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
                                           Overlap_Case{"Nothing", 0, 5, 0, {1, 2, 3, 4, 5, 6, 7, 8}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Registry, RangesPastTheExtentAreRefusedWithNothingWritten) {
  const Job_Item& flags = *Find_Job_Item("Pattern_Flag");
  auto& f = job::Job().Sizes.Pattern_Flag;
  for (std::size_t s = 0; s < f.size(); ++s) f[s] = static_cast<int>(s + 1);
  const auto before = f;
  const std::size_t n = f.size();
  // Starts inside the extent but ends one slot past it, first as destination, then as source.
  EXPECT_FALSE(Copy_Slots(flags, Slot_Kind::Pattern, n - 1, 0, 2));
  EXPECT_FALSE(Copy_Slots(flags, Slot_Kind::Pattern, 0, n - 1, 2));
  EXPECT_FALSE(Copy_Slots(flags, Slot_Kind::Pattern, n + 5, 0, 1));
  // Source plus count wraps round to 0 here, so a test of that sum alone against the extent would
  // let it through.
  EXPECT_FALSE(Copy_Slots(flags, Slot_Kind::Pattern, 0, static_cast<std::size_t>(-1), 1));
  EXPECT_FALSE(Copy_Slots(flags, Slot_Kind::Phase, 0, 1, 1));  // no phase index
  EXPECT_FALSE(Clear_Slots(flags, Slot_Kind::Pattern, n - 1, 2));
  EXPECT_EQ(f, before);
  // A range ending exactly at the extent is accepted; slot n - 3 keeping its n - 2 shows that
  // clearing begins no earlier than asked.
  EXPECT_TRUE(Clear_Slots(flags, Slot_Kind::Pattern, n - 2, 2));
  EXPECT_EQ(f[n - 1], 0);
  EXPECT_EQ(f[n - 3], static_cast<int>(n - 2));
}

}  // namespace
}  // namespace refine::lists::test
