// The validity check's quick path on the cosets of the lattice against the
// general check that closes every operator with the centring translations:
// over every table entry, as built and changed in ways that keep or break the
// group, the quick path is true only where the general check is, it is taken
// for every group built, and the verdict and message of valid_space_group are
// the general check's. And the builds on a thread whose table of numbered
// rotations is full (every look-up by number then falls back to the matrices)
// give the records of the builds on a thread whose table is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build_detail.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

std::vector<ExactOp> exact_ops_of(const SpaceGroup_Type& spg) {
  std::vector<ExactOp> ops;
  for (int i = 0; i < spg.Multiplicity && i < static_cast<int>(spg.Ops.size()); ++i)
    ops.push_back(exact_op(spg.Ops[static_cast<std::size_t>(i)]));
  return ops;
}

// The numbers of the operators' rotations in the thread's table; empty when
// one cannot be numbered.
std::vector<int> rotation_numbers_of(const std::vector<ExactOp>& ops) {
  std::vector<int> numbers;
  for (const ExactOp& o : ops) {
    const int n = numbered_rotations().index_if_small(o.Rot);
    if (n < 0) return {};
    numbers.push_back(n);
  }
  return numbers;
}

struct Change {
  std::string name;
  bool keeps_group;  // true when the changed record is surely still a group
  std::function<bool(SpaceGroup_Type&)> apply;  // false: not applicable to this record
};

const std::vector<Change>& changes() {
  static const std::vector<Change> list = {
      {"as built", true, [](SpaceGroup_Type&) { return true; }},
      {"first and last operators swapped", true,
       [](SpaceGroup_Type& g) {
         if (g.Multiplicity < 2) return false;
         std::swap(g.Ops[0], g.Ops[static_cast<std::size_t>(g.Multiplicity - 1)]);
         return true;
       }},
      {"operators in reverse order", true,
       [](SpaceGroup_Type& g) {
         std::reverse(g.Ops.begin(), g.Ops.begin() + g.Multiplicity);
         return true;
       }},
      {"last operator dropped", false,
       [](SpaceGroup_Type& g) {
         if (g.Multiplicity < 2) return false;
         --g.Multiplicity;
         return true;
       }},
      {"identity given twice", false,
       [](SpaceGroup_Type& g) {
         if (g.Multiplicity < 2) return false;
         g.Ops[1] = g.Ops[0];
         return true;
       }},
      {"last translation moved by 1/24", false,
       [](SpaceGroup_Type& g) {
         auto& t = g.Ops[static_cast<std::size_t>(g.Multiplicity - 1)].Trans;
         t[0] = static_cast<float>(modulo(nint(24.0f * t[0]) + 1, 24)) / 24.0f;
         return true;
       }},
      {"last operator moved by a centring vector", false,
       [](SpaceGroup_Type& g) {
         if (g.Num_Centring < 2) return false;
         auto& t = g.Ops[static_cast<std::size_t>(g.Multiplicity - 1)].Trans;
         const auto& c = g.Centring_Vectors[1];
         for (std::size_t i = 0; i < 3; ++i)
           t[i] = static_cast<float>(modulo(nint(24.0f * t[i]) + nint(24.0f * c[i]), 24)) / 24.0f;
         return true;
       }},
      {"last rotation negated", false,
       [](SpaceGroup_Type& g) {
         if (g.Multiplicity < 2) return false;
         auto& o = g.Ops[static_cast<std::size_t>(g.Multiplicity - 1)];
         o.Rot = negated(o.Rot);
         return true;
       }},
      {"a centring vector added", false,
       [](SpaceGroup_Type& g) {
         g.Centring_Vectors.resize(static_cast<std::size_t>(g.Num_Centring));
         g.Centring_Vectors.push_back({0.5f, 0.0f, 0.0f});
         ++g.Num_Centring;
         return true;
       }},
      {"the last centring vector taken out", false,
       [](SpaceGroup_Type& g) {
         if (g.Num_Centring < 2) return false;
         --g.Num_Centring;
         return true;
       }},
      {"a centring vector repeated", false,
       [](SpaceGroup_Type& g) {
         if (g.Num_Centring < 2) return false;
         g.Centring_Vectors.resize(static_cast<std::size_t>(g.Num_Centring));
         g.Centring_Vectors.push_back(g.Centring_Vectors[1]);
         ++g.Num_Centring;
         return true;
       }},
      {"a pure translation outside the lattice", false,
       [](SpaceGroup_Type& g) {
         g.Ops[static_cast<std::size_t>(g.Multiplicity - 1)] = {kIdentityRotation, {0.25f, 0.0f, 0.0f}};
         return true;
       }},
  };
  return list;
}

