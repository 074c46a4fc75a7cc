// Validity of built groups: symbols and operator lists that name no space
// group are refused with a message, and every table entry and Hall setting
// (python3-cctbx reference, tests/data/symmetry/build/groups.tsv) passes the
// check. Also the naming of Hall spellings the table lacks, Wyckoff orbits of
// identified groups, and the texts that a build reads as blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundations/textio_units.h"

#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "foundations/maths_state.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build_detail.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

using Texts = std::vector<std::string>;

// The special positions as multiplicity, point count and representative (the
// further points are written from the group's own coset representatives, so
// two spellings of one group may list them differently).
std::vector<std::string> positions_of(const Wyckoff_Type& w) {
  std::vector<std::string> out;
  for (int j = 0; j < w.Num_Orbits; ++j) {
    const auto& o = w.Orbits[static_cast<std::size_t>(j)];
    out.push_back(std::to_string(o.Multp) + " " + std::to_string(o.Num_Points) + " " + o.Orbit_Points[0]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Symbols and lists that name no space group
// ---------------------------------------------------------------------------

struct InvalidCase {
  std::string name;     // test name
  std::string text;     // Group_Text
  std::string mode;     // "" for none
  Texts ops;            // generators or fixed list
  std::string message;  // expected Symmetry_Error_Text
};

std::ostream& operator<<(std::ostream& os, const InvalidCase& c) { return os << c.text << " " << c.mode; }

// Each symbol was built before without an error: the Hermann-Mauguin ones
// (mode HMS: without a mode "B 2 2" and "P 6 1 1" are valid Hall symbols)
// read a "1" or a missing direction as a mirror, the Hall ones keep a
// centring their rotations move or a translation outside their lattice.
const std::vector<InvalidCase> kInvalid = {
    {"HM_B_2_2", "B 2 2", "HMS", {}, " Not a space group: fewer than three symmetry directions in B 2 2"},
    {"HM_P_1_2", "P 1 2", "HMS", {}, " Not a space group: two symmetry directions (one or three are needed) in P 1 2"},
    {"HM_P_2_1_2", "P 2 1 2", "HMS", {}, " Not a space group: more than one direction other than 1 in P 2 1 2"},
    {"HM_P_4m_1_1", "P 4/m 1 1", "HMS", {}, " Not a space group: a 1 where an axis or plane is needed in P 4/M 1 1"},
    {"HM_P_6_1_1", "P 6 1 1", "HMS", {}, " Not a space group: a 1 where an axis or plane is needed in P 6 1 1"},
    {"HM_P_2_2_2_2", "P 2 2 2 2", "HMS", {}, " Not a space group: more than three symmetry directions in P 2 2 2 2"},
    {"Hall_mA_3y", "-A 3y", "", {}, " Not a space group: the rotation of -x+z,y,-x does not keep the lattice A"},
    {"Hall_A_4", "A 4", "", {}, " Not a space group: the rotation of -y,x,z does not keep the lattice A"},
    {"Hall_A_4y", "A 4y", "", {}, " Not a space group: the rotation of z,y,-x does not keep the lattice A"},
    {"Hall_P_2cw", "P 2cw", "", {}, " Not a space group: products of its operators give the translation x,y,z+1/2 outside the lattice P"},
    {"Hall_mP_62_2", "-P 62 2", "", {}, " Not a space group: products of its operators give the translation x,y,z+1/3 outside the lattice P"},
    {"Hall_P_2W_2", "P 2W 2", "", {}, " Not a space group: products of its operators give the translation x,y,z+1/2 outside the lattice P"},
    {"Fix_not_closed", "P", "FIX", {"x,y,z", "-x,-y,z", "x,-y,-z"}, " Not a space group: the product of -x,-y,z and x,-y,-z is missing"},
    {"Fix_identity_twice", "P", "FIX", {"x,y,z", "-x,-y,z", "x,y,z"}, " Not a space group: the identity is given more than once"},
    {"Fix_no_identity", "P", "FIX", {"-x,-y,z"}, " Not a space group: the identity is missing"},
    {"Fix_open_lattice", "P", "FIX", {"x,y,z", "x+1/4,y,z"}, " Not a space group: the centring vectors of the lattice Z are not closed under addition"},
    {"Fix_repeated", "P", "FIX", {"x,y,z", "-x,-y,z", "-x,-y,z+1"}, " Not a space group: the operator -x,-y,z is given more than once"},
};

class InvalidGroups : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidGroups, AreRefusedWithAMessage) {
  const InvalidCase& c = GetParam();
  SpaceGroup_Type spg;
  if (c.mode.empty()) Set_SpaceGroup(c.text, spg);
  else if (c.ops.empty()) Set_SpaceGroup(c.text, spg, std::string_view(c.mode));
  else Set_SpaceGroup(c.text, spg, c.ops, static_cast<int>(c.ops.size()), c.mode);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Symbols, InvalidGroups, ::testing::ValuesIn(kInvalid),
                         [](const ::testing::TestParamInfo<InvalidCase>& i) { return i.param.name; });

// The check itself on records changed after a build: an operator taken out,
// an operator repeated, a centring vector the rotations move.
TEST(GroupValidity, SeesRecordsChangedAfterTheBuild) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P 21/c", spg);
  ASSERT_TRUE(valid_space_group(spg));
  std::string why;
  SpaceGroup_Type cut = spg;
  cut.Multiplicity = 3;
  EXPECT_FALSE(valid_space_group(cut, &why));
  EXPECT_EQ(why, " Not a space group: the product of -x,y+1/2,-z+1/2 and -x,-y,-z is missing");
  SpaceGroup_Type twice = spg;
  twice.Ops[3] = twice.Ops[1];
  EXPECT_FALSE(valid_space_group(twice, &why));
  EXPECT_EQ(why, " Not a space group: the operator -x,y+1/2,-z+1/2 is given more than once");
  SpaceGroup_Type none;
  EXPECT_FALSE(valid_space_group(none, &why));
  EXPECT_EQ(why, " Not a space group: it holds no operator");

  SpaceGroup_Type tetragonal;
  Set_SpaceGroup("P 4", tetragonal);
  ASSERT_TRUE(valid_space_group(tetragonal));
  tetragonal.Num_Centring = 2;
  tetragonal.Centring_Vectors.push_back({0.0f, 0.5f, 0.5f});
  EXPECT_FALSE(valid_space_group(tetragonal, &why));
  EXPECT_EQ(why, " Not a space group: the rotation of -y,x,z does not keep the lattice P");
}

// Every setting the table names and every Hall setting of the reference passes
// the check, built by every path (the sweep of the build tests compares their
// operators with the reference).
TEST(GroupValidity, EveryTableEntryAndHallSettingPasses) {
  spgtables::Set_SpaceGroup_Table();
  for (const auto& en : spgtables::SpaceGroup_Info_Table) {
    SCOPED_TRACE(std::string(en.HM.trimmed()) + " / " + std::string(en.Hall.trimmed()));
    for (const bool by_hall : {false, true}) {
      SpaceGroup_Type spg;
      if (by_hall) Set_SpaceGroup(en.Hall.trimmed(), spg, "HAL");
      else Set_SpaceGroup(en.HM.trimmed(), spg);
      ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
      std::string why;
      EXPECT_TRUE(valid_space_group(spg, &why)) << why;
    }
  }
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(ref.hall, spg, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::string why;
    EXPECT_TRUE(valid_space_group(spg, &why)) << why;
    // The full list as a fixed list is a group as well.
    Texts list;
    for (const auto& k : ref.ops) list.push_back(sgtest::text_of(k));
    SpaceGroup_Type fix;
    Set_SpaceGroup("P", fix, list, static_cast<int>(list.size()), "FIX");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_TRUE(valid_space_group(fix, &why)) << why;
  }
}

// ---------------------------------------------------------------------------
// Identification of Hall spellings and Wyckoff orbits
// ---------------------------------------------------------------------------

// Every Hall setting of the reference is named as the reference names it:
// its number, and the symbol and orbits of the first table setting of the
// same group; the Hall symbol stays as given.
TEST(HallSpellings, AreNamedByTheirOperators) {
  spgtables::Set_SpaceGroup_Table();
  int absent = 0;
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(ref.hall, spg, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Group_Number, ref.number);
    // Kept as the parser reads it (upper case) when the table lacks the spelling.
    EXPECT_EQ(strings::Upper_Case_Copy(spg.Hall_Symbol.trimmed()), strings::Upper_Case_Copy(ref.hall));
    if (spgtables::Info_Entry_Of_Hall(ref.hall) == 0) ++absent;
    if (ref.entry == 0) continue;
    const auto& en = spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(ref.entry - 1)];
    EXPECT_EQ(strings::Upper_Case_Copy(spg.HM_Symbol.view().substr(0, 12)), en.HM.view());
    SpaceGroup_Type table;
    Set_SpaceGroup(en.Hall.trimmed(), table, "HAL");
    EXPECT_EQ(positions_of(spg.Wyckoff), positions_of(table.Wyckoff));
  }
  // The sweep holds spellings the table lacks, such as "P 31 2 (0 0 4)" (54 of
  // the published ones, compared in upper case over 16 characters).
  EXPECT_EQ(absent, 54);
}

