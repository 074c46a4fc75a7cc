// The one walk over the refinable items and the item address: every item of
// a small job once in each order (the count from the areas' shapes), both
// orders over the same items, an address leading back to the item the walk
// gave, addresses outside the job refused, and the parameter number,
// multiplier and codeword of an item the same before and after the codes
// are decoded (the convention C = sign(m) (10 n + |m|)).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "refine/codes/codes_walk.h"
#include "refine/codes/tests/test_codes_support.h"
#include "refine/testing/testing_job.h"

namespace refine::codes::test {
namespace {

using testkit::Test_Job;

// Two phases (3 and 2 atoms) in two patterns, phase 1 with one propagation
// vector and two magnetic domains.
void two_phase_job() {
  Test_Job().phases(2).patterns(2).atoms_of_phases({3, 2}).build();
  job::Phase(1).Nvk = 1;
  Phase_Areas(1).Domains.N_Domains = 2;
}

constexpr int kItemsOfTwoPhaseJob = 2 * (job::kGlobalPatternSlots + kLaueAbsorptionSlots) +
                                    2 * 2 * job::kPhaseSlots + 3 * 1 + 2 * 2 + 5 * job::kAtomSlots;

std::tuple<int, int, int, int, int> key(const Item_Address& a) {
  return {static_cast<int>(a.Kind), a.Phase, a.Pattern, a.Atom, a.Slot};
}

TEST(Item_Walk, EachOrderVisitsEveryItemOnce) {
  two_phase_job();
  for (const Walk_Order order : {Walk_Order::Numbering, Walk_Order::Naming}) {
    SCOPED_TRACE(order == Walk_Order::Numbering ? "numbering" : "naming");
    std::set<std::tuple<int, int, int, int, int>> seen;
    std::set<const float*> storage;
    int visits = 0;
    For_Each_Refinable_Item(
        [&](const Refinable_Item& item) {
          ++visits;
          seen.insert(key(item.Address));
          storage.insert(&item.Value());
        },
        order);
    EXPECT_EQ(visits, kItemsOfTwoPhaseJob);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kItemsOfTwoPhaseJob));
    EXPECT_EQ(storage.size(), static_cast<std::size_t>(kItemsOfTwoPhaseJob));
  }
}

TEST(Item_Walk, OrdersStartWhereTheirListsStart) {
  two_phase_job();
  std::vector<Item_Address> numbering, naming;
  For_Each_Refinable_Item([&](const Refinable_Item& i) { numbering.push_back(i.Address); }, Walk_Order::Numbering);
  For_Each_Refinable_Item([&](const Refinable_Item& i) { naming.push_back(i.Address); }, Walk_Order::Naming);
  ASSERT_FALSE(numbering.empty());
  EXPECT_EQ(numbering.front(), Item_Address::Global(1, 1));
  EXPECT_EQ(numbering.back(), Item_Address::Of_Atom(2, 5, job::kAtomSlots));
  EXPECT_EQ(naming.front(), Item_Address::Of_Atom(1, 1, 1));
  EXPECT_EQ(naming.back(), Item_Address::Laue_Absorption(2, kLaueAbsorptionSlots));
  // Atom 4 is the first of phase 2.
  EXPECT_EQ(Test_Job::atom_number(2, 1), 4);
}

TEST(Item_Walk, AnAddressLeadsBackToTheWalkedItem) {
  two_phase_job();
  int checked = 0;
  For_Each_Refinable_Item([&](const Refinable_Item& item) {
    const std::optional<Refinable_Item> again = Item_At(item.Address);
    ASSERT_TRUE(again.has_value()) << Describe(item.Address);
    EXPECT_EQ(&again->Value(), &item.Value()) << Describe(item.Address);
    EXPECT_EQ(&again->Stored_Code(), &item.Stored_Code()) << Describe(item.Address);
    ++checked;
  });
  EXPECT_EQ(checked, kItemsOfTwoPhaseJob);
}

struct Outside_Case {
  const char* name;
  Item_Address address;
};
void PrintTo(const Outside_Case& c, std::ostream* os) { *os << c.name; }

class Item_Outside : public ::testing::TestWithParam<Outside_Case> {};