// Some changes may leave a group (a negated rotation in a centric group): the
// general check is the judge, and the quick path must never be more lenient.
TEST(QuickValidity, AgreesWithTheGeneralCheckOverEveryTableEntry) {
  spgtables::Set_SpaceGroup_Table();
  int quick_taken = 0, changed = 0;
  for (const auto& e : spgtables::SpaceGroup_Info_Table) {
    SpaceGroup_Type built;
    Set_SpaceGroup(e.Hall.trimmed(), built, "HAL");
    ASSERT_FALSE(Symmetry_Error) << e.Hall.trimmed();
    for (const Change& c : changes()) {
      SCOPED_TRACE(std::string(e.Hall.trimmed()) + ": " + c.name);
      SpaceGroup_Type spg = built;
      if (!c.apply(spg)) continue;
      ++changed;
      std::string general_why, why;
      const bool general = detail::valid_space_group_general(spg, &general_why);
      const std::vector<ExactOp> ops = exact_ops_of(spg);
      const bool quick = detail::valid_space_group_fast(spg, ops);
      if (quick) {
        EXPECT_TRUE(general);
      }
      if (c.keeps_group) {
        EXPECT_TRUE(general);
        EXPECT_TRUE(quick) << "the quick path is not taken";
      }
      quick_taken += quick ? 1 : 0;
      EXPECT_EQ(valid_space_group(spg, &why), general);
      if (!general) {
        EXPECT_EQ(why, general_why);
      }
      why.clear();
      EXPECT_EQ(detail::valid_space_group_of(spg, ops, {}, &why), general);
      if (!general) {
        EXPECT_EQ(why, general_why);
      }
      // The same with the rotations' numbers given (as a build gives them).
      const std::vector<int> numbers = rotation_numbers_of(ops);
      if (!numbers.empty()) {
        EXPECT_EQ(detail::valid_space_group_fast(spg, ops, numbers), quick);
        why.clear();
        EXPECT_EQ(detail::valid_space_group_of(spg, ops, numbers, &why), general);
        if (!general) {
          EXPECT_EQ(why, general_why);
        }
      }
    }
  }
  EXPECT_GT(quick_taken, 0);
  EXPECT_GT(changed, 0);
}