TEST(HallSpellings, WorkedExamples) {
  struct Case {
    std::string hall;
    int number;
    std::string hm;
  };
  for (const Case& c : std::vector<Case>{{"P 31 2 (0 0 4)", 151, "P 31 1 2"}, {"F -4a 2 3", 219, "F -4 3 c"}}) {
    SCOPED_TRACE(c.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(c.hall, spg);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Group_Number, c.number);
    EXPECT_EQ(spg.HM_Symbol.trimmed(), c.hm);
    EXPECT_GT(spg.Wyckoff.Num_Orbits, 0);
  }
}

// P 21/c has the special positions 2a 2b 2c 2d (centres of symmetry); the full
// monoclinic symbol, the Hall symbol and the generators of the same setting
// give the same four orbits as the short symbol.
TEST(WyckoffOrbits, AttachedWheneverTheGroupIsIdentified) {
  SpaceGroup_Type ref;
  Set_SpaceGroup("P 21/c", ref);
  ASSERT_FALSE(Symmetry_Error);
  ASSERT_EQ(ref.Wyckoff.Num_Orbits, 4);
  EXPECT_EQ(ref.Wyckoff.Orbits[0].Multp, 2);
  for (const std::string text : {"P 1 21/c 1", "-P 2ybc", "14"}) {
    SCOPED_TRACE(text);
    SpaceGroup_Type spg;
    Set_SpaceGroup(text, spg);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Wyckoff, ref.Wyckoff);
  }
  SpaceGroup_Type gen;
  Set_SpaceGroup("", gen, Texts{"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 2, "GEN");
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  EXPECT_EQ(gen.Wyckoff, ref.Wyckoff);
}

// ---------------------------------------------------------------------------
// Texts read as blanks
// ---------------------------------------------------------------------------

struct SameAs {
  std::string name;
  std::string text;
  std::string plain;
};
// The name only: the texts hold carriage returns, tabs and NULs.
void PrintTo(const SameAs& c, std::ostream* os) { *os << c.name; }

class EquivalentTexts : public ::testing::TestWithParam<SameAs> {};

TEST_P(EquivalentTexts, BuildTheSameGroup) {
  const SameAs& c = GetParam();
  SpaceGroup_Type a, b;
  Set_SpaceGroup(c.plain, b);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  Set_SpaceGroup(c.text, a);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  EXPECT_EQ(a.Group_Number, b.Group_Number);
  EXPECT_EQ(a.HM_Symbol, b.HM_Symbol);
  EXPECT_EQ(a.Setting_Choice, b.Setting_Choice);
  EXPECT_EQ(symtest::keys_of(a), symtest::keys_of(b));
  EXPECT_EQ(a.Wyckoff, b.Wyckoff);
}

// A line of a Windows file handed over directly keeps its carriage return; a
// fixed-length buffer may end in NUL or tab. A setting suffix may follow a blank.
const std::vector<SameAs> kEquivalent = {
    {"CarriageReturn", "P 21/c\r", "P 21/c"},
    {"HallCarriageReturn", "-P 2ybc\r", "-P 2ybc"},
    {"Tab", "P 21/c\t", "P 21/c"},
    {"Nul", std::string("P 21/c\0", 7), "P 21/c"},
    {"NumberCrLf", "14\r\n", "14"},
    {"BlankBeforeChoice", "P n n n :1", "P n n n:1"},
    {"BlankAroundChoice", "P n n n : 1", "P n n n:1"},
    {"HexagonalAxes", "R 3 :H", "R 3"},
    {"HexagonalAxesNoBlank", "R 3:H", "R 3"},
    {"RhombohedralAxes", "R 3 :R", "R 3:R"},
    {"OriginChoice2", "I 41/a m d :2", "-I 4bd 2"},
};

INSTANTIATE_TEST_SUITE_P(Texts, EquivalentTexts, ::testing::ValuesIn(kEquivalent),
                         [](const ::testing::TestParamInfo<SameAs>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Records identical to those of the build before the speed work
// ---------------------------------------------------------------------------

std::uint64_t fnv1a(const void* data, std::size_t n) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15u];
  return s;
}

// A build resets the record it is given in place (keeping its storage): after
// a large group, a build that fails at its first step leaves exactly the
// reset record (every field as a new record holds it, the upper limits of
// the asymmetric unit 1).
TEST(BuildResults, RebuiltRecordStartsFromTheResetRecord) {
  SpaceGroup_Type reset;
  for (auto& lim : reset.Asym_Unit) lim[1] = 1.0f;
  for (const char* first : {"F m -3 m", "P 63/m m c", "I 41/a m d:2"}) {
    SCOPED_TRACE(first);
    SpaceGroup_Type spg;
    Set_SpaceGroup(first, spg);
    ASSERT_FALSE(Symmetry_Error);
    ASSERT_GT(spg.Wyckoff.Num_Orbits, 0);
    Set_SpaceGroup("231", spg);
    ASSERT_TRUE(Symmetry_Error);
    EXPECT_EQ(spg, reset);
    // And a build after it equals one into a new record.
    Set_SpaceGroup("P 21/c", spg);
    SpaceGroup_Type fresh;
    Set_SpaceGroup("P 21/c", fresh);
    EXPECT_EQ(spg, fresh);
  }
}

// Every entry by symbol and by Hall symbol, every Hall setting by Hall symbol
// and from its operator list: the full report and the binary block hash as
// data/symmetry/build/reports.tsv records them (scripts/spacegroups/
// symmetry_build_reports.cpp, run on the build before the speed work). One
// record is reused for every build, as programs reuse theirs.
TEST(BuildResults, IdenticalToTheRecordedReportsAndBlocks) {
  spgtables::Set_SpaceGroup_Table();
  const auto& table = spgtables::SpaceGroup_Info_Table;
  // The operator lists in the order of the reference file (not sorted).
  std::map<std::string, Texts> by_hall;
  for (const auto& g : symtest::read_fixture("build/groups.tsv")) {
    Texts texts;
    for (const auto& op : symtest::split(g.at(9), ';')) {
      const symtest::Op k = symtest::parse_numeric(op);
      texts.push_back(Symmetry_Op_Text_I(k.r, symtest::trans_of(k)));
    }
    by_hall[g.at(0)] = texts;
  }
  SpaceGroup_Type spg;
  int rows = 0;
  for (const auto& f : symtest::read_fixture("build/reports.tsv")) {
    SCOPED_TRACE(f.at(0) + " " + f.at(1));
    const std::string& key = f.at(0);
    const std::string& path = f.at(1);
    const bool entry = std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (entry) {
      const auto& en = table[static_cast<std::size_t>(std::stoi(key) - 1)];
      if (path == "hm") Set_SpaceGroup(en.HM.trimmed(), spg);
      else Set_SpaceGroup(en.Hall.trimmed(), spg, "HAL");
    } else if (path == "hall") {
      Set_SpaceGroup(key, spg, "HAL");
    } else {
      const Texts& texts = by_hall.at(key);
      Set_SpaceGroup("", spg, texts, static_cast<int>(texts.size()), "GEN");
    }
    textio::open_unit_capture(6);
    Write_SpaceGroup_Info(spg, std::nullopt, true);
    const std::string report = textio::captured_text(6);
    textio::close_unit(6);
    std::vector<std::uint8_t> block;
    Write_SpaceGroup_Binary(spg, block);
    EXPECT_EQ(hex(fnv1a(report.data(), report.size())), f.at(2));
    EXPECT_EQ(hex(fnv1a(block.data(), block.size())), f.at(3));
    EXPECT_EQ(std::to_string(spg.Multiplicity), f.at(4));
    ++rows;
  }
  EXPECT_EQ(rows, 2 * 612 + 2 * static_cast<int>(symtest::reference_groups().size()));
}

// ---------------------------------------------------------------------------
// Kept builds: the build of a table entry from its Hall symbol is kept and
// handed out again. The copy must equal a full build in the record and in
// the state the build leaves (lattice centring, hexagonal flag, error).
// ---------------------------------------------------------------------------

struct Outcome {
  SpaceGroup_Type spg;
  Lattice_Centring_Type lattice;
  bool hexagonal = false;
  bool error = false;
  std::string text;
};

// Sets the thread's bypass of the kept builds for one scope.
class Full_Builds {
 public:
  explicit Full_Builds(bool on) : before_(detail::Bypass_Built_Records) { detail::Bypass_Built_Records = on; }
  ~Full_Builds() { detail::Bypass_Built_Records = before_; }
  Full_Builds(const Full_Builds&) = delete;
  Full_Builds& operator=(const Full_Builds&) = delete;

 private:
  bool before_;
};

struct Build_Input {
  std::string text;
  Set_SpaceGroup_Options options;
};

// The ways a build reaches an entry's Hall symbol: the symbol in mode HAL
// (as given and in lower case), the Hermann-Mauguin symbol with Use_Hall,
// and the number, for every entry.
std::vector<Build_Input> hall_builds() {
  spgtables::Set_SpaceGroup_Table();
  std::vector<Build_Input> out;
  for (const auto& e : spgtables::SpaceGroup_Info_Table) {
    Set_SpaceGroup_Options hal;
    hal.Mode = "HAL";
    out.push_back({std::string(e.Hall.trimmed()), hal});
    out.push_back({strings::Lower_Case_Copy(e.Hall.trimmed()), hal});
    Set_SpaceGroup_Options by_hall;
    by_hall.Use_Hall = true;
    out.push_back({std::string(e.HM.trimmed()), by_hall});
    out.push_back({std::to_string(e.Number), Set_SpaceGroup_Options{}});
  }
  return out;
}

// Builds into spg (reused, as programs reuse theirs) after setting the state
// the build must overwrite.
Outcome build(const Build_Input& in, SpaceGroup_Type& spg) {
  Current_Lattice_Centring.Lattice_Letter = '?';
  Current_Lattice_Centring.Lattice_Vectors[5] = {0.5f, 0.25f, 0.125f};
  Hexagonal_Setting_Flag = true;
  Set_SpaceGroup(in.text, spg, in.options);
  return {spg, Current_Lattice_Centring, Hexagonal_Setting_Flag, Symmetry_Error, std::string(Symmetry_Error_Text.trimmed())};
}

void expect_same(const Outcome& kept, const Outcome& full) {
  EXPECT_EQ(kept.spg, full.spg);
  EXPECT_EQ(kept.lattice, full.lattice);
  EXPECT_EQ(kept.hexagonal, full.hexagonal);
  EXPECT_EQ(kept.error, full.error);
  EXPECT_EQ(kept.text, full.text);
}

TEST(KeptBuilds, EqualFullBuildsOfEveryEntry) {
  const std::vector<Build_Input> inputs = hall_builds();
  // Each record is rebuilt from the previous input's group, large or small.
  SpaceGroup_Type full_spg, kept_spg;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Build_Input& in : inputs) {
      SCOPED_TRACE(in.text + " pass " + std::to_string(pass));
      Outcome full;
      {
        const Full_Builds bypass(true);
        full = build(in, full_spg);
      }
      ASSERT_FALSE(full.error) << full.text;
      // The first pass may fill the kept record, the second reads it.
      const Outcome kept = build(in, kept_spg);
      expect_same(kept, full);
      if (HasFailure()) return;
    }
  }
}

