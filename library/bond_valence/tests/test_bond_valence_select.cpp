// Bond-valence parameter selection: the pair tables from the soft and
// classical tables and from pair lines, their errors, and the check that a
// contact never uses a pair without parameters. Expected cells are those of
// the committed sources (library/bond_valence/data: Brown's compilation for the
// classical table, Adams' soft parameters), read off by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;
using bv::testing::AtomSpec;
using bv::testing::Slot;

namespace {

// An expected cell of the pair tables, found by its two species labels and not by index, so a case
// holds whatever order the species are numbered in. In the cases below ref is 0 both for values
// from a pair line and for a cell without parameters; the d0 tells these apart.
struct Pair {
  const char* a;
  const char* b;
  float d0;
  float b0;
  int ref;
};

struct SelectCase {
  // Members have defaults, so a case names just what it needs. The cases use designated
  // initializers, which must follow the declaration order: a new member has to be written in a
  // case at the place it holds here.
  const char* name = "";
  std::vector<AtomSpec> atoms{};
  bool covalent = false;
  // No count and a count of 0 are different inputs. He with O and no count ends in the error that
  // names HE+2; the same atoms with 0 pass Set_BV_Table, keep the cell d0 0, B0 0.37, and fail
  // later in the contact check.
  std::optional<int> n_lines{};
  std::vector<std::string> lines{};
  bool soft = false;
  std::string error{};              // of Set_BV_Table; empty: none
  std::vector<Pair> pairs{};        // expected elements, both orders
  // The outer index is the atom and each inner entry a neighbour, given by its index from 0 and
  // its distance. In the Ag, O, Br case {{1, 2.1f}, {2, 2.8f}} stands for Ag, and O and Br each
  // list Ag back.
  std::vector<std::vector<Slot>> contacts{};  // neighbour table for the contact check; empty: no check
  std::string contact_error{};      // of bv_contact_pairs_ok; empty: passes
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name with a
// failure; without it the parameter would show as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

// Gives the first position whose label matches, or -1 when there is none. Callers must test for -1
// before they turn the result into an unsigned index.
int species_number(const bv::BV_Atom_Config_Type& conf, std::string_view label) {
  for (std::size_t j = 0; j < conf.Species.size(); ++j)
    if (conf.Species[j] == label) return static_cast<int>(j);
  return -1;
}

class Selection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Selection, PairTablesErrorsAndContacts) {
  const SelectCase& c = GetParam();
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf(c.atoms);
  // For a C-4 anion make_conf has already left an error behind. It is cleared before the list is
  // rebuilt, not after, so that an error of the rebuild itself still stops the test at the
  // assertion below.
  if (c.covalent) {
    bv::Clear_Error_BVS();  // the ionic set-up refuses an anion without an ionic radius
    bv::Species_On_Conf_List(conf, std::nullopt, std::nullopt, true);
  }
  // Set_BV_Table must start from a clear error state; otherwise a message left by the set-up could
  // be taken for one of its own.
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Set_BV_Table(conf, c.n_lines, c.lines, c.soft);
  // The whole text is compared, with the leading blank that most messages carry. A case that
  // expects an error ends here, so its pairs and contacts would not be looked at.
  if (!c.error.empty()) {
    EXPECT_TRUE(bv::BVS_Error);
    EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.error);
    return;
  }
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const auto& t = bv::BV_Pair_Tables;
  const auto n = static_cast<std::size_t>(conf.N_Species);
  // The sizes are asserted, not just expected, because the loops below index the tables up to n
  // and would run outside a smaller one.
  ASSERT_EQ(t.N_Species, conf.N_Species);
  ASSERT_EQ(t.BV_d0.rows(), n);
  ASSERT_EQ(t.Ref_Index.cols(), n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // Mirrored cells are compared exactly: both orders of a pair have to hold the same stored
      // number, with no allowance for rounding. This is also what lets a case list each pair in
      // one order.
      EXPECT_EQ(t.BV_d0(i, j), t.BV_d0(j, i));
      EXPECT_EQ(t.BV_B0(i, j), t.BV_B0(j, i));
      EXPECT_EQ(t.Ref_Index(i, j), t.Ref_Index(j, i));
    }
    // The diagonal is never filled.
    EXPECT_EQ(t.BV_d0(i, i), 0.0f);
    // The diagonal looks like a pair without parameters: d0 0, B0 0.37 and reference 0, the same
    // three values as the AG+1 with BR-1 cell. B0 alone therefore does not show that a cell is
    // filled; d0 does.
    EXPECT_EQ(t.BV_B0(i, i), 0.37f);
    EXPECT_EQ(t.Ref_Index(i, i), 0);
  }
  // Just the listed pairs are compared. A pair left out, such as AG+1 with BR-1 in the case where
  // the two never meet, is checked for symmetry but not for its values.
  for (const Pair& p : c.pairs) {
    SCOPED_TRACE(std::string(p.a) + "-" + p.b);
    const int i = species_number(conf, p.a);
    const int j = species_number(conf, p.b);
    // A label missing from the species gives -1, which the casts below would turn into a huge
    // index, so the test has to stop here.
    ASSERT_GE(i, 0);
    ASSERT_GE(j, 0);
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
    EXPECT_FLOAT_EQ(t.BV_d0(ui, uj), p.d0);
    EXPECT_FLOAT_EQ(t.BV_B0(ui, uj), p.b0);
    EXPECT_EQ(t.Ref_Index(ui, uj), p.ref);
  }
  // The built-in tables are released at a normal end.
  EXPECT_TRUE(bv::BV_Param_Table.empty());
  EXPECT_TRUE(bv::Soft_BV_Table.empty());
  // Cases without a neighbour table end here; the contact check has nothing to walk through for
  // them.
  if (c.contacts.empty()) return;
  bv::testing::set_neighbours(c.contacts);
  // The result and the error text must agree: true with a blank text, false with the pair named.
  // Being listed as a neighbour is not enough to fail: AG+1 with BR-1, which has no parameters,
  // fails at 2.8 but passes at 9.0.
  EXPECT_EQ(bv::bv_contact_pairs_ok(conf), c.contact_error.empty());
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.contact_error);
}