// Operator lists given in full (FIX) keep several operators of one coset and
// translations that are not 24ths; the quick path sees the same lists.
TEST(QuickValidity, AgreesOnFixedLists) {
  const std::vector<std::vector<std::string>> lists = {
      {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"},
      {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z"},
      {"x,y,z", "x+1/2,y+1/2,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"},
      {"x,y,z", "x+1/3,y,z"},
      {"x,y,z", "-x,-y,-z", "-x+0.1,-y,-z"},
      {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"},
      {"x,y,z", "-y,x,z", "-x,-y,z"},
      {"x,y,z", "-x,y+1/2,-z", "-x,-y,-z", "x,-y+1/2,z"},
  };
  for (const auto& ops : lists) {
    SCOPED_TRACE(ops.size() > 1 ? ops[1] : ops[0]);
    SpaceGroup_Type spg;
    Set_SpaceGroup("P", spg, ops, static_cast<int>(ops.size()), "FIX");
    spg.Multiplicity = static_cast<int>(ops.size());
    spg.Ops.resize(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
      Read_Symmetry_Op(ops[i], 1, spg.Ops[i].Rot, &spg.Ops[i].Trans);
      ASSERT_FALSE(Symmetry_Error);
    }
    std::string general_why, why;
    const bool general = detail::valid_space_group_general(spg, &general_why);
    if (detail::valid_space_group_fast(spg, exact_ops_of(spg))) {
      EXPECT_TRUE(general);
    }
    EXPECT_EQ(valid_space_group(spg, &why), general);
    EXPECT_EQ(why, general ? std::string() : general_why);
  }
}

// ---------------------------------------------------------------------------
// Builds without numbered rotations
// ---------------------------------------------------------------------------

struct Build_Input {
  std::string text;
  std::string mode;  // "" for none
};

struct Outcome {
  SpaceGroup_Type spg;
  bool error = false;
  std::string error_text;
  Lattice_Centring_Type lattice;
  bool hexagonal = false;
};

std::vector<Build_Input> build_inputs() {
  spgtables::Set_SpaceGroup_Table();
  std::vector<Build_Input> in;
  for (const auto& e : spgtables::SpaceGroup_Info_Table) {
    in.push_back({std::string(e.Hall.trimmed()), "HAL"});
    in.push_back({std::string(e.HM.trimmed()), ""});
  }
  // Symbols that name no group (the general check words the message).
  for (const char* s : {"P 2W 2", "A 4", "-P 62 2", "P 2cw", "-A 3y"}) in.push_back({s, ""});
  in.push_back({"B 2 2", "HMS"});
  return in;
}

// Upper unitriangular shears: small, never in a finite group, 146 of them.
void fill_rotation_table(bool& full) {
  Numbered_Rotations& rt = numbered_rotations();
  for (int a = -3; a <= 3; ++a)
    for (int b = -3; b <= 3; ++b)
      for (int c = -1; c <= 1; ++c) {
        if (a == 0 && b == 0 && c == 0) continue;
        rt.index(Mat3<int>{{{1, a, b}, {0, 1, c}, {0, 0, 1}}});
      }
  full = rt.index(kInversionRotation) == -1 && rt.index(kIdentityRotation) == -1;
}

// The builds of inputs [from, to) in full on a thread of their own.
std::vector<Outcome> build_on_new_thread(const std::vector<Build_Input>& in, std::size_t from, std::size_t to,
                                         bool full_table, bool& table_full) {
  std::vector<Outcome> out(to - from);
  std::thread worker([&] {
    if (full_table) fill_rotation_table(table_full);
    detail::Bypass_Built_Records = true;
    for (std::size_t i = from; i < to; ++i) {
      Outcome& o = out[i - from];
      if (in[i].mode.empty()) Set_SpaceGroup(in[i].text, o.spg);
      else Set_SpaceGroup(in[i].text, o.spg, std::string_view(in[i].mode));
      o.error = Symmetry_Error;
      o.error_text = std::string(Symmetry_Error_Text.trimmed());
      o.lattice = Current_Lattice_Centring;
      o.hexagonal = Hexagonal_Setting_Flag;
    }
  });
  worker.join();
  return out;
}

TEST(FullRotationTable, BuildsGiveTheSameRecords) {
  const std::vector<Build_Input> in = build_inputs();
  constexpr std::size_t kBatch = 64;  // records are about 40 KB each
  for (std::size_t from = 0; from < in.size(); from += kBatch) {
    const std::size_t to = std::min(in.size(), from + kBatch);
    bool unused = false, table_full = false;
    const std::vector<Outcome> usual = build_on_new_thread(in, from, to, false, unused);
    const std::vector<Outcome> fallback = build_on_new_thread(in, from, to, true, table_full);
    ASSERT_TRUE(table_full);
    for (std::size_t i = from; i < to; ++i) {
      SCOPED_TRACE(in[i].text + " " + in[i].mode);
      const Outcome& a = usual[i - from];
      const Outcome& b = fallback[i - from];
      EXPECT_TRUE(a.spg == b.spg);
      EXPECT_EQ(a.error, b.error);
      EXPECT_EQ(a.error_text, b.error_text);
      EXPECT_TRUE(a.lattice == b.lattice);
      EXPECT_EQ(a.hexagonal, b.hexagonal);
    }
  }
}

}  // namespace
}  // namespace tavelox::symmetry