// A build under another maths tolerance than the kept one runs in full.
TEST(KeptBuilds, OtherToleranceBuildsInFull) {
  const Build_Input in{"-P 4 2 3", {}};
  SpaceGroup_Type spg;
  build(in, spg);
  build(in, spg);
  const float before = maths::Maths_Tolerance;
  maths::Set_Tolerance(0.3f);
  Outcome full;
  {
    const Full_Builds bypass(true);
    full = build(in, spg);
  }
  const Outcome kept = build(in, spg);
  maths::Set_Tolerance(before);
  expect_same(kept, full);
}

// Threads that build the same entries at once, filling and reading the kept
// builds, all get what their own full builds give.
TEST(KeptBuilds, ConcurrentBuildsAgree) {
  const std::vector<Build_Input> inputs = hall_builds();
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] {
      SpaceGroup_Type spg, full_spg;
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::size_t i = (k * 7 + t * 131) % inputs.size();
        const Outcome o = build(inputs[i], spg);
        detail::Bypass_Built_Records = true;
        const Outcome f = build(inputs[i], full_spg);
        detail::Bypass_Built_Records = false;
        if (!(o.spg == f.spg && o.lattice == f.lattice && o.hexagonal == f.hexagonal && o.error == f.error &&
              o.text == f.text))
          ++wrong[t];
      }
    });
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace tavelox::symmetry