// The reference shows where a value came from. With soft set, CA+2 with O-2 gives 33 from the soft
// table, while AC+3, known to the classical table alone, gives 2. For TI+4 the choice is made cell
// by cell: O-2 is soft, BR-1 falls back to the classical 2.36 with reference 5. Pair lines win
// over both and give 0; a line of three words takes B0 0.37, so "O-2 FE+3 1.70" gives 1.70 and
// 0.37. An empty line counts towards n_lines but changes nothing.
const SelectCase kSelectCases[] = {
    {.name = "Ti4_with_O2_from_the_classical_table",
     .atoms = {{"Ti1", "Ti", 4.0f}, {"O1", "O", -2.0f}},
     .pairs = {{"TI+4", "O-2 ", 1.815f, 0.37f, 1}}},
    {.name = "soft_before_classical_a_cation_only_classical_keeps_classical",
     .atoms = {{"Ca1", "Ca", 2.0f}, {"Ac1", "Ac", 3.0f}, {"O1", "O", -2.0f}},
     .soft = true,
     .pairs = {{"CA+2", "O-2 ", 1.79519f, 0.476f, 33}, {"AC+3", "O-2 ", 2.24f, 0.37f, 2}}},
    {.name = "unknown_anion_fails_at_the_first_cation_found",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"C1", "C", -4.0f}},
     .covalent = true,
     .error = " Anion not found on the internal list: C-4"},
    {.name = "unknown_anion_never_looked_up_without_a_table_cation",
     .atoms = {{"He1", "He", 2.0f}, {"C1", "C", -4.0f}},
     .covalent = true,
     .n_lines = 0,
     .pairs = {{"HE+2", "C-4 ", 0.0f, 0.37f, 0}}},
    {.name = "pair_line_anion_first_in_lower_case",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"o-2 fe+3 1.659 0.41"},
     .pairs = {{"FE+3", "O-2 ", 1.659f, 0.41f, 0}}},
    {.name = "pair_line_cation_first",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"FE+3 O-2 1.659 0.41"},
     .pairs = {{"FE+3", "O-2 ", 1.659f, 0.41f, 0}}},
    {.name = "pair_line_naming_two_cations",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"Ca1", "Ca", 2.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"FE+3 CA+2 2.5 0.4"},
     .pairs = {{"CA+2", "FE+3", 2.5f, 0.4f, 0}, {"FE+3", "O-2 ", 1.759f, 0.37f, 1},
               {"CA+2", "O-2 ", 1.967f, 0.37f, 1}}},
    // The mended cases.
    {.name = "Ag1_Br1_without_parameters_fails_in_contact",
     .atoms = {{"Ag1", "Ag", 1.0f}, {"O1", "O", -2.0f}, {"Br1", "Br", -1.0f}},
     .pairs = {{"AG+1", "O-2 ", 1.842f, 0.37f, 1}, {"AG+1", "BR-1", 0.0f, 0.37f, 0}},
     .contacts = {{{1, 2.1f}, {2, 2.8f}}, {{0, 2.1f}}, {{0, 2.8f}}},
     .contact_error = " Bond-Valence parameters not found for pair: AG+1-BR-1"},
    {.name = "Ag1_Br1_without_parameters_is_no_error_when_they_never_meet",
     .atoms = {{"Ag1", "Ag", 1.0f}, {"O1", "O", -2.0f}, {"Br1", "Br", -1.0f}},
     .contacts = {{{1, 2.1f}, {2, 9.0f}}, {{0, 2.1f}}, {{0, 9.0f}}}},
    {.name = "soft_empty_cell_takes_the_classical_cell",
     .atoms = {{"Ti1", "Ti", 4.0f}, {"O1", "O", -2.0f}, {"Br1", "Br", -1.0f}},
     .soft = true,
     .pairs = {{"TI+4", "O-2 ", 1.72394f, 0.503f, 33}, {"TI+4", "BR-1", 2.36f, 0.37f, 5}}},
    {.name = "lines_beat_the_table_for_the_first_and_the_last_cation_three_words_give_0.37",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"Ca1", "Ca", 2.0f}, {"O1", "O", -2.0f}},
     .n_lines = 2,
     .lines = {"CA+2 O-2 2.01 0.40", "O-2 FE+3 1.70"},
     .pairs = {{"CA+2", "O-2 ", 2.01f, 0.40f, 0}, {"FE+3", "O-2 ", 1.70f, 0.37f, 0}}},
    {.name = "a_later_line_overwrites_an_earlier_one",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 3,
     .lines = {"FE+3 O-2 1.70", "", "FE+3 O-2 1.72 0.38"},
     .pairs = {{"FE+3", "O-2 ", 1.72f, 0.38f, 0}}},
    {.name = "cation_in_no_table_with_no_lines_fails",
     .atoms = {{"He1", "He", 2.0f}, {"O1", "O", -2.0f}},
     .error = " Cation not found on the internal list: HE+2"},
    {.name = "cation_in_no_table_with_zero_lines_fails_in_contact",
     .atoms = {{"He1", "He", 2.0f}, {"O1", "O", -2.0f}},
     .n_lines = 0,
     .pairs = {{"HE+2", "O-2 ", 0.0f, 0.37f, 0}},
     .contacts = {{{1, 2.0f}}, {{0, 2.0f}}},
     .contact_error = " Bond-Valence parameters not found for pair: HE+2-O-2"},
    {.name = "cation_in_no_table_given_by_a_line",
     .atoms = {{"He1", "He", 2.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"HE+2 O-2 1.5 0.35"},
     .pairs = {{"HE+2", "O-2 ", 1.5f, 0.35f, 0}},
     .contacts = {{{1, 2.0f}}, {{0, 2.0f}}}},
    {.name = "d0_word_that_does_not_read",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"MN+3 O-2 1.7x 0.37"},
     .error = " Set_BV_Pair_Params: the d0 \"1.7x\" of pair line 1 is not a number: MN+3 O-2 1.7x 0.37"},
    {.name = "B0_word_that_does_not_read",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 2,
     .lines = {"MN+3 O-2 1.76", "MN+3 O-2 1.76 b"},
     .error = " Set_BV_Pair_Params: the B0 \"b\" of pair line 2 is not a number: MN+3 O-2 1.76 b"},
    {.name = "B0_not_above_0",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"MN+3 O-2 1.76 0"},
     .error = " Set_BV_Pair_Params: the B0 of pair line 1 is not above 0: MN+3 O-2 1.76 0"},
    {.name = "two_words",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"MN+3 O-2"},
     .error = "Cation-Anion D0,b parameters must be provided"},
    {.name = "label_not_among_the_species",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 1,
     .lines = {"MN+2 O-2 1.79"},
     .error = "The given Cation or Anion cannot be found in the atom list"},
    {.name = "two_anions",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}, {"F1", "F", -1.0f}},
     .n_lines = 1,
     .lines = {"F-1 O-2 1.79"},
     .error = "One of the given cations is not found in the atom list"},
    {.name = "fewer_lines_than_their_count",
     .atoms = {{"Mn1", "Mn", 3.0f}, {"O1", "O", -2.0f}},
     .n_lines = 2,
     .lines = {"MN+3 O-2 1.76"},
     .error = " Set_BV_Pair_Params: N_Pair_Lines is 2 but 1 pair lines are given"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Selection, ::testing::ValuesIn(kSelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& p) {
                           std::string s = p.param.name;
                           // GoogleTest takes letters, digits and underscores in a test name, so
                           // the dot of "0.37" becomes an underscore. Names must still differ
                           // after this step. The cast is needed because isalnum is undefined for
                           // a negative char.
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// The species count is tested before the tables are touched: the refused call reports its error,
// and the size 2 and the Fe-O value 1.759 of the first configuration are still there.
TEST(Selection, NoSpeciesLeavesTheTablesAlone) {
  bv::BV_Atom_Config_Type first = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(first);
  ASSERT_FALSE(bv::BVS_Error);
  bv::BV_Atom_Config_Type empty;
  bv::Set_BV_Table(empty);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " The number of different species is zero, tables cannot be set");
  EXPECT_EQ(bv::BV_Pair_Tables.N_Species, 2);
  EXPECT_FLOAT_EQ(bv::BV_Pair_Tables.BV_d0(0, 1), 1.759f);
}

TEST(Selection, ASecondConfigurationGivesTablesOfItsSize) {
  bv::Set_BV_Table(bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"Ca1", "Ca", 2.0f}, {"O1", "O", -2.0f}}));
  // Shows that the tables really were 3 by 3 first; without it the later sizes of 2 would not
  // prove that a smaller configuration shrinks them.
  ASSERT_EQ(bv::BV_Pair_Tables.BV_d0.rows(), 3u);
  const bv::BV_Atom_Config_Type second = bv::testing::make_conf({{"Ti1", "Ti", 4.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(second);
  ASSERT_FALSE(bv::BVS_Error);
  EXPECT_EQ(bv::BV_Pair_Tables.N_Species, 2);
  EXPECT_EQ(bv::BV_Pair_Tables.BV_d0.rows(), 2u);
  EXPECT_EQ(bv::BV_Pair_Tables.BV_B0.cols(), 2u);
  EXPECT_EQ(bv::BV_Pair_Tables.Ref_Index.rows(), 2u);
  EXPECT_FLOAT_EQ(bv::BV_Pair_Tables.BV_d0(0, 1), 1.815f);
  // The tables now describe the second configuration only: pair lines for
  // the first one's species are refused.
  const std::vector<std::string> lines = {"CA+2 O-2 2.0"};
  // The error state is known to be clear from the assertion above, so the text checked next can
  // come from this call alone. CA+2 belonged to the first configuration and is no species of the
  // second.
  bv::Set_BV_Pair_Params(second, 1, lines);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), "The given Cation or Anion cannot be found in the atom list");
}

