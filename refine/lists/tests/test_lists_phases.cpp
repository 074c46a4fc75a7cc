// Deleting and copying a phase on a job whose every registered item is
// tagged by slot: per-phase items follow their phase whatever the position
// of the phase index, atom items close the gap (the freed last slots back to
// defaults) or receive the copy behind the last atom, items of neither kind
// stay byte for byte; the refusals; soft-constraint atom numbers derived
// again; model records; independent space-group records; fresh numbers.
#include <algorithm>
#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "refine/lists/tests/test_lists_support.h"

namespace refine::lists::test {
namespace {

using job::Job;

// Phases with the given atom counts; the made-to-measure per-phase tables
// (symmetry-mode vectors, special reflections) made for them.
void phases(const std::vector<int>& nat) {
  // Only the counts are set here; the atoms belong to phases purely by position. With {10, 5, 7},
  // phase 1 owns atoms 1 to 10, phase 2 atoms 11 to 15 and phase 3 atoms 16 to 22.
  Job().Control.Nph = static_cast<int>(nat.size());
  for (std::size_t q = 0; q < nat.size(); ++q) job::Phase(static_cast<int>(q + 1)).Nat = nat[q];
}
// Both tables are made for exactly n phases, so they have no slot for a copy until Copy_Phase
// grows them. Entries holds reflections x phases x patterns, 2 * n * 2 elements, and must agree
// with the three extents set beside it.
void make_phase_tables(int n) {
  Job().Phase_Areas.Vector_Modes.create(2, n);
  auto& t = Job().Phase_Areas.Special_Reflection_Indices;
  t.allocated = true;
  t.Reflections = 2;
  t.Phases = n;
  t.Patterns = 2;
  t.Entries.assign(static_cast<std::size_t>(2 * n * 2), {});
}

// Every phase item tagged by phase slot, atom items by atom slot, pattern-only
// items by pattern slot; then the atom counts set (Nat is a field of the
// tagged per-phase record).
void tagged_phase_job(const std::vector<int>& nat) {
  // The tables come first because tagging can only mark slots that exist already.
  make_phase_tables(static_cast<int>(nat.size()));
  // An item indexed by both phase and pattern is left out here and tagged by phase below, since
  // the phase is what these edits move.
  for (const Job_Item* i : items_of(Slot_Kind::Pattern))
    if (!i->has(Slot_Kind::Phase)) tag_item(*i, Slot_Kind::Pattern);
  for (const Job_Item* i : items_of(Slot_Kind::Phase)) tag_item(*i, Slot_Kind::Phase);
  for (const Job_Item* i : items_of(Slot_Kind::Atom)) tag_item(*i, Slot_Kind::Atom);
  // The counts must be written after the tagging, which would otherwise overwrite them, and before
  // any edit, which derives the atom ranges from them.
  phases(nat);
  // The tags, read as codewords, name numbers far past any real MaxPARAM.
  Job().Sizes.MaxPARAM = INT_MAX;
}

// Reads back which original slot each slot now holds, counted from 0. The tests expect -1 where a
// slot has gone back to its defaults.
std::vector<long> held(const Job_Item& i, Slot_Kind kind) {
  std::vector<long> h;
  for (std::size_t s = 0; s < Slot_Extent(i, kind); ++s) h.push_back(held_slot(i, kind, s));
  return h;
}
// The first slot where the two differ, reported readably.
void expect_slots(const std::vector<long>& got, const std::vector<long>& expected) {
  // A failing ASSERT leaves only this helper, not the calling test; it keeps the loop below from
  // indexing past the shorter vector.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t j = 0; j < got.size(); ++j)
    if (got[j] != expected[j]) {
      // One misplaced move shifts every later slot too, so only the first difference is reported.
      ADD_FAILURE() << "slot " << j << " holds " << got[j] << ", expected " << expected[j];
      return;
    }
}
// The state that tagging leaves, slot j holding j; each test starts from it and applies the moves
// it expects.
std::vector<long> identity(std::size_t n) {
  std::vector<long> h(n);
  std::iota(h.begin(), h.end(), 0L);
  return h;
}

// Items with neither a phase nor an atom index, and not nested in one.
struct Snapshot {
  // The three vectors run in parallel: entry k of bytes and tags belongs to items[k].
  std::vector<const Job_Item*> items;
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<std::vector<long>> tags;
};
Snapshot others() {
  Snapshot s;
  for (const Job_Item& i : Job_Items()) {
    // These three may change rightly during an edit: model records leave and arrive with their
    // atoms, and Control holds the refined-parameter count, which a copy can raise. Tests further
    // down check the records and the count directly.
    if (i.has(Slot_Kind::Phase) || i.has(Slot_Kind::Atom) || i.name == "Models" || i.name == "Control" ||
        i.name == "Allocated_Memory")
      continue;
    // An item sharing storage with a phase or atom item changes bytes when that one moves. It gets
    // an empty byte vector, which compares equal in both snapshots, and only its pattern tags, if
    // it has any, are compared.
    const bool nested = overlaps_item_of(i, Slot_Kind::Phase) || overlaps_item_of(i, Slot_Kind::Atom);
    s.items.push_back(&i);
    s.bytes.push_back(nested ? std::vector<unsigned char>{} : object_bytes(i));
    s.tags.push_back(i.has(Slot_Kind::Pattern) ? held(i, Slot_Kind::Pattern) : std::vector<long>{});
  }
  return s;
}
// Takes a second snapshot with the same filter and compares by position, so the first must have
// been taken after tagging and before the edit.
void expect_same(const Snapshot& a) {
  const Snapshot b = others();
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t k = 0; k < a.items.size(); ++k) {
    // Comparing inside EXPECT_TRUE keeps a failure down to the item's name; EXPECT_EQ would print
    // the byte vectors.
    EXPECT_TRUE(a.bytes[k] == b.bytes[k]) << a.items[k]->name << " changed";
    EXPECT_EQ(a.tags[k], b.tags[k]) << a.items[k]->name << " changed";
  }
}

// One atom count per phase, and the number k, counted from 1, of the phase to delete or copy.
struct Phase_Case {
  const char* name;
  std::vector<int> nat;
  int k;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const Phase_Case& c, std::ostream* os) { *os << c.name; }

// The sum of the counts before phase k, which is also the 0-based slot of its first atom: {10, 5,
// 7} with k = 3 gives 15. k must be at least 1.
int atoms_before(const std::vector<int>& nat, int k) { return std::accumulate(nat.begin(), nat.begin() + (k - 1), 0); }

class Delete_Phase_Tagged : public ::testing::TestWithParam<Phase_Case> {};

TEST_P(Delete_Phase_Tagged, PhaseAndAtomItemsFollowTheirPhaseAndNothingElseChanges) {
  const Phase_Case& c = GetParam();
  tagged_phase_job(c.nat);
  const int n = static_cast<int>(c.nat.size());
  const Snapshot rest = others();
  ASSERT_EQ(Delete_Phase(c.k), Edit_Status::Done);
  // Delete_Phase moves the contents but leaves Nph at n, so a caller that goes on working with the
  // job has to lower it.
  EXPECT_EQ(Job().Control.Nph, n) << "the count is the caller's";
  for (const Job_Item* i : items_of(Slot_Kind::Phase)) {
    SCOPED_TRACE(std::string(i->name));
    const std::size_t extent = Slot_Extent(*i, Slot_Kind::Phase);
    std::vector<long> expected = identity(extent);
    // Only slots of phases in use move, and the last of them keeps its old content. Deleting phase
    // 1 of 3 turns 0 1 2 3 into 1 2 2 3. The ascending loop reads expected[j + 1] before
    // overwriting it.
    const std::size_t used = std::min(static_cast<std::size_t>(n), extent);
    for (std::size_t j = static_cast<std::size_t>(c.k - 1); j + 1 < used; ++j) expected[j] = expected[j + 1];
    expect_slots(held(*i, Slot_Kind::Phase), expected);
  }
  // For {10, 5, 7} with k = 2, first is 10 and gone is 5: slot 10 then holds 15, slot 11 holds 16,
  // and the last five slots of the array hold -1.
  const auto first = static_cast<std::size_t>(atoms_before(c.nat, c.k));
  const auto gone = static_cast<std::size_t>(c.nat[static_cast<std::size_t>(c.k - 1)]);
  const auto slots = static_cast<std::size_t>(Atom_Slots());
  for (const Job_Item* i : items_of(Slot_Kind::Atom)) {
    SCOPED_TRACE(std::string(i->name));
    std::vector<long> expected = identity(slots);
    // The whole array closes up, unused slots behind the last atom included. A phase without atoms
    // has gone = 0, which leaves every slot as it was.
    for (std::size_t j = first; j < slots; ++j) expected[j] = j + gone < slots ? static_cast<long>(j + gone) : -1;
    expect_slots(held(*i, Slot_Kind::Atom), expected);
  }
  // The counts travel with their phases.
  for (int j = c.k; j < n; ++j) EXPECT_EQ(job::Phase(j).Nat, c.nat[static_cast<std::size_t>(j)]) << j;
  // Slot n is not cleared: after deleting phase 1 of {10, 5, 7} the counts read 5, 7, 7 until the
  // caller lowers Nph.
  EXPECT_EQ(job::Phase(n).Nat, c.nat[static_cast<std::size_t>(n - 1)]);
  expect_same(rest);
}

// The edges covered are a phase without atoms, in the middle and in front, a single phase, where
// no phase slot moves, and the last of sixteen, where only the atom slots change.
INSTANTIATE_TEST_SUITE_P(
    Cases, Delete_Phase_Tagged,
    ::testing::Values(Phase_Case{"FirstOfThree", {10, 5, 7}, 1}, Phase_Case{"SecondOfThree", {10, 5, 7}, 2},
                      Phase_Case{"LastOfThree", {10, 5, 7}, 3}, Phase_Case{"WithoutAtoms", {10, 0, 7}, 2},
                      Phase_Case{"FirstWithoutAtoms", {0, 5, 7}, 1}, Phase_Case{"SinglePhase", {4}, 1},
                      Phase_Case{"LastOfSixteen", std::vector<int>(16, 3), 16}),
    [](const auto& i) { return std::string(i.param.name); });

class Copy_Phase_Tagged : public ::testing::TestWithParam<Phase_Case> {};

TEST_P(Copy_Phase_Tagged, TheCopyLandsInTheNextSlotAndBehindTheLastAtom) {
  const Phase_Case& c = GetParam();
  tagged_phase_job(c.nat);
  const int n = static_cast<int>(c.nat.size());
  const Snapshot rest = others();
  ASSERT_EQ(Copy_Phase(c.k), Edit_Status::Done);
  // As with a deletion, the new phase is in place but does not count until the caller raises Nph.
  EXPECT_EQ(Job().Control.Nph, n);
  for (const Job_Item* i : items_of(Slot_Kind::Phase)) {
    SCOPED_TRACE(std::string(i->name));
    const std::size_t extent = Slot_Extent(*i, Slot_Kind::Phase);
    // Slot n, counted from 0, is where the copy goes. The tables made for exactly n phases pass
    // this only if the copy has grown them.
    ASSERT_GT(extent, static_cast<std::size_t>(n)) << "room for the copy";
    std::vector<long> expected = identity(extent);
    expected[static_cast<std::size_t>(n)] = c.k - 1;
    // A table grown for the copy has no tags in its new slots but the copy's.
    std::vector<long> got = held(*i, Slot_Kind::Phase);
    // The loop starts one past the copy, so the copy's own slot is still checked in a grown table.
    // Items that cannot grow must keep their original tags here.
    for (std::size_t j = static_cast<std::size_t>(n) + 1; j < extent && i->grow != nullptr; ++j) expected[j] = got[j];
    expect_slots(got, expected);
  }
  // The copied atoms go to slot total onward and the source stays in place. For {10, 5, 7} with k
  // = 1, total is 22, so slots 22 to 31 hold 0 to 9.
  const auto total = static_cast<std::size_t>(std::accumulate(c.nat.begin(), c.nat.end(), 0));
  const auto first = static_cast<std::size_t>(atoms_before(c.nat, c.k));
  const auto nat = static_cast<std::size_t>(c.nat[static_cast<std::size_t>(c.k - 1)]);
  for (const Job_Item* i : items_of(Slot_Kind::Atom)) {
    SCOPED_TRACE(std::string(i->name));
    std::vector<long> expected = identity(static_cast<std::size_t>(Atom_Slots()));
    for (std::size_t o = 0; o < nat; ++o) expected[total + o] = static_cast<long>(first + o);
    expect_slots(held(*i, Slot_Kind::Atom), expected);
  }
  EXPECT_EQ(job::Phase(n + 1).Nat, c.nat[static_cast<std::size_t>(c.k - 1)]);
  expect_same(rest);
}

// Copying the fifteenth phase fills the last phase slot; its atoms in slots 28 and 29 arrive in
// slots 30 and 31.
INSTANTIATE_TEST_SUITE_P(Cases, Copy_Phase_Tagged,
                         ::testing::Values(Phase_Case{"FirstOfThree", {10, 5, 7}, 1},
                                           Phase_Case{"LastOfThree", {10, 5, 7}, 3},
                                           Phase_Case{"WithoutAtoms", {10, 0, 7}, 2}, Phase_Case{"OnlyPhase", {4}, 1},
                                           Phase_Case{"FifteenIntoSixteen", std::vector<int>(15, 2), 15}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Refusals: one line, a status, nothing changed.
// ---------------------------------------------------------------------------
std::uint64_t fingerprint() {
  // The hash depends on order, so swapped values show as well as changed ones. The multiplication
  // wraps, which is well defined for unsigned integers.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const Job_Item& i : Job_Items()) {
    const Item_Views v = i.views();
    for (const unsigned char b : object_bytes(i)) mix(b);
    // Items without element operations are covered by their bytes alone; the others also have each
    // element's tag mixed in.
    if (v.ops == nullptr) continue;
    // Each layout is walked block by block, inner * slots elements per block with blocks stride
    // bytes apart. A layout with a null base adds nothing and is not read.
    for (const Slot_Layout& l : v.layout)
      for (std::size_t b = 0; l.base && b < l.blocks; ++b)
        for (std::size_t e = 0; e < l.inner * l.slots; ++e)
          mix(v.ops->read_tag(l.base + b * l.stride + e * v.element_size));
  }
  return h;
}

// The edits are captureless lambdas, which convert to plain function pointers. before is optional
// and adjusts the tagged job ahead of the edit.
struct Refusal_Case {
  const char* name;
  std::vector<int> nat;
  Edit_Status (*edit)();
  const char* line;
  void (*before)() = nullptr;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }
class Phase_Refusal : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(Phase_Refusal, WritesItsLineAndChangesNothing) {
  const Refusal_Case& c = GetParam();
  tagged_phase_job(c.nat);
  if (c.before) c.before();
  // Taken after before() has run, so its changes belong to the starting state; clearing the
  // recorder next means only lines written by the edit are counted.
  const std::uint64_t before = fingerprint();
  job::recording_front_end().clear();
  EXPECT_EQ(c.edit(), Edit_Status::Refused);
  EXPECT_EQ(fingerprint(), before);
  const auto lines = screen_lines();
  // ASSERT, because lines[0] must not be read when nothing was written.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], c.line);
}

void sash_atoms_full() {
  // Phase 1's two atoms are SASH atoms; the records are all taken.
  for (int g = 1; g <= 2; ++g) {
    job::Atom(g).Species = "SASH";
    job::Atom(g).Spc = g;
  }
  // The count stands one below the limit, leaving room for a single record while a copy of phase 1
  // needs two: 49 + 2 passes the 50 named in the message.
  Job().Phase_Areas.Models.Sash_Count = job::kMaxModelRecords - 1;
}

// Several rows name a valid phase and are refused for other reasons. {400, 15, 401} holds 816
// atoms and 15 more make 831, one past the 830 slots; {500, 400} passes them before anything is
// copied; {3, -4} has a negative count.
INSTANTIATE_TEST_SUITE_P(
    Cases, Phase_Refusal,
    ::testing::Values(Refusal_Case{"DeleteWithoutPhases",
                                   {},
                                   [] { return Delete_Phase(1); },
                                   " => Error deleting Phase. None phase is defined at the moment!"},
                      Refusal_Case{"DeleteZero",
                                   {3, 4},
                                   [] { return Delete_Phase(0); },
                                   " => Error deleting Phase. There is no phase number 0 (the job has 2)"},
                      Refusal_Case{"DeleteAboveCount",
                                   {3, 4},
                                   [] { return Delete_Phase(3); },
                                   " => Error deleting Phase. There is no phase number 3 (the job has 2)"},
                      Refusal_Case{"DeleteNegative",
                                   {3, 4},
                                   [] { return Delete_Phase(-1); },
                                   " => Error deleting Phase. There is no phase number -1 (the job has 2)"},
                      Refusal_Case{
                          "CopyAtSixteen", std::vector<int>(16, 1), [] { return Copy_Phase(1); },
                          " => Error copying the Phase. You already have the maximum number of phases allowed!"},
                      Refusal_Case{"CopyZero",
                                   {3, 4},
                                   [] { return Copy_Phase(0); },
                                   " => Error copying the Phase. There is no phase number 0 (the job has 2)"},
                      Refusal_Case{"CopyAboveCount",
                                   {3, 4},
                                   [] { return Copy_Phase(3); },
                                   " => Error copying the Phase. There is no phase number 3 (the job has 2)"},
                      Refusal_Case{"CopyPassingTheAtomSlots",
                                   {400, 15, 401},
                                   [] { return Copy_Phase(2); },
                                   " => Error copying the Phase. The maximum number of atoms allowed was superada!"},
                      Refusal_Case{"DeleteWithBrokenCounts",
                                   {3, -4},
                                   [] { return Delete_Phase(1); },
                                   " => Error: the atom counts of the phases pass the atom slots of the job"},
                      Refusal_Case{"CopyWithCountsPastTheSlots",
                                   {500, 400},
                                   [] { return Copy_Phase(1); },
                                   " => Error: the atom counts of the phases pass the atom slots of the job"},
                      Refusal_Case{"CopyPassingTheModelRecords",
                                   {2, 3},
                                   [] { return Copy_Phase(1); },
                                   " => Error copying the Phase. Its atoms would pass the 50 model records allowed",
                                   sash_atoms_full}),
    [](const auto& i) { return std::string(i.param.name); });

// The accepted side of the atom limit: 815 atoms and 15 copied ones use every slot, while the
// refusal case with one atom more fails.
TEST(Copy_Phase, FillsTheAtomSlotsExactly) {
  phases({400, 15, 400});  // T + Nat(2) = 830
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  EXPECT_EQ(job::Phase(4).Nat, 15);
}

// ---------------------------------------------------------------------------
// Soft constraints: atom numbers derived again from the labels.
// ---------------------------------------------------------------------------
void label_atoms(int first, int count, const std::string& prefix) {
  // first is the number of atoms before the phase, so the labels start at atom first + 1.
  for (int o = 1; o <= count; ++o) job::Atom(first + o).Label = prefix + std::to_string(o);
}
// Refers to a slot, not to a particular phase: once phase 1 is deleted, symmetry(1) is the record
// of the former phase 2.
job::Phase_Symmetry_Data& symmetry(int n) { return Job().Phase_Areas.Symmetry[static_cast<std::size_t>(n - 1)]; }
// Gives phase n two distances and an angle whose labels stay fixed while the caller supplies the
// matching job-wide atom numbers. The second distance pairs B1, one below B2, with a label no atom
// carries; its 99 must become 0 when the numbers are derived again.
void constrain(int n, std::array<int, 2> d_atoms, std::array<int, 3> a_atoms) {
  job::Distance_Restraint d;
  d.At1 = "B2";
  d.At2 = "B5";
  d.Atoms = d_atoms;
  job::Distance_Restraint lost;
  lost.At1 = "B1";
  lost.At2 = "Q9";  // names no atom
  lost.Atoms = {d_atoms[0] - 1, 99};
  symmetry(n).Distances = {d, lost};
  job::Angle_Restraint a;
  a.At1 = "B1";
  a.At2 = "B2";
  a.At3 = "B6";
  a.Atoms = a_atoms;
  symmetry(n).Angles = {a};
}

// Restraints store job-wide atom numbers, so removing ten atoms in front makes them stale. B1 to
// B6 move from atoms 11 to 16 down to 1 to 6, and the pair {12, 15} becomes {2, 5}.
TEST(Constraints, ADeletionGivesTheMovedPhasesTheirAtomsAgain) {
  phases({10, 6});
  label_atoms(0, 10, "A");
  label_atoms(10, 6, "B");
  constrain(2, {12, 15}, {11, 12, 16});
  ASSERT_EQ(Delete_Phase(1), Edit_Status::Done);
  const auto& sd = symmetry(1);
  ASSERT_EQ(sd.Distances.size(), 2u);
  EXPECT_EQ(sd.Distances[0].Atoms, (std::array<int, 2>{2, 5}));
  EXPECT_EQ(sd.Distances[1].Atoms, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(sd.Angles[0].Atoms, (std::array<int, 3>{1, 2, 6}));
  EXPECT_EQ(job::Atom(2).Label, "B2");
}

// After the copy the labels B1 to B6 exist twice, at atoms 1 to 6 and at 11 to 16. The lookup has
// to stay within the copy's own atoms: B2 must give 12, not 2.
TEST(Constraints, ACopyNamesItsOwnAtoms) {
  phases({6, 4});
  label_atoms(0, 6, "B");
  label_atoms(6, 4, "C");
  constrain(1, {2, 5}, {1, 2, 6});
  ASSERT_EQ(Copy_Phase(1), Edit_Status::Done);
  const auto& copy = symmetry(3);
  EXPECT_EQ(copy.Distances[0].Atoms, (std::array<int, 2>{12, 15}));
  EXPECT_EQ(copy.Distances[1].Atoms, (std::array<int, 2>{11, 0}));
  EXPECT_EQ(copy.Angles[0].Atoms, (std::array<int, 3>{11, 12, 16}));
  // The source keeps its own.
  EXPECT_EQ(symmetry(1).Distances[0].Atoms, (std::array<int, 2>{2, 5}));
}

// ---------------------------------------------------------------------------
// Records with lists of their own: independent after a copy or a delete.
// ---------------------------------------------------------------------------
void give_operators(int n, int rot, int count) {
  // Fills the lists of both per-phase records. rot marks the first symmetry operator so that a
  // test can tell whose record it is reading; count must be at least 1 because Ops[0] is written.
  auto& sg = codes::Phase_Areas(n).Space_Group;
  sg.Ops.assign(static_cast<std::size_t>(count), {});
  sg.Op_Symbols.assign(static_cast<std::size_t>(count), tavelox::textio::FixedText<50>("x,y,z"));
  sg.Centring_Vectors.assign(2, {0.5f, 0.5f, 0.0f});
  symmetry(n).Ops.assign(static_cast<std::size_t>(count), {});
  symmetry(n).Ops[0].Rot_Index = rot;
}

TEST(Phase_Records, ACopyOwnsItsListsAndLacksWhatTheSourceLacks) {
  phases({1, 1});
  give_operators(1, 7, 4);
  codes::Phase_Areas(1).Space_Group.Centring_Vectors.clear();  // the source has none
  // The copy has to replace these lists, not add to them or skip empty ones: four operators
  // instead of two, and no centring vectors although the slot held two.
  give_operators(3, 9, 2);                                     // slot 3 holds left-overs
  ASSERT_EQ(Copy_Phase(1), Edit_Status::Done);
  auto& copy = codes::Phase_Areas(3).Space_Group;
  EXPECT_TRUE(copy.Centring_Vectors.empty());
  ASSERT_EQ(copy.Ops.size(), 4u);
  EXPECT_EQ(copy, codes::Phase_Areas(1).Space_Group);
  // From here the copy is altered on purpose; if the two phases shared list storage, the source's
  // values below would change with it.
  copy.Op_Symbols[0] = "-x,y,z";
  copy.Ops[0] = {};
  copy.Ops[0].Rot[0][0] = -1;
  symmetry(3).Ops[0].Rot_Index = 5;
  EXPECT_EQ(codes::Phase_Areas(1).Space_Group.Op_Symbols[0], "x,y,z");
  EXPECT_EQ(symmetry(1).Ops[0].Rot_Index, 7);
}

// After the move, slots 2 and 3 both hold the former phase 3 with its five operators. Changing
// slot 2 must leave slot 3 alone, or the two would be sharing their lists.
TEST(Phase_Records, ADeletionLeavesIndependentRecords) {
  phases({1, 1, 1});
  give_operators(2, 2, 3);
  give_operators(3, 3, 5);
  ASSERT_EQ(Delete_Phase(2), Edit_Status::Done);
  EXPECT_EQ(codes::Phase_Areas(2).Space_Group.Ops.size(), 5u);
  EXPECT_EQ(symmetry(2).Ops[0].Rot_Index, 3);
  codes::Phase_Areas(2).Space_Group.Centring_Vectors.push_back({0.0f, 0.5f, 0.5f});
  symmetry(2).Ops[0].Rot_Index = 8;
  EXPECT_EQ(codes::Phase_Areas(3).Space_Group.Centring_Vectors.size(), 2u);
  EXPECT_EQ(symmetry(3).Ops[0].Rot_Index, 3);
}

// ---------------------------------------------------------------------------
// Model records numbered over the atoms.
// ---------------------------------------------------------------------------
void sash(int g, int record, int h) {
  // Ties atom g to a record, counted from 1, and stores h in it as a mark that shows where the
  // record ends up.
  job::Atom(g).Species = "SASH";
  job::Atom(g).Spc = record;
  Job().Phase_Areas.Models.Sash[static_cast<std::size_t>(record - 1)].H = h;
}

// Atoms 3 and 4 belong to phase 2, so records 2 and 3 go with it. Record 4 closes up to place 2,
// its atom moves from 5 to 3 and its Spc is renumbered to match, and the freed third record is
// back to 0.
TEST(Model_Records, LeaveWithTheirPhaseAndArriveWithACopy) {
  phases({2, 2, 1});
  sash(1, 1, 11);
  sash(3, 2, 12);
  sash(4, 3, 13);
  sash(5, 4, 14);
  auto& m = Job().Phase_Areas.Models;
  m.Sash_Count = 4;
  ASSERT_EQ(Delete_Phase(2), Edit_Status::Done);
  EXPECT_EQ(m.Sash_Count, 2);
  EXPECT_EQ(m.Sash[0].H, 11);
  EXPECT_EQ(m.Sash[1].H, 14);
  EXPECT_EQ(m.Sash[2].H, 0);
  EXPECT_EQ(job::Atom(3).Spc, 2);  // the atom of the former phase 3
  // The deletion left Nph at 3; without this the copy would still count the deleted phase. With
  // two phases, atoms 1 and 2 are copied to 4 and 5, and atom 4 gets a new record 3 with the
  // content of record 1.
  Job().Control.Nph = 2;
  ASSERT_EQ(Copy_Phase(1), Edit_Status::Done);
  EXPECT_EQ(m.Sash_Count, 3);
  EXPECT_EQ(job::Atom(4).Spc, 3);
  EXPECT_EQ(m.Sash[2].H, 11);
}

// ---------------------------------------------------------------------------
// The copy's refined-parameter numbers.
// ---------------------------------------------------------------------------
TEST(Copy_Phase_Numbers, InnerTiesStayOuterTiesGo) {
  phases({2, 1});
  Job().Sizes.NPATT = 2;                      // the scale below is of pattern 2
  Job().Control.Refined_Parameter_Count = 6;  // a job that refines its numbers
  job::Atom_Record& a1 = job::Atom(1);
  job::Atom_Record& a2 = job::Atom(2);
  a1.N[0] = 4, a1.C[0] = 41.0f;   // x of atom 1
  a2.N[1] = 4, a2.C[1] = -42.5f;  // y of atom 2: tied to it inside the phase
  a1.N[2] = 6, a1.C[2] = 61.0f;   // tied to phase 2
  job::Atom(3).N[0] = 6, job::Atom(3).C[0] = 60.5f;
  auto& scale = Job().Phase_Parameters.slot(1, 2, 1);
  scale.Number = 2, scale.Code = 21.0f;
  auto& kx = codes::Vector(1, 1).K[0];
  kx.Number = 3, kx.Code = 31.0f;
  // The domain record keeps its number as a float, hence the float comparisons for it below.
  auto& pop = codes::Phase_Areas(1).Domains.Pop[0][0];
  pop.Number = 5.0f, pop.Code = 51.0f;
  // New numbers start right after this highest one, so the copy's first is 7.
  ASSERT_EQ(Highest_Parameter_Number(), 6);
  ASSERT_EQ(Copy_Phase(1), Edit_Status::Done);
  // Order of first sight: the atoms, the phase slots, the vectors, the domains.
  const job::Atom_Record& c1 = job::Atom(4);
  const job::Atom_Record& c2 = job::Atom(5);
  // The codeword follows the number at ten per parameter: 4 becomes 7 and 41.0 becomes 71.0, with
  // the remaining 1.0 kept.
  EXPECT_EQ(c1.N[0], 7);
  EXPECT_FLOAT_EQ(c1.C[0], 71.0f);
  // The copy gets 8 where the source has 6, so it is no longer tied to phase 2, whose atom keeps
  // 6.
  EXPECT_EQ(c1.N[2], 8);
  EXPECT_FLOAT_EQ(c1.C[2], 81.0f);
  // The same old number maps to the same new one, which keeps the tie between the two atoms inside
  // the copy. The sign and the 2.5 survive: -42.5 becomes -72.5.
  EXPECT_EQ(c2.N[1], 7);
  EXPECT_FLOAT_EQ(c2.C[1], -72.5f);
  EXPECT_EQ(Job().Phase_Parameters.slot(3, 2, 1).Number, 9);
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(3, 2, 1).Code, 91.0f);
  EXPECT_EQ(codes::Vector(3, 1).K[0].Number, 10);
  EXPECT_FLOAT_EQ(codes::Vector(3, 1).K[0].Code, 101.0f);
  EXPECT_FLOAT_EQ(codes::Phase_Areas(3).Domains.Pop[0][0].Number, 11.0f);
  EXPECT_FLOAT_EQ(codes::Phase_Areas(3).Domains.Pop[0][0].Code, 111.0f);
  // The source and phase 2 keep theirs; the count covers the new numbers.
  EXPECT_EQ(a1.N[0], 4);
  EXPECT_EQ(job::Atom(3).N[0], 6);
  // Six copied slots need only five new numbers, 7 to 11, because two of them share one.
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 11);
}

}  // namespace
}  // namespace refine::lists::test