TEST_P(Item_Outside, IsRefused) {
  two_phase_job();
  EXPECT_FALSE(Item_At(GetParam().address).has_value()) << Describe(GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Item_Outside,
    ::testing::Values(Outside_Case{"pattern_3", Item_Address::Global(3, 1)},
                      Outside_Case{"global_slot_301", Item_Address::Global(1, job::kGlobalPatternSlots + 1)},
                      Outside_Case{"laue_slot_41", Item_Address::Laue_Absorption(1, kLaueAbsorptionSlots + 1)},
                      Outside_Case{"phase_3", Item_Address::Of_Phase(3, 1, 1)},
                      Outside_Case{"phase_slot_0", Item_Address::Of_Phase(1, 1, 0)},
                      Outside_Case{"vector_2", Item_Address::Vector_Component(1, 2, 1)},
                      Outside_Case{"vector_of_phase_2", Item_Address::Vector_Component(2, 1, 1)},
                      Outside_Case{"domain_3", Item_Address::Domain_Item(1, 3, 1)},
                      Outside_Case{"atom_4_in_phase_1", Item_Address::Of_Atom(1, 4, 1)},
                      Outside_Case{"atom_3_in_phase_2", Item_Address::Of_Atom(2, 3, 1)},
                      Outside_Case{"atom_slot_65", Item_Address::Of_Atom(1, 1, job::kAtomSlots + 1)}),
    [](const auto& p) { return std::string(p.param.name); });

// Codewords on items of every kind; the refinement each one states.
struct Stated {
  Item_Address address;
  float codeword;
  int number;
  float multiplier;
};

TEST(Item_Walk, RefinementIsTheSameDecodedOrNot) {
  two_phase_job();
  job::Job().Control.Refined_Parameter_Count = 7;
  const std::vector<Stated> stated = {
      {Item_Address::Global(1, 1), 11.0f, 1, 1.0f},
      {Item_Address::Of_Phase(1, 2, 6), -21.5f, 2, -1.5f},
      {Item_Address::Of_Atom(1, 2, 1), 31.0f, 3, 1.0f},
      {Item_Address::Of_Atom(2, 5, 4), 40.5f, 4, 0.5f},
      {Item_Address::Vector_Component(1, 1, 3), 51.0f, 5, 1.0f},
      {Item_Address::Domain_Item(1, 1, 1), 61.0f, 6, 1.0f},  // not the last domain: its population is fixed
      {Item_Address::Laue_Absorption(2, 7), 71.0f, 7, 1.0f},
  };
  for (const Stated& s : stated) Item_At(s.address)->Stored_Code() = s.codeword;
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Stated& s : stated) {
      const std::optional<Refinable_Item> item = Item_At(s.address);
      ASSERT_TRUE(item.has_value()) << Describe(s.address);
      EXPECT_EQ(item->Parameter_Number(), s.number) << Describe(s.address);
      EXPECT_FLOAT_EQ(item->Multiplier(), s.multiplier) << Describe(s.address);
      EXPECT_FLOAT_EQ(item->Codeword(), s.codeword) << Describe(s.address);
    }
  };
  check("as read");
  Codewords_To_Parameters();
  check("decoded");
  // Decoding fills the number and the multiplier beside each codeword.
  for (const Stated& s : stated) {
    const std::optional<Refinable_Item> item = Item_At(s.address);
    EXPECT_EQ(item->Stored_Number(), s.number) << Describe(s.address);
    EXPECT_FLOAT_EQ(item->Stored_Multiplier(), s.multiplier) << Describe(s.address);
  }
  Codewords_To_Parameters();
  check("decoded twice");
}

// The field helpers agree with the item in both states.
TEST(Item_Walk, FieldHelpersStateTheSameRefinement) {
  two_phase_job();
  job::Atom(1).C[0] = -21.5f;  // parameter 2, multiplier -1.5
  job::Job().Control.Refined_Parameter_Count = 2;
  for (const bool decode : {false, true}) {
    SCOPED_TRACE(decode ? "decoded" : "as read");
    if (decode) Codewords_To_Parameters();
    const job::Atom_Record& a = job::Atom(1);
    EXPECT_EQ(Parameter_Number_Of(a.C[0], a.N[0]), 2);
    EXPECT_FLOAT_EQ(Multiplier_Of(a.C[0]), -1.5f);
    EXPECT_FLOAT_EQ(Codeword_Of(a.C[0], a.N[0]), -21.5f);
  }
}

TEST(Item_Walk, DescribesAnAddressReadably) {
  EXPECT_EQ(Describe(Item_Address::Of_Atom(1, 3, 2)), "slot 2 of atom 3 of phase 1");
  EXPECT_EQ(Describe(Item_Address::Vector_Component(2, 3, 1)), "component 1 of vector 3 of phase 2");
  EXPECT_EQ(Describe(Item_Address::Domain_Item(1, 4, 2)), "item 2 of domain 4 of phase 1");
  EXPECT_EQ(Describe(Item_Address::Of_Phase(1, 2, 6)), "slot 6 of phase 1 in pattern 2");
}

