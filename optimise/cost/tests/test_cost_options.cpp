// Cost options: the "opti" selection and its normalised weights, the
// auxiliary option lines, the anti-bump relations, the refusal of a job with
// no cost, the bond-valence slots against the bond-valence module and the
// two listing reports.
#include <cmath>
#include <string>
#include <vector>

#include "optimise/cost/tests/test_cost_support.h"

namespace tavelox::cost::test {
namespace {

// One line set of the reader with the slots it must switch on. A slot missing from both lists is
// expected inactive with weight 0, and extra_weights defaults to empty so that a case needs it
// only when a weight lands on a slot that stays off.
struct Opti_Case {
  const char* name;
  std::vector<const char*> lines;
  std::vector<std::pair<int, float>> active;  // slot, normalised weight
  std::vector<std::pair<int, float>> extra_weights = {};  // weights of inactive slots
};

// googletest finds this overload by its argument type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const Opti_Case& c, std::ostream* os) { *os << c.name; }

// A keyword followed by another keyword keeps weight 1: "fobs-fcal dis-restr 0.5" gives 1 and 0.5,
// so 2/3 and 1/3. bvs_coulomb reads two weights, the first for slot 5 and the second for slot 6,
// but activates slot 6 only; after "bond-valence 5" its 2 replaces the 5. Coordination named
// before its numbers are known is dropped and takes no share of the sum; after them, 1 and 3 give
// 0.25 and 0.75.
const Opti_Case kOpti_Cases[] = {
    {"weight_read_meets_next_keyword", {"opti fobs-fcal dis-restr 0.5"}, {{1, 2.0f / 3.0f}, {2, 1.0f / 3.0f}}},
    {"coulomb_without_bond_valence", {"opti bvs_coulomb 2 1"}, {{6, 1.0f / 3.0f}}, {{5, 2.0f / 3.0f}}},
    {"coulomb_with_bond_valence", {"opti bond-valence 5 bvs_coulomb 2 1"}, {{5, 2.0f / 3.0f}, {6, 1.0f / 3.0f}}},
    {"coordination_before_its_numbers", {"opti coordination 1 fobs-fcal 1", "coordination 6 6 4 4 4 4"}, {{1, 1.0f}}},
    {"coordination_after_its_numbers",
     {"coordination 6 6 4 4 4 4", "opti coordination 1 fobs-fcal 3"},
     {{1, 0.75f}, {8, 0.25f}}},
    {"last_opti_line_decides", {"opti f2obs-f2cal 1", "opti anti_bump 2 tor-restr 2"}, {{4, 0.5f}, {9, 0.5f}}},
    {"commented_lines_ignored",
     {"opti fobs-fcal 1", "# opti f2obs-f2cal 1", "! opti dis-restr 1", "opti ang-restr 1 ! fobs-fcal 4"},
     {{3, 1.0f}}},
    {"upper_case_keywords", {"OPTI F2OBS-F2CAL 3 ANTI_BUMP 1"}, {{0, 0.75f}, {9, 0.25f}}},
    {"weighted_profile_is_not_the_plain_one", {"Opti powder_wprofile 2 fofc-powder 2"}, {{7, 0.5f}, {11, 0.5f}}},
    {"both_profiles_and_unreadable_weight", {"opti powder_profile powder_wprofile 3"}, {{10, 0.25f}, {11, 0.75f}}},
};

class CostOptionsOpti : public ::testing::TestWithParam<Opti_Case> {};

TEST_P(CostOptionsOpti, GiveActiveSlotsAndNormalisedWeights) {
  const Opti_Case& c = GetParam();
  Structure s = read_structure("forsterite.tvl");
  structure_io::File_Lines_Type lines;
  for (const char* l : c.lines) lines.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
  // The line count is kept apart from the vector, so it has to be set by hand to match the lines
  // pushed above.
  lines.Nlines = static_cast<int>(lines.Line.size());
  Readn_Set_CostFunctPar(lines, s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  // Both arrays start at zero, so a slot that the case does not list is checked too: one switched
  // on by mistake fails.
  std::array<int, kNum_Cost_Slots> active{};
  std::array<float, kNum_Cost_Slots> weight{};
  for (const auto& [slot, w] : c.active) {
    active[static_cast<std::size_t>(slot)] = 1;
    weight[static_cast<std::size_t>(slot)] = w;
  }
  // Only the weight is set here; the active flag stays 0, as for slot 5 when bvs_coulomb is used
  // alone.
  for (const auto& [slot, w] : c.extra_weights) weight[static_cast<std::size_t>(slot)] = w;
  for (std::size_t k = 0; k < kNum_Cost_Slots; ++k) {
    SCOPED_TRACE(testing::Message() << "slot " << k);
    EXPECT_EQ(Cost_Settings.Cost_Active[k], active[k]);
    EXPECT_NEAR(Cost_Settings.Cost_Weight[k], weight[k], 1e-6);
  }
}

// The case name becomes the last part of the test name, where googletest accepts letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Lines, CostOptionsOpti, ::testing::ValuesIn(kOpti_Cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CostOptions, JobWithoutActiveCostIsRefused) {
  Structure s = read_structure("forsterite.tvl");
  // Four ways to end without a cost: no opti line, an opti line without keywords, one that is
  // commented out, and coordination without its numbers, which is dropped and leaves nothing
  // active.
  for (const auto& lines : {make_lines({"dmax 3.0"}), make_lines({"opti"}), make_lines({"# opti fobs-fcal 1"}),
                            make_lines({"opti coordination 2"})}) {
    SCOPED_TRACE(lines.Line[0].substr(0, 30));
    Readn_Set_CostFunctPar(lines, s.atoms, s.spg);
    EXPECT_TRUE(Cost_Settings.Cost_Error);
    EXPECT_NE(Cost_Settings.Cost_Error_Text.find("no cost function selected"), std::string::npos);
  }
}

// A distance cutoff of tens of angstroms is no bond: its neighbour search
// would visit every image of a huge sphere at each evaluation.
TEST(CostOptions, DistanceCutoffOutsideItsRangeIsRefused) {
  Structure s = read_structure("forsterite.tvl");
  // The range is open at 0 and closed at 12, so 0 itself is refused, and 12.5 lies just beyond the
  // upper end.
  for (const char* line : {"dmax 54", "dmax 0", "dmax -3", "dmax 12.5"}) {
    SCOPED_TRACE(line);
    Readn_Set_CostFunctPar(make_lines({"opti bond-valence 1", line}), s.atoms, s.spg);
    EXPECT_TRUE(Cost_Settings.Cost_Error);
    EXPECT_NE(Cost_Settings.Cost_Error_Text.find("(line 2) is outside (0, 12] angstroms"), std::string::npos)
        << Cost_Settings.Cost_Error_Text;
  }
  // The upper end belongs to the range. The call also shows that an error left by the refused
  // lines does not survive the next reading.
  Readn_Set_CostFunctPar(make_lines({"opti fobs-fcal 1", "dmax 12"}), s.atoms, s.spg);
  EXPECT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  EXPECT_FLOAT_EQ(Cost_Settings.Max_Distance, 12.0f);
}

TEST(CostOptions, AuxiliaryLinesAndTheirFailures) {
  Structure s = read_structure("forsterite.tvl");
  struct Radi {
    const char* line;
    const char* expected;
  };
  for (const Radi& r : {Radi{"radi xray", "XRA"}, Radi{"RADI X-Ray", "XRA"}, Radi{"radiation electrons", "ELE"},
                        Radi{"radi neutrons", "NUC"}}) {
    SCOPED_TRACE(r.line);
    // Radiation is set back before each line, so the XRA left by "radi xray" cannot pass for the
    // result of "RADI X-Ray".
    Cost_Settings.Radiation = "NUC";
    Readn_Set_CostFunctPar(make_lines({r.line, "opti fobs-fcal"}), s.atoms, s.spg);
    EXPECT_EQ(Cost_Settings.Radiation, r.expected);
  }
  // The second dmax and wave lines hold no number. They must leave the 2.7 and 1.2 read before
  // them in place.
  Readn_Set_CostFunctPar(make_lines({"dmax 2.7", "wave 1.2", "tol 15", "dmax x", "wave ?", "opti fobs-fcal"}),
                         s.atoms, s.spg);
  EXPECT_FLOAT_EQ(Cost_Settings.Max_Distance, 2.7f);
  EXPECT_FLOAT_EQ(Cost_Settings.Wavelength, 1.2f);
  EXPECT_FLOAT_EQ(Cost_Settings.Tolerance, 15.0f);
  // dmax is 3.2 again at every call; a bad "coor" line clears every number.
  Readn_Set_CostFunctPar(make_lines({"coordination 6 6 4 4 4 4", "coordination 1 2", "opti fobs-fcal"}), s.atoms,
                         s.spg);
  // No dmax line is given here, so the 2.7 of the reading before must be gone.
  EXPECT_FLOAT_EQ(Cost_Settings.Max_Distance, 3.2f);
  // Var_Free[3] holds the coordination number expected for an atom. The first line fills it for
  // all six atoms; the second, with two numbers, must undo that and not merely replace the first
  // two.
  for (const auto& a : s.atoms.Atom) EXPECT_EQ(a.Var_Free[3], 0.0f);
}

TEST(CostOptions, AntiBumpRelationsAndBadlyWrittenLines) {
  Structure s = read_structure("forsterite.tvl");
  // The warning about badly written relations goes to standard output and not into the error text,
  // so the output has to be captured around the call.
  testing::internal::CaptureStdout();
  // Four damin lines give two relations. The third has no power, and the fourth repeats the
  // second; neither adds a relation. Case and leading blanks do not matter.
  Readn_Set_CostFunctPar(make_lines({"damin Si O 1.8 6", "  damin O O 2.6 8", "DAMIN Mg O 2.0", "damin O O 2.6 8",
                                     "opti anti_bump"}),
                         s.atoms, s.spg);
  // The capture ends here, before the first ASSERT, since an early return from the test would
  // otherwise leave standard output redirected.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  EXPECT_NE(out.find(" => Warning: some anti-bump relations are badly written! "), std::string::npos);
  const auto& ab = Anti_Bump_Relations;
  // This must stop the test on failure: the checks below index relations 0 and 1.
  ASSERT_EQ(ab.Num_Anti_Bump, 2);
  EXPECT_EQ(ab.Anti_Bump_Species1[0], "Si");
  // Species names are held two characters wide, so a one-letter symbol carries a trailing blank
  // and has to be compared with it.
  EXPECT_EQ(ab.Anti_Bump_Species2[0], "O ");
  EXPECT_FLOAT_EQ(ab.Anti_Bump_Dmin[0], 1.8f);
  EXPECT_EQ(ab.Anti_Bump_Power[0], 6);
  EXPECT_EQ(ab.Anti_Bump_Species1[1], "O ");
  EXPECT_EQ(ab.Anti_Bump_Power[1], 8);
}

// A relation Si-O applies to Si-O pairs only, from both atoms of the pair:
// 2 ((2/1.6)^2 + (2/1.7)^2); the O-O pair at 2.3345 A adds nothing.
TEST(CostAntiBump, RelationOfTwoSpeciesAppliesToTheirPairsOnly) {
  Structure s = read_structure("antibump.tvl");
  // The cutoff of 3.0 reaches past the O-O distance of 2.3345, so that pair is left out because of
  // its species and not because it is too far away.
  Readn_Set_CostFunctPar(make_lines({"dmax 3.0", "damin Si O 2.0 2", "opti anti_bump 1"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  // The anti-bump term needs no reflections, and set-up accepts an empty list when no active cost
  // asks for one.
  reflections::Reflection_List_Type reflex;
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
  float cost = 0.0f;
  Combined_Cost({}, cost);
  // With power 2 this is 2 (1.5625 + 1.3841) = 5.893; the factor 2 comes from counting each pair
  // once from either atom.
  const double expected = 2.0 * (std::pow(2.0 / 1.6, 2) + std::pow(2.0 / 1.7, 2));
  EXPECT_NEAR(Cost_Settings.Cost_Value[9], expected, 1e-4);
  // A relation of one species with itself: the O-O pair, from both sides.
  Readn_Set_CostFunctPar(make_lines({"dmax 3.0", "damin O O 2.0 2", "opti anti_bump 1"}), s.atoms, s.spg);
  // Set-up is run again after each reading, before the cost is evaluated. The new reading also
  // replaces the relations: the expected value below has no Si-O part left.
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  Combined_Cost({}, cost);
  // The two Si-O bonds meet at a right angle, so the O-O distance is sqrt(2.56 + 2.89) = 2.3345.
  // It is longer than the minimum of 2.0 and still counts: 2 (4 / 5.45) = 1.468. The term fades
  // with distance and is not cut off at the minimum.
  const double oo = std::sqrt(1.6 * 1.6 + 1.7 * 1.7);
  EXPECT_NEAR(Cost_Settings.Cost_Value[9], 2.0 * std::pow(2.0 / oo, 2), 1e-4);
}

// The bond-valence slots give what the bond-valence module gives on the same
// structure and neighbour table; with both slots the total holds the bond
// valence once and the Coulomb term once.
TEST(CostBondValence, SlotsEqualTheModuleTermsAndCountEachOnce) {
  Structure s = read_structure("forsterite.tvl");
  Readn_Set_CostFunctPar(make_lines({"opti bond-valence 1 bvs_coulomb 1 2"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  reflections::Reflection_List_Type reflex;
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  float cost = 0.0f;
  Combined_Cost({}, cost);

  // The module on its own configuration of the same atoms.
  bond_valence::BV_Atom_Config_Type conf;
  bond_valence::Init_Atom_Conf_List(s.atoms, conf);
  // The whole atom records are copied, before the species are gathered and the parameter table is
  // set for them.
  for (std::size_t j = 0; j < conf.Atom.size(); ++j) conf.Atom[j] = s.atoms.Atom[j];
  bond_valence::Species_On_Conf_List(conf, s.spg.Multiplicity);
  bond_valence::Set_BV_Table(conf);
  int capacity = 0;
  // The 3.2 is the cutoff that the reader sets when there is no dmax line, so both sides of the
  // comparison use the same neighbours. The capacity returned here is what the next call needs.
  geometry::Allocate_Coordination_Info(s.atoms.Num_Atoms, s.spg.Multiplicity, 3.2f, capacity);
  geometry::Coordination_Within_Cutoff(capacity, 3.2f, s.cell, s.spg, s.atoms);
  double bv = 0.0, bv2 = 0.0, coulomb = 0.0;
  bond_valence::BVS_Discrepancy_Cost(conf, bv);
  bond_valence::BVS_Coulomb_Cost(conf, bv2, coulomb);
  ASSERT_FALSE(bond_valence::BVS_Error) << bond_valence::BVS_Error_Text.trimmed();
  // A bond-valence term of 0 would let the comparison below pass without showing anything.
  EXPECT_GT(bv, 0.0);
  EXPECT_NEAR(Cost_Settings.Cost_Value[5], bv, 1e-5 * bv);
  // The Coulomb term can be negative, so the tolerance is taken from its absolute value.
  EXPECT_NEAR(Cost_Settings.Cost_Value[6], coulomb, 1e-5 * std::fabs(coulomb));
  const double w5 = 1.0 / 3.0, w6 = 2.0 / 3.0;  // bvs_coulomb's 1 and 2 replace bond-valence's 1
  EXPECT_NEAR(Cost_Settings.Cost_Weight[5], w5, 1e-6);
  EXPECT_NEAR(cost, w5 * bv + w6 * coulomb, 1e-5 * std::fabs(cost));
}

// Slot 8 alone follows the configuration: moving an oxygen changes the
// calculated coordination numbers, which match those the bond-valence sums
// write for the same configuration.
TEST(CostCoordination, AloneFollowsTheConfiguration) {
  Structure s = read_structure("forsterite.tvl");
  Readn_Set_CostFunctPar(make_lines({"coordination 6 6 4 4 4 4", "opti coordination 1"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  // The norm is 100 over the sum of the expected numbers, 6 + 6 + 4 + 4 + 4 + 4 = 28, about 3.571.
  EXPECT_NEAR(Cost_Settings.Coordination_Norm, 100.0f / 28.0f, 1e-5);
  reflections::Reflection_List_Type reflex;
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  float before = 0.0f, after = 0.0f;
  Combined_Cost({}, before);
  // Set-up is not repeated after the move: the second evaluation must see the new position in
  // s.atoms and find the neighbours again.
  s.atoms.Atom[3].X = {0.3f, 0.25f, 0.6f};  // O1 far from its silicon
  Combined_Cost({}, after);
  EXPECT_NE(before, after);
  bond_valence::BV_Atom_Config_Type conf;
  bond_valence::Init_Atom_Conf_List(s.atoms, conf);
  // The copy is made after the move, so the module works on the same positions as the second
  // evaluation.
  for (std::size_t j = 0; j < conf.Atom.size(); ++j) conf.Atom[j] = s.atoms.Atom[j];
  bond_valence::Species_On_Conf_List(conf, s.spg.Multiplicity);
  bond_valence::Set_BV_Table(conf);
  double bv = 0.0;
  // The sum itself is not compared. The call is made because it writes the calculated coordination
  // numbers into Var_Free[2] of each atom, and it uses the neighbour table left by the evaluation
  // above.
  bond_valence::BVS_Discrepancy_Cost(conf, bv);
  double expected = 0.0;
  for (std::size_t j = 0; j < conf.Atom.size(); ++j) {
    EXPECT_NEAR(Bond_Valence_Config.Atom[j].Var_Free[2], conf.Atom[j].Var_Free[2], 1e-5) << "atom " << j + 1;
    // Var_Free[3] is the number expected and Var_Free[2] the number calculated; the term adds
    // their absolute differences.
    expected += std::fabs(s.atoms.Atom[j].Var_Free[3] - conf.Atom[j].Var_Free[2]);
  }
  // Coordination is the only cost, so its weight is 1 and the total equals the normalised term.
  EXPECT_NEAR(after, 100.0 / 28.0 * expected, 1e-4);
}

// The two reports, compared with texts checked by hand.
TEST(CostOptionsReports, SelectionAndFinalCostsMatchCommittedTexts) {
  Structure s = read_structure("forsterite.tvl");
  // The weights 2, 1, 1, 1, 1 and 1 add up to 7, so fobs-fcal gets 2/7 and the others 1/7. Slot 5
  // gets a weight from bvs_coulomb without being active, a case the report has to show correctly.
  Readn_Set_CostFunctPar(make_lines({"coordination 6 6 4 4 4 4",
                                     "opti fobs-fcal 2 bvs_coulomb 1 1 coordination 1 anti_bump 1 powder_wprofile 1"}),
                         s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  std::ostringstream first;
  Write_CostFunctPar(first);
  EXPECT_EQ(first.str(), file_text(data_path("report_selection.txt")));
  // The costs are put in by hand, in slot order from 0 to 11, so the text depends on the layout of
  // the report and not on any cost calculation.
  Cost_Settings.Cost_Value = {0, 12.5f, 0, 0, 0, 3.25f, 41.0f, 0, 7.5f, 0.125f, 0, 1.5f};
  for (std::size_t j = 0; j < Bond_Valence_Config.Atom.size(); ++j) {
    // The calculated coordination numbers become 0.5, 1.5, 2.5 and so on, which tells the atoms
    // apart in the listing.
    Bond_Valence_Config.Atom[j].Var_Free[2] = static_cast<float>(j) + 0.5f;
  }
  std::ostringstream final_costs;
  Write_Final_Costs(final_costs);
  EXPECT_EQ(final_costs.str(), file_text(data_path("report_final.txt")));
}

}  // namespace
}  // namespace tavelox::cost::test