TEST(Selection, PairLinesBeforeAnyTableAreAnError) {
  const bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  const std::vector<std::string> lines = {"FE+3 O-2 1.7"};
  // Pair lines change existing tables and do not create them. The test relies on no tables for
  // these two species being left over from an earlier test.
  bv::Set_BV_Pair_Params(conf, 1, lines);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " Set_BV_Pair_Params: the pair tables are not set up for this configuration (Set_BV_Table)");
}

TEST(Selection, LinesBeforeAFailingLineStayApplied) {
  const bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  // The first line differs from the table's 1.759 and 0.37 in both numbers, so its effect can be
  // seen. The second has "nan", which the usual C conversions accept as a number but which must be
  // refused here.
  const std::vector<std::string> lines = {"FE+3 O-2 1.70 0.36", "FE+3 O-2 nan"};
  bv::Set_BV_Pair_Params(conf, 2, lines);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " Set_BV_Pair_Params: the d0 \"nan\" of pair line 2 is not a number: FE+3 O-2 nan");
  // Lines are applied one after another and nothing is rolled back on an error. Reading d0 at (0,
  // 1) and B0 at (1, 0) covers both halves of the tables.
  EXPECT_FLOAT_EQ(bv::BV_Pair_Tables.BV_d0(0, 1), 1.70f);
  EXPECT_FLOAT_EQ(bv::BV_Pair_Tables.BV_B0(1, 0), 0.36f);
}

}  // namespace