// A block of a phase's slots is that stretch of the phase part, in order and
// on the same storage; bounds beyond the slots are cut to them, an empty
// block visits nothing; the cell part is the block of a, b, c, alpha, beta,
// gamma (slots 6 to 11 of the control file's cell line).
TEST(Item_Walk, SlotBlockIsAStretchOfThePhasePart) {
  two_phase_job();
  using Visit = std::pair<std::tuple<int, int, int, int, int>, const float*>;
  std::vector<Visit> whole;
  For_Each_Phase_Slot_Item(2, 1, [&](const Refinable_Item& i) { whole.emplace_back(key(i.Address), &i.Stored_Code()); });
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(job::kPhaseSlots));
  struct Block {
    const char* what;
    int first, last;      // asked
    int from, to;         // visited (1-based, inclusive; to < from: none)
  };
  const Block blocks[] = {
      {"cell", 6, 11, 6, 11},          {"first slot", 1, 1, 1, 1},
      {"last slot", job::kPhaseSlots, job::kPhaseSlots, job::kPhaseSlots, job::kPhaseSlots},
      {"below the slots", -3, 2, 1, 2}, {"beyond the slots", job::kPhaseSlots - 1, job::kPhaseSlots + 5,
                                         job::kPhaseSlots - 1, job::kPhaseSlots},
      {"empty", 9, 8, 9, 8},
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.what);
    std::vector<Visit> part;
    For_Each_Phase_Slot_Item(2, 1, b.first, b.last,
                             [&](const Refinable_Item& i) { part.emplace_back(key(i.Address), &i.Stored_Code()); });
    const std::vector<Visit> expected(whole.begin() + (b.from - 1), whole.begin() + std::max(b.to, b.from - 1));
    EXPECT_EQ(part, expected);
  }
  std::vector<Visit> cell;
  For_Each_Cell_Item(2, 1, [&](const Refinable_Item& i) { cell.emplace_back(key(i.Address), &i.Stored_Code()); });
  EXPECT_EQ(cell, std::vector<Visit>(whole.begin() + 5, whole.begin() + 11));
  EXPECT_EQ(cell.front().second, &job::Phase_Slot(2, 1, 6).Code);
  EXPECT_EQ(cell.back().second, &job::Phase_Slot(2, 1, 11).Code);
}

}  // namespace

// The parts of the walk put together in each order give the walk itself:
// the same addresses and the same storage, item by item.
TEST(Item_Walk, PartsComposeTheWholeWalkInEachOrder) {
  two_phase_job();
  using Visit = std::pair<std::tuple<int, int, int, int, int>, const float*>;
  for (const Walk_Order order : {Walk_Order::Numbering, Walk_Order::Naming}) {
    SCOPED_TRACE(order == Walk_Order::Numbering ? "numbering" : "naming");
    std::vector<Visit> whole, parts;
    For_Each_Refinable_Item([&](const Refinable_Item& i) { whole.emplace_back(key(i.Address), &i.Stored_Code()); },
                            order);
    auto add = [&](const Refinable_Item& i) { parts.emplace_back(key(i.Address), &i.Stored_Code()); };
    if (order == Walk_Order::Numbering) {
      for (int q = 1; q <= 2; ++q) For_Each_Pattern_Slot_Item(q, add);
      for (int p = 1; p <= 2; ++p) {
        for (int q = 1; q <= 2; ++q) For_Each_Phase_Slot_Item(p, q, add);
        For_Each_Vector_Item(p, add);
        For_Each_Domain_Item(p, add);
        For_Each_Atom_Item(p, add);
      }
    } else {
      for (int p = 1; p <= 2; ++p) {
        For_Each_Atom_Item(p, add);
        For_Each_Vector_Item(p, add);
        For_Each_Domain_Item(p, add);
      }
      for (int q = 1; q <= 2; ++q) {
        for (int p = 1; p <= 2; ++p) For_Each_Phase_Slot_Item(p, q, add);
        For_Each_Pattern_Slot_Item(q, add);
      }
    }
    EXPECT_EQ(parts, whole);
  }
}

// A part takes the phase it is given, counted or not: the atoms of a phase
// beyond Nph are those after the counted phases' atoms (a copy is renumbered
// before the phase count grows).
TEST(Item_Walk, AtomPartOfAnUncountedPhaseFollowsTheCountedAtoms) {
  two_phase_job();
  job::Phase(3).Nat = 2;
  std::set<int> atoms;
  int visits = 0;
  For_Each_Atom_Item(3, [&](const Refinable_Item& i) {
    ++visits;
    atoms.insert(i.Address.Atom);
    EXPECT_EQ(i.Address.Phase, 3);
    EXPECT_EQ(&i.Value(), &job::Atom(i.Address.Atom).P[static_cast<std::size_t>(i.Address.Slot - 1)]);
  });
  EXPECT_EQ(atoms, (std::set<int>{6, 7}));
  EXPECT_EQ(visits, 2 * job::kAtomSlots);
}

}  // namespace refine::codes::test
